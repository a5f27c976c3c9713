// SimTurret: turns the joints of a vehicle's model (the turret's yaw, the main
// gun's pitch) towards a world target at fixed rates within angle limits.
// Class id 74. Stream form (little-endian): ready u8, target 3 x f32, onTarget,
// withinLimits, withinTolerance u8, tolerance f32, then for each joint its
// angle f32 (the joints themselves come from the model). A short stream sets
// the failbit.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/HvQuaternion.h"
#include "foundation/HvVector3.h"

class VehicleModel;

struct TurretJoint {
    HvVector3 axis;
    float turnRate = 0.0f;
    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    int32_t node = -1;
    int32_t plane = 0;
    HvQuaternion restRotation;
    float restDir[2] = {1.0f, 0.0f};
    float angle = 0.0f;
};

class SimTurret {
public:
    static constexpr uint16_t kClassId = 74;
    static constexpr float kOnTargetAngle = 3.14159265f / 90.0f;

    explicit SimTurret(VehicleModel* model) : model_(model) {}
    uint16_t GetTypeId() const { return kClassId; }
    void AddJoint(int32_t node, const HvVector3& axis, float turnRate, float minAngle, float maxAngle);
    void InitJoints();
    // dt: the frame time.
    void Update(bool intact, float dt);
    void ReturnToRest(bool intact, float dt);
    void UpdateAimDirection();
    HvVector3 GetPivot() const;
    const HvVector3* GetAimDirection() const { return &aimDirection; }
    const HvVector3* GetOrientation() const { return &orientation; }
    bool Read(std::istream& in);
    void Write(std::ostream& out) const;

    uint8_t ready = 0;
    HvVector3 target;
    uint8_t onTarget = 0;
    uint8_t withinLimits = 1;
    uint8_t withinTolerance = 1;
    float tolerance = 0.0f;
    HvVector3 aimDirection{1.0f, 0.0f, 0.0f};
    HvVector3 orientation{1.0f, 0.0f, 0.0f};
    std::vector<TurretJoint> joints;

private:
    void Step(TurretJoint& j, float goal, float dt, bool towardsRest);
    VehicleModel* model_;
};
