// A bird perched in the sample map's yard: soldiers and shots that come
// within 6.0 make it take off (453, from the server only); shot in flight it
// falls with the speed of its last second of flight (none on the take-off
// tick), lands and dies; shot perched it dies where it sits; "<idlereset>"
// settles it after its flight; out of the voxels it asks once to be removed;
// the save stream keeps its fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "DynamicPropKit.h"
#include "scene/nodes/HvKeyframedNode.h"
#include "sim/props/SimBird.h"

namespace {

using dynkit::Recorder;

// The flight the fake display shows: the body climbs away from its perch at
// (3, 0, 2) a second while the fly animation runs; the idle pose sits it
// 0.5 forward.
struct BirdServices : dynkit::Services {
    void ShowAnimationAt(HvNode* model, float t) override
    {
        Services::ShowAnimationAt(model, t);
        if (!body) return;
        const bool flight = !loaded.empty() && loaded.back() == "pigeon_fly.anm";
        const float s = std::fmax(t, 0.0f);
        body->localPosition = flight ? HvVector3(3.0f * s, 0.0f, 2.0f * s) : HvVector3(0.5f, 0.0f, 0.0f);
    }
    HvNode* body = nullptr;
};

class BirdTest : public ::testing::Test, public dynkit::DynamicPropGame {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartDynamic()) << DataGameFolder::LogText();
        HvClassUtils::GetInstance()->Register(SimBird::kClassId, &SimBird::Create);
    }
    // A bird at the point: the model's root, a group, and the animated body
    // under it (the body is found through the single-child chain).
    SimBird* Bird(const HvVector3& at = {50, 50, 1}, const char* nodeName = "1_bird01<bird>",
                  const char* keys = "collision2d=box\ncollision3d=box\nspecialfx=pigeon.anm\n")
    {
        auto* root = new HvNode;
        root->name = HvString(nodeName);
        root->propertyText = HvString(keys);
        auto* group = new HvNode;
        auto* body = new HvKeyframedNode;
        group->AddChild(body);
        root->AddChild(group);
        root->SetLocalPosition(at);
        root->UpdateWorld();
        nodes.emplace_back(root);
        services.body = body;
        return Make<SimBird>(root);
    }
    static void TakeOffMessage(const SimBird& b)
    {
        HvGameMessage* m = HvGameMessage::Create(SimBird::kMsgTakeOff);
        m->AddParam(HvLong::Create(b.GetObjectId()));
        Post(m);
    }
    SimHuman* SoldierAt(const HvVector3& at)
    {
        SimHuman* h = Soldier(at);
        h->previousState.position = h->currentState.position;
        h->worldCentre = h->currentState.position;
        h->positionDirty = h->transformDirty = 0;
        h->RelinkToVoxels();
        return h;
    }
    BirdServices services;
    dynkit::Sounds sounds;
};

TEST_F(BirdTest, FindsItsBodyAndIdlesAtARandomPhase)
{
    SimBird* b = Bird();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsBird());
    EXPECT_EQ(b->bodyNode, services.body);
    EXPECT_EQ(b->CurrentState().GetTypeId(), SimBirdState::kClassId);
    ASSERT_FALSE(services.loaded.empty());
    EXPECT_EQ(services.loaded.back(), "pigeon.anm");
    EXPECT_LE(b->startTime, clock->gameTime);
    EXPECT_GE(b->startTime, clock->gameTime - SimBird::kIdlePhase);
    EXPECT_FALSE(b->idleReset);
    EXPECT_TRUE(Bird({52, 50, 1}, "1_bird02<bird><idlereset>")->idleReset);
    // A model whose root has two children has no body.
    auto* root = new HvNode;
    root->AddChild(new HvNode);
    root->AddChild(new HvKeyframedNode);
    nodes.emplace_back(root);
    EXPECT_EQ(SimBird::FindBodyNode(root), nullptr);
}

TEST_F(BirdTest, ASoldierWithinSixMetresStartlesIt)
{
    const struct {
        float distance;
        bool takesOff;
    } kCases[] = {{6.0f, true}, {6.01f, false}, {3.0f, true}};
    int n = 0;
    for (const auto& c : kCases) {
        const float x = 20.0f + 15.0f * float(n);
        SimBird* b = Bird({x, 50, 0}, ("1_bird" + std::to_string(++n) + "<bird>").c_str());
        SimHuman* h = SoldierAt({x + c.distance, 50, 0});
        Recorder takeOffs(SimBird::kMsgTakeOff);
        Tick(*b);
        EXPECT_EQ(takeOffs.Count(), c.takesOff ? 1u : 0u) << c.distance;
        EXPECT_EQ(b->flying, c.takesOff) << c.distance;
        h->DetachFromWorld();
    }
}

TEST_F(BirdTest, AShotPassingWithinSixMetresStartlesIt)
{
    const HvVector3 at(50, 50, 1);
    const HvVector3 left(-50, 0, 0);
    const struct {
        HvVector3 origin, direction;
        float range;
        bool takesOff;
    } kCases[] = {
        {at + left, HvVector3(50, 5, 0), 60.0f, true},           // 4.98 from the bird
        {at + left, HvVector3(50, 5, 0), 50.0f, false},          // not strictly nearer than the range
        {at + left, HvVector3(std::sqrt(2451.0f), 7, 0), 100.0f, false}, // 7 from the bird
        {at + HvVector3(-10, 0, 0), HvVector3(-1, 0, 0), 100.0f, false}, // fired away from it
        {at + HvVector3(-5, 0, 0), HvVector3(-1, 0, 0), 100.0f, true},   // but from within 6.0
    };
    int n = 0;
    for (const auto& c : kCases) {
        SimBird* b = Bird(at, ("1_bird" + std::to_string(++n) + "<bird>").c_str());
        Recorder takeOffs(SimBird::kMsgTakeOff);
        const float l = c.direction.Length();
        b->Startle(c.origin, c.direction * (1.0f / l), c.range);
        EXPECT_EQ(takeOffs.Count(), c.takesOff ? 1u : 0u) << n;
    }
}

TEST_F(BirdTest, OnlyTheServerStartlesAndABirdInTheAirOrDeadIsNotStartledAgain)
{
    SimBird* b = Bird();
    Recorder takeOffs(SimBird::kMsgTakeOff);
    rules->SetLocalPlayer(3); // a client
    b->Startle(HvVector3(49, 50, 1), HvVector3(1, 0, 0), 100.0f);
    SoldierAt({51, 50, 0});
    Tick(*b);
    EXPECT_EQ(takeOffs.Count(), 0u);
    rules->SetLocalPlayer(0);
    b->Startle(HvVector3(49, 50, 1), HvVector3(1, 0, 0), 100.0f);
    ASSERT_EQ(takeOffs.Count(), 1u);
    EXPECT_TRUE(b->flying);
    EXPECT_TRUE(b->IsDestroyed()); // what a bird in the air answers
    EXPECT_FALSE(b->destroyed);
    b->Startle(HvVector3(49, 50, 1), HvVector3(1, 0, 0), 100.0f);
    Tick(*b);
    EXPECT_EQ(takeOffs.Count(), 1u);

    SimBird* dead = Bird({60, 50, 1}, "1_bird02<bird>");
    dead->ApplyHitResult(0, 0x03, HvVector3(), HvVector3(), HvVector3());
    EXPECT_TRUE(dead->destroyed);
    EXPECT_FALSE(dead->IsDestroyed());
    dead->Startle(HvVector3(59, 50, 1), HvVector3(1, 0, 0), 100.0f);
    EXPECT_EQ(takeOffs.Count(), 1u);
    TakeOffMessage(*dead); // a late take-off does not raise a dead bird
    EXPECT_FALSE(dead->flying);
}

TEST_F(BirdTest, ShotPerchedItDiesWhereItSits)
{
    SimBird* b = Bird();
    b->ApplyHitResult(0, 0x03, HvVector3(), HvVector3(), HvVector3());
    EXPECT_TRUE(b->destroyed);
    EXPECT_FALSE(b->falling);
    EXPECT_EQ(services.loaded.back(), "pigeon_dying.anm");
    EXPECT_EQ(b->collisionKind, HvSimController::kShapeNone);
    EXPECT_EQ(b->movementMode, HvSimController::kShapeNone);
    EXPECT_EQ(b->WorldCentre().z, 1.0f);
    EXPECT_EQ(std::count(services.notices.begin(), services.notices.end(),
                         "destroyed " + std::to_string(b->GetObjectId())),
              1);
}

TEST_F(BirdTest, ShotInFlightItFallsWithItsLastSecondsSpeedAndDiesOnTheGround)
{
    SimBird* b = Bird({50, 50, 1});
    TakeOffMessage(*b);
    ASSERT_TRUE(b->flying);
    EXPECT_EQ(services.loaded.back(), "pigeon_fly.anm");
    Tick(*b, int(1.0f / clock->frameTime)); // a second of flight: the body at (3, 0, 2) from the perch
    b->Model()->UpdateWorld();
    EXPECT_NEAR(b->bodyNode->worldPosition.x, 53.0f, 0.1f);
    b->Destroy(0x03, HvVector3(), HvVector3(), HvVector3());
    EXPECT_TRUE(b->falling);
    EXPECT_FALSE(b->flying);
    EXPECT_NEAR(b->fallVelocity.x, 3.0f, 1e-3f);
    EXPECT_NEAR(b->fallVelocity.z, 2.0f, 1e-3f);
    EXPECT_NEAR(b->fallPosition.z, 3.0f, 0.1f);
    EXPECT_EQ(services.loaded.back(), "pigeon_falling.anm");
    EXPECT_NEAR(b->WorldCentre().x, b->fallPosition.x, 1e-4f);

    float lastZ = b->WorldCentre().z;
    bool rose = false;
    for (int i = 0; i < 200 && b->falling; ++i) {
        Tick(*b);
        rose = rose || b->WorldCentre().z > lastZ;
        lastZ = b->WorldCentre().z;
    }
    EXPECT_TRUE(rose); // it kept its climb for a moment
    ASSERT_FALSE(b->falling);
    EXPECT_NEAR(b->WorldCentre().z, 0.0f, 0.15f); // on the yard's floor
    EXPECT_NEAR(b->WorldCentre().x, 56.0f, 0.2f);  // carried on forward: 3.0 a second for about 1 s
    EXPECT_EQ(services.loaded.back(), "pigeon_dying.anm");
    EXPECT_EQ(b->movementMode, HvSimController::kShapeNone);
}

TEST_F(BirdTest, ShotOnTheTakeOffTickItDropsFromRest)
{
    SimBird* b = Bird();
    Tick(*b); // the idle pose: the body 0.5 forward
    TakeOffMessage(*b);
    // No time has passed since the take-off: the window of its flight is
    // empty and the bird has no speed to keep (the displacement to the pose
    // before the flight would otherwise be divided by zero).
    b->Destroy(0x03, HvVector3(), HvVector3(), HvVector3());
    EXPECT_TRUE(b->falling);
    EXPECT_EQ(b->fallVelocity.x, 0.0f);
    EXPECT_EQ(b->fallVelocity.y, 0.0f);
    EXPECT_EQ(b->fallVelocity.z, 0.0f);
    Tick(*b, 5);
    EXPECT_TRUE(std::isfinite(b->WorldCentre().z));
    EXPECT_NEAR(b->WorldCentre().x, 50.5f, 1e-3f);
}

TEST_F(BirdTest, IdleResetSettlesItAfterItsFlight)
{
    for (bool settles : {false, true}) {
        SimBird* b = Bird({50, 50, 1}, settles ? "1_bird02<bird><idlereset>" : "1_bird01<bird>");
        TakeOffMessage(*b);
        Tick(*b, int(2.5f / clock->frameTime)); // the fly animation (2.0 s) has ended
        EXPECT_EQ(b->flying, !settles) << settles;
        if (settles) {
            EXPECT_EQ(services.loaded.back(), "pigeon.anm");
        }
    }
}

TEST_F(BirdTest, OutOfTheVoxelsItAsksOnceToBeRemoved)
{
    SimBird* b = Bird();
    ASSERT_FALSE(b->voxelLinks.IsEmpty());
    Recorder removals(SimDynamic::kMsgRemoveDestroyed);
    const HvVector3 home = b->WorldCentre();
    auto moveTo = [&](const HvVector3& p) {
        b->worldCentre = p;
        b->positionDirty = b->transformDirty = 0;
    };
    moveTo(HvVector3(5000, 5000, 1));
    for (int i = 0; i < 5; ++i) b->RelinkToVoxels();
    EXPECT_TRUE(b->voxelLinks.IsEmpty());
    EXPECT_EQ(removals.Count(), 1u);
    moveTo(home);
    b->RelinkToVoxels();
    EXPECT_FALSE(b->voxelLinks.IsEmpty());
    moveTo(HvVector3(5000, 5000, 1));
    b->RelinkToVoxels();
    EXPECT_EQ(removals.Count(), 2u); // out again after it was back
}

TEST_F(BirdTest, ResetPutsItBackOnItsPerch)
{
    SimBird* b = Bird({50, 50, 1});
    TakeOffMessage(*b);
    Tick(*b, 30);
    b->Destroy(0x03, HvVector3(), HvVector3(), HvVector3());
    Tick(*b, 10);
    b->Reset();
    EXPECT_FALSE(b->flying || b->falling || b->destroyed);
    EXPECT_EQ(b->fallVelocity.Length(), 0.0f);
    EXPECT_EQ(b->WorldCentre().x, 50.0f);
    EXPECT_EQ(b->WorldCentre().z, 1.0f);
    EXPECT_FALSE(b->voxelLinks.IsEmpty());
}

TEST_F(BirdTest, TheSaveStreamKeepsItsFall)
{
    SimBird* b = Bird({50, 50, 1});
    TakeOffMessage(*b);
    Tick(*b, 30);
    b->Destroy(0x03, HvVector3(), HvVector3(), HvVector3());
    Tick(*b, 3);
    std::ostringstream out(std::ios::binary);
    b->Write(out);
    const std::string bytes = out.str();
    // The bird's own fields come first: flying, falling, the fall's start.
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);

    SimBird* c = Bird({50, 50, 1}, "1_bird02<bird>");
    std::istringstream in(bytes, std::ios::binary);
    c->Read(in);
    ASSERT_FALSE(in.fail()) << DataGameFolder::LogText();
    EXPECT_TRUE(c->falling && c->destroyed);
    EXPECT_EQ(c->fallVelocity.x, b->fallVelocity.x);
    EXPECT_EQ(c->fallPosition.z, b->fallPosition.z);
    EXPECT_EQ(c->WorldCentre().x, b->WorldCentre().x);
    EXPECT_EQ(c->bodyNode, services.body);
    std::ostringstream again(std::ios::binary);
    c->Write(again);
    EXPECT_EQ(again.str(), bytes);

    for (size_t cut : {size_t(1), size_t(10), bytes.size() - 1}) {
        SimBird* d = Bird({50, 50, 1}, ("1_bird" + std::to_string(cut + 10) + "<bird>").c_str());
        std::istringstream shortIn(bytes.substr(0, cut), std::ios::binary);
        d->Read(shortIn);
        EXPECT_TRUE(shortIn.fail()) << cut;
        EXPECT_FALSE(d->falling) << cut;
    }
}

} // namespace
