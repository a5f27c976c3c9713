// The 4:2:0 to BGRA converter: see YuvToRgb.h for the arithmetic.
#include "video/YuvToRgb.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define CORVANE_VIDEO_X86 1
#include <immintrin.h>
#endif

namespace video {
namespace {

// The multipliers in units of 1/4096 (see the header); k is the rounding
// half step less Y's offset (16 x 255/219), in units of 1/16.
struct Coefficients {
    uint16_t y;
    int16_t rv, gu, gv, bu, k;
};
// BT.601 scaled from studio range: 255/219 for Y, 255/224 for U and V.
constexpr Coefficients kLimited = {4769, 6537, 1605, 3330, 8263, 8 - 298};
constexpr Coefficients kFull = {4096, 5743, 1410, 2925, 7258, 8};

// The high half of a 16-bit product, as the vector multiplies take it.
inline int MulHigh(int a, int b) { return (a * b) >> 16; }

inline uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Pixels [from, width) of one row, one at a time: the other paths' tails and
// the whole row on processors without them.
void RowScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int from, int width,
               Coefficients c)
{
    for (int x = from; x < width; ++x) {
        int yy = MulHigh(y[x] << 8, c.y);
        int uu = (u[x >> 1] - 128) * 256, vv = (v[x >> 1] - 128) * 256;
        int r = yy + MulHigh(vv, c.rv) + c.k;
        int g = yy + c.k - MulHigh(uu, c.gu) - MulHigh(vv, c.gv);
        int b = yy + MulHigh(uu, c.bu) + c.k;
        // One store a pixel, B G R A in memory order.
        const uint8_t px[4] = {Clamp(b >> 4), Clamp(g >> 4), Clamp(r >> 4), 255};
        std::memcpy(out + size_t(x) * 4, px, 4);
    }
}

#if CORVANE_VIDEO_X86

// The SIMD paths take two rows at a time, the pair that shares a row of
// chroma samples, so that each chroma term is worked out once for 4 pixels.
struct RowPair {
    const uint8_t* y[2];
    uint8_t* out[2];
    int rows;  // 1 for the last row of an odd height
};

// 16 pixels a step; returns the first pixel left over.
int RowsSse2(const RowPair& pair, const uint8_t* u, const uint8_t* v, int width, const Coefficients& c)
{
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi8(char(0xFF)), sign = _mm_set1_epi8(char(0x80));
    const __m128i k = _mm_set1_epi16(c.k), cy = _mm_set1_epi16(int16_t(c.y)), crv = _mm_set1_epi16(c.rv),
                  cgu = _mm_set1_epi16(c.gu), cgv = _mm_set1_epi16(c.gv), cbu = _mm_set1_epi16(c.bu);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        // (U - 128) * 256 and (V - 128) * 256: the sample's top bit flipped,
        // in the high byte.
        __m128i uu = _mm_unpacklo_epi8(zero, _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)), sign));
        __m128i vv = _mm_unpacklo_epi8(zero, _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)), sign));
        // The chroma terms of 8 samples, then each doubled for its 2 pixels:
        // [channel B, G, R][pixels 0..7, 8..15].
        __m128i rc = _mm_add_epi16(_mm_mulhi_epi16(vv, crv), k);
        __m128i gc = _mm_sub_epi16(_mm_sub_epi16(k, _mm_mulhi_epi16(uu, cgu)), _mm_mulhi_epi16(vv, cgv));
        __m128i bc = _mm_add_epi16(_mm_mulhi_epi16(uu, cbu), k);
        const __m128i chroma[3][2] = {{_mm_unpacklo_epi16(bc, bc), _mm_unpackhi_epi16(bc, bc)},
                                      {_mm_unpacklo_epi16(gc, gc), _mm_unpackhi_epi16(gc, gc)},
                                      {_mm_unpacklo_epi16(rc, rc), _mm_unpackhi_epi16(rc, rc)}};
        for (int row = 0; row < pair.rows; ++row) {
            __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair.y[row] + x));
            __m128i yy[2] = {_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, y8), cy),
                             _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, y8), cy)};
            __m128i bgr[3];
            for (int ch = 0; ch < 3; ++ch)
                bgr[ch] = _mm_packus_epi16(_mm_srai_epi16(_mm_add_epi16(yy[0], chroma[ch][0]), 4),
                                           _mm_srai_epi16(_mm_add_epi16(yy[1], chroma[ch][1]), 4));
            __m128i bgLo = _mm_unpacklo_epi8(bgr[0], bgr[1]), bgHi = _mm_unpackhi_epi8(bgr[0], bgr[1]);
            __m128i raLo = _mm_unpacklo_epi8(bgr[2], alpha), raHi = _mm_unpackhi_epi8(bgr[2], alpha);
            auto* o = reinterpret_cast<__m128i*>(pair.out[row] + size_t(x) * 4);
            _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(bgLo, raLo));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLo, raLo));
            _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHi, raHi));
            _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHi, raHi));
        }
    }
    return x;
}

// 32 pixels a step; returns the first pixel left over. The 256-bit unpacks
// work within 128-bit halves: Y is taken as pixels 0-7, 16-23 | 8-15, 24-31,
// which the chroma samples 0-7 | 8-15 doubled in place match, and which the
// packs bring back to order; the last permutes order the interleaved pixels.
__attribute__((target("avx2"))) int RowsAvx2(const RowPair& pair, const uint8_t* u, const uint8_t* v, int width,
                                             const Coefficients& c)
{
    const __m256i zero = _mm256_setzero_si256(), alpha = _mm256_set1_epi8(char(0xFF));
    const __m128i sign = _mm_set1_epi8(char(0x80));
    const __m256i k = _mm256_set1_epi16(c.k), cy = _mm256_set1_epi16(int16_t(c.y)), crv = _mm256_set1_epi16(c.rv),
                  cgu = _mm256_set1_epi16(c.gu), cgv = _mm256_set1_epi16(c.gv), cbu = _mm256_set1_epi16(c.bu);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i uu = _mm256_slli_epi16(
            _mm256_cvtepi8_epi16(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2)), sign)), 8);
        __m256i vv = _mm256_slli_epi16(
            _mm256_cvtepi8_epi16(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2)), sign)), 8);
        __m256i rc = _mm256_add_epi16(_mm256_mulhi_epi16(vv, crv), k);
        __m256i gc = _mm256_sub_epi16(_mm256_sub_epi16(k, _mm256_mulhi_epi16(uu, cgu)), _mm256_mulhi_epi16(vv, cgv));
        __m256i bc = _mm256_add_epi16(_mm256_mulhi_epi16(uu, cbu), k);
        const __m256i chroma[3][2] = {{_mm256_unpacklo_epi16(bc, bc), _mm256_unpackhi_epi16(bc, bc)},
                                      {_mm256_unpacklo_epi16(gc, gc), _mm256_unpackhi_epi16(gc, gc)},
                                      {_mm256_unpacklo_epi16(rc, rc), _mm256_unpackhi_epi16(rc, rc)}};
        for (int row = 0; row < pair.rows; ++row) {
            __m256i y8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pair.y[row] + x));
            __m256i yy[2] = {_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, y8), cy),
                             _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, y8), cy)};
            __m256i bgr[3];  // pixels 0-15 | 16-31
            for (int ch = 0; ch < 3; ++ch)
                bgr[ch] = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(yy[0], chroma[ch][0]), 4),
                                              _mm256_srai_epi16(_mm256_add_epi16(yy[1], chroma[ch][1]), 4));
            __m256i bgLo = _mm256_unpacklo_epi8(bgr[0], bgr[1]), bgHi = _mm256_unpackhi_epi8(bgr[0], bgr[1]);
            __m256i raLo = _mm256_unpacklo_epi8(bgr[2], alpha), raHi = _mm256_unpackhi_epi8(bgr[2], alpha);
            // p0: pixels 0-3 | 16-19, p1: 4-7 | 20-23, p2: 8-11 | 24-27, p3: 12-15 | 28-31.
            __m256i p0 = _mm256_unpacklo_epi16(bgLo, raLo), p1 = _mm256_unpackhi_epi16(bgLo, raLo);
            __m256i p2 = _mm256_unpacklo_epi16(bgHi, raHi), p3 = _mm256_unpackhi_epi16(bgHi, raHi);
            auto* o = reinterpret_cast<__m256i*>(pair.out[row] + size_t(x) * 4);
            _mm256_storeu_si256(o + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
            _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
            _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
            _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
        }
    }
    return x;
}

#endif

}  // namespace

bool HasConvertPath(ConvertPath path)
{
#if CORVANE_VIDEO_X86
    if (path == ConvertPath::Avx2) return __builtin_cpu_supports("avx2");
    return true;  // SSE2 is part of x86-64
#else
    return path == ConvertPath::Scalar;
#endif
}

ConvertPath BestConvertPath()
{
    static const ConvertPath best = HasConvertPath(ConvertPath::Avx2)   ? ConvertPath::Avx2
                                    : HasConvertPath(ConvertPath::Sse2) ? ConvertPath::Sse2
                                                                        : ConvertPath::Scalar;
    return best;
}

void Yuv420ToBgra(const YuvPicture& picture, uint8_t* dst, ptrdiff_t dstStride, ConvertPath path)
{
    if (!HasConvertPath(path)) path = BestConvertPath();
    const Coefficients& c = picture.range == YuvRange::Full ? kFull : kLimited;
    for (int row = 0; row < picture.height; row += 2) {
        RowPair pair;
        pair.rows = std::min(2, picture.height - row);
        for (int i = 0; i < 2; ++i) {
            pair.y[i] = picture.planes[0] + picture.strides[0] * (row + i);
            pair.out[i] = dst + dstStride * (row + i);
        }
        const uint8_t* u = picture.planes[1] + picture.strides[1] * (row / 2);
        const uint8_t* v = picture.planes[2] + picture.strides[2] * (row / 2);
        int x = 0;
#if CORVANE_VIDEO_X86
        if (path == ConvertPath::Avx2) x = RowsAvx2(pair, u, v, picture.width, c);
        if (path != ConvertPath::Scalar) {
            RowPair rest = pair;
            for (int i = 0; i < 2; ++i) {
                rest.y[i] += x;
                rest.out[i] += size_t(x) * 4;
            }
            x += RowsSse2(rest, u + x / 2, v + x / 2, picture.width - x, c);
        }
#endif
        for (int i = 0; i < pair.rows; ++i) RowScalar(pair.y[i], u, v, pair.out[i], x, picture.width, c);
    }
}

}  // namespace video
