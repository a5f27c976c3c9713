/*
 * Gives the widgets their common steps from loaded rectangle to drawn quad. The load checks come
 * first, because they guard the divisions by texture size; the rectangles are then divided once,
 * and the quad setters turn pixels into screen fractions. Mirrors and turns change vertices
 * already set, so they follow the setters. Code that changes vertices or a texture name directly
 * also raises the matching counter on the surface.
 */
#include "ui/widgets/HvWidgetKit.h"

#include <algorithm>
#include <string>

#include "ui/components/HvColorTable.h"

namespace HvWidgetKit {

namespace {
bool Drop(HvUILoad& load, const char* why)
{
    // Keeps the first reason when several checks fail. The false result lets a check report and
    // return in one statement.
    if (load.dropped.empty()) load.dropped = why;
    return false;
}
bool TextureSized(const HvComponent& c) { return c.textureWidth > 0 && c.textureHeight > 0; }
} // namespace

bool NeedRects(HvUILoad& load, const HvComponent& c, size_t count)
{
    if (c.sourceRects.size() < count)
        return Drop(load, ("needs " + std::to_string(count) + " source rectangles, has " +
                           std::to_string(c.sourceRects.size()))
                              .c_str());
    // With a count of 0 there is nothing to divide, so the texture size does not matter.
    if (count > 0 && !TextureSized(c)) return Drop(load, "texture size not above 0");
    return true;
}

bool NeedTextureForRects(HvUILoad& load, const HvComponent& c)
{
    if (!c.sourceRects.empty() && !TextureSized(c)) return Drop(load, "texture size not above 0");
    return true;
}

// Must run once for a rectangle: an edge at texel 64 of 256 becomes 0.25, and a second call would
// divide that again. A range reaching past the end is cut short.
void DivideRects(HvComponent& c, size_t first, size_t count)
{
    if (!TextureSized(c)) return;
    const size_t end = std::min(c.sourceRects.size(), first + count);
    for (size_t i = first; i < end; ++i) {
        HvUIRect& r = c.sourceRects[i];
        r.left /= c.textureWidth;
        r.right /= c.textureWidth;
        r.top /= c.textureHeight;
        r.bottom /= c.textureHeight;
    }
}

HvColor ColourOf(const HvComponent& c, size_t i)
{
    return i < c.colourIds.size() ? HvUIColor(c.colourIds[i], HvUIColors::kClear) : HvUIColors::kClear;
}

// At t = 1 the result is a, at t = 0 the red, green and blue of b. With t 0.25, red 1 and red 0
// give 0.25. t is not clamped.
HvColor Fade(const HvColor& a, const HvColor& b, float t)
{
    return {a.red * t + b.red * (1 - t), a.green * t + b.green * (1 - t), a.blue * t + b.blue * (1 - t), a.alpha};
}

void SetPixelQuad(HvComponent& c, int32_t q, float l, float t, float r, float b, const HvUIRect& texture,
                  const HvColor& colour)
{
    float w, h;
    HvComponent::ScreenSize(w, h);
    // Pixel 200 on a screen 800 wide becomes 0.25.
    c.SetQuad({l / w, t / h, r / w, b / h}, texture, 4 * q, uint32_t(2 * q), colour);
}

void SetPixelQuadKeepTexture(HvComponent& c, int32_t q, float l, float t, float r, float b, const HvColor& colour)
{
    HvUISurface* s = c.GetSurface();
    // Quad 1 needs eight vertices; a quad beyond the surface is skipped.
    if (!s || q < 0 || size_t(q) * 4 + 4 > s->vertices.size()) return;
    HvUIVertex* v = &s->vertices[size_t(q) * 4];
    const HvUIRect kept{v[0].s, v[0].t, v[3].s, v[3].t};
    // The rectangle above carries just corners 0 and 3. The other two are saved and put back, so
    // that coordinates which do not form an upright rectangle survive.
    const float s1 = v[1].s, t1 = v[1].t, s2 = v[2].s, t2 = v[2].t;
    SetPixelQuad(c, q, l, t, r, b, kept, colour);
    v[1].s = s1;
    v[1].t = t1;
    v[2].s = s2;
    v[2].t = t2;
}

void SetPixelQuad(HvComponent& c, int32_t q, float l, float t, float r, float b, const HvUIRect* texture,
                  const HvColor& colour)
{
    if (texture)
        SetPixelQuad(c, q, l, t, r, b, *texture, colour);
    else
        SetPixelQuadKeepTexture(c, q, l, t, r, b, colour);
}

namespace {
template <class Get>
void Mirror(std::vector<HvUIVertex>& v, Get get)
{
    if (v.empty()) return;
    // The bounds are found in a first pass, since they must not shift while vertices move. Between
    // 0.2 and 0.6, a vertex at 0.3 goes to 0.5, so the box stays in place.
    float lo = get(v[0]), hi = lo;
    for (auto& p : v) {
        lo = std::min(lo, get(p));
        hi = std::max(hi, get(p));
    }
    for (auto& p : v) get(p) = lo + hi - get(p);
}
} // namespace

void MirrorX(HvUISurface& s)
{
    Mirror(s.vertices, [](HvUIVertex& p) -> float& { return p.x; });
    ++s.verticesChanged;
}

void MirrorY(HvUISurface& s)
{
    Mirror(s.vertices, [](HvUIVertex& p) -> float& { return p.y; });
    ++s.verticesChanged;
}

void Turn(HvUISurface& s, bool clockwise)
{
    if (s.vertices.empty()) return;
    float w, h;
    HvComponent::ScreenSize(w, h);
    // Screen fractions are not square, so offsets are scaled as they change axis. At 800 x 600,
    // 0.1 across is 80 pixels and becomes 0.133 down, again 80 pixels.
    const float aspect = w / h;
    float x0 = s.vertices[0].x, x1 = x0, y0 = s.vertices[0].y, y1 = y0;
    for (const HvUIVertex& p : s.vertices) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    for (HvUIVertex& p : s.vertices) {
        const float dx = p.x - cx, dy = p.y - cy;
        // On screen, y grows downwards: clockwise takes (dx, dy) to (-dy, dx).
        if (clockwise) {
            p.x = cx - dy / aspect;
            p.y = cy + dx * aspect;
        } else {
            p.x = cx + dy / aspect;
            p.y = cy - dx * aspect;
        }
    }
    ++s.verticesChanged;
}

// The order matters: a mirror followed by a turn differs from the turn followed by the mirror.
// With both turn flags set, the turns cancel out.
void ApplyVertexStyle(HvUISurface& s, uint32_t style)
{
    if (style & kMirrorX) MirrorX(s);
    if (style & kMirrorY) MirrorY(s);
    if (style & kTurnClockwise) Turn(s, true);
    if (style & kTurnCounterClockwise) Turn(s, false);
}

void FrameRender(HvComponent& c)
{
    if (!c.GetSurface()) return;
    c.BuildGeometry();
    c.GetSurface()->Draw();
}

void LoadImageIntoMeshNode(HvUISurface* surface, const char16_t* file)
{
    // Lets a caller pass a surface that has not been made; the name is then dropped.
    if (!surface) return;
    surface->texture = file ? file : u"";
    ++surface->buffersChanged;
}

} // namespace HvWidgetKit
