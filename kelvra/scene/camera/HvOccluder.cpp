/*
 * Decides whether a shape hides spheres, boxes or quads from the eye. Prepare sizes the volume,
 * IsUseful applies the side and distance rules, and BuildVolume turns the outline into a front
 * plane plus one plane through the eye per edge. The Occludes tests read that stored volume and
 * take no eye, so BuildVolume must have run for the current view first. Polygons use their fixed
 * corners, whereas axis shapes work out a four-corner outline afresh from the eye's position.
 */
#include "scene/camera/HvOccluder.h"

#include <utility>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvGeometry.h"
#include "foundation/HvLineSegment.h"
#include "scene/nodes/HvTransformNode.h"

namespace {

// A point lying exactly on a volume plane, such as a corner of the occluder itself, counts as
// outside.
constexpr float kPointMargin = 0.000001f;

// The plane through (a, b, c): normal (c - a) x (b - a), unit, distance -n.a.
// Collinear points give a plane that holds no point, so the volume it
// belongs to hides nothing.
HvPlane PlaneThrough(const HvVector3& a, const HvVector3& b, const HvVector3& c)
{
    HvPlane p;
    if (!p.FromPoints(a, b, c)) p = HvPlane(0, 0, 0, 0);
    return p;
}

HvPlane Negated(const HvPlane& p) { return HvPlane(-p.a, -p.b, -p.c, -p.d); }

bool SphereInside(const HvArray<HvPlane>& volume, const HvVector3& centre, float radius)
{
    for (const HvPlane& p : volume) {
        // The negated >= makes a NaN distance count as not hidden. An empty volume would pass, so
        // callers check its size first.
        if (!(p.SignedDistance(centre) >= radius)) return false;
    }
    return true;
}

} // namespace

bool HvOccluder::VolumeHolds(const HvArray<HvPlane>& volume, const HvVector3* points, int32_t count)
{
    // The volume is an intersection of half-spaces and so convex: when all corners of a box are
    // inside, the whole box is.
    for (const HvPlane& p : volume) {
        for (int32_t i = 0; i < count; ++i) {
            if (!(p.SignedDistance(points[i]) >= kPointMargin)) return false;
        }
    }
    return true;
}

void HvOccluder::FillVolume(HvArray<HvPlane>& volume, const HvPlane& front, const HvVector3& eye,
                            const HvVector3* outline, int32_t count)
{
    // The eye's side also settles the winding. If the front normal already points away from the
    // eye, plane 0 is kept and edges run a to b; otherwise plane 0 is negated and the edge order
    // swapped, so the normals still face into the shadow.
    const bool behind = front.SignedDistance(eye) < 0.0f;
    volume[0] = behind ? front : Negated(front);
    for (int32_t i = 0; i < count; ++i) {
        const HvVector3& a = outline[i];
        // The modulo closes the outline: with four corners the last edge runs from 3 to 0 and
        // fills volume[4], hence count + 1 planes.
        const HvVector3& b = outline[(i + 1) % count];
        volume[i + 1] = behind ? PlaneThrough(eye, a, b) : PlaneThrough(eye, b, a);
    }
}

bool HvOccluder::DistanceAllows(const HvVector3& eye, const HvPlane& plane, const HvVector3* outline,
                                int32_t count) const
{
    HvVector3 q;
    plane.ProjectPoint(q, eye);
    // Compared with distanceSquared, never with distance, so whoever sets one has to set the
    // other.
    const float toPlane = q.DistanceSquared(eye);
    const HvVector3 normal = plane.Normal();
    // Four corners give the triangles 0, 1, 2 and 0, 2, 3.
    for (int32_t i = 1; i + 1 < count; ++i) {
        if (!PointInTriangle(q, outline[0], outline[i], outline[i + 1], normal)) continue;
        if (inverted ? toPlane <= distanceSquared : toPlane >= distanceSquared) return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        HvVector3 closest;
        const float d2 = HvLineSegment(outline[i], outline[(i + 1) % count]).DistanceSquared(eye, closest);
        if (inverted ? d2 >= distanceSquared : d2 <= distanceSquared) return true;
    }
    return false;
}

bool HvPolygonOccluder::Prepare()
{
    const int32_t n = points.Count();
    if (n < 3) return false;
    HvArray<HvPlane> planes(volume.GrowStep());
    if (!planes.SetSize(n + 1)) return false;
    for (HvPlane& p : planes) p = HvPlane(0, 0, 1, 0);
    // Replaced only once sizing has succeeded, so a failure leaves the old volume. The planes are
    // placeholders until BuildVolume runs.
    volume = std::move(planes);
    // Later corners are taken to lie in this plane. Moving a corner calls for another Prepare,
    // since Prepared compares counts and would not notice.
    plane = PlaneThrough(points[0], points[1], points[2]);
    return true;
}

bool HvPolygonOccluder::IsUseful(const HvTransformNode& camera)
{
    // A disabled occluder leaves useful as it was, so that field may hold an earlier answer.
    if (!enabled) return false;
    if (!Prepared()) {
        useful = 0;
        return false;
    }
    const HvVector3& eye = camera.worldPosition;
    bool answer = true;
    // The eye must be on the negative side of the plane; exactly on it is refused.
    if (oneSided && !(plane.SignedDistance(eye) < 0.0f)) answer = false;
    else if (distanceCheck) answer = DistanceAllows(eye, plane, points.Data(), points.Count());
    useful = answer ? 1 : 0;
    return answer;
}

bool HvPolygonOccluder::BuildVolume(const HvTransformNode& camera)
{
    if (Prepared()) FillVolume(volume, plane, camera.worldPosition, points.Data(), points.Count());
    return true;
}

bool HvPolygonOccluder::OccludesSphere(float x, float y, float z, float radius) const
{
    return Prepared() && SphereInside(volume, HvVector3(x, y, z), radius);
}

bool HvPolygonOccluder::OccludesBox(const HvVector3 (&corners)[8]) const
{
    return Prepared() && VolumeHolds(volume, corners, 8);
}

bool HvPolygonOccluder::OccludesQuad(const HvVector3 (&corners)[4]) const
{
    return Prepared() && VolumeHolds(volume, corners, 4);
}

bool HvAxisOccluder::Prepare()
{
    HvArray<HvPlane> planes(volume.GrowStep());
    if (!planes.SetSize(5)) return false;
    for (HvPlane& p : planes) p = HvPlane(0, 0, 1, 0);
    volume = std::move(planes);
    return true;
}

void HvAxisOccluder::Outline(const HvVector3& eye, HvVector3 (&c)[4]) const
{
    // With base (0, 0, 0), axis (0, 1, 0) and eye (0, 0, -10), the cross product is (10, 0, 0) and
    // side becomes (1, 0, 0). Half widths of 2 and height 5 then give (-2, 0, 0), (2, 0, 0), (2,
    // 5, 0) and (-2, 5, 0).
    HvVector3 side = (eye - base).Cross(axis);
    const float len2 = side.LengthSquared();
    // Seen along its axis the shape has no side: the outline collapses onto
    // the axis and the volume hides nothing.
    side = len2 > 0.0f ? side * HvFastInvSqrt(len2) : HvVector3::kZero;
    // The axis is not normalised here, so height counts in lengths of axis, whereas the half
    // widths apply to a unit side.
    const HvVector3 top = base + axis * height;
    const float b = BottomHalfWidth();
    const float t = TopHalfWidth();
    c[0] = base - side * b;
    c[1] = base + side * b;
    c[2] = top + side * t;
    c[3] = top - side * t;
}

bool HvAxisOccluder::IsUseful(const HvTransformNode& camera)
{
    if (!enabled) return false;
    useful = 1;
    if (!distanceCheck) return true;
    const HvVector3& eye = camera.worldPosition;
    HvVector3 c[4];
    Outline(eye, c);
    const bool answer = DistanceAllows(eye, PlaneThrough(c[0], c[1], c[2]), c, 4);
    useful = answer ? 1 : 0;
    return answer;
}

bool HvAxisOccluder::BuildVolume(const HvTransformNode& camera)
{
    // FillVolume writes planes 0 to 4, so it must not run on another size. The result is still
    // true; the Occludes tests repeat this check and answer false.
    if (volume.Count() != 5) return true;
    const HvVector3& eye = camera.worldPosition;
    HvVector3 c[4];
    Outline(eye, c);
    // Three corners fix the front plane because the outline is flat: both ends are offset along
    // the same side direction.
    FillVolume(volume, PlaneThrough(c[0], c[1], c[2]), eye, c, 4);
    return true;
}

bool HvAxisOccluder::OccludesSphere(float x, float y, float z, float radius) const
{
    return volume.Count() == 5 && SphereInside(volume, HvVector3(x, y, z), radius);
}

bool HvAxisOccluder::OccludesBox(const HvVector3 (&corners)[8]) const
{
    return volume.Count() == 5 && VolumeHolds(volume, corners, 8);
}

bool HvAxisOccluder::OccludesQuad(const HvVector3 (&corners)[4]) const
{
    return volume.Count() == 5 && VolumeHolds(volume, corners, 4);
}
