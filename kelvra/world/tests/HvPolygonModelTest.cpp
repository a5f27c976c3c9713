/*
 * Checks reading, cloning and renumbering of a room's polygon model. The block stores polygons as
 * 16-bit indices, which reading turns into pointers to the model's own vertices and planes, so
 * each index must be checked first and a clone must be bound anew to its own arrays. A bad block
 * yields null and not a partly filled model.
 */
#include "world/HvPolygonModel.h"

#include <gtest/gtest.h>

#include <memory>

#include "WorldTestBytes.h"
#include "testing/MapWriter.h"

using namespace worldtest;

namespace {

// One own group of one triangle: 3 vertices, 1 plane.
std::string OwnBlock(uint32_t version, uint16_t vertexIndex2, uint16_t polygonIndex)
{
    // The two index parameters let a caller spoil one reference and leave the rest valid: with 3
    // vertices and 1 plane, the highest valid values are 2 and 0.
    std::string b;
    U32(b, 3);
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) F32(b, f);
    U32(b, 1), F32(b, 0), F32(b, 0), F32(b, 1), F32(b, 0);
    U32(b, 1), U32(b, 0), U32(b, 0xDEAD);
    Str(b, "floor"), U32(b, 8);
    // Version 8 has one more 32-bit word here; reading it for version 7 would shift everything
    // after it.
    if (version >= 8) U32(b, 0);
    // One polygon: three vertex indices, then its plane index.
    U32(b, 1), U16(b, 0), U16(b, 1), U16(b, vertexIndex2), U16(b, polygonIndex);
    return b;
}

} // namespace

TEST(HvPolygonModelTest, HandBuiltBlockOfBothVersions)
{
    for (uint32_t version : {7u, 8u}) {
        const std::string b = OwnBlock(version, 2, 0);
        auto in = In(b);
        // The caller owns the returned model.
        std::unique_ptr<HvPolygonModel> m(ReadPolygonModel(in, "room", version, 42));
        ASSERT_TRUE(m) << version;
        EXPECT_EQ(in.peek(), EOF) << "every byte read";
        EXPECT_EQ(m->modelValue, 42u);
        ASSERT_EQ(m->groups.Count(), 1);
        const HvPolygonGroup& g = *m->groups[0];
        EXPECT_STREQ(g.name.GetBuffer(), "floor");
        EXPECT_EQ(g.flags, 8u);
        EXPECT_EQ(g.partIndex, -1);
        ASSERT_EQ(g.polygons.Count(), 1);
        const HvModelPolygon& p = g.polygons[0];
        EXPECT_EQ(p.vertex[2], &m->vertices[2]);
        EXPECT_EQ(p.plane, &m->planes[0]);
        EXPECT_EQ(p.groupIndex, 0);
        EXPECT_EQ(p.owner, m.get());
        EXPECT_EQ(g.IndexOfPolygon(&p), 0);
        HvModelPolygon stranger;
        // A polygon from outside the group also gives 0, the same answer as the first polygon, so
        // a result of 0 does not prove membership.
        EXPECT_EQ(g.IndexOfPolygon(&stranger), 0);
    }
}

TEST(HvPolygonModelTest, BadIndicesAndCountsGiveNoModel)
{
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"vertex index past the vertices", OwnBlock(8, 3, 0)},
        {"plane index past the planes", OwnBlock(8, 2, 1)},
        {"cut short", OwnBlock(8, 2, 0).substr(0, 60)},
        {"vertex count beyond the block", [] {
             std::string b;
             U32(b, 60000);
             return b;
         }()},
        {"count above 65535", [] {
             std::string b;
             U32(b, 70000);
             // Supplies all 840000 bytes the vertices would need, so the vertex data itself is not
             // what runs short.
             b += std::string(70000 * 12, '\0');
             return b;
         }()},
    };
    for (const Case& k : cases) {
        auto in = In(k.bytes);
        EXPECT_EQ(ReadPolygonModel(in, "x", 8, 0), nullptr) << k.what;
    }
}

TEST(HvPolygonModelTest, CopyRefersToItsOwnArraysAndOutlivesTheSource)
{
    mapwriter::Room r;
    r.floors.push_back({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    // Floors become the first group and walls the second.
    r.walls.push_back({{0, 0, 0}, {4, 0, 0}, {0, 0, 3}});
    const std::string b = mapwriter::WriteSimulationBlock(r, 8);
    auto in = In(b);
    auto* source = ReadPolygonModel(in, "0", 8, 1);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->groups.Count(), 2);
    EXPECT_EQ(source->groups[1]->polygons[0].vertex[2]->z, 3.0f);
    std::unique_ptr<HvPolygonModel> copy(source->Clone(5));
    // Deleted before the checks, so the copy is read when nothing of the source is left to lean
    // on.
    delete source;
    EXPECT_EQ(copy->modelValue, 5u);
    const HvModelPolygon& p = copy->groups[1]->polygons[0];
    // The wall's vertices follow the floor's three, so they start at index 3, and its plane is the
    // second.
    EXPECT_EQ(p.vertex[0], &copy->vertices[3]);
    EXPECT_EQ(p.plane, &copy->planes[1]);
    EXPECT_EQ(p.owner, copy.get());
    EXPECT_EQ(p.vertex[2]->z, 3.0f);
}

TEST(HvPolygonModelTest, RenumberLowersOnlyLaterParts)
{
    HvPolygonModel m;
    for (int32_t part : {-1, 0, 2, 3}) {
        auto* g = new HvPolygonGroup;
        g->partIndex = part;
        m.groups.Append(g);
    }
    // Parts above 1 move down by one, 2 to 1 and 3 to 2, closing the gap of a part taken out. Part
    // 0 and the -1 of a group without a part stay as they are.
    m.RenumberGroupsAfter(1);
    EXPECT_EQ(m.groups[0]->partIndex, -1);
    EXPECT_EQ(m.groups[1]->partIndex, 0);
    EXPECT_EQ(m.groups[2]->partIndex, 1);
    EXPECT_EQ(m.groups[3]->partIndex, 2);
}
