/*
 * Builds the quads of text frames cut from source rectangles, from a single picture up to
 * seventeen pieces. Where a style needs piece sizes or texel flips, its Load does both before the
 * rectangles are divided into texture coordinates, and BuildGeometry relies on that order. The
 * frame colour comes from one of three shared methods, each of which asks FadeRunning whether a
 * highlight is fading. The finished quads are announced by raising the surface's verticesChanged.
 */
#include "ui/widgets/HvFramedText.h"

#include <cmath>
#include <utility>

#include "ui/components/HvColorTable.h"
#include "ui/widgets/HvWidgetKit.h"

using namespace HvWidgetKit;

// t is written only when the result is true, so callers must not read it otherwise. A duration of
// 0 or less counts as a finished fade with t at 1; 150 elapsed of 600 gives 0.25.
bool HvFramedText::FadeRunning(float& t) const
{
    if (!fading || linger != 1) return false;
    t = lingerDuration > 0 ? lingerElapsed / lingerDuration : 1.0f;
    return true;
}

HvColor HvFramedText::ByStateColour() const
{
    float t;
    // The fade is tested before the enabled state, so a frame disabled during a fade keeps
    // blending until the fade ends.
    if (FadeRunning(t)) return Fade(ColourOf(*this, 0), ColourOf(*this, 2), t);
    if (!IsEnabled()) return ColourOf(*this, 1);
    return state == kHighlight || state == kSelected || state == kPressedState ? ColourOf(*this, 2)
                                                                               : ColourOf(*this, 0);
}

HvColor HvFramedText::ByFlagsColour() const
{
    float t;
    if (FadeRunning(t)) return Fade(ColourOf(*this, 0), ColourOf(*this, 2), t);
    // The highlight flag outranks the disabled state here: a disabled but highlighted frame takes
    // colour 2, where ByStateColour would give it colour 1.
    if (flags & kHighlighted) return ColourOf(*this, 2);
    return ColourOf(*this, IsEnabled() ? 0 : 1);
}

HvColor HvFramedText::IndexedColour() const
{
    // The state itself is the colour index, so this range check comes first and also holds during
    // a fade. The fade here blends colours 0 and 1, not 0 and 2 as in the other two rules.
    if (state >= colourIds.size()) return HvUIColors::kClear;
    float t;
    if (FadeRunning(t)) return Fade(ColourOf(*this, 0), ColourOf(*this, 1), t);
    return ColourOf(*this, state);
}

// ---- 13

void HvFramedText13::Render() { FrameRender(*this); }

bool HvFramedText13::Load(HvUILoad& load)
{
    if (!HvTextComponent::Load(load)) return false;
    if (!NeedRects(load, *this, 5)) return true;
    // Texel sizes, used later as pixels, so they are taken before DivideRects turns the rectangles
    // into fractions of the texture. They are kept per object, so frames with different corners
    // can be shown together.
    cornerW = RectWidth(sourceRects[0]);
    cornerH = RectHeight(sourceRects[0]);
    tabW = RectWidth(sourceRects[2]);
    tabH = RectHeight(sourceRects[2]);
    DivideRects(*this, 0, 5);
    return true;
}

void HvFramedText13::BuildGeometry()
{
    if (!GetSurface() || sourceRects.size() < 5) return;
    const HvColor c = ByStateColour();
    const float x = float(screenX + contentX), y = float(screenY + contentY), w = float(width),
                h = float(height);
    const float cw = cornerW, ch = cornerH, tw = tabW, th = tabH;
    // The left edges of the two tabs. With x 0, w 200 and a tab width of 10, the left tab covers
    // 68 to 78 and the piece between the tabs 78 to 132.
    const float a = x + 0.34f * w, b = x + 0.66f * w;
    const auto& R = sourceRects;
    // The side pieces have no rectangle of their own; BottomRow derives them from corner rectangle
    // 0 and needs the texture height for it.
    const float texH = textureHeight;
    // The bottom edge pieces and tabs start at the top of the bottom corners, y + h - ch, and are
    // th high, so they reach the lower edge of the frame just where th equals ch.
    const struct {
        float l, t, r, b;
        HvUIRect tex;
    } q[17] = {
        {x, y, x + cw, y + ch, R[0]},
        {x + w - cw, y, x + w, y + ch, Across(R[0])},
        {x, y + h - ch, x + cw, y + h, Down(R[0])},
        {x + w - cw, y + h - ch, x + w, y + h, AcrossDown(R[0])},
        {a, y, a + tw, y + th, R[2]},
        {b, y, b + tw, y + th, Across(R[2])},
        {x + cw, y, a, y + th, R[1]},
        {b, y, x + w - cw, y + th, R[1]},
        {a + tw, y, b, y + th, R[3]},
        {a, y + h - ch, a + tw, y + h - ch + th, Down(R[2])},
        {b, y + h - ch, b + tw, y + h - ch + th, AcrossDown(R[2])},
        {x + cw, y + h - ch, a, y + h - ch + th, Down(R[1])},
        {b, y + h - ch, x + w - cw, y + h - ch + th, Down(R[1])},
        {a + tw, y + h - ch, b, y + h - ch + th, Down(R[3])},
        {x, y + ch, x + cw, y + h - ch, BottomRow(R[0], texH)},
        {x + w - cw, y + ch, x + w, y + h - ch, Across(BottomRow(R[0], texH))},
        {x + cw, y + ch, x + w - cw, y + h - ch, R[4]},
    };
    // Entry 16 is the middle and takes colour 3 whatever the state; a change to the table's order
    // has to change this index too.
    for (int i = 0; i < 17; ++i)
        SetPixelQuad(*this, i, q[i].l, q[i].t, q[i].r, q[i].b, q[i].tex, i == 16 ? ColourOf(*this, 3) : c);
    ++GetSurface()->verticesChanged;
}

// ---- 14, 15

void HvFramedText14::Render() { FrameRender(*this); }

bool HvFramedText14::Load(HvUILoad& load)
{
    if (!HvTextComponent::Load(load)) return false;
    if (!NeedTextureForRects(load, *this)) return true;
    // The flip reads "bottom - 1" in texels, so both steps run before the
    // division.
    for (HvUIRect& r : sourceRects) {
        if (style & kMirrorX) std::swap(r.left, r.right);
        // With top 0 and bottom 16 this gives top 15 and bottom 0. After the division the 1 would
        // stand for the whole texture height instead of one texel.
        if (style & kMirrorY) r = {r.left, r.bottom - 1, r.right, r.top};
    }
    DivideAllRects(*this);
    return true;
}

void HvFramedText14::BuildGeometry()
{
    if (!GetSurface()) return;
    // The state picks the picture as well as the colour. During a fade the colour alone blends;
    // the picture follows the state at once.
    SetPixelQuad(*this, 0, float(screenX), float(screenY), float(screenX + width), float(screenY + height),
                 Rect(state), IndexedColour());
    ++GetSurface()->verticesChanged;
}

// ---- 16, 17

void HvFramedText16::Render() { FrameRender(*this); }

bool HvFramedText16::Load(HvUILoad& load)
{
    if (!HvTextComponent::Load(load)) return false;
    if (!NeedRects(load, *this, 6)) return true;
    // Rectangle 0 is the left corner, 2 the tab and 4 the right corner. HvFramedText17 inherits
    // this Load and uses the same sizes on the opposite sides.
    w0 = RectWidth(sourceRects[0]);
    h0 = RectHeight(sourceRects[0]);
    w2 = RectWidth(sourceRects[2]);
    h2 = RectHeight(sourceRects[2]);
    w4 = RectWidth(sourceRects[4]);
    h4 = RectHeight(sourceRects[4]);
    DivideRects(*this, 0, 6);
    return true;
}

namespace {
struct Piece {
    float l, t, r, b;
    HvUIRect tex;
};
// Shared by types 16 and 17. The caller must have tested the surface, which is used here without a
// check; middle is the index of the piece that takes colour 3 instead of the frame colour.
void SetPieces(HvComponent& c, const Piece* p, int n, const HvColor& frame, int middle)
{
    for (int i = 0; i < n; ++i)
        SetPixelQuad(c, i, p[i].l, p[i].t, p[i].r, p[i].b, p[i].tex, i == middle ? ColourOf(c, 3) : frame);
    ++c.GetSurface()->verticesChanged;
}
} // namespace

void HvFramedText16::BuildGeometry()
{
    if (!GetSurface() || sourceRects.size() < 6) return;
    const float x = float(screenX), y = float(screenY), w = float(width), h = float(height);
    // The whole bottom row is placed by h0, even the right corner, which is h4 high. With h 100,
    // h0 12 and h4 10 that corner covers 88 to 98.
    const float b = x + 0.66f * w;
    const auto& R = sourceRects;
    const Piece q[13] = {
        {x, y, x + w0, y + h0, R[0]},
        {x + w - w4, y, x + w, y + h4, R[4]},
        {x, y + h - h0, x + w0, y + h, Down(R[0])},
        {x + w - w4, y + h - h0, x + w, y + h - h0 + h4, Down(R[4])},
        {b, y, b + w2, y + h2, R[2]},
        {x + w0, y, b, y + h2, R[1]},
        {b, y, x + w - w4, y + h2, R[3]},
        {b, y + h - h0, b + w2, y + h - h0 + h2, Down(R[2])},
        {x + w0, y + h - h0, b, y + h - h0 + h2, Down(R[1])},
        {b, y + h - h0, x + w - w4, y + h - h0 + h2, Down(R[3])},
        {x, y + h0, x + w0, y + h - h0, BottomRow(R[0], textureHeight)},
        {x + w - w4, y + h4, x + w, y + h - h0, BottomRow(R[4], textureHeight)},
        {x + w0, y + h0, x + w - w4, y + h - h0, R[5]},
    };
    SetPieces(*this, q, 13, ByFlagsColour(), 12);
}

void HvFramedText17::BuildGeometry()
{
    if (!GetSurface() || sourceRects.size() < 6) return;
    const float x = float(screenX), y = float(screenY), w = float(width), h = float(height);
    // Mirrored from type 16 by exchanging rectangles 0 with 4 and 1 with 3 and flipping the
    // corners and sides across. The bottom row is placed by h4 here, as rectangle 4 is now the
    // left corner.
    const float a = x + 0.34f * w;
    const auto& R = sourceRects;
    const Piece q[13] = {
        {x, y, x + w4, y + h4, Across(R[4])},
        {x + w - w0, y, x + w, y + h0, Across(R[0])},
        {x, y + h - h4, x + w4, y + h, AcrossDown(R[4])},
        {x + w - w0, y + h - h4, x + w, y + h - h4 + h0, AcrossDown(R[0])},
        {a, y, a + w2, y + h2, R[2]},
        {x + w4, y, a, y + h2, R[3]},
        {a, y, x + w - w0, y + h2, R[1]},
        {a, y + h - h4, a + w2, y + h - h4 + h2, Down(R[2])},
        {x + w4, y + h - h4, a, y + h - h4 + h2, Down(R[3])},
        {a, y + h - h4, x + w - w0, y + h - h4 + h2, Down(R[1])},
        {x, y + h4, x + w4, y + h - h4, Across(BottomRow(R[4], textureHeight))},
        {x + w - w0, y + h0, x + w, y + h - h4, Across(BottomRow(R[0], textureHeight))},
        {x + w4, y + h4, x + w - w0, y + h - h4, R[5]},
    };
    SetPieces(*this, q, 13, ByFlagsColour(), 12);
}

// ---- 18

void HvFramedText18::Render() { FrameRender(*this); }

bool HvFramedText18::Load(HvUILoad& load)
{
    if (!HvTextComponent::Load(load)) return false;
    if (!NeedTextureForRects(load, *this)) return true;
    // Rectangle 0 is the one picture drawn, so any further rectangles stay in texels.
    DivideRects(*this, 0, 1);
    return true;
}

void HvFramedText18::BuildGeometry()
{
    if (!GetSurface()) return;
    SetPixelQuad(*this, 0, float(screenX), float(screenY), float(screenX + width), float(screenY + height), Rect(0),
                 ByFlagsColour());
    // Works on the vertices already in the surface, so it has to follow SetPixelQuad.
    ApplyVertexStyle(*GetSurface(), style);
    ++GetSurface()->verticesChanged;
}

// ---- 19

bool HvFramedText19::Load(HvUILoad& load)
{
    if (!HvTextComponent::Load(load)) return false;
    if (!NeedRects(load, *this, 10)) return true;
    // fabs keeps the cap width positive for a rectangle stored with left and right exchanged. The
    // height is read before the flip below, which exchanges top and bottom.
    w0 = std::fabs(RectWidth(sourceRects[0]));
    h0 = RectHeight(sourceRects[0]);
    w5 = std::fabs(RectWidth(sourceRects[5]));
    // As type 14: the flip is in texels, before the division.
    if (style & kMirrorY)
        for (HvUIRect& r : sourceRects) r = {r.left, r.bottom - 1, r.right, r.top};
    DivideAllRects(*this);
    return true;
}

void HvFramedText19::BuildGeometry()
{
    if (!GetSurface()) return;
    const float x = float(screenX), y = float(screenY), w = float(width);
    const HvColor c = IndexedColour();
    const bool mirrored = (style & kMirrorX) != 0;
    // A state past the pictures (k + 5 beyond the rectangles) keeps the
    // texture coordinates of all three pieces.
    const HvUIRect* left = Rect(state);
    // Caps come in pairs five apart: state 2 uses rectangles 2 and 7. From state 5 on there is no
    // right cap, so the branch below is taken even where Rect(state) finds a rectangle.
    const HvUIRect* right = state < 5 ? Rect(state + 5) : nullptr;
    if (!left || !right) {
        SetPixelQuadKeepTexture(*this, 0, x, y, x + w0, y + h0, c);
        SetPixelQuadKeepTexture(*this, 1, x + w - w5, y, x + w, y + h0, c);
        SetPixelQuadKeepTexture(*this, 2, x + w0, y, x + w - w5, y + h0, c);
        ++GetSurface()->verticesChanged;
        return;
    }
    // A texture width of 0 gives a texel of 0 rather than a division by zero.
    const float texel = textureWidth > 0 ? 1.0f / textureWidth : 0.0f;
    // When mirrored, the two caps change ends and are flipped, which is why kMirrorX is handled
    // here and not in Load.
    HvUIRect capL = mirrored ? Across(*right) : *left;
    HvUIRect capR = *right;
    if (mirrored) {
        capR = Across(*left);
        // Starts the flipped cap one texel inside its picture: with a texture 256 wide and
        // left->right at 32/256, it starts at 31/256.
        capR.left = left->right - texel;
    }
    HvUIRect middle = *right;
    // The bar has no middle picture. A strip two texels wide from the start of the right cap is
    // stretched over the gap between the caps.
    middle.right = middle.left + 2 * texel;
    SetPixelQuad(*this, 0, x, y, x + w0, y + h0, capL, c);
    SetPixelQuad(*this, 1, x + w - w5, y, x + w, y + h0, capR, c);
    SetPixelQuad(*this, 2, x + w0, y, x + w - w5, y + h0, middle, c);
    ++GetSurface()->verticesChanged;
}

// ---- 28

bool HvFramedText28::Load(HvUILoad& load)
{
    if (!HvTextComponent::Load(load)) return false;
    // The number required follows the frame index at load time. If the index later changes from 0,
    // a picture that is not there comes out as null in BuildGeometry, not as a read past the end.
    if (!NeedRects(load, *this, frameIndex == 0 ? 5 : 10)) return true;
    DivideAllRects(*this);
    return true;
}

void HvFramedText28::BuildGeometry()
{
    if (!GetSurface()) return;
    // State 2 shows picture 2 with frame index 0 and picture 7 with any other. The state limit
    // keeps a high state of the first set from running on into the second.
    const HvUIRect* picture = state <= kPressedState ? Rect(frameIndex == 0 ? state : 5 + state) : nullptr;
    SetPixelQuad(*this, 0, float(screenX), float(screenY), float(screenX + width), float(screenY + height), picture,
                 IndexedColour());
    if (style & kMirrorX) MirrorX(*GetSurface());
    ++GetSurface()->verticesChanged;
}
