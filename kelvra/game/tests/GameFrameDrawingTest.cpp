// The running game draws: every frame of the game manager runs the drawing
// step (the UI manager's update), which begins and presents one display
// frame, and while a mission is played it draws the simulation's view, in
// which the soldiers stand in the render rooms of their rooms and are reached
// by the frame's visibility walk. Headless on the recording device; run in a
// child process, as the other mission tests are.
#include <gtest/gtest.h>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameStateMgr.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimRoom.h"

namespace {

struct Drawn {
    int32_t menuKind = 0, menuFrames = -1;
    int32_t playingKind = 0, playingFrames = -1;
    int32_t soldiers = 0, inTheirRooms = 0, reached = 0;
    int32_t sceneWalks = 0; // frames whose visibility walk ran (the scene's stamp moved)
};

Drawn PlayOnce()
{
    Drawn out;
    TheGame();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    if (!display || !sim || !states) return out;
    UseFixedStepClock();
    g_HvRandom.Seed(7);
    // In the menu: frames are drawn and presented, the simulation has no view.
    out.menuKind = states->GetCurrentLevel3();
    uint32_t before = display->GetFrameCount();
    for (int32_t t = 0; t < 3; ++t) PlayFrame();
    out.menuFrames = int32_t(display->GetFrameCount() - before);
    LoadMissionWithOrganisation("mission\\yard.mis");
    before = display->GetFrameCount();
    SimHuman* first = nullptr;
    uint32_t lastStamp = 0;
    for (int32_t t = 0; t < 20; ++t) {
        PlayFrame();
        if (!first)
            for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
                 c = c->GetNextObject())
                if ((first = dynamic_cast<SimHuman*>(c))) break;
        HvSceneNode* node = first ? first->displayNode : nullptr;
        if (node && node->room && node->room->scene) {
            const uint32_t stamp = uint32_t(node->room->scene->visitStamp);
            if (stamp != lastStamp) ++out.sceneWalks;
            lastStamp = stamp;
        }
    }
    out.playingFrames = int32_t(display->GetFrameCount() - before);
    out.playingKind = states->GetCurrentLevel3();
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
         c = c->GetNextObject()) {
        auto* human = dynamic_cast<SimHuman*>(c);
        if (!human) continue;
        ++out.soldiers;
        HvSceneNode* node = human->displayNode;
        if (node && human->room && node->room && node->room == human->room->RenderRoom()) ++out.inTheirRooms;
        if (node && node->IsVisited()) ++out.reached;
    }
    return out;
}

TEST(GameFrameDrawing, EveryFrameDrawsAndAPlayedMissionDrawsItsSoldiersInTheirRooms)
{
    TheGame();
    Drawn d;
    ASSERT_TRUE(RunInChild([] { return PlayOnce(); }, d));
    EXPECT_EQ(d.menuKind, 3) << "the game starts in its menu";
    EXPECT_EQ(d.menuFrames, 3) << "one display frame per game frame";
    EXPECT_EQ(d.playingKind, 6);
    EXPECT_EQ(d.playingFrames, 20);
    ASSERT_EQ(d.soldiers, 4);
    EXPECT_EQ(d.inTheirRooms, 4) << "each soldier's node stands in his room's render room";
    EXPECT_GE(d.reached, 1) << "the frame's walk reaches the soldiers in view";
    EXPECT_GE(d.sceneWalks, 15) << "the simulation's view is drawn frame after frame";
}

} // namespace
