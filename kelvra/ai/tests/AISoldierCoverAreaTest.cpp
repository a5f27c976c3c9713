// The cover-area behaviour on an open field of the team world: the first
// update, the end time and refusals, suppression into the sector, the
// automatic stance, the gun, the pool and the stream form.
#include <cfloat>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvRandom.h"
#include "world/HvSimLevel.h"
#include "AIFireTeamTestSupport.h"
#include "AISoldierTestSupport.h"

namespace {

// Runs the cover-area behaviour one tick at a time and checks what it leaves in the soldier and in
// its own fields. Make takes a behaviour from the pool and puts it on the soldier's stack; Update
// then steps the clock, clears the controls, refreshes the position cache and calls the behaviour
// directly, so the controller's own update plays no part. Enemies reach it as contacts shared with
// a real fire team. The gun look-up is a plain function with no place for test state, so its
// answer sits in the two globals that begin here.
AIGunView g_gun;
bool g_gunExists = false;
bool TestGun(int32_t, AISoldierController*, AIGunView& out)
{
    // The view is filled in even when there is no gun; the return value alone tells the caller
    // whether it counts. The id is ignored, so each gun number gets the same answer.
    out = g_gun;
    return g_gunExists;
}

class CoverAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        HvClock::GetInstance()->gameTime = 100.0f;
        HvClock::GetInstance()->frameTime = 0.1f;
        g_HvRandom.Seed(3);
        teamWorld.field = &field;
        world.Add(&soldier, &human);
        human.level = &field;
        AISoldierItem rifle;
        rifle.kind = AISoldierItem::kFirearm;
        rifle.weaponType = 1;
        rifle.ammo = rifle.rounds = rifle.magazineCapacity = 30;
        human.items = {rifle};
        human.state.itemIndex = 0;
        soldier.AttachHuman();
        soldier.UpdatePositionCache();
        team.autonomous = true;
        soldier.team = &team;
        AISetGunLookup(TestGun);
        g_gunExists = false;
    }
    void TearDown() override
    {
        // The look-up is set for the whole program, so leaving it in place would carry this gun
        // into later tests.
        AISetGunLookup(nullptr);
        HvClock::GetInstance()->gameTime = 0.0f;
    }
    CoverAreaBehavior* Make(const HvVector3& point, float arc = 0.5f)
    {
        CoverAreaBehavior* b = OrlAIMgr::GetInstance()->AllocCoverAreaBehavior();
        b->watchPoint = point;
        b->arc = arc;
        // The stack holds the behaviour, but Update below runs the one it is given, wherever it
        // stands. Earlier ones stay underneath until the stack is cleared.
        soldier.behaviours->PushFront(b);
        return b;
    }
    bool Update(CoverAreaBehavior* b)
    {
        aisoldiertest::Step(0.1f);
        soldier.ResetControls();
        soldier.UpdatePositionCache();
        bool done = false;
        AIBehavior* pushed = nullptr;
        b->UpdateSoldier(&soldier, done, pushed);
        EXPECT_EQ(pushed, nullptr);
        return done;
    }
    void AddEnemy(uint32_t id, const HvVector3& at)
    {
        // The contact names the enemy only by id, so the object has to exist in the team world
        // under the same id.
        aiteam::Object& o = teamWorld.Add(id);
        o.human = true;
        o.position = at;
        AIContact c;
        c.objectId = id;
        c.position = at;
        c.reportTime = HvClock::GetInstance()->gameTime;
        team.ShareContact(c);
    }
    float Now() const { return HvClock::GetInstance()->gameTime; }

    // Declared first and so destroyed last, after the members that are given a pointer to it.
    HvSimLevel field;
    aiteam::World teamWorld;
    aisoldiertest::World world;
    aisoldiertest::FakeHuman human{51};
    AISoldierController soldier;
    AIFireTeamController team;
};

TEST_F(CoverAreaTest, TheFirstUpdateTurnsTheSectorTowardTheWatchPointAndStartsTheLookAround)
{
    CoverAreaBehavior* b = Make(HvVector3(0.0f, 10.0f, 7.0f));
    EXPECT_FALSE(Update(b));
    EXPECT_EQ(b->started, 1);
    EXPECT_NEAR(b->watchDirection.x, 0.0f, 1e-6f);
    EXPECT_NEAR(b->watchDirection.y, 1.0f, 1e-6f);
    EXPECT_EQ(b->watchDirection.z, 0.0f);
    EXPECT_TRUE(soldier.lookActive);
    EXPECT_EQ(soldier.weaponSelector->wantedKind, 2);
    // No end time: the scope toggles after 3 to 5 seconds.
    EXPECT_GE(b->scopeToggleTime - Now(), 3.0f);
    EXPECT_LE(b->scopeToggleTime - Now(), 5.0f);

    // A watch point at the eye: the soldier's forward.
    CoverAreaBehavior* c = Make(soldier.eyePosition);
    c->endTime = Now() + 10.0f;
    soldier.forward = HvVector3(1.0f, 0.0f, 0.0f);
    Update(c);
    // From the eye to itself there is no direction to normalise, so the forward vector set above
    // has to take its place.
    EXPECT_EQ(c->watchDirection.x, 1.0f);
    // 10 seconds or less to go: the scope is never touched.
    EXPECT_EQ(c->scopeToggleTime, FLT_MAX);
}

TEST_F(CoverAreaTest, EndTimeAndRefusals)
{
    CoverAreaBehavior* b = Make(HvVector3(0.0f, 10.0f, 0.0f));
    // After one tick 0.1 s have passed and 0.05 s remain; after the second, at 0.2 s, the time is
    // over. The next behaviour keeps the default end time of -1 and does not finish.
    b->endTime = Now() + 0.15f;
    EXPECT_FALSE(Update(b));
    EXPECT_TRUE(Update(b));
    CoverAreaBehavior* forever = Make(HvVector3(0.0f, 10.0f, 0.0f));
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(Update(forever));

    struct Case {
        const char* what;
        void (*set)(aisoldiertest::FakeHuman&, AISoldierController&);
    } cases[] = {
        {"prone", [](aisoldiertest::FakeHuman& h, AISoldierController&) { h.stance = 3; }},
        {"motion", [](aisoldiertest::FakeHuman& h, AISoldierController&) { h.requested = 5; }},
        {"held motion", [](aisoldiertest::FakeHuman& h, AISoldierController&) { h.heldMotion = 5; }},
        {"animation", [](aisoldiertest::FakeHuman&, AISoldierController& s) { s.animationPending = true; }},
        {"no human", [](aisoldiertest::FakeHuman&, AISoldierController& s) { s.human = nullptr; }},
    };
    for (const Case& c : cases) {
        // Each case gets a new human, so that one refusal can't cause the next. It dies with its
        // round of the loop, so the soldier and the world are pointed back to the lasting human
        // afterwards.
        aisoldiertest::FakeHuman h{51};
        h.level = &field;
        world.humans[51] = &h;
        soldier.human = &h;
        soldier.animationPending = false;
        c.set(h, soldier);
        CoverAreaBehavior* r = Make(HvVector3(0.0f, 10.0f, 0.0f));
        EXPECT_FALSE(Update(r));
        EXPECT_EQ(r->started, 0) << c.what;
        soldier.behaviours->Clear();
    }
    soldier.human = &human;
    world.humans[51] = &human;
}

TEST_F(CoverAreaTest, SuppressionStartsOnAContactInTheSectorButNotNearTheEnd)
{
    team.SetCombatRule(kCombatROESuppress);
    AddEnemy(70, HvVector3(0.0f, 30.0f, 0.0f));
    CoverAreaBehavior* b = Make(HvVector3(0.0f, 10.0f, 0.0f));
    Update(b);
    Update(b);
    ASSERT_FALSE(b->subStack->IsEmpty());
    const AIBehavior* s = b->subStack->GetAt(0);
    ASSERT_EQ(s->typeIndex, SuppressBehavior::kTypeIndex);
    const auto* fire = static_cast<const SuppressBehavior*>(s);
    EXPECT_EQ(fire->mode, 1);
    EXPECT_EQ(fire->targetPoint.y, 30.0f);
    // The fire lasts 5 to 10 s from its start. It may have started in the first of the two
    // updates, so one tick of 0.1 s can already be gone.
    EXPECT_GE(fire->endTime - Now(), 5.0f - 0.11f);
    EXPECT_LE(fire->endTime - Now(), 10.0f);
    // Leaving suppression mode clears it at once.
    team.SetCombatRule(kCombatROEAssault);
    Update(b);
    EXPECT_TRUE(b->subStack->IsEmpty());

    // In the last 4 seconds, or indoors, none starts.
    team.SetCombatRule(kCombatROESuppress);
    CoverAreaBehavior* late = Make(HvVector3(0.0f, 10.0f, 0.0f));
    late->endTime = Now() + 3.5f;
    // Five ticks leave 3.0 s, so the behaviour has not run out; the same enemy is still in the
    // sector, and only the rule for the last seconds keeps the stack empty.
    for (int i = 0; i < 5; ++i) Update(late);
    EXPECT_TRUE(late->subStack->IsEmpty());
    teamWorld.indoor[&field] = true;
    CoverAreaBehavior* inside = Make(HvVector3(0.0f, 10.0f, 0.0f));
    for (int i = 0; i < 5; ++i) Update(inside);
    EXPECT_TRUE(inside->subStack->IsEmpty());
}

TEST_F(CoverAreaTest, AContactOutsideTheSectorIsTurnedToUnlessTheViewIsFixedOrItIsTwoUnitsAway)
{
    struct Case {
        HvVector3 at;
        bool fixedView;
        bool turns;
    } cases[] = {
        {{-10.0f, 0.0f, 1.6f}, false, true},
        {{-10.0f, 0.0f, 1.6f}, true, false},
        {{-2.0f, 0.0f, 1.6f}, false, false},  // exactly 2 units from the eye
    };
    uint32_t id = 70;
    for (const Case& c : cases) {
        // An old contact could still draw the look, so each case starts with its own enemy alone.
        team.contacts.clear();
        AddEnemy(id++, c.at);
        CoverAreaBehavior* b = Make(HvVector3(0.0f, 10.0f, 0.0f));
        b->fixedView = c.fixedView;
        Update(b);
        Update(b);
        // The enemies lie toward -x, a quarter turn from the watched +y. The look left by the case
        // before carries over, so a case that must not turn also shows the new behaviour setting
        // it back.
        EXPECT_EQ(soldier.lookDirection.x < -0.9f, c.turns) << c.at.x << " " << c.fixedView;
        EXPECT_EQ(soldier.wantedFacing.x < -0.9f, c.turns) << c.at.x << " " << c.fixedView;
        soldier.behaviours->Clear();
    }
}

TEST_F(CoverAreaTest, AutomaticStance)
{
    // Under orders: only a standing soldier is asked to crouch.
    team.autonomous = false;
    CoverAreaBehavior* b = Make(HvVector3(0.0f, 10.0f, 0.0f));
    Update(b);
    Update(b);
    EXPECT_EQ(soldier.wantedStance, 1);
    soldier.wantedStance = 2;
    Update(b);
    EXPECT_EQ(soldier.wantedStance, 2);
    // On its own and not suppressed: it stands (after a crouched while).
    team.autonomous = true;
    soldier.wantedStance = 1;
    soldier.suppressionLevel = 0;
    for (int i = 0; i < 80; ++i) Update(b);
    EXPECT_EQ(soldier.wantedStance, 0);
    // Definitely suppressed: it crouches and stays down.
    soldier.suppressionLevel = 3;
    soldier.suppression = 1.0f;
    for (int i = 0; i < 200; ++i) {
        Update(b);
        if (i > 0) {
            EXPECT_EQ(soldier.wantedStance, 1) << i;
        }
    }
    // Recon: crouched.
    soldier.suppressionLevel = 0;
    team.SetCombatRule(kCombatROERecon);
    Update(b);
    EXPECT_EQ(soldier.wantedStance, 1);
}

TEST_F(CoverAreaTest, TheGunIsMannedReachedOrForgotten)
{
    CoverAreaBehavior* b = Make(HvVector3(0.0f, 10.0f, 0.0f));
    b->gunToMan = 80;
    g_gunExists = true;
    g_gun.canBeMannedBy = true;
    Update(b);
    EXPECT_NE(soldier.GetControls().statusFlags & AISoldierController::kPerformAction, 0);
    g_gun.canBeMannedBy = false;
    g_gun.behindGun = false;
    Update(b);
    EXPECT_EQ(b->gunToMan, -1);
    // The behaviour has forgotten the gun, so it is given again to try the other way of losing it:
    // the look-up finds none.
    b->gunToMan = 80;
    g_gunExists = false;
    Update(b);
    EXPECT_EQ(b->gunToMan, -1);
}

TEST_F(CoverAreaTest, PoolAndStreamForm)
{
    CoverAreaBehavior* b = OrlAIMgr::GetInstance()->AllocCoverAreaBehavior();
    b->started = 1;
    b->watchPoint = HvVector3(1, 2, 3);
    b->watchDirection = HvVector3(0, 1, 0);
    b->arc = 0.25f;
    b->endTime = 40.0f;
    b->automaticStance = false;
    b->fixedView = true;
    b->scopeToggleTime = 12.0f;
    b->gunToMan = 9;
    std::stringstream s;
    b->WriteFields(s);
    EXPECT_EQ(s.str().size(), 54u);
    CoverAreaBehavior* back = OrlAIMgr::GetInstance()->AllocCoverAreaBehavior();
    ASSERT_TRUE(back->ReadFields(s));
    EXPECT_EQ(back->started, 1);
    EXPECT_EQ(back->watchPoint.z, 3.0f);
    EXPECT_EQ(back->arc, 0.25f);
    EXPECT_EQ(back->endTime, 40.0f);
    EXPECT_FALSE(back->automaticStance);
    EXPECT_TRUE(back->fixedView);
    EXPECT_EQ(back->scopeToggleTime, 12.0f);
    // The 9 set above is not restored: a behaviour read back has no gun to man.
    EXPECT_EQ(back->gunToMan, -1);
    // An empty stream, one cut in the middle and one a single byte short of 54 must all be
    // refused.
    for (size_t cut : {0u, 20u, 53u}) {
        std::stringstream shortStream(s.str().substr(0, cut));
        CoverAreaBehavior* t = OrlAIMgr::GetInstance()->AllocCoverAreaBehavior();
        EXPECT_FALSE(t->ReadFields(shortStream)) << cut;
        t->Release();
    }
    back->Release();
    b->Release();
    // The pool may hand out a released object again, so the values set on b must not show: a new
    // one begins with the defaults.
    CoverAreaBehavior* again = OrlAIMgr::GetInstance()->AllocCoverAreaBehavior();
    EXPECT_EQ(again->started, 0);
    EXPECT_EQ(again->endTime, -1.0f);
    EXPECT_TRUE(again->automaticStance);
    EXPECT_EQ(again->gunToMan, -1);
    EXPECT_EQ(again->scopeToggleTime, FLT_MAX);
    EXPECT_EQ(again->typeIndex, 19);
    EXPECT_EQ(again->activity, 5);
    again->Release();
}

} // namespace
