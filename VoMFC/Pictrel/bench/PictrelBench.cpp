// Picture speeds on a 1024 x 768 picture: resampled display, blending and
// JPEG decoding (against libjpeg-turbo's own decode of the same bytes into a
// plain buffer, the least any loader must spend).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Pictrel/Pictrel.h"
#include "jpeg/Jpeg.h"

namespace {

constexpr int kW = 1024, kH = 768;

// Three bytes per pixel, row after row without padding. The content depends only on the
// coordinates, so each run measures the same picture.
std::vector<uint8_t> Photo()
{
    // Smooth gradients with some texture: compresses like a photograph, not like flat colour.
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
            // The wave spans 28 to 228 and the texture adds at most 16, so the value stays within
            // a byte.
            p[0] = uint8_t(128 + 100 * std::sin(x * 0.01) + (x * y) % 17);
            p[1] = uint8_t(128 + 100 * std::cos(y * 0.013) + (x ^ y) % 13);
            // The far corner gives (1023 + 767) / 7 = 255, the largest value a byte holds; a
            // smaller divisor or a larger picture would wrap.
            p[2] = uint8_t((x + y) / 7);
        }
    return rgb;
}

Pictrel PhotoPicture()
{
    // Encoded once, on the first call; each call then decodes its own picture, which the caller
    // may change freely.
    static const std::vector<uint8_t> file = [] {
        auto rgb = Photo();
        return jpeg::Encode(rgb.data(), kW, kH, 3, 85);
    }();
    Pictrel p;
    p.LoadJPGFromMemory(file.data(), file.size());
    return p;
}

// The rectangle holds a picture: more than one colour (the canvas starts as one).
bool Painted(const MemoryCanvas& canvas, int left, int top, int right, int bottom)
{
    const uint32_t first = canvas.At(left, top);
    // Testing every seventh pixel both ways reads about one in 49, enough to notice a picture.
    for (int y = top; y < bottom; y += 7)
        for (int x = left; x < right; x += 7)
            if (canvas.At(x, y) != first) return true;
    return false;
}

void BM_DisplayResampled(benchmark::State& state)
{
    Pictrel p = PhotoPicture();
    // Holds the largest destination, 1280 x 960, whole, so clipping does not shorten the work.
    MemoryCanvas canvas(1280, 1024);
    RECT dest{0, 0, LONG(state.range(0)), LONG(state.range(1))};
    for (auto _ : state) {
        p.Display(canvas, dest);
        // Using a drawn pixel keeps the compiler from dropping the drawing as unused.
        benchmark::DoNotOptimize(canvas.Row(0)[0]);
    }
    // Checked after the loop, outside the timing; a display that did nothing would otherwise pass
    // for a very fast one.
    if (!Painted(canvas, 0, 0, int(dest.right), int(dest.bottom))) state.SkipWithError("nothing was drawn");
    state.SetLabel("1024x768 to " + std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
// One size shrinks the picture to 0.78 and the other enlarges it 1.25 times, both keeping its 4:3
// shape.
BENCHMARK(BM_DisplayResampled)->Args({800, 600})->Args({1280, 960})->Unit(benchmark::kMillisecond);

void BM_DisplayOneToOne(benchmark::State& state)
{
    Pictrel p = PhotoPicture();
    MemoryCanvas canvas(1280, 1024);
    for (auto _ : state) {
        // The picture ends at 1034 x 778, still inside the canvas, so all of it is copied.
        p.Display(canvas, 10, 10);
        benchmark::DoNotOptimize(canvas.Row(10)[10]);
    }
    if (!Painted(canvas, 10, 10, 10 + kW, 10 + kH)) state.SkipWithError("nothing was drawn");
}
BENCHMARK(BM_DisplayOneToOne)->Unit(benchmark::kMillisecond);

void BM_MergeImage(benchmark::State& state)
{
    Pictrel base = PhotoPicture();
    Pictrel over = PhotoPicture();
    over.Negative();
    for (auto _ : state) {
        // base is not reset between iterations: each merge works on the result of the one before.
        base.MergeImage(over, 0, 0, 128);
        benchmark::DoNotOptimize(base.GetPixels());
    }
    // Half the negative over the picture: no longer the picture.
    const Pictrel original = PhotoPicture();
    // The null test comes first because std::equal would read through the pointer.
    if (!base.GetPixels() || std::equal(base.GetPixels(), base.GetPixels() + size_t(kW) * kH, original.GetPixels()))
        state.SkipWithError("the merge changed nothing");
}
BENCHMARK(BM_MergeImage)->Unit(benchmark::kMillisecond);

// Both JPEG benchmarks take these bytes, which makes their figures comparable. They call this
// before their timed loops, so encoding is not measured.
const std::vector<uint8_t>& JpegFile()
{
    static const std::vector<uint8_t> file = [] {
        auto rgb = Photo();
        return jpeg::Encode(rgb.data(), kW, kH, 3, 85);
    }();
    return file;
}

void BM_JpegLoad(benchmark::State& state)
{
    const auto& file = JpegFile();
    Pictrel p;
    bool loaded = true;
    for (auto _ : state) {
        const bool ok = p.LoadJPGFromMemory(file.data(), file.size()) == Pictrel::kLoadOk;
        benchmark::DoNotOptimize(ok);
        // One failed load is remembered to the end, even if later ones succeed.
        loaded = loaded && ok;
    }
    if (!loaded || p.GetWidth() != kW || p.GetHeight() != kH) state.SkipWithError("the picture did not load");
    // Counts the compressed bytes; the counter below counts decoded pixels, about 0.79 million per
    // iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["Mpixel/s"] = benchmark::Counter(double(kW) * kH * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JpegLoad)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeLibjpegOnly(benchmark::State& state)
{
    const auto& file = JpegFile();
    // Allocated once, before the timing, so the loop spends nothing on memory for the result.
    std::vector<uint8_t> out(size_t(kW) * kH * 3);
    std::string error;
    bool decoded = true;
    int rows = 0;
    for (auto _ : state) {
        // Starts again each time, so after the loop it holds the rows of the last decode alone.
        rows = 0;
        // Decode stands left of the &&, so it still runs after an earlier failure and the loop
        // keeps measuring real work.
        decoded = jpeg::Decode(
                      file.data(), file.size(), [](const jpeg::ImageInfo&) { return true; },
                      [&](int row, const uint8_t* s) {
                          // Copies exactly kW pixels to the row's own place, which relies on the
                          // file having been encoded at kW x kH.
                          std::copy(s, s + kW * 3, out.begin() + size_t(row) * kW * 3);
                          ++rows;
                      },
                      error) &&
                  decoded;
        benchmark::DoNotOptimize(out.data());
    }
    if (!decoded || rows != kH) state.SkipWithError(("the picture did not decode: " + error).c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["Mpixel/s"] = benchmark::Counter(double(kW) * kH * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JpegDecodeLibjpegOnly)->Unit(benchmark::kMillisecond);

} // namespace
