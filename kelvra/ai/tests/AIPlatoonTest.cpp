// Platoons: fire teams, contact sharing, waypoints and the AI manager's
// lookups down to a soldier.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <sstream>

#include "ai/tests/AIFireTeamTestSupport.h"

using namespace aiteam;

TEST(AIPlatoon, FireTeamsAndSoldiersAreMadeInNumberOrderAndFoundAgain)
{
    Fixture f;
    EXPECT_EQ(f.platoon->CreateFireTeam(0, 1, "late"), nullptr);
    AIFireTeamController* t = f.platoon->CreateFireTeam(0, 0, "T0");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(f.platoon->CreateSoldier(0, 1, "S1", 101), nullptr);
    EXPECT_EQ(f.platoon->CreateSoldier(3, 0, "S0", 100), nullptr);
    AISoldierController* s = f.platoon->CreateSoldier(0, 0, "S0", 100);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->team, t);
    EXPECT_EQ(f.mgr->GetFireTeam(0, 0, 0), t);
    EXPECT_EQ(f.mgr->GetFireTeam(0, 0, 1), nullptr);
    EXPECT_EQ(f.mgr->GetFireTeam(-1, 0, 0), nullptr);
    EXPECT_EQ(f.mgr->GetSoldierAt(0, 0, 0, 0), s);
    Object& o = f.world.Add(100);
    EXPECT_EQ(f.mgr->GetSoldierController(100), s);
    o.member = 4;
    EXPECT_EQ(f.mgr->GetSoldierController(100), nullptr);
    o.member = 0;
    o.human = false; // only a human has a soldier
    EXPECT_EQ(f.mgr->GetSoldierController(100), nullptr);
    EXPECT_EQ(f.mgr->GetSoldierController(555), nullptr);
}

TEST(AIPlatoon, ContactsAreSharedAfterMoreThanTwoSecondsWithinAHundredAndTwentyFiveUnits)
{
    Fixture f;
    AIFireTeamController* a = f.AddTeam(1, HvVector3(0, 0, 0));
    AIFireTeamController* near = f.AddTeam(1, HvVector3(124.9f, 0, 0));
    AIFireTeamController* far = f.AddTeam(1, HvVector3(125.0f, 0, 0));
    for (AIFireTeamController* t : {a, near, far}) t->actingLeader = t->GetMember(0);
    Object& enemy = f.world.Add(900);
    enemy.position = HvVector3(0, 0, -1.5f); // its eye point is the origin
    f.platoon->lastShareTime = 100.0f;
    a->threatLevel = 1;

    // Reported exactly 2.0 s after the last share: not shared.
    f.Advance(2.0f);
    a->AddContact(900, true);
    EXPECT_FALSE(f.platoon->ShareContacts());
    EXPECT_TRUE(near->contacts.empty());

    f.Advance(0.01f);
    a->AddContact(900, true);
    EXPECT_TRUE(f.platoon->ShareContacts());
    ASSERT_EQ(near->contacts.size(), 1u);
    EXPECT_TRUE(near->contacts[0].secondHand);
    EXPECT_TRUE(far->contacts.empty());
    EXPECT_FLOAT_EQ(f.platoon->lastShareTime, HvClock::GetInstance()->gameTime);
    EXPECT_EQ(f.platoon->nearestTeam, a);
    EXPECT_EQ(f.platoon->farthestTeam, far);

    // A player's team in the platoon makes the result false.
    far->autonomous = false;
    f.Advance(3.0f);
    a->AddContact(900, true);
    EXPECT_FALSE(f.platoon->ShareContacts());
}

TEST(AIPlatoon, WaypointsGoByPriorityFacingFirstAndOnlyOncePerKind)
{
    Fixture f;
    AIFireTeamController* t = f.AddTeam(4);
    (void)t;
    const HvVector3 point(0, 10, 0);
    // Priority 2 first in the list; at priority 1 the second faces the point.
    f.platoon->AddWaypoint(10, HvVector3(0, 0, 0), HvVector3(0, 1, 0), 0.5f, 2, true);
    f.platoon->AddWaypoint(11, HvVector3(0, 1, 0), HvVector3(1, 0, 0), 0.5f, 1, true);
    f.platoon->AddWaypoint(12, HvVector3(0, 2, 0), HvVector3(0, 1, 0), 0.5f, 1, true);
    f.platoon->AddWaypoint(13, HvVector3(0, 3, 0), HvVector3(0, 0, 0), 0.5f, 1, false);
    EXPECT_EQ(f.platoon->FindWaypoint(13)->facing, HvVector3(1, 0, 0));
    EXPECT_EQ(f.platoon->FindWaypoint(99), nullptr);
    f.platoon->AssignWaypoints(true, point);
    // Order of assignment: 12 (faces), 11 (deferred), then 10.
    EXPECT_EQ(f.platoon->FindWaypoint(12)->assignedObject, 102);
    EXPECT_EQ(f.platoon->FindWaypoint(11)->assignedObject, 101);
    EXPECT_EQ(f.platoon->FindWaypoint(10)->assignedObject, 100);
    EXPECT_EQ(f.platoon->FindWaypoint(13)->assignedObject, -1);
    EXPECT_EQ(f.platoon->waypointAssignmentState, 1);
    f.platoon->FindWaypoint(10)->assignedObject = 77;
    f.platoon->AssignWaypoints(true, point); // already done
    EXPECT_EQ(f.platoon->FindWaypoint(10)->assignedObject, 77);
    f.platoon->AssignWaypoints(false, point); // frees first
    EXPECT_EQ(f.platoon->FindWaypoint(12)->assignedObject, -1);
    EXPECT_NE(f.platoon->FindWaypoint(13)->assignedObject, -1);
    EXPECT_EQ(f.platoon->waypointAssignmentState, 2);
}

TEST(AIPlatoon, FarApartPrioritiesDoNotWalkEveryInteger)
{
    Fixture f;
    f.AddTeam(2);
    f.platoon->AddWaypoint(1, HvVector3(0, 0, 0), HvVector3(1, 0, 0), 0.5f, 0, true);
    f.platoon->AddWaypoint(2, HvVector3(5, 0, 0), HvVector3(1, 0, 0), 0.5f, INT_MAX, true);
    f.platoon->AddWaypoint(3, HvVector3(9, 0, 0), HvVector3(1, 0, 0), 0.5f, INT_MIN, true);
    const auto start = std::chrono::steady_clock::now();
    f.platoon->AssignWaypoints(true, HvVector3(20, 0, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Lowest first: INT_MIN, then 0; INT_MAX finds no free soldier left.
    EXPECT_NE(f.platoon->FindWaypoint(3)->assignedObject, -1);
    EXPECT_NE(f.platoon->FindWaypoint(1)->assignedObject, -1);
    EXPECT_EQ(f.platoon->FindWaypoint(2)->assignedObject, -1);
}

TEST(AIPlatoon, MakeTeamFirstRenumbersTheSerials)
{
    Fixture f;
    AIFireTeamController* t[3] = {f.AddTeam(1), f.AddTeam(1), f.AddTeam(1)};
    t[0]->serial = 5;
    t[1]->serial = 7;
    t[2]->serial = 9;
    f.platoon->MakeTeamFirst(t[2]);
    EXPECT_EQ(t[0]->serial, 1);
    EXPECT_EQ(t[1]->serial, 3);
    EXPECT_EQ(t[2]->serial, 0);
}

TEST(AIPlatoon, CountAliveSumsTheTeamsCounts)
{
    Fixture f;
    AIFireTeamController* a = f.AddTeam(2);
    AIFireTeamController* b = f.AddTeam(3);
    f.world.objects[201].destroyed = true;
    int32_t dead = 0, alive = 0, wounded = 0;
    a->UpdateMemberCounts(dead, alive, wounded);
    dead = alive = wounded = 0;
    b->UpdateMemberCounts(dead, alive, wounded);
    EXPECT_EQ(dead, 1);
    EXPECT_EQ(f.platoon->CountAlive(), 4);
    EXPECT_EQ(f.company->CountAlive(), 4);
}

TEST(AIPlatoon, TheAIStateKeepsItsFireTeamsAndSoldiers)
{
    std::string saved;
    {
        Fixture f;
        AIFireTeamController* t = f.AddTeam(2, HvVector3(), false);
        t->threatLevel = 1;
        f.AddTeam(1);
        f.platoon->AddWaypoint(4, HvVector3(1, 2, 3), HvVector3(0, 1, 0), 0.3f, 2, true);
        std::ostringstream out;
        f.mgr->Write(out);
        saved = out.str();
    }
    Fixture g;
    g.mgr->ClearCompanies();
    std::istringstream in(saved);
    g.mgr->Read(in);
    ASSERT_FALSE(in.fail());
    AIPlatoonController* p = g.mgr->GetPlatoon(0, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetFireTeamCount(), 2);
    EXPECT_EQ(p->GetFireTeam(0)->GetMemberCount(), 2);
    EXPECT_EQ(p->GetFireTeam(0)->platoon, p);
    EXPECT_FALSE(p->GetFireTeam(0)->autonomous);
    EXPECT_EQ(p->GetFireTeam(0)->threatLevel, 1);
    EXPECT_EQ(p->GetFireTeam(1)->GetMemberCount(), 1);
    EXPECT_EQ(g.mgr->GetSoldierAt(0, 0, 0, 1)->humanId, 101u);
    EXPECT_EQ(p->FindWaypoint(4)->priority, 2);
    // Cut anywhere inside the fire teams, the state fails and leaves no company.
    for (size_t cut : {saved.size() / 2, saved.size() - 5}) {
        g.mgr->ClearCompanies();
        std::istringstream shortIn(saved.substr(0, cut));
        g.mgr->Read(shortIn);
        EXPECT_TRUE(shortIn.fail()) << cut;
        EXPECT_EQ(g.mgr->GetCompanyCount(), 0) << cut;
    }
}
