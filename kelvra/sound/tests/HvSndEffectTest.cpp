// Samples, voices and effects on the loopback device, measured as numbers:
// the voice limits, the caches, volume, position, frequency, and closing the
// device under live effects.
#include "sound/device/HvSndEffect.h"

#include <memory>

#include "SoundDeviceFixture.h"
#include "sound/device/HvSoundSample.h"

namespace {

using namespace soundtest;

class HvSndEffectTest : public SoundDeviceTest {
protected:
    // Each call makes a new effect owned by the caller, while effects given the same index share
    // one sample and so compete for its voices. No voice is taken here; that happens at Play.
    std::unique_ptr<HvSndEffect> Effect(bool is3D, int32_t index, const std::string& path)
    {
        std::unique_ptr<HvSndEffect> e(device_.CreateEffect(is3D));
        e->SetSound(index, path.c_str(), 0, false);
        return e;
    }
};

// A sample has 32 slots: 0 is the 3-D master, 1 the 2-D master, and 2 to 31 are duplicates. One
// kind can therefore hold its master plus 30 duplicates, 31 voices in all, and the 32nd 3-D effect
// gets none.
TEST_F(HvSndEffectTest, ThirtyOneVoicesOfOneKindAndASilentThirtySecond)
{
    ASSERT_TRUE(Open());
    const std::string tone = Tone();
    std::vector<std::unique_ptr<HvSndEffect>> effects;
    for (int i = 0; i < 32; ++i) {
        effects.push_back(Effect(true, 0, tone));
        effects.back()->SetVolume(0.5f);
        effects.back()->Play(0, -1, 0);
    }
    // A null name only looks the sample up, so this returns the one the effects above share.
    HvSoundSample* sample = device_.GetSample(0, nullptr, false);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetVoiceCount(), 31);
    EXPECT_EQ(effects[0]->GetVoice().slot, 0); // the 3-D master
    EXPECT_EQ(effects[1]->GetVoice().slot, 2); // the first duplicate
    EXPECT_EQ(effects[31]->GetVoice().buffer, nullptr);
    EXPECT_FALSE(effects[31]->IsPlaying());
    // Only the 32nd left: nothing is heard.
    for (int i = 0; i < 31; ++i) effects[size_t(i)]->Stop();
    // Stop leaves the 31 voices with their effects, so this second try still finds no free slot
    // and plays nothing.
    effects[31]->Play(0, -1, 0);
    // The first 2048 frames are dropped so that the tail of the stopped voices does not count in
    // the level.
    Render(2048);
    EXPECT_LT(Level(Render(4410)), 1e-5);
    // The 2-D master is still free; a second 2-D voice finds no duplicate.
    auto flat = Effect(false, 0, tone);
    flat->Play(0, -1, 0);
    EXPECT_EQ(flat->GetVoice().slot, 1);
    auto flat2 = Effect(false, 0, tone);
    flat2->Play(0, -1, 0);
    EXPECT_EQ(flat2->GetVoice().buffer, nullptr);
    Render(2048);
    EXPECT_GT(Level(Render(4410)), 0.05);
}

// An idle duplicate goes only to a voice of its own kind.
TEST_F(HvSndEffectTest, IdleDuplicateIsReusedOnlyByItsKind)
{
    ASSERT_TRUE(Open());
    const std::string tone = Tone();
    auto a = Effect(true, 0, tone), b = Effect(true, 0, tone);
    a->Play(0, -1, 0);
    b->Play(0, -1, 0);
    ASSERT_EQ(b->GetVoice().slot, 2);
    // Freeing the voice leaves its 3-D buffer idle in slot 2, while a keeps slot 0. This is the
    // bait for the 2-D effects below.
    b->FreeVoice();
    auto flat = Effect(false, 0, tone), flat2 = Effect(false, 0, tone);
    flat->Play(0, 0, 0);  // the 2-D master
    flat2->Play(0, 0, 0); // not the idle 3-D duplicate in slot 2
    EXPECT_EQ(flat->GetVoice().slot, 1);
    EXPECT_EQ(flat2->GetVoice().slot, 3);
    // Slots 0, 1 and 3 are held by now, so a 3-D effect takes the idle buffer in slot 2 instead of
    // making a duplicate in slot 4. The reused buffer comes with rewind set to 1.
    auto c = Effect(true, 0, tone);
    c->Play(0, 0, 0);
    EXPECT_EQ(c->GetVoice().slot, 2);
    EXPECT_NE(c->GetVoice().buffer3D, nullptr);
    EXPECT_EQ(c->GetVoice().rewind, 1);
}

// In the alternate cache a freed buffer keeps its slot until the device sweeps. With all 31 slots
// open to 3-D voices filled and then freed, a new Play finds nothing, although no effect holds a
// voice.
TEST_F(HvSndEffectTest, AlternateCacheWaitsForTheSweep)
{
    ASSERT_TRUE(Open(true));
    const std::string tone = Tone();
    std::vector<std::unique_ptr<HvSndEffect>> effects;
    for (int i = 0; i < 31; ++i) {
        effects.push_back(Effect(true, 0, tone));
        effects.back()->Play(0, 0, 0);
        ASSERT_NE(effects.back()->GetVoice().buffer, nullptr) << i;
    }
    for (auto& e : effects) e->FreeVoice();
    HvSoundSample* sample = device_.GetSample(0, nullptr, false);
    EXPECT_EQ(sample->CountBuffers(), 31);
    effects[0]->Play(0, 0, 0);
    EXPECT_EQ(effects[0]->GetVoice().buffer, nullptr) << "idle buffers are not reused";
    // The sweep: the first Update stores the time, the one 5 s later sweeps.
    Now() = 1;
    // The sweep is due once 5 s have passed since the stored time, here 6 - 1. Without this first
    // Update there would be no stored time to measure from.
    device_.Update();
    Now() = 6;
    device_.Update();
    EXPECT_EQ(sample->CountBuffers(), 0);
    // The sweep dropped the master as well as the duplicates, so slot 0 is empty and is the first
    // one filled again. The loop keeps the tone sounding through the measurement.
    effects[0]->Play(0, -1, 0);
    EXPECT_EQ(effects[0]->GetVoice().slot, 0);
    Render(2048);
    EXPECT_GT(Level(Render(4410)), 0.05) << "the master was made again from the file";
}

// The attenuation is in hundredths of a decibel and equals 1000 * log2(volume), so each halving
// costs 10 dB: 0.5 gives -1000 and 0.25 gives -2000. The case 0.011 gives -6506, but 0.01 is
// already cut to -10000, where the formula would give about -6644. Volumes above 1 are held at 0.
struct VolumeCase {
    float volume;
    LONG attenuation;
};

class HvSndEffectVolume : public HvSndEffectTest, public testing::WithParamInterface<VolumeCase> {};

TEST_P(HvSndEffectVolume, LinearVolumeBecomesMillibelsAndLevel)
{
    ASSERT_TRUE(Open());
    auto e = Effect(false, 0, Tone());
    e->Play(0, -1, 0);
    Render(2048);
    // The level before the change is the reference, so the tone's own amplitude and the speaker
    // gain cancel out in the ratio below.
    const double full = Level(Render(8820));
    e->SetVolume(GetParam().volume);
    // A buffer's volume is never above 0, so a 1 left in v shows that GetVolume wrote nothing.
    LONG v = 1;
    e->GetVoice().buffer->GetVolume(&v);
    EXPECT_EQ(v, GetParam().attenuation);
    EXPECT_EQ(HvVolumeToAttenuation(GetParam().volume), GetParam().attenuation);
    Render(2048);
    // Hundredths of a decibel become an amplitude ratio by 10^(v / 2000): -1000 gives about 0.316
    // and -2000 gives 0.1. The minimum counts as full silence, so 0 is wanted there.
    const double want = v == DSBVOLUME_MIN ? 0 : std::pow(10.0, v / 2000.0);
    EXPECT_NEAR(Level(Render(8820)) / full, want, 0.01 + want * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Volumes, HvSndEffectVolume,
                         testing::Values(VolumeCase{0.01f, -10000}, VolumeCase{0.25f, -2000},
                                         VolumeCase{0.5f, -1000}, VolumeCase{1.0f, 0}, VolumeCase{2.0f, 0},
                                         VolumeCase{0.0f, -10000}, VolumeCase{0.011f, -6506}));

struct SideCase {
    const char* name;
    HvVector3 position; // game coordinates; the listener at the origin faces game +x
    double minRatio, maxRatio; // left / right level
};

class HvSndEffectSide : public HvSndEffectTest, public testing::WithParamInterface<SideCase> {};

// The tone's level and its loss over distance are the same in both channels, so the left / right
// ratio depends on direction alone. Facing +x with +z up puts +y on the left.
TEST_P(HvSndEffectSide, GamePositionIsHeardOnItsSide)
{
    ASSERT_TRUE(Open());
    device_.SetListener({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    // The listener set above is only pending until Update. Without this call the position would be
    // heard from the old orientation.
    device_.Update();
    auto e = Effect(true, 0, Tone());
    e->SetMinMaxDistance(1, 100);
    e->SetPosition(GetParam().position);
    e->Play(0, -1, 0);
    const auto s = Render(8820);
    const double ratio = Rms(s, 0, 2048) / Rms(s, 1, 2048);
    EXPECT_GE(ratio, GetParam().minRatio) << GetParam().name;
    EXPECT_LE(ratio, GetParam().maxRatio) << GetParam().name;
}

// INFINITY as the upper limit lets the far channel be fully silent. Ahead and above both give a
// ratio near 1, which two speakers cannot tell apart from behind; the four-speaker test further
// down covers that.
INSTANTIATE_TEST_SUITE_P(Sides, HvSndEffectSide,
                         testing::Values(SideCase{"left", {0, 5, 0}, 2.0, INFINITY}, SideCase{"right", {0, -5, 0}, 0, 0.5},
                                         SideCase{"ahead", {5, 0, 0}, 0.95, 1.05},
                                         SideCase{"above", {0, 0, 5}, 0.95, 1.05}),
                         [](const auto& i) { return std::string(i.param.name); });

// The first application is at once; later moves wait for the device's Update.
TEST_F(HvSndEffectTest, LaterMovesWaitForTheCommit)
{
    ASSERT_TRUE(Open());
    auto e = Effect(true, 0, Tone());
    e->SetMinMaxDistance(1, 100);
    e->SetPosition({0, 5, 0}); // left
    e->Play(0, -1, 0);
    auto s = Render(8820);
    EXPECT_GT(Rms(s, 0, 2048), 2 * Rms(s, 1, 2048));
    e->SetPosition({0, -5, 0}); // right, deferred
    // Nothing has been committed yet, so the tone must still be on the left. A move applied at
    // once would turn this ratio round.
    s = Render(8820);
    EXPECT_GT(Rms(s, 0, 2048), 2 * Rms(s, 1, 2048));
    device_.Update();
    // These frames are dropped while the mixer passes from the old gains to the new ones.
    Render(2048);
    s = Render(8820);
    EXPECT_LT(Rms(s, 0), 0.5 * Rms(s, 1));
}

TEST_F(HvSndEffectTest, FrequencyWhilePlayingWaitsUnlessForced)
{
    ASSERT_TRUE(Open());
    // The 441 Hz tone is stored at 22050 Hz, so its pitch follows the playback rate: 44100 doubles
    // it to 882 Hz and 11025 halves it to 220.5 Hz.
    auto e = Effect(false, 0, Tone("t.wav", 441, 22050));
    e->Play(0, -1, 0);
    EXPECT_NEAR(Pitch(Render(kMixRate / 2), 256), 441, 6);
    // With the last argument false, a playing voice keeps its rate and the new one is only stored
    // for the next Play.
    e->SetFrequency(44100, 0, false);
    EXPECT_NEAR(Pitch(Render(kMixRate / 2), 256), 441, 6);
    e->Play(0, -1, 0); // restarts and applies it
    EXPECT_NEAR(Pitch(Render(kMixRate / 2), 256), 882, 9);
    e->SetFrequency(11025, 0, true);
    EXPECT_NEAR(Pitch(Render(kMixRate / 2), 256), 220.5, 4);
}

TEST_F(HvSndEffectTest, LoopCountMinusOneLoopsOthersPlayOnce)
{
    ASSERT_TRUE(Open());
    const std::string shortTone = Write("s.wav", WaveBytes(1, 16, kMixRate, Pcm16(SineSamples(441, kMixRate, 4410))));
    auto once = Effect(false, 0, shortTone);
    // A count of 3 is not a number of repeats: the short tone must be over after one pass, well
    // within the time rendered next.
    once->Play(0, 3, 0);
    Render(kMixRate / 5);
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_LT(Level(Render(4410)), 1e-5);
    once->Play(0, -1, 0);
    Render(kMixRate / 5);
    EXPECT_TRUE(once->IsPlaying());
    EXPECT_GT(Level(Render(4410)), 0.05);
}

TEST_F(HvSndEffectTest, MissingWaveLogsAtEveryPlay)
{
    ASSERT_TRUE(Open());
    auto e = Effect(false, 0, folder_.path + "/none.wav");
    // Opening the device writes its own lines, so the log is emptied to leave only those from
    // Play. A failed load is not remembered: each Play tries again and adds one line.
    log_.Text().clear();
    e->Play(0, 0, 0);
    e->Play(0, 0, 0);
    const std::string line = "HvSndMgr: Error downloading effectE_FAIL\n";
    EXPECT_EQ(log_.Text(), line + line);
    EXPECT_FALSE(e->IsPlaying());
}

// In software mode an effect asked for as 3-D gets a buffer without the 3-D interface. The
// position used here gives a ratio of at least 2 in the side test but must leave both channels
// equal.
TEST_F(HvSndEffectTest, SoftwareSendsNothing3D)
{
    ASSERT_TRUE(Open(false, true));
    auto e = Effect(true, 0, Tone());
    e->SetPosition({0, 5, 0});
    e->Play(0, -1, 0);
    EXPECT_EQ(e->GetVoice().buffer3D, nullptr);
    const auto s = Render(8820);
    EXPECT_NEAR(Rms(s, 0, 2048) / Rms(s, 1, 2048), 1.0, 0.05);
}

// The options screen closes and reopens the device under live, playing
// effects: their voices are freed first and the next Play downloads again.
TEST_F(HvSndEffectTest, CloseAndReopenWithHeldVoices)
{
    ASSERT_TRUE(Open());
    const std::string tone = Tone();
    auto a = Effect(true, 0, tone), b = Effect(false, 1, Tone("b.wav", 882));
    a->Play(0, -1, 0);
    b->Play(0, -1, 0);
    Render(4410);
    for (int round = 0; round < 3; ++round) {
        // Release clears the voices the effects hold, so they keep no pointer into the closed
        // device and can be used again after Initialize.
        device_.Release();
        EXPECT_FALSE(a->IsPlaying());
        EXPECT_EQ(a->GetVoice().buffer, nullptr);
        a->SetVolume(0.5f); // no voice: stored only
        a->SetPosition({1, 0, 0});
        ASSERT_TRUE(device_.Initialize(true, false, false));
        a->Play(0, -1, 0);
        b->Play(0, -1, 0);
        EXPECT_TRUE(a->IsPlaying());
        Render(2048);
        EXPECT_GT(Level(Render(4410)), 0.05) << round;
    }
    // A new sound count also empties the cache under them.
    device_.SetSampleCount(4);
    // Index 1 is still below the new count of 4, so the effect stays usable and the next Play
    // fetches its sample again.
    EXPECT_EQ(b->GetVoice().buffer, nullptr);
    b->Play(0, -1, 0);
    EXPECT_TRUE(b->IsPlaying());
}

// The index alone is the key: a name matters only when the sample is first made. An index out of
// range gives null, and so does a null name for an index that has no sample yet.
TEST_F(HvSndEffectTest, SampleOfAnIndexIsKeptWhateverTheName)
{
    ASSERT_TRUE(Open());
    HvSoundSample* first = device_.GetSample(3, Tone("a.wav").c_str(), false);
    EXPECT_EQ(device_.GetSample(3, Tone("b.wav").c_str(), false), first);
    EXPECT_EQ(device_.GetSample(8, "x.wav", false), nullptr);
    EXPECT_EQ(device_.GetSample(-1, "x.wav", false), nullptr);
    EXPECT_EQ(device_.GetSample(4, nullptr, false), nullptr);
}

} // namespace

namespace {

using namespace soundtest;

struct FrontBackCase {
    const char* name;
    HvVector3 position;
    bool front;
};

class HvSndEffectFrontBack : public SoundDeviceTest, public testing::WithParamInterface<FrontBackCase> {};

// Ahead and behind are told apart on four speakers (front pair against back
// pair), with the listener facing game +x.
TEST_P(HvSndEffectFrontBack, GamePointIsHeardAheadOrBehind)
{
    // The speaker count has to be set before Open, so that the device is opened with four
    // channels.
    dsound::SetLoopback(true, kMixRate, 4);
    ASSERT_TRUE(Open());
    device_.SetListener({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    device_.Update();
    std::unique_ptr<HvSndEffect> e(device_.CreateEffect(true));
    e->SetSound(0, Tone().c_str(), 0, false);
    e->SetMinMaxDistance(1, 100);
    e->SetPosition(GetParam().position);
    e->Play(0, -1, 0);
    // Each frame holds four floats: the front pair, then the back pair.
    std::vector<float> s(4 * 8820);
    ASSERT_TRUE(dsound::RenderLoopback(s.data(), 8820));
    double front = 0, back = 0;
    for (size_t k = 2048; k < 8820; ++k) {
        front += s[4 * k] * s[4 * k] + s[4 * k + 1] * s[4 * k + 1];
        back += s[4 * k + 2] * s[4 * k + 2] + s[4 * k + 3] * s[4 * k + 3];
    }
    if (GetParam().front) {
        // Both sums are energies, so a factor of 4 here means twice the amplitude.
        EXPECT_GT(front, 4 * back) << GetParam().name;
    } else {
        EXPECT_GT(back, 4 * front) << GetParam().name;
    }
}

INSTANTIATE_TEST_SUITE_P(Axes, HvSndEffectFrontBack,
                         testing::Values(FrontBackCase{"ahead", {5, 0, 0}, true},
                                         FrontBackCase{"behind", {-5, 0, 0}, false}),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace

namespace {

using namespace soundtest;

// Play on an effect that is still playing starts it again from the beginning
// on the same voice.
TEST_F(SoundDeviceTest, PlayWhilePlayingRestartsOnTheSameVoice)
{
    ASSERT_TRUE(Open());
    std::unique_ptr<HvSndEffect> e(device_.CreateEffect(false));
    e->SetSound(0, Tone().c_str(), 0, false);
    e->Play(0, -1, 0);
    Render(kMixRate / 2);
    DWORD before = 0, after = 0;
    e->GetVoice().buffer->GetCurrentPosition(&before, nullptr);
    const int32_t slot = e->GetVoice().slot;
    e->Play(0, -1, 0);
    e->GetVoice().buffer->GetCurrentPosition(&after, nullptr);
    EXPECT_EQ(e->GetVoice().slot, slot);
    // The cursor counts bytes, not frames, so it has passed kMixRate / 2 after that many frames of
    // 16-bit sound. Nothing is rendered between the second Play and the next reading, which is why
    // that one must be exactly 0.
    EXPECT_GT(before, kMixRate / 2);
    EXPECT_EQ(after, 0u);
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_EQ(device_.GetSample(0, nullptr, false)->GetVoiceCount(), 1);
}

} // namespace
