#include "foundation/HvFastSqrt.h"

#include <cmath>

namespace {

// Newton's method in double precision, usable in constant expressions; the
// table entries keep only ten mantissa bits of the float result, so this
// agrees with the library square root (the tests compare every entry).
constexpr double ConstSqrt(double v)
{
    double s = v > 1.0 ? v : 1.0;
    for (int i = 0; i < 64; ++i) {
        const double n = 0.5 * (s + v / s);
        if (n == s)
            break;
        s = n;
    }
    return s;
}

// f for index i: bits 0x3F000000 | (i << 14), so [0.5, 1) for i < 512 and
// [1, 2) above, the index's top bit landing in the exponent's lowest bit.
constexpr double TableArgument(uint32_t i)
{
    return static_cast<double>(std::bit_cast<float>(0x3F000000u | (i << 14)));
}

template <class Sqrt>
constexpr std::array<uint32_t, 1024> MakeInvTable(Sqrt sq)
{
    std::array<uint32_t, 1024> t{};
    for (uint32_t i = 0; i < 1024; ++i) {
        const float r = static_cast<float>(1.0 / sq(TableArgument(i)));
        // 1.0 (index 512) would give an empty mantissa and a guess of 0.5;
        // the all-ones entry makes it 0.99951171875 instead.
        t[i] = r == 1.0f ? 0x7FE000u : (std::bit_cast<uint32_t>(r) & 0x7FE000u);
    }
    return t;
}

template <class Sqrt>
constexpr std::array<uint32_t, 1024> MakeSqrtTable(Sqrt sq)
{
    std::array<uint32_t, 1024> t{};
    for (uint32_t i = 0; i < 1024; ++i) {
        const float s = static_cast<float>(sq(TableArgument(i)));
        t[i] = s == 1.0f ? 0u : (std::bit_cast<uint32_t>(s) & 0x7FE000u);
    }
    return t;
}

constexpr auto kConstSqrt = [](double v) { return ConstSqrt(v); };

bool g_tablesBuilt = false;

} // namespace

constinit std::array<uint32_t, 1024> HvInvSqrtTable = MakeInvTable(kConstSqrt);
constinit std::array<uint32_t, 1024> HvSqrtTable = MakeSqrtTable(kConstSqrt);

void HvBuildSqrtTables()
{
    if (g_tablesBuilt)
        return;
    const auto librarySqrt = [](double v) { return std::sqrt(v); };
    HvInvSqrtTable = MakeInvTable(librarySqrt);
    HvSqrtTable = MakeSqrtTable(librarySqrt);
    g_tablesBuilt = true;
}
