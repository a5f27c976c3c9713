// What the world-bound effects' tests, golden tests and benchmark share: a
// pane of glass, a grass tuft, the recording device's call counts, and a
// committed byte fixture.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3d8/RecordingDevice.h"
#include "effects/world/OrlEffectWorld.h"
#include "scene/geometry/HvGeometryNode.h"

namespace worldtest {

// A pane of w x h across x and z (normal along y) with n outline points (4:
// a rectangle; more: an ellipse), its front triangles then its back ones.
inline HvGeometryNode* MakePane(float w, float h, int n = 4)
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

// A tuft of two sub-meshes, two crossed quads of four vertices and two
// triangles each; badIndex points the second's last corner past its vertices.
inline HvGeometryNode* MakeTuft(bool badIndex = false)
{
    auto* g = new HvGeometryNode;
    const HvVector3 p[8] = {{-0.2f, 0, 0}, {0.2f, 0, 0}, {0.2f, 0, 0.4f}, {-0.2f, 0, 0.4f},
                            {0, -0.2f, 0}, {0, 0.2f, 0}, {0, 0.2f, 0.4f}, {0, -0.2f, 0.4f}};
    g->positions.SetSizeNoCopy(8);
    for (int i = 0; i < 8; ++i) g->positions[i] = p[i];
    for (int m = 0; m < 2; ++m) {
        auto* part = new HvMeshPart;
        part->SetVertexCount(4);
        for (int k = 0; k < 4; ++k) part->Vertex(k).positionIndex = uint32_t(m * 4 + k);
        part->SetFaceCount(2);
        const uint32_t f[2][3] = {{0, 1, 2}, {0, 2, badIndex && m == 1 ? 4u : 3u}};
        for (int t = 0; t < 2; ++t)
            for (int c = 0; c < 3; ++c) part->Faces()[t].corner[c] = f[t][c];
        g->AddPart(part);
    }
    return g;
}

// Flat ground at z = 0 under every room, of surface type 8 ("HighGrass"):
// the weather's probes, the foliage's floors, a sphere swept down through
// z = radius and a segment cast down through 0 all meet it. Counts the sweeps.
struct FlatGround : OrlEffectWorld {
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

inline int CountCalls(const D3D8CallLog& log, const char* method)
{
    int n = 0;
    for (const D3D8Call& c : log.Calls()) n += c.method == method ? 1 : 0;
    return n;
}

inline const D3D8Call* LastCall(const D3D8CallLog& log, const char* method)
{
    const D3D8Call* last = nullptr;
    for (const D3D8Call& c : log.Calls())
        if (c.method == method) last = &c;
    return last;
}

// The committed fixture at path, written anew from bytes first when
// CORVANE_UPDATE_GOLDEN=1; empty when there is none.
inline std::string PinnedFixture(const std::string& path, const std::string& bytes)
{
    if (const char* u = std::getenv("CORVANE_UPDATE_GOLDEN"); u && std::string(u) == "1")
        std::ofstream(path, std::ios::binary) << bytes;
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace worldtest
