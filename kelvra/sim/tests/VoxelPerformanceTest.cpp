// The voxel performance test on the sample map: the sizes tried, the fastest
// kept per room, the report's lines, the generator left where it was, and
// the report in the per-user state folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SampleMapSim.h"
#include "CorvaneBuildPaths.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "world/HvPartitionGroup.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// Runs the simulation manager's voxel performance test with an invented timer or with real
// timings, then checks the results per room, the report's lines and the cell sizes left behind.
// The cell sizes, the timer and the random generator are global: the fixture puts the sizes back
// and removes the timer, but leaves the generator as the last test had it. The invented timer
// learns which size is being tried by reading the same global sizes, so it needs no other link to
// the run. Tests that need rooms load the sample map themselves before they start the run.
std::vector<std::string> Lines(const std::string& path)
{
    // A file that cannot be opened gives an empty list, so the tests assert the line count before
    // they index into it.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Timings by the cell size in use: the fastest at the third size of each
// kind (2.0 + 2 x 0.5 indoors, 4.0 + 2 x 2.0 outdoors), slower either side.
std::vector<float> g_sizesTimed;
// The time is 1 plus the squared distance from the best size. Indoors 2.0 gives 2, 2.5 gives 1.25,
// 3.0 gives 1 and 3.5 gives 1.25 again; outdoors 4 gives 17, 6 gives 5 and 8 gives 1. The minimum
// is unique, so exactly one size can win.
float ThirdSizeFastest(HvSimRoom& room, int32_t)
{
    const float size = room.IsOutdoor() ? HvOutdoorCellSize() : HvIndoorCellSize();
    g_sizesTimed.push_back(size);
    const float best = room.IsOutdoor() ? 8.0f : 3.0f;
    return 1.0f + (size - best) * (size - best);
}

class VoxelPerformanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        ASSERT_NO_FATAL_FAILURE(StartSimulation(states, sim));
        // The empty file is written only for its path: cut at the last slash, it names the folder
        // the reports go to.
        const std::string keep = rig.Write("keep", "");
        folder = keep.substr(0, keep.rfind('/'));
        savedIndoor = HvIndoorCellSize();
        savedOutdoor = HvOutdoorCellSize();
        // The list is global and outlives the fixture, so entries of an earlier test would spoil
        // the count of timings.
        g_sizesTimed.clear();
    }
    void TearDown() override
    {
        // Without this the invented timer would also serve later tests, including the one that
        // wants real timings.
        OrlSimulationMgr::SetLineCheckTimer(nullptr);
        HvIndoorCellSize() = savedIndoor;
        HvOutdoorCellSize() = savedOutdoor;
        sim->Release();
        states->Release();
    }
    void LoadSample()
    {
        ASSERT_NO_FATAL_FAILURE(LoadSampleMap());
    }

    LogCapture capture;
    SimTestEnv env;
    mapfiletest::LoaderRig rig;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    std::string folder;
    float savedIndoor = 0.0f, savedOutdoor = 0.0f;
};

TEST_F(VoxelPerformanceTest, WithTheDefaultsTheThirdSizeWinsAndIsReported)
{
    LoadSample();
    OrlSimulationMgr::SetLineCheckTimer(&ThirdSizeFastest);
    const std::string report = folder + "/voxeltest.txt";
    ASSERT_TRUE(sim->RunVoxelPerformanceTest(HvString(report.c_str())));
    HvSimScene* scene = HvSimScene::Get();
    const int32_t rooms = scene->rooms.Count();
    ASSERT_GT(rooms, 1);
    // Ten sizes, three timings of each, every room.
    EXPECT_EQ(g_sizesTimed.size(), size_t(10 * 3 * rooms));
    const std::vector<std::string> lines = Lines(report);
    // Five header lines, the last of them blank, then one line per room in the order of the
    // scene's rooms.
    ASSERT_EQ(lines.size(), size_t(5 + rooms));
    EXPECT_EQ(lines[0], "Voxel Performance Test");
    EXPECT_EQ(lines[1], "# Increments: 10, # Line Checks: 1000");
    EXPECT_EQ(lines[2], "Starting indoor voxel size: 2, increment: 0.5");
    EXPECT_EQ(lines[3], "Starting outdoor voxel size: 4, increment: 2");
    EXPECT_EQ(lines[4], "");
    bool outdoorSeen = false, indoorSeen = false;
    for (int32_t r = 0; r < rooms; ++r) {
        HvSimRoom* room = scene->rooms[r];
        const bool outdoor = room->IsOutdoor();
        (outdoor ? outdoorSeen : indoorSeen) = true;
        EXPECT_EQ(sim->GetVoxelTestResults()[r].bestSize, outdoor ? 8.0f : 3.0f);
        EXPECT_EQ(lines[size_t(5 + r)], std::string("Room: ") + room->GetName().CStr() + ", best voxel size: " +
                                            (outdoor ? "8" : "3") + " meters, best time: 1 milliseconds.");
    }
    // Makes sure the loop met both kinds of room; otherwise one of the two expected sizes would
    // never have been compared.
    EXPECT_TRUE(outdoorSeen && indoorSeen);
    // The global sizes keep the last rebuilt room's of each kind.
    EXPECT_EQ(HvIndoorCellSize(), 3.0f);
    EXPECT_EQ(HvOutdoorCellSize(), 8.0f);
}

TEST_F(VoxelPerformanceTest, RealTimingsKeepOneOfTheSizesTriedAndTheGeneratorGoesOn)
{
    LoadSample();
    // Three sizes of each kind: 2, 3, 4 indoors and 4, 8, 12 outdoors. Real timings differ from
    // run to run, so the checks below accept any of the three.
    sim->SetVoxelTestParameters(2.0f, 1.0f, 4.0f, 4.0f, 3, 40, 0);
    g_HvRandom.Seed(1234);
    g_HvRandom.NextInt(); // somewhere in the sequence, not at a seed's start
    // A copy of the generator's state before the run. If the run leaves the generator where it
    // was, both give the same next numbers.
    HvRandom expected = g_HvRandom;
    const std::string report = folder + "/voxeltest.txt";
    ASSERT_TRUE(sim->RunVoxelPerformanceTest(HvString(report.c_str())));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g_HvRandom.NextInt(), expected.NextInt());
    HvSimScene* scene = HvSimScene::Get();
    for (int32_t r = 0; r < scene->rooms.Count(); ++r) {
        const float size = sim->GetVoxelTestResults()[r].bestSize;
        if (scene->rooms[r]->IsOutdoor()) EXPECT_TRUE(size == 4.0f || size == 8.0f || size == 12.0f) << size;
        else EXPECT_TRUE(size == 2.0f || size == 3.0f || size == 4.0f) << size;
        // The bound is the largest finite float, so a room whose best time is still that value, or
        // infinite, fails.
        EXPECT_LT(sim->GetVoxelTestResults()[r].bestTime, 3.4028235e38f);
    }
    // The rooms still answer rays after their last rebuild.
    HvVector3 point, normal;
    uint16_t roomId = 0;
    HvSimRoom* room0 = scene->FindRoomByName(HvString("0"));
    ASSERT_TRUE(sim->CastRayInRoom(room0, -1, HvVector3(5, 102, 1.5f), HvVector3(15, 103, 1.5f), point, normal, roomId));
    // The ray goes from x = 5 to x = 15 and has to be stopped halfway, at x = 10.
    EXPECT_NEAR(point.x, 10.0f, 1e-3f);
}

TEST_F(VoxelPerformanceTest, AMapWithoutRoomsWritesTheHeaderToTheUserStateFolder)
{
    const char* before = std::getenv("CORVANE_HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string saved = before ? before : "";
    setenv("CORVANE_HOME", folder.c_str(), 1);
    // No map is loaded in this test, so there are no room lines to come after the header.
    sim->SetVoxelTestParameters(2.0f, 0.5f, 4.0f, 2.0f, 0, 10, 0);
    const bool ran = sim->RunVoxelPerformanceTest();
    const std::string report = folder + "/state/voxeltest.txt";
    const std::vector<std::string> lines = Lines(report);
    // The variable is put back before the checks, because a failed ASSERT leaves the test at once
    // and later tests would see the changed folder.
    if (before) setenv("CORVANE_HOME", saved.c_str(), 1);
    else unsetenv("CORVANE_HOME");
    EXPECT_TRUE(ran);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "# Increments: 0, # Line Checks: 10");
}

TEST_F(VoxelPerformanceTest, AReportThatCannotBeOpenedStillRebuildsTheRooms)
{
    LoadSample();
    OrlSimulationMgr::SetLineCheckTimer(&ThirdSizeFastest);
    sim->SetVoxelTestParameters(2.0f, 0.5f, 4.0f, 2.0f, 0, 10, 0); // never timed
    // The report's folder does not exist, so the run returns false, yet the sizes and the ray
    // below show that the rooms were still rebuilt.
    EXPECT_FALSE(sim->RunVoxelPerformanceTest(HvString((folder + "/no/such/folder/voxeltest.txt").c_str())));
    // Never timed: the start sizes.
    EXPECT_EQ(HvIndoorCellSize(), 2.0f);
    EXPECT_EQ(HvOutdoorCellSize(), 4.0f);
    HvVector3 point, normal;
    uint16_t roomId = 0;
    HvSimRoom* room0 = HvSimScene::Get()->FindRoomByName(HvString("0"));
    EXPECT_TRUE(sim->CastRayInRoom(room0, -1, HvVector3(5, 102, 1.5f), HvVector3(15, 103, 1.5f), point, normal, roomId));
}

} // namespace
