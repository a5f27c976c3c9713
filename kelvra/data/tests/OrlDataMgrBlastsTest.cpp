// The data manager's built-in blast records: the through-wall record chosen by
// surface material, the back blast, the explosion kinds by index (none outside
// the list), and that a reload keeps them where they are, so the simulation
// may hold on to them.
#include "data/OrlDataMgr.h"

#include <gtest/gtest.h>

#include "DataGameFolder.h"

namespace {

// One row of the table below: a material number and the record that GetPresetRecordFor must pick
// for it.
struct MaterialCase {
    int32_t material;
    int32_t group; // position in GetThroughWallRecords()
};

// Groups 0 to 2 list the materials with a record of their own. Group 3 is the default and takes
// the other rows, among them 0, -1 and 255.
const MaterialCase kMaterials[] = {
    {1, 0}, {3, 0}, {11, 0}, {26, 0},
    {2, 1}, {5, 1}, {20, 1}, {24, 1},
    {4, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 2}, {16, 2},
    {0, 3}, {6, 3}, {17, 3}, {25, 3}, {27, 3}, {-1, 3}, {255, 3},
};

TEST(OrlDataMgrBlasts, EachMaterialTakesTheThroughWallRecordOfItsGroup)
{
    DataGameFolder g;
    OrlDataMgr& d = g.Start();
    const ExplosionData* groups = d.GetThroughWallRecords();
    // Addresses are compared, not contents: the through-wall records agree in many values, so a
    // wrong pick could pass a comparison by value.
    for (const MaterialCase& c : kMaterials)
        EXPECT_EQ(&d.GetPresetRecordFor(c.material), groups + c.group) << c.material;
    EXPECT_EQ(&d.GetPresetRecord1(), groups + 3) << "the default";
    // The back blast is a record apart, neither the first through-wall record nor the default one.
    EXPECT_NE(&d.GetPresetRecord0(), groups + 0);
    EXPECT_NE(&d.GetPresetRecord0(), groups + 3);
}

TEST(OrlDataMgrBlasts, TheBlastRecordsAreDirectionalAndReachAlongTheirFrontZone)
{
    DataGameFolder g;
    OrlDataMgr& d = g.Start();
    // Materials 1, 2 and 4 give groups 0, 1 and 2, and GetPresetRecord1 is group 3, so the back
    // blast and all four through-wall records are checked.
    const ExplosionData* records[] = {&d.GetPresetRecord0(), &d.GetPresetRecord1(), &d.GetPresetRecordFor(1),
                                      &d.GetPresetRecordFor(2), &d.GetPresetRecordFor(4)};
    for (const ExplosionData* r : records) {
        EXPECT_EQ(r->isDirectional, 1);
        EXPECT_EQ(r->blastRadius, 3.0f);
        // The square is stored beside the radius and has to agree with it: 3 times 3 is 9. The
        // back blast's 16 belongs to a radius of 4 and does not follow from blastRadius.
        EXPECT_EQ(r->blastRadiusSquared, 9.0f);
        EXPECT_EQ(r->backBlastRadiusSquared, 16.0f);
        EXPECT_EQ(r->frontZone.nearHalfHeight, 0.25f);
        EXPECT_EQ(r->frontZone.nearHalfWidth, 0.375f);
        EXPECT_EQ(r->frontZone.length, 1.25f);
        EXPECT_EQ(r->damageThroughWalls, 0.0f) << "a blast through a wall does not pass a second one";
        for (const CombatCoefficientSet& s : r->sets) {
            EXPECT_EQ(s.v0, 892.857f);
            EXPECT_EQ(s.k1, 2.5f);
        }
    }
}

TEST(OrlDataMgrBlasts, ExplosionKindsByIndexAndNoneOutsideTheList)
{
    DataGameFolder g;
    OrlDataMgr& d = g.Start();
    ASSERT_EQ(d.GetExplosionKindCount(), 3);
    const float radii[] = {3.0f, 6.0f, 12.0f};
    for (int32_t i = 0; i < 3; ++i) {
        const ExplosionData* k = d.GetExplosionDescription(i);
        // The lookup hands out the list's own element, not a copy, which is what lets a caller
        // keep the pointer.
        ASSERT_EQ(k, d.GetExplosionKinds() + i);
        EXPECT_EQ(k->isDirectional, 0);
        EXPECT_EQ(k->visualExplosionType, 1);
        EXPECT_EQ(k->blastRadius, radii[i]);
        // Exact comparison works because the radii and their squares, 9, 36 and 144, are whole
        // numbers that a float holds exactly.
        EXPECT_EQ(k->blastRadiusSquared, radii[i] * radii[i]);
        EXPECT_EQ(k->sets[0].v0, 930.571f);
        EXPECT_EQ(k->sets[0].k2, 0.002f);
    }
    // 3 is the first index past the list. The lowest int32_t is spelled as a subtraction because
    // 0x80000000 is an unsigned literal and would not fit in a list of ints.
    for (int32_t bad : {-1, 3, 0x7FFFFFFF, -0x7FFFFFFF - 1}) EXPECT_EQ(d.GetExplosionDescription(bad), nullptr) << bad;
}

TEST(OrlDataMgrBlasts, AReloadKeepsTheRecordsInPlace)
{
    DataGameFolder g;
    g.Write("data/equip/CmbtModl.xml", "<CombatModelFile><VersionNumber>1.1</VersionNumber></CombatModelFile>");
    OrlDataMgr& d = g.Start();
    ASSERT_EQ(d.Initialize(), 0) << DataGameFolder::LogText();
    // The addresses are taken before the reload; a table allocated anew would leave anyone holding
    // them with dangling pointers.
    const ExplosionData* walls = d.GetThroughWallRecords();
    const ExplosionData* kinds = d.GetExplosionKinds();
    const ExplosionData* back = &d.GetPresetRecord0();
    ASSERT_TRUE(d.ReloadAll());
    EXPECT_EQ(d.GetThroughWallRecords(), walls);
    EXPECT_EQ(d.GetExplosionKinds(), kinds);
    EXPECT_EQ(&d.GetPresetRecord0(), back);
    // Reads through the old pointer, so the record must still have its values after the reload and
    // not just its address.
    EXPECT_EQ(kinds[2].blastRadius, 12.0f);
}

} // namespace
