// HvSweepSpheres: when a sphere (or circle) of radius ra moving from startA to
// endA touches a still one of radius rb at centreB. The same quadratic serves
// the 3-D and 2-D tests, so it is written once for any vector type with
// subtraction and Dot. t1 <= t2 are the fractions of the move where the two
// touch; both 0 when they touch at the start. No move and no contact is no
// hit (never a NaN fraction).
#pragma once

#include <utility>

#include "foundation/HvFastSqrt.h"

template <class Vector>
bool HvSweepSpheres(float ra, const Vector& centreB, float rb, const Vector& startA, const Vector& endA, float& t1,
                    float& t2)
{
    const Vector m = endA - startA;
    const Vector w = startA - centreB;
    const float R = ra + rb;
    const float ww = w.Dot(w);
    if (ww <= R * R) {
        t1 = t2 = 0.0f;
        return true;
    }
    const float a = m.Dot(m);
    if (!(a > 0.0f))
        return false; // not moving and not touching
    const float b = 2.0f * w.Dot(m);
    const float disc = b * b - 4.0f * a * (ww - R * R);
    if (!(disc >= 0.0f))
        return false;
    const float inv = 1.0f / (2.0f * a);
    const float root = HvFastSqrt(disc);
    float r1 = (root - b) * inv;
    float r2 = (-b - root) * inv;
    if (r1 > r2)
        std::swap(r1, r2);
    t1 = r1;
    t2 = r2;
    return true;
}
