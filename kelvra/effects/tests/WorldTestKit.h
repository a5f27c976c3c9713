// What the world-bound effects' tests, golden tests and benchmark share: a
// pane of glass and the flat ground, a grass tuft, the recording device's call counts, and a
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
#include "effects/world/OrlFlatGround.h"
#include "scene/geometry/HvGeometryNode.h"

namespace worldtest {

// The pane and the flat ground of the effects' own (OrlFlatGround.h), which
// the demo's world scene shows too.
using FlatGround = OrlFlatGround;
inline HvGeometryNode* MakePane(float w, float h, int n = 4) { return OrlMakePane(w, h, n); }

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
