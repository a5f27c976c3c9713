// The fire-team behaviours that move, patrol, hold and fight, on hand-made
// teams over a flat field (the test world answers the ground).
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "ai/behaviours/AITeamBehaviors.h"
#include "ai/tests/AIFireTeamTestSupport.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "world/HvSimLevel.h"

namespace {

using aiteam::Fixture;

// Fixture for the moving and fighting behaviours. It holds two levels so that a member or a
// contact can be put outdoors or indoors; indoorLevel counts as indoors only after a test has
// marked it so in the world.
class TeamBehaviours : public ::testing::Test, public Fixture {
protected:
    TeamBehaviours() { world.field = &field; }
    // Puts b on the team's stack (which owns it) and runs its update once.
    template <class B>
    B* Run(AIFireTeamController* t, B* b, bool& done)
    {
        // The first test is a short cut for the usual case of b at the front. Owned covers a
        // behaviour further back, which must not be linked in a second time.
        if (t->behaviours->Head() != b && !Owned(t, b)) t->behaviours->Append(b);
        AIBehavior* pushed = nullptr;
        b->UpdateTeam(t, done, pushed);
        return b;
    }
    // A fresh company and platoon for the next row of a table.
    void Restart()
    {
        // The controllers are removed before the humans they point to. Emptying the map then makes
        // sure that no later lookup finds a deleted human.
        mgr->ClearCompanies();
        for (auto& [id, h] : aiteam::Humans()) delete h;
        aiteam::Humans().clear();
        company = mgr->CreateCompany(0, "C0");
        platoon = company->CreatePlatoon(0, 0, "P0");
    }
    static bool Owned(AIFireTeamController* t, AIBehavior* b)
    {
        // Looks for this very object by address, so several moves of one type can stand on the
        // same stack.
        for (AIBehavior* x = t->behaviours->Head(); x; x = x->next)
            if (x == b) return true;
        return false;
    }
    // Leaves the members as they would be after walking there: at p, with nothing left to do. A
    // move that checks its formation places also needs slotPositions set, which this does not
    // touch.
    static void PlaceAll(AIFireTeamController* t, const HvVector3& p)
    {
        for (AISoldierController* m : t->members) {
            m->eyePosition = p;
            m->behaviours->Clear();
        }
    }
    HvSimLevel field;
    HvSimLevel indoorLevel;
};

// ---- move planning

TEST_F(TeamBehaviours, PlainMoveUnderAssaultWalksTheLeaderAndFormsTheOthersBehind)
{
    AIFireTeamController* t = AddTeam(4);
    t->SetLeader(t->members[0]);
    t->combatROE = kCombatROEAssault;
    auto* move = new TeamLocationBehavior();
    move->target = HvVector3(40, 0, 1);
    bool done = false;
    Run(t, move, done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(move->planned);
    EXPECT_FALSE(move->bounding);
    // The plan picks the acting leader, who may be someone other than the leader set above, so the
    // checks follow t->actingLeader and not member 0.
    AISoldierController* leader = t->actingLeader;
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->CurrentType(), LocationBehavior::kTypeIndex);
    EXPECT_EQ(leader->formationSlot, 0u);
    EXPECT_EQ(leader->closestGoalApproach, 998001.0f);
    // The leader has slot 0. The others are numbered 1, 2, 3 in the order of the member list,
    // without a gap where the leader is passed over.
    uint32_t slot = 1;
    for (AISoldierController* m : t->members) {
        if (m == leader) continue;
        EXPECT_EQ(m->CurrentType(), MoveInFormationBehavior::kTypeIndex);
        EXPECT_EQ(static_cast<MoveInFormationBehavior*>(m->CurrentBehaviour())->leaderId, leader->humanId);
        EXPECT_EQ(m->formationSlot, slot++);
        EXPECT_EQ(m->goalPoint.x, 40.0f);
    }
}

TEST_F(TeamBehaviours, BoundingUnderReconProbesAheadWhileTheOthersCover)
{
    AIFireTeamController* t = AddTeam(4);
    t->SetLeader(t->members[0]);
    t->combatROE = kCombatROERecon;
    // Bounding needs tall levels; on low ones the plan would be cancelled, as the rules table
    // below shows.
    for (AISoldierController* m : t->members) m->levelIsTall = true;
    auto* move = new TeamLocationBehavior();
    move->target = HvVector3(40, 0, 1.5f);
    bool done = false;
    Run(t, move, done);
    ASSERT_TRUE(move->bounding);
    AISoldierController* leader = t->actingLeader;
    ASSERT_EQ(leader->CurrentType(), ProbeBehavior::kTypeIndex);
    auto* probe = static_cast<ProbeBehavior*>(leader->CurrentBehaviour());
    // The leader goes 20 of the 40 units to the target and not the whole way, so the covering
    // members are not left far behind.
    EXPECT_EQ(probe->probeDistance, 20.0f);
    EXPECT_FALSE(probe->breakOffOnContact);
    // The motion is the leader's hand signal to the team. A team moving as a pair leaves it out.
    EXPECT_EQ(static_cast<aiteam::FakeHuman*>(leader->human)->requestedMotion, 466);
    for (AISoldierController* m : t->members) {
        if (m == leader) continue;
        ASSERT_EQ(m->CurrentType(), CoverAreaBehavior::kTypeIndex);
        auto* c = static_cast<CoverAreaBehavior*>(m->CurrentBehaviour());
        EXPECT_NEAR(c->arc, 3.14159265f / 6.0f, 1e-6f);
        EXPECT_EQ(c->watchPoint.x, 40.0f);    // no contact: the target
        EXPECT_NEAR(c->watchDirection.z, 0.0f, 1e-6f);
        EXPECT_GT(c->watchDirection.x, 0.99f); // flat, toward the target
    }
}

TEST_F(TeamBehaviours, BoundRulesTable)
{
    // Recon bounds even without a threat, assault does not, and suppress needs a threat level of
    // at least 1. Low levels or a single member rule it out whatever the order.
    struct Row {
        int32_t combat;
        int32_t threat;
        bool tall;
        int32_t members;
        bool bounds;
    } rows[] = {
        {kCombatROERecon, 0, true, 4, true},     {kCombatROEAssault, 0, true, 4, false},
        {kCombatROESuppress, 0, true, 4, false}, {kCombatROESuppress, 1, true, 4, true},
        {kCombatROERecon, 0, false, 4, false},   // a low level cancels the bound
        {kCombatROERecon, 0, true, 1, false},    // alone: never bounds
    };
    for (const Row& r : rows) {
        // Each row gets a new team, as a plan or an acting leader left from the row before would
        // change the result.
        Restart();
        AIFireTeamController* t = AddTeam(r.members);
        t->SetLeader(t->members[0]);
        t->combatROE = r.combat;
        t->threatLevel = r.threat;
        for (AISoldierController* m : t->members) m->levelIsTall = r.tall;
        auto* move = new TeamLocationBehavior();
        move->target = HvVector3(40, 0, 1.5f);
        bool done = false;
        Run(t, move, done);
        if (!r.tall && r.members > 1) Run(t, move, done); // planned bounding, then cancelled
        EXPECT_EQ(move->bounding, r.bounds) << r.combat << " " << r.threat << " " << r.tall << " " << r.members;
    }
}

TEST_F(TeamBehaviours, PairModeLetsTheFarthestLeadAndProbesPastThePartner)
{
    AIFireTeamController* t = AddTeam(2, HvVector3(0, 0, 0), false);
    t->SetLeader(t->members[0]);
    t->combatROE = kCombatROERecon;
    for (AISoldierController* m : t->members) m->levelIsTall = true;
    // To the target at y = -30, member 1 has 36 to go and member 0 has 30. The farther one leads
    // although the other is the team's set leader.
    t->members[1]->eyePosition = HvVector3(0, 6, 1.5f); // farther from the target
    t->members[0]->eyePosition = HvVector3(0, 0, 1.5f);
    auto* move = new TeamLocationBehavior();
    move->target = HvVector3(0, -30, 1.5f);
    bool done = false;
    Run(t, move, done);
    EXPECT_TRUE(move->pairMode);
    ASSERT_TRUE(move->bounding);
    EXPECT_EQ(t->actingLeader, t->members[1]);
    ASSERT_EQ(t->members[1]->CurrentType(), ProbeBehavior::kTypeIndex);
    // The partner is 6 ahead, and the probe goes 20 beyond him: 6 + 20 = 26. The two therefore
    // pass each other in turn.
    EXPECT_NEAR(static_cast<ProbeBehavior*>(t->members[1]->CurrentBehaviour())->probeDistance, 26.0f, 1e-4f);
    // No hand signal in pair mode.
    EXPECT_EQ(static_cast<aiteam::FakeHuman*>(t->members[1]->human)->requestedMotion, 0);
}

TEST_F(TeamBehaviours, APlayerLeadsNobodyBoundsTheOthersRunAndArrivalIsThePlayers)
{
    AIFireTeamController* t = AddTeam(3);
    t->SetLeader(t->members[0]);
    t->combatROE = kCombatROERecon;
    for (AISoldierController* m : t->members) m->levelIsTall = true;
    // This is the object of member 2, as the acting leader check below confirms. Recon orders and
    // tall levels would make an AI team bound, so the player is what prevents it here.
    world.objects[102].aiControlled = false;
    auto* playerHuman = static_cast<aiteam::FakeHuman*>(t->members[2]->human);
    // The stance is set on the player's human, and the others are expected to take it over as
    // their wanted stance.
    playerHuman->stance = 1;
    auto* move = new TeamLocationBehavior();
    move->target = HvVector3(30, 0, 1.5f);
    bool done = false;
    Run(t, move, done);
    EXPECT_EQ(t->actingLeader, t->members[2]);
    EXPECT_FALSE(move->bounding);
    EXPECT_TRUE(move->planned);
    Run(t, move, done); // walking: paces set
    EXPECT_EQ(t->members[0]->pace, 2);
    EXPECT_EQ(t->members[1]->pace, 2);
    EXPECT_EQ(t->members[0]->wantedStance, 1);
    // The player within 5 units: arrived, though the others are far behind.
    t->members[2]->behaviours->Clear();
    // He is 3 from the target at x = 30. The other two are given no new position, so the arrival
    // can rest on him alone.
    t->members[2]->eyePosition = HvVector3(27, 0, 1.5f);
    t->members[0]->behaviours->Clear();
    t->members[1]->behaviours->Clear();
    Run(t, move, done);
    EXPECT_TRUE(done);
}

TEST_F(TeamBehaviours, AnInvalidTargetEndsTheMoveAndStillReports)
{
    AIFireTeamController* t = AddTeam(2);
    t->SetLeader(t->members[0]);
    // The test world treats points beyond x = 100 as invalid, so the target at 500 is refused in
    // the very first update.
    world.invalidBeyondX = 100.0f;
    auto* move = new TeamLocationBehavior();
    move->target = HvVector3(500, 0, 1);
    move->reportWhenDone = true;
    bool done = false;
    Run(t, move, done);
    EXPECT_TRUE(done);
    // Exactly one report goes out although nobody has walked. Script that waits for the end of the
    // move gets its message on this way out as well.
    ASSERT_EQ(router.Of(424).size(), 1u);
    EXPECT_EQ(router.Of(424)[0].Text(), "424 0 0 0");
}

TEST_F(TeamBehaviours, ARiseOfTheThreatReplansAFallDoesNot)
{
    AIFireTeamController* t = AddTeam(2);
    t->SetLeader(t->members[0]);
    // The move is planned at level 1. The fall to 0 leaves the plan alone, and 2 is above both
    // earlier levels, so it counts as a rise whichever of them is compared.
    t->threatLevel = 1;
    auto* move = new TeamLocationBehavior();
    move->target = HvVector3(40, 0, 1);
    bool done = false;
    Run(t, move, done);
    ASSERT_TRUE(move->planned);
    t->threatLevel = 0;
    Run(t, move, done);
    EXPECT_TRUE(move->planned);
    t->threatLevel = 2;
    Run(t, move, done);
    // The update that sees the rise only drops the plan; making the new one is left to a later
    // update.
    EXPECT_FALSE(move->planned);
}

TEST_F(TeamBehaviours, OnlyTheLastLegMakesTheArrivalCalls)
{
    AIFireTeamController* t = AddTeam(3);
    t->SetLeader(t->members[0]);
    // The level has to be known for the last check, where the members crouch because they are
    // outdoors.
    for (AISoldierController* m : t->members) m->level = &field;
    // Set well back in time, so that the pause between voice lines does not swallow the arrival
    // line and the stamp differs from the current time.
    t->lastVoiceTime = -10.0f;
    TeamLocationBehavior* legs[3];
    for (int i = 0; i < 3; ++i) {
        legs[i] = new TeamLocationBehavior();
        legs[i]->target = HvVector3(10.0f * float(i + 1), 0, 1.5f);
        legs[i]->reportWhenDone = true;
        // All three legs stand on the stack in walking order, and Run does not remove a finished
        // one. A leg can thus see whether another lies behind it, and the third finds none.
        t->behaviours->Append(legs[i]);
    }
    for (int i = 0; i < 3; ++i) {
        bool done = false;
        Run(t, legs[i], done);
        ASSERT_TRUE(legs[i]->planned);
        PlaceAll(t, legs[i]->target);
        for (AISoldierController* m : t->members) m->eyePosition = legs[i]->target;
        // The slots move to the leg's target with the members, so everyone counts as being in his
        // place.
        for (int k = 0; k < 6; ++k) t->slotPositions[k] = legs[i]->target;
        Run(t, legs[i], done);
        ASSERT_TRUE(done) << i;
        // The report goes out for each leg, since each asked for it: 1, 2, then 3 messages. The
        // arrival message 504 stays away until the third.
        EXPECT_EQ(router.Of(424).size(), size_t(i + 1));
        const size_t calls = i == 2 ? 1u : 0u;
        EXPECT_EQ(router.Of(504).size(), calls) << i;
        // The arrival line is asked for (SayVoice stamps the team's voice time).
        EXPECT_EQ(t->lastVoiceTime == HvClock::GetInstance()->gameTime, i == 2) << i;
    }
    EXPECT_EQ(router.Of(504)[0].params.back(), "21");
    for (AISoldierController* m : t->members) EXPECT_EQ(m->wantedStance, 1); // outdoors: crouch
}

// ---- engagement

TEST_F(TeamBehaviours, FightChoiceTable)
{
    // What the team was doing comes first: an escort, a patrol whose platoon has waypoints, or a
    // zone defence decides the fight whatever the contact. Otherwise a leader indoors defends the
    // structure, and a leader outdoors attacks it if the contact is inside and fights in the open
    // if not.
    struct Row {
        int32_t before; // type index behind the engagement, -1 none
        bool waypoints;
        bool leaderOut;
        int contact; // 0 none, 1 outdoors, 2 indoors
        int32_t fight;
        bool followUp;
    } rows[] = {
        {EscortVehicleBehavior::kTypeIndex, false, true, 1, DefendVehicleBehavior::kTypeIndex, true},
        {TeamPatrolZoneBehavior::kTypeIndex, true, true, 1, DefendZoneBehavior::kTypeIndex, true},
        {TeamPatrolZoneBehavior::kTypeIndex, false, true, 1, OpenFightBehavior::kTypeIndex, false},
        {TeamDefendZoneBehavior::kTypeIndex, false, false, 2, DefendZoneBehavior::kTypeIndex, true},
        {-1, false, true, 1, OpenFightBehavior::kTypeIndex, false},
        {-1, false, true, 2, AttackStructureBehavior::kTypeIndex, true},
        {-1, false, false, 1, DefendStructureBehavior::kTypeIndex, true},
        {-1, false, false, 2, DefendStructureBehavior::kTypeIndex, true},
        // Without a contact the leader's room alone decides.
        {-1, false, true, 0, OpenFightBehavior::kTypeIndex, false},
        {-1, false, false, 0, DefendStructureBehavior::kTypeIndex, true},
    };
    // The second level is marked as indoors once for the whole table. The mark is kept by the
    // level's address, and Restart leaves both the level and the mark alone.
    world.indoor[&indoorLevel] = true;
    for (const Row& r : rows) {
        Restart();
        // The waypoint belongs to the platoon, not to the patrol behaviour. It is what separates
        // the second row from the third.
        if (r.waypoints) platoon->AddWaypoint(1, HvVector3(5, 5, 0), HvVector3(1, 0, 0), 0.5f, 0, false);
        AIFireTeamController* t = AddTeam(2);
        t->SetLeader(t->members[0]);
        // The room of the leader is what counts, so the other member's level is left alone.
        t->members[0]->level = r.leaderOut ? &field : &indoorLevel;
        if (r.contact) {
            world.Add(900).position = HvVector3(20, 0, 0);
            AIContact* c = t->AddContact(900, true);
            ASSERT_NE(c, nullptr);
            c->level = r.contact == 1 ? &field : &indoorLevel;
        }
        auto* fight = new TeamEngagementBehavior();
        // The engagement goes in first and the earlier behaviour behind it, as when a fight
        // interrupts an order. The engagement looks behind itself to choose the fight.
        t->behaviours->Append(fight);
        if (r.before == EscortVehicleBehavior::kTypeIndex) t->behaviours->Append(new EscortVehicleBehavior());
        if (r.before == TeamPatrolZoneBehavior::kTypeIndex) t->behaviours->Append(new TeamPatrolZoneBehavior());
        if (r.before == TeamDefendZoneBehavior::kTypeIndex) t->behaviours->Append(new TeamDefendZoneBehavior());
        // Set to the opposite of what the row expects, so a flag that the update does not write
        // fails the check.
        t->followUpEngagement = !r.followUp;
        bool done = false;
        Run(t, fight, done);
        EXPECT_FALSE(done);
        ASSERT_FALSE(fight->subStack->IsEmpty());
        // The chosen fight goes on the engagement's own sub-stack and not on the team's stack, so
        // the interrupted order stays directly behind the engagement.
        EXPECT_EQ(fight->subStack->Head()->typeIndex, r.fight) << r.before << r.leaderOut << r.contact;
        EXPECT_EQ(t->followUpEngagement, r.followUp);
        for (AISoldierController* m : t->members) EXPECT_EQ(m->human->GetAlertLevel(), 3);
    }
}

TEST_F(TeamBehaviours, EngagementEndsTwentySecondsAfterTheLastContact)
{
    AIFireTeamController* t = AddTeam(2);
    t->SetLeader(t->members[0]);
    t->members[0]->level = &field;
    world.Add(900).position = HvVector3(20, 0, 0);
    t->AddContact(900, true)->level = &field;
    auto* fight = new TeamEngagementBehavior();
    bool done = false;
    Run(t, fight, done);
    // Gives the member something to do, so that the last check can see the ending engagement clear
    // it.
    t->members[1]->behaviours->PushFront(new DelayBehavior());
    t->contacts.clear();
    // The time without contact is counted from this stamp. An empty contact list alone does not
    // end the fight.
    t->lastContactTime = HvClock::GetInstance()->gameTime;
    Advance(20.0f);
    Run(t, fight, done);
    // At exactly 20 seconds the fight still goes on; it ends at 20.1, so the limit must be passed
    // and not just reached.
    EXPECT_FALSE(done);
    Advance(0.1f);
    Run(t, fight, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(t->members[1]->behaviours->IsEmpty());
}

// ---- open fight

TEST_F(TeamBehaviours, OpenFightWaitsForContactsThenRunsForCoverThenAlternatesAdvancerAndSupporter)
{
    AIFireTeamController* t = AddTeam(4);
    t->SetLeader(t->members[0]);
    auto* open = new OpenFightBehavior();
    bool done = false;
    Run(t, open, done);
    EXPECT_EQ(open->phase, 0); // no contacts: nothing

    world.Add(900).position = HvVector3(50, 0, 0);
    t->AddContact(900, true);
    Run(t, open, done);
    EXPECT_EQ(open->phase, 1);
    for (AISoldierController* m : t->members) EXPECT_EQ(m->CurrentType(), RunForCoverBehavior::kTypeIndex);

    // An empty stack is how the fight sees that a member has finished his run for cover. It waits
    // for that before it goes on to phase 3.
    for (AISoldierController* m : t->members) m->behaviours->Clear(); // all in cover
    Run(t, open, done);
    EXPECT_EQ(open->phase, 3);
    for (AISoldierController* m : t->members) EXPECT_EQ(m->CurrentType(), CoverAreaBehavior::kTypeIndex);

    // The advance does not start in the update that enters phase 3. Time has to pass first, and 6
    // seconds is enough.
    Advance(6.0f);
    Run(t, open, done);
    // Within 30 of the start: member 0 advances, 1 supports, 2 advances, 3 supports.
    EXPECT_EQ(t->members[0]->CurrentType(), ProbeBehavior::kTypeIndex);
    EXPECT_EQ(t->members[1]->CurrentType(), CoverAreaBehavior::kTypeIndex);
    EXPECT_EQ(t->members[2]->CurrentType(), ProbeBehavior::kTypeIndex);
    EXPECT_EQ(t->members[3]->CurrentType(), CoverAreaBehavior::kTypeIndex);
    EXPECT_FALSE(done);
}

TEST_F(TeamBehaviours, OpenFightHoldsBackASuppressedMemberUnlessAdvancingAtAllCosts)
{
    // The same situation is played under both rules, so the different result for member 0 comes
    // from the movement rule alone.
    for (int32_t rule : {kMovementROEAdvance, kMovementROEAdvanceAtAllCosts}) {
        Restart();
        AIFireTeamController* t = AddTeam(2);
        t->SetLeader(t->members[0]);
        t->movementROE = rule;
        world.Add(900).position = HvVector3(50, 0, 0);
        t->AddContact(900, true);
        auto* open = new OpenFightBehavior();
        // Starts directly in the alternating phase, without the run for cover. A next time of 0 is
        // already due, and the start point at member 0 keeps him within its range. He would be an
        // advancer, which is why he is the one suppressed.
        open->phase = 3;
        open->nextTime = 0.0f;
        open->startPoint = t->members[0]->eyePosition;
        t->members[0]->suppressionLevel = AISoldierController::kDefinitelySuppressed;
        bool done = false;
        Run(t, open, done);
        EXPECT_EQ(t->members[0]->CurrentType(),
                  rule == kMovementROEAdvanceAtAllCosts ? ProbeBehavior::kTypeIndex : CoverAreaBehavior::kTypeIndex);
    }
}

// ---- zone patrol and defence

TEST_F(TeamBehaviours, PatrolWithNoShapeStandsAndASmallCircleNeverYields)
{
    AIFireTeamController* t = AddTeam(3);
    t->SetLeader(t->members[0]);
    t->members[0]->level = &field;
    auto* patrol = new TeamPatrolZoneBehavior();
    bool done = false;
    Run(t, patrol, done);
    // The patrol rests before it looks for a new point. The 11 seconds here and the 31 later are
    // long enough to end that rest.
    Advance(11.0f);
    Run(t, patrol, done);
    EXPECT_TRUE(patrol->subStack->IsEmpty());
    // The flag keeps the message about an empty zone from being written again at every later try.
    EXPECT_TRUE(patrol->emptyZoneLogged);
    Advance(31.0f);
    Run(t, patrol, done); // no second log line, no crash
    EXPECT_TRUE(patrol->subStack->IsEmpty());

    // The circle is centred on the leader with a radius of 2, too small to give a point worth
    // walking to. The update has to come back without a leg and without ending the patrol, not go
    // on searching.
    patrol->AddCircle(t->members[0]->eyePosition, 2.0f);
    Advance(31.0f);
    Run(t, patrol, done);
    EXPECT_TRUE(patrol->subStack->IsEmpty());
    EXPECT_FALSE(done);
}

TEST_F(TeamBehaviours, PatrolWalksToARandomPointOfItsZone)
{
    // A fixed seed gives the same random point in each run, so a failure can be repeated.
    g_HvRandom.Seed(7);
    AIFireTeamController* t = AddTeam(3);
    t->SetLeader(t->members[0]);
    t->members[0]->level = &field;
    auto* patrol = new TeamPatrolZoneBehavior();
    // The corners are given the wrong way round. AddBox puts them in order, so the minimum is 10
    // and not 30; without that the box would contain no point at all.
    patrol->AddBox(HvVector3(30, 30, 0), HvVector3(10, 10, 0));
    EXPECT_EQ(patrol->boxes[0].minimum.x, 10.0f);
    EXPECT_FALSE(patrol->IsInZone(HvVector3(10, 20, 0))); // edges are outside
    bool done = false;
    Run(t, patrol, done);
    EXPECT_EQ(t->formationType, 3);
    Advance(11.0f);
    Run(t, patrol, done);
    ASSERT_FALSE(patrol->subStack->IsEmpty());
    auto* leg = static_cast<TeamLocationBehavior*>(patrol->subStack->Head());
    // The cast above is unchecked. The type index is read through the common base, and this check
    // has to pass before the leg's target is used.
    ASSERT_EQ(leg->typeIndex, TeamLocationBehavior::kTypeIndex);
    EXPECT_TRUE(patrol->IsInZone(leg->target));
    EXPECT_FALSE(done);
}

TEST_F(TeamBehaviours, DefenceGivesEachMemberItsOwnPostAndPostsAreNoWaypointNumbers)
{
    AIFireTeamController* t = AddTeam(4);
    t->SetLeader(t->members[0]);
    // Five posts at y = 5 with x from 0 to 4, all inside the circle of radius 10 round (2, 2, 0).
    // That is one more than there are members, so a post of his own can be found for each.
    for (int i = 0; i < 5; ++i)
        world.coverPoints.push_back({10 + i, HvVector3(float(i), 5, 0), HvVector3(float(i), 10, 0), 0});
    world.coverPoints.push_back({99, HvVector3(3, 3, 1.5f), HvVector3(3, 4, 1.5f), 0}); // too high
    auto* defend = new TeamDefendZoneBehavior();
    defend->AddCircle(HvVector3(2, 2, 0), 10.0f);
    bool done = false;
    Run(t, defend, done);
    EXPECT_FALSE(done);
    ASSERT_EQ(defend->coverPoints.size(), 5u);
    // 25 times 0.02 is 0.5, so the half angle is half of pi, or 90 degrees to either side.
    EXPECT_NEAR(defend->coverPoints[0].halfAngle, 25.0f * 3.14159265f * 0.02f, 1e-4f);
    std::set<const AIPlatoonWaypoint*> held;
    for (AISoldierController* m : t->members) {
        ASSERT_NE(m->startWaypoint, nullptr);
        // The insert fails if the post is already in the set, so two members on one post are
        // noticed.
        EXPECT_TRUE(held.insert(m->startWaypoint).second);
        // The link goes both ways: the member points to his post and the post holds his id. Both
        // sides have to be changed together.
        EXPECT_EQ(m->startWaypoint->assignedObject, int32_t(m->humanId));
        // A number of -1 keeps the post from being taken for one of the platoon's numbered
        // waypoints.
        EXPECT_EQ(m->startWaypointNumber, -1);
        EXPECT_EQ(m->CurrentType(), LocationBehavior::kTypeIndex);
        EXPECT_EQ(m->pace, 2);
        EXPECT_EQ(m->human->GetAlertLevel(), 3);
    }
    // Ending the defence frees the posts its members held.
    t->behaviours->Clear();
    // The stack owned the defence, so defend is dead by now and the check goes through the
    // members. A pointer left in them would lead to a post that is no longer theirs.
    for (AISoldierController* m : t->members) EXPECT_EQ(m->startWaypoint, nullptr);
}

TEST_F(TeamBehaviours, DefenceWithNoCoverPointInItsBandEnds)
{
    AIFireTeamController* t = AddTeam(2);
    t->SetLeader(t->members[0]);
    // The point is well inside the circle on the ground, and its height of 1.5 above the centre is
    // what rules it out. With no post to give, the defence ends at once and does not hold the team
    // for nothing.
    world.coverPoints.push_back({1, HvVector3(1, 1, 1.5f), HvVector3(1, 2, 1.5f), 0});
    auto* defend = new TeamDefendZoneBehavior();
    defend->AddCircle(HvVector3(0, 0, 0), 10.0f);
    bool done = false;
    Run(t, defend, done);
    EXPECT_TRUE(done);
}

TEST_F(TeamBehaviours, ZoneStreamCountsAreCheckedAgainstTheBytesLeft)
{
    TeamPatrolZoneBehavior zone;
    std::stringstream s;
    // The count comes first in the stream, and the eight bytes after it cannot hold a thousand
    // circles. The read has to fail on the count and not trust it.
    WriteLE<int32_t>(s, 1000); // a thousand circles in four bytes
    WriteLE<int32_t>(s, 0);
    WriteLE<float>(s, 1.0f);
    EXPECT_FALSE(zone.ReadFields(s));
    std::stringstream neg;
    WriteLE<int32_t>(neg, -1);
    // A negative count has to be refused too. Compared as an unsigned number, it would be a huge
    // one.
    EXPECT_FALSE(zone.ReadFields(neg));
}

// ---- team path and cover

std::vector<int32_t> Walk(TeamBehaviours& f, AIFireTeamController* t, TeamPathBehavior* path, int legs)
{
    // Collects the waypoint index after each update until the path ends or the given number of
    // legs is used up. The second limit is needed because back-and-forth and looping paths do not
    // end.
    std::vector<int32_t> visited;
    for (int i = 0; i < legs; ++i) {
        bool done = false;
        AIBehavior* pushed = nullptr;
        // An empty sub-stack tells the path that its last leg is finished, so the next update goes
        // on to the next waypoint without anyone walking.
        path->subStack->Clear();
        path->UpdateTeam(t, done, pushed);
        // Tested before the index is stored, so the update that ends the path adds no entry.
        if (done) break;
        visited.push_back(path->index);
    }
    (void)f;
    return visited;
}

TEST_F(TeamBehaviours, PathWalksOnceBackAndForthAndInALoop)
{
    AIFireTeamController* t = AddTeam(2);
    t->SetLeader(t->members[0]);
    auto make = [&](int n, bool back, bool loop) {
        auto* p = new TeamPathBehavior();
        for (int i = 0; i < n; ++i) p->waypoints.push_back({HvVector3(float(i) * 10, 0, 0)});
        p->backAndForth = back;
        p->loop = loop;
        // The halt is put far into the future, or a team cover could take the place of a leg and
        // upset the order of the indices.
        p->nextHaltTime = 1.0e9f;
        t->behaviours->Append(p);
        return p;
    };
    // The plain path ends after its third point although eight legs were allowed. The one going
    // back does not repeat the end points: 0, 1, 2, 1, 0.
    EXPECT_EQ(Walk(*this, t, make(3, false, false), 8), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Walk(*this, t, make(3, true, false), 8), (std::vector<int32_t>{0, 1, 2, 1, 0, 1, 2, 1}));
    EXPECT_EQ(Walk(*this, t, make(2, false, true), 5), (std::vector<int32_t>{0, 1, 0, 1, 0}));
    // A single point has no neighbour to turn to, so the index must stay at 0 and not step out of
    // the list.
    EXPECT_EQ(Walk(*this, t, make(1, true, false), 4), (std::vector<int32_t>{0, 0, 0, 0}));
    // A saved index past the end: the >= test ends the walk instead of reading past it.
    TeamPathBehavior* damaged = make(3, false, false);
    damaged->index = 3;
    EXPECT_TRUE(Walk(*this, t, damaged, 2).empty());
    TeamPathBehavior* looped = make(3, false, true);
    // A loop treats an index past the end as the end of a round and starts again at 0, while the
    // plain path above ends there.
    looped->index = 7;
    EXPECT_EQ(Walk(*this, t, looped, 2), (std::vector<int32_t>{0, 1}));
}

TEST_F(TeamBehaviours, PathHaltsWithATeamCoverAndTheCoverEndsAfterItsDuration)
{
    AIFireTeamController* t = AddTeam(2);
    t->SetLeader(t->members[0]);
    auto* p = new TeamPathBehavior();
    p->waypoints.push_back({HvVector3(40, 0, 0)});
    p->nextHaltTime = HvClock::GetInstance()->gameTime + 100.0f;
    bool done = false;
    Run(t, p, done); // the first leg
    ASSERT_EQ(p->subStack->Head()->typeIndex, TeamLocationBehavior::kTypeIndex);
    // One second past the halt time. The leg is still on the sub-stack, since nobody has walked
    // it, so the halt interrupts a move under way.
    Advance(101.0f);
    Run(t, p, done);
    ASSERT_EQ(p->subStack->Head()->typeIndex, TeamCoverBehavior::kTypeIndex);
    auto* cover = static_cast<TeamCoverBehavior*>(p->subStack->Head());
    EXPECT_GE(cover->duration, 3.0f);
    EXPECT_LE(cover->duration, 10.0f);
    // The next halt is at least 13 seconds off, later than the longest cover of 10, so a new halt
    // does not fall into the present one.
    EXPECT_GE(p->nextHaltTime, HvClock::GetInstance()->gameTime + 13.0f);
    // Puts the leader's last position where the cover is, so that the next update does not order a
    // move back to it.
    t->lastLeaderPosition = cover->position;
    for (AISoldierController* m : t->members) EXPECT_EQ(m->CurrentType(), CoverAreaBehavior::kTypeIndex);
    // Copied because the cover is deleted once it ends, and the pointer must not be used after the
    // next update.
    const float d = cover->duration;
    Advance(d + 0.1f);
    Run(t, p, done);
    EXPECT_EQ(p->subStack->Head()->typeIndex, TeamLocationBehavior::kTypeIndex); // the move resumes
}

TEST_F(TeamBehaviours, TeamCoverFarFromItsPositionMovesThereFirst)
{
    AIFireTeamController* t = AddTeam(2);
    t->SetLeader(t->members[0]);
    t->lastLeaderPosition = HvVector3(0, 0, 0);
    auto* cover = new TeamCoverBehavior();
    // The position is 7 from where the leader was last, too far to cover it from there.
    cover->position = HvVector3(7, 0, 0);
    cover->positionGiven = true;
    bool done = false;
    Run(t, cover, done);
    ASSERT_FALSE(cover->subStack->IsEmpty());
    EXPECT_EQ(cover->subStack->Head()->typeIndex, TeamLocationBehavior::kTypeIndex);
    // The cover orders have to wait until the move is over, as they would otherwise be given for
    // the wrong place.
    EXPECT_FALSE(cover->ordersGiven);
}

} // namespace

namespace {

// A saved engagement keeps its chosen fight and phase; the fire team's move
// behind it keeps its plan flags.
TEST_F(TeamBehaviours, AnEngagementAndItsFightRoundTripThroughTheStream)
{
    AIBehaviorStack stack;
    auto* fight = new TeamEngagementBehavior();
    fight->started = true;
    auto* open = new OpenFightBehavior();
    open->phase = 3;
    open->nextTime = 104.5f;
    open->startPoint = HvVector3(10, 20, 1.5f);
    // The fight sits on the engagement's own sub-stack, so the stream has to carry a stack within
    // a stack.
    fight->subStack->PushFront(open);
    stack.Append(fight);
    auto* move = new TeamLocationBehavior();
    move->target = HvVector3(40, 0, 1);
    move->planned = true;
    move->reportWhenDone = true;
    stack.Append(move);
    std::stringstream s;
    stack.Write(s);
    AIBehaviorStack back;
    ASSERT_TRUE(back.Read(s));
    // The dynamic casts check that reading makes objects of the right classes again, and not just
    // that the fields come back.
    auto* f = dynamic_cast<TeamEngagementBehavior*>(back.Head());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->started);
    auto* o = dynamic_cast<OpenFightBehavior*>(f->subStack->Head());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->phase, 3);
    EXPECT_EQ(o->startPoint.y, 20.0f);
    // The move must follow the engagement as it did before saving, or the team would have no order
    // to return to after the fight.
    auto* m = dynamic_cast<TeamLocationBehavior*>(f->next);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->planned);
    EXPECT_TRUE(m->reportWhenDone);
    EXPECT_EQ(m->target.x, 40.0f);
    stack.Clear();
    back.Clear();
}

} // namespace
