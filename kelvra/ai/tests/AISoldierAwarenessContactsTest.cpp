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

} // namespace
