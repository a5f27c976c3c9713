// SimGun: a stationary (mounted) machine gun placed by the mission (class id
// 83): a model whose "<gun>" node traverses and elevates, manned by one human
// at a time, with barrel heat and bursts fired as one message 405 per round.
// Three SimGunState records: current (aim, burst), second (the operator's
// copy, taken every frame) and received (the last message 339).
//
// Rules:
// - The model is a VehicleModel node tree from the gun file's model file (a
//   ".pob" through the model loader) or from an installed model source
//   (SetModelSource, for tests and tools). Helper points are nodes under
//   "<gun>": "MuzzleFlashPoint", "CameraPoint", "BrassEjectionPoint"; a
//   missing muzzle point fires from the gun node's origin, a missing camera
//   point uses (-0.4, 0, 0.44).
// - Aim: yaw in [-π/3, π/3] about the up axis relative to the mount
//   direction, pitch in [-π/4, π/4]; a barrel that would end inside the world
//   (a 1.0 ray ending at the muzzle, mask 0x838) keeps its old angle.
// - Heat (decided on the server only): +1.0 a round, -5.0 a second; hot at
//   40, overheated at 50, normal again 3 s after overheating with heat 20. The
//   mode follows message 455 on every peer; an overheated gun does not fire.
// - Bursts: rounds due = trunc((now - burstStartTime) · rate / 60), all 16-bit;
//   a clock that runs backwards (due below the rounds already fired) fires
//   nothing and never wraps the count.
// - Messages under the gun's id: 339 state, 423 man request, 455 heat mode
//   (and the base's 335, 336). Sent: 405 round, 414/415 burst start/stop,
//   421 hit, 439 manned, 440 left the world while manned, 455, 73.
// - Stream form after OrlSimController's (little-endian): current and second
//   state (23 bytes each), heat mode i32, heat f32, overheat start f32, gun
//   file name (HvString), the weapon (FirearmItem), mount direction 3 x f32,
//   root position 3 x f32, root rotation 4 x f32, portal flag u8 and, when
//   set, the portal plane 4 x f32, pivot side f32 and the far room's id u16.
//   Read refuses (failbit, a log line) a short stream, an unknown gun file or
//   a heat mode outside 0 to 2.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "data/InventoryItem.h"
#include "foundation/HvPlane.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "sim/OrlSimController.h"
#include "sim/state/SimGunState.h"
#include "sim/vehicles/VehicleModel.h"

class GunFile;
class HvGameMessage;
class HvSimLevel;
class HvSimRoom;
class SimHuman;

class SimGun : public OrlSimController {
public:
    static constexpr uint16_t kClassId = 83;
    static constexpr uint16_t kMsgCreate = 338;
    static constexpr uint16_t kMsgState = SimGunState::kMessageId; // 339
    static constexpr uint16_t kMsgManRequest = 423;
    static constexpr uint16_t kMsgHeatMode = 455;
    static constexpr uint16_t kMsgManned = 439;
    static constexpr uint16_t kMsgLeft = 440;
    static constexpr uint16_t kMsgOperatorChanged = 73;
    static constexpr uint16_t kMsgRound = 405;
    static constexpr uint16_t kMsgBurstStart = 414;
    static constexpr uint16_t kMsgBurstStop = 415;
    static constexpr uint16_t kMsgHit = 421;

    static constexpr float kYawLimit = SimGunState::kYawLimit;
    static constexpr float kPitchLimit = SimGunState::kPitchLimit;
    static constexpr float kYawStepFactor = 48.0f / (2.0f * 3.14159265358979f);
    static constexpr float kPitchStepFactor = 9.0f / (2.0f * 3.14159265358979f);
    static constexpr float kBarrelTestLength = 1.0f;
    static constexpr float kHeatPerRound = 1.0f;
    static constexpr float kCoolingPerSecond = 5.0f;
    static constexpr float kHotHeat = 40.0f;
    static constexpr float kOverheatHeat = 50.0f;
    static constexpr float kOverheatPause = 3.0f;
    static constexpr float kHeatAfterPause = 20.0f;
    static constexpr int32_t kArrivalCount = 16;
    static constexpr float kManningDistanceSquared = 2.25f;
    static constexpr float kManningOffset = 0.95f;
    static constexpr float kRearAngleLimit = 3.14159265358979f / 2.0f;
    static constexpr float kFacingAngleLimit = 3.14159265358979f / 4.0f;
    static constexpr HvVector3 kDefaultCameraOffset{-0.4f, 0.0f, 0.44f};
    static constexpr HvVector3 kFallbackBrassLift{0.0f, 0.0f, 1.0f};

    enum HeatMode : int32_t { kNormal = 0, kHot = 1, kOverheated = 2 };

    // Builds a gun model for a model-file name; false when it has none. An
    // empty source puts the model loader back.
    using ModelSource = std::function<bool(const HvString& modelName, VehicleModel& out)>;
    static void SetModelSource(ModelSource source);
    // Finds a gun file by index or name; the data manager's tables without one.
    using GunFileSource = std::function<GunFile*(int32_t index, const HvString* name)>;
    static void SetGunFileSource(GunFileSource source);
    // The class registry's creator.
    static HvObject* Create();

    explicit SimGun(const HvString& name = HvString());
    ~SimGun() override;

    // ---- HvGameObject part
    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void InitFromMessage(HvGameMessage* message) override;
    HvGameObjectState* GetStateRecord() override { return &currentState; }
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void Update() override { Run(); }

    // ---- IOrlSimController
    const HvVector3* GetViewPosition() override { return &mountDirection; }
    // True while the gun is manned (the simulation manager then refuses
    // further operate requests).
    bool IsDisabled() override { return operatorId != -1; }
    bool IsGun() override { return true; }
    bool IsInWorld() override { return detached == 0; }

    // ---- the main table's gun overrides
    uint32_t EncodeHitPart(uint32_t hitWord, uint8_t part) const { return hitWord | part; }
    uint8_t DecodeHitPart(uint32_t hitWord) const { return static_cast<uint8_t>(hitWord & 0xFFu); }
    bool CanFireFirearm(int32_t index) const;
    HvVector3 GetMuzzlePosition(int32_t index) const;
    HvVector3 GetWeaponEffectPosition(int32_t index) const { return GetMuzzlePosition(index); }
    HvVector3 GetMuzzleDirection() const { return muzzleDirection; }
    // The model node's reference point (the root's world position).
    HvVector3 PartPointToWorld(uint32_t hitWord, const HvVector3& v) const;
    HvVector3 GetBrassEjectionPosition() const;
    HvVector3 GetBrassEjectionDirection() const;
    bool IsTracerRound(int32_t) const { return true; }
    // One round (the receivers of message 405 call it): heat, and the shot
    // trace from the muzzle room through the simulation manager.
    void FireRound(int32_t index, uint32_t value);
    InventoryItem* GetInventoryItem(int32_t) override { return &weapon; }
    FirearmItem* GetEquipmentItem(int32_t) { return &weapon; }
    // Counts the operator's shot; the fire mode's sound name.
    const HvString& GetFireSoundName(int32_t index);
    void StartFiringEffects();
    void StopFiringEffects();
    void DetachFromWorld() override;
    // Hits never damage the gun; each reports message 421 on the server.
    void BulletHit(OrlSimController* shooter, uint32_t hitWord, const HvVector3& hitPoint,
                   const HvVector3& surface, const HvVector3& shotDirection, float& power);
    void BlastHit(OrlSimController* shooter, bool stunOnly, uint32_t hitWord, const HvVector3& centre,
                  const HvVector3& towardsCentre);
    void ProjectileImpact(float strength, const HvVector3& point, const HvVector3& vector);
    void ApplyHitResult() {}
    // A blast point that reaches the gun (the blast code's per-point call).
    void ApplyHit(OrlSimController* instigator, const OrlBlastProfile* profile, uint32_t zoneBits, bool force,
                  bool directed, bool frontSide, bool insideVolume, const OrlBlastVolume* volume, float distance,
                  const HvVector3& origin, const HvVector3& direction, bool firstPoint) override;

    // ---- manning (the soldier and the AI)
    bool CanBeMannedBy(OrlSimController& human);
    bool IsWithinManningZone(OrlSimController& human);
    void AttachOperator(SimHuman& human);
    void DetachOperator();
    void FindManningPosition();
    const HvVector3& GetManningPosition() const { return manningPosition; }
    const HvVector3& GetMountDirection() const { return mountDirection; }
    const HvVector3& GetCameraPosition() const { return cameraPosition; }
    HvSimLevel* GetGunLevel() const { return level; }
    HvSimRoom* GetGunRoom() const { return room; }
    bool IsFiring() const { return currentState.firing != 0; }
    int32_t GetOperatorId() const { return operatorId; }

    // ---- aim and trigger (the operator, every frame)
    void SetYaw(float worldHeading);
    void SetPitch(float pitch);
    void StartBurst();
    void FireRounds();
    void StopBurst();
    void StoreStates();

    // ---- frame, heat and remote aim
    void Run();
    void ComputeMountHeading();
    void UpdateGunNode();
    void UpdateHeat();
    void SetHeatMode(uint8_t mode);
    void NoteStateArrival(float now);
    void ComputeAimRates();
    bool InitializeModels(HvSimRoom* room);
    void BuildCollisionShapes();
    // Every field of one record into another (the records are not copyable).
    static void CopyState(SimGunState& to, const SimGunState& from);
    // The gun node's world transform (the root's pose over the model's chain).
    VehicleTransform GunNodeWorld() const;
    // Makes the object manager's next pass for this gun a forced one.
    void RequestStateRefresh();

    // ---- fields
    SimGunState currentState;
    SimGunState secondState;
    SimGunState receivedState;
    GunFile* gunFile = nullptr;
    HvVector3 mountDirection{1.0f, 0.0f, 0.0f};
    float mountHeading = 0.0f;
    HvVector3 manningPosition;
    HvVector3 cameraOffset;
    HvVector3 cameraPosition;
    HvVector3 muzzlePosition;
    HvVector3 muzzleDirection{1.0f, 0.0f, 0.0f};
    HvVector3 muzzlePoint;
    HvQuaternion muzzleRotation;
    int32_t gunNode = -1;     // in model
    int32_t brassNode = -1;   // in model; -1 without the helper
    uint8_t portalFlag = 0;
    HvPlane portalPlane{HvVector3(0.0f, 0.0f, 1.0f), 0.0f};
    HvSimRoom* roomBeyond = nullptr;
    float pivotSide = 0.0f;
    FirearmItem weapon;
    uint8_t emitterPlaying = 0; // the firing sound's loop
    const void* floorMaterial = nullptr;
    SimHuman* gunOperator = nullptr;
    int32_t operatorId = -1;
    int32_t heatMode = kNormal;
    float heat = 0.0f;
    float overheatStart = 0.0f;
    uint8_t heatEffect = 0; // the glow at the muzzle is on (hot or overheated)
    float nextExpectedUpdate = 0.0f;
    float arrivalTimes[kArrivalCount] = {};
    float updateInterval = 0.05f;
    uint8_t staleFlag = 0;
    int8_t yawStep = 0;
    int8_t pitchStep = 0;
    uint16_t levelId = 0;
    HvSimLevel* level = nullptr;
    HvSimRoom* room = nullptr;      // the gun's room
    HvSimRoom* muzzleRoom = nullptr; // the controller's second room link
    HvVector3 rootPosition;
    HvQuaternion rootRotation;
    VehicleModel model;
    uint8_t modelsReady = 0;

private:
    void PlaceRoot();
    void FindBarrelPortal();
    void OnManRequest(HvGameMessage* message);
    bool BarrelBlocked();
    void SendHit(uint32_t hitWord, uint8_t flags, const HvVector3& a, const HvVector3& b, const HvVector3& c);
};
