/*
 * Pins down the generator behind HvRandom bit by bit, both from its seed and from chosen raw
 * draws. HvRandomTestAccess reaches into the ring and index, so a test can compare the seeded
 * words with ReferenceRing, or let ForceNextRaw plant the next draw and then check how the float,
 * integer range and bool calls convert it. Planting overwrites ring words, so a test that wants
 * the natural sequence again must seed anew.
 */
#include "foundation/HvRandom.h"

#include "time/Time.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

class HvRandomTestAccess {
public:
    static uint32_t* Ring(HvRandom& r) { return r.ring_; }
    static uint32_t& Index(HvRandom& r) { return r.index_; }
};

namespace {

constexpr uint32_t kMask = 0x3FFFFFFF;

// The ring as seeding must leave it, from the plain recurrence in 64 bits.
std::vector<uint64_t> ReferenceRing(uint32_t seed)
{
    std::vector<uint64_t> ring{seed};
    // 64 bits keep 31 * seed + 1 exact even for 0xFFFFFFFF. The first word stays unreduced, while
    // each later one is below 2^30.
    for (int i = 1; i < 55; ++i) ring.push_back((31 * ring.back() + 1) % (uint64_t(1) << 30));
    return ring;
}

// Makes the next raw draw equal value.
void ForceNextRaw(HvRandom& r, uint32_t value)
{
    uint32_t* ring = HvRandomTestAccess::Ring(r);
    const uint32_t next = (HvRandomTestAccess::Index(r) + 1) % 55;
    // A draw is the sum of these two words under kMask, so value + 0 comes back unchanged as long
    // as value is at most kMask. Right after seeding the index is 54, next is 0, and words 54 and
    // 23 are set.
    ring[(next + 54) % 55] = value;
    ring[(next + 23) % 55] = 0;
}

} // namespace

TEST(HvRandom, SeedingFillsTheRingWithoutWarmUp)
{
    HvRandom r;
    r.Seed(0);
    uint32_t* ring = HvRandomTestAccess::Ring(r);
    EXPECT_EQ(ring[0], 0u);
    EXPECT_EQ(ring[1], 1u);
    EXPECT_EQ(ring[2], 32u);
    EXPECT_EQ(ring[3], 993u);
    EXPECT_EQ(HvRandomTestAccess::Index(r), 54u);
    const uint32_t expectedFirst = (ring[54] + ring[23]) & kMask;
    EXPECT_EQ(r.NextInt(), expectedFirst);

    for (uint32_t seed : {0u, 1u, 12345u, 0x3FFFFFFFu, 0xFFFFFFFFu}) {
        r.Seed(seed);
        EXPECT_EQ(r.GetSeed(), seed);
        const std::vector<uint64_t> expected = ReferenceRing(seed);
        EXPECT_EQ(ring[0], seed); // all 32 bits kept
        for (int i = 1; i < 55; ++i) EXPECT_EQ(ring[i], expected[i]) << "seed " << seed << " word " << i;
    }
}

TEST(HvRandom, EachDrawIsThePreviousPlusTheOne32DrawsBack)
{
    HvRandom r;
    r.Seed(987654321);
    // The sequence: the ring's 55 words, then each new word from the last one
    // and the one 32 places before it (the unmasked seed is never used).
    std::vector<uint64_t> seq = ReferenceRing(987654321);
    for (int n = 0; n < 2000; ++n) {
        const size_t k = seq.size();
        const uint64_t next = (seq[k - 1] + seq[k - 32]) & kMask;
        seq.push_back(next);
        ASSERT_EQ(r.NextInt(), next) << "draw " << n;
    }
}

TEST(HvRandom, ReseedingRestartsTheSequence)
{
    HvRandom a, b;
    a.Seed(42);
    b.Seed(42);
    std::vector<uint32_t> first;
    for (int i = 0; i < 100; ++i) {
        first.push_back(a.NextInt());
        EXPECT_EQ(first.back(), b.NextInt());
    }
    // The 100 draws have overwritten ring[0], so GetSeed must return a seed kept apart from the
    // ring.
    a.Seed(a.GetSeed());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.NextInt(), first[i]);
}

TEST(HvRandom, FloatsAreTheRawValueTimesTwoToTheMinus30)
{
    HvRandom r;
    r.Seed(7);
    struct Case {
        uint32_t raw;
        float expected;
    };
    // Floats just below 2^30 are 64 apart. 2^30 - 33 rounds down to 2^30 - 64 and gives
    // 0.99999994, while 2^30 - 32 is a tie that goes to the even neighbour 2^30, so 1.0 is a
    // possible result.
    const Case cases[] = {
        {0, 0.0f},
        {1, 9.313226e-10f},
        {1u << 29, 0.5f},
        {(1u << 30) - 33, 0.99999994f},
        {(1u << 30) - 32, 1.0f},
        {kMask, 1.0f},
    };
    for (const Case& c : cases) {
        ForceNextRaw(r, c.raw);
        EXPECT_EQ(r.NextFloat(), c.expected) << c.raw;
    }
    r.Seed(7);
    for (int i = 0; i < 10000; ++i) {
        const float f = r.NextFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(HvRandom, RangesSwapTheirBounds)
{
    HvRandom a, b;
    a.Seed(3);
    b.Seed(3);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(a.RangeInt(5, 2), b.RangeInt(2, 5));
    for (int i = 0; i < 200; ++i) EXPECT_EQ(a.RangeFloat(1.0f, 0.0f), b.RangeFloat(0.0f, 1.0f));

    struct Case {
        int32_t lo, hi;
    };
    const Case cases[] = {{0, 1}, {2, 5}, {3, 3}, {-10, 10}, {-5, -1}, {0, 65536}};
    for (const Case& c : cases) {
        std::set<int32_t> seen;
        for (int i = 0; i < 20000; ++i) {
            const int32_t v = a.RangeInt(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen.insert(v);
        }
        if (c.hi - c.lo < 32) {
            EXPECT_EQ(seen.size(), size_t(c.hi - c.lo + 1)) << c.lo << ".." << c.hi;
        }
    }
    for (int i = 0; i < 1000; ++i) {
        const float f = a.RangeFloat(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
    }
}

TEST(HvRandom, IntegerRangeAndBoolUseTheTop15Bits)
{
    HvRandom r;
    r.Seed(11);
    struct Case {
        uint32_t raw;
        int32_t range0to9;
        bool flag;
    };
    // The expected values fit raw >> 15 scaled by the 10 possible results: 2^29 - 1 gives 16383 *
    // 10 >> 15 = 4 and 2^29 gives 16384 * 10 >> 15 = 5. The bool flips at the same point.
    const Case cases[] = {
        {0, 0, false},
        {32767, 0, false},
        {(1u << 29) - 1, 4, false},
        {1u << 29, 5, true},
        {kMask, 9, true},
    };
    for (const Case& c : cases) {
        ForceNextRaw(r, c.raw);
        EXPECT_EQ(r.RangeInt(0, 9), c.range0to9) << c.raw;
        ForceNextRaw(r, c.raw);
        EXPECT_EQ(r.NextBool(), c.flag) << c.raw;
    }
}

// The DWORD cast keeps the tick difference unsigned, so it stays right when the counter wraps past
// zero.
TEST(HvRandom, TheGlobalInstanceIsSeededFromTheTickCount)
{
    // Seeded while static objects were built, a moment before this test.
    EXPECT_LT(DWORD(GetTickCount() - g_HvRandom.GetSeed()), 3600u * 1000u);
    EXPECT_LE(g_HvRandom.NextInt(), kMask);
}
