// The team's demolition action, the wingmen's answer to a member's fire and
// their hand-over to a manned gun, the team cover's stationary gun, and the
// fire team's calls into the wingman, on hand-made teams over a flat field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "ai/behaviours/AITeamBehaviors.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "ai/tests/AIFireTeamTestSupport.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "foundation/HvXMLDocument.h"
#include "sim/SetupCoordinates.h"
#include "testing/SampleContent.h"
#include "world/HvSimLevel.h"

namespace {

using aiteam::Fixture;

// A human with one item in hand: an explosive charge (class 3) or a rifle.
class ItemHuman : public aiteam::FakeHuman {
public:
    using FakeHuman::FakeHuman;
    // The item is kept as if in one slot, and GetItem ignores the slot number it is given, so a
    // search through the slots and a look at the held slot find the same item.
    int32_t GetSlotCount() override { return 1; }
    AISoldierItem GetItem(int32_t) override { return item; }
    int32_t GetHeldSlot() override { return 0; }
    bool IsHoldingItem() override { return true; }
    // The offset is half a unit along world +x whatever the facing, so it lies in front of a human
    // only while he faces +x, as the shooter in the wingman tests does. With his eyes at (0, 0,
    // 1.5) the muzzle comes out at (0.5, 0, 1.5).
    HvVector3 GetMuzzlePosition() override { return GetAimPoint() + HvVector3(0.5f, 0, 0); }
    AISoldierItem item;
};

// Run updates the team's behaviour alone and leaves the members' own behaviours where they are. A
// test therefore plays their progress itself, by clearing stacks, setting phases or moving eye
// positions between two updates.
class TeamActions : public ::testing::Test, public Fixture {
protected:
    TeamActions() { world.field = &field; }
    // Updates b once, first putting it on the team's stack if it is not there yet. The update is
    // called on b directly, so b need not be at the front, and behaviours left by earlier steps do
    // not get in the way. A caller that passes pushed receives whatever the update hands over and
    // must delete it.
    template <class B>
    B* Run(AIFireTeamController* t, B* b, bool& done, AIBehavior** pushed = nullptr)
    {
        // The stack links through the behaviour's own next pointer, so one object can stand in it
        // only once; a repeated Run must not append it again.
        if (!Owned(t, b)) t->behaviours->Append(b);
        AIBehavior* handed = nullptr;
        b->UpdateTeam(t, done, handed);
        // A handed-over behaviour is on no stack yet, so without a taker it is deleted here. Null,
        // when nothing was handed over, passes through harmlessly.
        if (pushed) *pushed = handed;
        else delete handed;
        return b;
    }
    static bool Owned(AIFireTeamController* t, AIBehavior* b)
    {
        // Compares addresses, not type indices, so a second behaviour of the same type counts as
        // new and is appended.
        for (AIBehavior* x = t->behaviours->Head(); x; x = x->next)
            if (x == b) return true;
        return false;
    }
    // Swaps the member's human for an ItemHuman on the same world object, so the id and the
    // aiControlled flag stay as they were. A pointer taken from m->human before the call is dead
    // afterwards. Both count and ammo are 2, so the item is never an empty one.
    ItemHuman* Give(AISoldierController* m, AISoldierItem::Kind kind, int32_t itemClass)
    {
        auto* h = new ItemHuman(&world.objects[m->humanId]);
        h->item.kind = kind;
        h->item.itemClass = itemClass;
        h->item.count = h->item.ammo = 2;
        // The map owns the humans, and the table tests delete them through it. The old one goes
        // here, and then the map and m->human must both name the new one, or the member would go
        // on using a deleted object.
        delete aiteam::Humans()[int32_t(m->humanId)];
        aiteam::Humans()[int32_t(m->humanId)] = h;
        m->human = h;
        return h;
    }
    // Being a player is a flag on the world object, not on the controller, so it can be set before
    // or after Give and can be taken back in the middle of a test.
    void MakePlayer(AISoldierController* m) { world.objects[m->humanId].aiControlled = false; }
    HvSimLevel field;
};

// ---- demolition action

TEST_F(TeamActions, DemolitionGivesTheChargeToTheCarrierAndGuardsOnTheUpperHalfCircle)
{
    AIFireTeamController* t = AddTeam(4);
    Give(t->members[2], AISoldierItem::kThrown, 3);
    const HvVector3 target(20, 5, 0);
    auto* action = new TeamDoActionBehavior();
    action->target = target;
    // Starts as true so that the check below proves the update itself writes false; a value left
    // untouched would fail.
    bool done = true;
    Run(t, action, done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(action->started);
    ASSERT_EQ(action->actor, t->members[2]);
    EXPECT_EQ(action->actorId, int32_t(t->members[2]->humanId));
    ASSERT_EQ(t->members[2]->CurrentType(), PlaceDemoChargeBehavior::kTypeIndex);
    auto* charge = static_cast<PlaceDemoChargeBehavior*>(t->members[2]->CurrentBehaviour());
    EXPECT_EQ(charge->location, target);
    // Members 0, 1 and 3 are the guards, since 2 carries the charge. Their watch points lie on a
    // circle of radius 50 round the target (20, 5, 0), and y must not fall below 5; the small
    // slack allows for rounding at the two ends of the half circle.
    for (int32_t i : {0, 1, 3}) {
        AISoldierController* m = t->members[size_t(i)];
        ASSERT_EQ(m->CurrentType(), CoverAreaBehavior::kTypeIndex) << i;
        auto* cover = static_cast<CoverAreaBehavior*>(m->CurrentBehaviour());
        EXPECT_NEAR(std::sqrt(cover->watchPoint.DistanceSquared(target)), 50.0f, 1e-3f) << i;
        EXPECT_GE(cover->watchPoint.y, target.y - 1e-3f) << i;
        EXPECT_FLOAT_EQ(cover->arc, TeamDoActionBehavior::kArc);
    }
    // While the charge goes on nothing changes.
    Run(t, action, done);
    EXPECT_FALSE(done);
    // The same address shows that the order was not given a second time, which would have put a
    // new behaviour in its place.
    EXPECT_EQ(t->members[2]->CurrentBehaviour(), charge);

    // Placed: the actor covers a point 10 from itself; the guards stay.
    charge->phase = TeamDoActionBehavior::kChargePlaced;
    // The guard's behaviour is remembered before the update, so the last check can tell a guard
    // left alone from one given a new cover of the same type.
    AIBehavior* guard = t->members[0]->CurrentBehaviour();
    Run(t, action, done);
    EXPECT_TRUE(done);
    ASSERT_EQ(t->members[2]->CurrentType(), CoverAreaBehavior::kTypeIndex);
    auto* after = static_cast<CoverAreaBehavior*>(t->members[2]->CurrentBehaviour());
    // The distance is taken from the actor's own eyes, not from the target as it is for the
    // guards.
    EXPECT_NEAR(std::sqrt(after->watchPoint.DistanceSquared(t->members[2]->eyePosition)), 10.0f, 1e-3f);
    EXPECT_EQ(t->members[0]->CurrentBehaviour(), guard);
}

TEST_F(TeamActions, DemolitionEndsWithoutACarrierAndStartsOverWhenTheTeamFallsIdle)
{
    AIFireTeamController* t = AddTeam(2);
    auto* none = new TeamDoActionBehavior();
    bool done = false;
    Run(t, none, done);
    EXPECT_TRUE(done);
    // The id keeps its -1 when nobody can carry out the action, so the ended behaviour does not
    // name a member.
    EXPECT_EQ(none->actorId, -1);

    // A player's carrier is not chosen: only AI members place charges.
    Give(t->members[0], AISoldierItem::kThrown, 3);
    MakePlayer(t->members[0]);
    auto* player = new TeamDoActionBehavior();
    done = false;
    Run(t, player, done);
    EXPECT_TRUE(done);

    // The same member with the same charge becomes an AI again, which shows that the flag alone
    // had ruled him out. The two ended actions are still on the team's stack, but Run does not go
    // through its front, so they play no part.
    world.objects[t->members[0]->humanId].aiControlled = true;
    auto* action = new TeamDoActionBehavior();
    done = false;
    Run(t, action, done);
    ASSERT_EQ(action->actor, t->members[0]);
    // Everybody stopped: the order is given again.
    for (AISoldierController* m : t->members) m->behaviours->Clear();
    // The action already has its actor and has started, so only the empty member stacks can make
    // it give the order anew. It must not take the idle actor for one who has finished.
    Run(t, action, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(t->members[0]->CurrentType(), PlaceDemoChargeBehavior::kTypeIndex);
}

TEST_F(TeamActions, DemolitionStreamsMinusOneWithoutAnActorAndFindsTheActorAgainByItsId)
{
    AIFireTeamController* t = AddTeam(2);
    Give(t->members[1], AISoldierItem::kThrown, 3);
    struct Row {
        const char* what;
        bool withActor;
        int32_t id;
    } rows[] = {{"no actor", false, -1}, {"an actor", true, int32_t(t->members[1]->humanId)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // This action never goes on a team's stack. WriteFields and ReadFields work on the
        // object's own fields, so no team is needed.
        TeamDoActionBehavior a;
        a.target = HvVector3(1, 2, 3);
        a.started = true;
        if (r.withActor) {
            a.actor = t->members[1];
            a.actorId = r.id;
        }
        std::stringstream s;
        a.WriteFields(s);
        const std::string bytes = s.str();
        // The layout is the target as three floats (12 bytes), the started flag (1) and the
        // actor's id (4), 17 in all. The id therefore begins at byte 13, where the copy below
        // takes it; memcpy is used because that offset is not aligned for an int32_t.
        ASSERT_EQ(bytes.size(), 12u + 1u + 4u);
        int32_t written = 0;
        std::memcpy(&written, bytes.data() + 13, 4);
        EXPECT_EQ(written, r.id);
        TeamDoActionBehavior back;
        ASSERT_TRUE(back.ReadFields(s));
        // A pointer means nothing in a saved stream, so reading restores the id and leaves actor
        // null. Code that uses a loaded action must expect an id without a pointer.
        EXPECT_EQ(back.actor, nullptr);
        EXPECT_EQ(back.actorId, r.id);
        EXPECT_TRUE(back.started);
    }
}

TEST_F(TeamActions, APlayersTeamArrivingNextToADemolitionPointIsHandedTheAction)
{
    struct Row {
        const char* what;
        bool autonomous;
        bool carrier;
        HvVector3 point;
        bool handed;
    } rows[] = {
        {"a player's team with a carrier", false, true, HvVector3(33, 0, 1.5f), true},
        {"the point 5 or more away", false, true, HvVector3(35, 0, 1.5f), false},
        {"an AI team", true, true, HvVector3(33, 0, 1.5f), false},
        {"nobody carries a charge", false, false, HvVector3(33, 0, 1.5f), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The controllers go before the humans because they hold pointers to them. The map is
        // emptied as well, so the next row cannot find a deleted human, and the company and
        // platoon that went with the clear are made again before AddTeam needs them.
        mgr->ClearCompanies();
        for (auto& [id, h] : aiteam::Humans()) delete h;
        aiteam::Humans().clear();
        company = mgr->CreateCompany(0, "C0");
        platoon = company->CreatePlatoon(0, 0, "P0");
        // The move ends at x = 30. A point at x = 33 is 3 away and near enough; one at x = 35 is
        // exactly 5 away and already too far, so the limit itself is excluded.
        world.demolitionPoints = {r.point};
        AIFireTeamController* t = AddTeam(2, HvVector3(), r.autonomous);
        t->SetLeader(t->members[0]);
        if (r.carrier) Give(t->members[1], AISoldierItem::kThrown, 3);
        auto* move = new TeamLocationBehavior();
        move->target = HvVector3(30, 0, 1.5f);
        bool done = false;
        // The first update only plans the move. Arrival is judged by a later one, so the members
        // are put at the target after this call.
        Run(t, move, done);
        ASSERT_TRUE(move->planned);
        for (AISoldierController* m : t->members) {
            m->eyePosition = move->target;
            m->behaviours->Clear();
        }
        // Arrival is played in full: everyone at the target with an empty stack, and all six
        // formation slots there too, so that no member counts as still on his way to his place.
        for (int k = 0; k < 6; ++k) t->slotPositions[k] = move->target;
        AIBehavior* pushed = nullptr;
        Run(t, move, done, &pushed);
        // The move ends in all four rows. The rows differ in what it hands over, so a missing
        // demolition action is not mistaken for a move still under way.
        ASSERT_TRUE(done);
        EXPECT_EQ(pushed != nullptr, r.handed);
        if (!pushed) continue;
        ASSERT_EQ(pushed->typeIndex, TeamDoActionBehavior::kTypeIndex);
        EXPECT_EQ(static_cast<TeamDoActionBehavior*>(pushed)->target, r.point);
        delete pushed;
    }
}

// ---- wingman: the shooter's aim

class WingmanAim : public TeamActions {
protected:
    // The player at the origin, firing along +x, with three wingmen: one
    // behind him off his line, one behind him on it, one ahead of him.
    WingmanAim()
    {
        t = AddTeam(4);
        player = t->members[0];
        MakePlayer(player);
        for (AISoldierController* m : t->members) m->level = &field;
        wing = new TeamWingmanBehavior();
        bool done = false;
        // The first update comes after MakePlayer, so the wingman behaviour starts with a player
        // in the team. The still time is written after it, as a value set earlier could be
        // overwritten; 1.0 lies above the half second that the table below asks for.
        Run(t, wing, done);
        wing->stillTime = 1.0f;
        shooter = player;
        auto* h = Give(shooter, AISoldierItem::kFirearm, 0);
        // The facing belongs to the human, so it is set on the new one that Give returns; set
        // before the swap, it would be lost with the old human.
        h->state.facing = HvVector3(1, 0, 0);
        shooter->eyePosition = HvVector3(0, 0, 1.5f);
        behind = t->members[1];
        behind->eyePosition = HvVector3(-6, 3, 1.5f);
        onLine = t->members[2];
        onLine->eyePosition = HvVector3(-4, 0.5f, 1.5f);
        ahead = t->members[3];
        ahead->eyePosition = HvVector3(5, 2, 1.5f);
    }
    AIFireTeamController* t = nullptr;
    AISoldierController* player = nullptr;
    AISoldierController* shooter = nullptr;
    AISoldierController* behind = nullptr;
    AISoldierController* onLine = nullptr;
    AISoldierController* ahead = nullptr;
    TeamWingmanBehavior* wing = nullptr;
};

TEST_F(WingmanAim, MembersBehindAndOffTheLineMoveUpLevelWithTheShooter)
{
    wing->CoverShooterAim(t, shooter);
    EXPECT_EQ(wing->phase, 3);
    // The ray starts at the held rifle's muzzle and runs along the facing.
    EXPECT_EQ(world.rayFrom, HvVector3(0.5f, 0, 1.5f));
    EXPECT_EQ(world.rayDirection, HvVector3(1, 0, 0));
    ASSERT_EQ(behind->CurrentType(), ProbeBehavior::kTypeIndex);
    auto* probe = static_cast<ProbeBehavior*>(behind->CurrentBehaviour());
    // The way up is measured along the facing: from x = -6 to the shooter's x = 0 is 6. The member
    // keeps his own y of 3, so he moves up beside the shooter and not towards him.
    EXPECT_FLOAT_EQ(probe->probeDistance, 6.0f);
    EXPECT_EQ(probe->target, HvVector3(0, 3, 0)); // level with him, on the floor
    // The cover lies under the probe on the member's stack, so it becomes his current behaviour
    // once the probe is over and he does not stand idle.
    AIBehavior* below = probe->next;
    ASSERT_NE(below, nullptr);
    ASSERT_EQ(below->typeIndex, CoverAreaBehavior::kTypeIndex);
    auto* cover = static_cast<CoverAreaBehavior*>(below);
    EXPECT_EQ(cover->watchPoint, HvVector3(4, 3, 1.5f)); // 10 ahead of the member
    EXPECT_FLOAT_EQ(cover->arc, TeamWingmanBehavior::kArc);
    // Within a unit of his line: only watching along his facing.
    ASSERT_EQ(onLine->CurrentType(), CoverAreaBehavior::kTypeIndex);
    // He stands half a unit off the line, so moving up would bring him close to the muzzle. His
    // watch point is 10 ahead of his own position: -4 + 10 = 6.
    EXPECT_EQ(static_cast<CoverAreaBehavior*>(onLine->CurrentBehaviour())->watchPoint, HvVector3(6, 0.5f, 1.5f));
    // Ahead of him: watching too, never moved.
    ASSERT_EQ(ahead->CurrentType(), CoverAreaBehavior::kTypeIndex);
    EXPECT_EQ(ahead->CurrentBehaviour()->next, nullptr);
    // The shooter is a player here, and the reaction must not put orders on his stack.
    EXPECT_TRUE(player->behaviours->IsEmpty());
}

TEST_F(WingmanAim, WhenTheReactionDoesNothingOrOnlyWatches)
{
    // The watch point lies at the ray's hit or 10 ahead, whichever is nearer: a wall at 7 gives 7,
    // open ground gives 10. The move up has further conditions, being outdoors, a hit no nearer
    // than 5 and a hit in the same room; where one fails, the member still watches.
    struct Row {
        const char* what;
        AITeamWorld::RayView view;
        bool roomless;
        int32_t phase;
        float stillTime;
        bool reacts;
        bool probes;
        float watchAhead; // how far ahead of the member the watch point lies
    } rows[] = {
        {"open ground", {true, false, 0, false}, false, 2, 0, true, true, 10.0f},
        {"a wall at 7", {true, true, 7.0f, false}, false, 2, 0, true, true, 7.0f},
        {"a wall nearer than 5", {true, true, 4.0f, false}, false, 2, 0, true, false, 4.0f},
        {"the hit in another room", {true, true, 8.0f, true}, false, 2, 0, true, false, 8.0f},
        {"indoors", {false, false, 0, false}, false, 2, 0, true, false, 10.0f},
        {"no room", {true, false, 0, false}, true, 2, 0, false, false, 0},
        {"following, not still long enough", {true, false, 0, false}, false, 1, 0.4f, false, false, 0},
        {"following and still for half a second", {true, false, 0, false}, false, 1, 0.5f, true, true, 10.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Members who still had the last row's orders would be treated as busy or as already
        // covering, so each row starts with empty stacks.
        for (AISoldierController* m : t->members) m->behaviours->Clear();
        world.view = r.view;
        world.roomless.clear();
        if (r.roomless) world.roomless.insert(shooter->humanId);
        wing->phase = r.phase;
        wing->stillTime = r.stillTime;
        // The reaction is limited to once a second and the clock stands still between rows. A time
        // far in the past lets each row react.
        wing->lastAimCoverTime = -100.0f;
        wing->CoverShooterAim(t, shooter);
        // Phase 3 marks a reaction that took place. In phase 1 it needs half a second of standing
        // still, with 0.5 itself enough; in phase 2 a still time of 0 does not hold it back.
        EXPECT_EQ(wing->phase, r.reacts ? 3 : r.phase);
        if (!r.reacts) {
            EXPECT_TRUE(behind->behaviours->IsEmpty());
            continue;
        }
        EXPECT_EQ(behind->CurrentType(), r.probes ? ProbeBehavior::kTypeIndex : CoverAreaBehavior::kTypeIndex);
        // With a probe on top, the cover to be checked is the one beneath it. The member stands at
        // x = -6, so the row with the wall at 7 expects a watch point at x = 1.
        AIBehavior* c = r.probes ? behind->CurrentBehaviour()->next : behind->CurrentBehaviour();
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(static_cast<CoverAreaBehavior*>(c)->watchPoint.x, behind->eyePosition.x + r.watchAhead, 1e-4f);
    }
}

TEST_F(WingmanAim, OnceASecondAndACoveringMemberIsOnlyTurned)
{
    wing->phase = 2;
    wing->CoverShooterAim(t, shooter);
    ASSERT_EQ(behind->CurrentType(), ProbeBehavior::kTypeIndex);
    // Within the second nothing happens.
    for (AISoldierController* m : t->members) m->behaviours->Clear();
    // No time has passed since the first call. The stacks were emptied before it, so they would
    // fill again if the limit did not hold.
    wing->CoverShooterAim(t, shooter);
    EXPECT_TRUE(behind->behaviours->IsEmpty());
    // A member already covering keeps its behaviour, turned along the facing.
    Advance(1.5f);
    // This cover starts with the direction (0, 1, 0), a right angle away from the shooter's
    // facing, so the turn shows clearly in the check below.
    CoverAreaBehavior* own = AINewCoverArea(HvVector3(0, 50, 0), HvVector3(0, 1, 0), 0.3f);
    onLine->behaviours->PushFront(own);
    wing->CoverShooterAim(t, shooter);
    ASSERT_EQ(onLine->CurrentBehaviour(), own);
    EXPECT_EQ(own->watchDirection, HvVector3(1, 0, 0));
    // A member busy with anything else is left alone.
    Advance(1.5f);
    // The call before this one gave the member new orders, so his stack is cleared to leave the
    // delay as his one behaviour.
    behind->behaviours->Clear();
    auto* busy = new DelayBehavior();
    behind->behaviours->PushFront(busy);
    wing->CoverShooterAim(t, shooter);
    EXPECT_EQ(behind->CurrentBehaviour(), busy);
}

TEST_F(WingmanAim, NoFloorLevelWithTheShooterKeepsTheCoverWithoutAProbe)
{
    // The member himself, at x = -6, still has floor under him. Only the point he would move to
    // has none, so the probe is dropped and the cover stays.
    world.noFloorBeyondX = -1.0f; // the point level with the shooter is at x = 0
    wing->phase = 2;
    wing->CoverShooterAim(t, shooter);
    ASSERT_EQ(behind->CurrentType(), CoverAreaBehavior::kTypeIndex);
    EXPECT_EQ(behind->CurrentBehaviour()->next, nullptr);
}

TEST_F(WingmanAim, TheFireTeamCallsItsWingman)
{
    // The stack owns the wingman behaviour made by the fixture, so Clear deletes it and wing would
    // dangle without the new object. PushFront matters here, unlike in the other tests, because
    // the fire team passes its calls to the behaviour at the front.
    t->behaviours->Clear();
    t->behaviours->PushFront(wing = new TeamWingmanBehavior());
    bool done = false;
    AIBehavior* pushed = nullptr;
    wing->UpdateTeam(t, done, pushed);
    wing->stillTime = 1.0f;
    // A member's shot, silenced or not.
    world.objects[shooter->humanId].firearm = true;
    world.objects[shooter->humanId].silenced = true;
    // The update above may have given the member orders, and a busy member is left alone, so he is
    // made idle before the shot.
    behind->behaviours->Clear();
    t->OnMemberFired(shooter);
    EXPECT_EQ(wing->phase, 3);
    EXPECT_EQ(behind->CurrentType(), ProbeBehavior::kTypeIndex);

    // The player, leading, shot at by an AI soldier: the wingmen probe toward him.
    AIFireTeamController* enemy = AddTeam(1, HvVector3(0, -20, 0));
    AISoldierController* attacker = enemy->members[0];
    for (AISoldierController* m : t->members)
        if (m != player) m->behaviours->Clear();
    player->eyePosition = HvVector3(0, 0, 1.5f);
    wing->phase = 2;
    t->OnMemberShotAt(player, attacker->humanId, false);
    // Being shot at has its own phase, 4, apart from the 3 that follows a member's own fire.
    EXPECT_EQ(wing->phase, 4);

    // A grenade: the follow state freezes at the player, then the team scatters.
    wing->phase = 1;
    // A position the player has not had before, so the value found in lastPlayerPosition can only
    // have been stored by the grenade call.
    player->eyePosition = HvVector3(3, 4, 1.5f);
    t->OnGrenadeThrownAt(player, attacker->humanId, HvVector3(2, 2, 0));
    EXPECT_EQ(t->behaviours->Head()->typeIndex, ScatterBehavior::kTypeIndex);
    EXPECT_EQ(wing->phase, 2);
    EXPECT_EQ(wing->lastPlayerPosition, HvVector3(3, 4, 1.5f));

    // Another current behaviour hears nothing.
    wing->phase = 1;
    // The scatter is at the front now and the wingman lies behind it. The once-a-second limit is
    // lifted, so it cannot be the reason why the phase stays at 1.
    wing->lastAimCoverTime = -100.0f;
    t->OnMemberFired(shooter);
    EXPECT_EQ(wing->phase, 1);
}

// ---- wingman: the hand-over to a mount

TEST_F(TeamActions, WithNoPlayerLeftAMannedGunIsHandedOverAsATeamCover)
{
    AIFireTeamController* t = AddTeam(3);
    MakePlayer(t->members[0]);
    auto* wing = new TeamWingmanBehavior();
    bool done = false;
    Run(t, wing, done);
    // The player stays in the team and in the world but counts as lost. The first update ran while
    // he was alive, so this one has to notice the change.
    world.objects[t->members[0]->humanId].destroyed = true;
    // The mount gives a place and a facing, which become the position and direction of the team
    // cover. positionGiven must be set with them, so that the cover is tied to the gun's place.
    world.mounts[t->members[2]->humanId] = {HvVector3(5, 6, 0), HvVector3(0, 1, 0)};
    AIBehavior* pushed = nullptr;
    Run(t, wing, done, &pushed);
    EXPECT_TRUE(done);
    ASSERT_NE(pushed, nullptr);
    ASSERT_EQ(pushed->typeIndex, TeamCoverBehavior::kTypeIndex);
    auto* cover = static_cast<TeamCoverBehavior*>(pushed);
    EXPECT_EQ(cover->position, HvVector3(5, 6, 0));
    EXPECT_TRUE(cover->positionGiven);
    EXPECT_EQ(cover->direction, HvVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(cover->spread, 3.14159265f / 4.0f);
    delete pushed;
    // The old wingman orders are gone from all stacks, so the team cover starts with free members.
    for (AISoldierController* m : t->members) EXPECT_TRUE(m->behaviours->IsEmpty());
}

// ---- team cover: the stationary gun

TEST_F(TeamActions, TeamCoverMansAGunJustInFrontOfItsPosition)
{
    // The cosine of 60 degrees is 0.5. The row just past the limit takes x = 0.49, which is about
    // 60.7 degrees, and works out y so that the vector keeps length 1. The angle 0.8727 is 50
    // degrees in radians, with a cosine of about 0.64.
    const float c60 = std::cos(3.14159265f / 3.0f);
    struct Row {
        const char* what;
        HvVector3 gunAt, gunFacing;
        bool playerLeads;
        bool used;
    } rows[] = {
        {"2 units in front, facing the cover direction", {2, 0, 0}, {1, 0, 0}, false, true},
        {"facing 50 degrees off", {2, 0, 0}, {std::cos(0.8727f), std::sin(0.8727f), 0}, false, true},
        {"facing just over 60 degrees off", {2, 0, 0}, {c60 - 0.01f, std::sqrt(1 - (c60 - 0.01f) * (c60 - 0.01f)), 0},
         false, false},
        {"behind the position", {-2, 0, 0}, {1, 0, 0}, false, false},
        {"3 units away", {3, 0, 0}, {1, 0, 0}, false, false},
        {"a player leads", {2, 0, 0}, {1, 0, 0}, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        mgr->ClearCompanies();
        for (auto& [id, h] : aiteam::Humans()) delete h;
        aiteam::Humans().clear();
        company = mgr->CreateCompany(0, "C0");
        platoon = company->CreatePlatoon(0, 0, "P0");
        AIFireTeamController* t = AddTeam(3);
        t->SetLeader(t->members[0]);
        if (r.playerLeads) MakePlayer(t->members[0]);
        // The cover gets no position of its own, so the team holds where its leader was last. That
        // is the origin, and the gun places in the table are therefore offsets from the team.
        t->lastLeaderPosition = HvVector3(0, 0, 0);
        t->engagementAllowed = true;
        world.guns = {{77, r.gunAt, r.gunFacing}};
        auto* cover = new TeamCoverBehavior();
        cover->direction = HvVector3(1, 0, 0);
        bool done = false;
        Run(t, cover, done);
        // Orders given in the first update mean that the team found itself in place already and
        // needed no move.
        ASSERT_TRUE(cover->ordersGiven);
        std::vector<int32_t> guns;
        for (AISoldierController* m : t->members) {
            if (m->CurrentType() != CoverAreaBehavior::kTypeIndex) continue;
            auto* c = static_cast<CoverAreaBehavior*>(m->CurrentBehaviour());
            guns.push_back(c->gunToMan);
            // With a gun in use the whole team watches along the gun's facing, not just the
            // gunner. The point is 20 out from the team's position, not from the gun: for the gun
            // at x = 2 facing +x it is 20, not 22.
            const HvVector3 look = r.used ? r.gunFacing * 20.0f : HvVector3(20, 0, 0);
            EXPECT_NEAR(c->watchPoint.x, look.x, 1e-4f);
            EXPECT_NEAR(c->watchPoint.y, look.y, 1e-4f);
        }
        // The first member gets the gun's id and the others keep -1, so two are never sent to one
        // gun. A member skipped above for not covering would make the list too short and fail here
        // too.
        const std::vector<int32_t> expected =
            r.used ? std::vector<int32_t>{77, -1, -1} : std::vector<int32_t>{-1, -1, -1};
        EXPECT_EQ(guns, expected);
        // The flag was set to true beforehand, so false shows that manning the gun took it away.
        EXPECT_EQ(t->engagementAllowed, !r.used);
    }
}

// ---- the mission's cover points

TEST_F(TeamActions, TheMissionsCoverPointsAreItsStations)
{
    OrlDataMgr* data = OrlDataMgr::GetInstance();
    ASSERT_NE(data->GetCurrentMission(), nullptr);
    SetupFile& setup = data->GetCurrentMission()->GetSetup();
    // The mission's setup belongs to a singleton and outlives the test. It is emptied before use
    // and again at the end, so stations do not pass from one test to another.
    setup.Reset();
    SetupFileStationEntry s;
    s.vaskId = 41;
    s.corner0[0] = 10, s.corner0[1] = 2, s.corner0[2] = 20; // height second
    s.corner1[0] = 12, s.corner1[1] = 2, s.corner1[2] = 25;
    s.interior = 1;
    setup.stations.Append(s);
    std::vector<AIMissionCoverPoint> out(1); // appended to what is there
    // The qualified name calls the base class's version even if the test world overrides it. The
    // count is of the points added, so it is 1 although the vector then holds 2.
    EXPECT_EQ(world.AITeamWorld::GetMissionCoverPoints(out), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].id, 41);
    // The file keeps the height second and the world keeps it third, so (10, 2, 20) becomes (10,
    // 20, 2). The second corner gives the point to look towards in the same way.
    EXPECT_EQ(out[1].position, HvVector3(10, 20, 2));
    EXPECT_EQ(out[1].directionPoint, HvVector3(12, 25, 2));
    EXPECT_EQ(out[1].flag, 1);
    setup.Reset();
}

// The sample building mission as the teams read it: its stations are the
// cover points (four of them in the circle zone before the building), and a
// move ordered to its location 501 walks the three points of its path.
TEST_F(TeamActions, TheBuildingMissionsPostsAndPathReachTheTeams)
{
    SetupFile& setup = OrlDataMgr::GetInstance()->GetCurrentMission()->GetSetup();
    setup.Reset();
    std::istringstream text(sample::BuildingMission());
    HvXMLDocument doc;
    ASSERT_TRUE(doc.Parse(text));
    HvXMLTag* root = doc.IsRootNamed("MissionFile");
    ASSERT_NE(root, nullptr);
    // The elements are read one level below the sections, and just those of Shell and Engine go
    // into the setup.
    for (const HvXMLTag* section = root->firstChild; section; section = section->nextSibling)
        for (const HvXMLTag* e = section->firstChild; e; e = e->nextSibling) {
            if (section->name == "Shell") setup.ReadShellElement(*e);
            if (section->name == "Engine") setup.ReadEngineElement(*e);
        }

    std::vector<AIMissionCoverPoint> posts;
    ASSERT_EQ(world.AITeamWorld::GetMissionCoverPoints(posts), 8);
    world.coverPoints = posts;
    // Points into setup.zones, so it is good only until the setup is reset or its zones change.
    const SetupFileZoneEntry* front = nullptr;
    for (const SetupFileZoneEntry& z : setup.zones)
        if (z.name == HvString("Front")) front = &z;
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->type, 1); // a circle: centre and a point on its edge
    const HvVector3 centre = SetupToWorld(front->corner0);
    auto* defence = new TeamDefendZoneBehavior();
    // DistanceSquared needs the root to give a radius. Both corners go through SetupToWorld first,
    // so the distance is measured in the axes the cover points use.
    defence->AddCircle(centre, std::sqrt(SetupToWorld(front->corner1).DistanceSquared(centre)));
    EXPECT_EQ(defence->BuildCoverPoints(), 4);
    // This defence was never put on a team's stack, so nothing else deletes it.
    delete defence;

    AIFireTeamController* t = AddTeam(4, HvVector3(5, 60, 0), false);
    t->SetLeader(t->members[0]);
    t->behaviours->Clear();
    // The ordered point is half a unit from the path's first waypoint at (5, 70, 0). The order
    // still becomes a path and not a plain move, so it need not hit the waypoint exactly.
    mgr->MoveTeam(t, HvVector3(5, 70.5f, 0), -1);
    ASSERT_NE(t->behaviours->Head(), nullptr);
    ASSERT_EQ(t->behaviours->Head()->typeIndex, TeamPathBehavior::kTypeIndex);
    auto* path = static_cast<TeamPathBehavior*>(t->behaviours->Head());
    ASSERT_EQ(path->waypoints.size(), 3u);
    EXPECT_EQ(path->waypoints[0].point, HvVector3(5, 70, 0));
    EXPECT_EQ(path->waypoints[1].point, HvVector3(5, 90, 0));
    EXPECT_EQ(path->waypoints[2].point, HvVector3(5, 103, 0));
    t->behaviours->Clear();
    setup.Reset();
}

} // namespace
