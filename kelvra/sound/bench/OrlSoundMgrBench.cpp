// The game sound manager's frame on the loopback device: Update with 100 held,
// 40 one-shot and 10 voice sounds that all move every frame (goal: 0.25 ms a
// frame), beside the same moves and volumes set on as many device effects
// directly (goal: the manager within twice that). The loopback device plays
// 31 voices at a time; the other sounds are moved all the same.
#include <benchmark/benchmark.h>

#include "testsupport/TempFolder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dsound/DSound.h"
#include "framework/HvClock.h"
#include "sound/OrlSoundMgr.h"
#include "sound/device/HvSndEffect.h"
#include "sound/device/HvSoundMgrPC.h"

namespace {

constexpr DWORD kRate = 44100;
constexpr int kHeld = 100, kOneShots = 40, kVoices = 10, kAll = kHeld + kOneShots + kVoices;

std::string WriteTone()
{
    // In the run's TMPDIR, gone with the process.
    static const testsupport::TempFolder folder("corvane-bench-sound-mgr");
    const std::string path = folder.path + "/tone.wav";
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t frames = kRate / 2;
    out << "RIFF";
    u32(36 + frames * 2);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(kRate), u32(kRate * 2), u16(2), u16(16);
    out << "data";
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) u16(uint16_t(int16_t((i % 100) * 200 - 10000)));
    return path;
}

// Where sound i is in frame f: each on its own circle, a unit further on.
HvVector3 Place(int i, int64_t f)
{
    const float a = 0.1f * float(f % 628) + float(i);
    const float r = 5.0f + float(i % 20);
    return HvVector3(r * std::cos(a), r * std::sin(a), 1.0f);
}

void BM_SoundMgrUpdate(benchmark::State& state)
{
    dsound::SetLoopback(true, kRate, 2);
    HvSoundMgrPC device;
    device.Setup(nullptr, 2);
    HvClock* clock = HvClock::GetInstance();
    clock->frameTime = 1.0f / 60.0f;
    OrlSoundMgr* sounds = OrlSoundMgr::GetInstance();
    sounds->SetDevice(&device);
    sounds->OpenDevice();
    const std::string wave = WriteTone();
    SoundVolEntry entry;
    sounds->AddSoundEntry(wave.c_str(), entry);
    sounds->SetListenerPosition(HvVector3(0.0f, 0.0f, 0.0f));
    std::vector<OrlSoundEffect*> all;
    for (int i = 0; i < kAll; ++i) {
        OrlSoundEffect* s = i < kHeld ? sounds->CreateHeldSound(true) : sounds->CreateSound(true);
        if (i >= kHeld + kOneShots) s->SetVoice(true, i);
        s->SetWave(wave.c_str());
        s->SetPosition(Place(i, 0), 3);
        s->Play(false, -1, 0.0f);
        all.push_back(s);
    }
    int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        clock->gameTime += clock->frameTime;
        for (int i = 0; i < kAll; ++i) all[size_t(i)]->SetPosition(Place(i, frame), 3);
        sounds->Update();
    }
    // Every sound where it was last put, and the device's voices in use (it
    // has fewer than 150: the rest wait their turn).
    int playing = 0, placed = 0;
    for (int i = 0; i < kAll; ++i) {
        playing += all[size_t(i)]->GetDeviceEffect()->IsPlaying() ? 1 : 0;
        placed += all[size_t(i)]->GetParams().position == Place(i, frame) ? 1 : 0;
    }
    if (playing == 0 || placed != kAll) {
        std::fprintf(stderr, "%d sounds playing, %d of %d placed\n", playing, placed, kAll);
        state.SkipWithError("the sounds did not play and move");
    }
    state.counters["playing"] = double(playing);
    sounds->Release();
    clock->Release();
    device.Shutdown();
    dsound::SetLoopback(false);
}
BENCHMARK(BM_SoundMgrUpdate)->Unit(benchmark::kMicrosecond);

void BM_DeviceEffectsDirect(benchmark::State& state)
{
    dsound::SetLoopback(true, kRate, 2);
    HvSoundMgrPC device;
    device.Setup(nullptr, 2);
    device.Initialize(true, false, false);
    const std::string wave = WriteTone();
    std::vector<std::unique_ptr<HvSndEffect>> all;
    for (int i = 0; i < kAll; ++i) {
        all.emplace_back(device.CreateEffect(true));
        all.back()->SetSound(0, wave.c_str(), 0, false);
        all.back()->SetPosition(Place(i, 0));
        all.back()->Play(0, -1, 0);
    }
    int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kAll; ++i) {
            all[size_t(i)]->SetPosition(Place(i, frame));
            all[size_t(i)]->SetVolume(0.5f + 0.001f * float(frame % 100));
        }
        device.Update();
    }
    int playing = 0;
    for (auto& e : all) playing += e->IsPlaying() ? 1 : 0;
    if (playing == 0) state.SkipWithError("no effect plays");
    state.counters["playing"] = double(playing);
    all.clear();
    device.Shutdown();
    dsound::SetLoopback(false);
}
BENCHMARK(BM_DeviceEffectsDirect)->Unit(benchmark::kMicrosecond);

} // namespace
