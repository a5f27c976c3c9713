// The behaviours that drive a vehicle and fight from it: driving to one
// waypoint, and the engagement that the vehicle's weapon user steps (never
// put on a stack). Included by AIBehaviors.h after the data records.
//
// Neither keeps a pointer to the vehicle: each step reaches it through the
// controller, which looks it up by id every tick; without a vehicle the
// location behaviour ends and the engagement does nothing.
#pragma once

class IAIVehicle;

// Drives the vehicle to one waypoint and is done once it counts as reached.
class VehicleLocationBehavior
    : public AIBehaviorOf<VehicleLocationBehavior, VehicleLocationData, 125, 15, 0> {
public:
    static constexpr float kArrivalRadius = 1.5f;
    static constexpr float kNearRadius = 0.2f;
    static constexpr float kRearAngle = 2.0943951f; // 2 pi / 3
    static constexpr float kEqualTolerance = 1e-6f;

    void SetTarget(const HvVector3& point) { target = point; }
    void UpdateVehicle(AIVehicleController* controller, bool& done, AIBehavior*& pushed) override;
    // Whether the point counts as reached from the controller's position and facing.
    static bool Reached(const AIVehicleController* controller, const HvVector3& point, float radius);
};

// Points the turret at the target point and decides when to fire: sweep fire
// within the controller's near range, aimed (or lobbed) fire beyond it, and
// no fire while a friend stands in the line.
class VehicleEngageThreatBehavior
    : public AIBehaviorOf<VehicleEngageThreatBehavior, VehicleEngageThreatData, 114, 14, 2> {
public:
    enum State : int32_t { kStart = 0, kAim = 1, kAimedFire = 2, kSweepFire = 3, kHeldFire = 4 };
    static constexpr float kFriendBeyond = 10.0f;
    static constexpr float kFriendRadius = 1.5f;
    static constexpr float kAimedTolerance = 0.2f;
    static constexpr float kReaimMin = 0.2f;
    static constexpr float kReaimMax = 0.9f;
    static constexpr float kAimTime = 7.5f;
    static constexpr float kAimedFireTime = 0.25f;
    static constexpr float kAimLead = 0.25f;
    static constexpr float kSweepDelaySpan = 0.5f;
    static constexpr float kBurstMin = 0.5f;
    static constexpr float kBurstMax = 2.0f;
    static constexpr float kSweepWidth = 2.0f * 0.15f;
    static constexpr float kLiftMin = 0.1f;
    static constexpr float kLiftMax = 0.3f;
    static constexpr float kLobSpeed = 100.0f;
    static constexpr float kGravity = 9.8f;

    VehicleEngageThreatBehavior();
    void Reset() override;
    // One engagement step; never sets done.
    virtual void Engage(AIVehicleController* controller, bool& done);

    // The aim point of a lobbed throw from m at t: on t's vertical line, at
    // the first half-degree elevation from -15 degrees whose flight reaches
    // t's height (45 degrees when none does). Finite for every input.
    static HvVector3 LobAimPoint(const HvVector3& t, const HvVector3& m, float* elevation = nullptr);

    // Written by the weapon user before every step; not saved.
    HvVector3 targetPoint;

private:
    HvVector3 OffsetAimPoint() const;
    void Start(AIVehicleController* c, IAIVehicle* v);
    void SetupAimedFire(AIVehicleController* c, IAIVehicle* v);
    void Reaim(AIVehicleController* c, IAIVehicle* v);
    void Aim(AIVehicleController* c, IAIVehicle* v, float e);
    void AimedFire(AIVehicleController* c, IAIVehicle* v, float e);
    void SetupSweep(AIVehicleController* c, IAIVehicle* v);
    void SweepFire(AIVehicleController* c, IAIVehicle* v, float e);
};
