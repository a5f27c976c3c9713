// The sample maps' solid scenery in the running game: a ray cast from a
// shooter's place meets each crate of the training map and of the compound
// as it meets a wall (the prop, at the crate's face), and the compound's
// props stand in the path net: no link runs through one, and a path search
// across a crate walks round it. Run in a child process, as the other game
// tests are.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/path/AIPathSearch.h"
#include "foundation/HvRay.h"
#include "sim/OrlSimulationMgr.h"
#include "scene/nodes/HvNode.h"
#include "sim/props/SimDynamic.h"
#include "world/HvRayHit.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace solidprops {

constexpr int kShots = 8;

// Each from 2.5 m before the face it is aimed at, half a metre up. The walls'
// rows meet no object at all.
const struct {
    const char* mission;
    const char* prop; // null: a wall
    HvVector3 from, direction;
    float distance;
} kShot[kShots] = {
    {"mission\\building.mis", "1_crate01<dyn>", {17, 50, 0.5f}, {1, 0, 0}, 2.5f}, // the first of the yard's pair
    {"mission\\building.mis", "0_crate03<dyn>", {2, 105.5f, 0.5f}, {0, 1, 0}, 2.0f},      // in room "0"
    {"mission\\building.mis", nullptr, {7.5f, 108.5f, 0.5f}, {1, 0, 0}, 2.5f},           // room "0"'s east wall
    {"mission\\compound_assault.mis", "1_crate01<dyn>", {17, 30, 0.5f}, {1, 0, 0}, 2.5f}, // the yard's stack
    {"mission\\compound_assault.mis", "1_crate04<dyn>", {55, 36, 0.5f}, {-1, 0, 0}, 2.5f},
    {"mission\\compound_assault.mis", "0_crate05<dyn>", {27, 47.5f, 0.5f}, {0, 1, 0}, 2.0f},
    {"mission\\compound_assault.mis", "3_crate07<dyn>", {66, 19, 0.5f}, {0, -1, 0}, 2.5f},
    {"mission\\compound_assault.mis", nullptr, {65.5f, 19, 0.5f}, {1, 0, 0}, 2.5f}, // the small building's wall
};

struct Struck {
    int32_t loaded = 0;
    int32_t prop[kShots] = {}, hit[kShots] = {}, hitTheProp[kShots] = {};
    float distance[kShots] = {};
};

Struck ShootFrom(const char* mission)
{
    Struck out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim) return out;
    UseFixedStepClock();
    LoadMissionWithOrganisation(mission);
    for (int32_t t = 0; t < 3; ++t) PlayFrame();
    HvSimScene* scene = HvSimScene::Get();
    out.loaded = sim->IsMapLoaded() && scene ? 1 : 0;
    if (!out.loaded) return out;
    for (int i = 0; i < kShots; ++i) {
        if (std::strcmp(kShot[i].mission, mission) != 0) continue;
        SimDynamic* prop =
            kShot[i].prop ? dynamic_cast<SimDynamic*>(sim->FindControllerByName(HvString(kShot[i].prop))) : nullptr;
        out.prop[i] = prop ? 1 : 0;
        HvSimRoom* room = scene->FindRoomAtPoint(kShot[i].from);
        HvRayHit hit;
        if (!room || !room->RayCast(HvRay(kShot[i].from, kShot[i].direction), &hit, FLT_MAX, nullptr, 0x2002, 1, 1))
            continue;
        out.hit[i] = 1;
        out.hitTheProp[i] = hit.object != nullptr && hit.object == prop ? 1 : 0;
        out.distance[i] = hit.distance;
    }
    return out;
}

} // namespace solidprops

TEST(SolidPropsGame, RoundsMeetTheSampleMapsCratesAsTheyMeetTheirWalls)
{
    using solidprops::kShot;
    solidprops::Struck training, compound;
    ASSERT_TRUE(RunInChild([] { return solidprops::ShootFrom("mission\\building.mis"); }, training));
    ASSERT_TRUE(RunInChild([] { return solidprops::ShootFrom("mission\\compound_assault.mis"); }, compound));
    ASSERT_EQ(training.loaded, 1);
    ASSERT_EQ(compound.loaded, 1);
    for (int i = 0; i < solidprops::kShots; ++i) {
        const solidprops::Struck& s = std::strcmp(kShot[i].mission, "mission\\building.mis") == 0 ? training : compound;
        SCOPED_TRACE(kShot[i].prop ? kShot[i].prop : "a wall");
        ASSERT_EQ(s.hit[i], 1) << "the ray meets something";
        EXPECT_NEAR(s.distance[i], kShot[i].distance, 1e-3f) << "at the face it is aimed at";
        if (kShot[i].prop) {
            EXPECT_EQ(s.prop[i], 1) << "the crate is a prop of the simulation";
            EXPECT_EQ(s.hitTheProp[i], 1) << "the crate stops the ray, not the wall or ground beyond";
        } else {
            EXPECT_EQ(s.hitTheProp[i], 0);
        }
    }
}

// The compound's path net and the soldiers' path search: every indestructible
// prop of the map is an obstacle on its level, no link of any level runs
// through one, and a search from before crate "1_crate04" to behind it (the
// straight way through it) walks round it in legs that each stay clear.
namespace solidpath {

constexpr int kMaxLegs = 16;

struct Net {
    int32_t loaded = 0, obstacles = 0, links = 0, linksThrough = 0;
    int32_t found = 0, legs = 0, legsThrough = 0, straightThrough = 0;
    float legAt[kMaxLegs][2] = {};
};

Net SearchRoundTheCrate()
{
    Net out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim) return out;
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\compound_assault.mis");
    for (int32_t t = 0; t < 3; ++t) PlayFrame();
    HvSimScene* scene = HvSimScene::Get();
    out.loaded = sim->IsMapLoaded() && scene ? 1 : 0;
    if (!out.loaded) return out;
    const HvSceneSettings defaults;
    const HvSceneSettings* settings = HvSceneSettings::Get();
    const float radius = (settings ? *settings : defaults).pathClearanceRadius;
    for (HvSimRoom* room : scene->rooms)
        for (HvSimLevel* level : room->levels) {
            out.obstacles += level->pathObstacles.Count();
            for (const HvPathPoint& p : level->pathPoints)
                for (const HvPathLink& link : p.links) {
                    ++out.links;
                    out.linksThrough +=
                        level->IsPathObstructed(p.position, level->pathPoints[link.index].position, radius) ? 1 : 0;
                }
        }
    const HvVector3 from(52, 33.5f, 0), to(52, 38.5f, 0);
    HvSimLevel* level = scene->FindLevelAtPoint(HvVector3(52, 33.5f, 0.5f));
    if (!level) return out;
    out.straightThrough = level->IsPathObstructed(from, to, radius) ? 1 : 0;
    AIPathSearch search;
    search.Reset();
    HvSimLevel* goalLevel = level;
    if (!search.Start(from, to, level, goalLevel)) return out;
    bool done = false;
    for (int32_t steps = 0; !done && steps < 100 && search.Step(50, done); ++steps) {
    }
    out.found = done ? 1 : 0;
    const LocationBehavior* previous = nullptr;
    for (int s = 0; s < 3; ++s)
        for (AIBehavior* b = search.GetStack(s) ? search.GetStack(s)->Head() : nullptr; b; b = b->next) {
            const auto* leg = static_cast<const LocationBehavior*>(b);
            if (out.legs < kMaxLegs) out.legAt[out.legs][0] = leg->target.x, out.legAt[out.legs][1] = leg->target.y;
            ++out.legs;
            if (previous) out.legsThrough += level->IsPathObstructed(previous->target, leg->target, 0.0f) ? 1 : 0;
            previous = leg;
        }
    search.Reset();
    return out;
}

} // namespace solidpath

TEST(SolidPropsGame, TheCompoundsPropsStandInThePathNetAndTheSearchWalksRoundThem)
{
    solidpath::Net n;
    ASSERT_TRUE(RunInChild([] { return solidpath::SearchRoundTheCrate(); }, n));
    ASSERT_EQ(n.loaded, 1);
    // Seven crates (the breakable one not), three low walls and the wreck.
    EXPECT_EQ(n.obstacles, 11);
    EXPECT_GT(n.links, 0);
    EXPECT_EQ(n.linksThrough, 0) << "no link runs through a prop";
    ASSERT_EQ(n.straightThrough, 1) << "the straight way crosses the crate";
    ASSERT_EQ(n.found, 1);
    EXPECT_GE(n.legs, 3) << "the walk turns off the straight way";
    EXPECT_EQ(n.legsThrough, 0) << "no leg crosses the crate";
    for (int k = 0; k < n.legs && k < solidpath::kMaxLegs; ++k)
        EXPECT_FALSE(n.legAt[k][0] > 51.5f && n.legAt[k][0] < 52.5f && n.legAt[k][1] > 35.5f && n.legAt[k][1] < 36.5f)
            << "leg " << k << " stands in the crate";
}
