// The wind controller through the sound manager: default levels, zone
// choice, the swap on re-entry, the volume factor, pause and resume.
#include "sound/OrlWindController.h"

#include <gtest/gtest.h>

#include "SoundMgrFixture.h"
#include "foundation/HvRandom.h"
#include "sound/OrlWindSound.h"

namespace {

using namespace soundtest;

const std::vector<std::string> kZoneWindWaves = {"low_amb1.wav",       "ew_breezy_f.wav",    "ew_breezy_over.wav",
                                             "ew_windy_base1.wav", "ew_windy_base2.wav", "ew_windy_over.wav",
                                             "ew_gusty_f.wav",     "ew_gusty_base1.wav", "ew_gusty_base2.wav",
                                             "ew_gusty_over2.wav"};

// A wind zone's environment is 23 plus its level, so level 5 is stored as 28, and 22 is no wind.
// Both corners have z 0 and y runs from 0 to 10, which is why the tests listen at y 5 and z 0 and
// move along x.
OrlZoneSoundRecord WindZone(float x0, float x1, int32_t level)
{
    OrlZoneSoundRecord z;
    z.first = HvVector3(x0, 0, 0);
    z.second = HvVector3(x1, 10, 0);
    z.enabled = 1;
    z.environment = 23 + level;
    return z;
}

class OrlWindControllerTest : public SoundMgrFixture {
protected:
    void SetUp() override
    {
        SoundDeviceTest::SetUp();
        Start(kZoneWindWaves, kZoneWindWaves);
        g_HvRandom.Seed(7);
        // The world keeps a pointer to the fixture's mission, which has no zones yet at Startup.
        // The tests fill in the zones afterwards and before the first Listen, so the zone table
        // must not be read earlier than that.
        world.mission = &mission;
        sounds->Startup(true);
    }
    void Listen(const HvVector3& p) { sounds->MoveListener(p, HvVector3(1, 0, 0)); }
    // Uses EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns a reference.
    OrlWindController& Wind()
    {
        EXPECT_NE(sounds->GetWind(), nullptr);
        return *sounds->GetWind();
    }
    OrlSoundEnvironment mission;
};

TEST_F(OrlWindControllerTest, TheDefaultLevelIsBelowTheZonesMean)
{
    // The default is half the zones' mean less one, in whole numbers: {8, 8, 8} gives 8 / 2 - 1 =
    // 3 and {4, 4} gives 1. For {0} and {0, 1} the mean is 0 and the formula gives -1, and level 3
    // is expected instead, so with very calm zones the default is above their mean.
    const struct {
        std::vector<int32_t> levels;
        int32_t defaultLevel;
    } cases[] = {{{2, 2}, 0}, {{8, 8, 8}, 3}, {{0}, 3}, {{0, 1}, 3}, {{4, 4}, 1}, {{8}, 3}};
    for (const auto& c : cases) {
        OrlWindController wind(*sounds);
        for (size_t i = 0; i < c.levels.size(); ++i) wind.AddZone(int32_t(i), 23 + c.levels[i]);
        EXPECT_TRUE(wind.FinishZones());
        // The extra entry is the default wind at index 0, and the zones follow it. That is why the
        // first zone is entry 1 in the next test.
        EXPECT_EQ(wind.GetEntryCount(), int32_t(c.levels.size()) + 1);
        EXPECT_EQ(wind.GetEntry(0).level, c.defaultLevel) << c.levels.size() << " zones from " << c.levels[0];
    }
    OrlWindController none(*sounds);
    none.AddZone(0, 22); // a reverb type is no wind
    // With no wind zone there is no default entry either, and choosing a wind then must leave the
    // current one null.
    EXPECT_FALSE(none.FinishZones());
    EXPECT_EQ(none.GetEntryCount(), 0);
    none.Choose(HvVector3(0, 0, 0));
    EXPECT_EQ(none.GetCurrent(), nullptr);
    OrlWindController full(*sounds);
    // Adding past the limit is ignored and the count stays at kMaxEntries.
    for (int i = 0; i < 50; ++i) full.AddZone(i, 24);
    EXPECT_EQ(full.GetEntryCount(), OrlWindController::kMaxEntries);
}

TEST_F(OrlWindControllerTest, TheZoneTableHandsOverWindZonesAndTellsTheEffects)
{
    mission.zones = {WindZone(0, 10, 5), WindZone(20, 30, 5)};
    mission.zones[1].enabled = 0;
    Listen({5, 5, 0});
    EXPECT_TRUE(world.windZones);
    ASSERT_EQ(Wind().GetEntryCount(), 2) << "the disabled zone is not a wind zone";
    // An entry keeps the zone's index in the mission's table, which is not its own index among the
    // entries.
    EXPECT_EQ(Wind().GetEntry(1).zone, 0);
    EXPECT_EQ(Wind().GetEntry(1).level, 5);
    ASSERT_NE(Wind().GetCurrent(), nullptr);
    EXPECT_EQ(Wind().GetCurrent()->GetStrength(), 5);
    EXPECT_EQ(Wind().GetCurrentZone(), 0);
    Listen({50, 5, 0});
    EXPECT_EQ(Wind().GetCurrentZone(), OrlWindController::kDefaultZone);
    EXPECT_EQ(Wind().GetCurrent()->GetStrength(), 1) << "(5 / 2) - 1";
}

TEST_F(OrlWindControllerTest, ZonesOfOneLevelChangeNoSoundAndTheFirstZoneWins)
{
    // The zones overlap on purpose and table order decides. x 7 lies in all three and takes the
    // first, 15 lies in the second and third and takes the second, and 25 lies in the third alone.
    mission.zones = {WindZone(0, 10, 4), WindZone(5, 20, 4), WindZone(5, 30, 8)};
    Listen({7, 5, 0}); // inside all three: the first
    OrlWindSound* first = Wind().GetCurrent();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetStrength(), 4);
    EXPECT_EQ(Wind().GetCurrentZone(), 0);
    Listen({15, 5, 0}); // the second zone, of the same level
    // The zone number moves on while the sound object stays, since the level decides whether a new
    // wind is needed. Restarting an equal wind would be heard as a needless fade.
    EXPECT_EQ(Wind().GetCurrent(), first);
    EXPECT_EQ(Wind().GetCurrentZone(), 1);
    EXPECT_EQ(Wind().GetPrevious(), nullptr);
    Listen({25, 5, 0}); // the third: another level
    ASSERT_NE(Wind().GetCurrent(), nullptr);
    EXPECT_EQ(Wind().GetCurrent()->GetStrength(), 8);
    EXPECT_EQ(Wind().GetPrevious(), first);
}

TEST_F(OrlWindControllerTest, ReenteringWithinTheFadeBringsTheFadingWindBack)
{
    mission.zones = {WindZone(0, 10, 7)};
    Listen({5, 5, 0});
    OrlWindSound* zoneWind = Wind().GetCurrent();
    ASSERT_NE(zoneWind, nullptr);
    // A hundred frames outlast the wind's start. This wait matters because a wind told to stop
    // while still starting is released at once, and there would be no fading wind left to bring
    // back.
    for (int i = 0; i < 100; ++i) Frame(); // steady
    Listen({40, 5, 0});
    OrlWindSound* defaultWind = Wind().GetCurrent();
    EXPECT_EQ(Wind().GetPrevious(), zoneWind);
    EXPECT_EQ(zoneWind->GetState(), OrlWindSound::kStopping);
    Frame();
    Listen({5, 5, 0});
    EXPECT_EQ(Wind().GetCurrent(), zoneWind) << "swapped back, not made anew";
    EXPECT_EQ(zoneWind->GetState(), OrlWindSound::kStarting);
    // The default wind was still starting: told to stop, it went at once.
    EXPECT_EQ(Wind().GetPrevious(), defaultWind);
    EXPECT_FALSE(defaultWind->IsActive());
    // A previous wind that has gone inactive keeps its place until the next frame clears it.
    Frame();
    EXPECT_EQ(Wind().GetPrevious(), nullptr);
}

TEST_F(OrlWindControllerTest, IndoorsTheWindIsTurnedDown)
{
    SoundListenerEnvironment r;
    r.openSecond = 3;
    r.firstList = 0;
    r.nearestOpen = 100.0f;
    r.outdoorNeighbour = 1;
    EXPECT_FLOAT_EQ(OrlWindController::VolumeFactor(r), 0.3f);
    r.outdoorNeighbour = 0;
    EXPECT_FLOAT_EQ(OrlWindController::VolumeFactor(r), 0.08f);
    // Being outdoors overrides the cover fields: the missing neighbour that cut the factor to 0.08
    // no longer counts.
    r.outdoors = 1;
    EXPECT_FLOAT_EQ(OrlWindController::VolumeFactor(r), 1.0f);
    SoundListenerEnvironment open;
    open.firstList = 1;
    open.openFirst = 2;
    open.nearestOpen = 1.0f;
    open.outdoorNeighbour = 1;
    // 0.4 at most, plus 0.5 beside the portal, no more than 0.95.
    EXPECT_FLOAT_EQ(OrlWindController::VolumeFactor(open), 0.9f);

    mission.zones = {WindZone(0, 10, 4)};
    // The world now hands this record to the manager. r was last left outdoors and without a
    // neighbour, so both fields are set back and the factor is 0.3 again.
    world.hasListenerRecord = true;
    world.listenerRecord = r;
    world.listenerRecord.outdoors = 0;
    world.listenerRecord.outdoorNeighbour = 1;
    Listen({5, 5, 0});
    EXPECT_FLOAT_EQ(Wind().GetVolumeFactor(), 0.3f);
    ASSERT_NE(Wind().GetCurrent(), nullptr);
    // 0.95 is the base level of a wind of strength 4, so the result is 0.3 x 0.95 = 0.285.
    EXPECT_FLOAT_EQ(Wind().GetCurrent()->GetLevel(true), 0.3f * 0.95f);
    world.listenerRecord.outdoors = 1;
    Listen({6, 5, 0});
    EXPECT_FLOAT_EQ(Wind().GetCurrent()->GetLevel(true), 0.95f);
}

TEST_F(OrlWindControllerTest, PauseSilencesTheWindAndResumeStartsTheZonesWindAgain)
{
    mission.zones = {WindZone(0, 10, 5)};
    Listen({5, 5, 0});
    for (int i = 0; i < 100; ++i) Frame();
    Render(2048);
    EXPECT_GT(Level(Render(4410)), 0.02);
    EXPECT_GT(world.weatherIntensity, 0.5f);
    sounds->SetFlag1();
    EXPECT_EQ(Wind().GetCurrent(), nullptr);
    // The current wind is already null, but its sound may still be fading in the mixer. Two
    // seconds are rendered before the silence is measured.
    Render(2 * kMixRate);
    EXPECT_LT(Level(Render(4410)), 1e-3);
    sounds->ClearFlag1();
    // The wind returns without another Listen, so the controller keeps its choice of zone through
    // the pause. It starts anew and needs the same hundred frames to reach its full level.
    ASSERT_NE(Wind().GetCurrent(), nullptr);
    EXPECT_EQ(Wind().GetCurrent()->GetStrength(), 5);
    for (int i = 0; i < 100; ++i) Frame();
    Render(2048);
    EXPECT_GT(Level(Render(4410)), 0.02);
}

} // namespace
