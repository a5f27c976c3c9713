/*
 * Draws two kinds of frame around a block of text lines and fixes the order in which the children
 * are updated. Activate looks up the lines child, which Update then handles apart from the others.
 * Load measures the pieces in texels before dividing the rectangles, and BuildGeometry lays out
 * the quads from those shared sizes. The titled list also moves its lines and title when its frame
 * is mirrored in x.
 */
#include "ui/widgets/HvLineList.h"

#include "ui/components/HvColorTable.h"
#include "ui/widgets/HvWidgetKit.h"

using namespace HvWidgetKit;

namespace {
const HvColor kMiddle{0, 0, 0, 0.8f};
}

void HvLineListBase::Activate()
{
    HvContainer::Activate();
    // Looked up here and kept, so until Activate has run lines is null and Update draws the frame
    // without it.
    lines = FindComponent("LINES");
}

void HvLineListBase::Update()
{
    if (lines) lines->Update();
    Render();
    // The loop runs on a copy, so a child that changes the z order in its Update does not disturb
    // it; the index test skips entries whose child has gone meanwhile.
    const std::vector<uint8_t> order = zOrder_;
    for (uint8_t i : order) {
        if (i >= children_.size()) continue;
        HvComponent* c = children_[i];
        if (c != lines && c->IsVisible()) c->Update();
    }
}

void HvLineListBase::Render() { FrameRender(*this); }

bool HvLineList::Load(HvUILoad& load)
{
    if (!HvContainer::Load(load)) return false;
    if (!NeedRects(load, *this, 4)) return true;
    s_cw = RectWidth(sourceRects[0]);
    s_ch = RectHeight(sourceRects[0]);
    DivideRects(*this, 0, 4);
    return true;
}

void HvLineList::BuildGeometry()
{
    if (!GetSurface() || sourceRects.size() < 4) return;
    const float x = float(screenX), y = float(screenY), w = float(width), h = float(height), cw = s_cw, ch = s_ch;
    const auto& R = sourceRects;
    const HvColor c = ColourOf(*this, 0);
    // Rectangles 0 and 1 picture the bottom corner and edge and are used as they are there; the
    // top pieces are the same pictures turned down. Entry 8 is the middle.
    const struct {
        float l, t, r, b;
        HvUIRect tex;
    } q[9] = {
        {x, y, x + cw, y + ch, Down(R[0])},
        {x + w - cw, y, x + w, y + ch, AcrossDown(R[0])},
        {x, y + h - ch, x + cw, y + h, R[0]},
        {x + w - cw, y + h - ch, x + w, y + h, Across(R[0])},
        {x + cw, y, x + w - cw, y + ch, Down(R[1])},
        {x + cw, y + h - ch, x + w - cw, y + h, R[1]},
        {x, y + ch, x + cw, y + h - ch, R[2]},
        {x + w - cw, y + ch, x + w, y + h - ch, Across(R[2])},
        {x + cw, y + ch, x + w - cw, y + h - ch, R[3]},
    };
    for (int i = 0; i < 9; ++i) SetPixelQuad(*this, i, q[i].l, q[i].t, q[i].r, q[i].b, q[i].tex, i == 8 ? kMiddle : c);
    ++GetSurface()->verticesChanged;
}

void HvTitledLineList::Activate()
{
    HvLineListBase::Activate();
    if (!(style & kMirrorX)) return;
    HvComponent* title = FindComponent("TITLE_TEXT");
    if (lines) {
        // Mirroring the frame moves its vertices but not the children, so they get their own
        // offsets for this case.
        lines->x = 4;
        lines->UpdateScreenPosition();
    }
    if (title) {
        title->x = 10;
        title->UpdateScreenPosition();
        title->SetStyle(1, true);
    }
}

bool HvTitledLineList::Load(HvUILoad& load)
{
    if (!HvContainer::Load(load)) return false;
    if (!NeedRects(load, *this, 17)) return true;
    // The pieces whose size sets the layout; the edges stretch between them. The arrays hold 16
    // entries, so rectangle 16, the middle, must not join this list.
    for (int i : {0, 1, 2, 3, 12, 13, 14, 15}) {
        s_w[i] = RectWidth(sourceRects[size_t(i)]);
        s_h[i] = RectHeight(sourceRects[size_t(i)]);
    }
    DivideRects(*this, 0, 17);
    SetVisible(true);
    return true;
}

void HvTitledLineList::BuildGeometry()
{
    if (!GetSurface() || sourceRects.size() < 17) return;
    const float x = float(screenX), y = float(screenY), w = float(width), h = float(height);
    const float *W = s_w, *H = s_h;
    const float a = x + 0.34f * w, b = x + 0.66f * w;
    // Cut to a whole pixel: a height of 101 gives 60.6 and the ornaments start at y + 60.
    const float o = y + float(int32_t(0.6f * h)); // the ornaments' top
    const auto& R = sourceRects;
    const HvColor c = ColourOf(*this, 0);
    // The order is not that of the rectangles: entry 7 shows rectangle 10, named in the last
    // column. Pieces on the right side share the left edge x + w - W[1], whatever their own width.
    const struct {
        float l, t, r, b;
        int rect;
    } q[17] = {
        {x, y, x + W[0], y + H[0], 0},
        {x + w - W[1], y, x + w, y + H[1], 1},
        {x, y + h - H[2], x + W[2], y + h, 2},
        {x + w - W[1], y + h - H[2], x + w - W[1] + W[3], y + h - H[2] + H[3], 3},
        {x + W[0], y, a, y + H[0], 4},
        {a, y, x + w - W[1], y + H[1], 5},
        {a, y, a + W[12], y + H[12], 12},
        {x + W[2], y + h - H[2], b, y + h, 10},
        {b + W[15], y + h - H[2], x + w - W[1], y + h - H[2] + H[3], 11},
        {b, y + h - H[15], b + W[15], y + h, 15},
        {x, o, x + W[13], o + H[13], 13},
        {x, y + H[0], x + W[0], o, 6},
        {x, o + H[13], x + W[0], y + h - H[2], 8},
        {x + w - W[1], o, x + w - W[1] + W[14], o + H[14], 14},
        {x + w - W[1], y + H[1], x + w, o, 7},
        {x + w - W[1], o + H[14], x + w - W[1] + W[14], y + h - H[2], 9},
        {x + W[0], y + H[0], x + w - W[1], y + h - H[2], 16},
    };
    for (int i = 0; i < 17; ++i)
        SetPixelQuad(*this, i, q[i].l, q[i].t, q[i].r, q[i].b, R[size_t(q[i].rect)], i == 16 ? kMiddle : c);
    // Both flips can apply, and they work on finished vertices, so the table above describes the
    // unmirrored frame alone.
    if (style & kMirrorX) MirrorX(*GetSurface());
    if (style & kMirrorY) MirrorY(*GetSurface());
    ++GetSurface()->verticesChanged;
}
