// Control transfer between soldiers (21 request, 22 assignment, 23 view
// subject) and observing (31).
//
// Who may send what: a request (21) and an observe request (31) name the
// requesting player, and a peer may only ask for itself: a routed message
// whose player is not its sender is refused. A peer's request may take only
// a soldier of its own company that no player controls (the AI's, owned by
// the server) and leave only a soldier it owns itself. Assignments (22) and
// view subjects (23) come from the server alone. Each refusal logs one line.
//
// An id other than -1 that names no object ends 21 and 22 without effect: a
// transfer between a soldier and nothing would leave the player with neither.
#include <vector>

#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimCombatServices.h"
#include "sim/camera/SimCamera.h"
#include "sim/ISimSessionRules.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/SimHuman.h"

namespace {

constexpr uint8_t kServer = HvSimulationMgr::kServerGroup;
// The owner a dedicated server gives the soldiers it hands on.
constexpr uint8_t kDedicatedOwner = 62;

bool IsServerPeer()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return !rules || rules->IsLocalPlayerOfGroup(kServer);
}

uint8_t ServerPlayer()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules ? rules->GetGroupPlayer(kServer) : 0;
}

HvWString WideParam(const HvGameMessage* m, int32_t i)
{
    const HvObject* p = m->GetParam(i);
    return p ? HvWString(p->AsUIStr()) : HvWString();
}

void PostToLocal(HvGameMessage* m)
{
    m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

// True when a routed message names a player other than its sender.
bool SpeaksForAnother(const HvGameMessage* m, int8_t player)
{
    return m->IsRouted() && m->GetSender() != static_cast<uint8_t>(player);
}

// Whether the soldier is a member of a company the player belongs to. Without
// an organisation (no session rules, or none of its companies holds the
// player) nothing is the player's.
bool InPlayersCompany(int8_t player, int32_t objectId)
{
    ISimSessionRules* session = ISimSessionRules::Installed();
    if (!session || player < 0 || player > 63) return false;
    const uint64_t bit = uint64_t{1} << player;
    for (int32_t c = 0, cn = session->GetCompanyCount(); c < cn; ++c) {
        if (!(session->GetCompanyPlayerMask(c) & bit)) continue;
        for (int32_t p = 0, pn = session->GetPlatoonCount(c); p < pn; ++p)
            for (int32_t t = 0, tn = session->GetTeamCount(c, p); t < tn; ++t)
                for (int32_t m = 0, mn = session->GetMemberCount(c, p, t); m < mn; ++m)
                    if (session->GetMemberId(c, p, t, m) == objectId) return true;
    }
    return false;
}

// The control assignment (22) the server posts: the player takes one
// soldier and leaves the other (either may be -1); in a network game with the
// left soldier's display name and the player's name.
void PostControlAssignment(int8_t player, int32_t takeId, int32_t leaveId, OrlSimController* leave, bool network)
{
    HvGameMessage* assign = HvGameMessage::Create(OrlSimulationMgr::kMsgControlAssign);
    if (!assign) return;
    assign->AddParam(HvChar::Create(player));
    assign->AddParam(HvLong::Create(takeId));
    assign->AddParam(HvLong::Create(leaveId));
    assign->AddParam(HvBool::Create(network));
    if (network) {
        ISimHuman* left = leave ? leave->GetSimHuman() : nullptr;
        const HvWString* shown = left ? left->GetDisplayName() : nullptr;
        HvWString name;
        if (ISimCombatServices* services = ISimCombatServices::Installed()) services->GetPlayerName(player, name);
        assign->AddParam(HvUIStr::Create(shown ? *shown : HvWString()));
        assign->AddParam(HvUIStr::Create(name));
    }
    assign->SetRecipientsRelation1(kServer);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServer, assign, false);
    assign->Release();
}

} // namespace

void OrlSimulationMgr::SetControllerName(SimHuman* human, const HvWString& text)
{
    if (human) human->controllerName = text;
}

void OrlSimulationMgr::HandleControlMessages(HvGameMessage* message)
{
    if (!message || !mGameObjectMgr) return;
    auto object = [&](int32_t id) -> OrlSimController* {
        return id == -1 ? nullptr : dynamic_cast<OrlSimController*>(mGameObjectMgr->GetGameObject(id));
    };
    ISimCombatServices* services = ISimCombatServices::Installed();
    switch (message->GetId()) {
    case kMsgControlRequest: {
        if (message->GetParamCount() < 3 || !transferSwitch_) return;
        const int8_t player = message->GetParam(0)->AsChar();
        if (SpeaksForAnother(message, player)) {
            HvLog::Line("OrlSimulationMgr: refused control request from player ", int32_t(message->GetSender()),
                        " for player ", int32_t(player));
            return;
        }
        const int32_t takeId = message->GetParam(1)->AsLong();
        const int32_t leaveId = message->GetParam(2)->AsLong();
        OrlSimController* take = object(takeId);
        OrlSimController* leave = object(leaveId);
        if (!take || (leaveId != -1 && !leave) || !take->IsAIControlled()) return;
        // A peer's own request (the server's player asks for itself unrouted).
        if (message->IsRouted() && message->GetSender() != ServerPlayer()) {
            const uint8_t owner = take->GetOwnerPlayer();
            const bool free = owner == ServerPlayer() || owner == kDedicatedOwner || owner == uint8_t(player);
            const bool own = !leave || leave->GetOwnerPlayer() == uint8_t(player);
            if (!free || !own || !InPlayersCompany(player, takeId)) {
                HvLog::Line("OrlSimulationMgr: refused control request from player ", int32_t(player), " to take ",
                            takeId, " and leave ", leaveId, ": not a free soldier of its company or not its own");
                return;
            }
        }
        PostControlAssignment(player, takeId, leaveId, leave, IsMultiplayerGame());
        return;
    }
    case kMsgControlAssign: {
        if (message->GetParamCount() < 4) return;
        if (!AcceptsFromServer(message)) {
            HvLog::Line("OrlSimulationMgr: refused control assignment from player ", int32_t(message->GetSender()),
                        ", who is not the server");
            return;
        }
        const int8_t player = message->GetParam(0)->AsChar();
        const int32_t takeId = message->GetParam(1)->AsLong();
        const int32_t leaveId = message->GetParam(2)->AsLong();
        const bool network = message->GetParam(3)->AsBool();
        OrlSimController* take = object(takeId);
        OrlSimController* leave = object(leaveId);
        if ((takeId != -1 && !take) || (leaveId != -1 && !leave)) return;
        const bool local = static_cast<uint8_t>(player) == HvGameMessage::LocalPlayer();
        if (services && services->IsDedicatedServer()) {
            if (take) take->SetOwnerPlayer(kDedicatedOwner);
            if (leave) leave->SetOwnerPlayer(kDedicatedOwner);
        } else {
            if (take) take->SetOwnerPlayer(static_cast<uint8_t>(player));
            if (leave) leave->SetOwnerPlayer(ServerPlayer());
            if (static_cast<uint8_t>(player) == ServerPlayer()) serverSoldier_ = takeId;
        }
        if (take) take->SetAIControlled(local ? 0 : 2);
        if (leave) leave->SetAIControlled(IsServerPeer() ? 1 : 2);
        if (network && message->GetParamCount() >= 6) {
            SetControllerName(dynamic_cast<SimHuman*>(leave), WideParam(message, 4));
            SetControllerName(dynamic_cast<SimHuman*>(take), WideParam(message, 5));
        }
        if (local && take) {
            take->SetAIControlled(0);
            if (HvGameMessage* view = HvGameMessage::Create(kMsgViewSubject)) {
                view->AddParam(HvLong::Create(takeId));
                PostToLocal(view);
            }
        }
        if (mGameObjectMgr->IsReplicationEnabled()) {
            if (HvGameMessage* on = HvGameMessage::Create(HvGameObjectMgr::kMsgReplication)) {
                on->AddParam(HvBool::Create(true));
                PostToLocal(on);
            }
        }
        if (local) {
            if (HvGameMessage* running = HvGameMessage::Create(kMsgMissionRunning)) {
                running->AddParam(HvBool::Create(false));
                PostToLocal(running);
            }
        }
        return;
    }
    case kMsgViewSubject: {
        if (message->GetParamCount() < 1 || !AcceptsFromServer(message)) return;
        const int32_t id = message->GetParam(0)->AsLong();
        if (id == -1 || (services && services->IsDedicatedServer())) return;
        HvGameMessage* subject = HvGameMessage::Create(kMsgSubjectChanged);
        if (!subject) return;
        subject->AddParam(HvLong::Create(id));
        subject->SetRecipientsRelation0(kServer);
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(subject, false);
        subject->Release();
        return;
    }
    default:
        return;
    }
}

void OrlSimulationMgr::HandleViewSubjectSuspend(HvGameMessage*)
{
    if (HvGameMessage* view = HvGameMessage::Create(kMsgViewSubject)) {
        view->AddParam(HvLong::Create(-1));
        PostToLocal(view);
    }
}

void OrlSimulationMgr::HandleViewSubjectResume(HvGameMessage*)
{
    if (HvGameMessage* view = HvGameMessage::Create(kMsgViewSubject)) {
        view->AddParam(HvLong::Create(camera_ ? camera_->GetTargetId() : -1));
        PostToLocal(view);
    }
}

void OrlSimulationMgr::HandleObserveHuman(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 2 || !mGameObjectMgr) return;
    const int8_t requester = message->GetParam(0)->AsChar();
    const int32_t id = message->GetParam(1)->AsLong();
    OrlSimController* human = dynamic_cast<OrlSimController*>(mGameObjectMgr->GetGameObject(id));
    if (!human) return;
    if (SpeaksForAnother(message, requester)) {
        HvLog::Line("OrlSimulationMgr: refused observe request from player ", int32_t(message->GetSender()),
                    " for player ", int32_t(requester));
        return;
    }
    if (IsMultiplayerGame() && !CanObserveAnyone(requester)) {
        ISimCombatServices* services = ISimCombatServices::Installed();
        const int8_t owner = static_cast<int8_t>(human->GetOwnerPlayer());
        const int32_t mine = services ? services->GetCompanyOfPlayer(requester) : -1;
        const int32_t theirs = services ? services->GetCompanyOfPlayer(owner) : -1;
        if (mine != theirs) {
            HvLog::Line("OrlSimulationMgr::HandleObserveHuman: System ID ", int32_t(requester),
                        " requested to observe human ", id, " whose owner is SystemID ", int32_t(owner),
                        " but they do not share the same company.");
            HvLog::Line("    Requestor: Company = ", mine);
            HvLog::Line("    Observee:  Company = ", theirs);
            return;
        }
    }
    HvGameMessage* view = HvGameMessage::Create(kMsgSubjectChanged);
    if (!view) return;
    view->AddParam(HvLong::Create(id));
    view->SetRecipient(requester);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServer, view, false);
    view->Release();
}

// A player who is gone (he left the game, or his company counts him and he
// never came) leaves his soldier to the AI: the control assignment of a
// player who takes nothing and leaves that soldier (22: player, -1, the
// soldier), so the server's player owns it and the AI drives it on the
// server. Decided here: every soldier the player owns is handed on so, each
// with its own assignment; a player who owns none changes nothing.
void OrlSimulationMgr::ReassignPlayerSoldier(int8_t player)
{
    if (player < 0 || static_cast<uint8_t>(player) == ServerPlayer()) return;
    std::vector<OrlSimController*> owned;
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject)
        if (c->IsHuman() && c->GetOwnerPlayer() == static_cast<uint8_t>(player)) owned.push_back(c);
    for (OrlSimController* c : owned) PostControlAssignment(player, -1, c->GetObjectId(), c, IsMultiplayerGame());
}
