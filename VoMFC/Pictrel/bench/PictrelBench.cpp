// Picture speeds on a 1024 x 768 picture: resampled display, blending and
// JPEG decoding (against libjpeg-turbo's own decode of the same bytes into a
// plain buffer, the least any loader must spend).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Pictrel/Pictrel.h"
#include "jpeg/Jpeg.h"

namespace {

constexpr int kW = 1024, kH = 768;

std::vector<uint8_t> Photo()
{
    // Smooth gradients with some texture: compresses like a photograph, not like flat colour.
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
            p[0] = uint8_t(128 + 100 * std::sin(x * 0.01) + (x * y) % 17);
            p[1] = uint8_t(128 + 100 * std::cos(y * 0.013) + (x ^ y) % 13);
            p[2] = uint8_t((x + y) / 7);
        }
    return rgb;
}

Pictrel PhotoPicture()
{
    static const std::vector<uint8_t> file = [] {
        auto rgb = Photo();
        return jpeg::Encode(rgb.data(), kW, kH, 3, 85);
    }();
    Pictrel p;
    p.LoadJPGFromMemory(file.data(), file.size());
    return p;
}

void BM_DisplayResampled(benchmark::State& state)
{
    Pictrel p = PhotoPicture();
    MemoryCanvas canvas(1280, 1024);
    RECT dest{0, 0, LONG(state.range(0)), LONG(state.range(1))};
    for (auto _ : state) {
        p.Display(canvas, dest);
        benchmark::DoNotOptimize(canvas.Row(0)[0]);
    }
    state.SetLabel("1024x768 to " + std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
BENCHMARK(BM_DisplayResampled)->Args({800, 600})->Args({1280, 960})->Unit(benchmark::kMillisecond);

void BM_DisplayOneToOne(benchmark::State& state)
{
    Pictrel p = PhotoPicture();
    MemoryCanvas canvas(1280, 1024);
    for (auto _ : state) {
        p.Display(canvas, 10, 10);
        benchmark::DoNotOptimize(canvas.Row(10)[10]);
    }
}
BENCHMARK(BM_DisplayOneToOne)->Unit(benchmark::kMillisecond);

void BM_MergeImage(benchmark::State& state)
{
    Pictrel base = PhotoPicture();
    Pictrel over = PhotoPicture();
    over.Negative();
    for (auto _ : state) {
        base.MergeImage(over, 0, 0, 128);
        benchmark::DoNotOptimize(base.GetPixels());
    }
}
BENCHMARK(BM_MergeImage)->Unit(benchmark::kMillisecond);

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
    for (auto _ : state) benchmark::DoNotOptimize(p.LoadJPGFromMemory(file.data(), file.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["Mpixel/s"] = benchmark::Counter(double(kW) * kH * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JpegLoad)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeLibjpegOnly(benchmark::State& state)
{
    const auto& file = JpegFile();
    std::vector<uint8_t> out(size_t(kW) * kH * 3);
    std::string error;
    for (auto _ : state) {
        jpeg::Decode(
            file.data(), file.size(), [](const jpeg::ImageInfo&) { return true; },
            [&](int row, const uint8_t* s) { std::copy(s, s + kW * 3, out.begin() + size_t(row) * kW * 3); }, error);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["Mpixel/s"] = benchmark::Counter(double(kW) * kH * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JpegDecodeLibjpegOnly)->Unit(benchmark::kMillisecond);

} // namespace
