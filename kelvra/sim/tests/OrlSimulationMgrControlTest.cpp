// Control transfer and observing, and blasts on the sample map: the flood
// from room "0" through its east door, detonations, general explosions by
// name, the through-wall blast's refusals, and the senders each may hear.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FakeSessionRules.h"
#include "FireKit.h"
#include "LogCapture.h"
#include "framework/HvClock.h"
#include "sim/camera/SimCamera.h"
#include "world/HvSimRoom.h"

using namespace firekit;

namespace {

// Adds senders for the three control messages to the fire world. The sender argument is the player
// the message appears to come from; the default of -1 stands for this peer itself.
class ControlTest : public FireWorld {
protected:
    // Asks that the player get the soldier "take" and give up "leave"; -1 in either place means no
    // soldier. The receiver decides, and a granted request shows up as a kMsgControlAssign.
    static void Request(int8_t player, int32_t take, int32_t leave, int sender = -1)
    {
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgControlRequest);
        m->AddParam(HvChar::Create(player));
        m->AddParam(HvLong::Create(take));
        m->AddParam(HvLong::Create(leave));
        Send(m, sender);
    }
    // Sends the assignment directly, without the checks a request goes through. The last parameter
    // tells whether it is a network game, here false.
    static void Assign(int8_t player, int32_t take, int32_t leave, int sender = -1)
    {
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgControlAssign);
        m->AddParam(HvChar::Create(player));
        m->AddParam(HvLong::Create(take));
        m->AddParam(HvLong::Create(leave));
        m->AddParam(HvBool::Create(false));
        Send(m, sender);
    }
    // Asks to let the player watch the human with this id. A grant is seen as a
    // kMsgSubjectChanged.
    static void Observe(int8_t player, int32_t id, int sender = -1)
    {
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgObserveHuman);
        m->AddParam(HvChar::Create(player));
        m->AddParam(HvLong::Create(id));
        Send(m, sender);
    }
};

} // namespace

TEST_F(ControlTest, ARequestTakesTheAISoldierAndLeavesTheOther)
{
    Capture assigned(OrlSimulationMgr::kMsgControlAssign), view(OrlSimulationMgr::kMsgViewSubject),
        subject(OrlSimulationMgr::kMsgSubjectChanged);
    Body* take = MakeBody({5, 102, 0}, 0.0f, 5);
    Body* leave = MakeBody({6, 102, 0}, 0.0f, 0);
    // Control modes in these tests: 0 is driven by this peer's player, 1 by the AI, 2 by another
    // peer's player. A soldier in mode 0 is what a player would leave behind.
    leave->SetAIControlled(0);
    Request(0, take->GetObjectId(), leave->GetObjectId());
    ASSERT_EQ(assigned.Count(), 1u);
    EXPECT_FALSE(assigned.seen[0]->GetParam(3)->AsBool()) << "not a network game";
    EXPECT_EQ(take->GetOwnerPlayer(), 0) << "the requesting player";
    EXPECT_EQ(take->GetAIControlMode(), 0) << "driven by this peer's player";
    EXPECT_EQ(leave->GetOwnerPlayer(), 0) << "the server's player";
    EXPECT_EQ(leave->GetAIControlMode(), 1) << "the AI on the server";
    // The requester is player 0, the server's own player, so the server's record of its soldier
    // moves to the one just taken.
    EXPECT_EQ(sim->GetServerSoldier(), take->GetObjectId());
    ASSERT_EQ(view.Count(), 1u);
    ASSERT_EQ(subject.Count(), 1u);
    EXPECT_EQ(subject.seen[0]->GetParam(0)->AsLong(), take->GetObjectId());

    // A soldier a player drives already is not taken; nor with the switch off.
    Body* driven = MakeBody({7, 102, 0}, 0.0f, 6);
    driven->SetAIControlled(0);
    Request(0, driven->GetObjectId(), -1);
    sim->SetTransferSwitch(false);
    // The first request gave this soldier back to the AI, so it would be free to take; the switch
    // alone stops the request.
    Request(0, leave->GetObjectId(), -1);
    EXPECT_EQ(assigned.Count(), 1u);
}

TEST_F(ControlTest, AnAssignmentWithOneIdMissingChangesOnlyTheOther)
{
    Body* take = MakeBody({5, 102, 0}, 0.0f, 5);
    // -1 means there is nobody to leave, and the assignment still goes through for the soldier
    // taken.
    Assign(4, take->GetObjectId(), -1);
    EXPECT_EQ(take->GetOwnerPlayer(), 4);
    EXPECT_EQ(take->GetAIControlMode(), 2) << "another peer's player";
    // An id that names no object changes nothing at all.
    Assign(6, take->GetObjectId(), 999);
    // The owner is still 4 and not 6, so both ids must be looked up before either soldier is
    // changed.
    EXPECT_EQ(take->GetOwnerPlayer(), 4);
}

TEST_F(ControlTest, AGonePlayersSoldierGoesToTheAI)
{
    Capture assigned(OrlSimulationMgr::kMsgControlAssign);
    Body* his = MakeBody({5, 102, 0}, 0.0f, 3);
    Body* other = MakeBody({6, 102, 0}, 0.0f, 4);
    Body* gun = MakeBody({7, 102, 0}, 0.0f, 3); // his, but no soldier
    // A body counts as a soldier only with this flag. The gun keeps it unset and so stays with
    // player 3.
    his->human = other->human = true;
    his->SetAIControlled(2);
    other->SetAIControlled(2);
    sim->ReassignPlayerSoldier(3);
    EXPECT_EQ(gun->GetOwnerPlayer(), 3);
    ASSERT_EQ(assigned.Count(), 1u);
    // The assignment of a player who takes nothing and leaves his soldier.
    EXPECT_EQ(assigned.seen[0]->GetParam(0)->AsChar(), 3);
    EXPECT_EQ(assigned.seen[0]->GetParam(1)->AsLong(), -1);
    EXPECT_EQ(assigned.seen[0]->GetParam(2)->AsLong(), his->GetObjectId());
    EXPECT_EQ(his->GetOwnerPlayer(), 0) << "the server's player";
    EXPECT_EQ(his->GetAIControlMode(), 1) << "the AI on the server";
    EXPECT_EQ(other->GetOwnerPlayer(), 4) << "another player's soldier stays his";
    EXPECT_EQ(other->GetAIControlMode(), 2);
    // A player who owns no soldier, and the server's own player, hand on nothing.
    sim->ReassignPlayerSoldier(3);
    // Player 3 now owns only the gun, and player 9 owns nothing. Player 0 does own a soldier by
    // now, the one just handed over, but the server's player is left out, so the count stays at 1.
    sim->ReassignPlayerSoldier(9);
    sim->ReassignPlayerSoldier(0);
    EXPECT_EQ(assigned.Count(), 1u);
}

TEST_F(ControlTest, RequestsAndAssignmentsFromPeersWhoMayNotSendThem)
{
    LogCapture log;
    Capture assigned(OrlSimulationMgr::kMsgControlAssign);
    Body* take = MakeBody({5, 102, 0}, 0.0f, 0); // the AI's, on the server
    FakeSessionRules session; // player 3's company holds the soldier
    // The company's players are a bit mask, so bit 3 stands for player 3. The soldier is listed in
    // that company's team, which is what entitles the player to it.
    session.companies.push_back({uint64_t{1} << 3, {{0, {{"", {{take->GetObjectId(), true}}}}}}});
    struct Case {
        int8_t player;
        int sender;
        bool acts;
    } requests[] = {{3, 3, true}, {3, 4, false}, {0, 3, false}};
    size_t expected = 0;
    for (const Case& c : requests) {
        // The granted request leaves the soldier driven by a player, and that alone would refuse
        // the next ones. Giving him back to the AI each time makes the sender the deciding point.
        take->SetAIControlled(1);
        Request(c.player, take->GetObjectId(), -1, c.sender);
        expected += c.acts ? 1 : 0;
        EXPECT_EQ(assigned.Count(), expected) << int(c.player) << " from " << c.sender;
    }
    // Only the server (player 0) assigns.
    Assign(7, take->GetObjectId(), -1, 3);
    // No earlier step gives the soldier to player 7, so the owner shows clearly whether the
    // assignment was obeyed.
    EXPECT_NE(take->GetOwnerPlayer(), 7);
    Assign(7, take->GetObjectId(), -1, 0);
    EXPECT_EQ(take->GetOwnerPlayer(), 7);
    EXPECT_NE(log.Text().find("refused control"), std::string::npos);
}

// A peer takes only a free soldier of its own company and leaves only its own:
// never another player's soldier, nor one of the other side.
TEST_F(ControlTest, APeersRequestTakesOnlyAFreeSoldierOfItsCompanyAndLeavesOnlyItsOwn)
{
    LogCapture log;
    Capture assigned(OrlSimulationMgr::kMsgControlAssign);
    Body* free = MakeBody({5, 102, 0}, 0.0f, 0);  // the AI's, in player 5's company
    Body* his = MakeBody({6, 102, 0}, 0.0f, 1);   // player 1's, left to the AI on its peer
    Body* other = MakeBody({7, 102, 0}, 0.0f, 2); // player 2's
    Body* mine = MakeBody({8, 102, 0}, 0.0f, 5);  // player 5 drives it
    Body* enemy = MakeBody({9, 102, 0}, 0.0f, 0); // the AI's, of the other company
    // Mode 2 marks the soldier as driven by a player on another peer, so player 5 has one of its
    // own to leave in the last case.
    mine->SetAIControlled(2);
    FakeSessionRules session;
    FakeSessionRules::Team ours{"", {{free->GetObjectId(), true}, {his->GetObjectId(), true},
                                     {other->GetObjectId(), true}, {mine->GetObjectId(), true}}};
    // The mask holds players 5, 1 and 2: 32 + 2 + 4 = 38. All four listed soldiers belong to this
    // company, so for them ownership decides and not the company.
    session.companies.push_back({(uint64_t{1} << 5) | 2 | 4, {{0, {ours}}}});
    // A second company without players that holds the enemy soldier. He is free and driven by the
    // AI, so only the company can refuse him.
    session.companies.push_back({0, {{0, {{"", {{enemy->GetObjectId(), true}}}}}}});
    // The one granted case stands last because it changes owners and control modes; the refused
    // ones change nothing, so each of them starts from the same state.
    struct Case {
        int32_t take, leave;
        bool acts;
    } cases[] = {
        {his->GetObjectId(), other->GetObjectId(), false}, // the attack: two players' soldiers
        {his->GetObjectId(), -1, false},
        {free->GetObjectId(), other->GetObjectId(), false},
        {enemy->GetObjectId(), -1, false},
        {free->GetObjectId(), mine->GetObjectId(), true},
    };
    size_t expected = 0;
    for (const Case& c : cases) {
        Request(5, c.take, c.leave, 5);
        expected += c.acts ? 1 : 0;
        EXPECT_EQ(assigned.Count(), expected) << c.take << " for " << c.leave;
    }
    EXPECT_EQ(his->GetOwnerPlayer(), 1);
    EXPECT_EQ(other->GetOwnerPlayer(), 2);
    EXPECT_NE(log.Text().find("refused control request from player 5"), std::string::npos);
}

TEST_F(ControlTest, ObservingIsGrantedInOneCompanyOrToThoseWhoMayWatchAnyone)
{
    LogCapture log;
    Services services;
    Capture subject(OrlSimulationMgr::kMsgSubjectChanged);
    Body* theirs = MakeBody({5, 102, 0}, 0.0f, 2); // owner 2: company 1
    Body* ours = MakeBody({6, 102, 0}, 0.0f, 1);   // owner 1: company 0
    // Counts the refusals in the log so far. Stepping one character past each hit keeps the search
    // from finding the same one again.
    auto refusals = [] {
        size_t n = 0;
        for (size_t at = 0; (at = LogCapture::Text().find("do not share the same company", at)) != std::string::npos;
             ++at)
            ++n;
        return n;
    };
    Observe(0, theirs->GetObjectId());
    EXPECT_EQ(subject.Count(), 1u) << "a single-player game always grants it";
    // From here on companies matter. The same request that was just granted is refused, with
    // soldier and player unchanged.
    rules->multiplayer = true;
    Observe(0, theirs->GetObjectId());
    EXPECT_EQ(subject.Count(), 1u) << "player 0 is of company 0";
    EXPECT_EQ(refusals(), 1u);
    EXPECT_NE(log.Text().find("    Requestor: Company = 0"), std::string::npos);
    EXPECT_NE(log.Text().find("    Observee:  Company = 1"), std::string::npos);
    Observe(0, ours->GetObjectId());
    EXPECT_EQ(subject.Count(), 2u) << "the same company";
    // The grant is addressed to player 3, so the capture on this peer hears nothing. The unchanged
    // number of refusals is the evidence.
    Observe(3, theirs->GetObjectId(), 3);
    EXPECT_EQ(refusals(), 1u) << "player 3 is of company 1: granted (sent to player 3)";
    // Made only now, so that the requests above were decided without an observer in the session.
    FakeSessionRules session; // player 0 is an observer: may observe anyone
    session.players[0] = true;
    Observe(0, theirs->GetObjectId());
    EXPECT_EQ(subject.Count(), 3u);
    // Player 0 may watch anyone, but the message comes from player 3, so the sender check refuses
    // it before that right can help.
    Observe(0, theirs->GetObjectId(), 3);
    EXPECT_EQ(subject.Count(), 3u) << "a peer asks only for itself";
    EXPECT_NE(log.Text().find("refused observe request"), std::string::npos);
    Observe(0, 999);
    EXPECT_EQ(subject.Count(), 3u) << "no such human";
    rules->multiplayer = false;
}

// The state manager's view flag (64 set, 65 cleared) takes the local
// player's view subject away and gives the camera's subject back.
TEST_F(ControlTest, TheViewFlagSuspendsAndResumesTheCamerasSubject)
{
    sim->CreateCamera(); // as the mission start does
    ASSERT_NE(sim->GetCamera(), nullptr);
    Capture view(OrlSimulationMgr::kMsgViewSubject), subject(OrlSimulationMgr::kMsgSubjectChanged);
    Body* followed = MakeBody({5, 102, 0}, 0.0f, 0);
    sim->GetCamera()->SetTargetId(followed->GetObjectId());
    Send(HvGameMessage::Create(64));
    ASSERT_EQ(view.Count(), 1u);
    EXPECT_EQ(view.seen[0]->GetParam(0)->AsLong(), -1);
    // Recipients are a bit mask with one bit per player; this one has only the local player's bit,
    // so the other peers keep their views.
    EXPECT_EQ(view.seen[0]->GetRecipients(), uint64_t{1} << HvGameMessage::LocalPlayer());
    EXPECT_EQ(subject.Count(), 0u) << "no subject is announced for none";
    Send(HvGameMessage::Create(65));
    ASSERT_EQ(view.Count(), 2u);
    // The subject comes back from the camera's target, which the suspension must therefore leave
    // as it was.
    EXPECT_EQ(view.seen[1]->GetParam(0)->AsLong(), followed->GetObjectId());
    ASSERT_EQ(subject.Count(), 1u);
    EXPECT_EQ(subject.seen[0]->GetParam(0)->AsLong(), followed->GetObjectId());
}

// Room "0" ends at x = 10, and its east door leads to room "2". The blast is set off at x = 8, and
// whether it goes on is decided by its distance to the door.
TEST_F(ControlTest, ABlastFloodsThroughTheDoorOnlyWithinItsReach)
{
    ExplosionData kind;
    Body* inside = MakeBody({8, 105, 0}, 0.0f);
    Body* beyond = MakeBody({12, 105, 0}, 0.0f); // room "2", through the east door
    Body* prop = MakeBody({7, 105, 0}, 0.0f);
    inside->human = beyond->human = true; // the third is neither human, vehicle nor prop
    HvSimRoom* room2 = scene->FindRoomAtPoint(HvVector3(12, 105, 1));
    ASSERT_NE(room2, nullptr);
    ASSERT_NE(room2, room0);
    // Checks that the second soldier really is in the other room; otherwise a blast on him would
    // not show that it went through the door.
    ASSERT_EQ(beyond->room, room2);
    const HvVector3 at(8.0f, 105.0f, 1.0f); // 2 m from the door at x = 10
    struct Case {
        float reach;
        bool throughDoor;
    } cases[] = {{1.5f, false}, {2.5f, true}};
    // The door is 2 m off, so a reach of 1.5 stops short of it and 2.5 passes. The soldier behind
    // it stands 4 m away and still gets the call, so the flood does not measure the distance to
    // him first.
    for (const Case& c : cases) {
        kind.blastRadius = c.reach;
        // The square is a field of its own and has to be changed together with the radius.
        kind.blastRadiusSquared = c.reach * c.reach;
        inside->blasts.clear();
        beyond->blasts.clear();
        sim->RaiseExplosionStamp(); // once per explosion, as its callers do
        sim->FloodExplosion(nullptr, nullptr, inside, room0, room0, at, kind);
        ASSERT_EQ(inside->blasts.size(), 1u);
        // The first soldier was passed in as the object hit, so he is marked as struck; the one
        // behind the door is only caught by the blast.
        EXPECT_TRUE(inside->blasts[0].struck);
        EXPECT_EQ(beyond->blasts.size(), c.throughDoor ? 1u : 0u) << c.reach;
        if (c.throughDoor) {
            EXPECT_FALSE(beyond->blasts[0].struck);
        }
    }
    EXPECT_TRUE(prop->blasts.empty());
}

TEST_F(ControlTest, ADetonationBlastsAlertsAndDeletesTheProjectile)
{
    Services services;
    Capture effect(OrlSimulationMgr::kMsgExplosionEffect), gone(HvGameObjectMgr::kMsgDeleteGameObject);
    Gunner* firer = MakeGunner({2, 102, 1.2f}, "rifle.gun");
    // The index is the side. Firer and soldier are put on different sides because the contact
    // report below is about the other side's soldiers.
    firer->index = 1;
    Body* near = MakeBody({6, 102, 0}, 0.0f);
    near->human = true;
    near->index = 2;
    Bomb* bomb = MakeBomb({5, 102, 1.0f}, 3.0f);
    const uint32_t stamp = sim->GetExplosionStamp();
    // The parameters are the projectile, the firer and the object hit, each given by object id; -1
    // means there is none.
    HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgDetonateProjectile);
    m->AddParam(HvLong::Create(bomb->GetObjectId()));
    m->AddParam(HvLong::Create(firer->GetObjectId()));
    m->AddParam(HvLong::Create(near->GetObjectId()));
    Send(m);
    EXPECT_EQ(sim->GetExplosionStamp(), stamp + 1);
    ASSERT_EQ(effect.Count(), 1u);
    EXPECT_EQ(effect.seen[0]->GetParam(3)->AsUChar(), room0->id);
    EXPECT_EQ(effect.Vec(0, 1), HvVector3(1, 0, 0)) << "no contact recorded yet";
    ASSERT_EQ(near->blasts.size(), 1u);
    EXPECT_EQ(near->blasts[0].firer, firer);
    EXPECT_TRUE(near->blasts[0].struck);
    // The projectile is not removed directly: its deletion is asked for with one message, which
    // this capture sees.
    EXPECT_EQ(gone.Count(), 1u);
    ASSERT_EQ(services.blastContacts.size(), 1u) << "the other side's soldier within 100 m";
    EXPECT_EQ(services.blastContacts[0], near);
    EXPECT_EQ(services.lastValue, 0);

    // From a peer that owns neither the projectile nor is the server: nothing.
    Bomb* other = MakeBomb({5, 102, 1.0f}, 3.0f, 3);
    HvGameMessage* refused = HvGameMessage::Create(OrlSimulationMgr::kMsgDetonateProjectile);
    refused->AddParam(HvLong::Create(other->GetObjectId()));
    refused->AddParam(HvLong::Create(-1));
    refused->AddParam(HvLong::Create(-1));
    // The projectile belongs to player 3 and the message comes from player 4. The effect count
    // stays at 1, from the first detonation.
    Send(refused, 4);
    EXPECT_EQ(effect.Count(), 1u);
}

TEST_F(ControlTest, GeneralExplosionsByNameAndTheTickFiresThem)
{
    LogCapture log;
    ExplosionData kinds[3];
    sim->SetExplosionKinds(kinds, 3);
    // The number in the first brackets is the index of the kind. Three kinds are set, so 0 to 2
    // are valid and 2 is the highest; a name without brackets is accepted too.
    sim->AddGeneralExplosion(HvString("crate(2)(1.5)"), room0, HvVector3(5, 105, 1));
    sim->AddGeneralExplosion(HvString("plain"), room0, HvVector3(5, 105, 1));
    sim->AddGeneralExplosion(HvString("only(2)"), room0, HvVector3(5, 105, 1));
    EXPECT_EQ(sim->GetScheduledExplosionCount(), 3);
    // 7 is past the last kind and -1 lies below the first. Both are dropped with a log line, and
    // the schedule keeps its three entries.
    sim->AddGeneralExplosion(HvString("bad(7)"), room0, HvVector3(5, 105, 1));
    sim->AddGeneralExplosion(HvString("bad(-1)"), room0, HvVector3(5, 105, 1));
    EXPECT_EQ(sim->GetScheduledExplosionCount(), 3);
    EXPECT_NE(log.Text().find("OrlSimulationMgr: Not creating general explosion, invalid index 7"),
              std::string::npos);
    // The kinds live on this test's stack, so the manager must let go of them before the function
    // ends.
    sim->SetExplosionKinds(nullptr, 0);
}

TEST_F(ControlTest, AThroughWallBlastWithoutAnAxisOrAnEntryDoesNothing)
{
    ExplosionData records[4];
    sim->SetBlastRecords(records, nullptr);
    Body* behind = MakeBody({12, 102, 0}, 0.0f);
    behind->human = true;
    // An axis this short has no usable direction, so the call has to end before it divides by the
    // length.
    sim->ApplyBlastThroughWall(nullptr, nullptr, room0, HvVector3(5, 102, 1), HvVector3(0, 0, 1e-7f), 8.0f);
    // The wall is 5 m off: half the radius (2 m) does not reach it.
    sim->ApplyBlastThroughWall(nullptr, nullptr, room0, HvVector3(5, 102, 1), HvVector3(1, 0, 0), 4.0f);
    EXPECT_TRUE(behind->blasts.empty());
    // Takes back the pointer to the local records before they go out of scope.
    sim->SetBlastRecords(nullptr, nullptr);
}

TEST_F(ControlTest, OwnershipReplicationAndDeletionComeFromTheServerAlone)
{
    LogCapture log;
    Body* body = MakeBody({5, 102, 0}, 0.0f, 3);
    // The id is kept apart from the pointer, because the last check asks about the object after it
    // has been deleted.
    const int32_t id = body->GetObjectId();
    // The three lambdas send one message each and differ in who appears to send it: 3 is the
    // object's owner, 0 the server and -1 this peer.
    auto owner = [&](int8_t player, int sender) {
        HvGameMessage* m = HvGameMessage::Create(HvGameObjectMgr::kMsgChangeOwner);
        m->AddParam(HvLong::Create(id));
        m->AddParam(HvChar::Create(player));
        Send(m, sender);
    };
    auto replication = [&](bool on, int sender) {
        HvGameMessage* m = HvGameMessage::Create(HvGameObjectMgr::kMsgReplication);
        m->AddParam(HvBool::Create(on));
        Send(m, sender);
    };
    auto deleteNow = [&](int sender) {
        HvGameMessage* m = HvGameMessage::Create(HvGameObjectMgr::kMsgDeleteNow);
        m->AddParam(HvLong::Create(id));
        Send(m, sender);
    };
    owner(5, 3);
    EXPECT_EQ(body->GetOwnerPlayer(), 3) << "not even the owner hands its object on";
    replication(false, 3);
    EXPECT_TRUE(objects->IsReplicationEnabled());
    // The object stays valid: owning it does not entitle player 3 to delete it either.
    deleteNow(3);
    EXPECT_TRUE(objects->IsValidGameObject(id));
    EXPECT_NE(log.Text().find("refused message 76 from player 3"), std::string::npos);
    owner(5, 0);
    EXPECT_EQ(body->GetOwnerPlayer(), 5) << "the server";
    replication(false, -1);
    EXPECT_FALSE(objects->IsReplicationEnabled()) << "this peer's own";
    replication(true, -1);
    // The simulation keeps its own list of controllers, so the body is taken off it first;
    // otherwise the list would still name an object that no longer exists.
    sim->UnregisterController(body);
    deleteNow(0);
    EXPECT_FALSE(objects->IsValidGameObject(id));
}

namespace {

// An object with one target point that records the blast shares it takes.
class PointTarget : public OrlSimController {
public:
    uint32_t GetTargetPointCount() override { return 1; }
    // There is a single point, so the index is ignored. The point is written to the caller's
    // vector, and that same pointer is returned.
    HvVector3* GetTargetPoint(HvVector3* out, int32_t) override
    {
        *out = point;
        return out;
    }
    // Keeps only the distance, one entry per target point the blast reached. An empty list
    // therefore means that ApplyBlast never got as far as a hit.
    void ApplyHit(OrlSimController*, const OrlBlastProfile*, uint32_t, bool, bool, bool, bool, const OrlBlastVolume*,
                  float distance, const HvVector3&, const HvVector3&, bool) override
    {
        distances.push_back(distance);
    }
    HvVector3 point;
    std::vector<float> distances;
};

} // namespace

// The world's blast ray test, installed while the manager runs: walls and
// other objects block a blast's way to a target point, doorways do not.
TEST_F(ControlTest, BlastsReachTargetPointsThroughOpenWaysOnly)
{
    struct Case {
        HvVector3 from, to;
        bool blocked;
    } cases[] = {
        {{2, 102, 1}, {8, 102, 1}, false},   // across room "0"
        {{8, 102, 1}, {12, 102, 1}, true},   // through its east wall
        {{8, 105, 1}, {12, 105, 1}, false},  // through the east door
        {{5, 108, 1}, {5, 108, 1}, false},   // at the blast itself
    };
    for (const Case& c : cases) {
        const HvVector3 d = c.to - c.from;
        const float length = std::sqrt(d.LengthSquared());
        // A blast right at the target point has length 0, and dividing by it would give no
        // direction. Any unit vector serves then, since nothing is travelled. In the first case d
        // is (6, 0, 0), so the length is 6 and the unit (1, 0, 0).
        const HvVector3 unit = length > 0.0f ? d * (1.0f / length) : HvVector3(1, 0, 0);
        EXPECT_EQ(OrlSimulationMgr::BlastWayBlocked(room0, c.from, unit, length, nullptr), c.blocked)
            << c.to.x << "," << c.to.y;
    }
    // Without a room there is nothing to trace through, and the way counts as blocked rather than
    // open.
    EXPECT_TRUE(OrlSimulationMgr::BlastWayBlocked(nullptr, {2, 102, 1}, {1, 0, 0}, 6.0f, nullptr));

    // Another object on the line blocks it; the target itself does not.
    Body* between = MakeBody({5, 102, 0}, 0.0f);
    EXPECT_TRUE(OrlSimulationMgr::BlastWayBlocked(room0, {2, 102, 1}, {1, 0, 0}, 6.0f, nullptr));
    // The same ray and the same body at x = 5, but this time the body is named as the target, so
    // it does not stand in its own way.
    EXPECT_FALSE(OrlSimulationMgr::BlastWayBlocked(room0, {2, 102, 1}, {1, 0, 0}, 6.0f, between));

    // The installed test decides which target points an unforced blast reaches.
    OrlBlastProfile profile;
    // Range and square are set together. The points are 3 m and 7 m from the blast, both within 10
    // m, so distance keeps neither of them out.
    profile.frontRange = 10.0f;
    profile.frontRangeSquared = 100.0f;
    PointTarget open, walled;
    open.point = HvVector3(8, 108, 1);
    // At y = 108 the line to x = 12 meets the east wall beside the door, which spans y 104 to 106.
    // The body placed above at y = 102 is off both lines.
    walled.point = HvVector3(12, 108, 1);
    open.ApplyBlast(nullptr, false, room0, HvVector3(5, 108, 1), &profile, 3);
    walled.ApplyBlast(nullptr, false, room0, HvVector3(5, 108, 1), &profile, 3);
    ASSERT_EQ(open.distances.size(), 1u);
    // The distance handed on is the one from the blast to the point: 8 - 5 = 3.
    EXPECT_FLOAT_EQ(open.distances[0], 3.0f);
    EXPECT_TRUE(walled.distances.empty());
}
