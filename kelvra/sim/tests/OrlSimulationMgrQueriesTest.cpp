// The main interface's queries over the sample map, the object labels of
// the tool view, and the environment's spotting distance reaching the display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SampleMapSim.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "data/Inventory.h"
#include "framework/HvGameStateMgr.h"
#include "scene/HvSceneInterface.h"
#include "sim/OrlSimulationMgr.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/VaskObstacleMap.h"
#include "gdi/Canvas.h"
#include "gdi/Gdi.h"
#include "sim/OrlSimController.h"
#include "CorvaneBuildPaths.h"

using namespace mapfiletest;

namespace {

class QueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        ASSERT_NO_FATAL_FAILURE(StartSimulation(states, sim));
        ASSERT_NO_FATAL_FAILURE(LoadSampleMap());
        scene = HvSimScene::Get();
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        sim->Release();
        states->Release();
    }

    LogCapture capture;
    SimTestEnv env;
    LoaderRig rig;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    HvSimScene* scene = nullptr;
};

TEST_F(QueriesTest, RoomsAndFloorsOfTheSampleMap)
{
    IOrlSimulationMgr* api = IOrlSimulationMgr::Existing();
    ASSERT_EQ(api, sim);
    EXPECT_EQ(api->GetRoomCount(), 4);
    EXPECT_EQ(api->GetTransitionLineCount(), 1);
    const HvVector3 inRoom3(25, 105, 0.5f);
    EXPECT_EQ(api->GetRoomIdAtPoint(inRoom3), static_cast<int16_t>(scene->FindRoomByName(HvString("3"))->id));
    EXPECT_EQ(api->GetRoomNumberAtPoint(inRoom3), 3);
    // Outside every room.
    EXPECT_EQ(api->GetRoomIdAtPoint(HvVector3(-500, -500, 0)), -1);
    EXPECT_EQ(api->GetRoomNumberAtPoint(HvVector3(-500, -500, 0)), 0);

    // A point on the platform keeps its height; one above the yard's ground
    // drops onto it; one outside every room is left as it was.
    HvVector3 onPlatform(90, 10, 3.0f);
    EXPECT_TRUE(api->DropToHighestFloor(onPlatform));
    EXPECT_FLOAT_EQ(onPlatform.z, 3.0f);
    HvVector3 aboveGround(20, 20, 0.5f);
    EXPECT_TRUE(api->DropToHighestFloor(aboveGround));
    EXPECT_FLOAT_EQ(aboveGround.z, 0.0f);
    HvVector3 outside(-500, -500, 7.0f);
    EXPECT_FALSE(api->DropToHighestFloor(outside));
    EXPECT_FLOAT_EQ(outside.z, 7.0f);

    EXPECT_TRUE(api->IsPointOnLevel(HvVector3(20, 20, 0)));
    EXPECT_NE(api->GetSceneBox(), nullptr);
    // A value not in the scene's list answers the first index.
    EXPECT_EQ(api->FindLevelMapValueIndex(12345.0f), 0);

    HvArray<const HvFloorTriangle*> floors{8};
    api->CollectFloorPolygons(floors);
    EXPECT_GT(floors.Count(), 0);

    HvSimRoom* found = nullptr;
    EXPECT_TRUE(api->GetLookUpRoomByNameFunction()(HvString("2"), found));
    EXPECT_EQ(found, scene->FindRoomByName(HvString("2")));
    HvString name;
    EXPECT_TRUE(api->GetCopyRoomNameFunction()(name, found));
    EXPECT_EQ(name, "2");
    EXPECT_TRUE(api->GetLookUpRoomByNameFunction()(HvString("nowhere"), found));
    EXPECT_EQ(found, nullptr);
}

TEST_F(QueriesTest, SmallOperationsOfTheManager)
{
    IOrlSimulationMgr* api = sim;
    EXPECT_EQ(api->SetHumanDetailLevel(2), 2);
    EXPECT_EQ(api->GetRecordFlag(), 0);
    // Listed: the sample map's own objects, its two solid crates, its
    // breakable crate, its door and its glass pane.
    int32_t listedCount = 0;
    for (IOrlSimController* listed = api->GetListHead()->GetNextObject(); listed != api->GetListTail();
         listed = listed->GetNextObject())
        ASSERT_LE(++listedCount, 5);
    EXPECT_EQ(listedCount, 5);
    Inventory* inventory = api->CreateInventory();
    EXPECT_NE(inventory, nullptr);
    delete inventory;
    api->SetVoxelTestParameters(2.0f, 0.5f, 4.0f, 1.0f, 5, 7, 1);
    EXPECT_EQ(sim->GetVoxelTestParameters().lineChecks, 7);
    EXPECT_EQ(sim->GetVoxelTestParameters().rewrite, 1);

    // Without a path search the request answers the goal alone, at once,
    // and leaves nothing pending, so no owner.
    OrlPath path;
    EXPECT_TRUE(api->RequestPath(0, HvVector3(1, 2, 3), HvVector3(4, 5, 6), path, 9));
    ASSERT_EQ(path.Count(), 1);
    EXPECT_EQ((*path.begin()).position[0], 4.0f);
    EXPECT_EQ(api->GetValue32(), -1);
    api->CancelPathRequests();
    EXPECT_EQ(api->GetValue32(), -1);

    api->AddGeneralExplosion(1.0f, 3, HvVector3(), nullptr);
    EXPECT_EQ(sim->GetScheduledExplosionCount(), 1);
}

TEST_F(QueriesTest, TheToolViewNamesTheObjectsThatAnswerTheMarkerQuery)
{
    HvSimRoom* yard = scene->FindRoomAtPoint(HvVector3(20, 20, 0.5f));
    ASSERT_NE(yard, nullptr);
    // Created objects in the list: a marked crate, an unmarked lamp, a marked
    // flag outside every room.
    struct Made {
        const char* name;
        HvVector3 at;
        bool inYard;
        uint8_t marker;
    } made[] = {{"crate", {12, 20, 0.5f}, true, 1}, {"lamp", {30, 20, 0.5f}, true, 0}, {"flag", {48, 20, 0.5f}, false, 1}};
    std::vector<std::unique_ptr<OrlSimController>> objects;
    for (const Made& m : made) {
        objects.push_back(std::make_unique<OrlSimController>(HvString(m.name)));
        OrlSimController* c = objects.back().get();
        c->worldCentre = m.at;
        c->positionDirty = c->transformDirty = 0;
        c->reservedA = m.marker;
        if (m.inYard) c->SetRoom(yard);
        EXPECT_TRUE(yard->box.Contains(m.at)) << m.name;
        sim->RegisterController(c);
    }
    HvArray<IOrlSimulationMgr::ObjectLabel> labels{4};
    sim->CollectObjectLabels(labels);
    // The sample map's crates, door and pane come first, in the order the
    // map made them.
    constexpr int32_t kMapObjects = 5;
    ASSERT_EQ(labels.Count(), kMapObjects + 3);
    const char* const mapObjects[kMapObjects] = {"1_crate01<dyn>", "1_crate02<dyn>", "0_crate03<dyn>",
                                                 "3_door01<door>", "3_pane01<glass>"};
    for (int32_t k = 0; k < kMapObjects; ++k) EXPECT_EQ(*labels[k].name, mapObjects[k]) << k;
    for (int32_t k = 0; k < 3; ++k) {
        const IOrlSimulationMgr::ObjectLabel& label = labels[kMapObjects + k];
        EXPECT_EQ(*label.name, made[k].name) << k;
        EXPECT_EQ(label.position.x, made[k].at.x) << k;
        EXPECT_EQ(label.room, made[k].inYard ? yard : nullptr) << k;
        EXPECT_EQ(label.marked, made[k].marker != 0) << k << ": the world flag is the marker";
    }

    // Through the tool view the manager makes: only the crate is written.
    std::unique_ptr<VaskObstacleMap> view(sim->CreateObstacleMap());
    ASSERT_NE(view, nullptr);
    view->SetClientSize(200, 200);
    view->SetZoom(0.3f);
    view->SetCentre(HvVector3(30, 20, 0));
    MemoryCanvas canvas(200, 200, 0xFF000000u);
    HDC dc = gdi::CreateCanvasDC(canvas);
    view->DrawObjectNames(dc, 0);
    DeleteDC(dc);
    auto inked = [&](const HvVector3& at) {
        HvVector2 p;
        view->WorldToScreen(at, p);
        int32_t n = 0;
        for (int y = int(p.y); y < int(p.y) + 10; ++y)
            for (int x = int(p.x); x < int(p.x) + 16; ++x) n += canvas.At(x, y) != 0xFF000000u;
        return n;
    };
    EXPECT_GT(inked(made[0].at), 0);
    EXPECT_EQ(inked(made[1].at), 0) << "not marked";
    EXPECT_EQ(inked(made[2].at), 0) << "in no room";

    for (auto& c : objects) {
        c->SetRoom(nullptr);
        sim->UnregisterController(c.get());
    }
}

TEST_F(QueriesTest, TheSpottingDistanceLessTenReachesTheDisplay)
{
    HvSceneInterface display;
    HvSceneInterface::Publish(&display);
    HvGameMessage* m = HvGameMessage::Create(109);
    m->AddParam(HvFloat::Create(150.0f));
    env.router->PostAndRelease(m);
    EXPECT_FLOAT_EQ(display.GetVisibilityDistance(), 140.0f);
    HvSceneInterface::Publish(nullptr);
    // Without a display the message does nothing.
    HvGameMessage* again = HvGameMessage::Create(109);
    again->AddParam(HvFloat::Create(90.0f));
    env.router->PostAndRelease(again);
}

} // namespace
