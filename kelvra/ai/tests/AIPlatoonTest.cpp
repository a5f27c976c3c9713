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

namespace {

// A human whose slots the test fills; the kit count below moves when the
// test changes what a slot holds, as the inventories' count does in the game.
class ArmedHuman : public FakeHuman {
public:
    using FakeHuman::FakeHuman;
    std::vector<AISoldierItem> items;
    int32_t held = kNoSlot;
    int32_t GetSlotCount() override { return int32_t(items.size()); }
    AISoldierItem GetItem(int32_t slot) override
    {
        return slot >= 0 && slot < int32_t(items.size()) ? items[size_t(slot)] : AISoldierItem();
    }
    int32_t GetHeldSlot() override { return held; }
    bool IsHoldingItem() override { return held != kNoSlot; }
};

uint32_t g_kitChanges = 0;
uint32_t KitChanges() { return g_kitChanges; }

AISoldierItem Gun(int32_t weaponType, int32_t ammo)
{
    AISoldierItem i;
    i.kind = AISoldierItem::kFirearm;
    i.weaponType = weaponType;
    i.ammo = ammo;
    return i;
}

// The platoon's question asked of every member, as the platoon answered it
// before it kept its launcher carriers.
AISoldierController* NearestLauncherHolderByScan(const AIPlatoonController& p, AISoldierController* soldier)
{
    AISoldierController* best = nullptr;
    float bestD = 1e8f;
    for (const AIFireTeamController* t : p.fireTeams)
        for (AISoldierController* m : t->members) {
            if (m == soldier || !m->IsAvailable() || !m->IsHoldingWeaponType5()) continue;
            const float d = m->eyePosition.DistanceSquared(soldier->eyePosition);
            if (d < bestD) {
                bestD = d;
                best = m;
            }
        }
    return best;
}

// Two teams of three; every member's human can carry items.
struct LauncherPlatoon {
    Fixture f;
    std::vector<ArmedHuman*> humans;
    std::vector<AISoldierController*> soldiers;

    LauncherPlatoon()
    {
        for (int32_t k = 0; k < 2; ++k) f.AddTeam(3, HvVector3(10.0f * float(k), 0, 0));
        for (AIFireTeamController* t : f.platoon->fireTeams)
            for (AISoldierController* s : t->members) Arm(s);
        AISoldierController::Links links = AISoldierController::GetLinks();
        links.kitChanges = &KitChanges;
        AISoldierController::SetLinks(links);
    }
    ~LauncherPlatoon()
    {
        AISoldierController::Links links = AISoldierController::GetLinks();
        links.kitChanges = nullptr;
        AISoldierController::SetLinks(links);
    }
    // The member's human replaced by one that carries what the test gives it.
    ArmedHuman* Arm(AISoldierController* s)
    {
        const int32_t id = int32_t(s->humanId);
        auto* h = new ArmedHuman(f.world.Find(uint32_t(id)));
        delete Humans()[id];
        Humans()[id] = h;
        s->human = h;
        humans.push_back(h);
        soldiers.push_back(s);
        return h;
    }
    void Give(int32_t i, AISoldierItem item, bool hold)
    {
        humans[size_t(i)]->items.push_back(item);
        if (hold) humans[size_t(i)]->held = int32_t(humans[size_t(i)]->items.size()) - 1;
        ++g_kitChanges;
    }
};

} // namespace

// The platoon keeps its launcher carriers between questions; each answer
// must be the one asking every member gives, through deaths, drops, empty
// launchers, item switches and new members.
TEST(AIPlatoon, LauncherHolderKeptByThePlatoonIsTheOneEveryMemberWouldGive)
{
    LauncherPlatoon p;
    AIPlatoonController& platoon = *p.f.platoon;
    AISoldierController* asking = p.soldiers[0];
    const auto same = [&](AISoldierController* expected, const char* step) {
        for (AISoldierController* s : p.soldiers) {
            EXPECT_EQ(platoon.FindNearestLauncherHolder(s), NearestLauncherHolderByScan(platoon, s)) << step;
        }
        EXPECT_EQ(platoon.FindNearestLauncherHolder(asking), expected) << step;
    };

    same(nullptr, "no launcher in the platoon");
    p.Give(4, Gun(5, 3), true); // second team, 10 units away
    same(p.soldiers[4], "one loaded launcher in the hands");
    p.Give(2, Gun(5, 3), true); // first team, nearer
    same(p.soldiers[2], "a nearer launcher");
    p.humans[2]->items[0].ammo = 0; // fired empty: no kit change
    same(p.soldiers[4], "the nearer launcher empty");
    p.humans[2]->items[0].ammo = 2;
    same(p.soldiers[2], "the nearer launcher loaded again");
    p.Give(2, Gun(1, 30), true); // switches to a rifle it was given
    same(p.soldiers[4], "the nearer soldier holds his rifle");
    p.humans[2]->held = 0; // back to the launcher: no kit change
    same(p.soldiers[2], "the nearer soldier holds his launcher again");
    p.f.world.Find(p.soldiers[2]->humanId)->destroyed = true;
    same(p.soldiers[4], "the nearer holder dies");
    p.humans[4]->items.clear(); // drops the launcher
    p.humans[4]->held = IAISoldierHuman::kNoSlot;
    ++g_kitChanges;
    same(nullptr, "the other holder drops his launcher");

    // A new member of the first team, already holding a launcher.
    AIFireTeamController* first = platoon.GetFireTeam(0);
    const uint32_t id = 150;
    Object& o = p.f.world.Add(id);
    o.position = HvVector3(0, 1.5f, 0);
    Humans()[int32_t(id)] = new FakeHuman(&p.f.world.objects[id]);
    AISoldierController* late = first->AddMember(0, first->GetMemberCount(), "late", id);
    late->eyePosition = o.position + HvVector3(0, 0, 1.5f);
    ArmedHuman* h = p.Arm(late);
    h->items.push_back(Gun(5, 1));
    h->held = 0;
    same(late, "a member who joins with a launcher");

    // The asking soldier's own launcher is never his answer.
    p.Give(0, Gun(5, 4), true);
    same(late, "the asking soldier holds one too");
}
