// Streamed music on the loopback device: how long HvMusic::Play takes on the
// main thread and how much audio passes before its first sample is heard
// (goals: 1 ms, 50 ms); and 60 s of two looping streams rendered at the pace
// of a sound card while the main thread stalls 50 ms twice a second, counting
// the frames that differ from the wave (goal: none).
#include <benchmark/benchmark.h>

#include "testsupport/TempFolder.h"

#include "testsupport/BenchSmoke.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsound/DSound.h"
#include "sound/device/HvMusic.h"
#include "sound/device/HvSoundMgrPC.h"

namespace {

constexpr DWORD kRate = 44100;

std::string WriteRamp(uint32_t frames)
{
    // In the run's TMPDIR, gone with the process.
    static const testsupport::TempFolder folder("corvane-bench-music");
    const std::string path = folder.path + "/ramp.wav";
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + frames * 2);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(kRate), u32(kRate * 2), u16(2), u16(16);
    out << "data";
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) u16(uint16_t(int16_t(1000 + int32_t(20000ll * i / frames))));
    return path;
}

void BM_StreamStart(benchmark::State& state)
{
    dsound::SetLoopback(true, kRate, 2);
    HvSoundMgrPC device;
    device.Setup(nullptr, 1);
    device.Initialize(false, false, false);
    const std::string path = WriteRamp(kRate);
    std::unique_ptr<HvMusic> music(device.CreateMusic());
    music->SetSound(0, path.c_str());
    double playSeconds = 0, firstFrames = 0;
    std::vector<float> out(2 * 64);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        music->Play(-1);
        playSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        DWORD frames = 0;
        for (bool heard = false; !heard && frames < kRate; frames += 64) {
            dsound::RenderLoopback(out.data(), 64);
            for (int k = 0; k < 64 && !heard; ++k)
                if (std::fabs(out[2 * size_t(k)]) > 1e-4f) {
                    heard = true;
                    frames += DWORD(k);
                }
        }
        firstFrames += frames;
        music->Release();
        music->SetSound(0, path.c_str());
    }
    const double n = double(state.iterations());
    state.counters["play_main_thread_us"] = playSeconds / n * 1e6;
    state.counters["first_sample_audio_ms"] = firstFrames / n / kRate * 1000;
    if (firstFrames / n >= kRate) state.SkipWithError("nothing was heard");
    music.reset();
    device.Shutdown();
    dsound::SetLoopback(false);
}
BENCHMARK(BM_StreamStart)->Unit(benchmark::kMicrosecond);

void BM_StreamsWithMainThreadStalls(benchmark::State& state)
{
    dsound::SetLoopback(true, kRate, 2);
    HvSoundMgrPC device;
    device.Setup(nullptr, 2);
    device.Initialize(false, false, false);
    const uint32_t rampFrames = kRate * 3 / 10;
    const std::string path = WriteRamp(rampFrames);
    std::unique_ptr<HvMusic> a(device.CreateMusic()), b(device.CreateMusic());
    a->SetSound(0, path.c_str());
    b->SetSound(1, path.c_str());
    const double seconds = double(state.range(0));
    double bad = 0;
    for (auto _ : state) {
        std::vector<float> rendered;
        rendered.reserve(size_t(2 * kRate * seconds));
        a->Play(-1);
        b->Play(-1);
        std::atomic<bool> done{false};
        // The sound card: 10 ms of audio every 10 ms.
        std::thread card([&] {
            std::vector<float> part(2 * kRate / 100);
            auto next = std::chrono::steady_clock::now();
            for (DWORD frames = 0; frames < DWORD(kRate * seconds); frames += kRate / 100) {
                dsound::RenderLoopback(part.data(), kRate / 100);
                rendered.insert(rendered.end(), part.begin(), part.end());
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
            done = true;
        });
        // The main thread: a frame every 16 ms, a 50-ms stall twice a second.
        for (int frame = 0; !done; ++frame) {
            device.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(frame % 30 == 0 ? 50 : 16));
        }
        card.join();
        // Two streams in phase: frame k is the ramp's sample (k - lag) times one gain.
        auto ramp = [&](size_t k) { return (1000 + 20000.0 * double(k % rampFrames) / rampFrames) / 32768; };
        double gain = 0, best = 1e18;
        size_t lag = 0;
        for (size_t l = 0; l < 64; ++l) {
            double num = 0, den = 0;
            for (size_t k = 4410; k < 8820; ++k) num += rendered[2 * k] * ramp(k - l), den += ramp(k - l) * ramp(k - l);
            const double g = num / den;
            double err = 0;
            for (size_t k = 4410; k < 8820; ++k) err += std::fabs(rendered[2 * k] - g * ramp(k - l));
            if (err < best) best = err, lag = l, gain = g;
        }
        // A stream that plays silence matches a gain of 0 everywhere: what was
        // heard must be the ramp at a gain near the streams' own.
        double peak = 0;
        for (size_t k = 4410; k < rendered.size() / 2; ++k) {
            peak = std::max(peak, double(std::fabs(rendered[2 * k])));
            if (std::fabs(rendered[2 * k] - gain * ramp(k - lag)) > 0.01) ++bad;
        }
        if (peak < 0.05 || gain < 0.1) {
            state.SkipWithError("the streams played silence");
            break;
        }
        a->Stop();
        b->Stop();
    }
    state.counters["underrun_frames"] = bad;
    a.reset();
    b.reset();
    device.Shutdown();
    dsound::SetLoopback(false);
}
// Sixty seconds; two in the smoke run (four stalls).
BENCHMARK(BM_StreamsWithMainThreadStalls)->Arg(testsupport::SmokeOr(60, 2))->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
