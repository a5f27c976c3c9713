/*
 * Draws a framed panel behind a container's children from five source rectangles and puts text
 * into children found by name; the edit variant adds the rules for closing. Load measures the
 * corner piece before the rectangles become texture coordinates, and BuildGeometry uses that size
 * in pixels to lay out the frame. The edit dialog closes from Render once its deadline has passed,
 * or from HandleGameMessage on a click or back message. It starts hidden, so a screen has to show
 * it after loading.
 */
#include "ui/widgets/HvDialog.h"

#include <limits>

#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "ui/HvFontMgr.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvColorTable.h"
#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"
#include "ui/widgets/HvWidgetKit.h"

using namespace HvWidgetKit;

namespace {
// Without a clock the time reads 0, so no deadline other than 0 is reached until one exists.
uint32_t GameMs()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTimeMs : 0;
}
} // namespace

bool HvDialog::Load(HvUILoad& load)
{
    if (!HvContainer::Load(load)) return false;
    // A record that fails the check ends the load here with true, and the shared piece size keeps
    // its earlier value.
    if (!NeedRects(load, *this, 5)) return true;
    s_pieceW = RectWidth(sourceRects[0]);
    s_pieceH = RectHeight(sourceRects[0]);
    DivideRects(*this, 0, 5);
    return true;
}

void HvDialog::Render()
{
    if (HvFontMgr* fonts = HvFontMgr::Existing()) fonts->FlushText();
    HvComponent::Render();
}

void HvDialog::BuildGeometry()
{
    if (!GetSurface() || sourceRects.size() < 5) return;
    const auto& R = sourceRects;
    // The top corners by frame index; an index outside 0 to 3 draws as 0.
    HvUIRect topLeft = R[0], topRight = R[0];
    switch (frameIndex) {
    case 1: topLeft = topRight = R[1]; break;
    case 2: topLeft = R[1]; break;
    case 3: topRight = R[1]; break;
    default: break;
    }
    const float x = float(screenX), y = float(screenY), w = float(width), h = float(height);
    const float cw = s_pieceW, ch = s_pieceH;
    const HvColor c = ColourOf(*this, 0);
    // Corners first, then the top, bottom, left and right edges, the middle last. At x 100 and
    // width 200 with 16-pixel corners, the top edge runs from 116 to 284. The loop below knows the
    // middle by its index 8.
    const struct {
        float l, t, r, b;
        HvUIRect tex;
    } q[9] = {
        {x, y, x + cw, y + ch, topLeft},
        {x + w - cw, y, x + w, y + ch, Across(topRight)},
        {x, y + h - ch, x + cw, y + h, Down(R[0])},
        {x + w - cw, y + h - ch, x + w, y + h, AcrossDown(R[0])},
        {x + cw, y, x + w - cw, y + ch, R[3]},
        {x + cw, y + h - ch, x + w - cw, y + h, Down(R[3])},
        {x, y + ch, x + cw, y + h - ch, R[2]},
        {x + w - cw, y + ch, x + w, y + h - ch, Across(R[2])},
        {x + cw, y + ch, x + w - cw, y + h - ch, R[4]},
    };
    for (int i = 0; i < 9; ++i)
        SetPixelQuad(*this, i, q[i].l, q[i].t, q[i].r, q[i].b, q[i].tex, i == 8 ? HvUIColors::kClear : c);
    ++GetSurface()->verticesChanged;
}

void HvDialog::SetChildText(HvComponent* child, const HvWString& text)
{
    // dynamic_cast gives null for a null child as well as for one of another type, so the result
    // of FindComponent can be passed in untested.
    if (auto* box = dynamic_cast<HvTextBox*>(child))
        box->SetText(text);
    else if (auto* line = dynamic_cast<HvTextComponent*>(child))
        line->label = text;
}

void HvDialog::SetTexts(const HvWString& t1, const HvWString& t2, const HvWString& t3)
{
    SetChildText(FindComponent("TEXT1"), t1);
    SetChildText(FindComponent("TEXT2"), t2);
    SetChildText(FindComponent("TEXT3"), t3);
}

bool HvEditDialog::Load(HvUILoad& load)
{
    if (!HvDialog::Load(load)) return false;
    SetVisible(false);
    return true;
}

void HvEditDialog::SetTimeout(uint32_t ms)
{
    // Saturates rather than wrapping to a time long past.
    const uint32_t now = GameMs();
    // Stores a deadline, not a duration: at 5000 a time-out of 3000 gives 8000. A sum of 0 means
    // no time-out.
    timeout = ms > std::numeric_limits<uint32_t>::max() - now ? std::numeric_limits<uint32_t>::max() : now + ms;
}

void HvEditDialog::Render()
{
    if (timeout != 0 && GameMs() >= timeout) {
        // Cleared so that the frames before the close is carried out do not
        // ask for it again.
        timeout = 0;
        Close();
        return;
    }
    HvDialog::Render();
}

void HvEditDialog::SetVisible(bool visible)
{
    HvContainer::SetVisible(visible);
    // The flag is raised for a dialog shown without a deadline, so SetTimeout has to run before
    // SetVisible(true) if a timed dialog is to leave it alone.
    if (visible && timeout == 0)
        if (OrlUIMgr* ui = OrlUIMgr::Existing()) ui->SetFlag(true);
}

void HvEditDialog::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgClick:
        // keepOpen is read after the opener has handled the click, so the opener can still set it
        // there to hold the dialog open.
        if (opener) opener->HandleGameMessage(message);
        if (!keepOpen) Close();
        return;
    case kMsgBack:
        if (!keepOpen) Close();
        return;
    default:
        HvContainer::HandleGameMessage(message);
    }
}

void HvEditDialog::StartEditing()
{
    if (HvComponent* edit = FindComponent("EDIT")) SendClick(edit);
}

void HvEditDialog::ClearEdit()
{
    if (auto* edit = dynamic_cast<HvTextBox*>(FindComponent("EDIT"))) edit->SetText(HvWString(""));
}

void HvEditDialog::SetEditMaxLength(int32_t n)
{
    // Acts on an HvTextBox6 alone; with another kind of "EDIT" child the call does nothing.
    if (auto* edit = dynamic_cast<HvTextBox6*>(FindComponent("EDIT"))) edit->maxLength = n;
}
