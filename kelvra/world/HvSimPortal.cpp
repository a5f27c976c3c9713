/*
 * Keeps a portal's geometry and answers ray and sphere tests against its opening. Link sets the
 * corners and derives the plane, polygon and name flags from them. The tests go to the scene
 * interface when a render portal is attached and otherwise use the corners through a cached plane.
 * Cells and objects at the portal are kept in plain lists that other code fills.
 */
#include "world/HvSimPortal.h"

#include <cstring>

#include "foundation/HvGeometry.h"
#include "scene/HvSceneInterface.h"

void HvSimPortal::SetName(const HvString& text)
{
    name = text;
    const char* s = name.CStr();
    flagD = std::strchr(s, 'd') ? 1 : 0;
    // Case matters, and "d" wins: "window" contains both letters and so sets flagD only.
    flagW = !flagD && std::strchr(s, 'w') ? 1 : 0;
}

void HvSimPortal::AddCornersToBox(HvBoundingBox& box) const
{
    for (const HvVector3& c : corners) box.AddPoint(c);
}

// Whatever is not roomA counts as side B. A portal with the same room on both sides therefore puts
// its cells in cellsA.
void HvSimPortal::AddSideCell(const HvSimRoom* room, int32_t i, int32_t j, int32_t k)
{
    (room == roomA ? cellsA : cellsB).Append({i, j, k});
}

void HvSimPortal::AddController(HvSimController* object) { controllers.Append(object); }

void HvSimPortal::RemoveController(HvSimController* object)
{
    const int32_t n = controllers.Count();
    for (int32_t k = 0; k < n; ++k)
        if (controllers[k] == object) {
            for (int32_t m = k + 1; m < n; ++m) controllers[m - 1] = controllers[m];
            controllers.SetSize(n - 1);
            return;
        }
}

namespace {

bool InsideQuad(const HvVector3 (&c)[4], const HvVector3& p, const HvVector3& n)
{
    // The two triangles share the diagonal from corner 0 to corner 2, so the corners must run
    // around the opening in order.
    return PointInTriangle(p, c[0], c[1], c[2], n) || PointInTriangle(p, c[0], c[2], c[3], n);
}

float DistanceToSegment(const HvVector3& p, const HvVector3& a, const HvVector3& b)
{
    const HvVector3 ab = b - a;
    const float len = ab.LengthSquared();
    // len is the squared length, so t is a fraction of the segment. With a at x 0, b at x 4 and p
    // at x 6, t is 24 / 16 = 1.5, is clamped to 1 and gives a distance of 2. A segment of no
    // length measures to a.
    float t = len > 0.0f ? (p - a).Dot(ab) / len : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return (p - (a + ab * t)).Length();
}

} // namespace

bool HvSimPortal::CornerPlane(HvPlane& out) const
{
    // The corners are public, so they are compared with the ones the cached plane was made from.
    // The fourth is left out because it has no part in the plane.
    if (!cornerPlaneValid_ || !(planeCorners_[0] == corners[0]) || !(planeCorners_[1] == corners[1]) ||
        !(planeCorners_[2] == corners[2])) {
        cornerPlaneValid_ = cornerPlane_.FromPoints(corners[0], corners[1], corners[2]);
        for (int k = 0; k < 3; ++k) planeCorners_[k] = corners[k];
        if (!cornerPlaneValid_) return false;
    }
    out = cornerPlane_;
    return true;
}

bool HvSimPortal::IntersectRay(const HvRay& ray, HvVector3& point, float& distance) const
{
    const HvSceneInterface* scene = HvSceneInterface::Get();
    if (scene && renderPortal) return scene->PortalIntersectRay(renderPortal, ray, point, distance);
    HvPlane p;
    if (!CornerPlane(p)) return false;
    HvVector3 at;
    float t = 0.0f;
    // Written as a negated comparison so that a NaN distance is refused too. point and distance
    // are set only on a hit.
    if (!HvPlane::IntersectRay(ray, p, at, t) || !(t >= 0.0f)) return false;
    if (!InsideQuad(corners, at, p.Normal())) return false;
    point = at;
    distance = t;
    return true;
}

bool HvSimPortal::IntersectSphere(const HvVector3& start, const HvVector3& end, float radius,
                                  const HvVector3& direction, HvVector3& point, float& distance) const
{
    const HvSceneInterface* scene = HvSceneInterface::Get();
    if (scene && renderPortal)
        return scene->PortalSweepSphere(renderPortal, start, end, radius, direction, point, distance);
    HvPlane p;
    if (!CornerPlane(p)) return false;
    HvVector3 at;
    float t = 0.0f;
    // This test does not use end: a hit may lie beyond it, and the caller has to compare distance.
    if (!HvPlane::IntersectRay(HvRay(start, direction), p, at, t) || t < -0.0001f) return false;
    if (!InsideQuad(corners, at, p.Normal())) {
        float nearest = 3.4028235e38f;
        for (int k = 0; k < 4; ++k) {
            const float d = DistanceToSegment(at, corners[k], corners[(k + 1) % 4]);
            if (d < nearest) nearest = d;
        }
        // With radius 0.5, a plane cut 0.3 outside the nearest edge counts and one 0.6 outside
        // does not.
        if (!(nearest <= radius)) return false;
    }
    point = at;
    distance = t;
    return true;
}

void HvSimPortal::Link(const HvVector3 newCorners[4], const HvVector3& centre)
{
    referencePoint = centre;
    for (int i = 0; i < 4; ++i) corners[i] = newCorners[i];
    const HvVector3 u = corners[1] - corners[0], v = corners[2] - corners[0];
    HvVector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const float len = n.Length();
    // Corners on one line give a zero normal, which is left as it is to avoid a division by zero.
    // Corners (0,0,0), (2,0,0), (2,0,3) give (0,-6,0), scaled to (0,-1,0).
    if (len > 0.0f) n = n * (1.0f / len);
    plane = HvPlane(n.x, n.y, n.z, -(n.x * corners[0].x + n.y * corners[0].y + n.z * corners[0].z));
    polygon = std::make_unique<HvPlanarPolygon>();
    polygon->Build(4, corners);
    SetName(name);
}

HvWallExtent HvSimPortal::GetBox() const
{
    HvWallExtent box;
    box.facing = plane.Normal();
    for (const HvVector3& c : corners) box.AddPoint(c);
    return box;
}

void HvSimPortal::GetEndPoints2D(HvVector2& a, HvVector2& b) const
{
    a = polygon ? polygon->extentA : HvVector2();
    b = polygon ? polygon->extentB : HvVector2();
}

void HvSimPortal::ClearSideCells()
{
    cellsA.SetSize(0);
    cellsB.SetSize(0);
}
