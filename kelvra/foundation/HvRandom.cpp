#include "foundation/HvRandom.h"

#include "time/Time.h"

HvRandom g_HvRandom;

HvRandom::HvRandom()
{
    Seed(GetTickCount());
}

void HvRandom::Seed(uint32_t seed, uint32_t, uint32_t)
{
    seed_ = seed;
    ring_[0] = seed;
    for (int i = 0; i < kRingSize - 1; ++i) {
        // 31 x + 1 in two 15-bit halves, as the stored sequences were made.
        const uint32_t x = ring_[i];
        ring_[i + 1] = (((((x >> 15) * 31) & 0x7FFF) << 15) + (x & 0x7FFF) * 31 + 1) & 0x3FFFFFFF;
    }
    index_ = kRingSize - 1;
}

uint32_t HvRandom::NextInt(uint32_t, uint32_t)
{
    index_ = (index_ + 1) % kRingSize;
    // The word before this one and the word 32 draws back (23 = 55 - 32).
    ring_[index_] = (ring_[(index_ + 54) % kRingSize] + ring_[(index_ + 23) % kRingSize]) & 0x3FFFFFFF;
    return ring_[index_];
}

float HvRandom::NextFloat(uint32_t, uint32_t)
{
    // Exact in double, then rounded once to float.
    return static_cast<float>(static_cast<double>(NextInt()) * (1.0 / 1073741824.0));
}

float HvRandom::RangeFloat(float a, float b, uint32_t, uint32_t)
{
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    return NextFloat() * (hi - lo) + lo;
}

int32_t HvRandom::RangeInt(int32_t a, int32_t b, uint32_t, uint32_t)
{
    const int32_t lo = a < b ? a : b;
    const int32_t hi = a < b ? b : a;
    const int32_t v = static_cast<int32_t>(NextInt());
    // 32-bit arithmetic as the stored game logic expects; unsigned steps so
    // that a range too wide for it wraps instead of overflowing.
    const uint32_t span = uint32_t(hi) - uint32_t(lo) + 1u;
    const int32_t scaled = static_cast<int32_t>(uint32_t(v / 32768) * span);
    return static_cast<int32_t>(uint32_t(scaled / 32768) + uint32_t(lo));
}

bool HvRandom::NextBool(uint32_t, uint32_t)
{
    const int32_t v = static_cast<int32_t>(NextInt());
    return ((v / 32768) * 2) / 32768 != 0;
}
