// The object-side answers of rays and spheres: the query shape kinds' tests.
#include <cfloat>
#include <cmath>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvGeometry.h"
#include "foundation/HvGeometry2D.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvPlane.h"
#include "foundation/HvRay.h"
#include "foundation/HvSphere.h"
#include "scene/HvSceneInterface.h"
#include "scene/HvSimShape.h"
#include "scene/geometry/HvGeometryNode.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimController.h"
#include "world/HvSphereProbe.h"

namespace {

// Stands for "nothing found yet" in the nearest-hit searches. It is the largest finite float, so a
// finite candidate below it wins the first strict comparison.
constexpr float kBig = 3.4028235e38f;
// How close, in box units, a point must lie to a face plane before FaceNormal takes that face. It
// absorbs the rounding left by computing the point as origin plus direction times parameter.
constexpr float kFaceTolerance = 0.0005f;
// Smallest determinant RayTriangle accepts. The determinant shrinks as the ray turns parallel to
// the triangle, and also with the triangle's area and the length of the direction.
constexpr float kDetThreshold = 0.0001f;
// Depth behind a polygon's plane at which a one-sided sphere query drops the polygon. With the
// plane z = 0 facing up, a start at z = -0.0003 is still tested and one at z = -0.001 is not.
constexpr float kPlaneSide = 0.0005f;
const HvVector3 kUp(0.0f, 0.0f, 1.0f); // the scene settings' up axis

// Equals the inverse rotation only for a unit quaternion. The queries rely on that to go into a
// local frame with the conjugate and back out with the quaternion itself.
HvQuaternion Conjugate(const HvQuaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Whether the render model has the part a collision group mirrors (groups of
// the simulation's own geometry have none).
bool HasPart(const HvGeometryNode* geometry, int32_t part)
{
    // A null geometry answers false, so callers that drop the geometry when there is no scene also
    // skip the part bounds and never reach through the null scene pointer.
    return geometry && part >= 0 && part < geometry->parts.Count();
}

HvVector3 Rotate(const HvQuaternion& q, const HvVector3& v)
{
    HvVector3 out;
    q.RotateVector(out, v);
    return out;
}

// Into the sub-box frame: minus the node's centre, then the inverse of its
// rotation (a quaternion's matrix turns the other way in column form).
HvVector3 IntoMatrixFrame(const HvMatrix3& m, const HvVector3& v)
{
    // Applies the rotation alone. Callers subtract the node's centre from points first and pass
    // directions unshifted, since a direction has no position.
    HvVector3 out;
    HvMatrix3::Transform(out, m, v);
    return out;
}

// Undoes IntoMatrixFrame: the transpose of a pure rotation is its inverse. For points the caller
// adds the node's centre afterwards, the reverse of the order on the way in.
HvVector3 OutOfMatrixFrame(const HvMatrix3& m, const HvVector3& v)
{
    HvVector3 out;
    HvMatrix3::TransformTransposed(out, v, m);
    return out;
}

// The outward axis of the first face (lower x, upper x, lower y, upper y,
// lower z, upper z) within the tolerance of the point; fallback otherwise.
HvVector3 FaceNormal(const HvBoundingBox& box, const HvVector3& p, const HvVector3& fallback)
{
    // The order of the tests decides edges and corners: a point on both the upper x and the upper
    // z face gets the x normal. The result is in the box's own frame, so callers must rotate it
    // out.
    if (std::fabs(p.x - box.min.x) < kFaceTolerance) return {-1, 0, 0};
    if (std::fabs(p.x - box.max.x) < kFaceTolerance) return {1, 0, 0};
    if (std::fabs(p.y - box.min.y) < kFaceTolerance) return {0, -1, 0};
    if (std::fabs(p.y - box.max.y) < kFaceTolerance) return {0, 1, 0};
    if (std::fabs(p.z - box.min.z) < kFaceTolerance) return {0, 0, -1};
    if (std::fabs(p.z - box.max.z) < kFaceTolerance) return {0, 0, 1};
    return fallback;
}

// Nearest point of the box to p; a point already inside comes back unchanged. The swept sphere
// tests use it to bring a point found with the grown box back to the real one.
HvVector3 Clamp(const HvBoundingBox& box, const HvVector3& p)
{
    return {std::fmin(std::fmax(p.x, box.min.x), box.max.x), std::fmin(std::fmax(p.y, box.min.y), box.max.y),
            std::fmin(std::fmax(p.z, box.min.z), box.max.z)};
}

// The ray misses the sphere: its origin is outside and it points away or
// passes outside.
bool RayMissesSphere(const HvVector3& o, const HvVector3& d, const HvVector3& c, float r)
{
    const HvVector3 w = c - o;
    const float ww = w.Dot(w);
    // An origin inside or on the sphere never counts as a miss, whichever way the ray points.
    if (ww <= r * r) return false;
    const float tc = w.Dot(d);
    if (tc < 0.0f) return true;
    const float dd = d.Dot(d);
    if (!(dd > 0.0f)) return true;
    // Squared distance from the centre to the line, by Pythagoras. Dividing by dd lets the
    // direction have any length: with o at zero, d = (2,0,0), c = (10,3,0) and r = 2, ww is 109,
    // tc is 20 and dd is 4, so 109 - 100 = 9 exceeds 4 and the ray misses.
    return ww - tc * tc / dd > r * r;
}

// The segment against the sphere of radius r around c: the entry fraction,
// 0 when it starts inside; false without a root or outside [0, 1].
bool SegmentMissesSphere(const HvVector3& s, const HvVector3& e, const HvVector3& c, float r)
{
    float t1 = 0.0f, t2 = 0.0f;
    if (!SweepSphereSphere(0.0f, c, r, s, e, t1, t2)) return true;
    // The parameter is a fraction of the segment, so an entry before the start or past the end is
    // a miss even though the endless line would meet the sphere.
    return t1 < 0.0f || t1 > 1.0f;
}

// Möller–Trumbore against a triangle; t must be at least 0 and below best.
bool RayTriangle(const HvVector3& o, const HvVector3& d, const HvVector3& v0, const HvVector3& v1,
                 const HvVector3& v2, bool twoSided, float best, float& t)
{
    const HvVector3 e1 = v1 - v0, e2 = v2 - v0;
    const HvVector3 p = d.Cross(e2);
    // Equals minus the direction dotted with e1 x e2, so it is positive when the ray runs against
    // that normal. This sign is what the one-sided test below relies on.
    const float det = e1.Dot(p);
    if (!(std::fabs(det) >= kDetThreshold)) return false; // also NaN
    if (!twoSided && det < kDetThreshold) return false;
    const HvVector3 s = o - v0;
    const float u = s.Dot(p) / det;
    // u and v are the weights of v1 and v2 at the hit. Each must be at least 0 and their sum at
    // most 1, which keeps the point inside the triangle, edges included.
    if (u < 0.0f || u > 1.0f) return false;
    const HvVector3 q = s.Cross(e1);
    const float v = d.Dot(q) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float tt = e2.Dot(q) / det;
    // Written as negated comparisons so that NaN is rejected too. The strict test against best
    // keeps the earlier polygon when two lie at the same parameter.
    if (!(tt >= 0.0f) || !(tt < best)) return false;
    t = tt;
    return true;
}

// Prefers the stored plane and otherwise builds one from the three vertices, which it dereferences
// unchecked. Call Bound first.
HvVector3 PlaneNormal(const HvModelPolygon& polygon)
{
    if (polygon.plane) return polygon.plane->Normal();
    HvPlane plane;
    plane.FromPoints(*polygon.vertex[0], *polygon.vertex[1], *polygon.vertex[2]);
    return plane.Normal();
}

// The d of the plane equation n.p + d = 0. It chooses between stored and computed plane just as
// PlaneNormal does, so the two results always describe the same plane; change both together.
float PlaneOffset(const HvModelPolygon& polygon)
{
    if (polygon.plane) return polygon.plane->d;
    HvPlane plane;
    plane.FromPoints(*polygon.vertex[0], *polygon.vertex[1], *polygon.vertex[2]);
    return plane.d;
}

// Guards the vertex dereferences in PlaneNormal, PlaneOffset and the triangle tests. Polygons
// lacking one of the three vertices are skipped by the queries.
bool Bound(const HvModelPolygon& polygon)
{
    return polygon.vertex[0] && polygon.vertex[1] && polygon.vertex[2];
}

// The nearest point of segment a–b to p.
HvVector3 NearestOnSegment(const HvVector3& p, const HvVector3& a, const HvVector3& b)
{
    const HvVector3 ab = b - a;
    const float len = ab.Dot(ab);
    // A segment of zero length has no direction to project on, and dividing by len would give NaN,
    // so its start point is the answer.
    if (!(len > 0.0f)) return a;
    float t = (p - a).Dot(ab) / len;
    // Holds the foot on the segment: for a = (0,0,0), b = (10,0,0) and p = (12,3,0), t is 1.2,
    // becomes 1, and the answer is b.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + ab * t;
}

// Where a sphere of radius r at p touches the triangle: the foot on the plane
// when it lies inside, else the nearest edge point (strictly nearer edges
// replace earlier ones). True when that is within r.
bool SphereTouchesTriangle(const HvVector3& p, float r, const HvVector3& n, float d, const HvVector3& v0,
                           const HvVector3& v1, const HvVector3& v2, HvVector3& contact)
{
    // Drops p onto the plane along the normal. This lands on the plane only if n has unit length
    // and d belongs to the same n.
    const HvVector3 q = p - n * (n.Dot(p) + d);
    if (PointInTriangle(q, v0, v1, v2, n)) {
        contact = q;
        return (p - q).Length() <= r;
    }
    // The foot is outside, so the closest point of the triangle lies on its outline. The contact
    // is written even when it turns out farther than r, so callers may use it only after a true
    // result.
    const HvVector3 ends[3][2] = {{v0, v1}, {v1, v2}, {v2, v0}};
    float best = kBig;
    for (const auto& e : ends) {
        const HvVector3 c = NearestOnSegment(p, e[0], e[1]);
        const float dist = (p - c).Length();
        if (dist < best) {
            best = dist;
            contact = c;
        }
    }
    return best <= r;
}

// Keeps NaN and infinity out of the grid walk, whose cell steps depend on ordinary comparisons.
bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// ---- dispatch

bool HvSimController::IntersectRay(const HvRay& ray, const HvVector3& origin, HvVector3& localHit, HvVector3& hit,
                                   float& distance, HvVector3& localNormal, HvVector3& normal, float /*limit*/,
                                   const HvModelPolygon*& polygon, uint8_t& hitKind, uint32_t& hitCode,
                                   uint32_t flags, uint32_t excludeMask)
{
    // Cleared before any shape is tested, because only the polygon test writes a code. Hits on the
    // simple shapes and misses of them therefore report 0.
    hitCode = 0;
    bool ok = false;
    // A flagged query on an object that opts in uses the plain box whatever its movement mode, so
    // this test must come before the mode is looked at.
    if ((flags & kQueryBoxFlag) && boxForFlaggedQueries) {
        ok = RayVsBox(ray, origin, localHit, distance, localNormal);
    } else if (movementMode == kShapeCylinder) {
        ok = IntersectHitCylinder(ray, origin, localHit, distance, localNormal, 0.0f);
    } else if (movementMode == kShapeBox) {
        // Sub-boxes replace the whole box when there are any; the two are not combined.
        // RayVsSubBoxes also reads the incoming distance as its limit, so the caller must set it
        // beforehand.
        ok = subBoxes.Count() > 0 ? RayVsSubBoxes(ray, origin, localHit, distance, localNormal)
                                  : RayVsBox(ray, origin, localHit, distance, localNormal);
    } else if (movementMode == kShapePolygon) {
        // Returns on its own because this test fills separate local and world results, which the
        // shared copy at the end would overwrite.
        if (!RayVsPolygonModels(origin, ray.direction, localHit, hit, distance, localNormal, normal, polygon, hitCode,
                                (flags & kQueryTwoSided) != 0, excludeMask))
            return false;
        hitKind = 1;
        return true;
    }
    if (!ok) return false;
    // The simple shapes already give their point and normal in world space, so the local pair and
    // the world pair are the same here. The polygon output is left as it was, so callers should
    // look at hitKind before using it.
    hit = localHit;
    normal = localNormal;
    hitKind = 0;
    return true;
}

bool HvSimController::IntersectSweptSphere(const HvVector3& start, const HvVector3& end, float radius,
                                           const HvVector3& direction, bool sweep, HvVector3& contact,
                                           float& distance, HvVector3& normal, uint32_t flags, uint32_t excludeMask)
{
    // Same precedence as in IntersectRay, so a flagged query meets the same shape whether it is a
    // ray or a sphere.
    if ((flags & kQueryBoxFlag) && boxForFlaggedQueries)
        return SphereVsBox(start, radius, direction, contact, distance, normal);
    // The box tests work from start and direction and ignore end and sweep, while the cylinder and
    // polygon tests work from start and end and ignore direction. Callers must keep the three
    // consistent.
    switch (movementMode) {
    case kShapeCylinder: return SphereVsCylinder(start, end, radius, sweep, contact, distance, normal);
    case kShapePolygon:
        return SphereVsPolygonModels(start, end, radius, sweep, contact, distance, normal,
                                     (flags & kQueryTwoSided) != 0, excludeMask);
    case kShapeBox:
        return subBoxes.Count() > 0 ? SphereVsSubBoxes(start, radius, direction, contact, distance, normal)
                                    : SphereVsBox(start, radius, direction, contact, distance, normal);
    // A mode without a shape here cannot be hit, and the outputs stay untouched.
    default: return false;
    }
}

// ---- rays

bool HvSimController::RayVsBox(const HvRay& ray, const HvVector3& origin, HvVector3& hit, float& distance,
                               HvVector3& normal)
{
    const HvVector3& c = WorldCentre();
    const HvQuaternion inv = Conjugate(worldRotation);
    // The box stays axis-aligned in its own frame, so the ray is moved instead. The origin is
    // shifted before it is rotated; the direction is only rotated. Rotation keeps lengths, so t0
    // is valid in world space too.
    const HvVector3 o = Rotate(inv, origin - c), d = Rotate(inv, ray.direction);
    float t0 = 0.0f, t1 = 0.0f;
    // A negative parameter means the line meets the box behind the origin, which is no hit for a
    // ray.
    if (!IntersectLineBox(o, d, localBox, t0, t1) || t0 < 0.0f || t1 < 0.0f) return false;
    distance = t0;
    const HvVector3 local = o + d * t0;
    hit = Rotate(worldRotation, local) + c;
    normal = Rotate(worldRotation, FaceNormal(localBox, local, d));
    return true;
}

bool HvSimController::RayVsSubBoxes(const HvRay& ray, const HvVector3& origin, HvVector3& hit, float& distance,
                                    HvVector3& normal)
{
    const bool local = bounds && bounds->HasLocalSubShapes();
    HvQuaternion sq;
    HvVector3 sp;
    HvVector3 o = origin, d = ray.direction;
    // When the sub-shapes are kept relative to the bounds, the ray is first taken into the bounds'
    // frame; otherwise the nodes' centres and rotations are used directly on the world ray.
    if (local) {
        sq = bounds->GetWorldRotation();
        sp = bounds->GetWorldPosition();
        o = Rotate(Conjugate(sq), o - sp);
        d = Rotate(Conjugate(sq), d);
    }
    // The incoming distance acts as the limit: only boxes entered at a smaller parameter can win.
    // If none does, the function returns false and leaves distance unchanged.
    float best = distance;
    int32_t winner = -1;
    HvVector3 winnerHit, winnerDir;
    HvMatrix3 winnerMatrix;
    for (int32_t k = 0; k < subBoxes.Count(); ++k) {
        const HvSimSubBox& sub = subBoxes[k];
        if (!sub.node) continue;
        const HvMatrix3 m = sub.node->GetLocalRotationMatrix();
        const HvVector3 so = IntoMatrixFrame(m, o - sub.node->GetLocalCentre()), sd = IntoMatrixFrame(m, d);
        float t0 = 0.0f, t1 = 0.0f;
        if (!IntersectLineBox(so, sd, sub.box, t0, t1) || t0 < 0.0f || t1 < 0.0f || !(t0 < best)) continue;
        best = t0;
        winner = k;
        // Hit, direction and matrix are kept in the winner's own frame, so the normal and the
        // transforms back are worked out once, after the loop, and not for each candidate.
        winnerHit = so + sd * t0;
        winnerDir = sd;
        winnerMatrix = m;
    }
    if (winner < 0) return false;
    const HvSimSubBox& sub = subBoxes[winner];
    HvVector3 n = OutOfMatrixFrame(winnerMatrix, FaceNormal(sub.box, winnerHit, winnerDir));
    // Undoes the steps in reverse: out of the node's rotation, then the centre added, then the
    // bounds' rotation and position if they were applied. The normal takes the rotations only.
    HvVector3 p = OutOfMatrixFrame(winnerMatrix, winnerHit) + sub.node->GetLocalCentre();
    if (local) {
        p = Rotate(sq, p) + sp;
        n = Rotate(sq, n);
    }
    hit = p;
    normal = n;
    distance = best;
    return true;
}

bool HvSimController::IntersectHitCylinder(const HvRay& ray, const HvVector3& origin, HvVector3& hit,
                                           float& distance, HvVector3& normal, float /*limit*/)
{
    const HvVector3& c = WorldCentre();
    const HvVector3& d = ray.direction;
    // The cylinder rises from the world centre, which is the middle of its base and not of its
    // volume: heights run from c.z to c.z + hitHeight.
    const float r = hitRadius, base = c.z, top = c.z + hitHeight;
    auto capHit = [&](float z, const HvVector3& n) {
        // Meets the horizontal plane at height z and accepts the point only inside the circle, rim
        // included. It divides by d.z, so it must not be called for a level ray.
        const float t = (z - origin.z) / d.z;
        const HvVector3 p = origin + d * t;
        const float dx = p.x - c.x, dy = p.y - c.y;
        if (!(dx * dx + dy * dy <= r * r)) return false;
        hit = p;
        normal = n;
        distance = (p - origin).Length();
        return true;
    };
    // For a nearly vertical ray the horizontal part of the direction almost vanishes and the
    // circle test would have nothing to work with, so only the cap facing the origin is tried.
    if (d.z >= 0.99998f || d.z <= -0.9998f) {
        if (origin.z < base && d.z > 0.0f) return capHit(base, -kUp);
        if (origin.z > top && d.z < 0.0f) return capHit(top, kUp);
        return false;
    }
    float t1 = 0.0f, t2 = 0.0f;
    if (!IntersectLineCircle2D({origin.x, origin.y}, {d.x, d.y}, {c.x, c.y}, r, t1, t2)) return false;
    if (t1 < 0.0f && t2 < 0.0f) return false;
    const HvVector3 p = origin + d * t1;
    const float z2 = origin.z + d.z * t2;
    // The line is inside the circle between the two parameters. If both ends of that stretch are
    // below the base, or both above the top, it passes the cylinder by.
    if ((p.z < base && z2 < base) || (p.z > top && z2 > top)) return false;
    // The stretch starts below the base and ends above it, so the base is crossed within the
    // circle. With base 0, radius 1 and a ray along x = z, the line enters at z = -1, leaves at z
    // = 1 and meets the base at its middle.
    if (p.z < base) return capHit(base, -kUp); // d.z is not 0 here: the heights differ
    if (p.z > top) return capHit(top, kUp);
    distance = t1;
    hit = p;
    HvVector3 n(p.x - c.x, p.y - c.y, 0.0f);
    // Scales the sideways offset from the axis to about unit length; on the side wall that offset
    // has the length of the radius.
    n *= HvFastInvSqrt(n.LengthSquared());
    normal = n;
    return true;
}

bool HvSimController::RayVsPolygonModels(const HvVector3& origin, const HvVector3& direction, HvVector3& localHit,
                                         HvVector3& hit, float& distance, HvVector3& localNormal, HvVector3& normal,
                                         const HvModelPolygon*& polygon, uint32_t& hitCode, bool twoSided,
                                         uint32_t excludeMask)
{
    if (polygonModels.Count() == 0) return false;
    // Starts from kBig and not from the incoming distance, so the caller has to compare the result
    // with any limit of its own.
    float best = kBig;
    const bool local = bounds && bounds->HasLocalSubShapes();
    HvQuaternion sq;
    HvVector3 sp, o = origin, d = direction;
    if (local) {
        sq = bounds->GetWorldRotation();
        sp = bounds->GetWorldPosition();
        o = Rotate(Conjugate(sq), o - sp);
        d = Rotate(Conjugate(sq), d);
    }
    const HvSceneInterface* scene = HvSceneInterface::Get();
    int32_t bestModel = -1;
    const HvModelPolygon* bestPolygon = nullptr;
    HvVector3 bestHit, bestNormal;
    for (int32_t mi = 0; mi < polygonModels.Count(); ++mi) {
        const HvPolygonModel* model = polygonModels[mi];
        if (!model) continue;
        HvVector3 om = o, dm = d;
        // Without a scene there is nothing to transform or cull with, so the geometry is treated
        // as absent and the vertices are tested in the current frame.
        const HvGeometryNode* geometry = scene ? model->geometry : nullptr;
        if (geometry) {
            HvRay ray(om, dm);
            // Each model starts again from om and dm as copies of o and d, so one model's
            // transform cannot leak into the next. The resulting t values are compared across
            // models, which requires the transform to keep the ray's parameter.
            scene->WorldToLocalRay(ray, geometry, ray);
            om = ray.origin, dm = ray.direction;
            const HvSphere b = scene->GetLocalBounds(geometry);
            // Cheap rejection before the polygons, with the ray and the bounds in the same model
            // space.
            if (RayMissesSphere(om, dm, b.centre, b.radius)) continue;
        }
        for (const HvPolygonGroup* group : model->groups) {
            if (!group || (group->flags & 8)) continue;
            if (HasPart(geometry, group->partIndex)) {
                const HvSphere b = scene->GetPartBounds(geometry, group->partIndex);
                if (RayMissesSphere(om, dm, b.centre, b.radius)) continue;
            }
            for (const HvModelPolygon& poly : group->polygons) {
                // The mask is judged for each polygon here. A polygon with a mask of 0 cannot be
                // excluded.
                if (!Bound(poly) || (poly.maskWord && (poly.maskWord & excludeMask))) continue;
                float t = 0.0f;
                if (!RayTriangle(om, dm, *poly.vertex[0], *poly.vertex[1], *poly.vertex[2], twoSided, best, t))
                    continue;
                // Lowering best at once makes RayTriangle reject farther polygons, in this model
                // and in those after it.
                best = t;
                bestHit = om + dm * t;
                bestNormal = PlaneNormal(poly);
                // A pointer into the group's own list is handed to the caller, so it is valid only
                // while that list is neither changed nor freed.
                bestPolygon = &poly;
                bestModel = mi;
            }
        }
    }
    if (bestModel < 0) return false;
    // Both parts are written into the same hitCode, which IntersectRay has cleared.
    EncodeHitPart(uint8_t(bestModel), &hitCode);
    EncodeHitMaterial(bestPolygon, &hitCode);
    // The local results stay in the space of the winning model; only the copies below are carried
    // out to world space.
    localHit = bestHit;
    localNormal = bestNormal;
    // The way out reverses the way in: model space first, then the bounds' frame. Swapping the two
    // would misplace the hit as soon as either has a rotation.
    HvVector3 p = bestHit, n = bestNormal;
    if (const HvGeometryNode* geometry = scene ? polygonModels[bestModel]->geometry : nullptr)
        scene->LocalToWorldRay(geometry, p, n);
    if (local) {
        p = Rotate(sq, p) + sp;
        n = Rotate(sq, n);
    }
    hit = p;
    normal = n;
    polygon = bestPolygon;
    distance = best;
    return true;
}

// ---- spheres

bool HvSimController::SphereVsBox(const HvVector3& start, float radius, const HvVector3& direction,
                                  HvVector3& contact, float& distance, HvVector3& normal)
{
    const HvVector3& c = WorldCentre();
    const HvQuaternion inv = Conjugate(worldRotation);
    const HvVector3 s = Rotate(inv, start - c), d = Rotate(inv, direction);
    HvBoundingBox grown(localBox);
    // Growing the box by the radius turns the sphere into a point, so a line test is enough.
    grown.Grow({radius, radius, radius});
    float t0 = 0.0f, t1 = 0.0f;
    // The line starts one radius behind the sphere's centre, so a sphere already touching the face
    // still gets a parameter of at least 0.
    if (!IntersectLineBox(s - d * radius, d, grown, t0, t1) || t0 < 0.0f || t1 < 0.0f) return false;
    // Applying t0 from the centre makes up for that shift. With a face at x = -1, radius 0.5,
    // centre x = -5 and direction +x, the line starts at -5.5 and meets the grown face at -1.5, so
    // t0 is 4 and -5 + 4 lands on -1. This needs a unit direction.
    const HvVector3 local = Clamp(localBox, s + d * t0);
    contact = Rotate(worldRotation, local) + c;
    normal = Rotate(worldRotation, FaceNormal(localBox, local, d));
    // Measured from the sphere's centre to the contact point, and not taken from t0.
    distance = (start - contact).Length();
    return true;
}

bool HvSimController::SphereVsSubBoxes(const HvVector3& start, float radius, const HvVector3& direction,
                                       HvVector3& contact, float& distance, HvVector3& normal)
{
    const bool local = bounds && bounds->HasLocalSubShapes();
    HvQuaternion sq;
    HvVector3 sp, s = start, d = direction;
    if (local) {
        sq = bounds->GetWorldRotation();
        sp = bounds->GetWorldPosition();
        s = Rotate(Conjugate(sq), s - sp);
        d = Rotate(Conjugate(sq), d);
    }
    // As with rays, the incoming distance is the limit, but here it is compared with the line
    // parameter, while the distance written at the end runs from the start to the contact.
    float best = distance;
    int32_t winner = -1;
    HvVector3 winnerContact, winnerDir;
    HvMatrix3 winnerMatrix;
    for (int32_t k = 0; k < subBoxes.Count(); ++k) {
        const HvSimSubBox& sub = subBoxes[k];
        if (!sub.node) continue;
        const HvMatrix3 m = sub.node->GetLocalRotationMatrix();
        const HvVector3 ss = IntoMatrixFrame(m, s - sub.node->GetLocalCentre()), sd = IntoMatrixFrame(m, d);
        HvBoundingBox grown(sub.box);
        grown.Grow({radius, radius, radius});
        float t0 = 0.0f, t1 = 0.0f;
        if (!IntersectLineBox(ss - sd * radius, sd, grown, t0, t1) || t0 < 0.0f || t1 < 0.0f || !(t0 < best))
            continue;
        best = t0;
        winner = k;
        // Clamped to the box as it is, not the grown one, so the contact is on the object and not
        // a radius away from it.
        winnerContact = Clamp(sub.box, ss + sd * t0);
        winnerDir = sd;
        winnerMatrix = m;
    }
    if (winner < 0) return false;
    const HvSimSubBox& sub = subBoxes[winner];
    HvVector3 n = OutOfMatrixFrame(winnerMatrix, FaceNormal(sub.box, winnerContact, winnerDir));
    HvVector3 p = OutOfMatrixFrame(winnerMatrix, winnerContact) + sub.node->GetLocalCentre();
    if (local) {
        p = Rotate(sq, p) + sp;
        n = Rotate(sq, n);
    }
    contact = p;
    normal = n;
    distance = (start - contact).Length();
    return true;
}

bool HvSimController::SphereVsCylinder(const HvVector3& start, const HvVector3& end, float radius, bool sweep,
                                       HvVector3& contact, float& distance, HvVector3& normal)
{
    const HvVector3& c = WorldCentre();
    const HvQuaternion inv = Conjugate(worldRotation);
    const HvVector3 s = Rotate(inv, start - c), e = Rotate(inv, end - c);
    const float r = hitRadius, h = hitHeight;
    // A start with its centre inside the cylinder gives no hit, so something already inside is not
    // held there by this test.
    if (s.x * s.x + s.y * s.y <= r * r && s.z >= 0.0f && s.z <= h) return false;
    HvVector3 p;
    if (!sweep) {
        // Without a sweep only the end position counts: the circles of sphere and cylinder must
        // overlap or touch, so the axis may be at most r + radius away.
        if (e.x * e.x + e.y * e.y > (r + radius) * (r + radius)) return false;
        p = e;
    } else {
        float t1 = 0.0f, t2 = 0.0f;
        // The sweep is solved in the plane first, giving the first touch as a fraction of the
        // path. With r = 1, radius 0.5 and a path from x = -5 to x = 5, touch is at x = -1.5, so
        // t1 is 0.35.
        if (!SweepCircleCircle2D(radius, {0.0f, 0.0f}, r, {s.x, s.y}, {e.x, e.y}, t1, t2)) return false;
        if (t1 < 0.0f || t1 > 1.0f) return false;
        p = s + (e - s) * t1;
    }
    // The heights are checked at the chosen position, with the cylinder's range widened by the
    // radius at both ends.
    if (!(p.z - radius <= h) || !(p.z + radius >= 0.0f)) return false;
    HvVector3 local, n;
    // The height of the sphere's centre picks the surface: between the ends it is the side, above
    // the top cap, below the base. In the sweep example the side contact is x = -1, at a distance
    // of 4 from the start.
    if (p.z >= 0.0f && p.z <= h) {
        n = {p.x, p.y, 0.0f};
        n *= HvFastInvSqrt(n.LengthSquared());
        local = {n.x * r, n.y * r, p.z};
    } else if (p.z > h) {
        local = {p.x, p.y, h};
        n = kUp;
    } else {
        local = {p.x, p.y, 0.0f};
        n = -kUp;
    }
    contact = Rotate(worldRotation, local) + c;
    normal = Rotate(worldRotation, n);
    distance = (start - contact).Length();
    return true;
}

bool HvSimController::SphereVsPolygonModels(const HvVector3& start, const HvVector3& end, float radius, bool sweep,
                                            HvVector3& contact, float& distance, HvVector3& normal, bool twoSided,
                                            uint32_t excludeMask)
{
    if (polygonModels.Count() == 0) return false;
    // Set before the search, so a miss leaves kBig in distance; only an object without polygon
    // models leaves it unchanged.
    distance = kBig;
    float best = kBig;
    const bool local = bounds && bounds->HasLocalSubShapes();
    HvQuaternion sq;
    HvVector3 sp, s = start, e = end;
    if (local) {
        sq = bounds->GetWorldRotation();
        sp = bounds->GetWorldPosition();
        s = Rotate(Conjugate(sq), s - sp);
        e = Rotate(Conjugate(sq), e - sp);
    }
    const HvSceneInterface* scene = HvSceneInterface::Get();
    auto sphereSkips = [&](const HvVector3& ms, const HvVector3& me, const HvVector3& c, float rho) {
        // The model's bounds are widened by the sphere's radius, which reduces the sphere to its
        // centre. A sweep tests the whole path, a plain query only the end position.
        if (sweep) return SegmentMissesSphere(ms, me, c, rho + radius);
        return (me - c).Length() > radius + rho;
    };
    int32_t bestModel = -1;
    HvVector3 bestContact, bestNormal;
    for (int32_t mi = 0; mi < polygonModels.Count(); ++mi) {
        const HvPolygonModel* model = polygonModels[mi];
        if (!model) continue;
        HvVector3 ms = s, me = e;
        const HvGeometryNode* geometry = scene ? model->geometry : nullptr;
        if (geometry) {
            // Moves both points into model space in place, working on this model's copies.
            scene->WorldToLocalPoints(geometry, ms, me);
            const HvSphere b = scene->GetLocalBounds(geometry);
            if (sphereSkips(ms, me, b.centre, b.radius)) continue;
        }
        for (const HvPolygonGroup* group : model->groups) {
            // The check for an empty group must stay ahead of the mask test, which reads the first
            // polygon.
            if (!group || (group->flags & 8) || group->polygons.Count() == 0) continue;
            // Unlike the ray test, the first polygon's mask decides for the whole group here.
            if (group->polygons[0].maskWord & excludeMask) continue;
            if (HasPart(geometry, group->partIndex)) {
                const HvSphere b = scene->GetPartBounds(geometry, group->partIndex);
                if (sphereSkips(ms, me, b.centre, b.radius)) continue;
            }
            for (const HvModelPolygon& poly : group->polygons) {
                if (!Bound(poly)) continue;
                const HvVector3 n = PlaneNormal(poly);
                const float d = PlaneOffset(poly);
                // One-sided queries drop polygons whose plane has the start behind it, so a sphere
                // leaving through the back of a surface is not stopped. The small tolerance keeps
                // a start resting on the plane.
                if (!twoSided && n.Dot(ms) + d <= -kPlaneSide) continue;
                HvVector3 p = me;
                // A sweep replaces the end position with the one the probe finds for this plane;
                // without a sweep the sphere is tested where it ends.
                if (sweep && !HvSphereProbeOnPlane(ms, me, radius, n, d, p)) continue;
                HvVector3 touch;
                if (!SphereTouchesTriangle(p, radius, n, d, *poly.vertex[0], *poly.vertex[1], *poly.vertex[2], touch))
                    continue;
                const float dist = (touch - ms).Length();
                // Nearness is measured from the start to the touch point even when only the end
                // was tested. Equal distances pass, so the later polygon wins a tie, the opposite
                // of the ray test.
                if (dist > best) continue;
                best = dist;
                distance = dist;
                bestContact = touch;
                bestNormal = n;
                bestModel = mi;
            }
        }
    }
    if (bestModel < 0) return false;
    HvVector3 p = bestContact, n = bestNormal;
    if (const HvGeometryNode* geometry = scene ? polygonModels[bestModel]->geometry : nullptr)
        scene->LocalToWorldRay(geometry, p, n);
    if (local) {
        p = Rotate(sq, p) + sp;
        n = Rotate(sq, n);
    }
    contact = p;
    normal = n;
    return true;
}

// ---- the local polygon grid

bool HvSimController::IntersectLocalGrid(const HvRay& ray, const HvVector3& origin, HvVector3& localHit,
                                         HvVector3& hit, float& distance, HvVector3& localNormal, HvVector3& normal,
                                         const HvModelPolygon*& polygon, uint32_t /*unused*/, uint32_t& hitCode,
                                         uint32_t /*flags*/, uint32_t excludeMask)
{
    hitCode = 0;
    if (!localGrid || !localGrid->IsBuilt() || localGrid->VoxelCount() <= 0) return false;
    distance = kBig;
    // A zero or non-finite direction has no walk: no hit, and no endless one.
    if (!Finite(ray.origin) || !Finite(origin) || !Finite(ray.direction) || !(ray.direction.LengthSquared() > 0.0f))
        return false;
    // One counter serves all controllers. Each query takes a new value and stamps it on the
    // polygons it has looked at, so no marks need clearing. Neither counter nor marks are locked,
    // so grid queries must not run at the same time.
    static uint32_t gridQuery = 0; // the grid test's own polygon counter
    const HvVector3& c = WorldCentre();
    const HvQuaternion inv = Conjugate(worldRotation);
    // The walk starts at the ray's own origin, while distances are measured from the separate
    // origin argument. Both must go into the grid's frame.
    const HvVector3 start = Rotate(inv, ray.origin - c), o = Rotate(inv, origin - c);
    HvVector3 d = Rotate(inv, ray.direction);
    // Makes walk parameters read as lengths. The zero check above keeps the inverse root from
    // receiving 0.
    d *= HvFastInvSqrt(d.LengthSquared());
    const float dir[3] = {d.x, d.y, d.z};
    int32_t step[3];
    float recip[3];
    for (int a = 0; a < 3; ++a) {
        step[a] = dir[a] > 0.0f ? 1 : -1;
        // A zero component gets 0 in place of an infinite reciprocal. The value is not used, since
        // the stepping below rules such an axis out.
        recip[a] = dir[a] == 0.0f ? 0.0f : 1.0f / dir[a];
    }
    const HvBoundingBox& gb = localGrid->Bounds();
    const HvVector3 size = localGrid->CellSize();
    const int32_t counts[3] = {localGrid->CountX(), localGrid->CountY(), localGrid->CountZ()};
    auto cellOf = [&](const HvVector3& p, int32_t out[3]) {
        const float pv[3] = {p.x - gb.min.x, p.y - gb.min.y, p.z - gb.min.z};
        const float sv[3] = {size.x, size.y, size.z};
        for (int a = 0; a < 3; ++a) {
            // With a lower bound of 0 and a cell size of 2, a coordinate of 5 falls into cell 2.
            // Positions outside the grid are held to the border cells, and the clamp comes before
            // the cast so the float always fits the integer.
            float f = sv[a] > 0.0f ? std::floor(pv[a] / sv[a]) : 0.0f;
            if (!(f >= 0.0f)) f = 0.0f;
            if (f > float(counts[a] - 1)) f = float(counts[a] - 1);
            out[a] = int32_t(f);
        }
    };
    ++gridQuery;
    int32_t cell[3];
    cellOf(start, cell);
    HvVector3 current = start;
    bool found = false;
    float bestDist = kBig;
    HvVector3 bestHit, bestNormal;
    const HvModelPolygon* bestPolygon = nullptr;
    const HvRay walkRay(start, d);
    for (;;) {
        HvVoxel* voxel = localGrid->VoxelAt(cell[0], cell[1], cell[2]);
        if (!voxel) break;
        float cellBest = kBig;
        HvVector3 cellHit, cellNormal;
        const HvModelPolygon* cellPolygon = nullptr;
        for (HvModelPolygon* poly : voxel->triangles) {
            // A polygon may be listed in several cells; the mark lets it be tested once per query.
            if (!poly || !Bound(*poly) || poly->queryMark == gridQuery) continue;
            poly->queryMark = gridQuery;
            const HvVector3 n = PlaneNormal(*poly);
            // Passes only if the start lies strictly in front of the polygon's plane, so back
            // faces and planes through the start are ignored.
            if (!((*poly->vertex[0] - start).Dot(n) < 0.0f)) continue;
            if (poly->maskWord && (poly->maskWord & excludeMask)) continue;
            HvVector3 meet;
            float t = 0.0f;
            if (!HvPlane::IntersectRay(walkRay, HvPlane(n, PlaneOffset(*poly)), meet, t) || t < 0.0f) continue;
            if (!PointInTriangle(meet, *poly->vertex[0], *poly->vertex[1], *poly->vertex[2], n)) continue;
            const float dist = (meet - o).Length();
            if (dist < cellBest) {
                cellBest = dist;
                cellHit = meet;
                cellNormal = n;
                cellPolygon = poly;
            }
        }
        // Since a polygon is tested in the first cell that lists it, its hit may lie in a later
        // cell. The best is therefore kept across cells and replaced only by something nearer.
        if (cellPolygon && cellBest < bestDist) {
            bestDist = cellBest;
            bestHit = cellHit;
            bestNormal = cellNormal;
            bestPolygon = cellPolygon;
            found = true;
        }
        if (found) {
            int32_t hc[3];
            // The walk may stop only in the cell that holds the best hit. If a large triangle is
            // seen in cell 2 but met in cell 5, cells 3 and 4 may still hold a nearer polygon and
            // have to be visited.
            cellOf(bestHit, hc);
            if (hc[0] == cell[0] && hc[1] == cell[1] && hc[2] == cell[2]) break;
        }
        // Step to the nearest boundary; ties prefer the third axis, then the second.
        const float cur[3] = {current.x, current.y, current.z};
        const float lo[3] = {gb.min.x, gb.min.y, gb.min.z};
        const float sv[3] = {size.x, size.y, size.z};
        float param[3];
        for (int a = 0; a < 3; ++a) {
            // The next boundary is the cell's lower side when moving down and its upper side
            // otherwise. With lower bound 0, size 2 and cell 1 it is at 4; from 3 with a direction
            // of 0.5 the parameter is 2.
            const float boundary = lo[a] + sv[a] * float(cell[a] + (dir[a] < 0.0f ? 0 : 1));
            // An axis the ray hardly moves along is put out of reach. A unit direction has at
            // least one component above 0.5, so there is always an axis left to step on.
            param[a] = std::fabs(dir[a]) <= 0.0001f ? kBig : (boundary - cur[a]) * recip[a];
        }
        int axis = 2;
        if (param[1] < param[axis]) axis = 1;
        if (param[0] < param[axis]) axis = 0;
        // The position moves along with the cell, so the next round measures its boundaries from
        // here.
        current = current + d * param[axis];
        cell[axis] += step[axis];
        // Each round moves one cell in a fixed direction, so the walk must end, here at the
        // latest. A hit found earlier is still returned.
        if (cell[axis] < 0 || cell[axis] >= counts[axis]) break;
    }
    if (!found) return false;
    localHit = bestHit;
    localNormal = bestNormal;
    hit = Rotate(worldRotation, bestHit) + c;
    HvVector3 n = Rotate(worldRotation, bestNormal);
    // Brings the rotated normal back to about unit length before it is handed out.
    n *= HvFastInvSqrt(n.LengthSquared());
    normal = n;
    polygon = bestPolygon;
    distance = bestDist;
    return true;
}
