/*
 * Changes particles during a time step: the forces alter only velocity, while the sphere and world
 * colliders can also move the particle. Create picks the class from a type id, Read fills it,
 * Transform places it, and Apply is then called with the particle's values by reference. No Write
 * here stores the type id, so a caller must know it before it can create the object and read it.
 * Each Read gathers its fields in locals and commits at the end, and the matching Write uses the
 * same field order. Every Apply here returns true, whether or not it changed anything.
 */
#include "scene/particles/HvParticleAffector.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "scene/nodes/HvNode.h"
#include "scene/HvSceneInterface.h"

namespace {

// A point p becomes t + s·(R·p).
HvVector3 PlacePoint(const HvVector3& p, const HvVector3& t, const HvMatrix3& R, float s)
{
    // Rotation and scale act about the origin, before t is added. With no rotation, p = (1, 0, 0),
    // s = 2 and t = (5, 0, 0) give (7, 0, 0).
    HvVector3 r;
    HvMatrix3::Transform(r, R, p);
    return t + r * s;
}

// A direction takes neither the translation nor the scale, so a unit vector stays a unit vector
// under a pure rotation. The forces rely on this, since a longer direction would push harder.
HvVector3 TurnDirection(const HvVector3& d, const HvMatrix3& R)
{
    HvVector3 r;
    HvMatrix3::Transform(r, R, d);
    return r;
}

// Reads the floats in order. Callers read into locals and commit only when
// all is read, so that a short stream leaves every field as it was.
template <size_t N>
bool ReadFloats(std::istream& in, float (&out)[N])
{
    for (float& f : out)
        if (!ReadLE(in, f)) return false;
    return true;
}

bool ReadVector(std::istream& in, HvVector3& v)
{
    // The reads stop at the first failure and may leave v half filled, which is why callers pass a
    // local.
    return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z);
}

void WriteVector(std::ostream& out, const HvVector3& v)
{
    WriteLE(out, v.x);
    WriteLE(out, v.y);
    WriteLE(out, v.z);
}

// Turns v by the rotation that takes (0, 0, 1) onto the unit vector w
// (Rodrigues about z × w).
HvVector3 TurnFromZ(const HvVector3& v, const HvVector3& w)
{
    const HvVector3 k{-w.y, w.x, 0.0f};  // (0, 0, 1) × w
    // For a unit w the length of the cross product is the sine of the angle to z, and w.z is its
    // cosine.
    const float sinA = std::sqrt(k.LengthSquared());
    const float cosA = w.z;
    // With almost no sine there is no axis to normalise: w is z itself, or its opposite. The
    // opposite case uses a half turn about x, which takes (0, 0, 1) to (0, 0, -1).
    if (sinA < 1e-6f) return cosA >= 0.0f ? v : HvVector3{v.x, -v.y, -v.z};
    const HvVector3 u = k * (1.0f / sinA);
    // For w = (1, 0, 0) the axis u is (0, 1, 0), the sine 1 and the cosine 0, so v = (0, 0, 1)
    // comes out as (1, 0, 0), which is w.
    return v * cosA + u.Cross(v) * sinA + u * (u.Dot(v) * (1.0f - cosA));
}

} // namespace

// --- base

HvParticleAffector::~HvParticleAffector() = default;

// The base has no fields and consumes no bytes; subclasses call it to refuse a stream that has
// already failed.
bool HvParticleAffector::Read(std::istream& in) { return in.good(); }

bool HvParticleAffector::Write(std::ostream& out) const { return out.good(); }

// The new object holds its constructor's values until Read or the caller sets them. An unknown id
// gives null, which the caller must check.
std::unique_ptr<HvParticleAffector> HvParticleAffector::Create(uint32_t id)
{
    switch (id) {
    case HvFalloffForce::kTypeId: return std::make_unique<HvFalloffForce>();
    case HvConstantForce::kTypeId: return std::make_unique<HvConstantForce>();
    case HvRegionForce::kTypeId: return std::make_unique<HvRegionForce>();
    case HvPlaneCollider::kTypeId: return std::make_unique<HvPlaneCollider>();
    case HvSphereCollider::kTypeId: return std::make_unique<HvSphereCollider>();
    case HvNodeCollider::kTypeId: return std::make_unique<HvNodeCollider>();
    case HvWorldCollider::kTypeId: return std::make_unique<HvWorldCollider>();
    case HvFalloffForceB::kTypeId: return std::make_unique<HvFalloffForceB>();
    default: return nullptr;
    }
}

// Id 7 is a force that lies outside the 0 to 2 range, after the colliders' 3 to 6. From 8 upwards
// both tests are false, so failing one does not imply the other.
bool HvParticleAffector::IsForceType(uint32_t id) { return id <= 2 || id == 7; }

bool HvParticleAffector::IsColliderType(uint32_t id) { return id >= 3 && id <= 6; }

// --- HvFalloffForce, HvFalloffForceB

HvFalloffForce::HvFalloffForce() { typeId = kTypeId; }

HvFalloffForceB::HvFalloffForceB() { typeId = kTypeId; }

bool HvFalloffForce::Apply(const HvVector3&, HvVector3& position, HvVector3& velocity, float,
                           float& timeLeft, float)
{
    const float dt = timeLeft;
    // Mode 0 pushes along one direction everywhere and mode 1 pushes away from centre; any other
    // mode leaves the velocity alone. A negative strength reverses the push.
    if (mode == 0) {
        // The decay follows the position's component along direction, measured from the origin and
        // not from centre. With a falloff of 0.5 and a component of 2 the factor is exp(-1), about
        // 0.37; a negative component gives a factor above 1.
        const float f = falloff == 0.0f ? 1.0f : std::exp(-direction.Dot(position) * falloff);
        velocity += direction * (f * strength * dt);
    } else if (mode == 1) {
        const HvVector3 d = position - centre;
        const float dist = std::sqrt(d.LengthSquared());
        if (dist == 0.0f) return true;  // at the centre there is no "away"
        const HvVector3 n = d * (1.0f / dist);
        // The factor is 1 at the centre and shrinks with distance. Without falloff, strength 10
        // over 0.1 of time adds 1 to the outward velocity at any distance.
        const float f = falloff == 0.0f ? 1.0f : std::exp(-dist * falloff);
        velocity += n * (f * strength * dt);
    }
    return true;
}

void HvFalloffForce::Transform(const HvVector3& t, const HvMatrix3& R, float s)
{
    // Only the placement changes; strength and falloff keep their values whatever s is.
    centre = PlacePoint(centre, t, R, s);
    direction = TurnDirection(direction, R);
}

bool HvFalloffForce::Read(std::istream& in)
{
    if (!HvParticleAffector::Read(in)) return false;
    uint32_t m = 0;
    float f[2];
    HvVector3 c, d;
    // The mode precedes strength and falloff, then come the two vectors. The order must match
    // Write, because the form carries no field names.
    if (!ReadLE(in, m) || !ReadFloats(in, f) || !ReadVector(in, c) || !ReadVector(in, d)) return false;
    mode = m;
    strength = f[0];
    falloff = f[1];
    centre = c;
    direction = d;
    return true;
}

bool HvFalloffForce::Write(std::ostream& out) const
{
    if (!HvParticleAffector::Write(out)) return false;
    WriteLE(out, mode);
    WriteLE(out, strength);
    WriteLE(out, falloff);
    WriteVector(out, centre);
    WriteVector(out, direction);
    // A stream's failure state persists, so this one test also covers the earlier writes.
    return out.good();
}

std::unique_ptr<HvParticleAffector> HvFalloffForce::Clone() const
{
    // Naming the exact class keeps the copy's full type when the caller holds only a base pointer.
    return std::make_unique<HvFalloffForce>(*this);
}

std::unique_ptr<HvParticleAffector> HvFalloffForceB::Clone() const
{
    return std::make_unique<HvFalloffForceB>(*this);
}

// --- HvConstantForce

HvConstantForce::HvConstantForce() { typeId = kTypeId; }

bool HvConstantForce::Apply(const HvVector3&, HvVector3&, HvVector3& velocity, float factor,
                            float& timeLeft, float)
{
    // The push runs against direction: with direction (0, 0, 1), magnitude 10, 0.1 of time left
    // and a factor of 1, velocity.z falls by 1. This is the only force here that uses the caller's
    // factor.
    velocity -= direction * (magnitude * timeLeft * factor);
    return true;
}

void HvConstantForce::Transform(const HvVector3&, const HvMatrix3& R, float)
{
    // The force is the same at every point, so translation and scale have nothing to act on.
    direction = TurnDirection(direction, R);
}

bool HvConstantForce::Read(std::istream& in)
{
    if (!HvParticleAffector::Read(in)) return false;
    float m = 0.0f;
    HvVector3 d;
    if (!ReadLE(in, m) || !ReadVector(in, d)) return false;
    magnitude = m;
    direction = d;
    return true;
}

bool HvConstantForce::Write(std::ostream& out) const
{
    if (!HvParticleAffector::Write(out)) return false;
    WriteLE(out, magnitude);
    WriteVector(out, direction);
    return out.good();
}

std::unique_ptr<HvParticleAffector> HvConstantForce::Clone() const
{
    return std::make_unique<HvConstantForce>(*this);
}

// --- HvRegionForce

HvRegionForce::HvRegionForce() { typeId = kTypeId; }

bool HvRegionForce::Apply(const HvVector3&, HvVector3& position, HvVector3& velocity, float,
                          float& timeLeft, float now)
{
    const float dt = timeLeft;
    // Only the part of the step that overlaps the active period counts. With a start of 2, a
    // duration of 1, now = 2.1 and dt = 0.25, the step covers 1.85 to 2.1, and span is 0.1.
    const float lo = std::max(startTime, now - dt);
    const float hi = std::min(startTime + duration, now);
    const float span = hi - lo;
    // Written as a negated comparison so that a NaN span leaves here too, along with a step wholly
    // before or after the period.
    if (!(span > 0.0f)) return true;

    const HvVector3 d = position - centre;
    float dist = std::sqrt(d.LengthSquared());
    // This uses the straight distance to the centre, before the shape cases replace dist, so the
    // limit is a sphere for every shape. Falloff mode 0 has no limit.
    if (falloffMode != 0 && dist > radius) return true;

    HvVector3 u;
    switch (shapeMode) {
    case 0:
        if (dist == 0.0f) return true;  // no radial direction at the centre
        u = d * (1.0f / dist);
        break;
    case 1: {
        // Removes the part along the axis, which must have unit length. For d = (3, 4, 5) and the
        // z axis, perp is (3, 4, 0), dist 5 and u (0.6, 0.8, 0).
        const HvVector3 perp = d - axis * d.Dot(axis);
        dist = std::sqrt(perp.LengthSquared());
        if (dist == 0.0f) return true;  // on the axis: no direction away from it
        u = perp * (1.0f / dist);
        break;
    }
    case 2: {
        // The push leads away from the plane through centre, on whichever side the particle is; a
        // particle exactly in the plane goes along +axis.
        const float along = d.Dot(axis);
        dist = std::fabs(along);
        u = along >= 0.0f ? axis : -axis;
        break;
    }
    default: u = d; break;
    }

    float f = 1.0f;
    if (falloffMode == 1 || falloffMode == 2) {
        if (radius <= 0.0f) return true;  // a region of no size pushes nothing
        // With radius 10 and dist 4 the linear factor is 0.6 and the exponential one about 0.67.
        // At dist 10 the linear push has faded to 0, while the exponential one still has about
        // 0.37.
        f = falloffMode == 1 ? (radius - dist) / radius : std::exp(-dist / radius);
    }
    // The impulse is scaled by span instead of the whole step, so the total push does not depend
    // on how steps fall across the start and end.
    velocity += u * (f * strength * kImpulseFactor * span);
    return true;
}

void HvRegionForce::Transform(const HvVector3& t, const HvMatrix3& R, float s)
{
    centre = PlacePoint(centre, t, R, s);
    // The axis is only turned and keeps its length, as the projections in Apply need.
    axis = TurnDirection(axis, R);
}

bool HvRegionForce::Read(std::istream& in)
{
    if (!HvParticleAffector::Read(in)) return false;
    float f[3], g[2];
    uint32_t fm = 0, sm = 0;
    HvVector3 c, a;
    // The two modes are not adjacent in the stream: falloffMode comes before the vectors,
    // shapeMode after them and ahead of the last two floats.
    if (!ReadFloats(in, f) || !ReadLE(in, fm) || !ReadVector(in, c) || !ReadVector(in, a) ||
        !ReadLE(in, sm) || !ReadFloats(in, g))
        return false;
    duration = f[0];
    strength = f[1];
    radius = f[2];
    falloffMode = fm;
    centre = c;
    axis = a;
    shapeMode = sm;
    startTime = g[0];
    spare = g[1];
    return true;
}

bool HvRegionForce::Write(std::ostream& out) const
{
    if (!HvParticleAffector::Write(out)) return false;
    WriteLE(out, duration);
    WriteLE(out, strength);
    WriteLE(out, radius);
    WriteLE(out, falloffMode);
    WriteVector(out, centre);
    WriteVector(out, axis);
    WriteLE(out, shapeMode);
    WriteLE(out, startTime);
    WriteLE(out, spare);
    return out.good();
}

std::unique_ptr<HvParticleAffector> HvRegionForce::Clone() const
{
    return std::make_unique<HvRegionForce>(*this);
}

// --- HvPlaneCollider

HvPlaneCollider::HvPlaneCollider() { typeId = kTypeId; }

bool HvPlaneCollider::Apply(const HvVector3&, HvVector3&, HvVector3&, float, float&, float)
{
    return true;
}

void HvPlaneCollider::Transform(const HvVector3& t, const HvMatrix3& R, float s)
{
    origin = PlacePoint(origin, t, R, s);
}

bool HvPlaneCollider::Read(std::istream& in)
{
    if (!HvParticleAffector::Read(in)) return false;
    float f[3];
    HvVector3 o, u, v, bc;
    float br = 0.0f;
    if (!ReadFloats(in, f) || !ReadVector(in, o) || !ReadVector(in, u) || !ReadVector(in, v) ||
        !ReadVector(in, bc) || !ReadLE(in, br))
        return false;
    auxA = f[0];
    auxB = f[1];
    auxC = f[2];
    origin = o;
    axisU = u;
    axisV = v;
    // The sphere travels as a centre and a radius, the same two parts Write takes from it.
    bounds = HvSphere(bc, br);
    return true;
}

bool HvPlaneCollider::Write(std::ostream& out) const
{
    if (!HvParticleAffector::Write(out)) return false;
    WriteLE(out, auxA);
    WriteLE(out, auxB);
    WriteLE(out, auxC);
    WriteVector(out, origin);
    WriteVector(out, axisU);
    WriteVector(out, axisV);
    WriteVector(out, bounds.centre);
    WriteLE(out, bounds.radius);
    return out.good();
}

std::unique_ptr<HvParticleAffector> HvPlaneCollider::Clone() const
{
    return std::make_unique<HvPlaneCollider>(*this);
}

// --- HvSphereCollider

HvSphereCollider::HvSphereCollider() { typeId = kTypeId; }

// Copies the seven values that Read and Write stream. The movement that Apply subtracts is not
// among them.
HvSphereCollider::HvSphereCollider(const HvSphereCollider& o)
    : HvParticleAffector(o),
      restitution(o.restitution),
      auxA(o.auxA),
      centre(o.centre),
      auxB(o.auxB),
      radiusSquared(o.radiusSquared),
      auxC(o.auxC),
      auxD(o.auxD)
{
}

bool HvSphereCollider::Apply(const HvVector3&, HvVector3& position, HvVector3& velocity, float,
                             float& timeLeft, float)
{
    const HvVector3 c = centre - position;
    const float dist2 = c.LengthSquared();
    const float dist = std::sqrt(dist2);
    if (dist == 0.0f) return true;  // at the centre no side is nearer: leave it
    const HvVector3 cHat = c * (1.0f / dist);

    // The travel is taken relative to the sphere, so a particle carried along at the sphere's own
    // pace has almost none and leaves at the next test. That test also keeps lenD from being a
    // zero divisor below.
    const HvVector3 D = velocity * timeLeft - movement;
    const float lenD = std::sqrt(D.LengthSquared());
    if (lenD < 0.001f) return true;

    const float k = D.Dot(cHat);
    if (k < 0.0f) return true;  // moving away

    // A negative value means no contact and has no square root. With radiusSquared 4 and dist2 25,
    // k = 3 gives -12 and leaves the particle alone, while k = 5 gives 4 and h = 2.
    const float disc = radiusSquared - dist2 + k * k;
    if (disc < 0.0f) return true;

    const float h = std::sqrt(disc);
    timeLeft -= (h / lenD) * timeLeft;
    position += D * (k - h);
    HvVector3 N = position - centre;
    const float lenN = std::sqrt(N.LengthSquared());
    // The direction is normalised only when it has a length, which avoids a division by zero.
    if (lenN > 0.0f) N *= 1.0f / lenN;
    position += N * h;
    velocity = N * (2.0f * std::sqrt(velocity.LengthSquared()) * restitution);
    return true;
}

void HvSphereCollider::Transform(const HvVector3& t, const HvMatrix3& R, float s)
{
    centre = PlacePoint(centre, t, R, s);
}

bool HvSphereCollider::Read(std::istream& in)
{
    if (!HvParticleAffector::Read(in)) return false;
    float a[2], b[4];
    HvVector3 c;
    if (!ReadFloats(in, a) || !ReadVector(in, c) || !ReadFloats(in, b)) return false;
    restitution = a[0];
    auxA = a[1];
    centre = c;
    auxB = b[0];
    radiusSquared = b[1];
    auxC = b[2];
    auxD = b[3];
    return true;
}

bool HvSphereCollider::Write(std::ostream& out) const
{
    if (!HvParticleAffector::Write(out)) return false;
    WriteLE(out, restitution);
    WriteLE(out, auxA);
    WriteVector(out, centre);
    WriteLE(out, auxB);
    WriteLE(out, radiusSquared);
    WriteLE(out, auxC);
    WriteLE(out, auxD);
    return out.good();
}

std::unique_ptr<HvParticleAffector> HvSphereCollider::Clone() const
{
    return std::make_unique<HvSphereCollider>(*this);
}

// --- HvNodeCollider

HvNodeCollider::HvNodeCollider() { typeId = kTypeId; }

HvNodeCollider::HvNodeCollider(const HvNodeCollider& o)
    : HvParticleAffector(o), auxA(o.auxA), auxB(o.auxB), auxC(o.auxC), auxD(o.auxD), auxE(o.auxE)
{
    // The node is cloned, not shared, because each collider owns its own; a source without a node
    // gives a copy without one.
    if (o.node) node.reset(HvNode::Clone(*o.node));
}

HvNodeCollider::~HvNodeCollider() = default;

bool HvNodeCollider::Apply(const HvVector3&, HvVector3&, HvVector3&, float, float&, float)
{
    return true;
}

void HvNodeCollider::Transform(const HvVector3&, const HvMatrix3&, float) {}

bool HvNodeCollider::Read(std::istream& in)
{
    if (!HvParticleAffector::Read(in)) return false;
    float f[5];
    if (!ReadFloats(in, f)) return false;
    // The node is read into a fresh object, so a failure halfway leaves both the old node and the
    // five floats in place.
    auto fresh = std::make_unique<HvNode>();
    if (!fresh->Read(in)) return false;
    auxA = f[0];
    auxB = f[1];
    auxC = f[2];
    auxD = f[3];
    auxE = f[4];
    // Taking over the new node destroys the one held before, so pointers to the old node must not
    // be kept across a Read.
    node = std::move(fresh);
    return true;
}

bool HvNodeCollider::Write(std::ostream& out) const
{
    if (!HvParticleAffector::Write(out)) return false;
    WriteLE(out, auxA);
    WriteLE(out, auxB);
    WriteLE(out, auxC);
    WriteLE(out, auxD);
    WriteLE(out, auxE);
    // A collider without a node writes an empty one, so that the form stays
    // readable.
    if (node) return node->Write(out);
    // Read requires a node after the floats and would fail on a form that ended there.
    HvNode empty;
    return empty.Write(out);
}

std::unique_ptr<HvParticleAffector> HvNodeCollider::Clone() const
{
    return std::make_unique<HvNodeCollider>(*this);
}

// --- HvWorldCollider

HvWorldCollider::HvWorldCollider()
{
    typeId = kTypeId;
    persistent = 1;
}

bool HvWorldCollider::Apply(const HvVector3& from, HvVector3& position, HvVector3& velocity, float,
                            float&, float)
{
    const HvSceneInterface* scene = HvSceneInterface::Get();
    // The collision test is supplied through the scene interface. Without a scene or a registered
    // test, particles pass through everything.
    const HvSceneInterface::CollisionTest collide = scene ? scene->GetWorldCollisionTest() : nullptr;
    if (!collide) return true;
    HvVector3 hit, n;
    float unused = 0.0f;
    // The test covers the way from the earlier position to the new one; hit and n are used only
    // when it reports a hit.
    if (!collide(surface, from, position, hit, n, unused)) return true;

    // The particle is set slightly off the surface along the normal, so that its next path does
    // not begin exactly on it.
    position = hit + n * 0.01f;
    // Mirrors the velocity about the surface: (3, 0, -4) against the normal (0, 0, 1) becomes (3,
    // 0, 4), with the speed unchanged.
    HvVector3 R = velocity - n * (2.0f * velocity.Dot(n));
    if (spread != 0.0f) {
        HvRandom& draw = random ? *random : HvSceneRandom();
        // The tilt is drawn before the angle around the axis. Keep this order, since swapping the
        // draws changes the results of a repeated random sequence.
        const float a = draw.NextFloat() * spread;
        const float b = draw.NextFloat() * 6.283185307178f;
        // With z fixed at 1, a is the tangent of the tilt, not an angle: a = 1 leans the direction
        // 45 degrees from z, towards the side chosen by b.
        HvVector3 dir{std::cos(b) * a, std::sin(b) * a, 1.0f};
        dir *= 1.0f / std::sqrt(dir.LengthSquared());
        const float lenR = std::sqrt(R.LengthSquared());
        // The scattered direction is built around z and then turned onto the mirrored one.
        // Multiplying by lenR restores the speed, so scattering changes only the direction; a
        // particle without speed has no direction to scatter.
        if (lenR > 0.0f) R = TurnFromZ(dir, R * (1.0f / lenR)) * lenR;
    }
    velocity = R * restitution;
    return true;
}

void HvWorldCollider::Transform(const HvVector3&, const HvMatrix3&, float) {}

bool HvWorldCollider::Read(std::istream& in)
{
    if (!HvParticleAffector::Read(in)) return false;
    float f[2];
    if (!ReadFloats(in, f)) return false;
    // Starts from the present surface, which therefore stays when no reader is registered. In that
    // case no surface bytes are consumed either.
    uint32_t s = surface;
    const HvSceneInterface* scene = HvSceneInterface::Get();
    const HvSceneInterface::SurfaceReader readSurface = scene ? scene->GetSurfaceReader() : nullptr;
    // A failed surface read returns before the commit, so spread and restitution also keep their
    // old values.
    if (readSurface && !readSurface(in, s)) return false;
    spread = f[0];
    restitution = f[1];
    surface = s;
    return true;
}

bool HvWorldCollider::Write(std::ostream& out) const
{
    if (!HvParticleAffector::Write(out)) return false;
    WriteLE(out, spread);
    WriteLE(out, restitution);
    const HvSceneInterface* scene = HvSceneInterface::Get();
    const HvSceneInterface::SurfaceWriter writeSurface = scene ? scene->GetSurfaceWriter() : nullptr;
    // The surface is stored in whatever form the registered writer gives it, and left out when
    // there is none. Reader and writer must be registered as a pair, or the data after this
    // collider is read from the wrong place.
    if (writeSurface && !writeSurface(out, surface)) return false;
    return out.good();
}

std::unique_ptr<HvParticleAffector> HvWorldCollider::Clone() const
{
    return std::make_unique<HvWorldCollider>(*this);
}
