/*
 * Prepares the shell each time the menu appears and turns a clicked button's name into a change of
 * screen or a posted request. Activate writes the version label once the children exist.
 * SetVisible resets the shell state and decides which buttons are enabled, and HandleGameMessage
 * matches the names.
 */
#include "screens/UIMainMenu.h"

#include <cstdio>

#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "screens/OrlScreenServices.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvTextComponent.h"

namespace {
void Post(uint16_t id)
{
    HvScreen::PostToLocal(HvGameMessage::Create(id));
}
} // namespace

HvWString UIMainMenu::FormatVersion(uint32_t version, const char* build, const std::tm* local)
{
    char text[160];
    char date[64] = "";
    if (local)
        std::snprintf(date, sizeof date, "%d/%d/%d %d:%02d", local->tm_mon + 1, local->tm_mday, local->tm_year + 1900,
                      local->tm_hour, local->tm_min);
    std::snprintf(text, sizeof text, "v1.%u.%u.%u %s %s", (version >> 24) & 0xFFu, (version >> 16) & 0xFFu,
                  version & 0xFFu, build ? build : "", date);
    return HvWString(text);
}

void UIMainMenu::Activate()
{
    HvScreen::Activate();
    auto* label = dynamic_cast<HvTextComponent*>(FindChild("VERSION"));
    if (!label) return;
    const OrlScreenServices& services = OrlScreenServices::Get();
    std::tm local{};
    const bool dated = services.GetProgramTime(local);
    label->label = FormatVersion(services.GetVersion(), kBuildLabel, dated ? &local : nullptr);
}

void UIMainMenu::SetVisible(bool visible)
{
    // Stops a repeated show from starting the sound and the music again.
    if (visible == IsVisible()) return;
    HvScreen::SetVisible(visible);
    SetCursorVisible(visible);
    if (!visible) return;
    OrlScreenServices& services = OrlScreenServices::Get();
    services.SetCampaignMode(false);
    services.StartSound();
    services.PlayShellMusic();
    if (HvComponent* replays = FindComponent("REPLAYS")) replays->SetFlag(kEnabled, services.HasReplays());
    UpdateCustomMissionButton();
}

void UIMainMenu::UpdateCustomMissionButton()
{
    HvComponent* button = FindComponent("CUSTOM_MISSION");
    if (!button) return;
    HvContainer* root = parent;
    // A screen of that name without the list interface casts to null and counts as absent.
    auto* list = root ? dynamic_cast<IOrlQuickMissionList*>(root->FindComponent("QUICK_MISSION")) : nullptr;
    bool has = list && list->HasMissions();
    // An empty list may simply not have been filled yet, so it is filled once and asked again
    // before the button is disabled.
    if (list && !has) {
        list->FillGameTypeList();
        has = list->HasMissions();
    }
    button->SetFlag(kEnabled, has);
}

void UIMainMenu::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    if (id == kMsgBack) return;
    if (id != kMsgClicked) {
        HvScreen::HandleGameMessage(message);
        return;
    }
    const HvWString child = ClickedName(message);
    const auto is = [&](const char* n) { return child == HvWString(n); };
    const auto go = [&](const char* screen) {
        Close();
        OpenScreen(screen, true);
    };
    if (is("TRAINING")) {
        go("TRAINING");
    } else if (is("CAMPAIGN")) {
        go("SINGLE_SETUP");
    } else if (is("CUSTOM_MISSION")) {
        QueueCloseScreen(0);
        QueueOpenScreen(HvWString("QUICK_MISSION"), 0, true);
        // Both queued steps are run now rather than left waiting in the root's queue.
        if (HvRootContainer* root = HvUIRoot()) root->ProcessDeferredMessage();
    } else if (is("MULTI_PLAYER")) {
        OrlScreenServices& services = OrlScreenServices::Get();
        services.UpdateNetworkSettings();
        Post(kMsgNetworkSetup);
        if (HvGameMessage* m = HvGameMessage::Create(kMsgStateRequest)) {
            // Clears bits 12 to 15 and sets bits 8 to 11, leaving the rest: 0x00011234 becomes
            // 0x00010F34.
            m->AddParam(HvULong::Create((services.GetState() & 0xFFFF0FFFu) | 0x00000F00u));
            PostToLocal(m);
        }
        go("MULTI_SETUP");
    } else if (is("REPLAYS")) {
        go("REPLAY");
    } else if (is("OPTIONS")) {
        go("OPTIONS");
    } else if (is("CREDITS")) {
        go("CREDITS");
    } else if (is("QUIT")) {
        if (HvGameMessage* m = HvGameMessage::Create(kMsgQuit)) {
            // The menu is not closed on this branch.
            m->AddParam(HvBool::Create(true));
            PostToLocal(m);
        }
    }
}
