// Effect resources for the lit kinds' tests and benchmark: no textures, and
// a one-quad model for billboards and halos (the game's are quads too).
#pragma once

#include "effects/EffectManager.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvNode.h"

namespace effecttest {

// A square of side 1 facing up, two triangles.
inline HvGeometryNode* QuadModel()
{
    auto* g = new HvGeometryNode;
    g->BuildBox(0.5f, 0.5f, 0.0f);
    g->parts[0]->SetFaceCount(2); // the first side: vertices 0 to 3
    g->parts[0]->SetVertexCount(4);
    g->UpdateBounds();
    return g;
}

class QuadResources : public HvEffectResources {
public:
    HvSurface* AcquireSurface(const HvString&) override { return nullptr; }
    void ReleaseSurface(HvSurface*) override {}
    void* MakeTextureState(HvSurface*) override { return nullptr; }
    void ReleaseTextureState(void*) override {}
    HvNode* LoadModel(const HvString&) override { return nullptr; }
    HvNode* CloneModel(const HvNode*) override { return nullptr; }
    void DeleteModel(HvNode* m) override { delete m; }
    void* LoadBillboardModel(const HvString&) override { return QuadModel(); }
    void ReleaseBillboardModel(void* m) override { delete static_cast<HvGeometryNode*>(m); }
};

} // namespace effecttest
