// OrlSimController: the base of every simulated object of a mission (soldiers,
// vehicles, doors, glass, targets, birds, explosives, spotlights, guns,
// projectiles, manipulatable objects). It joins the world's object
// (HvSimController: name, shape, room, level, parent, children, voxel links),
// the engine's game object (HvGameObject: id, owner, update timer, messages)
// and the interface IOrlSimController through which the AI, the scripts, the
// rules and the other objects reach any simulated object.
//
// Rules:
// - Every operation here answers the defaults every class inherits; classes
//   override what they have (humans answer GetSimHuman, and so on).
// - Messages: 75 (the game-object part), 335 (PlaceInWorld) and 336
//   (DetachFromWorld) are registered under the object's id with the
//   game-object manager when the manager registers the object; the handler
//   calls HandleGameMessage, which classes extend.
// - detached is the flag the simulation tick and the render step read to
//   skip an object that left the world (the tick's "disabled" controller).
// - PlaceInWorld takes the level of the scene at the object's position
//   raised by 1.0. An object outside every level (or without a scene) is
//   left detached, and says so in the log once per object.
// - ApplyBlast and ApplyDirectedBlast test each target point's way from the
//   blast origin with the blast ray test that the world installs
//   (SetBlastRayTest). Without one the way counts as blocked, so only a
//   forced blast reaches a point.
// - Stream form (little-endian; the classes stream their own parts after it):
//   objectId i32, name (HvString form), alertLevel f32, index i32,
//   streamValueA i32, streamValueB i32, sensePoint 3 x f32, detached u8,
//   sensible u8, destructible u8, streamValueC i32. A short stream sets the
//   stream's failbit; nothing is half-taken.
// - The alert level uses the game constants' floor F 20.0, offset D 3.0 and
//   decay rate R 30.0 per second.
// Main thread only.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvPlane.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "sim/HvGameObject.h"
#include "sim/IOrlSimController.h"
#include "world/HvSimController.h"

class ExplosionData;
class HvNodeInterface;
class HvSimRoom;
class InventoryItem;

// The two range pairs of a blast: value and squared value, front and back.
struct OrlBlastProfile {
    float frontRange = 0.0f;
    float frontRangeSquared = 0.0f;
    float backRange = 0.0f;
    float backRangeSquared = 0.0f;
    // The explosion the ranges come from, for the objects whose damage reads
    // its coefficients (soldiers); null for ranges alone.
    const ExplosionData* explosion = nullptr;
};

// Four planes; a point is inside when it lies on the front of each.
struct OrlBlastVolume {
    HvPlane planes[4];
};

class OrlSimController : public HvSimController, public HvGameObject, public IOrlSimController {
public:
    static constexpr uint16_t kClassId = 59;
    static constexpr uint16_t kMsgPlaceInWorld = 335;
    static constexpr uint16_t kMsgDetachFromWorld = 336;
    static constexpr float kAlertFloor = 20.0f;
    static constexpr float kAlertOffset = 3.0f;
    static constexpr float kAlertDecayRate = 30.0f;

    // True when the ray from origin along the unit direction hits anything
    // within length in the room, the object ignore aside.
    using BlastRayTest = bool (*)(HvSimRoom* room, const HvVector3& origin, const HvVector3& direction,
                                  float length, const OrlSimController* ignore);
    static void SetBlastRayTest(BlastRayTest test);

    // The class registry's creator (class ids 59 and 67).
    static HvObject* Create();

    OrlSimController();
    explicit OrlSimController(const HvString& name);
    ~OrlSimController() override;

    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    // Message processor.
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;

    // Game object.
    void InitFromMessage(HvGameMessage* message) override;

    // IOrlSimController (its GetName stands beside the runnable's).
    using HvRunnable::GetName;
    int32_t GetObjectId() const override { return objectId; }
    ISimHuman* GetSimHuman() override { return nullptr; }
    ISimVehicle* GetSimVehicle() override { return nullptr; }
    HvSimController* GetSimController() override { return this; }
    OrlSimController* GetOrlSimController() override { return this; }
    const HvVector3* GetViewPosition() override { return GetWorldPosition(); }
    const HvVector3* GetOrientation() override;
    const HvString* GetName() override { return &name; }
    const HvVector3* GetWorldPosition() override { return &WorldCentre(); }
    HvSimShapeNode* GetSceneNode() override { return sceneNode; }
    HvSimShape* GetBounds() override { return bounds; }
    bool IsDisabled() override { return false; }
    bool QueryStateA() override { return false; }
    bool IsGun() override { return false; }
    bool IsHuman() override { return false; }
    bool IsVehicle() override { return false; }
    bool IsDoor() override { return false; }
    bool QueryStateB() override { return false; }
    bool QueryStateC() override { return false; }
    bool QueryStateD() override { return false; }
    // The world object's first reserved byte.
    bool QueryWorldFlag() override { return reservedA != 0; }
    bool IsInWorld() override { return false; }
    const HvVector3* GetAimPoint() override { return GetWorldPosition(); }
    uint16_t GetLevelId() override;
    int32_t GetRoomId() override;
    int32_t GetRoomNumber() override;
    int32_t GetIndex() override { return index; }
    IOrlSimController* GetParent() override;
    IOrlSimController* GetChild(int32_t i) override;
    IOrlSimController* GetNextObject() override { return nextObject; }
    IOrlSimController* GetPreviousObject() override { return previousObject; }
    bool QueryFlagArg(uint8_t) override { return false; }
    const HvString* GetFileName() override { return &fileName; }
    float GetSightFactor() override { return sightFactor; }
    float GetVisibilityFactor() override { return visibilityFactor; }

    // The main table's defaults.
    virtual bool AcceptsQuery(void*, void*, void*) { return true; }
    virtual void Refresh() {}
    virtual void UpdatePlacement() {}
    // The object's model object in the render scene (named points, parts), or
    // null: this base has none.
    virtual HvNodeInterface* GetModelObject() { return nullptr; }
    // Whether the object stays registered across a quick restart (the map's
    // own objects); forces and everything created during play do not.
    virtual bool StaysOnRestart() const { return false; }
    virtual bool IsDynamic() { return false; }
    virtual bool IsProjectile() { return false; }
    virtual bool IsGlass() { return false; }
    virtual bool IsTarget() { return false; }
    virtual bool IsExplosive() { return false; }
    virtual bool IsBird() { return false; }
    virtual bool IsManipulatable() { return false; }
    virtual bool IsDamageable() { return false; }
    virtual uint32_t GetTargetPointCount() { return 0; }
    virtual HvVector3* GetTargetPoint(HvVector3* out, int32_t i);
    virtual bool CanUseItemA(int32_t) { return false; }
    virtual bool CanUseItemB(int32_t) { return false; }
    virtual bool CanUseItemC(int32_t) { return false; }
    virtual HvVector3* GetItemPointA(HvVector3* out, int32_t item);
    virtual HvVector3* GetItemPointB(HvVector3* out, int32_t a, int32_t b);
    virtual HvVector3* GetItemPointC(HvVector3* out, int32_t item);
    virtual HvVector3* GetTorsoPoint(HvVector3* out);
    virtual HvVector3* GetMuzzleFlashPoint(HvVector3* out, int32_t item);
    virtual HvVector3* GetBrassEjectionPoint(HvVector3* out);
    virtual bool CanFireItem(int32_t) { return false; }
    virtual void FireItem(int32_t, int32_t) {}
    virtual InventoryItem* GetInventoryItem(int32_t) { return nullptr; }
    virtual bool InventoryQueryA(int32_t) { return false; }
    virtual bool InventoryQueryB(int32_t) { return false; }
    virtual bool InventoryQueryC(int32_t) { return false; }
    // One blast point's damage: instigator, profile, zone bits, force,
    // directed, front side, inside its volume, the volume (or null), distance,
    // origin, unit direction from the point back to the origin, first point.
    virtual void ApplyHit(OrlSimController* instigator, const OrlBlastProfile* profile, uint32_t zoneBits,
                          bool force, bool directed, bool frontSide, bool insideVolume,
                          const OrlBlastVolume* volume, float distance, const HvVector3& origin,
                          const HvVector3& direction, bool firstPoint);
    virtual void ApplyBlast(OrlSimController* instigator, bool force, HvSimRoom* room, const HvVector3& origin,
                            const OrlBlastProfile* profile, int32_t instigatorId);
    virtual void ApplyDirectedBlast(OrlSimController* instigator, bool force, HvSimRoom* room,
                                    const HvVector3& origin, void* unused, const HvPlane& split,
                                    const OrlBlastVolume& front, const OrlBlastVolume& back,
                                    const OrlBlastProfile* profile, int32_t instigatorId);
    virtual const HvString* GetEquipmentFileName(int32_t item);
    virtual void Fire() {}
    virtual void AfterFire() {}
    virtual const HvVector3* GetEyePosition() { return GetWorldPosition(); }
    virtual void RaiseAlertLevel(float level);
    virtual void DecayAlertLevel();
    virtual void SetFileName(const HvString& file) { fileName = file; }
    virtual HvVector3* GetLocalCameraOffset(HvVector3* out);
    virtual void PlaceInWorld();
    virtual void DetachFromWorld();

    // ---- Weapon fire and hits: what the simulation manager's shot handlers
    // ask of the object that fires and of the object that is hit. These
    // defaults are a thing that neither fires nor takes damage: it stops a
    // bullet (no power left) and its hit point is where the ray met it.
    // GetInventoryItem is the item look-up (item index), CanFireItem the
    // can-fire test and GetMuzzleFlashPoint the muzzle.
    virtual bool IsDestroyed() { return false; }
    virtual bool CanThrowItem(int32_t) { return false; }
    virtual bool CanPlaceItem(int32_t) { return false; }
    virtual HvVector3 GetHitPoint(uint32_t, const HvVector3& point) { return point; }
    virtual HvVector3 GetPartPoint(uint32_t) { return *GetWorldPosition(); }
    // power is the bullet's remaining power in and out.
    virtual void ApplyRayHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitCode, float distance,
                             const HvVector3& point, const HvVector3& normal, const HvVector3& start,
                             const HvVector3& direction, float& power);
    virtual void ApplyBulletHit(uint32_t, uint8_t, const HvVector3&, const HvVector3&, const HvVector3&) {}
    virtual void ApplyVehicleHit(uint32_t, uint16_t, const HvVector3&, const HvVector3&) {}
    virtual void ApplyWound(uint8_t, uint8_t, const HvVector3&, const HvVector3&, int32_t) {}
    // Takes the shot's round; the name of the current fire mode's sound.
    virtual HvString ConsumeShot(int32_t) { return HvString(); }
    virtual void UseItem(int32_t, const HvVector3&) {}
    virtual void Reload() {}
    virtual void ChangeMagazine(uint16_t, bool) {}
    virtual void ChangeFireMode(uint8_t) {}
    virtual void ClearFireBlock() {}
    virtual bool HasUnlimitedAmmunition() { return false; }
    // The explosion this object sets off (projectiles, explosives), or null;
    // its point and blast direction for the current explosion index.
    virtual const ExplosionData* GetExplosionData() { return nullptr; }
    virtual HvVector3 GetExplosionPoint() { return *GetWorldPosition(); }
    virtual HvVector3 GetExplosionDirection() { return HvVector3(); }
    // The direction of flight at the last contact: (1, 0, 0) until one.
    virtual HvVector3 GetLastFlightDirection() { return HvVector3(1.0f, 0.0f, 0.0f); }
    // Birds take flight from a shot; guns say who may man them; doors say
    // whether they are locked and open.
    virtual void Startle(const HvVector3&, const HvVector3&, float) {}
    virtual bool CanBeMannedBy(OrlSimController*) { return false; }
    virtual bool IsDoorLocked() { return false; }
    virtual bool GetDoorState() { return false; }
    // A door between open and shut.
    virtual bool IsDoorMoving() { return false; }
    // The door-specific test that keeps a soldier from using it from here.
    virtual bool BlocksUse() { return false; }
    // The part count and part positions of the blast through a wall, and the
    // hit-part value of part i (its low byte goes into the hit code).
    virtual int32_t GetBlastPartCount() { return 0; }
    virtual HvVector3 GetBlastPartPosition(int32_t) { return *GetWorldPosition(); }
    virtual uint32_t GetHitPartValue(int32_t) { return 0; }

    // Zone bits of target point i; humans map their points to zones.
    virtual uint32_t GetTargetPointZone(int32_t) { return 0; }

    // "box" 0, "cylinder" 1, "sphere" 3, "polygon" 2, else 4; case matters.
    static uint32_t ParseCollisionShape(const HvString& word);
    // The polygon collision set (polygonModels) from a model's node tree,
    // through the published scene interface (nothing without one): a node
    // whose property text has a "collision3d=" line adds the collision
    // models of its own geometry children when force is set or the shape is
    // "polygon"; its collidable group children are then visited, unforced.
    void InitCollisionGeometry(HvNodeInterface* node, bool force);
    // The same models of the node and every collidable descendant, keys or not.
    void CollectAllCollisionGeometry(HvNodeInterface* node);
    // A child that reports itself as not collidable is left out of both
    // walks: a hidden node, which is neither drawn nor picked.
    static bool IsCollidable(const HvNodeInterface& node);
    // Writes "<name>[ <owner> (<id>) ]".
    static std::ostream& DescribeForLog(std::ostream& out, const OrlSimController& object);

    OrlSimController* previousObject = nullptr;
    OrlSimController* nextObject = nullptr;
    HvSimRoom* viewRoom = nullptr;
    HvSimRoom* cameraRoom = nullptr;
    float scale0 = 1.0f;
    float visibilityFactor = 1.0f;
    float closeRangeFactor = 1.0f;
    float sightFactor = 1.0f;
    float alertLevel = kAlertFloor;
    float lightFactor = 1.0f;
    int32_t streamValueA = 1;
    int32_t index = -1;
    int32_t streamValueB = -1; // the awareness index; -1 before the lists are built
    HvVector3 sensePoint;
    OrlSimController* focusObject = nullptr;
    uint8_t detached = 0;
    uint8_t sensible = 1;
    uint8_t destructible = 1;
    HvString fileName;
    int32_t lastInstigatorId = -1;
    // The object id of the human whose hit destroyed this object (not saved).
    int32_t lastAttackerId = -1;
    int32_t streamValueC = -1;

private:
    bool ReachesPoint(bool force, HvSimRoom* room, const HvVector3& origin, const HvVector3& p, float rangeValue,
                      float rangeSquared, HvVector3& toOrigin, float& distance) const;

    uint8_t loggedOutside_ = 0;
};
