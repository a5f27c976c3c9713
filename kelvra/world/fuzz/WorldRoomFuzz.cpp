// Fuzz target for the room readers: the first byte picks the record (and,
// with its top bit, the room record's version or the partition's kind), the
// rest is its stream. Readers must refuse bad bytes cleanly.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "scene/HvSceneInterface.h"
#include "scene/nodes/HvTableNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "world/HvLevelGrid.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvRoomGeometryStore.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// One group of two triangles, so that partition and store records can name
// (and miss) triangles.
HvPolygonModel& Model()
{
    static HvPolygonModel* model = [] {
        auto* m = new HvPolygonModel();
        m->name = "0";
        m->vertices.SetSize(4);
        m->vertices[0] = {0, 0, 0}, m->vertices[1] = {4, 0, 0}, m->vertices[2] = {4, 4, 0}, m->vertices[3] = {0, 4, 0};
        m->planes.SetSize(1);
        m->planes[0] = HvPlane{0, 0, 1, 0};
        auto* g = new HvPolygonGroup();
        g->owner = m;
        g->polygons.SetSize(2);
        const uint16_t idx[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t) {
            HvModelPolygon& p = g->polygons[t];
            for (int k = 0; k < 3; ++k) p.vertex[k] = &m->vertices[idx[t][k]], p.vertexIndex[k] = idx[t][k];
            p.plane = &m->planes[0];
            p.groupIndex = 0;
            p.polygonIndex = uint16_t(t);
            p.owner = m;
        }
        m->groups.Append(g);
        return m;
    }();
    return *model;
}

// A forest of one section with two objects, standing in render room 0 of a
// scene of its own, so that partition records can name (and miss) foliage
// pairs.
class ForestScene : public HvSceneInterface {
public:
    ForestScene()
    {
        HvScene::SetCurrent(&scene_);
        auto* table = new HvTableNode;
        table->AddGroup();
        table->AddRecord(0, new HvTableRecord);
        table->AddRecord(0, new HvTableRecord);
        HvSceneNode* holder = scene_.CreateSceneNode();
        holder->SetNode(table);
        holder->SetRoom(scene_.CreateRoom());
    }
    ~ForestScene() override { HvScene::SetCurrent(nullptr); }

private:
    HvScene scene_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), std::ios::binary);
    HvSimScene scene;
    HvSimScene::SetGlobal(&scene);
    HvSimRoom* room = scene.AddRoom(&Model(), 0);
    const bool high = data[0] >= 128;
    switch (data[0] % 5) {
    case 0:
        room->ReadMap(in, high ? 2 : 3);
        break;
    case 1: {
        HvLevelGrid grid;
        grid.SetStore(&room->store);
        if (grid.Read(in)) {
            float h;
            const HvFloorTriangle* t = nullptr;
            grid.FloorBelow({1, 1, 1}, h, t, 1);
        }
        break;
    }
    case 2: {
        ForestScene forest;
        HvSceneInterface::Publish(&forest);
        high ? room->UseOutdoorPartition() : room->UseIndoorPartition();
        room->ReadCachePartition(in);
        HvSceneInterface::Publish(nullptr);
        break;
    }
    case 3:
        if (room->ReadCache(in)) {
            room->FindFloorLevel({1, 1, 1});
            room->ReadCacheLines(in);
        }
        break;
    default: {
        HvSimLevel level;
        level.ReadMap(in);
        break;
    }
    }
    HvSimScene::SetGlobal(nullptr);
    room->model = nullptr;
    return 0;
}
