// Foliage of a render room's forest: the static cylinders it makes, its
// entries in the room's voxels and their cache record, through the scene
// interface's table-node operations on a forest of two trees, a bush and a
// stray plant.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "WorldRoomsFixture.h"
#include "foundation/HvLog.h"
#include "foundation/HvQuaternion.h"
#include "scene/HvSceneInterface.h"
#include "scene/nodes/HvTableNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "world/HvPartitionGroup.h"
#include "world/HvRoomGeometryStore.h"
#include "scene/geometry/HvGeometryNode.h"

using namespace worldrooms;

namespace {

struct Part {
    const char* name;
    uint32_t flags;
    HvVector3 min, max; // two triangles spanning the box's diagonal corners
};

// A model of named groups, each two triangles that reach both corners.
std::unique_ptr<HvPolygonModel> MakeModel(const std::vector<Part>& parts)
{
    auto m = std::make_unique<HvPolygonModel>();
    for (const Part& part : parts) {
        const uint16_t base = uint16_t(m->vertices.Count());
        const HvVector3 a = part.min, b = part.max;
        m->vertices.Append(a);
        m->vertices.Append(HvVector3(b.x, a.y, a.z));
        m->vertices.Append(b);
        m->vertices.Append(HvVector3(a.x, b.y, b.z));
        auto* g = new HvPolygonGroup();
        g->name = part.name;
        g->flags = part.flags;
        g->owner = m.get();
        for (int t = 0; t < 2; ++t) {
            HvModelPolygon p;
            p.vertexIndex[0] = base;
            p.vertexIndex[1] = uint16_t(base + 1 + t);
            p.vertexIndex[2] = uint16_t(base + 2 + t);
            p.groupIndex = uint16_t(m->groups.Count());
            g->polygons.Append(p);
        }
        m->groups.Append(g);
    }
    m->BindAll();
    return m;
}

HvFoliageObject Place(const HvGeometryNode* model, HvVector3 at, float scale)
{
    HvFoliageObject o;
    o.placement.SetIdentity();
    o.placement.m[0] = o.placement.m[4] = o.placement.m[8] = scale;
    o.placement.m[9] = at.x, o.placement.m[10] = at.y, o.placement.m[11] = at.z;
    o.rotation.SetIdentity();
    o.model = model;
    o.position = at;
    o.scale = scale;
    return o;
}

// The forest of render room 0, a table node standing in the first room of a
// render scene made current here: section 0 holds two trees (a trunk with a
// crown), section 1 a bush that is all crown and a tree outside the room.
class ForestScene : public HvSceneInterface {
public:
    ForestScene()
    {
        models.push_back(MakeModel({{"trunk", 0, {-0.2f, -0.2f, 0}, {0.2f, 0.2f, 2}},
                                    {"staticfoliage", 0, {-1, -1, 1.5f}, {1, 1, 3}},
                                    {"cards", 0x2, {-5, -5, 0}, {5, 5, 9}}}));
        models.push_back(MakeModel({{"staticfoliage", 0, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}}}));
        HvScene::SetCurrent(&scene_);
        room_ = scene_.CreateRoom();
        holder_ = scene_.CreateSceneNode();
        Plant({{Place(Model(1), {2, 2, 0}, 1), Place(Model(1), {6, 5, 0}, 2)},
               {Place(Model(2), {5, 1, 0}, 1), Place(Model(1), {90, 90, 0}, 1)}});
        holder_->SetRoom(room_);
        Publish(this);
    }
    ~ForestScene() override
    {
        Publish(nullptr);
        HvScene::SetCurrent(nullptr);
    }

    // A new forest of these sections in place of the old one.
    void Plant(const std::vector<std::vector<HvFoliageObject>>& sections)
    {
        auto* table = new HvTableNode;
        for (const auto& section : sections) {
            const int32_t g = table->AddGroup();
            for (const HvFoliageObject& o : section) table->AddRecord(uint16_t(g), new HvFoliageObject(o));
        }
        delete holder_->GetNode();
        holder_->SetNode(table);
        table_ = table;
    }
    HvFoliageObject* Object(uint16_t section, uint16_t index) const { return table_->Record(section, index); }

    // The render model that carries collision model n (1 up), made once.
    const HvGeometryNode* Model(size_t n)
    {
        while (nodes_.size() < models.size()) {
            nodes_.push_back(std::make_unique<Carrier>());
            nodes_.back()->userObject = models[nodes_.size() - 1].get();
        }
        return n >= 1 && n <= nodes_.size() ? nodes_[n - 1].get() : nullptr;
    }

    std::vector<std::unique_ptr<HvPolygonModel>> models;

private:
    // Lends its collision model: models owns it.
    struct Carrier : HvGeometryNode {
        ~Carrier() override { userObject = nullptr; }
    };
    std::vector<std::unique_ptr<Carrier>> nodes_;
    HvScene scene_;
    HvRoom* room_ = nullptr;
    HvSceneNode* holder_ = nullptr;
    HvTableNode* table_ = nullptr;
};

std::string g_logged;
void Capture(const char* text) { g_logged += text; }

mapwriter::Room Clearing()
{
    mapwriter::Room r;
    r.name = "0";
    Floor(r.floors, 0, 0, 8, 8, 0);
    WallX(r.walls, 0, 0, 8, 0, 4); // gives the room its height
    return r;
}

bool Holds(const HvVoxel* v, const HvFoliageObject* o)
{
    for (const HvFoliageObject* f : v->foliage)
        if (f == o) return true;
    return false;
}

} // namespace

TEST(HvFoliageTest, TreesBecomeFoliageCylindersAndAnAllCrownBushMakesNone)
{
    ForestScene forest;
    World w;
    HvSimRoom* room = w.Load(Clearing());
    ASSERT_NE(room, nullptr);
    // Tree A, tree B and the stray tree; the bush has no solid group.
    ASSERT_EQ(room->store.cylinders.Count(), 3);
    struct Want {
        HvVector3 base;
        float radius, outer, height;
    };
    // The trunk box grown by 0.001 (the cards, flag 0x2, take no part), the
    // crown's likewise, both scaled; the rotation is not used.
    const Want want[3] = {{{2, 2, -0.001f}, 0.201f, 1.001f, 2.002f},
                          {{6, 5, -0.002f}, 0.402f, 2.002f, 4.004f},
                          {{90, 90, -0.001f}, 0.201f, 1.001f, 2.002f}};
    for (int k = 0; k < 3; ++k) {
        const HvStaticCylinder& c = room->store.cylinders[k];
        EXPECT_NEAR(c.position.x, want[k].base.x, 1e-5) << k;
        EXPECT_NEAR(c.position.y, want[k].base.y, 1e-5) << k;
        EXPECT_NEAR(c.position.z, want[k].base.z, 1e-5) << k;
        EXPECT_NEAR(c.radius, want[k].radius, 1e-5) << k;
        EXPECT_NEAR(c.secondRadius, want[k].outer, 1e-5) << k;
        EXPECT_NEAR(c.height, want[k].height, 1e-5) << k;
    }
    HvSimLevel* level = room->GetLevel(0);
    ASSERT_NE(level, nullptr);
    // Both trunks in the room are wide and tall enough for cover; the stray
    // tree stands over no floor of the level.
    EXPECT_EQ(level->coverPoints.Count(), 2);
    // Under the crown of tree A but clear of its trunk: in foliage, not blocked.
    bool inFoliage = false;
    EXPECT_FALSE(level->RectangleOverlaps({2.7f, 2, 0}, HvQuaternion(), {-0.1f, -0.1f}, {0.1f, 0.1f}, 1.8f,
                                          inFoliage, false, true));
    EXPECT_TRUE(inFoliage);
    EXPECT_TRUE(level->RectangleOverlaps({2.25f, 2, 0}, HvQuaternion(), {-0.1f, -0.1f}, {0.1f, 0.1f}, 1.8f,
                                         inFoliage, false, true));
}

TEST(HvFoliageTest, ForestObjectsAreEnteredIntoTheVoxelsTheirPlacedBoundsTouch)
{
    ForestScene forest;
    HvLog::CreateGlobal();
    HvLog::Get()->SetCallback(Capture);
    g_logged.clear();
    World w;
    HvSimRoom* room = w.Load(Clearing());
    HvLog::DestroyGlobal();
    ASSERT_NE(room, nullptr);
    const HvPartitionGroup* p = room->partition;
    ASSERT_TRUE(p && p->IsBuilt());
    const HvFoliageObject* treeA = forest.Object(0, 0);
    const HvFoliageObject* treeB = forest.Object(0, 1);
    const HvFoliageObject* bush = forest.Object(1, 0);
    const HvFoliageObject* stray = forest.Object(1, 1);
    // The placed bounds cover the cards too (every model vertex): tree A
    // reaches 5 units around (2, 2), so every voxel near x = 7 and y = 7 has it.
    EXPECT_TRUE(Holds(p->GetVoxelAt({2, 2, 1}), treeA));
    EXPECT_TRUE(Holds(p->GetVoxelAt({6.9f, 6.9f, 1}), treeA));
    EXPECT_TRUE(Holds(p->GetVoxelAt({5, 1, 0.5f}), bush));
    EXPECT_FALSE(Holds(p->GetVoxelAt({0.2f, 7.8f, 0.2f}), bush));
    EXPECT_TRUE(Holds(p->GetVoxelAt({6, 5, 1}), treeB));
    // The voxel's top is raised to the placed box's upper height.
    EXPECT_GE(p->GetVoxelAt({5, 1, 0.5f})->top, 18.0f); // tree B's cards, scale 2
    int strayHolders = 0;
    for (HvVoxelIterator it = p->IterateAll(); it.Current(); it.Step()) strayHolders += Holds(it.Current(), stray);
    EXPECT_EQ(strayHolders, 0);
    EXPECT_EQ(g_logged,
              "HvPartitionGroup::AddForestObjectToVoxels -- object section index 1 object index 1 is outside of the "
              "room boundary\n");
}

TEST(HvFoliageTest, ForestObjectsOnlyInSkippedPartsAreNotEntered)
{
    ForestScene forest;
    forest.models.push_back(MakeModel({{"ghost", 0x8, {-1, -1, 0}, {1, 1, 2}}}));
    forest.Object(1, 0)->model = forest.Model(3);
    World w;
    HvSimRoom* room = w.Load(Clearing());
    ASSERT_NE(room, nullptr);
    const HvFoliageObject* ghost = forest.Object(1, 0);
    for (HvVoxelIterator it = room->partition->IterateAll(); it.Current(); it.Step())
        EXPECT_FALSE(Holds(it.Current(), ghost));
}

TEST(HvFoliageTest, CacheRecordKeepsFoliageAsSectionIndexPairs)
{
    ForestScene forest;
    World w;
    HvSimRoom* room = w.Load(Clearing());
    ASSERT_NE(room, nullptr);
    std::ostringstream out;
    ASSERT_TRUE(room->WriteCachePartition(out));
    const std::string record = out.str();

    HvSimRoom copy;
    copy.model = room->model;
    copy.renderRoom = room->renderRoom;
    copy.UseIndoorPartition();
    {
        std::istringstream in(record);
        ASSERT_TRUE(copy.ReadCachePartition(in));
    }
    const HvPartitionGroup& a = *room->partition;
    const HvPartitionGroup& b = *copy.partition;
    ASSERT_EQ(b.VoxelCount(), a.VoxelCount());
    int entries = 0;
    for (int32_t i = 0; i < a.CountX(); ++i)
        for (int32_t j = 0; j < a.CountY(); ++j)
            for (int32_t k = 0; k < a.CountZ(); ++k) {
                const HvVoxel* va = a.VoxelAt(i, j, k);
                const HvVoxel* vb = b.VoxelAt(i, j, k);
                ASSERT_EQ(vb->foliage.Count(), va->foliage.Count());
                for (int32_t f = 0; f < va->foliage.Count(); ++f) EXPECT_EQ(vb->foliage[f], va->foliage[f]);
                EXPECT_EQ(vb->top, va->top);
                entries += va->foliage.Count();
            }
    EXPECT_GT(entries, 0);

    // A record naming an object the forest no longer has, or read with no
    // forest at all, is refused and the copy keeps its cells.
    forest.Plant({{Place(forest.Model(1), {2, 2, 0}, 1), Place(forest.Model(1), {6, 5, 0}, 2)}, {}});
    {
        std::istringstream in(record);
        EXPECT_FALSE(copy.ReadCachePartition(in));
        EXPECT_EQ(copy.partition->VoxelCount(), a.VoxelCount());
        EXPECT_EQ(copy.partition->VoxelAt(0, 0, 0)->foliage.Count(), a.VoxelAt(0, 0, 0)->foliage.Count());
    }
    HvSceneInterface::Publish(nullptr);
    {
        std::istringstream in(record);
        EXPECT_FALSE(copy.ReadCachePartition(in));
    }
}
