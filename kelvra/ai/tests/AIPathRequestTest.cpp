// The AI's search behind the simulation's path requests, on the sample map:
// the points of a finished route, stack by stack, and the stacks back in the
// pool; and the factory the AI manager installs.
#include <gtest/gtest.h>

#include <memory>

#include "AISampleMap.h"
#include "AITestSupport.h"
#include "CorvaneBuildPaths.h"
#include "MapFileTestSupport.h"
#include "ai/OrlAIMgr.h"
#include "ai/path/AIPathRequest.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// Runs one request through the ISimPathSearch interface from creation to destruction, checking the
// route it hands over and then the stack pool's balance.
TEST(AIPathRequest, AFinishedRouteGivesItsLocationsInOrderAndReturnsTheStacks)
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
    // Both counts must be above zero, since the goal index is Count() - 1 and would be -1 on an
    // empty level.
    ASSERT_GT(first->pathPoints.Count(), 0);
    ASSERT_GT(yard->pathPoints.Count(), 0);
    const HvVector3 start = first->pathPoints[0].position;
    const HvVector3 goal = yard->pathPoints[yard->pathPoints.Count() - 1].position;

    OrlAIMgr* ai = OrlAIMgr::GetInstance();
    ai->FreeStack(ai->AllocStack()); // the pools
    // Read after one stack has gone out and come back, so pool set-up on first use can't skew the
    // closing comparison.
    const int32_t freeStacks = ai->StackPool()->FreeCount();
    std::unique_ptr<ISimPathSearch> request(AIPathRequest::Create());
    ASSERT_TRUE(request->Start(start, goal, first));
    bool done = false;
    // The cap of 100 steps makes a search that never finishes fail at the next assertion instead
    // of hanging.
    for (int i = 0; i < 100 && !done; ++i) ASSERT_TRUE(request->Step(50, done));
    ASSERT_TRUE(done);
    OrlPath path;
    request->AppendPath(path);
    ASSERT_GE(path.Count(), 2);
    EXPECT_EQ((*path.begin()).position[0], start.x);
    EXPECT_EQ(path.LastNode()->value.position[0], goal.x);
    EXPECT_EQ(path.LastNode()->value.position[1], goal.y);
    // The request must be destroyed before the count, as it may hold its stacks until then.
    request.reset();
    EXPECT_EQ(ai->StackPool()->FreeCount(), freeStacks);
    HvSceneSettings::Destroy();
}

TEST(AIPathRequest, TheManagerInstallsTheFactoryWhileItLives)
{
    // Fetching the manager comes first, because the factory is expected only while one exists.
    OrlAIMgr* ai = OrlAIMgr::GetInstance();
    EXPECT_EQ(ISimPathSearch::Installed(), &AIPathRequest::Create);
    ai->Release();
    EXPECT_EQ(ISimPathSearch::Installed(), nullptr);
}

} // namespace
