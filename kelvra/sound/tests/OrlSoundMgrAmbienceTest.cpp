// The mission's ambience through the sound manager on the loopback device:
// zones, the reverb environment of rooms and zones, the ambience bed, point,
// line and random sources, thunder, and detaching the listener.
#include <gtest/gtest.h>

#include <cmath>

#include "SoundMgrFixture.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "sound/OrlRandomAmbientSound.h"

namespace {

using namespace soundtest;

// Points keep the order given, which matters later: lines join neighbouring points and kind 2
// pairs them up. Both periods stay zero for the steady sources; the tests of random sources pass
// them explicitly.
OrlAmbientRecord Record(const char* name, int32_t kind, std::initializer_list<HvVector3> points, float minPeriod = 0.0f,
                        float maxPeriod = 0.0f)
{
    OrlAmbientRecord r;
    r.name = HvString(name);
    r.kind = kind;
    r.minPeriod = minPeriod;
    r.maxPeriod = maxPeriod;
    for (const HvVector3& p : points) r.points.PushBack(p);
    return r;
}

// What a and b mean depends on the shape. For shape 1, a is the centre and b a point on the rim;
// for 0 and 2 they are opposite corners in either order.
OrlZoneSoundRecord Zone(int32_t shape, HvVector3 a, HvVector3 b, int32_t environment, bool enabled = true)
{
    OrlZoneSoundRecord z;
    z.shape = shape;
    z.first = a;
    z.second = b;
    z.environment = environment;
    z.enabled = enabled ? 1 : 0;
    return z;
}

class OrlSoundMgrAmbienceTest : public SoundMgrFixture {
protected:
    void SetUp() override
    {
        SoundDeviceTest::SetUp();
        Start({"low_amb1.wav", "river.wav", "dog.wav", "thunder1.wav", "ambient_fx_bell.wav", "pump.wav"},
              {"low_amb1.wav", "river.wav", "dog.wav", "thunder1.wav", "ambient_fx_bell.wav", "pump.wav"});
        // The world gets only a pointer to the fixture's member, so a test can still add zones and
        // records after SetUp. They have to be in place before the first Listen, because that move
        // builds the ambience from them.
        world.mission = &mission;
        // Countdowns, pauses and the choice of a point draw from this shared generator. The fixed
        // seed makes each run draw the same values.
        g_HvRandom.Seed(1234);
        sounds->Startup(true); // as a mission starts: the next update moves the listener
    }
    // A listener update that counts as a move.
    void Listen(const HvVector3& p)
    {
        // The world and the manager must be told the same place: the first answers lookups about
        // the player, the second receives the position as an argument.
        world.playerPosition = p;
        sounds->MoveListener(p, HvVector3(1.0f, 0.0f, 0.0f));
    }

    // It lives as long as the fixture and starts without rooms, zones or ambients; each test fills
    // in just what it needs.
    OrlSoundEnvironment mission;
};

struct ZoneCase {
    const char* what;
    OrlZoneSoundRecord zone;
    HvVector3 point;
    bool inside;
};

TEST_F(OrlSoundMgrAmbienceTest, ZonesContainWhatTheirShapeHolds)
{
    // The circle from (0, 0) through (3, 4) has radius 5, so (0, -5) is on the rim and still
    // inside, while (0, -5.01) is out. The rectangle's corners come with x falling from 10 to 0
    // and y rising from 2 to 8, so the bounds must be ordered for each axis before comparing.
    const ZoneCase cases[] = {
        {"circle of equal points: its centre", Zone(1, {5, 5, 0}, {5, 5, 0}, 3), {5, 5, 0}, true},
        {"circle of equal points: beside it", Zone(1, {5, 5, 0}, {5, 5, 0}, 3), {5.01f, 5, 0}, false},
        {"circle: on the rim", Zone(1, {0, 0, 0}, {3, 4, 0}, 3), {0, -5, 0}, true},
        {"circle: past the rim", Zone(1, {0, 0, 0}, {3, 4, 0}, 3), {0, -5.01f, 0}, false},
        {"circle: height does not count", Zone(1, {0, 0, 0}, {3, 4, 0}, 3), {1, 1, 900}, true},
        {"rectangle: a corner", Zone(0, {10, 2, 0}, {0, 8, 0}, 3), {10, 8, 0}, true},
        {"rectangle: a border", Zone(2, {10, 2, 0}, {0, 8, 0}, 3), {0, 5, 0}, true},
        {"rectangle: past a border", Zone(0, {10, 2, 0}, {0, 8, 0}, 3), {-0.01f, 5, 0}, false},
        {"rectangle: height does not count", Zone(0, {10, 2, 0}, {0, 8, 0}, 3), {5, 5, -70}, true},
    };
    for (const ZoneCase& c : cases) {
        // Replacing the whole list keeps the case at index 0, the index asked for below.
        mission.zones = {c.zone};
        EXPECT_EQ(sounds->IsInsideZone(c.point, 0, &mission), c.inside) << c.what;
    }
    mission.zones = {Zone(0, {0, 0, 0}, {10, 10, 0}, 3)};
    // The point (5, 5) is inside the only zone, so a false answer here can only come from the
    // index or the missing mission: -1 is before the list, 1 is just past its end.
    EXPECT_FALSE(sounds->IsInsideZone({5, 5, 0}, -1, &mission));
    EXPECT_FALSE(sounds->IsInsideZone({5, 5, 0}, 1, &mission));
    EXPECT_FALSE(sounds->IsInsideZone({5, 5, 0}, 0, nullptr));
}

TEST_F(OrlSoundMgrAmbienceTest, WithoutZonesOrRoomRecordsEveryPlaceUsesThePlainEnvironment)
{
    // The mission has neither rooms nor zones here, so 19 is the fallback, checked both as the
    // manager's choice and as what reached the device.
    Listen({1, 1, 0});
    EXPECT_EQ(sounds->GetEnvironment(), 19);
    EXPECT_EQ(device_.GetEnvironment(), 19);
    world.playerRoom = 0xFFFF; // outside every room
    Listen({20, 1, 0});
    EXPECT_EQ(device_.GetEnvironment(), 19);
}

TEST_F(OrlSoundMgrAmbienceTest, RoomRecordsAndZonesChooseTheEnvironmentAndTheFirstZoneWins)
{
    // A room record is keyed by the room's number plus the world's base, not by the bare room
    // number. Its second value, 4, is the environment that applies wherever no zone does.
    mission.rooms = {{world.playerRoom + world.roomNumberBase, 4}};
    // Zones 0 and 1 overlap; zone 2 is FOREST; zone 3 is disabled; zone 4
    // lies in another room.
    world.otherRoomFrom = 50.0f;
    // Zones 0 and 1 share the square from (5, 5) to (10, 10), which is where the first step
    // stands. Zone 2 is a circle of radius 3 around (30, 0), so (30, 1) is well inside it.
    mission.zones = {Zone(0, {0, 0, 0}, {10, 10, 0}, 7), Zone(0, {5, 5, 0}, {20, 20, 0}, 8),
                     Zone(1, {30, 0, 0}, {33, 0, 0}, 15), Zone(0, {0, -20, 0}, {10, -10, 0}, 9, false),
                     Zone(0, {60, 0, 0}, {70, 10, 0}, 10)};
    struct {
        HvVector3 at;
        int32_t environment;
        bool forest;
    } const steps[] = {
        {{6, 6, 0}, 7, false},   // both zones hold it: the first wins
        {{15, 15, 0}, 8, false}, // only the second
        {{30, 1, 0}, 15, true},  // the forest
        {{40, 1, 0}, 4, false},  // no zone: the room's record
        {{5, -15, 0}, 4, false}, // a disabled zone is none
        {{65, 5, 0}, 4, false},  // a zone of another room does not apply
    };
    // The order of the steps matters: the forest step is followed by one outside any zone, so the
    // forest flag and the environment are seen to be taken back as well as set.
    for (const auto& s : steps) {
        Listen(s.at);
        EXPECT_EQ(device_.GetEnvironment(), s.environment) << s.at.x << "," << s.at.y;
        EXPECT_EQ(sounds->IsInForest(), s.forest) << s.at.x << "," << s.at.y;
    }
    // Five zones went in and four remain, as the disabled one is dropped when the table is built.
    // Entry 3 is therefore mission zone 4, and the 4 compared below is its room, not the
    // environment of the room record.
    ASSERT_EQ(sounds->GetReverbZones().size(), 4u);
    EXPECT_EQ(sounds->GetReverbZones()[3].room, 4);
}

TEST_F(OrlSoundMgrAmbienceTest, TheZoneTableStopsAtFortyAndLeavesOutZonesInNoRoomAndWindZones)
{
    // The zones below reach x = 45, so a limit of 1000 keeps them all in the player's room.
    world.otherRoomFrom = 1000.0f;
    // The remainder keeps the environments between 0 and 22, so none of these 45 zones can be
    // taken for the wind level 25 put in front of them.
    for (int i = 0; i < 45; ++i) mission.zones.push_back(Zone(0, {float(i), 0, 0}, {float(i) + 1, 1, 0}, i % 23));
    mission.zones.insert(mission.zones.begin(), Zone(0, {0, 0, 0}, {1, 1, 0}, 25)); // a wind level
    Listen({0, 0, 0});
    ASSERT_EQ(sounds->GetReverbZones().size(), 40u);
    // The table keeps each zone's index in the mission. Index 0 is the wind level, which is left
    // out without using up a place, so the forty entries run from 1 to 40 and the zones 41 to 45
    // no longer fit.
    EXPECT_EQ(sounds->GetReverbZones().front().zone, 1);
    EXPECT_EQ(sounds->GetReverbZones().back().zone, 40);
}

TEST_F(OrlSoundMgrAmbienceTest, TheFirstMoveStartsTheBedAndTheSourcesAndStartupEndsThem)
{
    // One record of each sort: a single point without periods, several points with a pause of 5 to
    // 9, and one with no point at all.
    mission.ambients.push_back(Record("river.wav", 0, {{3, 0, 0}}));
    mission.ambients.push_back(Record("dog.wav", 0, {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, 5, 9));
    mission.ambients.push_back(Record("pump.wav", 0, {}));
    EXPECT_FALSE(sounds->IsAmbienceStarted());
    Listen({0, 0, 0});
    ASSERT_TRUE(sounds->IsAmbienceStarted());
    // The bed, the river and the random dog; the record without a point made nothing.
    ASSERT_EQ(sounds->GetAmbientSounds().size(), 3u);
    // The bed comes first in the list, ahead of the sounds made from the mission's records. This
    // reference and the one to the river point at objects held by the list, so neither may be used
    // once Startup has emptied it.
    const OrlSoundEffect& bed = *sounds->GetAmbientSounds().front();
    EXPECT_STREQ(bed.GetWaveName().CStr(), "Low_Amb1.wav");
    EXPECT_FLOAT_EQ(bed.GetFadeLevel(), 0.4f);
    EXPECT_EQ(bed.GetLoopCount(), -1);
    EXPECT_FALSE(bed.IsPositional());
    const OrlSoundEffect& river = **std::next(sounds->GetAmbientSounds().begin());
    EXPECT_TRUE(river.IsPositional());
    EXPECT_EQ(river.GetParams().roomId, 0x0FFFu);
    // The records keep their order, so the dog is last. The cast tells the random source apart
    // from a plain effect, which the list's element type does not show.
    EXPECT_NE(dynamic_cast<const OrlRandomAmbientSound*>(sounds->GetAmbientSounds().back().get()), nullptr);
    // The first block is thrown away so that the level is measured on sound that is already
    // running. The value is kept as the yardstick for the silence checked at the end.
    Render(2048);
    const double heard = Level(Render(4410));
    EXPECT_GT(heard, 0.02);
    sounds->Startup(true);
    EXPECT_FALSE(sounds->IsAmbienceStarted());
    EXPECT_TRUE(sounds->GetAmbientSounds().empty());
    // Only the room's reverb tail is left, dying away.
    Render(2 * kMixRate);
    // The tail is judged against the earlier level, not against zero: after two seconds it must be
    // below a hundredth of what was heard.
    EXPECT_LT(Level(Render(4410)), heard * 0.01);
}

TEST_F(OrlSoundMgrAmbienceTest, WithoutMissionDataTheAmbienceWaitsForTheNextMove)
{
    world.mission = nullptr;
    // A move without a mission must not mark the ambience as started, or the later move with a
    // mission would find it done and build nothing.
    Listen({0, 0, 0});
    EXPECT_FALSE(sounds->IsAmbienceStarted());
    EXPECT_EQ(device_.GetEnvironment(), 19);
    world.mission = &mission;
    Listen({5, 0, 0});
    EXPECT_TRUE(sounds->IsAmbienceStarted());
}

TEST_F(OrlSoundMgrAmbienceTest, LineSourcesSoundAtTheirTwoNearestStretchesWithinTheirMargins)
{
    // Two points: one stretch, no margin. Three: two stretches, margin 5.
    mission.ambients.push_back(Record("river.wav", 1, {{0, 0, 0}, {40, 0, 0}}));
    // This line bends at (40, 100), which is the end of its first stretch and the start of its
    // second. Each stretch has to stay clear of that shared corner by its own margin.
    mission.ambients.push_back(Record("river.wav", 1, {{0, 100, 0}, {40, 100, 0}, {40, 140, 0}}));
    mission.ambients.push_back(Record("river.wav", 1, {{0, 0, 0}}));
    // From (2, 10) the first line is 10 away, its nearest point being (2, 0). The second line's
    // nearest point is (2, 100), 90 away and so out of hearing.
    Listen({2, 10, 0});
    const auto& lines = sounds->GetLineSources();
    ASSERT_EQ(lines.size(), 2u); // a line of one point makes nothing
    ASSERT_EQ(lines[0]->segments.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0]->endMargin, 0.0f);
    // Three points make two stretches, always one fewer than the points. The squared margin is
    // stored beside the plain one and has to match it: 5 * 5 = 25.
    ASSERT_EQ(lines[1]->segments.size(), 2u);
    EXPECT_FLOAT_EQ(lines[1]->endMargin, 5.0f);
    EXPECT_FLOAT_EQ(lines[1]->endMarginSquared, 25.0f);
    // Within 5 of the start the sound snaps to the start (margin 0).
    const OrlSoundEffect* first = lines[0]->segments[0].sound;
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->GetPosition().x, 0.0f);
    // Far (beyond 80) from the second line: silent.
    EXPECT_EQ(lines[1]->segments[0].sound, nullptr);
    // Near the second line's start: 5 along the first stretch.
    Listen({1, 97, 0});
    // The pointers are read only after the move, since both were null while the line was out of
    // range. The second stretch counts too: its nearest point is about 39 from (1, 97), inside the
    // 80.
    const OrlSoundEffect* a = lines[1]->segments[0].sound;
    const OrlSoundEffect* b = lines[1]->segments[1].sound;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(a->GetPosition().x, 5.0f, 1e-3f);
    EXPECT_NEAR(a->GetPosition().y, 100.0f, 1e-3f);
    // The second stretch's nearest point is its start (40, 100): kept 5 from it.
    EXPECT_NEAR(b->GetPosition().x, 40.0f, 1e-3f);
    EXPECT_NEAR(b->GetPosition().y, 105.0f, 1e-3f);
    // In the middle of the first stretch the sound follows the listener.
    Listen({20, 90, 0});
    // The pointer a dates from the previous move, so this relies on the sound being moved in place
    // and not replaced. At (20, 90) the nearest point is 20 from both ends, beyond the margin of
    // 5, and is used as it is.
    EXPECT_NEAR(a->GetPosition().x, 20.0f, 1e-3f);
    EXPECT_NEAR(a->GetPosition().y, 100.0f, 1e-3f);
}

TEST_F(OrlSoundMgrAmbienceTest, OnlyTheTwoNearestStretchesOfALineSound)
{
    // Three stretches of 10 in a row. From (1, 1) they are about 1, 9 and 19 away, all within
    // hearing, so the third is silent because of the limit of two and not because of its distance.
    mission.ambients.push_back(Record("river.wav", 1, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}));
    Listen({1, 1, 0});
    const auto& s = sounds->GetLineSources()[0]->segments;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_NE(s[0].sound, nullptr);
    EXPECT_NE(s[1].sound, nullptr);
    EXPECT_EQ(s[2].sound, nullptr);
    // Seen from the other end the distances are reversed: 19, 9 and 1. The middle stretch stays
    // among the nearest two, and the first must give up its sound and clear its pointer.
    Listen({29, 1, 0});
    EXPECT_EQ(s[0].sound, nullptr);
    EXPECT_NE(s[1].sound, nullptr);
    EXPECT_NE(s[2].sound, nullptr);
}

TEST_F(OrlSoundMgrAmbienceTest, ThunderStrikesFromItsPointAfterItsDelayAndFlashesTheSky)
{
    // A 3-4-5 triangle: 300 / 500 = 0.6 and 400 / 500 = 0.8, the unit direction expected at each
    // strike.
    const HvVector3 strike(300.0f, 400.0f, 0.0f); // 500 from the listener
    mission.ambients.push_back(Record("thunder1.wav", 0, {strike}, 2.0f, 4.0f));
    mission.ambients.push_back(Record("ambient_fx_bell.wav", 0, {}, 1.0f, 1.0f));
    Listen({0, 0, 0});
    // The bell has no point and still gets an emitter, so the check at the end does cover an
    // emitter that exists and has nowhere to strike from.
    ASSERT_EQ(sounds->GetRandomEmitters().size(), 2u);
    const OrlRandomEmitter& thunder = *sounds->GetRandomEmitters()[0];
    EXPECT_EQ(thunder.thunder, 1);
    EXPECT_EQ(thunder.effect, 0);
    EXPECT_GE(thunder.countdown, 2.0f);
    EXPECT_LE(thunder.countdown, 4.0f);
    int strikes = 0;
    // The frame limit keeps the test from running on for ever if no strike comes; normally the
    // fifth strike ends the loop.
    for (int frame = 0; frame < 400 && strikes < 5; ++frame) {
        // Comparing the count before and after tells whether this very frame struck. The timer has
        // to be read in that frame, before later ones count it down.
        const size_t before = world.skyEvents.size();
        Frame();
        if (world.skyEvents.size() == before) continue;
        ++strikes;
        const auto& e = world.skyEvents.back();
        EXPECT_TRUE(e.thunder);
        EXPECT_FALSE(e.effect);
        EXPECT_NEAR(e.direction.x, 0.6f, 1e-4f);
        EXPECT_NEAR(e.direction.y, 0.8f, 1e-4f);
        EXPECT_EQ(thunder.sound->GetPosition(), strike);
        // 2.25 to 2.75 s, plus 500 / 375 s on the way.
        EXPECT_GE(thunder.sound->GetTimer(), 2.25f + 500.0f / 375.0f - 1e-3f);
        // The way takes 500 / 375 = 1.333 s, so the timer lies between 3.583 and 4.083 s. The
        // extra 1e-3 is for float rounding.
        EXPECT_LE(thunder.sound->GetTimer(), 2.75f + 500.0f / 375.0f + 1e-3f);
    }
    EXPECT_EQ(strikes, 5);
    // The effect emitter has no point: it never struck.
    for (const auto& e : world.skyEvents) EXPECT_FALSE(e.effect);
}

// What reaches this peer of the game's message 402.
struct SkyMessages {
    struct Seen {
        int32_t params;
        uint8_t thunder, effect;
        HvVector3 direction;
        uint64_t recipients;
    };
    std::vector<Seen> seen;
    // The parameters are read by position, and only when there are exactly three; otherwise the
    // entry keeps its zeros and the wrong count shows up in the test. The direction is copied out,
    // so nothing kept here points into the message.
    void On(HvGameMessage* m)
    {
        Seen s{m->GetParamCount(), 0, 0, {}, m->GetRecipients()};
        if (s.params == 3) {
            s.thunder = m->GetParam(0)->AsUChar();
            s.effect = m->GetParam(1)->AsUChar();
            const float* d = m->GetParam(2)->AsFloat3();
            s.direction = HvVector3(d[0], d[1], d[2]);
        }
        seen.push_back(s);
    }
};

TEST_F(OrlSoundMgrAmbienceTest, AStrikeTellsTheEffectsByMessageFourHundredAndTwo)
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    ASSERT_NE(router, nullptr);
    SkyMessages sky;
    // The handler holds a bare pointer to the local sky, so it must be unregistered before this
    // test returns.
    router->RegisterProcessor(402, new HvGameMessageHandler<SkyMessages>(&sky, &SkyMessages::On), 0, true);
    world.gameSky = true;
    // The point is 50 away, which gives the direction (0, -0.6, 0.8). Equal periods leave the
    // countdown no spread.
    mission.ambients.push_back(Record("thunder1.wav", 0, {{0.0f, -30.0f, 40.0f}}, 1.0f, 1.0f));
    Listen({0, 0, 0});
    for (int frame = 0; frame < 30 && world.skyEvents.empty(); ++frame) Frame();
    // This stands before the ASSERT lines on purpose: a failing ASSERT leaves the test at once,
    // and the router would keep a handler for a local that is gone.
    router->UnregisterProcessor(402, &sky);
    ASSERT_EQ(world.skyEvents.size(), 1u);
    ASSERT_EQ(sky.seen.size(), 1u);
    EXPECT_EQ(sky.seen[0].params, 3);
    EXPECT_EQ(sky.seen[0].thunder, 1);
    EXPECT_EQ(sky.seen[0].effect, 0);
    EXPECT_NEAR(sky.seen[0].direction.y, -0.6f, 1e-5f);
    EXPECT_NEAR(sky.seen[0].direction.z, 0.8f, 1e-5f);
    EXPECT_EQ(sky.seen[0].recipients, HvGameMessage::PlayerMask(1, 0));
}

TEST_F(OrlSoundMgrAmbienceTest, DetachingTwiceDoesNothingTheSecondTime)
{
    mission.ambients.push_back(Record("river.wav", 0, {{3, 0, 0}}));
    Listen({0, 0, 0});
    // Detaching stops the sounds but leaves them in the list, which is why the bed can still be
    // asked whether it plays.
    sounds->SetListenerDetached(true);
    EXPECT_EQ(device_.GetEnvironment(), 19);
    EXPECT_FALSE(sounds->GetAmbientSounds().front()->IsPlaying());
    // The 7 is a marker. A second detach that did its work again would put the environment back to
    // 19, so finding 7 afterwards shows that it returned early.
    sounds->SetEnvironment(7);
    sounds->SetListenerDetached(true);
    EXPECT_EQ(device_.GetEnvironment(), 7);
    // While detached nothing is added.
    const OrlAmbientRecord extra = Record("pump.wav", 0, {{1, 0, 0}});
    sounds->AddAmbientObject(&extra);
    // Still the bed and the river: the extra record was dropped, not held back for later.
    EXPECT_EQ(sounds->GetAmbientSounds().size(), 2u);
    sounds->SetListenerDetached(false);
    EXPECT_EQ(device_.GetEnvironment(), 19);
    EXPECT_TRUE(sounds->GetAmbientSounds().front()->IsPlaying());
}

TEST_F(OrlSoundMgrAmbienceTest, AmbientSoundsAreRemovedAndMovedByTheirPoint)
{
    // The manager's list holds the bed and the river. Removal looks for a sound at the record's
    // point, so the same record stops matching as soon as the sound has been moved.
    const OrlAmbientRecord river = Record("river.wav", 0, {{3, 0, 0}});
    mission.ambients.push_back(river);
    Listen({0, 0, 0});
    ASSERT_EQ(sounds->GetAmbientSounds().size(), 2u);
    sounds->MoveAmbientSound({3, 0, 0}, {4, 4, 0});
    EXPECT_EQ(sounds->GetAmbientSounds().back()->GetPosition(), HvVector3(4, 4, 0));
    sounds->RemoveAmbientSound(&river); // nothing is at (3, 0, 0) now
    EXPECT_EQ(sounds->GetAmbientSounds().size(), 2u);
    // A record built afresh works as well as the original, because the match goes by the point and
    // not by the record's address. The bed alone remains.
    const OrlAmbientRecord moved = Record("river.wav", 0, {{4, 4, 0}});
    sounds->RemoveAmbientSound(&moved);
    EXPECT_EQ(sounds->GetAmbientSounds().size(), 1u);
}

TEST_F(OrlSoundMgrAmbienceTest, PauseStopsTheAmbienceAndResumeRestartsItsLoops)
{
    mission.ambients.push_back(Record("river.wav", 0, {{3, 0, 0}}));
    Listen({0, 0, 0});
    Render(2048);
    EXPECT_GT(Level(Render(4410)), 0.02);
    // This is the pause. The block rendered next is discarded, so the level is taken after the
    // sound has had time to stop.
    sounds->SetFlag1();
    Render(2048);
    EXPECT_LT(Level(Render(4410)), 1e-5);
    // There is no Listen between this and the measurement, so resuming must restart the loops by
    // itself, without waiting for a move.
    sounds->ClearFlag1();
    Render(2048);
    EXPECT_GT(Level(Render(4410)), 0.02);
}

// ---- the random-position source ---------------------------------------------

TEST_F(OrlSoundMgrAmbienceTest, RandomSourcesPauseAtLeastThreeSecondsAndTenThousandIsNever)
{
    const OrlAmbientRecord shortGaps = Record("dog.wav", 0, {{1, 0, 0}, {2, 0, 0}}, 1.0f, 2.0f);
    OrlRandomAmbientSound dog(*sounds, shortGaps);
    // The first update only draws the pause; its own 0.1 s is not taken off, so the timer reads
    // 3.0 and not 2.9. The record's 1 to 2 s are raised to the minimum of 3.
    dog.Update(0.1f);
    EXPECT_FLOAT_EQ(dog.GetTimer(), 3.0f);
    dog.Update(2.9f);
    EXPECT_FALSE(dog.IsPlaying());
    // 3.0 - 2.9 leaves about 0.1. The extra 1e-4 makes sure the timer runs out despite float
    // rounding.
    dog.Update(0.1f + 1e-4f);
    EXPECT_TRUE(dog.IsPlaying());

    const OrlAmbientRecord never = Record("dog.wav", 0, {{1, 0, 0}, {2, 0, 0}}, 10000.0f, 20000.0f);
    OrlRandomAmbientSound quiet(*sounds, never);
    // This adds up to 50000 s, more than the longest pause of 20000 s in the record, so the
    // silence cannot be just a pause that is still running.
    for (int i = 0; i < 100; ++i) quiet.Update(500.0f);
    EXPECT_FALSE(quiet.IsPlaying());
    EXPECT_FALSE(quiet.IsStarted());
}

TEST_F(OrlSoundMgrAmbienceTest, AMultiPointRecordOfFivePointsMakesTwoPairs)
{
    const OrlAmbientRecord r =
        Record("pump.wav", 2, {{1, 0, 0}, {1, 9, 0}, {2, 0, 0}, {2, 9, 0}, {3, 0, 0}}, 1.0f, 1.0f);
    // Kind 2 reads the points as pairs of start and end: 5 / 2 = 2 pairs, and the fifth point is
    // left over. GetPoint gives the starts, hence the record's points 0 and 2.
    OrlRandomAmbientSound pump(*sounds, r);
    EXPECT_EQ(pump.GetPointCount(), 2);
    EXPECT_EQ(pump.GetEndPointCount(), 2);
    EXPECT_EQ(pump.GetPoint(0), HvVector3(1, 0, 0));
    EXPECT_EQ(pump.GetPoint(1), HvVector3(2, 0, 0));
    pump.Update(0.1f);
    pump.Update(3.0f);
    EXPECT_TRUE(pump.IsPlaying());
    EXPECT_EQ(pump.GetLoopCount(), -1); // pairs loop until the next play
    const OrlAmbientRecord plain = Record("pump.wav", 0, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 1.0f, 1.0f);
    // The same wave with kind 0 takes each point by itself: three points, no ends, and a loop
    // count of 0, so it plays once.
    OrlRandomAmbientSound once(*sounds, plain);
    EXPECT_EQ(once.GetPointCount(), 3);
    EXPECT_EQ(once.GetEndPointCount(), 0);
    once.Update(0.1f);
    once.Update(3.0f);
    EXPECT_EQ(once.GetLoopCount(), 0);
}

TEST_F(OrlSoundMgrAmbienceTest, ThreePointsAreChosenAThirdOfTheTimeEach)
{
    const OrlAmbientRecord r = Record("dog.wav", 0, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 1.0f, 1.0f);
    OrlRandomAmbientSound dog(*sounds, r);
    int counts[3] = {};
    constexpr int kPlays = 3000;
    for (int i = 0; i < kPlays; ++i) {
        dog.Update(0.1f); // draws the pause
        dog.Update(3.0f); // plays
        // Each point's x is its number, so the position played from tells which point was drawn.
        // The two ASSERT lines keep the index into counts within 0 to 2.
        const int x = int(std::lround(dog.GetPlayPosition().x));
        ASSERT_GE(x, 1);
        ASSERT_LE(x, 3);
        ++counts[x - 1];
    }
    // 1 to 100 modulo 3: 33 in 100 give point 0, 34 point 1, 33 point 2.
    EXPECT_NEAR(counts[0], kPlays * 0.33, kPlays * 0.03);
    EXPECT_NEAR(counts[1], kPlays * 0.34, kPlays * 0.03);
    EXPECT_NEAR(counts[2], kPlays * 0.33, kPlays * 0.03);
}

TEST_F(OrlSoundMgrAmbienceTest, ARandomSourceFallsSilentWithEffectsOffAndWaitsANewPauseWhenOn)
{
    const OrlAmbientRecord r = Record("dog.wav", 0, {{1, 0, 0}, {2, 0, 0}}, 1.0f, 1.0f);
    OrlRandomAmbientSound dog(*sounds, r);
    dog.Update(0.1f);
    dog.Update(3.0f);
    ASSERT_TRUE(dog.IsPlaying());
    // Options are applied as a whole set, so the test changes a copy of the current ones and
    // leaves the rest as they were.
    OrlSoundOptions off = sounds->GetOptions();
    off.effectsSwitch = false;
    sounds->ApplyOptions(off);
    // The source finds out about the switch in its own update, so the silence is checked after
    // this call.
    dog.Update(0.1f);
    EXPECT_FALSE(dog.IsPlaying());
    OrlSoundOptions on = off;
    on.effectsSwitch = true;
    sounds->ApplyOptions(on);
    // A full new pause is drawn: the timer is back at 3.0, and the play that was cut short does
    // not go on.
    dog.Update(0.1f);
    EXPECT_FLOAT_EQ(dog.GetTimer(), 3.0f);
    EXPECT_FALSE(dog.IsPlaying());
}

} // namespace
