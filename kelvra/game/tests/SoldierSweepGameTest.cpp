// The soldiers' sweep in the running game: the AI's link to a soldier moves a
// body through the map's rooms and answers what stopped it with that one's
// radius (a teammate standing in the way, one of the yard's crates), and a
// walking soldier on open ground whose way is blocked by a standing teammate
// turns off it to pass him, while one with an open way, or one indoors,
// keeps his heading. Run in a child
// process, as the other game tests are.
#include <gtest/gtest.h>

#include <cmath>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "ai/OrlAIMgr.h"
#include "ai/controllers/AISoldierController.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SimHumanState.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimController.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace soldiersweep {

// A fire team on the training map, all facing one way. On the yard the
// second stands a metre and a half ahead of the first, the third has the
// open yard before him; in the building's room "0" the fifth stands as far
// ahead of the fourth.
constexpr const char* kActors =
    R"(						<Actor VaskId="204" Name="Walker" File="rifleman.atr" Kit="rifleman.kit" Pos="30.00;0.00;40.00;" Facing="0"/>
						<Actor VaskId="205" Name="Blocker" File="rifleman.atr" Kit="rifleman.kit" Pos="31.50;0.00;40.00;" Facing="0"/>
						<Actor VaskId="206" Name="Free" File="rifleman.atr" Kit="rifleman.kit" Pos="30.00;0.00;46.00;" Facing="0"/>
						<Actor VaskId="207" Name="Inside" File="rifleman.atr" Kit="rifleman.kit" Pos="3.00;0.00;105.00;" Facing="0"/>
						<Actor VaskId="208" Name="Inside Blocker" File="rifleman.atr" Kit="rifleman.kit" Pos="4.50;0.00;105.00;" Facing="0"/>
)";

constexpr int kSoldiers = 5; // walker, blocker, free, inside, inside blocker

// The walker's link swept through the map from fixed points at crate height,
// with his body's radius: the first of the yard's crate pair 2.5 m ahead, the
// same place the other way, the yard's east wall 3 m ahead, and a metre short
// of it (the body's edge stops 0.6 m before the wall).
constexpr int kSweeps = 4;
const struct {
    const char* prop; // what stops the body; null: a wall or nothing
    HvVector3 from, to;
    bool hit;
} kSweep[kSweeps] = {
    {"1_crate01<dyn>", {17, 50, 0.5f}, {21, 50, 0.5f}, true},
    {nullptr, {17, 50, 0.5f}, {13, 50, 0.5f}, false},
    {nullptr, {97.0f, 50.0f, 0.5f}, {101.0f, 50.0f, 0.5f}, true},
    {nullptr, {97.0f, 50.0f, 0.5f}, {99.0f, 50.0f, 0.5f}, false},
};

struct Outcome {
    int32_t loaded = 0, found = 0;
    HvVector3 position[kSoldiers], body[kSoldiers];
    float blockerRadius = 0.0f;
    // The link's sweep from the walker's eye: at the blocker, along the open
    // yard, and at half height past the blocker's side (no one there).
    int32_t hitBlocker = -1, hitOpen = -1, hitInsideBlocker = -1;
    int32_t walkerOutdoor = -1, insideIndoor = -1; // on a level of that kind
    float blockerHitRadius = -1.0f;
    // The walker's, the free soldier's and the inside one's walk toward a
    // goal 10 m ahead: whether a detour started, the obstacle radius it
    // keeps, and how far (radians, about the up axis) the wanted heading
    // turned from the way.
    int32_t detour[3] = {-1, -1, -1};
    float detourRadius[3] = {-1.0f, -1.0f, -1.0f};
    float turned[3] = {0.0f, 0.0f, 0.0f};
    int32_t hit[kSweeps] = {}, prop[kSweeps] = {};
    float hitRadius[kSweeps] = {}, propRadius[kSweeps] = {};
};

OrlSimController* Named(OrlSimulationMgr& sim, const char* name)
{
    return sim.FindControllerByName(HvString(name));
}

float Yaw(const HvVector3& v) { return std::atan2(v.y, v.x); }

Outcome Run()
{
    Outcome out;
    TheGame();
    WriteYardMission("sweep_team.mis", kActors);
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim) return out;
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\sweep_team.mis");
    PlayFrame();
    out.loaded = sim->IsMapLoaded() && HvSimScene::Get() ? 1 : 0;
    OrlSimController* soldier[kSoldiers] = {Named(*sim, "Walker"), Named(*sim, "Blocker"), Named(*sim, "Free"),
                                            Named(*sim, "Inside"), Named(*sim, "Inside Blocker")};
    OrlAIMgr* ai = OrlAIMgr::Existing();
    if (!out.loaded || !ai) return out;
    AISoldierController* controller[kSoldiers] = {};
    for (int i = 0; i < kSoldiers; ++i) {
        if (!soldier[i]) return out;
        controller[i] = ai->GetSoldierController(soldier[i]->GetObjectId());
        if (!controller[i] || !controller[i]->human) return out;
        out.position[i] = *soldier[i]->GetWorldPosition();
        const SimHumanState* state = controller[i]->human->GetState();
        out.body[i] = state ? state->bodyDirection : HvVector3();
    }
    out.found = 1;
    out.walkerOutdoor = controller[0]->level && controller[0]->level->IsOutdoor() ? 1 : 0;
    out.insideIndoor = controller[3]->level && !controller[3]->level->IsOutdoor() ? 1 : 0;
    out.blockerRadius = soldier[1]->collisionRadius;

    IAISoldierHuman* walker = controller[0]->human;
    const HvVector3 eye = controller[0]->eyePosition;
    HvVector3 toBlocker = out.position[1] - out.position[0];
    toBlocker.z = 0.0f;
    float radius = 0.0f;
    out.hitBlocker = walker->Sweep(eye, eye + toBlocker * 2.0f, walker->GetRadius(), radius) ? 1 : 0;
    out.blockerHitRadius = radius;
    const HvVector3 away(-toBlocker.x, -toBlocker.y, 0.0f);
    out.hitOpen = walker->Sweep(eye, eye + away * 2.0f, walker->GetRadius(), radius) ? 1 : 0;

    for (int i = 0; i < kSweeps; ++i) {
        OrlSimController* prop = kSweep[i].prop ? Named(*sim, kSweep[i].prop) : nullptr;
        out.prop[i] = prop ? 1 : 0;
        out.propRadius[i] = prop ? prop->WorldRadius() : 0.0f;
        out.hitRadius[i] = -1.0f;
        out.hit[i] = walker->Sweep(kSweep[i].from, kSweep[i].to, walker->GetRadius(), out.hitRadius[i]) ? 1 : 0;
    }

    {
        IAISoldierHuman* inside = controller[3]->human;
        const HvVector3 from = controller[3]->eyePosition;
        const HvVector3 to(out.position[4].x, out.position[4].y, from.z);
        out.hitInsideBlocker = inside->Sweep(from, to, inside->GetRadius(), radius) ? 1 : 0;
    }

    const int prober[3] = {0, 2, 3};
    for (int k = 0; k < 3; ++k) {
        AISoldierController* c = controller[prober[k]];
        const HvVector3 way(out.body[prober[k]].x, out.body[prober[k]].y, 0.0f);
        c->detourActive = false;
        c->detourTime = 0.0f;
        c->wantedFacing = way;
        c->MoveTo(c->eyePosition + way * 10.0f, false);
        out.detour[k] = c->detourActive ? 1 : 0;
        out.detourRadius[k] = c->detourTime;
        float d = Yaw(c->wantedFacing) - Yaw(way);
        if (d > 3.14159265f) d -= 6.28318531f;
        if (d < -3.14159265f) d += 6.28318531f;
        out.turned[k] = d;
    }
    return out;
}

} // namespace soldiersweep

// What the link's sweep meets, each with its radius: the teammate with his
// body's, the crate with its bounds', a wall with none.
TEST(SoldierSweepGame, TheSoldiersSweepMeetsTeammatesPropsAndWallsWithTheirRadius)
{
    soldiersweep::Outcome o;
    ASSERT_TRUE(RunInChild([] { return soldiersweep::Run(); }, o));
    ASSERT_EQ(o.loaded, 1);
    ASSERT_EQ(o.found, 1);
    ASSERT_GT(o.blockerRadius, 0.0f);
    EXPECT_EQ(o.hitBlocker, 1);
    EXPECT_FLOAT_EQ(o.blockerHitRadius, o.blockerRadius);
    EXPECT_EQ(o.hitOpen, 0);
    for (int i = 0; i < soldiersweep::kSweeps; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o.hit[i], soldiersweep::kSweep[i].hit ? 1 : 0);
        if (soldiersweep::kSweep[i].prop) {
            ASSERT_EQ(o.prop[i], 1);
            EXPECT_GT(o.propRadius[i], 0.5f);
            EXPECT_FLOAT_EQ(o.hitRadius[i], o.propRadius[i]);
        } else if (soldiersweep::kSweep[i].hit) {
            EXPECT_EQ(o.hitRadius[i], 0.0f);
        } else {
            EXPECT_EQ(o.hitRadius[i], -1.0f); // left as it was
        }
    }
}

TEST(SoldierSweepGame, ASoldierTurnsOffHisWayRoundATeammateStandingInItAndKeepsAnOpenOne)
{
    soldiersweep::Outcome o;
    ASSERT_TRUE(RunInChild([] { return soldiersweep::Run(); }, o));
    ASSERT_EQ(o.loaded, 1);
    ASSERT_EQ(o.found, 1);
    // As placed: the blocker straight ahead of the walker, all facing one way.
    ASSERT_EQ(o.walkerOutdoor, 1);
    ASSERT_EQ(o.insideIndoor, 1);
    const HvVector3 ahead = o.position[1] - o.position[0];
    ASSERT_GT(ahead.x * o.body[0].x + ahead.y * o.body[0].y, 1.4f);
    ASSERT_LT(std::fabs(ahead.x * o.body[0].y - ahead.y * o.body[0].x), 0.1f);
    ASSERT_GT(o.body[2].x * o.body[0].x + o.body[2].y * o.body[0].y, 0.99f);
    // The walker, his teammate 1.5 m ahead: a detour round him, turned away
    // by (2 - gap) x (pi/2) / 2, the gap being to what the probe met.
    EXPECT_EQ(o.detour[0], 1);
    EXPECT_FLOAT_EQ(o.detourRadius[0], o.blockerRadius);
    EXPECT_GT(std::fabs(o.turned[0]), 0.1f);
    // The free soldier: no detour, his heading as it was.
    EXPECT_EQ(o.detour[1], 0);
    EXPECT_FLOAT_EQ(o.turned[1], 0.0f);
    // Indoors a walk does not probe: the soldier keeps his way to the
    // teammate ahead and leaves him to the avoidance of touching soldiers.
    const HvVector3 inside = o.position[4] - o.position[3];
    ASSERT_GT(inside.x * o.body[3].x + inside.y * o.body[3].y, 1.4f);
    EXPECT_EQ(o.hitInsideBlocker, 1) << "his sweep meets the teammate";
    EXPECT_EQ(o.detour[2], 0);
    EXPECT_FLOAT_EQ(o.turned[2], 0.0f);
}
