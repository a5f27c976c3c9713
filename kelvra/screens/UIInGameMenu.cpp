/*
 * Turns clicks on the menu's buttons, and the YES and NO of the question it opens, into screen
 * changes and messages to the game. The packed game state decides whether a single-player mission
 * has just been played, and with it whether quitting leaves at once, abandons the mission or asks
 * first. The other screens are found by name under the menu's parent, and a screen that is absent
 * is passed over. Both the direct quit and the confirmed one end in AbandonMission.
 */
#include "screens/UIInGameMenu.h"

#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/AfterActionServices.h"
#include "screens/HvScreen.h"
#include "screens/OrlScreenServices.h"
#include "screens/SPAfterAction.h"
#include "ui/components/HvRootContainer.h"
#include "ui/widgets/HvPager.h"

namespace {

// Falls back to the UI's root when the component is null or has no parent. The callers still test
// the result for null.
HvContainer* MenuRoot(const HvComponent* c)
{
    HvContainer* root = c && c->parent ? c->parent : nullptr;
    return root ? root : HvUIRoot();
}

} // namespace

void UIInGameMenu::SetVisible(bool visible)
{
    HvContainer::SetVisible(visible);
    // Hiding the menu leaves the cursor as it is.
    if (visible) HvScreen::SetCursorVisible(true);
}

SPAfterAction* UIInGameMenu::AfterAction() const
{
    HvContainer* root = MenuRoot(this);
    // A component of that name but of another type gives null, just as a missing one does.
    return root ? dynamic_cast<SPAfterAction*>(root->FindComponent("AFTER_ACTION")) : nullptr;
}

bool UIInGameMenu::AfterSinglePlayerMission()
{
    const OrlScreenServices& services = OrlScreenServices::Get();
    const uint32_t state = services.GetState();
    // The mode is in bits 16 to 23 and another value in the top byte. 0x01020000 has mode 2 and
    // gives false; so does any state whose top byte is 3, the value AbandonMission requests.
    const uint32_t mode = (state >> 16) & 0xFFu;
    return mode != 2 && mode != 3 && (state >> 24) != 3;
}

void UIInGameMenu::HandleGameMessage(HvGameMessage* message)
{
    if (!message || message->GetId() != kMsgClicked) {
        HvContainer::HandleGameMessage(message);
        return;
    }
    const HvWString child = HvScreen::ClickedName(message);
    const auto is = [&](const char* n) { return child == HvWString(n); };
    // Null outside single player even if the screen exists, so CONTINUE, NO and SAVE_CAMPAIGN
    // leave the after-action screen alone there.
    SPAfterAction* after = AfterSinglePlayerMission() ? AfterAction() : nullptr;
    HvContainer* root = MenuRoot(this);
    if (is("CONTINUE")) {
        if (after) after->keepStatistics = false;
        Close();
    } else if (is("QUIT")) {
        if (!AfterSinglePlayerMission()) {
            Close();
            CloseAllScreens();
            // The screens are closed before the message to leave the game is posted.
            HvScreen::PostToLocal(HvGameMessage::Create(kMsgLeaveGame));
        } else if (!after || !after->campaignProgressPending) {
            // With no campaign progress waiting there is nothing to ask about, so the mission is
            // abandoned at once. Otherwise the question opens, and its answer comes back to this
            // handler as YES or NO.
            AbandonMission();
        } else {
            const HvStrMgr* strings = HvStrMgr::Get();
            if (auto* question = root ? dynamic_cast<HvDialog*>(root->FindComponent("DIALOG_YESNO_LCD")) : nullptr)
                question->SetTexts(strings ? strings->GetText(kTextAbandon) : HvWString(), HvWString(), HvWString());
            Close();
            OpenScreen("DIALOG_YESNO_LCD", true);
        }
    } else if (is("YES")) {
        AbandonMission();
    } else if (is("NO")) {
        if (after) after->keepStatistics = false;
    } else if (is("SAVE_CAMPAIGN")) {
        if (after) after->CommitCampaignProgress();
    } else if (is("OPTIONS")) {
        HvComponent* options = root ? root->FindComponent("OPTIONS") : nullptr;
        // The menu's opener is read before anything closes and handed on after OPTIONS has opened,
        // so that this value is the one that stands.
        HvComponent* under = opener;
        Close();
        CloseAllScreens();
        OpenScreen("OPTIONS", true);
        if (options) options->opener = under;
    } else if (is("SECURITY")) {
        HvComponent* found = root ? root->FindComponent("DIALOG_SECURITY") : nullptr;
        HvContainer* security = found ? found->AsContainer() : nullptr;
        // The list is filled before the dialog opens. With no dialog found, FillKickList gets null
        // and returns.
        FillKickList(security);
        if (HvComponent* dont = security ? security->FindComponent("DONTKICK") : nullptr) dont->SetFlag(kEnabled, false);
        Close();
        if (root) root->OpenScreen("DIALOG_SECURITY", true);
        if (auto* edit = dynamic_cast<HvEditDialog*>(security)) {
            // The root needs no test here: the dialog could only have been found through it.
            edit->opener = root->FindComponent("MULTI_SERVER_SETUP");
            edit->keepOpen = 1;
        }
    }
}

void UIInGameMenu::AbandonMission()
{
    if (SPAfterAction* after = AfterAction()) after->keepStatistics = false;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // The reset is created only when a router can take it. It goes out before the state request
    // and the message to leave the game.
    if (HvGameMessage* reset = router ? HvGameMessage::Create(kMsgMissionReset) : nullptr) {
        reset->AddParam(HvBool::Create(false));
        reset->SetRecipientsRelation0(1);
        router->Post(reset, false);
        reset->Release();
    }
    if (HvGameMessage* m = HvGameMessage::Create(kMsgStateRequest)) {
        // Replaces the top byte with 3 and keeps the lower 24 bits, mode included: 0x01020005
        // becomes 0x03020005.
        m->AddParam(HvULong::Create((OrlScreenServices::Get().GetState() & 0x00FFFFFFu) | 0x03000000u));
        HvScreen::PostToLocal(m);
    }
    Close();
    CloseAllScreens();
    HvScreen::PostToLocal(HvGameMessage::Create(kMsgLeaveGame));
}

void UIInGameMenu::FillKickList(HvContainer* dialog)
{
    auto* list = dialog ? dynamic_cast<HvPager*>(dialog->FindComponent("KICK_LIST")) : nullptr;
    if (!list) return;
    const AfterActionServices& aa = AfterActionServices::Get();
    list->firstRowName = HvWString("KICK_0");
    std::vector<HvWString> names;
    const int32_t server = aa.GetServerPlayer();
    const int32_t highest = aa.GetHighestPlayerIndex();
    // The loop is held both by the highest index in use and by kMaxPlayers.
    for (int32_t i = 0; i <= highest && i < kMaxPlayers; ++i) {
        int8_t id = -1;
        HvString name;
        // Empty slots and the server's own player are left out, so a row number is not a player
        // index: with the server at 0 and players at 1 and 3, the rows are 0 and 1.
        if (!aa.GetPlayer(i, id, name) || id == server) continue;
        names.emplace_back(name.CStr());
    }
    // The item count is set before the items, and the scroll position and selection go back to the
    // top, since those of an earlier and longer list might lie past the end of this one.
    list->SetItemCount(int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) list->SetItem(int32_t(i), names[i]);
    list->firstVisible = 0;
    list->selectedRow = 0;
    list->Fill();
    list->UpdateButtons();
}
