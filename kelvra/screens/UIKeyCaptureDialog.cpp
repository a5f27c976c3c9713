/*
 * Shows a prompt for one key binding, switches the input manager into capture mode and passes the
 * first acceptable input on to the opener. The binding has to be filled in before the dialog is
 * shown, because SetVisible builds the title from it. Highlight messages for "CANCEL" are tracked
 * so that a left click there isn't captured as a key.
 */
#include "screens/UIKeyCaptureDialog.h"

#include <vector>

#include "foundation/HvStrMgr.h"
#include "foundation/HvWTokenizer.h"
#include "framework/HvGameMessage.h"
#include "screens/HvScreen.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"

void UIKeyCaptureDialog::Activate()
{
    HvDialog::Activate();
    title_ = FindComponent("TITLE");
    options_ = parent ? dynamic_cast<UIOptions*>(parent->FindComponent("OPTIONS")) : nullptr;
}

void UIKeyCaptureDialog::SetVisible(bool visible)
{
    HvContainer::SetVisible(visible);
    OrlScreenServices& services = OrlScreenServices::Get();
    if (!visible) {
        services.SetKeyCapture(false);
        return;
    }
    HvScreen::SetCursorVisible(true);
    BuildTitle();
    // Zero stands for no key, so a result from an earlier showing doesn't survive.
    capturedKey = 0;
    services.SetKeyCapture(true);
}

HvWString UIKeyCaptureDialog::TitleFor(const HvWString& description)
{
    std::vector<HvWString> parts;
    // Reading up to four parts is enough to tell a valid three from too many. "Jump,Space" fills
    // only the first key; "Jump,Space,Enter" also passes the comma and the second key.
    HvWTokenizer words(description, HvWString(","));
    while (words.HasMoreTokens() && parts.size() < 4) parts.push_back(words.NextToken());
    HvStrMgr* strings = HvStrMgr::Get();
    if (!strings || parts.size() < 2 || parts.size() > 3) return HvWString("");
    const HvWString quote("\"");
    const HvWString first = quote + parts[1] + quote;
    if (parts.size() == 2) return strings->FormatText(kPromptText, parts[0].GetBuffer(), first.GetBuffer(), u"", u"");
    const HvWString second = quote + parts[2] + quote;
    return strings->FormatText(kPromptText, parts[0].GetBuffer(), first.GetBuffer(), u",", second.GetBuffer());
}

void UIKeyCaptureDialog::BuildTitle()
{
    HvWString description;
    // Without the options screen the description stays empty, and so does the title.
    if (options_) options_->BuildBindingText(binding, description);
    ScreenText::Set(title_, TitleFor(description));
}

void UIKeyCaptureDialog::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case 178: {
        const auto* c = dynamic_cast<const HvComponent*>(message->GetParam(1));
        if (c && c->name == HvWString("CANCEL"))
            cancelHighlighted = message->GetParam(0) && message->GetParam(0)->AsBool();
        return;
    }
    case 180:
        if (HvScreen::ClickedName(message) == HvWString("CANCEL")) {
            capturedKey = 0;
            Close();
        }
        return;
    case UIOptions::kMsgKeyCaptured: {
        const int32_t code = int32_t(message->GetParamU32(0));
        // Returning early leaves capture on, so the dialog goes on waiting for another input.
        if (code == kMenuKey || (code == kLeftButton && cancelHighlighted)) return;
        capturedKey = code;
        OrlScreenServices::Get().SetKeyCapture(false);
        // The opener is read before Close and gets the message after it, so it handles the key
        // with this dialog already closed.
        HvComponent* to = opener;
        Close();
        if (to) to->HandleGameMessage(message);
        return;
    }
    default:
        HvContainer::HandleGameMessage(message);
    }
}
