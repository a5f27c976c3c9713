/*
 * Tests segments, lines, circles, triangles and rectangles against each other in the plane, each
 * call working from its arguments alone. Most tests solve for a parameter along a segment or line
 * and check its range; the circle tests compare distances, squared where that saves a root.
 * Rectangle clipping feeds one edge after another to a shared step that narrows the visible part
 * of the segment. NaN is turned into a miss, either by an explicit check or by the way a
 * comparison is written.
 */
#include "foundation/HvGeometry2D.h"

#include <cmath>
#include <utility>

#include "foundation/HvMath.h"
#include "foundation/HvSweep.h"

namespace {

// The sign tests of the classifying test: the parameter num/f within [0, 1].
inline bool OutsideRange(float num, float f)
{
    // Checks the range without dividing, so f may be zero: then only num = 0 passes. A negative f
    // turns both comparisons round.
    return f > 0.0f ? (num < 0.0f || num > f) : (num > 0.0f || num < f);
}

} // namespace

// Returns 0 for no contact, 1 for a single crossing and 2 for segments that overlap on one line.
int SegmentsIntersect2D(const HvVector2& a0, const HvVector2& a1, const HvVector2& b0, const HvVector2& b1)
{
    const float x1 = a0.x, y1 = a0.y, x2 = a1.x, y2 = a1.y;
    const float x3 = b0.x, y3 = b0.y, x4 = b1.x, y4 = b1.y;

    // Bounding-box rejection on x, then on y.
    const float Ax = x2 - x1, Bx = x3 - x4;
    float lo = x1, hi = x2;
    if (Ax < 0.0f) {
        lo = x2;
        hi = x1;
    }
    // Bx <= 0 means x3 <= x4, so the second segment runs from x3 to x4; otherwise its ends trade
    // places.
    if (Bx <= 0.0f) {
        if (hi < x3 || x4 < lo)
            return 0;
    } else if (hi < x4 || x3 < lo) {
        return 0;
    }
    const float Ay = y2 - y1, By = y3 - y4;
    lo = y1;
    hi = y2;
    if (Ay < 0.0f) {
        lo = y2;
        hi = y1;
    }
    if (By <= 0.0f) {
        if (hi < y3 || y4 < lo)
            return 0;
    } else if (hi < y4 || y3 < lo) {
        return 0;
    }

    const float Cx = x1 - x3, Cy = y1 - y3;
    const float f = Ay * Bx - Ax * By;
    if (std::isnan(f))
        return 0; // every coordinate enters f: NaN input is no intersection
    // d/f is the position along the first segment, e/f the one along the second. For (0,0)-(4,0)
    // and (1,-1)-(1,1), f = 8, d = 2 and e = 4: a quarter along the first, halfway along the
    // second.
    const float d = By * Cx - Bx * Cy;
    if (OutsideRange(d, f))
        return 0;
    const float e = Ax * Cy - Ay * Cx;
    if (OutsideRange(e, f))
        return 0;
    // With f zero, both range tests passed only because d and e are zero, so the segments share a
    // line; the box rejection has already removed those lying apart on it.
    return f == 0.0f ? 2 : 1;
}

int SegmentIntersection2D(const HvVector2& a0, const HvVector2& a1, const HvVector2& b0, const HvVector2& b1,
                          HvVector2& point, float& s)
{
    const float D = a0.x * (b1.y - b0.y) + a1.x * (b0.y - b1.y) + b1.x * (a1.y - a0.y) + b0.x * (a0.y - a1.y);
    if (std::isnan(D))
        return 0;
    // Here 2 means only parallel, even for segments far apart, and point and s are not written.
    if (std::fabs(D) <= kHvEpsilon)
        return 2;
    const float sv = (a0.x * (b1.y - b0.y) + b0.x * (a0.y - b1.y) + b1.x * (b0.y - a0.y)) / D;
    const float tv = -(a0.x * (b0.y - a1.y) + a1.x * (a0.y - b0.y) + b0.x * (a1.y - a0.y)) / D;
    // Written before the range check, so a result of 0 can still come with the point where the
    // endless lines meet. For (0,0)-(4,0) and (1,-1)-(1,1), D = -8, sv = 0.25 and the point is
    // (1,0).
    point = a0 + (a1 - a0) * sv;
    s = sv;
    return (0.0f <= sv && sv <= 1.0f && 0.0f <= tv && tv <= 1.0f) ? 1 : 0;
}

bool ClipT(float denom, float num, float& tE, float& tL)
{
    // The edge demands denom * t >= num. A positive denom means the segment is entering, which can
    // only raise tE; a negative one means it is leaving, which can only lower tL.
    if (denom > 0.0f) {
        const float t = num / denom;
        if (t > tL)
            return false;
        if (t > tE)
            tE = t;
    } else if (denom < 0.0f) {
        const float t = num / denom;
        if (t < tE)
            return false;
        if (t < tL)
            tL = t;
    } else if (num > 0.0f) {
        return false;
    }
    return true;
}

bool ClipSegmentToRect(HvVector2& p0, HvVector2& p1, const HvVector2& rectMin, const HvVector2& rectMax)
{
    const HvVector2 d = p1 - p0;
    const float nums[4] = {rectMin.x - p0.x, p0.x - rectMax.x, rectMin.y - p0.y, p0.y - rectMax.y};
    const float denoms[4] = {d.x, -d.x, d.y, -d.y};
    for (int i = 0; i < 4; ++i)
        if (std::isnan(nums[i]) || std::isnan(denoms[i]))
            return false; // ClipT would let NaN through as "inside"
    // A segment this short inside the rectangle is kept as it is; one outside goes on to the edge
    // tests.
    if (std::fabs(d.x) <= kHvEpsilon && std::fabs(d.y) <= kHvEpsilon && rectMin.x <= p0.x && p0.x <= rectMax.x &&
        rectMin.y <= p0.y && p0.y <= rectMax.y)
        return true;
    float tE = 0.0f, tL = 1.0f;
    // For x running from -5 to 15 against 0 to 10, the left edge gives 5/20 = 0.25 and the right
    // edge -15/-20 = 0.75, so the ends move to 0 and 10. The ends change only once all four edges
    // have passed.
    for (int i = 0; i < 4; ++i)
        if (!ClipT(denoms[i], nums[i], tE, tL))
            return false;
    // Both new ends are measured from the original p0, which the second assignment overwrites.
    const HvVector2 start = p0;
    if (tL < 1.0f)
        p1 = start + d * tL;
    if (tE > 0.0f)
        p0 = start + d * tE;
    return true;
}

bool PointInTriangle2D(const HvVector2& p, const HvVector2& a, const HvVector2& b, const HvVector2& c)
{
    // Solves p - a = v(b - a) + u(c - a); p is inside when u and v are not negative and their sum
    // is at most 1. Either winding works. For a = (0,0), b = (4,0), c = (0,4) and p = (1,1), u and
    // v are both 0.25.
    const HvVector2 bp = b - a, cp = c - a, pp = p - a;
    float u, v;
    // With b almost straight above or below a, the other branch would divide v by nearly zero, so
    // u comes from x and v from y.
    if (-1e-5f <= bp.x && bp.x <= 1e-5f) {
        u = pp.x / cp.x;
        if (u < 0.0f || u > 1.0f)
            return false;
        v = (pp.y - u * cp.y) / bp.y;
    } else {
        u = (bp.x * pp.y - bp.y * pp.x) / (cp.y * bp.x - cp.x * bp.y);
        if (u < 0.0f || u > 1.0f)
            return false;
        v = (pp.x - u * cp.x) / bp.x;
    }
    if (v < 0.0f)
        return false;
    return u + v <= 1.0f; // false for NaN (a degenerate triangle)
}

float DistanceSquaredToSegment2D(const HvVector2& p, const HvVector2& a, const HvVector2& b)
{
    const HvVector2 d = b - a;
    const HvVector2 pa = p - a;
    // p lies behind a, so a is nearest. A zero-length segment also ends here and never reaches the
    // division below.
    if (pa.Dot(d) <= 0.0f)
        return pa.LengthSquared();
    const HvVector2 bp = b - p;
    if (bp.Dot(d) <= 0.0f)
        return bp.LengthSquared();
    const float cross = pa.y * d.x - pa.x * d.y;
    // Squared distance to the line itself: a = (0,0), b = (4,0) and p = (1,3) give cross = 12 and
    // 144/16 = 9.
    return cross * cross / d.Dot(d);
}

float NegativeProjection2D(const HvVector2& a, const HvVector2& b, const HvVector2& n)
{
    // Positive when b lies on the side of a that n points away from.
    return -((b - a).Dot(n));
}

bool CircleTouchesSegment2D(const HvVector2& a, const HvVector2& b, const HvVector2& n, const HvVector2& centre,
                            float r)
{
    // The centre's signed distance from the line, which needs a unit n.
    const float s = -((a - centre).Dot(n));
    if (!(-r <= s && s <= r))
        return false;
    const HvVector2 f = centre - n * s;
    const float lx = std::fmin(a.x, b.x), hx = std::fmax(a.x, b.x);
    const float ly = std::fmin(a.y, b.y), hy = std::fmax(a.y, b.y);
    // f lies on the line, so being within the segment's bounds puts it on the segment. Otherwise
    // only an end can touch: for (0,0)-(4,0), centre (5,1) and r = 2, f = (5,0) is outside, but
    // the end (4,0) is at squared distance 2, within 4.
    if (lx <= f.x && f.x <= hx && ly <= f.y && f.y <= hy)
        return true;
    const float r2 = r * r;
    return (a - centre).LengthSquared() <= r2 || (b - centre).LengthSquared() <= r2;
}

float AngleBetweenUnit2D(const HvVector2& a, const HvVector2& b)
{
    return HvAngleFromCosine(a.Dot(b));
}

float AngleBetween2D(const HvVector2& a, const HvVector2& b)
{
    return AngleBetweenUnit2D(a * HvFastInvSqrt(a.LengthSquared()), b * HvFastInvSqrt(b.LengthSquared()));
}

bool SweepCircleCircle2D(float ra, const HvVector2& centreB, float rb, const HvVector2& startA,
                         const HvVector2& endA, float& t1, float& t2)
{
    return HvSweepSpheres(ra, centreB, rb, startA, endA, t1, t2);
}

bool CircleOverlapsRect2D(const HvVector2& c, float r, const HvVector2& rectMin, const HvVector2& rectMax)
{
    // Both corners are taken relative to the centre, so their signs tell which side of the
    // rectangle it is on. Beyond a corner the squared distance to it counts, beside an edge only
    // the gap. The comparisons are strict: a corner 3 and 4 away is not overlapped by a radius of
    // 5.
    const HvVector2 a = rectMin - c, b = rectMax - c;
    const float r2 = r * r;
    if (a.x > 0.0f) { // left of the rectangle
        if (a.y > 0.0f)
            return a.x * a.x + a.y * a.y < r2;
        if (b.y < 0.0f)
            return a.x * a.x + b.y * b.y < r2;
        return a.x < r;
    }
    if (b.x < 0.0f) { // right of it
        if (a.y > 0.0f)
            return b.x * b.x + a.y * a.y < r2;
        if (b.y < 0.0f)
            return b.x * b.x + b.y * b.y < r2;
        return -b.x < r;
    }
    if (a.y > 0.0f) // below, within the x range
        return a.y < r;
    if (b.y < 0.0f) // above
        return -b.y < r;
    // Inside; spelled out so that NaN input ends here as false.
    return a.x <= 0.0f && 0.0f <= b.x && a.y <= 0.0f && 0.0f <= b.y;
}

bool IntersectLineCircle2D(const HvVector2& origin, const HvVector2& dir, const HvVector2& centre, float r,
                           float& t1, float& t2)
{
    const HvVector2 w = origin - centre;
    const float a = dir.Dot(dir);
    if (!(a > 0.0f))
        return false;
    const float b = 2.0f * w.Dot(dir);
    const float disc = b * b - 4.0f * a * (w.Dot(w) - r * r);
    if (!(disc >= 0.0f))
        return false;
    const float root = HvFastSqrt(disc);
    float r1 = (root - b) / (2.0f * a);
    float r2 = (-b - root) / (2.0f * a);
    // Sorted by value with negative roots kept, unlike IntersectRaySphere. From (0,0) along +x at
    // a circle of radius 2 round (-5,0), t1 = -7 and t2 = -3.
    if (r1 > r2)
        std::swap(r1, r2);
    t1 = r1;
    t2 = r2;
    return true;
}
