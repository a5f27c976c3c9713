// kelvra_sound_demo: the sound device played through the sound card: a tone
// circling the listener, a ping in each reverb environment in turn, then a
// streamed piece. With --wav FILE the same runs through the loopback device
// as fast as it renders, into a 16-bit stereo wave file.
//
//   kelvra_sound_demo [--data DIR] [--wav FILE]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "dsound/DSound.h"
#include "foundation/HvLog.h"
#include "sound/device/HvMusic.h"
#include "sound/device/HvSndEffect.h"
#include "sound/device/HvSoundEnvironments.h"
#include "sound/device/HvSoundMgrPC.h"

namespace {

constexpr DWORD kRate = 44100;
// The scene's time unit: the loops below turn their lengths in milliseconds into step counts by
// dividing by it. At 44100 Hz it is exactly 882 frames, so no fraction is lost per step.
constexpr int kStepMs = 20;

// Sets the pace of the scene. With a sound card it only sleeps while the device plays; in loopback
// mode it pulls the mix itself and keeps all of it in memory until Write.
class Output {
public:
    explicit Output(bool loopback) : loopback_(loopback) {}
    // One step of the scene: 20 ms heard, or rendered into memory.
    void Step()
    {
        if (!loopback_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
            return;
        }
        // Two channels: 2 * 44100 * 20 / 1000 = 1764 floats. RenderLoopback counts in frames,
        // hence the half, 882.
        std::vector<float> part(2 * kRate * kStepMs / 1000);
        dsound::RenderLoopback(part.data(), DWORD(part.size() / 2));
        rendered_.insert(rendered_.end(), part.begin(), part.end());
        // The stream workers fill half a second ahead; give them a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool Write(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        // Each float becomes one 2-byte sample, so this is the size of the data chunk, not of the
        // buffer in memory.
        const uint32_t bytes = uint32_t(rendered_.size() * 2);
        out << "RIFF";
        // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8
        // for the data chunk's header make 36, plus the samples.
        u32(36 + bytes);
        out << "WAVEfmt ";
        // In order: chunk size, PCM, 2 channels, frames per second, bytes per second, 4 bytes per
        // frame, 16 bits per sample.
        u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 4), u16(4), u16(16);
        out << "data";
        u32(bytes);
        // Clamped before scaling, as a mix may exceed full scale and would wrap in 16 bits: 1.5
        // becomes 32767, -1.5 becomes -32767.
        for (float s : rendered_) u16(uint16_t(int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, s)) * 32767))));
        return bool(out);
    }

private:
    bool loopback_;
    std::vector<float> rendered_;
};

} // namespace

int main(int argc, char** argv)
{
    std::string data = CORVANE_SOUND_DEMO_DATA, wav;
    for (int i = 1; i < argc; ++i) {
        // An option given last without its value fails this test and ends in the usage message.
        if (!std::strcmp(argv[i], "--data") && i + 1 < argc) {
            data = argv[++i];
        } else if (!std::strcmp(argv[i], "--wav") && i + 1 < argc) {
            wav = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--data DIR] [--wav FILE]\n", argv[0]);
            return 2;
        }
    }
    HvLog::CreateGlobal();
    const bool loopback = !wav.empty();
    if (loopback) dsound::SetLoopback(true, kRate, 2);
    Output output(loopback);

    HvSoundMgrPC& device = *HvSoundMgrPC::GetInstance();
    device.Setup(nullptr, 3);
    if (!device.Initialize(true, false, false)) {
        std::fprintf(stderr, "no sound device\n");
        return 1;
    }
    const std::string tone = data + "/sound/demo/tone.wav", ping = data + "/sound/demo/ping.wav",
                      piece = data + "/sound/demo/piece.wav";
    // Time passes first, then the device is updated, so a change made before the call gets its 20
    // ms before the next Update.
    auto step = [&] {
        output.Step();
        device.Update();
    };

    std::printf("a tone circling the listener\n");
    {
        // The block destroys the effect before the device is shut down at the end; the later
        // scenes do the same.
        std::unique_ptr<HvSndEffect> e(device.CreateEffect(true));
        e->SetSound(0, tone.c_str(), 0, false);
        e->SetMinMaxDistance(1, 50);
        e->SetPosition({3, 0, 0});
        e->Play(0, -1, 0);
        // 300 steps, or 6 seconds and two laps. At i = 75, 1.5 seconds in, the angle is pi and the
        // tone sits at (-3, 0, 0).
        for (int i = 0; i < 6000 / kStepMs; ++i) {
            const float a = float(i) * kStepMs / 1000.0f * 2.0f * 3.14159265f / 3.0f; // a lap in 3 s
            e->SetPosition({3 * std::cos(a), 3 * std::sin(a), 0});
            step();
        }
        e->Stop();
    }

    std::printf("the environments in turn%s\n", device.HasEax() ? "" : " (no EAX here: all dry)");
    {
        std::unique_ptr<HvSndEffect> e(device.CreateEffect(true));
        e->SetSound(1, ping.c_str(), 0, false);
        e->SetMinMaxDistance(1, 50);
        e->SetPosition({2, 0, 0});
        // The name is read without a check, so each number listed here must have an entry in the
        // environment table.
        for (int32_t type : {0, 1, 2, 5, 8, 10, 19, 21}) {
            std::printf("  %s\n", HvGetSoundEnvironment(type)->name);
            device.SetEnvironment(type);
            e->Play(0, 0, 0);
            // 100 steps leave the ping and its reverb 2 seconds before the next environment
            // replaces this one.
            for (int i = 0; i < 2000 / kStepMs; ++i) step();
        }
        // Keeps the last environment of the list from carrying over into the streamed piece.
        device.SetEnvironment(0);
    }

    std::printf("a streamed piece\n");
    {
        std::unique_ptr<HvMusic> m(device.CreateMusic());
        m->SetSound(2, piece.c_str());
        m->Play(0);
        // At most 350 steps, 7 seconds. The first 10 steps, 200 ms, run whatever IsPlaying says,
        // so a stream slow to report itself playing is not cut off.
        for (int i = 0; i < 7000 / kStepMs && (i < 10 || m->IsPlaying()); ++i) step();
    }
    device.Shutdown();
    // The rendered samples belong to output, so they can still be written after the device has
    // shut down.
    if (loopback && !output.Write(wav)) {
        std::fprintf(stderr, "cannot write %s\n", wav.c_str());
        return 1;
    }
    return 0;
}
