// The AI manager's side of the world's obstacle maps: the tool view's path
// search on the sample map with its three routes, and no order, cancel or
// plan for an object that is no human.
#include <gtest/gtest.h>

#include "AISampleMap.h"
#include "CorvaneBuildPaths.h"
#include "MapFileTestSupport.h"
#include "ai/OrlAIMgr.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimController.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/IOrlAIMgr.h"

// Searches a path between two levels of the sample map through the AI manager, then hands the
// manager a crate, which it has to refuse. The scene settings are created before the map is loaded
// and destroyed last, after the manager has been released.
TEST(AIMapOrders, TheManagerAnswersTheObstacleMapsWhileItLives)
{
    HvSceneSettings::Create();
    mapfiletest::LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = aitest::LoadTrainingMap(loader);
    ASSERT_NE(scene, nullptr);
    HvSimLevel* first = aitest::FirstLevel(scene, "0");
    HvSimLevel* yard = aitest::FirstLevel(scene, "1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(yard, nullptr);
    ASSERT_GT(yard->pathPoints.Count(), 0);

    OrlAIMgr* ai = OrlAIMgr::GetInstance();
    ai->FreeStack(ai->AllocStack()); // the pools
    // Counted once the pool exists and before the search, so an equal count afterwards shows that
    // the search gave back each stack it took.
    const int32_t freeStacks = ai->StackPool()->FreeCount();
    OrlAIMgr* maps = ai;
    const HvVector3 start = first->pathPoints[0].position;
    const HvVector3 goal = yard->pathPoints[yard->pathPoints.Count() - 1].position;
    HvArray<HvVector3> routes[3];
    // This point lies in a route array before the call, as FindPath has to clear old contents and
    // not append to them.
    routes[1].Append(HvVector3(9, 9, 9)); // emptied first
    ASSERT_TRUE(maps->FindPath(start, first, goal, 100000, routes));
    EXPECT_GT(routes[0].Count() + routes[1].Count() + routes[2].Count(), 1);
    // The goal ends the third route if that has points, otherwise the first.
    const HvArray<HvVector3>& last = routes[2].Count() ? routes[2] : routes[0];
    ASSERT_GT(last.Count(), 0);
    EXPECT_EQ(last[last.Count() - 1].x, goal.x);
    EXPECT_EQ(ai->StackPool()->FreeCount(), freeStacks) << "the route stacks go back to the pool";
    EXPECT_FALSE(maps->FindPath(start, nullptr, goal, 100000, routes)) << "no start level";

    HvSimController crate(HvString("crate"));
    EXPECT_FALSE(maps->OrderMove(&crate, goal, yard));
    EXPECT_FALSE(maps->ClearOrders(&crate));
    HvArray<IOrlAIMgr::PlanWaypoint> plan{2};
    maps->CollectPlan(&crate, plan);
    EXPECT_EQ(plan.Count(), 0);

    ai->Release();
    HvSceneSettings::Destroy();
}
