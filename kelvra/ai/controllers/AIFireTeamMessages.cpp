// The AI manager's lookups down to a soldier and its handlers of the seven
// fire-team order messages.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/behaviours/AITeamBehaviors.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "data/SetupFilePlanAction.h"
#include "foundation/HvLog.h"
#include "foundation/HvQuaternion.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/SetupCoordinates.h"
#include "sim/human/ISimHuman.h"

namespace {

// Parameter n as a signed 32-bit value whichever integer type carried it.
int32_t ParamI32(HvGameMessage* m, int32_t n)
{
    // The conversion restores negative values: 4294967295 becomes -1, which the handlers' range
    // checks then reject.
    return int32_t(m->GetParamU32(n));
}

// False means the parameter is missing, has another type or is not finite. In the last case out
// has already been written, so callers must test the result before using it.
bool ParamFloat(HvGameMessage* m, int32_t n, float& out)
{
    HvObject* p = m->GetParam(n);
    // The type id has to match before the cast, because the parameter arrives as a plain HvObject.
    if (!p || p->GetTypeId() != HvFloat::kTypeId) return false;
    out = static_cast<HvFloat*>(p)->Get();
    return std::isfinite(out);
}

bool ParamPoint(HvGameMessage* m, int32_t n, HvVector3& out)
{
    HvObject* p = m->GetParam(n);
    if (!p || p->GetTypeId() != HvFloat3::kTypeId) return false;
    const float* v = static_cast<HvFloat3*>(p)->Get();
    out = HvVector3(v[0], v[1], v[2]);
    // One infinite or NaN coordinate rejects the point, which keeps such values out of the
    // distance tests and move targets.
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

// Whether this peer runs the simulation: without a rules manager or a
// multiplayer game every peer does; in a multiplayer game only the server.
bool ActsHere()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return !rules || !rules->IsMultiplayer() || rules->IsServer();
}

} // namespace

// The lookups build on each other from company down to member, and a null at one level is passed
// on as null, so callers need a single check at the end.
AIPlatoonController* OrlAIMgr::GetPlatoon(int32_t company, int32_t platoon) const
{
    AICompanyController* c = GetCompany(company);
    return c ? c->GetPlatoon(platoon) : nullptr;
}

AIFireTeamController* OrlAIMgr::GetFireTeam(int32_t company, int32_t platoon, int32_t team) const
{
    AIPlatoonController* p = GetPlatoon(company, platoon);
    return p ? p->GetFireTeam(team) : nullptr;
}

AISoldierController* OrlAIMgr::GetSoldierAt(int32_t company, int32_t platoon, int32_t team, int32_t member) const
{
    AIFireTeamController* t = GetFireTeam(company, platoon, team);
    return t ? t->GetMember(member) : nullptr;
}

AISoldierController* OrlAIMgr::GetSoldierController(uint32_t id) const
{
    AITeamWorld& w = AITeamWorld::Get();
    // The id is tested first, because the four numbers below are meaningful just for a human.
    if (!w.IsHuman(id)) return nullptr;
    return GetSoldierAt(w.GetCompanyNumber(id), w.GetPlatoonNumber(id), w.GetTeamNumber(id), w.GetMemberNumber(id));
}

// Reaches the same lookup from the human's own indices, without going through the team world.
AISoldierController* OrlAIMgr::GetSoldierControllerOfHuman(ISimHuman* human) const
{
    if (!human) return nullptr;
    return GetSoldierAt(human->GetCompanyIndex(), human->GetPlatoon(), human->GetFireTeam(), human->GetTeamMember());
}

int32_t OrlAIMgr::PostInitialize()
{
    const int32_t r = HvManager::PostInitialize();
    // A failure of the base class is handed on unchanged, and no handlers are registered.
    if (r != 0) return r;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // Without a message manager the start still counts as successful, but the order handlers stay
    // unregistered.
    if (!router) return 0;
    using H = HvGameMessageHandler<OrlAIMgr>;
    router->RegisterProcessor(kMsgMovementRule, new H(this, &OrlAIMgr::HandleMovementRule), 0, true);
    router->RegisterProcessor(kMsgCombatRule, new H(this, &OrlAIMgr::HandleCombatRule), 0, true);
    router->RegisterProcessor(kMsgFormationRule, new H(this, &OrlAIMgr::HandleFormationRule), 0, true);
    router->RegisterProcessor(kMsgMoveTeam, new H(this, &OrlAIMgr::HandleMoveTeam), 0, true);
    router->RegisterProcessor(kMsgCancelMove, new H(this, &OrlAIMgr::HandleCancelMove), 0, true);
    router->RegisterProcessor(kMsgCoverDirection, new H(this, &OrlAIMgr::HandleCoverDirection), 0, true);
    router->RegisterProcessor(kMsgClearRoom, new H(this, &OrlAIMgr::HandleClearRoom), 0, true);
    return 0;
}

// The common gate for the order handlers. It returns the team named by parameters 0 to 2, or null
// when the order must be ignored. Callers pass the number of parameters they are going to read.
AIFireTeamController* OrlAIMgr::OrderedTeam(HvGameMessage* m, int32_t minParams) const
{
    if (!m || m->GetParamCount() < minParams || !ActsHere()) return nullptr;
    AIFireTeamController* team = GetFireTeam(ParamI32(m, 0), ParamI32(m, 1), ParamI32(m, 2));
    // Only a player-commandable team, and only from the player who owns it.
    if (!team || team->autonomous) return nullptr;
    // A routed message carries its sender; one raised on this machine counts as coming from the
    // local player.
    const uint8_t sender = m->IsRouted() ? m->GetSender() : HvGameMessage::LocalPlayer();
    return team->IsOwnedByPlayer(sender) ? team : nullptr;
}

void OrlAIMgr::HandleMovementRule(HvGameMessage* m)
{
    AIFireTeamController* t = OrderedTeam(m, 4);
    // The message may be null when t is null, so the value is read after the team is known. The -1
    // then fails the range check.
    const int32_t v = t ? ParamI32(m, 3) : -1;
    // The range check matters because SetMovementROE wraps its value: a 3 would otherwise be taken
    // as rule 0.
    if (t && v >= 0 && v <= 2) t->SetMovementROE(v);
}

void OrlAIMgr::HandleCombatRule(HvGameMessage* m)
{
    AIFireTeamController* t = OrderedTeam(m, 4);
    const int32_t v = t ? ParamI32(m, 3) : -1;
    if (t && v >= 0 && v <= 2) t->SetCombatROE(v);
}

void OrlAIMgr::HandleFormationRule(HvGameMessage* m)
{
    AIFireTeamController* t = OrderedTeam(m, 4);
    const int32_t v = t ? ParamI32(m, 3) : -1;
    // There are two formation rules, so a 2 is refused here instead of wrapping to 0 in
    // SetFormationROE.
    if (!t || v < 0 || v > 1) return;
    // Stores the order; the formation itself changes later, in ApplyOrderedFormationRule.
    t->SetFormationROE(v);
    // A player's order, rare enough to log: what a run shows of the orders panel.
    HvLog::Line("OrlAIMgr: fire team ", ParamI32(m, 0), "/", ParamI32(m, 1), "/", ParamI32(m, 2), " takes formation ", v);
}

void OrlAIMgr::HandleMoveTeam(HvGameMessage* m)
{
    AIFireTeamController* t = OrderedTeam(m, 4);
    HvVector3 p;
    if (!t || !ParamPoint(m, 3, p)) return;
    // A message without its location id names no location.
    MoveTeam(t, p, m->GetParamCount() > 4 ? ParamI32(m, 4) : -1);
}

// The mission's locations are its waypoints (id, position, and the plan a
// waypoint may carry) and their paths the plans: the point sequences of a
// plan are its "Path" actions. Setup points keep their height second.
void OrlAIMgr::MoveTeam(AIFireTeamController* team, const HvVector3& position, int32_t locationId)
{
    if (!team) return;
    OrlDataMgr* data = OrlDataMgr::Existing();
    // Without data or a mission, setup stays null and the order ends as a direct move to the
    // point.
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    SetupFile* setup = mission ? &mission->GetSetup() : nullptr;
    if (setup && locationId < 0) {
        // The nearest location within 2 units (squared distance below 4);
        // the first of equal distances wins.
        float best = 4.0f;
        for (const SetupFileWaypointEntry& w : setup->waypoints) {
            // The waypoint is converted to world axes before measuring, as both points must have
            // their height on the same axis.
            const HvVector3 at = SetupToWorld(w.position);
            const float d = at.DistanceSquared(position);
            // The limit shrinks with each match. Waypoints at distances 1.5 and 1 pass as 2.25 < 4
            // and 1 < 2.25, so the second is taken.
            if (d < best) {
                best = d;
                locationId = w.vaskId;
            }
        }
    }
    SetupFileWaypointEntry* location = setup && locationId >= 0 ? setup->FindWaypoint(locationId) : nullptr;
    // A point near no waypoint, an unknown id or a waypoint without a plan all lead to a straight
    // move.
    if (!location || !location->hasPlan) {
        team->MoveTo(position, true);
        return;
    }
    SetupFilePlanEntry* path = nullptr;
    for (SetupFilePlanEntry& plan : setup->plans)
        if (plan.vaskId == location->plan) {
            path = &plan;
            break;
        }
    // From here on the order depends on the plan: if the mission has no plan with that id, the
    // team gets no new behaviour.
    if (!path) return;
    for (SetupFilePlanAction* segment : path->actions) {
        // Other kinds of action are passed over. The type test also makes the cast to
        // PlanActionPath below valid.
        if (!segment || segment->GetType() != PlanActionPath::kType) continue;
        // Each path action becomes a walk of its own, appended in plan order, so the team takes
        // the segments one after another behind its queued orders.
        auto* walk = new TeamPathBehavior();
        walk->backAndForth = false;
        walk->loop = false;
        for (const SetupPoint& point : static_cast<PlanActionPath*>(segment)->points)
            walk->waypoints.push_back(AIWaypoint{SetupToWorld(point.position)});
        team->behaviours->Append(walk);
    }
}

void OrlAIMgr::HandleCancelMove(HvGameMessage* m)
{
    // Cancelling needs no value beyond the three numbers that name the team.
    if (AIFireTeamController* t = OrderedTeam(m, 3)) t->CancelLastMove();
}

void OrlAIMgr::HandleCoverDirection(HvGameMessage* m)
{
    AIFireTeamController* t = OrderedTeam(m, 4);
    float angle = 0.0f;
    if (!t || !ParamFloat(m, 3, angle)) return;
    HvQuaternion q;
    // The angle is in radians and counted from the world's first axis: 0 gives (1, 0, 0) and a
    // quarter turn (0, 1, 0).
    q.FromAxisAngle(HvVector3(0.0f, 0.0f, 1.0f), angle);
    HvVector3 d;
    q.RotateVector(d, HvVector3(1.0f, 0.0f, 0.0f));
    // The spread 0.5235988 is a sixth of pi, or 30 degrees.
    t->CoverDirection(d, 0.5235988f);
}

void OrlAIMgr::HandleClearRoom(HvGameMessage* m)
{
    // Five parameters are required because both the door id in 3 and the kind in 4 are read. Their
    // values are checked in OrderClearRoom.
    if (AIFireTeamController* t = OrderedTeam(m, 5)) t->OrderClearRoom(true, ParamI32(m, 3), ParamI32(m, 4));
}
