/*
 * Advances a rigid body by explicit Euler steps and answers contacts by editing one state slot in
 * place. ComputeForces fills a slot's force and torque, Integrate turns them into the next slot's
 * motion, and both Integrate and ApplyContact rederive angular velocity from angular momentum
 * through a world inverse inertia. Gravity and damping sit in one settings object shared by all
 * bodies, so a change reaches a body at its next ComputeForces. Read and Write share one fixed
 * field order and carry a single state slot.
 */
#include "foundation/HvRigidBody.h"

#include <istream>
#include <limits>
#include <ostream>
#include <vector>

#include "foundation/HvMathStream.h"

namespace {

struct Settings {
    HvVector3 gravity{0.0f, 0.0f, -960.0f};
    bool gravityEnabled = true;
    int dampingMode = 1;
    float linear = 0.04f;
    float angular = 0.02f;
};

// constinit gives the defaults before any dynamic initialisation runs, so static objects in other
// files may call the setters in any order.
constinit Settings g_settings{};

constexpr float kFixedLinear = 0.002f;
constexpr float kFixedAngular = 0.001f;

HvMatrix3 Identity()
{
    HvMatrix3 m;
    m.SetIdentity();
    return m;
}

// Points arrive one by one so that a damaged count cannot make us allocate
// more than the stream actually holds.
bool ReadPoints(std::istream& in, std::vector<HvVector3>& out)
{
    // The count must fit int32_t because StorePoints hands it to HvArray as one. Reserving is
    // capped at 4096: a count of 1000000 followed by ten points reserves 4096 and fails on the
    // eleventh read. After a failure out may hold part of the list.
    uint32_t count = 0;
    if (!HvReadU32(in, count) || count > uint32_t(std::numeric_limits<int32_t>::max()))
        return false;
    out.clear();
    out.reserve(count < 4096 ? count : 4096);
    for (uint32_t i = 0; i < count; ++i) {
        HvVector3 p;
        if (!p.Read(in))
            return false;
        out.push_back(p);
    }
    return true;
}

bool WritePoints(std::ostream& out, const HvArray<HvVector3>& points)
{
    // The count goes first because ReadPoints needs it to know where the list ends; after one
    // failed write the remaining points are skipped.
    bool ok = HvWriteU32(out, static_cast<uint32_t>(points.Count()));
    for (const HvVector3& p : points)
        ok = ok && p.Write(out);
    return ok;
}

bool StorePoints(HvArray<HvVector3>& dst, const std::vector<HvVector3>& src)
{
    // Sizing comes first, so a failed resize returns before any element is copied.
    if (!dst.SetSizeNoCopy(static_cast<int32_t>(src.size())))
        return false;
    for (size_t i = 0; i < src.size(); ++i)
        dst[static_cast<int32_t>(i)] = src[i];
    return true;
}

} // namespace

HvRigidBodyState::HvRigidBodyState() : orientation(Identity()), inverseInertia(Identity()) {}

HvRigidBody::HvRigidBody() : inverseBodyInertia(Identity()) {}

void HvRigidBody::SetGravity(const HvVector3& g) { g_settings.gravity = g; }
void HvRigidBody::EnableGravity(bool enabled) { g_settings.gravityEnabled = enabled; }
void HvRigidBody::SetDampingMode(int mode) { g_settings.dampingMode = mode; }
void HvRigidBody::SetDamping(float linear, float angular)
{
    g_settings.linear = linear;
    g_settings.angular = angular;
}

bool HvRigidBody::ComputeForces(uint32_t slot)
{
    if (slot > 1)
        return false;
    HvRigidBodyState& s = states[slot];
    s.torque = HvVector3::kZero;
    // Assigned, not added: a force the owner wants on top must be put into the slot after this
    // call and before Integrate.
    s.force = constantForce;
    // Infinite mass (inverse 0) feels no gravity rather than an infinite pull.
    if (g_settings.gravityEnabled && inverseMass != 0.0f)
        s.force += g_settings.gravity * (1.0f / inverseMass);
    // Any mode other than 0 selects the adjustable pair. Damping is a force, so its deceleration
    // scales with inverse mass, while gravity is multiplied by mass above and Integrate cancels
    // it: with inverse mass 0.5, −960 becomes −1920 and then −960 again.
    const bool fixed = g_settings.dampingMode == 0;
    const float kl = fixed ? kFixedLinear : g_settings.linear;
    const float ka = fixed ? kFixedAngular : g_settings.angular;
    s.force -= s.velocity * kl;
    s.torque -= s.angularMomentum * ka;
    return true;
}

bool HvRigidBody::Integrate(float dt)
{
    if (current > 1 || next > 1)
        return false;
    const HvRigidBodyState& c = states[current];
    HvRigidBodyState& n = states[next];

    const HvVector3 w = c.angularVelocity * dt;
    // The matrix form of the cross product with w, so cross·R is the change of each body axis over
    // dt. Adding it to R is only a first-order rotation that stretches the axes slightly, hence
    // the Orthonormalize below; without it the error would build up over the steps.
    const HvMatrix3 cross(0.0f, -w.z, w.y, w.z, 0.0f, -w.x, -w.y, w.x, 0.0f);
    HvMatrix3 spin;
    Matrix3Multiply(spin, cross, c.orientation);
    HvMatrix3 R;
    for (int i = 0; i < 9; ++i)
        R.m[i] = c.orientation.m[i] + spin.m[i];
    R.Orthonormalize();

    // Everything from c is read before n is written: current may equal next.
    const HvVector3 position = c.position + c.velocity * dt;
    const HvVector3 velocity = c.velocity + c.force * (dt * inverseMass);
    const HvVector3 momentum = c.angularMomentum + c.torque * dt;

    // Uses the new R, whose transpose is its inverse once orthonormal, and the new momentum. The
    // angular velocity can therefore change even when the torque is zero, because the inertia
    // turns with the body.
    HvMatrix3 Rt, tmp, inertia;
    Matrix3Transpose(Rt, R);
    Matrix3Multiply(tmp, R, inverseBodyInertia);
    Matrix3Multiply(inertia, tmp, Rt);
    HvVector3 omega;
    HvMatrix3::Transform(omega, inertia, momentum);

    // Force, torque and points of the written slot are left as they were, so ComputeForces has to
    // run on that slot before it is integrated from.
    n.position = position;
    n.orientation = R;
    n.velocity = velocity;
    n.angularMomentum = momentum;
    n.inverseInertia = inertia;
    n.angularVelocity = omega;
    return true;
}

bool HvRigidBody::ApplyContact(uint32_t slot, const HvRigidBodyContact& contact)
{
    if (slot > 1)
        return false;
    HvRigidBodyState& s = states[slot];
    const HvVector3& n = contact.normal;
    // The centre is moved to just over contactRadius from the point along the normal, which must
    // be unit length. This precedes r, the arm from centre to contact, because the impulse is
    // worked out for the corrected position.
    s.position = contact.point + n * (contactRadius + 0.001f);
    const HvVector3 r = contact.point - s.position;
    const HvVector3 u = s.velocity + s.angularVelocity.Cross(r);
    HvVector3 ir;
    HvMatrix3::Transform(ir, s.inverseInertia, r.Cross(n));
    const float denom = n.Dot(ir.Cross(r)) + inverseMass;
    // An immovable body (or a NaN) takes no impulse rather than an infinite one.
    const float j = denom != 0.0f && denom == denom ? -u.Dot(n) * (restitution + 1.0f) / denom : 0.0f;
    // The impulse reverses the normal speed scaled by restitution. With inverse mass 1,
    // restitution 0.5 and a normal speed of −10, j is 15 and the speed becomes 5.
    const HvVector3 J = n * j;
    s.velocity += J * inverseMass;
    // The double cross product is minus the tangential part of the velocity. With normal (0, 0,
    // 1), velocity (8, 0, 5) and friction 0.25 it is (−8, 0, 0), and the result is (6, 0, 5).
    s.velocity += n.Cross(-s.velocity).Cross(n) * contact.friction;
    s.angularMomentum = r.Cross(J);
    HvMatrix3::Transform(s.angularVelocity, s.inverseInertia, s.angularMomentum);
    return true;
}

bool HvRigidBody::Write(std::ostream& out) const
{
    if (current > 1)
        return false;
    // This order must match Read field for field, since the stream has no tags.
    const HvRigidBodyState& s = states[current];
    const float head[1] = {inverseMass};
    bool ok = HvWriteFloats(out, head, 1) && inverseBodyInertia.Write(out);
    const float tail[2] = {restitution, contactRadius};
    ok = ok && HvWriteFloats(out, tail, 2) && constantForce.Write(out) && WritePoints(out, points);
    ok = ok && HvWriteU32(out, current) && HvWriteU32(out, next);
    ok = ok && s.position.Write(out) && s.orientation.Write(out) && s.velocity.Write(out) &&
         s.angularMomentum.Write(out) && s.force.Write(out) && s.torque.Write(out) && s.inverseInertia.Write(out) &&
         s.angularVelocity.Write(out) && WritePoints(out, s.points);
    return ok;
}

bool HvRigidBody::Read(std::istream& in)
{
    // Read whole into locals first: a short or damaged stream changes nothing.
    float head[1], tail[2];
    HvMatrix3 bodyInertia;
    HvVector3 force;
    std::vector<HvVector3> bodyPoints, statePoints;
    uint32_t cur = 0, nxt = 0;
    HvRigidBodyState s;
    bool ok = HvReadFloats(in, head, 1) && bodyInertia.Read(in) && HvReadFloats(in, tail, 2) && force.Read(in) &&
              ReadPoints(in, bodyPoints) && HvReadU32(in, cur) && HvReadU32(in, nxt);
    if (!ok || cur > 1 || nxt > 1) {
        // The reads themselves may have succeeded with a bad slot index, so the stream is marked
        // failed by hand.
        in.setstate(std::ios::failbit);
        return false;
    }
    ok = s.position.Read(in) && s.orientation.Read(in) && s.velocity.Read(in) && s.angularMomentum.Read(in) &&
         s.force.Read(in) && s.torque.Read(in) && s.inverseInertia.Read(in) && s.angularVelocity.Read(in) &&
         ReadPoints(in, statePoints);
    if (!ok)
        return false;
    HvRigidBodyState& dst = states[cur];
    if (!StorePoints(points, bodyPoints) || !StorePoints(dst.points, statePoints)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    inverseMass = head[0];
    inverseBodyInertia = bodyInertia;
    restitution = tail[0];
    contactRadius = tail[1];
    constantForce = force;
    current = cur;
    next = nxt;
    // Copied field by field because dst.points is already filled and s.points was never loaded;
    // assigning s whole would lose the points. The other slot keeps its old contents.
    dst.position = s.position;
    dst.orientation = s.orientation;
    dst.velocity = s.velocity;
    dst.angularMomentum = s.angularMomentum;
    dst.force = s.force;
    dst.torque = s.torque;
    dst.inverseInertia = s.inverseInertia;
    dst.angularVelocity = s.angularVelocity;
    return true;
}
