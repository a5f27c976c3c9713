/*
 * Keeps a human's motion, aim, item, mode and wound state, and converts it to and from a
 * fixed-size stream record and a game message. Decode takes in newer messages, Advance carries
 * position and angles forward in time, and DiffersFrom measures another state against this one as
 * a baseline. The angles and their direction vectors are stored side by side, so code that changes
 * one must call the matching Compute method to refresh the other.
 */
#include "sim/SimHumanState.h"

#include <cmath>
#include <istream>
#include <new>
#include <ostream>

#include "foundation/HvMath.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/state/StateRecordIO.h"

// The derived vectors are copied with their angles, so nothing needs recomputing. timeStamp comes
// along too, so the copy refuses the same old messages as its source.
void SimHumanState::CopyFieldsFrom(const SimHumanState& o)
{
    headerA = o.headerA;
    headerB = o.headerB;
    fullSendMark = o.fullSendMark;
    timeStamp = o.timeStamp;
    advanceTime = o.advanceTime;
    position = o.position;
    velocity = o.velocity;
    actionFlags = o.actionFlags;
    statusFlags = o.statusFlags;
    itemIndex = o.itemIndex;
    heading = o.heading;
    yaw = o.yaw;
    pitch = o.pitch;
    targetFieldOfView = o.targetFieldOfView;
    motionIndex = o.motionIndex;
    modeA = o.modeA;
    modeB = o.modeB;
    bodyDirection = o.bodyDirection;
    facing = o.facing;
    turnRates = o.turnRates;
    lastThrottledSend = o.lastThrottledSend;
    woundBits = o.woundBits;
    deathTime = o.deathTime;
    alive = o.alive;
    stateFlag = o.stateFlag;
    triggerTime = o.triggerTime;
    shotCounter = o.shotCounter;
    lastShotTime = o.lastShotTime;
    triggerHeld = o.triggerHeld;
    fieldOfView = o.fieldOfView;
    modeC = o.modeC;
    flagD = o.flagD;
    flagE = o.flagE;
}

// Returns null when memory runs out instead of throwing.
HvObject* SimHumanState::Create() { return new (std::nothrow) SimHumanState; }

// Leaves the headers, fullSendMark and timeStamp as they are, so Decode still refuses messages no
// newer than the last one taken. Both direction vectors are set to the x axis to agree with zero
// angles.
void SimHumanState::Reset()
{
    advanceTime = -1.0f;
    position = HvVector3{1000.0f, 1000.0f, 1000.0f};
    velocity = HvVector3{};
    actionFlags = 0;
    statusFlags = 0;
    itemIndex = -1;
    heading = 0.0f;
    yaw = 0.0f;
    pitch = 0.0f;
    targetFieldOfView = kDefaultFieldOfView;
    motionIndex = 0;
    modeA = 0;
    modeB = 0;
    bodyDirection = HvVector3{1.0f, 0.0f, 0.0f};
    facing = HvVector3{1.0f, 0.0f, 0.0f};
    turnRates = HvVector3{};
    lastThrottledSend = 0.0f;
    woundBits = 0;
    // The largest float stands for no death yet, so that the first MarkDead finds its time earlier
    // and stores it.
    deathTime = FLT_MAX;
    alive = 1;
    stateFlag = 0;
    triggerTime = FLT_MAX;
    shotCounter = 0;
    lastShotTime = 0.0f;
    triggerHeld = 0;
    fieldOfView = kDefaultFieldOfView;
    modeC = 0;
    flagD = 0;
    flagE = 0;
}

// From the low bit up: two bits of modeB, two of modeA, three of modeC, one of flagD. With modeB
// 2, modeA 1, modeC 5 and flagD set, the byte is 0x02 + 0x04 + 0x50 + 0x80 = 0xD6. Higher bits of
// a mode are cut off, so a modeC of 9 would travel as 1.
uint8_t SimHumanState::PackedFlags() const
{
    return uint8_t((modeB & 3) | ((modeA & 3) << 2) | ((modeC & 7) << 4) | (flagD ? 0x80 : 0));
}

void SimHumanState::UnpackFlags(uint8_t packed)
{
    modeB = packed & 3;
    modeA = (packed >> 2) & 3;
    modeC = (packed >> 4) & 7;
    flagD = packed >> 7;
}

// The order here is the record's layout and has to match Read step for step. The two direction
// vectors are left out because Read rebuilds them from the angles.
void SimHumanState::Write(std::ostream& out) const
{
    WriteLE(out, advanceTime);
    WriteVector(out, position);
    WriteVector(out, velocity);
    WriteLE(out, heading);
    WriteLE(out, yaw);
    WriteLE(out, pitch);
    WriteLE(out, targetFieldOfView);
    WriteLE(out, fieldOfView);
    WriteLE(out, actionFlags);
    WriteLE(out, statusFlags);
    WriteLE(out, itemIndex);
    WriteLE(out, woundBits);
    WriteLE(out, deathTime);
    WriteLE(out, stateFlag);
    WriteLE(out, triggerTime);
    WriteLE(out, shotCounter);
    WriteLE(out, lastShotTime);
    WriteLE(out, triggerHeld);
    WriteLE(out, flagE);
    WriteLE(out, motionIndex);
    WriteLE(out, modeC);
    WriteLE(out, PackedFlags());
    WriteLE(out, lastThrottledSend);
}

void SimHumanState::Read(std::istream& in)
{
    uint8_t b[kStreamBytes];
    // The whole record is fetched before a field is assigned, so a failed read leaves the state as
    // it was.
    if (!StreamBytes(in, b, sizeof b)) return;
    StateBytes f(b);
    advanceTime = f.Take<float>();
    position = f.TakeVector();
    velocity = f.TakeVector();
    heading = f.Take<float>();
    yaw = WrapTwoPi(f.Take<float>());
    pitch = ClampFinite(f.Take<float>(), -kPitchLimit, kPitchLimit);
    targetFieldOfView = f.Take<float>();
    fieldOfView = f.Take<float>();
    actionFlags = f.Take<uint16_t>();
    statusFlags = f.Take<uint8_t>();
    itemIndex = f.Take<int8_t>();
    woundBits = f.Take<uint32_t>();
    deathTime = f.Take<float>();
    stateFlag = f.Take<uint8_t>();
    triggerTime = f.Take<float>();
    shotCounter = f.Take<uint16_t>();
    lastShotTime = f.Take<float>();
    triggerHeld = f.Take<uint8_t>();
    flagE = f.Take<uint8_t>();
    motionIndex = f.Take<uint16_t>();
    modeC = f.Take<uint32_t>();
    // Unpacked last: modeC keeps only its low three bits.
    UnpackFlags(f.Take<uint8_t>());
    lastThrottledSend = f.Take<float>();
    ComputeDirectionFromHeading();
    ComputeFacingFromAngles();
}

// The flag comes first as parameter 1, which puts the state itself at parameters 2 to 11, where
// Decode looks for it. Heading is not sent, so decoding leaves heading and bodyDirection alone.
void SimHumanState::Encode(HvGameMessage* message)
{
    if (!message) return;
    HvGameMessage& m = *message;
    m.SetId(kMessageId);
    m.AddParam(HvBool::Create(fullSendMark != 0));
    m.AddParam(HvFloat3::Create(position));
    m.AddParam(HvFloat3::Create(velocity));
    m.AddParam(HvFloat::Create(yaw));
    m.AddParam(HvFloat::Create(pitch));
    m.AddParam(HvUShort::Create(actionFlags));
    m.AddParam(HvUChar::Create(statusFlags));
    m.AddParam(HvChar::Create(itemIndex));
    m.AddParam(HvFloat::Create(targetFieldOfView));
    m.AddParam(HvUShort::Create(motionIndex));
    m.AddParam(HvUChar::Create(PackedFlags()));
}

void SimHumanState::Decode(HvGameMessage* message)
{
    // The comparison is strict: a repeated message with an equal stamp is dropped just like an
    // older one.
    if (!message || !(timeStamp < message->GetTimeStamp())) return;
    using namespace StateParam;
    // Parameter 1, the incremental flag, is not read.
    if (!StateParamsMatch(message, "SimHumanState",
                          {kFloat3, kFloat3, kFloat, kFloat, kUShort, kUChar, kChar, kFloat, kUShort, kUChar}, 2))
        return;
    const HvGameMessage& m = *message;
    // Stamped only after the parameters have passed their check, so a malformed message cannot
    // block a good one that carries the same or a slightly earlier time.
    timeStamp = m.GetTimeStamp();
    const float* p = m.GetParam(2)->AsFloat3();
    position = HvVector3{p[0], p[1], p[2]};
    const float* v = m.GetParam(3)->AsFloat3();
    velocity = HvVector3{v[0], v[1], v[2]};
    yaw = WrapTwoPi(m.GetParam(4)->AsFloat());
    pitch = ClampFinite(m.GetParam(5)->AsFloat(), -kPitchLimit, kPitchLimit);
    actionFlags = m.GetParam(6)->AsUShort();
    statusFlags = m.GetParam(7)->AsUChar();
    itemIndex = m.GetParam(8)->AsChar();
    targetFieldOfView = m.GetParam(9)->AsFloat();
    motionIndex = m.GetParam(10)->AsUShort();
    ComputeFacingFromAngles();
    UnpackFlags(m.GetParam(11)->AsUChar());
}

// Not a pure comparison: on true, the compared fields are copied from other into this object,
// which becomes the baseline for the next call. On false they stay, so slow drift adds up until it
// crosses a threshold. A state of another type gives false.
bool SimHumanState::DiffersFrom(const HvGameObjectState& other)
{
    const SimHumanState* o = dynamic_cast<const SimHumanState*>(&other);
    if (!o) return false;
    const float now = GameTime();
    // A zero fullSendMark forces a report on each call, whatever the fields hold.
    bool changed = fullSendMark == 0;
    if (position.DistanceSquared(o->position) > kPositionThreshold) changed = true;
    // At most one throttled test counts per call: the first that passes
    // stamps lastThrottledSend, which holds the others back.
    const bool throttled[3] = {velocity.DistanceSquared(o->velocity) > kVelocityThreshold,
                               std::fabs(yaw - o->yaw) > kAngleThreshold,
                               std::fabs(pitch - o->pitch) > kAngleThreshold};
    // A difference held back here is not lost: if nothing else reports, the old baseline stays and
    // a later call tests it again.
    for (bool passed : throttled) {
        if (passed && now - lastThrottledSend > kThrottleSpacing) {
            lastThrottledSend = now;
            changed = true;
        }
    }
    if (actionFlags != o->actionFlags || statusFlags != o->statusFlags || itemIndex != o->itemIndex) changed = true;
    if (std::fabs(targetFieldOfView - o->targetFieldOfView) > kFieldOfViewThreshold) changed = true;
    if (motionIndex != o->motionIndex || modeB != o->modeB || modeA != o->modeA || modeC != o->modeC ||
        flagD != o->flagD)
        changed = true;
    if (!changed) return false;
    position = o->position;
    velocity = o->velocity;
    yaw = o->yaw;
    pitch = o->pitch;
    actionFlags = o->actionFlags;
    statusFlags = o->statusFlags;
    itemIndex = o->itemIndex;
    targetFieldOfView = o->targetFieldOfView;
    motionIndex = o->motionIndex;
    modeB = o->modeB;
    modeA = o->modeA;
    modeC = o->modeC;
    flagD = o->flagD;
    return true;
}

void SimHumanState::ComputeDirectionFromHeading()
{
    bodyDirection = HvVector3{std::cos(heading), std::sin(heading), 0.0f};
}

void SimHumanState::ComputeFacingFromAngles()
{
    const float s = std::sin(pitch);
    // This is the cosine of pitch, taken as the positive root, so it holds only for pitches within
    // a quarter turn of level; hence the clamping wherever pitch is set. Positive pitch looks
    // down, as the negated z shows.
    const float c = std::sqrt(1.0f - s * s);
    facing = HvVector3{std::cos(yaw) * c, std::sin(yaw) * c, -s};
}

void SimHumanState::ComputeHeadingFromDirection()
{
    heading = std::acos(bodyDirection.x);
    if (!std::isfinite(heading)) heading = 0.0f;
    // acos covers only the half turn with y positive. For direction (0, -1) it gives a quarter
    // turn, which is mirrored here to three quarters.
    if (bodyDirection.y < 0.0f) heading = kHvTwoPi - heading;
}

void SimHumanState::ComputeAnglesFromFacing()
{
    float r = facing.x / std::sqrt(facing.x * facing.x + facing.y * facing.y);
    // Facing straight up or down divides zero by zero; the NaN becomes -1, giving a yaw of half a
    // turn. The limits also absorb rounding that would put acos out of its domain.
    r = std::isnan(r) ? -1.0f : r < -1.0f ? -1.0f : r > 1.0f ? 1.0f : r;
    yaw = std::acos(r);
    if (facing.y < 0.0f) yaw = kHvTwoPi - yaw;
    pitch = ClampFinite(-std::asin(ClampFinite(facing.z, -1.0f, 1.0f)), -kPitchLimit, kPitchLimit);
    yaw = WrapTwoPi(yaw);
}

// Moves by the time since the last call: from 10.0 to 10.5 at speed 2 is one unit. With keepAngles
// the clock still moves on, so the skipped turning is not made up later.
void SimHumanState::Advance(float time, bool keepAngles)
{
    const float dt = time - advanceTime;
    advanceTime = time;
    position += velocity * dt;
    if (keepAngles) return;
    bool moved = false;
    if (turnRates.y != 0.0f) {
        yaw = WrapTwoPi(yaw + turnRates.y * dt);
        moved = true;
    }
    if (turnRates.z != 0.0f) {
        pitch = ClampFinite(pitch + turnRates.z * dt, -kPitchLimit, kPitchLimit);
        moved = true;
    }
    if (moved) ComputeFacingFromAngles();
}

void SimHumanState::StopMotion()
{
    velocity = HvVector3{};
    turnRates.y = 0.0f;
    turnRates.z = 0.0f;
}

// For example, zone 3 on an empty mask gives 0x10000008, and the same zone again 0x20000008: the
// zone bit stays and the count rises, stopping at 15.
void SimHumanState::AddWound(uint32_t zone)
{
    // Bits 28 to 31 hold the count; a zone that falls there is set like any
    // other before the count is raised, as every peer computes it.
    woundBits |= 1u << (zone % 32);
    uint32_t count = woundBits >> 28;
    if (count < 15) ++count;
    woundBits = (woundBits & 0x0FFFFFFFu) | (count << 28);
}

void SimHumanState::MarkDead()
{
    const float now = GameTime();
    // Repeated calls keep the earliest time of death.
    if (now < deathTime) deathTime = now;
    alive = 0;
}

// Meant to run before Decode, which would overwrite the position and time it compares with. dt
// must be positive and finite because the claimed speed is divided by it.
bool SimHumanState::IsPlausibleUpdate(const HvGameMessage* message, float dt) const
{
    if (!message || !(dt > 0.0f) || !std::isfinite(dt)) return false;
    // A message that is not newer passes, since Decode will ignore it anyway.
    if (!(timeStamp < message->GetTimeStamp())) return true;
    if (!StateParamsMatch(message, "SimHumanState", {StateParam::kFloat3}, 2)) return false;
    const float* p = message->GetParam(2)->AsFloat3();
    const HvVector3 claimed{p[0], p[1], p[2]};
    // Written as a negated less-than so that a NaN coordinate is refused too.
    if (!(position.DistanceSquared(claimed) < kPlausibleJump)) return false;
    const HvVector3 v = (claimed - position) * (1.0f / dt);
    // The vertical speed is not tested: falls are fast.
    return std::fabs(v.x) <= kPlausibleSpeed && std::fabs(v.y) <= kPlausibleSpeed;
}
