// The escort of a vehicle by a fire team and a soldier's ride in one.
//
// Both find the vehicle by name once and then hold only its game-object id,
// which they look up again at every update: a vehicle that has vanished ends
// them (the escort scatters its team into cover first).
#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AINamedWorld.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"

namespace {

// The vehicle a name or a held id stands for; false when there is none, it
// is no vehicle, or the name is empty (no nameless object is taken).
bool FindVehicle(const HvString& name, int32_t& id, AINamedObject& out)
{
    AINamedWorld& world = AINamedWorld::Get();
    if (id < 0) {
        if (name.Length() == 0 || !world.FindByName(name, out) || !out.vehicle) return false;
        id = out.id;
        return true;
    }
    return world.FindById(id, out) && out.vehicle;
}

} // namespace

// ---- escort

bool EscortVehicleBehavior::ReadFields(std::istream& in)
{
    vehicleObjectId = -1;
    return AIBehaviorOf::ReadFields(in);
}

void EscortVehicleBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*&)
{
    done = false;
    if (!team) return;
    AINamedObject vehicle;
    if (!FindVehicle(vehicleName, vehicleObjectId, vehicle) || vehicle.destroyed) {
        done = true;
        Disperse(team);
        return;
    }
    if (ordersGiven)
        for (AISoldierController* m : team->members)
            if (m && m->behaviours->IsEmpty()) {
                ordersGiven = false;
                break;
            }
    if (ordersGiven) return;
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    for (size_t i = 0; i < team->members.size(); ++i) {
        AISoldierController* m = team->members[i];
        if (!m) continue;
        m->behaviours->Clear();
        MoveInFormationBehavior* follow = mgr->AllocMoveInFormationBehavior();
        if (!follow) continue;
        follow->leaderId = uint32_t(vehicle.id);
        follow->spacing = spacing;
        m->formationSlot = uint32_t(i);
        m->behaviours->PushFront(follow);
    }
    ordersGiven = true;
}

void EscortVehicleBehavior::Disperse(AIFireTeamController* team)
{
    for (AISoldierController* m : team->members) {
        if (!m || !m->IsAvailable()) continue;
        m->behaviours->Clear();
        HvVector3 p;
        const AIContact* c = team->contacts.empty() ? nullptr : team->FindNearestContact(m->eyePosition, true);
        if (c)
            p = c->position;
        else if (!team->GetInvestigationPoint(p))
            p = m->eyePosition;
        if (CoverAreaBehavior* cover = AINewCoverArea(p, HvVector3(1.0f, 0.0f, 0.0f), kCoverArc))
            m->behaviours->PushFront(cover);
        auto* run = new RunForCoverBehavior();
        run->threatPoint = p;
        run->searchRadius = kCoverSearchRadius;
        m->behaviours->PushFront(run);
        m->goalPoint = m->eyePosition;
        m->closestGoalApproach = kGoalApproachReset;
    }
}

// ---- ride

RideBehavior::RideBehavior() { vehicleName = HvString("X"); }

bool RideBehavior::ReadFields(std::istream& in)
{
    if (!AIBehaviorOf::ReadFields(in)) return false;
    // The driver's seat is not saved: a restored soldier boards as a passenger.
    asDriver = false;
    vehicleObjectId = -1;
    AINamedObject v;
    if (!(vehicleName == "X")) FindVehicle(vehicleName, vehicleObjectId, v);
    return true;
}

void RideBehavior::Dismount(AISoldierController* s)
{
    if (vehicleObjectId < 0 || !s) return;
    s->ReleaseHostage(vehicleObjectId);
    phase = kFinished;
}

void RideBehavior::UpdateSoldier(AISoldierController* s, bool& done, AIBehavior*&)
{
    if (!s) return;
    AINamedObject v;
    switch (phase) {
    case kBoard: {
        if (vehicleObjectId < 0 && vehicleName == "X") return; // a vehicle may be given later
        if (!FindVehicle(vehicleName, vehicleObjectId, v)) {
            done = true;
            return;
        }
        s->SetWantedStance(3, -0.01f);
        phase = kAboard;
        // Message 449: the vehicle's id, the human's id and the driver flag,
        // to relation 1 of group 1 through the role-gated post.
        if (HvGameMessage* m = HvGameMessage::Create(kMsgBoard)) {
            m->AddParam(HvLong::Create(vehicleObjectId));
            m->AddParam(HvLong::Create(int32_t(s->humanId)));
            m->AddParam(HvBool::Create(asDriver));
            m->SetRecipientsRelation1(1);
            ++s->messagesSent;
            AISoldierController::GetLinks().postGated(m, 1);
        }
        if (s->team) s->team->SetEngagementAllowed(false);
        return;
    }
    case kAboard:
        if (vehicleObjectId < 0) return;
        if (!FindVehicle(vehicleName, vehicleObjectId, v)) {
            // The vehicle has gone with the soldier in it: there is nothing
            // to leave, so no message; the soldier stands and its team may
            // fight again.
            vehicleObjectId = -1;
            s->SetWantedStance(0, -0.01f);
            if (s->team) s->team->SetEngagementAllowed(true);
            phase = kFinished;
            done = true;
            return;
        }
        if (v.disabled && v.velocity.LengthSquared() < kStoppedSpeed2) Dismount(s);
        return;
    case kFinished: done = true; return;
    default: return;
    }
}
