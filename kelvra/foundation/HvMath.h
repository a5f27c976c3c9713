// Shared math constants of the engine, and the fast square roots every length
// goes through. Angles are radians; z is up.
#pragma once

#include <cmath>

#include "foundation/HvFastSqrt.h"

inline constexpr float kHvPi = static_cast<float>(3.141592653589793);
inline constexpr float kHvHalfTurn = static_cast<float>(3.141592653589793);
inline constexpr float kHvHalfPi = static_cast<float>(1.570796326795);
inline constexpr float kHvTwoPi = static_cast<float>(6.283185307178);
inline constexpr float kHvSqrt2 = static_cast<float>(1.414213562373);
inline constexpr float kHvSqrt3 = static_cast<float>(1.732050807569);

// Degeneracy threshold for squared lengths, lengths and denominators; each
// routine says which it compares.
inline constexpr double kHvEpsilon = 1e-6;
inline constexpr double kHvEpsilonSquared = kHvEpsilon * kHvEpsilon;

// 2^-23, the float epsilon the line and plane tests use for "parallel".
inline constexpr float kHvFloatEpsilon = 1.1920929e-7f;

// The angle of a cosine that rounding may have pushed just outside -1..1
// (dot products of unit vectors): clamped, so it is never NaN for such input.
inline float HvAngleFromCosine(float d)
{
    if (d < -1.0f)
        return kHvPi;
    if (d > 1.0f)
        d = 1.0f;
    return std::acos(d);
}
