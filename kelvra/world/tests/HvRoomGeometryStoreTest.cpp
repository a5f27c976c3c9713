/*
 * Checks the stored geometry of a room: floor triangles, second triangles, walls and cylinders,
 * each list written as a count and its records. A triangle is streamed as a group and an index
 * within it, so Read needs the room's polygon model to bind it to a polygon, and that model must
 * outlive any use of those pointers. A failed read leaves the store as it was.
 */
#include "world/HvRoomGeometryStore.h"

#include <gtest/gtest.h>

#include <sstream>

#include "WorldTestBytes.h"
#include "testing/MapWriter.h"
#include "world/HvPolygonModel.h"

using namespace worldtest;

namespace {

// Gives a model with triangles 0 and 1 in group 0 and a single triangle in group 1, the limits the
// index cases below work against.
mapwriter::Room TwoFloorsOneWall()
{
    mapwriter::Room r;
    r.name = std::to_string(0); // room number 0
    r.floors.push_back({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    r.floors.push_back({{4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    r.walls.push_back({{0, 0, 0}, {4, 0, 0}, {0, 0, 3}});
    return r;
}

// The caller takes ownership of the model.
HvPolygonModel* Geometry(const mapwriter::Room& r)
{
    std::string block = mapwriter::WriteSimulationBlock(r, 8);
    auto in = In(block);
    return ReadPolygonModel(in, r.name.c_str(), 8, 1);
}

} // namespace

TEST(HvRoomGeometryStoreTest, EmptyStoreIsFourZeros)
{
    HvRoomGeometryStore s;
    std::ostringstream out;
    s.Write(out);
    EXPECT_EQ(out.str(), std::string(16, '\0'));
    EXPECT_EQ(s.floorTriangles.Capacity(), 60);
}

TEST(HvRoomGeometryStoreTest, HandBuiltRecordBindsTrianglesAndClearsCylinderMarks)
{
    std::unique_ptr<HvPolygonModel> g(Geometry(TwoFloorsOneWall()));
    ASSERT_TRUE(g);
    mapwriter::GeometryStoreRec rec;
    mapwriter::FloorTriangleRec t;
    t.index = 1, t.group = 0, t.top = 0, t.bottom = 0;
    rec.floors.push_back(t);
    // The same record is reused, now naming the wall: triangle 0 of group 1.
    t.index = 0, t.group = 1;
    rec.seconds.push_back(t);
    rec.walls.emplace_back();
    rec.cylinders.push_back({{1, 2, 3}, 0.5f, 0.7f, 2.0f});
    const std::string bytes = mapwriter::WriteGeometryStore(rec);
    // Four counts of 4 bytes, two triangle records of 55, a wall of 98 and a cylinder of six
    // floats: 248 bytes.
    ASSERT_EQ(bytes.size(), 4 + 55 + 4 + 55 + 4 + 98 + 4 + 24u);

    HvRoomGeometryStore s;
    auto in = In(bytes);
    ASSERT_TRUE(s.Read(in, g.get()));
    ASSERT_EQ(s.floorTriangles.Count(), 1);
    EXPECT_EQ(s.floorTriangles[0].polygon, &g->groups[0]->polygons[1]);
    EXPECT_EQ(s.secondTriangles[0].polygon, &g->groups[1]->polygons[0]);
    ASSERT_EQ(s.cylinders.Count(), 1);
    EXPECT_FLOAT_EQ(s.cylinders[0].secondRadius, 0.7f);
    // The mark is not among the cylinder's six streamed floats, so reading has to set it to 0
    // itself.
    EXPECT_EQ(s.cylinders[0].queryMark, 0u);

    // Written again, the same bytes (the group index comes from the bound triangle).
    std::ostringstream out;
    s.Write(out);
    EXPECT_EQ(out.str(), bytes);
}

TEST(HvRoomGeometryStoreTest, BadIndicesAndCountsRefuseTheWholeStore)
{
    std::unique_ptr<HvPolygonModel> g(Geometry(TwoFloorsOneWall()));
    struct Case {
        const char* what;
        uint16_t index, group;
        uint32_t cylinders;
    } cases[] = {
        {"group past the geometry", 0, 2, 0},
        {"triangle past its group", 1, 1, 0},
        {"cylinder count beyond the bytes", 0, 0, 1000000},
    };
    for (const Case& k : cases) {
        std::string b;
        U32(b, 1);
        U16(b, k.index);
        // Filler between index and group that brings the record to its 55 bytes: 2 + 51 + 2.
        b += std::string(51, '\0');
        U16(b, k.group);
        U32(b, 0), U32(b, 0), U32(b, k.cylinders);
        HvRoomGeometryStore s;
        // Put in beforehand to show that a refused read neither clears nor adds to what the store
        // held.
        s.cylinders.Append(HvStaticCylinder{});
        auto in = In(b);
        EXPECT_FALSE(s.Read(in, g.get())) << k.what;
        EXPECT_EQ(s.floorTriangles.Count(), 0) << k.what;
        EXPECT_EQ(s.cylinders.Count(), 1) << k.what; // nothing half-read
    }
    std::string b;
    // At 55 bytes a record, the size for this count does not fit in 32 bits.
    U32(b, 0x40000000u); // a huge count: refused before allocating
    HvRoomGeometryStore s;
    auto in = In(b);
    EXPECT_FALSE(s.Read(in, g.get()));
}
