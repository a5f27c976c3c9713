// SimProjectileState: the replicated state record of a projectile in flight
// (class id 62): a reserved float, the projectile's rigid body and the room
// it is in.
//
// Message 329 (after the object id), all from the body's current slot: the
// reserved float, angular momentum, angular velocity, force, position,
// velocity (HvFloat3 each), the world inverse inertia and the orientation
// as quaternions (HvFloat4, trace method), torque (HvFloat3), roomId
// (HvUShort). Decode writes them back into the current slot (the two
// matrices from their quaternions) and looks at no time stamp.
// Stream form: the reserved float, the rigid body's stream form, roomId
// (u16); a short or damaged stream leaves the record as it was.
// The record has neither Reset nor CopyFrom; the projectile copies records
// with Assign.
#pragma once

#include <cstdint>

#include "foundation/HvRigidBody.h"
#include "sim/HvGameObjectState.h"

class SimProjectileState : public HvGameObjectState {
public:
    static constexpr uint16_t kClassId = 62;
    static constexpr uint16_t kMessageId = 329;
    static constexpr uint16_t kNoRoom = 0xFFFF;
    static constexpr float kPositionThreshold = 1.0f;
    static constexpr float kVelocityThreshold = 0.001f;
    static HvObject* Create();

    SimProjectileState();

    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void Decode(HvGameMessage* message) override;
    void Encode(HvGameMessage* message) override;
    bool DiffersFrom(const HvGameObjectState& other) override;

    // Every field of the other record, the base's, the whole body and both
    // slot indices included.
    void Assign(const SimProjectileState& other);

    HvRigidBodyState& Current() { return body.states[body.current & 1]; }
    const HvRigidBodyState& Current() const { return body.states[body.current & 1]; }

    float reserved = 0.0f;
    HvRigidBody body;
    uint16_t roomId = kNoRoom;
};
