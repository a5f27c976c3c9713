/*
 * Replicates a projectile's rigid body and room through stream and message. The message carries
 * vectors and quaternions from the body's current slot only, while the stream, Assign and
 * DiffersFrom handle the body as a whole. Encode and Decode must keep the same parameter order,
 * and the helpers above them the same component order.
 */
#include "sim/state/SimProjectileState.h"

#include <cmath>
#include <istream>
#include <new>
#include <ostream>

#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/state/StateRecordIO.h"

namespace {

HvObject* QuaternionParam(const HvMatrix3& m)
{
    // The components go out as x, y, z, w, the order in which MatrixParam reads them back.
    HvQuaternion q;
    q.FromMatrix(m);
    HvFloat4* v = HvFloat4::Create();
    if (v) v->Set({q.x, q.y, q.z, q.w});
    return v;
}

HvMatrix3 MatrixParam(const HvObject& p)
{
    const float* f = p.AsFloat4();
    HvMatrix3 m;
    m.FromQuaternion(HvQuaternion(f[0], f[1], f[2], f[3]));
    return m;
}

HvVector3 VectorParam(const HvObject& p)
{
    const float* f = p.AsFloat3();
    return HvVector3{f[0], f[1], f[2]};
}

} // namespace

HvObject* SimProjectileState::Create() { return new (std::nothrow) SimProjectileState; }

// The body's own constructor gives identity inverse inertia, radius 0, no
// constant force, two identity slots and indices 0 and 1; inverse mass and
// restitution are the launcher's to set.
SimProjectileState::SimProjectileState() = default;

void SimProjectileState::Read(std::istream& in)
{
    float r = 0.0f;
    if (!ReadLE(in, r)) return;
    // Everything is read into locals and committed at the end, so a failure in the body or the
    // room cannot leave a half-updated record.
    HvRigidBody b = body;
    if (!b.Read(in)) {
        // The body may be refused without the stream itself having failed; setting the bit lets
        // the caller see the failure on the stream.
        in.setstate(std::ios::failbit);
        return;
    }
    uint16_t room = 0;
    if (!ReadLE(in, room)) return;
    reserved = r;
    body = b;
    roomId = room;
}

void SimProjectileState::Write(std::ostream& out) const
{
    WriteLE(out, reserved);
    body.Write(out);
    WriteLE(out, roomId);
}

void SimProjectileState::Encode(HvGameMessage* message)
{
    if (!message) return;
    const HvRigidBodyState& s = Current();
    HvGameMessage& m = *message;
    m.SetId(kMessageId);
    // Parameter 0 is the object id, so this value becomes parameter 1 and roomId parameter 10, as
    // Decode expects.
    m.AddParam(HvFloat::Create(reserved));
    m.AddParam(HvFloat3::Create(s.angularMomentum));
    m.AddParam(HvFloat3::Create(s.angularVelocity));
    m.AddParam(HvFloat3::Create(s.force));
    m.AddParam(HvFloat3::Create(s.position));
    m.AddParam(HvFloat3::Create(s.velocity));
    m.AddParam(QuaternionParam(s.inverseInertia));
    m.AddParam(QuaternionParam(s.orientation));
    m.AddParam(HvFloat3::Create(s.torque));
    m.AddParam(HvUShort::Create(roomId));
}

void SimProjectileState::Decode(HvGameMessage* message)
{
    using namespace StateParam;
    if (!StateParamsMatch(message, "SimProjectileState",
                          {kFloat, kFloat3, kFloat3, kFloat3, kFloat3, kFloat3, kFloat4, kFloat4, kFloat3, kUShort}))
        return;
    const HvGameMessage& m = *message;
    // Only the receiver's current slot is written; the other slot and the slot index stay as they
    // are, because the message carries neither.
    HvRigidBodyState& s = Current();
    reserved = m.GetParam(1)->AsFloat();
    s.angularMomentum = VectorParam(*m.GetParam(2));
    s.angularVelocity = VectorParam(*m.GetParam(3));
    s.force = VectorParam(*m.GetParam(4));
    s.position = VectorParam(*m.GetParam(5));
    s.velocity = VectorParam(*m.GetParam(6));
    s.inverseInertia = MatrixParam(*m.GetParam(7));
    s.orientation = MatrixParam(*m.GetParam(8));
    s.torque = VectorParam(*m.GetParam(9));
    roomId = m.GetParam(10)->AsUShort();
}

bool SimProjectileState::DiffersFrom(const HvGameObjectState& other)
{
    const SimProjectileState* o = dynamic_cast<const SimProjectileState*>(&other);
    if (!o) return false;
    const HvRigidBodyState& mine = Current();
    const HvRigidBodyState& theirs = o->Current();
    // Velocity is compared per axis, position by squared distance. A move of 0.6 on each axis
    // gives 1.08 and sends; 0.5 on each gives 0.75 and does not.
    const HvVector3 dv = mine.velocity - theirs.velocity;
    // "At least 0.001" counts as different: a difference of exactly the
    // threshold sends.
    const bool differs = fullSendMark == 0 || mine.position.DistanceSquared(theirs.position) > kPositionThreshold ||
                         std::fabs(dv.x) >= kVelocityThreshold || std::fabs(dv.y) >= kVelocityThreshold ||
                         std::fabs(dv.z) >= kVelocityThreshold || roomId != o->roomId;
    // Keeping the old values here lets small moves add up. Two steps of 0.6 along one axis give
    // 0.36 and then 1.44 against the same stored position, so the second one sends.
    if (!differs) return false;
    reserved = o->reserved;
    // Copies both slots and the index, so Current() here then selects the same slot as in the
    // other record.
    body = o->body;
    roomId = o->roomId;
    return true;
}

// Unlike DiffersFrom, this also copies the base fields, the time stamp and the full-send mark
// among them.
void SimProjectileState::Assign(const SimProjectileState& o)
{
    headerA = o.headerA;
    headerB = o.headerB;
    fullSendMark = o.fullSendMark;
    timeStamp = o.timeStamp;
    reserved = o.reserved;
    body = o.body;
    roomId = o.roomId;
}
