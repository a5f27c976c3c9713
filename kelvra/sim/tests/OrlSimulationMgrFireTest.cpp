// Shots on the sample map: a bullet through a body and into the wall of room
// "0", pellets and their spread on a seeded generator, the remaining power
// through objects, range, impacts and their bounds, the wake of a shot, the
// tracer, projectiles, the weapons' relays, and every sender refusal.
#include <gtest/gtest.h>

#include "scene/rooms/HvRoom.h"

#include <cmath>
#include <vector>

#include "FireKit.h"
#include "LogCapture.h"
#include "foundation/HvRandom.h"
#include "framework/IOrlSoundMgr.h"
#include "sim/SimMiniMap.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimRoom.h"

using namespace firekit;

namespace {

// Shared ground for the shot tests, added to what FireWorld provides. Tests that place a body on
// the firing line count on these two vectors: a shot along kEast from kMuzzle runs at y 102 and
// height 1.2, so anything meant to be hit has to stand across that line.
class FireTest : public FireWorld {
protected:
    // Room "0" runs 0..10 x 100..110; its east wall has a door at y 104..106.
    const HvVector3 kMuzzle{2.0f, 102.0f, 1.2f};
    // Unit length, so distances along it are plain metres. At y 102 the line passes clear of the
    // door, which starts at y 104, and meets the east wall at x = 10, 8 m from the muzzle.
    const HvVector3 kEast{1.0f, 0.0f, 0.0f};
};

} // namespace

TEST_F(FireTest, ABulletGoesThroughABodyAndStopsInTheWall)
{
    // The captures stand before the shot is resolved, so their counts cover everything that one
    // shot posts.
    Capture hits(OrlSimulationMgr::kMsgObjectHit), walls(OrlSimulationMgr::kMsgSurfaceHit),
        misses(OrlSimulationMgr::kMsgShotMissed), impacts(OrlSimulationMgr::kMsgImpactEffect),
        drawn(OrlSimulationMgr::kMsgImpactDrawn), fired(OrlSimulationMgr::kMsgShotFired);
    Gunner* g = MakeGunner(kMuzzle, "rifle.gun");
    // Keeping nearly all its power, the bullet goes on nearly straight.
    Body* body = MakeBody({5.0f, 102.0f, 0.0f}, 0.99f);
    Resolve(g, kEast);

    ASSERT_EQ(hits.Count(), 1u) << "one pellet, one object hit";
    // A pellet reports one result, for the first thing it meets. The wall behind the body
    // therefore shows up as an impact below and not as a second result.
    EXPECT_EQ(walls.Count() + misses.Count(), 0u);
    // An object hit carries the aim direction at index 2, the object's id at 3, and the point and
    // normal at 5 and 6, which makes the seven parameters counted next.
    EXPECT_EQ(hits.seen[0]->GetParam(3)->AsLong(), body->GetObjectId());
    EXPECT_EQ(hits.seen[0]->GetParamCount(), 7) << "a thing that is not a human carries its point and normal";
    EXPECT_EQ(hits.Vec(0, 2), kEast) << "the shot's aim direction";
    // The hit was applied with full power; what it kept went on to the wall.
    ASSERT_EQ(body->hits.size(), 1u);
    EXPECT_FLOAT_EQ(body->hits[0].powerIn, 1.0f);
    EXPECT_EQ(body->hits[0].shooter, g);
    ASSERT_EQ(impacts.Count(), 1u) << "the wall behind the body";
    EXPECT_NEAR(impacts.Vec(0, 0).x, 10.0f, 1e-3f);
    // The normal points back towards the shooter: the bullet flies along +x, so the east wall's
    // normal has a negative x.
    EXPECT_LT(impacts.Vec(0, 1).x, 0.0f);
    // The low byte of the impact code is the room; the mask drops the material and the
    // pass-through bit above it.
    EXPECT_EQ(impacts.seen[0]->GetParam(2)->AsUShort() & 0xFF, room0->id);
    ASSERT_EQ(drawn.Count(), 1u) << "the effects manager is told";
    EXPECT_EQ(drawn.seen[0]->GetParam(2)->AsUShort(), impacts.seen[0]->GetParam(2)->AsUShort());
    ASSERT_EQ(fired.Count(), 1u);
    // One firing counts once for the gunner, although the bullet met both a body and a wall.
    EXPECT_EQ(g->shots, 1);
    EXPECT_EQ(g->uses, 1);
}

TEST_F(FireTest, ABodyThatTakesAllThePowerStopsTheBullet)
{
    Capture impacts(OrlSimulationMgr::kMsgImpactEffect), walls(OrlSimulationMgr::kMsgSurfaceHit);
    Gunner* g = MakeGunner(kMuzzle, "rifle.gun");
    // The second argument is the share of power the body lets through. The bullet reaches the
    // first body with 1.0 and the second with 0.99; the second passes on 0, so nothing is left for
    // the wall at x = 10.
    Body* first = MakeBody({5.0f, 102.0f, 0.0f}, 0.99f);
    Body* second = MakeBody({7.0f, 102.0f, 0.0f}, 0.0f);
    Resolve(g, kEast);
    ASSERT_EQ(first->hits.size(), 1u);
    ASSERT_EQ(second->hits.size(), 1u) << "the bullet went on through the first body";
    EXPECT_FLOAT_EQ(second->hits[0].powerIn, 0.99f) << "with the power the first one left";
    // The power handed on is not the only thing carried past the first body: the second hit also
    // has a real distance.
    EXPECT_GT(second->hits[0].distance, 0.0f);
    EXPECT_EQ(impacts.Count(), 0u) << "the second body kept the rest";
    EXPECT_EQ(walls.Count(), 0u);
}

TEST_F(FireTest, AShotAtTheWallIsASurfaceHitWithItsImpactCode)
{
    Capture walls(OrlSimulationMgr::kMsgSurfaceHit), impacts(OrlSimulationMgr::kMsgImpactEffect);
    Services services;
    Gunner* g = MakeGunner(kMuzzle, "rifle.gun");
    // Straight along -y from y 102, the shot meets the wall at y 100 after 2 m with no body in
    // between, so the pellet's one result is a surface hit.
    Resolve(g, HvVector3(0.0f, -1.0f, 0.0f));
    ASSERT_EQ(walls.Count(), 1u);
    EXPECT_NEAR(walls.Vec(0, 4).y, 100.0f, 1e-3f);
    // A surface hit holds its point at index 4 and its impact code at 6. The same code has to
    // reach the impact message unchanged, which is checked below.
    const uint16_t code = walls.seen[0]->GetParam(6)->AsUShort();
    EXPECT_EQ(code & 0xFF, room0->id);
    EXPECT_EQ(code & 0x8000, 0) << "not a surface passed through";
    ASSERT_EQ(impacts.Count(), 1u) << "407 starts the impact on every peer";
    EXPECT_EQ(impacts.seen[0]->GetParam(2)->AsUShort(), code);
    EXPECT_EQ(services.fireEvents, std::vector<std::string>{"shot.wav"});
}

TEST_F(FireTest, PelletsSpreadOnTheSeededGeneratorAndEachPostsOneResult)
{
    Capture hits(OrlSimulationMgr::kMsgObjectHit), walls(OrlSimulationMgr::kMsgSurfaceHit),
        misses(OrlSimulationMgr::kMsgShotMissed), fired(OrlSimulationMgr::kMsgShotFired);
    Gunner* g = MakeGunner(kMuzzle, "shotgun.gun");
    // The generator is global. Its seed is kept here and put back after the last draw, so the
    // fixed seeds used by this test do not carry over into later ones.
    const uint32_t saved = g_HvRandom.GetSeed();
    g_HvRandom.Seed(1234);
    Resolve(g, HvVector3(0.0f, -1.0f, 0.0f));
    // Captures keep adding up across shots. This count marks where the first volley ends, so the
    // second volley's hits start at index first.
    const size_t first = walls.Count();
    std::vector<HvVector3> points;
    for (size_t i = 0; i < walls.Count(); ++i) points.push_back(walls.Vec(i, 4));
    // The three kinds are summed because the rule is one result for each pellet, whatever it met.
    EXPECT_EQ(hits.Count() + walls.Count() + misses.Count(), 3u) << "three pellets, three results";
    EXPECT_EQ(fired.Count(), 1u) << "then one shot fired";
    // Each pellet lands within the spread of the aim on the wall 2 m away.
    for (const HvVector3& p : points) {
        EXPECT_NEAR(p.y, 100.0f, 1e-3f);
        // The aim meets the wall at the muzzle's own x and z, so the offset in those two axes is
        // the spread. At 2 m a spread of 0.05 allows 2 * 0.05 = 0.1 m, plus a millimetre for
        // rounding.
        EXPECT_LE(std::hypot(p.x - kMuzzle.x, p.z - kMuzzle.z), 2.0f * 0.05f + 1e-3f);
    }
    // The size test comes first so that the three indices are valid before they are read.
    EXPECT_FALSE(points.size() == 3 && points[0] == points[1] && points[1] == points[2]) << "they spread";
    // The same seed gives the same pellets.
    g_HvRandom.Seed(1234);
    Resolve(g, HvVector3(0.0f, -1.0f, 0.0f));
    ASSERT_EQ(walls.Count(), 2 * first);
    // Compared exactly, without a tolerance: the same seed has to give the same draws in the same
    // order. With first = 3, point 3 must equal point 0, 4 equal 1 and 5 equal 2.
    for (size_t i = 0; i < first; ++i) EXPECT_EQ(walls.Vec(first + i, 4), points[i]);
    g_HvRandom.Seed(saved);
}

TEST_F(FireTest, ALauncherPostsALaunchAtSpeedZeroAndNoPellets)
{
    Capture launch(OrlSimulationMgr::kMsgLaunchProjectile), walls(OrlSimulationMgr::kMsgSurfaceHit),
        created(HvGameObjectMgr::kMsgCreateGameObject);
    Gunner* g = MakeGunner(kMuzzle, "launcher.gun");
    Resolve(g, kEast);
    ASSERT_EQ(launch.Count(), 1u);
    EXPECT_FLOAT_EQ(launch.seen[0]->GetParam(4)->AsFloat(), 0.0f);
    EXPECT_EQ(walls.Count(), 0u);
    ASSERT_EQ(created.Count(), 1u) << "416 asks for the projectile";
    EXPECT_EQ(created.seen[0]->GetParam(0)->AsUShort(), 61);
    // The creation message carries another message as its parameter 3, to set up the new object.
    // The cast gives null if the parameter is of another type, and the assert then ends the test
    // before init is read.
    const HvGameMessage* init = dynamic_cast<const HvGameMessage*>(created.seen[0]->GetParam(3));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->GetId(), 328);
    // The name is built from the id the creation message carries at index 1: id 12 would need the
    // name "Projectile12".
    EXPECT_EQ(std::string(init->GetParam(0)->AsStr()),
              "Projectile" + std::to_string(created.seen[0]->GetParam(1)->AsLong()));
    EXPECT_EQ(init->GetParam(6)->AsLong(), g->GetObjectId()) << "the firer";
}

TEST_F(FireTest, AnObjectHitBeyondRangeDoesNothingAndAtRangeStillHits)
{
    Services services;
    Gunner* g = MakeGunner(kMuzzle, "rifle.gun");
    Body* body = MakeBody({5.0f, 102.0f, 0.0f}, 0.0f);
    // Posts a hand-made object hit instead of resolving a shot, so the hit point is known exactly
    // and the range is the one thing that varies between the first two calls.
    auto hit = [&](float range) {
        // The range is changed in the gun's own data and stays until the next call sets it again.
        const_cast<GunFile*>(g->gun.GetGun())->maxRange = range;
        HvGameMessage* m = Shot(OrlSimulationMgr::kMsgObjectHit, g->GetObjectId(), 0);
        m->AddParam(HvFloat3::Create(kEast));
        m->AddParam(HvLong::Create(body->GetObjectId()));
        m->AddParam(HvULong::Create(0u));
        m->AddParam(HvFloat3::Create(HvVector3(4.65f, 102.0f, 1.2f)));
        m->AddParam(HvFloat3::Create(HvVector3(-1.0f, 0.0f, 0.0f)));
        Send(m);
    };
    // From x 2.0 to 4.65 at equal y and z, about 2.65 m. It is computed from the same points the
    // shot uses, because the second call depends on the range being equal to the distance and a
    // rounded literal could fall just short.
    const float distance = std::sqrt((HvVector3(4.65f, 102.0f, 1.2f) - kMuzzle).LengthSquared());
    hit(distance - 0.01f);
    EXPECT_TRUE(body->hits.empty()) << "beyond the range: no hit";
    hit(distance);
    EXPECT_EQ(body->hits.size(), 1u) << "at the range: a hit";
    // The range of 300 is far more than the distance, so only the disarmed shooter can be the
    // reason the count stays at 1.
    g->armed = false;
    hit(300.0f);
    EXPECT_EQ(body->hits.size(), 1u) << "a shooter that cannot fire hits nothing";
}

TEST_F(FireTest, ImpactsNeedANormalAndLieStrictlyInsideTheMap)
{
    Capture drawn(OrlSimulationMgr::kMsgImpactDrawn);
    // The default sender -1 passes the sender check, so the first two calls test the normal alone;
    // the last one repeats the accepted impact with sender 5.
    auto impact = [&](const HvVector3& point, const HvVector3& normal, int sender = -1) {
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgImpactEffect);
        m->AddParam(HvFloat3::Create(point));
        m->AddParam(HvFloat3::Create(normal));
        m->AddParam(HvUShort::Create(static_cast<uint16_t>(room0->id)));
        Send(m, sender);
    };
    // The normal is tiny but not exactly zero, so a plain comparison with zero would let it
    // through.
    impact({1, 1, 1}, {0, 0, 1e-7f});
    EXPECT_EQ(drawn.Count(), 0u) << "a normal near zero";
    impact({1, 1, 1}, {0, 0, 1});
    ASSERT_EQ(drawn.Count(), 1u);
    EXPECT_EQ(drawn.seen[0]->GetParam(2)->AsUShort(), room0->id);
    // The hit node's interface, which the effects take: the render room's
    // content node, never the room itself.
    HvRoom* render = room0->RenderRoom();
    EXPECT_EQ(drawn.seen[0]->GetParam(3)->AsVoidPtr(),
              render ? static_cast<void*>(render->contentNode.AsInterface()) : nullptr);
    impact({1, 1, 1}, {0, 0, 1}, 5);
    EXPECT_EQ(drawn.Count(), 1u) << "a peer that is not the server sends no impacts";

    // 407 on the bounds: x = 512 exactly starts no impact.
    Capture impacts(OrlSimulationMgr::kMsgImpactEffect);
    Gunner* g = MakeGunner(kMuzzle, "rifle.gun");
    // The two points differ only in x, on either side of the limit: 511.9 starts an impact and
    // 512.0 does not.
    for (float x : {511.9f, 512.0f}) {
        HvGameMessage* m = Shot(OrlSimulationMgr::kMsgSurfaceHit, g->GetObjectId(), 0);
        m->AddParam(HvFloat3::Create(kMuzzle));
        m->AddParam(HvFloat3::Create(kEast));
        m->AddParam(HvFloat3::Create(HvVector3(x, 0, 0)));
        m->AddParam(HvFloat3::Create(HvVector3(-1, 0, 0)));
        m->AddParam(HvUShort::Create(0));
        Send(m);
    }
    // This capture was created after the impacts sent earlier in the test, so it counts the loop's
    // messages alone.
    EXPECT_EQ(impacts.Count(), 1u);
}

namespace {

// The sound manager as the impacts see it: each impact noted.
struct ImpactSounds : OrlSilentSoundMgr {
    // Publishes itself for as long as it lives and publishes null on destruction, so no pointer to
    // a dead object stays behind. It has to exist before the impact is sent.
    ImpactSounds() { Publish(this); }
    ~ImpactSounds() override { Publish(nullptr); }
    void PlayBulletImpact(uint32_t surface, const HvVector3& p, int32_t room, float delay) override
    {
        impacts.push_back({surface, p, room, delay});
    }
    // The member order matters: PlayBulletImpact fills this by position, as surface, point, room,
    // delay.
    struct Impact {
        uint32_t surface;
        HvVector3 position;
        int32_t room;
        float delay;
    };
    std::vector<Impact> impacts;
};

} // namespace

TEST_F(FireTest, AnImpactDrawnIsHeardOnItsMaterialInItsRoom)
{
    ImpactSounds sounds;
    struct Case {
        uint16_t code;
        uint32_t surface;
        int32_t room;
    };
    // (material << 8) | room; bit 15 marks a surface passed through.
    const Case cases[] = {{uint16_t((3 << 8) | room0->id), 3, int32_t(room0->id)},
                          {uint16_t(0x8000 | (6 << 8) | room0->id), 6, int32_t(room0->id)},
                          {uint16_t(room0->id), 0, int32_t(room0->id)}};
    for (const Case& c : cases) {
        // Cleared for each case, so that index 0 below is this case's impact and not an earlier
        // one's.
        sounds.impacts.clear();
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgImpactEffect);
        m->AddParam(HvFloat3::Create(HvVector3(1, 2, 1)));
        m->AddParam(HvFloat3::Create(HvVector3(0, 0, 1)));
        m->AddParam(HvUShort::Create(c.code));
        Send(m);
        ASSERT_EQ(sounds.impacts.size(), 1u) << c.code;
        // The pass-through bit must be removed before the material is read. For 0x8000 | (6 << 8)
        // the high byte is 0x86, or 134, while the expected surface is 6.
        EXPECT_EQ(sounds.impacts[0].surface, c.surface) << c.code;
        EXPECT_EQ(sounds.impacts[0].room, c.room) << c.code;
        EXPECT_EQ(sounds.impacts[0].position, HvVector3(1, 2, 1)) << c.code;
        EXPECT_FLOAT_EQ(sounds.impacts[0].delay, 0.1f) << c.code;
    }
}

TEST_F(FireTest, TheWakeOfAShotAlertsOtherCompaniesWhoseSphereItMeets)
{
    Services services;
    Gunner* g = MakeGunner(kMuzzle, "rifle.gun");
    // The shot traced below runs from x 2 to x 22 at y 102. Each refused case fails for one
    // reason: its company, its place behind the muzzle, or its distance from the line. The second
    // stands exactly where the first does, so only the company tells them apart.
    struct Case {
        HvVector3 at;
        int32_t company;
        bool alerted;
    } cases[] = {
        {{6.0f, 103.0f, 1.2f}, 1, true},   // 1 m off the line, inside the 4 m sphere
        {{6.0f, 103.0f, 1.2f}, -1, false}, // the shooter's company (none)
        {{-40.0f, 102.0f, 1.2f}, 1, false}, // behind the shooter
        {{6.0f, 109.0f, 1.2f}, 1, false},  // 7 m off the line
    };
    std::vector<SimHuman*> humans;
    for (const Case& c : cases) {
        SimHuman* h = Soldier(c.at);
        ASSERT_NE(h, nullptr);
        // The centre is written directly and both dirty flags are cleared, so that the position in
        // the table is the one the alert tests.
        h->worldCentre = c.at;
        h->positionDirty = h->transformDirty = 0;
        h->companyIndex = c.company;
        // The alert call below is given the shooter and the line but no list of humans, so each
        // one has to be registered with the simulation first.
        sim->RegisterController(h);
        humans.push_back(h);
    }
    sim->AlertNearbyToShot(g, kMuzzle, kEast, 20.0f);
    for (size_t i = 0; i < humans.size(); ++i) {
        // humans was filled in the order of cases, so index i means the same entry in both.
        const bool alerted = std::find(services.shotContacts.begin(), services.shotContacts.end(), humans[i]) !=
                             services.shotContacts.end();
        EXPECT_EQ(alerted, cases[i].alerted) << i;
    }
}

TEST_F(FireTest, DeflectionKeepsAFullPowerBulletStraight)
{
    const HvVector3 d = OrlSimulationMgr::DeflectDirection(kEast, 1.0f, 1.0f);
    EXPECT_NEAR(d.x, 1.0f, 1e-5f);
    const uint32_t saved = g_HvRandom.GetSeed();
    // A fixed seed makes the 50 draws, and so the widest one, the same on every run.
    g_HvRandom.Seed(7);
    float widest = 0.0f;
    for (int i = 0; i < 50; ++i) {
        const HvVector3 w = OrlSimulationMgr::DeflectDirection(kEast, 1.0f, 0.2f);
        EXPECT_NEAR(w.Length(), 1.0f, 1e-4f);
        // Dividing the sideways part by the forward part undoes the scaling to unit length, which
        // leaves the offset that was added at distance 1.
        widest = std::max(widest, std::hypot(w.y, w.z) / w.x);
    }
    EXPECT_GT(widest, 0.1f) << "a bullet that lost power spreads";
    // A power of 0.2 has lost 0.8, the largest offset on each of the two sideways axes. Both at
    // their largest give 0.8 * sqrt(2), about 1.13.
    EXPECT_LE(widest, 0.8f * std::sqrt(2.0f) + 1e-4f);
    g_HvRandom.Seed(saved);
}

TEST_F(FireTest, TheTracerRunsFromAMetreOutToTheHitOrAHundredMetres)
{
    Services services;
    Gunner* g = MakeGunner(kMuzzle, "rifle.gun");
    sim->TraceShot(room0, kMuzzle, kEast, g);
    ASSERT_EQ(services.tracers.size(), 1u);
    // The tracer starts 1 m along the shot, at x 3, and not at the muzzle.
    EXPECT_EQ(services.tracers[0].start, kMuzzle + kEast);
    EXPECT_NEAR(services.tracers[0].end.x, 10.0f, 1e-3f) << "the east wall";
    EXPECT_FLOAT_EQ(services.tracers[0].width, 1.0f);
    EXPECT_FLOAT_EQ(services.tracers[0].red, 1.0f) << "white for a shooter that is not a human";
    EXPECT_FLOAT_EQ(services.tracers[0].last, 150.0f);
    // From x 9.5 the wall is 0.5 m away, nearer than the metre at which a tracer would start, so
    // the count stays at 1.
    sim->TraceShot(room0, HvVector3(9.5f, 102.0f, 1.2f), kEast, g);
    EXPECT_EQ(services.tracers.size(), 1u) << "a hit within a metre draws nothing";

    // "i8086mode" puts each traced shot, muzzle to end, on the mini-map.
    SimMiniMap* map = sim->GetMiniMap();
    ASSERT_NE(map, nullptr);
    // Zeroed by hand so that the counts below come from the following calls alone.
    map->debugSegmentCount = 0;
    sim->TraceShot(room0, kMuzzle, kEast, g);
    EXPECT_EQ(map->debugSegmentCount, 0) << "the switch is off";
    // The switch is static and so shared by every human and test; it is turned off again before
    // the asserts, which could otherwise end the test with it still on.
    SimHuman::debugMode8086 = true;
    sim->TraceShot(room0, kMuzzle, kEast, g);
    sim->TraceShot(room0, HvVector3(9.5f, 102.0f, 1.2f), kEast, g);
    SimHuman::debugMode8086 = false;
    // The count is in points, two to a segment: index 0 is the start and index 1 the end. Unlike
    // the tracer, the segment starts at the muzzle itself.
    ASSERT_EQ(map->debugSegmentCount, 2) << "one segment; a hit within a metre adds none";
    EXPECT_EQ(map->debugSegments[0], kMuzzle);
    EXPECT_NEAR(map->debugSegments[1].x, 10.0f, 1e-3f);
}

// Peers' messages act only from the object's owner or the server. The
// server is player 0 here; the objects belong to player 3.
TEST_F(FireTest, PeersMessagesActOnlyFromTheOwnerOrTheServer)
{
    LogCapture log;
    Capture results(OrlSimulationMgr::kMsgSurfaceHit);
    Gunner* g = MakeGunner(kMuzzle, "rifle.gun", 3);
    // At y 90 the body stands outside room "0" and off the shots' line at x 2, so what it counts
    // comes from the messages that name it.
    Body* body = MakeBody({5.0f, 90.0f, 0.0f}, 0.0f, 3);
    auto wound = [&](int sender) {
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgWound);
        m->AddParam(HvLong::Create(body->GetObjectId()));
        m->AddParam(HvUChar::Create(1));
        m->AddParam(HvUChar::Create(2));
        m->AddParam(HvFloat3::Create(HvVector3()));
        m->AddParam(HvFloat3::Create(HvVector3()));
        m->AddParam(HvInt::Create(0));
        Send(m, sender);
    };
    auto bullet = [&](int sender) {
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgBulletHit);
        m->AddParam(HvLong::Create(body->GetObjectId()));
        m->AddParam(HvULong::Create(1u));
        m->AddParam(HvUChar::Create(0));
        for (int i = 0; i < 3; ++i) m->AddParam(HvFloat3::Create(HvVector3()));
        Send(m, sender);
    };
    auto reload = [&](int sender) {
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgReload);
        m->AddParam(HvLong::Create(body->GetObjectId()));
        Send(m, sender);
    };
    // Player 3 is the owner, 0 the server and 4 neither of them; -1 is accepted as well.
    struct Case {
        int sender;
        bool acts;
    } cases[] = {{3, true}, {0, true}, {4, false}, {-1, true}};
    // A running total, since none of the counters is reset: it goes 1, 2, 2, 3 over the four
    // cases. A refused message has to leave all four counters where they were.
    int expected = 0;
    for (const Case& c : cases) {
        Resolve(g, HvVector3(0.0f, -1.0f, 0.0f), c.sender);
        wound(c.sender);
        bullet(c.sender);
        reload(c.sender);
        expected += c.acts ? 1 : 0;
        EXPECT_EQ(results.Count(), size_t(expected)) << "405 from " << c.sender;
        EXPECT_EQ(body->wounds, expected) << "411 from " << c.sender;
        EXPECT_EQ(body->bulletHits, expected) << "421 from " << c.sender;
        EXPECT_EQ(body->reloads, expected) << "415 from " << c.sender;
    }
    // A short message and an item index outside the inventory end quietly.
    HvGameMessage* shortShot = Shot(OrlSimulationMgr::kMsgResolveShot, g->GetObjectId(), 0);
    Send(shortShot);
    // One index too high and one negative, so both ends of the inventory are tried; the count must
    // not move.
    Resolve(g, HvVector3(0.0f, -1.0f, 0.0f), -1, 100);
    Resolve(g, HvVector3(0.0f, -1.0f, 0.0f), -1, -128);
    EXPECT_EQ(results.Count(), size_t(expected));
}

// 463 clears the fire block of a human, and only from the human's owner or
// the server; an id naming something else, or nothing, is ignored.
TEST_F(FireTest, TheFireBlockEndsOnlyForAHumanAndFromItsOwner)
{
    Body* body = MakeBody({5.0f, 90.0f, 0.0f}, 0.0f, 3);
    auto ended = [&](int32_t id, int sender) {
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgFireBlockEnded);
        m->AddParam(HvLong::Create(id));
        Send(m, sender);
    };
    // Sender -1 passes the sender check, as the table below shows, so the refusal here comes from
    // the body not being a human.
    ended(body->GetObjectId(), -1);
    EXPECT_EQ(body->blockClears, 0) << "not a human";
    body->human = true;
    // clears is the running total after the case. Player 4 leaves it at 0, the owner, the server
    // and -1 raise it to 3, and the two ids that name no human leave it there.
    struct Case {
        int32_t id;
        int sender;
        int clears;
    } cases[] = {{body->GetObjectId(), 4, 0}, {body->GetObjectId(), 3, 1}, {body->GetObjectId(), 0, 2},
                 {body->GetObjectId(), -1, 3}, {-1, -1, 3}, {9999, 0, 3}};
    for (const Case& c : cases) {
        ended(c.id, c.sender);
        EXPECT_EQ(body->blockClears, c.clears) << "id " << c.id << " from " << c.sender;
    }
    // Sent with no parameters at all, so the handler has to check the count before reading an id.
    HvGameMessage* empty = HvGameMessage::Create(OrlSimulationMgr::kMsgFireBlockEnded);
    Send(empty);
    EXPECT_EQ(body->blockClears, 3) << "a message without an id";
}

TEST_F(FireTest, TheServerRelaysFireModesWithoutTheOwner)
{
    Capture relays(OrlSimulationMgr::kMsgFireModeChange);
    Body* body = MakeBody({5.0f, 90.0f, 0.0f}, 0.0f, 3);
    body->human = true;
    // Both the owner, 3, and this peer, 0, are put in the mask. With those two left out of the
    // relay nobody remains, so a second captured message would mean that one of them was sent it.
    rules->AddToMask(3, 1, 3);
    rules->AddToMask(0, 1, 3);
    HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgFireModeChange);
    m->AddParam(HvLong::Create(body->GetObjectId()));
    m->AddParam(HvUChar::Create(2));
    Send(m, 3);
    // The relay goes to relation 3 without the owner and without this peer,
    // which has applied it already (back here it would relay again for ever).
    ASSERT_EQ(relays.Count(), 1u) << "only the change itself reaches this peer";
    // The sender is still the owner, so the one message captured is the change as it arrived and
    // not a relay of it.
    EXPECT_EQ(relays.seen[0]->GetSender(), 3);
}

TEST_F(FireTest, AVehicleHitActsOnlyFromTheVehiclesOwnerOrTheServer)
{
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0}, 0.0f, 3);
    ASSERT_NE(v, nullptr);
    // Each call sends the same bullet hit on wheel 1, naming the wheel's node and a part code
    // shifted up by one bit beside kBullet. Only the sender differs.
    auto hit = [&](int sender) {
        HvGameMessage* m = HvGameMessage::Create(SimGroundVehicle::kMsgHitResult);
        m->AddParam(HvLong::Create(v->GetObjectId()));
        m->AddParam(HvULong::Create(static_cast<uint32_t>(v->wheels[1].node)));
        m->AddParam(HvUShort::Create(SimGroundVehicle::kBullet | (SimGroundVehicle::kWheelBase << 1)));
        m->AddParam(HvFloat3::Create(HvVector3(18.7f, 51, 0.4f)));
        m->AddParam(HvFloat3::Create(HvVector3(0, 1, 0)));
        Send(m, sender);
    };
    // The refused sender goes first, while the wheel is still whole. The owner's identical message
    // then destroys it, which shows that the message itself was good and the sender was the reason
    // for the refusal.
    hit(4);
    EXPECT_EQ(v->wheels[1].destroyed, 0) << "player 4 neither owns it nor is the server";
    hit(3);
    EXPECT_EQ(v->wheels[1].destroyed, 1) << "its owner";
}
