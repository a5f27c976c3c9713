// The wind's sounds on the loopback device: waves by strength, levels and
// intensity, starting, stopping and the random toggles.
#include "sound/OrlWindSound.h"

#include <gtest/gtest.h>

#include "SoundMgrFixture.h"
#include "foundation/HvRandom.h"

namespace {

using namespace soundtest;

const std::vector<std::string> kWindWaves = {"ew_breezy_f.wav",    "ew_breezy_over.wav", "ew_windy_base1.wav",
                                             "ew_windy_base2.wav", "ew_windy_over.wav",  "ew_gusty_f.wav",
                                             "ew_gusty_base1.wav", "ew_gusty_base2.wav", "ew_gusty_over2.wav"};

class OrlWindSoundTest : public SoundMgrFixture {
protected:
    void SetUp() override
    {
        SoundDeviceTest::SetUp();
        Start(kWindWaves, kWindWaves);
        // A fixed seed makes the random wave picks and toggle times the same on each run.
        g_HvRandom.Seed(99);
    }
    // A forest around the listener (a reverb zone of environment 15).
    void EnterForest()
    {
        // Environment 15 is below 23, so this is not a wind zone. The zone must be in place before
        // the listener moves, because that move is what puts the manager in the forest.
        mission.zones = {OrlZoneSoundRecord{0, {-10, -10, 0}, {10, 10, 0}, 1, 15}};
        world.mission = &mission;
        sounds->Startup(true);
        sounds->MoveListener({0, 0, 0}, {1, 0, 0});
        ASSERT_TRUE(sounds->IsInForest());
    }
    void Seconds(float s)
    {
        for (float t = 0.0f; t < s - 1e-4f; t += clock->frameTime) Frame();
    }
    OrlSoundEnvironment mission;
};

TEST_F(OrlWindSoundTest, EachStrengthHasItsWaves)
{
    const struct {
        int32_t strength;
        const char *base, *gust;
    } cases[] = {{0, "ew_windy_base1.wav", "ew_breezy_over.wav"},
                 {2, "ew_windy_base1.wav", "ew_breezy_over.wav"},
                 {3, "ew_windy_base1.wav", "ew_windy_over.wav"},
                 {5, "ew_windy_base1.wav", "ew_windy_over.wav"}};
    // The waves are read after the start because starting is what picks them. The cases sit on the
    // edges of the groups: 0 and 2 are breezy, 3 and 5 windy, and from 6 on the wind is gusty. In
    // the open, breezy and windy share a base and differ in the gust.
    for (const auto& c : cases) {
        OrlWindSound wind(*sounds, c.strength);
        wind.SetState(OrlWindSound::kStarting);
        EXPECT_STREQ(wind.GetBaseWave().CStr(), c.base) << c.strength;
        EXPECT_STREQ(wind.GetGustWave().CStr(), c.gust) << c.strength;
    }
    // Gusty picks one of two bases at random.
    int first = 0, second = 0;
    for (int i = 0; i < 40; ++i) {
        OrlWindSound wind(*sounds, 8);
        wind.SetState(OrlWindSound::kStarting);
        EXPECT_STREQ(wind.GetGustWave().CStr(), "ew_gusty_over2.wav");
        const std::string base = wind.GetBaseWave().CStr();
        if (base == "ew_gusty_base1.wav") ++first;
        else if (base == "ew_gusty_base2.wav") ++second;
    }
    EXPECT_EQ(first + second, 40);
    // More than 5 out of 40 for both bases is a loose bound that an even pick clears easily, while
    // a pick that favours one base heavily fails.
    EXPECT_GT(first, 5);
    EXPECT_GT(second, 5);
}

TEST_F(OrlWindSoundTest, AForestHasItsOwnBaseWaves)
{
    EnterForest();
    const struct {
        int32_t strength;
        const char* base;
    } cases[] = {{1, "ew_breezy_f.wav"}, {4, "ew_windy_base2.wav"}, {6, "ew_gusty_f.wav"}};
    for (const auto& c : cases) {
        OrlWindSound wind(*sounds, c.strength);
        // The forest is known as soon as the wind is built, before it starts, so EnterForest has
        // to come first.
        EXPECT_TRUE(wind.IsForest());
        wind.SetState(OrlWindSound::kStarting);
        EXPECT_STREQ(wind.GetBaseWave().CStr(), c.base) << c.strength;
    }
}

TEST_F(OrlWindSoundTest, LevelsAndIntensityFollowTheStrength)
{
    OrlWindSound breezy(*sounds, 1), windy(*sounds, 4), gusty(*sounds, 7);
    // The set level scales a level that belongs to the strength: the breezy base is 0.8 x 0.5 =
    // 0.4. The gust's own level is drawn in at the start, so its result moves from 1.0 x 0.5 to
    // 0.55 x 0.5 = 0.275.
    breezy.SetLevel(0.5f);
    EXPECT_FLOAT_EQ(breezy.GetLevel(true), 0.4f);
    EXPECT_FLOAT_EQ(breezy.GetLevel(false), 0.5f) << "gust level 1.0 until started";
    breezy.SetState(OrlWindSound::kStarting);
    EXPECT_FLOAT_EQ(breezy.GetLevel(false), 0.55f * 0.5f);
    EXPECT_FLOAT_EQ(windy.GetLevel(true), 0.95f);
    EXPECT_FLOAT_EQ(gusty.GetLevel(true), 1.0f);
    EXPECT_FLOAT_EQ(windy.GetIntensity(), 0.4f);
    windy.SetState(OrlWindSound::kStarting);
    EXPECT_FLOAT_EQ(windy.GetIntensity(), 0.42f) << "the base plays, the gust waits";
    ASSERT_NE(breezy.GetBase(), nullptr);
    EXPECT_FLOAT_EQ(breezy.GetBase()->GetFadeLevel(), 0.1f) << "fading in from 0.1";
}

TEST_F(OrlWindSoundTest, StoppingWhileStartingReleasesAtOnce)
{
    OrlWindSound wind(*sounds, 4);
    const size_t before = sounds->GetHeldCount();
    wind.SetState(OrlWindSound::kStarting);
    // Both the base and the gust are held from the start, although the gust is not playing yet.
    // Stopping must give back both within the call, with no Update in between.
    EXPECT_EQ(sounds->GetHeldCount(), before + 2);
    EXPECT_TRUE(wind.IsActive());
    wind.SetState(OrlWindSound::kStopping);
    EXPECT_FALSE(wind.IsActive());
    EXPECT_EQ(sounds->GetHeldCount(), before);
}

TEST_F(OrlWindSoundTest, AStartedWindIsHeardAndAStoppedOneFadesOutAndGoes)
{
    auto wind = std::make_unique<OrlWindSound>(*sounds, 4);
    wind->SetState(OrlWindSound::kStarting);
    Render(2048);
    const double early = Level(Render(2205));
    for (int i = 0; i < 81; ++i) { // 4 s and a frame
        Frame();
        // This wind belongs to the test and not to the manager's controller, so it is updated by
        // hand after each frame. Eighty frames make the 4 seconds of the start, 0.05 s each, and
        // one more carries it past the end.
        wind->Update(clock->frameTime);
    }
    EXPECT_EQ(wind->GetState(), OrlWindSound::kSteady);
    const double steady = Level(Render(2205));
    EXPECT_GT(steady, 0.02);
    EXPECT_GT(steady, early * 3.0) << "faded in from 0.1";
    // Unlike a wind that is still starting, a steady one stays active while it fades, so its base
    // can still be read here. The loop below ends as soon as the wind has gone.
    wind->SetState(OrlWindSound::kStopping);
    EXPECT_TRUE(wind->GetBase()->IsFadingOut());
    for (int i = 0; i < 81 && wind->IsActive(); ++i) {
        Frame();
        wind->Update(clock->frameTime);
    }
    EXPECT_FALSE(wind->IsActive());
}

TEST_F(OrlWindSoundTest, TheBaseAndTheGustToggleAtTheirDrawnTimes)
{
    OrlWindSound wind(*sounds, 0);
    wind.SetState(OrlWindSound::kStarting);
    // Base on 16 +- 8, gust off 32 +- 12.
    EXPECT_GE(wind.GetBaseTimer(), 8.0f);
    EXPECT_LE(wind.GetBaseTimer(), 24.0f);
    EXPECT_GE(wind.GetGustTimer(), 20.0f);
    EXPECT_LE(wind.GetGustTimer(), 44.0f);
    // The gust's timer begins to run once the 4 seconds of the start are over. The latest gust is
    // therefore at 4 + 44 = 48 s, inside the 50 s of the loop.
    const float gustAt = 4.0f + wind.GetGustTimer();
    float t = 0.0f;
    bool gusted = false;
    while (t < 50.0f) {
        Frame();
        wind.Update(clock->frameTime);
        t += clock->frameTime;
        // Only the first time the gust is seen playing is compared, as it may toggle again later.
        // The tolerance of 0.11 allows about two frames of 0.05 s.
        if (!gusted && wind.GetGust()->IsPlaying()) {
            gusted = true;
            EXPECT_NEAR(t, gustAt, 0.11f);
        }
    }
    // Without this the test would pass if the gust never played, because the time check above
    // would not be reached.
    EXPECT_TRUE(gusted);
}

} // namespace
