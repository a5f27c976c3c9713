// Hand-built geometry for the static-lighting, room and scene-object tests:
// a geometry node whose one part holds the given vertices (positions and
// normals, colours black, no faces), placed at a world position and scale.
#pragma once

#include <initializer_list>
#include <utility>

#include "scene/geometry/HvGeometryNode.h"

namespace roomtest {

struct Vertex {
    HvVector3 position;
    HvVector3 normal;
};

inline HvGeometryNode* MakeGeometry(std::initializer_list<Vertex> vertices, const HvVector3& at = HvVector3(),
                                    float scale = 1.0f)
{
    auto* g = new HvGeometryNode;
    const int32_t n = int32_t(vertices.size());
    g->positions.SetSize(n);
    auto* part = new HvMeshPart;
    part->SetVertexCount(n);
    int32_t k = 0;
    for (const Vertex& v : vertices) {
        g->positions[k] = v.position;
        part->SetPositionIndex(k, uint32_t(k));
        part->SetNormal(k, v.normal);
        part->SetColour(k, HvVertexColour{0, 0, 0, 0});
        ++k;
    }
    g->AddPart(part);
    g->localPosition = at;
    g->localScale = scale;
    g->UpdateBounds();
    g->UpdateTransform();
    return g;
}

inline HvVertexColour Colour(const HvGeometryNode& g, int32_t k) { return g.parts[0]->GetColour(k); }

} // namespace roomtest
