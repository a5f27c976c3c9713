/*
 * Checks how a surface code becomes a surface record, and how polygon groups pick that record up
 * through a scene node's parts. A record's index is its code plus one, so code -1 lands on record
 * 0; when a node is given, -1 first asks the part's material for a code. The earlier tests call
 * the table directly, while the last two go through HvBuildPolygonModel with the table's hooks
 * installed. The table is a single shared instance, so scope objects create and destroy it, and
 * their order of destruction matters for the state sets lent to the parts.
 */
#include "display/SurfaceTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "testing/MapWriter.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimMAPLoader.h"

namespace {

// Ties the shared table to a scope. The destructor also runs when an ASSERT leaves the test early,
// so lookedUp marks set by one test don't reach the next.
struct TableHeld {
    TableHeld() { SurfaceTable::GetInstance(); }
    ~TableHeld() { SurfaceTable::DestroyInstance(); }
};

TEST(SurfaceTable, CodesMapToTheirSurfaceRecords)
{
    TableHeld held;
    SurfaceTable* t = SurfaceTable::Existing();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(SurfaceTable::GetInstance(), t) << "one table";
    const struct {
        int32_t code;
        int32_t index;
        const char* footstep;
        const char* casing;
        float factorA, factorB;
        uint8_t flagA, flagB;
        uint32_t collisionFlags;
    } cases[] = {
        {-1, 0, "f_rgrass.wav", "", 0.75f, 0.95f, 0, 0, 0},
        {0, 1, "f_mcarpet.wav", "", 0.8f, 0.1f, 0, 0, 0},
        {1, 2, "f_mconcrete.wav", "w_cshells.wav", 0.6f, 0.99f, 1, 0, 0},
        {3, 4, "f_mlmetal.wav", "w_hmshells.wav", 0.4f, 0.95f, 1, 0, 0},
        {8, 9, "f_mpuddle.wav", "", 0.85f, 0.25f, 0, 0, 16},
        {15, 16, "f_mlmetal.wav", "", 0.4f, 0.0f, 0, 0, 0},
        {16, 17, "", "", 0.9f, 0.25f, 0, 1, 0},
        {22, 23, "f_mlmetal.wav", "", 0.9f, 0.1f, 0, 0, 8},
        {25, 26, "f_mlmetal.wav", "w_wshells.wav", 0.65f, 0.95f, 0, 0, 0},
    };
    // The valid codes run from -1 to 25, so -2 and 26 are the nearest misses on either side.
    for (int32_t code : {26, -2, 1000, INT32_MIN}) EXPECT_EQ(t->FindRecord(code), nullptr) << code;
    for (const auto& c : cases) {
        SurfaceRecord* r = t->FindRecord(c.code);
        ASSERT_NE(r, nullptr) << c.code;
        EXPECT_EQ(r->index, uint32_t(c.index)) << c.code;
        EXPECT_EQ(r, t->GetRecord(c.index)) << c.code;
        // A null CStr() is read as the empty string, because std::string can't be built from a
        // null pointer.
        EXPECT_EQ(std::string(r->footstepSound.CStr() ? r->footstepSound.CStr() : ""), c.footstep) << c.code;
        EXPECT_EQ(std::string(r->casingSound.CStr() ? r->casingSound.CStr() : ""), c.casing) << c.code;
        EXPECT_EQ(r->secondSound.Length(), 0) << c.code;
        EXPECT_EQ(r->thirdSound.Length(), 0) << c.code;
        EXPECT_FLOAT_EQ(r->factorA, c.factorA) << c.code;
        EXPECT_FLOAT_EQ(r->factorB, c.factorB) << c.code;
        EXPECT_EQ(r->flagA, c.flagA) << c.code;
        EXPECT_EQ(r->flagB, c.flagB) << c.code;
        EXPECT_EQ(r->collisionFlags, c.collisionFlags) << c.code;
        EXPECT_EQ(r->AsMaterial()[0], uint8_t(c.index)) << "a material's first byte is its surface index";
    }
    // Index 26, reached through code 25 above, is the last record, so 27 is one past the end.
    EXPECT_EQ(t->GetRecord(27), nullptr);
    EXPECT_EQ(t->GetRecord(-1), nullptr);
}

TEST(SurfaceTable, LookupsMarkTheirRecordAndClearTheOutputsOnAMiss)
{
    TableHeld held;
    SurfaceTable* t = SurfaceTable::Existing();
    // GetRecord leaves the mark alone, while a lookup by code sets it. Code 2 is index 3, so its
    // neighbour at index 4 has to stay unmarked.
    EXPECT_EQ(t->GetRecord(3)->lookedUp, 0);
    t->FindRecord(2);
    t->FindRecord(2);
    EXPECT_EQ(t->GetRecord(3)->lookedUp, 1) << "twice looked up stays 1";
    EXPECT_EQ(t->GetRecord(4)->lookedUp, 0);

    const SurfaceRecord* record = t->GetRecord(0);
    uint32_t flags = 77;
    // A code other than -1 needs no node, so null will do here. Record 0 and 77 differ from the
    // expected results, which shows that a hit writes both outputs.
    EXPECT_TRUE(SurfaceTable::LookUpPartSurface(nullptr, 9, 0, &record, &flags));
    EXPECT_EQ(record, t->GetRecord(10));
    EXPECT_EQ(flags, 23u);
    EXPECT_FALSE(SurfaceTable::LookUpPartSurface(nullptr, 26, 0, &record, &flags));
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(flags, 0u);

    // The group-hook form: the record as the group's material, its flags as
    // the mask word.
    const uint8_t* material = nullptr;
    uint32_t mask = 0;
    // The code is given, so the node id 1234 and part 3 don't have to name anything: 22 leads
    // straight to index 23.
    EXPECT_TRUE(SurfaceTable::GroupHook(1234, 22, 3, &material, &mask));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material[0], 23);
    EXPECT_EQ(mask, 8u);
    EXPECT_FALSE(SurfaceTable::GroupHook(1234, 40, 3, &material, &mask));
    EXPECT_EQ(material, nullptr);
    EXPECT_EQ(mask, 0u);
}

TEST(SurfaceTable, WithoutATableNothingIsFound)
{
    SurfaceTable::DestroyInstance();
    ASSERT_EQ(SurfaceTable::Existing(), nullptr);
    SurfaceTable::DestroyInstance(); // nothing to destroy
    // Starts as a non-null pointer, its own address, so the null check below proves that the hook
    // clears the output even when there is no table.
    const uint8_t* material = reinterpret_cast<const uint8_t*>(&material);
    uint32_t mask = 5;
    EXPECT_FALSE(SurfaceTable::GroupHook(0, 0, 0, &material, &mask));
    EXPECT_EQ(material, nullptr);
    EXPECT_EQ(mask, 0u);
}

} // namespace

// Code -1 asks the part for its material's code.
TEST(SurfaceTable, NoCodeAsksThePartsMaterial)
{
    TableHeld held;
    SurfaceTable* t = SurfaceTable::Existing();
    HvGeometryNode node;
    auto* coded = new HvMeshPart;
    auto* plain = new HvMeshPart;
    auto* bare = new HvMeshPart; // no state set at all
    // Declared after node and so destroyed before it. The parts must have their own sets back by
    // then, or they would still point at these when node goes.
    HvRenderStateSet codedSet, plainSet;
    auto* metal = new HvMaterialState;
    metal->material.surfaceCode = 3;
    codedSet.AddState(metal);
    plainSet.AddState(new HvMaterialState); // a material without a code
    // The parts' own sets (with a binding installed) are put back at the end.
    HvRenderStateSet* own[3] = {coded->stateSet, plain->stateSet, bare->stateSet};
    coded->stateSet = &codedSet;
    plain->stateSet = &plainSet;
    bare->stateSet = nullptr;
    node.parts.Append(coded);
    node.parts.Append(plain);
    node.parts.Append(bare);
    const struct {
        const char* name;
        int32_t code, part, index;
    } cases[] = {
        {"MetalPart", -1, 0, 4},        // code 3: metal
        {"PartWithoutACode", -1, 1, 0}, // -1 stands
        {"PartWithoutStates", -1, 2, 0},
        {"PartPastTheEnd", -1, 3, 0},
        {"NegativePart", -1, -1, 0},
        {"CodeGivenWins", 5, 0, 6},     // only -1 asks the part
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SurfaceRecord* record = nullptr;
        uint32_t flags = 9;
        // Even a part index out of range succeeds: the code simply stays -1, which has a record of
        // its own at index 0.
        ASSERT_TRUE(SurfaceTable::LookUpPartSurface(&node, c.code, c.part, &record, &flags));
        EXPECT_EQ(record, t->GetRecord(c.index));
    }
    const SurfaceRecord* record = nullptr;
    // The flags output is optional; null leaves it out.
    SurfaceTable::LookUpPartSurface(&node, -1, 0, &record, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->casingSound.CStr(), "w_hmshells.wav");
    for (int i = 0; i < 3; ++i) node.parts[i]->stateSet = own[i];
}

namespace {

// A block of one mirrored group (link -1) and no geometry of its own.
std::string MirroredBlock()
{
    mapwriter::Bytes b;
    b.U32(0); // vertices
    b.U32(0); // planes
    b.U32(1); // groups
    b.U32(1); // mirrored groups
    b.Str("part0");
    b.U32(0);  // flags
    b.I32(-1); // link: the part's own material
    b.U32(0);  // dropped
    return b.data;
}

// A node of four positions and one part whose corners map onto them in
// reverse, two faces, its material's surface code 8 (collision flags 16).
struct PartNode {
    // 0 stands for no bad corner and gives the last face its proper corner 3; another value
    // replaces that corner.
    explicit PartNode(uint32_t badCorner = 0)
    {
        for (int i = 0; i < 4; ++i) node.positions.Append(HvVector3(float(i), 0, 0));
        auto* part = new HvMeshPart;
        part->SetVertexCount(4);
        // Corner k maps to position 3 - k, so a polygon that used corner numbers directly as
        // position indexes would point at the wrong vertices.
        for (int k = 0; k < 4; ++k) part->SetPositionIndex(k, uint32_t(3 - k));
        part->SetFaceCount(2);
        part->Faces()[0].corner[0] = 0, part->Faces()[0].corner[1] = 1, part->Faces()[0].corner[2] = 2;
        part->Faces()[1].corner[0] = 1, part->Faces()[1].corner[1] = 2, part->Faces()[1].corner[2] = badCorner ? badCorner : 3;
        part->Faces()[1].plane = HvPlane{0, 1, 0, -2};
        auto* metal = new HvMaterialState;
        metal->material.surfaceCode = 8;
        set.AddState(metal);
        own = part->stateSet;
        part->stateSet = &set;
        node.parts.Append(part);
    }
    // Members are destroyed in reverse order, set before node, so the part gets its own set back
    // here, while both still exist.
    ~PartNode() { node.parts[0]->stateSet = own; }
    HvGeometryNode node;
    HvRenderStateSet set;
    HvRenderStateSet* own = nullptr;
};

struct PartsInstalled {
    PartsInstalled()
    {
        SetPolygonModelParts(SurfaceTable::PolygonParts());
        SetPolygonGroupHook(&SurfaceTable::GroupHook);
    }
    ~PartsInstalled()
    {
        SetPolygonModelParts(nullptr);
        SetPolygonGroupHook(nullptr);
    }
    // As a member, the table exists before the constructor body installs the hooks, and it is
    // destroyed only after the destructor body has removed them.
    TableHeld held;
};

} // namespace

// A mirrored group takes the node's own faces: its polygons point at the
// node's positions and the faces' planes, with the part's surface and its
// collision flags; a clone binds against the node it is made for.
TEST(SurfaceTable, MirroredPolygonGroupsTakeTheNodesRenderParts)
{
    PartsInstalled installed;
    PartNode made;
    // The model's polygons point into the node, so made is declared before the model and outlives
    // it.
    std::istringstream in(MirroredBlock());
    std::unique_ptr<HvPolygonModel> model(
        static_cast<HvPolygonModel*>(HvBuildPolygonModel(in, HvString("m"), 8, &made.node)));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->groups.Count(), 1);
    const HvPolygonGroup& group = *model->groups[0];
    ASSERT_EQ(group.polygons.Count(), 2);
    // Face 1 has corners 1, 2 and 3, which map to positions 2, 1 and 0.
    const HvModelPolygon& second = group.polygons[1];
    EXPECT_EQ(second.vertex[0], &made.node.positions[2]); // corner 1 is position 2
    EXPECT_EQ(second.vertex[2], &made.node.positions[0]);
    EXPECT_EQ(second.plane, &made.node.parts[0]->Faces()[1].plane);
    EXPECT_EQ(second.maskWord, 16u);
    ASSERT_NE(group.material, nullptr);
    EXPECT_EQ(group.material[0], 9); // surface index of code 8
    EXPECT_EQ(HvPolygonModelNode(uint32_t(made.node.serialId)), nullptr); // named only while read

    // The same shape at other addresses, so the pointer checks tell a clone bound to this node
    // from one still pointing into the first.
    PartNode other;
    std::unique_ptr<HvPolygonModel> copy;
    {
        // Makes the node findable by its serial id while Clone runs. The scope ends before the
        // checks, so the copy has to hold its pointers without it.
        const HvPolygonModelNodeScope binding(&other.node, uint32_t(other.node.serialId));
        copy.reset(model->Clone(uint32_t(other.node.serialId)));
    }
    ASSERT_EQ(copy->groups[0]->polygons.Count(), 2);
    EXPECT_EQ(copy->groups[0]->polygons[1].vertex[0], &other.node.positions[2]);
    EXPECT_EQ(copy->groups[0]->polygons[1].plane, &other.node.parts[0]->Faces()[1].plane);
}

// A corner past the part's vertices gives the part no polygons at all.
TEST(SurfaceTable, APartWithACornerPastItsVerticesMirrorsNoPolygons)
{
    PartsInstalled installed;
    // Face 1 becomes 1, 2, 7 on a part of four vertices. Face 0 is still valid, yet it is dropped
    // as well; the group itself stays, with no polygons.
    PartNode made(7);
    std::istringstream in(MirroredBlock());
    std::unique_ptr<HvPolygonModel> model(
        static_cast<HvPolygonModel*>(HvBuildPolygonModel(in, HvString("m"), 8, &made.node)));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->groups[0]->polygons.Count(), 0);
}
