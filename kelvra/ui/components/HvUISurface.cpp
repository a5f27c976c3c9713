/*
 * Keeps a surface's quads as a flat vertex list, four vertices to a quad, and passes the whole
 * surface to one drawer shared by all surfaces. Resizing and scaling bump change counters; Draw
 * bumps only its own count, and does so even when no drawer is installed.
 */
#include "ui/components/HvUISurface.h"

#include <algorithm>

HvUISurface::HvUISurface(int32_t quadCount) { SetQuadCount(quadCount); }

void HvUISurface::SetQuadCount(int32_t quads)
{
    vertices.resize(static_cast<size_t>(std::max(quads, 0)) * 4);
    ++buffersChanged;
}

std::vector<uint16_t> HvUISurface::Indices() const
{
    std::vector<uint16_t> out;
    out.reserve(vertices.size() / 4 * 6);
    for (uint32_t q = 0; q < vertices.size() / 4; ++q) {
        const auto b = static_cast<uint16_t>(q * 4);
        for (uint16_t i : {uint16_t(b + 2), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 1), b}) out.push_back(i);
    }
    return out;
}

namespace {
template <class Get>
void Scale(std::vector<HvUIVertex>& v, float scale, float pivot, Get get)
{
    // The extent is seeded from the first vertex, so an empty list must leave here.
    if (v.empty()) return;
    float lo = get(v[0]), hi = lo;
    for (auto& p : v) {
        lo = std::min(lo, get(p));
        hi = std::max(hi, get(p));
    }
    // Points from 0.2 to 0.6 with pivot 0.5 give centre 0.4; scale 2 then spreads them from 0 to
    // 0.8.
    const float centre = lo + (hi - lo) * pivot;
    for (auto& p : v) get(p) = centre + (get(p) - centre) * scale;
}
} // namespace

void HvUISurface::ScaleX(float scale, float pivot)
{
    Scale(vertices, scale, pivot, [](HvUIVertex& p) -> float& { return p.x; });
    ++verticesChanged;
}

void HvUISurface::ScaleY(float scale, float pivot)
{
    Scale(vertices, scale, pivot, [](HvUIVertex& p) -> float& { return p.y; });
    ++verticesChanged;
}

void HvUISurface::Draw() const
{
    ++draws;
    if (s_drawer) s_drawer(*this);
}
