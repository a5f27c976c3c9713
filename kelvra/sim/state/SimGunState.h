// SimGunState: the replicated state record of a stationary gun (class id 84):
// its aim as yaw and pitch relative to the mount direction, their rates for
// dead reckoning, and the current burst's bookkeeping.
//
// Message 339 carries yaw and pitch (HvFloat each) after the object id; the
// stream form (23 bytes) carries lastUpdateTime, yaw, pitch, burstStartTime,
// burstRounds (u16), lastShotTime and firing (u8). aimDirection, the rates and
// lastSendTime are neither sent nor stored.
// Angles are kept in yaw [-π/3, π/3] and pitch [-π/4, π/4].
// DiffersFrom takes over at most one angle per ordinary call (the take-over
// stamps lastSendTime, and the next needs 0.3 s more); a forced pass takes
// both.
#pragma once

#include <cfloat>
#include <cstdint>

#include "foundation/HvMath.h"
#include "foundation/HvVector3.h"
#include "sim/HvGameObjectState.h"

class SimGunState : public HvGameObjectState {
public:
    static constexpr uint16_t kClassId = 84;
    static constexpr uint16_t kMessageId = 339;
    static constexpr size_t kStreamBytes = 23;
    static constexpr float kYawLimit = kHvPi / 3.0f;
    static constexpr float kPitchLimit = kHvPi / 4.0f;
    static constexpr float kYawThreshold = kHvPi / 18.0f;
    static constexpr float kPitchThreshold = kHvPi / 18.0f;
    static constexpr float kMinSendSpacing = 0.3f;
    static HvObject* Create();

    SimGunState() { Reset(); }

    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void Decode(HvGameMessage* message) override;
    void Encode(HvGameMessage* message) override;
    bool DiffersFrom(const HvGameObjectState& other) override;
    virtual void Reset();

    // aimDirection = (cos yaw · c, sin yaw · c, sin pitch), c = √(1 - sin²pitch).
    void UpdateAimDirection();
    void ClearAimRates() { yawRate = pitchRate = 0.0f; }
    // Moves the angles by their rates from lastUpdateTime to now.
    void Advance(float now);

    float lastUpdateTime = -1.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    HvVector3 aimDirection{1.0f, 0.0f, 0.0f};
    float yawRate = 0.0f;
    float pitchRate = 0.0f;
    float burstStartTime = FLT_MAX;
    uint16_t burstRounds = 0;
    float lastShotTime = 0.0f;
    uint8_t firing = 0;
    float lastSendTime = 0.0f;
};
