#include "video/YuvToRgb.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using video::ConvertPath;
using video::YuvRange;

enum class Pattern {
    Random,      // any sample inside the range
    Extremes,    // the range's ends: Y 16/235, U and V 16/240 (0/255 in full range)
    Distinct,    // every row and column of each plane its own values
    OutOfRange,  // limited-range samples below 16 and above 235/240
};

struct Shape {
    int width, height;
    int pad;  // bytes past each source row, and pixels past each destination row
};

// A 4:2:0 picture in planes of their own, each exactly as large as its rows
// (a read past the last row is the sanitizer's to see); padding bytes are
// filled with a value the picture never holds.
struct Planes {
    std::vector<uint8_t> p[3];
    int stride[3];
    int width, height;
    YuvRange range;

    video::YuvPicture Picture() const
    {
        video::YuvPicture pic;
        for (int i = 0; i < 3; ++i) {
            pic.planes[i] = p[i].data();
            pic.strides[i] = stride[i];
        }
        pic.width = width;
        pic.height = height;
        pic.range = range;
        return pic;
    }
    int Y(int x, int y) const { return p[0][size_t(y) * stride[0] + x]; }
    int U(int x, int y) const { return p[1][size_t(y / 2) * stride[1] + x / 2]; }
    int V(int x, int y) const { return p[2][size_t(y / 2) * stride[2] + x / 2]; }
};

Planes Make(const Shape& s, Pattern pattern, YuvRange range)
{
    Planes pl;
    pl.width = s.width;
    pl.height = s.height;
    pl.range = range;
    std::mt19937 random(uint32_t(s.width * 7919 + s.height));
    const bool full = range == YuvRange::Full;
    for (int i = 0; i < 3; ++i) {
        int w = i ? (s.width + 1) / 2 : s.width, h = i ? (s.height + 1) / 2 : s.height;
        int lo = full ? 0 : 16, hi = full ? 255 : i ? 240 : 235;
        pl.stride[i] = w + s.pad;
        pl.p[i].assign(size_t(pl.stride[i]) * h, 0x5A);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int v = 0;
                switch (pattern) {
                case Pattern::Random: v = std::uniform_int_distribution<int>(lo, hi)(random); break;
                case Pattern::Extremes: {
                    const int ends[5] = {lo, lo + 1, 128, hi - 1, hi};
                    v = ends[(x * 3 + y * 2 + i) % 5];
                    break;
                }
                case Pattern::Distinct: v = lo + (x * 37 + y * 101 + i * 53) % (hi - lo + 1); break;
                case Pattern::OutOfRange: {
                    int k = (x * 5 + y * 3 + i) % 32;
                    v = k < 16 ? k : 224 + k;  // 0..15, 240..255
                    if (i == 0 && v >= 240) v -= 4;  // 236..251 for Y
                    break;
                }
                }
                pl.p[i][size_t(y) * pl.stride[i] + x] = uint8_t(v);
            }
    }
    return pl;
}

// The exact BT.601 formula in doubles, rounded and clamped: B, G, R.
std::array<double, 3> Exact(const Planes& pl, int x, int y)
{
    const bool full = pl.range == YuvRange::Full;
    double ys = full ? 1.0 : 255.0 / 219.0, cs = full ? 1.0 : 255.0 / 224.0;
    double yy = (pl.Y(x, y) - (full ? 0 : 16)) * ys, u = (pl.U(x, y) - 128) * cs, v = (pl.V(x, y) - 128) * cs;
    auto clamp = [](double c) { return std::clamp(c, 0.0, 255.0); };
    return {clamp(yy + 1.772 * u), clamp(yy - 0.344136 * u - 0.714136 * v), clamp(yy + 1.402 * v)};
}

// A destination of height rows, each pad pixels wider than the picture,
// with a guard row above and below; all marked 0xCD.
struct Target {
    static constexpr uint8_t kMark = 0xCD;
    std::vector<uint8_t> bytes;
    ptrdiff_t pitch;
    int height;
    Target(const Shape& s) : bytes(size_t(s.width + s.pad) * 4 * size_t(s.height + 2), kMark), pitch((s.width + s.pad) * 4), height(s.height) {}
    uint8_t* Top() { return bytes.data() + pitch; }
    uint8_t* Bottom() { return bytes.data() + pitch * height; }  // the last picture row
    const uint8_t* Pixel(int x, int y) const { return bytes.data() + pitch * (y + 1) + x * 4; }
    // Every byte outside the picture still marked.
    bool MarginsKept(int width) const
    {
        for (size_t i = 0; i < bytes.size(); ++i) {
            ptrdiff_t row = ptrdiff_t(i) / pitch - 1, col = ptrdiff_t(i) % pitch;
            bool inside = row >= 0 && row < height && col < width * 4;
            if (!inside && bytes[i] != kMark) return false;
        }
        return true;
    }
};

std::vector<ConvertPath> Paths()
{
    std::vector<ConvertPath> out;
    for (ConvertPath p : {ConvertPath::Scalar, ConvertPath::Sse2, ConvertPath::Avx2})
        if (video::HasConvertPath(p)) out.push_back(p);
    return out;
}

const char* PathName(ConvertPath p) { return p == ConvertPath::Scalar ? "scalar" : p == ConvertPath::Sse2 ? "SSE2" : "AVX2"; }

// libswscale's BGRA of the picture, with each chroma sample given to its
// 2 x 2 pixels beforehand (4:4:4), so that its own choice of chroma filter
// does not enter; or of the 4:2:0 picture itself, its own upsampling.
std::vector<uint8_t> Swscale(const Planes& pl, bool replicateChroma)
{
    av_log_set_level(AV_LOG_ERROR);
    const int w = pl.width, h = pl.height;
    std::vector<uint8_t> u4(size_t(w) * h), v4(size_t(w) * h), out(size_t(w) * h * 4 + 64);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            u4[size_t(y) * w + x] = uint8_t(pl.U(x, y));
            v4[size_t(y) * w + x] = uint8_t(pl.V(x, y));
        }
    const bool full = pl.range == YuvRange::Full;
    AVPixelFormat in = replicateChroma ? (full ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUV444P)
                                       : (full ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P);
    SwsContext* sws = sws_getContext(w, h, in, w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const uint8_t* src[4] = {pl.p[0].data(), replicateChroma ? u4.data() : pl.p[1].data(),
                             replicateChroma ? v4.data() : pl.p[2].data(), nullptr};
    int srcStride[4] = {pl.stride[0], replicateChroma ? w : pl.stride[1], replicateChroma ? w : pl.stride[2], 0};
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {w * 4, 0, 0, 0};
    sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
    sws_freeContext(sws);
    return out;
}

using Case = std::tuple<Shape, Pattern, YuvRange>;

class YuvToRgbTable : public ::testing::TestWithParam<Case> {};

// Every path gives the scalar path's bytes exactly (one arithmetic); those
// are within 1 of the exact formula (the fixed point's floor errors stay
// under 0.25 of a step before rounding), alpha opaque, upright or bottom-up,
// and nothing written past a row's pixels.
TEST_P(YuvToRgbTable, PathsAgreeAndStayWithinOneOfTheFormula)
{
    const auto& [shape, pattern, range] = GetParam();
    Planes pl = Make(shape, pattern, range);
    Target scalar(shape);
    video::Yuv420ToBgra(pl.Picture(), scalar.Top(), scalar.pitch, ConvertPath::Scalar);
    ASSERT_TRUE(scalar.MarginsKept(shape.width));
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) {
            std::array<double, 3> exact = Exact(pl, x, y);
            const uint8_t* px = scalar.Pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                ASSERT_LE(std::abs(px[c] - exact[size_t(c)]), 1.0) << "pixel " << x << "," << y << " channel " << c;
            }
            ASSERT_EQ(px[3], 255);
        }
    for (ConvertPath path : Paths()) {
        Target upright(shape), bottomUp(shape);
        video::Yuv420ToBgra(pl.Picture(), upright.Top(), upright.pitch, path);
        video::Yuv420ToBgra(pl.Picture(), bottomUp.Bottom(), -bottomUp.pitch, path);
        EXPECT_TRUE(upright.bytes == scalar.bytes) << PathName(path);
        EXPECT_TRUE(bottomUp.MarginsKept(shape.width)) << PathName(path);
        for (int y = 0; y < shape.height; ++y)
            ASSERT_TRUE(std::equal(bottomUp.Pixel(0, shape.height - 1 - y), bottomUp.Pixel(shape.width, shape.height - 1 - y),
                                   scalar.Pixel(0, y)))
                << PathName(path) << " bottom-up row " << y;
    }
}

// Against libswscale given the same chroma at full resolution: within 1 per
// channel, as both round the same formula to the nearest step and can only
// part where the exact value lies within their fixed-point errors of half a
// step. Out-of-range samples are left out: libswscale's 4:4:4 path does not
// clamp them (it wraps), the scalar reference above covers them.
TEST_P(YuvToRgbTable, WithinOneOfLibswscale)
{
    const auto& [shape, pattern, range] = GetParam();
    if (pattern == Pattern::OutOfRange && range == YuvRange::Limited) return;
    Planes pl = Make(shape, pattern, range);
    Target ours(shape);
    video::Yuv420ToBgra(pl.Picture(), ours.Top(), ours.pitch);
    std::vector<uint8_t> theirs = Swscale(pl, true);
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_LE(std::abs(ours.Pixel(x, y)[c] - theirs[(size_t(y) * shape.width + x) * 4 + c]), 1)
                    << "pixel " << x << "," << y << " channel " << c;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    const auto& [shape, pattern, range] = info.param;
    const char* patterns[] = {"Random", "Extremes", "Distinct", "OutOfRange"};
    return std::to_string(shape.width) + "x" + std::to_string(shape.height) + "pad" + std::to_string(shape.pad) +
           patterns[int(pattern)] + (range == YuvRange::Full ? "Full" : "Limited");
}

// Widths around the 16- and 32-pixel steps and odd ones (a last pixel with a
// chroma sample of its own), odd heights (a last row alone on its chroma
// row), padded strides.
INSTANTIATE_TEST_SUITE_P(
    Pictures, YuvToRgbTable,
    ::testing::Combine(::testing::Values(Shape{1, 1, 0}, Shape{2, 2, 0}, Shape{3, 5, 3}, Shape{15, 3, 1},
                                         Shape{16, 2, 0}, Shape{17, 7, 5}, Shape{31, 4, 0}, Shape{32, 9, 16},
                                         Shape{33, 33, 0}, Shape{47, 11, 7}, Shape{63, 17, 0}, Shape{64, 48, 32},
                                         Shape{97, 3, 1}, Shape{640, 480, 0}),
                       ::testing::Values(Pattern::Random, Pattern::Extremes, Pattern::Distinct, Pattern::OutOfRange),
                       ::testing::Values(YuvRange::Limited, YuvRange::Full)),
    CaseName);

// The range's ends land on the output's: black, white and grey exactly.
TEST(YuvToRgb, RangeEndsAreBlackAndWhite)
{
    struct Row {
        YuvRange range;
        uint8_t y;
        uint8_t expected;
    };
    const Row rows[] = {{YuvRange::Limited, 16, 0},   {YuvRange::Limited, 235, 255}, {YuvRange::Limited, 126, 128},
                        {YuvRange::Limited, 0, 0},    {YuvRange::Limited, 255, 255}, {YuvRange::Full, 0, 0},
                        {YuvRange::Full, 255, 255}, {YuvRange::Full, 128, 128}};
    for (const Row& r : rows)
        for (ConvertPath path : Paths()) {
            // 40 pixels: the widest step and a tail.
            std::vector<uint8_t> y(80, r.y), c(20, 128), out(40 * 2 * 4);
            video::YuvPicture pic;
            pic.planes[0] = y.data();
            pic.planes[1] = pic.planes[2] = c.data();
            pic.strides[0] = 40;
            pic.strides[1] = pic.strides[2] = 20;
            pic.width = 40;
            pic.height = 2;
            pic.range = r.range;
            video::Yuv420ToBgra(pic, out.data(), 160, path);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], i % 4 == 3 ? 255 : r.expected) << PathName(path) << " Y " << int(r.y) << " byte " << i;
        }
}

// libswscale's own 4:2:0 converter, the one the graph used before, on even
// pictures: within 3. It is itself up to 2.97 from the exact formula
// (measured over the random picture), ours within 0.71, so 3 is the bound a
// correct pair can reach; a wrong coefficient or chroma sample shows as
// tens.
TEST(YuvToRgb, WithinThreeOfLibswscalesOwnConverter)
{
    for (Shape shape : {Shape{640, 480, 0}, Shape{64, 48, 16}})
        for (Pattern pattern : {Pattern::Random, Pattern::Extremes, Pattern::Distinct})
            for (YuvRange range : {YuvRange::Limited, YuvRange::Full}) {
                Planes pl = Make(shape, pattern, range);
                Target ours(shape);
                video::Yuv420ToBgra(pl.Picture(), ours.Top(), ours.pitch);
                std::vector<uint8_t> theirs = Swscale(pl, false);
                int worst = 0;
                for (int y = 0; y < shape.height; ++y)
                    for (int x = 0; x < shape.width; ++x)
                        for (int c = 0; c < 4; ++c)
                            worst = std::max(worst, std::abs(ours.Pixel(x, y)[c] -
                                                             theirs[(size_t(y) * shape.width + x) * 4 + c]));
                EXPECT_LE(worst, 3) << shape.width << "x" << shape.height << " pattern " << int(pattern);
            }
}

}  // namespace
