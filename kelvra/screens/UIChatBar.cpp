/*
 * Carries a chat line from the key press to the posted message. A press of Enter arms enterDown_
 * in HandleGameMessage, and OnKeyUp calls Send only while it is armed. Send and Escape both end in
 * Close, which empties the field and drops team mode, so the mode must be set again before each
 * show that needs it.
 */
#include "screens/UIChatBar.h"

#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "screens/HvScreen.h"
#include "screens/InGamePanel.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"
#include "ui/components/HvTextBox.h"

HvWString UIChatBar::CleanLine(const HvWString& line)
{
    std::u16string out;
    // The limit counts kept characters, not those read: 130 characters with 10 tabs among them
    // give 120, with nothing cut.
    for (uint32_t i = 0; i < line.Length() && out.size() < kMaxLine; ++i) {
        const char16_t c = line[i];
        if (c >= 0x20 && c != 0x7F) out += c;
    }
    return HvWString(out.c_str());
}

void UIChatBar::Activate()
{
    HvContainer::Activate();
    edit_ = FindComponent("EDIT");
}

void UIChatBar::SetVisible(bool visible)
{
    HvContainer::SetVisible(visible);
    // Cleared on hide as well, so a press from an earlier show cannot arm this one.
    enterDown_ = false;
    if (!visible) return;
    int32_t w = 640, h = 480;
    OrlScreenServices::Get().GetDisplaySize(w, h);
    SetPosition((w - width) / 2, screenY);
    UpdateScreenPosition();
    if (auto* prompt = dynamic_cast<HvTextBox*>(FindComponent("PROMPT")))
        prompt->SetTextId(teamMode_ ? kTeamPrompt : kAllPrompt);
}

void UIChatBar::HandleGameMessage(HvGameMessage* message)
{
    if (message && message->GetId() == 185 && InGamePanel::KeyCode(message) == 13) enterDown_ = true;
    UILinePrompt::HandleGameMessage(message);
}

void UIChatBar::OnKeyUp(int32_t code)
{
    if (code == 13 && enterDown_) {
        enterDown_ = false;
        Send();
    }
    if (code == 27) Close();
}

void UIChatBar::Send()
{
    const HvWString line = CleanLine(ScreenText::Get(edit_));
    // A line that is empty after cleaning posts nothing and is not remembered, but the bar still
    // closes.
    if (line.Length() > 0) {
        ScreenText::Set(edit_, HvWString(""));
        cursor_ = 0;
        Remember(line);
        OrlScreenServices& s = OrlScreenServices::Get();
        const bool out = s.IsPlayerOut();
        // A player who is out sends 3 and 1 whatever the mode; otherwise team mode sends 1 and 2,
        // and the open chat 0 and 1.
        const int8_t kind = out ? 3 : teamMode_ ? 1 : 0;
        const int8_t second = !out && teamMode_ ? 2 : 1;
        if (HvGameMessage* m = HvGameMessage::Create(kMsgChat)) {
            m->AddParam(HvChar::Create(static_cast<int8_t>(HvGameMessage::LocalPlayer())));
            m->AddParam(HvChar::Create(kind));
            m->AddParam(HvUIStr::Create(line));
            m->AddParam(HvChar::Create(second));
            InGamePanel::Post(m);
        }
    }
    Close();
}

void UIChatBar::Close()
{
    ScreenText::Set(edit_, HvWString(""));
    if (HvGameMessage* m = HvGameMessage::Create(teamMode_ ? kMsgTeamChatKey : kMsgChatKey)) {
        m->AddParam(HvBool::Create(false));
        InGamePanel::Post(m);
    }
    // Reset last, because the message id above depends on it.
    teamMode_ = false;
}
