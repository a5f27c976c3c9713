// The soldier's awareness reads its human's contacts from the simulation's
// awareness manager: a contact in direct sight is a level-5 threat.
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

TEST(AISoldierAwarenessContacts, ALevelFiveThreatIsATargetInDirectSight)
{
    AISoldierController soldier;
    aisoldiertest::FakeHuman human{1};
    soldier.human = &human;
    AISoldierAwareness awareness(&soldier);
    EXPECT_FALSE(awareness.IsThreatLevel5(2)); // no simulation at all

    // Only the mission start matters here: it makes the awareness manager.
    aitest::StartedSimulation started;
    OrlSimulationMgr* sim = started.sim;
    {
        SimHuman a(HvString("a")), b(HvString("b"));
        a.SetObjectId(1);
        b.SetObjectId(2);
        a.index = 0;
        b.index = 1;
        sim->RegisterController(&a);
        sim->RegisterController(&b);
        Listed listed{1.5707964f};
        listed.objects[1] = static_cast<OrlSimController*>(&a);
        listed.objects[2] = static_cast<OrlSimController*>(&b);
        AwarenessMgr* contacts = sim->GetAwareness();
        ASSERT_NE(contacts, nullptr);
        contacts->Update(); // the lists
        EXPECT_FALSE(awareness.IsThreatLevel5(2));
        contacts->NoticeContact(&a, &b); // sensed, not seen
        EXPECT_FALSE(awareness.IsThreatLevel5(2));
        contacts->RecordSighting(&a, &b, HvVector3(1, 2, 3), true, false, 1, AwarenessContact::kInSight);
        EXPECT_TRUE(awareness.IsThreatLevel5(2));
        EXPECT_FALSE(awareness.IsThreatLevel5(3));
        contacts->LoseContact(&a, &b);
        EXPECT_FALSE(awareness.IsThreatLevel5(2));
        sim->UnregisterController(&a);
        sim->UnregisterController(&b);
    }
}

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
