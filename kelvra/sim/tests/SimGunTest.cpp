// The sample stationary gun on the sample map's yard: its model and helper
// points, who may man it, the man request, traverse and elevation with the
// barrel test, the remote aim, heat up to overheating, bursts of one message
// 405 a round (16-bit counts that never wrap), hits, and the save stream.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "PropGame.h"
#include "scene/nodes/HvNode.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Each test gets its own running prop world. The ASSERT in SetUp keeps a test body from running on
// a world that failed to start.
class GunTest : public ::testing::Test, public propkit::PropGame {
protected:
    void SetUp() override { ASSERT_TRUE(StartProps()) << DataGameFolder::LogText(); }
    // A soldier at the point facing the direction.
    SimHuman* Facing(const HvVector3& at, const HvVector3& facing)
    {
        // No movement frames run for this soldier, so the direction and centre that the gun's
        // checks need are set by hand, and the dirty flags are cleared along with them.
        SimHuman* h = Soldier(at);
        if (!h) return nullptr;
        h->currentState.bodyDirection = facing;
        h->worldCentre = at; // where the soldier's movement puts it
        h->positionDirty = h->transformDirty = 0;
        return h;
    }
    // The target's id has to be parameter 0, so it is added before the optional one.
    // PostAndRelease gives up the reference, and m must not be used after it.
    void Send(uint16_t id, int32_t target, HvObject* p1 = nullptr)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        m->AddParam(HvLong::Create(target));
        if (p1) m->AddParam(p1);
        OrlMessageMgr::GetInstance()->PostAndRelease(m);
    }
};

TEST_F(GunTest, TheSampleGunStandsWithItsHelperPointsAndManningPosition)
{
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->modelsReady, 1) << DataGameFolder::LogText();
    EXPECT_TRUE(g->IsGun());
    EXPECT_EQ(g->room, yard);
    EXPECT_GT(g->gunNode, 0);
    EXPECT_NEAR(g->muzzlePosition.x, 51.2f, 1e-4f) << "1.2 ahead of the gun node";
    EXPECT_NEAR(g->muzzlePosition.z, 1.0f, 1e-4f);
    EXPECT_NEAR(g->muzzleDirection.x, 1.0f, 1e-5f);
    EXPECT_NEAR(g->cameraPosition.x, 49.4f, 1e-4f);
    EXPECT_NEAR(g->manningPosition.x, 49.05f, 1e-4f) << "0.95 behind the gun";
    EXPECT_NEAR(g->manningPosition.z, 0.0f, 1e-4f) << "on the yard's floor";
    EXPECT_NEAR(g->GetBrassEjectionPosition().x, 50.2f, 1e-4f);
    EXPECT_EQ(g->mountHeading, 0.0f);
    EXPECT_NE(g->weapon.GetGun(), nullptr);

    // Facing west (heading π): the mount heading follows, the muzzle is west.
    SimGun* w = PlaceGun({30, 50, 0}, kPi);
    ASSERT_NE(w, nullptr);
    // The 1.2 m from gun node to muzzle now runs along -x: 30 - 1.2 = 28.8.
    EXPECT_NEAR(w->mountHeading, kPi, 1e-3f);
    EXPECT_NEAR(w->muzzlePosition.x, 28.8f, 1e-3f);
}

TEST_F(GunTest, AGunModelWithoutHelperPointsFiresFromTheGunNodeAndUsesTheDefaultCamera)
{
    // The source has to be in place before PlaceGun, which loads the model. This one has a single
    // named node, 1 m above the ground, and nothing to mark muzzle, camera or brass.
    SimGun::SetModelSource([](const HvString&, VehicleModel& m) {
        m = VehicleModel();
        m.Add("<gun>", 0, {0, 0, 1});
        return true;
    });
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->modelsReady, 1);
    EXPECT_NEAR(g->muzzlePosition.x, 50.0f, 1e-5f);
    EXPECT_NEAR(g->cameraOffset.x, -0.4f, 1e-6f);
    EXPECT_NEAR(g->cameraOffset.z, 0.44f, 1e-6f);
    EXPECT_NEAR(g->GetBrassEjectionPosition().z, 1.0f, 1e-6f) << "1.0 above the gun";
    // (1, 0, 0) x (0, 0, 1) = (0, -1, 0), which is the gun's right-hand side.
    EXPECT_NEAR(g->GetBrassEjectionDirection().y, -1.0f, 1e-5f) << "aim x up";
}

// The 2-D shape comes from the model's "collision2d=" word: a box blocks by
// the model box, any other word by a cylinder around it (height the box's
// z extent, radius half its larger flat extent), and no key gives none.
TEST_F(GunTest, TheModelsCollision2dWordGivesTheGunsFlatShape)
{
    // Kind 0 is a box, 1 a cylinder, 2 a polygon, 3 a sphere, and 4 means no flat shape. A box
    // leaves radius and height at 0, since it blocks by localBox instead.
    struct Case {
        const char* text;
        int32_t kind;
        float radius, height;
    } cases[] = {
        {"", 4, 0.0f, 0.0f},
        {"collision2d=box\n", 0, 0.0f, 0.0f},
        {"collision2d=cylinder\r\ncollision3d=box\n", 1, 1.5f, 1.25f},
        {"collision2d=sphere", 3, 1.5f, 1.25f},
        {"collision2d=polygon\n", 2, 1.5f, 1.25f},
        {"collision2d=Box\n", 4, 1.5f, 1.25f}, // the word's case matters: an unknown word, no blocking
        {"collision3d=box\n", 4, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // The lambda keeps its own copy of the text, because the model source outlives the
        // statement that sets it.
        const std::string text = c.text;
        SimGun::SetModelSource([text](const HvString&, VehicleModel& m) {
            m = VehicleModel();
            auto root = std::make_unique<HvNode>();
            // The text must be set before the tree is handed over below; after the move, root is
            // null.
            root->propertyText = HvString(text.c_str());
            m.Node(0).box = HvBoundingBox(HvVector3(-0.5f, -1.0f, 0.0f), HvVector3(1.0f, 2.0f, 0.75f));
            const int32_t gun = m.Add("<gun>", 0, {0, 0, 1});
            // The gun node sits 1 m up, so this box spans z 0.5 to 1.25 in the model. Joined with
            // the root's box, the whole is 1.5 by 3 m and 1.25 m high, which gives radius 3 / 2 =
            // 1.5 and height 1.25.
            m.Node(gun).box = HvBoundingBox(HvVector3(0.0f, -0.1f, -0.5f), HvVector3(1.0f, 0.1f, 0.25f));
            m.AdoptDrawnTree(std::move(root));
            return true;
        });
        SimGun* g = PlaceGun({50, 50, 0});
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->modelsReady, 1);
        EXPECT_EQ(g->collisionKind, c.kind) << c.text;
        // Without a flat shape the measures have no use, so the table's radius and height are not
        // compared for kind 4.
        if (c.kind == 4) continue;
        EXPECT_NEAR(g->collisionRadius, c.radius, 1e-5f) << c.text;
        EXPECT_NEAR(g->collisionHeight, c.height, 1e-5f) << c.text;
        EXPECT_NEAR(g->localBox.min.z, 0.0f, 1e-5f);
        EXPECT_NEAR(g->localBox.max.z, 1.25f, 1e-5f);
    }
}

TEST_F(GunTest, OnlyAHumanCloseBehindAndFacingTheGunMayManIt)
{
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    // The zone looks at position alone: near enough, with the limit between 1.4 and 1.6 m, and on
    // the rear side, since 1.4 m in front fails. Manning also asks for the facing: 0.7 rad (40°)
    // off still passes, 90° does not.
    struct Case {
        HvVector3 at, facing;
        bool zone, man;
    } cases[] = {
        {{48.6f, 50, 0}, {1, 0, 0}, true, true},                     // 1.4 behind, facing it
        {{48.4f, 50, 0}, {1, 0, 0}, false, false},                   // 1.6 behind
        {{51.4f, 50, 0}, {-1, 0, 0}, false, false},                  // in front
        {{48.6f, 50, 0}, {0, 1, 0}, true, false},                    // facing away by 90°
        {{48.6f, 50, 0}, {std::cos(0.7f), std::sin(0.7f), 0}, true, true}, // 40° off
    };
    for (const Case& c : cases) {
        SimHuman* h = Facing(c.at, c.facing);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(g->IsWithinManningZone(*h), c.zone) << c.at.x << " facing " << c.facing.y;
        EXPECT_EQ(g->CanBeMannedBy(*h), c.man) << c.at.x << " facing " << c.facing.y;
    }
}

TEST_F(GunTest, AManRequestIsAnsweredOnceAndTheOperatorTakesTheGun)
{
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    SimHuman* h = Facing({48.6f, 50, 0}, {1, 0, 0});
    ASSERT_NE(h, nullptr);
    MessageRecorder manned(SimGun::kMsgManned), changed(SimGun::kMsgOperatorChanged);
    // A yaw other than 0 shows below that manning turns the gun back to its mount.
    g->currentState.yaw = 0.5f;
    Send(SimGun::kMsgManRequest, g->GetObjectId(), HvLong::Create(h->GetObjectId()));
    // A different id, so that operatorId would show it if the second request had replaced the
    // first operator.
    Send(SimGun::kMsgManRequest, g->GetObjectId(), HvLong::Create(h->GetObjectId() + 1));
    EXPECT_EQ(manned.count, 1) << "the second request finds the gun manned";
    ASSERT_EQ(manned.ids.size(), 1u);
    EXPECT_EQ(manned.ids[0], g->GetObjectId());
    EXPECT_EQ(g->operatorId, h->GetObjectId());
    EXPECT_EQ(g->currentState.yaw, 0.0f) << "aimed along the mount";
    EXPECT_TRUE(g->IsDisabled()) << "a manned gun takes no further operate request";
    EXPECT_FALSE(g->CanBeMannedBy(*h));

    // The soldier answers 439 by taking the gun: the gun knows its operator.
    EXPECT_EQ(g->gunOperator, h);
    // The whole chain has run inside Send: the request sets operatorId and posts the manned
    // message, the soldier attaches himself in reply, and that attachment posts this one.
    // Detaching posts the second.
    EXPECT_EQ(changed.count, 1);
    g->DetachOperator();
    EXPECT_EQ(g->operatorId, -1);
    EXPECT_EQ(g->gunOperator, nullptr);
    EXPECT_EQ(changed.count, 2);
    EXPECT_FALSE(g->IsDisabled());
}

TEST_F(GunTest, AGunLeavingTheWorldWhileMannedByALocalSoldierSendsOne440)
{
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    SimHuman* h = Facing({48.6f, 50, 0}, {1, 0, 0});
    ASSERT_NE(h, nullptr);
    MessageRecorder left(SimGun::kMsgLeft);
    g->DetachFromWorld();
    EXPECT_EQ(left.count, 0) << "not manned";
    // Puts the gun back in the world by hand, so that the next call leaves it again, this time
    // with an operator.
    g->detached = 0;
    g->AttachOperator(*h);
    g->DetachFromWorld();
    EXPECT_EQ(left.count, 1);
    EXPECT_EQ(g->detached, 1);
}

TEST_F(GunTest, TraverseWrapsToTheMountAndStopsAtTheLimitsAndAtWalls)
{
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    // The wrap has to come before the clamp: 200° clamped directly would stop at +60°, the wrong
    // side.
    g->SetYaw(200.0f * kPi / 180.0f); // a = -160°: the limit of -60°
    EXPECT_NEAR(g->currentState.yaw, -kPi / 3.0f, 1e-5f);
    g->SetYaw(0.3f + 4.0f * kPi); // whole turns drop out
    EXPECT_NEAR(g->currentState.yaw, 0.3f, 1e-4f);
    // 1.2 rad is about 69°, beyond the 45° limit. The 1.2 m to the muzzle then lifts it to about 1
    // + 1.2 * 0.71 = 1.85.
    g->SetPitch(1.2f);
    EXPECT_NEAR(g->currentState.pitch, kPi / 4.0f, 1e-6f);
    EXPECT_GT(g->muzzlePosition.z, 1.5f) << "elevated";
    EXPECT_NEAR(g->currentState.aimDirection.z, std::sin(kPi / 4.0f), 1e-3f);

    // By the yard's north wall (y = 100): turning the barrel into it is refused.
    SimGun* w = PlaceGun({50, 99.2f, 0});
    ASSERT_NE(w, nullptr);
    // The muzzle ends at y = 99.2 + 1.2 * sin(0.5) = 99.78, just short of the wall. At π/3 it
    // would end at 99.2 + 1.04 = 100.24, beyond it, so that turn is refused as a whole and the old
    // yaw stays.
    w->SetYaw(0.5f);
    EXPECT_NEAR(w->currentState.yaw, 0.5f, 1e-5f) << "clear of the wall";
    w->SetYaw(kPi / 3.0f);
    EXPECT_NEAR(w->currentState.yaw, 0.5f, 1e-5f) << "the muzzle would end in the wall";
}

TEST_F(GunTest, YawStepsMarkTheStateChangedOncePerStep)
{
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    clock->gameTime = 20.0f;
    g->SetYaw(-0.05f); // within step 0 (a step is 2π/48 = 0.13)
    EXPECT_EQ(g->yawStep, 0);
    EXPECT_EQ(g->GetNextUpdateTime(), 0.0f) << "no refresh within the step";
    // The step is cut towards zero: -0.2 / 0.131 = -1.53 gives -1, and -0.05 above gives 0. Step 0
    // therefore reaches to both sides of the mount.
    g->SetYaw(-0.2f);
    EXPECT_EQ(g->yawStep, -1);
    EXPECT_EQ(g->GetNextUpdateTime(), 20.0f);
    // The clock moves on so that a second refresh would show as 21 instead of 20.
    clock->gameTime = 21.0f;
    g->SetYaw(-0.22f);
    EXPECT_EQ(g->GetNextUpdateTime(), 20.0f) << "the same step";
}

TEST_F(GunTest, ARemoteGunFollowsTheReceivedAimAndSnapsToItWhenMessagesStop)
{
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    // With another owner the gun no longer aims itself; it follows what the messages put in
    // receivedState.
    g->SetOwnerPlayer(3); // driven by another peer
    ASSERT_FALSE(g->IsLocallyOwned());
    clock->gameTime = 30.0f;
    Frames(*g, 1); // its frames run before any message comes
    for (int i = 0; i < 3; ++i) {
        // The clock has to move between messages, because a state message with the time stamp
        // already on record is ignored.
        if (i > 0) Frames(*g, 2);
        SimGunState s;
        s.yaw = 0.1f * static_cast<float>(i + 1);
        HvGameMessage* m = HvGameMessage::Create(0);
        // The id goes in before Encode adds the angles, since the decoder looks for the pitch at
        // parameter 2.
        m->AddParam(HvLong::Create(g->GetObjectId()));
        s.Encode(m);
        m->SetTimeStamp(clock->gameTime);
        g->HandleGameMessage(m);
        m->Release();
    }
    EXPECT_NEAR(g->updateInterval, 0.05f, 0.01f);
    EXPECT_NEAR(g->receivedState.yaw, 0.3f, 1e-6f);
    // A message does not move the gun itself. It sets a rate, and the frames that follow carry the
    // yaw towards the received angle.
    EXPECT_GT(g->currentState.yawRate, 0.0f) << "moving towards 0.3";
    const float before = g->currentState.yaw;
    Frames(*g, 1);
    EXPECT_GT(g->currentState.yaw, before) << "following";
    EXPECT_EQ(g->staleFlag, 0);
    // Half a second of silence. The gun then takes the received yaw outright and drops its rate,
    // so the next 30 frames cannot carry it past 0.3.
    Frames(*g, 30); // no message comes: stale
    EXPECT_EQ(g->staleFlag, 1);
    EXPECT_NEAR(g->currentState.yaw, 0.3f, 1e-6f);
    EXPECT_EQ(g->currentState.yawRate, 0.0f);
    Frames(*g, 30);
    EXPECT_NEAR(g->currentState.yaw, 0.3f, 1e-6f) << "and stays there";
}

TEST_F(GunTest, FullAutoSendsTenRoundsASecondAndARestartedClockSendsNone)
{
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    MessageRecorder rounds(SimGun::kMsgRound), starts(SimGun::kMsgBurstStart), stops(SimGun::kMsgBurstStop);
    clock->gameTime = 100.0f;
    g->StartBurst();
    EXPECT_EQ(starts.count, 1);
    EXPECT_EQ(g->currentState.firing, 1);
    // One second in 60 frames. The clock is moved by hand and FireRounds called directly, so no
    // other part of the gun's frame takes part.
    for (int i = 0; i < 60; ++i) {
        clock->gameTime += clock->frameTime;
        g->FireRounds();
    }
    // One round either way is allowed, since the count depends on how the frame times fall against
    // the 0.1 s between rounds.
    EXPECT_NEAR(rounds.count, 10, 1) << "600 a minute";
    EXPECT_EQ(g->currentState.burstRounds, static_cast<uint16_t>(rounds.count));
    ASSERT_FALSE(rounds.ids.empty());

    // A load or a quick restart puts the clock back before the burst began.
    const int sent = rounds.count;
    // 99 s before the burst began, so the elapsed time is negative and must not be turned into an
    // unsigned count of rounds due.
    clock->gameTime = 1.0f;
    g->FireRounds();
    EXPECT_EQ(rounds.count, sent) << "no 65,535 rounds from a wrapped count";
    clock->gameTime = 100.5f; // due (50) is now below the rounds fired: still none
    // With 60 rounds counted as fired, more than half a second of fire calls for, due minus fired
    // is below zero; in 16 bits that would wrap to a huge number of rounds.
    g->currentState.burstRounds = 60;
    g->FireRounds();
    EXPECT_EQ(rounds.count, sent);
    g->StopBurst();
    EXPECT_EQ(stops.count, 1);
    EXPECT_EQ(g->currentState.firing, 0);
}

TEST_F(GunTest, RoundsHeatTheGunUntilItOverheatsStopsFiringAndCoolsAfterThreeSeconds)
{
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    MessageRecorder heatModes(SimGun::kMsgHeatMode), starts(SimGun::kMsgBurstStart);
    clock->gameTime = 200.0f;
    // All rounds fall at one clock time, so no cooling comes between them. The heat mode changes
    // only in the gun's frame, which is why one frame follows before the checks.
    for (int i = 0; i < 45; ++i) g->FireRound(0, 0);
    Frames(*g, 1);
    EXPECT_EQ(heatModes.count, 1);
    EXPECT_EQ(g->heatMode, SimGun::kHot) << "the 455 that the gun handles itself";
    EXPECT_EQ(g->heatEffect, 1);
    // These bring the total to 55 rounds, enough to go from hot to overheated.
    for (int i = 0; i < 10; ++i) g->FireRound(0, 0);
    Frames(*g, 1);
    EXPECT_EQ(g->heatMode, SimGun::kOverheated);
    EXPECT_FALSE(g->CanFireFirearm(0));
    const float hot = g->heat;
    g->StartBurst();
    EXPECT_EQ(starts.count, 0) << "an overheated gun does not start a burst";
    Frames(*g, 60);
    EXPECT_EQ(g->heat, hot) << "no cooling while overheated";
    // With the 60 frames above this makes 182, two more than the 180 that last three seconds.
    Frames(*g, 2 * 60 + 2);
    EXPECT_EQ(g->heatMode, SimGun::kNormal);
    EXPECT_EQ(g->heatEffect, 0);
    // Leaving the overheated mode sets the heat to 20 instead of letting it fall from its peak.
    // The tolerance covers a frame or two of cooling at 0.083 each.
    EXPECT_NEAR(g->heat, 20.0f - 5.0f / 60.0f, 0.2f) << "20, cooling at 5 a second";
    EXPECT_TRUE(g->CanFireFirearm(0));
}

TEST_F(GunTest, ARunningBurstStopsWhenTheGunOverheats)
{
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    MessageRecorder stops(SimGun::kMsgBurstStop);
    clock->gameTime = 300.0f;
    g->StartBurst();
    g->SetHeatMode(SimGun::kOverheated);
    // FireRounds notices the mode itself: it ends the burst and posts the stop message without a
    // call to StopBurst.
    g->FireRounds();
    EXPECT_EQ(g->currentState.firing, 0);
    EXPECT_EQ(stops.count, 1);
}

TEST_F(GunTest, HitsAreReportedAndNeverDamageTheGun)
{
    SimGun* g = PlaceGun({50, 50, 0});
    ASSERT_NE(g, nullptr);
    MessageRecorder hits(SimGun::kMsgHit);
    float power = 5.0f;
    // The power is passed by reference, so the caller sees what is left of the bullet after the
    // hit.
    g->BulletHit(nullptr, 0x0102, {50, 50, 1}, {1, 0, 0}, {-1, 0, 0}, power);
    EXPECT_EQ(power, 0.0f) << "the gun stops every bullet";
    g->BlastHit(nullptr, true, 0, {40, 50, 0}, {1, 0, 0});
    EXPECT_EQ(hits.count, 1) << "a stun-only blast reports nothing";
    g->BlastHit(nullptr, false, 0, {40, 50, 0}, {1, 0, 0});
    g->ProjectileImpact(1000.0f, {50, 50, 1}, {0, 0, 1});
    // One report each from the bullet, the second blast and the projectile.
    EXPECT_EQ(hits.count, 3);
    EXPECT_EQ(g->DecodeHitPart(g->EncodeHitPart(0x0100, 7)), 7);
}

TEST_F(GunTest, TheSaveStreamRoundTripsAndEveryTruncationIsRefused)
{
    // The heading, angles, heat, mode and round count all get values of their own, so that a field
    // lost on the way cannot pass as a default.
    SimGun* g = PlaceGun({50, 50, 0}, 0.5f);
    ASSERT_NE(g, nullptr);
    g->SetYaw(0.8f);
    g->SetPitch(-0.2f);
    g->heat = 42.0f;
    g->SetHeatMode(SimGun::kHot);
    g->currentState.burstRounds = 17;
    std::ostringstream out(std::ios::binary);
    g->Write(out);
    const std::string bytes = out.str();

    // This gun was never placed. Read alone has to load the model from the stored file name, find
    // the room and work out the muzzle and manning points again.
    SimGun copy;
    std::istringstream in(bytes, std::ios::binary);
    copy.Read(in);
    ASSERT_TRUE(in) << DataGameFolder::LogText();
    // A leftover byte would shift whatever is read next from the same stream.
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "every byte read";
    EXPECT_EQ(copy.gunFile, g->gunFile);
    EXPECT_EQ(copy.modelsReady, 1);
    EXPECT_EQ(copy.room, yard);
    EXPECT_NEAR(copy.currentState.yaw, g->currentState.yaw, 1e-6f);
    EXPECT_NEAR(copy.currentState.pitch, g->currentState.pitch, 1e-6f);
    EXPECT_EQ(copy.currentState.burstRounds, 17);
    EXPECT_EQ(copy.heatMode, SimGun::kHot);
    EXPECT_EQ(copy.heat, 42.0f);
    EXPECT_NEAR(copy.mountHeading, 0.5f, 1e-4f);
    EXPECT_NEAR(copy.muzzlePosition.x, g->muzzlePosition.x, 1e-4f);
    EXPECT_NEAR(copy.muzzlePosition.y, g->muzzlePosition.y, 1e-4f);
    EXPECT_NEAR(copy.manningPosition.y, g->manningPosition.y, 1e-4f);
    // The received aim starts equal to the restored one, so a gun that follows messages has
    // nothing to turn towards until one comes.
    EXPECT_EQ(copy.receivedState.yaw, copy.currentState.yaw);

    // Tries every second length from 0 up, with a new gun for each. A stream that ends early must
    // be left in the failed state, which is how the caller learns of it.
    for (size_t n = 0; n < bytes.size(); n += 2) {
        SimGun cut;
        std::istringstream part(bytes.substr(0, n), std::ios::binary);
        cut.Read(part);
        EXPECT_TRUE(part.fail()) << n << " of " << bytes.size() << " bytes";
    }
}

} // namespace
