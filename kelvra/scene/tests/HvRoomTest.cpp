/*
 * Checks how a room lights its own geometry and the objects placed in it, and how it keeps its
 * lists of lights, portals, occluders and objects. The fixture builds small scenes in which a
 * geometry is a single vertex facing up, so a lighting result can be read as one colour and worked
 * out by hand. Relight goes over the room and its dynamic objects, LightObject lights one object
 * on request, and the toggles only change light flags and leave a relight pending. Geometry
 * belongs to the fixture, not to the scene, so teardown has to detach it before the scene is
 * destroyed.
 */
#include "scene/rooms/HvRoom.h"

#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/camera/HvOccluder.h"
#include "scene/lights/HvLight.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"

#include "RoomTestSupport.h"

#include <gtest/gtest.h>

using roomtest::Colour;
using roomtest::MakeGeometry;

namespace {

// A quarter in each channel keeps sums exact and below 1: an ambient light of 0.5 on top gives
// 0.75, and a channel without light stays at 0.25.
const HvVertexColour kGrey{0.25f, 0.25f, 0.25f, 1.0f};

// Answers the geometric questions with constants, so the tests depend only on the id, the
// displayed flag and the display node kept in the base class.
class StubOccluder : public HvOccluder {
public:
    explicit StubOccluder(uint16_t id) : HvOccluder(id) {}
    bool IsUseful(const HvTransformNode&) override { return true; }
    bool OccludesSphere(float, float, float, float) const override { return false; }
    bool OccludesBox(const HvVector3 (&)[8]) const override { return false; }
    bool OccludesQuad(const HvVector3 (&)[4]) const override { return false; }
    bool BuildVolume(const HvTransformNode&) override { return true; }
};

// A scene of rooms, each with a one-vertex geometry facing up, and objects
// of one vertex facing up; geometry is given back by the fixture.
class Rooms : public ::testing::Test {
protected:
    // Runs before the scene member is destroyed, so its rooms and nodes can still be walked here.
    ~Rooms() override
    {
        for (HvRoom* r : scene.rooms) {
            // The pointer is cleared after the delete so that the room, destroyed later with the
            // scene, finds no geometry.
            delete r->geometry;
            r->geometry = nullptr;
        }
        for (HvSceneNode* n : scene.sceneNodes) {
            // Emptying the child list keeps the node from giving back geometry that the next loop
            // deletes. That loop goes by objectGeometry, which holds each geometry once even if a
            // test has put one into two nodes.
            if (n->node) n->node->children.SetSize(0);
        }
        for (HvGeometryNode* g : objectGeometry) delete g;
    }
    HvRoom* Room()
    {
        HvRoom* r = scene.CreateRoom();
        r->geometry = MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
        return r;
    }
    // Places an object with a geometry of its own. The flag dynamic lets Relight reach the object,
    // and takesSun lets in a neighbour's sun; LightObject needs neither.
    HvSceneNode* Object(HvRoom* room, bool dynamic, bool takesSun)
    {
        HvSceneNode* n = scene.CreateSceneNode();
        n->node = new HvNode;
        HvGeometryNode* g = MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
        objectGeometry.push_back(g);
        n->node->children.Append(g);
        n->dynamicallyLit = dynamic ? 1 : 0;
        n->takesNeighbourSunlight = takesSun ? 1 : 0;
        n->SetRoom(room);
        return n;
    }
    // The cast relies on the first child being the geometry that Object put there.
    static HvVertexColour ObjectColour(HvSceneNode* n)
    {
        return Colour(*static_cast<HvGeometryNode*>(n->node->children[0]), 0);
    }
    HvSceneLight* Light(HvRoom* room, uint32_t type, const HvColor& colour, uint32_t group = 0)
    {
        HvSceneLight* l = scene.CreateLight();
        l->type = type;
        l->colour = colour;
        // Straight down, against the upward normals, so a sun gives its full colour: a red of 1
        // arrives as 1. The rotation is derived from the direction and therefore has to be
        // computed after it.
        l->direction = HvVector3(0, 0, -1);
        l->RotationFromDirection();
        l->switchGroup = group;
        // Passing true makes this room the owner of the light; the toggles leave lights of other
        // owners alone.
        room->AddLight(l, true);
        return l;
    }
    // Both rooms are filled in before the portal enters their lists. The order of Join calls is
    // the order in which a room meets its neighbours.
    HvPortal* Join(HvRoom* a, HvRoom* b)
    {
        HvPortal* p = scene.CreatePortal();
        p->roomA = a;
        p->roomB = b;
        a->AddPortal(p);
        b->AddPortal(p);
        return p;
    }

    HvScene scene;
    std::vector<HvGeometryNode*> objectGeometry;
};

} // namespace

TEST_F(Rooms, RoomWithoutLightsIsLitWhiteWhateverTheAmbient)
{
    HvRoom* dark = Room();
    HvSceneNode* n = Object(dark, true, false);
    // Set by hand so that the test can see Relight clear it.
    dark->relightPending = true;
    dark->Relight(kGrey, 1);
    EXPECT_FALSE(dark->relightPending);
    EXPECT_EQ(Colour(*dark->geometry, 0).r, 1.0f);
    EXPECT_EQ(ObjectColour(n).r, 1.0f);

    HvRoom* lit = Room();
    HvSceneLight* off = Light(lit, HvSceneLight::kAmbient, HvColor{1, 1, 1, 1});
    off->Disable(); // any light, even a disabled one, makes the ambient count
    lit->Relight(kGrey, 1);
    EXPECT_EQ(Colour(*lit->geometry, 0).r, 0.25f);
}

TEST_F(Rooms, OwnLightsLightGeometryInModeOneAndDynamicObjectsOnly)
{
    HvRoom* room = Room();
    HvSceneNode* dynamic = Object(room, true, false);
    HvSceneNode* still = Object(room, false, false);
    Light(room, HvSceneLight::kAmbient, HvColor{0.5f, 0, 0, 0});
    room->Relight(kGrey, 1);
    EXPECT_FLOAT_EQ(Colour(*room->geometry, 0).r, 0.75f);
    EXPECT_FLOAT_EQ(ObjectColour(dynamic).r, 0.75f);
    EXPECT_EQ(ObjectColour(still).r, 0.0f) << "not dynamically lit: untouched";
    // 0.75 * 255 = 191.25, cut to 191; the red channel sits in bits 16 to 23 of the packed colour.
    EXPECT_EQ(room->geometry->parts[0]->GetPackedColour(0) >> 16 & 0xFF, 191u) << "packed by the finish";

    // Blackened first, because otherwise the 0.75 of the previous pass would hide whether mode 0
    // had written anything.
    room->geometry->parts[0]->SetColour(0, HvVertexColour{0, 0, 0, 0});
    room->Relight(kGrey, 0);
    EXPECT_EQ(Colour(*room->geometry, 0).r, 0.0f) << "mode 0 leaves the geometry";
}

TEST_F(Rooms, NeighboursSunOnlyWithoutAnOwnSunAndThroughTheEarlierPortal)
{
    HvRoom* room = Room();
    HvRoom* first = Room();
    HvRoom* second = Room();
    HvRoom* sunless = Room();
    // The neighbour without a sun comes first and twice, so the search has to go on past it. The
    // room is side A of some portals and side B of others, which must make no difference.
    Join(room, sunless);
    Join(sunless, room); // the same neighbour through a second portal
    Join(room, first);
    Join(second, room);
    Light(first, HvSceneLight::kSun, HvColor{1, 0, 0, 0});
    Light(second, HvSceneLight::kSun, HvColor{0, 1, 0, 0});
    Light(room, HvSceneLight::kAmbient, HvColor{1, 1, 1, 1})->Disable(); // the ambient counts, not white
    HvSceneNode* takes = Object(room, true, true);
    HvSceneNode* keepsOut = Object(room, true, false);
    // With a black ambient the object's colour is the sun alone. Red 1 and green 0 show that one
    // neighbour's sun is taken and the two are not added up.
    room->Relight(HvVertexColour{0, 0, 0, 1}, 1);
    EXPECT_EQ(ObjectColour(takes).r, 1.0f) << "the sun of the neighbour behind the earlier portal";
    EXPECT_EQ(ObjectColour(takes).g, 0.0f);
    EXPECT_EQ(ObjectColour(keepsOut).r, 0.0f);
    EXPECT_EQ(Colour(*room->geometry, 0).r, 0.0f) << "a neighbour's sun never lights the geometry";

    // A disabled sun of a neighbour is passed over for the next neighbour's.
    first->lights[0]->Disable();
    room->Relight(HvVertexColour{0, 0, 0, 1}, 1);
    EXPECT_EQ(ObjectColour(takes).r, 0.0f);
    EXPECT_EQ(ObjectColour(takes).g, 1.0f);

    // An own sun, even a disabled one, shuts the neighbours' out.
    HvSceneLight* own = Light(room, HvSceneLight::kSun, HvColor{0, 0, 1, 0});
    own->Disable();
    room->Relight(HvVertexColour{0, 0, 0, 1}, 1);
    EXPECT_EQ(ObjectColour(takes).g, 0.0f);
    EXPECT_EQ(ObjectColour(takes).b, 0.0f);
}

TEST_F(Rooms, RenderLightsLightTheGeometryAndTheDynamicObjects)
{
    HvRoom* room = Room();
    HvSceneNode* n = Object(room, true, false);
    HvLight ambient;
    ambient.lightType = 0;
    ambient.ambientColor = HvColor{0, 0, 0.5f, 1};
    room->AddLightNode(&ambient);
    HvLight off;
    off.lightType = 0;
    off.enabled = 0;
    room->AddLightNode(&off);
    // The room has no scene light, yet blue comes out as 0.5 and not as white, so render lights in
    // the list are enough to make the ambient count.
    room->Relight(HvVertexColour{0, 0, 0, 1}, 1);
    EXPECT_FLOAT_EQ(Colour(*room->geometry, 0).b, 0.5f);
    EXPECT_FLOAT_EQ(ObjectColour(n).b, 0.5f);

    room->RemoveLightNode(&ambient);
    ASSERT_EQ(room->lightNodes.Count(), 1);
    EXPECT_EQ(room->lightNodes[0], &off);
    room->RemoveLightNode(&ambient); // absent: nothing
    EXPECT_EQ(room->lightNodes.Count(), 1);
    // Special lights are kept in a list of their own, with its own add and remove.
    room->AddSpecialLightNode(&ambient);
    room->RemoveSpecialLightNode(&ambient);
    EXPECT_EQ(room->specialLightNodes.Count(), 0);
}

TEST_F(Rooms, SwitchingTwiceRestoresTheSwitchGroupsAndSpreadLightsStayAlone)
{
    HvRoom* room = Room();
    HvRoom* other = Room();
    HvSceneLight* one = Light(room, HvSceneLight::kPoint, HvColor{1, 1, 1, 1}, 1);
    HvSceneLight* two = Light(room, HvSceneLight::kPoint, HvColor{1, 1, 1, 1}, 2);
    // Starts out disabled, so that a toggle which flips each light can be told from one which
    // switches them all off.
    two->Disable();
    HvSceneLight* none = Light(room, HvSceneLight::kPoint, HvColor{1, 1, 1, 1}, 0);
    HvSceneLight* spread = Light(other, HvSceneLight::kPoint, HvColor{1, 1, 1, 1}, 1);
    room->AddLight(spread, false); // reaches this room through a portal; owned by the other

    // Flips the owned lights that have a switch group: group 1 goes from 1 to 0 and group 2 from 0
    // to 1. Group 0 means no switch, so that light stays on.
    room->ToggleLights();
    EXPECT_FALSE(room->lightsOn);
    EXPECT_TRUE(room->relightPending);
    EXPECT_EQ(one->enabled, 0);
    EXPECT_EQ(two->enabled, 1);
    EXPECT_EQ(none->enabled, 1);
    EXPECT_EQ(spread->enabled, 1) << "another room's light";
    room->ToggleLights();
    EXPECT_TRUE(room->lightsOn);
    EXPECT_EQ(one->enabled, 1);
    EXPECT_EQ(two->enabled, 0);
    EXPECT_EQ(spread->ownerRoom, other);

    // The spread light is in group 1 too, but ownership is checked here as well and it stays
    // enabled.
    room->ToggleSwitchGroup(1);
    EXPECT_EQ(one->enabled, 0);
    EXPECT_EQ(spread->enabled, 1);
}

TEST_F(Rooms, SwitchedOffLightsLeaveTheRelitRoom)
{
    HvRoom* room = Room();
    HvSceneLight* lamp = Light(room, HvSceneLight::kAmbient, HvColor{0.5f, 0.5f, 0.5f, 0}, 1);
    Light(room, HvSceneLight::kAmbient, HvColor{0.25f, 0, 0, 0}, 0);
    // Red is 0.5 from the lamp plus 0.25 from the unswitched light. Toggling changes only the
    // flags, so a new Relight must follow before the colours show it: red then falls to 0.25 and
    // green to 0.
    room->Relight(HvVertexColour{0, 0, 0, 1}, 1);
    EXPECT_FLOAT_EQ(Colour(*room->geometry, 0).r, 0.75f);
    room->ToggleLights();
    EXPECT_EQ(lamp->enabled, 0);
    room->Relight(HvVertexColour{0, 0, 0, 1}, 1);
    EXPECT_FLOAT_EQ(Colour(*room->geometry, 0).r, 0.25f);
    EXPECT_FLOAT_EQ(Colour(*room->geometry, 0).g, 0.0f);
    room->ToggleLights();
    room->Relight(HvVertexColour{0, 0, 0, 1}, 1);
    EXPECT_FLOAT_EQ(Colour(*room->geometry, 0).g, 0.5f);
}

TEST_F(Rooms, LightObjectUsesOnlyTheRoomsEnabledLights)
{
    HvRoom* room = Room();
    HvRoom* neighbour = Room();
    Join(room, neighbour);
    Light(neighbour, HvSceneLight::kSun, HvColor{0, 1, 0, 0});
    // Not dynamically lit, so Relight would pass it over; LightObject lights it all the same. It
    // does accept neighbours' sunlight, which makes the unchanged green meaningful.
    HvSceneNode* n = Object(room, false, true);
    Light(room, HvSceneLight::kAmbient, HvColor{0.5f, 0, 0, 0});
    Light(room, HvSceneLight::kAmbient, HvColor{0, 0, 0.5f, 0})->Disable();
    room->LightObject(*n, kGrey);
    EXPECT_FLOAT_EQ(ObjectColour(n).r, 0.75f);
    EXPECT_FLOAT_EQ(ObjectColour(n).g, 0.25f) << "no neighbour's sun";
    EXPECT_FLOAT_EQ(ObjectColour(n).b, 0.25f);

    HvScene empty; // a scene without lights: white
    HvRoom* bare = empty.CreateRoom();
    HvSceneNode* m = Object(bare, false, false);
    bare->LightObject(*m, kGrey);
    EXPECT_EQ(ObjectColour(m).r, 1.0f);
    // The fixture's scene owns this object and outlives the local scene, so the object leaves the
    // room before that room is destroyed.
    m->SetRoom(nullptr);
}

// Two placements of one shared model in rooms of different light: each
// keeps its own room's colours, put back into the shared geometry before it
// is drawn, while the geometry stays one.
TEST_F(Rooms, PlacementsOfOneSharedModelKeepTheirOwnRoomsColours)
{
    HvRoom* red = Room();
    HvRoom* blue = Room();
    Light(red, HvSceneLight::kAmbient, HvColor{0.5f, 0, 0, 0});
    Light(blue, HvSceneLight::kAmbient, HvColor{0, 0, 0.5f, 0});
    HvSceneNode* a = Object(red, false, false);
    HvSceneNode* b = Object(blue, false, false);
    auto* shared = static_cast<HvGeometryNode*>(a->node->children[0]);
    // Marks the geometry as used by several placements; with the mark, lighting a placement also
    // stores the colours for that placement.
    shared->sharedInstance = 1;
    b->node->children[0] = shared;
    const auto packed = [shared] { return shared->parts[0]->GetPackedColour(0); };

    red->LightObject(*a, kGrey);
    const uint32_t redLit = packed();
    blue->LightObject(*b, kGrey);
    const uint32_t blueLit = packed();
    // If the two colours were equal, the comparisons below could not tell one placement's colours
    // from the other's.
    ASSERT_NE(redLit, blueLit);
    EXPECT_FLOAT_EQ(ObjectColour(b).b, 0.75f);

    // Cleared by hand so that the next check sees whether showing the colours asks for a new
    // upload.
    shared->deviceDirty = 0;
    a->ShowOwnColours();
    EXPECT_EQ(packed(), redLit) << "the red room's placement shows its own light";
    EXPECT_EQ(shared->deviceDirty, 1) << "the device takes the colours again";
    b->ShowOwnColours();
    EXPECT_EQ(packed(), blueLit);
    shared->deviceDirty = 0;
    b->ShowOwnColours(); // its colours are in already: nothing to do
    EXPECT_EQ(shared->deviceDirty, 0);

    // Relit, a placement keeps its new colours.
    Light(red, HvSceneLight::kAmbient, HvColor{0, 0.5f, 0, 0});
    red->LightObject(*a, kGrey);
    const uint32_t relit = packed();
    EXPECT_NE(relit, redLit);
    // Showing b first overwrites the shared colours, so the call for a has to restore the new ones
    // from its own store.
    b->ShowOwnColours();
    a->ShowOwnColours();
    EXPECT_EQ(packed(), relit);

    // A model of its own is left to its placement.
    HvSceneNode* c = Object(red, false, false);
    red->LightObject(*c, kGrey);
    auto* own = static_cast<HvGeometryNode*>(c->node->children[0]);
    EXPECT_EQ(own->colourHolder, nullptr);
    // Puts back the geometry that Object made for b, second in the list after a's.
    b->node->children[0] = objectGeometry[1]; // the fixture gives each back once
}

TEST_F(Rooms, ObjectsOccludersAndVisits)
{
    HvRoom* room = Room();
    HvSceneNode* a = Object(room, false, false);
    HvSceneNode* b = Object(room, false, false);
    room->RemoveObject(a);
    ASSERT_EQ(room->objects.Count(), 1);
    EXPECT_EQ(*room->objects.Begin(), b);
    room->RemoveObject(a); // absent: nothing
    EXPECT_EQ(room->objects.Count(), 1);
    // RemoveObject was called directly and not through SetRoom, so the object's own pointer to the
    // room is cleared here to match.
    a->room = nullptr;

    room->AddOccluder(new StubOccluder(7));
    room->AddOccluder(new StubOccluder(9));
    ASSERT_NE(room->FindOccluderById(9), nullptr);
    EXPECT_EQ(room->FindOccluderById(9)->id, 9);
    EXPECT_EQ(room->FindOccluderById(8), nullptr);

    EXPECT_FALSE(room->WasVisited());
    // A room counts as visited when its stamp equals the scene's.
    room->visitStamp = scene.visitStamp;
    EXPECT_TRUE(room->WasVisited());

    auto* child = new HvNode;
    room->contentNode.AddChild(child);
    EXPECT_EQ(child->parent, &room->contentNode);
    // Detaching empties the list and clears the parent pointers but deletes nothing, so the test
    // still owns the child.
    room->DetachContent();
    EXPECT_EQ(room->contentNode.children.Count(), 0);
    EXPECT_EQ(child->parent, nullptr);
    delete child;
}

// The objects stand on the stack and outlive the room, so its destructor has to clear their
// pointers to it.
TEST(HvRoomLifetime, DestroyedRoomSendsItsObjectsAway)
{
    auto* room = new HvRoom;
    HvSceneNode a, b;
    a.SetRoom(room);
    b.SetRoom(room);
    delete room;
    EXPECT_EQ(a.GetRoom(), nullptr);
    EXPECT_EQ(b.GetRoom(), nullptr);
}

namespace {

// Counts its draws and the flag each was given.
class CountingNode : public HvNode {
public:
    void Render(HvCamera*, int32_t flags) override
    {
        ++draws;
        lastFlags = flags;
    }
    int draws = 0;
    // Starts at -1 so that a draw with flag 0 can be told from no draw at all.
    int32_t lastFlags = -1;
};

} // namespace

TEST_F(Rooms, DrawShowsTheDisplayNodesOfDisplayedOccludersOnly)
{
    HvRoom* room = Room();
    CountingNode shown, hidden;
    // Three occluders cover the condition: flag and node, node without flag, and flag without
    // node. The last must be skipped without a null display node being followed.
    auto* withNode = new StubOccluder(1);
    withNode->displayed = 1;
    withNode->displayNode = &shown;
    auto* flagClear = new StubOccluder(2);
    flagClear->displayNode = &hidden;
    auto* noNode = new StubOccluder(3);
    noNode->displayed = 1;
    room->AddOccluder(withNode);
    room->AddOccluder(flagClear);
    room->AddOccluder(noNode);

    HvCamera camera;
    room->Draw(camera);
    EXPECT_EQ(shown.draws, 1);
    EXPECT_EQ(shown.lastFlags, 0);
    EXPECT_EQ(hidden.draws, 0);
}
