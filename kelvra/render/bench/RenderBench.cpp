// Pixel conversion and mip building of a 1024 x 1024 image (bytes of base
// image per second), and render-state set switching through the cache and
// the current record (ns per switch, device calls per switch); texture upload
// of a 512 x 512 32-bit surface through its staging texture to video memory
// on the recording device (bytes of texture per second). Each checks its
// work (the image's size, the 5-6-5 round trip, every mip level, device
// calls made, the textures created) and reports an error instead of a figure
// when it was not done.
#include "render/images/HvImage.h"
#include "render/surfaces/HvSurface.h"
#include "render/states/HvRenderStateSet.h"
#include "render/states/HvRenderStateSlots.h"

#include "../tests/RenderTestDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr uint32_t kSide = 1024;

std::vector<uint8_t> Noise(size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return v;
}

void Import(benchmark::State& state, void (HvImage::*import)(const uint8_t*, uint32_t, uint32_t, uint32_t),
            size_t pixelBytes)
{
    const auto source = Noise(size_t(kSide) * kSide * 4); // TGA pixels: alpha, blue, green, red
    HvImage image;
    for (auto _ : state) {
        (image.*import)(source.data(), 4, kSide, kSide);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    if (image.width != kSide || image.height != kSide || image.pixels.size() != size_t(kSide) * kSide * pixelBytes) {
        state.SkipWithError("the import did not make the whole image");
        return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

void BM_Import565(benchmark::State& state) { Import(state, &HvImage::Import565, 2); }
void BM_Import4444(benchmark::State& state) { Import(state, &HvImage::Import4444, 2); }
void BM_ImportARGB(benchmark::State& state) { Import(state, &HvImage::ImportARGB, 4); }

void BM_ExpandAndPack565(benchmark::State& state)
{
    const auto words = Noise(size_t(kSide) * kSide * 2);
    bool same = true;
    for (auto _ : state) {
        auto bytes = HvImage::ExpandRGB565(words.data(), kSide, kSide);
        auto back = HvImage::PackRGB565(bytes.data(), kSide, kSide);
        benchmark::DoNotOptimize(back.data());
        same = same && back == words; // expanding keeps every bit, packing takes them back
    }
    if (!same) {
        state.SkipWithError("packing the expanded pixels did not give the words back");
        return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(words.size()));
}

// The whole mip chain (10 levels) of a 1024 x 1024 image of one format.
void BM_GenerateMips(benchmark::State& state)
{
    HvImage image;
    const int format = int(state.range(0));
    if (format >= 5) {
        image.indexed = 1;
        image.indexBits = 8;
        image.SetFormat(8, 8, 8, 8);
    } else {
        const uint32_t bits[5][4] = {{5, 6, 5, 0}, {5, 5, 5, 1}, {4, 4, 4, 4}, {8, 8, 8, 0}, {8, 8, 8, 8}};
        image.SetFormat(bits[format][0], bits[format][1], bits[format][2], bits[format][3]);
    }
    image.width = image.height = kSide;
    image.AllocateBuffers();
    image.pixels = Noise(image.pixels.size());
    if (image.indexed) image.palette = Noise(image.palette.size());
    image.properties.flags[2] = 1;
    image.properties.mipCount = 10;
    for (auto _ : state) {
        image.GenerateMipLevels();
        benchmark::DoNotOptimize(image.mipLevels.data());
    }
    bool levels = !image.mipLevels.empty();
    for (const auto& level : image.mipLevels) levels = levels && !level.empty();
    if (!levels) {
        state.SkipWithError("the mip chain was not built");
        return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.pixels.size()));
    state.SetLabel(format == 0 ? "5-6-5" : format == 1 ? "1-5-5-5" : format == 2 ? "4-4-4-4" : format == 3 ? "8-8-8"
                   : format == 4 ? "8-8-8-8" : "8-bit indexed");
}

// Two model nodes with six states each, four of which differ: every switch
// pushes one set, resolves, applies and pops, as drawing a node does.
// drain answers the device calls made since it was last asked.
template <class Device>
void Switching(benchmark::State& state, Device& device, uint64_t (*drain)(Device&))
{
    HvSurface& rock = rendertest::NewSurface("rock");
    HvSurface& grass = rendertest::NewSurface("grass");
    HvRenderStateSet a, b;
    a.AddState(device.GetState0(0, 2, 3));
    a.AddState(device.GetState11(1, 3, 1, 0, 0));
    a.AddState(device.GetState9(&rock, 0, 0, 2));
    a.AddState(device.GetState6(2));
    a.AddState(device.GetState1(0, 4, 128));
    a.AddState(device.GetState10(0, HvColor::White, 1));
    b.AddState(device.GetState0(1, 2, 3));
    b.AddState(device.GetState11(1, 3, 1, 0, 0));
    b.AddState(device.GetState9(&grass, 0, 0, 2));
    b.AddState(device.GetState6(0));
    b.AddState(device.GetState1(1, 6, 0));
    b.AddState(device.GetState10(0, HvColor::White, 1));
    HvRenderStateSlots::Current().ResetAndApplyAll();
    drain(device);
    HvRenderStateSet* sets[2] = {&a, &b};
    uint64_t n = 0, calls = 0;
    for (auto _ : state) {
        HvRenderStateSet& set = *sets[n++ & 1];
        set.Push();
        set.Resolve();
        set.Pop();
        set.Apply();
        if ((n & 1023) == 0) calls += drain(device);
    }
    calls += drain(device);
    if (calls == 0) state.SkipWithError("the switches reached no device call");
    state.counters["device calls per switch"] = benchmark::Counter(double(calls) / double(state.iterations()));
    a.Clear();
    b.Clear();
}

void BM_StateSwitchCounting(benchmark::State& state)
{
    rendertest::CountingDevice device;
    Switching<rendertest::CountingDevice>(state, device, [](rendertest::CountingDevice& d) {
        const uint64_t made = d.calls;
        d.calls = 0;
        return made;
    });
}

// The same through the Direct3D 8 back ends down to the recording device;
// the count is of IDirect3DDevice8 calls plus the texture-stage setters
// (which have no back end yet), and the time includes the recording.
void BM_StateSwitchDirect3D8(benchmark::State& state)
{
    rendertest::TestDevice device;
    Switching<rendertest::TestDevice>(state, device, [](rendertest::TestDevice& d) {
        const uint64_t made = d.Log().Size() + d.stageCalls.size();
        d.Log().Clear();
        d.stageCalls.clear();
        return made;
    });
}

} // namespace

BENCHMARK(BM_Import565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import4444)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportARGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandAndPack565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateMips)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateSwitchCounting);
BENCHMARK(BM_StateSwitchDirect3D8);

namespace {

void BM_TextureUpload(benchmark::State& state)
{
    rendertest::TestDevice device;
    HvSurface::ProbeFormats(device.d3d, device.device, &device.caps);
    constexpr uint32_t side = 512;
    HvImage source;
    source.SetFormat(8, 8, 8, 8);
    source.width = source.height = side;
    source.AllocateBuffers();
    source.pixels = Noise(source.pixels.size());
    bool made = true;
    for (auto _ : state) {
        HvSurface surface;
        surface.format = 1, surface.width = surface.height = side;
        surface.images[0] = source;
        made = surface.CreateStagingTexture() && made;
        made = surface.CreateVideoTexture() && made;
        surface.FillTexture();
        surface.UploadToVideo();
        made = made && surface.videoTexture != nullptr;
        surface.ReleaseVideoTexture();
        surface.ReleaseStagingTexture();
    }
    if (!made) state.SkipWithError("a texture was not created");
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
    HvSurface::ProbeFormats(nullptr, nullptr, nullptr);
}

} // namespace

BENCHMARK(BM_TextureUpload)->Unit(benchmark::kMillisecond);
