// HudQuads: what every HUD element draws with. An element keeps one
// HvDynamicMeshNode of n independent quads and changes single quads in place;
// quad k owns vertices 4k..4k+3 (top-left, top-right, bottom-left,
// bottom-right) and triangles 2k (2, 3, 0) and 2k+1 (3, 1, 0), and is
// addressed by its first vertex 4k.
//
// Layouts are designed on a 640 x 480 virtual screen and placed by whole
// multiples of it (HudScale), anchored to an edge or the centre, so that
// every edge lands on a pixel boundary or a pixel centre at any display size.
#pragma once

#include <cstdint>

#include "render/device/HvColor.h"

class HvCamera;
class HvDynamicMeshNode;
class HvString;

struct HudRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The device size the anchoring works on; the render device's back buffer
// by default. Tests and tools set their own.
struct HudScreen {
    int32_t width = 640, height = 480;
    // The published render device's back buffer (640 x 480 without one).
    static HudScreen Current();
};

// W div 640 and H div 480, at least 1: a window smaller than the virtual
// screen still draws the HUD at its art size rather than at no size.
int32_t HudScaleX(const HudScreen& s);
int32_t HudScaleY(const HudScreen& s);

constexpr float kHudDepth = 0.001f;
// Bytes to colour floats.
constexpr float kHudByte = 0.003921569f;
inline HvColor HudColorBytes(int r, int g, int b, int a = 255)
{
    return HvColor{float(r) * kHudByte, float(g) * kHudByte, float(b) * kHudByte, float(a) * kHudByte};
}

// n quads at the origin in opaque white with the HUD's shared states (alpha
// blend, no depth test, no fog, a neutral tint) and, given a name, the texture's
// state.
void HudBuildQuads(HvDynamicMeshNode& mesh, uint32_t quads, const HvString* texture);
// The texture rectangle of a quad, turned by the flags applied in order:
// mirror-u, mirror-v, swap of corners B and C, swap of corners A and D.
void HudSetQuadTexRect(HvDynamicMeshNode& mesh, uint32_t first, const HudRect& uv, bool mirrorU, bool mirrorV,
                       bool swapBC, bool swapAD);
void HudSetQuadRect(HvDynamicMeshNode& mesh, uint32_t first, const HudRect& r);
void HudSetQuadColor(HvDynamicMeshNode& mesh, uint32_t first, const HvColor& c);
// A texture rectangle given in pixels of a 256 x 256 texture.
inline HudRect HudTexPixels(float l, float t, float r, float b)
{
    return HudRect{l / 256.0f, t / 256.0f, r / 256.0f, b / 256.0f};
}

// The half pixel an anchored edge gets for the fraction r of a virtual unit:
// 0.5 strictly between 0.25 and 0.75, so edges at a half unit fall on pixel
// centres and edges near a whole unit on pixel boundaries.
float HudHalfPixel(float r);

// A fraction of the virtual screen to a fraction of the device.
float HudAnchorLeft(float f, const HudScreen& s = HudScreen::Current());
float HudAnchorRight(float f, const HudScreen& s = HudScreen::Current());
float HudAnchorCenterX(float f, const HudScreen& s = HudScreen::Current());
float HudAnchorTop(float f, const HudScreen& s = HudScreen::Current());
float HudAnchorBottom(float f, const HudScreen& s = HudScreen::Current());
float HudAnchorCenterY(float f, const HudScreen& s = HudScreen::Current());

HudRect& HudRectLeftBottom(HudRect& out, const HudRect& v, const HudScreen& s = HudScreen::Current());
HudRect& HudRectRightBottom(HudRect& out, const HudRect& v, const HudScreen& s = HudScreen::Current());
HudRect& HudRectCenter(HudRect& out, const HudRect& v, const HudScreen& s = HudScreen::Current());

// Draws a HUD mesh through the overlay camera: the camera's transform, the
// device vertices rebuilt when a set operation marked them, the states pushed
// and resolved for the draw.
void HudDrawMesh(HvDynamicMeshNode& mesh, HvCamera* camera);
