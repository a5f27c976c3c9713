// The combat and effect sounds: the impact wave by surface and random draw,
// the sounds of the visual effects, glass by size and the whiz of a near
// miss, chosen with a seeded HvRandom and heard on the loopback device.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "SoundMgrFixture.h"
#include "foundation/HvRandom.h"

namespace {

using namespace soundtest;

// The impacts, fires, blasts, glass and whizzes expected by the tests below, by file name. A new
// expected wave has to be added here too.
const std::vector<std::string> kCombatWaves = {
    "e_bullet_wric.wav", "e_bullet_wric2.wav", "e_bullet_wric3.wav", "e_bullet_ric2.wav", "e_bullet_sric1.wav",
    "e_bullet_sric2.wav", "e_bullet_rich1.wav", "e_bullet_rich.wav", "e_bullet_dric2.wav", "e_bullet_mric1.wav",
    "e_bullet_mric2.wav", "e_bullet_mric3.wav", "e_bullet_dric.wav", "e_bullet_dric1.wav", "e_bullet_ric1.wav",
    "e_bullet_wood.wav", "e_bullet_tree.wav", "e_bullet_con.wav", "e_bullet_hmet.wav", "e_bullet_lmet.wav",
    "e_bullet_snd.wav", "e_bullet_water.wav", "e_bullet_dirt.wav", "a_smglass1.wav", "a_smglass2.wav",
    "a_smglass3.wav", "a_medglass1.wav", "a_medglass2.wav", "a_medglass3.wav", "a_lgglass1.wav", "a_lgglass2.wav",
    "a_lgglass3.wav", "e_bullet_wiz1.wav", "e_bullet_wiz2.wav", "e_bullet_wiz3.wav", "e_bullet_wiz4.wav",
    "e_smfire.wav", "a_smoldertank2.wav", "e_bigfire.wav", "e_medfire.wav", "a_exfrag_air.wav", "e_leaves.wav",
    "a_exfrag1.wav", "a_exfrag2.wav", "a_exm1.wav", "a_exm2.wav", "a_crumblecement.wav", "a_exfragwater2.wav",
};

// A seed whose first RangeInt(1, 100) is r.
uint32_t SeedDrawing(int32_t r)
{
    // Seeds are tried one by one on a separate generator, so the search leaves g_HvRandom alone.
    // About one seed in a hundred fits, so the limit is generous. The function returns a value,
    // which rules out a fatal ASSERT; a miss is recorded as a failure and 1 is returned so the
    // test can go on.
    for (uint32_t seed = 1; seed < 200000; ++seed) {
        HvRandom probe;
        probe.Seed(seed);
        if (probe.RangeInt(1, 100) == r) return seed;
    }
    ADD_FAILURE() << "no seed draws " << r;
    return 1;
}

class SoundMgrCombatTest : public SoundMgrFixture {
protected:
    void SetUp() override
    {
        SoundMgrFixture::SetUp();
        // The tests that measure a level play only waves of the second list: water for the impact
        // and the four whizzes.
        Start(kCombatWaves, {"e_bullet_water.wav", "e_bullet_wiz1.wav", "e_bullet_wiz2.wav", "e_bullet_wiz3.wav",
                       "e_bullet_wiz4.wav"});
    }
    std::string Impact(uint32_t surface, int32_t r, bool toggle)
    {
        // The seed fixes only the first draw, so the impact must draw its 1 to 100 before anything
        // else. The toggle is set ahead of the call because the impact uses the old value and then
        // draws a new one.
        g_HvRandom.Seed(SeedDrawing(r));
        sounds->SetImpactToggle(toggle);
        const size_t before = sounds->GetOneShotCount();
        sounds->PlayBulletImpact(surface, HvVector3(5.0f, 0.0f, 0.0f), 2, 0.1f);
        // Without this check a silent impact would return the wave of the case before it, since
        // LastOneShot looks at whatever was added last.
        if (sounds->GetOneShotCount() != before + 1) return "(none)";
        return LastOneShot()->GetWaveName().CStr();
    }
};

} // namespace

TEST_F(SoundMgrCombatTest, ImpactWaveBySurfaceAndDraw)
{
    struct Case {
        uint32_t surface;
        int32_t r;
        bool toggle;
        const char* wave;
    };
    // Within a ricochet range the entry is r modulo the size of the range. For wood, 20 % 4 = 0
    // gives e_bullet_wric.wav and 7 % 4 = 3 gives e_bullet_ric2.wav; for concrete, 58 % 3 = 1
    // gives e_bullet_sric2.wav. The entry numbers in these comments are not positions in
    // kCombatWaves: entry 10 is e_bullet_mric1.wav, which stands at index 9 there.
    const Case cases[] = {
        // Wood family: a ricochet of entries 0-3 up to 20, then wood or tree by the toggle.
        {3, 1, false, "e_bullet_wric2.wav"},
        {3, 20, false, "e_bullet_wric.wav"},
        {1, 7, true, "e_bullet_ric2.wav"},
        {26, 21, true, "e_bullet_wood.wav"},
        {11, 21, false, "e_bullet_tree.wav"},
        {25, 100, false, "e_bullet_tree.wav"},
        // Concrete: entries 4-6 up to 60, then the concrete wave.
        {2, 60, false, "e_bullet_sric1.wav"},
        {2, 58, false, "e_bullet_sric2.wav"},
        {2, 61, false, "e_bullet_con.wav"},
        // Metals: entries 10-13 up to 40, then heavy or light metal.
        {4, 40, false, "e_bullet_mric1.wav"},
        {16, 3, false, "e_bullet_ric2.wav"},
        {12, 41, true, "e_bullet_hmet.wav"},
        {15, 99, false, "e_bullet_lmet.wav"},
        // Asphalt and gravel: entries 7-9 up to 20, then sand.
        {5, 20, false, "e_bullet_dric2.wav"},
        {24, 19, false, "e_bullet_rich1.wav"},
        {24, 21, false, "e_bullet_snd.wav"},
        {5, 18, false, "e_bullet_rich.wav"},
        // Sand, puddles and water: always water.
        {6, 1, false, "e_bullet_water.wav"},
        {10, 100, true, "e_bullet_water.wav"},
        {9, 50, false, "e_bullet_water.wav"},
        // Everything else, none and values outside the codes: dirt, entries 14-17 up to 25.
        {0, 25, false, "e_bullet_dric1.wav"},
        {17, 24, false, "e_bullet_dric.wav"},
        {22, 27, false, "e_bullet_dirt.wav"},
        {7, 3, false, "e_bullet_ric1.wav"},
        {27, 26, false, "e_bullet_dirt.wav"},
        {0xFFFFFFFFu, 2, false, "e_bullet_dric2.wav"},
    };
    // The draws sit on both sides of the limits, such as 20 and 21 for wood or 60 and 61 for
    // concrete, so a limit that is off by one shows up here.
    for (const Case& c : cases)
        EXPECT_EQ(Impact(c.surface, c.r, c.toggle), c.wave) << "surface " << c.surface << " r " << c.r;
}

TEST_F(SoundMgrCombatTest, ImpactRedrawsTheToggleAndPlaysAtThePointAfterTheDelay)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        HvRandom probe;
        probe.Seed(seed);
        // The result is thrown away; the call only brings the probe to the same place as the
        // impact, which draws its 1 to 100 first and the toggle second. Changing that order in the
        // manager would break this test.
        probe.RangeInt(1, 100);
        const bool toggle = probe.NextBool();
        g_HvRandom.Seed(seed);
        // Only the low part of the room number is kept: 0x10002 becomes room 2 in the check below.
        sounds->PlayBulletImpact(6, HvVector3(5.0f, 1.0f, 2.0f), 0x10002, 0.1f);
        EXPECT_EQ(sounds->GetImpactToggle(), toggle) << seed;
    }
    const OrlSoundEffect* s = LastOneShot();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsPositional());
    // No frame has run since the call, so the sound is still waiting with its full delay of 0.1.
    EXPECT_TRUE(s->IsStartPending());
    EXPECT_FLOAT_EQ(s->GetTimer(), 0.1f);
    EXPECT_EQ(s->GetParams().position, HvVector3(5.0f, 1.0f, 2.0f));
    EXPECT_EQ(s->GetParams().roomId, 2u);
}

TEST_F(SoundMgrCombatTest, ImpactIsHeardAfterItsDelay)
{
    sounds->PlayBulletImpact(10, HvVector3(1.0f, 0.0f, 0.0f), 0, 0.1f);
    Render(1024);
    EXPECT_LT(Level(Render(1024)), 1e-5); // still waiting
    // These frames let the delay run out; the sound may start only then, so the level is measured
    // after them.
    Frame();
    Frame();
    Frame();
    EXPECT_GT(Level(Render(2205)), 0.01);
}

TEST_F(SoundMgrCombatTest, NothingWhenEffectsAreOff)
{
    OrlSoundOptions off = sounds->GetOptions();
    off.effectsSwitch = false;
    sounds->ApplyOptions(off);
    sounds->PlayBulletImpact(3, HvVector3(1.0f, 0.0f, 0.0f), 0, 0.1f);
    sounds->PlayEffectSound(70, 0.0f, 0.0f, HvVector3(1.0f, 0.0f, 0.0f), 0);
    sounds->PlayEffectSound(11, 0.0f, 5.0f, HvVector3(1.0f, 0.0f, 0.0f), 0);
    sounds->PlayGlassBreak(HvVector3(1.0f, 0.0f, 0.0f), 0, 1.0f);
    // This shot would pass 1 unit from the player, near enough for a whiz, so only the
    // switched-off effects can keep it silent. The same goes for the calls above: no sound may be
    // created at all, not even a muted one.
    world.objects[9] = HvVector3(-20.0f, 1.0f, 0.0f);
    sounds->PlayNearMiss(9, nullptr, HvVector3(1.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
}

TEST_F(SoundMgrCombatTest, EffectSoundsByType)
{
    // One row for each effect type. The raise is added to the height of the point, and extraDelay
    // to the delay passed in.
    struct Case {
        int32_t type;
        std::set<std::string> waves; // empty: no sound
        bool loop;
        float raise;
        float extraDelay;
    };
    const std::set<std::string> small = {"e_smfire.wav"}, big = {"e_bigfire.wav"}, medium = {"e_medfire.wav"},
                                air = {"a_exfrag_air.wav"}, frag = {"a_exfrag1.wav", "a_exfrag2.wav"},
                                exm = {"a_exm1.wav", "a_exm2.wav"}, crumble = {"a_crumblecement.wav"},
                                water = {"a_exfragwater2.wav"};
    std::vector<Case> cases;
    for (int32_t t = 0; t <= 8; ++t) cases.push_back({t, {}, false, 0.0f, 0.0f});
    for (int32_t t : {9, 12, 15, 21, 50, 52, 53}) cases.push_back({t, small, true, 0.0f, 0.0f});
    cases.push_back({10, {"a_smoldertank2.wav"}, true, 1.0f, 0.0f});
    for (int32_t t : {11, 14, 17, 44}) cases.push_back({t, big, true, 0.0f, 0.0f});
    for (int32_t t : {13, 16}) cases.push_back({t, medium, true, 0.0f, 0.0f});
    for (int32_t t : {38, 71}) cases.push_back({t, air, false, 0.0f, 0.15f});
    cases.push_back({42, {"e_leaves.wav"}, false, 0.0f, 0.0f});
    for (int32_t t : {68, 74, 80}) cases.push_back({t, frag, false, 0.0f, 0.15f});
    for (int32_t t : {69, 72, 75, 81}) cases.push_back({t, exm, false, 0.0f, 0.15f});
    for (int32_t t : {70, 73, 76, 82}) cases.push_back({t, crumble, false, 0.0f, 0.15f});
    for (int32_t t : {77, 78, 79, 83, 84, 85}) cases.push_back({t, water, false, 0.0f, 0.15f});
    // Values between and beyond the ranges, including a negative one, must be passed over without
    // a sound.
    for (int32_t t : {18, 20, 43, 67, 86, 1000, -1}) cases.push_back({t, {}, false, 0.0f, 0.0f});
    for (const Case& c : cases) {
        const size_t before = sounds->GetOneShotCount();
        // Every type is given the same delay of 0.5 and duration of 5.0. Only the loops may make
        // use of the duration, so the stop timer has to be armed for them and for no others.
        sounds->PlayEffectSound(c.type, 0.5f, 5.0f, HvVector3(1.0f, 2.0f, 3.0f), 6);
        if (c.waves.empty()) {
            EXPECT_EQ(sounds->GetOneShotCount(), before) << "type " << c.type;
            continue;
        }
        ASSERT_EQ(sounds->GetOneShotCount(), before + 1) << "type " << c.type;
        const OrlSoundEffect& s = *LastOneShot();
        // Some types pick one of two waves at random, so the test asks whether the wave is in the
        // set and does not expect a certain one.
        EXPECT_TRUE(c.waves.count(s.GetWaveName().CStr())) << "type " << c.type << ": " << s.GetWaveName().CStr();
        EXPECT_EQ(s.GetLoopCount(), c.loop ? -1 : 0) << "type " << c.type;
        EXPECT_EQ(s.IsStopTimerArmed(), c.loop) << "type " << c.type;
        // The blasts, for instance, wait 0.5 + 0.15 = 0.65 s, while a fire starts after the plain
        // 0.5.
        EXPECT_FLOAT_EQ(s.GetTimer(), 0.5f + c.extraDelay) << "type " << c.type;
        EXPECT_EQ(s.GetParams().position, HvVector3(1.0f, 2.0f, 3.0f + c.raise)) << "type " << c.type;
    }
}

TEST_F(SoundMgrCombatTest, BlastCoinTossFollowsTheGenerator)
{
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        HvRandom probe;
        probe.Seed(seed);
        // The toss must be the first draw the effect makes; any draw put before it would shift the
        // result away from the probe's.
        const bool first = probe.NextBool();
        g_HvRandom.Seed(seed);
        sounds->PlayEffectSound(69, 0.0f, 0.0f, HvVector3(1.0f, 0.0f, 0.0f), 0);
        EXPECT_STREQ(LastOneShot()->GetWaveName().CStr(), first ? "a_exm1.wav" : "a_exm2.wav") << seed;
    }
}

TEST_F(SoundMgrCombatTest, FireLoopEndsWithItsStopTimerOrNeverBelowTheShortest)
{
    sounds->PlayEffectSound(9, 0.0f, 0.1f, HvVector3(1.0f, 0.0f, 0.0f), 0); // ignored: below 0.2 s
    sounds->PlayEffectSound(13, 0.0f, 0.2f, HvVector3(1.0f, 0.0f, 0.0f), 0);
    // Both fires exist. A duration below 0.2 does not suppress the sound, it only leaves the loop
    // without a stop timer; exactly 0.2 is long enough to arm one.
    ASSERT_EQ(sounds->GetOneShotCount(), 2u);
    EXPECT_FALSE(sounds->GetOneShots().front()->IsStopTimerArmed());
    EXPECT_TRUE(sounds->GetOneShots().back()->IsStopTimerArmed());
    // Ten frames are enough for the 0.2 s to run out, so the second fire is gone and the first
    // burns on.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(OneShotWaves(), std::vector<std::string>{"e_smfire.wav"});
    // The list's end takes the loop with it.
    sounds->Startup(true);
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
}

TEST_F(SoundMgrCombatTest, GlassBySizeClassAndDraw)
{
    struct Case {
        float size;
        const char* sizeName;
    };
    // The sizes lie on either side of the limits: a pane of exactly 0.75 is already medium and one
    // of exactly 1.5 already large.
    const Case cases[] = {{0.0f, "sm"}, {0.74f, "sm"}, {0.75f, "med"}, {1.49f, "med"}, {1.5f, "lg"}, {20.0f, "lg"}};
    for (const Case& c : cases)
        for (uint32_t seed : {1u, 2u, 3u, 7u}) {
            HvRandom probe;
            probe.Seed(seed);
            // The draw runs from 0 to 2 and the file names from 1 to 3, hence the + 1 below: a
            // draw of 0 with size 0.74 gives a_smglass1.wav.
            const int32_t i = probe.RangeInt(0, 2);
            g_HvRandom.Seed(seed);
            sounds->PlayGlassBreak(HvVector3(1.0f, 0.0f, 0.0f), 0x50003, c.size);
            const OrlSoundEffect& s = *LastOneShot();
            EXPECT_EQ(s.GetWaveName().CStr(), "a_" + std::string(c.sizeName) + "glass" + std::to_string(i + 1) + ".wav")
                << c.size;
            // The caller passes no delay; glass has a fixed one of its own. The room is again cut
            // down to its low part, 0x50003 to 3.
            EXPECT_FLOAT_EQ(s.GetTimer(), 0.15f);
            EXPECT_EQ(s.GetParams().roomId, 3u);
        }
}

// A pane breaking beside the listener may let the weather in: the rain reads
// his surroundings again there and then, not only when he next moves.
TEST_F(SoundMgrCombatTest, GlassBreakingRefreshesTheListenersWeatherSurroundings)
{
    sounds->SetRainActive(true);
    // The record changes without any MoveListener, so the new values can reach the manager only
    // through the breaking glass.
    world.hasListenerRecord = true;
    world.listenerRecord.position = HvVector3(0.5f, 0.0f, 0.0f);
    world.listenerRecord.outdoors = 0;
    world.listenerRecord.openFirst = 2;
    world.listenerRecord.nearestOpen = 4.0f;
    world.listenerRecord.roofCode = 7;
    sounds->PlayGlassBreak(HvVector3(1.0f, 0.0f, 0.0f), 3, 1.0f);
    const SoundListenerEnvironment& kept = sounds->GetListenerEnvironment();
    EXPECT_EQ(kept.openFirst, 2);
    EXPECT_EQ(kept.roofCode, 7);
    // There are two copies to check: the one the manager keeps and the one the weather works from.
    // Refreshing only the first would leave the rain with the old surroundings.
    const SoundListenerEnvironment& rain = sounds->GetWeather().GetRecord();
    EXPECT_EQ(rain.openFirst, 2) << "the rain took the new surroundings";
    EXPECT_FLOAT_EQ(rain.nearestOpen, 4.0f);
    EXPECT_EQ(rain.roofCode, 7);
}

TEST_F(SoundMgrCombatTest, NearMissWhizzesWithinTwoAndAHalfUnitsOfTheLine)
{
    // Without withEnd both the start and the end are passed as null, and at is compared only when
    // a whiz is expected.
    struct Case {
        const char* name;
        HvVector3 shooter;
        HvVector3 direction;
        bool withEnd;
        HvVector3 end;
        int32_t shooterId;
        bool whiz;
        HvVector3 at;
    };
    const HvVector3 x(1.0f, 0.0f, 0.0f), o(0.0f, 0.0f, 0.0f);
    // The player stands at the origin. The line is endless both ways: a shot from x = 20 towards
    // +x still whizzes at (0, 2, 0), behind its start. The direction must be normalised first, or
    // (4, 0, 0) would put the nearest point far off. With no direction the nearest point is the
    // start, 20 away. Both the 2.5 and the 10 count as limits exactly: 2.5 still whizzes, while a
    // start or an end at 10 does not.
    const Case cases[] = {
        {"passes 2.5 units away", {-20.0f, 2.5f, 0.0f}, x, false, o, 9, true, {0.0f, 2.5f, 0.0f}},
        {"passes 2.51 units away", {-20.0f, 2.51f, 0.0f}, x, false, o, 9, false, o},
        {"straight at the player from 10 units", {-10.0f, 0.0f, 0.0f}, x, false, o, 9, false, o},
        {"straight at the player from 10.01 units", {-10.01f, 0.0f, 0.0f}, x, false, o, 9, true, o},
        {"nearest point behind the start", {20.0f, 2.0f, 0.0f}, x, false, o, 9, true, {0.0f, 2.0f, 0.0f}},
        {"an unnormalised direction", {-20.0f, 0.0f, 1.0f}, {4.0f, 0.0f, 0.0f}, false, o, 9, true, {0.0f, 0.0f, 1.0f}},
        {"no direction: the start itself", {-20.0f, 0.0f, 0.0f}, o, false, o, 9, false, o},
        {"the player's own shot", {-20.0f, 1.0f, 0.0f}, x, false, o, 1, false, o},
        {"a shooter nobody knows", {-20.0f, 1.0f, 0.0f}, x, false, o, 77, false, o},
        {"ending far past the player", {-20.0f, 1.0f, 0.0f}, x, true, {30.0f, 1.0f, 0.0f}, 9, true, {0.0f, 1.0f, 0.0f}},
        {"ending 10 units from the player", {-20.0f, 1.0f, 0.0f}, x, true, {10.0f, 0.0f, 0.0f}, 9, false, o},
        {"passing in another room", {20.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, false, o, 9, false, o},
    };
    world.otherRoomFrom = 15.0f;
    for (const Case& c : cases) {
        // This empties the list of one-shots, so the count below is 0 or 1 for the case alone.
        sounds->Startup(true);
        // Id 77 stays out of the world's objects on purpose, so that looking up its position
        // fails.
        if (c.shooterId != 77) world.objects[c.shooterId] = c.shooter;
        if (c.withEnd) {
            sounds->PlayNearMiss(c.shooterId, &c.shooter, c.direction, &c.end);
        } else {
            // With a null start the manager has to take the shooter's position from the world by
            // its id.
            sounds->PlayNearMiss(c.shooterId, nullptr, c.direction, nullptr);
        }
        ASSERT_EQ(sounds->GetOneShotCount(), c.whiz ? 1u : 0u) << c.name;
        if (!c.whiz) continue;
        const OrlSoundEffect& s = *LastOneShot();
        EXPECT_EQ(s.GetParams().position, c.at) << c.name;
        EXPECT_EQ(s.GetParams().roomId, 3u) << c.name;
        // rfind with position 0 tests for a prefix. The number after it is drawn at random, so
        // only the common part of the name is compared.
        EXPECT_EQ(std::string(s.GetWaveName().CStr()).rfind("e_bullet_wiz", 0), 0u) << c.name;
    }
}

TEST_F(SoundMgrCombatTest, NoWhizWithoutALocalPlayer)
{
    world.hasPlayer = false;
    // The same shot whizzes in the next test, so the missing player is the only reason for the
    // silence here.
    world.objects[9] = HvVector3(-20.0f, 1.0f, 0.0f);
    sounds->PlayNearMiss(9, nullptr, HvVector3(1.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
}

TEST_F(SoundMgrCombatTest, WhizPickFollowsTheGeneratorAndIsHeard)
{
    world.objects[9] = HvVector3(-20.0f, 1.0f, 0.0f);
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        HvRandom probe;
        probe.Seed(seed);
        // The pick is the whiz's first draw, 0 to 3, and the file names count from 1 to 4.
        const int32_t n = probe.RangeInt(0, 3);
        g_HvRandom.Seed(seed);
        sounds->PlayNearMiss(9, nullptr, HvVector3(1.0f, 0.0f, 0.0f), nullptr);
        EXPECT_EQ(LastOneShot()->GetWaveName().CStr(), "e_bullet_wiz" + std::to_string(n + 1) + ".wav") << seed;
    }
    // No Frame is needed before measuring, unlike with the delayed impact: the whiz starts at
    // once.
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.01);
}
