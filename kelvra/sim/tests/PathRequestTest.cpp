// The manager's path-search requests with the search as an interface: a
// scripted search that records what it was asked.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "SampleMapSim.h"
#include "CorvaneBuildPaths.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "framework/HvGameStateMgr.h"
#include "sim/ISimPathSearch.h"
#include "sim/OrlSimulationMgr.h"
#include "testing/MapWriter.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// One scripted step: usable, finished.
struct ScriptStep {
    bool ok;
    bool done;
};

struct FakeSearch;
struct Script {
    bool startOk = true;
    std::deque<std::deque<ScriptStep>> steps; // per search in creation order
    std::vector<FakeSearch*> made;
    std::vector<std::string> log;       // "step <n> <budget>", "start <n>", "path <n>", "delete <n>"
    std::vector<HvVector3> goals;
    int live = 0;
};
Script* g_script = nullptr;

struct FakeSearch : ISimPathSearch {
    int n;
    std::deque<ScriptStep> steps;
    explicit FakeSearch(int number) : n(number)
    {
        ++g_script->live;
        if (!g_script->steps.empty()) {
            steps = g_script->steps.front();
            g_script->steps.pop_front();
        }
    }
    ~FakeSearch() override
    {
        --g_script->live;
        g_script->log.push_back("delete " + std::to_string(n));
    }
    bool Start(const HvVector3&, const HvVector3& goal, HvSimLevel*) override
    {
        g_script->goals.push_back(goal);
        g_script->log.push_back("start " + std::to_string(n));
        return g_script->startOk;
    }
    bool Step(int32_t budget, bool& done) override
    {
        g_script->log.push_back("step " + std::to_string(n) + " " + std::to_string(budget));
        const ScriptStep s = steps.empty() ? ScriptStep{true, false} : steps.front();
        if (!steps.empty()) steps.pop_front();
        done = s.done;
        return s.ok;
    }
    void AppendPath(OrlPath& out) override
    {
        g_script->log.push_back("path " + std::to_string(n));
        OrlPathPoint p;
        p.position[0] = float(n);
        out.PushBack(p);
    }
};

ISimPathSearch* MakeFake()
{
    auto* s = new FakeSearch(int(g_script->made.size()));
    g_script->made.push_back(s);
    return s;
}

class PathRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_script = &script;
        env.ownsObjects = false;
        ASSERT_NO_FATAL_FAILURE(StartSimulation(states, sim));
        OrlMAPLoader loader;
        const std::string map = MapFile();
        ASSERT_TRUE(loader.Load(map.c_str()));
        ASSERT_TRUE(loader.LoadRoomData());
        ISimPathSearch::Install(&MakeFake);
    }
    void TearDown() override
    {
        ISimPathSearch::Install(nullptr);
        sim->Release();
        states->Release();
        EXPECT_EQ(script.live, 0);
        g_script = nullptr;
    }
    virtual std::string MapFile() { return std::string(CORVANE_SAMPLE_DATA_DIR) + "/maps/training.map"; }
    // Two plain searches of one owner, each with its script.
    void TwoSearches(std::deque<ScriptStep> first, std::deque<ScriptStep> second, int32_t owner = 4)
    {
        script.steps = {first, second};
        EXPECT_FALSE(sim->RequestPath(0, start, goal, path, owner));
        EXPECT_FALSE(sim->RequestPath(0, start, goal, path, owner));
        script.log.clear();
    }

    LogCapture capture;
    SimTestEnv env;
    mapfiletest::LoaderRig rig;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    Script script;
    OrlPath path;
    const HvVector3 start{20, 20, 0};
    const HvVector3 goal{30, 20, 0};
};

TEST_F(PathRequestTest, ARequestThatCannotStartAnswersTheGoalAlone)
{
    script.startOk = false;
    EXPECT_TRUE(sim->RequestPath(0, start, goal, path, 7));
    ASSERT_EQ(path.Count(), 1);
    EXPECT_EQ((*path.begin()).position[0], 30.0f);
    EXPECT_EQ(sim->GetValue32(), -1);
    EXPECT_EQ(sim->GetPathSearchCount(), 0);
    // A goal on no floor, with toFloors: no candidate at all.
    EXPECT_TRUE(sim->RequestPath(1, start, HvVector3(-900, -900, 0), path, 7));
    EXPECT_EQ(path.Count(), 2);
    EXPECT_EQ(script.made.size(), 1u);
    // Nothing pending: 0, not 2.
    EXPECT_EQ(sim->ProcessPathRequests(path, 60), 0u);
}

TEST_F(PathRequestTest, TheFirstSearchToFinishInVisitingOrderGivesThePath)
{
    TwoSearches({{true, false}, {true, true}}, {{true, true}});
    EXPECT_EQ(sim->GetValue32(), 4);
    // The first is not done, the second is: the second wins.
    EXPECT_EQ(sim->ProcessPathRequests(path, 60), 1u);
    ASSERT_EQ(path.Count(), 1);
    EXPECT_EQ((*path.begin()).position[0], 1.0f);
    EXPECT_EQ(sim->GetValue32(), -1);
    EXPECT_EQ(sim->GetPathSearchCount(), 0);
    // The call's budget is shared: 30 each.
    const std::vector<std::string> expected = {"step 0 30", "step 1 30", "path 1", "delete 0", "delete 1"};
    EXPECT_EQ(script.log, expected);
}

TEST_F(PathRequestTest, BothFinishingInOneCallTheFirstWins)
{
    TwoSearches({{true, true}}, {{true, true}});
    EXPECT_EQ(sim->ProcessPathRequests(path, 60), 1u);
    const std::vector<std::string> expected = {"step 0 30", "path 0", "delete 0", "delete 1"};
    EXPECT_EQ(script.log, expected);
}

TEST_F(PathRequestTest, AFailureRestartsTheVisitAndAllFailingAnswersTwo)
{
    script.steps = {{{true, false}, {true, false}}, {{false, false}}, {{true, false}, {false, false}, {false, false}}};
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(sim->RequestPath(0, start, goal, path, 4));
    script.log.clear();
    // Budget 90: 30 a step, three steps in all.
    EXPECT_EQ(sim->ProcessPathRequests(path, 90), 0u);
    std::vector<std::string> expected = {"step 0 30", "step 1 30", "delete 1", "step 0 30"};
    EXPECT_EQ(script.log, expected);
    EXPECT_EQ(sim->GetPathSearchCount(), 2);
    script.log.clear();
    // Now 45 a step: search 0 keeps going, search 2 fails, 0 again...
    EXPECT_EQ(sim->ProcessPathRequests(path, 90), 0u);
    expected = {"step 0 45", "step 2 45"};
    EXPECT_EQ(script.log, expected);
    script.steps.clear();
    sim->CancelPathRequests();
    EXPECT_EQ(sim->GetValue32(), -1);
    EXPECT_EQ(sim->GetPathSearchCount(), 0);

    // Every search failing: 2, the list empty, the owner kept.
    TwoSearches({{false, false}}, {{false, false}}, 8);
    EXPECT_EQ(sim->ProcessPathRequests(path, 60), 2u);
    EXPECT_EQ(sim->GetPathSearchCount(), 0);
    EXPECT_EQ(sim->GetValue32(), 8);
    EXPECT_EQ(path.Count(), 0);
}

TEST_F(PathRequestTest, AnotherOwnersRequestDropsThePendingSearches)
{
    TwoSearches({}, {}, 4);
    EXPECT_EQ(sim->GetPathSearchCount(), 2);
    EXPECT_FALSE(sim->RequestPath(0, start, goal, path, 5));
    EXPECT_EQ(sim->GetPathSearchCount(), 1);
    EXPECT_EQ(sim->GetValue32(), 5);
    const std::vector<std::string> expected = {"delete 0", "delete 1", "start 2"};
    EXPECT_EQ(script.log, expected);
    // The same owner again joins its own searches.
    EXPECT_FALSE(sim->RequestPath(0, start, goal, path, 5));
    EXPECT_EQ(sim->GetPathSearchCount(), 2);
}

// The shutdown of a mission drops the searches and leaves no owner: an
// owner id of 0 would make requester 0 wait for searches that are gone.
TEST_F(PathRequestTest, AMissionRestartDropsThePendingSearchesAndTheOwner)
{
    TwoSearches({}, {}, 0);
    EXPECT_EQ(sim->GetValue32(), 0);
    sim->InitMission(false);
    EXPECT_EQ(sim->GetPathSearchCount(), 0);
    EXPECT_EQ(sim->GetValue32(), -1);
    EXPECT_EQ(script.live, 0);
}

TEST_F(PathRequestTest, ToFloorsOnTheSampleYardFindsThePlatform)
{
    EXPECT_FALSE(sim->RequestPath(1, start, HvVector3(80, 10, 10), path, 3));
    ASSERT_EQ(script.goals.size(), 1u);
    EXPECT_EQ(script.goals[0], HvVector3(80, 10, 3));
}

// A room with two floors over each other, 0 and 4 m up.
class StackedFloorsTest : public PathRequestTest {
protected:
    std::string MapFile() override
    {
        mapwriter::Map map;
        mapwriter::Room room;
        room.name = "0";
        room.floorFlags = 0x10; // tagged floors: the upper one is a floor too, not a ceiling
        for (float z : {0.0f, 4.0f}) {
            room.floors.push_back({{0, 0, z}, {10, 0, z}, {10, 10, z}});
            room.floors.push_back({{0, 0, z}, {10, 10, z}, {0, 10, z}});
        }
        room.levels.push_back({"lower", {-0.5f, -0.5f, -0.5f}, {10.5f, 10.5f, 3.0f}, {}});
        room.levels.push_back({"upper", {-0.5f, -0.5f, 3.5f}, {10.5f, 10.5f, 7.0f}, {}});
        map.rooms.push_back(room);
        return rig.Write("stacked.map", mapwriter::WriteMap(map));
    }
};

// One search per floor, lower level first; the first to finish wins even
// when both do.
TEST_F(StackedFloorsTest, AGoalAboveTwoStackedFloorsStartsTwoSearches)
{
    script.steps = {{{true, true}}, {{true, true}}};
    EXPECT_FALSE(sim->RequestPath(1, HvVector3(2, 2, 0), HvVector3(5, 5, 6), path, 3));
    ASSERT_EQ(script.goals.size(), 2u);
    EXPECT_EQ(script.goals[0], HvVector3(5, 5, 0));
    EXPECT_EQ(script.goals[1], HvVector3(5, 5, 4));
    EXPECT_EQ(sim->ProcessPathRequests(path, 60), 1u);
    ASSERT_EQ(path.Count(), 1);
    EXPECT_EQ((*path.begin()).position[0], 0.0f); // search 0's mark
}

} // namespace
