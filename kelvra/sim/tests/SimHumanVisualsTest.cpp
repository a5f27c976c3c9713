// The soldier's render side and the grips: the two-handed grip on the held
// item's points, the hands on a manned gun's grips, the per-frame placement
// of the gear and the held item, the light and shadow requests, the detail
// level, the held-item selection and the weapon-motion-kind-5 flag. Bones
// come from the scripted manager's canonical skeleton, posed by the test.
#include <gtest/gtest.h>

#include <cmath>

#include "HumanMotionKit.h"
#include "WorldRoomsFixture.h"
#include "scene/HvSceneInterface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/ISimHumanTeams.h"
#include "world/HvSimRoom.h"

namespace {

constexpr float kEps = 1e-5f;

void ExpectNear(const HvVector3& a, const HvVector3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, kEps) << what;
    EXPECT_NEAR(a.y, b.y, kEps) << what;
    EXPECT_NEAR(a.z, b.z, kEps) << what;
}

HvQuaternion Turn(float angle)
{
    HvQuaternion q;
    q.FromAxisAngle(HvVector3(0.0f, 0.0f, 1.0f), angle);
    return q;
}

HvVector3 Rotated(const HvQuaternion& q, const HvVector3& v)
{
    HvVector3 out;
    q.RotateVector(out, v);
    return out;
}

// A model part with named points, shown under a model object for the time
// of a test (the object never owns it).
struct PointModel {
    HvGeometryNode geometry;
    HvNode* shownIn = nullptr;
    PointModel(std::initializer_list<std::pair<const char*, HvVector3>> points)
    {
        geometry.sharedInstance = 1;
        for (const auto& p : points) {
            HvNamedLocator l;
            l.name = HvString(p.first);
            l.position = p.second;
            l.owner = &geometry;
            geometry.locators.Append(l);
        }
    }
    void ShowIn(HvNode* node)
    {
        shownIn = node;
        node->AddChild(&geometry);
    }
    ~PointModel()
    {
        if (shownIn) shownIn->RemoveChild(&geometry);
    }
};

// A gun that can be manned: a model object with the grip points.
class FixedGun : public OrlSimController {
public:
    HvNodeInterface* GetModelObject() override { return &model; }
    HvNode model;
};

class EffectsRecorder : public IHumanEffects {
public:
    float QueryLight(HvSimShape*, HvNodeInterface* hand, bool visible, bool firing, HvSimRoom*,
                     const HvVector3& point, int32_t kind, bool refresh, uint8_t* state) override
    {
        queries.push_back({visible, firing, refresh, kind, point});
        lastHand = hand;
        lastState = state;
        return 0.25f;
    }
    void DrawSimpleShadow(HvSceneNode* node, const HvVector3& floor, const HvVector3& normal, const HvVector3&,
                          const HvVector3&) override
    {
        shadows.push_back({node, floor, normal});
    }
    void ReleaseExtraParts(HvNodeInterface*) override { ++extraReleases; }
    void RemoveAttachedEffect(HvSceneNode* node, void* effect) override
    {
        // The node must still be the scene's when the effect leaves it.
        const HvScene* scene = HvScene::Current();
        bool listed = false;
        if (scene)
            for (const HvSceneNode* n : scene->sceneNodes) listed = listed || n == node;
        removals.push_back({node, effect, listed});
    }
    struct Removal {
        HvSceneNode* node;
        void* effect;
        bool nodeListed;
    };
    std::vector<Removal> removals;
    struct Query {
        bool visible, firing, refresh;
        int32_t kind;
        HvVector3 point;
    };
    struct Shadow {
        HvSceneNode* node;
        HvVector3 floor, normal;
    };
    std::vector<Query> queries;
    std::vector<Shadow> shadows;
    HvNodeInterface* lastHand = nullptr;
    uint8_t* lastState = nullptr;
    int extraReleases = 0;
};

class HumanVisualsTest : public HumanMotionTest {
protected:
    void SetUp() override
    {
        HumanMotionTest::SetUp();
        HvSceneInterface::Publish(&sceneInterface);
        IHumanEffects::Install(&effects);
    }
    void TearDown() override
    {
        IHumanEffects::Install(nullptr);
        SimHuman::firstPersonHuman = nullptr;
        SimHuman::simpleShadowsOn = false;
        HumanMotionTest::TearDown();
        HvSceneInterface::Publish(nullptr);
    }
    void Pose(const char* bone, const HvVector3& p, const HvQuaternion& r = HvQuaternion())
    {
        script.bonePoses[bone] = {p, r};
    }
    bool Anchored(const char* bone) const { return script.anchors.count(bone) != 0; }

    HvSceneInterface sceneInterface;
    EffectsRecorder effects;
};

} // namespace

TEST_F(HumanVisualsTest, SetUpModelsMakesTheModelObjectWithTheHandModelUnderIt)
{
    ASSERT_NE(human->modelObject, nullptr);
    ASSERT_NE(human->handModel, nullptr);
    EXPECT_EQ(human->GetModelObject(), human->modelObject);
    // The sample actor names no gear: no gear objects, no shown flags.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(human->attachments[i], nullptr) << i;
        EXPECT_EQ(human->attachmentShown[i], 0) << i;
    }
    // No render scene: no scene node, and the soldier owns its model object.
    EXPECT_EQ(human->displayNode, nullptr);
}

TEST_F(HumanVisualsTest, GripPutsTheLeftHandAtTheItemsForeGrip)
{
    UseScript();
    const HvVector3 hand(0.3f, -0.2f, 1.2f);
    const HvQuaternion handTurn = Turn(1.5707963f);
    Pose("RHand", hand, handTurn);
    PointModel points{{"RightHandPoint", HvVector3(0.1f, 0.0f, 0.0f)}, {"LeftHandPoint", HvVector3(0.5f, 0.0f, 0.02f)}};
    points.ShowIn(human->handModel);
    GiveGun(1, 0);
    Hold(0);
    motion->GripWeapon();
    ASSERT_TRUE(Anchored("LHand"));
    // d = (0.4, 0, 0.02) in hand space, turned a quarter about z.
    ExpectNear(script.anchors["LHand"], hand + HvVector3(0.0f, 0.4f, 0.02f), "left hand on the fore-grip");
    EXPECT_EQ(script.postRotations.count("LForearm"), 0u) << "no forward grip on this gun";
}

TEST_F(HumanVisualsTest, GripIsSkippedWithoutBothPointsARifleOrALongGunSlot)
{
    UseScript();
    Pose("RHand", HvVector3(0.3f, 0.0f, 1.2f));
    struct Case {
        int gun;
        int8_t slot;
        bool leftPoint;
        bool grips;
    } cases[] = {
        {1, 0, true, true},   {6, 1, true, true},   {2, 0, true, true},  {0, 0, true, false},
        {4, 0, true, false},  {5, 0, true, false},  {1, 2, true, false}, {1, 0, false, false},
    };
    for (const Case& c : cases) {
        human->inventory.Clear();
        script.anchors.clear();
        PointModel both{{"RightHandPoint", HvVector3()}, {"LeftHandPoint", HvVector3(0.4f, 0.0f, 0.0f)}};
        PointModel rightOnly{{"RightHandPoint", HvVector3()}};
        (c.leftPoint ? both : rightOnly).ShowIn(human->handModel);
        GiveGun(c.gun, c.slot);
        Hold(c.slot);
        motion->GripWeapon();
        EXPECT_EQ(Anchored("LHand"), c.grips) << "gun " << c.gun << " slot " << int(c.slot);
    }
    // No held-item model at all.
    script.anchors.clear();
    HvNode* hand = human->handModel;
    human->handModel = nullptr;
    motion->GripWeapon();
    EXPECT_FALSE(Anchored("LHand"));
    human->handModel = hand;
}

TEST_F(HumanVisualsTest, AForwardGripTurnsTheLeftForearmAQuarter)
{
    UseScript();
    Pose("RHand", HvVector3(0.3f, 0.0f, 1.2f));
    PointModel points{{"RightHandPoint", HvVector3()}, {"LeftHandPoint", HvVector3(0.4f, 0.0f, 0.0f)}};
    points.ShowIn(human->handModel);
    FirearmItem* gun = human->inventory.AddFirearmByName(0, HvString("fg.gun"), 1);
    ASSERT_NE(gun, nullptr);
    ASSERT_TRUE(gun->HasForwardGrip());
    Hold(0);
    motion->GripWeapon();
    ASSERT_EQ(script.postRotations.count("LForearm"), 1u);
    HvQuaternion quarter;
    quarter.FromAxisAngle(HvVector3(0.0f, 1.0f, 0.0f), 1.5707963f);
    const HvQuaternion& q = script.postRotations["LForearm"];
    EXPECT_NEAR(q.x, quarter.x, kEps);
    EXPECT_NEAR(q.y, quarter.y, kEps);
    EXPECT_NEAR(q.z, quarter.z, kEps);
    EXPECT_NEAR(q.w, quarter.w, kEps);
}

TEST_F(HumanVisualsTest, ManningAGunHoldsBothHandsOnItsGripsInBodySpace)
{
    UseScript();
    FixedGun gun;
    PointModel grips{{"RightHandPoint", HvVector3(-0.5f, -0.1f, 1.0f)}, {"LeftHandPoint", HvVector3(-0.3f, 0.2f, 1.1f)}};
    grips.ShowIn(&gun.model);
    gun.worldCentre = HvVector3(5.0f, 4.0f, 0.0f);
    gun.worldRotation = Turn(3.1415927f);
    gun.positionDirty = gun.transformDirty = 0;
    human->currentState.position = HvVector3(5.6f, 4.0f, 0.0f);
    human->worldCentre = human->currentState.position;
    human->positionDirty = human->transformDirty = 0;
    human->bodyRotation = Turn(3.1415927f);
    human->mannedGun = &gun;
    motion->mountedMode = 1;
    motion->ManFixedGun();
    ASSERT_TRUE(Anchored("RHand"));
    ASSERT_TRUE(Anchored("LHand"));
    // The gun and the soldier face the same way 0.6 apart: a grip 0.5 behind
    // the gun's centre is 0.1 in front of the soldier.
    ExpectNear(script.anchors["RHand"], HvVector3(0.1f, -0.1f, 1.0f), "right hand");
    ExpectNear(script.anchors["LHand"], HvVector3(0.3f, 0.2f, 1.1f), "left hand");

    // A gun model without the left grip leaves that hand to the motion.
    script.anchors.clear();
    FixedGun oneGrip;
    PointModel right{{"RightHandPoint", HvVector3()}};
    right.ShowIn(&oneGrip.model);
    human->mannedGun = &oneGrip;
    motion->ManFixedGun();
    EXPECT_TRUE(Anchored("RHand"));
    EXPECT_FALSE(Anchored("LHand"));
    human->mannedGun = nullptr;
}

TEST_F(HumanVisualsTest, PlacementPutsTheHeldItemInTheRightHand)
{
    UseScript();
    const HvVector3 hand(0.2f, -0.3f, 1.1f);
    const HvQuaternion handTurn = Turn(1.5707963f);
    Pose("RHand", hand, handTurn);
    GiveGun(1, 0);
    GiveGrenade(2);
    {
        // A firearm sits at the hand even when its model has the hand point.
        PointModel model{{"RightHandPoint", HvVector3()}};
        model.ShowIn(human->handModel);
        Hold(0);
        human->UpdatePlacement();
        ExpectNear(human->handModel->GetLocalPosition(), hand, "firearm at the hand");
        EXPECT_FALSE(human->handModel->IsHidden());
        // A thrown item with the point: the offset turned by the hand.
        Hold(2);
        human->UpdatePlacement();
        ExpectNear(human->handModel->GetLocalPosition(), hand + Rotated(handTurn, SimHuman::kThrownItemOffset),
                   "grenade offset in hand space");
        // Stowed: hidden, still placed.
        human->weaponStowed = 1;
        human->UpdatePlacement();
        EXPECT_TRUE(human->handModel->IsHidden());
        human->weaponStowed = 0;
        human->UpdatePlacement();
        EXPECT_FALSE(human->handModel->IsHidden());
    }
    // A thrown item whose model lacks the point sits at the hand.
    human->UpdatePlacement();
    ExpectNear(human->handModel->GetLocalPosition(), hand, "grenade without the point");
}

TEST_F(HumanVisualsTest, PlacementMovesShownGearWithItsBoneAndKeepsHiddenGearHidden)
{
    UseScript();
    HvNode gear[6];
    const char* bones[6] = {"Head", "LThigh", "RThigh", "SpineLow", "SpineMid", "Neck2"};
    for (int i = 0; i < 6; ++i) {
        human->attachments[i] = &gear[i];
        human->attachmentShown[i] = i % 2 == 0;
        Pose(bones[i], HvVector3(0.1f * float(i), 0.0f, 1.0f), Turn(0.1f * float(i)));
    }
    human->UpdatePlacement();
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0) {
            EXPECT_FALSE(gear[i].IsHidden()) << bones[i];
            ExpectNear(gear[i].GetLocalPosition(), HvVector3(0.1f * float(i), 0.0f, 1.0f), bones[i]);
        } else {
            EXPECT_TRUE(gear[i].IsHidden()) << bones[i];
            ExpectNear(gear[i].GetLocalPosition(), HvVector3(), "hidden gear is not moved");
        }
    }
    for (HvNode*& a : human->attachments) a = nullptr;
}

TEST_F(HumanVisualsTest, LightIsAskedEveryFrameWhileSeenAndOnceASecondOtherwise)
{
    UseScript();
    human->collisionHeight = 1.7f;
    human->worldCentre = HvVector3(1.0f, 2.0f, 0.0f);
    human->positionDirty = human->transformDirty = 0;
    human->lightUpdateTime = human->lightFullUpdateTime = clock->gameTime;
    // Hidden (no scene node): nothing within the second...
    for (int i = 0; i < 10; ++i) {
        clock->gameTime += 0.05f;
        human->UpdatePlacement();
    }
    EXPECT_TRUE(effects.queries.empty());
    // ...then one refreshing query at the second.
    clock->gameTime += 0.51f;
    human->UpdatePlacement();
    ASSERT_EQ(effects.queries.size(), 1u);
    EXPECT_TRUE(effects.queries[0].refresh);
    EXPECT_FALSE(effects.queries[0].visible);
    EXPECT_EQ(effects.queries[0].kind, 2);
    ExpectNear(effects.queries[0].point, HvVector3(1.0f, 2.0f, 0.85f), "half the cylinder up");
    EXPECT_EQ(effects.lastHand, human->handModel);
    EXPECT_EQ(effects.lastState, &human->lightQueryState);
    EXPECT_FLOAT_EQ(human->lightFactor, 0.25f);
    // Starting to fire asks at once, without a refresh.
    human->currentState.triggerHeld = 1;
    clock->gameTime += 0.05f;
    human->UpdatePlacement();
    ASSERT_EQ(effects.queries.size(), 2u);
    EXPECT_TRUE(effects.queries[1].firing);
    EXPECT_FALSE(effects.queries[1].refresh);
    clock->gameTime += 0.05f;
    human->UpdatePlacement();
    EXPECT_EQ(effects.queries.size(), 2u) << "still firing: no change";
}

TEST_F(HumanVisualsTest, ASeenSoldierIsLitEveryFrameAndCastsAShadowUnlessFollowedInFirstPerson)
{
    human.reset();
    motion = nullptr;
    HvScene scene;
    HvScene::SetCurrent(&scene);
    HvRoom* room = scene.CreateRoom();
    human = std::make_unique<SimHuman>(HvString("seen"));
    ASSERT_TRUE(human->Load(HvFileName("canon.atr"), false));
    motion = human->motion;
    ASSERT_NE(human->displayNode, nullptr);
    EXPECT_EQ(scene.sceneNodes.Count(), 1);
    EXPECT_EQ(human->displayNode->GetNode(), human->modelObject);
    EXPECT_EQ(human->displayNode->GetPlacementType(), 2u);
    human->displayNode->SetRoom(room);
    human->displayNode->visitStamp = uint32_t(scene.visitStamp);
    human->displayNode->boundingSphere.radius = 1.0f;
    // The sample character's mesh is what the model object shows.
    HvGeometryNode* mesh = human->motion->motionMgr->GetCurrentNode();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(human->shownMesh, mesh);
    // The body's place and turn go to the scene node.
    human->currentState.position = HvVector3(3.0f, 4.0f, 0.0f);
    human->bodyRotation = Turn(0.5f);
    SimHuman::simpleShadowsOn = true;
    for (int i = 0; i < 3; ++i) {
        clock->gameTime += 0.01f;
        human->UpdatePlacement();
    }
    EXPECT_EQ(effects.queries.size(), 3u);
    for (const auto& q : effects.queries) EXPECT_TRUE(q.visible);
    ASSERT_EQ(effects.shadows.size(), 3u);
    EXPECT_EQ(effects.shadows[0].node, human->displayNode);
    ExpectNear(effects.shadows[0].normal, HvVector3(0.0f, 0.0f, 1.0f), "no floor: the up vector");
    ExpectNear(human->displayNode->GetPosition(), HvVector3(3.0f, 4.0f, 0.0f), "node at the body");
    EXPECT_NEAR(human->displayNode->GetRotation().z, Turn(0.5f).z, kEps);
    // Followed in first person, or with shadows off, or dead: no shadow.
    SimHuman::firstPersonHuman = human.get();
    human->UpdatePlacement();
    SimHuman::firstPersonHuman = nullptr;
    SimHuman::simpleShadowsOn = false;
    human->UpdatePlacement();
    SimHuman::simpleShadowsOn = true;
    Kill();
    human->UpdatePlacement();
    EXPECT_EQ(effects.shadows.size(), 3u);
    // Ending the soldier takes its node out of the scene.
    human.reset();
    motion = nullptr;
    EXPECT_EQ(scene.sceneNodes.Count(), 0);
    HvScene::SetCurrent(nullptr);
}

// Ending a soldier whose attached effect is on hands the effect back with
// the node it hangs on, before the node leaves the scene; an effect that is
// off is not touched.
TEST_F(HumanVisualsTest, EndingTheSoldierRemovesItsAttachedEffectFromItsNode)
{
    human.reset();
    motion = nullptr;
    int handle = 0;
    struct Case {
        bool active;
        void* effect;
        bool removed;
    } cases[] = {
        {true, &handle, true},
        {true, nullptr, true}, // the effects manager finds it on the node
        {false, &handle, false},
    };
    for (const Case& c : cases) {
        effects.removals.clear();
        HvScene scene;
        HvScene::SetCurrent(&scene);
        auto soldier = std::make_unique<SimHuman>(HvString("carrier"));
        ASSERT_TRUE(soldier->Load(HvFileName("canon.atr"), false));
        HvSceneNode* node = soldier->displayNode;
        ASSERT_NE(node, nullptr);
        soldier->attachedEffectActive = c.active ? 1 : 0;
        soldier->attachedEffect = c.effect;
        soldier.reset();
        HvScene::SetCurrent(nullptr);
        ASSERT_EQ(effects.removals.size(), c.removed ? 1u : 0u) << c.active;
        if (!c.removed) continue;
        EXPECT_EQ(effects.removals[0].node, node);
        EXPECT_EQ(effects.removals[0].effect, c.effect);
        EXPECT_TRUE(effects.removals[0].nodeListed);
    }
}

// The display node is drawn from the display list of the render room it
// stands in: each room change of the soldier moves it to the new room's
// render room, none without a room; an attached soldier keeps his node's
// room, and a node whose render scene is gone is not touched.
TEST_F(HumanVisualsTest, TheDisplayNodeStandsInTheRenderRoomOfTheSoldiersRoom)
{
    human.reset();
    motion = nullptr;
    HvScene scene;
    HvScene::SetCurrent(&scene);
    HvRoom* renderRooms[2] = {scene.CreateRoom(), scene.CreateRoom()};
    HvSimRoom rooms[3];
    rooms[0].renderRoom = 0;
    rooms[1].renderRoom = 1;
    rooms[2].renderRoom = 7; // no such render room
    human = std::make_unique<SimHuman>(HvString("placed"));
    ASSERT_TRUE(human->Load(HvFileName("canon.atr"), false));
    motion = human->motion;
    HvSceneNode* node = human->displayNode;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->room, nullptr) << "no room before the soldier stands in one";
    const auto listed = [&](int32_t r) {
        int32_t n = 0;
        for (auto it = renderRooms[r]->objects.begin(); it != renderRooms[r]->objects.end(); ++it)
            if (*it == node) ++n;
        return n;
    };
    struct Step {
        HvSimRoom* room;
        HvRoom* expected;
        int32_t in0, in1;
    } steps[] = {{&rooms[0], renderRooms[0], 1, 0}, {&rooms[0], renderRooms[0], 1, 0}, {&rooms[1], renderRooms[1], 0, 1},
                 {&rooms[2], nullptr, 0, 0},        {&rooms[1], renderRooms[1], 0, 1}, {nullptr, nullptr, 0, 0}};
    for (const Step& s : steps) {
        human->SetRoom(s.room);
        EXPECT_EQ(human->room, s.room);
        EXPECT_EQ(node->room, s.expected);
        EXPECT_EQ(listed(0), s.in0);
        EXPECT_EQ(listed(1), s.in1);
    }
    // Made again in his room (a soldier read back), the node stands in it.
    human->SetRoom(&rooms[0]);
    ASSERT_TRUE(human->SetUpModels());
    ASSERT_NE(human->displayNode, nullptr);
    EXPECT_EQ(human->displayNode->room, renderRooms[0]);
    node = human->displayNode;
    // Attached to another object: the room changes, the node stays.
    FixedGun carrier;
    human->parent = &carrier;
    human->SetRoom(&rooms[1]);
    EXPECT_EQ(human->room, &rooms[1]);
    EXPECT_EQ(node->room, renderRooms[0]);
    human->parent = nullptr;
    // The render scene gone: the room changes without touching the node.
    HvScene::SetCurrent(nullptr);
    human->SetRoom(&rooms[0]);
    EXPECT_EQ(human->room, &rooms[0]);
    EXPECT_EQ(node->room, renderRooms[0]);
    HvScene::SetCurrent(&scene);
    human->SetRoom(nullptr);
    human.reset();
    motion = nullptr;
    HvScene::SetCurrent(nullptr);
}

TEST_F(HumanVisualsTest, DetailLevelIsClampedToTheCharactersLevels)
{
    UseScript();
    struct Case {
        int32_t count, level, selected;
    } cases[] = {{0, 2, -1}, {1, 3, 0}, {3, 1, 1}, {3, 3, 2}, {4, 3, 3}};
    for (const Case& c : cases) {
        script.characterCount = c.count;
        script.selectedCharacter = -1;
        human->SetDetailLevel(c.level);
        EXPECT_EQ(script.selectedCharacter, c.selected) << c.count << " levels, asked " << c.level;
    }
}

TEST_F(HumanVisualsTest, SelectItemEmptiesTheHandModelAndResetsTheView)
{
    GiveGun(1, 0);
    human->currentState.targetFieldOfView = 0.3f;
    {
        PointModel a{}, b{};
        a.ShowIn(human->handModel);
        b.ShowIn(human->handModel);
        a.shownIn = b.shownIn = nullptr; // the selection takes them out
        human->SelectItem(0);
        EXPECT_EQ(effects.extraReleases, 1) << "two parts: the extra ones released";
        EXPECT_EQ(human->handModel->GetChildCount(), 0) << "the test gun has no model";
    }
    EXPECT_EQ(human->currentState.itemIndex, 0);
    EXPECT_FLOAT_EQ(human->currentState.targetFieldOfView, SimHumanState::kDefaultFieldOfView);
    for (int8_t slot : {int8_t(-1), int8_t(99)}) {
        human->SelectItem(slot);
        EXPECT_EQ(uint8_t(human->currentState.itemIndex), 255) << int(slot);
    }
    EXPECT_EQ(effects.extraReleases, 1);
}

TEST_F(HumanVisualsTest, WeaponTypeFiveRaisesTheFirstFlagQuery)
{
    GiveGun(5, 0);
    GiveGun(1, 1);
    Hold(0);
    EXPECT_EQ(human->GetWeaponType(), 5);
    EXPECT_TRUE(human->QueryStateB());
    Hold(1);
    EXPECT_EQ(human->GetWeaponType(), 1);
    EXPECT_FALSE(human->QueryStateB());
    Hold(0);
    human->GetWeaponType();
    Hold(3);
    EXPECT_EQ(human->GetWeaponType(), -1);
    EXPECT_FALSE(human->QueryStateB()) << "nothing in hand clears it";
}

// A device placed under the hands on a floor: the count goes down by one.
TEST_F(HumanVisualsTest, DeviceIsPlacedOnTheFloorUnderTheHands)
{
    struct KeepScene {
        HvSimScene* previous = HvSimScene::Get();
        ~KeepScene() { HvSimScene::SetGlobal(previous); }
    } keep;
    worldrooms::World world;
    mapwriter::Room r;
    r.name = "9";
    worldrooms::Floor(r.floors, 0, 0, 20, 20, 0);
    // A wall 3 high, so the probe above the hands is inside the room's box.
    r.walls.push_back({{0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}});
    ASSERT_NE(world.Load(r), nullptr);
    ASSERT_NE(world.scene.FindLevelAtPoint(HvVector3(10.4f, 10.0f, 2.05f)), nullptr);
    human->currentState.position = HvVector3(10.0f, 10.0f, 0.0f);
    human->level = world.scene.FindLevelAtPoint(HvVector3(10.0f, 10.0f, 1.0f));
    InventoryItem* sensor = GiveItem(1, 3);
    static_cast<CountedItem*>(sensor)->count = 2;
    Hold(3);
    UseScript();
    Pose("RHand", HvVector3(0.4f, -0.1f, 0.3f));
    Pose("LHand", HvVector3(0.4f, 0.1f, 0.3f));
    Keys(0, 0x1);
    PrevKeys(0, 0);
    ASSERT_TRUE(motion->UseItemA());
    PrevKeys(0, 0x1);
    for (int i = 0; i < 200 && !motion->itemUseAPlaced; ++i) ASSERT_TRUE(motion->UseItemA());
    EXPECT_TRUE(motion->itemUseAPlaced);
    EXPECT_EQ(static_cast<CountedItem*>(sensor)->count, 1);
}

TEST_F(HumanVisualsTest, TypedItemsAreIconedFirearmsAndTypedHandHeldItems)
{
    ASSERT_NE(human->inventory.AddFirearmByName(0, HvString("icon.gun"), 1), nullptr);
    ASSERT_NE(human->inventory.AddFirearmByName(1, HvString("noicon.gun"), 1), nullptr);
    GiveGrenade(2);      // thrown: never typed
    GiveItem(1, 3);      // sensor, type 1
    struct Case {
        uint8_t slot;
        bool typed;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, false}, {200, false}};
    for (const Case& c : cases) EXPECT_EQ(human->IsTypedItem(c.slot), c.typed) << int(c.slot);
    human->inventory.Clear();
    GiveItem(0, 3); // binoculars, type 0
    EXPECT_FALSE(human->IsTypedItem(3));
    GiveGun(1, 0); // a gun file without "IconNdx" keeps -1, which is not 0
    EXPECT_TRUE(human->IsTypedItem(0));
}

namespace {

class TeamsScript : public ISimHumanTeams {
public:
    bool FindSoldier(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member, bool& notPlayer) override
    {
        asked = {company, platoon, fireTeam, member};
        notPlayer = notPlayerTeam;
        return found;
    }
    std::vector<int32_t> asked;
    bool found = false, notPlayerTeam = false;
};

} // namespace

TEST_F(HumanVisualsTest, PlayerTeamIsTheAIsAnswerAtTheSoldiersNumbers)
{
    human->companyIndex = 1;
    human->platoonIndex = 2;
    human->teamIndex = 3;
    human->memberIndex = 4;
    EXPECT_FALSE(human->IsInPlayerTeam()) << "no AI installed";
    TeamsScript teams;
    ISimHumanTeams::Install(&teams);
    struct Case {
        bool found, notPlayer, inTeam;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        teams.found = c.found;
        teams.notPlayerTeam = c.notPlayer;
        EXPECT_EQ(human->IsInPlayerTeam(), c.inTeam) << c.found << c.notPlayer;
    }
    EXPECT_EQ(teams.asked, (std::vector<int32_t>{1, 2, 3, 4}));
    // Through the interface face as well.
    EXPECT_FALSE(static_cast<ISimHuman*>(human.get())->IsInPlayerTeam());
    ISimHumanTeams::Install(nullptr);
}
