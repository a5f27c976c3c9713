/*
 * Presents the result of a finished multiplayer game and takes the peers on from there. A show
 * gathers one snapshot into facts, and the outcome line, soldier table and totals are then written
 * from it, so the gathering has to come first. The controls are pointers and child indexes found
 * in Activate. Clicks arrive in HandleGameMessage and registered notices in OnMessage. CONTINUE
 * and the timer both end in Accept, the timer by way of a queued message. Saving a replay may take
 * two rounds, with overwritePending carrying the open question from one click to the next.
 */
#include "screens/MPPCAfterAction.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "display/OrlDisplayMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "screens/AfterActionServices.h"
#include "screens/MultiText.h"
#include "screens/OrlScreenServices.h"
#include "screens/SPAfterAction.h"
#include "screens/ScreenText.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"
#include "ui/widgets/HvDialog.h"

namespace {

// A score at or above this is shown as the kScoreShown text: 999999 still prints its digits,
// 1000000 does not.
constexpr int32_t kAaScoreLimit = 1000000;

HvWString AaNum(int64_t v) { return MultiText::Wide(std::to_string(v)); }

HvWString AaJoin(uint32_t id, const HvWString& tail)
{
    HvWString out = MultiText::Text(id);
    out += tail;
    return out;
}

} // namespace

MPPCAfterAction::MPPCAfterAction() = default;

MPPCAfterAction::~MPPCAfterAction() { UnregisterHandlers(); }

// Without a router this returns 0 and leaves registered_ false, so a later call can still
// register. Once registered_ is set, further calls do nothing, which keeps a notice from reaching
// OnMessage twice.
int32_t MPPCAfterAction::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router || registered_) return 0;
    for (uint16_t id : {kMsgMissionEnd, kMsgJournalStopped, kMsgUser, kMsgUserTag, kMsgAutoContinue})
        router->RegisterProcessor(id, new HvGameMessageHandler<MPPCAfterAction>(this, &MPPCAfterAction::OnMessage), 0,
                                  true);
    registered_ = true;
    return 0;
}

// Also run by the destructor, since the handlers hold a raw pointer to this page. The id list must
// match the one in RegisterHandlers, or a handler would outlive its page. The router may already
// be gone by then, and in that case only the flag changes.
void MPPCAfterAction::UnregisterHandlers()
{
    if (!registered_) return;
    registered_ = false;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        for (uint16_t id : {kMsgMissionEnd, kMsgJournalStopped, kMsgUser, kMsgUserTag, kMsgAutoContinue})
            router->UnregisterProcessor(id, static_cast<const void*>(this));
}

const OrlGameInfo* MPPCAfterAction::Settings() const
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetGameInfo() : nullptr;
}

bool MPPCAfterAction::IsServer() const { return AfterActionServices::Get().IsServerRole(); }

// True only on the server, with a rules manager present and an empty mask for (5, 3). OnMessage
// asks again whenever a user notice carries 5 as its parameter 1.
bool MPPCAfterAction::BackAllowed() const
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return IsServer() && rules && rules->GetPlayerMask(5, 3) == 0;
}

namespace {

// How the winning team won, the code the outcome line names the others'
// defeat by: 1 when no other team has a member left in action (eliminated),
// else 0, the plain defeat. This peer's own result (213: 2 lost on a
// losing peer) says nothing of how the winner won, so it is not taken.
int32_t WinningCode(const OrlRulesMgr& rules, int32_t winner)
{
    // With member counts 4, 0 and 2 and winner 0, company 2 still has members and the result is 0.
    // With counts 4, 0 and 0 the loop finds nobody and the result is 1.
    for (int32_t c = 0; c < rules.GetCompanyCount(); ++c)
        if (c != winner && rules.CountActiveCompanyMembers(c) > 0) return 0;
    return 1;
}

} // namespace

// Fills the snapshot in two stages. Time, result, game type and observer state need no rules
// manager. Without one the function stops there, leaving winner at -1 and teams empty, which
// WinStatus and FillSoldierTable both cope with.
void MPPCAfterAction::GatherFacts(MPAfterActionFacts& out) const
{
    // The page passes the same object on every show, so the teams of the last game have to go
    // before new ones are appended.
    out = {};
    const OrlGameInfo* s = Settings();
    const auto* rules = dynamic_cast<const OrlRulesMgr*>(HvGameRulesMgr::Existing());
    AfterActionServices& aa = AfterActionServices::Get();
    out.elapsed = aa.GetElapsedTime();
    out.result = aa.GetMissionResult();
    out.gameType = s ? int32_t(s->lobbyConfig) : 0;
    OrlStateMgr* state = OrlStateMgr::Existing();
    if (const OrlPlayerInfo* local = state ? state->GetLocalPlayerInfo() : nullptr) out.observer = local->observer != 0;
    if (!rules) return;
    // Only a valid company number is taken as the winner. With two companies, 0 and 1 pass while 2
    // or a negative detail becomes -1, so winner can index teams.
    out.winner = rules->GetResultDetail() >= 0 && rules->GetResultDetail() < rules->GetCompanyCount()
                     ? rules->GetResultDetail()
                     : -1;
    for (int32_t c = 0; c < rules->GetCompanyCount(); ++c) {
        MPAfterActionTeam team;
        if (const OrlCompanyInfo* company = rules->GetCompany(c)) team.name = company->name;
        // The value is unsigned, so it is capped before the cast: 3000000000 becomes 2147483647
        // and not a negative score.
        team.score = int32_t(std::min<uint32_t>(rules->GetCompanyValue(c), uint32_t(INT32_MAX)));
        team.result = c == out.winner ? WinningCode(*rules, c) : 0;
        if (rules->GetPlatoonCount(c) > 0 && rules->GetFireTeam(c, 0, 0)) {
            team.hasFireTeam = true;
            team.firstMember = rules->GetTeamMemberCount(c, 0, 0) > 0 ? rules->GetTeamMemberId(c, 0, 0, 0) : -1;
        }
        // A company without a fire team is appended too. The index in teams therefore equals the
        // company number, which WinStatus relies on when it indexes by winner.
        out.teams.push_back(team);
    }
    // The mask holds one bit for each player, so player 5 is tested with bit 5. The & 63 keeps the
    // shift count within 0 to 63.
    if (out.winner >= 0)
        out.localInWinner = (rules->GetCompanyMask(out.winner, 1) >> (rules->GetLocalPlayer() & 63)) & 1;
}

// Turns a tab number into a company and platoon, then collects the members of its fire teams. A
// fire team that isn't found adds no list, so the result has at most three entries and an entry's
// position does not tell which team it is.
std::vector<std::vector<int32_t>> MPPCAfterAction::TabFireTeams(int32_t tab) const
{
    std::vector<std::vector<int32_t>> out;
    const auto* rules = dynamic_cast<const OrlRulesMgr*>(HvGameRulesMgr::Existing());
    int32_t company = -1, platoon = -1;
    if (!rules || !rules->FindCompanyNumberPlatoon(tab, company, platoon)) return out;
    // The order here is the order of the soldiers in the table: Alpha first, then Bravo, then
    // Charlie.
    bool (OrlRulesMgr::*const finders[3])(int32_t, int32_t, int32_t&) const = {
        &OrlRulesMgr::FindAlphaTeam, &OrlRulesMgr::FindBravoTeam, &OrlRulesMgr::FindCharlieTeam};
    for (auto find : finders) {
        int32_t team = 0;
        if (!(rules->*find)(company, platoon, team)) continue;
        std::vector<int32_t> members;
        for (int32_t m = 0; m < rules->GetTeamMemberCount(company, platoon, team); ++m)
            members.push_back(rules->GetTeamMemberId(company, platoon, team, m));
        out.push_back(members);
    }
    return out;
}

// The score belongs to the whole company, so members of one company all get the same number. An
// object without a team gives 0.
int32_t MPPCAfterAction::TeamScore(int32_t objectId) const
{
    const auto* rules = dynamic_cast<const OrlRulesMgr*>(HvGameRulesMgr::Existing());
    int32_t team = -1;
    if (!rules || !rules->GetObjectTeam(objectId, team)) return 0;
    return int32_t(std::min<uint32_t>(rules->GetCompanyValue(team), uint32_t(INT32_MAX)));
}

// Looks among the screens beside this one, which is where the dialogs are found. Without a parent
// it searches the UI root, and the result may be null.
HvComponent* MPPCAfterAction::Root(const char* screen) const
{
    HvContainer* root = parent ? parent : HvUIRoot();
    return root ? root->FindComponent(screen) : nullptr;
}

// Null for a position outside the table, and also for a cell whose column was not found in the
// layout.
HvComponent* MPPCAfterAction::Cell(int32_t column, int32_t row) const
{
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return nullptr;
    return cells_[size_t(column)][size_t(row)];
}

void MPPCAfterAction::Activate()
{
    HvScreen::Activate();
    if (ControlsDue()) {
        statusBox_ = dynamic_cast<HvContainer*>(FindChild("STATUS_BOX"));
        soldierBox_ = dynamic_cast<HvContainer*>(FindChild("SOLDIER_BOX"));
        save_ = FindChild("SAVE");
        for (int32_t c = 0; c < kColumns; ++c) {
            // Only the first cell of a column is found by name. The rest are taken by position, so
            // if S_KILLS0 has index 40, its nine rows are children 40 to 48. The layout must keep
            // a column's cells adjacent and in row order, and kColumnNames must stay in the order
            // of the Column enum.
            const int32_t first = soldierBox_ ? soldierBox_->IndexOfComponent(HvWString(kColumnNames[c])) : -1;
            for (int32_t r = 0; r < kRows; ++r)
                cells_[size_t(c)][size_t(r)] = first < 0 ? nullptr : soldierBox_->GetComponentAt(first + r);
        }
        // The five totals are also consecutive children, counted from TOTALS0.
        const int32_t first = soldierBox_ ? soldierBox_->IndexOfComponent(HvWString("TOTALS0")) : -1;
        for (int32_t i = 0; i < kTotals; ++i)
            totals_[size_t(i)] = first < 0 ? nullptr : soldierBox_->GetComponentAt(first + i);
    }
    if (statusBox_) statusBox_->passToParent = 1;
    if (soldierBox_) soldierBox_->passToParent = 1;
}

void MPPCAfterAction::SetVisible(bool visible)
{
    HvScreen::SetVisible(visible);
    SetCursorVisible(visible);
    // Hiding needs only the base call and the cursor. Everything below prepares a new show.
    if (!visible) return;
    OrlScreenServices::Get().SetPlayMode(0);
    UpdateBackButton();
    const bool server = IsServer();
    if (HvComponent* go = FindComponent("CONTINUE")) go->SetFlag(kEnabled, server);
    // saveAllowed is set by OnMessage when the journal has stopped. SaveReplay turns the button
    // off again after a successful rename.
    if (save_) save_->SetFlag(kEnabled, server && saveAllowed);
    if (auto* chat = dynamic_cast<HvContainer*>(FindComponent("CHATBOX")))
        if (HvComponent* edit = chat->FindComponent("EDIT")) {
            ScreenText::Set(edit, HvWString());
            chat->SendClick(edit);
        }
    // The steps below read facts, including the table refill that a click on a tab causes, so this
    // must precede ColourTabs, which clicks the first tab.
    GatherFacts(facts);
    ColourTabs();
    WinStatus();
    FillSoldierTable();
    ShowHitByView(false);
    WriteMissionStatsHtml();
    // Both are reset on each show, which gives the automatic continue a full wait and one new
    // chance to fire.
    continueTimer = 0;
    continued = false;
}

void MPPCAfterAction::UpdateBackButton()
{
    if (HvComponent* back = FindComponent("BACK")) back->SetFlag(kEnabled, BackAllowed());
}

void MPPCAfterAction::ColourTabs()
{
    const OrlGameInfo* s = Settings();
    // The tabs are reached by position from TAB1, so the four must be consecutive children.
    const int32_t first = IndexOfComponent(HvWString("TAB1"));
    if (first < 0) return;
    for (int32_t i = 1; i <= kTabs; ++i) {
        HvComponent* tab = GetComponentAt(first + i - 1);
        // platoonCompanies is indexed from 1 here, like the tabs. Without settings every tab
        // counts as having no company.
        const uint32_t company = s ? s->platoonCompanies[size_t(i)] : 5;
        // A platoon without a company (5) has no colour of its own: the tab
        // keeps the layout's.
        if (!tab || company < 1 || company > 4) continue;
        // Companies 1 to 4 give colour ids 17 to 20.
        const uint32_t k = 16 + company;
        for (size_t c = 0; c < std::min<size_t>(tab->colourIds.size(), 5); ++c) tab->colourIds[c] = k;
        // A text tab also has a colour id for each state. All four are set before UpdateTextColor
        // is called, so no state keeps an old colour.
        if (auto* text = dynamic_cast<HvTextComponent*>(tab)) {
            for (uint32_t st : {kNormal, kHighlight, kDisabled, kPressedState}) text->stateColourIds[st] = k;
            text->UpdateTextColor();
        }
    }
    // Selects the first tab. HandleGameMessage answers a tab click by setting currentTab and
    // refilling the table.
    SendClick(GetComponentAt(first));
}

HvWString MPPCAfterAction::PercentText(float value) { return HvWString::FromFloat(value, 2, 1); }

// 3 hits in 4 shots give 75, while 5 hits in 4 shots would give 125 and are capped at 100. The
// hits become a float before the multiplication, so a large count cannot overflow an integer.
float MPPCAfterAction::Percent(int32_t hits, int32_t shots)
{
    if (shots < 1) return 0.0f;
    return std::min(float(hits) * 100.0f / float(shots), 100.0f);
}

// Chooses an outcome text and a music track by game type, then writes prefix, outcome and tail as
// one line. Types 3 and 4 go by the winning company, type 2 by the mission result.
void MPPCAfterAction::WinStatus()
{
    HvComponent* elapsed = statusBox_ ? statusBox_->FindComponent("ELAPSEDTIME") : nullptr;
    ScreenText::Set(elapsed, AaJoin(kElapsedPrefix, SPAfterAction::FormatTime(facts.elapsed)));
    // This stands when no branch below applies, for instance in type 3 without a winner. The track
    // then stays null and the shell music plays.
    uint32_t outcome = kOutcomeNone;
    HvWString tail;
    const char* track = nullptr;
    const int32_t w = facts.winner;
    const MPAfterActionTeam* winner = w >= 0 && size_t(w) < facts.teams.size() ? &facts.teams[size_t(w)] : nullptr;
    if (facts.gameType == 3 && w >= 0) {
        if (facts.localInWinner) {
            outcome = 0x026001B4u;
            track = SPAfterAction::kVictoryTrack;
        } else {
            outcome = 0x026001B3u;
            // Only this outcome has a tail: the winner's name follows the text.
            if (winner) tail = MultiText::Wide(winner->name.CStr() ? winner->name.CStr() : "");
            // An observer reads the same line as the losers but hears the shell music, since no
            // track is set.
            if (!facts.observer) track = SPAfterAction::kLossTrack;
        }
    } else if (facts.gameType == 2 && (facts.result == 1 || facts.result == 2)) {
        // Result 1 is the victory and 2 the loss. Other results do not enter this branch and keep
        // kOutcomeNone.
        outcome = facts.result == 1 ? 0x026001B6u : 0x026001B7u;
        track = facts.result == 1 ? SPAfterAction::kVictoryTrack : SPAfterAction::kLossTrack;
    } else if (facts.gameType == 4 && w >= 0) {
        // Unlike type 3, an observer is never given the victory here, even when counted among the
        // winner's players.
        if (facts.localInWinner && !facts.observer) {
            outcome = 0x026001B8u;
            track = SPAfterAction::kVictoryTrack;
        } else {
            const int32_t code = winner ? winner->result : 0;
            // Codes 1 to 4 select 0x026001B9 to 0x026001BC, and others fall to 0x026001BD.
            // WinningCode returns 0 or 1, so its winners lead to 0x026001BD or 0x026001B9.
            outcome = code >= 1 && code <= 4 ? 0x026001B8u + uint32_t(code) : 0x026001BDu;
            if (!facts.observer) track = SPAfterAction::kLossTrack;
        }
    }
    OrlScreenServices& services = OrlScreenServices::Get();
    if (track) services.PlayMusic(track, 0, true);
    else services.PlayShellMusic();
    HvWString line = MultiText::Text(kOutcomePrefix);
    line += MultiText::Text(outcome);
    line += tail;
    ScreenText::Set(statusBox_ ? statusBox_->FindComponent("WINSTATUS") : nullptr, line);
}

// Writes the table for currentTab and then the totals. Type 3 gives each team one row, shown
// through its first member; other types list the soldiers of the tab's platoon.
void MPPCAfterAction::FillSoldierTable()
{
    // FillRow adds to the first three, so they must start from zero or each tab click would count
    // the soldiers again.
    totalHits = totalKills = totalShots = teamScore = 0;
    int32_t rows = 0;
    if (facts.gameType == 3) {
        // A tab covers nine teams: tab 1 starts at index 0 and tab 2 at index 9. The max keeps tab
        // 0 from producing a huge unsigned offset.
        const size_t skip = size_t(std::max(currentTab - 1, 0)) * size_t(kRows);
        for (size_t t = skip; t < facts.teams.size() && rows < kRows; ++t) {
            if (!facts.teams[t].hasFireTeam) continue;
            FillRow(facts.teams[t].firstMember, rows);
            ++rows;
        }
        // FillRow has added the first members' own figures, which are not team totals, so they are
        // dropped and the totals line shows zeros.
        totalHits = totalKills = totalShots = 0;
    } else {
        for (const std::vector<int32_t>& team : TabFireTeams(currentTab))
            for (int32_t id : team) {
                // This leaves the inner loop only, but a later team stops at its first member as
                // well. With three teams of four, the rows hold all of Alpha and Bravo and one
                // soldier of Charlie.
                if (rows >= kRows) break;
                FillRow(id, rows);
                ++rows;
            }
    }
    // Blanks the rows a fuller tab may have filled before.
    for (int32_t r = rows; r < kRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) ScreenText::Set(Cell(c, r), HvWString());
    ScreenText::Set(totals_[0], AaJoin(kTotalsFirst, AaNum(totalKills)));
    ScreenText::Set(totals_[1], AaJoin(kTotalsFirst + 1, AaNum(totalShots)));
    ScreenText::Set(totals_[2], AaJoin(kTotalsFirst + 2, AaNum(totalHits)));
    // The rate comes from the sums and is not an average of the rows: 1 of 1 and 1 of 9 make 2 of
    // 10, so 20 percent.
    ScreenText::Set(totals_[3], AaJoin(kTotalsFirst + 3, PercentText(Percent(totalHits, totalShots))));
    // Only type 4 has a score total. Elsewhere the empty text clears the control.
    HvWString score;
    if (facts.gameType == 4)
        score = AaJoin(kTotalsFirst + 4, teamScore >= kAaScoreLimit ? MultiText::Text(kScoreShown) : AaNum(teamScore));
    ScreenText::Set(totals_[4], score);
}

// Writes one soldier's row and adds the figures to the running totals, so it should run once for
// each soldier between two resets in FillSoldierTable.
void MPPCAfterAction::FillRow(int32_t objectId, int32_t row)
{
    AfterActionServices& aa = AfterActionServices::Get();
    AfterActionSoldier s;
    if (!aa.FindSoldier(objectId, s)) return;
    int32_t extraDeath = 0;
    if (s.hasActor) {
        ScreenText::Set(Cell(kName, row), s.objectName);
        // Dead is tested first, so a soldier who is both dead and incapacitated shows as killed.
        ScreenText::Set(Cell(kStatus, row), MultiText::Text(s.dead ? kKilled : s.incapacitated ? kWounded : kFit));
        // A soldier dead at the end counts as one more death than the stored count: 2 stored
        // deaths and a dead actor show 3.
        if (s.dead) extraDeath = 1;
    }
    ShooterData g, e;
    aa.GetMissionStats(objectId, g, e);
    ScreenText::Set(Cell(kHitBy, row), aa.GetHitBy(objectId));
    // Kills and friendly kills are summed over both records, while shots, hits and the rate come
    // from the first alone.
    ScreenText::Set(Cell(kKills, row), AaNum(int32_t(g.kills) + e.kills));
    ScreenText::Set(Cell(kShots, row), AaNum(g.shots));
    ScreenText::Set(Cell(kHits, row), AaNum(g.hits));
    ScreenText::Set(Cell(kPercent, row), PercentText(Percent(g.hits, g.shots)));
    ScreenText::Set(Cell(kFriend, row), AaNum(int32_t(g.friendlyKills) + e.friendlyKills));
    ScreenText::Set(Cell(kDeaths, row), AaNum(int64_t(s.deathCount) + extraDeath));
    // Assigned and not added, because the value already covers the whole company. The type 4 total
    // shows what the last row left here.
    teamScore = TeamScore(objectId);
    ScreenText::Set(Cell(kScore, row), facts.gameType == 3 ? teamScore >= kAaScoreLimit ? MultiText::Text(kScoreShown)
                                                                                       : AaNum(teamScore)
                                                           : HvWString("-"));
    totalKills += int32_t(g.kills) + e.kills;
    totalHits += g.hits;
    totalShots += g.shots;
}

// The status and score columns share their space with the hit-by column, so one group is hidden
// whenever the other is shown, headings and cells alike.
void MPPCAfterAction::ShowHitByView(bool hitBy)
{
    if (soldierBox_)
        for (const char* name : {"STATUS", "SCORE", "STATUS_LINE1", "STATUS_LINE2", "HITBYTEXT"})
            if (HvComponent* c = soldierBox_->FindComponent(name))
                c->SetVisible(std::string(name) == "HITBYTEXT" ? hitBy : !hitBy);
    for (int32_t r = 0; r < kRows; ++r) {
        if (HvComponent* c = Cell(kStatus, r)) c->SetVisible(!hitBy);
        if (HvComponent* c = Cell(kScore, r)) c->SetVisible(!hitBy);
        if (HvComponent* c = Cell(kHitBy, r)) c->SetVisible(hitBy);
    }
    if (auto* button = dynamic_cast<HvTextComponent*>(FindComponent("HITBY")))
        button->label = MultiText::Text(hitBy ? kHitByOn : kHitByOff);
}

void MPPCAfterAction::RunTimer(float seconds)
{
    // Time is counted on every peer, but only the server gets past the test below.
    continueTimer += seconds;
    const OrlGameInfo* s = Settings();
    // A game whose host never chose an after-action time (0, as a new game's
    // settings start) would leave this page in its first frame, before
    // anyone sees it or can press CONTINUE: it waits the server set-up's
    // shortest choice instead.
    const float wait = s && s->afterActionTime > 0.0f ? s->afterActionTime : kShortestAfterActionTime;
    if (continued || !s || !IsServer() || wait > continueTimer) return;
    // Set before posting, so later frames cannot queue a second continue while this one is
    // waiting.
    continued = true;
    continueTimer = 0;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        // The message comes back through OnMessage, which calls Accept, so the change of screen is
        // not made directly from Render's timer step.
        HvGameMessage* m = HvGameMessage::Create(kMsgAutoContinue);
        m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
        router->Enqueue(m);
        m->Release();
    }
}

void MPPCAfterAction::Render()
{
    HvScreen::Render();
    const HvClock* clock = HvClock::Existing();
    // Without a clock no time passes and the page waits for CONTINUE.
    if (clock) RunTimer(clock->realFrameTime);
}

// Consumes the message: it is released here even without a router, so a caller must not use it
// afterwards. Null is accepted, which lets callers pass the result of Create directly. A relation
// other than 3 is treated as 1.
void MPPCAfterAction::PostServer(HvGameMessage* m, uint8_t relation)
{
    if (!m) return;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (relation == 3) m->SetRecipientsRelation3(1);
    else m->SetRecipientsRelation1(1);
    if (router) router->PostIfLocalRole(1, m, false);
    m->Release();
}

// Leaves the page for the lobby. The server first sends its notices, each peer running this
// updates its own state and shares it, and the server then sends the script settings, set-up time
// and screen change.
void MPPCAfterAction::Accept()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    // Both roles are read once at the start, so the whole sequence acts on one answer even if a
    // step below changes the state.
    const bool join = state && state->HasFlags(0x20);
    const bool server = IsServer();
    if (server) {
        if (HvGameMessage* m = HvGameMessage::Create(122)) {
            m->AddParam(HvBool::Create(false));
            PostServer(m, 1);
        }
        PostServer(HvGameMessage::Create(183), 1);
    }
    const uint32_t word = OrlScreenServices::Get().GetState();
    if (HvGameMessage* m = HvGameMessage::Create(37)) {
        // Keeps bits 16 to 23 and 0 to 7, sets the top byte to 3 and the byte at bits 8 to 15 to
        // 0x10. For example, 0x06021F05 becomes 0x03021005.
        m->AddParam(HvULong::Create((word & 0x00FF00FFu) | 0x03000000u | 0x1000u));
        PostToLocal(m);
    }
    AfterActionServices::Get().ShareState();
    if (server) {
        if (HvGameMessage* m = HvGameMessage::Create(305)) {
            m->AddParam(HvChar::Create(static_cast<int8_t>(HvGameMessage::LocalPlayer())));
            PostServer(m, 1);
        }
        if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->PostScriptSettings(true);
        const OrlGameInfo* s = Settings();
        if (HvGameMessage* m = HvGameMessage::Create(263)) {
            m->AddParam(HvFloat::Create(s ? s->setupTime : 0.0f));
            PostServer(m, 1);
        }
        PostServer(HvGameMessage::Create(304), 1);
        if (HvGameMessage* m = HvGameMessage::Create(181)) {
            m->AddParam(HvUIStr::Create(name));
            m->AddParam(HvUIStr::Create(HvWString("MULTI_PREGAME")));
            m->AddParam(HvBool::Create(true));
            // The only message here sent with relation 3; the others use relation 1.
            PostServer(m, 3);
        }
    }
    OpenScreen(join ? "CLIENT_JOIN" : "MULTI_PREGAME", true);
}

void MPPCAfterAction::Back()
{
    if (HvGameMessage* m = HvGameMessage::Create(122)) {
        m->AddParam(HvBool::Create(false));
        PostServer(m, 1);
    }
    if (HvGameMessage* m = HvGameMessage::Create(37)) {
        // Replaces the whole state word, where Accept carries two of its bytes over.
        m->AddParam(HvULong::Create(0x03010000u));
        PostToLocal(m);
    }
    CloseAllScreens();
    PostToLocal(HvGameMessage::Create(157));
}

std::string MPPCAfterAction::ReplayFolder() const { return AfterActionServices::Get().GetReplayFolder(); }

// Renames the current journal file to the typed name inside the replay folder. The name is read
// from the edit dialog on each call, so the second round after an overwrite question uses the same
// text. An empty name ends the call without a message.
void MPPCAfterAction::SaveReplay()
{
    auto* dialog = dynamic_cast<HvContainer*>(Root("DIALOG_EDIT_LCD"));
    auto* edit = dialog ? dynamic_cast<HvTextBox*>(dialog->FindComponent("EDIT")) : nullptr;
    const std::string name = SPAfterAction::ReplayFileName(edit ? edit->GetText() : HvWString());
    if (name.empty()) return;
    AfterActionServices& aa = AfterActionServices::Get();
    const std::string folder = ReplayFolder();
    const HvString current = aa.GetJournalFileName();
    const int error =
        SPAfterAction::MoveNoReplace(folder + "/" + (current.CStr() ? current.CStr() : ""), folder + "/" + name);
    if (error == 0) {
        // The journal file has moved, so there is nothing left under its old name to save again.
        if (save_) save_->SetFlag(kEnabled, false);
        return;
    }
    uint32_t text = 0;
    const char* target = "DIALOG_INFO_LCD";
    // These errors are taken as the name being in use. The next YES then removes that file and
    // calls SaveReplay again.
    if (error == EACCES || error == EEXIST || error == ENOTEMPTY) {
        text = SPAfterAction::kTextOverwrite;
        target = "DIALOG_YESNO_LCD";
        overwritePending = 1;
    } else if (error == ENOENT) {
        text = SPAfterAction::kTextNoReplay;
    } else if (error == EINVAL) {
        text = SPAfterAction::kTextInvalidName;
    } else {
        // Other errors end the attempt without a dialog.
        return;
    }
    if (auto* d = dynamic_cast<HvDialog*>(Root(target))) d->SetTexts(MultiText::Text(text), HvWString(), HvWString());
    OpenScreen(target, true);
}

void MPPCAfterAction::OnMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgMissionEnd: {
        // The page posts the stop notice to itself, and it comes back in the case below, where
        // saving is allowed.
        if (AfterActionServices::Get().IsJournalRecording()) PostToLocal(HvGameMessage::Create(kMsgJournalStopped));
        break;
    }
    case kMsgJournalStopped:
        // Looks at bits 16 to 23 of the state word: 0x03010000 has 1 there and leaves saving off,
        // 0x03020000 allows it.
        if (((OrlScreenServices::Get().GetState() >> 16) & 0xFF) != 1) saveAllowed = 1;
        break;
    case kMsgUser:
    case kMsgUserTag: {
        const HvObject* p = message->GetParam(1);
        if (p && uint8_t(p->AsChar()) == 5) UpdateBackButton();
        break;
    }
    case kMsgAutoContinue:
        // The server test was made in RunTimer before the message was queued.
        Accept();
        continueTimer = 0;
        break;
    default: break;
    }
}

void MPPCAfterAction::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    if (message->GetId() != kMsgClicked) {
        HvScreen::HandleGameMessage(message);
        return;
    }
    HvComponent* child = ClickedComponent(message);
    const HvWString n = ClickedName(message);
    const auto is = [&](const char* s) { return n == HvWString(s); };
    if (is("QUIT")) {
        Back();
    } else if (is("BACK")) {
        if (OrlStateMgr* state = OrlStateMgr::Existing())
            state->SetLaunchPending(!state->IsLaunchPending() && IsServer());
    } else if (is("CONTINUE")) {
        if (IsServer()) Accept();
    } else if (is("SAVE")) {
        if (auto* d = dynamic_cast<HvEditDialog*>(Root("DIALOG_EDIT_LCD"))) {
            d->SetTexts(MultiText::Text(kReplayName), HvWString(), HvWString());
            d->SetEditMaxLength(int32_t(SPAfterAction::kReplayNameMax));
        }
        OpenScreen("DIALOG_EDIT_LCD", true);
    } else if (is("HITBY")) {
        // The STATUS heading tells which view is on: if it is visible, the hit-by view comes next,
        // and the other way round.
        if (HvComponent* status = soldierBox_ ? soldierBox_->FindComponent("STATUS") : nullptr)
            ShowHitByView(status->IsVisible());
    } else if (is("NO")) {
        overwritePending = 0;
    } else if (is("YES")) {
        // YES answers two dialogs. With overwritePending set it confirms the replacement,
        // otherwise it confirms the typed name, and both go on to SaveReplay.
        if (overwritePending) {
            // The player said replace: the old replay of that name goes first.
            overwritePending = 0;
            auto* dialog = dynamic_cast<HvContainer*>(Root("DIALOG_EDIT_LCD"));
            const std::string name = SPAfterAction::ReplayFileName(
                ScreenText::Get(dialog ? dialog->FindComponent("EDIT") : nullptr));
            if (!name.empty()) std::remove((ReplayFolder() + "/" + name).c_str());
        }
        SaveReplay();
    } else if (n.StartsWith(u"TAB")) {
        // The index is unsigned, so it is capped before the cast and cannot turn negative.
        if (child) currentTab = int32_t(std::min<uint32_t>(child->frameIndex, 1000));
        FillSoldierTable();
    } else {
        HvScreen::HandleGameMessage(message);
    }
}
