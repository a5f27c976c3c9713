// Projectiles and the pane in the sample map's doorway between room "0" and
// room "2": on the server a body of 10 units a second or more breaks an
// intact pane with the 1000.0 impact and flies on into room "2" (a tumbling
// one at half its speed), its hit not counted; a slower one, or one on a
// client, stops at the pane and leaves it whole.
#include <gtest/gtest.h>

#include <string>

#include "DynamicPropKit.h"

namespace {

using dynkit::Recorder;

// A pane that the rays meet as its box: the polygons a real pane is tested
// by come from the display's scene, which these tests do not have.
class BoxPane : public SimGlass {
public:
    static constexpr uint16_t kClassId = 240;
    static HvObject* Make() { return new BoxPane; }
    int32_t GetFixedCollisionKind() const override { return kShapeNone; }
};

class ProjectileGlassTest : public ::testing::Test, public dynkit::DynamicPropGame {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartDynamic()) << DataGameFolder::LogText();
        // 2.0 wide along y, 0.02 thick, 1.5 high, in the doorway at x = 10.
        HvClassUtils::GetInstance()->Register(BoxPane::kClassId, &BoxPane::Make);
        AddModel("pane.pob", dynkit::BoxModel("pane", "penetrationType=safetyGlass\ncollision2d=box\ncollision3d=box\n",
                                              {-0.01f, -1, 0}, {0.01f, 1, 1.5f}));
        pane = Make<BoxPane>(MapNode("pane.pob", "0_pane01<glass>", {10, 105, 0.2f}));
        ASSERT_NE(pane, nullptr);
        ASSERT_FALSE(pane->voxelLinks.IsEmpty());
        room2 = scene->FindRoomByName(HvString("2"));
        ASSERT_NE(room2, nullptr);
    }
    // Until the body is past the pane, or has stopped, or a second is over.
    bool FlyPast(SimProjectile& p)
    {
        for (int i = 0; i < 60; ++i) {
            Frames(p, 1);
            if (p.current.Current().position.x > 10.5f) return true;
        }
        return false;
    }
    SimGlass* pane = nullptr;
    HvSimRoom* room2 = nullptr;
    dynkit::Services services;
};

TEST_F(ProjectileGlassTest, AFastRocketBreaksThePaneAndFliesOn)
{
    MessageRecorder ends(SimProjectile::kMsgEnd);
    Recorder results(SimDynamic::kMsgHitResult);
    SimProjectile* r = Launch("rocket.prj", {8, 105, 1.5f}, {12, 0, 0}, room0);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->tumbling, 0);
    ASSERT_TRUE(FlyPast(*r));
    ASSERT_EQ(results.Count(), 1u);
    EXPECT_EQ(results.got[0].Word(0), uint32_t(pane->GetObjectId()));
    EXPECT_EQ(results.got[0].Word(2) & 0x19u, 0x19u); // a projectile impact that finished it
    EXPECT_LE(pane->hitPoints, 0.0f);
    EXPECT_EQ(ends.count, 0) << "breaking the pane is no impact";
    EXPECT_EQ(r->room, room2);
    // On into room "3" and its far wall: there it ends.
    Frames(*r, 60);
    ASSERT_EQ(ends.count, 1);
    EXPECT_NE(ends.ids.size(), 0u);
}

TEST_F(ProjectileGlassTest, ASlowRocketStopsAtThePaneAndLeavesItWhole)
{
    MessageRecorder ends(SimProjectile::kMsgEnd);
    Recorder results(SimDynamic::kMsgHitResult);
    SimProjectile* r = Launch("rocket.prj", {8, 105, 1.5f}, {9, 0, 0}, room0);
    ASSERT_NE(r, nullptr);
    // Until its end report: the simulation manager then takes it away.
    for (int i = 0; i < 60 && ends.count == 0; ++i) Frames(*r, 1);
    ASSERT_EQ(ends.count, 1);
    EXPECT_EQ(results.Count(), 0u);
    EXPECT_EQ(pane->hitPoints, 1.0f);
    EXPECT_LT(r->current.Current().position.x, 10.0f);
    EXPECT_EQ(r->room, room0);
}

TEST_F(ProjectileGlassTest, OnAClientEvenAFastRocketStopsAtThePane)
{
    rules->SetLocalPlayer(3);
    Recorder results(SimDynamic::kMsgHitResult);
    SimProjectile* r = Launch("rocket.prj", {8, 105, 1.5f}, {12, 0, 0}, room0);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(FlyPast(*r));
    EXPECT_EQ(results.Count(), 0u);
    EXPECT_EQ(pane->hitPoints, 1.0f);
}

TEST_F(ProjectileGlassTest, AFastGrenadeGoesThroughAtHalfItsSpeed)
{
    Recorder results(SimDynamic::kMsgHitResult);
    SimProjectile* g = Launch("frag.prj", {8, 105, 1.2f}, {12, 0, 0}, room0);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->tumbling, 1);
    // The frame of the impact: its speed before and after.
    float before = 0.0f, after = 0.0f;
    for (int i = 0; i < 60 && results.Count() == 0; ++i) {
        before = g->current.Current().velocity.x;
        Frames(*g, 1);
        after = g->current.Current().velocity.x;
    }
    ASSERT_EQ(results.Count(), 1u);
    EXPECT_GT(after, 0.0f) << "no bounce off the pane";
    EXPECT_NEAR(after / before, 0.5f, 0.02f);
    for (int i = 0; i < 60 && g->current.Current().position.x < 10.5f; ++i) Frames(*g, 1);
    ASSERT_GT(g->current.Current().position.x, 10.5f);
    EXPECT_EQ(results.Count(), 1u);
    EXPECT_EQ(g->room, room2);
}

} // namespace
