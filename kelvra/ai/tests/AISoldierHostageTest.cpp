// The hostage and captive behaviours on an open field: the guard test, the
// states of each, the hand-over to a rescuer or captor (held by id), the
// rescue zone, the captive's mutter and the stream forms.
#include <sstream>

#include <gtest/gtest.h>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AIHostageWorld.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameRulesMgr.h"
#include "world/HvSimLevel.h"
#include "AIFireTeamTestSupport.h"
#include "AISoldierTestSupport.h"

namespace {

// Stands in for the installed hostage world. Tests set guards, building and zone as plain fields,
// and the follow and zone notices are kept as text in the order they arrive.
class FakeHostageWorld : public AIHostageWorld {
public:
    FakeHostageWorld() { Install(this); }
    // Uninstalling here keeps later tests from reaching a destroyed object.
    ~FakeHostageWorld() override { Install(nullptr); }
    void ListHumans(std::vector<AIGuardView>& out) override { out.insert(out.end(), guards.begin(), guards.end()); }
    // Only the exact level stored in indoorLevel counts as indoors, so with the default null the
    // field is open ground.
    const HvRoomGroup* IndoorBuildingOf(const HvSimLevel* level) override
    {
        return level == indoorLevel ? building : nullptr;
    }
    bool FindRescueZonePoint(const HvVector3& p, HvVector3& out) override
    {
        // The zone is everything from x = zoneMinX upward. With the defaults, a point at x = 55 is
        // inside and gets the target x = 60, while one at x = 0 is refused and out stays
        // unwritten.
        if (!zone || p.x < zoneMinX) return false;
        out = zonePoint;
        return true;
    }
    void OnFollowStarted(uint32_t id) override { events.push_back("started " + std::to_string(id)); }
    void OnFollowEnded(uint32_t id) override { events.push_back("ended " + std::to_string(id)); }
    void OnRescueZoneReached(uint32_t id) override { events.push_back("zone " + std::to_string(id)); }

    std::vector<AIGuardView> guards;
    const HvSimLevel* indoorLevel = nullptr;
    const HvRoomGroup* building = nullptr;
    bool zone = false;
    float zoneMinX = 50.0f;
    HvVector3 zonePoint{60.0f, 0.0f, 0.0f};
    std::vector<std::string> events;
};

// A player's team: hears rescues and captives.
class PlayerTeam : public aisoldiertest::FakeTeam {
public:
    void OnHostageFreed(AISoldierController*, int32_t id) override { rescued.push_back(id); }
    void OnCaptiveFreedOther(AISoldierController*, int32_t id) override { captives.push_back(id); }
    std::vector<int32_t> rescued, captives;
};

// Building, destroyed and heldMotion keep their defaults; tests that need them set them
// afterwards.
AIGuardView Guard(uint32_t id, int32_t company, const HvVector3& p)
{
    AIGuardView g;
    g.id = id;
    g.active = true;
    g.company = company;
    g.position = p;
    return g;
}

// Soldier 0, human 31, is the hostage or captive under test. Soldiers 1 and 2, humans 32 and 33,
// are the players who may touch it. They stand 2 units apart on one level.
class HostageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        HvClock::GetInstance()->gameTime = 100.0f;
        HvClock::GetInstance()->frameTime = 0.1f;
        // A fixed seed makes the random delays repeatable, yet the tests check ranges and not
        // exact values.
        g_HvRandom.Seed(5);
        teamWorld.field = &field;
        for (int i = 0; i < 3; ++i) {
            world.Add(&soldiers[i], &humans[i]);
            humans[i].level = &field;
            humans[i].position = HvVector3(2.0f * float(i), 0.0f, 0.0f);
            soldiers[i].AttachHuman();
            soldiers[i].UpdatePositionCache();
        }
        // Guards made with company 0 are therefore of another company, and those with company 1
        // are its own.
        humans[0].company = 1;
        soldiers[0].team = &hostageTeam;
        // 1 and 2 are players of a team that carries a player.
        humans[1].aiControlled = humans[2].aiControlled = false;
        soldiers[1].team = soldiers[2].team = &players;
    }
    // The clock is shared by the whole test program, so the time set in SetUp must not leak into
    // other tests.
    void TearDown() override { HvClock::GetInstance()->gameTime = 0.0f; }

    // Runs one update on a behaviour that need not be on the soldier's stack, so controls and
    // position cache are refreshed by hand first. Each call also checks that the behaviour neither
    // finishes nor pushes another; walks belong on its own subStack.
    template <class B> void Tick(B& b)
    {
        aisoldiertest::Step(0.1f);
        soldiers[0].ResetControls();
        soldiers[0].UpdatePositionCache();
        bool done = false;
        AIBehavior* pushed = nullptr;
        b.UpdateSoldier(&soldiers[0], done, pushed);
        EXPECT_FALSE(done);
        EXPECT_EQ(pushed, nullptr);
    }
    void Arm()
    {
        AISoldierItem rifle;
        rifle.kind = AISoldierItem::kFirearm;
        rifle.weaponType = 1;
        rifle.ammo = 30;
        humans[0].items = {rifle};
    }
    // Gives the formation walk at the front of the sub stack, or null when the stack is empty or
    // holds another type. The type index is compared before the cast, since the cast itself checks
    // nothing.
    const MoveInFormationBehavior* Walk(const AIBehavior& b) const
    {
        const AIBehavior* w = b.subStack->IsEmpty() ? nullptr : b.subStack->GetAt(0);
        return w && w->typeIndex == MoveInFormationBehavior::kTypeIndex
                   ? static_cast<const MoveInFormationBehavior*>(w)
                   : nullptr;
    }

    HvSimLevel field;
    aiteam::World teamWorld;
    aisoldiertest::World world;
    FakeHostageWorld hostageWorld;
    aisoldiertest::FakeHuman humans[3] = {aisoldiertest::FakeHuman{31}, aisoldiertest::FakeHuman{32},
                                          aisoldiertest::FakeHuman{33}};
    AISoldierController soldiers[3];
    AIFireTeamController hostageTeam;
    PlayerTeam players;
};

TEST_F(HostageTest, AGuardOfAnotherCompanyWithinTenUnitsKeepsItHeld)
{
    struct Case {
        int32_t company;
        HvVector3 at;
        bool sameBuilding;
        bool held;
    } cases[] = {
        {0, {9.9f, 0.0f, 5.0f}, false, true},    // horizontal distance only
        {0, {10.0f, 0.0f, 0.0f}, false, false},  // 10 units is not near
        {1, {1.0f, 0.0f, 0.0f}, false, false},   // own company
        {0, {40.0f, 0.0f, 0.0f}, true, true},    // the same building, anywhere
    };
    for (const Case& c : cases) {
        hostageWorld.guards = {Guard(90, c.company, c.at)};
        hostageWorld.indoorLevel = c.sameBuilding ? &field : nullptr;
        // The address of the case merely serves as a non-null identity for the building; no room
        // group exists behind it.
        hostageWorld.building = reinterpret_cast<const HvRoomGroup*>(&c);
        if (c.sameBuilding) hostageWorld.guards[0].building = hostageWorld.building;
        HostageBehavior b;
        soldiers[0].behaviours->Clear();
        hostageTeam.engagementAllowed = hostageTeam.investigationAllowed = true;
        Tick(b);
        // The first update enters the held state whether or not a guard is near. The guard test
        // shows its effect only in the updates after it.
        EXPECT_EQ(b.state, 1);
        EXPECT_TRUE(soldiers[0].surrendered);
        EXPECT_FALSE(hostageTeam.engagementAllowed);
        EXPECT_FALSE(hostageTeam.investigationAllowed);
        EXPECT_EQ(soldiers[0].weaponSelector->wantedKind, 0);
        Tick(b);
        Tick(b);
        EXPECT_EQ(b.state, c.held ? 1 : 2) << c.at.x;
    }
    hostageWorld.guards = {Guard(90, 0, {3, 0, 0})};
    hostageWorld.guards[0].destroyed = true;
    // Starts as true so that the check below proves IsGuarded resets it even when it finds no
    // guard. The destroyed guard is 3 units away and of another company, so only its destruction
    // rules it out.
    bool posed = true;
    HostageBehavior b;
    EXPECT_FALSE(b.IsGuarded(&soldiers[0], posed));
    EXPECT_FALSE(posed);
}

TEST_F(HostageTest, WithoutAPosingGuardAPendingHeldAnimationBecomesTheHeldMotion)
{
    hostageWorld.guards = {Guard(90, 0, {3, 0, 0})};
    HostageBehavior b;
    Tick(b);
    soldiers[0].animationPending = true;
    humans[0].ambientCode = HostageBehavior::kHeldAnimationCode;
    hostageWorld.guards[0].heldMotion = true;
    Tick(b);
    // As long as a guard is in the held motion itself, the pending animation stays pending and no
    // motion starts.
    EXPECT_EQ(humans[0].heldMotion, 0);
    EXPECT_TRUE(soldiers[0].animationPending);
    hostageWorld.guards[0].heldMotion = false;
    Tick(b);
    // With no guard posing, the same request is turned into the held motion and the pending mark
    // is cleared.
    EXPECT_EQ(humans[0].heldMotion, HostageBehavior::kHeldMotion);
    EXPECT_FALSE(soldiers[0].animationPending);
    // The guard leaves: the hold is let go and the flag asked off.
    hostageWorld.guards.clear();
    Tick(b);
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(humans[0].heldMotion, 0);
    EXPECT_FALSE(humans[0].stateFlagRequests.back());
}

TEST_F(HostageTest, WithoutAHumanOrAFireTeamItStaysNew)
{
    HostageBehavior b;
    // The players' team is not an AIFireTeamController, so the state stays 0, although the soldier
    // has already surrendered.
    soldiers[0].team = &players;
    Tick(b);
    EXPECT_EQ(b.state, 0);
    EXPECT_TRUE(soldiers[0].surrendered);
    soldiers[0].team = &hostageTeam;
    soldiers[0].human = nullptr;
    Tick(b);
    EXPECT_EQ(b.state, 0);
}

TEST_F(HostageTest, TheFirstToucherBecomesTheLeaderAtTheNextUpdateAndAnArmedHostageTakesItsGun)
{
    Arm();
    // Created with new because it goes onto the soldier's behaviour stack below; until then Tick
    // drives it directly through b.
    auto* owned = new HostageBehavior();
    HostageBehavior& b = *owned;
    Tick(b);
    hostageWorld.guards = {Guard(90, 0, {3, 0, 0})};
    Tick(b);
    ASSERT_EQ(b.state, 1);
    // A touch frees it even while guarded.
    EXPECT_FALSE(AIHandContactToHostage(&soldiers[0], &soldiers[1]));
    // The contact above was refused because the soldier's stack did not yet hold the behaviour.
    // Once it is there, the same call finds it and returns true.
    soldiers[0].behaviours->PushFront(owned);
    EXPECT_TRUE(AIHandContactToHostage(&soldiers[0], &soldiers[1]));
    EXPECT_EQ(b.state, 2);
    // The touch only notes who came and frees the hostage. The walk and the rescue notice wait for
    // an update in which it stands upright.
    EXPECT_EQ(b.rescuerSoldierId, 32u);
    EXPECT_TRUE(b.subStack->IsEmpty());
    // A crouched hostage first stands up.
    humans[0].stance = 1;
    Tick(b);
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(soldiers[0].wantedStance, 0);
    // The fake human is stood up by hand, which lets the next update begin the following.
    humans[0].stance = 0;
    Tick(b);
    EXPECT_EQ(b.state, 3);
    EXPECT_EQ(b.rescuerId, 32u);
    EXPECT_EQ(soldiers[0].formationSlot, 3u);
    const MoveInFormationBehavior* walk = Walk(b);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->leaderId, 32u);
    EXPECT_TRUE(walk->followTrail);
    EXPECT_EQ(players.rescued, (std::vector<int32_t>{31}));
    EXPECT_EQ(hostageWorld.events, (std::vector<std::string>{"started 31"}));
    // The wanted kind was 0 while held; with the rifle from Arm it becomes 1 once the hostage
    // follows, and the surrender is lifted.
    EXPECT_EQ(soldiers[0].weaponSelector->wantedKind, 1);
    EXPECT_FALSE(soldiers[0].surrendered);
    EXPECT_FALSE(soldiers[0].IsLooseHostage());
}

TEST_F(HostageTest, ARescuerGoneBeforeTheNextUpdateIsForgotten)
{
    HostageBehavior b;
    Tick(b);
    Tick(b);
    ASSERT_EQ(b.state, 2);
    b.OnContact(&soldiers[0], &soldiers[1]);
    // The rescuer is kept as an id and looked up at the next update. Removing id 32 makes that
    // lookup fail, so the id is reset, the hostage stays free in state 2 and no rescue is
    // reported.
    world.soldiers.erase(32);
    Tick(b);
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(b.rescuerSoldierId, HostageBehavior::kNobody);
    EXPECT_TRUE(players.rescued.empty());
}

TEST_F(HostageTest, WhileFollowingOnlyAnotherPlayerTakesOverAndItsStanceIsCopiedLater)
{
    HostageBehavior b;
    Tick(b);
    Tick(b);
    b.OnContact(&soldiers[0], &soldiers[1]);
    Tick(b);
    ASSERT_EQ(b.state, 3);
    // An AI soldier of the player's team does not take the hostage over.
    humans[2].aiControlled = true;
    b.OnContact(&soldiers[0], &soldiers[2]);
    EXPECT_EQ(b.rescuerSoldierId, HostageBehavior::kNobody);
    // Nor does the leader itself.
    b.OnContact(&soldiers[0], &soldiers[1]);
    EXPECT_EQ(b.rescuerSoldierId, HostageBehavior::kNobody);
    humans[2].aiControlled = false;
    humans[2].stance = 1;
    b.OnContact(&soldiers[0], &soldiers[2]);
    // The takeover is only noted here; leader and rescuerId change in the next update.
    EXPECT_EQ(b.rescuerSoldierId, 33u);
    Tick(b);
    EXPECT_EQ(Walk(b)->leaderId, 33u);
    EXPECT_EQ(b.rescuerId, 33u);
    EXPECT_EQ(soldiers[0].wantedStance, 1);
    // The crouch is wanted at once, but its toggle time lies 0.25 to 0.75 ahead of the current
    // game time, so the hostage copies its leader with a short random lag.
    const float delay = soldiers[0].stanceToggleTime - HvClock::GetInstance()->gameTime;
    EXPECT_GE(delay, 0.25f);
    EXPECT_LE(delay, 0.75f);
}

TEST_F(HostageTest, InARescueZoneItWalksToTheZonesPointAndStays)
{
    HostageBehavior b;
    Tick(b);
    Tick(b);
    b.OnContact(&soldiers[0], &soldiers[1]);
    Tick(b);
    ASSERT_EQ(b.state, 3);
    hostageWorld.zone = true;
    // At x = 55 the hostage is past the zone's edge at 50, so the next update replaces the
    // formation walk with a walk to the zone's point.
    humans[0].position = HvVector3(55.0f, 0.0f, 0.0f);
    Tick(b);
    EXPECT_EQ(b.state, 4);
    ASSERT_FALSE(b.subStack->IsEmpty());
    const AIBehavior* walk = b.subStack->GetAt(0);
    ASSERT_EQ(walk->typeIndex, LocationBehavior::kTypeIndex);
    EXPECT_EQ(static_cast<const LocationBehavior*>(walk)->target.x, 60.0f);
    EXPECT_EQ(hostageWorld.events.back(), "zone 31");
    // Touches change nothing any more.
    b.OnContact(&soldiers[0], &soldiers[2]);
    Tick(b);
    EXPECT_EQ(b.state, 4);
    // State 4 takes no new rescuer; the id stays at nobody even after the touch and another
    // update.
    EXPECT_EQ(b.rescuerSoldierId, HostageBehavior::kNobody);
}

TEST_F(HostageTest, WhenTheFollowingEndsItWaitsFree)
{
    HostageBehavior b;
    Tick(b);
    Tick(b);
    b.OnContact(&soldiers[0], &soldiers[1]);
    Tick(b);
    ASSERT_EQ(b.state, 3);
    // An empty sub stack is how the behaviour learns that the walk is over. The next update
    // reports the end and returns to state 2, where a new touch can count.
    b.subStack->Clear();
    Tick(b);
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(hostageWorld.events.back(), "ended 31");
}

TEST_F(HostageTest, StreamFormKeepsStateAndRescuerOnly)
{
    HostageBehavior b;
    b.state = 3;
    b.rescuerId = 77;
    b.rescuerSoldierId = 12;
    std::stringstream s;
    b.WriteFields(s);
    // The eight bytes hold state and rescuerId. The pending toucher, 12 here, is not written, so
    // it reads back as nobody.
    EXPECT_EQ(s.str().size(), 8u);
    HostageBehavior back;
    ASSERT_TRUE(back.ReadFields(s));
    EXPECT_EQ(back.state, 3);
    EXPECT_EQ(back.rescuerId, 77u);
    EXPECT_EQ(back.rescuerSoldierId, HostageBehavior::kNobody);
    // Each length from 0 to 7 must fail, whether the cut falls inside a field or between the two.
    for (size_t cut = 0; cut < 8; ++cut) {
        std::stringstream shortStream(s.str().substr(0, cut));
        HostageBehavior t;
        EXPECT_FALSE(t.ReadFields(shortStream)) << cut;
    }
    EXPECT_EQ(b.GetClassID(), 133);
    EXPECT_EQ(b.typeIndex, 26);
}

// ---- captive

TEST_F(HostageTest, ACaptiveSurrendersAndClearsItsTeamsPlan)
{
    for (bool chatter : {false, true}) {
        hostageTeam.chatterFlag = chatter;
        hostageTeam.engagementAllowed = hostageTeam.investigationAllowed = true;
        // Gives the team a plan beforehand; otherwise the empty stack checked below would prove
        // nothing.
        hostageTeam.behaviours->PushFront(new DelayBehavior());
        CaptiveBehavior b;
        Tick(b);
        EXPECT_EQ(b.state, 1);
        EXPECT_TRUE(soldiers[0].surrendered);
        EXPECT_EQ(b.captorId, CaptiveBehavior::kNobody);
        EXPECT_TRUE(hostageTeam.behaviours->IsEmpty());
        EXPECT_FALSE(hostageTeam.engagementAllowed);
        EXPECT_FALSE(hostageTeam.investigationAllowed);
        EXPECT_TRUE(humans[0].stateFlagRequests.back());
        if (chatter) {
            // The lower limit leaves room for one step of 0.1 being counted off in the update that
            // drew the time. Without the chatter flag no time is drawn and the value stays at
            // -1000.
            EXPECT_GE(b.voiceTime, 20.0f - 0.1f);
            EXPECT_LE(b.voiceTime, 40.0f);
        } else {
            EXPECT_EQ(b.voiceTime, -1000.0f);
        }
        // A waiting captive does nothing more.
        for (int i = 0; i < 5; ++i) Tick(b);
        EXPECT_EQ(b.state, 1);
    }
    // Without a team the captive cannot leave state 0, however often it is updated.
    CaptiveBehavior alone;
    soldiers[0].team = nullptr;
    Tick(alone);
    EXPECT_EQ(alone.state, 0);
    EXPECT_EQ(soldiers[0].weaponSelector->wantedKind, 0);
}

TEST_F(HostageTest, MutterLinesAndTheirTiming)
{
    // The pairs mark both ends of each band: 1 to 4 gives 16, 5 to 9 gives 25, 10 to 14 gives 17,
    // 15 to 29 gives 22 and 30 to 100 gives 24. Moving a limit by one breaks an entry.
    const std::pair<int32_t, int32_t> table[] = {{1, 16},  {4, 16},  {5, 25},  {9, 25},  {10, 17},
                                                 {14, 17}, {15, 22}, {29, 22}, {30, 24}, {100, 24}};
    for (auto [draw, line] : table) EXPECT_EQ(CaptiveBehavior::MutterLine(draw), line) << draw;
    hostageTeam.chatterFlag = true;
    CaptiveBehavior b;
    Tick(b);
    // Each update takes off 0.1, so 0.15 falls to 0.05 and then below zero. The second update thus
    // passes the end and draws a new wait of 30 to 60.
    b.voiceTime = 0.15f;
    Tick(b);
    Tick(b);
    EXPECT_GE(b.voiceTime, 30.0f);
    EXPECT_LE(b.voiceTime, 60.0f);
    b.voiceTime = 0.0f;  // at 0 the count stops
    Tick(b);
    EXPECT_EQ(b.voiceTime, 0.0f);
}

TEST_F(HostageTest, ACaptiveFollowsItsFirstToucherAndWaitsAgainWhenLeftAlone)
{
    CaptiveBehavior b;
    Tick(b);
    // Unlike a hostage, a waiting captive starts to follow within the touch itself, so state, walk
    // and notices are checked without another update.
    b.OnContact(&soldiers[0], &soldiers[1]);
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(b.captorId, 32u);
    EXPECT_EQ(soldiers[0].formationSlot, 3u);
    ASSERT_NE(Walk(b), nullptr);
    EXPECT_EQ(Walk(b)->leaderId, 32u);
    EXPECT_EQ(players.captives, (std::vector<int32_t>{31}));
    EXPECT_EQ(hostageWorld.events, (std::vector<std::string>{"started 31"}));
    // Another player takes over at the next update.
    humans[2].stance = 1;
    b.OnContact(&soldiers[0], &soldiers[2]);
    // While it already follows, a touch is only stored in newLeaderId. The update then moves it to
    // captorId and clears it.
    EXPECT_EQ(b.newLeaderId, 33u);
    Tick(b);
    EXPECT_EQ(Walk(b)->leaderId, 33u);
    EXPECT_EQ(b.captorId, 33u);
    EXPECT_EQ(b.newLeaderId, CaptiveBehavior::kNobody);
    EXPECT_EQ(soldiers[0].wantedStance, 1);
    // Ending the walk sends the captive back to waiting and forgets the captor, so the next touch
    // counts as a first one.
    b.subStack->Clear();
    Tick(b);
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(b.captorId, CaptiveBehavior::kNobody);
    EXPECT_EQ(hostageWorld.events.back(), "ended 31");
}

TEST_F(HostageTest, ATouchingPlayerSoldierIsHandedToTheCaptiveByTheAvoidance)
{
    CaptiveBehavior* b = new CaptiveBehavior();
    soldiers[0].behaviours->PushFront(b);
    // The soldier's own Update is used here, since the contact must find the behaviour on the
    // soldier's stack.
    soldiers[0].Update();
    ASSERT_EQ(b->state, 1);
    // The player's human reports touching id 31. UpdateAvoidance on the player's side must turn
    // that into a contact on the captive, with the player, 32, as captor.
    humans[1].touching = {31};
    soldiers[1].UpdatePositionCache();
    soldiers[1].UpdateAvoidance();
    EXPECT_EQ(b->state, 2);
    EXPECT_EQ(b->captorId, 32u);
}

TEST_F(HostageTest, CaptiveStreamFormKeepsStateAndCaptor)
{
    CaptiveBehavior b;
    b.state = 2;
    b.captorId = 44;
    b.voiceTime = 12.0f;
    std::stringstream s;
    b.WriteFields(s);
    EXPECT_EQ(s.str().size(), 8u);
    CaptiveBehavior back;
    ASSERT_TRUE(back.ReadFields(s));
    EXPECT_EQ(back.state, 2);
    EXPECT_EQ(back.captorId, 44u);
    // The mutter time of 12 is not stored; a captive read back has the default -1000.
    EXPECT_EQ(back.voiceTime, -1000.0f);
    // Six bytes fill one field and only part of the other, so reading must fail although it began
    // well.
    std::stringstream shortStream(s.str().substr(0, 6));
    CaptiveBehavior t;
    EXPECT_FALSE(t.ReadFields(shortStream));
}

// A rules manager whose selected game type is filed under one name.
class TypedRules : public HvGameRulesMgr {
public:
    // Publishes itself for as long as it lives, so a block in a test marks the span in which the
    // game type holds. Only the pointer to the name is kept, so the text must outlive the object.
    explicit TypedRules(const char* type) : type_(type) { Publish(this); }
    ~TypedRules() override { Publish(nullptr); }
    bool IsGameTypeNamed(const char* name) const override { return HvString(type_) == name; }
    const char* GetName() const override { return "Rules"; }
    uint16_t GetTypeId() const override { return 99; }

private:
    const char* type_;
};

TEST_F(HostageTest, AFreedCaptiveIsARescueOnlyInTheSearchAndRescueGameType)
{
    {
        TypedRules rules("SAR");
        soldiers[1].NotifyCaptiveFreed(31);
    }
    EXPECT_EQ(players.rescued, (std::vector<int32_t>{31}));
    EXPECT_TRUE(players.captives.empty());
    {
        TypedRules rules("DM");
        soldiers[1].NotifyCaptiveFreed(31);
    }
    // With no rules published at all, the freed captive is filed as under "DM". That makes two
    // entries in captives, while rescued keeps its single one from "SAR".
    soldiers[1].NotifyCaptiveFreed(31);
    EXPECT_EQ(players.captives, (std::vector<int32_t>{31, 31}));
    EXPECT_EQ(players.rescued.size(), 1u);
}

} // namespace
