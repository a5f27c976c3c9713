// The vehicles' queued shadows: the queued-light template (a stamp the
// library neither draws nor saves) placed for each request and thrown down
// the vehicle's axis onto the room's triangles, the queue emptied by the
// draw, and the template across the manager's resets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "effects/OrlEffectsMgr.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

namespace {

struct VehicleShadows : ::testing::Test {
    rendertest::CountingDevice device;
    HvStateSetBinding* before = nullptr;
    EffectManager library;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    HvCamera camera;
    std::unique_ptr<HvScene> owned = std::make_unique<HvScene>();
    HvScene& scene = *owned;
    HvGeometryNode* floor = nullptr;
    void SetUp() override
    {
        before = HvGraphNode::StateSetBinding();
        HvRendererStateSets::Install();
        library.Initialize();
        mgr->Reset(false, true);
        mgr->PrepareMission();
        // A room whose floor is a 4 x 4 slab at z = 0 round (10, 0).
        floor = new HvGeometryNode;
        floor->BuildBox(2.0f, 2.0f, 0.05f);
        floor->localPosition = HvVector3(10, 0, -0.05f);
        floor->UpdateTransform();
        floor->UpdateBounds();
        // An opaque texture: projections lay on textured parts only (the
        // state's last release deletes the surface).
        HvRenderState* texture = device.GetState9(new HvSurface("floor"), 0, 0, 0);
        for (HvMeshPart* part : floor->parts)
            if (part->stateSet) part->stateSet->AddState(texture);
        scene.CreateRoom()->geometry = floor;
    }
    void TearDown() override
    {
        mgr->Reset(false, true);
        scene.rooms[0]->geometry = nullptr;
        delete floor;
        owned.reset(); // its rooms' state sets go back to the binding that made them
        library.Shutdown();
        HvGraphNode::InstallStateSetBinding(before);
    }
};

struct PlaceCase {
    const char* name;
    HvVector3 axis;
    float angle;
    HvVector3 down; // where the shadow is thrown
};

class VehicleShadowPlacement : public VehicleShadows, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(VehicleShadowPlacement, TheTemplateIsThrownDownTheVehiclesAxis)
{
    const PlaceCase& c = GetParam();
    HvProjectedLightElement* t = mgr->QueuedLightTemplate();
    ASSERT_NE(t, nullptr);
    HvQuaternion q;
    q.FromAxisAngle(c.axis, c.angle);
    mgr->QueueVehicleShadow(HvVector3(10, 0, 3), q, 4.5f, 2.0f, 17, scene.rooms[0]);
    EXPECT_EQ(mgr->QueuedVehicleShadows(), 1);
    mgr->DrawEffects(&camera);
    EXPECT_EQ(mgr->QueuedVehicleShadows(), 0) << "the draw empties the queue";
    EXPECT_FLOAT_EQ(t->width, 4.5f);
    EXPECT_FLOAT_EQ(t->height, 2.0f);
    EXPECT_FLOAT_EQ(t->nearDistance, 0.1f);
    EXPECT_FLOAT_EQ(t->farDistance, 4.0f);
    EXPECT_EQ(t->ownerId, 17);
    EXPECT_NEAR(t->worldPosition.x, 10.0f, 1e-3f);
    EXPECT_NEAR(t->worldPosition.z, 3.0f, 1e-3f);
    // The target four metres down the vehicle's axis, the projector facing it.
    const HvVector3 end = t->fixedEnd - t->fixedStart;
    EXPECT_NEAR(end.x, 4.0f * c.down.x, 1e-4f);
    EXPECT_NEAR(end.y, 4.0f * c.down.y, 1e-4f);
    EXPECT_NEAR(end.z, 4.0f * c.down.z, 1e-4f);
    EXPECT_NEAR(t->worldF.x, c.down.x, 1e-4f);
    EXPECT_NEAR(t->worldF.y, c.down.y, 1e-4f);
    EXPECT_NEAR(t->worldF.z, c.down.z, 1e-4f);
    // Thrown down, it reaches the floor three metres below; thrown aside
    // (at most 2.25 across), not.
    EXPECT_EQ(t->vertexCount > 0, c.down.z < -0.5f);
    EXPECT_FALSE(HvProjectedLightElement::Class::Live().Contains(t)) << "a stamp, not a live element";
}

INSTANTIATE_TEST_SUITE_P(Table, VehicleShadowPlacement,
                         ::testing::Values(PlaceCase{"Level", {0, 0, 1}, 0.0f, {0, 0, -1}},
                                           PlaceCase{"TurnedAbout", {0, 0, 1}, 1.2f, {0, 0, -1}},
                                           PlaceCase{"OnItsSide", {1, 0, 0}, 1.5707964f, {0, 1, 0}},
                                           PlaceCase{"PitchedUp", {0, 1, 0}, -1.5707964f, {1, 0, 0}}),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

TEST_F(VehicleShadows, NoRequestLeavesTheTemplateUntouched)
{
    HvProjectedLightElement* t = mgr->QueuedLightTemplate();
    ASSERT_NE(t, nullptr);
    const float width = t->width;
    const HvVector3 at = t->localPosition;
    mgr->DrawEffects(&camera);
    EXPECT_EQ(mgr->VehicleShadowsDrawn(), 0);
    EXPECT_FLOAT_EQ(t->width, width);
    EXPECT_EQ(t->localPosition, at);
    EXPECT_EQ(t->placed, 0);
}

TEST_F(VehicleShadows, TheTemplateIsNeitherUpdatedNorSavedByTheLibrary)
{
    mgr->QueueVehicleShadow(HvVector3(10, 0, 1), HvQuaternion(), 4.0f, 2.0f, 0, scene.rooms[0]);
    mgr->DrawEffects(&camera);
    EXPECT_EQ(HvProjectedLightElement::Class::Live().Count(), 0);
    std::ostringstream saved(std::ios::binary);
    HvEffectKinds::WriteAll(11, saved);
    EXPECT_EQ(saved.str(), std::string(4, '\0')) << "no projected light is saved";
}

TEST_F(VehicleShadows, ResetsKeepMakeAgainOrDropTheTemplate)
{
    mgr->QueueVehicleShadow(HvVector3(10, 0, 1), HvQuaternion(), 4.0f, 2.0f, 0, scene.rooms[0]);
    mgr->DrawEffects(&camera); // the template placed once
    struct Step {
        bool keep, full;
        bool placed, present; // a template made afresh is not placed yet
    };
    for (const Step s : {Step{true, false, true, true}, Step{false, false, false, true}, Step{false, true, false, false}}) {
        mgr->QueueVehicleShadow(HvVector3(10, 0, 1), HvQuaternion(), 4.0f, 2.0f, 0, scene.rooms[0]);
        mgr->Reset(s.keep, s.full);
        EXPECT_EQ(mgr->QueuedVehicleShadows(), 0) << "every reset empties the queue";
        HvProjectedLightElement* t = mgr->QueuedLightTemplate();
        EXPECT_EQ(t != nullptr, s.present) << s.keep << s.full;
        if (t) {
            EXPECT_EQ(t->placed != 0, s.placed) << s.keep << s.full;
        }
    }
    // After a full reset, requests draw nothing until a mission is prepared.
    mgr->QueueVehicleShadow(HvVector3(10, 0, 1), HvQuaternion(), 4.0f, 2.0f, 0, scene.rooms[0]);
    mgr->DrawEffects(&camera);
    EXPECT_EQ(mgr->QueuedVehicleShadows(), 0);
    mgr->PrepareMission();
    EXPECT_NE(mgr->QueuedLightTemplate(), nullptr);
}

} // namespace
