// The simulation manager's multiplayer mission start (97, 232, 376, 138), the
// soldier switching keys (25 to 28, 227 to 229), the sky, weather and kit
// hand-ons (380, 381, 448), departed players and observing (CanObserveAnyone,
// OnPlayerDeparted, RemoveAbsentPlayers), the chicken-run and human-effect
// switches (458, 39, 465), and the subject and observee look-ups.
//
// The state manager, the network manager's player records and the rules
// manager's organisation live above this library; they are reached through
// ISimSessionRules. Without one installed the manager plays a single-player
// game with no organisation: nothing to switch to, nobody departs.
//
// Senders: the switching keys are this peer's own input, so one that came
// from a peer (routed) is dropped; 138, 380, 381, 448 and 458 come from the
// server only; 465 from the object's owner or the server.
#include "sim/OrlSimulationMgr.h"

#include "data/ActorFile.h"
#include "data/OrlDataMgr.h"
#include "display/HvDisplayMgr.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/HvSceneInterface.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimSessionRules.h"
#include "sim/SimServerPost.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"

namespace {

constexpr uint16_t kMsgNetworkState = 97;
constexpr uint16_t kMsgStateRequest = 37;
constexpr uint16_t kMsgReplication = 73;
constexpr uint16_t kMsgFullState = 74;
constexpr uint16_t kMsgRunning = 171;
constexpr uint16_t kMsgStatus = 505;
constexpr uint16_t kMsgNotice = 90;
constexpr uint16_t kMsgSetupTime = 263;
constexpr uint16_t kMsgStartShown = 385;
constexpr uint16_t kMsgChickenRun = 458;
constexpr uint16_t kMsgRespawn = 337;
constexpr uint16_t kMsgControlRequest = 21;
constexpr uint16_t kMsgKillReport = 22;
constexpr uint16_t kMsgViewSubject = 24;
constexpr uint16_t kMsgObserve = 31;
constexpr uint16_t kMsgOutOfAction = 411;
constexpr uint8_t kGroup = 1;
constexpr uint8_t kMissionStateKind = 6;
// The absent-player scans run from 1 to 35 inclusive, so player 0 is not examined by them. The
// player masks are 64 bits wide, so a shift by 35 stays in range.
constexpr int32_t kLastPlayerIndex = 35;
// Names are compared whole, leading underscore included. A soldier whose team has another name is
// passed over by FindObservable.
const char* const kObservableTeams[] = {"_Alpha", "_Bravo", "_Charlie"};

// Asked afresh at each use and may be null. The two helpers below turn a null into false, so a
// true answer from IsNetworkGame or IsObserver also proves that rules are installed.
ISimSessionRules* Session() { return ISimSessionRules::Installed(); }
bool IsNetworkGame() { return Session() && Session()->IsNetworkGame(); }
bool IsObserver() { return Session() && Session()->IsObserver(); }
HvGameRulesMgr* Rules() { return HvGameRulesMgr::Existing(); }
// A game without a rules manager counts as its own server, so the server-only branches below also
// run there.
bool IsServer() { return !Rules() || Rules()->IsLocalPlayerOfGroup(kGroup); }
int8_t LocalPlayer() { return static_cast<int8_t>(HvGameMessage::LocalPlayer()); }
uint8_t ServerPlayer() { return Rules() ? Rules()->GetGroupPlayer(kGroup) : 0; }
uint64_t Mask(uint8_t relation) { return HvGameMessage::PlayerMask(kGroup, relation); }

// Takes over the caller's message. It is released here whether or not a router exists, so a caller
// must add its parameters first and not touch the message afterwards.
void PostTo(HvGameMessage* message, uint64_t recipients)
{
    message->SetRecipients(recipients);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(message, false);
    message->Release();
}

void PostToLocal(HvGameMessage* message)
{
    message->SetRecipient(LocalPlayer());
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(message, false);
    message->Release();
}

// The role-gated post for any relation 0 to 3.
void ServerPostTo(HvGameMessage* message, uint8_t relation)
{
    // The mask decides who receives the message; the local role in the group decides whether this
    // peer posts it at all. Handlers can therefore call this without testing IsServer first. The
    // message is released here as in PostTo.
    message->SetRecipients(Mask(relation));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kGroup, message, false);
    message->Release();
}

HvGameMessage* Make(uint16_t id) { return HvGameMessage::Create(id); }

// A parameter that is not there reads as false, so callers need no count check for an optional
// flag.
bool ParamBool(const HvGameMessage* m, int32_t n) { return m->GetParam(n) && m->GetParam(n)->AsBool(); }

SimHuman* HumanById(int32_t id)
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    return objects ? dynamic_cast<SimHuman*>(objects->GetGameObject(id)) : nullptr;
}

// Soldier switching's keys belong to this peer's player.
bool IsLocalInput(const HvGameMessage* message) { return message && !message->IsRouted(); }

// Returns nothing, which lets a void handler log and leave in one statement with "return
// Refused(...)".
void Refused(const HvGameMessage* message, const char* why)
{
    HvLog::Line("OrlSimulationMgr: message ", int32_t(message->GetId()), " from player ",
                int32_t(message->GetSender()), " ignored: ", why);
}

} // namespace

// ---- Subject and observee -------------------------------------------------

// Without the session rules (a single-player game) the subject and the
// observee are the ids the state manager recorded from the view subject (23)
// and the subject announcement (24) that follows it.
int32_t OrlSimulationMgr::GetSubjectId() const
{
    if (Session()) return Session()->GetSubjectObjectId();
    const HvGameStateMgr* states = HvGameStateMgr::Existing();
    return states ? states->GetTrackedObjectA() : -1;
}

int32_t OrlSimulationMgr::GetObserveeId() const
{
    if (Session()) return Session()->GetObserveeObjectId();
    const HvGameStateMgr* states = HvGameStateMgr::Existing();
    return states ? states->GetTrackedObjectB() : -1;
}

// Null covers three cases: no subject (-1), no object manager, and an id whose object is not an
// OrlSimController. Callers need a single null check, and a further dynamic_cast of the null
// simply stays null.
OrlSimController* OrlSimulationMgr::GetSimControllerOf()
{
    const int32_t id = GetSubjectId();
    return id == -1 || !mGameObjectMgr ? nullptr : dynamic_cast<OrlSimController*>(mGameObjectMgr->GetGameObject(id));
}

// The cast goes to the derived controller although the base type is returned, so an object of any
// other kind is reported as not found.
HvSimController* OrlSimulationMgr::FindSimObject(int32_t objectId)
{
    return objectId == -1 || !mGameObjectMgr ? nullptr
                                             : dynamic_cast<OrlSimController*>(mGameObjectMgr->GetGameObject(objectId));
}

bool OrlSimulationMgr::IsHumanObject(HvSimController* object)
{
    auto* controller = dynamic_cast<OrlSimController*>(object);
    return controller && controller->IsHuman();
}

// The tool view labels the objects that answer the marker query. No class
// gives a marker query of its own; the world flag is the one flag query of
// the interface that every object answers alike, from its own marker byte
// (the world object's first reserved byte), rather than a human's or a
// vehicle's state.
void OrlSimulationMgr::CollectObjectLabels(HvArray<ObjectLabel>& labels)
{
    // The list runs between two sentinel members, listHead_ and listTail_, which are not objects
    // themselves. The walk therefore starts after the head and stops at the address of the tail;
    // the null test ends it on a list that is not linked.
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
        IOrlSimController& object = *c;
        ObjectLabel label;
        label.name = object.GetName();
        label.position = *object.GetWorldPosition();
        label.room = c->room;
        label.marked = object.QueryWorldFlag();
        labels.Append(label);
    }
}

OrlSimController* OrlSimulationMgr::GetObserveeController()
{
    const int32_t id = GetObserveeId();
    return id == -1 || !mGameObjectMgr ? nullptr : dynamic_cast<OrlSimController*>(mGameObjectMgr->GetGameObject(id));
}

IOrlSimController* OrlSimulationMgr::GetSubjectInterface() { return GetSimControllerOf(); }
IOrlSimController* OrlSimulationMgr::GetObserveeInterface() { return GetObserveeController(); }

// The held test reads the subject: the manager's current player human.
bool OrlSimulationMgr::IsPlayerHumanHeld()
{
    // With no subject, or a subject that is not a human, the cast gives null and the answer is
    // false.
    const SimHuman* human = dynamic_cast<SimHuman*>(GetSimControllerOf());
    return human && human->holdActive;
}

// Returns 0 both when there is no player human and when no hold is active, so 0 alone does not
// tell these apart; IsPlayerHumanHeld answers whether a hold is on.
float OrlSimulationMgr::GetPlayerHoldRemaining()
{
    const SimHuman* human = dynamic_cast<SimHuman*>(GetSimControllerOf());
    return human && human->holdActive ? human->GetHoldRemaining() : 0.0f;
}

// ---- 97: the network layer's state requests -----------------------------------

void OrlSimulationMgr::HandleNetworkStateChange(HvGameMessage* message)
{
    // The requested state is parameter 1, so at least two parameters must be present before the
    // switch reads it.
    if (!message || message->GetId() != kMsgNetworkState || message->GetParamCount() < 2) return;
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    // The state request goes to this peer alone. What other peers must hear is sent separately by
    // the cases below.
    auto stateRequest = [](uint32_t state) {
        HvGameMessage* m = Make(kMsgStateRequest);
        m->AddParam(HvULong::Create(state));
        PostToLocal(m);
    };
    // Shared by the replicate and waiting states: replication is switched on first, then the
    // running message goes out with false. Both pass the role gate, so a peer without the server
    // role sends neither.
    auto replicationOn = [] {
        HvGameMessage* on = Make(kMsgReplication);
        on->AddParam(HvBool::Create(true));
        ServerPostTo(on, 1);
        HvGameMessage* running = Make(kMsgRunning);
        running->AddParam(HvBool::Create(false));
        ServerPostTo(running, 1);
    };
    switch (message->GetParamU32(1)) {
    case kStateReplicate:
        stateRequest(kStateReplicate);
        replicationOn();
        // Where a single-player start ends: the objects run from here on.
        HvMemoryLog::WriteLine("OrlSimulationMgr::HandleNetworkStateChange: Objects replicate");
        break;
    case kStateFullUpdate:
        ServerPostTo(Make(kMsgFullState), 0);
        stateRequest(kStateFullUpdate);
        if (states) states->BroadcastState(kGroup, true, false, true, true);
        break;
    case kStateWaiting: {
        // Collects every player the companies still list and compares them with those present.
        // With members 0x26 (players 1, 2 and 5) and present 0x06 (players 1 and 2), only player 5
        // passes the test, and its soldier is reassigned. Without session rules the mask stays 0
        // and nobody is reassigned.
        uint64_t members = 0;
        if (ISimSessionRules* session = Session())
            for (int32_t c = 0, n = session->GetCompanyCount(); c < n; ++c) members |= session->GetCompanyPlayerMask(c);
        const uint64_t present = Mask(3);
        for (int32_t p = 1; p <= kLastPlayerIndex; ++p)
            if ((members >> p & 1) && !(present >> p & 1)) ReassignPlayerSoldier(static_cast<int8_t>(p));
        // Comes after the reassignment, so absent players' soldiers are dealt with before
        // replication is announced.
        replicationOn();
        if (IsNetworkGame()) {
            HvGameMessage* status = Make(kMsgStatus);
            status->AddParam(HvUInt::Create(0xFFFFFFFFu));
            status->AddParam(HvStr::Create("Waiting for other players."));
            status->AddParam(HvFloat::Create(0.0f));
            status->AddParam(HvBool::Create(false));
            status->AddParam(HvBool::Create(false));
            ServerPostTo(status, 1);
        }
        break;
    }
    case kStateMissionStart: {
        ISimSessionRules* session = Session();
        // Only lobby configuration 4 has a minimum: at least two different teams must be chosen.
        // Other configurations go straight to the start below.
        if (session && session->GetLobbyConfiguration() == 4) {
            // Distinct teams 1 to 4 among the four entries; 0 and 5 choose none.
            bool chosen[5] = {};
            int32_t teams = 0;
            for (int32_t i = 0; i < 4; ++i) {
                const int32_t t = session->GetTeamEntry(i);
                // The range test also guards the index into chosen, which is addressed by team
                // number with slot 0 unused. Entries 2, 2, 0, 5 count as one team and hold the
                // start back; entries 1, 3, 3, 0 count as two and let it go on.
                if (t >= 1 && t <= 4 && !chosen[t]) {
                    chosen[t] = true;
                    ++teams;
                }
            }
            if (teams < 2) {
                // Stays empty when there is no string manager; the notice is still sent, with an
                // empty text.
                HvWString text;
                if (const HvStrMgr* strings = HvStrMgr::Get()) {
                    text = strings->GetText(kTextTooFewTeams);
                    text += strings->GetText(kTextTooFewTeamsMore);
                }
                HvGameMessage* notice = Make(kMsgNotice);
                notice->AddParam(HvChar::Create(static_cast<int8_t>(ServerPlayer())));
                notice->AddParam(HvChar::Create(0));
                notice->AddParam(HvUIStr::Create(text));
                notice->AddParam(HvChar::Create(0));
                ServerPostTo(notice, 1);
                if (session->IsAutoStart()) {
                    HvGameMessage* setup = Make(kMsgSetupTime);
                    setup->AddParam(HvFloat::Create(session->GetSetupTime()));
                    ServerPostTo(setup, 1);
                }
                // The local peer gets this message on the refused path as well as on the
                // successful one. The return then leaves before PushState, so a refused start
                // changes no state here.
                PostToLocal(Make(kMsgStartShown));
                return;
            }
        }
        // The push precedes the request for the new state, and the broadcast to the others follows
        // it. Keep this order when adding steps.
        if (states) states->PushState();
        stateRequest(kStateMissionStart);
        if (states) states->BroadcastState(kGroup, true, false, true, false);
        PostToLocal(Make(kMsgStartShown));
        break;
    }
    default:
        break;
    }
}

// ---- 376, 138 ------------------------------------------------------------

void OrlSimulationMgr::HandleForceCount(HvGameMessage* message)
{
    if (!message || !message->GetParam(0)) return;
    // The value is stored even when it is 0; only the refresh work below is skipped then.
    forceMemberCount_ = message->GetParam(0)->AsUShort();
    if (forceMemberCount_ < 1) return;
    if (awareness_) awareness_->Reset();
    RefreshHumanActorData();
    // A running chicken run is announced again with the new count. HandleProjectileToggle ignores
    // the message on the server, so the server's own switch is not altered by this post.
    if (chickenRun_ && IsServer()) {
        HvGameMessage* toggle = Make(kMsgChickenRun);
        toggle->AddParam(HvBool::Create(true));
        ServerPostTo(toggle, 3);
    }
}

// Looks up each human's actor record again by file name. A human with an empty file name keeps the
// record it has, and without a data manager nothing changes.
void OrlSimulationMgr::RefreshHumanActorData()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return;
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
        if (auto* human = dynamic_cast<SimHuman*>(c)) {
            const HvString& actor = human->actorFileName.GetFileName();
            if (actor.Length() > 0) human->actorRecord = data->GetActor(actor);
        }
    }
}

void OrlSimulationMgr::HandlePlayerLeft(HvGameMessage* message)
{
    // Three parameters are required, though only the first two, the player and the group, are read
    // here.
    if (!message || message->GetParamCount() < 3) return;
    if (!AcceptsFromServer(message)) return Refused(message, "only the server reports a departure");
    const int8_t player = message->GetParam(0)->AsChar();
    if (message->GetParam(1)->AsUChar() != kGroup || !IsServer()) return;
    // The server's own player number is not handled as a departure.
    if (static_cast<uint8_t>(player) == ServerPlayer()) return;
    const HvGameStateMgr* states = HvGameStateMgr::Existing();
    // Reassignment happens only in a network game whose third state level is the mission kind.
    // IsNetworkGame is true only with session rules installed, which is what allows the next line
    // to use Session() without a null test.
    if (!states || states->GetCurrentLevel3() != kMissionStateKind || !IsNetworkGame()) return;
    if (Session()->IsPlayerExcluded(player)) return;
    // The recorder and playback numbers are set apart from ordinary players and have no soldier
    // reassigned here.
    if (player == HvNetworkMgr::kRecorderPlayer || player == HvNetworkMgr::kPlaybackPlayer) return;
    ReassignPlayerSoldier(player);
}

// ReassignPlayerSoldier is with the control transfer (OrlSimulationMgrControl.cpp).

// A soldier may be taken over by switching when it is a living soldier that
// no player drives: one the AI controls. (The one commented place where the
// control check is decided.)
int32_t OrlSimulationMgr::CheckSoldierControl(int32_t objectId)
{
    // An id that names no object, or one that is not a human, gives 0 just like a disabled or
    // player-driven soldier.
    SimHuman* human = HumanById(objectId);
    return human && !human->IsDisabled() && human->IsAIControlled() ? 1 : 0;
}

// ---- Soldier switching ------------------------------------------------------

SimHuman* OrlSimulationMgr::CurrentSoldier() const { return camera_ ? camera_->Target() : nullptr; }

// The four keys differ only in two flags: step by team or by member, and forward or back.
void OrlSimulationMgr::HandleNextTeam(HvGameMessage* message) { SwitchSoldier(message, true, true); }
void OrlSimulationMgr::HandlePreviousTeam(HvGameMessage* message) { SwitchSoldier(message, true, false); }
void OrlSimulationMgr::HandleNextMember(HvGameMessage* message) { SwitchSoldier(message, false, true); }
void OrlSimulationMgr::HandlePreviousMember(HvGameMessage* message) { SwitchSoldier(message, false, false); }

void OrlSimulationMgr::SwitchSoldier(HvGameMessage* message, bool team, bool forward)
{
    // A true first parameter makes the key message do nothing; a false or absent one goes on to
    // switch.
    if (!message || ParamBool(message, 0)) return;
    if (!IsLocalInput(message)) return Refused(message, "switching keys are the local player's");
    SimHuman* current = CurrentSoldier();
    if (!current) return;
    const int32_t currentId = current->GetObjectId();
    // While a dead soldier can respawn, the key serves the respawn and no switch takes place.
    if (RequestRespawnIfDead(current)) return;
    int32_t candidate = -1;
    bool found = false;
    if (IsNetworkGame() && IsObserver()) {
        // An observer who may not observe anyone is limited to the company of the soldier being
        // watched.
        const bool own = !CanObserveAnyone(LocalPlayer());
        found = forward ? FindNextObservable(candidate, own) : FindPreviousObservable(candidate, own);
    } else if (team) {
        ISimSessionRules* session = Session();
        if (!session) return;
        const int32_t c = current->companyIndex, p = current->platoonIndex, t = current->teamIndex;
        const int32_t teams = session->GetTeamCount(c, p);
        // Needs another team to go to and a valid starting index, since the wrapping below relies
        // on t lying in 0 to teams - 1.
        if (teams < 2 || t < 0 || t >= teams) return;
        for (int32_t step = 1; step < teams && !found; ++step) {
            // Wraps in both directions. With 4 teams, forward from 3 gives (3 + 1) % 4 = 0 and
            // back from 0 gives (0 - 1 + 4) % 4 = 3. As step stays below teams, the soldier's own
            // team is not visited and the sum cannot go negative.
            const int32_t u = forward ? (t + step) % teams : (t - step + teams) % teams;
            // Members are tried from index 0 whichever way the teams are stepped; a team with
            // nobody available is skipped.
            for (int32_t m = 0, n = session->GetMemberCount(c, p, u); m < n && !found; ++m) {
                if (session->IsMemberAvailable(c, p, u, m)) {
                    candidate = session->GetMemberId(c, p, u, m);
                    found = true;
                }
            }
        }
    } else {
        // When the camera is on the player's own soldier, the first search accepts only soldiers
        // that CheckSoldierControl allows to be taken over.
        if (current == GetSimControllerOf()) {
            found = forward ? FindNextMember(candidate, true) : FindPreviousMember(candidate, true);
            // Nobody can be taken over and the own soldier is down, so the player becomes an
            // observer. This must precede the second search: FindMember and SwitchToSoldier ask
            // IsObserver again, and the answer decides which soldiers qualify and which message is
            // sent.
            if (!found && current->IsDisabled() && Session()) Session()->EnterObserverMode();
        }
        // The second search drops the control requirement. It also serves the case where the
        // camera follows somebody other than the subject.
        if (!found) found = forward ? FindNextMember(candidate, false) : FindPreviousMember(candidate, false);
    }
    if (found) SwitchToSoldier(candidate, currentId);
}

bool OrlSimulationMgr::FindNextMember(int32_t& id, bool needsControl) { return FindMember(id, needsControl, true); }
bool OrlSimulationMgr::FindPreviousMember(int32_t& id, bool needsControl)
{
    return FindMember(id, needsControl, false);
}

bool OrlSimulationMgr::FindMember(int32_t& id, bool needsControl, bool forward)
{
    // In a network game observers do not step through the team roster; they use the controller
    // list walk, and needsControl has no part in it.
    if (IsNetworkGame() && IsObserver()) return FindObservable(id, !CanObserveAnyone(LocalPlayer()), forward);
    ISimSessionRules* session = Session();
    SimHuman* current = CurrentSoldier();
    if (!session || !current) return false;
    const int32_t c = current->companyIndex, p = current->platoonIndex, t = current->teamIndex,
                  m = current->memberIndex;
    // Tests one roster slot and writes id only on success, so a failed search leaves the caller's
    // value as it was.
    auto take = [&](int32_t team, int32_t member) {
        if (!session->IsMemberAvailable(c, p, team, member)) return false;
        const int32_t candidate = session->GetMemberId(c, p, team, member);
        if (needsControl && CheckSoldierControl(candidate) != 1) return false;
        id = candidate;
        return true;
    };
    const int32_t members = session->GetMemberCount(c, p, t);
    const int32_t teams = session->GetTeamCount(c, p);
    if (forward) {
        // Forward order is the rest of the own team, then the other teams from their first member,
        // then the own team's earlier members. From member 2 of 4 in team 1 of 3 it tries team 1
        // member 3, teams 2 and 0 in full, then team 1 members 0 and 1. The current slot is not
        // tried.
        for (int32_t i = m + 1; i < members; ++i)
            if (take(t, i)) return true;
        if (teams >= 2)
            for (int32_t step = 1; step < teams; ++step) {
                const int32_t u = (t + step) % teams;
                for (int32_t i = 0, n = session->GetMemberCount(c, p, u); i < n; ++i)
                    if (take(u, i)) return true;
            }
        for (int32_t i = 0; i < m && i < members; ++i)
            if (take(t, i)) return true;
    } else {
        // The mirror image of the forward order. The start is limited to the member count: with m
        // = 5 and 4 members it begins at 3 instead of asking for a slot that does not exist.
        for (int32_t i = (m < members ? m : members) - 1; i >= 0; --i)
            if (take(t, i)) return true;
        if (teams >= 2)
            for (int32_t step = 1; step < teams; ++step) {
                // In C++ the remainder of a negative number is not positive, so teams is added and
                // the remainder taken again. With 3 teams, t = 0 and step = 1, -1 % 3 is -1, and
                // (-1 + 3) % 3 gives team 2.
                const int32_t u = ((t - step) % teams + teams) % teams;
                for (int32_t i = session->GetMemberCount(c, p, u) - 1; i >= 0; --i)
                    if (take(u, i)) return true;
            }
        for (int32_t i = members - 1; i > m; --i)
            if (take(t, i)) return true;
    }
    return false;
}

bool OrlSimulationMgr::FindNextObservable(int32_t& id, bool ownCompanyOnly)
{
    return FindObservable(id, ownCompanyOnly, true);
}
bool OrlSimulationMgr::FindPreviousObservable(int32_t& id, bool ownCompanyOnly)
{
    return FindObservable(id, ownCompanyOnly, false);
}

// Walks the controller list from the observee, wrapping from the tail
// sentinel to the first controller after the head (and back), until it comes
// round to where it started. Without an observee the walk starts at the head.
bool OrlSimulationMgr::FindObservable(int32_t& id, bool ownCompanyOnly, bool forward)
{
    // Set at once, so unlike FindMember this leaves -1 in id on every failure.
    id = -1;
    ISimSessionRules* session = Session();
    if (!session) return false;
    OrlSimController* observee = GetObserveeController();
    // Each listed controller has a predecessor, at least the head sentinel, so a null link means
    // the observee is not in the list. Starting from it would follow links that lead nowhere.
    if (observee && !observee->previousObject) observee = nullptr; // not listed
    const SimHuman* watched = dynamic_cast<SimHuman*>(observee);
    // Stays -1 when no human is being watched; with ownCompanyOnly set, soldiers of companies 0
    // and up are then all passed over.
    const int32_t company = watched ? watched->companyIndex : -1;
    // The count bounds the walk. Without an observee there is no controller to come back to, and
    // the loop must still end after one round. An empty list gives no steps, so the wrapping below
    // does not run with only sentinels present.
    int32_t listed = 0;
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) ++listed;
    OrlSimController* c = observee ? observee : (forward ? &listHead_ : &listTail_);
    for (int32_t step = 0; step < listed; ++step) {
        c = forward ? c->nextObject : c->previousObject;
        if (c == &listTail_) c = listHead_.nextObject;
        else if (c == &listHead_) c = listTail_.previousObject;
        // Back at the start: every other controller has been tried, and the observee itself is not
        // offered again.
        if (c == observee) return false;
        auto* human = dynamic_cast<SimHuman*>(c);
        if (!human || human->IsDisabled() || (ownCompanyOnly && human->companyIndex != company)) continue;
        HvString teamName;
        // A soldier whose team has no name to give is skipped like one on a team that cannot be
        // observed.
        if (!session->GetTeamName(human->companyIndex, human->platoonIndex, human->teamIndex, teamName)) continue;
        for (const char* name : kObservableTeams) {
            if (teamName == HvString(name)) {
                id = human->GetObjectId();
                return true;
            }
        }
    }
    return false;
}

bool OrlSimulationMgr::RequestRespawnIfDead(SimHuman* human)
{
    // True means that the key press has been used up and the caller must not switch; false lets
    // switching go on, also for a dead soldier that cannot respawn.
    if (!human || !human->IsDisabled()) return false;
    // The flag keeps repeated key presses from sending a second request for the same death.
    if (human->respawnRequested) return true;
    ISimSessionRules* session = Session();
    if (!session || !session->CanRespawn(human) || human->GetAIControlMode() != 0) return false;
    // The end of the death: its death motion has played out (the motion no
    // longer runs a death motion).
    if (!human->motion || !human->motion->CurrentIsDeath()) {
        // Reached only once no death motion is running. Before that the function still returns
        // true but sends nothing and leaves the flag clear, so a later key press makes the
        // request.
        HvGameMessage* respawn = Make(kMsgRespawn);
        respawn->AddParam(HvLong::Create(human->GetObjectId()));
        PostTo(respawn, Mask(2));
        human->respawnRequested = 1;
    }
    return true;
}

void OrlSimulationMgr::HandleSelectTeam(HvGameMessage* message)
{
    if (!message) return;
    if (!IsLocalInput(message)) return Refused(message, "switching keys are the local player's");
    ISimSessionRules* session = Session();
    if (!session) return;
    const int32_t shortcut = message->GetId() - 226; // 227, 228, 229 -> 1, 2, 3
    int32_t c = 0, p = 0, t = 0;
    // Fills in company, platoon and team for the shortcut; a shortcut with no team ends the call.
    if (!session->GetTeamShortcut(shortcut, c, p, t)) return;
    const int32_t observeeId = GetObserveeId();
    SimHuman* current = HumanById(observeeId);
    // A living soldier already in a team of that index is left alone. A dead one, or no current
    // human, goes on to the search.
    if (current && !current->IsDisabled() && current->teamIndex == t) return;
    for (int32_t m = 0, n = session->GetMemberCount(c, p, t); m < n; ++m) {
        const int32_t id = session->GetMemberId(c, p, t, m);
        SimHuman* member = HumanById(id);
        // Takes the first living member in roster order. The control check is not made here; the
        // request simply goes out through SwitchToSoldier.
        if (member && !member->IsDisabled()) return SwitchToSoldier(id, observeeId);
    }
}

void OrlSimulationMgr::SwitchToSoldier(int32_t newId, int32_t currentId)
{
    // The peer's role picks the message: a dedicated server announces a new view subject, an
    // observer asks to observe, and a player asks for control. Only the control request carries
    // currentId, so the other two ignore it. Nothing is switched locally here.
    if (Session() && Session()->IsDedicatedServer()) {
        HvGameMessage* view = Make(kMsgViewSubject);
        view->AddParam(HvLong::Create(newId));
        PostTo(view, Mask(0));
    } else if (IsObserver()) {
        HvGameMessage* observe = Make(kMsgObserve);
        observe->AddParam(HvChar::Create(LocalPlayer()));
        observe->AddParam(HvLong::Create(newId));
        PostTo(observe, Mask(2));
    } else {
        HvGameMessage* control = Make(kMsgControlRequest);
        control->AddParam(HvChar::Create(LocalPlayer()));
        control->AddParam(HvLong::Create(newId));
        control->AddParam(HvLong::Create(currentId));
        PostTo(control, Mask(2));
    }
}

// ---- 380, 381, 448 --------------------------------------------------------------

void OrlSimulationMgr::HandleSkySetup(HvGameMessage* message)
{
    // Parameters 0 to 6 are read below, most without their own null test, so the count check must
    // come first.
    if (!message || message->GetParamCount() < 7) return;
    if (!AcceptsFromServer(message)) return Refused(message, "the sky comes from the server");
    HvSceneInterface* display = HvSceneInterface::Get();
    if (!display) return;
    const HvFileName sky(message->GetParam(0)->AsStr());
    display->CreateSky(sky, ParamBool(message, 1), message->GetParamU32(2), message->GetParamU32(3),
                       message->GetParamU32(4), message->GetParam(5)->AsFloat(), message->GetParam(6)->AsFloat());
}

// The environment's fog (on, red, green, blue, near, far) goes to the display
// manager, which forces it on the device while the world draws.
void OrlSimulationMgr::HandleWeatherDisplay(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 6) return;
    if (!AcceptsFromServer(message)) return Refused(message, "the weather comes from the server");
    HvDisplayMgr* display = HvDisplayMgr::GetInstance();
    if (!display) return;
    display->SetFog(ParamBool(message, 0), int32_t(message->GetParamU32(1)), int32_t(message->GetParamU32(2)),
                    int32_t(message->GetParamU32(3)), message->GetParam(4)->AsFloat(), message->GetParam(5)->AsFloat());
}

// A kit the server sends for an object goes out as the forces' creation sends
// one (BroadcastKit).
void OrlSimulationMgr::HandleKitBroadcast(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 2) return;
    if (!AcceptsFromServer(message)) return Refused(message, "kits come from the server");
    BroadcastKit(message->GetParam(0)->AsLong(), HvString(message->GetParam(1)->AsStr()));
}

// ---- 458, 39, 465 ---------------------------------------------------------------

void OrlSimulationMgr::HandleProjectileToggle(HvGameMessage* message)
{
    // The server leaves silently, before the sender check, because it holds the switch itself and
    // only clients take it from the message.
    if (!message || !message->GetParam(0) || IsServer()) return;
    if (!AcceptsFromServer(message)) return Refused(message, "the chicken run is the server's");
    chickenRun_ = message->GetParam(0)->AsBool() ? 1 : 0;
}

void OrlSimulationMgr::OnStateChanged(HvGameMessage* message)
{
    // The base class handles the change first, and does so even when the chicken run is off or the
    // message is too short for the check below.
    HvSimulationMgr::OnStateChanged(message);
    if (!message || message->GetParamCount() < 2 || !chickenRun_) return;
    const uint32_t now = message->GetParamU32(0), before = message->GetParamU32(1);
    // Compares bits 16 to 23 of the old and new state. Old 0x00030000 gives 3 and new 0x00010000
    // gives 1, so the switch is cleared; any other pair leaves it set.
    if ((before >> 16 & 0xFF) == 3 && (now >> 16 & 0xFF) == 1) chickenRun_ = 0;
}

void OrlSimulationMgr::HandleHumanEffectToggle(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 2) return;
    const int32_t id = static_cast<int32_t>(message->GetParamU32(0));
    SimHuman* human = HumanById(id);
    if (!human) return;
    // The sender can be judged only against a known object, so the human is looked up before this
    // check.
    if (!AcceptsFromOwner(message, human)) return Refused(message, "not the object's owner or the server");
    human->attachedEffectActive = ParamBool(message, 1) ? 1 : 0;
}

// ---- Observing and departed players ---------------------------------------------

bool OrlSimulationMgr::CanObserveAnyone(int8_t systemId)
{
    ISimSessionRules* session = Session();
    bool observer = false;
    // FindPlayer also fills in observer, so the flag is meaningful only after it returns true. An
    // unknown player gets false, which SwitchSoldier turns into the own-company limit.
    if (!session || !session->FindPlayer(systemId, observer)) {
        HvLog::Line("OrlSimulationMgr::CanObserveAnyone: System ID ", int32_t(systemId),
                    " is not in my list of players.");
        return false;
    }
    if (observer) return true;
    // A player who is not an observer may watch anyone except under lobby configuration 4.
    return session->GetLobbyConfiguration() != 4;
}

void OrlSimulationMgr::OnPlayerDeparted(int8_t systemId)
{
    ISimSessionRules* session = Session();
    // The id becomes a shift count below, and a shift by a negative number or by 64 and more is
    // undefined for a 64-bit value.
    if (!session || systemId < 0 || systemId >= 64) return;
    // Widened before the shift: bit 35, for example, does not fit in a 32-bit integer.
    const uint64_t bit = uint64_t(1) << systemId;
    int32_t company = -1, platoon = -1;
    for (int32_t c = 0, n = session->GetCompanyCount(); c < n && company < 0; ++c)
        if (session->GetCompanyPlayerMask(c) & bit) company = c;
    if (company < 0) return;
    for (int32_t p = 0, n = session->GetPlatoonCount(company); p < n && platoon < 0; ++p)
        if (session->GetPlatoonPlayerMask(company, p) & bit) platoon = p;
    if (platoon < 0) return;
    // Visits the living and the dead soldiers of the departed player's platoon. Member ids without
    // a human object are skipped, so the callbacks always get a real one.
    auto forEachMember = [&](auto&& f) {
        for (int32_t t = 0, nt = session->GetTeamCount(company, platoon); t < nt; ++t)
            for (int32_t m = 0, nm = session->GetMemberCount(company, platoon, t); m < nm; ++m)
                if (SimHuman* h = HumanById(session->GetMemberId(company, platoon, t, m))) f(*h);
    };
    SimHuman* own = nullptr;
    forEachMember([&](SimHuman& h) {
        // The owner is compared as unsigned, hence the cast of the signed id.
        if (h.GetOwnerPlayer() == static_cast<uint8_t>(systemId)) own = &h;
    });
    if (!own) return;
    const ActorFile* actor = own->GetActorRecord();
    HvGameMessage* kill = Make(kMsgKillReport);
    kill->AddParam(HvChar::Create(systemId));
    kill->AddParam(HvLong::Create(-1));
    kill->AddParam(HvLong::Create(own->GetObjectId()));
    kill->AddParam(HvBool::Create(true));
    // Without an actor record the name is sent empty, so the parameter count stays the same.
    kill->AddParam(HvStr::Create(actor ? actor->actorName : HvString()));
    kill->AddParam(HvStr::Create("Noone special"));
    SendFromServer(kill, 1);
    // Whether another player still drives a soldier of the platoon.
    bool playerLeft = false;
    forEachMember([&](SimHuman& h) {
        // The departed player's own soldier is left out, since nothing above has handed it to the
        // AI and it could otherwise count as a remaining player.
        if (&h != own && !h.IsAIControlled()) playerLeft = true;
    });
    // The player is removed from all platoons of all companies, not only the one found above, so
    // no other roster entry keeps it.
    for (int32_t c = 0, n = session->GetCompanyCount(); c < n; ++c)
        for (int32_t p = 0, np = session->GetPlatoonCount(c); p < np; ++p)
            session->RemovePlayerFromPlatoon(c, p, systemId);
    // One remaining player is enough to keep the platoon in play; only the departure of the last
    // one puts its soldiers out of action.
    if (playerLeft) return;
    forEachMember([&](SimHuman& h) {
        h.departedPlayer = 1;
        HvGameMessage* out = Make(kMsgOutOfAction);
        out->AddParam(HvLong::Create(h.GetObjectId()));
        out->AddParam(HvUChar::Create(7));
        out->AddParam(HvUChar::Create(5));
        out->AddParam(HvFloat3::Create(HvVector3(0.0f, 0.0f, 0.0f)));
        out->AddParam(HvFloat3::Create(HvVector3(1.0f, 0.0f, 0.0f)));
        // A motion is picked for each soldier here and carried in the message, so every receiver
        // reads the same choice instead of drawing its own.
        out->AddParam(HvInt::Create(HumanMotion::PickRandomHeadDeathMotion()));
        SendFromServer(out, 1);
    });
}

void OrlSimulationMgr::RemoveAbsentPlayers()
{
    ISimSessionRules* session = Session();
    if (!session) return;
    // Both masks are taken before the loop, because OnPlayerDeparted changes the rosters while the
    // loop runs. The absence test is the one used for the waiting state, but here each absent
    // player gets the full departure handling.
    uint64_t members = 0;
    for (int32_t c = 0, n = session->GetCompanyCount(); c < n; ++c) members |= session->GetCompanyPlayerMask(c);
    const uint64_t present = Mask(3);
    for (int32_t p = 1; p <= kLastPlayerIndex; ++p)
        if ((members >> p & 1) && !(present >> p & 1)) OnPlayerDeparted(static_cast<int8_t>(p));
}

SimHuman* OrlSimulationMgr::FindFirstAvailableAIHuman()
{
    // A soldier AI controller whose fire team is missing or has its team flag
    // clear: the AI layer answers it through the awareness manager's hook,
    // the same test that makes an observer alert. Without the AI no soldier
    // has a controller, so none is available.
    const auto available = AwarenessMgr::GetHooks().alertObserver;
    if (!available) return nullptr;
    // The first match in list order is returned, so the result depends on how the controllers are
    // linked and not on distance or rank.
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject)
        if (auto* human = dynamic_cast<SimHuman*>(c))
            if (available(human)) return human;
    return nullptr;
}
