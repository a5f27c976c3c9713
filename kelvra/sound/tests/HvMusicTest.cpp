// Streams and music players on the loopback device: ring sizes, a ramp
// streamed and looped without a gap, the silence tail of a one-shot piece,
// the stream limit of a sample, and streams destroyed while they play.
#include "sound/device/HvMusic.h"

#include <memory>

#include "SoundDeviceFixture.h"
#include "sound/device/HvSoundSample.h"
#include "sound/device/HvWaveFile.h"
#include "sound/device/HvWaveStream.h"

namespace {

using namespace soundtest;

class HvMusicTest : public SoundDeviceTest {
protected:
    std::unique_ptr<HvMusic> Music(int32_t index, const std::string& path)
    {
        std::unique_ptr<HvMusic> m(device_.CreateMusic());
        m->SetSound(index, path.c_str());
        return m;
    }
    // A rising ramp of `frames` frames, mono 16-bit at the mixer's rate.
    std::vector<int16_t> Ramp(uint32_t frames)
    {
        std::vector<int16_t> s(frames);
        for (uint32_t i = 0; i < frames; ++i) s[i] = int16_t(-12000 + int32_t(24000ll * i / frames));
        return s;
    }
};

struct RingCase {
    uint16_t channels, bits;
    uint32_t rate, ring, quarter;
    uint8_t silence;
};

class HvWaveStreamRing : public HvMusicTest, public testing::WithParamInterface<RingCase> {};

TEST_P(HvWaveStreamRing, RingIsTwoSecondsInQuarters)
{
    ASSERT_TRUE(Open());
    const RingCase& c = GetParam();
    const std::string path =
        Write("r.wav", WaveBytes(c.channels, c.bits, c.rate, std::vector<uint8_t>(c.channels * c.bits / 8 * 100, 0)));
    HvWaveFile wave;
    wave.Load(path.c_str());
    HvWaveStream stream(device_.GetDevice(), &wave, false);
    ASSERT_EQ(stream.Create(), DS_OK);
    EXPECT_EQ(stream.GetRingSize(), c.ring);
    EXPECT_EQ(stream.GetQuarter(), c.quarter);
    EXPECT_EQ(stream.GetSilence(), c.silence);
}

INSTANTIATE_TEST_SUITE_P(Formats, HvWaveStreamRing,
                         testing::Values(RingCase{2, 16, 22050, 176400, 44100, 0},
                                         RingCase{1, 8, 22050, 44100, 11025, 0x80},
                                         RingCase{1, 16, 44100, 176400, 44100, 0},
                                         RingCase{1, 16, 22051, 88200, 22050, 0}));

TEST_F(HvMusicTest, StreamWithoutALoadableWaveFails)
{
    ASSERT_TRUE(Open());
    HvWaveFile wave;
    wave.Load((folder_.path + "/none.wav").c_str());
    HvWaveStream stream(device_.GetDevice(), &wave, false);
    EXPECT_EQ(stream.Create(), E_FAIL);
    EXPECT_EQ(stream.Play(true), S_OK); // no buffer: nothing
    EXPECT_FALSE(stream.IsPlaying());
}

// Output frame k is the ramp's sample (k - lag) mod n times the pan gain.
double WorstMismatch(const std::vector<float>& out, const std::vector<int16_t>& ramp, size_t from, size_t to,
                     size_t* lagFound)
{
    double best = 1e9;
    for (size_t lag = 0; lag < 64; ++lag) {
        double num = 0, den = 0;
        for (size_t k = from; k < to; ++k) {
            const double v = ramp[(k - lag) % ramp.size()] / 32768.0;
            num += out[2 * k] * v;
            den += v * v;
        }
        const double g = num / den;
        double worst = 0;
        for (size_t k = from; k < to && worst < best; ++k)
            worst = std::max(worst, std::fabs(out[2 * k] - g * ramp[(k - lag) % ramp.size()] / 32768.0));
        if (worst < best && g > 0.1) {
            best = worst;
            *lagFound = lag;
        }
    }
    return best;
}

class HvMusicRamp : public HvMusicTest, public testing::WithParamInterface<uint32_t> {};

// A ramp looped: one longer than a quarter, one shorter (it repeats within a
// quarter), one of 10 ms (many wraps a quarter); no sample lost or doubled
// within a quarter or across quarter boundaries, from the first frame on.
TEST_P(HvMusicRamp, LoopsWithoutAGap)
{
    ASSERT_TRUE(Open());
    const std::vector<int16_t> ramp = Ramp(GetParam());
    auto m = Music(0, Write("ramp.wav", WaveBytes(1, 16, kMixRate, Pcm16(ramp))));
    m->Play(-1);
    ASSERT_TRUE(m->IsPlaying());
    const auto out = RenderPaced(kMixRate * 5 / 2);
    size_t lag = 0;
    const double worst = WorstMismatch(out, ramp, 64, kMixRate * 5 / 2, &lag);
    EXPECT_LT(worst, 2e-3) << "lag " << lag;
    EXPECT_TRUE(m->IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Lengths, HvMusicRamp, testing::Values(kMixRate * 7 / 10, kMixRate * 3 / 10, kMixRate / 100));

// A one-shot piece plays its data, then silence, then stops by itself.
TEST_F(HvMusicTest, OneShotEndsInSilenceAndStops)
{
    ASSERT_TRUE(Open());
    auto m = Music(0, Write("t.wav", WaveBytes(1, 16, kMixRate, Pcm16(SineSamples(441, kMixRate, kMixRate * 3 / 10)))));
    m->Play(0);
    const auto out = RenderPaced(kMixRate * 2);
    EXPECT_GT(Level(out, 2048, kMixRate / 4), 0.05);
    EXPECT_LT(Level(out, kMixRate * 31 / 100), 1e-5) << "silence after the data";
    for (int i = 0; i < 200 && m->IsPlaying(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(m->IsPlaying());
    // And it plays again.
    m->Play(0);
    EXPECT_TRUE(m->IsPlaying());
    EXPECT_GT(Level(RenderPaced(kMixRate / 5), 2048), 0.05);
}

TEST_F(HvMusicTest, FifthStreamOfASampleIsSilent)
{
    ASSERT_TRUE(Open());
    const std::string tone = Tone();
    std::vector<std::unique_ptr<HvMusic>> players;
    for (int i = 0; i < 5; ++i) {
        players.push_back(Music(0, tone));
        players.back()->Play(-1);
    }
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(players[size_t(i)]->IsPlaying()) << i;
    EXPECT_FALSE(players[4]->HasVoice());
    for (int i = 0; i < 4; ++i) players[size_t(i)]->Stop();
    for (int i = 0; i < 4; ++i) players[size_t(i)]->Release();
    players[4]->SetSound(0, tone.c_str());
    EXPECT_FALSE(players[4]->IsPlaying());
    RenderPaced(4410);
    EXPECT_LT(Level(RenderPaced(4410)), 1e-5);
}

// Two streams of one sample play at once; destroying one, while it plays,
// leaves the other playing.
TEST_F(HvMusicTest, DestroyingOneOfTwoPlayingStreams)
{
    ASSERT_TRUE(Open());
    const std::string tone = Tone();
    auto a = Music(0, tone);
    auto b = Music(0, tone);
    a->Play(-1);
    const double one = Level(RenderPaced(8820), 2048);
    b->Play(-1);
    RenderPaced(4410);
    const double two = Level(RenderPaced(8820));
    EXPECT_GT(two, one * 1.05);
    a.reset();
    EXPECT_TRUE(b->IsPlaying());
    RenderPaced(2048);
    EXPECT_NEAR(Level(RenderPaced(8820)) / one, 1.0, 0.05);
    EXPECT_EQ(device_.GetSample(0, nullptr, true)->GetVoiceCount(), 1);
    b.reset();
    RenderPaced(2048);
    EXPECT_LT(Level(RenderPaced(4410)), 1e-5);
    EXPECT_FALSE(device_.GetSample(0, nullptr, true)->GetWaveFile().IsLoaded()) << "the last stream closed the file";
}

TEST_F(HvMusicTest, VolumeSetWhileStoppedAppliesAtPlay)
{
    ASSERT_TRUE(Open());
    const std::string tone = Tone();
    auto m = Music(0, tone);
    m->Play(-1);
    RenderPaced(2048);
    const double full = Level(RenderPaced(8820));
    m->Stop();
    RenderPaced(4410);
    m->SetVolume(0.25f);
    m->Play(-1);
    RenderPaced(2048);
    EXPECT_NEAR(Level(RenderPaced(8820)) / full, 0.1, 0.01);
}

TEST_F(HvMusicTest, PlayBeforeSetSoundDoesNothing)
{
    ASSERT_TRUE(Open());
    std::unique_ptr<HvMusic> m(device_.CreateMusic());
    m->Play(-1);
    EXPECT_FALSE(m->HasVoice());
    EXPECT_EQ(log_.Text().find("HvMusic"), std::string::npos);
}

// Closing the device with a piece playing frees its stream first.
TEST_F(HvMusicTest, CloseAndReopenWithAPlayingPiece)
{
    ASSERT_TRUE(Open());
    auto m = Music(0, Tone());
    m->Play(-1);
    RenderPaced(4410);
    device_.Release();
    EXPECT_FALSE(m->HasVoice());
    ASSERT_TRUE(device_.Initialize(true, false, false));
    m->Play(-1);
    RenderPaced(2048);
    EXPECT_GT(Level(RenderPaced(4410)), 0.05);
}

// The stream's first sample is heard in the first rendered frames after Play.
TEST_F(HvMusicTest, StreamStartsAtOnce)
{
    ASSERT_TRUE(Open());
    auto m = Music(0, Tone());
    m->Play(-1);
    const auto out = Render(kMixRate / 20);
    size_t first = out.size();
    for (size_t k = 0; k < out.size() / 2; ++k)
        if (std::fabs(out[2 * k]) > 1e-4) {
            first = k;
            break;
        }
    EXPECT_LT(first, size_t(kMixRate / 100)) << "within 10 ms of audio";
}

} // namespace
