// Stateless two-dimensional geometric tests on HvVector2 points: segment
// intersection (a classifying test and a parametric one), Liang–Barsky
// clipping to a rectangle, point in triangle, distance to a segment, circles
// against segments, rectangles and lines, moving circles, angles.
//
// Outputs are meaningful only when the result says so, unless a routine
// says otherwise. NaN input and zero-length directions or movements give a
// clean "no hit" (0 or false) instead of infinite or NaN parameters; value
// routines (distances, angles) give NaN for NaN input.
#pragma once

#include "foundation/HvVector2.h"

// Classifying segment test: 0 = apart, 1 = the segments intersect,
// 2 = collinear and touching or overlapping. Computes no point.
int SegmentsIntersect2D(const HvVector2& a0, const HvVector2& a1, const HvVector2& b0, const HvVector2& b1);

// Parametric intersection of the supporting lines: 2 when they are parallel
// (|D| at most 1e-6; nothing written); otherwise point = a0 + s·(a1 − a0)
// and s are written, and the result is 1 when both parameters lie in [0, 1],
// else 0.
int SegmentIntersection2D(const HvVector2& a0, const HvVector2& a1, const HvVector2& b0, const HvVector2& b1,
                          HvVector2& point, float& s);

// One Liang–Barsky step: narrows [tE, tL] by the edge num/denom; false when
// the segment lies wholly outside that edge.
bool ClipT(float denom, float num, float& tE, float& tL);

// Clips p0 → p1 to the rectangle (bounds inclusive), moving the end points;
// false when nothing of the segment is inside.
bool ClipSegmentToRect(HvVector2& p0, HvVector2& p1, const HvVector2& rectMin, const HvVector2& rectMax);

// Inclusive of edges and vertices; false for a degenerate triangle.
bool PointInTriangle2D(const HvVector2& p, const HvVector2& a, const HvVector2& b, const HvVector2& c);

float DistanceSquaredToSegment2D(const HvVector2& p, const HvVector2& a, const HvVector2& b);

// −((b − a)·n)
float NegativeProjection2D(const HvVector2& a, const HvVector2& b, const HvVector2& n);

// Segment a → b with unit line normal n against the circle; touching counts.
bool CircleTouchesSegment2D(const HvVector2& a, const HvVector2& b, const HvVector2& n, const HvVector2& centre,
                            float r);

// Radians in [0, π]; AngleBetween2D normalises both first (no zero test).
float AngleBetween2D(const HvVector2& a, const HvVector2& b);
float AngleBetweenUnit2D(const HvVector2& a, const HvVector2& b);

// Circle A moving from startA to endA against circle B fixed at centreB:
// touching at the start gives t1 = t2 = 0; otherwise t1 ≤ t2 as fractions of
// the movement (not limited to [0, 1]). A zero movement that does not start
// touching never meets: false.
bool SweepCircleCircle2D(float ra, const HvVector2& centreB, float rb, const HvVector2& startA,
                         const HvVector2& endA, float& t1, float& t2);

// Strict overlap: a circle that only touches the rectangle does not count
// (unlike SphereOverlapsBox).
bool CircleOverlapsRect2D(const HvVector2& centre, float r, const HvVector2& rectMin, const HvVector2& rectMax);

// Both roots of the whole line against the circle, t1 ≤ t2, negative ones
// included; false when missed or for a zero direction.
bool IntersectLineCircle2D(const HvVector2& origin, const HvVector2& dir, const HvVector2& centre, float r,
                           float& t1, float& t2);
