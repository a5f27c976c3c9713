/*
 * Replicates a vehicle's motion, aim and weapon state, and moves it between updates. Messages
 * squeeze vectors into scaled shorts and headings into single bytes, while the stream keeps full
 * floats and adds the acceleration only for newer saves. Each heading exists both as an angle and
 * as a unit vector, and the Update methods bring one in line after the other has changed.
 * DiffersFrom takes over the live values when a send is due; Advance extrapolates position and
 * heading from the last known motion.
 */
#include "sim/state/SimVehicleState.h"

#include <cmath>
#include <istream>
#include <new>
#include <ostream>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvMath.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/state/StateRecordIO.h"

namespace {

// Steps per unit. A short at 64 steps covers about ±512 units in steps of 1/64, at 1024 about ±32
// and at 2048 about ±16, so a finer step costs range.
constexpr float kPositionScale = 64.0f;
constexpr float kVelocityScale = 1024.0f;
constexpr float kAccelerationScale = 2048.0f;

// Stream bytes without and with the acceleration.
constexpr size_t kOldStreamBytes = 4 + 12 + 12 + 4 + 4 + 12 + 4 + 1 + 4 + 2 + 4 + 1 + 4 + 4 + 1 + 1;
// 74 bytes without the acceleration, 86 with it. The sum must follow the fields that ReadVersion
// takes and Write puts out.
constexpr size_t kStreamBytes = kOldStreamBytes + 12;

float HeadingFrom(const HvVector3& dir)
{
    float h = std::atan2(dir.y, dir.x);
    // atan2 answers in [-π, π], so negative angles are moved up by a full turn: direction (0, -1)
    // gives -π/2 and becomes 3π/2.
    if (h < 0.0f) h += kHvTwoPi;
    return h;
}

// truncate(h x 255 / (2π)): a heading in [0, 2π) never reaches 255.
uint8_t EncodeHeading(float h) { return QuantiseToByte(h * 255.0f / kHvTwoPi); }

// The encoder truncates, so the result can lie up to one step (about 0.025 rad) low: π encodes to
// 127 and comes back as about 3.129.
float DecodeHeading(uint8_t n) { return float(n) * kHvTwoPi * (1.0f / 255.0f); }

void AddShorts(HvGameMessage& m, const HvVector3& v, float scale)
{
    m.AddParam(HvShort::Create(QuantiseToShort(v.x, scale)));
    m.AddParam(HvShort::Create(QuantiseToShort(v.y, scale)));
    m.AddParam(HvShort::Create(QuantiseToShort(v.z, scale)));
}

// The step must be the reciprocal of the scale given to AddShorts, and the caller must have
// checked the three parameters from first on.
HvVector3 TakeShorts(const HvGameMessage& m, int32_t first, float step)
{
    return HvVector3{float(m.GetParam(first)->AsShort()) * step, float(m.GetParam(first + 1)->AsShort()) * step,
                     float(m.GetParam(first + 2)->AsShort()) * step};
}

} // namespace

HvObject* SimVehicleState::Create() { return new (std::nothrow) SimVehicleState; }

// Leaves position and lastAdvanceTime as they are. The two direction vectors are set to match
// heading 0.
void SimVehicleState::Reset()
{
    driveBits = 0;
    weaponBits = 0;
    velocity = HvVector3{};
    acceleration = HvVector3{};
    aimPoint = HvVector3{};
    heading = 0.0f;
    desiredHeading = 0.0f;
    turnRate = 0.0f;
    targetSpeed = 0.0f;
    speed = 0.0f;
    burstRounds = 0;
    lastShotTime = 0.0f;
    firing = 0;
    headingDir = HvVector3{1.0f, 0.0f, 0.0f};
    desiredHeadingDir = HvVector3{1.0f, 0.0f, 0.0f};
    weaponIndex = -1;
    burstStartTime = FLT_MAX;
    // Later than any real game time, so the first MarkDestroyed call can replace it.
    destroyedTime = FLT_MAX;
}

void SimVehicleState::Read(std::istream& in)
{
    const HvGameStateMgr* states = HvGameStateMgr::Existing();
    // Without a state manager there is no loaded version to ask for, so the data is taken to be in
    // the kSaveVersion layout.
    ReadVersion(in, states ? states->GetLoadedSaveVersion() : HvGameStateMgr::kSaveVersion);
}

void SimVehicleState::ReadVersion(std::istream& in, float version)
{
    // The comparison is strict: a save of exactly kAccelerationVersion still has the shorter
    // layout.
    const bool withAcceleration = version > kAccelerationVersion;
    uint8_t b[kStreamBytes];
    // The length must fit the version, or whatever follows this record in the stream would be read
    // from the wrong place.
    if (!StreamBytes(in, b, withAcceleration ? kStreamBytes : kOldStreamBytes)) return;
    StateBytes f(b);
    lastAdvanceTime = f.Take<float>();
    position = f.TakeVector();
    velocity = f.TakeVector();
    heading = f.Take<float>();
    desiredHeading = f.Take<float>();
    aimPoint = f.TakeVector();
    destroyedTime = f.Take<float>();
    weaponIndex = f.Take<int8_t>();
    burstStartTime = f.Take<float>();
    burstRounds = f.Take<uint16_t>();
    lastShotTime = f.Take<float>();
    firing = f.Take<uint8_t>();
    targetSpeed = f.Take<float>();
    speed = f.Take<float>();
    driveBits = f.Take<uint8_t>();
    weaponBits = f.Take<uint8_t>();
    // With the shorter layout the acceleration keeps the value it had before the read.
    if (withAcceleration) acceleration = f.TakeVector();
    // The direction vectors are not in the stream and must be rebuilt from the angles just read.
    UpdateHeadingDirection();
    UpdateDesiredHeadingDirection();
}

void SimVehicleState::Write(std::ostream& out) const
{
    WriteLE(out, lastAdvanceTime);
    WriteVector(out, position);
    WriteVector(out, velocity);
    WriteLE(out, heading);
    WriteLE(out, desiredHeading);
    WriteVector(out, aimPoint);
    WriteLE(out, destroyedTime);
    WriteLE(out, weaponIndex);
    WriteLE(out, burstStartTime);
    WriteLE(out, burstRounds);
    WriteLE(out, lastShotTime);
    WriteLE(out, firing);
    WriteLE(out, targetSpeed);
    WriteLE(out, speed);
    WriteLE(out, driveBits);
    WriteLE(out, weaponBits);
    // Written unconditionally, so the output has the longer layout and must be read back with a
    // version above kAccelerationVersion.
    WriteVector(out, acceleration);
}

void SimVehicleState::Encode(HvGameMessage* message)
{
    if (!message) return;
    HvGameMessage& m = *message;
    m.SetId(kMessageId);
    // Parameter 1. After it come position at 2-4, velocity 5-7, headings 8 and 9, the two bit sets
    // 10 and 11, aim point 12-14, weapon index 15 and acceleration 16-18; Decode uses these fixed
    // numbers.
    m.AddParam(HvBool::Create(fullSendMark != 0));
    AddShorts(m, position, kPositionScale);
    AddShorts(m, velocity, kVelocityScale);
    m.AddParam(HvUChar::Create(EncodeHeading(heading)));
    m.AddParam(HvUChar::Create(EncodeHeading(desiredHeading)));
    m.AddParam(HvUChar::Create(driveBits));
    m.AddParam(HvUChar::Create(weaponBits));
    AddShorts(m, aimPoint, kPositionScale);
    m.AddParam(HvChar::Create(weaponIndex));
    AddShorts(m, acceleration, kAccelerationScale);
}

void SimVehicleState::Decode(HvGameMessage* message)
{
    using namespace StateParam;
    // Parameter 1, the incremental flag, is not read.
    if (!StateParamsMatch(message, "SimVehicleState",
                          {kShort, kShort, kShort, kShort, kShort, kShort, kUChar, kUChar, kUChar, kUChar, kShort,
                           kShort, kShort, kChar},
                          2))
        return;
    // The compact layout of the replicated family ends at the weapon index:
    // without parameters 16-18 the acceleration keeps its value; when any of
    // them is there, all three must be.
    const bool withAcceleration = message->GetParamCount() > 16;
    // Checked before the first assignment, so a message with a damaged tail changes nothing, not
    // even the fields that were sound.
    if (withAcceleration && !StateParamsMatch(message, "SimVehicleState", {kShort, kShort, kShort}, 16)) return;
    const HvGameMessage& m = *message;
    position = TakeShorts(m, 2, 0.015625f);
    velocity = TakeShorts(m, 5, 1.0f / kVelocityScale);
    heading = DecodeHeading(m.GetParam(8)->AsUChar());
    UpdateHeadingDirection();
    desiredHeading = DecodeHeading(m.GetParam(9)->AsUChar());
    UpdateDesiredHeadingDirection();
    driveBits = m.GetParam(10)->AsUChar();
    weaponBits = m.GetParam(11)->AsUChar();
    aimPoint = TakeShorts(m, 12, 0.015625f);
    weaponIndex = m.GetParam(15)->AsChar();
    if (withAcceleration) acceleration = TakeShorts(m, 16, 1.0f / kAccelerationScale);
    // Speed is not transmitted; it follows from the decoded velocity and so is never negative.
    speed = HvFastSqrt(velocity.LengthSquared());
}

bool SimVehicleState::DiffersFrom(const HvGameObjectState& other)
{
    const SimVehicleState* o = dynamic_cast<const SimVehicleState*>(&other);
    if (!o) return false;
    // Velocity is not among the tests: a change of velocity alone sends nothing, and the new value
    // travels once another field triggers.
    const bool differs = fullSendMark == 0 || position.DistanceSquared(o->position) > kPositionThreshold ||
                         acceleration.DistanceSquared(o->acceleration) > kAccelerationThreshold ||
                         std::fabs(heading - o->heading) > kHeadingThreshold ||
                         std::fabs(desiredHeading - o->desiredHeading) > kHeadingThreshold ||
                         driveBits != o->driveBits || weaponBits != o->weaponBits ||
                         aimPoint.DistanceSquared(o->aimPoint) > kAimPointThreshold ||
                         weaponIndex != o->weaponIndex;
    // Below the thresholds the old values stay, so slow drift is measured from the last take-over
    // and not from the last call.
    if (!differs) return false;
    position = o->position;
    velocity = o->velocity;
    acceleration = o->acceleration;
    heading = o->heading;
    desiredHeading = o->desiredHeading;
    driveBits = o->driveBits;
    weaponBits = o->weaponBits;
    aimPoint = o->aimPoint;
    weaponIndex = o->weaponIndex;
    speed = HvFastSqrt(velocity.LengthSquared());
    return true;
}

void SimVehicleState::UpdateHeadingDirection() { headingDir = HvVector3{std::cos(heading), std::sin(heading), 0.0f}; }

// For callers that have set headingDir themselves; only its direction counts, not its length.
void SimVehicleState::UpdateHeadingFromDirection() { heading = HeadingFrom(headingDir); }

void SimVehicleState::UpdateDesiredHeadingDirection()
{
    desiredHeadingDir = HvVector3{std::cos(desiredHeading), std::sin(desiredHeading), 0.0f};
}

void SimVehicleState::UpdateDesiredHeadingFromDirection() { desiredHeading = HeadingFrom(desiredHeadingDir); }

void SimVehicleState::Advance(float now, float goalHeading)
{
    float dt = now - lastAdvanceTime;
    // Limits the extrapolation after a long gap: 5 s at 10 units per second moves the vehicle 10
    // units, not 50. lastAdvanceTime still jumps to now, so the remaining time is dropped.
    if (dt > 1.0f) dt = 1.0f;
    lastAdvanceTime = now;
    position += velocity * dt;
    if (std::fabs(turnRate) > 0.0f) {
        heading = WrapTwoPi(heading + dt * turnRate);
        const bool passed = (turnRate >= 0.0f && heading > goalHeading) || (turnRate < 0.0f && heading < goalHeading);
        // The distance test keeps the wrap at 2π from looking like an arrival. Turning up from 6.2
        // to goal 0.1, the heading is already greater than the goal but 6.1 away, so the turn goes
        // on; after wrapping it stops on passing 0.1.
        if (std::fabs(heading - goalHeading) < kHvPi && passed) {
            turnRate = 0.0f;
            // Snaps back any overshoot: heading 0.95 at rate 0.5 for 0.2 s reaches 1.05 and is set
            // to the goal of 1.0.
            heading = goalHeading;
        }
    }
    UpdateHeadingDirection();
}

void SimVehicleState::MarkDestroyed()
{
    const float now = GameTime();
    // Keeps the earliest time, so repeated calls do not postpone the recorded destruction.
    if (now < destroyedTime) destroyedTime = now;
}

bool SimVehicleState::IsPlausibleUpdate(const HvGameMessage* message, float updateInterval) const
{
    if (!message) return false;
    // Only a message newer than the record is tested; an equal or older stamp answers true without
    // a look at its values.
    if (!(timeStamp < message->GetTimeStamp())) return true;
    // The interval is a divisor below, so zero, negative and non-finite values are refused first.
    if (!std::isfinite(updateInterval) || updateInterval <= 0.0f) return false;
    using namespace StateParam;
    if (!StateParamsMatch(message, "SimVehicleState", {kShort, kShort, kShort}, 2)) return false;
    const HvVector3 p = TakeShorts(*message, 2, 0.015625f);
    if (p.DistanceSquared(position) >= kPlausibleJump) return false;
    // This is the speed the jump implies, not the velocity in the message: 3 units in 0.1 s count
    // as 30 units per second on that axis.
    const HvVector3 v = (p - position) * (1.0f / updateInterval);
    return std::fabs(v.x) <= kPlausibleSpeed && std::fabs(v.y) <= kPlausibleSpeed && std::fabs(v.z) <= kPlausibleSpeed;
}

// Copies angles and direction vectors alike, so neither has to be recomputed afterwards.
void SimVehicleState::CopyFrom(const SimVehicleState& o)
{
    headerA = o.headerA, headerB = o.headerB, fullSendMark = o.fullSendMark, timeStamp = o.timeStamp;
    lastAdvanceTime = o.lastAdvanceTime, position = o.position, velocity = o.velocity;
    acceleration = o.acceleration, driveBits = o.driveBits, weaponBits = o.weaponBits, aimPoint = o.aimPoint;
    weaponIndex = o.weaponIndex, heading = o.heading, desiredHeading = o.desiredHeading;
    headingDir = o.headingDir, desiredHeadingDir = o.desiredHeadingDir, turnRate = o.turnRate;
    targetSpeed = o.targetSpeed, speed = o.speed, burstStartTime = o.burstStartTime;
    burstRounds = o.burstRounds, lastShotTime = o.lastShotTime, firing = o.firing;
    destroyedTime = o.destroyedTime;
}
