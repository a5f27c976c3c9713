// The spent cases: their flight under gravity, their half-second life, the
// model they take from the cache and give back, and the manager's pool.
#include <gtest/gtest.h>

#include "effects/OrlEffectsMgr.h"
#include "effects/world/BrassProjectile.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"

namespace {

// Launches spent cases and steps them with an explicit time step and clock, first singly and then
// through the manager's pool. The fixture publishes a model cache holding a small box under the
// case's file name, which is where a launch gets its model. A launched case holds a use of that
// model, so the cases must let go of it before the fixture's cache is destroyed.
struct Brass : ::testing::Test {
    HvModelCache cache;
    HvGeometryNode* model = nullptr;
    void SetUp() override
    {
        HvModelCache::Publish(&cache);
        model = cache.CreateGeometryNode();
        model->name = HvString("iw_brass.qob");
        model->BuildBox(0.012f, 0.004f, 0.004f);
        cache.Register(model);
    }
    // Runs before the cache member is destroyed, so the published pointer never outlives it.
    void TearDown() override { HvModelCache::Publish(nullptr); }
};

TEST_F(Brass, OneTenthOfASecondUnderGravity)
{
    BrassProjectile b;
    b.Launch(HvVector3(0, 0, 0), HvVector3(0, 1, 1), 10.0f);
    ASSERT_TRUE(b.IsActive());
    b.Update(0.1f, 10.1f);
    EXPECT_NEAR(b.Velocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(b.Velocity().y, 1.0f, 1e-6f);
    // Gravity takes 9.8 * 0.1 = 0.98 from the upward speed of 1, leaving 0.02.
    EXPECT_NEAR(b.Velocity().z, 0.02f, 1e-5f);
    EXPECT_NEAR(b.Node()->localPosition.x, 0.0f, 1e-6f);
    EXPECT_NEAR(b.Node()->localPosition.y, 0.1f, 1e-6f);
    // The height uses the speed after gravity was applied: 0.02 * 0.1 = 0.002. Moving first and
    // slowing afterwards would give 0.1.
    EXPECT_NEAR(b.Node()->localPosition.z, 0.002f, 1e-6f);
}

TEST_F(Brass, GoesAtHalfASecond)
{
    BrassProjectile b;
    b.Launch(HvVector3(1, 2, 3), HvVector3(0, 0, 0), 10.0f);
    b.Update(0.49f, 10.49f);
    EXPECT_TRUE(b.IsActive());
    // The limit itself counts as expired: 10.5 - 10.0 is exactly the half second.
    b.Update(0.01f, 10.5f);
    EXPECT_FALSE(b.IsActive());
    EXPECT_TRUE(b.Node()->hidden);
}

TEST_F(Brass, EveryLaunchHoldsOneUseOfTheModel)
{
    BrassProjectile a;
    const int32_t before = model->refCount;
    for (int i = 0; i < 5; ++i) a.Launch(HvVector3(0, 0, 0), HvVector3(0, 0, 1), float(i));
    EXPECT_EQ(a.Model(), model);
    // Five launches without an expiry between them still add one use only, so a relaunch must not
    // pile up references or child nodes.
    EXPECT_EQ(model->refCount, before + 1);
    EXPECT_EQ(a.Node()->children.Count(), 1);
}

TEST(BrassWithoutModel, StaysInactive)
{
    HvModelCache empty;
    HvModelCache::Publish(&empty);
    BrassProjectile b;
    b.Launch(HvVector3(0, 0, 0), HvVector3(0, 0, 1), 1.0f);
    EXPECT_FALSE(b.IsActive());
    b.Launch(static_cast<IOrlSimController*>(nullptr), 1.0f);
    EXPECT_FALSE(b.IsActive());
    HvModelCache::Publish(nullptr);
}

TEST_F(Brass, TheManagersPoolOfThirty)
{
    // The manager is a single shared instance. Asking before GetInstance creates it tells whether
    // this test has to delete it at the end.
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    // Another test may have left a prepared pool behind, so it is emptied first.
    mgr->Reset(false, true);
    EXPECT_EQ(mgr->BrassCount(), 0);
    EXPECT_EQ(mgr->FindFreeBrass(), nullptr);
    mgr->PrepareMission();
    ASSERT_EQ(mgr->BrassCount(), 30);
    // Each launch makes its case active, so the next search returns another one; the thirtieth
    // takes the last.
    for (int32_t i = 0; i < 30; ++i) mgr->FindFreeBrass()->Launch(HvVector3(0, 0, 0), HvVector3(0, 0, 1), 0.0f);
    EXPECT_EQ(mgr->FindFreeBrass(), nullptr) << "all 30 fly";
    mgr->UpdateEffectsAt(0.6f, 0.6f, nullptr);
    EXPECT_NE(mgr->FindFreeBrass(), nullptr) << "expired in the manager's update";
    // Launched at 1.0 and not updated since, so only the reset can end this flight.
    mgr->Brass(3)->Launch(HvVector3(0, 0, 0), HvVector3(0, 0, 1), 1.0f);
    mgr->Reset(true, false);
    EXPECT_FALSE(mgr->Brass(3)->IsActive()) << "a reset ends the flight, the pool stays";
    EXPECT_EQ(mgr->BrassCount(), 30);
    // Empties the pool while the fixture's model and cache still exist, since the cases hold uses
    // of that model.
    mgr->Reset(false, true);
    EXPECT_EQ(mgr->BrassCount(), 0);
    if (made) delete mgr;
}

} // namespace
