// The sample building mission in the running game, headless: its two
// four-man teams get their AI controllers beside the organisation's, Blue's
// platoon holds the mission's posts as its waypoints, and the teams' world
// answers the mission's cover points, its demolition point, its gun and the
// soldiers' view rays. Run in a
// child process, as the other mission tests are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/BoneNameMap.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimGun.h"

namespace {

struct Building {
    int32_t loaded = 0;
    int32_t companies = 0, teams = 0, controllers = 0;
    int32_t bluePosts = -1, blueInteriorPosts = -1, otherPosts = 0;
    float firstPostX = 0, firstPostY = 0, firstFacingY = 0, firstHalfAngle = 0;
    int32_t coverPoints = -1;
    int32_t demolitionFound = 0;
    float demolitionX = 0, demolitionY = 0;
    int32_t demolitionFarFound = 1;
    int32_t guns = -1, gunId = -1;
    float gunX = 0, gunY = 0, gunFacingY = 0;
    // The view rays north of Holder 1 (Blue, indoors at (3, 103)) and of
    // Stormer 1 (Red, outdoors at (3, 60)): room found, outdoors, hit, where.
    int32_t blueRoom = 0, blueOutdoor = 1, blueHit = 0;
    float blueDistance = 0;
    int32_t redRoom = 0, redOutdoor = 0, redHit = 1;
    // Stormer 1 made the gun's operator: his mount, and the guns still free.
    int32_t mounted = 0, freeGunsWhenManned = -1;
    float mountX = 0, mountFacingY = 0;
};

Building LoadOnce()
{
    Building out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlAIMgr* ai = OrlAIMgr::Existing();
    HvClock* clock = HvClock::Existing();
    if (!sim || !ai || !clock) return out;
    g_HvRandom.Seed(5);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\building.mis");
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    out.companies = ai->GetCompanyCount();
    for (int32_t c = 0; c < ai->GetCompanyCount(); ++c) {
        AICompanyController* company = ai->GetCompany(c);
        for (int32_t p = 0; company && p < company->GetPlatoonCount(); ++p) {
            AIPlatoonController* platoon = company->GetPlatoon(p);
            for (int32_t t = 0; t < platoon->GetFireTeamCount(); ++t) {
                ++out.teams;
                out.controllers += int32_t(platoon->GetFireTeam(t)->members.size());
            }
            if (platoon->name == HvString("Blue 1")) {
                out.bluePosts = int32_t(platoon->waypoints.size());
                out.blueInteriorPosts = 0;
                for (const AIPlatoonWaypoint& w : platoon->waypoints) out.blueInteriorPosts += w.kind;
                if (!platoon->waypoints.empty()) {
                    const AIPlatoonWaypoint& w = platoon->waypoints.front();
                    out.firstPostX = w.position.x;
                    out.firstPostY = w.position.y;
                    out.firstFacingY = w.facing.y;
                    out.firstHalfAngle = w.halfAngle;
                }
            } else {
                out.otherPosts += int32_t(platoon->waypoints.size());
            }
        }
    }
    std::vector<AIMissionCoverPoint> cover;
    out.coverPoints = AITeamWorld::Get().GetMissionCoverPoints(cover);
    HvVector3 point;
    out.demolitionFound = AITeamWorld::Get().FindDemolitionPoint(HvVector3(26, 106, 0), 5.0f, point) ? 1 : 0;
    out.demolitionX = point.x;
    out.demolitionY = point.y;
    out.demolitionFarFound = AITeamWorld::Get().FindDemolitionPoint(HvVector3(5, 90, 0), 5.0f, point) ? 1 : 0;
    for (int32_t c = 0; c < ai->GetCompanyCount(); ++c) {
        AICompanyController* company = ai->GetCompany(c);
        for (int32_t p = 0; company && p < company->GetPlatoonCount(); ++p) {
            AIPlatoonController* platoon = company->GetPlatoon(p);
            for (int32_t t = 0; t < platoon->GetFireTeamCount(); ++t)
                for (AISoldierController* m : platoon->GetFireTeam(t)->members) {
                    const bool blue = m->name == HvString("Holder 1"), red = m->name == HvString("Stormer 1");
                    if (!blue && !red) continue;
                    AITeamWorld::RayView view;
                    // Before play starts the humans have not placed their
                    // eyes: 1.5 above the feet stands for it.
                    const HvVector3 eye = AITeamWorld::Get().GetPosition(m->humanId) + HvVector3(0, 0, 1.5f);
                    const bool room = AITeamWorld::Get().CastViewRay(m->humanId, eye, HvVector3(0, 1, 0), 10.0f, view);
                    if (blue) {
                        out.blueRoom = room;
                        out.blueOutdoor = view.outdoor;
                        out.blueHit = view.hit;
                        out.blueDistance = view.distance + eye.y;
                    } else {
                        out.redRoom = room;
                        out.redOutdoor = view.outdoor;
                        out.redHit = view.hit;
                    }
                }
        }
    }
    std::vector<AITeamWorld::GunPost> guns;
    AITeamWorld::Get().GetFreeGuns(guns);
    out.guns = int32_t(guns.size());
    if (!guns.empty()) {
        out.gunId = guns[0].id;
        out.gunX = guns[0].position.x;
        out.gunY = guns[0].position.y;
        out.gunFacingY = guns[0].direction.y;
    }
    // Stormer 1 mans the gun, as the soldier does on the manned message.
    auto* gun = out.gunId >= 0 ? dynamic_cast<SimGun*>(OrlObjectMgr::Existing()->FindSimController(out.gunId)) : nullptr;
    SimHuman* stormer = dynamic_cast<SimHuman*>(sim->FindControllerByName(HvString("Stormer 1")));
    if (gun && stormer) {
        stormer->ManGunById(out.gunId);
        FlushMessages();
        HvVector3 at, facing;
        out.mounted = AITeamWorld::Get().GetMount(uint32_t(stormer->GetObjectId()), at, facing) ? 1 : 0;
        out.mountX = at.x;
        out.mountFacingY = facing.y;
        guns.clear();
        AITeamWorld::Get().GetFreeGuns(guns);
        out.freeGunsWhenManned = int32_t(guns.size());
    }
    return out;
}

TEST(BuildingMission, ItsTeamsPostsCoverPointsAndDemolitionPointReachTheAI)
{
    TheGame();
    Building b;
    ASSERT_TRUE(RunInChild([] { return LoadOnce(); }, b));
    ASSERT_EQ(b.loaded, 1);
    EXPECT_EQ(b.companies, 3); // the organisation's, Blue and Red
    EXPECT_EQ(b.teams, 4);
    EXPECT_EQ(b.controllers, 12);
    EXPECT_EQ(b.bluePosts, 4) << "the stations naming Blue's platoon";
    EXPECT_EQ(b.blueInteriorPosts, 4);
    EXPECT_EQ(b.otherPosts, 0);
    // Station 605 at (3, 104) watches the door at (5, 100).
    EXPECT_FLOAT_EQ(b.firstPostX, 3.0f);
    EXPECT_FLOAT_EQ(b.firstPostY, 104.0f);
    EXPECT_NEAR(b.firstFacingY, -4.0f / std::sqrt(20.0f), 1e-5f);
    const float r = std::sqrt(20.0f);
    EXPECT_NEAR(b.firstHalfAngle, (10.0f - r) * (10.0f - r) * 3.14159265f * 0.01f, 1e-5f);
    EXPECT_EQ(b.coverPoints, 8);
    EXPECT_EQ(b.demolitionFound, 1);
    EXPECT_NEAR(b.demolitionX, 28.0f, 1e-4f);
    EXPECT_NEAR(b.demolitionY, 108.0f, 1e-4f);
    EXPECT_EQ(b.demolitionFarFound, 0);
    // The mission's gun is free to man, facing the building.
    EXPECT_EQ(b.guns, 1);
    EXPECT_GE(b.gunId, 0);
    EXPECT_NEAR(b.gunX, 15.0f, 1e-3f);
    EXPECT_NEAR(b.gunY, 92.0f, 1e-3f);
    EXPECT_NEAR(b.gunFacingY, 1.0f, 1e-3f);
    // Holder 1's view north ends at room "0"'s north wall (y = 110).
    EXPECT_EQ(b.blueRoom, 1);
    EXPECT_EQ(b.blueOutdoor, 0);
    EXPECT_EQ(b.blueHit, 1);
    EXPECT_NEAR(b.blueDistance, 110.0f, 0.05f);
    // Stormer 1's view north over the yard is open for 10 units.
    EXPECT_EQ(b.redRoom, 1);
    EXPECT_EQ(b.redOutdoor, 1);
    EXPECT_EQ(b.redHit, 0);
    // Manned, the gun is Stormer 1's mount and no longer free.
    EXPECT_EQ(b.mounted, 1);
    EXPECT_NEAR(b.mountX, 15.0f, 1e-3f);
    EXPECT_NEAR(b.mountFacingY, 1.0f, 1e-3f);
    EXPECT_EQ(b.freeGunsWhenManned, 0);
}

} // namespace

namespace {

// The building mission played by itself at the fixed step and seed, until a
// side that started with soldiers has no living one, or the time runs out.
constexpr int32_t kMaxPlayTicks = 9000; // about 5 minutes of game time
constexpr int32_t kMaxSides = 4;

struct PlayOut {
    int32_t loaded = 0;
    int32_t ticks = 0;                 // played until the end (or the limit)
    int32_t ended = 0;                 // a side lost its last living soldier
    int32_t startBySide[kMaxSides] = {};
    int32_t livingBySide[kMaxSides] = {};
    int32_t bodiesMapped = 0, humans = 0; // skeletons naming the canonical head and torso
    int32_t rounds = 0, hits = 0, wounds = 0;
    uint64_t hash = 0;
};

uint64_t MixIn(uint64_t h, uint32_t v) { return (h ^ v) * 1099511628211ull; }

void CountLiving(OrlSimulationMgr& sim, int32_t (&bySide)[kMaxSides])
{
    for (int32_t& n : bySide) n = 0;
    IOrlSimController* tail = sim.GetListTail();
    for (IOrlSimController* a = sim.GetListHead()->GetNextObject(); a && a != tail; a = a->GetNextObject()) {
        if (!a->GetSimHuman()) continue;
        const int32_t side = static_cast<OrlSimController*>(a)->index;
        if (side >= 0 && side < kMaxSides && !static_cast<OrlSimController*>(a)->IsDestroyed()) ++bySide[side];
    }
}

PlayOut PlayOutOnce(uint32_t seed)
{
    PlayOut out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim || !HvClock::Existing()) return out;
    MessageRecorder rec;
    rec.Listen({405, 408, 421, 411});
    UseFixedStepClock();
    g_HvRandom.Seed(seed);
    LoadMissionWithOrganisation("mission\\building.mis");
    PlayFrame();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    CountLiving(*sim, out.startBySide);
    IOrlSimController* tail = sim->GetListTail();
    for (IOrlSimController* a = sim->GetListHead()->GetNextObject(); a && a != tail; a = a->GetNextObject()) {
        auto* h = dynamic_cast<SimHuman*>(a);
        if (!h) continue;
        ++out.humans;
        if (h->motion && h->motion->boneMap && h->motion->boneMap->GetBoneIndex(7) >= 0 &&
            h->motion->boneMap->GetBoneIndex(3) >= 0)
            ++out.bodiesMapped;
    }
    for (out.ticks = 1; out.ticks < kMaxPlayTicks && !out.ended; ++out.ticks) {
        PlayFrame();
        CountLiving(*sim, out.livingBySide);
        for (int32_t s = 0; s < kMaxSides; ++s)
            if (out.startBySide[s] > 0 && out.livingBySide[s] == 0) out.ended = 1;
    }
    CountLiving(*sim, out.livingBySide);
    for (IOrlSimController* a = sim->GetListHead()->GetNextObject(); a && a != tail; a = a->GetNextObject()) {
        const HvVector3* p = a->GetWorldPosition();
        uint32_t bits[3] = {};
        if (p) std::memcpy(bits, &p->x, sizeof bits);
        for (uint32_t b : bits) out.hash = MixIn(out.hash, b);
    }
    for (const RecordedMessage& m : rec.seen) {
        switch (m.id) {
        case 405: ++out.rounds; break;
        case 408: case 421: ++out.hits; break;
        case 411: ++out.wounds; break;
        default: break;
        }
        out.hash = MixIn(out.hash, m.id);
    }
    rec.Stop();
    return out;
}

} // namespace

TEST(BuildingMission, PlaysItselfOutTheSameWayTwice)
{
    TheGame();
    PlayOut first, second;
    ASSERT_TRUE(RunInChild([] { return PlayOutOnce(11); }, first));
    ASSERT_TRUE(RunInChild([] { return PlayOutOnce(11); }, second));
    for (const PlayOut* o : {&first, &second})
        std::printf("building: ended %d after %d ticks, living by side %d/%d %d/%d %d/%d, rounds %d, hits %d, "
                    "wounds %d, bodies mapped %d of %d, hash %016llx\n",
                    o->ended, o->ticks, o->livingBySide[0], o->startBySide[0], o->livingBySide[1], o->startBySide[1],
                    o->livingBySide[2], o->startBySide[2], o->rounds, o->hits, o->wounds, o->bodiesMapped, o->humans,
                    static_cast<unsigned long long>(o->hash));
    ASSERT_EQ(first.loaded, 1);
    EXPECT_EQ(first.startBySide[0] + first.startBySide[1] + first.startBySide[2], 12);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0) << "the same seed gave another outcome";
    if (first.bodiesMapped == first.humans) {
        EXPECT_GT(first.rounds, 0);
        EXPECT_EQ(first.ended, 1) << "one side has no living soldier within five minutes";
    } else {
        std::printf("note: the soldiers' skeletons lack the canonical bones, so no round can strike a body; "
                    "the end of the mission is not checked\n");
    }
}
