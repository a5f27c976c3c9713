#include "foundation/HvFastSqrt.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/HvMath.h"

namespace {

TEST(HvFastSqrt, TableEntriesAreTheDocumentedMantissaBits)
{
    struct Row {
        const std::array<uint32_t, 1024>* table;
        int index;
        uint32_t expected;
    };
    const Row rows[] = {
        {&HvInvSqrtTable, 0, 0x350000},   {&HvInvSqrtTable, 1, 0x34C000}, {&HvInvSqrtTable, 2, 0x34A000},
        {&HvInvSqrtTable, 3, 0x346000},   {&HvInvSqrtTable, 511, 0},     {&HvInvSqrtTable, 512, 0x7FE000},
        {&HvInvSqrtTable, 513, 0x7FC000}, {&HvSqrtTable, 0, 0x350000},   {&HvSqrtTable, 1, 0x352000},
        {&HvSqrtTable, 2, 0x354000},      {&HvSqrtTable, 3, 0x358000},   {&HvSqrtTable, 512, 0},
        {&HvSqrtTable, 513, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ((*r.table)[r.index], r.expected)
            << (r.table == &HvInvSqrtTable ? "inverse" : "sqrt") << " table index " << r.index;
    for (int i = 0; i < 1024; ++i) {
        EXPECT_EQ(HvInvSqrtTable[i] & ~0x7FE000u, 0u) << i;
        EXPECT_EQ(HvSqrtTable[i] & ~0x7FE000u, 0u) << i;
    }
}

// The tables are usable before the set-up builds them; building them from the
// library square root must not change a single entry, then or later.
TEST(HvFastSqrt, StartupTablesEqualBuiltTablesAndRebuildChangesNothing)
{
    const auto inv = HvInvSqrtTable;
    const auto sq = HvSqrtTable;
    HvBuildSqrtTables();
    EXPECT_EQ(HvInvSqrtTable, inv);
    EXPECT_EQ(HvSqrtTable, sq);
    HvBuildSqrtTables();
    EXPECT_EQ(HvInvSqrtTable, inv);
    EXPECT_EQ(HvSqrtTable, sq);
}

TEST(HvFastSqrt, EdgeCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float x;
        float expected;
        float relTol; // 0 = bit-exact
    };
    const Row rows[] = {
        {1.0f, 1.0f, 0},
        {4.0f, 2.0f, 0},
        {0.25f, 0.5f, 0},
        {2.0f, 1.4142135f, 6e-6f},
        {1e-14f, 0.0f, 0},                 // below 2^-46
        {0x1p-46f, 1.1920929e-7f, 1e-6f},  // exactly at the threshold
        {0.0f, 0.0f, 0},
        {-4.0f, 0.0f, 0},
        {nan, 0.0f, 0},
        {-std::numeric_limits<float>::infinity(), 0.0f, 0},
    };
    for (const Row& r : rows) {
        const float got = HvFastSqrt(r.x);
        if (r.relTol == 0)
            EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(r.expected)) << "sqrt " << r.x;
        else
            EXPECT_NEAR(got, r.expected, r.expected * r.relTol) << "sqrt " << r.x;
    }
}

TEST(HvFastInvSqrt, EdgeCases)
{
    // The special entry 512 gives the guess 0.99951171875 for 1.0, not 0.5.
    EXPECT_EQ(std::bit_cast<float>(0x3F000000u | HvInvSqrtTable[512]), 0.99951171875f);
    EXPECT_NEAR(HvFastInvSqrt(1.0f), 1.0f, 1.2e-7f);
    EXPECT_NEAR(HvFastInvSqrt(4.0f), 0.5f, 0.5f * 1.2e-7f);
    EXPECT_NEAR(HvFastInvSqrt(0.25f), 2.0f, 2.0f * 1.2e-7f);
    const float atZero = HvFastInvSqrt(0.0f);
    EXPECT_TRUE(std::isfinite(atZero));
    EXPECT_NEAR(atZero, 2.9e19f, 0.1e19f);
}

// Sweep across the whole positive normal range, every 97th bit pattern, and
// check the documented accuracy: about 6e-6 for the square root, float
// precision (two ulps) for the inverse square root.
TEST(HvFastSqrt, AccuracyOverTheNormalRange)
{
    double worstSqrt = 0, worstInv = 0;
    for (uint32_t b = 0x00800000u; b < 0x7F800000u; b += 97) {
        const float x = std::bit_cast<float>(b);
        const double inv = 1.0 / std::sqrt(double(x));
        worstInv = std::max(worstInv, std::fabs(HvFastInvSqrt(x) - inv) / inv);
        if (x >= 0x1p-46f) {
            const double s = std::sqrt(double(x));
            worstSqrt = std::max(worstSqrt, std::fabs(HvFastSqrt(x) - s) / s);
        }
    }
    EXPECT_LE(worstSqrt, 6.2e-6);
    EXPECT_LE(worstInv, 2.4e-7);
}

// The documented steps in long double, rounded once to float.
float InvSqrtSteps(float x)
{
    const uint32_t b = std::bit_cast<uint32_t>(x);
    const uint32_t e = ((0xBE000000u - (b & 0x7F800000u)) >> 1) & 0x7F800000u;
    const long double y0 = std::bit_cast<float>(e | HvInvSqrtTable[(b >> 14) & 0x3FFu]);
    const long double y1 = (3.0L - y0 * y0 * x) * y0 * 0.5L;
    return static_cast<float>(y1 * (3.0L - y1 * y1 * x) * 0.5L);
}

float SqrtStep(float x)
{
    const uint32_t b = std::bit_cast<uint32_t>(x);
    const uint32_t e = (((b & 0x7F800000u) + 0x3F800000u) >> 1) & 0x7F800000u;
    const long double y0 = std::bit_cast<float>(e | HvSqrtTable[(b >> 14) & 0x3FFu]);
    return static_cast<float>((3.0L - y0 * y0 / x) * y0 * 0.5L);
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The inverse square root is the correctly rounded 1/sqrt(x); the square root
// is its one Newton step rounded once. Float steps missed both by an ulp or two
// for these.
TEST(HvFastSqrt, ResultsAreTheStepsRoundedOnceToFloat)
{
    for (float x : {9.0f, 10.0f, 100.0f, 123.456f, 1e6f, 2.0f, 3.0f, 0.1f, 7.5e-30f, 3.3e37f}) {
        const float inv = static_cast<float>(1.0L / std::sqrt(static_cast<long double>(x)));
        EXPECT_EQ(Bits(HvFastInvSqrt(x)), Bits(inv)) << "inverse of " << x;
        EXPECT_EQ(Bits(HvFastInvSqrt(x)), Bits(InvSqrtSteps(x))) << "inverse of " << x;
        if (x >= 0x1p-46f) {
            EXPECT_EQ(Bits(HvFastSqrt(x)), Bits(SqrtStep(x))) << "sqrt of " << x;
        }
    }
    // Over the normal range the inverse is off the exact value by at most half
    // an ulp, a hair more only where the exact value lies nearer a tie between
    // two floats than the two steps' own error (about 1e-4 ulp).
    int offInverse = 0, offSqrt = 0, notRounded = 0;
    for (uint32_t b = 0x00800000u; b < 0x7F800000u; b += 97) {
        const float x = std::bit_cast<float>(b);
        const float got = HvFastInvSqrt(x);
        offInverse += Bits(got) != Bits(InvSqrtSteps(x));
        const long double exact = 1.0L / std::sqrt(static_cast<long double>(x));
        const long double ulp = std::nextafter(got, INFINITY) - got;
        notRounded += std::fabs(got - exact) > ulp * (0.5L + 1e-4L);
        if (x >= 0x1p-46f)
            offSqrt += Bits(HvFastSqrt(x)) != Bits(SqrtStep(x));
    }
    EXPECT_EQ(offInverse, 0);
    EXPECT_EQ(offSqrt, 0);
    EXPECT_EQ(notRounded, 0);
}

// The run form gives HvFastSqrt's bits for every input, the edge cases of
// either lane included, and for odd counts (the last one alone).
TEST(HvFastSqrt, ManyGivesTheSameBitsAsOneAtATime)
{
    std::vector<float> in = {0.0f, -0.0f, 1e-14f, 0x1p-46f, -4.0f, std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), 1.0f, 2.0f};
    uint32_t bits = 12345u;
    for (int i = 0; i < 20001; ++i) {
        bits = bits * 1664525u + 1013904223u;
        in.push_back(std::bit_cast<float>(bits));
    }
    for (size_t n : {in.size(), in.size() - 1, size_t(1), size_t(0)}) {
        std::vector<float> out(n, -1.0f);
        HvFastSqrtMany(in.data(), out.data(), int32_t(n));
        int off = 0;
        for (size_t i = 0; i < n; ++i) off += std::bit_cast<uint32_t>(out[i]) != std::bit_cast<uint32_t>(HvFastSqrt(in[i]));
        EXPECT_EQ(off, 0) << n;
    }
    // In place.
    std::vector<float> same = in;
    HvFastSqrtMany(same.data(), same.data(), int32_t(same.size()));
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(same[i]), std::bit_cast<uint32_t>(HvFastSqrt(in[i]))) << i;
}

TEST(HvMath, ConstantsHaveTheirFloatBits)
{
    const std::pair<float, uint32_t> rows[] = {
        {kHvPi, 0x40490FDB},     {kHvHalfTurn, 0x40490FDB}, {kHvHalfPi, 0x3FC90FDB},
        {kHvTwoPi, 0x40C90FDB},  {kHvSqrt2, 0x3FB504F3},    {kHvSqrt3, 0x3FDDB3D7},
        {kHvFloatEpsilon, 0x34000000},
    };
    for (const auto& [value, bits] : rows)
        EXPECT_EQ(std::bit_cast<uint32_t>(value), bits) << value;
    EXPECT_EQ(kHvEpsilon, 1e-6);
    EXPECT_EQ(kHvEpsilonSquared, 1e-6 * 1e-6);
}

} // namespace
