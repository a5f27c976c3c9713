// The plan steps: the fire team's and the vehicle's state changes and plan
// restarts.
#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AINamedWorld.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AIVehicleController.h"
#include "foundation/HvLog.h"

// Carries out plan steps that finish in the update that runs them: they write to a team or vehicle
// controller, or hand it to the plan builder, and report done. The team change picks its effect by
// kind, with value, lock and text as operands. A restart, or switching the team's reactions off,
// first trims the controller's stack to its front entry, because the running step sits there and
// must outlive its own update.
void AIEndAllButCurrent(AIBehaviorStack* stack)
{
    // The running behaviour is the first; ending from the back never touches it.
    if (stack)
        while (stack->GetAt(1)) stack->EndLast();
}

// ---- team state change

void TeamStateChangeBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed)
{
    // Set before the null check, so a step without a team is dropped rather than tried again.
    done = true;
    if (!team) return;
    // The copy leaves out null slots and keeps the loops below unaffected if a call on a member
    // changes team->members.
    std::vector<AISoldierController*> members;
    for (AISoldierController* m : team->members)
        if (m) members.push_back(m);
    switch (kind) {
    case 1: team->SetCombatRule(value); break;
    case 2:
        team->SetMovementRule(value);
        // A hold put in front of this change would be ended in its place:
        // it comes back through `pushed`, after this change has ended.
        if (AIBehavior* front = team->behaviours->GetAt(0);
            front && front != this && front->typeIndex == TeamHoldBehavior::kTypeIndex) {
            team->behaviours->EndCurrent();
            pushed = new TeamHoldBehavior();
        }
        break;
    case 3:
        for (AISoldierController* m : members) {
            // Lifts the old lock, applies the value, then stores this step's lock, so a step with
            // lock false also removes an earlier lock. While paceLocked is set, the probe and
            // run-for-cover behaviours leave pace alone.
            m->paceLocked = false;
            m->pace = value;
            m->paceLocked = lock;
        }
        break;
    case 4:
        for (AISoldierController* m : members) {
            m->stanceLocked = false;
            m->SetWantedStance(value, -0.01f);
            m->stanceLocked = lock;
        }
        break;
    case 5:
        for (AISoldierController* m : members) {
            m->noAlertChange = false;
            m->SetAlertLevel(value);
            m->noAlertChange = lock;
        }
        break;
    case 6:
        for (AISoldierController* m : members) {
            m->keptFlag2 = false;
            // Just the low byte is used, widened without sign: 258 selects item 2 and -1 selects
            // item 255.
            m->SelectItem(int32_t(uint8_t(value & 0xFF)));
            m->keptFlag2 = lock;
        }
        break;
    case 7:
        team->keptFlag = false;
        team->SetFormation(value);
        team->keptFlag = lock;
        break;
    case 8: {
        const bool off = value != 0;
        team->reactionsOff = off;
        // The team's stack is emptied but for this change, which ends as
        // usual: nothing deletes it while it runs.
        if (off) AIEndAllButCurrent(team->behaviours);
        for (AISoldierController* m : members) {
            m->directedOnly = off;
            // A member's stack can be emptied whole, since this step runs on the team's stack.
            // Turning reactions back on clears nothing.
            if (off) m->behaviours->Clear();
        }
        break;
    }
    case 9:
        // Any value other than 1 clears the flag, and SuppressBehavior throws no grenades while it
        // is clear.
        for (AISoldierController* m : members) m->keptFlag3 = value == 1;
        break;
    case 10:
        for (AISoldierController* m : members) {
            if (!m->IsAvailable()) continue;
            m->behaviours->Clear();
            auto* flee = new FleeBehavior();
            // Values other than 1 and 2 leave the state the constructor gave. Members that are not
            // available were skipped above and keep their current behaviours.
            if (value == 1) flee->state = 2;
            else if (value == 2) flee->state = 3;
            flee->flag = lock;
            m->behaviours->PushFront(flee);
        }
        break;
    case 11:
        for (AISoldierController* m : members) {
            if (!m->IsAvailable()) continue;
            m->behaviours->Clear();
            m->behaviours->PushFront(new CaptiveBehavior());
        }
        break;
    case 12: {
        bool first = true;
        for (AISoldierController* m : members) {
            if (!m->IsAvailable()) continue;
            m->behaviours->Clear();
            auto* ride = new RideBehavior();
            // At most one rider gets the flag: the first available member, and then only with lock
            // set. If A is unavailable and B and C are available, B gets true and C false, because
            // skipping A does not use up first.
            ride->SetVehicle(text, first && lock);
            first = false;
            m->behaviours->PushFront(ride);
        }
        break;
    }
    case 13:
        for (AISoldierController* m : members) {
            // The type index check is what makes the static_cast below valid. Members not riding
            // release the captive they hold instead.
            if (m->CurrentType() == RideBehavior::kTypeIndex)
                static_cast<RideBehavior*>(m->CurrentBehaviour())->Dismount(m);
            else if (m->human)
                m->ReleaseHostage(m->human->GetHeldCaptiveId());
        }
        break;
    default: break;
    }
}

// ---- vehicle state change

void VehicleStateChangeBehavior::UpdateVehicle(AIVehicleController* c, bool& done, AIBehavior*&)
{
    if (c && kind == 1) c->cruiseSpeed = value;
    done = true;
}

// ---- plan restarts

void TeamRestartPlanBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*&)
{
    done = true;
    if (!team) return;
    // Tested before the stack is trimmed, so without a builder the controller keeps the behaviours
    // it has.
    if (!AINamedWorld::HasTeamPlanBuilder()) {
        HvLog::Line("warning:  no plan builder to restart plan ", planNumber, " of ", team->name.CStr());
        return;
    }
    AIEndAllButCurrent(team->behaviours);
    AINamedWorld::Get().BuildTeamPlan(team, planNumber);
}

void VehicleRestartPlanBehavior::UpdateVehicle(AIVehicleController* c, bool& done, AIBehavior*&)
{
    done = true;
    if (!c) return;
    // Same order as for the team: nothing is ended unless a builder is there to supply the new
    // plan.
    if (!AINamedWorld::HasVehiclePlanBuilder()) {
        HvLog::Line("warning:  no plan builder to restart plan ", planNumber, " of ", c->name.CStr());
        return;
    }
    AIEndAllButCurrent(c->behaviours);
    AINamedWorld::Get().BuildVehiclePlan(c, planNumber);
}
