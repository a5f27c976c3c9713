// Rooms written by the map writer and loaded the way the scene build loads
// them: geometry, box, map record, contents, partition, centre.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/MapWriter.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace worldrooms {

inline mapwriter::Triangle T(mapwriter::Vec3 a, mapwriter::Vec3 b, mapwriter::Vec3 c) { return {a, b, c}; }

// A horizontal rectangle at height z, facing up.
inline void Floor(std::vector<mapwriter::Triangle>& out, float x0, float y0, float x1, float y1, float z)
{
    out.push_back(T({x0, y0, z}, {x1, y0, z}, {x1, y1, z}));
    out.push_back(T({x0, y0, z}, {x1, y1, z}, {x0, y1, z}));
}

// A ramp over x0..x1 rising from z0 to z1.
inline void Ramp(std::vector<mapwriter::Triangle>& out, float x0, float y0, float x1, float y1, float z0, float z1)
{
    out.push_back(T({x0, y0, z0}, {x1, y0, z1}, {x1, y1, z1}));
    out.push_back(T({x0, y0, z0}, {x1, y1, z1}, {x0, y1, z0}));
}

// An upright rectangle at x, y0..y1, z0..z1, facing +x.
inline void WallX(std::vector<mapwriter::Triangle>& out, float x, float y0, float y1, float z0, float z1)
{
    out.push_back(T({x, y0, z0}, {x, y1, z0}, {x, y1, z1}));
    out.push_back(T({x, y0, z0}, {x, y1, z1}, {x, y0, z1}));
}

class World {
public:
    World()
    {
        HvSimRoom::NextId() = 0;
        HvSimLevel::NextId() = 0;
        HvSimScene::SetGlobal(&scene);
    }
    ~World() { HvSimScene::SetGlobal(nullptr); }

    HvSimRoom* Load(const mapwriter::Room& r, bool outdoor = false)
    {
        std::istringstream sim(mapwriter::WriteSimulationBlock(r, 8));
        models.emplace_back(ReadPolygonModel(sim, r.name.c_str(), 8, 0));
        HvSimRoom* room = scene.AddRoom(models.back().get(), 0);
        if (!room) return nullptr;
        outdoor ? room->UseOutdoorPartition() : room->UseIndoorPartition();
        room->ComputeBox();
        std::istringstream body(mapwriter::WriteRoomBody(r));
        if (!room->ReadMap(body, 3)) return nullptr;
        room->BuildContents();
        room->BuildPartition();
        room->ComputeCentre();
        return room;
    }

    HvSimScene scene;
    std::vector<std::unique_ptr<HvPolygonModel>> models;
};

} // namespace worldrooms
