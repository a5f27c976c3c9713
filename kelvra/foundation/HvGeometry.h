// Stateless three-dimensional geometric and collision tests: lines, rays and
// segments against planes, spheres, triangles and boxes; closest points;
// sweeps of moving spheres; polygon area and barycentric weights. Used inside
// per-frame collision and visibility loops: no allocation, fast square roots,
// early exits.
//
// A boolean result says whether the output parameters hold a valid answer;
// outputs are left alone otherwise unless a routine says so. Degenerate input
// gives a clean "no hit": zero-length directions and movements, empty boxes
// (min above max) and NaN make the boolean tests answer false rather than
// report a hit with infinite or NaN parameters. Routines that return a plain
// value (angles, areas) give NaN for NaN input.
// "Parallel" for lines and planes means |dir·n| at most 2^-23.
#pragma once

#include "foundation/HvRay.h"
#include "foundation/HvVector3.h"

class HvBoundingBox;
struct HvPlane;
struct HvQuaternion;

// out = p − ((p·n + d) / (n·n))·n; n need not be unit.
void ProjectPointOnPlane(HvVector3& out, const HvVector3& p, const HvVector3& n, float d);

// The whole line (both directions) against the plane n·x + d = 0:
// t = −(origin·n + d) / (dir·n), out = origin + t·dir. Parallel (or NaN):
// out = origin, t not written, false.
bool IntersectLinePlane(HvVector3& out, const HvVector3& origin, const HvVector3& dir, const HvVector3& n,
                        float d, float& t);

// The foot of p on the line, t = (p − origin)·dir / (dir·dir), unclamped.
// When every component of dir is at most 1e-6 in size: out = origin, t not
// written, false.
bool ClosestPointOnLine(HvVector3& out, const HvVector3& p, const HvVector3& origin, const HvVector3& dir,
                        float& t);

// a·(b × c)
float TripleProduct(const HvVector3& a, const HvVector3& b, const HvVector3& c);

// Parameters of the closest points of two lines; false (t0 = t1 = 0) when
// |ray1.dir × ray0.dir|² is below eps (parallel lines).
bool ClosestPointsOfLines(const HvRay& ray0, float& t0, const HvRay& ray1, float& t1, float eps);

// t1 is the smallest non-negative root (entry from outside, exit from inside,
// t2 then negative); false when the sphere is missed or wholly behind, and
// for a zero direction.
bool IntersectRaySphere(const HvVector3& origin, const HvVector3& dir, const HvVector3& centre, float radius,
                        float& t1, float& t2);

// Projects on the coordinate plane chosen by the normal's largest part
// (|n.x| ≥ 0.5 drops x, else |n.y| < 0.5 drops z, else drops y) and runs
// PointInTriangle2D; edges count as inside.
bool PointInTriangle(const HvVector3& p, const HvVector3& a, const HvVector3& b, const HvVector3& c,
                     const HvVector3& normal);

// Area of a planar polygon (the last vertex joins the first); 0 for no
// vertices or a null array.
float PolygonArea(int count, const HvVector3* vertices);

// Radians in [0, π]. AngleBetween normalises both (no zero test: a zero
// vector gives π/2).
float AngleBetween(const HvVector3& a, const HvVector3& b);
float AngleBetweenUnit(const HvVector3& a, const HvVector3& b);

// Slab test of the whole line against the box: tNear/tFar may be negative
// (origin inside, or box behind). False for a zero direction, even from
// inside, and for an empty box.
bool IntersectLineBox(const HvVector3& origin, const HvVector3& dir, const HvBoundingBox& box, float& tNear,
                      float& tFar);

// The same against a box in its own frame, placed at position, rotated by
// rotation and scaled per axis; t are parameters of the given line.
bool IntersectLineOrientedBox(const HvVector3& origin, const HvVector3& dir, const HvBoundingBox& box,
                              const HvVector3& position, const HvQuaternion& rotation, const HvVector3& scale,
                              float& tNear, float& tFar);

// Closest point of triangle a, b, c (in plane) to p, true when it is within
// maxDist. When false, dist holds the last edge's distance and closest is
// not meaningful.
bool ClosestPointOnTriangle(const HvVector3& a, const HvVector3& b, const HvVector3& c, const HvPlane& plane,
                            const HvVector3& p, float maxDist, HvVector3& closest, float& dist);

// Unsigned area ratios: for p in the triangle's plane the weights sum to 1
// inside and to more than 1 outside. A degenerate triangle (zero area) gives
// false and zero weights instead of dividing by zero.
bool Barycentric(const HvVector3& a, const HvVector3& b, const HvVector3& c, const HvVector3& p, float& wa,
                 float& wb, float& wc);

// 1 when the sphere touches or overlaps the box (Arvo's test), else 0.
int SphereOverlapsBox(const HvBoundingBox& box, float radius, const HvVector3& centre);

// Segment p0 → p1 entering the plane's tolerance band from the front: a
// start inside the band gives t = 0; otherwise the start must be in front
// (above tol) and the end below tol; t = d0 / (d0 − d1), at most 1.
bool SegmentCrossesPlane(const HvVector3& p0, const HvVector3& p1, float tol, const HvPlane& plane,
                         HvVector3& point, float& t);

// Sphere A (radius ra) moving from startA to endA against sphere B fixed at
// centreB: touching at the start gives t1 = t2 = 0; otherwise the fractions
// of the movement (t1 ≤ t2, not limited to [0, 1]). A zero movement that
// does not start touching never meets: false.
bool SweepSphereSphere(float ra, const HvVector3& centreB, float rb, const HvVector3& startA,
                       const HvVector3& endA, float& t1, float& t2);

// True when (b − a) × (c − a) has length exactly 0 (or is NaN).
bool IsDegenerateTriangle(const HvVector3& a, const HvVector3& b, const HvVector3& c);
