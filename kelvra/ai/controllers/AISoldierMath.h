// Small helpers the soldier controller's files share: the game clock, the
// global random generator and vector forms that never divide by zero.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/HvMath.h"
#include "foundation/HvRandom.h"
#include "foundation/HvVector3.h"
#include "framework/HvClock.h"

namespace aisoldier {

inline float Now()
{
    const HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

inline float Dt()
{
    const HvClock* clock = HvClock::Existing();
    return clock ? clock->frameTime : 0.0f;
}

inline float Random(float lo, float hi) { return g_HvRandom.RangeFloat(lo, hi); }
inline float Random01() { return g_HvRandom.NextFloat(); }
// A whole number from lo to hi, both included.
inline int32_t RandomInt(int32_t lo, int32_t hi) { return g_HvRandom.RangeInt(lo, hi); }

inline HvVector3 Flat(const HvVector3& v) { return {v.x, v.y, 0.0f}; }

// v scaled to length 1; `fallback` when v is too short to have a direction.
inline HvVector3 Unit(const HvVector3& v, const HvVector3& fallback)
{
    const float n = v.LengthSquared();
    if (!(n > 1e-12f) || !std::isfinite(n)) return fallback;
    return v * (1.0f / std::sqrt(n));
}

inline float Length(const HvVector3& v) { return std::sqrt(v.LengthSquared()); }

// Yaw in [0, 2 pi) of a direction's horizontal part, 0 for a vertical one.
inline float YawOf(const HvVector3& v)
{
    const float h = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(h > 1e-12f)) return 0.0f;
    float r = v.x / h;
    r = r < -1.0f ? -1.0f : r > 1.0f ? 1.0f : r;
    float yaw = std::acos(r);
    if (v.y < 0.0f) yaw = kHvTwoPi - yaw;
    return yaw;
}

// Pitch as the state record keeps it: positive looks down.
inline float PitchOf(const HvVector3& v)
{
    const float n = Length(v);
    if (!(n > 1e-12f)) return 0.0f;
    float z = v.z / n;
    z = z < -1.0f ? -1.0f : z > 1.0f ? 1.0f : z;
    return -std::asin(z);
}

inline HvVector3 FromAngles(float yaw, float pitch)
{
    return {std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), -std::sin(pitch)};
}

// v turned about the vertical axis by a (counter-clockwise seen from above).
inline HvVector3 TurnFlat(const HvVector3& v, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

} // namespace aisoldier
