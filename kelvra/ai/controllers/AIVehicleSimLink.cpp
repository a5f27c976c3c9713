// The vehicle controllers' default link into the game: AISimVehicleLink
// answers IAIVehicle from the simulation's published object manager, taking
// an object as a vehicle only through its checked GetSimVehicle. The vehicle
// is looked up again by id on every call, so a link never holds a deleted
// object.
//
// The contacts are the simulation's awareness manager's: the vehicle's first
// list is every contact it has (the "all" chain), its second the queue of
// heard and reported ones (the transient chain, where loud noises arrive).
// Their flags are read as they stand: bits 0 to 2 the level (5 in sight),
// 5 to 8 the kind of contact (1 a human), 9 noticed by the AI. A line of fire
// is the simulation's friendly-fire test from the vehicle's aim point.
//
// What the simulation does not offer the AI yet is answered as by a vehicle
// without it: no stop flags. The alert state, which the vehicle does not
// keep, is kept here by vehicle id.
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "ai/controllers/AIVehicleController.h"
#include "data/InventoryItem.h"
#include "data/VehicleFile.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/human/ISimHuman.h"
#include "sim/state/SimVehicleState.h"
#include "sim/vehicles/SimGroundVehicle.h"
#include "sim/vehicles/SimVehicle.h"
#include "ai/OrlAIMgr.h"
#include "ai/controllers/AISoldierController.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"

namespace {

class AISimVehicleLink : public IAIVehicle {
public:
    explicit AISimVehicleLink(uint32_t id) : id_(id) {}

    SimVehicle* Vehicle() const
    {
        IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
        ISimVehicle* v = objects ? objects->GetSimVehicle(int32_t(id_)) : nullptr;
        return v ? dynamic_cast<SimVehicle*>(v) : nullptr;
    }

    int32_t GetObjectId() const override { return int32_t(id_); }
    bool IsActive() override
    {
        SimVehicle* v = Vehicle();
        return v && v->IsInWorld();
    }
    bool IsDestroyed() override
    {
        SimVehicle* v = Vehicle();
        return !v || !v->IsIntact();
    }
    HvVector3 GetPosition() override
    {
        SimVehicle* v = Vehicle();
        return v ? v->currentState.position : HvVector3();
    }
    HvSimLevel* GetLevel() override
    {
        SimVehicle* v = Vehicle();
        return v ? v->level : nullptr;
    }
    HvVector3 GetRotatedForward() override
    {
        SimVehicle* v = Vehicle();
        HvVector3 out(1.0f, 0.0f, 0.0f);
        if (v) v->rotation.RotateVector(out, HvVector3(1.0f, 0.0f, 0.0f));
        return out;
    }
    HvVector3 GetVelocity() override
    {
        SimVehicle* v = Vehicle();
        return v ? v->currentState.velocity : HvVector3();
    }
    HvVector3 GetLocalBoundsMin() override
    {
        SimVehicle* v = Vehicle();
        if (!v || v->model.Count() == 0) return HvVector3();
        const HvBoundingBox& box = v->model.Node(0).box;
        return box.min.x <= box.max.x ? box.min : HvVector3();
    }
    HvVector3 GetLocalBoundsMax() override
    {
        SimVehicle* v = Vehicle();
        if (!v || v->model.Count() == 0) return HvVector3();
        const HvBoundingBox& box = v->model.Node(0).box;
        return box.min.x <= box.max.x ? box.max : HvVector3();
    }
    HvVector3 GetBodyDirection() override { return GetRotatedForward(); }
    HvVector3 ToWorld(const HvVector3& local) override
    {
        SimVehicle* v = Vehicle();
        if (!v) return local;
        HvVector3 out;
        v->rotation.RotateVector(out, local);
        return out + v->currentState.position;
    }
    HvVector3 RotateDirection(const HvVector3& local) override
    {
        SimVehicle* v = Vehicle();
        HvVector3 out = local;
        if (v) v->rotation.RotateVector(out, local);
        return out;
    }
    bool HasRoom() override
    {
        SimVehicle* v = Vehicle();
        return v && v->level && v->level->room;
    }
    int32_t GetRoomHumans(AIVehicleHuman* out, int32_t max) override
    {
        SimVehicle* v = Vehicle();
        if (!v || !v->level || !v->level->room) return 0;
        int32_t n = 0;
        for (HvSimController* o : v->level->room->controllers) {
            if (n >= max) break;
            auto* object = dynamic_cast<OrlSimController*>(o);
            if (!object || !object->IsHuman() || object->IsDisabled()) continue;
            out[n].objectId = object->GetObjectId();
            out[n].position = *object->GetWorldPosition();
            ++n;
        }
        return n;
    }
    // The simulation's floor search: the highest floor, in any room whose
    // box holds the point in plan, below a point 1.0 above it.
    bool DropToFloor(const HvVector3& from, HvVector3& floor) override
    {
        OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
        HvVector3 p = from;
        if (!sim || !sim->DropToHighestFloor(p)) return false;
        floor = p;
        return true;
    }
    float GetTurnRate() override
    {
        SimVehicle* v = Vehicle();
        const VehicleFile* file = v ? v->GetVehicleFile() : nullptr;
        return file ? file->turningSpeed : VehicleFile::kTurningSpeed;
    }
    bool IsWheeled() override
    {
        auto* g = dynamic_cast<SimGroundVehicle*>(Vehicle());
        return g && g->isWheeled != 0;
    }
    bool IsStopped() override { return false; }
    bool HasTurret() override
    {
        SimVehicle* v = Vehicle();
        return v && v->HasTurret();
    }
    int32_t GetAlertState() override { return alert_; }
    void SetAlertState(int32_t state) override { alert_ = state; }

    void ReadControls(SimVehicleState& r) override
    {
        SimVehicle* v = Vehicle();
        if (!v) return;
        const SimVehicleState& s = v->currentState;
        r.aimPoint = s.aimPoint;
        r.weaponIndex = s.weaponIndex;
        r.heading = s.heading;
        r.desiredHeading = s.desiredHeading;
        r.headingDir = s.headingDir;
        r.desiredHeadingDir = s.desiredHeadingDir;
        r.speed = s.speed;
    }
    void WriteControls(const SimVehicleState& r) override
    {
        FlushNoticed();
        SimVehicle* v = Vehicle();
        if (!v) return;
        SimVehicleState& s = v->currentState;
        s.driveBits = r.driveBits;
        s.weaponBits = r.weaponBits;
        s.headingDir = r.headingDir;
        s.desiredHeadingDir = r.desiredHeadingDir;
        s.heading = r.heading;
        s.desiredHeading = r.desiredHeading;
        s.aimPoint = r.aimPoint;
        if (r.weaponIndex != s.weaponIndex) v->SelectWeapon(r.weaponIndex);
        s.speed = r.speed;
        s.targetSpeed = r.speed;
    }

    AIVehicleItem GetItem(int32_t slot) override
    {
        AIVehicleItem out;
        SimVehicle* v = Vehicle();
        InventoryItem* item = v && (slot == 0 || slot == 1) ? v->GetInventoryItem(slot) : nullptr;
        if (!item) return out;
        out.present = true;
        out.thrown = item->IsThrownItem();
        if (item->IsFirearm()) {
            const auto* f = static_cast<const FirearmItem*>(item);
            out.firearm = true;
            out.ammoCount = f->GetAmmoCount();
            out.roundsInMagazine = f->GetRounds(f->GetCurrentMagazine());
            out.magazineCapacity = f->GetMagazineCapacity();
        }
        return out;
    }

    HvVector3 GetAimOrigin() override
    {
        SimVehicle* v = Vehicle();
        return v ? *v->GetAimPoint() : HvVector3();
    }
    HvVector3 GetMuzzlePosition(int32_t item) override
    {
        SimVehicle* v = Vehicle();
        return v ? v->GetMuzzlePosition(item) : HvVector3();
    }
    HvVector3 GetMuzzleDirection(int32_t item) override
    {
        SimVehicle* v = Vehicle();
        return v ? v->GetWeaponDirection(item) : HvVector3(1.0f, 0.0f, 0.0f);
    }
    bool IsTurretTargetReachable() override
    {
        SimVehicle* v = Vehicle();
        return v && v->turret && v->turret->withinLimits != 0;
    }
    bool IsTurretWithinTolerance() override
    {
        SimVehicle* v = Vehicle();
        return v && v->turret && v->turret->withinTolerance != 0;
    }
    bool IsTurretOnTarget() override
    {
        SimVehicle* v = Vehicle();
        return v && v->turret && v->turret->onTarget != 0;
    }
    void SetTurretTolerance(float radians) override
    {
        SimVehicle* v = Vehicle();
        if (v && v->turret) v->turret->tolerance = radians;
    }
    void SetTurretAimPoint(const HvVector3& point) override
    {
        SimVehicle* v = Vehicle();
        if (v) v->SetTurretTarget(point);
    }
    bool IsLineClearOfFriends(const HvVector3& point, float radius) override
    {
        SimVehicle* v = Vehicle();
        OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
        return !v || !sim || sim->IsFireLineClear(v, point, radius);
    }

    // Copies of the vehicle's records for this tick, with the records they
    // came from. The AI marks the copies; WriteControls, the tick's last
    // call, writes the marks through to the records. Nothing of the
    // awareness manager runs within a tick, so the records are live then.
    AIVehicleContact* GetContacts(int32_t list, int32_t& count) override
    {
        const int32_t k = list == 1 ? 1 : 0;
        copies_[k].clear();
        sources_[k].clear();
        count = 0;
        SimVehicle* v = Vehicle();
        OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
        AwarenessMgr* awareness = sim ? sim->GetAwareness() : nullptr;
        const AwarenessContactList* l = v && awareness ? awareness->GetList(v) : nullptr;
        if (!l) return nullptr;
        for (AwarenessContact* r = k == 0 ? l->all : l->transient; r; r = k == 0 ? r->nextAll : r->nextTransient) {
            AIVehicleContact c;
            c.position = r->position;
            c.firstStamp = r->lastSeen;
            c.secondStamp = r->stateTime;
            c.value = r->value;
            c.flags = r->flags;
            c.objectId = r->contactId;
            c.secondId = r->sourceId;
            copies_[k].push_back(c);
            sources_[k].push_back(r);
        }
        count = int32_t(copies_[k].size());
        return count > 0 ? copies_[k].data() : nullptr;
    }
    // The AI's "noticed" marks onto the records; the records are forgotten
    // (the copies stay readable until the next GetContacts).
    void FlushNoticed()
    {
        for (int32_t k = 0; k < 2; ++k) {
            for (size_t i = 0; i < sources_[k].size(); ++i)
                if (copies_[k][i].Noticed()) sources_[k][i]->flags |= AwarenessContact::kHandled;
            sources_[k].clear();
        }
    }
    bool FindObject(int32_t objectId, AIVehicleObject& out) override
    {
        IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
        IOrlSimController* o = objects ? objects->GetSimController(objectId) : nullptr;
        if (!o) return false;
        out = AIVehicleObject{};
        out.position = *o->GetWorldPosition();
        out.targetPoint = out.position;
        out.vehicle = o->IsVehicle();
        OrlSimController* object = o->GetOrlSimController();
        out.destroyed = o->IsDisabled() || (object && object->IsDestroyed());
        if (ISimHuman* h = objects->GetSimHuman(objectId)) {
            out.human = true;
            out.company = h->GetCompanyIndex();
            // The body point the turret aims at: bone 3.
            if (auto* body = dynamic_cast<SimHuman*>(object)) body->GetBoneWorldPosition(out.targetPoint, 3);
        } else {
            // Only humans become threats; other objects count as no side's.
            out.company = -1;
        }
        return true;
    }

private:
    uint32_t id_;
    int32_t alert_ = 0;
    std::vector<AIVehicleContact> copies_[2];
    std::vector<AwarenessContact*> sources_[2];
};

IAIVehicle* FindSimVehicle(uint32_t objectId)
{
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    if (!objects || !objects->GetSimVehicle(int32_t(objectId))) return nullptr;
    static std::map<uint32_t, std::unique_ptr<AISimVehicleLink>> links;
    std::unique_ptr<AISimVehicleLink>& link = links[objectId];
    if (!link) link = std::make_unique<AISimVehicleLink>(objectId);
    return link.get();
}

void WarnSoldier(int32_t humanId, uint32_t vehicleId)
{
    OrlAIMgr* ai = OrlAIMgr::Existing();
    AISoldierController* soldier = ai ? ai->GetSoldierController(uint32_t(humanId)) : nullptr;
    if (soldier) soldier->avoidVehicleId = int32_t(vehicleId);
}

} // namespace

AIVehicleController::Links AIVehicleDefaultLinks()
{
    AIVehicleController::Links links;
    links.findVehicle = FindSimVehicle;
    links.warnSoldier = WarnSoldier;
    return links;
}
