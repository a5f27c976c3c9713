// HvRandom: the game's pseudo-random generator.
//
// An additive generator over a ring of 55 words of 30 bits: each new word is the
// sum, modulo 2^30, of the word drawn just before it and the word drawn 32 draws
// earlier. There is no warm-up after seeding. The one global instance,
// g_HvRandom, is seeded from the monotonic tick count when static objects are
// built; code that needs a reproducible sequence saves GetSeed(), reseeds with a
// fixed value, draws, and reseeds with the saved value afterwards.
// The two trailing arguments of every call are ignored (callers pass 0).
// No lock: only the main thread draws.
#pragma once

#include <cstdint>

class HvRandom {
public:
    HvRandom();

    void Seed(uint32_t seed, uint32_t = 0, uint32_t = 0);
    uint32_t GetSeed() const { return seed_; }

    // Raw value 0 .. 2^30 - 1.
    uint32_t NextInt(uint32_t = 0, uint32_t = 0);
    // Raw value x 2^-30, in [0, 1]: raw values from 2^30 - 32 up round to 1.0f.
    float NextFloat(uint32_t = 0, uint32_t = 0);
    // NextFloat() x (hi - lo) + lo, with the bounds swapped when a > b.
    float RangeFloat(float a, float b, uint32_t = 0, uint32_t = 0);
    // In [lo, hi] (bounds swapped when a > b) for ranges up to 65537 values.
    int32_t RangeInt(int32_t a, int32_t b, uint32_t = 0, uint32_t = 0);
    // True when bit 29 of the next raw value is set.
    bool NextBool(uint32_t = 0, uint32_t = 0);

    static constexpr int kRingSize = 55;

private:
    uint32_t seed_ = 0;
    uint32_t ring_[kRingSize] = {};
    uint32_t index_ = 0;

    friend class HvRandomTestAccess;
};

extern HvRandom g_HvRandom;
