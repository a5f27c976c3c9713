// The sample patrol mission's script in the running game: the game's own
// script manager, router, rules and state managers, with the mission read by
// the game's data-file finder. The simulation is not built, so the script's
// world is the script tests' mission world over the mission file's zones and
// plans, in place of the game's own world for the length of the test.
// What the simulation tells the script of a placed explosive and a used
// object goes through the game's installed combat services (the ones the
// simulation's place and use handlers call) to the same script manager.
#include <gtest/gtest.h>

#include <algorithm>

#include "GameTestEnvironment.h"
#include "SampleMissionWorld.h"
#include "data/MissionFile.h"
#include "foundation/HvFileData.h"
#include "framework/HvClock.h"
#include "framework/HvGameStateMgr.h"
#include "screens/OrlScreenServices.h"
#include "script/OrlScriptMgr.h"
#include "sim/ISimCombatServices.h"
#include "testsupport/ScriptAssembler.h"

namespace {

TEST(MissionScriptRun, PatrolRunsFromItsStartToItsEndInTheGame)
{
    TheGame();
    MessageRecorder rec;
    rec.Listen({478, 505, 435, 438, 457, 454, 212});
    EnterState(0x06011A00);
    OrlScriptMgr* script = OrlScriptMgr::Existing();
    ASSERT_NE(script, nullptr);
    MissionFile mission;
    ASSERT_TRUE(mission.LoadFromFile(HvFileData::Get()->Open(HvString("patrol.mis"))));
    CommandWorld world;
    BuildSampleMissionWorld(world, mission);
    for (int t = 0; t < 2; ++t) world.Team(1, 0, t);
    world.Team(2, 0, 0);
    IOrlScriptWorld* gameWorld = IOrlScriptWorld::Existing();
    IOrlScriptWorld::Publish(&world);
    script->Reset();
    ASSERT_TRUE(script->LoadCompiledScript(mission.GetScriptBlock().scriptCompiled.CStr()));
    script->Start();
    FlushMessages();
    EXPECT_EQ(world.GetCompanyCount(), 3) << "the opposing force and the spawned company";
    EXPECT_EQ(world.Team(2, 0, 0).stack.size(), 2u) << "the perimeter plan";

    HvClock* clock = HvClock::Existing();
    ASSERT_NE(clock, nullptr);
    const float frame = clock->frameTime;
    clock->frameTime = 0.5f;
    for (int i = 0; i < 12; ++i) {
        script->Update();
        FlushMessages();
    }
    world.objects[60].doorOpen = true;
    script->OnDoorOpened(60);
    script->Update();
    script->OnTimeLimitReached();
    for (int i = 0; i < 8; ++i) {
        script->Update();
        FlushMessages();
    }
    clock->frameTime = frame;
    const std::vector<uint16_t> ids = rec.Ids();
    rec.Stop();
    for (uint16_t id : {435, 478, 505, 457, 438, 454, 212})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "message " << id;
    EXPECT_EQ(HvGameStateMgr::Level3(HvGameStateMgr::Existing()->GetCurrentState()), 7) << "the mission ended";
    script->Reset();
    IOrlScriptWorld::Publish(gameWorld);
    // Back to the front end as a person leaves the debriefing: the ended
    // mission's AFTER_ACTION page would stay over the main menu of the game
    // the later cases share.
    EnterState(0x03010000);
    OrlScreenServices::Get().ReturnToMainMenu();
    FlushMessages();
}

int32_t Flag(const OrlScriptMgr& script, int32_t id)
{
    const auto it = script.intVariables.find(id);
    return it == script.intVariables.end() ? 0 : it->second;
}

// The game's own script manager over the script tests' world with a lever
// and a zone.
TEST(ScriptNotices, AnExplosivePlacedInAZoneAndAUsedLeverFireTheirBlocks)
{
    TheGame();
    EnterState(0x06011A00);
    OrlScriptMgr* script = OrlScriptMgr::Existing();
    ISimCombatServices* services = ISimCombatServices::Installed();
    ASSERT_NE(script, nullptr);
    ASSERT_NE(services, nullptr);
    CommandWorld world;
    world.AddObject(9, "lever", 0, 0, 0, IOrlScriptWorld::kManipulatable);
    world.AddObject(10, "crank", 0, 0, 0, IOrlScriptWorld::kManipulatable);
    world.AddSphere(300, 10.0f, 0.0f, 0.0f, 2.0f);
    IOrlScriptWorld* gameWorld = IOrlScriptWorld::Existing();
    IOrlScriptWorld::Publish(&world);
    script->Reset();
    ASSERT_TRUE(script->LoadCompiledScript(scriptasm::Assemble(R"(
        string 1 "lever"
        block 15 300 0       # a charge in the zone
          push 1
          cmd 4
        end
        block 40 1           # the lever pulled
          push 2
          cmd 4
        end
    )").c_str()));
    script->Start();
    FlushMessages();

    services->OnExplosivePlaced(HvVector3(13.0f, 0.0f, 0.0f)); // outside the zone
    services->OnObjectUsed(10);                                // another object
    script->Update();
    EXPECT_EQ(Flag(*script, 1), 0);
    EXPECT_EQ(Flag(*script, 2), 0);

    services->OnExplosivePlaced(HvVector3(11.0f, 0.5f, 0.0f));
    script->Update();
    EXPECT_EQ(Flag(*script, 1), 1) << "the charge inside the zone fires its block";
    EXPECT_EQ(Flag(*script, 2), 0);
    services->OnObjectUsed(9);
    script->Update();
    EXPECT_EQ(Flag(*script, 2), 1) << "using the lever fires its block";

    script->Reset();
    IOrlScriptWorld::Publish(gameWorld);
    EnterState(0x03010000);
    FlushMessages();
}

} // namespace
