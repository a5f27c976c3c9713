/*
 * Shows a peer in the lobby the server's settings and the players in two lists, and lets it ask
 * for the server set-up. A show refreshes at once and Render repeats that on a timer; each refresh
 * reads the managers anew, and only the time base and the previous phase carry over between
 * refreshes. A click on EDITSERVER can send an access request, and messages 300 and 302 come in
 * through OnAccess. Peers with state flag 0x20 get other titles, another BACK and a one-time
 * start.
 */
#include "screens/MPPCClientJoin.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "foundation/HvLog.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "screens/DedicatedStart.h"
#include "screens/MPPCPregame.h"
#include "screens/MPPCServerSetup.h"
#include "screens/MultiText.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvRootContainer.h"
#include "ui/widgets/HvPager.h"

namespace {

constexpr uint16_t kJoinMsgGive = 300, kJoinMsgTake = 302, kJoinMsgAccess = 299;
constexpr uint32_t kJoinMotdLabel = 0x02600130u, kJoinMissionLabel = 0x026000EEu, kJoinTypeLabel = 0x026000F0u,
                   kJoinPlayedLabel = 0x02600133u, kJoinLeftLabel = 0x02600134u;
// Kept outside the class, so the dedicated start is not repeated when the screen object is built
// anew. ResetFirstShowing is the way to allow another run.
bool g_firstShowingDone = false;

bool DedicatedPeer()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state && state->HasFlags(0x20);
}

HvWString Labelled(uint32_t label, const std::string& text)
{
    HvWString out = MultiText::Text(label);
    out += MultiText::Wide(text);
    return out;
}

} // namespace

void MPPCClientJoin::ResetFirstShowing() { g_firstShowingDone = false; }

MPPCClientJoin::~MPPCClientJoin()
{
    // The handlers hold a raw pointer to this screen, so they have to go before it does. A router
    // that is already gone is skipped.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing(); router && registered_)
        for (uint16_t id : {kJoinMsgGive, kJoinMsgTake}) router->UnregisterProcessor(id, static_cast<const void*>(this));
}

int32_t MPPCClientJoin::Initialize()
{
    // Without a router registered_ stays false, so a later call can still register. Once it is
    // set, a repeated call only runs the base part.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing(); router && !registered_) {
        for (uint16_t id : {kJoinMsgGive, kJoinMsgTake})
            router->RegisterProcessor(id, new HvGameMessageHandler<MPPCClientJoin>(this, &MPPCClientJoin::OnAccess), 0,
                                      true);
        registered_ = true;
    }
    return HvScreen::Initialize();
}

void MPPCClientJoin::Activate()
{
    HvScreen::Activate();
    if (ControlsDue()) {
        info_ = dynamic_cast<HvContainer*>(FindChild("SERVERINFO"));
        // Finds a list through its box inside SERVERINFO. A missing link or a different type
        // anywhere on the way gives null, and the users of both pointers test for that.
        const auto pager = [&](const char* box, const char* list) -> HvPager* {
            auto* b = info_ ? dynamic_cast<HvContainer*>(info_->FindComponent(box)) : nullptr;
            return b ? dynamic_cast<HvPager*>(b->FindComponent(list)) : nullptr;
        };
        assigned_ = pager("ASBOX", "ASLIST");
        unassigned_ = pager("UNBOX", "UNLIST");
    }
    // Outside the test above, so each activation puts both lists back to their first row, even
    // when the controls were found earlier.
    for (auto [p, row] : {std::pair{assigned_, "ASP0"}, std::pair{unassigned_, "UNP0"}}) {
        if (!p) continue;
        p->selectedRow = p->firstVisible = 0;
        p->firstRowName = HvWString(row);
    }
}

const OrlGameInfo* MPPCClientJoin::Settings() const
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetGameInfo() : nullptr;
}

void MPPCClientJoin::GatherPlayers(std::vector<Player>& out) const
{
    out.clear();
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    // At most indexes 0 to 63 are visited. Without a network manager the bound is -1, so the loop
    // never runs and net is not touched.
    const int32_t highest = net ? std::min(net->GetHighestUserIndex(), 63) : -1;
    for (int32_t i = 0; i <= highest; ++i)
        if (const auto* r = dynamic_cast<const OrlPlayerInfo*>(net->GetUserInfo(i)))
            out.push_back({r->systemID, r->username.CStr(), r->assigned != 0});
}

// Gives the seconds to show as played. Phase 3 counts from the moment phase 4 ended: if 600
// seconds have passed at that change, base becomes 600 and 0 is shown, and at 610 the result is
// 10. Other phases show the full time. The caller keeps previous and base between calls.
int32_t MPPCClientJoin::ShownPlayed(int64_t status, double played, int32_t& previous, int32_t& base)
{
    int32_t t = MultiText::WholeSeconds(played);
    if (status == 3) {
        if (previous == 4) {
            base = t;
            t = 0;
        } else {
            // The max keeps the shown time at 0 should the clock fall below the base.
            t = std::max(t - base, 0);
        }
    }
    previous = static_cast<int32_t>(std::clamp<int64_t>(status, INT32_MIN, INT32_MAX));
    return t;
}

// Only phase 4 has a time left. A limit of 1800 with 600 played gives the text for 1200 seconds; a
// limit of 0, or one already reached, gives the dashes.
std::string MPPCClientJoin::TimeLeft(int64_t status, double limit, int32_t played)
{
    const int32_t l = MultiText::WholeSeconds(limit);
    return status == 4 && l > played ? MultiText::LobbyTime(l - played) : "--:--:--";
}

void MPPCClientJoin::SetVisible(bool visible)
{
    HvScreen::SetVisible(visible);
    SetCursorVisible(visible);
    if (!visible) return;
    // Must come before Refresh, which passes both to ShownPlayed; a phase left over from the last
    // show could otherwise set a wrong base.
    timeBase = previousStatus = 0;
    Refresh();
    const OrlGameInfo* s = Settings();
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    if (HvComponent* edit = FindComponent("EDITSERVER")) {
        // The button appears only for a dedicated server's game, and only on a peer that belongs
        // to group 1.
        const bool on = s && s->dedicatedServer && rules && rules->IsLocalPlayerOfGroup(1);
        edit->SetVisible(on);
        if (on) ScreenText::Set(edit, MultiText::Text(OrlScreenServices::Get().IsPlaying() ? 0x026000F6u : 0x026000F7u));
    }
    const bool dedicated = DedicatedPeer();
    ScreenText::Set(FindComponent("TITLE_TEXT_2"), MultiText::Text(dedicated ? 0x026001F2u : 0x026000EDu));
    ScreenText::Set(FindComponent("BACK"), MultiText::Text(dedicated ? 0x026001F3u : 0x02600010u));
    if (dedicated && !g_firstShowingDone) {
        // Set before the start runs, so a showing caused by the start itself would not begin it
        // again.
        g_firstShowingDone = true;
        DedicatedStart::Run();
    }
}

void MPPCClientJoin::Render()
{
    HvScreen::Render();
    const HvClock* clock = HvClock::Existing();
    // Without a clock the timer stands still and the page keeps what SetVisible wrote.
    refreshTimer += clock ? clock->realFrameTime : 0.0f;
    if (refreshTimer > kRefreshSeconds) {
        Refresh();
        refreshTimer = 0;
    }
}

// Rewrites the server details and sorts the players into the two lists by their assigned flag. It
// is called from SetVisible and Render, so it must tolerate missing managers.
void MPPCClientJoin::Refresh()
{
    ShowServerInfo();
    std::vector<Player> players;
    GatherPlayers(players);
    const OrlGameInfo* s = Settings();
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const int32_t server = rules ? rules->GetGroupPlayer(1) : -1;
    std::vector<HvWString> in, out;
    for (const Player& p : players) {
        // A dedicated server's own player is not listed. Without a rules manager the server id is
        // -1.
        if (s && s->dedicatedServer && p.id == server) continue;
        (p.assigned ? in : out).push_back(MultiText::Wide(MultiText::Cut(p.name, 31)));
    }
    if (unassigned_) MultiText::FillPager(*unassigned_, out);
    if (assigned_) MultiText::FillPager(*assigned_, in);
}

void MPPCClientJoin::ShowServerInfo()
{
    const OrlGameInfo* s = Settings();
    if (!s || !info_) return;
    auto set = [&](const char* name, const HvWString& text) { ScreenText::Set(info_->FindComponent(name), text); };
    set("MOTDTEXT", Labelled(kJoinMotdLabel, MultiText::Cut(s->serverMessage.CStr(), 255)));
    // The mission's text id is preferred. With no id, or with an empty text behind it, the plain
    // mission name is shown, cut to 31 and put in capitals.
    HvWString mission = s->missionNameTextId != MultiText::kNoText ? MultiText::Text(s->missionNameTextId) : HvWString();
    if (mission.Length() == 0) {
        std::string name = MultiText::Cut(s->mMissionName.CStr(), 31);
        // The parameter is an unsigned char because toupper is undefined for a negative char
        // value.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        mission = MultiText::Wide(name);
    }
    HvWString line = MultiText::Text(kJoinMissionLabel);
    line += mission;
    set("MAPNAME1", line);
    set("MAPNAME0", Labelled(kJoinTypeLabel, MultiText::Cut(s->mMultiplayerGameType.CStr(), 31)));
    const int64_t status = s->playPhase;
    set("STATUS0", MultiText::Text(MultiText::StatusTextId(status)));
    // Called once for each refresh, because it updates previousStatus and a second call would miss
    // the change from phase 4 to 3. The result serves both time lines.
    const int32_t played = ShownPlayed(status, s->hostTime, previousStatus, timeBase);
    set("MAPNAME2", Labelled(kJoinPlayedLabel, MultiText::LobbyTime(played)));
    set("MAPNAME3", Labelled(kJoinLeftLabel, TimeLeft(status, s->gameTimeLimit, played)));
    set("SERVERS0", MultiText::Wide(MultiText::Cut(s->mGameName.CStr(), 31)));
    set("PINGS0", HvWString("---"));
    set("PLAYERS0", MultiText::Wide(std::to_string(std::min<uint32_t>(s->mNumPlayers, 999)) + "/" +
                                    std::to_string(std::min<uint32_t>(s->mMaxPlayers, 999))));
    set("GAMETYPES0", MultiText::Text(MultiText::GameTypeTextId(s->lobbyConfig)));
    if (HvComponent* icon = info_->FindComponent("PWRDICON0")) icon->SetVisible(s->mPlayerPasswordRequired);
    set("MOD0", MultiText::Wide(MultiText::ModNames(s->activeMod.CStr())));
}

void MPPCClientJoin::Back()
{
    // A dedicated peer does not leave this way; its BACK click is answered in HandleGameMessage.
    if (DedicatedPeer()) return;
    const uint32_t word = OrlScreenServices::Get().GetState();
    if (HvGameMessage* m = HvGameMessage::Create(37)) {
        // Keeps the top and the lowest byte and sets the two between to 0x010F, so 0x06021005
        // becomes 0x06010F05.
        m->AddParam(HvULong::Create((word & 0xFF0000FFu) | 0x00010F00u));
        PostToLocal(m);
    }
    PostToLocal(HvGameMessage::Create(125));
    PostToLocal(HvGameMessage::Create(88));
    if (OrlUIMgr* ui = OrlUIMgr::Existing()) ui->ResetTextSlots();
    Close();
    OpenScreen("MULTI_SETUP", true);
}

// Handles 300, which gives a player access to the server set-up, and 302, which takes it back. The
// first parameter names the player, and the EDITSERVER button's first colour id reflects the
// change on other peers.
void MPPCClientJoin::OnAccess(HvGameMessage* message)
{
    if (!message) return;
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const bool give = message->GetId() == kJoinMsgGive;
    if (rules && message->GetSender() != rules->GetGroupPlayer(1)) {
        HvLog::Line(give ? "MPPCClientJoin::HandleGiveServerAccess - Only server should send this"
                         : "MPPCClientJoin::HandleTakeServerAccess - Only server should send this");
        return;
    }
    const HvObject* who = message->GetParam(0);
    // Read as a signed byte, so 0xFF means -1, the same value a missing parameter gets.
    const int32_t player = who ? static_cast<int8_t>(who->AsChar()) : -1;
    const bool local = player == HvGameMessage::LocalPlayer();
    HvComponent* edit = FindComponent("EDITSERVER");
    if (give) {
        // A grant is ignored while the page is hidden, so it cannot open the set-up over another
        // screen. The colour change for 302 has no such test.
        if (!IsVisible()) return;
        if (local) {
            // The player named in the message goes straight to the set-up.
            Close();
            OpenScreen("MULTI_SERVER_SETUP", true);
        } else if (rules && rules->IsLocalPlayerOfGroup(1) && edit && !edit->colourIds.empty()) {
            // Colour id 0 marks a grant to another player, and 3 below follows when access is
            // taken. The list is tested for being empty before its first entry is written.
            edit->colourIds[0] = 0;
        }
    } else if (!local && edit && !edit->colourIds.empty()) {
        edit->colourIds[0] = 3;
    }
}

void MPPCClientJoin::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    if (message->GetId() != kMsgClicked) {
        HvScreen::HandleGameMessage(message);
        return;
    }
    const HvWString child = ClickedName(message);
    const auto is = [&](const char* n) { return child == HvWString(n); };
    if (is("BACK")) {
        if (DedicatedPeer()) {
            if (HvGameMessage* m = HvGameMessage::Create(151)) {
                m->AddParam(HvBool::Create(true));
                PostToLocal(m);
            }
        } else {
            Back();
        }
    } else if (is("NO")) {
    } else if (is("YES")) {
        MPPCPregame::TakeOver(Settings()); // the take-over asked below
    } else if (is("EDITSERVER")) {
        const OrlGameInfo* s = Settings();
        // The semaphore holds the player who has the set-up, or kNoPlayer when it is free.
        const bool held = s && s->serverSemaphore != OrlGameSettings::kNoPlayer;
        const uint32_t state = OrlScreenServices::Get().GetState();
        // The state word is read in two parts: the top byte decides whether the set-up opens
        // directly, the next one whether a request may be sent. For 0x06020000 the top byte is 6
        // and the set-up opens at once.
        const uint32_t mode = (state >> 16) & 0xFF;
        HvContainer* root = parent ? parent : HvUIRoot();
        if ((state >> 24) == 6) {
            if (auto* setup = root ? dynamic_cast<MPPCServerSetup*>(root->FindComponent("MULTI_SERVER_SETUP")) : nullptr)
                setup->SetSummaryOnly();
            Close();
            OpenScreen("MULTI_SERVER_SETUP", true);
        } else if (held) {
            // The question is only asked here. The answer comes back as a YES or NO click, and YES
            // calls TakeOver above.
            MPPCPregame::AskToTakeOver(*this, root, "DIALOG_YESNO", s->serverSemaphore);
        } else if (mode == 2)
            if (HvGameMessage* m = HvGameMessage::Create(kJoinMsgAccess)) {
                // Sent only when the set-up is free and the mode is 2; the page then stays as it
                // is until a grant reaches OnAccess.
                m->SetRecipientsRelation2(1);
                if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
                m->Release();
            }
    } else {
        HvScreen::HandleGameMessage(message);
    }
}
