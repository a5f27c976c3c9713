/*
 * Switches cursor, menu input and pause together through the screen services, and helps the
 * in-game panels with layout, texts and messages. Enter and Leave keep no count, so one Leave
 * undoes the cursor and input whatever number of Enters came before.
 */
#include "screens/InGamePanel.h"

#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "screens/HvScreen.h"
#include "screens/OrlScreenServices.h"
#include "ui/components/HvComponent.h"

namespace InGamePanel {

void Enter()
{
    OrlScreenServices& services = OrlScreenServices::Get();
    HvScreen::SetCursorVisible(true);
    services.SetMenuInput(true);
    if (!services.IsMultiplayer()) services.PauseGame();
}

void Leave(bool resume)
{
    OrlScreenServices& services = OrlScreenServices::Get();
    HvScreen::SetCursorVisible(false);
    services.SetMenuInput(false);
    if (resume && !services.IsMultiplayer()) services.ResumeGame();
}

void Centre(HvComponent& c)
{
    int32_t w = 640, h = 480;
    OrlScreenServices::Get().GetDisplaySize(w, h);
    // On a 640-wide display a 201-wide component lands at 439 / 2 = 219, and a 700-wide one at
    // -30.
    c.SetPosition((w - c.width) / 2, (h - c.height) / 2);
    c.UpdateScreenPosition();
}

HvWString Text(uint32_t id)
{
    HvStrMgr* strings = HvStrMgr::Get();
    return strings ? strings->GetText(id) : HvWString(u"");
}

void RequestPhase(uint8_t phase)
{
    HvGameMessage* m = HvGameMessage::Create(37);
    if (!m) return;
    // The phase is the top byte: state 0x03000012 with phase 5 becomes 0x05000012. It is widened
    // before the shift because phases from 128 up would not fit a signed int.
    m->AddParam(HvULong::Create((OrlScreenServices::Get().GetState() & 0x00FFFFFFu) | (uint32_t{phase} << 24)));
    Post(m);
}

void Post(HvGameMessage* message) { HvScreen::PostToLocal(message); }

int32_t KeyCode(const HvGameMessage* message)
{
    const HvObject* p = message ? message->GetParam(0) : nullptr;
    if (!p) return 0;
    switch (p->GetTypeId()) {
    case HvInt::kTypeId: return p->AsInt();
    case HvLong::kTypeId: return int32_t(p->AsLong());
    case HvULong::kTypeId: return int32_t(p->AsULong());
    default: return 0;
    }
}

} // namespace InGamePanel

bool UIInGameDialog::Load(HvUILoad& load)
{
    if (!HvDialog::Load(load)) return false;
    // Reached only after a successful base load.
    SetVisible(false);
    return true;
}

