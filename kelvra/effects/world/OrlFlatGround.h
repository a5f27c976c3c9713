// A world for the world-bound effects away from a map (the tests, the
// benchmark and the demo's world scene): flat "HighGrass" ground at z = 0,
// and a pane of glass to crack.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/world/OrlEffectWorld.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"

// Flat ground at z = 0 under every room, of surface type 8 ("HighGrass"):
// the weather's probes, the foliage's floors, a sphere swept down through
// z = radius and a segment cast down through 0 all meet it. Counts the sweeps.
struct OrlFlatGround : OrlEffectWorld {
    int sweeps = 0;
    bool GetGroundHeight(const HvVector3&, float& h) override
    {
        h = 0.0f;
        return true;
    }
    bool SweepSphere(HvRoom* room, const HvVector3& start, const HvVector3& end, float radius,
                     SweepHit& hit) override
    {
        ++sweeps;
        hit.endRoom = room;
        if (end.z >= radius) return false;
        const float t = start.z > end.z ? std::clamp((start.z - radius) / (start.z - end.z), 0.0f, 1.0f) : 0.0f;
        hit.fraction = t;
        hit.point = start + (end - start) * t;
        hit.point.z = 0.0f;
        hit.normal = HvVector3(0, 0, 1);
        return true;
    }
    bool FindFloor(HvVector3& p, uint32_t& surface, HvVector3& normal) override
    {
        p.z = 0.0f;
        surface = 8;
        normal = HvVector3(0, 0, 1);
        return true;
    }
};

// A pane of w x h across x and z (normal along y) with n outline points (4:
// a rectangle; more: an ellipse), its front triangles then its back ones.
inline HvGeometryNode* OrlMakePane(float w, float h, int n = 4)
{
    auto* g = new HvGeometryNode;
    std::vector<HvVector3> p;
    if (n == 4) {
        p = {{-w / 2, 0, -h / 2}, {w / 2, 0, -h / 2}, {w / 2, 0, h / 2}, {-w / 2, 0, h / 2}};
    } else {
        for (int i = 0; i < n; ++i) {
            const float t = 6.2831853f * float(i) / float(n);
            p.push_back({w / 2 * std::cos(t), 0, h / 2 * std::sin(t)});
        }
    }
    g->positions.SetSizeNoCopy(int32_t(p.size()));
    for (size_t i = 0; i < p.size(); ++i) g->positions[int32_t(i)] = p[i];
    auto* part = new HvMeshPart;
    part->SetVertexCount(int32_t(p.size()));
    for (size_t i = 0; i < p.size(); ++i) part->Vertex(int32_t(i)).positionIndex = uint32_t(i);
    const int tris = int(p.size()) - 2;
    part->SetFaceCount(2 * tris);
    for (int t = 0; t < tris; ++t) {
        const uint32_t f[3] = {0, uint32_t(t + 1), uint32_t(t + 2)};
        for (int c = 0; c < 3; ++c) {
            part->Faces()[t].corner[c] = f[c];
            part->Faces()[tris + t].corner[c] = f[2 - c];
        }
    }
    g->AddPart(part);
    g->UpdateTransform();
    return g;
}

