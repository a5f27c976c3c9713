// HvLineSegment: a segment from start to end, six floats.
// Distances use HvFastSqrt; the closest point of a degenerate segment
// (start == end) is its start. NaN input gives a NaN distance (not the 0
// that HvFastSqrt makes of NaN).
#pragma once

#include "foundation/HvVector3.h"

struct HvLineSegment {
    HvVector3 start;
    HvVector3 end;

    constexpr HvLineSegment() = default;
    constexpr HvLineSegment(const HvVector3& s, const HvVector3& e) : start(s), end(e) {}

    void Set(const HvVector3& s, const HvVector3& e)
    {
        start = s;
        end = e;
    }

    // Distance from p to the segment and the closest point: the foot on the
    // supporting line when it lies within the segment's coordinate ranges
    // (inclusive), else the nearer end point (a tie goes to the end).
    float Distance(const HvVector3& p, HvVector3& closest) const;
    // The same with the squared distance, no root.
    float DistanceSquared(const HvVector3& p, HvVector3& closest) const;

    // The angle between the two directions is at most angleTol, or at least
    // π − angleTol.
    bool IsParallel(const HvLineSegment& other, float angleTol) const;
    // The projections of the origin on both supporting lines are within
    // distTol (compared with their squared distance) and the segments are
    // parallel.
    bool IsCollinear(const HvLineSegment& other, float distTol, float angleTol) const;
};
