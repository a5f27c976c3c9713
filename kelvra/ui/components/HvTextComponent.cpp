/*
 * Draws a label whose colour follows a visual state, and turns focus and click messages into state
 * changes, sounds and reports to the parent. Flags and messages set the state; DrawText, run from
 * PostUpdate, asks UpdateTextColor for the colour of that state or of a running fade. Losing focus
 * may only start a fade, which PreUpdate times and ends by clearing the highlight. The list row
 * and column variants keep this state handling and change the colour choice and the drawing.
 */
#include "ui/components/HvTextComponent.h"

#include <vector>

#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "foundation/HvWTokenizer.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvColorTable.h"
#include "ui/components/HvContainer.h"
#include "ui/components/HvRootContainer.h"

namespace {
const HvFont& LeastFont()
{
    static const HvFont font;
    return font;
}

HvWString StringText(uint32_t id)
{
    HvStrMgr* strings = HvStrMgr::Get();
    return strings ? strings->GetText(id) : HvWString();
}
} // namespace

HvTextComponent::HvTextComponent()
{
    flags |= kFocusable;
    // Both alignment fields start with all bits set, which DrawText reads as centred across and
    // down.
    SetStyle(3, true);
    SetStyle(12, true);
    state = 0;
}

void HvTextComponent::SetFont(int32_t index)
{
    fontIndex = static_cast<uint8_t>(index);
    HvFontMgr* mgr = HvFontMgr::Existing();
    font_ = mgr ? mgr->GetFont(index) : nullptr;
}

const HvFont* HvTextComponent::GetFont() const
{
    if (font_) return font_;
    HvFontMgr* mgr = HvFontMgr::Existing();
    return mgr ? mgr->GetFont(fontIndex) : &LeastFont();
}

void HvTextComponent::SetTextId(uint32_t id)
{
    textStringId = id;
    // The value 0xFFFFFFFF is stored but leaves the current label in place.
    if (id != 0xFFFFFFFFu) label = StringText(id);
}

void HvTextComponent::SetClickSoundId(uint32_t id)
{
    clickSoundId = id;
    if (id == 0xFFFFFFFFu) return;
    const HvWString t = StringText(id);
    clickSound.clear();
    // The sound name is kept in single bytes, so a character of 256 or above becomes a question
    // mark instead of being cut to an unrelated byte.
    for (uint32_t i = 0; i < t.Length(); ++i) clickSound += static_cast<char>(t[i] < 256 ? t[i] : '?');
}

HvColor HvTextComponent::GetStateColor(uint32_t s) const
{
    if (s >= stateColourIds.size()) return HvUIColors::kWhite;
    return HvUIColor(stateColourIds[s], HvUIColors::kWhite);
}

int32_t HvTextComponent::TextWidth() const { return GetFont()->GetTextWidth(label.GetBuffer()); }

// Derives the visual state from the flags after the base has stored them. The order matters: later
// tests override earlier ones.
void HvTextComponent::SetFlag(uint32_t bits, bool on)
{
    HvComponent::SetFlag(bits, on);
    if (bits & kEnabled) {
        if (!on)
            state = kDisabled;
        else if (state == kDisabled)
            state = kNormal;
    }
    // Style 0x1000 makes clicks toggle the selection; a press or release must not overwrite that
    // state.
    if ((bits & kPressed) && !(style & 0x1000)) state = on ? kPressedState : kNormal;
    if ((bits & kHighlighted) && state != kSelected) state = on ? kHighlight : kNormal;
    // Comes last so that disabled wins: highlighting a disabled component would otherwise give it
    // the highlight colour.
    if (!IsEnabled()) state = kDisabled;
}

void HvTextComponent::OnFocus(bool focused)
{
    // Style 0x4000 keeps the highlight when focus is lost. The next test leaves a selected toggle
    // untouched by focus in either direction.
    if (!focused && (style & 0x4000)) return;
    if ((style & 0x1000) && state == kSelected) return;
    HvGameMessage* m = HvGameMessage::Create(178);
    if (!m) return;
    m->AddParam(HvBool::Create(focused));
    // Focus goes through the component's own message handler, so the linger and the report to the
    // parent work the same as for a message sent from elsewhere.
    HandleGameMessage(m);
    m->Release();
}

void HvTextComponent::ReleaseSurface()
{
    HvComponent::ReleaseSurface();
    fading = 0;
}

void HvTextComponent::PreUpdate()
{
    // Only a linger value of 1 is timed. Other nonzero values also set fading on focus loss, but
    // their highlight is not ended here.
    if (!fading || linger != 1) return;
    HvClock* clock = HvClock::Existing();
    lingerElapsed += clock ? clock->realFrameTime : 0.0f;
    if (lingerElapsed > lingerDuration) {
        lingerElapsed = 0;
        fading = 0;
        // Does the step that message 178 put off when focus was lost. Fading is cleared first, so
        // the colour comes from the state again.
        SetFlag(kHighlighted, false);
    }
}

void HvTextComponent::UpdateTextColor()
{
    if (fading && linger == 1) {
        // The share of the normal colour, from 0 to 1: after 0.1 s of 0.4 s it is 0.25, leaving
        // three quarters of the highlight. A duration of 0 counts as finished and avoids the
        // division.
        const float t = lingerDuration > 0 ? lingerElapsed / lingerDuration : 1.0f;
        const HvColor n = GetStateColor(kNormal), h = GetStateColor(kHighlight);
        textColour = {t * n.red + (1 - t) * h.red, t * n.green + (1 - t) * h.green, t * n.blue + (1 - t) * h.blue,
                      n.alpha};
        return;
    }
    textColour = GetStateColor(state);
}

void HvTextComponent::DrawAt(const std::u16string& s, int32_t px, int32_t py, const HvColor& colour,
                             float clipWidth) const
{
    HvFontMgr* mgr = HvFontMgr::Existing();
    if (!mgr || s.empty()) return;
    mgr->DrawTextAtPixel(s.c_str(), float(px), float(py), colour, GetFont(), 0, 0, clipWidth);
}

void HvTextComponent::DrawText()
{
    if (label.Length() == 0) return;
    const HvFont* font = GetFont();
    const int32_t baseX = screenX + contentX, baseY = screenY + contentY;
    const int32_t tw = font->GetTextWidth(label.GetBuffer()), fh = font->GetHeight();
    int32_t px;
    // Style 0x8000 overrides the horizontal alignment; ContainsPoint widens the clickable area for
    // the same style.
    if (style & 0x8000)
        px = baseX + marginX;
    else if ((style & 3) == 3)
        px = marginX + baseX + (width - tw) / 2;
    else if ((style & 3) == 2)
        px = baseX + (width - marginX - tw);
    else
        px = baseX + marginX;
    int32_t py;
    if ((style & 0xC) == 12)
        py = marginY + baseY + (height - fh) / 2;
    else if ((style & 0xC) == 8)
        py = baseY + (height - marginY - fh);
    else
        py = baseY + marginY;
    // The distance from the pen to the box's right edge: with screenX 100, width 80 and px 110 it
    // is 70.
    const float clip = float(width - px + screenX);
    const std::u16string s(label.GetBuffer(), label.Length());
    const int32_t shadow = int32_t(style >> 4 & 0xF);
    if (shadow) DrawAt(s, px + shadow, py + shadow, HvUIColors::kBlack, clip);
    // Must run before the label is drawn, since it fills textColour. The shadow before it is black
    // in every state.
    UpdateTextColor();
    DrawAt(s, px, py, textColour, clip);
}

bool HvTextComponent::ContainsPoint(int32_t px, int32_t py) const
{
    if (py < 0 || py >= height || px < 0) return false;
    if (px < width) return true;
    // The point is relative to the component. With width 20, margin 1 and a text of 50, this style
    // accepts px up to 70.
    return (style & 0x8000) && px < width + marginX + TextWidth();
}

void HvTextComponent::TellParent(uint16_t id, bool flag)
{
    if (!parent) return;
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) return;
    // The parameter order depends on the id: 178 carries the flag first and the component second,
    // the others the reverse. Receivers read by position, so the two orders must not be mixed.
    if (id == 178) {
        m->AddParam(HvBool::Create(flag));
        AddRef();
        m->AddParam(this);
    } else {
        AddRef();
        m->AddParam(this);
        m->AddParam(HvBool::Create(flag));
    }
    parent->HandleGameMessage(m);
    m->Release();
}

void HvTextComponent::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    // A missing parameter counts as false.
    auto boolParam = [&](int32_t i) { return message->GetParam(i) && message->GetParam(i)->AsBool(); };
    switch (message->GetId()) {
    case 178: {
        if (!IsEnabled()) return;
        const bool on = boolParam(0);
        // With linger set, the highlight flag stays on and only the timer starts. Regaining focus
        // takes the other branch and cancels a running fade. The parent hears of the focus change
        // at once in both cases.
        if (!on && linger) {
            fading = 1;
            lingerDuration = kLingerSeconds;
            lingerElapsed = 0;
        } else {
            HvComponent::HandleGameMessage(message);
            fading = 0;
        }
        TellParent(178, on);
        return;
    }
    case 179: {
        if (!IsEnabled()) return;
        // A group decides the selection among its members; the toggle style applies only without
        // one.
        if (group)
            group->Select(this);
        else if (style & 0x1000)
            state = state == kSelected ? kNormal : kSelected;
        // The sound needs the sender's consent in parameter 2, a sound name and a registered
        // player.
        if (boolParam(2) && !clickSound.empty() && s_player) s_player(clickSound, kClickVolume);
        TellParent(180, boolParam(1));
        return;
    }
    case 184:
        if (message->GetParamU32(0) == 3) {
            if (boolParam(1))
                state = kSelected;
            else if (IsEnabled())
                state = kNormal;
            return;
        }
        break;
    default:
        break;
    }
    HvComponent::HandleGameMessage(message);
}

// Reads the record in its fixed order. Each of the three texts is stored in the record only when
// its id is 0xFFFFFFFF, so the ids decide which bytes follow.
bool HvTextComponent::Load(HvUILoad& load)
{
    if (!HvComponent::Load(load)) return false;
    core::ByteReader& in = load.in;
    const uint8_t font = in.U8();
    spareByte = in.U8();
    textStringId = in.U32();
    if (!in.Ok()) return load.Refuse("short text component record");
    if (textStringId == 0xFFFFFFFFu) {
        if (!ReadText(load, label)) return false;
    } else {
        label = StringText(textStringId);
    }
    valueTextId = in.U32();
    if (!in.Ok()) return load.Refuse("short text component record");
    if (valueTextId == 0xFFFFFFFFu) {
        if (!ReadText(load, valueText)) return false;
    } else {
        valueText = StringText(valueTextId);
    }
    for (uint32_t& id : stateColourIds) id = in.U32();
    marginX = in.U8();
    marginY = in.U8();
    linger = in.U8();
    const uint32_t groupIndex = in.U32();
    const uint8_t startSelected = in.U8();
    clickSoundId = in.U32();
    if (!in.Ok()) return load.Refuse("short text component record");
    if (clickSoundId == 0xFFFFFFFFu) {
        HvWString sound;
        if (!ReadText(load, sound)) return false;
        clickSound.clear();
        for (uint32_t i = 0; i < sound.Length(); ++i) clickSound += static_cast<char>(sound[i]);
    } else {
        SetClickSoundId(clickSoundId);
    }
    SetFont(font);
    if (groupIndex != 0xFFFFFFFFu) {
        // The root being loaded takes precedence over the global one, so group indices refer to
        // the tree this component belongs to.
        HvRootContainer* root = load.root ? load.root : HvUIRoot();
        group = root ? root->GetSelectionGroup(static_cast<int32_t>(groupIndex)) : nullptr;
        if (!group)
            HvLog::Line("HvTextComponent::Load() [", name, "] names selection group ", groupIndex,
                        ", which does not exist");
        else if (startSelected)
            group->Select(this);
    }
    return true;
}

void HvTextComponent27::Render()
{
    // The row's surface is drawn only while selected; the text is drawn in every state. A marked
    // row borrows the first colour id for this one draw and then gets its own back.
    if (state == kSelected && GetSurface()) {
        const uint32_t saved = colourId;
        if (marked && !colourIds.empty()) colourId = colourIds[0];
        HvComponent::Render();
        colourId = saved;
    }
    DrawText();
}

void HvTextComponent27::UpdateTextColor()
{
    HvTextComponent::UpdateTextColor();
    // Overrides the base's choice, a running fade included: marked and dimmed rows keep the
    // disabled colour while still accepting input.
    if (marked || dimmed) textColour = GetStateColor(kDisabled);
}

HvColor HvTextComponent27::GetCurrentColor() const { return GetStateColor(marked ? kDisabled : state); }

void HvColumnText::DrawText()
{
    UpdateTextColor();
    const HvFont* font = GetFont();
    const int32_t py = marginY + contentY + screenY + (height - font->GetHeight()) / 2;
    const int32_t x0 = marginX + contentX + screenX;
    // Columns start at 0, one half and three quarters of the width: a width of 200 gives offsets
    // 0, 100 and 150.
    const int32_t columns[3] = {x0, x0 + int32_t(float(width) * 0.5f), x0 + int32_t(float(width) * 0.75f)};
    HvWTokenizer pieces(label, HvWString(u","));
    // Stops at three pieces, so further ones are not drawn; with fewer, the remaining columns stay
    // blank.
    for (int i = 0; i < 3 && pieces.HasMoreTokens(); ++i) {
        const HvWString piece = pieces.NextToken();
        DrawAt(std::u16string(piece.GetBuffer(), piece.Length()), columns[i], py, textColour, 0);
    }
}
