/*
 * Keeps a stationary gun's yaw and pitch within limits and derives the aim vector from them. Read,
 * Decode and Advance change the angles and then call UpdateAimDirection, since the vector is
 * neither stored nor sent. DiffersFrom decides when the live angles are worth sending and copies
 * them into this record, so the next comparison runs against what was last taken over.
 */
#include "sim/state/SimGunState.h"

#include <cmath>
#include <istream>
#include <new>
#include <ostream>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/state/StateRecordIO.h"

HvObject* SimGunState::Create() { return new (std::nothrow) SimGunState; }

void SimGunState::Reset()
{
    lastUpdateTime = -1.0f;
    yaw = 0.0f;
    pitch = 0.0f;
    aimDirection = HvVector3{1.0f, 0.0f, 0.0f};
    yawRate = 0.0f;
    pitchRate = 0.0f;
    burstStartTime = FLT_MAX;
    burstRounds = 0;
    lastShotTime = 0.0f;
    firing = 0;
    lastSendTime = 0.0f;
}

void SimGunState::Read(std::istream& in)
{
    uint8_t b[kStreamBytes];
    // The 23 bytes are five floats, one u16 and one u8; a short read changes nothing.
    if (!StreamBytes(in, b, sizeof b)) return;
    StateBytes f(b);
    lastUpdateTime = f.Take<float>();
    yaw = f.Take<float>();
    pitch = f.Take<float>();
    burstStartTime = f.Take<float>();
    burstRounds = f.Take<uint16_t>();
    lastShotTime = f.Take<float>();
    firing = f.Take<uint8_t>();
    UpdateAimDirection();
}

void SimGunState::Write(std::ostream& out) const
{
    WriteLE(out, lastUpdateTime);
    WriteLE(out, yaw);
    WriteLE(out, pitch);
    WriteLE(out, burstStartTime);
    WriteLE(out, burstRounds);
    WriteLE(out, lastShotTime);
    WriteLE(out, firing);
}

void SimGunState::Decode(HvGameMessage* message)
{
    // Drops a message that is older than the last accepted one or repeats its stamp; the negated
    // test also drops a NaN stamp.
    if (!message || !(message->GetTimeStamp() > timeStamp)) return;
    // An infinite angle is clamped to the gun's limits like any other; only a
    // NaN, which names no angle, or a missing or mistyped value drops the
    // message (StateParamsMatch logs why).
    const HvObject* y = message->GetParam(1);
    const HvObject* p = message->GetParam(2);
    if (!y || !p || y->GetTypeId() != StateParam::kFloat || p->GetTypeId() != StateParam::kFloat ||
        std::isnan(y->AsFloat()) || std::isnan(p->AsFloat())) {
        StateParamsMatch(message, "SimGunState", {StateParam::kFloat, StateParam::kFloat});
        return;
    }
    // The stamp is taken only once both angles have passed, so a rejected message cannot block a
    // good one with the same stamp.
    timeStamp = message->GetTimeStamp();
    yaw = ClampFinite(message->GetParam(1)->AsFloat(), -kYawLimit, kYawLimit);
    pitch = ClampFinite(message->GetParam(2)->AsFloat(), -kPitchLimit, kPitchLimit);
    UpdateAimDirection();
}

void SimGunState::Encode(HvGameMessage* message)
{
    if (!message) return;
    message->SetId(kMessageId);
    message->AddParam(HvFloat::Create(yaw));
    message->AddParam(HvFloat::Create(pitch));
}

bool SimGunState::DiffersFrom(const HvGameObjectState& other)
{
    const SimGunState* o = dynamic_cast<const SimGunState*>(&other);
    if (!o) return false;
    const float now = GameTime();
    const bool forced = fullSendMark == 0;
    bool changed = false;
    // With yaw and pitch both off by 0.2 (threshold about 0.175), now 10.0 and the last send at
    // 9.5, yaw goes first and stamps 10.0. Pitch then sees a spacing of 0 and waits until after
    // 10.3.
    if (forced || (std::fabs(yaw - o->yaw) > kYawThreshold && now - lastSendTime > kMinSendSpacing)) {
        lastSendTime = now;
        yaw = o->yaw;
        changed = true;
    }
    if (forced || (std::fabs(pitch - o->pitch) > kPitchThreshold && now - lastSendTime > kMinSendSpacing)) {
        lastSendTime = now;
        pitch = o->pitch;
        changed = true;
    }
    return changed;
}

void SimGunState::UpdateAimDirection()
{
    const float s = std::sin(pitch);
    // The root gives the cosine without its sign, which suits pitches within ±π/4, where the
    // cosine is positive.
    const float c = HvFastSqrt(1.0f - s * s);
    aimDirection = HvVector3{std::cos(yaw) * c, std::sin(yaw) * c, s};
}

void SimGunState::Advance(float now)
{
    const float dt = now - lastUpdateTime;
    // Moves on even when both rates are zero, so a rate set later is not applied to the idle time
    // before it.
    lastUpdateTime = now;
    bool moved = false;
    if (yawRate != 0.0f) {
        // From yaw 1.0 at rate 0.5, a step of 0.2 gives 1.1, which is held at π/3, about 1.047.
        yaw = ClampFinite(yaw + dt * yawRate, -kYawLimit, kYawLimit);
        moved = true;
    }
    if (pitchRate != 0.0f) {
        pitch = ClampFinite(pitch + dt * pitchRate, -kPitchLimit, kPitchLimit);
        moved = true;
    }
    if (moved) UpdateAimDirection();
}
