// SimHumanState: the replicated state record of a soldier: place, motion,
// where it looks, the key and action words, the item in hand, wounds and
// death. Class id 58.
//
// The soldier's words: actionFlags holds the held movement keys (bit 0
// "forward", 1 "backward", 2 "sidestep_left", 3 "sidestep_right", 4 "run",
// 5 "shuffle", 6 "peek_left", 7 "peek_right", 8 "toggle_stance"); statusFlags
// the action keys (bit 0 "use_item", 1 "change_magazine"); modeA the
// requested posture (0 to 3). woundBits: bit k for canonical bone k, the top
// four bits count the wounds.
//
// Message 327 (after the object id): the incremental flag (HvBool), position,
// velocity (HvFloat3), yaw, pitch (HvFloat), actionFlags (HvUShort),
// statusFlags (HvUChar), itemIndex (HvChar), targetFieldOfView (HvFloat),
// motionIndex (HvUShort), the packed flag byte (HvUChar). Decode takes a
// message only when it is newer than the record, and whole (all ten fields
// present, of their types, finite) or not at all.
// Packed flag byte: bits 0-1 modeB, 2-3 modeA, 4-6 modeC, bit 7 flagD set.
// Stream form: 23 items, 84 bytes (see Write); alive and turnRates are not
// in it.
// Angles: yaw is kept in [0, 2π), pitch in ±(π/2 - 0.08).
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "foundation/HvVector3.h"
#include "sim/HvGameObjectState.h"

class SimHumanState : public HvGameObjectState {
public:
    static constexpr uint16_t kClassId = 58;
    // The game constants' default field of view, pi/2.
    static constexpr float kDefaultFieldOfView = 1.5707964f;

    static constexpr uint16_t kMessageId = 327;
    static constexpr size_t kStreamBytes = 84;
    static constexpr float kPitchLimit = 1.5707964f - 0.08f;
    static constexpr float kPositionThreshold = 4.0f;
    static constexpr float kVelocityThreshold = 0.5f;
    static constexpr float kAngleThreshold = 3.14159265f / 36.0f;
    static constexpr float kFieldOfViewThreshold = 0.0001f;
    static constexpr float kThrottleSpacing = 0.3f;
    static constexpr float kPlausibleJump = 15.0f;
    static constexpr float kPlausibleSpeed = 32767.0f / 512.0f;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void Decode(HvGameMessage* message) override;
    void Encode(HvGameMessage* message) override;
    bool DiffersFrom(const HvGameObjectState& other) override;
    // Every own field back to its constructor value; the base fields stay.
    virtual void Reset();

    uint8_t PackedFlags() const;
    void UnpackFlags(uint8_t packed);

    void ComputeDirectionFromHeading();
    void ComputeFacingFromAngles();
    void ComputeHeadingFromDirection();
    void ComputeAnglesFromFacing();
    // Dead reckoning from advanceTime to time; keepAngles leaves yaw and
    // pitch where they are.
    void Advance(float time, bool keepAngles);
    void StopMotion();
    // Marks bit zone mod 32 (none when that is a count bit, 28 to 31) and
    // counts the wound, up to 15.
    void AddWound(uint32_t zone);
    // Keeps the first time of death.
    void MarkDead();
    // Whether a state message of this soldier may be applied: false for dt
    // not above 0 (or not finite), a claimed position missing or not finite, a
    // jump of 15 units² or more, or a speed above 32767/512 units per second
    // along any axis. The vertical speed is bounded like the other two, so a
    // peer cannot lift a soldier at any speed.
    bool IsPlausibleUpdate(const HvGameMessage* message, float dt) const;

    bool IsDead() const { return deathTime != FLT_MAX; }
    // Every field of the other record, the base's included.
    void CopyFieldsFrom(const SimHumanState& other);

    float advanceTime = -1.0f;
    HvVector3 position{1000.0f, 1000.0f, 1000.0f};
    HvVector3 velocity;
    uint16_t actionFlags = 0;
    uint8_t statusFlags = 0;
    int8_t itemIndex = -1;
    float heading = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float targetFieldOfView = kDefaultFieldOfView;
    uint16_t motionIndex = 0;
    uint32_t modeA = 0;
    uint32_t modeB = 0;
    HvVector3 bodyDirection{1.0f, 0.0f, 0.0f};
    HvVector3 facing{1.0f, 0.0f, 0.0f};
    HvVector3 turnRates;
    float lastThrottledSend = 0.0f;
    uint32_t woundBits = 0;
    float deathTime = FLT_MAX;
    uint8_t alive = 1;
    uint8_t stateFlag = 0;
    float triggerTime = FLT_MAX;
    uint16_t shotCounter = 0;
    float lastShotTime = 0.0f;
    uint8_t triggerHeld = 0;
    float fieldOfView = kDefaultFieldOfView;
    uint32_t modeC = 0;
    uint8_t flagD = 0;
    uint8_t flagE = 0;

};
