// The soldier controller's default links into the game: humans and vehicles
// from the simulation's published object manager, found by id and taken as a
// human or a vehicle only after the object's own kind test (GetSimHuman is
// null for anything else, IsVehicle is asked before a vehicle is used), and
// input messages through the published message router.
//
// AISimHumanLink answers IAISoldierHuman from what the simulation offers the
// AI: ISimHuman, the game object's control mode and its state record (taken
// only when its class id is the soldier state's). The human is looked up
// again by id on every call, so a link never holds a deleted object. Motion
// requests are the human's own one-shot and held requests. The human is
// busy while either request waits; his stance is held while his motion layer
// switches items or reloads (its four flags); his weapon acts while a reload
// or an item switch runs. The light level is the one his last placement
// measured (the rooms' and the sky's light). The actor class the low-class
// test reads is the soldier's actor kind (his body type): the actor record
// has no class field of its own, and the kind is the record's only class of
// soldier. What the simulation does not offer the AI is answered as by a
// human that has no such thing: no completed turns, no touching vehicle,
// free to move, and no flash protection (no kit or actor record carries
// one). The touching objects are those the
// human's movement of this frame touched. The level and room are the human's own,
// and a human seated in a vehicle rides. The weapon skill, the manned gun,
// the aim's spread and the bones come from the soldier.
// The straight-path test walks the scene from the human's current level
// (the scene's own walk, as the fire team's world asks it: the path
// clearance radius and body height of the scene settings); the ray test and
// the sweep go through the human's current room, the human ignored. Without
// a scene (no map loaded) all three answer "clear"; a human on no level or in
// no room has nothing to test against and answers "clear" too.
#include <map>
#include <memory>

#include "ai/controllers/AISoldierController.h"
#include "foundation/HvRay.h"
#include "data/Inventory.h"
#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "data/ActorFile.h"
#include "framework/IOrlSimulationMgr.h"
#include "sim/HvGameObject.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/IOrlSimController.h"
#include "sim/OrlSimController.h"
#include "sim/SimHumanState.h"
#include "sim/human/ISimHuman.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "world/HvRayHit.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimController.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// The body's radius when the scene's character radius is not offered.
constexpr float kHumanRadius = 0.4f;
// What the soldier's own ray test stops at: the query flags of the
// simulation's shot and use rays (walls and objects).
constexpr uint32_t kRayFlags = 0x22;

class AISimHumanLink : public IAISoldierHuman {
public:
    explicit AISimHumanLink(int32_t id) : id_(id) {}

    const HumanMotion* Motion() const
    {
        const SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h ? h->motion : nullptr;
    }
    ISimHuman* Human() const
    {
        IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
        return objects ? objects->GetSimHuman(id_) : nullptr;
    }
    HvGameObject* Object() const
    {
        IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
        return objects ? objects->GetGameObject(id_) : nullptr;
    }
    // The room the human stands in; none without a scene or a human.
    HvSimRoom* OwnRoom() const
    {
        HvSimScene* scene = HvSimScene::Get();
        IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
        IOrlSimController* c = objects && Human() ? objects->GetSimController(id_) : nullptr;
        const int32_t roomId = c ? c->GetRoomId() : -1;
        return scene && roomId >= 0 ? scene->FindRoomById(uint16_t(roomId)) : nullptr;
    }

    int32_t GetObjectId() const override { return id_; }
    bool IsActive() override
    {
        ISimHuman* h = Human();
        return h && !h->IsDisabled();
    }
    bool IsDestroyed() override
    {
        const SimHumanState* s = GetState();
        return !Human() || (s && s->IsDead());
    }
    bool IsAIControlled() override
    {
        HvGameObject* o = Object();
        return o && o->IsAIControlled();
    }
    const SimHumanState* GetState() override
    {
        HvGameObject* o = Human() ? Object() : nullptr;
        HvGameObjectState* s = o ? o->GetStateRecord() : nullptr;
        return s && s->GetTypeId() == SimHumanState::kClassId ? static_cast<const SimHumanState*>(s) : nullptr;
    }
    int32_t GetCompanyNumber() override { ISimHuman* h = Human(); return h ? h->GetCompanyIndex() : 0; }
    int32_t GetPlatoonNumber() override { ISimHuman* h = Human(); return h ? h->GetPlatoon() : 0; }
    int32_t GetFireTeamNumber() override { ISimHuman* h = Human(); return h ? h->GetFireTeam() : 0; }
    HvVector3 GetWorldPosition() override
    {
        ISimHuman* h = Human();
        const HvVector3* p = h ? h->GetWorldPosition() : nullptr;
        return p ? *p : HvVector3();
    }
    // The human's head (camera) point, where its eyes are: its view
    // "position" is its body direction.
    HvVector3 GetEyeOffset() override
    {
        ISimHuman* h = Human();
        const HvVector3* eye = h ? h->GetCameraPoint() : nullptr;
        return eye ? *eye - GetWorldPosition() : HvVector3();
    }
    HvVector3 GetBodyForward() override
    {
        const SimHumanState* s = GetState();
        return s ? s->bodyDirection : HvVector3(1.0f, 0.0f, 0.0f);
    }
    HvVector3 GetVelocity() override
    {
        const SimHumanState* s = GetState();
        return s ? s->velocity : HvVector3();
    }
    HvVector3 GetAimPoint() override
    {
        ISimHuman* h = Human();
        const HvVector3* p = h ? h->GetAimPoint() : nullptr;
        return p ? *p : GetWorldPosition();
    }
    // The muzzle is not offered to the AI: the aim point stands for it.
    HvVector3 GetMuzzlePosition() override { return GetAimPoint(); }
    float GetRadius() override { return kHumanRadius; }
    HvSimLevel* GetLevel() override
    {
        auto* h = dynamic_cast<OrlSimController*>(Human());
        return h ? h->level : nullptr;
    }
    HvSimRoom* GetRoom() override
    {
        HvSimLevel* l = GetLevel();
        return l ? l->room : nullptr;
    }
    // Seated in a vehicle (the vehicle's seat sets the id).
    bool IsInVehicle() override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h && h->vehicleId >= 0;
    }
    int32_t GetVehicleId() override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h ? h->vehicleId : -1;
    }
    int32_t GetStance() override { ISimHuman* h = Human(); return h ? h->GetStance() : 0; }
    // The human's alert level is its object's alert state, which starts at 1
    // and which the awareness manager's hearing and the alert motions read
    // too: the AI writes it there, so every reader sees one value.
    int32_t GetAlertLevel() override
    {
        auto* h = dynamic_cast<OrlSimController*>(Human());
        return h ? h->streamValueA : 0;
    }
    void SetAlertLevel(int32_t level) override
    {
        if (auto* h = dynamic_cast<OrlSimController*>(Human())) h->streamValueA = level;
    }
    // The human's one-shot and held motion requests (its motion body plays
    // them and clears the one-shot one when it has played).
    bool HasMotionRequest() override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h && (h->requestedMotion != 0 || h->requestedMotionB != 0);
    }
    void RequestMotion(int32_t motion, bool held) override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        if (!h) return;
        if (held) h->SetRequestedMotionB(motion);
        else h->SetRequestedMotion(motion);
    }
    void ClearMotionRequests() override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        if (!h) return;
        h->SetRequestedMotion(0);
        h->SetRequestedMotionB(0);
    }
    bool IsStanceChangeBlocked() override
    {
        const HumanMotion* m = Motion();
        return m && (m->switchActive || m->switchDrawing || m->switchHolstering || m->reloadActive);
    }
    int32_t TakeCompletedTurn() override { return 0; }
    // The ambient animation the mission setup gave the human (0 none, 1 to 18).
    int32_t GetAmbientAnimationCode() override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h ? int32_t(h->spawnCode) : 0;
    }
    void SetAmbientAnimationCode(int32_t code) override
    {
        if (SimHuman* h = dynamic_cast<SimHuman*>(Human()); h && code >= 0 && code < 19) h->spawnCode = uint32_t(code);
    }
    void PrepareAnimation(int32_t) override {}
    int32_t GetSlotCount() override
    {
        ISimHuman* h = Human();
        Inventory* inv = h ? h->GetInventory() : nullptr;
        return inv ? inv->GetSlotCount() : 0;
    }
    AISoldierItem GetItem(int32_t slot) override
    {
        AISoldierItem out;
        ISimHuman* h = Human();
        Inventory* inv = h ? h->GetInventory() : nullptr;
        if (!inv || slot < 0 || slot >= inv->GetSlotCount() || slot > 127) return out;
        const int8_t s = int8_t(slot);
        InventoryItem* item = inv->GetItem(s);
        if (!item) return out;
        if (item->IsFirearm()) {
            auto* gun = static_cast<FirearmItem*>(item);
            out.kind = AISoldierItem::kFirearm;
            out.ammo = inv->GetAmmoCountAt(s);
            out.rounds = inv->GetRoundsAt(s);
            out.magazineCapacity = inv->GetMagazineCapacityAt(s);
            out.weaponType = gun->GetWeaponMotionType();
            out.fireModeCount = gun->GetFireModeCount();
            if (out.fireModeCount > AISoldierItem::kMaxFireModes) out.fireModeCount = AISoldierItem::kMaxFireModes;
            for (int32_t m = 0; m < out.fireModeCount; ++m)
                if (const GunFireMode* mode = gun->GetFireMode(uint8_t(m)))
                    out.fireModes[m] = {mode->fullAuto != 0, int32_t(mode->roundsPerPull)};
            out.currentFireMode = gun->GetCurrentFireMode();
        } else if (item->IsThrownItem()) {
            out.kind = AISoldierItem::kThrown;
            out.count = inv->GetThrownItemCount(s);
            out.flashbang = static_cast<ThrownItem*>(item)->IsStunOnly();
        } else if (item->IsHandHeldItem()) {
            out.kind = AISoldierItem::kHandHeld;
            out.count = inv->GetHandHeldItemCount(s);
        } else {
            out.kind = AISoldierItem::kOther;
        }
        out.zoomSteps = item->GetZoomLevelCount();
        for (int32_t z = 0; z < out.zoomSteps && z < AISoldierItem::kMaxZoomSteps; ++z)
            out.magnification[z] = item->GetZoom(uint8_t(z));
        return out;
    }
    int32_t GetHeldSlot() override
    {
        const SimHumanState* s = GetState();
        return s && s->itemIndex >= 0 ? s->itemIndex : kNoSlot;
    }
    bool IsHoldingItem() override { return GetHeldSlot() != kNoSlot; }
    float GetFieldOfView() override
    {
        const SimHumanState* s = GetState();
        return s ? s->fieldOfView : SimHumanState::kDefaultFieldOfView;
    }
    bool IsBusy() override
    {
        const SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h && (h->requestedMotion != 0 || h->requestedMotionB != 0);
    }
    // The reload and the item switch (drawing and holstering are its halves).
    bool IsWeaponActionRunning() override
    {
        const HumanMotion* m = Motion();
        return m && (m->reloadActive || m->switchActive || m->switchDrawing || m->switchHolstering);
    }
    bool GetHoldFire() override { return holdFire_; }
    void SetHoldFire(bool on) override { holdFire_ = on; }
    bool IsFreeToMove() override { return true; }
    bool MaySidestep() override { return true; }
    // The body's surrender request: once set, its motion layer plays a
    // surrender motion chosen by stance and holds it.
    bool IsSurrendered() override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h && h->surrenderRequested != 0;
    }
    void SetSurrendered() override
    {
        if (SimHuman* h = dynamic_cast<SimHuman*>(Human())) h->surrenderRequested = 1;
    }
    bool IsNightVisionOn() override { ISimHuman* h = Human(); return h && h->IsNightVisionOn(); }
    bool IsLowActorClass() override
    {
        const SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h && h->actorKind <= 2;
    }
    float GetLightLevel() override
    {
        const SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h ? h->lightFactor : 1.0f;
    }
    bool IsFlashProtected() override { return false; }
    void SetCurrentTarget(int32_t) override {}
    void SetDebugText(const char*) override {}
    int32_t GetTouchingCount() override
    {
        ISimHuman* h = Human();
        return h ? h->GetContactCount() : 0;
    }
    int32_t GetTouching(int32_t i) override
    {
        ISimHuman* h = Human();
        return h ? h->GetContact(i) : -1;
    }
    int32_t GetTouchingVehicle() override { return -1; }
    bool ClampPointToLevel(HvVector3& point) override
    {
        IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
        return !sim || sim->IsPointOnLevel(point);
    }
    bool IsStraightPathBlocked(const HvVector3& from, const HvVector3& to) override
    {
        bool pressAction = false;
        return IsStraightPathBlockedPressing(from, to, pressAction);
    }
    bool IsStraightPathBlockedPressing(const HvVector3& from, const HvVector3& to, bool& pressAction) override
    {
        pressAction = false;
        HvSimScene* scene = HvSimScene::Get();
        IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
        IOrlSimController* c = objects && Human() ? objects->GetSimController(id_) : nullptr;
        HvSimLevel* level = scene && c ? scene->FindLevelById(c->GetLevelId()) : nullptr;
        if (!level) return false;
        const HvSceneSettings* s = HvSceneSettings::Get();
        uint8_t vault = 0;
        const float radius = s ? s->pathClearanceRadius : 0.4f;
        const bool blocked =
            HvSimScene::IsStraightPathBlocked(from, to, level, radius, s ? s->bodyHeight : 1.8f, vault, false,
                                              nullptr, true) ||
            level->IsPathObstructed(from, to, radius);
        pressAction = !blocked && vault != 0;
        return blocked;
    }
    // A body of the radius moved through the rooms from the human's own room,
    // the human left out: walls, props, vehicles and other humans stop it.
    // Flags 0 so that no object's query bits (props carry some) skip it.
    // The radius answered is what the caller steers round: an upright
    // cylinder's (a human's body) its collision radius, any other object its
    // bounding radius, a wall none.
    bool Sweep(const HvVector3& from, const HvVector3& to, float radius, float& hitRadius) override
    {
        HvSimRoom* room = OwnRoom();
        HvTraceHit hit;
        if (!room || !room->TraceSegment(from, to, radius, &hit, dynamic_cast<HvSimController*>(Object()), 0, 0, 0))
            return false;
        HvSimController* other = hit.object;
        hitRadius = !other                                                              ? 0.0f
                    : other->collisionKind == HvSimController::kShapeCylinder && other->collisionRadius > 0.0f
                        ? other->collisionRadius
                        : other->WorldRadius();
        return true;
    }
    bool RayHits(const HvVector3& from, const HvVector3& to) override
    {
        HvSimRoom* room = OwnRoom();
        const HvVector3 d = to - from;
        const float length = d.Length();
        if (!room || length <= 0.0f) return false;
        HvRayHit hit;
        return room->RayCast(HvRay(from, d * (1.0f / length)), &hit, length, dynamic_cast<HvSimController*>(Object()),
                             kRayFlags, 0, 0);
    }

    // Clearing the flag stands the soldier up (a hostage freed): a surrender
    // he gave earlier on his own, unarmed, ends with it, so his body walks
    // again and may surrender anew.
    void RequestStateFlag(bool on) override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        if (!h) return;
        h->RequestStateFlag(on);
        if (on) return;
        h->surrenderRequested = 0;
        if (h->motion) h->motion->surrendered = 0;
    }
    void SetHeldMotion(int32_t motion) override
    {
        if (SimHuman* h = dynamic_cast<SimHuman*>(Human())) h->SetRequestedMotionB(motion);
    }
    int32_t GetHeldMotion() override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h ? int32_t(h->requestedMotionB) : 0;
    }

    int32_t GetWeaponSkill() override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        const ActorFile* actor = h ? h->GetActorRecord() : nullptr;
        return actor ? actor->weapon : 1;
    }
    bool IsManningGun() override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h && h->IsManningGun();
    }
    float GetAimSpreadRatio() override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        return h ? h->movementBody.GetSpreadRatio() : 0.0f;
    }
    // Bones by their canonical number, which is the AI's numbering too; a
    // bone the character lacks sits at the body's origin, so it is refused.
    bool GetBonePosition(int32_t bone, HvVector3& out) override
    {
        SimHuman* h = dynamic_cast<SimHuman*>(Human());
        if (!h || bone < 1 || bone >= kHumanBoneCount || !h->motion || !h->motion->boneMap ||
            h->motion->boneMap->GetBoneIndex(bone) < 0)
            return false;
        h->GetBoneWorldPosition(out, bone);
        return true;
    }

private:
    int32_t id_;
    bool holdFire_ = false;
};

std::map<int32_t, std::unique_ptr<AISimHumanLink>>& LinksById()
{
    static std::map<int32_t, std::unique_ptr<AISimHumanLink>> links;
    return links;
}

IAISoldierHuman* SimFindHuman(int32_t id)
{
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    if (!objects || !objects->GetSimHuman(id)) return nullptr;
    std::unique_ptr<AISimHumanLink>& link = LinksById()[id];
    if (!link) link = std::make_unique<AISimHumanLink>(id);
    return link.get();
}

bool SimIsAlive(int32_t id)
{
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    IOrlSimController* object = objects ? objects->GetSimController(id) : nullptr;
    if (!object) return false;
    if (object->GetSimHuman()) return !SimFindHuman(id)->IsDestroyed();
    return !object->IsDisabled();
}

bool SimFindVehicle(int32_t id, HvVector3& position, HvVector3& direction)
{
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    IOrlSimController* object = objects ? objects->GetSimController(id) : nullptr;
    if (!object || !object->IsVehicle()) return false;
    const HvVector3* p = object->GetWorldPosition();
    const HvVector3* d = object->GetOrientation();
    if (!p || !d) return false;
    position = *p;
    direction = *d;
    return true;
}

} // namespace

AISoldierController::Links AISoldierDefaultLinks()
{
    AISoldierController::Links links;
    links.findHuman = SimFindHuman;
    links.isAlive = SimIsAlive;
    links.findVehicle = SimFindVehicle;
    links.kitChanges = &Inventory::GetChangeCount;
    return links;
}
