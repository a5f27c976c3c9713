/*
 * Draws a stretchable frame from three texture pieces for two components and gives each a further
 * surface of its own, a framed box or a picture. Loading measures the corner piece in texels and
 * then divides the rectangles; the geometry steps use both results. The extra surfaces are rebuilt
 * from the current screen position at each render and drawn ahead of the base class's rendering.
 * Messages link the components to the rest: the graph turns a click into a message for its parent,
 * and the text component listens for state changes that end its picture.
 */
#include "ui/widgets/HvStatsGraph.h"

#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "ui/components/HvColorTable.h"
#include "ui/widgets/HvWidgetKit.h"

using namespace HvWidgetKit;

namespace {
// The eight frame pieces; the ninth quad stays untouched.
void BuildFrame(HvComponent& c, float cw, float ch)
{
    // Stops before the table below reads R[0] to R[2].
    if (!c.GetSurface() || c.sourceRects.size() < 3) return;
    const float x = float(c.screenX), y = float(c.screenY), w = float(c.width), h = float(c.height);
    const auto& R = c.sourceRects;
    const HvColor colour = ColourOf(c, 0);
    // One corner and two edge pieces serve all sides, because Across and Down swap the texture
    // edges to mirror them. With x 100, w 300 and cw 16, the corners cover 100 to 116 and 384 to
    // 400, and the top edge stretches over 116 to 384.
    const struct {
        float l, t, r, b;
        HvUIRect tex;
    } q[8] = {
        {x, y, x + cw, y + ch, R[0]},
        {x + w - cw, y, x + w, y + ch, Across(R[0])},
        {x, y + h - ch, x + cw, y + h, Down(R[0])},
        {x + w - cw, y + h - ch, x + w, y + h, AcrossDown(R[0])},
        {x + cw, y, x + w - cw, y + ch, R[1]},
        {x + cw, y + h - ch, x + w - cw, y + h, Down(R[1])},
        {x, y + ch, x + cw, y + h - ch, R[2]},
        {x + w - cw, y + ch, x + w, y + h - ch, Across(R[2])},
    };
    for (int i = 0; i < 8; ++i) SetPixelQuad(c, i, q[i].l, q[i].t, q[i].r, q[i].b, q[i].tex, colour);
    ++c.GetSurface()->verticesChanged;
}

// A quad in pixels on a surface of its own, without the half-pixel shift.
void SetBoxQuad(HvUISurface& s, int q, float l, float t, float r, float b, const HvUIRect& tex, const HvColor& c)
{
    float w, h;
    HvComponent::ScreenSize(w, h);
    // There is no range check here, so the surface must hold at least q + 1 quads; the box is made
    // with nine for this reason.
    HvUIVertex* v = &s.vertices[size_t(q) * 4];
    const float xs[4] = {l / w, r / w, l / w, r / w}, ys[4] = {t / h, t / h, b / h, b / h};
    const float ss[4] = {tex.left, tex.right, tex.left, tex.right}, ts[4] = {tex.top, tex.top, tex.bottom, tex.bottom};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = 0.01f;
        v[i].s = ss[i];
        v[i].t = ts[i];
        // Clear stands for no colour of its own, so the vertex keeps the one it has.
        if (!(c == HvUIColors::kClear)) v[i].colour = c;
    }
}
} // namespace

// ---- statistics graph

HvStatsGraph::~HvStatsGraph() = default;

bool HvStatsGraph::Load(HvUILoad& load)
{
    if (!HvContainer::Load(load)) return false;
    if (!NeedRects(load, *this, 4)) return true;
    // Measured in texels before DivideRects, since the frame and the box use these as pixel sizes.
    s_cw = RectWidth(sourceRects[0]);
    s_ch = RectHeight(sourceRects[0]);
    DivideRects(*this, 0, 4);
    return true;
}

void HvStatsGraph::Activate()
{
    HvContainer::Activate();
    stats = FindComponent("STATS");
    // The labels are looked up inside STATS. If it is missing or is not a container, the label
    // pointers become null.
    HvContainer* box = stats ? stats->AsContainer() : nullptr;
    auto find = [&](const char* n) { return box ? box->FindComponent(n) : nullptr; };
    connector = find("CONNECTOR");
    wText = find("WTEXT");
    sText = find("STEXT");
    eText = find("ETEXT");
    lText = find("LTEXT");
    if (drawsSurface) MakeBox();
}

// Can be called again: an existing box is kept and given the current texture name and geometry.
void HvStatsGraph::MakeBox()
{
    if (!box_) box_ = std::make_unique<HvUISurface>(9);
    box_->blendKey = {0, 2, 3};
    box_->textureKey = {4, 0, 0};
    // The component's text serves as the texture name, so the box draws from the texture that its
    // rectangles were measured for.
    box_->texture.assign(text.GetBuffer(), text.Length());
    ++box_->buffersChanged;
    BuildBox();
}

void HvStatsGraph::BuildBox()
{
    if (!box_ || sourceRects.size() < 4) return;
    const float bx = float(screenX) + float(boxX), by = float(screenY) + float(boxY);
    const float cw = s_cw, ch = s_ch, W = kBoxWidth, H = kBoxHeight;
    const auto& R = sourceRects;
    const HvColor c = ColourOf(*this, 0);
    // Eight frame pieces as in BuildFrame, then the middle. For a box at (200, 100) with 8 x 8
    // pieces, the middle covers (208, 108) to (360, 204).
    const struct {
        float l, t, r, b;
        HvUIRect tex;
        HvColor colour;
    } q[9] = {
        {bx, by, bx + cw, by + ch, R[0], c},
        {bx + W - cw, by, bx + W, by + ch, Across(R[0]), c},
        {bx, by + H - ch, bx + cw, by + H, Down(R[0]), c},
        {bx + W - cw, by + H - ch, bx + W, by + H, AcrossDown(R[0]), c},
        {bx + cw, by, bx + W - cw, by + ch, R[1], c},
        {bx + cw, by + H - ch, bx + W - cw, by + H, Down(R[1]), c},
        {bx, by + ch, bx + cw, by + H - ch, R[2], c},
        {bx + W - cw, by + ch, bx + W, by + H - ch, Across(R[2]), c},
        {bx + cw, by + ch, bx + W - cw, by + H - ch, R[3], {0, 0, 0, 0.7f}},
    };
    for (int i = 0; i < 9; ++i) SetBoxQuad(*box_, i, q[i].l, q[i].t, q[i].r, q[i].b, q[i].tex, q[i].colour);
    ++box_->verticesChanged;
}

void HvStatsGraph::RestoreSurface()
{
    HvContainer::RestoreSurface();
    // Made only if missing, so a box already set up by Activate is left as it is.
    if (!box_ && drawsSurface) MakeBox();
}

void HvStatsGraph::ReleaseSurface()
{
    HvContainer::ReleaseSurface();
    box_.reset();
}

void HvStatsGraph::Update()
{
    HvContainer::Update();
    if (stats) stats->Update();
}

void HvStatsGraph::Render()
{
    if (box_) {
        // Rebuilt before each draw, so that the box follows a change of screen position, offset or
        // colour.
        BuildBox();
        box_->Draw();
    }
    HvComponent::Render();
}

void HvStatsGraph::BuildGeometry() { BuildFrame(*this, s_cw, s_ch); }

void HvStatsGraph::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    // Anything but a click goes to the container. A click stops here, and without a parent it has
    // no effect.
    if (message->GetId() != 179) {
        HvContainer::HandleGameMessage(message);
        return;
    }
    if (!parent) return;
    HvGameMessage* clicked = HvGameMessage::Create(180);
    if (!clicked) return;
    AddRef();
    clicked->AddParam(this);
    parent->HandleGameMessage(clicked);
    // The parent has been called directly and has returned by now, so this method can give up its
    // own hold on the message.
    clicked->Release();
}

// ---- picture text

HvTextComponent24::~HvTextComponent24()
{
    // The handler registered in Activate points at this object, so it must be gone before the
    // object is. The manager may have been destroyed earlier, hence the check.
    if (registered_)
        if (HvGameMessageMgr* mgr = HvGameMessageMgr::Existing()) mgr->UnregisterProcessor(kMsgStateChanged, this);
}

bool HvTextComponent24::Load(HvUILoad& load)
{
    if (!HvTextComponent::Load(load)) return false;
    if (!NeedRects(load, *this, 3)) return true;
    s_cw = RectWidth(sourceRects[0]);
    s_ch = RectHeight(sourceRects[0]);
    DivideRects(*this, 0, 3);
    return true;
}

void HvTextComponent24::Activate()
{
    HvTextComponent::Activate();
    HvGameMessageMgr* mgr = HvGameMessageMgr::Existing();
    // Keeps a second activation from registering a second handler. With no manager the flag stays
    // false, so a later activation tries again.
    if (!mgr || registered_) return;
    mgr->RegisterProcessor(
        kMsgStateChanged,
        new HvGameMessageHandler<HvTextComponent24>(this, &HvTextComponent24::HandleGameMessage), 0, true);
    registered_ = true;
}

void HvTextComponent24::SetVisible(bool visible)
{
    HvTextComponent::SetVisible(visible);
    // Hiding keeps the picture, and showing it again reuses it. A new one is made only after a
    // state change has dropped it, or on the first show.
    if (!visible || picture_) return;
    picture_ = std::make_unique<HvUISurface>(1);
    picture_->blendKey = {3, 2, 0};
    picture_->textureKey = {3, 1, 0};
    for (HvUIVertex& v : picture_->vertices) v.colour = HvUIColors::kWhite;
    ++picturesMade;
    BuildPicture();
}

void HvTextComponent24::BuildPicture()
{
    if (!picture_) return;
    float w, h;
    ScreenSize(w, h);
    // The picture sits 2 pixels in from the corner: at screenX 10 it covers 12 to 76. It takes the
    // whole texture, 0 to 1 both ways.
    const float l = float(screenX + 2) / w, t = float(screenY + 2) / h, r = float(screenX + 66) / w,
                b = float(screenY + 66) / h;
    const float xs[4] = {l, r, l, r}, ys[4] = {t, t, b, b}, ss[4] = {0, 1, 0, 1}, ts[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        HvUIVertex& v = picture_->vertices[size_t(i)];
        v.x = xs[i];
        v.y = ys[i];
        v.z = 0.01f;
        v.s = ss[i];
        v.t = ts[i];
    }
    ++picture_->verticesChanged;
}

void HvTextComponent24::Render()
{
    if (picture_) {
        // Worked out again for each draw, as the component may have moved since the picture was
        // made.
        BuildPicture();
        picture_->Draw();
    }
    HvTextComponent::Render();
}

void HvTextComponent24::BuildGeometry() { BuildFrame(*this, s_cw, s_ch); }

void HvTextComponent24::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    if (message->GetId() == kMsgStateChanged) {
        // The kind is the top byte of the first parameter: 0x05000012 shifted right by 24 gives 5.
        // Other kinds leave the picture alone, and the message is not passed on to the base class.
        if ((message->GetParamU32(0) >> 24) == 5) picture_.reset();
        return;
    }
    HvTextComponent::HandleGameMessage(message);
}
