// Two rooms joined by a doorway, with the door entered in both partitions, for
// the simulated-object tests: room 0 is 0..4 × 0..4 with a wall at x = 0 and
// one at y = 4, room 1 is 4..8 × 0..4 with a wall at x = 8; the door stands
// at x = 4 over y 1.5..2.5, z 0..2.
#pragma once

#include "WorldRoomsFixture.h"
#include "world/HvPartitionGroup.h"
#include "world/HvSimPortal.h"

namespace simrooms {

using namespace worldrooms;

inline void WallY(std::vector<mapwriter::Triangle>& out, float y, float x0, float x1, float z0, float z1)
{
    out.push_back(T({x0, y, z0}, {x1, y, z1}, {x1, y, z0}));
    out.push_back(T({x0, y, z0}, {x0, y, z1}, {x1, y, z1}));
}

struct DoorRooms : World {
    DoorRooms()
    {
        mapwriter::Room a;
        a.name = "0";
        Floor(a.floors, 0, 0, 4, 4, 0);
        WallX(a.walls, 0, 0, 4, 0, 3);
        WallY(a.walls, 4, 0, 4, 0, 3);
        mapwriter::Room b;
        b.name = "1";
        Floor(b.floors, 4, 0, 8, 4, 0);
        WallX(b.walls, 8, 0, 4, 0, 3);
        roomA = Load(a);
        roomB = Load(b);
        door = new HvSimPortal();
        door->SetName("door1");
        door->roomA = roomA;
        door->roomB = roomB;
        door->referencePoint = {4, 2, 1};
        door->corners[0] = {4, 1.5f, 0}, door->corners[1] = {4, 2.5f, 0};
        door->corners[2] = {4, 2.5f, 2}, door->corners[3] = {4, 1.5f, 2};
        door->plane.FromPoints(door->corners[0], door->corners[1], door->corners[2]);
        scene.AddPortal(door);
        for (HvSimRoom* r : {roomA, roomB})
            r->partition->AddPortal(door, uint16_t(r->portals.Count() - 1), r);
    }
    HvSimRoom* roomA = nullptr;
    HvSimRoom* roomB = nullptr;
    HvSimPortal* door = nullptr;
};

// Whether the object is linked into any voxel of the room.
inline bool LinkedIn(const HvSimRoom& room, const HvSimController& object)
{
    for (HvVoxelIterator it = room.partition->IterateAll(); HvVoxel* v = it.Current(); it.Step())
        for (HvVoxelControllerLink* l = v->links.First(); l; l = v->links.Next(l))
            if (l->controller == &object) return true;
    return false;
}

inline int ChainedLinks(const HvSimRoom& room)
{
    int n = 0;
    for (HvVoxelIterator it = room.partition->IterateAll(); HvVoxel* v = it.Current(); it.Step())
        n += v->links.Count();
    return n;
}

} // namespace simrooms
