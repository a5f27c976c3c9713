// The vehicle AI controllers: AIVehicleController drives one simulated
// vehicle; the company creates an AIGroundVehicleController or an
// AIAirVehicleController for each of its vehicles. Every tick the controller
// looks its vehicle up by object id (a vehicle that has gone makes the tick
// do nothing), reads the vehicle's controls, runs its threat list, weapon
// user and weapon selector, the vehicle level of its behaviour stack (or its
// recorded route), turns toward the wanted heading and writes the controls
// back.
//
// Stream form (after the base part, twice for an air controller): vehicle id,
// company number, the weapon selector's part (has items u8, wanted kind i32,
// ready u8), waypoints issued, route forward u8, route mode i32, the route
// (i32 count, 3 x f32 each), position, facing, cruise speed, turn step, the
// two flag bytes and the two vectors.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIController.h"
#include "ai/controllers/AIVehicle.h"
#include "world/HvCoverPoint.h"

class AIVehicleController;
class SimVehicleState;
class VehicleEngageThreatBehavior;

// Up to six threats in order of importance, rebuilt every tick from the
// vehicle's contacts. Entries hold object ids and the contacts of this tick
// only: nothing is kept across ticks or saves.
class AIVehicleThreatList {
public:
    static constexpr int32_t kMaxThreats = 6;
    static constexpr float kWatchRangeSquared = 5625.0f; // 75 units
    static constexpr float kTooCloseSquared = 14.5f;
    static constexpr float kNoiseValue = 39.0f;
    // The alert state of an alerted vehicle.
    static constexpr int32_t kAlerted = 3;

    struct Entry {
        int32_t objectId = -1;
        AIVehicleContact* contact = nullptr;
    };

    explicit AIVehicleThreatList(AIVehicleController* owner) : owner_(owner) {}
    void Update(IAIVehicle* vehicle);
    void WatchForThreats(IAIVehicle* vehicle, float delay);
    void CollectThreats(IAIVehicle* vehicle, float delay);
    void InsertThreat(IAIVehicle* vehicle, AIVehicleContact* contact, const AIVehicleObject& object);

    int32_t count = 0;
    Entry entries[kMaxThreats];

private:
    // The filters both passes share; fills object.
    bool Passes(IAIVehicle* vehicle, AIVehicleContact& c, float delay, float now, AIVehicleObject& object,
                float& d2) const;
    AIVehicleController* owner_;
};

// Keeps the wanted kind of item and makes the vehicle hold a matching one.
class AIVehicleWeaponSelector {
public:
    enum Kind : int32_t { kNone = 0, kFirearm = 1, kThrown = 2 };
    static constexpr uint8_t kNoItem = 255;

    explicit AIVehicleWeaponSelector(AIVehicleController* owner) : owner_(owner) {}
    void Update(IAIVehicle* vehicle);
    uint8_t FindItem(IAIVehicle* vehicle) const;
    bool IsLoaded(IAIVehicle* vehicle) const;

    bool hasItems = false;
    bool needsCheck = true;
    int32_t wantedKind = kFirearm;
    bool ready = false;

private:
    AIVehicleController* owner_;
};

// Lets a vehicle with a turret fight its first threat on its own.
class AIVehicleWeaponUser {
public:
    static constexpr float kLingerMin = 5.0f;
    static constexpr float kLingerMax = 15.0f;

    explicit AIVehicleWeaponUser(AIVehicleController* owner);
    ~AIVehicleWeaponUser();
    void Update(IAIVehicle* vehicle);
    void EngageStep(IAIVehicle* vehicle);
    void ChooseWeapon(IAIVehicle* vehicle);
    VehicleEngageThreatBehavior* GetBehavior() const { return engage_.get(); }

    // The engagement state carried between the behaviour's steps.
    int32_t state = 0;
    HvVector3 aimPoint;
    float phaseTime = 3.402823466e38f;
    HvVector3 targetPoint;
    float lastEngagementTime = 0.0f;
    bool lingering = false;

private:
    void Step(IAIVehicle* vehicle, const HvVector3& target);
    AIVehicleController* owner_;
    std::unique_ptr<VehicleEngageThreatBehavior> engage_;
};

class AIVehicleController : public AIController {
public:
    enum Kind : uint8_t { kGround = 0, kAir = 1 };
    // Drive bits of the control record.
    enum Drive : uint8_t { kDriveForward = 1u << 0, kDriveReverse = 1u << 1, kDriveRight = 1u << 2,
                           kDriveLeft = 1u << 3 };
    // Weapon bits.
    enum Weapon : uint8_t { kFire = 1u << 0, kAimAtPoint = 1u << 1, kAimForward = 1u << 2 };
    // The game constants' defaults.
    static constexpr float kGroundNearRange = 50.0f;
    static constexpr float kGroundFarRange = 100.0f;
    static constexpr float kAirNearRange = 50.0f;
    static constexpr float kAirFarRange = 100.0f;
    static constexpr float kWheeledMinTurnSpeed = 1.0f;
    static constexpr float kOtherMinTurnSpeed = 0.1f;
    // The behaviour stack's type index of a vehicle location behaviour.
    static constexpr int32_t kVehicleLocationType = 15;

    // Where the controllers find their vehicles. The default finds them in
    // the simulation's published object manager (AIVehicleDefaultLinks);
    // tests give their own, and SetLinks with an empty finder goes back to it.
    struct Links {
        // The vehicle of an object id, valid until the next call, or null.
        IAIVehicle* (*findVehicle)(uint32_t objectId) = nullptr;
        // Tells the soldier controller of a human to give way to a vehicle.
        void (*warnSoldier)(int32_t humanId, uint32_t vehicleId) = nullptr;
    };
    static void SetLinks(const Links& links);
    static const Links& GetLinks();
    // The vehicle of an object id when it stands still (speed squared below
    // 0.01), else null: a walker steps round it rather than waiting.
    static IAIVehicle* FindStandingVehicle(int32_t objectId);

    explicit AIVehicleController(Kind kind);
    ~AIVehicleController() override;

    // ---- AIController
    bool Read(std::istream& in, AIBehaviorReadLimits& limits) override;
    using AIController::Read;
    void Write(std::ostream& out) const override;
    void Update() override;
    bool IsVehicle() const override { return true; }

    // The base answers as a ground vehicle does; the air controller
    // overrides what differs. (Tests derive plain vehicle controllers.)
    virtual bool IsGroundVehicle() const { return kind_ == kGround; }
    virtual bool IsAirVehicle() const { return kind_ == kAir; }
    virtual void UpdateFromVehicle(IAIVehicle* v);
    virtual bool FaceToward(const HvVector3& point, float ignored = 0.0f);
    virtual bool FaceToward3D(const HvVector3& point, float ignored = 0.0f);
    virtual bool ReverseToward(const HvVector3& point);
    virtual bool DriveToward(const HvVector3& point);
    virtual bool MoveRightOf(const HvVector3& point);
    virtual bool MoveLeftOf(const HvVector3& point);
    virtual float GetNearRange() const { return kGroundNearRange; }
    virtual float GetFarRange() const { return kGroundFarRange; }
    virtual bool IsWithinNearRange(float) const { return true; }
    virtual bool CanEngage(const AIVehicleObject& target, float distance) const;
    virtual void PreUpdate() {}
    Kind GetKind() const { return kind_; }

    // ---- route (mission scripts)
    void BeginRoute(bool loop);
    int32_t AddWaypoint(const HvVector3& point);
    void EndRoute();
    void IssueRoute();

    // ---- behaviour-facing
    float GetSpeed() const;
    void SetAlertState(int32_t value);
    virtual void Suspend() { suspended = true; }
    void Resume() { suspended = false; }
    void Fire();
    void AimAt(const HvVector3& point);
    void AimForward();
    void ReleaseAimForward();
    void SelectItem(uint8_t index);
    uint8_t GetSelectedItem() const;
    // The vehicle of this tick (null outside a tick or when it has gone).
    IAIVehicle* GetVehicle() const { return vehicle_; }
    // Looks the vehicle up now.
    IAIVehicle* FindVehicle() const;
    SimVehicleState& Record() { return *record_; }
    const SimVehicleState& Record() const { return *record_; }

    // Turning: exposed for the tests of its arithmetic.
    void TurnTowardWantedHeading(IAIVehicle* v, float frameTime);
    void SlowForTurn(IAIVehicle* v, float error);

    uint8_t flag1 = 0;
    uint8_t flag2 = 1;
    HvVector3 vector1;
    HvVector3 vector2{1.0f, 0.0f, 0.0f};
    uint32_t vehicleId = 0;
    int32_t companyNumber = 0;
    HvVector3 position;
    HvSimLevel* level = nullptr;
    HvVector3 facing{1.0f, 0.0f, 0.0f};
    AIVehicleThreatList threats;
    AIVehicleWeaponUser weaponUser;
    AIVehicleWeaponSelector weaponSelector;
    int32_t waypointsIssued = 0;
    // 0 no route, 1 back and forth, 2 loop.
    int32_t routeMode = 0;
    std::vector<AIWaypoint> route;
    bool routeForward = true;
    bool recording = false;
    float cruiseSpeed = 2.0f;
    float turnStep = 1.0f;
    bool suspended = false;

protected:
    // The tick after the AI switch: false when it stopped early (no vehicle,
    // inactive or destroyed).
    bool Tick();
    IAIVehicle* vehicle_ = nullptr;

private:
    template <class V> void Fields(V& v);
    std::unique_ptr<SimVehicleState> record_;
    Kind kind_;
};

class AIGroundVehicleController : public AIVehicleController {
public:
    static constexpr int32_t kTrailLength = 7;
    static constexpr float kWarnReach = 5.0f;
    static constexpr float kWarnRadius = 4.0f;

    static constexpr int32_t kCoverPoints = 8;
    static constexpr int32_t kMaxRoomHumans = 64;
    static constexpr float kCoverLift = 5.0f;

    AIGroundVehicleController() : AIVehicleController(kGround) {}
    void Update() override;
    // Cover-point upkeep, then warns the soldiers in front of a moving vehicle.
    void PreUpdate() override;
    void Suspend() override;
    // Eight points around the parked vehicle; stale while any has no floor.
    void UpdateCoverPoints(IAIVehicle* v);
    const HvCoverPoint* GetCoverPoint(int32_t i) const
    {
        return coverBuilt && i >= 0 && i < kCoverPoints ? &cover[i] : nullptr;
    }
    int32_t GetTrailCount() const override { return trailCount; }
    HvVector3 GetTrailPoint(int32_t i) const override;
    HvSimLevel* GetTrailLevel(int32_t i) const override;
    void RecordTrail(IAIVehicle* v);

    HvVector3 trail[kTrailLength];
    HvSimLevel* trailLevels[kTrailLength] = {};
    int32_t trailCount = 0;
    HvCoverPoint cover[kCoverPoints];
    HvVector3 coverLocal[kCoverPoints];
    HvVector3 coverDirections[kCoverPoints][2];
    bool coverBuilt = false;
    HvVector3 unusedVector{1.0f, 0.0f, 0.0f};
    bool coverStale = true;
};

class AIAirVehicleController : public AIVehicleController {
public:
    AIAirVehicleController() : AIVehicleController(kAir) {}
    bool IsGroundVehicle() const override { return false; }
    bool IsAirVehicle() const override { return true; }
    bool FaceToward3D(const HvVector3& point, float ignored = 0.0f) override;
    bool ReverseToward(const HvVector3& point) override;
    bool MoveRightOf(const HvVector3& point) override;
    bool MoveLeftOf(const HvVector3& point) override;
    float GetNearRange() const override { return kAirNearRange; }
    float GetFarRange() const override { return kAirFarRange; }
    bool IsWithinNearRange(float distance) const override { return distance <= kAirNearRange; }
    bool CanEngage(const AIVehicleObject& target, float distance) const override;
};

// The default links: vehicles from the published object manager.
AIVehicleController::Links AIVehicleDefaultLinks();
