// The path search on the sample map, with the world's own straight-path test:
// a route inside one room and routes from the first room to every other.
#include <gtest/gtest.h>

#include "AISampleMap.h"
#include "AITestSupport.h"
#include "MapFileTestSupport.h"
#include "ai/path/AIPathSearch.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "CorvaneBuildPaths.h"

using namespace aitest;
using namespace mapfiletest;

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;

struct Settings {
    Settings() { HvSceneSettings::Create(); }
    ~Settings() { HvSceneSettings::Destroy(); }
};

std::vector<LocationBehavior*> Legs(AIBehaviorStack* s)
{
    std::vector<LocationBehavior*> r;
    for (AIBehavior* b = s ? s->Head() : nullptr; b; b = b->next) r.push_back(static_cast<LocationBehavior*>(b));
    return r;
}

TEST(AIPathSearchSample, RoutesFromTheFirstRoom)
{
    Settings settings;
    LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = aitest::LoadTrainingMap(loader, kData);
    ASSERT_NE(scene, nullptr);

    HvSimLevel* first = aitest::FirstLevel(scene, "0");
    ASSERT_NE(first, nullptr);
    ASSERT_GT(first->pathPoints.Count(), 0);
    const HvVector3 start = first->pathPoints[0].position;
    int searched = 0;
    for (HvSimRoom* room : scene->rooms)
        for (HvSimLevel* level : room->levels) {
            if (level->pathPoints.Count() == 0) continue;
            SCOPED_TRACE(room->GetName().CStr());
            const HvVector3 goal = level->pathPoints[level->pathPoints.Count() - 1].position;
            AIPathSearch search;
            search.Reset();
            HvSimLevel* goalLevel = level;
            ASSERT_TRUE(search.Start(start, goal, first, goalLevel));
            bool done = false;
            int ticks = 0;
            while (!done && ticks < 1000 && search.Step(50, done)) ++ticks;
            ASSERT_TRUE(done);
            EXPECT_LE(ticks, 3);
            // The walk starts at the start and ends at the goal, each leg in
            // sight on its own level.
            std::vector<LocationBehavior*> all;
            for (int s = 0; s < 3; ++s)
                for (LocationBehavior* b : Legs(search.GetStack(s))) all.push_back(b);
            ASSERT_GE(all.size(), 2u);
            EXPECT_EQ(all.front()->target.x, start.x);
            EXPECT_EQ(all.back()->target.x, goal.x);
            EXPECT_EQ(all.back()->targetLevel, level);
            for (size_t k = 1; k < all.size(); ++k) {
                if (all[k]->targetLevel != all[k - 1]->targetLevel) continue;
                EXPECT_TRUE(AIPathSearch::WorldSight(all[k]->targetLevel, all[k - 1]->target, all[k]->target)) << k;
            }
            EXPECT_GT(search.GetPathLength(), 0.0f);
            search.Reset();
            ++searched;
        }
    EXPECT_GE(searched, 3);
    // Searches leave no records behind.
    for (const HvSimRoom* r : scene->rooms)
        for (const HvSimLevel* l : r->levels)
            for (const HvPathPoint& p : l->pathPoints) EXPECT_EQ(p.records.Count(), 0);
}

} // namespace
