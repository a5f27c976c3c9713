/*
 * Runs the multiplayer lobby between making or joining a game and its launch. Activate looks up
 * the controls once and keeps them; after that a timer driven by Render copies the network's
 * player records and the game info into them. Clicks go the other way: they mostly become messages
 * to the server, and the screen shows the outcome when changed records or an answering message
 * come back. Questions asked in shared dialogs are tied to their answers by pendingAction, which
 * has to be set before the dialog's button is pressed. The soldier and kit page works on two
 * indices saved in the options and turns them into file names when the server asks for a choice.
 */
#include "screens/MPPCPregame.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data/ActorFile.h"
#include "data/KitRestriction.h"
#include "data/OrlDataMgr.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "framework/HvClock.h"
#include "framework/HvGameInfoMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "scene/geometry/HvGeometryNode.h"
#include "screens/DedicatedStart.h"
#include "screens/MPPCServerSetup.h"
#include "screens/MultiText.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"
#include "screens/SPLists.h"
#include "screens/UIInGameMenu.h"
#include "screens/SPServices.h"
#include "ui/OrlUIDataMgr.h"
#include "ui/OrlUIMgr.h"
#include "ui/game/UIHuman.h"
#include "ui/game/UIView3D.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvPager.h"
#include "ui/widgets/HvPicture.h"

namespace {

// The ids run in both directions. Settings, host info and the giving or taking of access are
// received here; team, observer, ready, name and the request for access are sent. The launch id is
// both: the host posts it with true or false and the lobby acts on it when it arrives.
constexpr uint16_t kLobbyMsgSettings = 280, kLobbyMsgLaunch = 319, kLobbyMsgHostInfo = 259, kLobbyMsgTeam = 253,
                   kLobbyMsgObserver = 284, kLobbyMsgReady = 292, kLobbyMsgName = 315, kLobbyMsgEntry = 184,
                   kLobbyMsgAskAccess = 299, kLobbyMsgGiveAccess = 300, kLobbyMsgTakeAccess = 302;
// Every message the lobby handles while it is open.
constexpr uint16_t kHandledMessages[] = {kLobbyMsgSettings,
                                         kLobbyMsgLaunch,
                                         kLobbyMsgHostInfo,
                                         kLobbyMsgGiveAccess,
                                         kLobbyMsgTakeAccess,
                                         MPPCPregame::kMsgAskSoldier,
                                         MPPCPregame::kMsgKitAssigned,
                                         MPPCPregame::kMsgSoldierAssigned,
                                         MPPCPregame::kMsgSyncStarted,
                                         MPPCPregame::kMsgKicked,
                                         MPPCPregame::kMsgVoteStarted,
                                         MPPCPregame::kMsgVoteEnded};
constexpr uint32_t kOpenText = 0x0260002Fu, kClosedText = 0x02600030u, kGameLabel = 0x026001F5u,
                   kTimeLabel = 0x026000F1u, kReadyLabel = 0x0260012Cu, kCountdownLabel = 0x02600110u,
                   kVoteText = 0x02600210u, kContinueText = 0x0260024Du, kTakeOverText = 0x026001E7u,
                   kTakeOverText2 = 0x026001E8u, kAccessPasswordText = 0x026000E8u, kVoteRunningText = 0x026001E5u,
                   kRequestKickText = 0x026000F5u, kVoteQuestionText = 0x026001E6u, kStartDuringVoteText = 0x02600211u,
                   kKickedText = 0x026001EEu, kCancelStartText = 0x0260024Cu, kCannotHostText = 0x02600208u,
                   kPortHeldText = 0x02600209u;
// pendingAction while the player reads that the game could not host.
constexpr int32_t kActionCannotHost = 5;
// Values written to a control's state. 2 marks the local player's own row, a pressed ready button
// and an active observe button; 3 marks a row of a closed platoon or fire team. 0 is the plain
// state.
constexpr uint32_t kStateSelected = 2, kStateClosed = 3;
// Belongs to the process, not to one lobby object, so a lobby screen built anew does not repeat
// the dedicated start.
bool g_dedicatedStarted = false;


HvWString Join(uint32_t label, const std::string& text)
{
    HvWString out = MultiText::Text(label);
    out += MultiText::Wide(text);
    return out;
}

} // namespace

// Clears the latch that RunDedicatedStart sets, so the next time the lobby is shown the start may
// run again.
void MPPCPregame::ResetDedicatedStart() { g_dedicatedStarted = false; }

MPPCPregame::MPPCPregame() = default;

// The handlers call back into this object, so they must leave the router before it goes; otherwise
// a later message would reach a destroyed screen. The address passed here is the key they are
// removed by.
MPPCPregame::~MPPCPregame()
{
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing(); router && registered_)
        for (uint16_t id : kHandledMessages)
            router->UnregisterProcessor(id, static_cast<const void*>(this));
}

int32_t MPPCPregame::Initialize()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // registered_ keeps a second Initialize from adding the handlers twice, which would handle
    // each message twice. With state flag 0x20 set, or without a router, nothing is registered and
    // registered_ stays false, so the destructor has nothing to undo.
    if (router && !registered_ && !(state && state->HasFlags(0x20))) {
        for (uint16_t id : kHandledMessages)
            router->RegisterProcessor(id, new HvGameMessageHandler<MPPCPregame>(this, &MPPCPregame::OnMessage), 0,
                                      true);
        registered_ = true;
    }
    return HvScreen::Initialize();
}

// Finds a control by view and name, wherever the view hangs: first by the screen's own search,
// then inside INFOBOX, then inside ROSTERBOX. A missing view or control gives null, which callers
// either test or hand to ScreenText::Set.
HvComponent* MPPCPregame::InView(const char* view, const char* name) const
{
    auto* v = dynamic_cast<HvContainer*>(FindComponent(view));
    if (!v)
        if (auto* box = dynamic_cast<HvContainer*>(FindComponent("INFOBOX"))) v = dynamic_cast<HvContainer*>(box->FindComponent(view));
    if (!v)
        if (auto* box = dynamic_cast<HvContainer*>(FindComponent("ROSTERBOX"))) v = dynamic_cast<HvContainer*>(box->FindComponent(view));
    return v ? v->FindComponent(name) : nullptr;
}

void MPPCPregame::Activate()
{
    HvScreen::Activate();
    // When the controls are not due, the pointers found earlier stay as they are. Any code that
    // replaces the child controls must make them due again, or the members below would point at
    // the old ones.
    if (!ControlsDue()) return;
    auto* roster = dynamic_cast<HvContainer*>(FindChild("ROSTERBOX"));
    auto* info = dynamic_cast<HvContainer*>(FindChild("INFOBOX"));
    rosterView_ = roster ? dynamic_cast<HvContainer*>(roster->FindComponent("ROSTER_VIEW")) : nullptr;
    infoView_ = info ? dynamic_cast<HvContainer*>(info->FindComponent("MAP_INFO_VIEW")) : nullptr;
    briefingView_ = info ? dynamic_cast<HvContainer*>(info->FindComponent("BRIEFING_VIEW")) : nullptr;
    countdown_ = FindChild("SUB2");
    highlight_ = rosterView_ ? rosterView_->FindComponent("PLRHI") : nullptr;
    unassignedList_ = rosterView_ ? dynamic_cast<HvPager*>(rosterView_->FindComponent("UNASSIGNED_LIST")) : nullptr;
    if (unassignedList_) unassignedList_->firstRowName = HvWString("PLAYER_0");
    if (auto* name = dynamic_cast<HvTextBox6*>(InView("SOLDIER_VIEW", "NAME")))
        name->maxLength = static_cast<int32_t>(kNameLength);
    // The rows are taken by position, counting on from PLAYERS0, not by name. The layout must
    // therefore keep them directly one after another in row order; a control put between them
    // would shift each later row. The ghost rows after GHOST0 follow the same rule.
    const int32_t first = rosterView_ ? rosterView_->IndexOfComponent(HvWString("PLAYERS0")) : -1;
    for (int32_t r = 0; r < kSlotRows; ++r) rows_[size_t(r)] = first < 0 ? nullptr : rosterView_->GetComponentAt(first + r);
    const int32_t ghost = rosterView_ ? rosterView_->IndexOfComponent(HvWString("GHOST0")) : -1;
    for (int32_t g = 0; g < kGhostRows; ++g)
        ghosts_[size_t(g)] = ghost < 0 ? nullptr : rosterView_->GetComponentAt(ghost + g);
    for (size_t i = 0; i < infoTexts_.size(); ++i)
        infoTexts_[i] = infoView_ ? infoView_->FindComponent(("INF_TEXT" + std::to_string(i)).c_str()) : nullptr;
    // Both the info page and the briefing page carry a READY button and its text. Index 0 is the
    // info page and 1 the briefing page; v moves on in the second assignment, so the two arrays
    // stay in step.
    size_t v = 0;
    for (HvContainer* view : {infoView_, briefingView_}) {
        readyButtons_[v] = view ? view->FindComponent("READY") : nullptr;
        readyTexts_[v++] = view ? view->FindComponent("READYTXT") : nullptr;
    }
    observe_ = rosterView_ ? rosterView_->FindComponent("OBSERVE") : nullptr;
    continue_ = FindComponent("CONTINUE");
    mapShots_ = info ? info->FindComponent("MAP_SHOTS") : nullptr;
    soldierView_ = roster ? dynamic_cast<HvContainer*>(roster->FindComponent("SOLDIER_VIEW")) : nullptr;
    chatBox_ = dynamic_cast<HvContainer*>(FindChild("CHATBOX"));
}

// Shows one of the two pages that share the roster box and hides the other. Going to the roster
// hands the typing to the chat field; going to the soldier page redraws soldier and kit, since the
// choice may have changed while the page was hidden.
void MPPCPregame::ShowRosterPage(bool roster)
{
    if (rosterView_) rosterView_->SetVisible(roster);
    if (soldierView_) soldierView_->SetVisible(!roster);
    if (roster) FocusChat();
    else RefreshSoldier();
}

// Overwrites what stands in the chat field and then sends the field a click through its box, as if
// the player had clicked it. A half-typed line is lost when the roster page is opened.
void MPPCPregame::FocusChat()
{
    HvComponent* edit = chatBox_ ? chatBox_->FindComponent("EDIT") : nullptr;
    if (!edit) return;
    ScreenText::Set(edit, HvWString(""));
    chatBox_->SendClick(edit);
}

// Accepts any number, including the -1 SlotRow gives for a bad position, so callers may pass that
// result on without a test. A row the layout lacks is null as well.
HvComponent* MPPCPregame::Row(int32_t r) const { return r < 0 || r >= kSlotRows ? nullptr : rows_[size_t(r)]; }

// Maps fire team 1 to 3 and position 1 to 3 to rows 0 to 8: team 1 position 1 gives 3 + 1 - 4 = 0,
// team 2 position 3 gives 5, team 3 position 3 gives 8. Other values give -1. The click on a
// PLAYERS row does the reverse, so the two must change together.
int32_t MPPCPregame::SlotRow(int32_t fireTeam, int32_t position)
{
    if (fireTeam < 1 || fireTeam > 3 || position < 1 || position > 3) return -1;
    return fireTeam * 3 + position - 4;
}

// Drops control characters (below 0x20, and 0x7F) and stops once kNameLength characters are kept.
// The limit counts the kept ones, so dropped characters do not shorten the name. A text made of
// control characters alone comes out with length 0.
HvWString MPPCPregame::CleanName(const HvWString& text)
{
    HvWString out;
    for (const char16_t* p = text.GetBuffer(); p && *p && out.Length() < kNameLength; ++p)
        if (*p >= 0x20 && *p != 0x7F) out += *p;
    return out;
}

// Copies the network's records into plain values in rising index order. HighestSlot and
// ShowGhostRows count on that order. Indices without an OrlPlayerInfo are skipped, so an entry's
// place in the list can differ from its slot.
void MPPCPregame::GatherPlayers(std::vector<LobbyPlayer>& out) const
{
    out.clear();
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    // The cap keeps the walk within kMaxPlayers whatever index the network reports. Without a
    // network manager the highest is -1 and the loop does not run, which leaves the list empty.
    const int32_t highest = net ? std::min(net->GetHighestUserIndex(), kMaxPlayers - 1) : -1;
    for (int32_t i = 0; i <= highest; ++i) {
        const auto* r = dynamic_cast<const OrlPlayerInfo*>(net->GetUserInfo(i));
        if (!r) continue;
        LobbyPlayer p;
        p.id = r->systemID;
        p.slot = i;
        p.name = r->username.CStr();
        // teams holds platoon, fire team and position in that order, the same order in which a
        // click on a PLAYERS row sends them.
        p.platoon = r->teams[0];
        p.fireTeam = r->teams[1];
        p.position = r->teams[2];
        p.assigned = r->assigned != 0;
        p.observer = r->observer != 0;
        p.ready = r->ready != 0;
        p.eligible = r->eligible != 0;
        p.vote = r->vote;
        out.push_back(std::move(p));
    }
}

const OrlGameInfo* MPPCPregame::Settings() const
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetGameInfo() : nullptr;
}

int32_t MPPCPregame::LocalPlayer() const { return HvGameMessage::LocalPlayer(); }

int32_t MPPCPregame::MissionCount() const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetMissionCount() : 0;
}

std::string MPPCPregame::MissionShot(int32_t index) const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    const MissionFile* m = data ? data->GetMission(int64_t{index}) : nullptr;
    return m ? m->mapShotsFile.CStr() : "";
}

// The mission index comes with the game info, so it is checked against the number of missions
// loaded here before it is used to look one up. Without settings, a chosen mission or a matching
// local one, the picture name has no characters and the picture is cleared.
std::string MPPCPregame::MapPicture() const
{
    const OrlGameInfo* s = Settings();
    if (!s || s->missionIndex == OrlGameSettings::kNoIndex || s->missionIndex >= MissionCount()) return "";
    return MissionShot(s->missionIndex);
}

// On a dedicated server the player of group 1 is the server itself, which takes no seat and must
// get no ghost row. In other games the result is -1, meaning that nobody is skipped.
int32_t MPPCPregame::SkippedPlayer() const
{
    const OrlGameInfo* s = Settings();
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return s && s->dedicatedServer && rules ? rules->GetGroupPlayer(1) : -1;
}

// Group 1 holds the hosting player; the same group is used below to check who sent a message.
// Without a rules manager the answer is false.
bool MPPCPregame::IsServer() const
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && rules->IsLocalPlayerOfGroup(1);
}

void MPPCPregame::SetVisible(bool visible)
{
    HvScreen::SetVisible(visible);
    SetCursorVisible(visible);
    if (!visible) {
        // Lets go of the pointer while the lobby is hidden. The figure is looked up again by name
        // at the next showing and created when the lookup finds none, so code that runs in between
        // must expect null.
        menuSoldier_ = nullptr;
        return;
    }
    if (HvRootContainer* root = HvUIRoot(); root && root->IsScreenOpen(HvWString("MPAFTER_ACTION")))
        CloseScreen("MPAFTER_ACTION");
    // Comes before the refreshes below, so whatever the start changes in the game info is already
    // on the screen when the lobby first appears.
    RunDedicatedStart();
    if (OrlUIDataMgr* ui = OrlUIDataMgr::Existing()) {
        menuSoldier_ = ui->FindUIHuman(HvString(kMenuSoldierName));
        if (!menuSoldier_) menuSoldier_ = ui->CreateUIHuman(HvString(kMenuSoldierName));
        menuSoldier_->stance = 0;
        if (UIView3D* view = ui->GetUIView()) {
            view->closeFraming = 1;
            view->SetFraming();
        }
    }
    if (HvComponent* go = continue_) {
        go->SetVisible(IsServer());
        ScreenText::Set(go, MultiText::Text(kContinueText));
    }
    RefreshAll();
    // The stored indices must be loaded before RefreshSoldier runs, because the figure, the
    // weapons and the kit number are worked out from them.
    LoadChoice();
    ShowRosterPage(true);
    const OrlStateMgr* state = OrlStateMgr::Existing();
    const OrlOptions* options = state ? state->GetOptions() : nullptr;
    if (options) ScreenText::Set(InView("SOLDIER_VIEW", "NAME"), HvWString(options->playerName.CStr()));
    RefreshSoldier();
    // Fills the lists at once; otherwise they would stay as they were until the timer in RunTimers
    // passed kRefreshSeconds.
    PeriodicRefresh();
}

void MPPCPregame::RunDedicatedStart()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    if (g_dedicatedStarted || !state || !state->HasFlags(HvGameStateMgr::kFlagServer)) return;
    // The latch is set before the start runs, so if the start leads back to this method, it finds
    // the work marked as done and does not begin again.
    g_dedicatedStarted = true;
    ::DedicatedStart::Run();
}

void MPPCPregame::RefreshAll()
{
    // The records are renewed first because the kick button, the ready count and the observe
    // button below read them through Players().
    RefreshPlayers();
    const OrlGameInfo* s = Settings();
    const HvClock* clock = HvClock::Existing();
    // With the setup screen in the tree, its own deadline is used, so both screens count down to
    // the same moment. Without it the deadline is worked out from the seconds left in the game
    // info.
    if (MPPCServerSetup* setup = Setup()) {
        setup->StartCountdown();
        deadlineMs = uint32_t(setup->GetDeadline());
    } else {
        // A time that is negative, zero or not a number fails the test and counts as 0. The upper
        // limit also bounds the value before it is turned into whole milliseconds.
        const float left = s && s->remainingSetupTime > 0.0f
                               ? std::min(s->remainingSetupTime, float(MPPCServerSetup::kMaxCountdownSeconds))
                               : 0.0f;
        // The deadline is a moment on the game clock: with 90 seconds left at 10000 ms it is
        // 100000. RunTimers subtracts the current time from it each frame, so no running count has
        // to be kept.
        deadlineMs = (clock ? clock->gameTimeMs : 0) + static_cast<uint32_t>(left * 1000.0f);
    }
    UpdateEditServerButton();
    UpdateKickButton();
    FillGameInformation();
    UpdateReadyCount();
    if (countdown_) countdown_->SetVisible(s && s->autoStart);
    if (HvComponent* observe = observe_) {
        observe->SetFlag(kEnabled, s && s->allowObservers);
        bool isObserver = false;
        for (const LobbyPlayer& p : Players())
            if (p.id == LocalPlayer()) isObserver = p.observer;
        // A disabled button keeps its state; with observers allowed it follows the player's
        // record, which also corrects a button whose request the server did not follow.
        if (observe->IsEnabled()) observe->state = isObserver ? kStateSelected : 0;
    }
    for (int32_t r : {6, 7})
        if (HvComponent* row = Row(r)) row->SetFlag(kEnabled, !(s && s->lobbyConfig == 2));
}

void MPPCPregame::FillGameInformation()
{
    const OrlGameInfo* s = Settings();
    if (!s) return;
    auto set = [&](size_t line, const HvWString& text) { ScreenText::Set(infoTexts_[line], text); };
    set(0, Join(kGameLabel, MultiText::Cut(s->mGameName.CStr(), 31)));
    // The texts of the game info are cut to 31 characters before they are shown, so a long name
    // from another machine cannot run over its line.
    HvWString type = MultiText::Text(MultiText::GameTypeTextId(s->lobbyConfig));
    type += HvWString(" ");
    type += MultiText::Wide(MultiText::Cut(s->mMultiplayerGameType.CStr(), 31));
    set(1, type);
    const std::string mission = MultiText::Cut(s->mMissionName.CStr(), 31);
    set(2, MultiText::Wide(mission));
    if (auto* picture = dynamic_cast<HvPicture*>(mapShots_)) {
        // The picture is set only when its file name has changed. This method runs with each
        // settings message, and without the test the same image would be set again each time.
        const std::string shot = MapPicture();
        if (shot.empty()) picture->ClearImage();
        else if (shot != picture->pictureFile.CStr()) picture->SetImage(shot.c_str());
    }
    const std::string limit = MultiText::LobbyTime(s->gameTimeLimit);
    set(3, Join(kTimeLabel, limit));
    if (briefingView_) {
        ScreenText::Set(briefingView_->FindComponent("MAPNAMETXT"), MultiText::Wide(mission));
        ScreenText::Set(briefingView_->FindComponent("TIMELIMITTXT"), MultiText::Wide(limit));
    }
}

// Draws one platoon in two passes: first each row is marked free and labelled open or closed, then
// the assigned players are written over their rows. The order matters, as the first pass wipes the
// names and the freeRow marks of the previous drawing.
void MPPCPregame::FillPlatoon(int32_t platoon)
{
    const OrlGameInfo* s = Settings();
    if (highlight_) highlight_->SetVisible(false);
    // platoon counts from 1 and the array from 0, so platoon 3 reads entry 2. A platoon outside 1
    // to 4, or a lobby without settings, gets 5, the value that closes all rows.
    const uint32_t company =
        s && platoon >= 1 && platoon <= 4 ? s->platoonCompanies[static_cast<size_t>(platoon - 1)] : 5;
    for (int32_t r = 0; r < kSlotRows; ++r) {
        HvComponent* row = Row(r);
        // Set before the test for a missing control, so freeRow is right for each slot even when
        // the layout lacks its row. The click on a PLAYERS row reads this array.
        freeRow[size_t(r)] = true;
        if (!row) continue;
        // With lobbyConfig 2 and a mission chosen, platoon 1 also loses the rows from 6 on, which
        // are fire team 3 by the numbering of SlotRow.
        const bool closed = company == 5 || (s && s->lobbyConfig == 2 && s->missionIndex != OrlGameSettings::kNoIndex &&
                                             platoon == 1 && r >= 6);
        ScreenText::Set(row, MultiText::Text(closed ? kClosedText : kOpenText));
        row->state = closed ? kStateClosed : 0;
    }
    for (const LobbyPlayer& p : Players()) {
        if (!p.assigned || p.platoon != platoon) continue;
        const int32_t r = SlotRow(p.fireTeam, p.position);
        HvComponent* row = Row(r);
        if (r < 0) continue;
        // Marks the slot as taken before asking whether a control exists, so a click on it sends
        // no request for a place that is already held.
        freeRow[size_t(r)] = false;
        if (!row) continue;
        ScreenText::Set(row, MultiText::Wide(MultiText::Cut(p.name, 31)));
        if (p.id == LocalPlayer()) {
            row->state = kStateSelected;
            if (highlight_) {
                highlight_->SetVisible(true);
                highlight_->screenY = row->screenY + row->contentY;
            }
        }
    }
}

void MPPCPregame::UpdateReadyCount()
{
    const OrlGameInfo* s = Settings();
    int32_t ready = 0, total = 0;
    bool localReady = false;
    for (const LobbyPlayer& p : Players()) {
        ++total;
        if (p.ready) ++ready;
        if (p.id == LocalPlayer()) localReady = p.ready;
    }
    // A dedicated server has a record but plays no part, so it is left out of the total. With 5
    // records of which 3 are ready, such a server shows "03/04".
    if (s && s->dedicatedServer && total > 0) --total;
    char text[32];
    // Both numbers are held to 99, which keeps the label at two digits each.
    std::snprintf(text, sizeof text, "%02d/%02d ", std::min(ready, 99), std::min(total, 99));
    HvWString line = MultiText::Wide(text);
    line += MultiText::Text(kReadyLabel);
    for (size_t v = 0; v < readyTexts_.size(); ++v) {
        ScreenText::Set(readyTexts_[v], line);
        if (readyButtons_[v]) readyButtons_[v]->state = localReady ? kStateSelected : 0;
    }
}

void MPPCPregame::ShowCountdown(int64_t remainingMs)
{
    remainingMs = std::max<int64_t>(remainingMs, 0);
    // Called each frame, so the label is rebuilt only when the value moved. Once the countdown has
    // reached 0, the clamp above keeps it there and the calls end here.
    if (remainingMs == shownCountdown) return;
    shownCountdown = remainingMs;
    const OrlGameInfo* s = Settings();
    const int64_t sec = remainingMs / 1000;
    char text[16];
    // Whole seconds, rounded down: 125900 ms gives 125 seconds and the text "02:05". The last
    // second thus reads "00:00" while there is still time left.
    std::snprintf(text, sizeof text, "%02d:%02d", int(sec / 60 % 60), int(sec % 60));
    // At 0 the countdown gives way to the vote text while a vote to kick is running; the remaining
    // time has to be exactly 0, which the clamp above makes possible.
    const HvWString label =
        remainingMs == 0 && s && s->voteToKickActive ? MultiText::Text(kVoteText) : Join(kCountdownLabel, text);
    ScreenText::Set(countdown_, label);
    if (countdown_) countdown_->SetFlag(0x4, remainingMs < kHighlightMs);
}

void MPPCPregame::Render()
{
    HvScreen::Render();
    const HvClock* clock = HvClock::Existing();
    if (clock) RunTimers(clock->frameTime, clock->gameTimeMs);
}

void MPPCPregame::RunTimers(float frameSeconds, uint32_t nowMs)
{
    // The network manager is asked for a failure only while the lobby is visible, so the report is
    // not taken at a time when its dialog would have no lobby behind it. Port 0 means there is
    // nothing to report.
    if (HvNetworkMgr* net = HvNetworkMgr::Existing(); net && IsVisible())
        if (const uint16_t port = net->TakeHostingFailure()) ShowCannotHost(port);
    refreshTimer += frameSeconds;
    const OrlGameInfo* s = Settings();
    // The subtraction is done unsigned and then read as signed, so a passed deadline turns
    // negative: 500 - 700 gives -200, which ShowCountdown raises to 0. It also holds when the
    // millisecond clock wraps round between now and the deadline.
    if (s && s->autoStart) ShowCountdown(int64_t(int32_t(deadlineMs - nowMs)));
    // Scrolling the list changes firstVisible between two refreshes. Comparing it with the last
    // frame's value moves the ghost rows at once, without the cost of a full refresh; the full
    // refresh redraws them itself.
    const int32_t position = unassignedList_ ? unassignedList_->firstVisible : 0;
    if (refreshTimer > kRefreshSeconds) {
        PeriodicRefresh();
        refreshTimer = 0;
    } else if (position != lastListPosition) {
        ShowGhostRows();
    }
    // Read again, not copied from position, because the refresh may have sent the list back to its
    // top.
    lastListPosition = unassignedList_ ? unassignedList_->firstVisible : 0;
}

void MPPCPregame::ShowCannotHost(uint16_t port)
{
    HvLog::Line("MPPCPregame: the game cannot host, its TCP port ", int32_t(port), " could not be opened");
    if (auto* d = dynamic_cast<HvDialog*>(SharedDialog("DIALOG_INFO_LCD"))) {
        HvWString line = MultiText::Text(kPortHeldText);
        line += MultiText::Wide(std::to_string(port));
        d->SetTexts(MultiText::Text(kCannotHostText), line, HvWString());
    }
    // This code makes the next OK click go to CannotHostRead. The same dialog also tells a player
    // that he was kicked, and there the OK must not have that effect.
    pendingAction = kActionCannotHost;
    OpenScreen("DIALOG_INFO_LCD", true);
}

void MPPCPregame::CannotHostRead()
{
    // Cleared first, so that an OK in a later dialog is not taken as the answer to this one.
    pendingAction = 0;
    // Decision: a host the command line started (the lobby's "-server")
    // ends, so that what started it sees the game gone (the lobby's room
    // leaves its game view when the process ends); the exit code says why
    // (OrlGameMgr::OnQuit). A host made through the menus goes back to them.
    const OrlStateMgr* state = OrlStateMgr::Existing();
    if (state && state->HasFlags(HvGameStateMgr::kFlagServer)) {
        if (HvGameMessage* m = HvGameMessage::Create(kMsgQuit)) {
            m->AddParam(HvBool::Create(true));
            PostToLocal(m);
        }
        return;
    }
    Back();
}

void MPPCPregame::PeriodicRefresh()
{
    // Asked again at each refresh, since SetVisible looks at the host role only at the moment of
    // showing. The button is turned on here but not off.
    if (IsServer())
        if (continue_) continue_->SetVisible(true);
    // The order counts: the records are renewed before the player list and the platoon rows are
    // drawn from them.
    RefreshPlayers();
    RefreshPlayerList();
    FillPlatoon(selectedPlatoon);
}

void MPPCPregame::RefreshPlayerList()
{
    UpdateReadyCount();
    const int32_t highest = HighestSlot();
    if (unassignedList_) {
        // When players leave, the selection can point past the last slot: first row 8 and selected
        // row 3 give 11, and with a highest slot of 6 both go back to 0. This has to happen before
        // Fill, which draws from the new position.
        if (unassignedList_->firstVisible + unassignedList_->selectedRow > highest)
            unassignedList_->firstVisible = unassignedList_->selectedRow = 0;
        unassignedList_->Fill();
        unassignedList_->UpdateButtons();
    }
    ShowGhostRows();
}

// A record without a slot, marked by a negative one, is placed by its player id.
int32_t MPPCPregame::SlotOf(const LobbyPlayer& p) { return p.slot < 0 ? p.id : p.slot; }

// Reads only the last record, which is enough because GatherPlayers adds them in rising index
// order. An empty list gives -1.
int32_t MPPCPregame::HighestSlot() const { return Players().empty() ? -1 : SlotOf(Players().back()); }

// Gives each listed player a figure beside the list, one row after another without holes. With
// first at 0 and records in slots 0, 1 and 3 the figures take rows 0, 1 and 2. All rows are hidden
// first, so those left over stay hidden.
void MPPCPregame::ShowGhostRows()
{
    for (HvComponent* g : ghosts_)
        if (g) g->SetVisible(false);
    const std::vector<LobbyPlayer>& players = Players();
    const int32_t first = unassignedList_ ? unassignedList_->firstVisible : 0;
    const int32_t highest = HighestSlot();
    // The upper end is also the bound for ghosts_: k stays below first + kGhostRows, so k - first
    // is always a valid row.
    const int32_t last = std::min(highest + 1, first + kGhostRows), skipped = SkippedPlayer();
    int32_t k = first;
    // The records come in index order; an index without one takes no row.
    for (const LobbyPlayer& p : players) {
        if (k >= last) break;
        if (SlotOf(p) < first || (skipped >= 0 && p.id == skipped)) continue;
        HvComponent* row = ghosts_[size_t(k - first)];
        // Counted before the test for a missing control, so a row the layout lacks still uses up
        // its place and the later players keep theirs.
        ++k;
        if (!row) continue;
        const bool observer = p.observer && !p.assigned;
        row->SetVisible(true);
        row->frameIndex = observer ? 0 : 1;
        // A row without colours gets its first entry here, as the next line writes to index 0.
        if (row->colourIds.empty()) row->colourIds.push_back(0);
        row->colourIds[0] = p.ready ? kGhostReadyColour : kGhostNotReadyColour;
    }
}

MPPCServerSetup* MPPCPregame::Setup() const
{
    // Kept while no tree has changed since it was found under the same root.
    HvContainer* root = parent ? parent : HvUIRoot();
    // A search that found nothing is remembered too, so a setup screen that is not in the tree is
    // not looked for again until the tree or the root changes.
    if (setupGeneration_ != HvContainer::TreeGeneration() || setupRoot_ != root) {
        setup_ = root ? dynamic_cast<MPPCServerSetup*>(root->FindComponent("MULTI_SERVER_SETUP")) : nullptr;
        setupGeneration_ = HvContainer::TreeGeneration();
        setupRoot_ = root;
    }
    return setup_;
}

// The mode is the third byte of the state word, so a word such as 0x00020000 counts as server
// mode. Back writes 1 into that byte when the lobby is left.
bool MPPCPregame::ServerMode() const { return ((OrlScreenServices::Get().GetState() >> 16) & 0xFF) == 2; }

void MPPCPregame::UpdateEditServerButton()
{
    HvComponent* edit = FindComponent("EDIT_SERVER");
    if (!edit) return;
    const OrlGameInfo* s = Settings();
    bool enabled = ServerMode();
    // In server mode the button is on even while somebody else holds the access, because
    // EditServer then offers to take it over. Other players need both a free semaphore and the
    // server's permission.
    if (!enabled && s && s->serverSemaphore == OrlGameSettings::kNoPlayer) enabled = s->serverAccessAllowed != 0;
    edit->SetFlag(kEnabled, enabled);
    if (!edit->colourIds.empty()) edit->colourIds[0] = 43;
}

// Takes one of three ways. The server asks before taking the access from its holder (pendingAction
// 2), requests it directly when nobody holds it, and any other player is first asked for the
// password (pendingAction 1). AnswerYes carries out the two that wait for an answer.
void MPPCPregame::EditServer()
{
    const OrlGameInfo* s = Settings();
    const uint8_t holder = s ? s->serverSemaphore : OrlGameSettings::kNoPlayer;
    HvContainer* root = parent ? parent : HvUIRoot();
    if (ServerMode() && holder != OrlGameSettings::kNoPlayer) {
        pendingAction = 2;
        AskToTakeOver(*this, root, "DIALOG_YESNO_LCD", holder);
    } else if (ServerMode()) {
        PostToServer(HvGameMessage::Create(kLobbyMsgAskAccess));
    } else {
        pendingAction = 1;
        auto* d = root ? dynamic_cast<HvEditDialog*>(root->FindComponent("DIALOG_EDIT")) : nullptr;
        if (d) {
            d->SetTexts(MultiText::Text(kAccessPasswordText), HvWString(), HvWString());
            const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
            if (auto* field = dynamic_cast<HvTextBox6*>(d->FindComponent("EDIT"))) {
                field->passwordFlag = 1;
                // The field starts with the password stored for group 1, the one AnswerYes saved
                // there, so a second request need not be typed again.
                field->SetText(MultiText::Wide(rules ? rules->GetPassword(1).CStr() : ""));
            }
        }
        OpenScreen("DIALOG_EDIT", true);
    }
}

void MPPCPregame::AnswerYes()
{
    const int32_t action = pendingAction;
    // Cleared before acting, so one question gets one answer. The codes are 1 the access password,
    // 2 taking over the access, 3 the vote to kick and 4 ending the vote.
    pendingAction = 0;
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    if (action == 1) {
        HvContainer* root = parent ? parent : HvUIRoot();
        auto* d = root ? dynamic_cast<HvContainer*>(root->FindComponent("DIALOG_EDIT")) : nullptr;
        const std::string typed = MultiText::Narrow(ScreenText::Get(d ? d->FindComponent("EDIT") : nullptr));
        if (rules) rules->SetPassword(1, HvString(typed.c_str()));
        if (HvGameMessage* m = HvGameMessage::Create(kLobbyMsgAskAccess)) {
            m->AddParam(HvStr::Create(HvString(typed.c_str())));
            PostToServer(m);
        }
    } else if (action == 2) {
        TakeOver(Settings());
    } else if (action == 3) {
        if (HvGameMessage* m = HvGameMessage::Create(kMsgVote)) {
            m->AddParam(HvChar::Create(static_cast<int8_t>(LocalPlayer())));
            // In a vote 0 stands for yes; the NO click sends the same message with 1.
            m->AddParam(HvInt::Create(0));
            PostToServer(m);
        }
        UpdateKickButton();
    } else if (action == 4) {
        HvGameMgr::PostToServerGroup(HvGameMessage::Create(kMsgEndVote), 0);
    }
}

HvContainer* MPPCPregame::SharedDialog(const char* name) const
{
    HvContainer* root = parent ? parent : HvUIRoot();
    HvComponent* found = root ? root->FindComponent(name) : nullptr;
    return found ? found->AsContainer() : nullptr;
}

// The one button has two uses. While a vote runs, a player entitled to it may press the button
// until his vote is in, even during a launch. Otherwise it asks for a new vote, which needs both
// no launch and no running vote.
bool MPPCPregame::CanRequestKick() const
{
    const OrlGameInfo* s = Settings();
    const bool active = s && s->voteToKickActive;
    for (const LobbyPlayer& p : Players())
        if (p.id == LocalPlayer() && active && p.eligible) return p.vote == OrlPlayerInfo::kVoteNone;
    if (launching) return false;
    return !active;
}

void MPPCPregame::UpdateKickButton()
{
    HvComponent* kick = FindComponent("REQUEST_KICK");
    if (!kick) return;
    const OrlGameInfo* s = Settings();
    ScreenText::Set(kick, MultiText::Text(s && s->voteToKickActive ? kVoteRunningText : kRequestKickText));
    kick->SetFlag(kEnabled, CanRequestKick());
}

// With a vote running, the host is asked first, and this call ends without a launch message; a yes
// sends the message that ends the vote. Without a vote the launch is posted at once with true, the
// counterpart of the false that cancels it.
void MPPCPregame::PromptStart()
{
    const OrlGameInfo* s = Settings();
    if (s && s->voteToKickActive) {
        pendingAction = 4;
        if (auto* d = dynamic_cast<HvDialog*>(SharedDialog("DIALOG_YESNO_LCD")))
            d->SetTexts(MultiText::Text(kStartDuringVoteText), HvWString(), HvWString());
        OpenScreen("DIALOG_YESNO_LCD", true);
        return;
    }
    if (HvGameMessage* m = HvGameMessage::Create(kLobbyMsgLaunch)) {
        m->AddParam(HvBool::Create(true));
        HvGameMgr::PostToServerGroup(m, 1);
    }
}

void MPPCPregame::HandleKickMessage(HvGameMessage* message)
{
    const uint16_t id = message->GetId();
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    // These messages change the screen for everyone, so with a rules manager present one that does
    // not come from the player of group 1 is logged and dropped.
    if (rules && message->GetSender() != rules->GetGroupPlayer(1)) {
        HvLog::Line(id == kMsgKicked        ? "MPPCPregame::HandleKickPlayer - Only server should send this"
                    : id == kMsgVoteStarted ? "MPPCPregame::HandleActivateVoteToKickPlayer - Only server should send this"
                                            : "MPPCPregame::HandleDeactivateVoteToKickPlayer - Only server should send this");
        return;
    }
    HvComponent* kick = FindComponent("REQUEST_KICK");
    if (id == kMsgVoteStarted) {
        ScreenText::Set(kick, MultiText::Text(kVoteRunningText));
    } else if (id == kMsgVoteEnded) {
        if (kick) kick->SetFlag(kEnabled, CanRequestKick());
        ScreenText::Set(kick, MultiText::Text(kRequestKickText));
        votePromptOpen = false;
    } else if (IsVisible()) {
        const HvObject* who = message->GetParam(0);
        // The kick message names the player it concerns; the others, and a message without a name,
        // show no dialog.
        if (!who || who->AsChar() != LocalPlayer()) return;
        if (auto* d = dynamic_cast<HvDialog*>(SharedDialog("DIALOG_INFO_LCD"))) {
            const OrlGameInfo* s = Settings();
            HvWString line(s ? s->mGameName.CStr() : "");
            line += MultiText::Text(kKickedText);
            d->SetTexts(line, HvWString(), HvWString());
        }
        OpenScreen("DIALOG_INFO_LCD", true);
    }
}

// Takes the screen and the root as parameters and uses no lobby member, so it can ask the question
// on behalf of another screen. The holder's name is added when the network still has his record;
// otherwise the text stands without it.
void MPPCPregame::AskToTakeOver(HvContainer& screen, HvContainer* root, const char* dialog, uint8_t holder)
{
    HvWString line = MultiText::Text(kTakeOverText);
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    if (const auto* r = net ? dynamic_cast<const OrlPlayerInfo*>(net->FindUserInfo(holder)) : nullptr)
        line += MultiText::Wide(r->username.CStr() ? r->username.CStr() : "");
    if (auto* d = root ? dynamic_cast<HvDialog*>(root->FindComponent(dialog)) : nullptr)
        d->SetTexts(line, MultiText::Text(kTakeOverText2), HvWString());
    screen.OpenScreen(dialog, true);
}

void MPPCPregame::TakeOver(const OrlGameInfo* settings)
{
    // The server takes the access from its holder, then asks for it itself.
    if (OrlRulesMgr* rules = OrlRulesMgr::Existing(); rules && settings)
        rules->TakeServerAccess(settings->serverSemaphore, OrlRulesMgr::kAccessTakenForTheServer);
    HvGameMgr::PostToServerGroup(HvGameMessage::Create(kLobbyMsgAskAccess), 0);
}

// When access is given to the local player, the lobby closes and the setup screen opens. When it
// goes to someone else, a client's button is switched off, while the server's stays on and changes
// colour, since the server can take the access back. A hidden lobby ignores the giving, so no
// screen opens by surprise.
void MPPCPregame::OnAccess(HvGameMessage* message)
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const bool give = message->GetId() == kLobbyMsgGiveAccess;
    if (rules && message->GetSender() != rules->GetGroupPlayer(1)) {
        HvLog::Line(give ? "MPPCPregame::HandleGiveServerAccess - Only server should send this"
                         : "MPPCPregame::HandleTakeServerAccess - Only server should send this");
        return;
    }
    const HvObject* who = message->GetParam(0);
    const int32_t player = who ? int32_t(who->AsChar()) : -1;
    const bool local = player == LocalPlayer();
    if (!give) {
        // The next call of UpdateEditServerButton also puts back colour 43, which the giving had
        // replaced on the server.
        if (!local) UpdateEditServerButton();
        return;
    }
    if (!IsVisible()) return;
    if (local) {
        Close();
        OpenScreen("MULTI_SERVER_SETUP", true);
        return;
    }
    HvComponent* edit = FindComponent("EDIT_SERVER");
    if (!edit) return;
    if (IsServer()) {
        if (!edit->colourIds.empty()) edit->colourIds[0] = 0;
    } else {
        edit->SetFlag(kEnabled, false);
    }
}

void MPPCPregame::OnMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kLobbyMsgGiveAccess:
    case kLobbyMsgTakeAccess: OnAccess(message); break;
    case kLobbyMsgSettings: RefreshAll(); break;
    case kLobbyMsgLaunch: {
        const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
        const HvObject* on = message->GetParam(0);
        if (rules && message->GetSender() != rules->GetGroupPlayer(1)) return;
        // A launch message without its value counts as a cancelled launch.
        launching = on && on->AsBool();
        // The start button cancels while the launch runs; the kick button
        // follows CanRequestKick (a vote's voter may still vote).
        UpdateKickButton();
        ScreenText::Set(continue_, MultiText::Text(launching ? kCancelStartText : kContinueText));
        break;
    }
    case kLobbyMsgHostInfo:
        if (const OrlGameInfo* s = Settings()) launching = s->countdownActive != 0;
        break;
    case kMsgAskSoldier: SendSoldierChoice(); break;
    case kMsgSyncStarted: HandleSyncStarted(); break;
    case kMsgKicked:
    case kMsgVoteStarted:
    case kMsgVoteEnded: HandleKickMessage(message); break;
    case kMsgKitAssigned: HandleKitAssignment(message); break;
    case kMsgSoldierAssigned: HandleActorAssignment(message); break;
    default: break;
    }
}

// Leaves the game in a fixed order: close the screens, ask for the new state, stop browsing and
// hosting, then open the multiplayer main screen. The state word is read once at the start, and
// both the password step and the state request work from that value.
void MPPCPregame::Back()
{
    CloseAllScreens();
    const uint32_t word = OrlScreenServices::Get().GetState();
    if (((word >> 16) & 0xFF) == 2)
        if (HvGameRulesMgr* rules = HvGameRulesMgr::Existing()) rules->SetPassword(0, HvString(""));
    if (HvGameMessage* m = HvGameMessage::Create(37)) {
        // Keeps the top and bottom bytes, sets the mode byte to 1 and the byte below it to 0x0F:
        // 0x12025534 becomes 0x12010F34. With the mode no longer 2, ServerMode is false once the
        // request has been carried out.
        m->AddParam(HvULong::Create((word & 0xFF0000FFu) | 0x00010000u | 0x0F00u));
        PostToLocal(m);
    }
    PostToLocal(HvGameMessage::Create(125));
    if (HvGameInfoMgr* hosts = HvGameInfoMgr::Existing()) {
        hosts->StopBrowsing();
        hosts->StopHosting();
    }
    PostToLocal(HvGameMessage::Create(88));
    if (OrlUIMgr* ui = OrlUIMgr::Existing()) ui->ResetTextSlots();
    OpenScreen("MULTI_SETUP", true);
}

void MPPCPregame::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    if (id == kLobbyMsgEntry) {
        const HvObject* code = message->GetParam(0);
        // Code 5 is the entry in the player name field. Other codes go on to the base class; this
        // one ends here even when nothing is sent.
        if (code && code->AsInt() == 5) {
            auto* field = dynamic_cast<HvComponent*>(const_cast<HvObject*>(message->GetParam(1)));
            const HvWString text = CleanName(ScreenText::Get(field));
            OrlStateMgr* state = OrlStateMgr::Existing();
            OrlOptions* options = state ? state->GetOptions() : nullptr;
            const HvWString current(options ? options->playerName.CStr() : "");
            // A name that is empty after cleaning, or the same as the stored one, is dropped, so
            // leaving the field unchanged causes no message. A new name is stored in the options
            // first and then sent.
            if (text.Length() > 0 && !(text == current)) {
                const std::string narrow = MultiText::Narrow(text);
                if (options) options->playerName = HvString(narrow.c_str());
                if (HvGameMessage* m = HvGameMessage::Create(kLobbyMsgName)) {
                    m->AddParam(HvChar::Create(static_cast<int8_t>(LocalPlayer())));
                    m->AddParam(HvStr::Create(HvString(narrow.c_str())));
                    PostToServer(m);
                }
            }
            return;
        }
    }
    if (id != kMsgClicked) {
        HvScreen::HandleGameMessage(message);
        return;
    }
    HvComponent* clicked = ClickedComponent(message);
    const HvWString child = ClickedName(message);
    const auto is = [&](const char* n) { return child == HvWString(n); };
    const auto starts = [&](const char* n) { return child.StartsWith(HvWString(n)); };
    if (is("BACK") || is("CANCEL")) {
        Back();
    } else if (is("EDIT_SERVER")) {
        EditServer();
    } else if (is("SERVER_INFO")) {
        if (MPPCServerSetup* setup = Setup()) setup->SetSummaryOnly();
        Close();
        // Tested together with the pending code, so an OK from any other dialog falls through to
        // the base class at the end of the chain.
        OpenScreen("MULTI_SERVER_SETUP", true);
    } else if (is("OK") && pendingAction == kActionCannotHost) {
        CannotHostRead();
    } else if (is("YES")) {
        AnswerYes();
    } else if (is("NO")) {
        if (pendingAction == 3)
            if (HvGameMessage* m = HvGameMessage::Create(kMsgVote)) {
                m->AddParam(HvChar::Create(static_cast<int8_t>(LocalPlayer())));
                m->AddParam(HvInt::Create(1));
                PostToServer(m);
            }
        // Kept aside because pendingAction is cleared on the next line, yet the button needs an
        // update only after a vote.
        const bool voted = pendingAction == 3;
        pendingAction = 0;
        if (voted) UpdateKickButton();
    } else if (is("REQUEST_KICK")) {
        const OrlGameInfo* s = Settings();
        // Without a running vote the button opens the list of players to kick. With one it puts
        // the vote's question, and the answer comes back as YES or NO under code 3.
        if (!s || !s->voteToKickActive) {
            HvContainer* security = SharedDialog("DIALOG_SECURITY");
            UIInGameMenu::FillKickList(security);
            if (HvComponent* dont = security ? security->FindComponent("DONTKICK") : nullptr)
                dont->SetFlag(kEnabled, false);
            OpenScreen("DIALOG_SECURITY", true);
            if (security) security->opener = this;
            if (auto* d = dynamic_cast<HvEditDialog*>(security)) d->keepOpen = 1;
        } else {
            pendingAction = 3;
            votePromptOpen = true;
            for (const LobbyPlayer& p : Players())
                if (p.id == int32_t(s->voteToKickPlayer)) {
                    HvWString line = MultiText::Text(kVoteQuestionText);
                    line += MultiText::Wide(p.name + "?");
                    if (auto* d = dynamic_cast<HvDialog*>(SharedDialog("DIALOG_YESNO_LCD")))
                        d->SetTexts(line, HvWString(), HvWString());
                    OpenScreen("DIALOG_YESNO_LCD", true);
                    break;
                }
        }
    } else if (starts("KICK_")) {
        auto* list = clicked ? dynamic_cast<HvPager*>(clicked->parent) : nullptr;
        if (!list) return;
        // frameIndex is the row within the visible part of the list. The item is found later as
        // firstVisible + selectedRow: scrolled to 4 with row 2 selected, it is item 6.
        list->selectedRow = int32_t(clicked->frameIndex);
        list->UpdateButtons();
    } else if (is("KICK") || is("DONTKICK") || is("CANCELKICK")) {
        HvContainer* security = SharedDialog("DIALOG_SECURITY");
        auto* list = security ? dynamic_cast<HvPager*>(security->FindComponent("KICK_LIST")) : nullptr;
        const int32_t item = list ? list->firstVisible + list->selectedRow : -1;
        // The row may lie past the end of a short list, and a missing list gives -1, so the item
        // is checked before its name is read. The request carries the name, not the number.
        if (is("KICK") && list && item >= 0 && size_t(item) < list->items.size())
            if (HvGameMessage* m = HvGameMessage::Create(kMsgKickRequest)) {
                m->AddParam(HvStr::Create(HvString(MultiText::Narrow(list->items[size_t(item)]).c_str())));
                PostToServer(m);
            }
        if (auto* d = dynamic_cast<HvEditDialog*>(security)) d->keepOpen = 0;
        CloseScreen("DIALOG_SECURITY");
    } else if (is("CONTINUE")) {
        // The button is hidden from other players when the lobby is shown; this test also stops a
        // click that arrives all the same.
        if (!IsServer()) return;
        if (launching) {
            if (HvGameMessage* m = HvGameMessage::Create(kLobbyMsgLaunch)) {
                m->AddParam(HvBool::Create(false));
                HvGameMgr::PostToServerGroup(m, 1);
            }
        } else {
            PromptStart();
        }
    } else if (is("READY")) {
        // The new value is the opposite of the player's record, not of the button's look. The
        // button follows later, when UpdateReadyCount reads the changed record.
        bool ready = false;
        for (const LobbyPlayer& p : Players())
            if (p.id == LocalPlayer()) ready = p.ready;
        if (HvGameMessage* m = HvGameMessage::Create(kLobbyMsgReady)) {
            m->AddParam(HvChar::Create(static_cast<int8_t>(LocalPlayer())));
            m->AddParam(HvBool::Create(!ready));
            PostToServer(m);
        }
    } else if (starts("PLAYERS")) {
        if (!clicked) return;
        // A quick visible answer to the click. The next FillPlatoon sets the state anew from the
        // records, so it lasts no longer than one refresh.
        clicked->state = clicked->state == kStateSelected ? 0 : kStateSelected;
        const int32_t r = static_cast<int32_t>(clicked->frameIndex);
        if (r < 0 || r >= kSlotRows || !freeRow[size_t(r)]) return;
        if (HvGameMessage* m = HvGameMessage::Create(kLobbyMsgTeam)) {
            m->AddParam(HvChar::Create(static_cast<int8_t>(LocalPlayer())));
            m->AddParam(HvInt::Create(selectedPlatoon));
            // Turns the row back into fire team and position, both counted from 1: row 5 gives 5 /
            // 3 + 1 = 2 and 5 % 3 + 1 = 3, the pair that SlotRow maps to 5.
            m->AddParam(HvInt::Create(r / 3 + 1));
            m->AddParam(HvInt::Create(r % 3 + 1));
            PostToServer(m);
        }
    } else if (starts("TAB_INPUT")) {
        if (!clicked) return;
        const int32_t p = static_cast<int32_t>(clicked->frameIndex);
        if (p < 1 || p > 4) return;
        selectedPlatoon = p;
        FillPlatoon(p);
    } else if (is("ROSTERTAB0") || is("ROSTERTAB1")) {
        ShowRosterPage(is("ROSTERTAB0"));
    } else if (is("LEFTSOLDIER")) {
        PreviousSoldier();
    } else if (is("RIGHTSOLDIER")) {
        NextSoldier();
    } else if (is("LEFTKIT")) {
        PreviousKit();
    } else if (is("RIGHTKIT")) {
        NextKit();
    } else if (starts("OBSERVE")) {
        if (!clicked) return;
        if (HvGameMessage* m = HvGameMessage::Create(kLobbyMsgObserver)) {
            m->AddParam(HvChar::Create(static_cast<int8_t>(LocalPlayer())));
            // Sends the state the button has at the time of the click, unlike READY, which turns
            // the record round.
            m->AddParam(HvBool::Create(clicked->state == kStateSelected));
            PostToServer(m);
        }
    } else {
        HvScreen::HandleGameMessage(message);
    }
}

// ---- the soldier and kit page ----------------------------------------------

const KitRestriction* MPPCPregame::Kits() const
{
    const OrlGameInfo* s = Settings();
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return s && data ? data->GetKitRestriction(s->kitRestrictionFile) : nullptr;
}

// The server works from its own data and needs no transfer; a client must first have received the
// server's. Until then SendSoldierChoice sends nothing.
bool MPPCPregame::IsDataSynchronised() const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return data && (IsServer() || data->WasSynchDataReceived());
}

void MPPCPregame::StoreChoice()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    if (OrlOptions* options = state ? state->GetOptions() : nullptr) {
        options->charIndex = soldierIndex;
        options->kitIndex = kitIndex;
    }
}

void MPPCPregame::LoadChoice()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    if (const OrlOptions* options = state ? state->GetOptions() : nullptr) {
        soldierIndex = options->charIndex;
        kitIndex = options->kitIndex;
    }
}

// Falls back to class 1 when the local player has no record, has no place yet or the settings are
// missing, so the soldier page has a class to show before a seat is taken.
int32_t MPPCPregame::GetKitClass() const
{
    const OrlGameInfo* s = Settings();
    for (const LobbyPlayer& p : Players()) {
        if (p.id != LocalPlayer()) continue;
        if (!p.assigned || !s || p.platoon < 0 || uint32_t(p.platoon) >= s->platoonCompanies.size()) return 1;
        switch (s->platoonCompanies[size_t(p.platoon)]) {
        case 1: return 2;
        case 3: return 3;
        case 4: return 4;
        default: return 1;
        }
    }
    return 1;
}

int32_t MPPCPregame::ClassSoldierCount() const
{
    const KitRestriction* kits = Kits();
    const int32_t k = GetKitClass();
    return kits && k >= 0 && k < KitRestriction::kPlatoonCount ? kits->platoons[k].Count() : 0;
}

// An index of -1 stands for no choice made and is read as the first soldier, so the page has
// something to show. The kit methods treat -1 differently: they take it as having no kit list.
const KitRestrictionEntry* MPPCPregame::ChosenEntry() const
{
    const KitRestriction* kits = Kits();
    return kits ? kits->GetEntry(GetKitClass(), soldierIndex < 0 ? 0 : soldierIndex) : nullptr;
}

// Steps back and wraps at the start: with 4 soldiers, 0 goes to 3 and 3 to 2. An empty class gives
// 0. Without a restriction the index stays as it is, but it is still stored and shown.
void MPPCPregame::PreviousSoldier()
{
    if (Kits()) {
        // An index outside the list (a damaged options file) wraps as the first does.
        const int32_t n = ClassSoldierCount();
        soldierIndex = soldierIndex <= 0 || soldierIndex > n ? std::max(n - 1, 0) : soldierIndex - 1;
    }
    StoreChoice();
    RefreshSoldier();
}

// Steps on and wraps at the end: with 4 soldiers, 3 goes to 0, and so does a stored 7. From -1 the
// step leads to 0, the first soldier.
void MPPCPregame::NextSoldier()
{
    if (Kits()) {
        // An index outside the list (a damaged options file) wraps as the last does.
        soldierIndex = soldierIndex < -1 || soldierIndex >= ClassSoldierCount() - 1 ? 0 : soldierIndex + 1;
    }
    StoreChoice();
    RefreshSoldier();
}

void MPPCPregame::PreviousKit()
{
    const KitRestrictionEntry* e = soldierIndex == -1 ? nullptr : ChosenEntry();
    // Without an entry the count is -1, and the step below then ends at 0 whatever the old index
    // was.
    const int32_t n = e ? e->kits.Count() : -1;
    // An index outside the list (a damaged options file) wraps as the first does.
    kitIndex = kitIndex <= 0 || kitIndex > n ? std::max(n - 1, 0) : kitIndex - 1;
    StoreChoice();
    ShowKit();
}

void MPPCPregame::NextKit()
{
    const KitRestrictionEntry* e = soldierIndex == -1 ? nullptr : ChosenEntry();
    // With a count of -1 the comparison is against -2, so any index from -1 up goes to 0, as does
    // anything below.
    const int32_t n = e ? e->kits.Count() : -1;
    // An index outside the list (a damaged options file) wraps as the last does.
    kitIndex = kitIndex < -1 || kitIndex >= n - 1 ? 0 : kitIndex + 1;
    StoreChoice();
    ShowKit();
}

void MPPCPregame::NormaliseChoice()
{
    bool changed = false;
    // The soldier is put right before the kit, because the number of kits depends on which soldier
    // is chosen. A bad soldier index goes to the first one; both assignments after the test belong
    // to it.
    if (soldierIndex >= ClassSoldierCount() || soldierIndex < -1) soldierIndex = 0, changed = true;
    const KitRestrictionEntry* e = soldierIndex == -1 ? nullptr : ChosenEntry();
    const int32_t n = e ? e->kits.Count() : -1;
    // A kit past the end goes to the last one, not the first: with 3 kits, 5 becomes 2. With no
    // kits or no entry it becomes 0. An index of -1 is kept while the soldier has an entry.
    if (n <= kitIndex) kitIndex = std::max(n - 1, 0), changed = true;
    if (kitIndex < -1) kitIndex = 0, changed = true;
    if (changed) StoreChoice();
}

HvString MPPCPregame::ChosenSoldierFile() const
{
    const KitRestrictionEntry* e = ChosenEntry();
    return e ? e->actorName : HvString("");
}

HvString MPPCPregame::ChosenKitFile() const
{
    const KitRestrictionEntry* e = ChosenEntry();
    if (!e || e->kits.Count() == 0) return HvString("");
    // Without a valid choice the first kit stands in; the list is known not to be empty here, so
    // index 0 exists.
    const bool chosen = soldierIndex != -1 && kitIndex >= 0 && kitIndex < e->kits.Count();
    const std::string kit = e->kits[chosen ? kitIndex : 0].CStr();
    // The restriction may list a kit with its folders, but the result is the bare file name:
    // "a\b\c.kit" gives "c.kit". A name without a backslash is kept whole.
    const size_t slash = kit.find_last_of('\\');
    return HvString(slash == std::string::npos ? kit.c_str() : kit.c_str() + slash + 1);
}

void MPPCPregame::SendSoldierChoice()
{
    // Three cases send nothing: data not yet synchronised, a local player who observes, and a
    // class without a soldier. In the first, the local lists might differ from the server's, so
    // the indices could name the wrong files.
    if (!IsDataSynchronised()) return;
    for (const LobbyPlayer& p : Players())
        if (p.id == LocalPlayer() && p.observer) return;
    // Puts stored indices back into range before they are turned into file names, since the lists
    // may have changed since the choice was saved.
    NormaliseChoice();
    const HvString soldier = ChosenSoldierFile(), kit = ChosenKitFile();
    // Without a soldier the restriction offers this class (no restriction,
    // an empty class) nothing is asked: the server's own choice stands.
    if (soldier.Length() == 0) return;
    if (HvGameMessage* m = HvGameMessage::Create(kMsgSoldierRequest)) {
        m->AddParam(HvChar::Create(static_cast<int8_t>(LocalPlayer())));
        m->AddParam(HvStr::Create(soldier));
        PostToServer(m);
    }
    // The soldier request has already gone out by now, so a soldier without kits is still asked
    // for by himself.
    if (kit.Length() == 0) return;
    if (HvGameMessage* m = HvGameMessage::Create(kMsgKitRequest)) {
        m->AddParam(HvChar::Create(static_cast<int8_t>(LocalPlayer())));
        m->AddParam(HvStr::Create(kit));
        PostToServer(m);
    }
}

namespace {

// The assigned player and file of a 256 or 258; false when either is missing.
bool Assignment(HvGameMessage* message, int32_t& player, HvString& file)
{
    // The outputs are written only when both parameters are there. After a false result the
    // caller's player is still -1.
    const HvObject* who = message ? message->GetParam(0) : nullptr;
    const HvObject* what = message ? message->GetParam(1) : nullptr;
    if (!who || !what) return false;
    player = who->AsChar();
    file = HvString(what->AsStr());
    return true;
}

} // namespace

// Takes over what the server assigned, so the saved choice matches it. Messages about other
// players are ignored, and a kit the chosen soldier does not list counts as the first.
void MPPCPregame::HandleKitAssignment(HvGameMessage* message)
{
    int32_t player = -1;
    HvString kit;
    if (!Assignment(message, player, kit) || player != LocalPlayer()) return;
    const KitRestrictionEntry* e = soldierIndex == -1 ? nullptr : ChosenEntry();
    kitIndex = 0;
    for (int32_t i = 0; e && i < e->kits.Count(); ++i)
        if (e->kits[i] == kit) {
            kitIndex = i;
            break;
        }
    StoreChoice();
}

void MPPCPregame::HandleActorAssignment(HvGameMessage* message)
{
    int32_t player = -1;
    HvString soldier;
    if (!Assignment(message, player, soldier) || player != LocalPlayer()) return;
    // The class the restriction lists the soldier under: a name without
    // "mp_plt1" to "mp_plt3" stands in the fourth list there.
    const int32_t k = KitRestriction::PlatoonOf(soldier);
    const KitRestriction* kits = Kits();
    const int32_t found = kits ? kits->FindActorIndex(k, soldier) : -1;
    // A soldier not found in the restriction, or no restriction at all, gives the first index. The
    // choice is stored but not drawn here.
    soldierIndex = found < 0 ? 0 : found;
    StoreChoice();
}

// Gives the soldier's data only if he is known by name and also stands in the list of the player's
// class. Otherwise the result is null, and RefreshSoldier leaves the figure as it was.
const ActorFile* MPPCPregame::SelectedSoldier() const
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    const KitRestrictionEntry* e = ChosenEntry();
    if (!data || !e) return nullptr;
    const uint16_t id = data->FindActorIndex(e->actorName);
    const HvArray<uint16_t>* listed = data->GetPlatoonActors(GetKitClass());
    if (id == OrlDataMgr::kNoIndex || !listed) return nullptr;
    for (uint16_t a : *listed)
        if (a == id) return data->GetActor(int64_t(id));
    return nullptr;
}

// The order matters: the character is set first, then ShowKit puts the weapon in its hands, and
// the update comes last so that it covers both.
void MPPCPregame::RefreshSoldier()
{
    const ActorFile* s = SelectedSoldier();
    if (menuSoldier_ && s) menuSoldier_->SetCharacter(s);
    ShowKit();
    if (menuSoldier_) menuSoldier_->Update();
}

void MPPCPregame::HandleSyncStarted()
{
    // Only the figure's loaded data goes; the pointer stays. ShowKit finds it unloaded later and
    // sets the character again.
    if (menuSoldier_) menuSoldier_->Unload();
}

void MPPCPregame::UpdateChildren() { UpdateChildrenAroundView(soldierView_ && soldierView_->IsVisible()); }

void MPPCPregame::ShowKit()
{
    static const char* const kRows[4] = {"PRIMARY", "SECONDARY", "ITEM1", "ITEM2"};
    static const char* const kPictures[2] = {"KITWEAPON1", "KITWEAPON2"};
    const ActorFile* s = SelectedSoldier();
    const HvString kit = ChosenKitFile();
    // Without a kit the weapon lines keep what they showed before; the soldier's name and the kit
    // number below are still brought up to date.
    if (kit.Length() > 0) {
        std::vector<SPKitItem> items;
        SPServices::Get().ReadKit(kit.CStr(), items);
        for (int32_t i = 0; i < 4; ++i) {
            const SPKitItem* item = size_t(i) < items.size() ? &items[size_t(i)] : nullptr;
            // Only the first two of the four items have a picture, so kPictures must not be read
            // beyond index 1.
            if (i < 2)
                if (HvComponent* picture = InView("SOLDIER_VIEW", kPictures[i])) {
                    if (item) picture->SetText((SPLists::BaseName(item->recordFile) + ".hvb").c_str(), true);
                    picture->SetVisible(item != nullptr);
                }
            std::string ammo;
            // Items of kind 0 show rounds and magazines: 7 magazines of 30 give "210/7". Other
            // kinds show just their count, and an empty place shows no ammunition.
            if (item)
                ammo = item->kind == 0 ? std::to_string(item->count * item->magazineSize) + "/" + std::to_string(item->count)
                                       : std::to_string(item->count);
            ScreenText::Set(InView("SOLDIER_VIEW", kRows[i]), item ? item->name : HvWString(""));
            ScreenText::Set(InView("SOLDIER_VIEW", (std::string(kRows[i]) + "AMMO").c_str()), MultiText::Wide(ammo));
        }
        if (menuSoldier_) {
            // The figure must have its character before it can be given something to hold; after
            // HandleSyncStarted it may be unloaded at this point.
            if (!menuSoldier_->IsLoaded() && s) menuSoldier_->SetCharacter(s);
            OrlDisplayMgr* display = OrlDisplayMgr::Existing();
            HvGeometryNode* model = display && !items.empty() && !items[0].model.empty()
                                        ? display->LoadItemModel(HvFileName(items[0].model.c_str()), false, 3)
                                        : nullptr;
            // Called with null too, when there is no display, no item or no model name. The second
            // argument tells whether the first item is of kind 2.
            menuSoldier_->HoldItem(model, !items.empty() && items[0].kind == 2);
            if (model && s) HvLog::Line("MPPCPregame: the menu soldier ", s->actorName, " holds ", items[0].model.c_str());
        }
    }
    if (s) ScreenText::Set(InView("SOLDIER_VIEW", "SOLDIERNUMBER"), HvWString(s->actorName.CStr()));
    HvWString number = MultiText::Text(kTextKitNumber);
    // Players see kits counted from 1: index 2 reads as 3. An index of -1 shows as 1, since the
    // first kit is the one used then.
    number += MultiText::Wide(std::to_string((kitIndex < 0 ? 0 : kitIndex) + 1));
    ScreenText::Set(InView("SOLDIER_VIEW", "KITNUMBER"), number);
}
