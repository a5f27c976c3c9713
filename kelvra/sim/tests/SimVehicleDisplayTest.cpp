// The vehicle's drawn model on the sample yard with a render scene: the
// model file's tree on a scene node in the render room of the vehicle's
// room, following the vehicle's pose, its moving parts and display states,
// out of the room on Reset, gone with the vehicle, untouched once its scene
// went first; its lights listed by their render room; visibility; track
// scrolling on the drawn track; the saved state of a tree of another shape.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "VehicleKit.h"
#include "VehicleOutputs.h"
#include "scene/HvSceneInterface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"

using vehiclekit::VehicleWorld;

namespace {

bool InScene(const HvScene& scene, const HvSceneNode* node)
{
    for (const HvSceneNode* n : scene.sceneNodes)
        if (n == node) return true;
    return false;
}

int CountIn(HvRoom* room, const HvSceneNode* node)
{
    int n = 0;
    if (!room) return 0;
    for (auto it = room->objects.begin(); it != room->objects.end(); ++it) n += *it == node;
    return n;
}

HvTransformNode* FirstGeometry(HvNode* group)
{
    for (HvTransformNode* c : group->children)
        if (c->IsGeometry()) return c;
    return nullptr;
}

} // namespace

class VehicleDisplayTest : public VehicleWorld {
protected:
    void SetUp() override
    {
        VehicleWorld::SetUp();
        HvSceneInterface::Publish(&sceneInterface);
        scene = std::make_unique<HvScene>();
        HvScene::SetCurrent(scene.get());
        // A render room for every room of the map, by index.
        for (int32_t i = 0; i <= int32_t(yard->renderRoom) + 1; ++i) scene->CreateRoom();
    }
    void TearDown() override
    {
        // The render scene goes before the vehicles: they must not touch it.
        HvScene::SetCurrent(nullptr);
        scene.reset();
        HvSceneInterface::Publish(nullptr);
    }

    vehiclekit::RecordedEffects effects;
    HvSceneInterface sceneInterface;
    std::unique_ptr<HvScene> scene;
};

// Placed on the yard, the jeep's model file tree stands on a scene node in
// the yard's render room; room changes move it, Reset takes it out of every
// room, a vehicle that goes takes its node out of the scene.
TEST_F(VehicleDisplayTest, ThePlacedModelStandsInTheRenderRoomOfTheVehiclesRoom)
{
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0});
    ASSERT_NE(v, nullptr);
    HvSceneNode* node = v->displayNode;
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(InScene(*scene, node));
    ASSERT_NE(node->GetNode(), nullptr);
    EXPECT_EQ(node->GetNode(), v->model.DrawnRoot()) << "the model file's own tree";
    EXPECT_EQ(v->model.Node(0).drawn, node->GetNode());
    EXPECT_EQ(std::string(node->name.CStr()), "v");
    EXPECT_EQ(node->GetPlacementType(), 2u);
    HvRoom* render = yard->RenderRoom();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(node->room, render);
    EXPECT_EQ(CountIn(render, node), 1);
    for (const char* part : {"<body>", "<turret>", "<maingun>", "<leftwheel1>"}) {
        const int32_t i = v->model.Find(part);
        ASSERT_GE(i, 0) << part;
        ASSERT_NE(v->model.Node(i).drawn, nullptr) << part;
        EXPECT_EQ(std::string(v->model.Node(i).drawn->name.CStr()), part);
    }
    v->SetRoom(nullptr);
    EXPECT_EQ(node->room, nullptr);
    EXPECT_EQ(CountIn(render, node), 0);
    v->SetRoom(yard);
    EXPECT_EQ(CountIn(render, node), 1);
    v->Refresh(); // the Reset slot
    EXPECT_EQ(node->room, nullptr);
    EXPECT_TRUE(InScene(*scene, node)) << "Reset keeps the node";

    // A vehicle of its own, deleted while its scene stands.
    auto own = std::make_unique<SimGroundVehicle>(HvString("own"));
    own->InitFromPlacement(HvString("own"), HvString("jeep.vcl"), {30, 50, 0}, 2, 7, 0.0f);
    HvSceneNode* ownNode = own->displayNode;
    ASSERT_NE(ownNode, nullptr);
    EXPECT_TRUE(InScene(*scene, ownNode));
    own.reset();
    EXPECT_FALSE(InScene(*scene, ownNode)) << "the vehicle takes its node out of the scene";
    EXPECT_EQ(CountIn(render, ownNode), 0);
}

// Without a render scene, or for a model built without a tree, nothing is
// registered; building the models again gives the old node back.
TEST_F(VehicleDisplayTest, NoSceneOrNoTreeDrawsNothingAndModelsBuiltAgainReplaceTheirNode)
{
    HvScene::SetCurrent(nullptr);
    SimGroundVehicle* bare = Place("jeep.vcl", {20, 50, 0});
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->displayNode, nullptr);
    ASSERT_NE(bare->model.DrawnRoot(), nullptr) << "the tree stays with the model";
    HvScene::SetCurrent(scene.get());
    bare->RegisterWithScene();
    ASSERT_NE(bare->displayNode, nullptr) << "registered once a scene stands";
    HvSceneNode* first = bare->displayNode;
    ASSERT_TRUE(bare->InitModels());
    EXPECT_FALSE(InScene(*scene, first)) << "the old model's node went with it";
    EXPECT_EQ(bare->displayNode, nullptr);
    bare->RegisterWithScene();
    EXPECT_NE(bare->displayNode, nullptr);
    EXPECT_EQ(scene->sceneNodes.Count(), 1);

    SimVehicle::SetModelSource([](const HvString&, VehicleModel& out) {
        out = vehiclekit::TankModel(); // no tree
        return true;
    });
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->displayNode, nullptr);
    EXPECT_FALSE(tank->PlayAnimation(HvString("tankd0.anm"))) << "no tree: no animation";
    tank->UpdatePlacement(); // nothing to place
}

// Each drawing step puts the vehicle's pose on the scene node and pushes the
// parts the simulation moved and the display states into the tree.
TEST_F(VehicleDisplayTest, TheTreeFollowsThePoseTheMovedPartsAndTheDisplayStates)
{
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0}, 0.5f);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->displayNode, nullptr);
    v->currentState.position = HvVector3(22, 51, 0.25f);
    const int32_t turret = v->model.Find("<turret>");
    v->model.Node(turret).rotation = HvQuaternion(HvVector3(0, 0, 1), 1.0f);
    v->UpdatePlacement();
    HvSceneNode* node = v->displayNode;
    EXPECT_FLOAT_EQ(node->GetPosition().x, 22.0f);
    EXPECT_FLOAT_EQ(node->GetPosition().z, 0.25f);
    EXPECT_FLOAT_EQ(node->GetNode()->GetLocalPosition().y, 51.0f) << "placement 2 pushes the pose into the root";
    HvQuaternion q;
    v->model.Node(turret).drawn->GetLocalOrientation(q);
    HvVector3 x;
    q.RotateVector(x, HvVector3(1, 0, 0));
    EXPECT_NEAR(x.x, std::cos(1.0f), 1e-4f);
    EXPECT_NEAR(x.y, std::sin(1.0f), 1e-4f);
    // A node the simulation leaves alone keeps what was put on it.
    HvNode* gun = v->model.Node(v->model.Find("<maingun>")).drawn;
    gun->SetLocalPosition(HvVector3(7, 7, 7));
    v->UpdatePlacement();
    EXPECT_FLOAT_EQ(gun->GetLocalPosition().x, 7.0f);
    // Display state 3 reaches the geometry under the node.
    const int32_t engine = v->model.Find("staticengineblock");
    ASSERT_GE(engine, 0);
    HvTransformNode* geometry = FirstGeometry(v->model.Node(engine).drawn);
    ASSERT_NE(geometry, nullptr);
    v->model.Node(engine).displayState = 3;
    v->UpdatePlacement();
    EXPECT_EQ(sceneInterface.GetLightingMode(geometry), 3);
}

// The light nodes are listed by the render room their point stands in; the
// light level is asked every frame once the node was reached by the scene's
// visibility pass; the drawn tracks scroll.
TEST_F(VehicleDisplayTest, LightsJoinTheirRoomVisibilityComesFromTheSceneAndTracksScroll)
{
    SimGroundVehicle* tank = Place("humvee.vcl", {20, 50, 0});
    ASSERT_NE(tank, nullptr); // (a humvee: its gun fires below)
    ASSERT_NE(tank->displayNode, nullptr);
    SimGroundVehicle* t72 = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(t72, nullptr);
    const int32_t light = t72->model.Find("headlight0");
    t72->UpdateAttachedRooms();
    EXPECT_EQ(t72->LightRoomOf(light), yard->RenderRoom());
    t72->currentState.position = HvVector3(5000, 5000, -100);
    t72->UpdateAttachedRooms();
    EXPECT_EQ(t72->LightRoomOf(light), yard->RenderRoom()) << "over no level: the light keeps its room";
    t72->currentState.position = HvVector3(50, 60, 0);

    EXPECT_FALSE(tank->IsModelVisible());
    tank->displayNode->visitStamp = uint32_t(scene->visitStamp);
    tank->displayNode->boundingSphere.radius = 3.0f;
    EXPECT_TRUE(tank->IsModelVisible());
    auto frame = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock->gameTime += clock->frameTime;
            tank->Run();
            tank->UpdatePlacement();
        }
    };
    frame(1);
    const int before = effects.lightQueries;
    const int fresh = effects.refreshes;
    frame(30);
    EXPECT_EQ(effects.lightQueries - before, 30) << "seen: every frame";
    EXPECT_GE(effects.refreshes - fresh, 4) << "a fresh query about every 0.1 s only";
    EXPECT_LE(effects.refreshes - fresh, 5);
    // Firing: the weapon's effect node is the flash.
    tank->currentState.weaponBits |= 1;
    frame(2);
    EXPECT_TRUE(effects.lastFiring);
    ASSERT_FALSE(tank->weaponEffects.empty());
    EXPECT_EQ(effects.lastFlashNode, tank->weaponEffects[0].node);

    // The t72's headlight is hidden only while the light is asked.
    t72->lights.assign(1, light);
    t72->lastLightUpdate = -100.0f;
    t72->UpdatePlacement();
    EXPECT_FALSE(t72->model.Node(light).drawn->IsHidden());

    for (const GroundTrack& t : t72->tracks) EXPECT_FLOAT_EQ(t72->model.Node(t.node).texturePeriod, 1.0e9f);
    t72->SetTexturePeriod(-1, 5.0f); // no such node: nothing
    t72->SetTexturePeriod(t72->model.Count(), 5.0f);
}

// A vehicle seen asks for its shadow each frame while shadows are on: from
// its shape box's centre turned with it, the box's length and width, in the
// render room; unseen, or with shadows off, it asks nothing.
TEST_F(VehicleDisplayTest, ASeenVehicleAsksForItsShadowWhileShadowsAreOn)
{
    SimGroundVehicle* jeep = Place("humvee.vcl", {20, 50, 0});
    ASSERT_NE(jeep, nullptr);
    ASSERT_NE(jeep->displayNode, nullptr);
    jeep->localBox.min = HvVector3(-2, -1, 0);
    jeep->localBox.max = HvVector3(3, 1, 1.2f);
    // Turned a quarter round the vertical: the box's centre (0.5, 0, 0.6)
    // lies along +y.
    jeep->rotation.FromAxisAngle(HvVector3(0, 0, 1), 1.5707964f);
    auto frame = [&] {
        clock->gameTime += clock->frameTime;
        jeep->UpdatePlacement();
    };
    struct Step {
        bool on, seen;
        size_t shadows;
    };
    for (const Step s : {Step{true, false, 0}, Step{false, true, 0}, Step{true, true, 1}, Step{true, true, 2}}) {
        SimVehicle::shadowsOn = s.on;
        jeep->displayNode->visitStamp = s.seen ? uint32_t(scene->visitStamp) : uint32_t(scene->visitStamp) + 7;
        jeep->displayNode->boundingSphere.radius = 3.0f;
        frame();
        EXPECT_EQ(effects.shadows.size(), s.shadows) << s.on << " " << s.seen;
    }
    SimVehicle::shadowsOn = false;
    ASSERT_FALSE(effects.shadows.empty());
    const auto& shadow = effects.shadows.back();
    EXPECT_NEAR(shadow.position.x, jeep->currentState.position.x, 1e-4f);
    EXPECT_NEAR(shadow.position.y, jeep->currentState.position.y + 0.5f, 1e-4f);
    EXPECT_NEAR(shadow.position.z, jeep->currentState.position.z + 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(shadow.length, 5.0f);
    EXPECT_FLOAT_EQ(shadow.width, 2.0f);
    EXPECT_FLOAT_EQ(shadow.rotation.z, jeep->rotation.z);
    EXPECT_EQ(shadow.room, yard->RenderRoom());
}

// A saved drawn-model state that does not fit the tree read back (written
// for another model, or without a tree) is skipped whole: the stream stays
// in step and the tree keeps its pose.
TEST_F(VehicleDisplayTest, ASavedModelStateOfAnotherShapeIsSkippedWhole)
{
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(tank, nullptr);
    std::ostringstream out(std::ios::binary);
    tank->Write(out);
    std::string bytes = out.str();
    // A tank without a tree reads the same stream.
    SimVehicle::SetModelSource([](const HvString&, VehicleModel& m) {
        m = vehiclekit::TankModel();
        return true;
    });
    SimGroundVehicle bare(HvString(""));
    std::istringstream in(bytes, std::ios::binary);
    bare.Read(in);
    ASSERT_TRUE(in) << DataGameFolder::LogText();
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "every byte read";
    // And a stream of a tree-less tank reads into a tank with one.
    std::ostringstream bareOut(std::ios::binary);
    bare.Write(bareOut);
    SimVehicle::SetModelSource(&vehiclekit::SampleModels);
    SimGroundVehicle drawn(HvString(""));
    std::istringstream bareIn(bareOut.str(), std::ios::binary);
    drawn.Read(bareIn);
    ASSERT_TRUE(bareIn) << DataGameFolder::LogText();
    EXPECT_EQ(bareIn.peek(), std::char_traits<char>::eof());
    ASSERT_NE(drawn.displayNode, nullptr) << "read back into the scene";
    EXPECT_TRUE(InScene(*scene, drawn.displayNode));
}
