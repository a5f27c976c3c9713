// HvPlane: the plane of points p with n·p + d = 0, n = (a, b, c); four floats.
// Planes built from three points have a unit normal pointing to the side from
// which the points run clockwise.
#pragma once

#include "foundation/HvRay.h"
#include "foundation/HvVector3.h"

struct HvPlane {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    // Classify results.
    static constexpr int kFront = 0;
    static constexpr int kBehind = 1;
    static constexpr int kOnPlane = 2;

    constexpr HvPlane() = default;
    constexpr HvPlane(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
    constexpr HvPlane(const HvVector3& n, float d_) : a(n.x), b(n.y), c(n.z), d(d_) {}
    // FromPoints, result ignored.
    HvPlane(const HvVector3& p0, const HvVector3& p1, const HvVector3& p2) { FromPoints(p0, p1, p2); }

    // The plane with normal n through p: (n, −(n.z·p.z + n.y·p.y + n.x·p.x)).
    constexpr void FromNormalAndPoint(const HvVector3& n, const HvVector3& p)
    {
        a = n.x;
        b = n.y;
        c = n.z;
        d = -(n.z * p.z + n.y * p.y + n.x * p.x);
    }

    constexpr HvVector3 Normal() const { return {a, b, c}; }
    constexpr float SignedDistance(const HvVector3& p) const { return a * p.x + b * p.y + c * p.z + d; }

    // n = (p2 − p0) × (p1 − p0), normalised, d = −n·p0. False when |n|² is at
    // most 1e-6 (collinear or coincident points); the plane then holds the
    // unnormalised n and its previous d.
    bool FromPoints(const HvVector3& p0, const HvVector3& p1, const HvVector3& p2);

    // p − (n·p + d)·n (n assumed unit).
    void ProjectPoint(HvVector3& out, const HvVector3& p) const;

    // kFront when n·p + d > 0.01, kBehind when below −0.01, else kOnPlane.
    int Classify(const HvVector3& p) const;

    // t = −(n·origin + d) / (dir·n), point = origin + t·dir; false when the
    // ray is parallel (|dir·n| at most 2^-23, or NaN). A plane behind the
    // origin (t < 0) still counts as a hit.
    static bool IntersectRay(const HvRay& ray, const HvPlane& plane, HvVector3& point, float& t);
};
