// Fire teams: rules of engagement and their delay, orders through the AI
// manager's messages, formation slots, contacts and threat level, voices and
// the stream form.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/tests/AIFireTeamTestSupport.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "data/SetupFilePlanAction.h"
#include "framework/HvGameRulesMgr.h"

using namespace aiteam;

namespace {

// Adds the parameters in the order given, which matters because the handlers tell them apart by
// position. The caller has to Release the message after handling it.
HvGameMessage* Order(uint16_t id, std::initializer_list<HvObject*> values, bool routed, uint8_t sender)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    for (HvObject* v : values) m->AddParam(v);
    m->SetRouted(routed);
    m->SetSender(sender);
    return m;
}

// The third parameter names the fire team and the fourth carries the rule's value; the first two
// are 0 in each order of these tests.
HvGameMessage* RuleOrder(uint16_t id, uint32_t team, int32_t value, bool routed = false, uint8_t sender = 0)
{
    return Order(id, {HvULong::Create(0), HvULong::Create(0), HvULong::Create(team), HvInt::Create(value)}, routed,
                 sender);
}

// A rules manager that plays a multiplayer game as server or as client.
class Rules : public HvGameRulesMgr {
public:
    // The object is the current rules manager for exactly as long as it lives. The destructor
    // publishes null and not a previous manager, so two of these must not be nested.
    explicit Rules(bool server) : server_(server) { Publish(this); }
    ~Rules() override { Publish(nullptr); }
    bool IsMultiplayer() const override { return true; }
    bool IsServer() const override { return server_; }
    const char* GetName() const override { return "Rules"; }
    uint16_t GetTypeId() const override { return 99; }

private:
    bool server_;
};

} // namespace

// ---- rules of engagement

TEST(AIFireTeamRules, OrdersTakeTheRemainderNeverNegative)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(1);
    struct Case {
        int32_t value, movement, formation;
    } cases[] = {{0, 0, 0}, {2, 2, 0}, {4, 1, 0}, {-1, 2, 1}, {-3, 0, 1}, {INT_MIN, 1, 0}};
    for (const Case& c : cases) {
        t->SetMovementROE(c.value);
        t->SetCombatROE(c.value);
        t->SetFormationROE(c.value);
        EXPECT_EQ(t->orderedMovementROE, c.movement) << c.value;
        EXPECT_EQ(t->orderedCombatROE, c.movement) << c.value;
        EXPECT_EQ(t->orderedFormationROE, c.formation) << c.value;
    }
}

TEST(AIFireTeamRules, AnOrderedRuleWaitsASecondAndTwoPendingRulesShareTheTimer)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(3, HvVector3(), false);
    // Update does not run here, so the leader and the living count are set by hand. The
    // announcements checked at the end need a leader.
    t->actingLeader = t->GetMember(0);
    t->aliveCount = 3;
    HvClock::GetInstance()->frameTime = 0.3f;
    // Movement and combat now differ from the rules in force while formation does not, so the
    // formation call below adds nothing to the shared timer. Two steps of 0.3 make the 0.6.
    t->SetMovementROE(kMovementROEHold);
    t->SetCombatROE(kCombatROERecon);
    // Both pending: each tick adds the frame step twice.
    t->ApplyOrderedFormationRule();
    t->ApplyOrderedMovementRule(nullptr);
    t->ApplyOrderedCombatRule();
    EXPECT_NEAR(t->ruleChangeTimer, 0.6f, 1e-5f);
    EXPECT_EQ(t->movementROE, kMovementROEAdvance);
    t->ApplyOrderedMovementRule(nullptr); // 0.9
    EXPECT_EQ(t->movementROE, kMovementROEAdvance);
    t->ApplyOrderedCombatRule(); // 1.2: the combat rule goes first
    EXPECT_EQ(t->combatROE, kCombatROERecon);
    EXPECT_EQ(t->movementROE, kMovementROEAdvance);
    EXPECT_FLOAT_EQ(t->ruleChangeTimer, 0.0f);
    // The movement rule starts from 0 again.
    for (int i = 0; i < 3; ++i) t->ApplyOrderedMovementRule(nullptr);
    // Three steps from 0 reach only 0.9, which is still short of the second; the fourth reaches
    // 1.2 and the rule changes.
    EXPECT_EQ(t->movementROE, kMovementROEAdvance);
    t->ApplyOrderedMovementRule(nullptr);
    EXPECT_EQ(t->movementROE, kMovementROEHold);
    // Hold puts a TeamHold in front that takes cover (no player member).
    ASSERT_TRUE(t->CurrentIs(38));
    EXPECT_TRUE(static_cast<TeamHoldBehavior*>(t->Current())->takeCover);
    // Announced: recon (report 3) then hold (report 0).
    std::vector<std::string> reports;
    // Message 504 is the report, with its number in the fourth parameter. The order of the reports
    // follows the order in which the rules took effect.
    for (const Posted& p : f.router.Of(504)) reports.push_back(p.params[3]);
    EXPECT_EQ(reports, (std::vector<std::string>{"3", "0"}));
}

TEST(AIFireTeamRules, ACombatRuleWithoutLeaderChangesSilentlyAndKeepsTheFormation)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2, HvVector3(), false);
    t->formationType = 3;
    // Two ticks of 0.6 make 1.2, just enough to pass the one second, so the change happens in the
    // second call.
    HvClock::GetInstance()->frameTime = 0.6f;
    t->SetCombatROE(kCombatROESuppress);
    t->ApplyOrderedCombatRule();
    t->ApplyOrderedCombatRule();
    EXPECT_EQ(t->combatROE, kCombatROESuppress);
    EXPECT_EQ(t->formationType, 3);
    // Neither a report nor a voice line is sent, because there is no leader to speak for the team.
    EXPECT_TRUE(f.router.seen.empty());
}

TEST(AIFireTeamRules, AdvanceAfterHoldResumesTheWaitingMove)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2, HvVector3(), false);
    t->actingLeader = t->GetMember(0);
    t->aliveCount = 2;
    f.company->platoons[0]->fireTeams[0]->aliveCount = 2;
    // The ordered and the current rule have to agree at first; only then does the order below
    // count as a change from hold to advance.
    t->movementROE = t->orderedMovementROE = kMovementROEHold;
    auto* move = new TeamLocationBehavior();
    // Marks the move as already planned. The test expects advancing to take this mark away, so
    // that the move is planned afresh from where the team stands.
    move->planned = true;
    t->behaviours->PushFront(move);
    // Pushed last and therefore in front: the hold is current and the move waits behind it.
    t->behaviours->PushFront(new TeamHoldBehavior());
    // A frame step above one second lets a single tick apply the rule.
    HvClock::GetInstance()->frameTime = 1.5f;
    t->SetMovementROE(kMovementROEAdvance);
    t->ApplyOrderedMovementRule(nullptr);
    EXPECT_EQ(t->movementROE, kMovementROEAdvance);
    EXPECT_FALSE(move->planned);
    std::vector<std::string> voices;
    // Message 431 is a voice line: the speaker is the first parameter, the line's number the
    // second.
    for (const Posted& p : f.router.Of(431)) voices.push_back(p.params[1]);
    EXPECT_EQ(voices, (std::vector<std::string>{"7"}));
    ASSERT_EQ(f.router.Of(504).size(), 1u);
    EXPECT_EQ(f.router.Of(504)[0].params[3], "1");
}

// ---- orders through the AI manager

TEST(AIFireTeamOrders, OnlyTheOwningPlayerOrdersAPlayersTeamAndBadValuesAreDropped)
{
    Fixture f;
    AIFireTeamController* ai = f.AddTeam(2);
    AIFireTeamController* mine = f.AddTeam(2, HvVector3(), false);
    // Soldier 200 is the first member of the second team, which has index 1. Its owner, player 3,
    // is the only sender whose orders that team takes.
    f.world.objects[200].owner = 3;
    (void)ai;
    // The rules make this peer the server of a multiplayer game, the side that acts on orders.
    Rules rules(true);
    struct Case {
        uint16_t id;
        uint32_t team;
        int32_t value;
        bool routed;
        uint8_t sender;
        int32_t expected; // ordered value after, -1 unchanged
    } cases[] = {
        {417, 1, 0, true, 3, 0},    // the owner
        {417, 1, 2, true, 4, -1},   // another player
        {417, 1, -1, true, 3, -1},  // negative
        {417, 1, 3, true, 3, -1},   // out of range
        {417, 0, 0, true, 3, -1},   // an autonomous team
        {417, 7, 0, true, 3, -1},   // no such team
        {464, 1, 1, true, 3, 1},    // formation
        {464, 1, 2, true, 3, -1},   // formation out of range
        {418, 1, 2, true, 3, 2},    // combat
    };
    for (const Case& c : cases) {
        // Start values that each accepted case changes. They also show that the range check comes
        // before the remainder taken by the setters: -1 would turn into 2 and 3 into 0, but a
        // dropped order leaves the 1.
        mine->orderedMovementROE = mine->orderedCombatROE = 1;
        mine->orderedFormationROE = 0;
        HvGameMessage* m = RuleOrder(c.id, c.team, c.value, c.routed, c.sender);
        // 417 is the movement rule, 418 the combat rule and 464 the formation rule; each has its
        // own handler.
        if (c.id == 417) f.mgr->HandleMovementRule(m);
        else if (c.id == 418) f.mgr->HandleCombatRule(m);
        else f.mgr->HandleFormationRule(m);
        m->Release();
        const int32_t got = c.id == 417 ? mine->orderedMovementROE
                            : c.id == 418 ? mine->orderedCombatROE
                                          : mine->orderedFormationROE;
        const int32_t before = c.id == 464 ? 0 : 1;
        EXPECT_EQ(got, c.expected < 0 ? before : c.expected) << c.id << " " << c.value << " " << int(c.sender);
    }
    // The case aimed at team 0 must not have reached the autonomous team either.
    EXPECT_EQ(ai->orderedMovementROE, 1);
}

TEST(AIFireTeamOrders, AClientDoesNotActAndALocalMessageIsTheLocalPlayers)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(1, HvVector3(), false);
    f.world.objects[100].owner = 0; // the local player (no rules manager: player 0)
    HvGameMessage* m = RuleOrder(417, 0, 0, false, 9); // made here: the sender field is not trusted
    f.mgr->HandleMovementRule(m);
    EXPECT_EQ(t->orderedMovementROE, 0);
    // Back to 1, so that handling the same message a second time would show as a 0.
    t->orderedMovementROE = 1;
    {
        // The client's rules are current only inside this block. The message is the one that was
        // just obeyed, so being a client is the only difference.
        Rules client(false);
        f.mgr->HandleMovementRule(m);
        EXPECT_EQ(t->orderedMovementROE, 1);
    }
    m->Release();
}

TEST(AIFireTeamOrders, NonFiniteMoveAndCoverOrdersAreDropped)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2, HvVector3(), false);
    f.world.objects[100].owner = 0;
    // The team has its owner and a leader, so the value that is not finite is the only reason for
    // dropping the orders.
    t->actingLeader = t->GetMember(0);
    const float nan = std::nanf("");
    // Message 419 is a move order: after the team come the position and the id of a location, with
    // -1 for none.
    HvGameMessage* bad = Order(419, {HvULong::Create(0), HvULong::Create(0), HvULong::Create(0),
                                     HvFloat3::Create(HvVector3(nan, 0, 0)), HvInt::Create(-1)},
                               false, 0);
    f.mgr->HandleMoveTeam(bad);
    bad->Release();
    EXPECT_TRUE(t->behaviours->IsEmpty());
    // Message 434 is a cover order whose fourth parameter is an angle in radians.
    HvGameMessage* cover = Order(434, {HvULong::Create(0), HvULong::Create(0), HvULong::Create(0),
                                       HvFloat::Create(INFINITY)},
                                 false, 0);
    f.mgr->HandleCoverDirection(cover);
    cover->Release();
    EXPECT_TRUE(t->behaviours->IsEmpty());
    // A finite quarter turn covers along +y with a spread of pi/6.
    HvGameMessage* good = Order(434, {HvULong::Create(0), HvULong::Create(0), HvULong::Create(0),
                                      HvFloat::Create(1.5707964f)},
                                false, 0);
    f.mgr->HandleCoverDirection(good);
    good->Release();
    ASSERT_TRUE(t->CurrentIs(34));
    auto* c = static_cast<TeamCoverBehavior*>(t->Current());
    // The angle becomes the direction (cos, sin), so pi/2 gives (0, 1).
    EXPECT_NEAR(c->direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(c->direction.y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(c->spread, 0.5235988f);
    EXPECT_TRUE(c->fixedView);
}

TEST(AIFireTeamOrders, MoveOrderOfAnIdlePlayersTeamAppendsALocationAndSaysSeven)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2, HvVector3(), false);
    t->actingLeader = t->GetMember(0);
    t->aliveCount = 2;
    // A delay in front keeps the move queued behind it, where it is appended.
    t->behaviours->PushFront(new DelayBehavior());
    t->MoveTo(HvVector3(5, 6, 0), true);
    ASSERT_NE(t->behaviours->GetAt(1), nullptr);
    ASSERT_EQ(t->behaviours->GetAt(1)->typeIndex, 30);
    auto* move = static_cast<TeamLocationBehavior*>(t->behaviours->GetAt(1));
    // The move order raises the point by 1, so a height of 0 becomes 1.
    EXPECT_EQ(move->target, HvVector3(5, 6, 1));
    EXPECT_TRUE(move->reportWhenDone);
    EXPECT_TRUE(f.router.Of(431).empty()); // a busy team says nothing
    // With the delay gone the team is idle. The three seconds take it past the two that radio
    // lines keep apart, so that spacing cannot be what silences the line.
    t->behaviours->Clear();
    f.Advance(3.0f);
    t->MoveTo(HvVector3(5, 6, 0), true); // an idle one says 7
    ASSERT_EQ(f.router.Of(431).size(), 1u);
    EXPECT_EQ(f.router.Of(431)[0].params[1], "7");
}

// The mission's locations are its waypoints; a location with a plan sends the
// team along the plan's point sequences.
TEST(AIFireTeamOrders, MoveToALocationWithAPathWalksItsPointSequences)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2, HvVector3(), false);
    t->actingLeader = t->GetMember(0);
    t->aliveCount = 2;
    f.world.objects[100].owner = 0;
    SetupFile& setup = OrlDataMgr::GetInstance()->GetCurrentMission()->GetSetup();
    // The setup belongs to the current mission and is shared between tests, so it is emptied
    // before use and again at the end.
    setup.Reset();
    // hasPlan and plan are set separately, because a location can claim a plan whose id names
    // none, as location 3 does.
    auto location = [&](int32_t id, HvVector3 at, bool hasPlan, int32_t plan) {
        SetupFileWaypointEntry w;
        w.vaskId = id;
        w.position[0] = at.x, w.position[1] = at.y, w.position[2] = at.z;
        w.hasPlan = hasPlan;
        w.plan = plan;
        setup.waypoints.Append(w);
    };
    location(1, HvVector3(50, 0, 0), true, 9);  // with a path
    location(2, HvVector3(80, 0, 0), false, 0); // without
    location(3, HvVector3(20, 0, 0), true, 4);  // its plan does not exist
    location(4, HvVector3(64, 1, 0), false, 0); // ties with 5 for a point between them
    location(5, HvVector3(64, -1, 0), true, 9);
    SetupFilePlanEntry plan;
    plan.vaskId = 9;
    auto path = [](std::initializer_list<HvVector3> points) {
        auto* a = new PlanActionPath();
        for (const HvVector3& p : points) a->points.PushBack(SetupPoint{{p.x, p.y, p.z}, 0});
        return a;
    };
    // Two paths with a wait between them. Only the paths become behaviours, one for each, which
    // gives the two entries of walked.
    plan.AddAction(path({HvVector3(1, 1, 0), HvVector3(2, 1, 0)}));
    plan.AddAction(new PlanActionWait());
    plan.AddAction(path({HvVector3(3, 3, 0)}));
    setup.plans.Append(plan);

    struct Case {
        const char* what;
        HvVector3 position;
        int32_t locationId;
        std::vector<int32_t> appended; // type indices after the delay in front
    };
    // 45 is a walk along a path and 30 a plain move to a point.
    const std::vector<int32_t> walked{45, 45}, moved{30}, nothing{};
    // A position finds a location nearer than 2.0, so 1.9 matches and 2.0 does not. A location id
    // decides by itself, whatever the position. An unknown id falls back to the plain move, but a
    // location whose plan is missing gives no behaviour at all. In the last case 4 and 5 are both
    // 1 away, and 4, listed first and without a path, wins.
    const Case cases[] = {
        {"1.9 units from a location with a path", HvVector3(50, 1.9f, 0), -1, walked},
        {"2.0 units from it", HvVector3(50, 2.0f, 0), -1, moved},
        {"its id", HvVector3(0, 0, 0), 1, walked},
        {"a location without a path", HvVector3(0, 0, 0), 2, moved},
        {"an id naming no location", HvVector3(0, 0, 0), 77, moved},
        {"a path id naming no path", HvVector3(0, 0, 0), 3, nothing},
        {"equal distances: the first location", HvVector3(64, 0, 0), -1, moved},
    };
    for (const Case& c : cases) {
        t->behaviours->Clear();
        // The delay keeps the order from starting and takes index 0, so the behaviours of the
        // order are read from index 1 on.
        t->behaviours->PushFront(new DelayBehavior());
        HvGameMessage* m = Order(419, {HvULong::Create(0), HvULong::Create(0), HvULong::Create(0),
                                       HvFloat3::Create(c.position), HvInt::Create(c.locationId)},
                                 false, 0);
        f.mgr->HandleMoveTeam(m);
        m->Release();
        std::vector<int32_t> got;
        for (int32_t i = 1; AIBehavior* b = t->behaviours->GetAt(i); ++i) got.push_back(b->typeIndex);
        EXPECT_EQ(got, c.appended) << c.what;
        if (got == walked) {
            auto* first = static_cast<TeamPathBehavior*>(t->behaviours->GetAt(1));
            auto* second = static_cast<TeamPathBehavior*>(t->behaviours->GetAt(2));
            ASSERT_EQ(first->waypoints.size(), 2u);
            // Setup points keep their height second.
            EXPECT_EQ(first->waypoints[1].point, HvVector3(2, 0, 1));
            EXPECT_FALSE(first->loop || first->backAndForth);
            ASSERT_EQ(second->waypoints.size(), 1u);
            EXPECT_EQ(second->waypoints[0].point, HvVector3(3, 0, 3));
        }
    }
    t->behaviours->Clear();
    setup.Reset();
}

TEST(AIFireTeamOrders, CancelLastMoveRemovesTheMoveAndTheCoverAfterIt)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2);
    auto* before = new TeamCoverBehavior();
    // A cover with time left, in front of the move. Cancelling keeps it in the queue but sets its
    // duration to 0, so that the team does not go on waiting in it.
    before->duration = 5.0f;
    t->behaviours->Append(before);
    t->behaviours->Append(new TeamLocationBehavior());
    t->behaviours->Append(new TeamCoverBehavior());
    // Stands for what a member is doing for the move; cancelling clears the members' queues along
    // with the team's.
    t->GetMember(1)->behaviours->Append(new DelayBehavior());
    t->CancelLastMove();
    ASSERT_FALSE(t->behaviours->IsEmpty());
    EXPECT_EQ(t->behaviours->GetAt(0), before);
    EXPECT_EQ(t->behaviours->GetAt(1), nullptr);
    EXPECT_FLOAT_EQ(before->duration, 0.0f);
    EXPECT_TRUE(t->GetMember(1)->behaviours->IsEmpty());
}

TEST(AIFireTeamOrders, ClearRoomOrdersStackTheirBehaviours)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2, HvVector3(), false);
    t->actingLeader = t->GetMember(0);
    // The leader has to be a player here, because the end of the test shows that an AI leader's
    // team ignores the order.
    f.world.objects[100].aiControlled = false;
    t->OrderClearRoom(true, 7, 0); // no doorway along the aim
    EXPECT_TRUE(t->behaviours->IsEmpty());
    f.world.doorway = "door_a";
    // The doorway exists now, so it is the last argument, 2, that makes the team ignore the order;
    // with 0 the same call succeeds.
    t->OrderClearRoom(true, 7, 2);
    EXPECT_TRUE(t->behaviours->IsEmpty());
    t->OrderClearRoom(true, 7, 0);
    ASSERT_TRUE(t->CurrentIs(51));
    // The door behaviour, 51, lies on top of 39, so the team deals with the door first and goes on
    // with 39 afterwards.
    EXPECT_EQ(t->behaviours->GetAt(1)->typeIndex, 39);
    auto* door = static_cast<TeamHandleOpeningDoorBehavior*>(t->Current());
    EXPECT_EQ(door->orderKind, 0);
    EXPECT_EQ(door->doorId, 7);
    EXPECT_STREQ(door->lineName.CStr(), "door_a");
    // An AI leader takes no such order.
    t->behaviours->Clear();
    f.world.objects[100].aiControlled = true;
    t->OrderClearRoom(true, 7, 3);
    EXPECT_TRUE(t->behaviours->IsEmpty());
}

// ---- formation

TEST(AIFireTeamFormation, SlotsForOneToFiveMembers)
{
    // The leader at the origin moves along +x; followers stand at (x, y): left
    // is +y. Expected slot per follower, in member order.
    struct Case {
        std::vector<HvVector3> followers;
        // One or two followers are placed by side alone, left 1 and right 2. From three on, the
        // follower nearest to the target first takes slot 3 and the rest are split by side, as (5,
        // 0, 0) shows in the third case.
        std::vector<uint32_t> slots;
    } cases[] = {
        {{{0, 1, 0}}, {1}},
        {{{0, -1, 0}, {0, 1, 0}}, {2, 1}},
        {{{0, -1, 0}, {5, 0, 0}, {0, 1, 0}}, {2, 3, 1}},
        // n = 4: nearest (9,0) slot 3; by side (0,2) (1,1) (0,-2): the right one 2,
        // of the left pair the nearer (1,1) 1, the other 4.
        {{{0, 2, 0}, {1, 1, 0}, {9, 0, 0}, {0, -2, 0}}, {4, 1, 3, 2}},
        // n = 5: left pair (0,3) (2,2): (2,2) nearer -> 1, (0,3) -> 4; right
        // pair (2,-1) (0,-3): (2,-1) nearer -> 2, (0,-3) -> 5.
        {{{0, 3, 0}, {2, 2, 0}, {9, 0, 0}, {2, -1, 0}, {0, -3, 0}}, {4, 1, 3, 2, 5}},
    };
    for (const Case& c : cases) {
        Fixture f;
        // One more than the followers, because member 0 is the leader. Follower i of the case is
        // therefore member i + 1.
        AIFireTeamController* t = f.AddTeam(int32_t(c.followers.size()) + 1);
        t->actingLeader = t->GetMember(0);
        t->GetMember(0)->eyePosition = HvVector3();
        for (size_t i = 0; i < c.followers.size(); ++i) t->GetMember(int32_t(i + 1))->eyePosition = c.followers[i];
        // The direction from the first point to the second decides what is left and right, and the
        // second point is also the target to which distances are measured.
        t->AssignFormationSlots(HvVector3(), HvVector3(10, 0, 0));
        for (size_t i = 0; i < c.followers.size(); ++i)
            EXPECT_EQ(t->GetMember(int32_t(i + 1))->formationSlot, c.slots[i])
                << c.followers.size() << " followers, member " << i + 1;
    }
}

TEST(AIFireTeamFormation, TiesKeepMemberOrderAndTheLaterOfAnEqualPairWins)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(5);
    t->actingLeader = t->GetMember(0);
    // Four followers: (9,0) nearest; the left pair equally near the target.
    t->GetMember(1)->eyePosition = HvVector3(0, 1, 0);
    t->GetMember(2)->eyePosition = HvVector3(0, 1, 0);
    t->GetMember(3)->eyePosition = HvVector3(9, 0, 0);
    t->GetMember(4)->eyePosition = HvVector3(0, -2, 0);
    t->AssignFormationSlots(HvVector3(), HvVector3(10, 0, 0));
    // Members 1 and 2 stand on the same spot, so neither is nearer. The later one takes the inner
    // slot 1 and the earlier one is left with 4.
    EXPECT_EQ(t->GetMember(1)->formationSlot, 4u);
    EXPECT_EQ(t->GetMember(2)->formationSlot, 1u);
    EXPECT_EQ(t->GetMember(3)->formationSlot, 3u);
    EXPECT_EQ(t->GetMember(4)->formationSlot, 2u);
}

TEST(AIFireTeamFormation, LayOutSetsEveryFollowerSlotOfTheTable)
{
    Fixture f;
    // The team has a single follower, yet slots up to 5 are checked: the layout fills the whole
    // table whatever the size of the team.
    AIFireTeamController* t = f.AddTeam(2);
    t->actingLeader = t->GetMember(0);
    t->GetMember(0)->eyePosition = HvVector3(10, 0, 0);
    t->GetMember(0)->travelDirection = HvVector3(0, 1, 0); // heading +y: left is -x
    t->formationType = 2;
    t->LayOutFormation();
    // Slot 1 lies 3 units from the leader, diagonally behind on the left. 3 * 0.7071 is about
    // 2.12, which gives (7.88, -2.12) for a leader at (10, 0) heading along +y. Slot 2 mirrors it
    // on the right.
    EXPECT_NEAR(t->slotPositions[1].x, 10 - 3 * 0.7071f, 1e-4f);
    EXPECT_NEAR(t->slotPositions[1].y, -3 * 0.7071f, 1e-4f);
    EXPECT_NEAR(t->slotPositions[2].x, 10 + 3 * 0.7071f, 1e-4f);
    EXPECT_NEAR(t->slotPositions[3].y, -3.0f, 1e-4f);
    // Slot 5 lies another 3 units behind the diagonal: -2.12 - 3 = -5.12.
    EXPECT_NEAR(t->slotPositions[5].y, -3 * 0.7071f - 3.0f, 1e-4f);
    t->formationType = 1;
    t->LayOutFormation();
    // In formation 1 the same slot lies 6 units to the leader's left, at x = 4.
    EXPECT_NEAR(t->slotPositions[5].x, 10 - 6.0f, 1e-4f);
}

TEST(AIFireTeamFormation, CoverSectorsOfThreeActiveMembers)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(3);
    t->actingLeader = t->GetMember(0);
    t->AssignCoverSectors(false);
    // Angles are relative to the front: with three active members, member 1 watches a quarter turn
    // to the left and member 2 the rear.
    EXPECT_FLOAT_EQ(t->sectorAngles[1], 3.14159265f / 2.0f);
    EXPECT_FLOAT_EQ(t->sectorAngles[2], -3.14159265f);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(t->GetMember(i)->behaviours->GetAt(0)->typeIndex == 19);
    // With member 2 gone only two are active, so member 1 has to take over the rear. The sectors
    // depend on the active members and not on the size of the team.
    f.world.objects[102].destroyed = true;
    t->AssignCoverSectors(false);
    EXPECT_FLOAT_EQ(t->sectorAngles[1], -3.14159265f);
}

// ---- contacts and threat level

TEST(AIFireTeamContacts, ReportsConfirmAndClearSecondHand)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(1);
    f.world.Add(900).position = HvVector3(20, 0, 0);
    AIContact shared;
    shared.objectId = 900;
    shared.reportTime = 101.0f;
    // A contact told by others enters the list as second-hand, and as such it does not count as
    // confirmed.
    EXPECT_TRUE(t->ShareContact(shared));
    EXPECT_TRUE(t->contacts[0].secondHand);
    EXPECT_EQ(t->FirstConfirmedContact(false), nullptr);
    // Null does not mean failure here: a contact that is already known is updated in place and
    // only a new one is returned. Seeing it for oneself clears the second-hand mark.
    EXPECT_EQ(t->AddContact(900, true), nullptr); // known: updated
    EXPECT_FALSE(t->contacts[0].secondHand);
    t->AddContact(900, false);
    // A later report without confirmation does not take the confirmation back.
    EXPECT_TRUE(t->contacts[0].confirmed);
    EXPECT_EQ(t->FirstConfirmedContact(false), &t->contacts[0]);
    f.world.objects[900].destroyed = true;
    // Null again, this time because the object is destroyed. The old entry stays until
    // UpdateContacts removes it.
    EXPECT_EQ(t->AddContact(900, true), nullptr);
    t->UpdateContacts();
    EXPECT_TRUE(t->contacts.empty());
}

TEST(AIFireTeamContacts, ThreatLevelCalmsDownAfterThreeToFiveSeconds)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(1);
    // Raising the level works at once and disarms the hold on contact.
    t->SetThreatLevel(3, false);
    EXPECT_EQ(t->threatLevel, 3);
    EXPECT_FALSE(t->holdOnContactArmed);
    t->SetThreatLevel(0, false);
    // Lowering has to wait until calmDownTime, a random 3 to 5 seconds after the present 100, so
    // the level is still 3.
    EXPECT_EQ(t->threatLevel, 3);
    EXPECT_GE(t->calmDownTime, 103.0f);
    EXPECT_LE(t->calmDownTime, 105.0f);
    // 5.01 seconds are past the longest possible wait, whatever was drawn. The same request now
    // succeeds and arms the hold on contact again.
    f.Advance(5.01f);
    t->SetThreatLevel(0, false);
    EXPECT_EQ(t->threatLevel, 0);
    EXPECT_TRUE(t->holdOnContactArmed);
}

TEST(AIFireTeamContacts, InvestigationRequestsNeedDistance)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(1);
    t->actingLeader = t->GetMember(0);
    t->GetMember(0)->eyePosition = HvVector3();
    // Distance counts from the leader's eye at the origin: 2.9 is too near, while exactly 3.0 is
    // far enough. The last argument asks for a bold investigation.
    t->RequestInvestigation(HvVector3(2.9f, 0, 0), 0, false);
    EXPECT_FALSE(t->investigationPending);
    t->RequestInvestigation(HvVector3(3.0f, 0, 0), 0, true);
    EXPECT_TRUE(t->investigationPending);
    EXPECT_TRUE(t->boldInvestigation);
}

// ---- voices

TEST(AIFireTeamVoices, RadioLinesKeepTwoSecondsApartUnlessASpeakerIsGiven)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2);
    t->aliveCount = 2;
    EXPECT_TRUE(t->SayVoice(10, -1, 0.5f));
    EXPECT_FALSE(t->SayVoice(11, -1, 0.5f));
    EXPECT_TRUE(t->SayVoice(12, 101, 0.5f));
    f.Advance(2.01f);
    EXPECT_TRUE(t->SayVoice(13, -1, 0.5f));
    ASSERT_EQ(f.router.Of(431).size(), 3u);
    EXPECT_EQ(f.router.Of(431)[1].params[0], "101");
    EXPECT_EQ(f.router.Of(431)[0].recipients, uint64_t(1) << 1); // company 0's players
    // Too few listeners: refused, but the time still moves.
    t->aliveCount = 1;
    f.Advance(2.01f);
    EXPECT_FALSE(t->SayVoice(14, -1, 0.0f));
    // The refused line has started the two seconds anew, so another line without a speaker has to
    // wait again.
    EXPECT_FLOAT_EQ(t->lastVoiceTime, HvClock::GetInstance()->gameTime);
}

TEST(AIFireTeamVoices, PositionalLinesGoToEveryPeerWhateverTheDistance)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(1);
    t->actingLeader = t->GetMember(0);
    // Without the chatter flag a positional line is dropped silently, even with a leader to speak
    // it.
    t->PlayVoice(18, -1, 0.0f);
    EXPECT_TRUE(f.router.seen.empty()); // no chatter flag
    t->chatterFlag = true;
    f.world.objects[100].position = HvVector3(500, 0, 0);
    t->PlayVoice(18, -1, 0.25f);
    ASSERT_EQ(f.router.Of(431).size(), 1u);
    const Posted p = f.router.Of(431)[0];
    EXPECT_EQ(p.params[0], "100");
    // A positional line is sent as its number plus 1000, so 18 becomes 1018. Radio lines keep
    // their plain number.
    EXPECT_EQ(p.params[1], "1018");
    EXPECT_EQ(p.params[3], "2");
}

// ---- stream form

TEST(AIFireTeamStream, RoundTripThroughThePlatoon)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(3, HvVector3(), false);
    // Each field set from here on is given a value that can be told from the others, so one that
    // is lost or swapped in the stream shows up below.
    t->actingLeader = t->GetMember(1);
    t->threatLevel = 3;
    t->movementROE = 2;
    t->orderedFormationROE = 1;
    t->formationType = 1;
    t->investigationPending = true;
    t->investigationPoint = HvVector3(1, 2, 3);
    f.world.Add(900);
    t->AddContact(900, true);
    std::ostringstream out;
    f.platoon->Write(out);
    AIPlatoonController back;
    std::istringstream in(out.str());
    ASSERT_TRUE(back.Read(in));
    ASSERT_EQ(back.GetFireTeamCount(), 1);
    AIFireTeamController* r = back.GetFireTeam(0);
    EXPECT_EQ(r->GetMemberCount(), 3);
    EXPECT_EQ(r->threatLevel, 3);
    EXPECT_EQ(r->movementROE, 2);
    EXPECT_EQ(r->orderedFormationROE, 1);
    EXPECT_EQ(r->formationType, 1);
    EXPECT_FALSE(r->autonomous);
    // The stream holds the leader as an id, soldier 101. The pointer stays null after reading, so
    // code that uses a freshly read team must not expect a leader yet.
    EXPECT_EQ(r->actingLeaderId, 101u);
    EXPECT_EQ(r->actingLeader, nullptr);
    EXPECT_EQ(r->investigationPoint, HvVector3(1, 2, 3));
    ASSERT_EQ(r->contacts.size(), 1u);
    EXPECT_TRUE(r->contacts[0].confirmed);
    std::ostringstream again;
    back.Write(again);
    // Writing the read platoon again must give the same text. That also covers the fields not
    // compared one by one, and shows that a leader known only by its id is written as well.
    EXPECT_EQ(again.str(), out.str());
}

TEST(AIFireTeamStream, OutOfRangeIndicesAndLargeTeamsAreRefused)
{
    Fixture f;
    // Write accepts any value and only Read checks the ranges, which is how a damaged team gets
    // into a stream here.
    auto written = [](const AIFireTeamController* t) {
        std::ostringstream out;
        t->Write(out);
        return out.str();
    };
    struct Case {
        const char* what;
        void (*damage)(AIFireTeamController*);
    } cases[] = {
        {"nothing", [](AIFireTeamController*) {}},
        {"movement rule 3", [](AIFireTeamController* t) { t->movementROE = 3; }},
        {"combat rule -1", [](AIFireTeamController* t) { t->orderedCombatROE = -1; }},
        {"formation rule 2", [](AIFireTeamController* t) { t->formationROE = 2; }},
        {"formation type 5", [](AIFireTeamController* t) { t->formationType = 5; }},
        {"slot 6", [](AIFireTeamController* t) { t->GetMember(1)->formationSlot = 6; }},
    };
    for (const Case& c : cases) {
        // A new team for each case, so the damage of one does not reach the next.
        AIFireTeamController* t = f.AddTeam(2);
        c.damage(t);
        std::istringstream in(written(t));
        AIFireTeamController r;
        EXPECT_EQ(r.Read(in), std::string(c.what) == "nothing") << c.what;
    }
    // Seven members: the member count is refused before any is made.
    AIFireTeamController* seven = f.AddTeam(7);
    std::istringstream in7(written(seven));
    AIFireTeamController r7;
    EXPECT_FALSE(r7.Read(in7));
    EXPECT_EQ(r7.GetMemberCount(), 0);
}

TEST(AIFireTeamStream, ALeaderIdOfMinusOneIsNotLookedFor)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(1);
    // The unsigned form of -1, which stands for no leader.
    t->actingLeaderId = 0xFFFFFFFFu;
    t->movementROE = kMovementROEHold; // no decisions of its own
    t->Update();
    // The leader comes from the first available member, never from id -1.
    EXPECT_EQ(t->actingLeader, t->GetMember(0));
}

// ---- the team tick

TEST(AIFireTeamTick, SevenMembersKeepContactsButNoMemberIsUpdated)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(7);
    f.world.Add(900);
    t->AddContact(900, true);
    // The tick has to notice this, so an empty contact list proves that the contacts were still
    // looked after.
    f.world.objects[900].destroyed = true;
    t->Update();
    EXPECT_TRUE(t->contacts.empty());
    // The tick stops after the contacts for a team this large: no leader is chosen and the living
    // members are not counted.
    EXPECT_EQ(t->actingLeader, nullptr);
    EXPECT_EQ(t->aliveCount, 0);
}

// ---- the team animation behaviour

TEST(AIFireTeamAnimation, MembersPlayTheMotionAndHoldUntilTheLeadersIsPlayed)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2);
    // The behaviour is driven directly and never enters the team's queue, so done and pushed are
    // plain locals that the test reads after each call.
    TeamAnimationBehavior b;
    bool done = false;
    AIBehavior* pushed = nullptr;
    b.UpdateTeam(t, done, pushed); // no acting leader
    EXPECT_TRUE(done);

    t->actingLeader = t->GetMember(0);
    auto* leader = static_cast<FakeHuman*>(t->GetMember(0)->human);
    auto* other = static_cast<FakeHuman*>(t->GetMember(1)->human);
    // The start is put off while the leader has a motion waiting, so that the request is not
    // overwritten.
    leader->requestedMotion = 5; // a request still waiting
    done = false;
    b.UpdateTeam(t, done, pushed);
    EXPECT_FALSE(b.started);
    leader->requestedMotion = 0;
    b.UpdateTeam(t, done, pushed);
    EXPECT_TRUE(b.started);
    EXPECT_FALSE(done);
    EXPECT_EQ(leader->requestedMotion, 378);
    EXPECT_EQ(other->requestedMotion, 378);
    ASSERT_FALSE(t->GetMember(1)->behaviours->IsEmpty());
    // The other member gets a hold, 18, in its queue, which keeps it in place during the motion.
    EXPECT_EQ(t->GetMember(1)->behaviours->GetAt(0)->typeIndex, 18);
    b.UpdateTeam(t, done, pushed); // the leader's motion is still waiting
    EXPECT_FALSE(done);
    // Setting the request to 0 stands for the human having taken it up. The behaviour waits for
    // the leader's only; the other member's request is still 378 here.
    leader->requestedMotion = 0;
    b.UpdateTeam(t, done, pushed);
    EXPECT_TRUE(done);
    // The holds have to be taken back at the end, or the members would stay where they are.
    EXPECT_TRUE(t->GetMember(1)->behaviours->IsEmpty());
}

// ---- member events

TEST(AIFireTeamEvents, AGrenadeScattersTheTeamOnceAndCountsAsBeingShotAt)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2);
    t->actingLeader = t->GetMember(0);
    // Needed for the voices checked below, since positional lines are dropped without this flag.
    t->chatterFlag = true;
    f.world.Add(950).position = HvVector3(3, 0, 0);
    t->OnGrenadeThrownAt(t->GetMember(1), 950, HvVector3(3, 0, 0));
    ASSERT_TRUE(t->CurrentIs(35));
    auto* s = static_cast<ScatterBehavior*>(t->Current());
    EXPECT_EQ(s->dangerPoint, HvVector3(3, 0, 0));
    // The members watch a point 1.5 above the grenade.
    EXPECT_EQ(s->watchPoint, HvVector3(3, 0, 1.5f));
    // The scatter lasts 2 to 4 seconds, counted from a game time of 100.
    EXPECT_GE(s->endTime, 102.0f);
    EXPECT_LE(s->endTime, 104.0f);
    EXPECT_EQ(t->threatLevel, 3);
    EXPECT_EQ(t->hitsTaken, 1);
    // Voices: 18 (under fire) and 21 (grenade), both positional.
    std::vector<std::string> voices;
    for (const Posted& p : f.router.Of(431)) voices.push_back(p.params[1]);
    EXPECT_EQ(voices, (std::vector<std::string>{"1018", "1021"}));
    // The first scatter is still current, so the second grenade adds a hit but no behaviour.
    t->OnGrenadeThrownAt(t->GetMember(1), 950, HvVector3(3, 0, 0));
    EXPECT_EQ(t->behaviours->GetAt(1), nullptr); // no second scatter
    EXPECT_EQ(t->hitsTaken, 2);
}

TEST(AIFireTeamEvents, AHitFromAnotherCompanyIsReported)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2);
    t->aliveCount = 2;
    Object& enemy = f.world.Add(960);
    enemy.company = 1;
    t->OnMemberHit(t->GetMember(1), 960);
    ASSERT_EQ(f.router.Of(504).size(), 1u);
    EXPECT_EQ(f.router.Of(504)[0].params[3], "16");
    // Sent as 41 without the added 1000, so this is a radio line and not a positional one.
    EXPECT_EQ(f.router.Of(431)[0].params[1], "41");
    // A friendly shooter who is not a soldier of the alternate set: nothing.
    f.router.seen.clear();
    f.world.Add(961).company = 0;
    // Three seconds are more than radio lines keep apart, so the silence that follows comes from
    // the shooter's company and not from the spacing.
    f.Advance(3.0f);
    t->OnMemberHit(t->GetMember(1), 961);
    EXPECT_TRUE(f.router.seen.empty());
}

TEST(AIFireTeamEvents, APointOfInterestOfACalmTeamIsSaidAndReported)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(2);
    t->aliveCount = 2;
    // The same 20 seconds pass before both calls, so the player member alone explains why the
    // second one stays silent.
    f.Advance(20.0f);
    t->OnPointOfInterest(t->GetMember(1), HvVector3(5, 5, 0));
    ASSERT_EQ(f.router.Of(504).size(), 1u);
    EXPECT_EQ(f.router.Of(504)[0].params[3], "6");
    // A team with a player member ignores points of interest.
    f.router.seen.clear();
    f.world.objects[100].aiControlled = false;
    f.Advance(20.0f);
    t->OnPointOfInterest(t->GetMember(1), HvVector3(5, 5, 0));
    EXPECT_TRUE(f.router.seen.empty());
}

TEST(AIFireTeamContacts, TheNearestContactInViewIsNotHiddenByANearerOneOutside)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(1);
    // 901 is 3 units away but a quarter turn off the view axis; 902 is 10 units away and straight
    // ahead. Contacts outside the view have to be left out before distances are compared, or 901
    // would win and 902 would never be found.
    f.world.Add(901).position = HvVector3(0, 3, -1.5f);  // near, to the left
    f.world.Add(902).position = HvVector3(10, 0, -1.5f); // farther, ahead
    t->AddContact(901, true);
    t->AddContact(902, true);
    AIContact* c = t->FindNearestContactInView(HvVector3(), HvVector3(1, 0, 0), 0.5f, 0.0f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->objectId, 902u);
    // The same view with 1000 as the last argument accepts neither contact, and the result is
    // null.
    EXPECT_EQ(t->FindNearestContactInView(HvVector3(), HvVector3(1, 0, 0), 0.5f, 1000.0f), nullptr);
}
