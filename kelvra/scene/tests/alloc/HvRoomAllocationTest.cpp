// A room's light switch and relight run on the frame path: once warm (the
// neighbour list and the render lights' buffers grown) they allocate
// nothing. This program counts every operator new (scene/bench/AllocationCounter).
#include "scene/rooms/HvRoom.h"

#include <gtest/gtest.h>

#include "scene/bench/AllocationCounter.h"
#include "scene/lights/HvLight.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "../RoomTestSupport.h"

TEST(HvRoomAllocation, SwitchAndRelightAllocateNothingOnceWarm)
{
    HvScene scene;
    HvRoom* room = scene.CreateRoom();
    HvRoom* neighbours[3] = {scene.CreateRoom(), scene.CreateRoom(), scene.CreateRoom()};
    room->geometry = roomtest::MakeGeometry({{HvVector3(0, 0, 0), HvVector3(0, 0, 1)},
                                             {HvVector3(1, 0, 0), HvVector3(0, 0, 1)},
                                             {HvVector3(0, 1, 0), HvVector3(0, 0, 1)}});
    // Each portal is added to the first room alone, so its portal list is the one that leads to
    // all three neighbours.
    for (HvRoom* n : neighbours) {
        HvPortal* p = scene.CreatePortal();
        p->roomA = room;
        p->roomB = n;
        room->AddPortal(p);
    }
    const uint32_t types[] = {0, 3, 4, 5, 2};
    // The remainder spreads the five lights over the switch groups 0, 1, 2, 0, 1, so two groups
    // hold two lights and one holds a single light.
    for (uint32_t i = 0; i < 5; ++i) {
        HvSceneLight* l = scene.CreateLight();
        l->type = types[i];
        l->position = HvVector3(0.5f, 0.5f, 2);
        l->direction = HvVector3(0, 0, -1);
        // The rotation is worked out from the direction, so the direction has to be set first.
        l->RotationFromDirection();
        l->SetRange(10);
        l->switchGroup = i % 3;
        room->AddLight(l, true);
    }
    HvSceneLight* sun = scene.CreateLight(); // the last neighbour's sun
    sun->type = HvSceneLight::kSun;
    neighbours[2]->AddLight(sun, true);

    HvSceneNode* object = scene.CreateSceneNode();
    object->node = new HvNode;
    HvGeometryNode* objectGeometry = roomtest::MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    object->node->children.Append(objectGeometry);
    object->dynamicallyLit = 1;
    object->takesNeighbourSunlight = 1;
    object->SetRoom(room);
    HvLight lamp;
    lamp.lightType = 2;
    room->AddLightNode(&lamp);

    const HvVertexColour ambient{0.2f, 0.2f, 0.2f, 1};
    // The toggle between the two relights lets the buffers grow in both switch positions before
    // counting starts. LightObject is not called here by name, so its first direct call falls
    // inside the counted loop.
    room->Relight(ambient, 1); // warm-up
    room->ToggleLights();
    room->Relight(ambient, 1);
    const uint64_t before = BenchAllocationCount();
    for (int i = 0; i < 10; ++i) {
        room->ToggleLights();
        room->Relight(ambient, 1);
        room->LightObject(*object, ambient);
    }
    EXPECT_EQ(BenchAllocationCount() - before, 0u);

    // The geometry was made by hand, so the test deletes it and clears the room's pointer before
    // the scene goes.
    delete room->geometry;
    room->geometry = nullptr;
    // The child list is emptied before the geometry is deleted, so the node never holds a dangling
    // pointer.
    object->node->children.SetSize(0);
    delete objectGeometry;
}

// Two placements of one shared model, relit and drawn in turn: each keeps
// its own colours in arrays that, once grown, are reused.
TEST(HvRoomAllocation, PlacementsOfASharedModelRelightAndShowTheirColoursWithoutAllocating)
{
    HvScene scene;
    HvRoom* rooms[2] = {scene.CreateRoom(), scene.CreateRoom()};
    const HvColor colours[2] = {HvColor{0.5f, 0, 0, 0}, HvColor{0, 0, 0.5f, 0}};
    // One room gets half red and the other half blue, so the same two vertices need different
    // colours in each placement.
    for (int i = 0; i < 2; ++i) {
        HvSceneLight* l = scene.CreateLight();
        l->type = HvSceneLight::kAmbient;
        l->colour = colours[i];
        rooms[i]->AddLight(l, true);
    }
    HvGeometryNode* shared = roomtest::MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)},
                                                     {HvVector3(1, 0, 0), HvVector3(0, 0, 1)}});
    shared->sharedInstance = 1;
    HvSceneNode* placed[2];
    for (int i = 0; i < 2; ++i) {
        placed[i] = scene.CreateSceneNode();
        placed[i]->node = new HvNode;
        // Both nodes hold the same geometry pointer; nothing is copied here.
        placed[i]->node->children.Append(shared);
        placed[i]->SetRoom(rooms[i]);
    }
    const HvVertexColour ambient{0.2f, 0.2f, 0.2f, 1};
    for (int i = 0; i < 2; ++i) rooms[i]->LightObject(*placed[i], ambient); // warm-up
    const uint64_t before = BenchAllocationCount();
    for (int k = 0; k < 10; ++k)
        for (int i = 0; i < 2; ++i) {
            rooms[i]->LightObject(*placed[i], ambient);
            // Lighting one placement is followed by showing the other: i = 0 lights the first and
            // shows the second, i = 1 the reverse. The model therefore changes hands at every
            // step.
            placed[1 - i]->ShowOwnColours();
        }
    EXPECT_EQ(BenchAllocationCount() - before, 0u);

    // Two nodes point at one model, so both lists are emptied before its single delete.
    for (HvSceneNode* p : placed) p->node->children.SetSize(0);
    delete shared;
}
