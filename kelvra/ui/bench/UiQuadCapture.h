// The UI's quads as one frame draws them, for the benchmarks that draw the
// same quads directly: Capture, installed as the surfaces' drawer, collects
// every drawn quad (four vertices each); Pretransform turns them into
// screen-space triangles (two a quad) for one DrawPrimitiveUP.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/components/HvUISurface.h"

namespace uibench {

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

inline std::vector<HvUIVertex>& Captured()
{
    static std::vector<HvUIVertex> all;
    return all;
}

inline void Capture(const HvUISurface& s)
{
    const size_t n = size_t(s.DrawnQuads()) * 4;
    Captured().insert(Captured().end(), s.vertices.begin(), s.vertices.begin() + long(n));
}

// The quads in screen fractions to triangles of a width x height screen.
inline void Pretransform(const std::vector<HvUIVertex>& quads, float width, float height,
                         std::vector<ScreenVertex>& buffer)
{
    buffer.clear();
    const auto byte = [](float v) { return uint32_t(!(v > 0) ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); };
    for (size_t q = 0; q + 4 <= quads.size(); q += 4) {
        const HvUIVertex* c = &quads[q];
        for (int i : {2, 3, 0, 3, 1, 0}) {
            const HvUIVertex& p = c[i];
            buffer.push_back({p.x * width, p.y * height, 0, 1,
                              byte(p.colour.alpha) << 24 | byte(p.colour.red) << 16 | byte(p.colour.green) << 8 |
                                  byte(p.colour.blue),
                              p.s, p.t});
        }
    }
}

} // namespace uibench
