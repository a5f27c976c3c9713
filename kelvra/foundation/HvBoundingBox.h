// HvBoundingBox: the axis-aligned box used for extents throughout the game,
// min and max corners. The only math type with virtual operations: derived
// boxes override AddPoint, Set, Reset and the rest, and the composite
// operations (AddBox, SetFromSphere, GetRotatedBox, GetTransformedBox) go
// through them.
//
// The empty box has min = +FLT_MAX and max = −FLT_MAX on every axis, so the
// first point added becomes the box. A box is never tested for emptiness: one
// with min above max contains nothing, and AddBox of an empty box makes the
// whole space (callers add only boxes that hold something).
// OverlapsOriented is the separating-axis test of two positioned and rotated
// boxes; touching counts as overlapping, NaN input and empty boxes as
// separated.
// Stream form: min x, y, z then max x, y, z, raw little-endian floats (24 bytes).
#pragma once

#include <iosfwd>

#include "foundation/HvVector3.h"

struct HvMatrix3;
struct HvQuaternion;
struct HvSphere;

class HvBoundingBox {
public:
    HvVector3 min;
    HvVector3 max;

    HvBoundingBox(); // empty
    HvBoundingBox(const HvVector3& p, const HvVector3& q); // Set(p, q)
    HvBoundingBox(const HvBoundingBox& other) : min(other.min), max(other.max) {}
    HvBoundingBox& operator=(const HvBoundingBox& other)
    {
        if (this != &other) {
            min = other.min;
            max = other.max;
        }
        return *this;
    }
    virtual ~HvBoundingBox() = default;

    // AddPoint(other.min), then AddPoint(other.max).
    virtual void AddBox(const HvBoundingBox& other);
    // Per axis, strictly: min = p if min > p, max = p if max < p.
    virtual void AddPoint(const HvVector3& p);
    // Set(centre − (r, r, r), centre + (r, r, r)).
    virtual void SetFromSphere(const HvSphere& sphere);
    // min and max the component-wise minimum and maximum of p and q.
    virtual void Set(const HvVector3& p, const HvVector3& q);
    virtual void Reset(); // empty
    virtual void Grow(const HvVector3& v); // min −= v, max += v
    virtual void Recentre(); // moves the centre to the origin

    void GetMinMax(HvVector3& outMin, HvVector3& outMax) const
    {
        outMin = min;
        outMax = max;
    }
    // Corners 0–3 run round the bottom face (z = min.z): (n.x, n.y),
    // (n.x, x.y), (x.x, x.y), (x.x, n.y); 4–7 are the same at z = max.z.
    // Any other index gives (0, 0, 0).
    void GetCorner(HvVector3& out, int index) const;
    void GetCorners(HvVector3 (&out)[8]) const;
    // Centre min + (max − min)·0.5; radius the distance from it to min.
    void GetBoundingSphere(HvVector3& centre, float& radius) const;
    bool Contains(const HvVector3& p) const;   // bounds inclusive
    bool ContainsXY(const HvVector3& p) const; // x and y only

    // out reset, then each corner rotated by q (or transformed by M in column
    // form, M·corner) added, all through out's virtual operations.
    void GetRotatedBox(const HvQuaternion& q, HvBoundingBox& out) const;
    void GetTransformedBox(const HvMatrix3& M, HvBoundingBox& out) const;

    // This box (local frame, rotated by qA, placed at posA) against boxB
    // (rotated by qB, placed at posB): the fifteen separating axes.
    bool OverlapsOriented(const HvQuaternion& qA, const HvVector3& posA, const HvBoundingBox& boxB,
                          const HvQuaternion& qB, const HvVector3& posB) const;

    // False (box unchanged) on a short stream.
    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;
};
