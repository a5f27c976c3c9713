// HvUISurface: the render surface of a UI component, a list of textured,
// coloured quads in screen fractions (0..1 across the render device) with
// the render-state keys the component chose. Quad q uses vertices 4q to
// 4q+3 and the triangles (4q+2, 4q+3, 4q) and (4q+3, 4q+1, 4q).
//
// The surface does not draw by itself: the program installs a drawer (the
// OpenGL device, the recording device of the tests); without one Draw does
// nothing, so the tree runs headless.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/device/HvColor.h"

class HvSurface;

struct HvUIVertex {
    float x = 0, y = 0, z = 0;
    float s = 0, t = 0;
    HvColor colour{1, 1, 1, 1};
};

class HvUISurface {
public:
    using Drawer = void (*)(const HvUISurface& surface);

    explicit HvUISurface(int32_t quadCount);

    void SetQuadCount(int32_t quads);
    int32_t QuadCount() const { return static_cast<int32_t>(vertices.size() / 4); }
    // The six indices of the quads' triangles, in drawing order.
    std::vector<uint16_t> Indices() const;

    // Scales every vertex about a pivot given as a fraction of the extent.
    void ScaleX(float scale, float pivot);
    void ScaleY(float scale, float pivot);

    // Hands the surface to the installed drawer.
    void Draw() const;
    static void SetDrawer(Drawer drawer) { s_drawer = drawer; }
    static Drawer GetDrawer() { return s_drawer; }

    std::vector<HvUIVertex> vertices;
    // The render-state keys: blend (table 0) and texture stage (table 9).
    std::array<uint32_t, 3> blendKey{0, 2, 3};
    std::array<uint32_t, 3> textureKey{4, 0, 0};
    std::u16string texture;
    // A render surface whose device texture is drawn instead of the named
    // texture while it has one (a video's frames); not owned.
    HvSurface* textureSurface = nullptr;
    // Quads to draw from the start; -1 draws them all (the text mesh draws
    // only the quads of this frame).
    int32_t activeQuads = -1;
    int32_t DrawnQuads() const { return activeQuads < 0 ? QuadCount() : std::min(activeQuads, QuadCount()); }
    uint32_t buffersChanged = 0;
    uint32_t verticesChanged = 0;
    uint32_t coloursChanged = 0;
    // Draws since creation (tests count them).
    mutable uint32_t draws = 0;

private:
    static inline Drawer s_drawer = nullptr;
};
