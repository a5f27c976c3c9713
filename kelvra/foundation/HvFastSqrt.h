// Table-driven square root and inverse square root used for every length,
// normalisation and distance test in the engine.
//
// The initial guess is assembled from the bits of the float argument: the
// exponent by integer arithmetic, the top ten mantissa bits from a 1024-entry
// table indexed by the lowest exponent bit and the top nine mantissa bits.
// The Newton steps run in double, in the order they are written, and round
// once to float: the inverse square root is then exact to float precision and
// the square root is its one step's own result (float steps drift by one or
// two ulps). No double intermediate overflows: 1/sqrt(0) stays finite and
// inputs near FLT_MAX stay right. HvFastInvSqrt uses no division and no
// square-root instruction; HvFastSqrt uses one division.
//
// The tables are constant-initialised with the values HvBuildSqrtTables
// computes, so a call made before the foundation set-up (for instance from a
// static initialiser) already gets the right answer. HvBuildSqrtTables
// recomputes them from the library square root once; later calls do nothing.
// Both routines are pure functions; the tables are only read after start-up.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

// Entries hold only mantissa bits 13 to 22 (mask 0x7FE000).
extern std::array<uint32_t, 1024> HvInvSqrtTable;
extern std::array<uint32_t, 1024> HvSqrtTable;

// Fills both tables; idempotent (a one-byte built flag).
void HvBuildSqrtTables();

// Approximately 1 / sqrt(x) for x > 0, exact to float precision for positive
// normal inputs. No guard: 0 gives about 2.9e19 (finite), negative or NaN
// arguments give meaningless values.
inline float HvFastInvSqrt(float x)
{
    const uint32_t b = std::bit_cast<uint32_t>(x);
    const uint32_t e = ((0xBE000000u - (b & 0x7F800000u)) >> 1) & 0x7F800000u;
    const double y0 = std::bit_cast<float>(e | HvInvSqrtTable[(b >> 14) & 0x3FFu]);
    const double dx = x;
    const double y1 = (3.0 - y0 * y0 * dx) * y0 * 0.5;
    return static_cast<float>(y1 * (3.0 - y1 * y1 * dx) * 0.5);
}

// Approximately sqrt(x), relative error at most about 6e-6 (one Newton step);
// exact for even powers of two. Returns 0 below 2^-46, for negative inputs and
// for NaN.
inline float HvFastSqrt(float x)
{
    if (!(x >= 0x1p-46f)) // also catches NaN
        return 0.0f;
    const uint32_t b = std::bit_cast<uint32_t>(x);
    const uint32_t e = (((b & 0x7F800000u) + 0x3F800000u) >> 1) & 0x7F800000u;
    const double y0 = std::bit_cast<float>(e | HvSqrtTable[(b >> 14) & 0x3FFu]);
    return static_cast<float>((3.0 - y0 * y0 / double(x)) * y0 * 0.5);
}

// HvFastSqrt of x[0..n) into out[0..n) (out may be x), bit for bit the same
// values: the same double operations in the same order, two at a time where
// SSE2 is there, so the divisions overlap instead of queueing one behind the
// other as they do in a loop that needs each result at once.
void HvFastSqrtMany(const float* x, float* out, int32_t n);
