// The soldier's movement on the sample map: a route through the rooms and up
// the ramp, walls, other soldiers, falls and landings, the sub-steps, and the
// console placements.
#include <gtest/gtest.h>

#include <cmath>

#include "SimHumanMoveKit.h"
#include "world/HvTransitionLine.h"

namespace {

class Door : public OrlSimController {
public:
    Door() : OrlSimController(HvString("door")) {}
    bool IsDoor() override { return true; }
};

} // namespace

TEST_F(SimHumanMoveTest, RouteThroughTheRoomsAndUpTheRamp)
{
    Place(*human, HvVector3(3.0f, 105.0f, 0.0f));
    EXPECT_EQ(human->room, Room("0"));
    // East through the door into the corridor, on into room "3".
    ASSERT_TRUE(WalkTo(*human, 15.0f, 105.0f));
    EXPECT_EQ(human->room, Room("2"));
    EXPECT_EQ(human->level, Room("2")->GetLevel(0));
    ASSERT_TRUE(WalkTo(*human, 23.0f, 105.0f));
    EXPECT_EQ(human->room, Room("3"));
    EXPECT_EQ(human->centreLevel, Room("3")->GetLevel(0));
    // Back to room "0" and out of its south door into the yard.
    ASSERT_TRUE(WalkTo(*human, 5.0f, 105.0f));
    ASSERT_TRUE(WalkTo(*human, 5.0f, 98.0f));
    EXPECT_EQ(human->room, Room("1"));
    EXPECT_NEAR(human->currentState.position.z, 0.0f, 1e-4f);
    // Across the yard to the foot of the ramp, then up onto the platform.
    ASSERT_TRUE(WalkTo(*human, 30.0f, 10.0f));
    ASSERT_TRUE(WalkTo(*human, 50.0f, 10.0f));
    EXPECT_NEAR(human->currentState.position.z, 1.5f, 0.05f) << "half way up the ramp";
    ASSERT_TRUE(WalkTo(*human, 70.0f, 10.0f));
    EXPECT_NEAR(human->currentState.position.z, 3.0f, 1e-3f);
    EXPECT_EQ(human->level, Room("1")->GetLevel(1)) << "the upper level past the ramp's line";
    EXPECT_FALSE(human->airborne);
    EXPECT_EQ(human->fallDamageRequests, 0u);
    // The live state went out as the network state.
    EXPECT_EQ(human->networkState.position.x, human->currentState.position.x);
    EXPECT_EQ(human->currentLevelId, human->level->id);
}
