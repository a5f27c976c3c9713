// The rain's sounds on the loopback device: levels, the ground and roof
// waves, cover volumes and the rain surfaces' range.
#include "sound/OrlWeatherSound.h"

#include <gtest/gtest.h>

#include "SoundMgrFixture.h"

namespace {

using namespace soundtest;

// Grass, street, wood, glass and tin have two waves here and water has one. Tin's second is named
// tin2 where the others end in 1, which matters when adding a name by pattern.
const std::vector<std::string> kRainWaves = {
    "e_rain_grass.wav", "e_rain_grass1.wav", "e_rain_street.wav", "e_rain_street1.wav", "e_rain_wood.wav",
    "e_rain_wood1.wav", "e_rain_glass.wav",  "e_rain_glass1.wav", "e_rain_tin.wav",     "e_rain_tin2.wav",
    "e_rain_water1.wav"};

class OrlWeatherSoundTest : public SoundMgrFixture {
protected:
    void SetUp() override
    {
        // Calls the device fixture's SetUp by name, so a SetUp of SoundMgrFixture itself would not
        // run. Start comes second and receives this file's waves.
        SoundDeviceTest::SetUp();
        Start(kRainWaves, kRainWaves);
    }
    // The surface is a material number that picks the main sound's wave: in the tests below 5
    // leads to the street wave and 7 to the grass one.
    static SoundListenerEnvironment Outdoors(int32_t surface, HvVector3 at = {0, 0, 0})
    {
        SoundListenerEnvironment r;
        r.position = at;
        r.outdoors = 1;
        r.surface = surface;
        return r;
    }
    // A listener in the first list with three open portals in the second, the nearest 100 away and
    // so too far to add anything for closeness. That gives a main factor of 0.1 x 3 = 0.3. Tests
    // that need another cover change single fields of this record.
    static SoundListenerEnvironment Indoors(int32_t roof)
    {
        SoundListenerEnvironment r;
        r.position = HvVector3(1, 2, 3);
        r.firstList = 1;
        r.secondList = 0;
        r.openSecond = 3;
        r.nearestOpen = 100.0f;
        r.outdoorNeighbour = 1;
        r.roofCode = roof;
        return r;
    }
};

TEST_F(OrlWeatherSoundTest, SurfaceNamesAndMaterialsGiveTheirKinds)
{
    // The kind comes from a word inside the name, and the case of the letters counts:
    // "rain_tag_Metal" falls back to 1. "metal_street" gives 2, so street wins over metal when
    // both words occur. A null name is accepted and gives 1 as well.
    const struct {
        const char* name;
        int32_t kind;
    } names[] = {{"rain_tag_street.wav", 2}, {"rain_tag_wood", 3},  {"rain_tag_glass", 4},
                 {"rain_tag_metal", 5},      {"rain_tag_water", 6}, {"rain_tag_roof", 1},
                 {"metal_street", 2},        {"rain_tag_Metal", 1}, {nullptr, 1}};
    for (const auto& n : names) EXPECT_EQ(OrlWeatherSound::NameKind(n.name), n.kind) << (n.name ? n.name : "null");
    // Roof and ground agree for kinds 2 and 5 and part for the remaining materials, where a roof
    // falls back to 3 and the ground to 1. Material 99 shows that a large number takes the same
    // fallback.
    const struct {
        uint32_t material;
        int32_t roof, ground;
    } materials[] = {{2, 2, 2},  {5, 2, 2},  {10, 2, 2}, {24, 2, 2}, {4, 5, 5},  {12, 5, 5}, {16, 5, 5},
                     {1, 3, 1},  {3, 3, 1},  {17, 3, 1}, {26, 3, 1}, {0, 3, 1},  {99, 3, 1}};
    for (const auto& m : materials) {
        EXPECT_EQ(OrlWeatherSound::MaterialKind(m.material, true), m.roof) << m.material;
        EXPECT_EQ(OrlWeatherSound::MaterialKind(m.material, false), m.ground) << m.material;
    }
    // The second argument is the rain level. Tin takes tin2 at level 1 and tin at level 3. Level 0
    // has no wave, nor have kinds 0 and 7, which lie just outside the range of 1 to 6.
    EXPECT_STREQ(OrlWeatherSound::RainWave(5, 1), "e_rain_tin2.wav");
    EXPECT_STREQ(OrlWeatherSound::RainWave(5, 3), "e_rain_tin.wav");
    EXPECT_EQ(OrlWeatherSound::RainWave(6, 0), nullptr);
    EXPECT_EQ(OrlWeatherSound::RainWave(0, 2), nullptr);
    EXPECT_EQ(OrlWeatherSound::RainWave(7, 2), nullptr);
    // A roof of no known material counts as material 3, wood.
    OrlWeatherSound& rain = sounds->GetWeather();
    // Material 0 tells the two columns apart: the ground column would give 1, so the expected 3
    // proves that an added surface is read as a roof.
    rain.AddRainSurfaceByMaterial({0, 0, 0}, 0);
    rain.AddRainSurfaceByMaterial({0, 0, 0}, 13);
    EXPECT_EQ(rain.GetSurfaces()[0].kind, 3);
    EXPECT_EQ(rain.GetSurfaces()[1].kind, 5);
}

TEST_F(OrlWeatherSoundTest, ALevelBeforeAnySurfaceStartsAtTheNextListenerUpdate)
{
    OrlWeatherSound& rain = sounds->GetWeather();
    rain.SetRainLevel(2);
    EXPECT_TRUE(rain.IsLevelPending());
    EXPECT_EQ(rain.GetMain(), nullptr);
    // No surface has been added even now. The listener update alone ends the wait, and the wave
    // follows the ground under the listener, material 5 being kind 2, street.
    EXPECT_TRUE(rain.UpdateListener({0, 0, 0}, Outdoors(5)));
    EXPECT_FALSE(rain.IsLevelPending());
    ASSERT_NE(rain.GetMain(), nullptr);
    EXPECT_STREQ(rain.GetMain()->GetWaveName().CStr(), "e_rain_street1.wav");
    EXPECT_FLOAT_EQ(rain.GetMain()->GetFadeLevel(), 0.35f);
    // These first samples are rendered and dropped, so the level is measured on the 4410 that
    // follow.
    Render(2048);
    EXPECT_GT(Level(Render(4410)), 0.02);
    // Level 0 lets go of the main sound within the call, with no listener update needed.
    rain.SetRainLevel(0);
    EXPECT_EQ(rain.GetMain(), nullptr);
}

TEST_F(OrlWeatherSoundTest, ThreeAfterTwoChangesVolumesAndTwoAfterThreeRestarts)
{
    OrlWeatherSound& rain = sounds->GetWeather();
    // At 100 this surface is beyond the range of 30 and adds no sound of its own, but the surface
    // list is no longer empty when the level is set.
    rain.AddRainSurface({100, 0, 0}, "rain_tag_tin");
    rain.SetRainLevel(2);
    rain.UpdateListener({0, 0, 0}, Outdoors(7));
    OrlSoundEffect* main = rain.GetMain();
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->GetWaveName().CStr(), "e_rain_grass1.wav");
    rain.SetRainLevel(3);
    EXPECT_EQ(rain.GetMain(), main) << "only its volume and frequency";
    EXPECT_FLOAT_EQ(main->GetFadeLevel(), 0.45f);
    EXPECT_EQ(rain.Frequency(), 28000u);
    rain.SetRainLevel(2);
    ASSERT_NE(rain.GetMain(), nullptr);
    // Comparing addresses is sound here because the old object still exists as the previous sound,
    // so the new one cannot have been given its address. For the same reason main may still be
    // read below while it fades out.
    EXPECT_NE(rain.GetMain(), main) << "a new main sound";
    EXPECT_EQ(rain.GetPreviousMain(), main);
    EXPECT_TRUE(main->IsFadingOut());
    EXPECT_FLOAT_EQ(rain.GetMain()->GetFadeLevel(), 0.35f);
}

// The range test is strict: a distance of 30 is outside and 29.99 is inside. The two surfaces lie
// on different axes, so the distance is not taken along x alone.
TEST_F(OrlWeatherSoundTest, ASurfaceExactlyThirtyAwayIsSilentAndACloserOnePlays)
{
    OrlWeatherSound& rain = sounds->GetWeather();
    rain.AddRainSurface({30, 0, 0}, "rain_tag_metal");
    rain.AddRainSurface({0, 29.99f, 0}, "rain_tag_wood");
    rain.SetRainLevel(1);
    rain.UpdateListener({0, 0, 0}, Outdoors(7));
    EXPECT_EQ(rain.GetSurfaces()[0].sound, nullptr);
    ASSERT_NE(rain.GetSurfaces()[1].sound, nullptr);
    EXPECT_STREQ(rain.GetSurfaces()[1].sound->GetWaveName().CStr(), "e_rain_wood.wav");
    EXPECT_TRUE(rain.GetSurfaces()[1].sound->IsPlaying());
    // Under cover the surfaces fall silent.
    rain.UpdateListener({0, 0, 0}, Indoors(4));
    EXPECT_EQ(rain.GetSurfaces()[1].sound, nullptr);
}

TEST_F(OrlWeatherSoundTest, UnderCoverTheRoofSoundsAboveTheListenerAndTheMainFollowsThePortals)
{
    OrlWeatherSound& rain = sounds->GetWeather();
    rain.AddRainSurface({100, 0, 0}, "rain_tag_x");
    rain.SetRainLevel(1);
    // The main sound starts outdoors first, so the step under cover is seen to turn down a sound
    // that is already playing.
    rain.UpdateListener({0, 0, 0}, Outdoors(7));
    rain.UpdateListener({1, 2, 3}, Indoors(4));
    ASSERT_NE(rain.GetRoof(), nullptr);
    EXPECT_STREQ(rain.GetRoof()->GetWaveName().CStr(), "e_rain_tin2.wav");
    // The roof sound sits 0.75 above the listener, here 3 + 0.75 on the z axis.
    EXPECT_EQ(rain.GetRoof()->GetPosition(), HvVector3(1, 2, 3.75f));
    EXPECT_FLOAT_EQ(rain.GetRoof()->GetFadeLevel(), 0.15f); // first list only
    // 0.1 x 3 open portals, within the ceiling of 0.3, times the base volume.
    EXPECT_FLOAT_EQ(rain.GetMain()->GetFadeLevel(), 0.3f * 0.35f);
    // The same portals without an outdoor neighbour: the factor of 0.3 is cut to 0.08. Going back
    // outdoors afterwards drops the roof sound and restores the full base volume of 0.35.
    SoundListenerEnvironment sealed = Indoors(4);
    sealed.outdoorNeighbour = 0;
    rain.UpdateListener({1, 2, 3}, sealed);
    EXPECT_FLOAT_EQ(rain.GetMain()->GetFadeLevel(), 0.08f * 0.35f);
    rain.UpdateListener({0, 0, 0}, Outdoors(7));
    EXPECT_EQ(rain.GetRoof(), nullptr);
    EXPECT_FLOAT_EQ(rain.GetMain()->GetFadeLevel(), 0.35f);
}

// One listener record, a rain level, and the two volumes expected from them. The fields are filled
// by position in the table below, so their order must not change without it. A nearestOpen of 1e30
// means that no open portal is near.
struct CoverCase {
    const char* what;
    uint8_t firstList, secondList, outdoorNeighbour;
    int32_t portalsToRoom, openSecond, openFirst;
    float nearestOpen;
    int32_t level;
    float main, roof;
};

TEST_F(OrlWeatherSoundTest, CoverVolumesFollowTheOpenPortals)
{
    // The main volume is a factor times the level's base, 0.35 at level 1 and 0.45 at level 3.
    // Five portals of the second list would make 0.5 but stop at 0.3. Without an outdoor neighbour
    // 0.08 is a ceiling, not a fixed value: three portals are cut down to it, while nothing open
    // stays at 0. The roof gives 0.5 whenever the second list is set, even along with the first,
    // and 0.15 for the first alone. Level 3 raises the roof by 1.2, so 0.15 becomes 0.18.
    const CoverCase cases[] = {
        {"open second list, capped", 0, 1, 1, 0, 5, 0, 1e30f, 1, 0.3f * 0.35f, 0.5f},
        {"first list adds 0.2 each", 1, 1, 1, 0, 0, 1, 1e30f, 1, 0.2f * 0.35f, 0.5f},
        {"near an open portal", 1, 0, 1, 0, 0, 0, 4.0f, 1, 0.4f * 0.35f, 0.15f},
        {"at an open portal: the peak", 1, 0, 1, 0, 9, 9, 0.0f, 3, 0.9f * 0.45f, 0.15f * 1.2f},
        {"a portal to the room lifts to 0.1", 0, 1, 1, 1, 0, 0, 1e30f, 1, 0.1f * 0.35f, 0.5f},
        {"nothing open stays small", 0, 1, 0, 0, 0, 0, 1e30f, 1, 0.0f, 0.5f},
        {"no outdoor neighbour", 0, 1, 0, 0, 3, 0, 1e30f, 1, 0.08f * 0.35f, 0.5f},
    };
    for (const CoverCase& c : cases) {
        // A separate object for each case, not the manager's, so that no level or cover carries
        // over from the case before. The record is copied in directly and the volumes are computed
        // from it without a listener update.
        OrlWeatherSound rain(*sounds);
        rain.AddRainSurface({100, 0, 0}, "rain_tag_x");
        rain.SetRainLevel(c.level);
        SoundListenerEnvironment r;
        r.firstList = c.firstList;
        r.secondList = c.secondList;
        r.outdoorNeighbour = c.outdoorNeighbour;
        r.portalsToRoom = c.portalsToRoom;
        r.openSecond = c.openSecond;
        r.openFirst = c.openFirst;
        r.nearestOpen = c.nearestOpen;
        rain.CopyWeatherRecord(r);
        EXPECT_NEAR(rain.MainVolume(), c.main, 1e-6f) << c.what;
        EXPECT_NEAR(rain.RoofVolume(), c.roof, 1e-6f) << c.what;
    }
}

TEST_F(OrlWeatherSoundTest, TheManagerPassesTheRainOnAndHandsTheEffectsItsIntensity)
{
    sounds->SetRainIntensity(3.0f);
    EXPECT_EQ(sounds->GetWeather().GetRainLevel(), 3);
    Frame();
    EXPECT_FLOAT_EQ(world.weatherIntensity, 0.75f);
    // Switching the rain on sets level 1 and replaces the 3 that the intensity had set.
    sounds->SetRainActive(true);
    EXPECT_EQ(sounds->GetWeather().GetRainLevel(), 1);
    // Converting a NaN to an integer is undefined in C++, so the manager has to settle it before
    // the conversion. The expected result is no rain.
    sounds->SetRainIntensity(std::nanf(""));
    EXPECT_EQ(sounds->GetWeather().GetRainLevel(), 0);
    sounds->AddRainMaterialSurface({1, 1, 1}, 5);
    EXPECT_EQ(sounds->GetWeather().GetSurfaces().back().kind, 2);
    // Startup empties the surface list, so surfaces have to be added again after it.
    sounds->Startup(true);
    EXPECT_TRUE(sounds->GetWeather().GetSurfaces().empty());
}

} // namespace
