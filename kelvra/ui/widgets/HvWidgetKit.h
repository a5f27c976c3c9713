// HvWidgetKit: what the widget types share: the load checks on their source
// rectangles, texels to texture fractions, quads set from pixel rectangles,
// mirrored and flipped texture rectangles, the vertex mirrors and turns of
// the sprite, the colour fade and the frame render step.
//
// A record whose drawing would read a rectangle it does not have, or divide
// by a texture size of 0, is read whole and then dropped by its parent with
// one log line (HvUILoad::dropped), so the rest of the file is kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/device/HvColor.h"
#include "ui/components/HvComponent.h"

class HvFileName;

namespace HvWidgetKit {

// Style flags of the vertex operations.
constexpr uint32_t kMirrorX = 0x100000, kMirrorY = 0x200000, kTurnClockwise = 0x400000,
                   kTurnCounterClockwise = 0x800000;

// True when the component has at least `count` rectangles and a texture size
// above 0; otherwise marks the record dropped (first reason kept) and false.
bool NeedRects(HvUILoad& load, const HvComponent& c, size_t count);
// A texture size above 0 when the record has any rectangle; else dropped.
bool NeedTextureForRects(HvUILoad& load, const HvComponent& c);
// Rectangles [first, first + count) that exist: left and right divided by the
// texture width, top and bottom by its height.
void DivideRects(HvComponent& c, size_t first, size_t count);
inline void DivideAllRects(HvComponent& c) { DivideRects(c, 0, c.sourceRects.size()); }
inline float RectWidth(const HvUIRect& r) { return r.right - r.left; }
inline float RectHeight(const HvUIRect& r) { return r.bottom - r.top; }

inline HvUIRect Across(HvUIRect r) { return {r.right, r.top, r.left, r.bottom}; }
inline HvUIRect Down(HvUIRect r) { return {r.left, r.bottom, r.right, r.top}; }
inline HvUIRect AcrossDown(HvUIRect r) { return Across(Down(r)); }
// The last texel row of a rectangle already in texture fractions.
inline HvUIRect BottomRow(HvUIRect r, float textureHeight)
{
    r.top = r.bottom - (textureHeight > 0 ? 1.0f / textureHeight : 0.0f);
    return r;
}

// Colour id i of the component looked up in the colour tables, or clear
// (which keeps the vertex colours) when it has no such id; never logs, as
// frames ask every frame.
HvColor ColourOf(const HvComponent& c, size_t i);
// a × t + b × (1 − t) for red, green and blue, the alpha of a.
HvColor Fade(const HvColor& a, const HvColor& b, float t);

// Sets quad q (first vertex 4q) from a rectangle in pixels.
void SetPixelQuad(HvComponent& c, int32_t q, float left, float top, float right, float bottom,
                  const HvUIRect& texture, const HvColor& colour);
// The same keeping the quad's texture coordinates (a picture that is not there).
void SetPixelQuadKeepTexture(HvComponent& c, int32_t q, float left, float top, float right, float bottom,
                             const HvColor& colour);
// Sets quad q from the optional picture: null keeps the texture coordinates.
void SetPixelQuad(HvComponent& c, int32_t q, float left, float top, float right, float bottom,
                  const HvUIRect* texture, const HvColor& colour);

// The sprite's vertex operations on every vertex of a surface, inside the
// bounding box of its vertices; the turns keep the pixel proportions.
void MirrorX(HvUISurface& s);
void MirrorY(HvUISurface& s);
void Turn(HvUISurface& s, bool clockwise);
// The four of them in order for the style flags given.
void ApplyVertexStyle(HvUISurface& s, uint32_t style);

// The frame render step: geometry then one draw, no scale.
void FrameRender(HvComponent& c);

// The picture-loading step: the image file becomes the texture of the surface.
void LoadImageIntoMeshNode(HvUISurface* surface, const char16_t* file);

} // namespace HvWidgetKit
