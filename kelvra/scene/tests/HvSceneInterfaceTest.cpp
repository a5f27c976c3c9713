/*
 * Checks how the scene interface is published and what it answers when it has nothing to work on.
 * One static pointer names the published instance, and callers reach the hooks through it. The
 * pointer outlives a test, so each test that publishes must leave it null.
 */
#include "scene/HvSceneInterface.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Has the signature of a world collision test. The test compares its address and never calls it.
bool NoHit(uint32_t, const HvVector3&, const HvVector3&, HvVector3&, HvVector3&, float&) { return false; }

} // namespace

TEST(HvSceneInterface, PublishedInstanceHandsOutTheHooksItWasGiven)
{
    // Fails if an earlier test left an instance published.
    ASSERT_EQ(HvSceneInterface::Get(), nullptr);
    auto scene = std::make_unique<HvSceneInterface>();
    EXPECT_EQ(scene->GetWorldCollisionTest(), nullptr);
    EXPECT_EQ(scene->GetSurfaceWriter(), nullptr);
    EXPECT_EQ(scene->GetSurfaceReader(), nullptr);
    scene->SetWorldCollisionTest(NoHit);
    HvSceneInterface::Publish(scene.get());
    ASSERT_EQ(HvSceneInterface::Get(), scene.get());
    EXPECT_EQ(HvSceneInterface::Get()->GetWorldCollisionTest(), &NoHit);

    // Destroyed while published, it takes itself back: no caller reaches it.
    scene.reset();
    EXPECT_EQ(HvSceneInterface::Get(), nullptr);

    // Destroying one that is not published leaves the published one alone.
    HvSceneInterface published;
    HvSceneInterface::Publish(&published);
    { HvSceneInterface other; }
    EXPECT_EQ(HvSceneInterface::Get(), &published);
    HvSceneInterface::Publish(nullptr);
}

TEST(HvSceneInterface, NoRoomHasNoForestAndARecordWithoutModelNoCollisionModel)
{
    HvSceneInterface scene;
    EXPECT_EQ(scene.FindModelInRoom(nullptr), nullptr);
    EXPECT_EQ(scene.GetTableGroupCount(nullptr), 0);
    EXPECT_EQ(scene.GetTableRecordCount(nullptr, 0), 0);
    EXPECT_EQ(scene.GetTableRecord(nullptr, 0, 0), nullptr);
    // Values other than zero, so a failed search that wrote to its outputs would show.
    uint16_t section = 7, index = 9;
    HvFoliageObject object;
    EXPECT_FALSE(scene.FindTableRecord(nullptr, &object, section, index));
    EXPECT_EQ(section, 7);
    EXPECT_EQ(index, 9);
    EXPECT_EQ(scene.GetCollisionModel(object.model), nullptr);
}
