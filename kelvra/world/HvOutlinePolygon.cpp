/*
 * Holds the geometry the wall extraction asks of its outlines: an edge's height at a plan
 * position, its reach on the second axis, and whether two polygons share a plane. HeightAt works
 * from the terms that Set derives, so Rotate goes through Set instead of writing the points alone.
 * A polygon takes its plane from one collision triangle when constructed and gets its edges
 * afterwards.
 */
#include "world/HvOutlinePolygon.h"

#include <cmath>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvQuaternion.h"
#include "world/HvPolygonModel.h"

void HvOutlineEdge::Set(const HvVector3& start, const HvVector3& end)
{
    a = start;
    b = end;
    terms[0] = b.x - a.x;
    terms[1] = a.x;
    terms[2] = b.y - a.y;
    terms[3] = a.y;
    terms[4] = b.z - a.z;
    terms[5] = a.z;
}

float HvOutlineEdge::HeightAt(float first, float second) const
{
    const float d1 = terms[0], d2 = terms[2];
    if (d1 == 0.0f && d2 == 0.0f) return a.z > b.z ? a.z : b.z;
    // The second axis serves a near-vertical edge in the first; a first
    // difference below the threshold still serves when the second is 0, so
    // that no division is by 0.
    const bool alongSecond = std::fabs(d1) < 0.0001f && d2 != 0.0f;
    // t is not clamped, so a position beyond the ends extrapolates. From (0, 0, 1) to (2, 0, 3),
    // first = 1 gives t = 0.5 and a height of 1 + 0.5 * 2 = 2.
    const float t = alongSecond ? (second - terms[3]) / d2 : (first - terms[1]) / d1;
    return terms[5] + t * terms[4];
}

void HvOutlineEdge::Rotate(const HvQuaternion& q)
{
    HvVector3 p, r;
    q.RotateVector(p, a);
    q.RotateVector(r, b);
    Set(p, r);
}

bool HvOutlineEdge::SpansSecondCoordinate(float v1, float v2) const
{
    const float lo = a.y < b.y ? a.y : b.y;
    const float hi = a.y < b.y ? b.y : a.y;
    if (hi - lo <= 0.01f) return false;
    if (lo <= v1 && v1 < hi) return true;
    return lo < v2 && v2 <= hi;
}

HvOutlinePolygon::HvOutlinePolygon(const HvModelPolygon& triangle)
{
    const HvVector3* v0 = triangle.vertex[0];
    const HvVector3* v1 = triangle.vertex[1];
    const HvVector3* v2 = triangle.vertex[2];
    if (!v0 || !v1 || !v2) return;
    const HvVector3 s0 = *v0 * 100.0f, s1 = *v1 * 100.0f, s2 = *v2 * 100.0f;
    HvVector3 n = (s1 - s0).Cross(s2 - s0);
    const float lenSq = n.LengthSquared();
    if (!(lenSq >= 0.000001f)) return; // degenerate (or not a number): the default plane
    n *= HvFastInvSqrt(lenSq);
    // The factor of 100 drops out of the unit normal, so the offset is taken from the unscaled
    // vertex and stays in world units.
    plane = HvPlane(n, -n.Dot(*v0));
}

void HvOutlinePolygon::AppendEdge(const HvOutlineEdge& edge)
{
    HvOutlineEdge copy = edge;
    copy.tag = 0;
    edges.Append(copy);
}

namespace {

void CopyEdges(const HvArray<HvOutlineEdge>& from, HvArray<HvOutlineEdge>& to)
{
    if (&from == &to) return;
    if (!to.SetSizeNoCopy(from.Count())) return;
    for (int32_t i = 0; i < from.Count(); ++i) to[i] = from[i];
}

} // namespace

void HvOutlinePolygon::CopyEdgesTo(HvArray<HvOutlineEdge>& target) const { CopyEdges(edges, target); }

void HvOutlinePolygon::SetEdges(const HvArray<HvOutlineEdge>& source) { CopyEdges(source, edges); }

bool HvOutlinePolygon::IsCoplanarWith(const HvOutlinePolygon& other) const
{
    if (!(std::fabs(plane.d - other.plane.d) <= 0.01f)) return false;
    float dot = plane.Normal().Dot(other.plane.Normal());
    // Rounding can push the product of two unit normals just past 1, where acos gives NaN and
    // equal planes would fail the test.
    if (dot > 1.0f) dot = 1.0f;
    if (dot < -1.0f) dot = -1.0f;
    return std::acos(dot) <= 0.05f;
}

bool HvWallPiece::SetCorner(int32_t i, const HvVector3& point)
{
    if (i < 0 || i > 3) return false;
    corners[i] = point;
    return true;
}
