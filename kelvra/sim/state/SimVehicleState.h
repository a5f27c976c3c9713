// SimVehicleState: the replicated state record of a vehicle (class id 68):
// motion, heading, aim, weapon firing and destruction.
//
// Message 332 (after the object id): the incremental flag (HvBool), position
// x, y, z (HvShort, 1/64 m), velocity (HvShort, 1/1024 m/s), heading and
// desired heading (HvUChar, 256ths of a turn), driveBits, weaponBits (HvUChar),
// aimPoint (HvShort, 1/64 m), weaponIndex (HvChar), acceleration (HvShort,
// 1/2048). A value outside what its 16 bits hold is sent saturated at the
// end of the range, not wrapped (see QuantiseToShort).
// Stream form: lastAdvanceTime, position, velocity, heading, desiredHeading,
// aimPoint, destroyedTime, weaponIndex (1 byte), burstStartTime, burstRounds
// (u16), lastShotTime, firing (1 byte), targetSpeed, speed, driveBits,
// weaponBits, then acceleration, which only streams of a version above 1.05
// hold.
// The direction vectors are derived and neither sent nor streamed.
#pragma once

#include <cfloat>
#include <cstdint>

#include "foundation/HvVector3.h"
#include "sim/HvGameObjectState.h"

class SimVehicleState : public HvGameObjectState {
public:
    static constexpr uint16_t kClassId = 68;
    static constexpr uint16_t kMessageId = 332;
    // Thresholds, in the order the comparison uses them.
    static constexpr float kPositionThreshold = 3.0f;
    static constexpr float kAccelerationThreshold = 1.8f;
    static constexpr float kHeadingThreshold = 3.14159265f * 0.027777778f;
    static constexpr float kAimPointThreshold = 0.0f;
    static constexpr float kPlausibleJump = 30.0f;
    static constexpr float kPlausibleSpeed = 32767.0f / 512.0f;
    // Streams of a version above this carry the acceleration.
    static constexpr float kAccelerationVersion = 1.05f;
    static HvObject* Create();

    SimVehicleState() { Reset(); }

    uint16_t GetTypeId() const override { return kClassId; }
    // Reads as the game-state manager's current load version says (the
    // newest form when there is none).
    void Read(std::istream& in) override;
    void ReadVersion(std::istream& in, float version);
    void Write(std::ostream& out) const override;
    void Decode(HvGameMessage* message) override;
    void Encode(HvGameMessage* message) override;
    bool DiffersFrom(const HvGameObjectState& other) override;
    // Clears the motion, controls and burst; position and lastAdvanceTime stay.
    virtual void Reset();
    // A whole copy: every field, the record base's included (the vehicle hands
    // its current state to the next frame and to the received record).
    void CopyFrom(const SimVehicleState& other);

    void UpdateHeadingDirection();
    void UpdateHeadingFromDirection();
    void UpdateDesiredHeadingDirection();
    void UpdateDesiredHeadingFromDirection();
    // Dead reckoning: position by velocity over at most one second, heading by
    // turnRate, snapping to goalHeading when the turn passes it.
    void Advance(float now, float goalHeading);
    void ClearVelocity() { velocity = HvVector3{}; }
    // Keeps the first destruction time.
    void MarkDestroyed();
    bool IsDestroyed() const { return destroyedTime != FLT_MAX; }
    // The host's check of a client's message 332 before it is applied: false
    // for a jump of 30 m² or more, a speed above 32767/512 in any component,
    // an interval that is not a positive finite number, or a message whose
    // position parameters are missing.
    bool IsPlausibleUpdate(const HvGameMessage* message, float updateInterval) const;

    float lastAdvanceTime = 0.0f;
    HvVector3 position;
    HvVector3 velocity;
    HvVector3 acceleration;
    uint8_t driveBits = 0;
    uint8_t weaponBits = 0;
    HvVector3 aimPoint;
    int8_t weaponIndex = -1;
    float heading = 0.0f;
    float desiredHeading = 0.0f;
    HvVector3 headingDir{1.0f, 0.0f, 0.0f};
    HvVector3 desiredHeadingDir{1.0f, 0.0f, 0.0f};
    float turnRate = 0.0f;
    float targetSpeed = 0.0f;
    float speed = 0.0f;
    float burstStartTime = FLT_MAX;
    uint16_t burstRounds = 0;
    float lastShotTime = 0.0f;
    uint8_t firing = 0;
    float destroyedTime = FLT_MAX;
};
