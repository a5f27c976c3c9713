/*
 * Drives the in-mission menu. A show fills the objective rows, enters the panel state through
 * InGamePanel and switches four buttons by the kind of game; a hide leaves that state again.
 * Clicks are told apart by component name. Repick and restart first go through Ask, which keeps
 * the action's name in pending_, and a later YES reads it back to choose what to run. The actions
 * work mainly by posting messages and phase requests, so the order of their statements matters.
 */
#include "screens/UIActionMenu.h"

#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/HvScreen.h"
#include "screens/InGamePanel.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"

namespace {

// Posted by the server only, to the players of (group 1, relation).
void PostByServer(HvGameMessage* m, uint8_t relation)
{
    if (!m) return;
    if (relation == 0)
        m->SetRecipientsRelation0(1);
    else
        m->SetRecipientsRelation1(1);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m, false);
    // The message is given up here whether or not a router posted it, so a caller must not touch
    // it after the call.
    m->Release();
}

} // namespace

UIActionMenu::Game UIActionMenu::CurrentGame()
{
    const OrlScreenServices& s = OrlScreenServices::Get();
    // The order of the tests decides: a journal played back from a training mission counts as
    // Playback, not Training. In multiplayer none of the three inner tests is made.
    if (!s.IsMultiplayer()) {
        if (s.IsPlayingJournal()) return Game::Playback;
        if (s.IsTrainingMission()) return Game::Training;
        if (s.IsCampaignMode() && s.CampaignForbidsSaving()) return Game::CampaignNoSave;
        return Game::SinglePlayer;
    }
    return s.IsClient() ? Game::Client : Game::Host;
}

UIActionMenu::Buttons UIActionMenu::EnableTable(Game game)
{
    // The values stand for repick, restart, save and end, so {true, true, false, true} for
    // CampaignNoSave switches off saving alone.
    switch (game) {
    case Game::Playback: return {true, false, false, false};
    case Game::Training: return {true, true, false, false};
    case Game::CampaignNoSave: return {true, true, false, true};
    case Game::SinglePlayer: return {true, true, true, true};
    case Game::Client: return {false, false, false, false};
    case Game::Host: return {false, false, false, true};
    }
    // Reached only by a value outside the enumeration; all four buttons are then off.
    return {false, false, false, false};
}

void UIActionMenu::Activate()
{
    HvDialog::Activate();
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        // Pairs OBJ0 with OBJSTATE0 and so on up to 3. A null entry does no harm later, as
        // ScreenText::Set ignores it.
        objectives_[size_t(i)] = FindNestedComponent(HvWString("STATUS_BOX"), HvWString(("OBJ" + n).c_str()));
        states_[size_t(i)] = FindNestedComponent(HvWString("STATUS_BOX"), HvWString(("OBJSTATE" + n).c_str()));
    }
}

void UIActionMenu::SetVisible(bool visible)
{
    // Read before the base call changes it, so that Enter and Leave run on a real change only and
    // a repeated show does not enter twice.
    const bool was = IsVisible();
    HvDialog::SetVisible(visible);
    if (visible == was) return;
    if (!visible) {
        InGamePanel::Leave(resumeOnHide);
        return;
    }
    // Set anew on each show, because OPTIONS clears it for the one hide it causes.
    resumeOnHide = true;
    const OrlScreenServices& s = OrlScreenServices::Get();
    const int32_t n = s.GetObjectiveCount();
    for (int32_t i = 0; i < 4; ++i) {
        // With two objectives, rows 0 and 1 are filled and rows 2 and 3 blanked, which removes
        // texts left by an earlier show. Objectives past the fourth are not shown.
        const bool used = i < n;
        ScreenText::Set(objectives_[size_t(i)], used ? s.GetObjectiveText(i) : HvWString(""));
        // The state texts have consecutive ids: state 2 reads 0x2600175 + 2 = 0x2600177.
        ScreenText::Set(states_[size_t(i)],
                        used ? InGamePanel::Text(kObjectiveStateText + uint32_t(s.GetObjectiveState(i))) : HvWString(""));
    }
    InGamePanel::Enter();
    InGamePanel::Centre(*this);
    const Buttons b = EnableTable(CurrentGame());
    const std::pair<const char*, bool> set[] = {
        {"REPICK_TEAM", b.repick}, {"RESTART_ACTION", b.restart}, {"SAVE_GAME", b.save}, {"END_MISSION", b.end}};
    for (const auto& [button, on] : set)
        if (HvComponent* c = FindComponent(button)) c->SetFlag(kEnabled, on);
}

void UIActionMenu::CloseToScreen(const char* screen)
{
    Close();
    CloseAllScreens();
    // Opened last, so that CloseAllScreens cannot close the new screen too.
    OpenScreen(screen, true);
}

void UIActionMenu::Ask(const char* action)
{
    pending_ = HvWString(action);
    const OrlScreenServices& s = OrlScreenServices::Get();
    // The restart question is the default; for a repick, playback is tested before training, as in
    // CurrentGame.
    uint32_t text = kRestartText;
    if (pending_ == HvWString("REPICK_TEAM"))
        text = s.IsPlayingJournal() ? kRepickPlaybackText : s.IsTrainingMission() ? kRepickTrainingText : kRepickText;
    // The question is a sibling of this menu, found through the parent; without a parent or such a
    // dialog nothing opens.
    auto* ask = parent ? dynamic_cast<HvDialog*>(parent->FindComponent("DIALOG_YESNO_ACTION")) : nullptr;
    if (!ask) return;
    ask->SetTexts(InGamePanel::Text(text), HvWString(""), HvWString(""));
    InGamePanel::Centre(*ask);
    OpenScreen("DIALOG_YESNO_ACTION", true);
}

void UIActionMenu::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    if (message->GetId() != HvScreen::kMsgClicked) {
        HvContainer::HandleGameMessage(message);
        return;
    }
    const HvWString name = HvScreen::ClickedName(message);
    OrlScreenServices& s = OrlScreenServices::Get();
    if (name == HvWString("CONTINUE")) {
        Close();
    } else if (name == HvWString("QUIT")) {
        Close();
        // A client posts 81 with its own player number; a host or single player posts 157 without
        // parameters.
        if (s.IsClient()) {
            if (HvGameMessage* m = HvGameMessage::Create(81)) {
                m->AddParam(HvChar::Create(static_cast<int8_t>(HvGameMessage::LocalPlayer())));
                InGamePanel::Post(m);
            }
        } else {
            InGamePanel::Post(HvGameMessage::Create(157));
        }
    } else if (name == HvWString("SAVE_GAME")) {
        Close();
        OpenScreen("SAVE_MENU", true);
    } else if (name == HvWString("END_MISSION")) {
        EndMission();
    } else if (name == HvWString("OPTIONS")) {
        // Must be cleared before CloseToScreen, whose Close hides the menu and so hands this flag
        // to InGamePanel::Leave.
        resumeOnHide = false;
        CloseToScreen("OPTIONS");
    } else if (name == HvWString("REPICK_TEAM") || name == HvWString("RESTART_ACTION")) {
        Ask(name == HvWString("REPICK_TEAM") ? "REPICK_TEAM" : "RESTART_ACTION");
    } else if (name == HvWString("YES")) {
        if (pending_ == HvWString("REPICK_TEAM")) {
            if (s.IsPlayingJournal())
                EndReplayPlayback();
            else
                RepickTeam(s.IsTrainingMission());
        } else if (pending_ == HvWString("RESTART_ACTION")) {
            RestartFromCheckpoint();
        }
    }
}

void UIActionMenu::EndReplayPlayback() { InGamePanel::Post(HvGameMessage::Create(57)); }

void UIActionMenu::RepickTeam(bool training)
{
    OrlScreenServices& s = OrlScreenServices::Get();
    if (s.IsRecordingJournal()) InGamePanel::Post(HvGameMessage::Create(51));
    if (HvGameMessage* m = HvGameMessage::Create(384)) {
        // Training leaves this empty, and the message then carries the mission and false. A named
        // game type makes it the mission, true and the name, so the flag tells whether a third
        // parameter follows.
        const std::string gameType = training ? std::string() : s.GetGameTypeFile();
        m->AddParam(HvStr::Create(HvString(s.GetCurrentMissionFile().c_str())));
        m->AddParam(HvBool::Create(!gameType.empty()));
        if (!gameType.empty()) m->AddParam(HvStr::Create(HvString(gameType.c_str())));
        PostByServer(m, 0);
    }
    if (HvGameMessage* m = HvGameMessage::Create(122)) {
        m->AddParam(HvBool::Create(false));
        m->SetRecipientsRelation0(1);
        // Uses Post and not PostIfLocalRole, so unlike 384 above this message does not depend on
        // the local role.
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
        m->Release();
    }
    InGamePanel::RequestPhase(3);
    s.ShareState();
    CloseToScreen(training ? "TRAINING" : "SINGLE_BRIEFING");
}

void UIActionMenu::RestartFromCheckpoint()
{
    CloseToScreen("LOADING");
    if (OrlScreenServices::Get().IsRecordingJournal()) InGamePanel::Post(HvGameMessage::Create(51));
    InGamePanel::RequestPhase(5);
    // The checkpoint's name is posted between the requests for phase 5 and phase 6; keep the three
    // in this order.
    if (HvGameMessage* m = HvGameMessage::Create(60)) {
        m->AddParam(HvStr::Create(HvString("checkpoint.sav")));
        InGamePanel::Post(m);
    }
    InGamePanel::RequestPhase(6);
}

void UIActionMenu::EndMission()
{
    OrlScreenServices& s = OrlScreenServices::Get();
    // Taken before any message that ends the mission is posted.
    s.CaptureMissionStats();
    if (HvGameMessage* m = HvGameMessage::Create(212)) {
        m->AddParam(HvInt::Create(0));
        m->AddParam(HvInt::Create(-1));
        m->AddParam(HvStr::Create(HvString("")));
        PostByServer(m, 1);
    }
    s.PushState();
    if (HvGameMessage* m = HvGameMessage::Create(37)) {
        // Keeps the low 24 bits of the state and puts 7 in the top byte: 0x03001234 becomes
        // 0x07001234.
        m->AddParam(HvULong::Create((s.GetState() & 0x00FFFFFFu) | 0x07000000u));
        PostByServer(m, 0);
    }
    s.ShareState();
}
