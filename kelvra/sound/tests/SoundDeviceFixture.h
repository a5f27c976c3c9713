// A sound device over the loopback device, waves written into a temporary
// folder, and sound rendered into memory for measuring.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "dsound/DSound.h"
#include "sound/device/HvSoundMgrPC.h"
#include "testsupport/TempFolder.h"

namespace soundtest {

constexpr DWORD kMixRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A RIFF/WAVE file of PCM frames (interleaved samples as stored).
inline std::string WaveBytes(uint16_t channels, uint16_t bits, uint32_t rate, const std::vector<uint8_t>& data)
{
    std::string w;
    auto u32 = [&](uint32_t v) {
        // Low byte first, as RIFF stores numbers, whatever the machine's own byte order.
        for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        w += char(v & 0xFF);
        w += char(v >> 8);
    };
    // Bytes in one frame over all channels: 2 channels of 16 bits give 4. The byte rate below is
    // built from it.
    const uint16_t align = uint16_t(channels * bits / 8);
    w += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples.
    u32(uint32_t(36 + data.size()));
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * align);
    u16(align);
    u16(bits);
    w += "data";
    u32(uint32_t(data.size()));
    w.append(reinterpret_cast<const char*>(data.data()), data.size());
    return w;
}

inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& s)
{
    std::vector<uint8_t> b(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
        // Low byte first again: -2 is stored as FE FF.
        b[2 * i] = uint8_t(s[i] & 0xFF);
        b[2 * i + 1] = uint8_t((uint16_t(s[i]) >> 8) & 0xFF);
    }
    return b;
}

inline std::vector<int16_t> SineSamples(double hz, uint32_t rate, uint32_t frames, double amplitude = 12000)
{
    std::vector<int16_t> s(frames);
    // The cast does not clamp, so the amplitude must stay within 32767.
    for (uint32_t i = 0; i < frames; ++i) s[i] = int16_t(std::lround(amplitude * std::sin(2 * kPi * hz * i / rate)));
    return s;
}

// The bounds count frames, not floats, and a to of 0 means up to the end. An empty range gives 0
// instead of dividing by zero.
inline double Rms(const std::vector<float>& s, int channel, size_t from = 0, size_t to = 0)
{
    const size_t frames = s.size() / 2;
    if (!to || to > frames) to = frames;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[2 * i + channel]) * s[2 * i + channel];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Joins both channels so that a panned sound is still measured whole: 0.3 on the left and 0.4 on
// the right give 0.5.
inline double Level(const std::vector<float>& s, size_t from = 0, size_t to = 0)
{
    return std::hypot(Rms(s, 0, from, to), Rms(s, 1, from, to));
}

// Counts the left channel's upward zero crossings after the skipped frames and scales them to a
// second: 44 crossings in 4410 frames read as 440 Hz. Silence gives 0; skip must be less than the
// frames rendered.
inline double Pitch(const std::vector<float>& s, size_t skip)
{
    const size_t frames = s.size() / 2;
    int crossings = 0;
    for (size_t i = skip + 1; i < frames; ++i)
        if (s[2 * (i - 1)] < 0 && s[2 * i] >= 0) ++crossings;
    return crossings * double(kMixRate) / double(frames - skip);
}

class SoundDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        dsound::SetLoopback(true, kMixRate, 2);
        device_.SetTimeSource(&NowSource);
        // The time is a static shared by all tests in the program, so each test sets it back.
        Now() = 0;
    }
    void TearDown() override
    {
        // The device shuts down while the loopback is still on; the loopback and the device
        // profile are then reset for the next test.
        device_.Shutdown();
        dsound::SetLoopback(false);
        dsound::SetDeviceProfile({});
    }
    bool Open(bool alternateCache = false, bool software = false, int32_t sounds = 8)
    {
        device_.Setup(nullptr, sounds);
        return device_.Initialize(true, alternateCache, software);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder_.path + "/" + name;
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A second of a 441 Hz mono tone at the mixer's rate.
    std::string Tone(const std::string& name = "tone.wav", double hz = 441, uint32_t rate = kMixRate)
    {
        return Write(name, WaveBytes(1, 16, rate, Pcm16(SineSamples(hz, rate, rate))));
    }
    std::vector<float> Render(DWORD frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_TRUE(dsound::RenderLoopback(out.data(), frames));
        return out;
    }
    // Rendered in 10-ms steps with a pause after each, so that stream workers
    // keep their half second ahead of the mix whatever the machine's load.
    std::vector<float> RenderPaced(DWORD frames)
    {
        std::vector<float> out;
        out.reserve(size_t(frames) * 2);
        while (frames > 0) {
            // 441 frames a step, the last one shorter: 1000 frames go as 441, 441 and 118.
            const DWORD n = std::min<DWORD>(frames, kMixRate / 100);
            auto part = Render(n);
            out.insert(out.end(), part.begin(), part.end());
            frames -= n;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return out;
    }
    static float& Now()
    {
        static float now = 0;
        return now;
    }
    static float NowSource() { return Now(); }

    // Members are destroyed in reverse order, so the device goes before the folder with its waves
    // and before the log capture.
    LogCapture log_;
    testsupport::TempFolder folder_{"sounddevice"};
    HvSoundMgrPC device_;
};

} // namespace soundtest
