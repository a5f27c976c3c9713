// The game's sound objects over the loopback device: delays, random repeats,
// timed stops, fades, the two software distance laws, silencing and restart,
// the move threshold and the binding of waves, measured as numbers.
#include "sound/OrlSoundEffect.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SoundDeviceFixture.h"
#include "foundation/HvRandom.h"
#include "sound/device/HvSndEffect.h"

namespace {

using namespace soundtest;

// Supplies what OrlSoundEffect asks of the game. Tests set the answers through the public members,
// and what the sound sends back, occlusion requests and voice lines, is only counted or stored.
class EffectTestHost : public OrlSoundEffectHost {
public:
    // The fixed seed gives the same random delays on every run.
    explicit EffectTestHost(HvSoundMgrPC& device) : device_(device) { random.Seed(95); }
    HvSndEffect* CreateDeviceEffect(bool positional) override
    {
        // Returns null once the device is shut down, which is how a test gets a sound without a
        // device effect.
        return device_.IsInitialized() ? device_.CreateEffect(positional) : nullptr;
    }
    bool IsCategoryOn(int c) const override { return on[c]; }
    float GetCategoryVolume(int c) const override { return volume[c]; }
    bool SoundInSoftware() const override { return software; }
    HvVector3 GetListenerPosition() const override { return listener; }
    const SoundVolEntry* FindSoundEntry(const HvString& name) const override
    {
        const auto it = table.find(name.CStr());
        // The pointer leads into the map. std::map does not move its elements, so adding entries
        // later leaves it valid.
        return it == table.end() ? nullptr : &it->second;
    }
    float Now() const override { return Clock(); }
    float RandomRange(float lo, float hi) override { return random.RangeFloat(lo, hi); }
    void RequestOcclusion(OrlSoundEffect&, bool) override { ++occlusionRequests; }
    void HandOverVoice(const char* wave, int32_t speaker) override
    {
        handOvers.push_back(std::string(wave) + "#" + std::to_string(speaker));
    }

    // One clock for the whole process, so it outlives a single test and SetUp has to set it back
    // to 0.
    static float& Clock()
    {
        static float now = 0;
        return now;
    }

    bool on[3] = {true, true, true};
    // Indexed like the switches above: the tests change entry 0 for an ordinary sound and entry 2
    // for a voice.
    float volume[3] = {1.0f, 1.0f, 1.0f};
    bool software = false;
    HvVector3 listener{0.0f, 0.0f, 0.0f};
    std::map<std::string, SoundVolEntry> table;
    HvRandom random;
    int occlusionRequests = 0;
    std::vector<std::string> handOvers;

private:
    HvSoundMgrPC& device_;
};

class OrlSoundEffectTest : public SoundDeviceTest {
protected:
    void SetUp() override
    {
        SoundDeviceTest::SetUp();
        EffectTestHost::Clock() = 0;
        ASSERT_TRUE(Open());
    }
    // A wave of the given seconds of 441 Hz, entered in the table.
    std::string Entry(const std::string& name, double seconds, uint32_t index, float minDistance = 1.0f,
                      float volume = 1.0f)
    {
        const uint32_t frames = uint32_t(seconds * kMixRate);
        const std::string path = Write(name, WaveBytes(1, 16, kMixRate, Pcm16(SineSamples(441, kMixRate, frames))));
        SoundVolEntry e;
        e.soundNumber = index;
        e.minDistance = minDistance;
        e.volume = volume;
        e.length = float(seconds);
        // The key is the path that Write returned, not the short name, so SetWave must be given
        // the string this function returns.
        host_.table[path] = e;
        return path;
    }
    std::unique_ptr<OrlSoundEffect> Sound(const std::string& wave, bool positional = false, bool held = false)
    {
        // The constructor takes held before positional, the reverse of this helper's own
        // parameters; both are bool, so a swap would compile.
        auto s = std::make_unique<OrlSoundEffect>(host_, held, positional);
        s->SetWave(wave.c_str());
        return s;
    }
    // Steps the sound and the game clock, rendering the mix as it goes.
    double Step(OrlSoundEffect& s, float dt)
    {
        // The clock moves first, so Now() already includes dt when Update runs. The device is
        // updated before rendering, so the returned level covers this step with its changes in
        // force.
        EffectTestHost::Clock() += dt;
        s.Update(dt);
        device_.Update();
        return Level(Render(DWORD(dt * kMixRate)));
    }

    EffectTestHost host_{device_};
};

TEST_F(OrlSoundEffectTest, DelayedPlayStartsOnTheFirstUpdateAfterTheDelay)
{
    const std::string wave = Entry("a.wav", 2.0, 0);
    auto now = Sound(wave);
    now->Play(false, 0, 0.0f);
    EXPECT_TRUE(now->IsPlaying());
    now->Stop(true);

    auto later = Sound(wave);
    later->Play(false, 0, 0.5f);
    EXPECT_TRUE(later->IsStartPending());
    EXPECT_FALSE(later->IsPlaying());
    EXPECT_LT(Step(*later, 0.25f), 1e-5);
    EXPECT_FALSE(later->IsPlaying());
    // 0.25 + 0.25 is exact in binary, so the delay of 0.5 is met precisely on this step and needs
    // no tolerance.
    Step(*later, 0.25f);
    EXPECT_TRUE(later->IsPlaying());
    EXPECT_FALSE(later->IsStartPending());
    EXPECT_GT(Level(Render(4410)), 0.05);
}

TEST_F(OrlSoundEffectTest, RandomRepeatsAreAtLeastFourSecondsApart)
{
    auto s = Sound(Entry("r.wav", 0.3, 0));
    // Asks for a repeat after 1 to 2 seconds, well under the minimum of four that the test expects
    // instead.
    s->SetRandomRepeat(1.0f, 2.0f);
    std::vector<float> starts;
    bool was = false;
    for (int i = 0; i < 200; ++i) { // 20 s
        EffectTestHost::Clock() += 0.1f;
        s->Update(0.1f);
        const bool playing = s->IsPlaying();
        // Only the change from silent to playing counts as a start; a sound still playing on the
        // next step is not counted twice.
        if (playing && !was) starts.push_back(EffectTestHost::Clock());
        was = playing;
        Render(4410);
    }
    ASSERT_GE(starts.size(), 3u);
    // Starts at least 4 s apart fit at most five times into the 20 s: the first one and four more.
    ASSERT_LE(starts.size(), 5u);
    // The clock is a sum of many 0.1f steps, so the gap is compared with a small allowance for
    // rounding.
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 4.0f - 1e-3f);
}

// The two cases sit on either side of the limit: 0.1 is ignored and 0.2 itself is already
// accepted.
struct StopAfterCase {
    float seconds;
    bool stopsAtThatTime;
};

class OrlSoundEffectStopAfterTest : public OrlSoundEffectTest,
                                    public testing::WithParamInterface<StopAfterCase> {};

TEST_P(OrlSoundEffectStopAfterTest, StopTimerBelowTwoTenthsIsIgnored)
{
    auto s = Sound(Entry("loop.wav", 1.0, 0));
    s->Play(false, 0, 0.0f);
    s->SetStopAfter(GetParam().seconds);
    EXPECT_EQ(s->IsStopTimerArmed(), GetParam().stopsAtThatTime);
    // Two steps make 0.2 s, far short of the 1 s wave, so a sound that has stopped was stopped by
    // the timer and not by its end.
    Step(*s, 0.1f);
    Step(*s, 0.1f);
    EXPECT_EQ(s->IsPlaying(), !GetParam().stopsAtThatTime);
    // Stopped sounds are silent in the mix.
    const double level = Level(Render(4410));
    if (GetParam().stopsAtThatTime) EXPECT_LT(level, 1e-5);
    else EXPECT_GT(level, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrlSoundEffectStopAfterTest,
                         testing::Values(StopAfterCase{0.1f, false}, StopAfterCase{0.2f, true}));

TEST_F(OrlSoundEffectTest, StopAfterIsIgnoredForHeldSounds)
{
    auto s = Sound(Entry("h.wav", 1.0, 0), false, true);
    s->SetStopAfter(0.5f);
    EXPECT_FALSE(s->IsStopTimerArmed());
}

TEST_F(OrlSoundEffectTest, FadeInRisesLinearlyAndFadeOutStops)
{
    auto s = Sound(Entry("f.wav", 3.0, 0));
    s->StartFadeIn(1.0f);
    // The fade starts audible at 0.1 instead of 0, before any time has passed.
    EXPECT_FLOAT_EQ(s->GetFadeLevel(), 0.1f);
    s->Play(false, 0, 0.0f);
    EXPECT_NEAR(s->GetParams().finalVolume, 0.1f, 1e-6);
    Step(*s, 0.5f);
    // Half of the 1 s gives 0.5, so the level is elapsed time over duration. A ramp from 0.1 up to
    // 1 would give 0.55 here.
    EXPECT_NEAR(s->GetFadeLevel(), 0.5f, 1e-5);
    EXPECT_NEAR(s->GetDeviceEffect()->GetVolume(), 0.5f, 1e-5);
    const double half = Level(Render(4410));
    Step(*s, 0.5f);
    EXPECT_FALSE(s->IsFadingIn());
    EXPECT_FLOAT_EQ(s->GetFadeLevel(), 1.0f);
    const double full = Level(Render(4410));
    EXPECT_GT(full, half * 1.2);

    s->StartFadeOut(0.4f);
    Step(*s, 0.2f);
    // 0.2 of 0.4 seconds have passed, which leaves half of the full level.
    EXPECT_NEAR(s->GetFadeLevel(), 0.5f, 1e-5);
    EXPECT_TRUE(s->IsPlaying());
    Step(*s, 0.2f);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_FALSE(s->IsFadingOut());
    EXPECT_FLOAT_EQ(s->GetFadeLevel(), 1.0f); // back to the target for the next start
    EXPECT_LT(Level(Render(4410)), 1e-5);
}

TEST_F(OrlSoundEffectTest, FadeOutDuringAFadeInStopsAtOnce)
{
    auto s = Sound(Entry("g.wav", 2.0, 0));
    s->StartFadeIn(1.0f);
    s->Play(false, 0, 0.0f);
    s->StartFadeOut(1.0f);
    // No Update comes between the two calls: the stop happens inside StartFadeOut, and both fades
    // are cleared with it.
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_FALSE(s->IsFadingIn());
    EXPECT_FALSE(s->IsFadingOut());
}

// The software distance laws, pinned: x = distance / Min - 1.
struct LawCase {
    // The entry's own volume, 0.5 in these cases, enters only the refresh value: at full level
    // apply is 1.0 and refresh 0.5. For distance 4 and Min 2, x = 4 / 2 - 1 = 1, so apply is
    // 10^-0.3 = 0.501 and refresh 0.5 * 10^-0.0903 = 0.406.
    float minDistance;
    float distance;
    float apply;   // cat x fade x gains x 10^(-0.3 x)
    float refresh; // record volume 0.5 x 10^(-0.0903 x)
};

class OrlSoundEffectLawTest : public OrlSoundEffectTest, public testing::WithParamInterface<LawCase> {};

TEST_P(OrlSoundEffectLawTest, ApplyAndRefreshUseTheirOwnFactors)
{
    const LawCase c = GetParam();
    // Without this switch the distance does not lower the volume at all.
    host_.software = true;
    auto s = Sound(Entry("law.wav", 1.0, 0, c.minDistance, 0.5f), true);
    // The listener stands at the origin, so the x coordinate is the distance itself.
    s->SetPosition(HvVector3(c.distance, 0.0f, 0.0f), 0);
    s->ApplyVolume();
    // Checked before RefreshVolume, which writes its own result into the same field.
    EXPECT_NEAR(s->GetParams().finalVolume, c.apply, 1e-4);
    s->RefreshVolume(); // not playing: the record volume and the gentler law
    EXPECT_NEAR(s->GetParams().finalVolume, c.refresh, 1e-4);
    EXPECT_NEAR(s->GetDeviceEffect()->GetVolume(), c.refresh, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrlSoundEffectLawTest,
    testing::Values(LawCase{2.0f, 1.0f, 1.0f, 0.5f},            // inside Min: full
                    LawCase{2.0f, 4.0f, 0.501187f, 0.406135f},   // x = 1
                    LawCase{1.0f, 4.0f, 0.125893f, 0.267960f},   // x = 3
                    LawCase{0.0f, 0.02f, 0.501187f, 0.406135f},  // Min 0 reads as 0.01
                    // x = 10: 0.001 is inaudible, so 0; the gentler law still hears it
                    LawCase{10.0f, 110.0f, 0.0f, 0.0625130f}));

TEST_F(OrlSoundEffectTest, WithoutSoftwareAttenuationTheDistanceIsTheDevicesAffair)
{
    auto s = Sound(Entry("hw.wav", 1.0, 0, 1.0f), true);
    s->SetVolume(0.25f, 0.25f);
    host_.volume[0] = 0.8f;
    s->SetPosition(HvVector3(50.0f, 0.0f, 0.0f), 0);
    s->ApplyVolume();
    // Half of the category volume 0.8. The distance of 50 plays no part: with Min 1 the software
    // law would have x = 49 and leave nothing audible.
    EXPECT_NEAR(s->GetParams().finalVolume, 0.4f, 1e-6);
    // Gains are clamped; NaN reads as 0.
    s->SetVolume(3.0f, std::nanf(""));
    EXPECT_FLOAT_EQ(s->GetParams().gainA, 1.0f);
    EXPECT_FLOAT_EQ(s->GetParams().gainB, 0.0f);
}

TEST_F(OrlSoundEffectTest, LoopingSoundStopsWhenInaudibleAndRestartsWhenNear)
{
    host_.software = true;
    auto s = Sound(Entry("near.wav", 1.0, 0, 1.0f), true);
    s->SetPosition(HvVector3(1.0f, 0.0f, 0.0f), 0);
    s->Play(true, -1, 0.0f);
    // These frames are rendered but not measured, so the moment of the change itself stays out of
    // the level taken next.
    Render(2048);
    EXPECT_GT(Level(Render(4410)), 0.05);
    // The sound stays at 1 and the listener moves, so the distance is 7. Nothing calls Update in
    // this test; ApplyVolume is what notices the move.
    host_.listener = HvVector3(8.0f, 0.0f, 0.0f); // x = 6: 10^-1.8 = 0.0158, still heard
    s->ApplyVolume();
    EXPECT_FALSE(s->IsSilenced());
    EXPECT_TRUE(s->IsPlaying());
    host_.listener = HvVector3(9.0f, 0.0f, 0.0f); // x = 7: 0.0050 <= 0.01
    s->ApplyVolume();
    EXPECT_TRUE(s->IsSilenced());
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_FLOAT_EQ(s->GetParams().finalVolume, 0.0f);
    // Silencing halts the device playback but does not end the sound, which is what lets it start
    // again below.
    EXPECT_FALSE(s->IsFinished()) << "loops for ever";
    Render(2048);
    EXPECT_LT(Level(Render(4410)), 1e-5);
    // Distance 0.5 lies inside Min, so the volume is full again and the sound restarts without
    // another Play.
    host_.listener = HvVector3(1.5f, 0.0f, 0.0f);
    s->ApplyVolume();
    EXPECT_FALSE(s->IsSilenced());
    EXPECT_TRUE(s->IsPlaying());
    Render(2048);
    EXPECT_GT(Level(Render(4410)), 0.05);
}

struct MoveCase {
    float move;
    bool reachesDevice;
};

class OrlSoundEffectMoveTest : public OrlSoundEffectTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(OrlSoundEffectMoveTest, PlayingSoundPassesOnEveryMoveButNone)
{
    auto s = Sound(Entry("m.wav", 2.0, 0), true);
    s->SetPosition(HvVector3(5.0f, 5.0f, 0.0f), 0);
    s->Play(false, 0, 0.0f);
    ASSERT_TRUE(s->IsPlaying());
    // Taken after the first position and Play, so requests made by those do not count.
    const int requests = host_.occlusionRequests;
    // A marker on the device: overwritten only when the object sends.
    s->GetDeviceEffect()->SetPosition(HvVector3(-50.0f, -50.0f, -50.0f));
    // The marker is brought into force before the move, so what is read back afterwards is either
    // the marker or the sound's new position.
    device_.Update();
    s->SetPosition(HvVector3(5.0f + GetParam().move, 5.0f, 0.0f), 0);
    device_.Update();
    D3DVECTOR p{};
    ASSERT_EQ(s->GetDeviceEffect()->GetVoice().buffer3D->GetPosition(&p), DS_OK);
    // Game x is DirectSound z.
    EXPECT_EQ(p.z == -50.0f, !GetParam().reachesDevice);
    // Only a move of the threshold asks for occlusion again (the first is
    // still pending here, so none does).
    EXPECT_EQ(host_.occlusionRequests, requests);
}

// Floats near 5 are about 4.8e-7 apart, so adding 5e-7 does change the coordinate. The first case
// therefore shows a tolerance, not a test for equality.
INSTANTIATE_TEST_SUITE_P(Cases, OrlSoundEffectMoveTest,
                         testing::Values(MoveCase{5e-7f, false}, MoveCase{0.1f, true}, MoveCase{0.6f, true}));

TEST_F(OrlSoundEffectTest, OneBindForTwoSetWavesOfTheSameName)
{
    const std::string a = Entry("one.wav", 0.5, 0), b = Entry("two.wav", 0.5, 1);
    auto s = Sound(a);
    // Sound() has already bound this wave once, so the repeated name must leave the count at 1.
    s->SetWave(a.c_str());
    EXPECT_EQ(s->GetBindCount(), 1u);
    s->SetWave(b.c_str());
    EXPECT_EQ(s->GetBindCount(), 2u);
    // The index is the soundNumber given to the second entry.
    EXPECT_EQ(s->GetDeviceEffect()->GetIndex(), 1);
    EXPECT_STREQ(s->GetWaveName().CStr(), b.c_str());
}

TEST_F(OrlSoundEffectTest, MissingEntryLeavesTheSoundSilentAndLogged)
{
    SoundVolEntry zero;
    zero.rolloff = 0.0f; // counts as missing
    host_.table["zero.wav"] = zero;
    for (const char* name : {"nowhere.wav", "zero.wav"}) {
        // Emptied for each name, so the second pass cannot succeed on lines logged by the first.
        LogCapture::Text().clear();
        OrlSoundEffect s(host_, false, false);
        s.SetWave(name);
        EXPECT_FALSE(s.IsInitialised());
        EXPECT_NE(LogCapture::Text().find(std::string("SOUND: Cannot Find: ") + name), std::string::npos);
        s.Play(false, 0, 0.0f);
        // The request to play is remembered although nothing can sound, so started and playing are
        // separate states.
        EXPECT_TRUE(s.IsStarted());
        EXPECT_FALSE(s.IsPlaying());
        EXPECT_NE(LogCapture::Text().find("SOUND: Uninitialized: "), std::string::npos);
    }
}

TEST_F(OrlSoundEffectTest, PositionalVoiceHandsItsLineToTheSimulation)
{
    const std::string wave = Entry("v.wav", 0.5, 0);
    auto s = Sound(wave, true);
    s->SetVoice(true, 7);
    host_.volume[2] = 0.5f;
    s->Play(false, 0, 0.0f);
    // A positional sound refuses to start until it has a position, and then hands no line over
    // either. PlayAt sets the position and starts it.
    EXPECT_FALSE(s->IsPlaying()) << "position never set";
    EXPECT_TRUE(host_.handOvers.empty());
    s->PlayAt(HvVector3(1.0f, 0.0f, 0.0f), 0, false, 0, 0.0f);
    EXPECT_TRUE(s->IsPlaying());
    ASSERT_EQ(host_.handOvers.size(), 1u);
    EXPECT_EQ(host_.handOvers[0], wave + "#7");
    // Only entry 2 was lowered, so 0.5 shows that SetVoice moved the sound to that category.
    EXPECT_NEAR(s->GetParams().finalVolume, 0.5f, 1e-6); // the voices' volume
    host_.on[2] = false;
    // Stopped first, so that the check after Play shows a refused start and not a sound left
    // running.
    s->Stop(true);
    s->Play(false, 0, 0.0f);
    EXPECT_FALSE(s->IsPlaying()); // voices off
}

TEST_F(OrlSoundEffectTest, WithoutADeviceNothingHappens)
{
    // Must come before the sound is made: the host then returns no device effect, and each call
    // below has to cope with a null one.
    device_.Shutdown();
    auto s = Sound("x.wav", true);
    EXPECT_EQ(s->GetDeviceEffect(), nullptr);
    s->PlayAt(HvVector3(1.0f, 2.0f, 3.0f), 0, true, -1, 0.0f);
    s->Update(0.1f);
    s->SetStopAfter(1.0f);
    s->ApplyVolume();
    EXPECT_FALSE(s->IsPlaying());
}

} // namespace
