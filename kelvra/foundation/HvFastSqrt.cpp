#include "foundation/HvFastSqrt.h"

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

void HvFastSqrtMany(const float* x, float* out, int32_t n)
{
    int32_t i = 0;
#ifdef __SSE2__
    const __m128d three = _mm_set1_pd(3.0), half = _mm_set1_pd(0.5);
    for (; i + 2 <= n; i += 2) {
        const float a = x[i], b = x[i + 1];
        const auto guess = [](float v) {
            const uint32_t bits = std::bit_cast<uint32_t>(v);
            const uint32_t e = (((bits & 0x7F800000u) + 0x3F800000u) >> 1) & 0x7F800000u;
            return double(std::bit_cast<float>(e | HvSqrtTable[(bits >> 14) & 0x3FFu]));
        };
        const __m128d y0 = _mm_set_pd(guess(b), guess(a));
        const __m128d dx = _mm_set_pd(double(b), double(a));
        // (3.0 - y0 * y0 / x) * y0 * 0.5, as HvFastSqrt groups it.
        const __m128d r = _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(three, _mm_div_pd(_mm_mul_pd(y0, y0), dx)), y0), half);
        const __m128 f = _mm_cvtpd_ps(r);
        out[i] = a >= 0x1p-46f ? _mm_cvtss_f32(f) : 0.0f;
        out[i + 1] = b >= 0x1p-46f ? _mm_cvtss_f32(_mm_shuffle_ps(f, f, 1)) : 0.0f;
    }
#endif
    for (; i < n; ++i) out[i] = HvFastSqrt(x[i]);
}
