/*
 * Frames a vertex-lighting pass: float colours start from the ambient value, are clamped to 0..1
 * and packed at the end, and are then flagged for upload.
 */
#include "scene/geometry/HvGeometryNode.h"

namespace {

float Clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); } // NaN gives 0

} // namespace

void HvGeometryNode::BeginLighting(const HvVertexColour& ambient)
{
    for (HvMeshPart* p : parts) {
        if (!p) continue;
        // Sets the float colour only; the packed one follows when FinishLighting calls SetColour.
        for (int32_t k = 0; k < p->VertexCount(); ++k) p->Vertex(k).colour = ambient;
        p->coloursDirty = 1;
    }
}

void HvGeometryNode::FinishLighting()
{
    for (HvMeshPart* p : parts) {
        if (!p) continue;
        for (int32_t k = 0; k < p->VertexCount(); ++k) {
            const HvVertexColour& c = p->Vertex(k).colour;
            p->SetColour(k, HvVertexColour{Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a)});
        }
    }
}

void HvGeometryNode::CommitLighting()
{
    // Makes the node's next Render refresh its device data.
    deviceDirty = 1;
    for (HvMeshPart* p : parts) {
        if (!p) continue;
        p->deviceDirty = 1;
        p->coloursDirty = 1;
    }
}
