// The fire-team behaviours of buildings on hand-made rooms: clearing a room
// beyond a doorway, a doorway's door opened, a building attacked room by room
// and a building held.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "ai/behaviours/AITeamBehaviors.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "ai/tests/AIFireTeamTestSupport.h"
#include "world/HvRoomGroup.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvTransitionLine.h"

namespace {

using aiteam::Fixture;
using aiteam::Posted;

// Appends one point with its position set and the other fields left as HvPathPoint creates them.
// Points keep the order of the calls, so the first one added to a level is pathPoints[0], which
// RoomOfMove reads.
void AddPoint(HvSimLevel& level, const HvVector3& p)
{
    HvPathPoint pp;
    pp.position = p;
    level.pathPoints.Append(pp);
}

// Shared ground for the tests below. `yard` is the open field, and `room` is a rectangle from x =
// 10 to 40 whose left edge carries `doorway`. The levels and the doorway are plain members, and
// the world holds only their addresses, so they must not be copied or moved while a test runs.
class TeamBuildings : public ::testing::Test, public Fixture {
protected:
    TeamBuildings()
    {
        world.field = &yard;
        // A doorway along y at x = 10; the room beyond it (x > 10) is `room`.
        doorway.SetEndPoints(HvVector2(10.0f, -1.0f), HvVector2(10.0f, 1.0f));
        // The name matters as much as the pointer: behaviours keep it as lineName, it goes into
        // their saved form, and an order can be given with a name alone. The saved-form and door
        // tests compare against this exact text.
        doorway.name = HvString("door_a");
        doorway.floorHeightA = 0.0f;
        // Listing the doorway here is what lets it be found by name. A name that no listed line
        // has, such as "nowhere", ends a clear-room order.
        world.lines.push_back(&doorway);
        // The four numbers are the low x, low y, high x and high y of the rectangle, followed by
        // the level found inside it.
        world.areas.push_back({10.0f, -20.0f, 40.0f, 20.0f, &room});
        world.indoor[&room] = true;
    }
    // Gives one update to a behaviour, appending it to the team's stack on the first call so that
    // a test can call this repeatedly. UpdateTeam is called directly, so a finished behaviour is
    // not taken off the stack here. `done` is not reset either: a test that reuses the flag after
    // an end must set it to false first.
    template <class B>
    void Run(AIFireTeamController* t, B* b, bool& done)
    {
        if (!owned.count(b)) {
            t->behaviours->Append(b);
            owned.insert(b);
        }
        // A behaviour handed back through `pushed` is dropped here. Tests that need it, like the
        // one where the wingman order hands over a hold, call UpdateTeam themselves.
        AIBehavior* pushed = nullptr;
        b->UpdateTeam(t, done, pushed);
    }
    // A fresh company and platoon (and humans) for the next row of a table.
    void Restart()
    {
        // The companies go first because their soldier controllers hold raw pointers to the humans
        // deleted in the loop below. The doors, lines and areas of the world are not touched, so
        // what a test set up before its table stays in place for the next row.
        mgr->ClearCompanies();
        for (auto& [id, h] : aiteam::Humans()) {
            world.objects.erase(uint32_t(id));
            delete h;
        }
        // The loop leaves deleted pointers in the map, so it must be emptied before AddTeam or
        // GiveItem uses it again.
        aiteam::Humans().clear();
        // Forgetting the old behaviours is needed because a new one may be allocated at a freed
        // address. Run would then take it for one already appended and never put it on the team's
        // stack.
        owned.clear();
        // Voices reads the whole record, so without this the calls of the previous row would count
        // in the next one.
        router.seen.clear();
        company = mgr->CreateCompany(0, "C0");
        platoon = company->CreatePlatoon(0, 0, "P0");
    }
    // Lists the second parameter of each message 431 in the order posted, which is the number of
    // the voice call as text. The first parameter is the speaker's human id. A message with fewer
    // than two parameters would be read out of bounds.
    std::vector<std::string> Voices() const
    {
        std::vector<std::string> v;
        for (const Posted& p : router.Of(431)) v.push_back(p.params[1]);
        return v;
    }
    // Reads the target of the walk on top of a member's stack. An empty stack or another kind of
    // behaviour gives -999 on each axis, because dynamic_cast yields null for both, so a missing
    // order shows up as a failed comparison and not as a crash.
    static HvVector3 Target(AISoldierController* m)
    {
        auto* walk = dynamic_cast<LocationBehavior*>(m->CurrentBehaviour());
        return walk ? walk->target : HvVector3(-999, -999, -999);
    }
    HvSimLevel yard;
    HvSimLevel room;
    HvTransitionLine doorway;
    // Behaviours that Run has already appended. The set only remembers addresses; nothing is
    // deleted through it.
    std::set<AIBehavior*> owned;
};

// ---- clear room

TEST_F(TeamBuildings, ClearRoomPointChoice)
{
    const HvVector3 centre(10, 0, 0);
    // When `found` is false the two points are not compared, so those rows leave them empty.
    struct Row {
        const char* what;
        std::vector<HvVector3> points;
        bool found;
        HvVector3 entry, second;
    } rows[] = {
        {"x offset for the entry, y offset for the second",
         {{12, 1, 0}, {15, 0.5f, 0}, {11, 6, 0}, {13, -2, 0}},
         true,
         {15, 0.5f, 0},
         {11, 6, 0}},
        {"a single point serves both", {{14, 3, 0}}, true, {14, 3, 0}, {14, 3, 0}},
        {"a point 15 or more away never counts", {{25, 0, 0}, {11, 0.2f, 0}}, true, {11, 0.2f, 0}, {11, 0.2f, 0}},
        {"no x offset is never an entry", {{10, 4, 0}}, false, {}, {}},
        {"no path points", {}, false, {}, {}},
    };
    // In the first row the offsets from the centre (10, 0) are (2, 1), (5, 0.5), (1, 6) and (3,
    // -2). The largest x offset, 5, gives the entry point (15, 0.5), and the largest y offset, 6,
    // gives the second point (11, 6). In the third row (25, 0) lies exactly 15 away, so the limit
    // itself is already out of range.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        HvSimLevel level;
        for (const HvVector3& p : r.points) AddPoint(level, p);
        HvVector3 entry, second;
        ASSERT_EQ(ClearRoomBehavior::ChoosePoints(&level, centre, entry, second), r.found);
        if (!r.found) continue;
        EXPECT_EQ(entry.x, r.entry.x);
        EXPECT_EQ(entry.y, r.entry.y);
        EXPECT_EQ(second.x, r.second.x);
        EXPECT_EQ(second.y, r.second.y);
    }
    // The room side is the end-point offset farther from the leader.
    const HvVector3 side = ClearRoomBehavior::RoomSidePoint(doorway, centre, HvVector3(0, 0, 0));
    // The doorway runs along y, so its end points are offset along x. With the leader at x = 0 the
    // farther offset is the one beyond x = 10, and y stays at -1, the value of the first end
    // point.
    EXPECT_GT(side.x, 10.0f);
    EXPECT_EQ(side.y, -1.0f);
}

// Follows one order from the choice of men to its end. The leader is member 1, so the expected
// runners, members 0 and 3, come from the two ends of the list and neither of them leads.
TEST_F(TeamBuildings, ClearRoomSendsTwoRunnersAndEndsWhenTheEntryManHasArrived)
{
    // Measured from the doorway's middle (10, 0), the x offsets are 2, 6 and 1 and the y offsets
    // 1, 0 and 5. The entry man must therefore go to (16, 0) and the second man to (11, 5).
    AddPoint(room, {12, 1, 0});
    AddPoint(room, {16, 0, 0});
    AddPoint(room, {11, 5, 0});
    AIFireTeamController* t = AddTeam(4);
    t->aliveCount = 4; // listeners for the calls
    t->SetLeader(t->members[1]);
    // The order raises a runner's pace to 2. Locking this one at 0 shows that the order respects
    // the lock, while the unlocked second man does change.
    t->members[0]->paceLocked = true;
    t->members[0]->pace = 0;
    auto* clear = new ClearRoomBehavior();
    clear->SetTransitionLine(&doorway);
    bool done = false;
    Run(t, clear, done);
    ASSERT_FALSE(done);
    EXPECT_TRUE(clear->started);
    AISoldierController* entry = t->members[0];
    AISoldierController* second = t->members[3];
    EXPECT_EQ(clear->entryMan, entry);
    EXPECT_EQ(clear->secondMan, second);
    EXPECT_EQ(Target(entry).x, 16.0f);
    EXPECT_EQ(Target(second).y, 5.0f);
    EXPECT_EQ(static_cast<LocationBehavior*>(entry->CurrentBehaviour())->targetLevel, &room);
    EXPECT_EQ(entry->pace, 0); // a locked pace stays
    EXPECT_EQ(second->pace, 2);
    // Member 2 is neither first nor last in the team, so he is given nothing to do.
    EXPECT_TRUE(t->members[2]->behaviours->IsEmpty());
    EXPECT_EQ(Voices(), std::vector<std::string>{"13"});

    // Still walking: nothing changes.
    Run(t, clear, done);
    EXPECT_FALSE(done);
    // The entry man watches from its point: the room is cleared.
    entry->behaviours->Clear();
    // A watch on top of the emptied stack stands for the entry man having arrived, as nobody
    // really walks in this test.
    entry->behaviours->PushFront(AINewCoverArea(HvVector3(20, 0, 0), HvVector3(1, 0, 0), 0.5f));
    Run(t, clear, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(entry->behaviours->IsEmpty());
    // Exactly two calls prove that the update in between, with the men still walking, posted none.
    // The ASSERT also guards the index 1 used below.
    ASSERT_EQ(Voices().size(), 2u);
    EXPECT_EQ(Voices()[1], "17");
    // The closing call is spoken by the entry man; his id is sent as decimal text.
    EXPECT_EQ(router.Of(431)[1].params[0], std::to_string(entry->humanId));
}

// Checks who may be the second man. Only the last active member is considered: when he is the
// acting leader nobody replaces him, although in the second row member 1 is free.
TEST_F(TeamBuildings, ClearRoomSecondManRules)
{
    AddPoint(room, {12, 1, 0});
    AddPoint(room, {11, 5, 0});
    struct Row {
        const char* what;
        int32_t size;
        int32_t leader;
        bool second;
    } rows[] = {
        {"a team of one sends only the entry man", 1, 0, false},
        {"the last active member is the acting leader", 3, 2, false},
        {"the last active member is sent", 3, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Restart();
        AIFireTeamController* t = AddTeam(r.size);
        t->SetLeader(t->members[size_t(r.leader)]);
        auto* clear = new ClearRoomBehavior();
        clear->SetTransitionLine(&doorway);
        bool done = false;
        Run(t, clear, done);
        EXPECT_FALSE(done);
        EXPECT_EQ(clear->secondMan != nullptr, r.second);
        // The id and the pointer must agree, since the id is what gets saved. Without a second man
        // the id is -1.
        EXPECT_EQ(clear->secondManId == -1, !r.second);
    }
}

// A door id given with the order is checked before anybody is sent. Each row either sends the men
// or ends in its first update, and doorAfter tells whether the id was kept or replaced by -1.
TEST_F(TeamBuildings, ClearRoomDoorChecksAndMissingGround)
{
    AddPoint(room, {12, 1, 0});
    // A second doorway at x = 30, used only as the line of door 901, so that this door belongs
    // somewhere else than to the order's doorway.
    HvTransitionLine other(HvVector2(30, -1), HvVector2(30, 1));
    world.Add(900).human = false;
    world.doors[900].line = &doorway;
    world.Add(901).human = false;
    world.doors[901].line = &other;
    world.Add(902).human = false;
    world.objects[902].position = HvVector3(1, 0, 0); // a crate nearer than the doorway
    struct Row {
        const char* what;
        int32_t door;
        bool locked;
        bool moved;
        int32_t doorAfter;
    } rows[] = {
        {"a door of the doorway stays", 900, false, true, 900},
        {"a locked door ends the order", 900, true, false, 900},
        {"a door of another doorway is dropped", 901, false, true, -1},
        {"an object nearer than the doorway ends it", 902, false, false, 902},
        {"an id of nothing is dropped", 777, false, true, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Restart();
        // Restart leaves the doors as they are, so the lock is written for each row; otherwise the
        // locked row would also stop the rows after it.
        world.doors[900].locked = r.locked;
        AIFireTeamController* t = AddTeam(2);
        t->SetLeader(t->members[0]);
        auto* clear = new ClearRoomBehavior();
        clear->SetTransitionLine(&doorway);
        clear->SetDoorId(r.door);
        bool done = false;
        Run(t, clear, done);
        // Ending and sending exclude each other here: a refused order is done at once and leaves
        // the first member's stack empty.
        EXPECT_EQ(done, !r.moved);
        EXPECT_EQ(!t->members[0]->behaviours->IsEmpty(), r.moved);
        EXPECT_EQ(clear->doorId, r.doorAfter);
    }
    // No line of that name, and no path point beyond the doorway.
    Restart();
    AIFireTeamController* t = AddTeam(2);
    auto* lost = new ClearRoomBehavior();
    // Sets the name without a line pointer, so the behaviour has to look the doorway up and finds
    // none.
    lost->lineName = HvString("nowhere");
    bool done = false;
    Run(t, lost, done);
    EXPECT_TRUE(done);
    // Replaces the array to lose the point added at the top of the test. The doorway is valid this
    // time, so the lack of a place to run to is the reason for the end.
    room.pathPoints = HvArray<HvPathPoint>(1);
    auto* bare = new ClearRoomBehavior();
    bare->SetTransitionLine(&doorway);
    // The flag is still true from the order before. Without the reset the next check would pass
    // even if the update did nothing.
    done = false;
    Run(t, bare, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(t->members[0]->behaviours->IsEmpty());
}

TEST_F(TeamBuildings, ClearRoomReplansWhenAManIsLostAndAfterARead)
{
    AddPoint(room, {12, 1, 0});
    AddPoint(room, {11, 5, 0});
    AIFireTeamController* t = AddTeam(3);
    t->SetLeader(t->members[1]);
    auto* clear = new ClearRoomBehavior();
    clear->SetTransitionLine(&doorway);
    bool done = false;
    Run(t, clear, done);
    ASSERT_EQ(clear->entryMan, t->members[0]);
    // The entry man falls: the next member is sent.
    world.objects[t->members[0]->humanId].destroyed = true;
    // The number of active members falls from 3 to 2, which makes the order plan again in this
    // update. The fallen man still stands at index 0 of the list, so the next one is index 1. He
    // is also the acting leader, which does not keep him from being the entry man.
    Run(t, clear, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(clear->entryMan, t->members[1]);
    EXPECT_EQ(clear->activeCountAtStart, 2);

    // The saved form keeps ids, count and name; the pointers come back by id.
    std::stringstream s;
    clear->WriteFields(s);
    // This copy is only read and never updated, so its pointers have had no chance to be looked
    // up. That is why entryMan is still null below while entryManId is already valid.
    ClearRoomBehavior back;
    ASSERT_TRUE(back.ReadFields(s));
    EXPECT_EQ(back.entryManId, int32_t(t->members[1]->humanId));
    EXPECT_EQ(back.activeCountAtStart, 2);
    EXPECT_TRUE(back.lineName == HvString("door_a"));
    EXPECT_EQ(back.entryMan, nullptr);
}

// ---- team door opening

TEST_F(TeamBuildings, DoorOpeningHandsTheDoorToOneMemberUntilItStandsOpen)
{
    // A door needs two entries under one id: an object that is not human, and a door record that
    // names its line. An object without the record counts as no door.
    world.Add(900).human = false;
    world.doors[900].line = &doorway;
    AIFireTeamController* t = AddTeam(3);
    t->aliveCount = 3;
    t->SetLeader(t->members[0]);
    auto* open = new TeamHandleOpeningDoorBehavior();
    open->SetTransitionLine(&doorway);
    open->SetDoorId(900);
    // The kind is passed on to the opener, where it appears as creatorValue 1, and with it the
    // team makes call 14. A kind of -1 makes no call.
    open->SetOrderKind(1);
    bool done = false;
    Run(t, open, done);
    ASSERT_FALSE(done);
    AISoldierController* opener = t->members[0];
    EXPECT_EQ(open->opener, opener);
    // Checking the type first makes the static_cast in the next line valid.
    ASSERT_EQ(opener->CurrentType(), OpenSpecifiedDoorBehavior::kTypeIndex);
    auto* door = static_cast<OpenSpecifiedDoorBehavior*>(opener->CurrentBehaviour());
    EXPECT_EQ(door->doorId, 900);
    EXPECT_EQ(door->creatorValue, 1);
    EXPECT_TRUE(door->lineName == HvString("door_a"));
    EXPECT_EQ(Voices(), std::vector<std::string>{"14"});
    // With the door still shut a further update neither ends the order nor repeats the call, as
    // the final count of one call shows.
    Run(t, open, done);
    EXPECT_FALSE(done);
    // The test opens the door itself, because the opener's own behaviour is never run. The order
    // watches the door's state and not the opener's progress.
    world.doors[900].open = true;
    Run(t, open, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(opener->behaviours->IsEmpty());
    EXPECT_EQ(Voices().size(), 1u);
}

// Reasons to refuse the order before anybody moves. Every row must end in the first update with an
// empty stack and no voice call; only the locked door also tells the local player.
TEST_F(TeamBuildings, DoorOpeningEndsOnAnOpenLockedForeignOrMissingDoor)
{
    HvTransitionLine other(HvVector2(30, -1), HvVector2(30, 1));
    world.Add(900).human = false;
    world.Add(901).human = false;
    world.doors[901].line = &other;
    world.Add(902).human = false; // no door
    struct Row {
        const char* what;
        int32_t door;
        bool open, locked;
        int32_t notices;
    } rows[] = {
        {"already open", 900, true, false, 0},
        {"locked: the local player is told", 900, false, true, 1},
        {"a door of another doorway", 901, false, false, 0},
        {"not a door", 902, false, false, 0},
        {"no door", -1, false, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Restart();
        world.lockedNotices = 0;
        // The door record takes locked before open, while Row declares open before locked.
        // Swapping them would exchange the first two rows without a compile error. Writing the
        // whole record also clears what the previous row left.
        world.doors[900] = {r.locked, r.open, &doorway};
        AIFireTeamController* t = AddTeam(2);
        auto* open = new TeamHandleOpeningDoorBehavior();
        open->SetTransitionLine(&doorway);
        open->SetDoorId(r.door);
        open->SetOrderKind(0);
        bool done = false;
        Run(t, open, done);
        EXPECT_TRUE(done);
        EXPECT_TRUE(t->members[0]->behaviours->IsEmpty());
        EXPECT_EQ(world.lockedNotices, r.notices);
        EXPECT_TRUE(Voices().empty());
    }
}

TEST_F(TeamBuildings, DoorOpeningLeavesAnInterruptedOpenerAloneAndEndsWhenTheDoorOpens)
{
    world.Add(900).human = false;
    world.doors[900].line = &doorway;
    AIFireTeamController* t = AddTeam(2);
    t->SetLeader(t->members[0]);
    auto* open = new TeamHandleOpeningDoorBehavior();
    open->SetTransitionLine(&doorway);
    open->SetDoorId(900);
    bool done = false;
    Run(t, open, done);
    AISoldierController* opener = t->members[0];
    // Something else takes over on top of the door behaviour. The order must wait without pushing
    // the door behaviour again.
    opener->behaviours->PushFront(AINewCoverArea(HvVector3(5, 5, 0), HvVector3(1, 0, 0), 0.5f));
    Run(t, open, done);
    EXPECT_FALSE(done);
    world.doors[900].open = true;
    Run(t, open, done);
    EXPECT_TRUE(done);
    // At its end the order clears the opener's stack only if the door behaviour is on top. Here
    // the watch is on top, so it survives.
    EXPECT_EQ(opener->CurrentType(), CoverAreaBehavior::kTypeIndex);
    EXPECT_TRUE(Voices().empty()); // order kind -1 makes no call
}

// ---- attack structure

// A building of four rooms R0..R3 (R0–R1, R0–R2, R2–R3), one level and one
// path point each, beside the yard.
class AttackFixture : public TeamBuildings {
protected:
    // Lays the rooms out in a row along x with their path points at (100, 5), (110, 5), (120, 5)
    // and (130, 5). Each area reaches 5 units to both sides of its point, so neighbouring areas
    // touch at x = 105, 115 and 125.
    AttackFixture()
    {
        for (int32_t i = 0; i < 4; ++i) {
            rooms[i].id = uint16_t(50 + i);
            levels[i] = new HvSimLevel(); // the room owns its levels
            // The way back from a level to its room. A soldier or a contact only carries a level,
            // and the building is found through the room.
            levels[i]->room = &rooms[i];
            rooms[i].levels.Append(levels[i]);
            AddPoint(*levels[i], HvVector3(100.0f + 10.0f * float(i), 5, 0));
            world.areas.push_back({95.0f + 10.0f * float(i), 0, 105.0f + 10.0f * float(i), 10, levels[i]});
            world.indoor[levels[i]] = true;
            // The order of the members gives the room index, so index i in an attack's room list
            // is rooms[i].
            building.members.Append(&rooms[i]);
        }
        Link(0, 1);
        Link(0, 2);
        Link(2, 3);
        // The empty group comes first so that the building gets index 1. A group index that was
        // never set or was lost in saving could otherwise pass as a correct 0.
        world.buildings.push_back(&other);
        world.buildings.push_back(&building);
        yardRoom.id = 1;
        yard.room = &yardRoom;
        // Every team move ends at its first update, so each leg ends at once.
        world.invalidBeyondX = -1.0e9f;
    }
    // Makes a connection that can be walked both ways. A link made on one side only would let a
    // search enter a room and not come back, which the way from R1 to R2 through R0 depends on.
    void Link(int32_t a, int32_t b)
    {
        rooms[a].neighbours.Append(&rooms[b]);
        rooms[b].neighbours.Append(&rooms[a]);
    }
    // Tells which room the current team move leads to: 0 to 3 for a room, -1 when no team move is
    // on top, 9 when the target is none of the rooms' points. Only x is compared, and exactly,
    // which is enough because the four points differ in x.
    int32_t RoomOfMove(AttackStructureBehavior* attack)
    {
        auto* move = dynamic_cast<TeamLocationBehavior*>(attack->subStack->Head());
        if (!move) return -1;
        for (int32_t i = 0; i < 4; ++i)
            if (move->target.x == levels[i]->pathPoints[0].position.x) return i;
        return 9;
    }
    HvSimRoom rooms[4];
    HvSimLevel* levels[4];
    HvRoomGroup building, other;
    HvSimRoom yardRoom;
};

TEST_F(AttackFixture, AttackGoesToTheContactThenRoomByRoomNearestFirst)
{
    AIFireTeamController* t = AddTeam(4);
    t->SetLeader(t->members[0]);
    // An attack starts only with the leader outdoors, so he must be put in the yard before the
    // first update.
    t->actingLeader->level = &yard;
    AIContact& c = t->contacts.emplace_back();
    c.objectId = 7;
    c.position = levels[0]->pathPoints[0].position;
    c.level = levels[0];
    c.reportTime = 99.0f;
    auto* attack = new AttackStructureBehavior();
    bool done = false;
    Run(t, attack, done);
    ASSERT_FALSE(done);
    EXPECT_EQ(attack->groupIndex, 1);
    EXPECT_EQ(attack->roomsLeft, 4);
    EXPECT_EQ(RoomOfMove(attack), 0);

    std::vector<int32_t> order;
    // Each leg takes two updates: the first ends the move and marks its room as cleared, the
    // second chooses the next room. The limit of 20 keeps a faulty search from looping forever;
    // four rooms need far fewer.
    for (int32_t step = 0; step < 20 && !done; ++step) {
        const int32_t leg = RoomOfMove(attack);
        if (leg >= 0) order.push_back(leg);
        Run(t, attack, done); // the leg ends; its room is cleared
        // Nobody walks in this test, so the leader is put into the reached room by hand. The next
        // choice starts from there.
        if (leg >= 0 && leg < 4) t->actingLeader->level = levels[leg];
        if (!done) Run(t, attack, done); // the next leg
    }
    EXPECT_TRUE(done);
    // From R0 at x = 100 the neighbour R1 is 10 units away and R2 is 20, so R1 comes first. R1
    // leads only back to R0, so the search passes through that cleared room to R2, and from there
    // to R3.
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(attack->roomsLeft, 0);
}

TEST_F(AttackFixture, AttackCannotStartFromIndoorsOrWithoutAnIndoorContact)
{
    struct Row {
        const char* what;
        bool leaderIndoors;
        bool contactIndoors;
    } rows[] = {{"the leader is indoors", true, true}, {"the contact is outdoors", false, false}};
    // Each row breaks one condition and keeps the other, so the end can have only one cause.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Restart();
        AIFireTeamController* t = AddTeam(2);
        t->SetLeader(t->members[0]);
        t->actingLeader->level = r.leaderIndoors ? levels[1] : &yard;
        AIContact& c = t->contacts.emplace_back();
        c.level = r.contactIndoors ? levels[0] : &yard;
        auto* attack = new AttackStructureBehavior();
        bool done = false;
        Run(t, attack, done);
        EXPECT_TRUE(done);
        EXPECT_TRUE(attack->subStack->IsEmpty());
    }
}

TEST_F(AttackFixture, AttackCountsARoomReachedTwiceOnceAndEndsOnALegOutside)
{
    AIFireTeamController* t = AddTeam(2);
    t->SetLeader(t->members[0]);
    t->actingLeader->level = &yard;
    AIContact& c = t->contacts.emplace_back();
    c.position = levels[2]->pathPoints[0].position;
    c.level = levels[2];
    auto* attack = new AttackStructureBehavior();
    bool done = false;
    Run(t, attack, done);
    // This update ends the leg to R2 and takes roomsLeft from 4 to 3. The leader's level is still
    // the yard, so the room counts as reached by the target of the leg and not by where the leader
    // stands.
    Run(t, attack, done); // reaches R2
    EXPECT_EQ(attack->roomsLeft, 3);
    auto* again = new TeamLocationBehavior();
    again->target = levels[2]->pathPoints[0].position;
    // Puts a second move to R2 on the attack's own stack. It ends like the first, but its room is
    // already marked, so the count must stay at 3.
    attack->subStack->PushFront(again);
    Run(t, attack, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(attack->roomsLeft, 3);
    auto* out = new TeamLocationBehavior();
    // This target lies in none of the building's rooms. A leg that ends there ends the whole
    // attack, although three rooms are still left.
    out->target = HvVector3(0, 0, 0); // the yard
    attack->subStack->PushFront(out);
    Run(t, attack, done);
    EXPECT_TRUE(done);
}

TEST_F(AttackFixture, ASavedAttackGoesOnWithTheNextUnclearedRoom)
{
    auto* attack = new AttackStructureBehavior();
    // The state of a half-finished attack is written by hand. The fields must agree with each
    // other: two of the four marks are cleared, so roomsLeft is 2.
    attack->started = true;
    attack->groupIndex = 1;
    attack->rooms.assign(4, AIRoomMark{});
    attack->rooms[0].cleared = 1;
    attack->rooms[1].cleared = 1;
    attack->rooms[1].searchMark = 3;
    attack->searchNumber = 3;
    attack->roomsLeft = 2;
    std::stringstream s;
    attack->WriteFields(s);
    // This object was never given to a team's stack, so the test has to let go of it itself.
    attack->Release();

    auto* back = new AttackStructureBehavior();
    ASSERT_TRUE(back->ReadFields(s));
    // Only the index is saved. The pointer is found again through the world's list of buildings,
    // where index 1 is `building`.
    EXPECT_EQ(back->group, &building);
    ASSERT_EQ(back->rooms.size(), 4u);
    EXPECT_EQ(back->rooms[1].searchMark, 3);
    AIFireTeamController* t = AddTeam(2);
    t->SetLeader(t->members[0]);
    t->actingLeader->level = levels[1];
    bool done = false;
    Run(t, back, done);
    EXPECT_FALSE(done);
    // The leader stands in R1, whose only neighbour R0 is cleared, so the next uncleared room is
    // R2, reached through R0. No contact is needed, because the attack was saved as started.
    EXPECT_EQ(RoomOfMove(back), 2);

    // A group index the scene does not have reads as no building (and is
    // kept for the next save).
    std::stringstream bad;
    // Only the index is changed, and the scene has two groups, so 7 points past the end of the
    // list.
    back->groupIndex = 7;
    back->WriteFields(bad);
    AttackStructureBehavior lost;
    ASSERT_TRUE(lost.ReadFields(bad));
    EXPECT_EQ(lost.group, nullptr);
    EXPECT_EQ(lost.groupIndex, 7);
    // Without a building each room lookup must answer -1 and not follow the null group.
    EXPECT_EQ(lost.RoomIndex(&rooms[0]), -1);
}

// ---- defend structure

TEST_F(AttackFixture, DefenceSendsWaypointHoldersToTheirPostsAndTheOthersToCover)
{
    // One post for three members: it decides who is sent to a fixed place, and the other two must
    // look for cover. The position lies inside R0, where the team stands.
    AIPlatoonWaypoint w;
    w.position = HvVector3(101, 6, 0);
    w.facing = HvVector3(0, 1, 0);
    w.halfAngle = 0.7f;
    w.kind = 0;
    platoon->waypoints.push_back(w);
    AIFireTeamController* t = AddTeam(3, HvVector3(100, 2, 0));
    t->SetLeader(t->members[0]);
    for (AISoldierController* m : t->members) {
        m->level = levels[0];
        m->forward = HvVector3(1, 0, 0);
    }
    // An enemy outside, in the yard.
    world.Add(7).company = 1;
    AIContact& c = t->contacts.emplace_back();
    c.objectId = 7;
    c.position = HvVector3(0, 0, 0);
    c.level = &yard;
    // The way out of R0, with its middle at (95, 5). The covering members are expected to watch
    // this point and not the contact itself, which stands at the origin.
    HvTransitionLine exit(HvVector2(95, 4), HvVector2(95, 6));
    exit.floorHeightA = 0.0f;
    // Routes are keyed by a pair of rooms, from and to. This one leads from the team's room to the
    // contact's room.
    world.routes[{&rooms[0], &yardRoom}] = &exit;

    auto* hold = new DefendStructureBehavior();
    bool done = false;
    Run(t, hold, done);
    ASSERT_FALSE(done);
    EXPECT_EQ(hold->phase, 1);
    EXPECT_EQ(hold->group, &building);
    int32_t posted = 0, covering = 0;
    for (AISoldierController* m : t->members) {
        // A member who got the post is known by his startWaypoint. The test does not fix which of
        // the three it is, only that there is exactly one.
        if (m->startWaypoint) {
            ++posted;
            ASSERT_EQ(m->CurrentType(), LocationBehavior::kTypeIndex);
            auto* walk = static_cast<LocationBehavior*>(m->CurrentBehaviour());
            EXPECT_EQ(walk->target.x, 101.0f);
            EXPECT_TRUE(walk->overridePace);
            EXPECT_EQ(walk->pace, 2);
            // The behaviour below the walk is what remains when the walk ends, so the member
            // arrives and then watches.
            auto* cover = dynamic_cast<CoverAreaBehavior*>(walk->next);
            ASSERT_NE(cover, nullptr);
            // The watch point lies 3 units ahead of the post along its facing: y = 6 + 3 * 1 = 9.
            // The arc is the waypoint's halfAngle unchanged.
            EXPECT_EQ(cover->watchPoint.y, 9.0f);
            EXPECT_EQ(cover->arc, 0.7f);
            continue;
        }
        ++covering;
        ASSERT_EQ(m->CurrentType(), RunForCoverBehavior::kTypeIndex);
        auto* run = static_cast<RunForCoverBehavior*>(m->CurrentBehaviour());
        EXPECT_EQ(run->searchRadius, 5.01f);
        // Watched through the doorway toward the contact's room.
        EXPECT_EQ(run->threatPoint.x, 95.0f);
        EXPECT_EQ(run->threatPoint.y, 5.0f);
        auto* cover = dynamic_cast<CoverAreaBehavior*>(run->next);
        ASSERT_NE(cover, nullptr);
        // A twelfth of pi is 15 degrees, much narrower than the arc of 0.7 (about 40 degrees) at
        // the post.
        EXPECT_FLOAT_EQ(cover->arc, 3.14159265f / 12.0f);
    }
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(covering, 2);
}

TEST_F(AttackFixture, DefenceRedeploysOnlyWhenTheEnemyGetsInOrOut)
{
    AIFireTeamController* t = AddTeam(2, HvVector3(100, 2, 0));
    t->SetLeader(t->members[0]);
    for (AISoldierController* m : t->members) m->level = levels[0];
    world.Add(7).company = 1;
    AIContact& c = t->contacts.emplace_back();
    c.objectId = 7;
    c.position = HvVector3(0, 0, 0);
    c.level = &yard;
    auto* hold = new DefendStructureBehavior();
    bool done = false;
    Run(t, hold, done);
    ASSERT_EQ(hold->phase, 1);
    // Turn the covering members' watches: give one a cover watch to turn.
    AISoldierController* m = t->members[1];
    m->behaviours->Clear();
    // The watch faces along +y, away from the contact, so a turn can be told from a watch that was
    // left alone.
    m->behaviours->PushFront(AINewCoverArea(HvVector3(0, 0, 0), HvVector3(0, 1, 0), 0.2f));
    Advance(2.5f);
    Run(t, hold, done);
    EXPECT_EQ(hold->phase, 1);
    auto* cover = static_cast<CoverAreaBehavior*>(m->CurrentBehaviour());
    // From about (100, 2) the contact at the origin lies almost straight along -x, so the x part
    // of the direction is close to -1. Turning the watch leaves phase at 1; a redeployment would
    // have raised it.
    EXPECT_LT(cover->watchDirection.x, -0.99f); // toward the contact, no redeployment
    // The enemy gets in.
    t->contacts[0].level = levels[3];
    t->contacts[0].position = levels[3]->pathPoints[0].position;
    // The contact is indoors now, but no time has passed since the last update, so the change is
    // not noticed yet.
    Run(t, hold, done);
    EXPECT_EQ(hold->phase, 1); // not before the next check
    Advance(4.1f);
    Run(t, hold, done);
    // Once the check is due, the contact's change from outdoors to indoors raises phase to 2, and
    // the member's watch gives way to a new run for cover.
    EXPECT_EQ(hold->phase, 2);
    EXPECT_EQ(m->CurrentType(), RunForCoverBehavior::kTypeIndex);
    EXPECT_FALSE(done);

    // A saved defence finds its building again.
    std::stringstream s;
    hold->WriteFields(s);
    DefendStructureBehavior back;
    ASSERT_TRUE(back.ReadFields(s));
    EXPECT_EQ(back.group, &building);
    EXPECT_EQ(back.phase, 2);
}

TEST_F(AttackFixture, DefenceFromOutdoorsEndsAtOnce)
{
    AIFireTeamController* t = AddTeam(2);
    t->SetLeader(t->members[0]);
    // The yard does have a room, but that room belongs to no building, so there is nothing to
    // defend and phase stays at 0.
    t->actingLeader->level = &yard;
    auto* hold = new DefendStructureBehavior();
    bool done = false;
    Run(t, hold, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(hold->phase, 0);
}

// ---- investigation, hold, team suppress, scatter (on the open yard)

// A human carrying one item in hand: grenades for the leader who fires
// first, a rifle for the suppressor.
class ItemHuman : public aiteam::FakeHuman {
public:
    // The same stock of two is used for count and ammo, so the item is usable whether it is thrown
    // or fired.
    ItemHuman(aiteam::Object* o, AISoldierItem::Kind kind) : FakeHuman(o) { item.kind = kind; item.count = item.ammo = 2; }
    int32_t GetSlotCount() override { return 1; }
    // Returns a copy whatever slot is asked for, so using the item does not lower the stock kept
    // here.
    AISoldierItem GetItem(int32_t) override { return item; }
    int32_t GetHeldSlot() override { return 0; }
    bool IsHoldingItem() override { return true; }
    AISoldierItem item;
};

// Swaps a member's fake human for one that carries an item. Both the map and the controller point
// to the human, so both must be changed once the old one is deleted; Restart later deletes the new
// one through the map. The world object stays the same, so id and position are kept.
void GiveItem(aiteam::World& world, AISoldierController* m, AISoldierItem::Kind kind)
{
    auto* h = new ItemHuman(&world.objects[m->humanId], kind);
    delete aiteam::Humans()[int32_t(m->humanId)];
    aiteam::Humans()[int32_t(m->humanId)] = h;
    m->human = h;
}

TEST_F(TeamBuildings, InvestigationEndsAtOnceOnAKnownThreatAndRunsOtherwise)
{
    AIFireTeamController* t = AddTeam(3);
    t->SetLeader(t->members[0]);
    t->threatLevel = 1;
    // This watch shows whether the members were touched. It must survive the order that ends at
    // once and be replaced by the one that runs.
    t->members[1]->behaviours->PushFront(AINewCoverArea(HvVector3(), HvVector3(1, 0, 0), 0.5f));
    auto* known = new TeamInvestigationBehavior();
    known->target = HvVector3(-40, 0, 0);
    bool done = false;
    Run(t, known, done);
    EXPECT_TRUE(done);
    EXPECT_FALSE(known->started);
    EXPECT_EQ(t->members[1]->CurrentType(), CoverAreaBehavior::kTypeIndex); // untouched

    t->threatLevel = 0;
    t->members[2]->paceLocked = true;
    t->members[2]->pace = 0;
    auto* look = new TeamInvestigationBehavior();
    look->target = HvVector3(-40, 0, 0);
    // The wish to throw first is dropped in the first update when nobody can throw, and the team
    // moves out at once.
    look->leaderThrowsFirst = true; // nobody carries a grenade
    done = false;
    Run(t, look, done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(look->started);
    EXPECT_FALSE(look->leaderThrowsFirst);
    ASSERT_FALSE(look->subStack->IsEmpty());
    EXPECT_EQ(look->subStack->Head()->typeIndex, TeamLocationBehavior::kTypeIndex);
    EXPECT_EQ(t->members[1]->pace, 2);
    EXPECT_EQ(t->members[2]->pace, 0);
    EXPECT_NE(t->members[1]->CurrentType(), CoverAreaBehavior::kTypeIndex);

    // A move refused (its target is no place to walk to) ends in the first
    // tick: every member walks again and the investigation ends.
    world.invalidBeyondX = -1.0e9f;
    auto* refused = new TeamInvestigationBehavior();
    refused->target = HvVector3(-40, 0, 0);
    Run(t, refused, done);
    EXPECT_TRUE(done);
    // The end sets the pace back to 1, except for the member whose pace is locked, who stays at 0.
    EXPECT_EQ(t->members[1]->pace, 1);
    EXPECT_EQ(t->members[2]->pace, 0);
}

TEST_F(TeamBuildings, InvestigationLeaderFiresOnlyBetweenTwentyAndThirtyUnits)
{
    struct Row {
        const char* what;
        float distance;
        bool fires;
    } rows[] = {{"25 units: a grenade in the first tick", 25.0f, true}, {"15 units: too close", 15.0f, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Restart();
        AIFireTeamController* t = AddTeam(2);
        AISoldierController* g = t->members[1];
        GiveItem(world, g, AISoldierItem::kThrown);
        t->SetLeader(t->members[0]);
        auto* look = new TeamInvestigationBehavior();
        // Puts the target exactly r.distance from the grenadier's eye, along y only. 25 lies
        // between the limits of 20 and 30, while 15 is below the lower one.
        look->target = g->eyePosition + HvVector3(0, -r.distance, 0);
        look->leaderThrowsFirst = true;
        bool done = false;
        Run(t, look, done);
        EXPECT_EQ(t->actingLeader, g); // the grenadier leads
        EXPECT_EQ(g->CurrentType() == FragLocationBehavior::kTypeIndex, r.fires);
        // The flag is cleared in both rows, so a leader who is too close does not try again in a
        // later update.
        EXPECT_FALSE(look->leaderThrowsFirst);
    }
}

TEST_F(TeamBuildings, HoldRules)
{
    AIFireTeamController* t = AddTeam(3);
    t->SetLeader(t->members[0]);
    // Without cover orders the members only stop where they stand.
    for (AISoldierController* m : t->members) {
        m->behaviours->PushFront(AINewCoverArea(HvVector3(), HvVector3(1, 0, 0), 0.5f));
        // A far goal makes it visible that the hold moves the goal to where the member stands, and
        // does not merely empty his stack.
        m->goalPoint = HvVector3(50, 50, 0);
    }
    t->movementROE = kMovementROEHold;
    auto* hold = new TeamHoldBehavior();
    bool done = false;
    Run(t, hold, done);
    EXPECT_FALSE(done);
    for (AISoldierController* m : t->members) {
        EXPECT_TRUE(m->behaviours->IsEmpty());
        EXPECT_EQ(m->goalPoint.x, m->eyePosition.x);
        EXPECT_EQ(m->closestGoalApproach, 998001.0f);
    }
    // The rule turns to Advance: the hold ends and empties every stack.
    t->members[1]->behaviours->PushFront(AINewCoverArea(HvVector3(), HvVector3(1, 0, 0), 0.5f));
    t->movementROE = kMovementROEAdvance;
    Run(t, hold, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(t->members[1]->behaviours->IsEmpty());

    // Advance at all costs: the orders once, and the end in the same update.
    t->movementROE = kMovementROEAdvanceAtAllCosts;
    // Unlike the hold ended by Advance, this one leaves the members' stacks alone: the order is
    // over, but the run for cover it gave goes on.
    auto* brief = new TeamHoldBehavior();
    brief->takeCover = true;
    done = false;
    Run(t, brief, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(brief->started);
    EXPECT_EQ(t->members[0]->CurrentType(), RunForCoverBehavior::kTypeIndex);
}

TEST_F(TeamBuildings, HoldWithCoverProbesAndSuppressesOnlyInAPlayersTeam)
{
    // Both passes have the same weapons, rules and contact, so any difference in the orders comes
    // from the kind of team.
    for (bool autonomous : {true, false}) {
        SCOPED_TRACE(autonomous ? "autonomous" : "a player's team");
        Restart();
        AIFireTeamController* t = AddTeam(3, HvVector3(), autonomous);
        for (AISoldierController* m : t->members) GiveItem(world, m, AISoldierItem::kFirearm);
        t->SetLeader(t->members[0]);
        t->movementROE = kMovementROEHold;
        t->combatROE = kCombatROESuppress;
        world.Add(7).company = 1;
        world.objects[7].position = HvVector3(0, 30, 0);
        AIContact& c = t->contacts.emplace_back();
        c.objectId = 7;
        c.position = HvVector3(0, 30, 0);
        c.reportTime = 99.0f;
        auto* hold = new TeamHoldBehavior();
        hold->takeCover = true;
        bool done = false;
        Run(t, hold, done);
        EXPECT_FALSE(done);
        int32_t suppressing = 0;
        for (AISoldierController* m : t->members) {
            AIBehavior* b = m->CurrentBehaviour();
            ASSERT_NE(b, nullptr);
            // The suppressor's fire lies on top of his run for cover, so the loop steps down one
            // behaviour and then checks his run like the others'.
            if (b->typeIndex == SuppressBehavior::kTypeIndex) {
                ++suppressing;
                EXPECT_EQ(m, t->members[2]); // nearest the latest contact
                EXPECT_EQ(static_cast<SuppressBehavior*>(b)->targetPoint.y, 30.0f);
                b = b->next;
            }
            ASSERT_EQ(b->typeIndex, RunForCoverBehavior::kTypeIndex);
            auto* run = static_cast<RunForCoverBehavior*>(b);
            EXPECT_EQ(run->searchRadius, 10.01f);
            EXPECT_EQ(run->threatPoint.y, 30.0f);
            // Only a player's team watches (and may probe) behind the run.
            EXPECT_EQ(run->next != nullptr, !autonomous);
        }
        EXPECT_EQ(suppressing, autonomous ? 0 : 1);
    }
}

TEST_F(TeamBuildings, TeamSuppressWaitsForContactsTakesCoverThenWatchesAndNeverEnds)
{
    AIFireTeamController* t = AddTeam(2);
    auto* sup = new TeamSuppressBehavior();
    bool done = false;
    Run(t, sup, done);
    EXPECT_EQ(sup->phase, 0);
    EXPECT_TRUE(t->members[0]->behaviours->IsEmpty());
    world.Add(7).company = 1;
    AIContact& c = t->contacts.emplace_back();
    c.objectId = 7;
    c.position = HvVector3(20, 0, 0);
    // Set to false so that the check below proves the order itself turns it on.
    t->followUpEngagement = false;
    Run(t, sup, done);
    EXPECT_EQ(sup->phase, 1);
    EXPECT_TRUE(t->followUpEngagement);
    ASSERT_EQ(t->members[0]->CurrentType(), RunForCoverBehavior::kTypeIndex);
    EXPECT_EQ(static_cast<RunForCoverBehavior*>(t->members[0]->CurrentBehaviour())->searchRadius, 30.01f);
    // An empty stack stands for having reached cover. It is what moves the order from phase 1 to
    // phase 2.
    for (AISoldierController* m : t->members) m->behaviours->Clear(); // in cover
    Run(t, sup, done);
    EXPECT_EQ(sup->phase, 2);
    ASSERT_EQ(t->members[1]->CurrentType(), CoverAreaBehavior::kTypeIndex);
    auto* cover = static_cast<CoverAreaBehavior*>(t->members[1]->CurrentBehaviour());
    EXPECT_EQ(cover->watchPoint.x, 20.0f);
    EXPECT_FLOAT_EQ(cover->arc, 3.14159265f / 6.0f);
    // Time alone must not end this order, however long the contact stays quiet.
    Advance(100.0f);
    Run(t, sup, done);
    EXPECT_FALSE(done);
}

TEST_F(TeamBuildings, ScatterOrdersTheAIFightersOnceAndEndsAfterItsTime)
{
    AIFireTeamController* t = AddTeam(3);
    world.objects[t->members[2]->humanId].aiControlled = false; // the player
    t->members[2]->behaviours->PushFront(AINewCoverArea(HvVector3(), HvVector3(1, 0, 0), 0.5f));
    auto* scatter = new ScatterBehavior();
    // The end time has already passed, yet the first update still gives the orders before it
    // reports the end. The first point becomes the threat to run from, the second the point to
    // watch.
    scatter->SetScatter(HvVector3(1, 1, 0), HvVector3(10, 0, 0), 99.0f); // already past
    bool done = false;
    Run(t, scatter, done);
    EXPECT_TRUE(done);
    for (int32_t i = 0; i < 2; ++i) {
        AISoldierController* m = t->members[size_t(i)];
        ASSERT_EQ(m->CurrentType(), RunForCoverBehavior::kTypeIndex);
        auto* run = static_cast<RunForCoverBehavior*>(m->CurrentBehaviour());
        EXPECT_EQ(run->threatPoint.x, 1.0f);
        EXPECT_EQ(run->searchRadius, 50.0f);
        auto* cover = dynamic_cast<CoverAreaBehavior*>(run->next);
        ASSERT_NE(cover, nullptr);
        EXPECT_FALSE(cover->automaticStance);
        EXPECT_EQ(cover->watchPoint.x, 10.0f);
    }
    EXPECT_EQ(t->members[2]->CurrentType(), CoverAreaBehavior::kTypeIndex); // the player is not ordered

    // A later end: orders at once, the end after the time.
    Restart();
    // Restart has removed the first team, so `t` must not be used from here on.
    AIFireTeamController* u = AddTeam(2);
    auto* later = new ScatterBehavior();
    later->SetScatter(HvVector3(1, 1, 0), HvVector3(10, 0, 0), 103.0f);
    done = false;
    Run(u, later, done);
    EXPECT_FALSE(done);
    // The end time is 103. The update before was still ahead of it, and 3.5 seconds more carry the
    // clock past it.
    Advance(3.5f);
    Run(u, later, done);
    EXPECT_TRUE(done);
}

// ---- wingman

TEST_F(TeamBuildings, WingmanPhasesFollowGatherHoldAndReform)
{
    AIFireTeamController* t = AddTeam(3);
    AISoldierController* player = t->members[2];
    // The player is recognised by not being AI controlled. He is the last member and SetLeader is
    // never called, so the wingman order itself must make him the acting leader.
    world.objects[player->humanId].aiControlled = false;
    for (AISoldierController* m : t->members) m->level = &yard;
    auto* wing = new TeamWingmanBehavior();
    // Starts as true so that the check below proves the update writes false.
    bool done = true;
    Run(t, wing, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(t->actingLeader, player);
    EXPECT_EQ(wing->phase, 1);
    EXPECT_EQ(wing->playerId, int32_t(player->humanId));
    EXPECT_EQ(player->formationSlot, 0u);
    for (int32_t i = 0; i < 2; ++i) {
        AISoldierController* m = t->members[size_t(i)];
        ASSERT_EQ(m->CurrentType(), MoveInFormationBehavior::kTypeIndex);
        EXPECT_EQ(static_cast<MoveInFormationBehavior*>(m->CurrentBehaviour())->leaderId, player->humanId);
        EXPECT_EQ(m->formationSlot, uint32_t(i + 1));
    }
    // Still and gathered for just over three seconds (0.1 s ticks): cover sectors.
    for (int32_t i = 0; i < 30; ++i) Run(t, wing, done);
    // Thirty ticks of 0.1 seconds make 3.0 seconds, which is not yet more than three. The next
    // tick crosses the limit and phase becomes 2.
    EXPECT_EQ(wing->phase, 1);
    Run(t, wing, done);
    EXPECT_EQ(wing->phase, 2);
    // The player walks off: the wingmen follow again.
    player->eyePosition = player->eyePosition + HvVector3(1, 0, 0);
    Run(t, wing, done);
    EXPECT_EQ(wing->phase, 1);
    EXPECT_EQ(wing->stillTime, 0.0f);
    // A member with nothing to do makes the team re-form at the next update.
    t->members[0]->behaviours->Clear();
    // Phase 4 is the one CoverAgainstAttacker sets. Setting it by hand shows that an idle member
    // brings the team back to following from there too.
    wing->phase = 4;
    Run(t, wing, done);
    EXPECT_EQ(wing->phase, 1);
    EXPECT_EQ(t->members[0]->CurrentType(), MoveInFormationBehavior::kTypeIndex);
}

TEST_F(TeamBuildings, WingmanUnderHoldGivesNoOrdersAndHandsOverAHoldWhenThePlayerDies)
{
    AIFireTeamController* t = AddTeam(3);
    AISoldierController* player = t->members[0];
    world.objects[player->humanId].aiControlled = false;
    t->movementROE = kMovementROEHold;
    auto* wing = new TeamWingmanBehavior();
    bool done = false;
    Run(t, wing, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(wing->phase, 0);
    EXPECT_TRUE(t->members[1]->behaviours->IsEmpty());

    world.objects[player->humanId].destroyed = true;
    // Run would drop the behaviour handed back, so the update is called directly here.
    AIBehavior* pushed = nullptr;
    wing->UpdateTeam(t, done, pushed);
    EXPECT_TRUE(done);
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->typeIndex, TeamHoldBehavior::kTypeIndex);
    EXPECT_FALSE(static_cast<TeamHoldBehavior*>(pushed)->takeCover);
    // A hold already below the wingman is kept instead.
    t->behaviours->Append(pushed);
    AIBehavior* again = nullptr;
    wing->UpdateTeam(t, done, again);
    EXPECT_EQ(again, nullptr);
}

TEST_F(TeamBuildings, WingmenProbeTowardAnAttackerByTheirSideOfThePlayer)
{
    AIFireTeamController* t = AddTeam(3, HvVector3(0, 0, 0));
    AISoldierController* player = t->members[0];
    world.objects[player->humanId].aiControlled = false;
    for (AISoldierController* m : t->members) m->level = &yard;
    AIFireTeamController* enemy = AddTeam(1, HvVector3(0, 0, 0));
    AISoldierController* shooter = enemy->members[0];
    auto* wing = new TeamWingmanBehavior();
    bool done = false;
    Run(t, wing, done);
    wing->stillTime = 1.0f;
    // Members at 1 and 2 units from the player; the attacker beyond the player.
    shooter->eyePosition = player->eyePosition + HvVector3(0, -20, 0);
    // With the attacker on the other side of the player, the member must first pass the player, so
    // his distance is added to 5: members at 1 and 2 units probe 6 and 7 units.
    wing->CoverAgainstAttacker(t, player, shooter->humanId);
    EXPECT_EQ(wing->phase, 4);
    for (int32_t i = 1; i < 3; ++i) {
        AISoldierController* m = t->members[size_t(i)];
        ASSERT_EQ(m->CurrentType(), ProbeBehavior::kTypeIndex);
        EXPECT_FLOAT_EQ(static_cast<ProbeBehavior*>(m->CurrentBehaviour())->probeDistance, 5.0f + float(i));
    }
    // Within a second nothing more; then an attacker on the members' side moves
    // only members within 4.5 units of the player.
    wing->phase = 1;
    shooter->eyePosition = player->eyePosition + HvVector3(0, 20, 0);
    t->members[2]->eyePosition = player->eyePosition + HvVector3(0, 4.8f, 0);
    for (AISoldierController* m : t->members)
        if (m != player) m->behaviours->Clear();
    // No time has passed since the last reaction, so this call must do nothing, even though phase
    // was set back and the stacks are empty.
    wing->CoverAgainstAttacker(t, player, shooter->humanId);
    EXPECT_TRUE(t->members[1]->behaviours->IsEmpty());
    Advance(1.5f);
    wing->CoverAgainstAttacker(t, player, shooter->humanId);
    ASSERT_EQ(t->members[1]->CurrentType(), ProbeBehavior::kTypeIndex);
    // On the attacker's side the distance is subtracted: 5 - 1 = 4 for the first member. For the
    // second it is 5 - 4.8 = 0.2, too short for a probe.
    EXPECT_FLOAT_EQ(static_cast<ProbeBehavior*>(t->members[1]->CurrentBehaviour())->probeDistance, 4.0f);
    EXPECT_TRUE(t->members[2]->behaviours->IsEmpty()); // 5 - 4.8 is not above 0.5

    wing->FreezeAtPlayer(t);
    EXPECT_EQ(wing->phase, 2);
    EXPECT_EQ(wing->lastPlayerPosition.y, player->eyePosition.y);
}

// ---- grenade order

TEST_F(TeamBuildings, GrenadeOrderChoosesTheThrowerAndTheDoorMan)
{
    world.Add(900).human = false;
    world.doors[900].line = &doorway;
    // Member 0 leads in every row and is never given the grenade or the door, even when he is the
    // only carrier. A free member who is not the thrower opens the door; if there is none, the
    // thrower opens it first and then throws.
    struct Row {
        const char* what;
        int32_t size;
        std::vector<int32_t> carriers;
        int32_t door;
        int32_t thrower;      // -1: nobody throws
        int32_t doorMan;      // -1: none opens the door apart from the thrower
        bool throwerOpens;    // the door behaviour before the grenade
        const char* call;
    } rows[] = {
        {"only the acting leader carries one", 3, {0}, -1, -1, -1, false, "19"},
        {"no door: the thrower goes alone", 3, {2}, -1, 2, -1, false, "15"},
        {"a door and a second member", 3, {2}, 900, 2, 1, false, "15"},
        {"a single free member opens and throws", 2, {1}, 900, 1, -1, true, "15"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Restart();
        AIFireTeamController* t = AddTeam(r.size);
        t->aliveCount = r.size;
        for (int32_t c : r.carriers) GiveItem(world, t->members[size_t(c)], AISoldierItem::kThrown);
        t->SetLeader(t->members[0]);
        auto* order = new TeamDirectOrderToFragBehavior();
        order->SetTransitionLine(&doorway);
        order->SetDoorId(r.door);
        order->SetOrderKind(3);
        bool done = false;
        Run(t, order, done);
        EXPECT_EQ(done, r.thrower < 0);
        ASSERT_EQ(Voices(), std::vector<std::string>{r.call});
        for (int32_t i = 0; i < r.size; ++i) {
            AISoldierController* m = t->members[size_t(i)];
            if (i == r.thrower) {
                ASSERT_EQ(m->CurrentType(), r.throwerOpens ? OpenSpecifiedDoorBehavior::kTypeIndex
                                                           : FragRoomBehavior::kTypeIndex);
                if (r.throwerOpens) {
                    // The grenade lies below the door behaviour, so it comes up once the door is
                    // dealt with.
                    EXPECT_EQ(m->CurrentBehaviour()->next->typeIndex, FragRoomBehavior::kTypeIndex);
                }
            } else if (i == r.doorMan) {
                EXPECT_EQ(m->CurrentType(), OpenSpecifiedDoorBehavior::kTypeIndex);
            } else {
                EXPECT_TRUE(m->behaviours->IsEmpty());
            }
        }
    }
}

TEST_F(TeamBuildings, GrenadeOrderEndsWithTheThrowerWatchingTheDoorway)
{
    AIFireTeamController* t = AddTeam(3);
    GiveItem(world, t->members[1], AISoldierItem::kThrown);
    t->SetLeader(t->members[0]);
    auto* order = new TeamDirectOrderToFragBehavior();
    order->SetTransitionLine(&doorway);
    order->SetOrderKind(3);
    bool done = false;
    Run(t, order, done);
    AISoldierController* thrower = t->members[1];
    ASSERT_EQ(order->thrower, thrower);
    Run(t, order, done);
    EXPECT_FALSE(done); // still throwing
    // The grenade is thrown; another member is busy, so the team is not idle
    // (an idle team would be handed the work again).
    thrower->behaviours->Clear();
    t->members[2]->behaviours->PushFront(AINewCoverArea(HvVector3(), HvVector3(1, 0, 0), 0.5f));
    Run(t, order, done);
    EXPECT_TRUE(done);
    ASSERT_EQ(thrower->CurrentType(), CoverAreaBehavior::kTypeIndex);
    // The watch is set on the doorway itself, at x = 10, so the thrower keeps the way out of the
    // room covered.
    EXPECT_EQ(static_cast<CoverAreaBehavior*>(thrower->CurrentBehaviour())->watchPoint.x, 10.0f);

    // Another kind of order stays without effect.
    auto* other = new TeamDirectOrderToFragBehavior();
    other->SetTransitionLine(&doorway);
    // With kind 2 the order neither starts nor ends, so it would stay on the team's stack without
    // giving any orders.
    other->SetOrderKind(2);
    done = false;
    Run(t, other, done);
    EXPECT_FALSE(done);
    EXPECT_FALSE(other->started);
}

} // namespace
