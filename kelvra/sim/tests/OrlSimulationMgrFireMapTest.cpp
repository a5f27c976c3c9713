// Impact codes name their room in one byte: a map with more rooms than that
// byte can name is refused at load, with a line naming the file; one that
// fits loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "SampleMapSim.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "core/PathMapper.h"
#include "foundation/HvFileData.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "testing/SampleContent.h"
#include "testsupport/TempFolder.h"
#include "world/HvSimScene.h"

namespace {

class RoomLimitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        ASSERT_NO_FATAL_FAILURE(StartSimulation(states, sim));
        std::filesystem::create_directories(std::filesystem::path(folder.path) / "maps");
    }
    void TearDown() override
    {
        sim->Release();
        states->Release();
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
    }
    bool LoadRow(int rooms)
    {
        const std::string name = "row" + std::to_string(rooms) + ".map";
        std::ofstream(std::filesystem::path(folder.path) / "maps" / name, std::ios::binary)
            << mapwriter::WriteMap(sample::RowOfRooms(rooms));
        HvFileData::DestroyGlobal();
        core::SetGameFolder(folder.path);
        HvFileData::CreateGlobal();
        HvGameMessage* m = HvGameMessage::Create(120);
        m->AddParam(HvStr::Create(HvString(("maps\\" + name).c_str())));
        m->AddParam(HvBool::Create(false));
        env.router->PostAndRelease(m);
        return sim->IsMapLoaded();
    }

    LogCapture capture;
    SimTestEnv env;
    mapfiletest::LoaderRig rig;
    testsupport::TempFolder folder{"corvane-roomlimit"};
    // The loaded map's scene cache goes to this case's own per-user folders.
    testsupport::TempHome home{"corvane-roomlimit-home"};
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
};

} // namespace

TEST_F(RoomLimitTest, AMapWithMoreRoomsThanAnImpactCodeNamesIsRefused)
{
    EXPECT_FALSE(LoadRow(OrlSimulationMgr::kMaxImpactRooms + 1));
    EXPECT_NE(LogCapture::Text().find("at most 256 are supported"), std::string::npos) << LogCapture::Text();
    EXPECT_TRUE(LoadRow(OrlSimulationMgr::kMaxImpactRooms)) << LogCapture::Text();
}
