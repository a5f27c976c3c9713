/*
 * Lets a light work on a geometry node by copying its vertices into flat software arrays, calling
 * LightModel on this object and writing the resulting colours back. During that call the light
 * reads the node through Frame, MeshCount and MeshAt, so node_, meshCount_ and the meshes must be
 * set beforehand.
 */
#include "scene/rooms/HvGeometryLitModel.h"

#include "scene/geometry/HvGeometryNode.h"

const HvTransformNode& HvGeometryLitModel::Frame() const { return *node_; }

HvLitMesh* HvGeometryLitModel::MeshAt(int32_t index)
{
    // The limit is meshCount_, not the size of meshes_, which may still hold entries from a larger
    // node.
    return index >= 0 && index < meshCount_ ? &meshes_[size_t(index)] : nullptr;
}

bool HvGeometryLitModel::Mesh::SkipsLighting() const { return part->skipLighting != 0; }

HvArray<HvLight*>& HvGeometryLitModel::Mesh::Lights() { return part->lights; }

void HvGeometryLitModel::Light(const HvLight& light, HvGeometryNode& node, bool add)
{
    node_ = &node;
    size_t total = 0;
    int32_t count = 0;
    for (HvMeshPart* p : node.parts)
        if (p) {
            total += size_t(p->VertexCount());
            ++count;
        }
    // Grow only: a smaller node reuses the storage of a larger one.
    if (meshes_.size() < size_t(count)) meshes_.resize(size_t(count));
    // All storage reaches its size before the loop below takes pointers into it; a later resize
    // could move it and leave them dangling.
    if (soft_.size() < total) soft_.resize(total);
    if (positions_.size() < total * 3) positions_.resize(total * 3);
    meshCount_ = count;

    size_t at = 0;
    int32_t m = 0;
    for (HvMeshPart* p : node.parts) {
        if (!p) continue;
        Mesh& mesh = meshes_[size_t(m++)];
        mesh.part = p;
        mesh.count = p->VertexCount();
        // An empty part gets null, since at may already stand one past the last element.
        mesh.vertices = mesh.count > 0 ? &soft_[at] : nullptr;
        // The index at runs on across parts: parts of 4 and 3 vertices take slots 0 to 3 and 4 to
        // 6.
        for (int32_t k = 0; k < mesh.count; ++k, ++at) {
            HvSoftVertexShared& v = soft_[at];
            const HvMeshVertex& r = p->Vertex(k);
            v.color[0] = r.colour.r;
            v.color[1] = r.colour.g;
            v.color[2] = r.colour.b;
            v.color[3] = r.colour.a;
            v.normal[0] = r.normal.x;
            v.normal[1] = r.normal.y;
            v.normal[2] = r.normal.z;
            v.position = nullptr; // a record without a position is skipped by the light
            if (const HvVector3* q = p->GetPositionPointer(k)) {
                float* where = &positions_[at * 3];
                where[0] = q->x;
                where[1] = q->y;
                where[2] = q->z;
                v.position = where;
            }
        }
    }

    light.LightModel(*this, add);

    for (int32_t i = 0; i < meshCount_; ++i) {
        Mesh& mesh = meshes_[size_t(i)];
        for (int32_t k = 0; k < mesh.count; ++k) {
            const float* c = mesh.vertices[k].color;
            mesh.part->Vertex(k).colour = HvVertexColour{c[0], c[1], c[2], c[3]};
        }
        // The colours were written straight into the records, so the flag has to be set by hand.
        mesh.part->coloursDirty = 1;
    }
}
