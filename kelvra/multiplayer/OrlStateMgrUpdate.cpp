// The state manager's multiplayer update: launch countdown, status, host time
// and the vote to kick.
#include <cstdio>
#include <string>

#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"

namespace {

constexpr uint16_t kMsgNotice = 90;
constexpr uint16_t kMsgStateChangeRequest = 94;
constexpr uint16_t kMsgLaunchClient = 73;
constexpr uint16_t kMsgLocalGameInfo = 231;
constexpr uint16_t kMsgSetupRemaining = 239;
constexpr uint16_t kMsgSetupTime = 263;
constexpr uint16_t kMsgInfoChanged = 280;
constexpr uint16_t kMsgReadyRequest = 292;
constexpr uint16_t kMsgReady = 293;
constexpr uint16_t kMsgLaunchHost = 297;
constexpr uint16_t kMsgKick = 307;
constexpr uint16_t kMsgKickVoteEnd = 311;
constexpr uint16_t kMsgCountdown = 319;
constexpr uint16_t kMsgLaunchPending = 382;

constexpr uint32_t kTextCountdown = 0x260020Du;
constexpr uint32_t kTextLaunch = 0x260020Eu;
constexpr uint32_t kTextCountdownStopped = 0x260020Fu;
constexpr uint32_t kTextKickExpired = 0x260020Cu;
constexpr uint32_t kTextKickDecided = 0x26001D7u;
constexpr uint32_t kTextKickOpen = 0x26001D8u;
constexpr uint32_t kTextKickPlayer = 0x26001D9u;
constexpr uint32_t kTextKickEligible = 0x26001DAu;
constexpr uint32_t kTextKickYes = 0x26001DBu;
constexpr uint32_t kTextKickNo = 0x26001DCu;
constexpr uint32_t kTextKickOther = 0x26001DDu;

constexpr int16_t kCountdownSeconds = 5;
constexpr float kKickVoteTally = 15.0f;
constexpr float kKickVoteLimit = 60.0f;
// Setup time counts as over with 6.1 seconds or less left, which leaves room for the roughly five
// seconds that TickLaunchCountdown takes.
constexpr float kSetupTimeMargin = 6.1f;
// Flag 0x20 of the start flags: a dedicated server, whose own slot plays not.
constexpr uint32_t kFlagDedicated = 0x20;

HvGameRulesMgr* Rules() { return HvGameRulesMgr::Existing(); }
// Falls back to player 0 without a rules manager, in step with Members, whose fallback mask 1 is
// the bit of player 0.
uint8_t ServerPlayer() { return Rules() ? Rules()->GetGroupPlayer(1) : 0; }

const HvClock* Clock() { return HvClock::Existing(); }
// The countdown, the periodic pass and the kick vote are timed by real time, the host time by game
// time. Without a clock the helpers give 0.
float UpdateTime() { return Clock() ? Clock()->realTime : 0.0f; }
float GameTime() { return Clock() ? Clock()->gameTime : 0.0f; }
float Milliseconds() { return Clock() ? static_cast<float>(Clock()->nowMs) : 0.0f; }

uint64_t Members(uint8_t group, uint8_t relation)
{
    return Rules() ? Rules()->GetPlayerMask(group, relation) : 1;
}

// Posts to a recipient set through PostIfLocalRole(group), then releases.
void PostTo(HvGameMessage* m, uint64_t recipients, uint8_t group = 1)
{
    m->SetRecipients(recipients);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(group, m, false);
    m->Release();
}

void PostToMembers(HvGameMessage* m) { PostTo(m, Members(1, HvGameRulesMgr::kRelationMembers)); }

HvWString Localised(uint32_t id)
{
    const HvStrMgr* strings = HvStrMgr::Get();
    return strings ? strings->GetText(id) : HvWString();
}

std::string Hex(uint32_t v)
{
    // Eleven characters hold the prefix, eight digits and the closing zero.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

HvWString Number(int32_t n) { return HvWString(std::to_string(n).c_str()); }

void PostNotice(const HvWString& text)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgNotice);
    m->AddParam(HvChar::Create(static_cast<int8_t>(ServerPlayer())));
    m->AddParam(HvChar::Create(int8_t{0}));
    m->AddParam(HvUIStr::Create(text));
    m->AddParam(HvChar::Create(int8_t{0}));
    PostToMembers(m);
}

void PostBool(uint16_t id, bool b)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvBool::Create(b));
    PostToMembers(m);
}

void PostUnready(int8_t player)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgReady);
    m->AddParam(HvChar::Create(player));
    m->AddParam(HvBool::Create(false));
    PostToMembers(m);
}

// Every player record of slots 0 to the last active one.
template <class F>
void ForEachPlayer(F&& f)
{
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    // Slots whose record is not an OrlPlayerInfo are skipped, and without a network manager the
    // callback does not run.
    for (int32_t i = 0; net && i <= net->GetHighestUserIndex(); ++i)
        if (auto* record = dynamic_cast<OrlPlayerInfo*>(net->GetUserInfo(i))) f(i, *record);
}

} // namespace

void OrlStateMgr::Update()
{
    HvGameStateMgr::Update();
    if (IsLevel2_2or3()) UpdateMultiplayer();
    TickSessionDigest();
}

// A zero lastPeriodic_ makes UpdateMultiplayer run PeriodicPass on its next full run instead of
// waiting out the second.
void OrlStateMgr::Reset(bool arg)
{
    HvGameStateMgr::Reset(arg);
    lastPeriodic_ = 0.0f;
}

bool OrlStateMgr::IsCountdownActive() const
{
    const OrlGameInfo* info = GetGameInfo();
    return info && info->countdownActive;
}

// The pending message goes out only when switching on. Switching off just clears the flag and, if
// a countdown is active, asks for its end.
void OrlStateMgr::SetLaunchPending(bool on)
{
    if (on) PostToMembers(HvGameMessage::Create(kMsgLaunchPending));
    launchPending_ = on;
    SetCountdown(on);
}

// Posts only when the wanted state differs from the current one, so UpdateMultiplayer can call it
// on each run. The flag itself is set in HandleCountdown, not here.
void OrlStateMgr::SetCountdown(bool on)
{
    if (on != IsCountdownActive()) PostBool(kMsgCountdown, on);
}

bool OrlStateMgr::IsSetupTimeOver() const
{
    const OrlGameInfo* info = GetGameInfo();
    return info && info->autoStart && info->remainingSetupTime - kSetupTimeMargin <= 0.0f;
}

// Compares ready records with active users, less one on a dedicated server: with four active slots
// there, three must be ready. The test for more than zero keeps a server without ready players
// from launching.
bool OrlStateMgr::AreAllPlayersReady() const
{
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    int32_t n = 0;
    for (int32_t i = 0; net && i <= net->GetHighestUserIndex(); ++i)
        if (net->IsUserActive(i)) ++n;
    if (HasFlags(kFlagDedicated)) --n;
    int32_t ready = 0;
    ForEachPlayer([&](int32_t, OrlPlayerInfo& r) { ready += r.ready ? 1 : 0; });
    return ready > 0 && ready == n;
}

// Returns true once, when the launch is due. From HandleCountdown's 5, the first call shows 5 at
// once, the next four show 4, 3, 2 and 1 a second apart, and a second after the 1 the launch
// notice goes out: about five seconds in all.
bool OrlStateMgr::TickLaunchCountdown()
{
    const float now = UpdateTime();
    const float elapsed = now - lastTickTime_;
    // The pending first tick skips the one-second wait, since lastTickTime_ may still hold the
    // time of an earlier countdown.
    if ((countdownRemaining_ > 0 && elapsed >= 1.0f) || firstTickPending_) {
        HvWString text = Localised(kTextCountdown);
        text += Number(countdownRemaining_);
        --countdownRemaining_;
        lastTickTime_ = now;
        firstTickPending_ = false;
        PostNotice(text);
        return false;
    }
    if (countdownRemaining_ == 0 && elapsed >= 1.0f) {
        // Cleared here directly, so that UpdateMultiplayer does not tick again before the posted
        // countdown message has been handled.
        if (OrlGameInfo* info = GetGameInfo()) info->countdownActive = 0;
        PostNotice(Localised(kTextLaunch));
        return true;
    }
    return false;
}

// Cancels the countdown and deals with what started it. Reason 1 sends the full setup time again;
// reason 2 withdraws the ready marks, which would otherwise satisfy AreAllPlayersReady on the next
// update. Reason 3 needs the cancel alone.
void OrlStateMgr::AbortLaunch(int32_t reason)
{
    PostBool(kMsgCountdown, false);
    if (reason == 1) {
        HvGameMessage* m = HvGameMessage::Create(kMsgSetupTime);
        const OrlGameInfo* info = GetGameInfo();
        m->AddParam(HvFloat::Create(info ? info->setupTime : 0.0f));
        PostToMembers(m);
    } else if (reason == 2) {
        ForEachPlayer([](int32_t, OrlPlayerInfo& r) { PostUnready(r.systemID); });
    }
}

void OrlStateMgr::RequestLaunch()
{
    HvGameMessage* m = HvGameMessage::Create(kMsgStateChangeRequest);
    // Only the level 2 byte is taken from the current state, so the request stays within the same
    // kind of session: level 2 of 2 gives 0x04021A00, and 3 gives 0x04031A00.
    const uint32_t state = 0x04001A00u | (uint32_t{Level2(GetCurrentState())} << 16);
    m->AddParam(HvInt::Create(1));
    m->AddParam(HvInt::Create(1));
    m->AddParam(HvULong::Create(state));
    m->AddParam(HvFloat::Create(60.0f));
    m->AddParam(HvBool::Create(true));
    PostTo(m, Members(1, HvGameRulesMgr::kRelationLocal));
}

// Drives two launch paths: the host's, while it is in level 3 state 3, and otherwise that of a
// peer with a pending launch. Both raise the countdown through SetCountdown, tick it here and end
// in RequestLaunch. The periodic pass and the change message follow on either path.
void OrlStateMgr::UpdateMultiplayer()
{
    OrlGameInfo* info = GetGameInfo();
    if (!info) return;
    RunCommandLineSession();
    // The reason lives for one call only and is worked out afresh each time; 3 means that neither
    // the setup time nor the ready players call for a launch.
    int32_t reason = 3;
    const bool hosting = IsLevel2_2();
    if (hosting && IsLevel3_3()) {
        // An open kick vote holds back the start of a countdown here and its ticking below.
        if (!launching_ && !info->voteToKickActive) {
            reason = IsSetupTimeOver() ? 1 : AreAllPlayersReady() ? 2 : 3;
            if (reason != 3) SetCountdown(true);
        }
        // TickLaunchCountdown changes the counters and posts notices, so it stands last and runs
        // only when the other conditions hold.
        if (info->countdownActive && !info->voteToKickActive && TickLaunchCountdown()) {
            OrlRulesMgr* rules = OrlRulesMgr::Existing();
            if (rules && !rules->HasNonObserverUser()) {
                AbortLaunch(reason);
            } else {
                // Must be set before the countdown is switched off: HandleCountdown takes an off
                // message without launching_ for an abort, and would withdraw the ready mark and
                // announce that the countdown stopped.
                launching_ = true;
                PostBool(kMsgCountdown, false);
                if (info->serverSemaphore != OrlGameSettings::kNoPlayer && rules)
                    rules->ReleaseServerAccess(info->serverSemaphore, 5);
                PostToMembers(HvGameMessage::Create(kMsgLaunchHost));
                RequestLaunch();
            }
        }
    } else if (launchPending_) {
        // A player in this mask calls the pending launch off, even with the countdown already
        // running.
        if (Rules() && Rules()->GetOthersMask(5) != 0) {
            SetLaunchPending(false);
        } else {
            if (!launching_) SetCountdown(true);
            if (info->countdownActive && TickLaunchCountdown()) {
                launching_ = true;
                PostBool(kMsgLaunchClient, false);
                RequestLaunch();
                launchPending_ = false;
            }
        }
    }
    // The zero test gives an immediate pass at the start and after Reset; from then on a pass
    // comes at most about once a second.
    if (UpdateTime() - lastPeriodic_ >= 1.0f || lastPeriodic_ == 0.0f) PeriodicPass();
    // Changes gathered since the last run share one message to the local player, however many
    // there were.
    if (changed_) {
        HvGameMessage* m = HvGameMessage::Create(kMsgInfoChanged);
        m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
        m->Release();
        changed_ = false;
    }
}

// Rebuilds what the session shows of itself: players, play phase, host time, remaining setup time
// and the vote. It uses the game info unchecked, so it may only be called after
// UpdateMultiplayer's null test.
void OrlStateMgr::PeriodicPass()
{
    OrlGameInfo* info = GetGameInfo();
    HvGameRulesMgr* rules = Rules();
    auto* orlRules = OrlRulesMgr::Existing();
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    // The list is built anew on each pass, so players who have left drop out without a removal
    // step.
    info->ClearPlayers();
    for (int32_t i = 0; net && i <= net->GetHighestUserIndex(); ++i) {
        auto* record = dynamic_cast<OrlPlayerInfo*>(net->GetUserInfo(i));
        if (!record || !net->IsUserActive(i)) continue;
        const int32_t team = record->teams[0];
        // A player without a team, or with a team number past the platoon table, is listed with 0
        // instead of reading outside the array.
        const uint32_t value = team >= 0 && team < static_cast<int32_t>(OrlGameSettings::kPlatoons)
                                   ? info->platoonCompanies[static_cast<size_t>(team)]
                                   : 0;
        const uint8_t flag = orlRules && orlRules->IsPlayerInMaskA(static_cast<uint8_t>(record->systemID)) ? 1 : 0;
        info->AddPlayer(record->username, value, flag);
    }
    const uint8_t local = HvGameMessage::LocalPlayer();
    const uint64_t others5 = rules ? rules->GetOthersMask(5) : 0;
    // The bound on the player number comes before the shift, because shifting a 64-bit mask by 64
    // or more is undefined. A number out of range counts as not in the mask.
    if (!(local < 64 && (others5 >> local & 1))) {
        const uint8_t phase = GetCurrentLevel3();
        // Phases 4, 5 and 6 share the value 4 and the rest give 3, so a move from phase 3 to 4 is
        // announced while one from 4 to 5 is not.
        const uint32_t v = phase == 4 || phase == 5 || phase == 6 ? 4 : 3;
        if (v != info->playPhase) {
            HvGameMessage* m = HvGameMessage::Create(kMsgLocalGameInfo);
            m->AddParam(HvUInt::Create(0x10u));
            m->AddParam(HvInt::Create(static_cast<int32_t>(v)));
            PostTo(m, rules ? rules->GetPlayerMask(5, HvGameRulesMgr::kRelationOthers) : 0, 5);
        }
        info->playPhase = v;
    }
    // The host's own game time counts only in level 3 state 6 and is 0 before and after. Elsewhere
    // the time is carried forward from the last receipt: 100 received at local time 40 reads 103
    // at local time 43. In state 6 a peer's value is left as it stands.
    if (IsLevel2_2())
        info->hostTime = IsLevel3_6() ? GameTime() : 0.0f;
    else if (!IsLevel3_6())
        info->hostTime = GameTime() - hostInfoReceiptTime_ + hostTimeAtReceipt_;
    const bool server = !rules || rules->IsServer();
    if (info->autoStart && server && IsLevel3_3()) {
        // The clock is in milliseconds and the setup time in seconds: 120 seconds of setup, 30000
        // ms after the start, leaves 90. The result may fall below zero, which IsSetupTimeOver
        // also takes as over.
        const float remaining = info->setupTime - (Milliseconds() - setupStartTime_) * 0.001f;
        HvGameMessage* m = HvGameMessage::Create(kMsgSetupRemaining);
        m->AddParam(HvFloat::Create(remaining));
        PostToMembers(m);
    }
    if (server && info->voteToKickActive) EvaluateKickVote();
    lastPeriodic_ = UpdateTime();
}

// Acts only on the server and only on the server player's own message. On and off both refill the
// counter, so a later start begins from 5 again.
void OrlStateMgr::HandleCountdown(HvGameMessage* m)
{
    HvGameRulesMgr* rules = Rules();
    const bool onServer = !rules || rules->IsLocalPlayerOfGroup(1);
    if (!onServer || m->GetSender() != ServerPlayer()) return;
    const HvObject* p = m->GetParam(0);
    const bool on = p && p->AsBool();
    countdownRequested_ = on;
    firstTickPending_ = on;
    countdownRemaining_ = kCountdownSeconds;
    if (OrlGameInfo* info = GetGameInfo()) info->countdownActive = on;
    // Past this point the message is an abort: the local player's ready mark is withdrawn and the
    // players are told. The switch-off that belongs to a launch under way stops here.
    if (on || launching_) return;
    launchPending_ = false;
    HvGameMessage* ready = HvGameMessage::Create(kMsgReadyRequest);
    ready->AddParam(HvChar::Create(static_cast<int8_t>(HvGameMessage::LocalPlayer())));
    ready->AddParam(HvBool::Create(false));
    ready->SetRecipients(Members(1, HvGameRulesMgr::kRelationLead));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(ready, false);
    ready->Release();
    PostNotice(Localised(kTextCountdownStopped));
}

// Gives the next launch a fresh start. Only players still marked ready cause a message.
void OrlStateMgr::HandleMissionLoaded(HvGameMessage*)
{
    countdownRequested_ = launching_ = launchPending_ = false;
    ForEachPlayer([](int32_t, OrlPlayerInfo& r) {
        if (r.ready) PostUnready(r.systemID);
    });
}

void OrlStateMgr::HandleInfoChanged(HvGameMessage*)
{
    // Only the question is asked; the answer is the screens' to act on.
    if (const HvGameRulesMgr* rules = Rules()) (void)rules->IsServer();
}

// Parameter 0 is the new state and parameter 1 the one before; the steps below compare their
// levels.
void OrlStateMgr::OnStateChanged(HvGameMessage* message)
{
    HvGameStateMgr::OnStateChanged(message);
    if (!message) return;
    const uint8_t kind = Level2(message->GetParamU32(0));
    const uint8_t before = Level2(message->GetParamU32(1));
    // A network game's states go to the log: the one account of how far a
    // peer came that a headless session leaves.
    if (kind == 2 || kind == 3 || before == 2 || before == 3)
        HvLog::Line("OrlStateMgr: state ", Hex(message->GetParamU32(0)), " after ", Hex(message->GetParamU32(1)));
    // The result is logged on leaving level 3 state 6 of a network session, whatever state
    // follows.
    if ((before == 2 || before == 3) && Level3(message->GetParamU32(1)) == 6 && Level3(message->GetParamU32(0)) != 6)
        LogSessionResult();
    OrlGameInfo* info = GetGameInfo();
    // Coming to single player from state 0 or a network session discards the session's settings
    // and takes those of the local options. A change within single player keeps the info.
    if (kind == 1 && (before == 0 || before == 2 || before == 3) && info) {
        info->Reset();
        if (const OrlOptions* options = GetOptions()) {
            info->iff = options->iffType;
            info->threatIndicator = options->threatIndicatorEnabled;
        }
        info->arcadeMode = 0;
        info->platoonCompanies = {5, 5, 5, 5, 5};
    }
    // Leaving the host state ends a launch in progress. A launching_ left set would keep
    // UpdateMultiplayer from starting a countdown in the next hosted session.
    if (before == 2 && kind != 2) {
        countdownRequested_ = launching_ = launchPending_ = false;
        if (info) info->countdownActive = 0;
    }
}

// Tallies every 15 seconds and ends the vote on a majority, after 60 seconds or when kickVoteOver_
// is set. An end on a pass that tallied goes through ConcludeKickVote; one between tallies takes
// the expired path, which kicks nobody and asks for the countdown again.
void OrlStateMgr::EvaluateKickVote()
{
    bool over = kickVoteOver_;
    bool tallied = false;
    const float now = UpdateTime();
    if (!over) {
        if (now - lastKickVoteEvaluation_ >= kKickVoteTally) {
            tallied = true;
            over = TallyKickVote();
            lastKickVoteEvaluation_ = now;
        }
        if (!over && now - kickVoteStart_ >= kKickVoteLimit) over = true;
    }
    if (over && tallied) {
        PostNotice(Localised(kTextKickDecided));
        ConcludeKickVote();
    } else if (over) {
        PostNotice(Localised(kTextKickExpired));
        kickVoteOver_ = false;
        PostToMembers(HvGameMessage::Create(kMsgKickVoteEnd));
        SetCountdown(true);
    } else if (tallied) {
        PostNotice(Localised(kTextKickOpen));
        ReportKickVote();
    }
}

// Needs more than half of the eligible players, not of the votes cast: with 6 or 7 eligible, half
// is 3 and four equal votes decide. At 3 to 3, or with nobody eligible, the vote stays open. The
// counts stay in tally_ for the two methods below.
bool OrlStateMgr::TallyKickVote()
{
    tally_ = KickTally{};
    ForEachPlayer([&](int32_t, OrlPlayerInfo& r) {
        if (!r.eligible) return;
        ++tally_.eligible;
        if (r.vote == OrlPlayerInfo::kVoteKick) ++tally_.yes;
        else if (r.vote == OrlPlayerInfo::kVoteKeep) ++tally_.no;
        else ++tally_.other;
    });
    const int32_t half = tally_.eligible / 2;
    if (tally_.yes > half) {
        tally_.passed = true;
        return true;
    }
    return tally_.no > half;
}

void OrlStateMgr::ReportKickVote()
{
    const OrlGameInfo* info = GetGameInfo();
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    const auto* record = info && net ? dynamic_cast<OrlPlayerInfo*>(net->FindUserInfo(info->voteToKickPlayer)) : nullptr;
    // Without a record for the named player there is no name to show, so neither notice is posted.
    if (!record) return;
    HvWString who = Localised(kTextKickPlayer);
    who += HvWString(record->username.CStr());
    who += Localised(kTextKickEligible);
    who += Number(tally_.eligible);
    PostNotice(who);
    HvWString counts = Localised(kTextKickYes);
    counts += Number(tally_.yes);
    counts += Localised(kTextKickNo);
    counts += Number(tally_.no);
    counts += Localised(kTextKickOther);
    counts += Number(tally_.other);
    PostNotice(counts);
}

// Uses the counts of the last tally, so TallyKickVote must have run before. The closing message
// goes out whether or not the kick passed.
void OrlStateMgr::ConcludeKickVote()
{
    ReportKickVote();
    const OrlGameInfo* info = GetGameInfo();
    if (tally_.passed && info) {
        HvGameMessage* kick = HvGameMessage::Create(kMsgKick);
        kick->AddParam(HvChar::Create(static_cast<int8_t>(info->voteToKickPlayer)));
        const uint8_t kicked = info->voteToKickPlayer;
        // The kick goes to the server and to the player concerned. A number of 64 or more adds no
        // bit, as the shift would be undefined.
        PostTo(kick, (uint64_t{1} << ServerPlayer()) | (kicked < 64 ? uint64_t{1} << kicked : 0));
    }
    PostToMembers(HvGameMessage::Create(kMsgKickVoteEnd));
}
