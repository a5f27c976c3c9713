// The soldier's link into the simulation (the awareness contacts themselves
// come through the game's source: the game's tests).
#include <gtest/gtest.h>

#include <map>

#include "../../sim/tests/SimTestEnv.h"
#include "AIListedObjects.h"
#include "AISoldierTestSupport.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "framework/HvGameStateMgr.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/SimHuman.h"
#include "data/ActorFile.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"

namespace {

using Listed = aitest::ListedObjects;

// The soldier link answers the fighting behaviours from the soldier itself:
// its actor's weapon skill, its manned gun, its aim's spread and its bones.
TEST(AISoldierSimLinkTest, FightingAnswersComeFromTheSoldier)
{
    SimTestEnv env;
    env.ownsObjects = false;
    SimHuman a(HvString("a")), gun(HvString("gun"));
    a.SetObjectId(1);
    Listed listed;
    listed.objects[1] = static_cast<OrlSimController*>(&a);
    IAISoldierHuman* link = AISoldierDefaultLinks().findHuman(1);
    ASSERT_NE(link, nullptr);

    // Nothing loaded: skill 1, no gun, a settled aim, no bones.
    EXPECT_EQ(link->GetWeaponSkill(), 1);
    EXPECT_FALSE(link->IsManningGun());
    EXPECT_FLOAT_EQ(link->GetAimSpreadRatio(), 0.0f);
    HvVector3 bone;
    EXPECT_FALSE(link->GetBonePosition(7, bone));

    ActorFile actor;
    actor.weapon = 6;
    a.actorRecord = &actor;
    a.mannedGun = static_cast<OrlSimController*>(&gun);
    a.movementBody.Init(1);
    a.movementBody.state->currentSpread = 750.0f;
    EXPECT_EQ(link->GetWeaponSkill(), 6);
    EXPECT_TRUE(link->IsManningGun());
    EXPECT_FLOAT_EQ(link->GetAimSpreadRatio(), 0.5f);
    for (int32_t b : {0, -1, 22, 7}) EXPECT_FALSE(link->GetBonePosition(b, bone)) << b;
    a.mannedGun = nullptr;
    a.actorRecord = nullptr;
}

// Motions go to the human's own one-shot and held requests; its level and
// room, and a vehicle seat, are the human's.
TEST(AISoldierSimLinkTest, MotionRequestsLevelAndSeatAreTheHumans)
{
    SimTestEnv env;
    env.ownsObjects = false;
    SimHuman a(HvString("a"));
    a.SetObjectId(1);
    Listed listed;
    listed.objects[1] = static_cast<OrlSimController*>(&a);
    IAISoldierHuman* link = AISoldierDefaultLinks().findHuman(1);
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->HasMotionRequest());
    link->RequestMotion(153, false);
    EXPECT_EQ(a.requestedMotion, 153u);
    EXPECT_TRUE(link->HasMotionRequest());
    link->RequestMotion(431, true);
    EXPECT_EQ(a.requestedMotionB, 431u);
    link->RequestMotion(618, false); // outside the table: no request
    EXPECT_EQ(a.requestedMotion, 0u);
    link->ClearMotionRequests();
    EXPECT_EQ(a.requestedMotionB, 0u);
    EXPECT_FALSE(link->HasMotionRequest());

    EXPECT_EQ(link->GetLevel(), nullptr);
    EXPECT_EQ(link->GetRoom(), nullptr);
    HvSimRoom room;
    HvSimLevel level;
    level.room = &room;
    a.level = &level;
    EXPECT_EQ(link->GetLevel(), &level);
    EXPECT_EQ(link->GetRoom(), &room);
    a.level = nullptr;

    EXPECT_FALSE(link->IsInVehicle());
    EXPECT_EQ(link->GetVehicleId(), -1);
    a.vehicleId = 7;
    EXPECT_TRUE(link->IsInVehicle());
    EXPECT_EQ(link->GetVehicleId(), 7);
    a.vehicleId = -1;
}

} // namespace
