/*
 * Answers geometric questions about a four-cornered opening between two rooms and finds the part
 * of the screen it covers. ComputeBounds must follow a change of the corners, and
 * ComputeEdgePlanes a change of the corners or the plane, because the containment and sphere tests
 * read the stored bounds and edge planes. Ray, sphere and viewer tests first find a point on the
 * plane and then ask ContainsPoint. UpdateScreenRect culls by the bounding sphere, clips the
 * outline to the view and leaves its answer in visible and screenRect.
 */
#include "scene/rooms/HvPortal.h"

#include "foundation/HvFastSqrt.h"
#include "scene/camera/HvCamera.h"

namespace {

constexpr float kFloatMax = 3.4028235e38f;

float PlaneValue(const HvPlane& p, const HvVector3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

// The point of segment a-b nearest to p.
HvVector3 NearestOnSegment(const HvVector3& a, const HvVector3& b, const HvVector3& p)
{
    const HvVector3 ab = b - a;
    const float len2 = ab.LengthSquared();
    // Coinciding ends would divide by zero below; the negated form also catches a NaN length.
    if (!(len2 > 0.0f)) return a;
    // For a = (0,0,0), b = (4,0,0) and p = (6,1,0) this gives 24 / 16 = 1.5, limited to 1, so b is
    // the nearest point.
    float t = (p - a).Dot(ab) / len2;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return a + ab * t;
}

} // namespace

void HvPortal::ComputeBounds() { bounds.FromPoints(4, corners); }

void HvPortal::ComputeEdgePlanes()
{
    const HvVector3 n = plane.Normal();
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        // The third point is the edge's end moved along the normal, so each plane stands upright
        // on the opening. The corners must run in order around the outline.
        edgePlanes[i].FromPoints(corners[i], corners[j], corners[j] + n);
    }
}

// The first non-zero value picks the side, so either winding works, and a point exactly on an edge
// plane is not rejected by it: values 2, 0, 3, -1 fail only at the last. The edge planes bound an
// endless column, so a point off the plane can pass too; callers hand in points on the plane.
bool HvPortal::ContainsPoint(const HvVector3& point) const
{
    int side = 0; // 0 none chosen yet, 1 positive, -1 negative
    for (const HvPlane& e : edgePlanes) {
        const float v = PlaneValue(e, point);
        if (side == 0) {
            if (v > 0.0f) side = 1;
            else if (v < 0.0f) side = -1;
        } else if ((side > 0 && v < 0.0f) || (side < 0 && v > 0.0f)) {
            return false;
        }
    }
    return true;
}

bool HvPortal::IntersectRay(const HvRay& ray, HvVector3& point, float& t) const
{
    if (!HvPlane::IntersectRay(ray, plane, point, t)) return false;
    if (t < 0.0f) return false;
    return ContainsPoint(point);
}

bool HvPortal::SweepSphere(const HvVector3& origin, const HvVector3&, float radius, const HvVector3& direction,
                           HvVector3& point, float& t) const
{
    if (!HvPlane::IntersectRay(HvRay(origin, direction), plane, point, t)) return false;
    // The small tolerance accepts a sphere whose centre starts on the plane or just past it. No
    // upper limit is applied to t, so the caller has to compare it with its own range.
    if (t < -0.0001f) return false;
    HvVector3 nearest;
    float distance = 0.0f;
    // The sphere is tested where its centre meets the plane. On success point becomes the nearest
    // point of the opening, while t still belongs to the centre's hit.
    if (!SphereTest(point, radius, nearest, distance)) return false;
    point = nearest;
    return true;
}

// best is a squared distance, which spares a root per edge; on a tie the earlier edge wins.
void HvPortal::NearestOnEdges(const HvVector3& p, HvVector3& nearest, float& best) const
{
    best = kFloatMax;
    for (int i = 0; i < 4; ++i) {
        const HvVector3 q = NearestOnSegment(corners[i], corners[(i + 1) % 4], p);
        const float d2 = (p - q).LengthSquared();
        if (d2 < best) {
            best = d2;
            nearest = q;
        }
    }
}

bool HvPortal::SphereTest(const HvVector3& centre, float radius, HvVector3& nearest, float& distance) const
{
    // A cheap rejection first; it leaves nearest and distance untouched.
    if (!bounds.ContainsPoint(centre, radius)) return false;
    HvVector3 projection;
    plane.ProjectPoint(projection, centre);
    if (ContainsPoint(projection)) {
        nearest = projection;
        distance = HvFastSqrt((centre - projection).LengthSquared());
        return distance <= radius;
    }
    HvVector3 onEdge;
    float best = kFloatMax;
    NearestOnEdges(centre, onEdge, best);
    distance = best; // not yet a distance: usable only when the sphere reaches the edge
    // Compared in squares, so the root is taken only on a hit: radius 2 against a squared distance
    // of 5 fails as 4 > 5 is false.
    if (!(radius * radius > best)) return false;
    distance = HvFastSqrt(best);
    nearest = onEdge;
    return true;
}

void HvPortal::ClosestPoint(const HvVector3& point, HvVector3& nearest) const
{
    HvVector3 projection;
    plane.ProjectPoint(projection, point);
    if (ContainsPoint(projection)) {
        nearest = projection;
        return;
    }
    float best = kFloatMax;
    NearestOnEdges(point, nearest, best);
}

// From roomA the viewer must not be in front of the plane, from roomB not behind it, so a position
// classified as neither passes from both. A room on neither side is never refused.
bool HvPortal::IsTraversableFrom(const HvCamera& camera, const HvRoom* room) const
{
    const int side = plane.Classify(camera.worldPosition);
    if (room == roomA) return side != HvPlane::kFront;
    if (room == roomB) return side != HvPlane::kBehind;
    return true;
}

bool HvPortal::IsViewerInOpening(const HvCamera& camera) const
{
    const float s = plane.SignedDistance(camera.worldPosition);
    // Within 0.05 of the plane on either side; a NaN distance fails as well.
    if (!((s < 0.0f ? -s : s) < 0.05f)) return false;
    HvVector3 projection;
    plane.ProjectPoint(projection, camera.worldPosition);
    return ContainsPoint(projection);
}

bool HvPortal::UpdateScreenRect(HvCamera& camera)
{
    // The full viewport is the starting value and remains when the portal is found invisible, so
    // screenRect means something only together with visible.
    screenRect = camera.viewport;
    const float sphere[4] = {bounds.centre.x, bounds.centre.y, bounds.centre.z, bounds.radius};
    visible = camera.IsSphereCulled(sphere) ? false : ComputeScreenRect(camera);
    return visible;
}

bool HvPortal::ComputeScreenRect(HvCamera& camera)
{
    // 1. The corners projected; at least one must lie in front.
    bool anyInFront = false;
    for (int i = 0; i < 4; ++i) {
        const float p[3] = {corners[i].x, corners[i].y, corners[i].z};
        camera.ProjectPoint(p, projected[i]);
        const float depth = projected[i][2];
        if (depth >= -0.000001f || depth > camera.farZ + 0.000001f) anyInFront = true;
    }
    if (!anyInFront) return false;

    // 2. The outline clipped by the four side planes of the view in turn.
    HvVector3 outline[kMaxClipped];
    uint32_t count = 4;
    for (int i = 0; i < 4; ++i) outline[i] = corners[i];
    // Each pass clips against one plane and feeds its result to the next. An edge that crosses the
    // plane adds its crossing point, so cutting off one corner of four leaves five. The capacity
    // tests keep the array from overrunning.
    for (int pl = 0; pl < 4 && count > 0; ++pl) {
        const HvPlane& clip = camera.planes[pl];
        clippedCount = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const HvVector3& cur = outline[i];
            const HvVector3& next = outline[(i + 1) % count];
            const bool curIn = PlaneValue(clip, cur) >= -0.000001f;
            const bool nextIn = PlaneValue(clip, next) >= -0.000001f;
            if (curIn && clippedCount < kMaxClipped) clipped[clippedCount++] = cur;
            if (curIn != nextIn) {
                HvVector3 crossing;
                float t = 0.0f;
                if (HvPlane::IntersectRay(HvRay(cur, next - cur), clip, crossing, t) && clippedCount < kMaxClipped)
                    clipped[clippedCount++] = crossing;
            }
        }
        count = clippedCount;
        for (uint32_t i = 0; i < count; ++i) outline[i] = clipped[i];
    }
    clippedCount = count;
    // 3. Nothing left of the opening in view.
    if (count == 0) return false;

    // 4. and 5. The projected outline's box, widened and limited to the viewport.
    const HvScreenRect& view = camera.viewport;
    HvScreenRect box;
    for (uint32_t i = 0; i < count; ++i) {
        const float p[3] = {clipped[i].x, clipped[i].y, clipped[i].z};
        camera.ProjectPoint(p, projected[i]);
        // Only the side planes were clipped against, so a point at or behind the viewer can
        // remain; it has no usable screen position, and the whole viewport is taken instead.
        if (projected[i][2] <= 0.000001f) {
            screenRect = view; // the viewer stands in the opening
            return true;
        }
        const float x = projected[i][0], y = projected[i][1];
        if (x < box.minX) box.minX = x;
        if (x > box.maxX) box.maxX = x;
        if (y < box.minY) box.minY = y;
        if (y > box.maxY) box.maxY = y;
    }
    // The margin is added before the limits are applied, so it cannot reach outside the viewport:
    // 100 to 140 becomes 98 to 142, and a viewport starting at 99 makes it 99 to 142.
    box.minX -= 2.0f;
    box.maxX += 2.0f;
    box.minY -= 2.0f;
    box.maxY += 2.0f;
    if (box.minX < view.minX) box.minX = view.minX;
    if (box.minY < view.minY) box.minY = view.minY;
    if (box.maxX > view.maxX) box.maxX = view.maxX;
    if (box.maxY > view.maxY) box.maxY = view.maxY;
    // A box entirely outside the viewport is turned inside out by the limits: a right edge of -3
    // against a left limit of 0 leaves minX above maxX, so nothing is visible.
    if (!(box.minX <= box.maxX && box.minY <= box.maxY)) return false;
    screenRect = box;
    return true;
}
