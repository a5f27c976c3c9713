// The soldier's movement on the sample map: a route through the rooms and up
// the ramp, walls, other soldiers, falls and landings, the sub-steps, and the
// console placements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "SimHumanMoveKit.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/OrlMessageMgr.h"
#include "world/HvTransitionLine.h"

namespace {

// Inherits everything from the base controller but the answer to IsDoor. That gives the contact
// test a listed object that is not a soldier and that it can destroy while the soldier still holds
// its id.
class Door : public OrlSimController {
public:
    Door() : OrlSimController(HvString("door")) {}
    bool IsDoor() override { return true; }
};

} // namespace

// WalkTo heads straight for its target, so each leg has to be a free straight line. The legs are
// asserted because every later expectation depends on where the soldier arrived.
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
    // The doorway to the yard spans x 4 to 6 at y = 100. The leg before lined the soldier up on x
    // = 5, so this one passes through without touching the jambs.
    ASSERT_TRUE(WalkTo(*human, 5.0f, 98.0f));
    EXPECT_EQ(human->room, Room("1"));
    EXPECT_NEAR(human->currentState.position.z, 0.0f, 1e-4f);
    // Across the yard to the foot of the ramp, then up onto the platform.
    ASSERT_TRUE(WalkTo(*human, 30.0f, 10.0f));
    ASSERT_TRUE(WalkTo(*human, 50.0f, 10.0f));
    // WalkTo may stop up to 0.1 short of its point, which on a slope also changes the height;
    // hence a wider tolerance here than on the flat platform.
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

// Checks the wall twice: one direct MoveStep, then whole frames through WalkTo.
TEST_F(SimHumanMoveTest, AWallStopsTheSoldierAtItsRadius)
{
    Place(*human, HvVector3(3.0f, 102.0f, 0.0f), 3.14159265f);
    // West into the wall at x = 0: the step is blocked, the soldier stands
    // clear of the wall and stays in room "0".
    HvVector3 p = HvVector3(0.2f, 102.0f, 0.0f);
    HvVector3 from(0.5f, 102.0f, 0.0f);
    human->currentState.position = from;
    // MoveStep takes its target by reference and rewrites it to the place the soldier really
    // reaches; true means something blocked it.
    EXPECT_TRUE(human->MoveStep(p, from));
    EXPECT_GE(p.x, 0.17f) << "at least half a radius (the feet) from the wall";
    // 200 frames at speed 3 are worth 10 units, far more than the way to the wall, so a false
    // answer means blocked and not out of time.
    EXPECT_FALSE(WalkTo(*human, -1.0f, 102.0f, 200));
    EXPECT_GT(human->currentState.position.x, 0.3f);
    EXPECT_LT(human->currentState.position.x, 0.5f);
    EXPECT_NEAR(human->currentState.position.y, 102.0f, 0.05f);
    EXPECT_EQ(human->room, Room("0"));
    // Beside the door the wall still holds; through the door the way is open.
    Place(*human, HvVector3(8.0f, 102.0f, 0.0f));
    // The wall stands at x = 10, and the 4 units to the target would take about 80 of the 200
    // frames. The same walk at y = 105, through the door, succeeds below.
    EXPECT_FALSE(WalkTo(*human, 12.0f, 102.0f, 200));
    EXPECT_LT(human->currentState.position.x, 10.0f);
    Place(*human, HvVector3(8.0f, 105.0f, 0.0f));
    EXPECT_TRUE(WalkTo(*human, 12.0f, 105.0f, 200));
}

TEST_F(SimHumanMoveTest, AnotherSoldierBlocksAndIsListedByIdUntilItGoes)
{
    others.push_back(std::make_unique<SimHuman>(HvString("b")));
    SimHuman& b = *others.back();
    Ready(b, 2);
    // The index must differ from the walking soldier's: two AI soldiers that share one pass with
    // reduced radii, and the gap would then fall below the 0.35 + 0.35 = 0.7 expected here.
    b.index = 5;
    Place(b, HvVector3(50.0f, 50.0f, 0.0f));
    Place(*human, HvVector3(47.0f, 50.0f, 0.0f));
    // Walking into b stops short of it (two radii apart) and lists it.
    EXPECT_FALSE(WalkTo(*human, 50.0f, 50.0f, 120));
    const float gap = b.currentState.position.x - human->currentState.position.x;
    EXPECT_GT(gap, 0.65f);
    EXPECT_LT(gap, 0.8f);
    // Frame clears contactCount before each movement, so this is the contact of the last frame
    // alone, not a sum over the walk. The entry is b's object id 2, not its index 5.
    ASSERT_EQ(human->contactCount, 1);
    EXPECT_EQ(human->contacts[0], 2);
    EXPECT_EQ(human->FindDoorInList(), nullptr);
    EXPECT_EQ(human->FindVehicleInList(), nullptr);

    // A soldier not solid to others is touched and listed but never stops one.
    b.solidToHumans = 0;
    // The target lies 2 units beyond b, so arriving means the soldier walked right through it.
    EXPECT_TRUE(WalkTo(*human, 52.0f, 50.0f, 200));
    b.solidToHumans = 1;

    // A door touched is found in the list while it exists, not after it goes.
    auto door = std::make_unique<Door>();
    // Ready and Place take soldiers, so the door gets its id, cylinder, centre and room by hand.
    // It is linked to the voxels last, once centre and room are set, in the order Place uses.
    door->SetObjectId(3);
    door->collisionRadius = 0.4f;
    door->collisionHeight = 2.0f;
    door->hitRadius = 0.4f;
    door->hitHeight = 2.0f;
    door->worldCentre = HvVector3(60.0f, 50.0f, 0.0f);
    door->SetRoom(Room("1"));
    door->RelinkToVoxels();
    objects.objects[3] = door.get();
    Place(*human, HvVector3(58.0f, 50.0f, 0.0f));
    EXPECT_FALSE(WalkTo(*human, 60.0f, 50.0f, 120));
    EXPECT_EQ(human->FindDoorInList(), door.get());
    // The map holds plain pointers, so the entry goes before the door is destroyed. No frame runs
    // in between: the soldier's contact list still holds id 3, and the lookup has to cope with an
    // id that no longer resolves.
    objects.objects.erase(3);
    door.reset();
    EXPECT_EQ(human->FindDoorInList(), nullptr) << "a gone door is passed over";
}

TEST_F(SimHumanMoveTest, SameIndexSoldiersPassCloser)
{
    others.push_back(std::make_unique<SimHuman>(HvString("b")));
    SimHuman& b = *others.back();
    Ready(b, 2);
    // The shared index is what brings the smaller radii; apart from it, the setup is that of the
    // blocking test above.
    b.index = human->index = 4;
    Place(b, HvVector3(50.0f, 50.0f, 0.0f));
    Place(*human, HvVector3(47.0f, 50.0f, 0.0f));
    // AI-controlled: both radii count three quarters.
    EXPECT_FALSE(WalkTo(*human, 50.0f, 50.0f, 120));
    const float gap = b.currentState.position.x - human->currentState.position.x;
    // Three quarters of 0.35 is 0.2625 for each soldier, 0.525 together, so the gap must lie
    // between 0.515 and 0.625. With full radii he would stop at about 0.7.
    EXPECT_GT(gap, 0.7f * 0.75f - 0.01f);
    EXPECT_LT(gap, 0.7f * 0.75f + 0.1f);
    // Exact equality: the reduced radii hold during the step alone, and both soldiers must have
    // the values set in Ready afterwards.
    EXPECT_EQ(b.collisionRadius, 0.35f) << "the radii come back";
    EXPECT_EQ(human->collisionRadius, 0.35f);
}

TEST_F(SimHumanMoveTest, FallingOffThePlatformLandsHardWithTheDamageAsked)
{
    Place(*human, HvVector3(70.0f, 18.0f, 3.0f));
    ASSERT_EQ(human->level, Room("1")->GetLevel(1));
    // North over the platform's edge at y = 20.
    bool fell = false;
    // 240 frames at speed 3 would cover 12 units, while the edge is 2 away. The loop ends on the
    // landing frame, so the checks below see the state exactly as the landing left it.
    for (int i = 0; i < 240 && !human->landed; ++i) {
        human->currentState.heading = 1.5707964f;
        // The direction vector is derived from the heading and does not follow it by itself, so it
        // is recomputed after each change.
        human->currentState.ComputeDirectionFromHeading();
        Frame(*human, 3.0f);
        fell = fell || human->airborne;
    }
    EXPECT_TRUE(fell);
    EXPECT_TRUE(human->landed);
    EXPECT_FALSE(human->airborne);
    // It lands within 0.425 of the ground; the next frame stands it on it.
    EXPECT_LE(human->currentState.position.z, 0.425f);
    // A frame at speed 0 settles the height without moving the soldier any farther from the edge.
    Frame(*human, 0.0f);
    EXPECT_NEAR(human->currentState.position.z, 0.0f, 1e-4f);
    EXPECT_GT(human->currentState.position.y, 20.0f);
    // The height where it began to sink over the edge.
    EXPECT_NEAR(human->fallStartHeight, 3.0f, 0.01f);
    EXPECT_EQ(human->fallDamageRequests, 1u);
    // This is the height landed at, not the depth of the fall: near 0 after a drop of about 3. The
    // tolerance 0.43 covers a landing up to 0.425 above the ground.
    EXPECT_NEAR(human->fallDamageHeight, 0.0f, 0.43f);
    // The recorder puts waves from both Play and PlayAt into this list, so one entry also shows
    // that no other sound came with the landing.
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0], "e_body_fall.wav");
    EXPECT_EQ(human->level, Room("1")->GetLevel(0)) << "the ground level under the platform";
}

TEST_F(SimHumanMoveTest, ALandingAwayFromTheServerAsksNoDamage)
{
    // Now IsLocalPlayerOfGroup answers false for group 1 as well. The soldier still falls and
    // lands as before; the request for damage is all that is held back.
    rules->server = false;
    Place(*human, HvVector3(70.0f, 18.0f, 3.0f));
    for (int i = 0; i < 240 && !human->landed; ++i) {
        human->currentState.heading = 1.5707964f;
        human->currentState.ComputeDirectionFromHeading();
        Frame(*human, 3.0f);
    }
    EXPECT_TRUE(human->landed);
    EXPECT_EQ(human->fallDamageRequests, 0u);
}

TEST_F(SimHumanMoveTest, LongMovesAreCutIntoSubSteps)
{
    // The counts fit a longest step of one collision radius, 0.35: 0.34 takes one, 0.36 takes two,
    // and 0.9 / 0.35 = 2.57 takes three. By that rule 10.0 would need 29 but takes 11, so the
    // number of steps has an upper limit and the steps of a very long move grow beyond the radius.
    struct Case {
        float distance;
        uint32_t steps;
    } cases[] = {{0.2f, 1}, {0.34f, 1}, {0.36f, 2}, {0.5f, 2}, {0.9f, 3}, {10.0f, 11}};
    for (const Case& c : cases) {
        // Each case starts afresh, since the one before ended elsewhere. UpdateMovement is called
        // directly here, without Frame, so previousState would otherwise stay at the old start.
        Place(*human, HvVector3(30.0f, 50.0f, 0.0f));
        human->motion->moveVelocity = HvVector3(c.distance, 0.0f, 0.0f);
        // A frame of one second makes the velocity equal to the distance in the table.
        clock->frameTime = 1.0f;
        clock->gameTime += 1.0f;
        // The counter belongs to the class and runs on through all tests, so the difference across
        // the call is what counts. Each sub-step makes one floor query.
        const uint32_t before = SimHuman::floorQueries;
        human->UpdateMovement();
        EXPECT_EQ(SimHuman::floorQueries - before, c.steps) << c.distance;
        EXPECT_NEAR(human->currentState.position.x, 30.0f + c.distance, 1e-3f) << c.distance;
    }
    // A blocked sub-step ends the frame where the soldier was stopped.
    Place(*human, HvVector3(8.0f, 102.0f, 0.0f));
    // 5 units from x = 8 would end at 13, beyond the wall at x = 10. Checking the end point alone
    // would miss the wall; the sub-steps meet it on the way.
    human->motion->moveVelocity = HvVector3(5.0f, 0.0f, 0.0f);
    clock->frameTime = 1.0f;
    clock->gameTime += 1.0f;
    const uint32_t before = SimHuman::floorQueries;
    human->UpdateMovement();
    // Unblocked, 5.0 would reach the limit of 11 steps (5 / 0.35 is over 14). Fewer shows that the
    // loop ended at the blocked step.
    EXPECT_LT(SimHuman::floorQueries - before, 11u);
    EXPECT_LT(human->currentState.position.x, 10.0f);
    EXPECT_EQ(human->room, Room("0"));
}

TEST_F(SimHumanMoveTest, TeleportNeedsALevelAtTheFeetAndTheCentre)
{
    Place(*human, HvVector3(5.0f, 105.0f, 0.0f));
    // No level lies at this point. A refused teleport must leave both position and room as they
    // were, which the next two checks cover.
    EXPECT_FALSE(human->TeleportTo(HvVector3(-50.0f, -50.0f, 0.0f)));
    EXPECT_FLOAT_EQ(human->currentState.position.x, 5.0f);
    EXPECT_EQ(human->room, Room("0"));
    EXPECT_TRUE(human->TeleportTo(HvVector3(25.0f, 103.0f, 0.0f)));
    EXPECT_EQ(human->room, Room("3"));
    EXPECT_EQ(human->level, Room("3")->GetLevel(0));
    EXPECT_EQ(human->centreLevel, Room("3")->GetLevel(0));
    // SetPosition follows the levels across the lines from the last frame's place.
    Place(*human, HvVector3(8.0f, 105.0f, 0.0f));
    human->SetPosition(HvVector3(12.0f, 105.0f, 0.0f));
    EXPECT_EQ(human->level, Room("2")->GetLevel(0));
    EXPECT_EQ(human->room, Room("2"));
}

TEST_F(SimHumanMoveTest, ASpeedChangeOfTwoSendsTheStateAtOnce)
{
    Place(*human, HvVector3(30.0f, 50.0f, 0.0f));
    // With an interval of 100 the next update lies far off, so a limit of 50 tells a timer left
    // alone from one that was reset.
    human->SetUpdateInterval(100.0f);
    human->ScheduleNextUpdate();
    human->lastSpeed = 0.0f;
    human->motion->moveVelocity = HvVector3(1.9f, 0.0f, 0.0f);
    clock->gameTime += 1.0f / 60.0f;
    human->UpdateMovement();
    EXPECT_GT(human->GetNextUpdateTime(), clock->gameTime + 50.0f) << "1.9 keeps the timer";
    // Put back to 0 so that the second change is a full 2.0, whatever the first move left here.
    // The limit is inclusive: exactly 2.0 already resets the timer.
    human->lastSpeed = 0.0f;
    human->motion->moveVelocity = HvVector3(2.0f, 0.0f, 0.0f);
    clock->gameTime += 1.0f / 60.0f;
    human->UpdateMovement();
    EXPECT_LT(human->GetNextUpdateTime(), clock->gameTime + 50.0f) << "2.0 resets it";
    EXPECT_FLOAT_EQ(human->lastSpeed, 2.0f);
}

TEST_F(SimHumanMoveTest, ARemoteCopyChangingLevelIsSnapped)
{
    Place(*human, HvVector3(5.0f, 105.0f, 0.0f));
    // Owner 3 makes this another machine's soldier, so its place comes from networkState.
    human->SetOwnerPlayer(3);
    human->currentLevelId = human->level->id;
    // An interval must be set: without one ApplyNetworkState snaps anyway, and the test would not
    // show that the change of level is the cause.
    human->receiveInterval = 0.2f;
    human->networkState.position = HvVector3(25.0f, 103.0f, 0.0f);
    human->networkState.velocity = HvVector3(1.0f, 0.0f, 0.0f);
    human->ApplyNetworkState(0);
    EXPECT_FLOAT_EQ(human->currentState.position.x, 25.0f);
    EXPECT_EQ(human->level, Room("3")->GetLevel(0));
    EXPECT_EQ(human->centreLevel, Room("3")->GetLevel(0));
    EXPECT_EQ(human->room, Room("3"));
    EXPECT_EQ(human->currentLevelId, Room("3")->GetLevel(0)->id);
    // The next state on the same level is smoothed toward.
    human->networkState.position = HvVector3(25.5f, 103.0f, 0.0f);
    human->ApplyNetworkState(0);
    EXPECT_FLOAT_EQ(human->currentState.position.x, 25.0f);
    // The aim is where the next state should find him: 25.5 + 1.0 * 0.2 = 25.7. From 25.0 that
    // leaves 0.7 to cover in 0.2 s, a velocity of 3.5. The position itself stays until the next
    // movement.
    EXPECT_NEAR(human->currentState.velocity.x, (25.5f + 0.2f - 25.0f) / 0.2f, 1e-3f);
}

TEST_F(SimHumanMoveTest, AnAirborneSoldierIsPushedOffSteepWalls)
{
    HvSimRoom* room0 = Room("0");
    // In the air beside the west wall of room "0", moving into it.
    HvVector3 to(0.2f, 102.0f, 1.0f);
    // The last argument chooses between a mere test and a push-out. The test runs first because
    // both calls share the same point, and the second one changes it.
    EXPECT_TRUE(human->MoveAirborne(room0, HvVector3(1.0f, 102.0f, 1.0f), to, 0.45f, 1.8f, false));
    EXPECT_FLOAT_EQ(to.x, 0.2f) << "a test without push-out leaves the point";
    EXPECT_TRUE(human->MoveAirborne(room0, HvVector3(1.0f, 102.0f, 1.0f), to, 0.45f, 1.8f, true));
    EXPECT_NEAR(to.x, 0.45f + 0.08f, 1e-3f) << "the radius and 0.08 clear of the wall";
    EXPECT_NEAR(to.z, 1.0f, 1e-3f) << "the push is along the wall's normal only";
    // In the middle of the room nothing is near; the floor is not steep.
    HvVector3 mid(5.0f, 105.0f, 0.1f);
    EXPECT_FALSE(human->MoveAirborne(room0, HvVector3(5.0f, 105.0f, 0.5f), mid, 0.45f, 1.8f, true));
    // Airborne steps keep the horizontal fall velocity only while clear.
    Place(*human, HvVector3(1.0f, 102.0f, 0.0f));
    // Set after Place, which clears airborne and the fall speed. The start height of 0.2 makes
    // this a short fall, so that the landing below counts as soft.
    human->airborne = 1;
    human->fallVelocity = HvVector3(-3.0f, 0.0f, 0.0f);
    human->fallStartHeight = 0.2f;
    HvVector3 p(0.3f, 102.0f, 0.0f);
    EXPECT_TRUE(human->MoveStep(p, HvVector3(1.0f, 102.0f, 0.0f)));
    // Touching the wall ends the sideways motion of the fall; otherwise the soldier would be
    // driven into the wall again on each following step.
    EXPECT_EQ(human->fallVelocity.x, 0.0f);
    EXPECT_GT(p.x, 0.5f);
    EXPECT_FALSE(human->airborne) << "landed: it stood on the floor";
    EXPECT_FALSE(human->landed) << "a landing from 0.2 is soft";
}

TEST_F(SimHumanMoveTest, HeadroomInTheOpenAndAgainstAWall)
{
    Place(*human, HvVector3(5.0f, 105.0f, 0.0f));
    EXPECT_TRUE(human->TestHeadroom());
    // Place does no collision check, so it can put the soldier where walking could not: 0.2 from
    // the wall with a radius of 0.35, an overlap of 0.15.
    Place(*human, HvVector3(0.2f, 105.0f, 0.0f));
    EXPECT_FALSE(human->TestHeadroom()) << "the cylinder overlaps the wall";
}

TEST_F(SimHumanMoveTest, StandingUpAsksTheWorldForHeadroom)
{
    // Against the wall the cylinder has no room: the soldier stays down.
    UseScript();
    Place(*human, HvVector3(0.2f, 105.0f, 0.0f));
    motion->posture = 1;
    // StartStand returns nothing. A refusal shows in the posture staying 1, in no change being
    // under way and in lowCeiling being set.
    motion->StartStand();
    EXPECT_EQ(motion->posture, 1);
    EXPECT_FALSE(motion->postureChanging);
    EXPECT_EQ(human->lowCeiling, 1);
    Place(*human, HvVector3(5.0f, 105.0f, 0.0f));
    // The posture is still 1 from the refused try, so this is a real second attempt. Success also
    // clears the lowCeiling mark that the first one left.
    motion->StartStand();
    EXPECT_EQ(human->lowCeiling, 0);
    EXPECT_EQ(motion->posture, 0);
    EXPECT_EQ(Body(), M(202));
}

TEST_F(SimHumanMoveTest, APointThroughTheDoorwayLiesInTheRoomBeyond)
{
    // Room "0" opens onto the yard through the doorway from (4, 100) to (6, 100).
    Place(*human, HvVector3(5.0f, 103.0f, 0.0f));
    HvSimRoom* inside = human->room;
    ASSERT_NE(inside, nullptr);
    const HvSimLevel* beyond = scene->FindLevelAtPoint(HvVector3(5.0f, 97.0f, 1.0f));
    ASSERT_NE(beyond, nullptr);
    // If both points lay in one room, the cases below could not tell a passed doorway from a
    // blocked one.
    ASSERT_NE(beyond->room, inside);
    struct Case {
        const char* name;
        HvVector3 point;
        const HvSimRoom* room;
    };
    // The straight line from the soldier decides, not the room the point itself lies in. From (5,
    // 103) to (1, 97) it crosses y = 100 at x = 3, outside the doorway's 4 to 6, so the answer
    // stays the soldier's own room. To (5, 97) it crosses at x = 5 and passes.
    const Case cases[] = {
        {"in the same room", {5.0f, 106.0f, 1.5f}, inside},
        {"through the doorway", {5.0f, 97.0f, 1.5f}, beyond->room},
        {"behind the wall beside the doorway", {1.0f, 97.0f, 1.5f}, inside},
        {"the base point itself", {5.0f, 103.0f, 1.5f}, inside},
    };
    // The second argument is the height of the line's start above the feet; with 1.5 the base
    // point is (5, 103, 1.5), the last case.
    for (const Case& c : cases) EXPECT_EQ(human->FindRoomOfPoint(c.point, 1.5f), c.room) << c.name;

    // The aim point beyond the doorway puts the view room there.
    human->aimPoint = HvVector3(5.0f, 97.0f, 1.5f);
    // The eye gets the same height of 1.5 as the base point above, so the view line is the one of
    // the doorway case.
    motion->eyeOffset = HvVector3(0.0f, 0.0f, 1.5f);
    human->UpdateCameraPoints();
    EXPECT_EQ(human->viewRoom, beyond->room);
}

TEST_F(SimHumanMoveTest, HeadingZeroTakesTheSceneFacing)
{
    // Heading and pitch start away from zero, so the zeros expected below must have been written
    // by SetHeading.
    Place(*human, HvVector3(5.0f, 105.0f, 0.0f), 1.0f);
    human->currentState.pitch = 0.3f;
    human->SetHeading(0.0f);
    EXPECT_EQ(human->currentState.bodyDirection.x, 1.0f);
    EXPECT_EQ(human->currentState.facing.y, 0.0f);
    EXPECT_EQ(human->currentState.pitch, 0.0f);
    EXPECT_EQ(human->hitFlash, 1);
    // An ordinary heading goes straight into the vectors: a quarter turn gives direction (0, 1),
    // and the yaw follows the heading.
    human->SetHeading(1.5707964f);
    EXPECT_NEAR(human->currentState.bodyDirection.y, 1.0f, 1e-6f);
    EXPECT_NEAR(human->currentState.facing.y, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(human->currentState.yaw, 1.5707964f);
}

// ---- body sounds --------------------------------------------------------------

namespace {

// Hands out numbered emitters and records every step, wave and volume.
struct BodySounds : IHumanSounds {
    struct Played {
        void* emitter;
        std::string wave;
        float volume;
        HvVector3 point;
    };
    // The addresses of these bytes serve as distinct emitter handles; their contents are not used.
    // Released handles are not handed out again, so a ninth request gets null.
    char handles[8] = {};
    int made = 0;
    std::vector<Played> played;
    std::vector<void*> stopped, released;
    std::set<void*> looping, playing;
    // Initialised before the constructor body installs this object, so it holds the fixture's
    // recorder. The destructor puts that one back, and the fixture goes on with it.
    IHumanSounds* before = IHumanSounds::Installed();
    BodySounds() { Install(this); }
    ~BodySounds() override { Install(before); }
    void* CreateEmitter(OrlSimController*, bool) override { return made < 8 ? &handles[made++] : nullptr; }
    void PlayAt(const char*, const HvVector3&, int32_t) override {}
    bool IsPlaying(void* e) override { return playing.count(e) != 0; }
    void Play(void* e, const char* wave, int32_t, float volume, const HvVector3& at) override
    {
        played.push_back({e, wave, volume, at});
        // A looping emitter counts as playing until Stop, any other as finished at once.
        // SetLooping must therefore come before Play if IsPlaying is to answer true afterwards.
        if (looping.count(e)) playing.insert(e);
    }
    void SetLooping(void* e, bool on) override
    {
        if (on) looping.insert(e);
        else looping.erase(e);
    }
    void Stop(void* e) override
    {
        stopped.push_back(e);
        playing.erase(e);
    }
    void ReleaseEmitter(void* e) override { released.push_back(e); }
    // The footstep waves in the order played, picked by the prefix "f_" at the start of the name;
    // breath and other waves are left out.
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> out;
        for (const Played& p : played)
            if (p.wave.rfind("f_", 0) == 0) out.push_back(p.wave);
        return out;
    }
};

// Counts the water messages delivered here.
struct WaterMessages {
    std::map<uint16_t, int> seen;
    // The map's operator creates a missing entry as 0, so an id that was not delivered reads as a
    // count of 0.
    void On(HvGameMessage* m) { ++seen[m->GetId()]; }
};

// TestWater has no object to keep state in, so tests steer it through these globals. A test that
// changes them must set them back for the tests after it.
float g_waterSurface = 0.5f, g_waterFloor = 0.0f;
// Ignores the soldier and the point: while this query is installed, there is water everywhere.
bool TestWater(const SimHuman&, const HvVector3&, SimHuman::WaterQuery& out)
{
    out.surface = g_waterSurface;
    out.floor = g_waterFloor;
    return true;
}

// The surface number that floorMaterial points to; steps on surface 2 play the concrete waves.
const uint8_t kConcrete[] = {2};

// A walk's feet: each lifts 0.3 once a second, the right in the first half.
void Gait(ScriptedMotionMgr& script, float t)
{
    // One sine drives both feet: its positive half lifts the right, its negative half the left,
    // and the clamp at 0 keeps the other foot down. At t = 0.25 the right foot is at 0.3 and the
    // left at 0; at t = 0.75 it is the reverse.
    const float s = std::sin(6.2831853f * t) * 0.3f;
    script.bonePoses[HumanBoneNames[SimHuman::kRightFootBone].CStr()] = {HvVector3(0.1f, 0.0f, std::max(s, 0.0f)),
                                                                         HvQuaternion()};
    script.bonePoses[HumanBoneNames[SimHuman::kLeftFootBone].CStr()] = {HvVector3(-0.1f, 0.0f, std::max(-s, 0.0f)),
                                                                        HvQuaternion()};
}

} // namespace

TEST(SimHumanBodySounds, FootThresholdsByBodyStanceAndGait)
{
    // The columns are the foot, action flags, crouching, body and expected threshold. With 0x11
    // both feet share 0.162; with 0x04 and 0x08 the left foot's value is 0.002 below the right's,
    // as in 0.14 and 0.138.
    const struct {
        bool right;
        uint16_t flags;
        bool crouching;
        uint8_t body;
        float threshold;
    } rows[] = {
        {true, 0x04, true, 1, 0.14f},   {true, 0x08, false, 1, 0.13f},  {false, 0x04, true, 1, 0.138f},
        {false, 0x08, false, 7, 0.128f}, {true, 0x01, false, 6, 0.13f}, {false, 0x01, false, 7, 0.12f},
        {true, 0x11, false, 1, 0.162f}, {false, 0x11, false, 0, 0.162f}, {true, 0x01, false, 0, 0.141f},
        {false, 0x01, true, 5, 0.15f},
    };
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(SimHuman::FootThreshold(r.right, r.flags, r.crouching, r.body), r.threshold)
            << r.right << " " << r.flags << " " << r.crouching << " " << int(r.body);
}

TEST(SimHumanBodySounds, StepWavesBySurfaceWithASplashIntoAndOutOfWater)
{
    // The pointer owns the soldier and h merely refers to it. No map or fixture is needed, as the
    // choice of wave rests on foot, surface, water state and random draws.
    std::unique_ptr<HvObject> made(SimHuman::Create());
    SimHuman& h = *dynamic_cast<SimHuman*>(made.get());
    // A fixed seed makes the draws, and with them the counts below, the same on each run.
    g_HvRandom.Seed(5);
    for (int32_t silent : {11, 14, 15, 16, 18, 19, 22, -1, 27})
        for (int i = 0; i < 20; ++i) EXPECT_EQ(h.ChooseFootstepSound(i % 2, silent), nullptr) << silent;
    // Surfaces 6, 10 and 25 take the right foot's wave as the third variant.
    for (int i = 0; i < 40; ++i) {
        // The variant is drawn at random, but on these surfaces the third variant is the right
        // foot's own wave, so the right foot has a single possible result.
        EXPECT_STREQ(h.ChooseFootstepSound(1, 25), "f_rglass.wav");
        EXPECT_STREQ(h.ChooseFootstepSound(1, 6), "f_rwading.wav");
    }
    // The third variant comes with 5, 10 and 15 of 4 to 16: 3 in 13.
    int third = 0, left = 0;
    for (int i = 0; i < 1300; ++i) {
        const std::string w = h.ChooseFootstepSound(0, 2);
        if (w == "f_mconcrete.wav") ++third;
        else if (w == "f_lconcrete.wav") ++left;
    }
    EXPECT_EQ(third + left, 1300);
    // 1300 * 3 / 13 = 300. The spread of such a count is about 15, so 60 leaves roughly four times
    // that.
    EXPECT_NEAR(third, 300, 60);
    // The soldier remembers whether his last step was in water, so the splash comes once per
    // change. After it, wading waves replace those of the surface passed in, and the left foot may
    // still draw the right's wave as its third variant.
    h.inWater = 1;
    EXPECT_STREQ(h.ChooseFootstepSound(0, 2), "f_inwater.wav");
    const std::string wading = h.ChooseFootstepSound(0, 2);
    EXPECT_TRUE(wading == "f_lwading.wav" || wading == "f_rwading.wav") << wading;
    h.inWater = 0;
    EXPECT_STREQ(h.ChooseFootstepSound(1, 2), "f_outwater.wav");
    EXPECT_NE(std::string(h.ChooseFootstepSound(1, 2)).find("concrete"), std::string::npos);
}

TEST_F(SimHumanMoveTest, AWalkingSoldierStepsWithEachFootAndAStillOneDoesNot)
{
    BodySounds body;
    UseScript();
    Place(*human, HvVector3(5.0f, 105.0f, 0.0f));
    // Set by hand because this test runs UpdateBodySounds alone, without the movement that would
    // find the floor.
    human->floorMaterial = const_cast<uint8_t*>(kConcrete);
    human->currentState.actionFlags = 0;
    Gait(script, 0.0f);
    for (int i = 0; i < 120; ++i) {
        clock->gameTime += 1.0f / 60.0f;
        human->UpdateBodySounds();
    }
    EXPECT_TRUE(body.Steps().empty()) << "standing with both feet down";
    human->currentState.actionFlags = 0x01;
    for (int i = 0; i < 240; ++i) {
        clock->frameTime = 1.0f / 60.0f;
        clock->gameTime += clock->frameTime;
        // The gait follows the clock and not the loop counter, so it may begin at any phase. The
        // checks therefore ask for a least number of steps and a balance of the feet, not an exact
        // count.
        Gait(script, clock->gameTime);
        human->UpdateBodySounds();
    }
    const std::vector<std::string> steps = body.Steps();
    ASSERT_GE(steps.size(), 4u);
    // Emitter 2 is the right foot's; a step wave from any other emitter is counted as a left one.
    int lefts = 0, rights = 0;
    for (const BodySounds::Played& p : body.played) {
        if (p.wave.rfind("f_", 0) != 0) continue;
        EXPECT_NE(p.wave.find("concrete"), std::string::npos) << p.wave;
        EXPECT_GE(p.volume, 0.7f);
        EXPECT_LE(p.volume, 1.0f);
        (p.emitter == human->soundHandles[2] ? rights : lefts)++;
    }
    EXPECT_GT(lefts, 0);
    EXPECT_GT(rights, 0);
    EXPECT_LE(std::abs(lefts - rights), 1) << "the feet take turns";
}

TEST_F(SimHumanMoveTest, WadingSplashesAndSendsItsWaterMessagesHereAlone)
{
    // The router is shared by the whole process and may already exist from an earlier test; it is
    // set up here only when it does not.
    if (!HvGameMessageMgr::Existing()) OrlMessageMgr::GetInstance()->Initialize();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    ASSERT_NE(router, nullptr);
    WaterMessages seen;
    for (uint16_t id : {393, 396, 397})
        router->RegisterProcessor(id, new HvGameMessageHandler<WaterMessages>(&seen, &WaterMessages::On), 0, true);
    BodySounds body;
    SimHuman::SetWaterQuery(&TestWater);
    UseScript();
    Place(*human, HvVector3(5.0f, 105.0f, 0.0f));
    human->floorMaterial = const_cast<uint8_t*>(kConcrete);
    human->currentState.actionFlags = 0x01;
    // Two and a half seconds hold two whole ones and stop well before a third, so the
    // once-a-second messages give a firm count of 2.
    for (int i = 0; i < 150; ++i) { // 2.5 s
        clock->frameTime = 1.0f / 60.0f;
        clock->gameTime += clock->frameTime;
        Gait(script, clock->gameTime);
        human->UpdateBodySounds();
    }
    const std::vector<std::string> shallow = body.Steps();
    ASSERT_FALSE(shallow.empty());
    EXPECT_EQ(shallow.front(), "f_inwater.wav");
    for (size_t i = 1; i < shallow.size(); ++i) EXPECT_NE(shallow[i].find("wading"), std::string::npos);
    EXPECT_EQ(seen.seen[396], int(shallow.size())) << "every planted foot in shallow water";
    EXPECT_EQ(seen.seen[393], 2) << "ripples once a second";
    EXPECT_EQ(seen.seen[397], 2);
    // Deep water: steps, no message 396.
    g_waterSurface = 1.5f;
    // The count is compared with its own earlier value, because the recorder still holds the
    // shallow steps. The second of gait that follows lifts and plants both feet, so there are
    // steps that could have sent the message.
    const int before = seen.seen[396];
    for (int i = 0; i < 60; ++i) {
        clock->gameTime += 1.0f / 60.0f;
        Gait(script, clock->gameTime);
        human->UpdateBodySounds();
    }
    EXPECT_EQ(seen.seen[396], before);
    // Out of the water: the next step splashes out.
    SimHuman::SetWaterQuery(nullptr);
    // Emptied so that the first entry afterwards is the first step on dry ground.
    body.played.clear();
    for (int i = 0; i < 60; ++i) {
        clock->gameTime += 1.0f / 60.0f;
        Gait(script, clock->gameTime);
        human->UpdateBodySounds();
    }
    ASSERT_FALSE(body.Steps().empty());
    EXPECT_EQ(body.Steps().front(), "f_outwater.wav");
    g_waterSurface = 0.5f;
    // The handlers point at the local counter, so they must leave the router before it goes out of
    // scope.
    for (uint16_t id : {393, 396, 397}) router->UnregisterProcessor(id, &seen);
}

TEST_F(SimHumanMoveTest, ARunningSoldierBreathesAndStopsWhenHeWalks)
{
    BodySounds body;
    human->actorKind = 1;
    human->currentState.actionFlags = 0x11;
    human->UpdateBreath();
    ASSERT_EQ(body.played.size(), 1u);
    EXPECT_EQ(body.played[0].wave, "breath_run_m.wav");
    EXPECT_FLOAT_EQ(body.played[0].volume, 0.12f);
    void* breath = human->soundHandles[4];
    EXPECT_TRUE(body.looping.count(breath));
    // The first call set the emitter looping and started it, so IsPlaying now answers true and the
    // wave must not be started again.
    human->UpdateBreath();
    EXPECT_EQ(body.played.size(), 1u) << "playing already";
    human->currentState.actionFlags = 0x01;
    // Slowing to a walk stops the wave but keeps the emitter; it is given back when the soldier
    // belongs to another machine, as checked next.
    human->UpdateBreath();
    EXPECT_EQ(body.stopped, std::vector<void*>{breath});
    // A soldier owned elsewhere gives his breath back.
    human->SetOwnerPlayer(5);
    human->UpdateBreath();
    EXPECT_EQ(body.released, std::vector<void*>{breath});
    EXPECT_EQ(human->soundHandles[4], nullptr);
    // Owned here again with his handle cleared, the soldier needs a new emitter before he can
    // breathe. Kind 0 selects the other wave.
    human->SetOwnerPlayer(0);
    human->actorKind = 0;
    human->currentState.actionFlags = 0x11;
    human->UpdateBreath();
    EXPECT_EQ(body.played.back().wave, "breath_run_f.wav");
}

TEST_F(SimHumanMoveTest, TheSurfaceTimerTicksOnceASecondOnAKnownSurface)
{
    human->floorMaterial = nullptr;
    // A value no clock time here matches: it shows that the timer stays untouched without a
    // surface, and it lies more than a second back, so the first known surface ticks at once.
    human->floorTimer = -1.0f;
    clock->gameTime = 10.0f;
    human->UpdateSurfaceTimer();
    EXPECT_EQ(human->floorTimer, -1.0f) << "no surface";
    human->floorMaterial = const_cast<uint8_t*>(kConcrete);
    human->UpdateSurfaceTimer();
    EXPECT_EQ(human->floorTimer, 10.0f);
    clock->gameTime = 11.0f;
    human->UpdateSurfaceTimer();
    EXPECT_EQ(human->floorTimer, 10.0f) << "exactly a second is not more";
    clock->gameTime = 11.01f;
    human->UpdateSurfaceTimer();
    // The timer takes the current time, not the old value plus one second, so a late tick delays
    // the ones after it.
    EXPECT_EQ(human->floorTimer, 11.01f);
}
