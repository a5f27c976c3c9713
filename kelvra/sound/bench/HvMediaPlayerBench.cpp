// The video player on the main thread: the processor time one Update takes
// while the 640 x 480 intro plays into a recording-device texture, its sound
// mixed by a thread at the pace of a sound card through the loopback device
// (goal: at most 1 ms; the wait for the frame event is not counted, it is
// time the thread sleeps). The run checks that the video played to its end.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "d3d8/RecordingDevice.h"
#include "render/surfaces/HvSurface.h"
#include "sound/video/HvMediaPlayerPC.h"
#include "video/DShow.h"

namespace {

double ThreadMicros()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void BM_UpdateMainThreadTime(benchmark::State& state)
{
    SetVideoSoundDevice("loopback");
    IDirect3D8* d3d = CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
    D3DPRESENT_PARAMETERS params;
    IDirect3DDevice8* device = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device);
    IDirect3DTexture8* texture = nullptr;
    device->CreateTexture(1024, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &texture);
    HvSurface surface;
    surface.width = 1024;
    surface.height = 512;
    surface.format = 1;
    surface.stagingTexture = texture;
    const std::string intro = std::string(CORVANE_VIDEO_BENCH_DATA) + "/shell/intro.avi";
    double total = 0, worst = 0;
    int64_t updates = 0;
    for (auto _ : state) {
        HvMediaPlayerPC player;
        if (!player.Open(intro.c_str(), &surface)) {
            state.SkipWithError("the intro did not open");
            break;
        }
        std::atomic<bool> done{false};
        std::thread mixer([&] {
            std::vector<int16_t> mix(2 * 441);
            auto next = std::chrono::steady_clock::now();
            while (!done) {
                VideoLoopbackRender(mix.data(), 441);
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
        for (;;) {
            double before = ThreadMicros();
            bool playing = player.Update();
            double spent = ThreadMicros() - before;
            total += spent;
            worst = std::max(worst, spent);
            ++updates;
            if (!playing) break;
        }
        done = true;
        mixer.join();
        if (player.State() != 1) state.SkipWithError("the intro did not play to its end");
        player.Close();
    }
    state.counters["us/update"] = updates ? total / double(updates) : 0;
    state.counters["worst us"] = worst;
    state.counters["updates"] = double(updates);
    surface.stagingTexture = nullptr;
    texture->Release();
    device->Release();
    d3d->Release();
    SetVideoSoundDevice("");
}

BENCHMARK(BM_UpdateMainThreadTime)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
