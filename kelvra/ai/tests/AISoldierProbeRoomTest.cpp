// The probe's plan on a small written room: a 60 x 20 floor with thirteen
// round cover spots in a row along the way (x 4 to 52, y 10), so that the
// cover legs, their summed lengths and the cap on their number show.
#include <gtest/gtest.h>

#include "MapFileTestSupport.h"
#include "ai/behaviours/AIBehaviors.h"
#include "foundation/HvRandom.h"
#include "testing/MapWriter.h"
#include "world/HvCoverPoint.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "AISoldierTestSupport.h"

namespace {

// Writes a room as a map file, loads it through the real loader and adds the cover spots by hand,
// so the probe plans against a genuine level instead of a fake one. The fixture places one soldier
// at the near end of the row, and a helper turns the route that BuildRoute leaves in the sub-stack
// into a list of numbers. The tests then vary the target and the probe distance. The scene
// settings are created before the loader's objects and destroyed after them.
struct Settings {
    Settings() { HvSceneSettings::Create(); }
    ~Settings() { HvSceneSettings::Destroy(); }
};

class Row {
public:
    Row()
    {
        // Two triangles make up the floor, and one small box stands in the far corner, well off
        // the line y 10 that the soldier and the spots share.
        mapwriter::Map map;
        mapwriter::Room r;
        r.name = "0";
        r.floors.push_back({{0, 0, 0}, {60, 0, 0}, {60, 20, 0}});
        r.floors.push_back({{0, 0, 0}, {60, 20, 0}, {0, 20, 0}});
        mapwriter::AddBox(r, {59.0f, 19.0f, 0.0f}, {59.5f, 19.5f, 2.5f});
        r.levels.push_back({"level0", {-0.5f, -0.5f, -0.5f}, {60.5f, 20.5f, 3.0f}, {}});
        map.rooms.push_back(r);
        const std::string path = rig.Write("row.map", mapwriter::WriteMap(map));
        ok = loader.Load(path.c_str()) && loader.LoadRoomData();
        HvSimScene* scene = HvSimScene::Get();
        // Leaves level null when loading fails or no scene exists. A constructor cannot use the
        // fatal assertions, so SetUp checks both ok and level before any test touches them.
        if (!ok || !scene) return;
        level = scene->FindRoomByName(HvString("0"))->GetLevel(0);
        if (!level) return;
        for (int i = 1; i <= 13; ++i) {
            level->AddCoverPoint(HvVector3(4.0f * float(i), 10.0f, 0.0f), HvVector2(1, 0), HvVector2(0, 1), 0, 0);
            // The spot just added is the last in the array, so its reach is set through Count() -
            // 1.
            level->coverPoints[level->coverPoints.Count() - 1].reach = 0.5f;
        }
    }

    Settings settings;
    mapfiletest::LoaderRig rig;
    OrlMAPLoader loader;
    bool ok = false;
    HvSimLevel* level = nullptr;
};

class ProbeRoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(row.ok);
        ASSERT_NE(row.level, nullptr);
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        HvClock::GetInstance()->gameTime = 100.0f;
        g_HvRandom.Seed(2);
        world.Add(&soldier, &human);
        human.level = row.level;
        human.position = HvVector3(1.0f, 10.0f, 0.0f);
        soldier.team = &team;
        soldier.AttachHuman();
        soldier.UpdatePositionCache();
        // Set after UpdatePositionCache, so the controller ends up on the loaded level whatever
        // that call left in the field.
        soldier.level = row.level;
    }
    void TearDown() override
    {
        // The spot is given back while the level that owns it is still alive. The clock is shared
        // by the whole program, so it goes back to zero for the next test.
        soldier.ReleaseSpot();
        HvClock::GetInstance()->gameTime = 0.0f;
    }
    // The x of each leg's cover position, then -1 for the final walk.
    std::vector<float> Plan(const HvVector3& target, float distance)
    {
        ProbeBehavior b;
        b.target = target;
        b.probeDistance = distance;
        b.BuildRoute(&soldier);
        std::vector<float> out;
        // GetAt returns null past the last leg, which ends the loop. Index 0 is the leg walked
        // first, so the list reads in walking order.
        for (int32_t i = 0; AIBehavior* leg = b.subStack->GetAt(i); ++i) {
            if (leg->typeIndex == RunForCoverBehavior::kTypeIndex) {
                const auto* run = static_cast<const RunForCoverBehavior*>(leg);
                EXPECT_TRUE(run->coverFound);
                EXPECT_EQ(run->threatPoint.x, target.x);
                out.push_back(run->coverPosition.x);
            } else {
                EXPECT_EQ(leg->typeIndex, LocationBehavior::kTypeIndex);
                out.push_back(-1.0f);
            }
        }
        return out;
    }

    Row row;
    aisoldiertest::World world;
    aisoldiertest::FakeHuman human{71};
    aisoldiertest::FakeTeam team;
    AISoldierController soldier;
};

TEST_F(ProbeRoomTest, LegsStopOnceTheirLengthsReachTheProbeDistance)
{
    // From x 1: the spot at 4 is too near, then 8, 12 and 16 (7 + 4 + 4 = 15).
    const std::vector<float> plan = Plan(HvVector3(58.0f, 10.0f, 0.0f), 15.0f);
    // Three cover legs and the final walk. The spot at 20 is left out because the sum has already
    // reached 15 at the spot at 16.
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(plan.back(), -1.0f);
    // Each leg stands just behind its spot, away from the target.
    const float spots[] = {8.0f, 12.0f, 16.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_LT(plan[i], spots[i]) << i;
        EXPECT_GT(plan[i], spots[i] - 1.5f) << i;
    }
}

TEST_F(ProbeRoomTest, AtMostElevenLegs)
{
    // The last spot is 51 units from the start, so the summed length can never reach 1000 and the
    // cap on the number of legs has to stop the plan: eleven legs plus the final walk.
    const std::vector<float> plan = Plan(HvVector3(58.0f, 10.0f, 0.0f), 1000.0f);
    ASSERT_EQ(plan.size(), 12u);
    EXPECT_EQ(plan.back(), -1.0f);
}

TEST_F(ProbeRoomTest, ATargetWithinSevenPointThreeFiveUnitsGetsNoLegs)
{
    // 7.3 from the eye (1, 10, 1.6), the spot at 4 lying between.
    const std::vector<float> plan = Plan(HvVector3(1.0f + 7.3f, 10.0f, 1.6f), 15.0f);
    EXPECT_EQ(plan, (std::vector<float>{-1.0f}));
    // The target is now 15.5 units from the eye, far enough for at least one cover leg before the
    // final walk.
    const std::vector<float> further = Plan(HvVector3(1.0f + 7.5f + 8.0f, 10.0f, 1.6f), 15.0f);
    EXPECT_GT(further.size(), 1u);
}

} // namespace
