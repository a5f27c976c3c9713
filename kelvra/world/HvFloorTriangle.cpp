/*
 * Answers height, containment and contact questions for floor triangles and walls, mostly on the
 * ground plane. A triangle keeps three edge lines and the side its interior lies on, which Build
 * derives and Contains tests. A wall extent holds a box, a facing and a foot segment; a wall adds
 * a plane, and UpdateLine derives its line and normal from the feet. UpdateLine has to run after
 * the feet or the plane change, since the distance and touch tests read the normal. Each Write and
 * Read pair must keep one field order.
 */
#include "world/HvFloorTriangle.h"

#include <cfloat>
#include <cmath>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvStreamIO.h"
#include "world/HvPolygonModel.h"

HvLine2D HvLine2D::Through(float x0, float y0, float x1, float y1)
{
    // The result holds a, b, c of a·x + b·y + c = 0. From (0, 1) to (2, 5) it is {2, -1, 1}. An
    // upright line has no slope and takes the first form, as do two equal points. The coefficients
    // are not normalised, so the sign tells the side but the value is no distance.
    if (x0 == x1) return {1.0f, 0.0f, -x0};
    const float m = (y1 - y0) / (x1 - x0);
    return {m, -1.0f, y0 - m * x0};
}

namespace {

bool WriteLine(std::ostream& out, const HvLine2D& l)
{
    WriteLE(out, l.a);
    WriteLE(out, l.b);
    WriteLE(out, l.c);
    return bool(out);
}

bool ReadLine(std::istream& in, HvLine2D& l)
{
    return ReadLE(in, l.a) && ReadLE(in, l.b) && ReadLE(in, l.c);
}

bool ReadVec2(std::istream& in, HvVector2& v) { return ReadLE(in, v.x) && ReadLE(in, v.y); }
bool ReadVec3(std::istream& in, HvVector3& v) { return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z); }
void WriteVec2(std::ostream& out, const HvVector2& v)
{
    WriteLE(out, v.x);
    WriteLE(out, v.y);
}
void WriteVec3(std::ostream& out, const HvVector3& v)
{
    WriteLE(out, v.x);
    WriteLE(out, v.y);
    WriteLE(out, v.z);
}

// Strict crossing of a→b with c→d: both parameters strictly inside (0, 1);
// parallel segments (|cross| < 1e-6) do not cross.
bool StrictCrossing(const HvVector2& a, const HvVector2& b, const HvVector2& c, const HvVector2& d, HvVector2& point)
{
    const HvVector2 r = b - a, s = d - c;
    const float denom = r.x * s.y - r.y * s.x;
    if (std::fabs(denom) < 1e-6f) return false;
    const HvVector2 ac = c - a;
    // t runs along a→b and u along c→d. For (0, 0)→(4, 0) and (1, -1)→(1, 3), denom is 16 and both
    // are 0.25, so the crossing is (1, 0).
    const float t = (ac.x * s.y - ac.y * s.x) / denom;
    const float u = (ac.x * r.y - ac.y * r.x) / denom;
    if (!(t > 0.0f && t < 1.0f && u > 0.0f && u < 1.0f)) return false;
    point = a + r * t;
    return true;
}

} // namespace

// Not a plain copy: the target is marked unstored and its queryMark restarts at 0, whatever the
// source held. The polygon pointer is shared with the source.
HvFloorTriangle& HvFloorTriangle::operator=(const HvFloorTriangle& other)
{
    polygon = other.polygon;
    index = other.index;
    top = other.top;
    bottom = other.bottom;
    kept = other.kept;
    unstored = 1;
    for (int i = 0; i < 3; ++i) {
        edges[i] = other.edges[i];
        inside[i] = other.inside[i];
    }
    queryMark = 0;
    return *this;
}

void HvFloorTriangle::Build(const HvModelPolygon* poly, uint16_t idx)
{
    polygon = poly;
    index = idx;
    top = -FLT_MAX;
    bottom = FLT_MAX;
    // Without a polygon top stays below bottom, an empty height range. A null vertex below also
    // returns early, before the edges are set.
    if (!poly) return;
    for (const HvVector3* v : poly->vertex) {
        if (!v) return;
        if (v->z > top) top = v->z;
        if (v->z < bottom) bottom = v->z;
    }
    for (int i = 0; i < 3; ++i) {
        const HvVector3& p = *poly->vertex[i];
        const HvVector3& q = *poly->vertex[(i + 1) % 3];
        const HvVector3& o = *poly->vertex[(i + 2) % 3];
        edges[i] = HvLine2D::Through(p.x, p.y, q.x, q.y);
        // Stores the side of the edge on which the opposite vertex lies. For (0, 0), (4, 0), (0,
        // 4) the first edge is {0, -1, 0}; the vertex (0, 4) gives -4, so inside is 0 and Contains
        // expects negative values there.
        inside[i] = edges[i].Eval(o.x, o.y) >= 0.0f ? 1 : 0;
    }
}

float HvFloorTriangle::HeightAt(float x, float y) const
{
    if (!polygon || !polygon->plane) return 0.0f;
    const HvPlane& p = *polygon->plane;
    // Solves the plane equation for z, so c must not be zero.
    return -(p.a * x + p.b * y + p.d) / p.c;
}

bool HvFloorTriangle::Contains(const HvVector3& p) const
{
    for (int i = 0; i < 3; ++i) {
        const float s = edges[i].Eval(p.x, p.y);
        // A point on this edge's line passes this edge, but the other edges can still reject it.
        // Height is ignored throughout.
        if (s == 0.0f) continue;
        if (inside[i] ? !(s > 0.0f) : !(s < 0.0f)) return false;
    }
    return true;
}

// Prefers the segment's midpoint; otherwise takes the first edge crossed in vertex order, which
// need not be the one nearest to a. The height in out comes from the segment, not from the
// triangle's plane.
bool HvFloorTriangle::SegmentPoint(const HvVector3& a, const HvVector3& b, HvVector3& out) const
{
    const HvVector3 mid = (a + b) * 0.5f;
    if (Contains(mid)) {
        out = mid;
        return true;
    }
    if (!polygon) return false;
    for (int i = 0; i < 3; ++i) {
        const HvVector3* p = polygon->vertex[i];
        const HvVector3* q = polygon->vertex[(i + 1) % 3];
        if (!p || !q) return false;
        HvVector2 hit;
        if (StrictCrossing({a.x, a.y}, {b.x, b.y}, {p->x, p->y}, {q->x, q->y}, hit)) {
            // The height along A→B at the crossing.
            const float len = std::fabs(b.x - a.x) > std::fabs(b.y - a.y) ? (hit.x - a.x) / (b.x - a.x)
                                                                            : (hit.y - a.y) / (b.y - a.y);
            out = HvVector3(hit.x, hit.y, a.z + (b.z - a.z) * len);
            return true;
        }
    }
    return false;
}

bool HvFloorTriangle::Write(std::ostream& out) const
{
    WriteLE(out, index);
    WriteLE(out, top);
    WriteLE(out, bottom);
    WriteLE(out, kept);
    for (const HvLine2D& l : edges) WriteLine(out, l);
    for (uint8_t s : inside) WriteLE(out, s);
    return bool(out);
}

bool HvFloorTriangle::Read(std::istream& in)
{
    HvFloorTriangle t;
    if (!ReadLE(in, t.index) || !ReadLE(in, t.top) || !ReadLE(in, t.bottom) || !ReadLE(in, t.kept)) return false;
    for (HvLine2D& l : t.edges)
        if (!ReadLine(in, l)) return false;
    for (uint8_t& s : t.inside)
        if (!ReadLE(in, s)) return false;
    // The polygon is not in the stream, and operator= copies the pointer, so the local takes over
    // this triangle's own first.
    t.polygon = polygon;
    *this = t;
    return true;
}

// ---- HvWallExtent

HvVector3 HvWallExtent::defaultFacing{0.0f, 0.0f, 0.0f};

HvWallExtent::HvWallExtent() { HvWallExtent::Reset(); }

void HvWallExtent::Reset()
{
    HvBoundingBox::Reset();
    footStart = {FLT_MAX, FLT_MAX};
    footEnd = {-FLT_MAX, -FLT_MAX};
    footDirection = {0.0f, 0.0f};
    // While the facing has no ground part, as with the zero default, UpdateFootprint returns early
    // and the feet keep these reset values.
    facing = defaultFacing;
}

void HvWallExtent::AddPoint(const HvVector3& p)
{
    HvBoundingBox::AddPoint(p);
    UpdateFootprint();
}

void HvWallExtent::SetBox(const HvVector3& mn, const HvVector3& mx)
{
    HvBoundingBox::Set(mn, mx);
    UpdateFootprint();
}

void HvWallExtent::AddBox(const HvBoundingBox& box)
{
    const HvVector3 lo = box.min, hi = box.max;
    // Calls the base class for both corners so that the footprint is worked out once, from the
    // complete box.
    HvBoundingBox::AddPoint(lo);
    HvBoundingBox::AddPoint(hi);
    UpdateFootprint();
}

void HvWallExtent::UpdateFootprint()
{
    if (std::fabs(facing.x) <= 1e-6f && std::fabs(facing.y) <= 1e-6f) return;
    // A quarter turn of the facing gives the direction along the wall. The flip below keeps its x
    // from being negative, so facings (0, 1) and (0, -1) both give (1, 0).
    HvVector2 a(-facing.y, facing.x);
    if (facing.y > 0.0f) a = -a;
    a = a * HvFastInvSqrt(a.x * a.x + a.y * a.y);
    // The ground diagonal that runs along the wall: from the low x to the high
    // x, rising in y when the direction's components share a sign, falling
    // otherwise.
    const float dx = max.x - min.x;
    const float dy = a.x * a.y >= 0.0f ? max.y - min.y : min.y - max.y;
    // Half the diagonal's length along the wall. A box of 4 by 3 from the origin with a = (0.8,
    // 0.6) gives half = 2.5, and the feet fall on (0, 0) and (4, 3).
    const float half = 0.5f * std::fabs(dx * a.x + dy * a.y);
    const HvVector2 c((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    footStart = c - a * half;
    footEnd = c + a * half;
    footDirection = a;
}

bool HvWallExtent::Write(std::ostream& out) const
{
    WriteVec3(out, min);
    WriteVec3(out, max);
    WriteVec2(out, footStart);
    WriteVec2(out, footEnd);
    WriteVec2(out, footDirection);
    WriteVec3(out, facing);
    return bool(out);
}

bool HvWallExtent::Read(std::istream& in)
{
    HvWallExtent e;
    if (!ReadVec3(in, e.min) || !ReadVec3(in, e.max) || !ReadVec2(in, e.footStart) || !ReadVec2(in, e.footEnd) ||
        !ReadVec2(in, e.footDirection) || !ReadVec3(in, e.facing))
        return false;
    *this = e;
    return true;
}

bool PointsEqual(const HvVector3& p, const HvVector3& q)
{
    return std::fabs(p.x - q.x) <= 1e-6f && std::fabs(p.y - q.y) <= 1e-6f && std::fabs(p.z - q.z) <= 1e-6f;
}

// ---- HvWall

void HvWall::UpdateLine()
{
    // The normal is the foot segment turned by a quarter and then flipped to agree with the plane.
    // Feet (0, 0) and (4, 0) give (0, -1), which becomes (0, 1) when plane.b is positive. Feet
    // that coincide leave it zero.
    const HvVector2& s = extent.footStart;
    const HvVector2& e = extent.footEnd;
    line = HvLine2D::Through(s.x, s.y, e.x, e.y);
    HvVector2 n(e.y - s.y, -(e.x - s.x));
    const float lenSq = n.x * n.x + n.y * n.y;
    if (lenSq > 0.0f) n = n * HvFastInvSqrt(lenSq);
    if (plane.a * n.x + plane.b * n.y < 0.0f) n = -n;
    normal = n;
}

float HvWall::HeightAt(float x, float y) const { return -(plane.a * x + plane.b * y + plane.d) / plane.c; }

float HvWall::SignedDistance(const HvVector3& p) const
{
    return (p.x - extent.footStart.x) * normal.x + (p.y - extent.footStart.y) * normal.y;
}

bool HvWall::WithinExtent(const HvVector3& q, const HvVector3& centre, float r) const
{
    // Positions are compared on the axis along which the wall runs farther, so a wall parallel to
    // one axis still has a usable range.
    const bool alongX = std::fabs(normal.x) <= std::fabs(normal.y);
    const HvVector2& s = extent.footStart;
    const HvVector2& e = extent.footEnd;
    const float t = alongX ? q.x : q.y;
    const float ts = alongX ? s.x : s.y, te = alongX ? e.x : e.y;
    const HvVector2& lo = ts <= te ? s : e;
    const HvVector2& hi = ts <= te ? e : s;
    const float tlo = ts <= te ? ts : te, thi = ts <= te ? te : ts;
    if (t >= tlo && t <= thi) return true;
    const HvVector2& end = t < tlo ? lo : hi;
    const float beyond = t < tlo ? tlo - t : t - thi;
    // Past an end, two limits apply: the overshoot on that axis is at most r / 2, and the centre
    // is within r of the end. With r = 1 and an end at (4, 0), a centre at (4.4, 0.8) passes; at x
    // = 4.6 it fails.
    if (beyond > r * 0.5f) return false;
    const float dx = centre.x - end.x, dy = centre.y - end.y;
    return dx * dx + dy * dy <= r * r;
}

// Tests the circle against the foot segment and needs an up-to-date unit normal. True means
// contact, whether or not centre was moved. With frontOnly, a start position behind the wall gives
// no contact.
bool HvWall::TouchCircle(const HvVector3& from, HvVector3& centre, float r, uint8_t push, uint8_t frontOnly) const
{
    const float d = SignedDistance(centre);
    if (d < -r || d > r) return false;
    const HvVector3 q(centre.x - d * normal.x, centre.y - d * normal.y, centre.z);
    if (!WithinExtent(q, centre, r)) return false;
    if (frontOnly && SignedDistance(from) < 0.0f) return false;
    if (push == 1) {
        // Leaves the centre 0.005 beyond r on the normal's side, so the same test then finds no
        // contact. With r = 0.5, d = 0.3 moves it 0.205 and d = -0.3 moves it 0.805, through to
        // the front.
        const float move = r - d + 0.005f;
        centre.x += move * normal.x;
        centre.y += move * normal.y;
    }
    return true;
}

// Shifts the segment by r along the normal and lengthens it by r at both ends: (0, 0) to (4, 0)
// with normal (0, 1) and r = 1 becomes (-1, 1) to (5, 1).
void HvWall::ExpandedEnds(HvVector2& a, HvVector2& b, float r) const
{
    const HvVector2& u = extent.footDirection;
    a = extent.footStart - u * r + normal * r;
    b = extent.footEnd + u * r + normal * r;
}

bool HvWall::Write(std::ostream& out) const
{
    WriteLE(out, flags);
    extent.Write(out);
    WriteLE(out, plane.a);
    WriteLE(out, plane.b);
    WriteLE(out, plane.c);
    WriteLE(out, plane.d);
    WriteLine(out, line);
    WriteVec2(out, normal);
    return bool(out);
}

bool HvWall::Read(std::istream& in)
{
    HvWall w;
    if (!ReadLE(in, w.flags) || !w.extent.Read(in) || !ReadLE(in, w.plane.a) || !ReadLE(in, w.plane.b) ||
        !ReadLE(in, w.plane.c) || !ReadLE(in, w.plane.d) || !ReadLine(in, w.line) || !ReadVec2(in, w.normal))
        return false;
    // Copied once the whole record has been read, so a short stream leaves the wall unchanged.
    flags = w.flags;
    extent = w.extent;
    plane = w.plane;
    line = w.line;
    normal = w.normal;
    return true;
}

// ---- Wall pieces, offsets and slices

namespace {

// The point of side p→q (p the bottom corner) at height z, clamped to the
// side; the midpoint of a side without height.
HvVector2 SideAtHeight(const HvVector3& p, const HvVector3& q, float z)
{
    const float dz = q.z - p.z;
    float t = 0.5f;
    if (std::fabs(dz) > 1e-6f) {
        t = (z - p.z) / dz;
        if (t < 0.0f) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
    }
    return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
}

} // namespace

// Expects c[0] and c[3] as bottom corners, with c[1] and c[2] above them. The box grows from what
// it already holds, so call Reset first for a new wall. The feet are taken at the box's middle
// height, not at the bottom; a later AddPoint, SetBox or AddBox may replace them with ones derived
// from the box.
void HvWallExtent::FromQuad(const HvVector3 (&c)[4])
{
    for (const HvVector3& p : c) HvBoundingBox::AddPoint(p);
    // The cross product of the diagonals. Corners (0, 0, 0), (0, 0, 2), (4, 0, 2), (4, 0, 0) give
    // (0, -16, 0), so the facing is (0, -1, 0). A quad without area keeps the old facing.
    const HvVector3 n = (c[3] - c[1]).Cross(c[2] - c[0]);
    const float lenSq = n.LengthSquared();
    if (lenSq > 1e-12f) facing = n * (1.0f / std::sqrt(lenSq));
    const float zc = (min.z + max.z) * 0.5f;
    footStart = SideAtHeight(c[0], c[1], zc);
    footEnd = SideAtHeight(c[3], c[2], zc);
    const HvVector2 d = footEnd - footStart;
    const float dSq = d.x * d.x + d.y * d.y;
    footDirection = dSq > 1e-12f ? d * (1.0f / std::sqrt(dSq)) : HvVector2(0.0f, 0.0f);
}

bool HvWall::GroundFacing(HvVector2& dir) const
{
    const HvVector3& f = extent.facing;
    const float gSq = f.x * f.x + f.y * f.y;
    if (!(gSq > 1e-12f)) return false;
    dir = HvVector2(f.x, f.y) * (1.0f / std::sqrt(gSq));
    return true;
}

// θ is measured from the facing's ground part g = (|f.xy|, 0) to the facing
// (|f.xy|, f.z) in the facing's own vertical plane, negative when their cross
// product g.x·f.z − g.y·|f.xy| is negative: the sign follows the facing's z,
// which is what puts the wall's foot in front of an upward-facing wall and
// behind an overhang. tan θ is then f.z / |f.xy| (no angle is formed).
float HvWall::LeanTangent() const
{
    const HvVector3& f = extent.facing;
    const float g = std::sqrt(f.x * f.x + f.y * f.y);
    if (!(g > 1e-6f)) return 0.0f;
    return f.z / g;
}

float HvWall::HalfHeight() const
{
    const float h = (extent.max.z - extent.min.z) * 0.5f;
    return h > 0.0f ? h : 0.0f; // an empty box has no height
}

void HvWall::OffsetLine(HvVector2& a, HvVector2& b, float h) const
{
    const HvVector3& f = extent.facing;
    HvVector2 dir(f.x, f.y);
    float dist = h;
    if (std::fabs(f.z) > 0.01f) {
        // A facing that points straight up or down has no ground direction, so the feet are
        // returned without any offset.
        if (!GroundFacing(dir)) {
            a = extent.footStart;
            b = extent.footEnd;
            return;
        }
        // The feet are at middle height, so the lean over half the height is added to reach the
        // wall's bottom. Facing (0.8, 0, 0.6) has tangent 0.75; with half height 2 and h = 0.5,
        // dist is 2.
        dist = h + LeanTangent() * HalfHeight();
    }
    a = extent.footStart + dir * dist;
    b = extent.footEnd + dir * dist;
}

// Slides the feet to where the leaning wall stands at the target height. The shift is added to the
// present feet, so a second call adds to the first. Upright walls stay as they are, and line keeps
// its old values until UpdateLine runs.
void HvWall::SliceAtHeight(float h)
{
    const HvVector3& f = extent.facing;
    HvVector2 dir;
    if (std::fabs(f.z) <= 0.01f || !GroundFacing(dir)) return;
    // NaN would pass both clamps below and spoil the feet.
    if (std::isnan(h)) return;
    const float target = f.z <= 0.0f ? h + 1.6f : h;
    const float half = HalfHeight();
    float d = (extent.min.z + extent.max.z) * 0.5f - target;
    // The clamp keeps the slice within the wall's height. For facing (0.8, 0, 0.6), z from 0 to 4
    // and h = 1, d is 1 and the feet move 0.75 forward.
    if (d > half) d = half;
    if (d < -half) d = -half;
    const HvVector2 shift = dir * (LeanTangent() * d);
    extent.footStart += shift;
    extent.footEnd += shift;
}
