/*
 * Checks the data that setup entries and kit restrictions are built from: the defaults of new
 * entries, the growth and copying of the arrays inside them, and the lookup of kit entries by
 * platoon. The array tests pin capacity as well as count, because storage grows in whole steps.
 * The lookup tests first derive a platoon number from an actor's name, then use that number to
 * file entries and find them again.
 */
#include "sim/SetupKitLookups.h"

#include <gtest/gtest.h>

#include "data/SetupFileActorEntry.h"
#include "data/SetupFileCompanyEntry.h"
#include "data/SetupFilePlatoonEntry.h"
#include "data/SetupFileTeamEntry.h"

namespace {

TEST(SetupEntriesTest, NewEntriesHaveTheBuildersDefaults)
{
    SetupFileActorEntry a;
    EXPECT_EQ(a.vaskId, 0);
    EXPECT_EQ(a.scriptId, 0);
    EXPECT_EQ(a.name.Length(), 0u);
    EXPECT_EQ(static_cast<const HvString&>(a.file), HvString("camo.atr"));
    EXPECT_EQ(static_cast<const HvString&>(a.kit), HvString("default.kit"));
    EXPECT_EQ(a.hasPosition, 0);
    // With flags of 0 or 1, a sum of 3 needs all three set, and the sum of 0 below needs all three
    // clear.
    EXPECT_EQ(a.easy + a.normal + a.hard, 3);
    EXPECT_EQ(a.hidden + a.campaignLoad + a.platoonLeader, 0);
    EXPECT_EQ(a.owner, -1);
    SetupFileTeamEntry t;
    EXPECT_EQ(t.actorIds.Capacity(), 5);
    EXPECT_EQ(t.actorIds.Count(), 0);
    EXPECT_EQ(t.hasPlan, 0);
    SetupFileCompanyEntry c;
    EXPECT_EQ(c.platoonIds.Capacity(), 5);
    EXPECT_EQ(c.vehicleIds.Capacity(), 5);
    EXPECT_EQ(c.allied, 0);
}

TEST(SetupEntriesTest, IdArraysGrowByWholeStepsAndCopyDeep)
{
    SetupFilePlatoonEntry p;
    for (int32_t i = 0; i < 5; ++i) p.teamIds.Append(i);
    EXPECT_EQ(p.teamIds.Capacity(), 5);
    p.teamIds.Append(5); // the 6th id takes a second step
    EXPECT_EQ(p.teamIds.Capacity(), 10);
    p.vaskId = 4;
    p.name = "first";

    SetupFilePlatoonEntry q;
    q = p;
    EXPECT_EQ(q.vaskId, 4);
    EXPECT_EQ(q.name, HvString("first"));
    EXPECT_EQ(q.teamIds.Count(), 6);
    EXPECT_EQ(q.teamIds.Capacity(), 10);
    EXPECT_EQ(q.teamIds.GrowStep(), 5);
    // Separate storage is what lets the write to q below leave p's first id at 0.
    EXPECT_NE(q.teamIds.Data(), p.teamIds.Data());
    q.teamIds[0] = 99;
    EXPECT_EQ(p.teamIds[0], 0);

    // Assigning an entry to itself leaves its ids intact.
    SetupFilePlatoonEntry& same = p;
    // Source and target are one object here, so an assignment that freed the target's array before
    // reading the source would lose all six ids.
    p = same;
    EXPECT_EQ(p.teamIds.Count(), 6);
    EXPECT_EQ(p.teamIds[5], 5);
}

TEST(SetupEntriesTest, EntryArraysResizeInWholeStepsAndNeverShrink)
{
    // The argument is the grow step: size 3 rounds up to capacity 4, and size 5 to 6.
    HvArray<SetupFileTeamEntry> teams(2);
    teams.SetSize(3);
    EXPECT_EQ(teams.Capacity(), 4);
    teams[0].actorIds.Append(7);
    teams.SetSize(5); // new storage: the kept entries move across with their ids
    EXPECT_EQ(teams.Capacity(), 6);
    EXPECT_EQ(teams[0].actorIds.Count(), 1);
    EXPECT_EQ(teams[0].actorIds[0], 7);
    teams.SetSize(1);
    EXPECT_EQ(teams.Capacity(), 6);
    EXPECT_EQ(teams.Count(), 1);
    // A negative size empties the array, so the next Append returns index 0.
    teams.SetSize(-3);
    EXPECT_EQ(teams.Count(), 0);
    SetupFileTeamEntry extra;
    extra.vaskId = 12;
    EXPECT_EQ(teams.Append(extra), 0);
    EXPECT_EQ(teams[0].vaskId, 12);
}

TEST(KitLookupsTest, PlatoonNumberFromTheActorFileName)
{
    // The digit right after lower-case "mp_plt" decides, whatever follows it. Names without that
    // match give 4, the same answer as a real "mp_plt4" name.
    const struct {
        const char* name;
        int32_t platoon;
    } cases[] = {
        {"mp_plt1_rifleman.atr", 1}, {"mp_plt2", 2},    {"mp_plt3x", 3},      {"mp_plt4_medic", 4},
        {"mp_plt", 4},               {"MP_PLT1", 4},    {"camo.atr", 4},      {"", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(MPPlatoonNumberFromName(HvString(c.name)), c.platoon) << c.name;
}

TEST(KitLookupsTest, EntriesAndActorPositionsByPlatoon)
{
    KitRestriction kits;
    for (const char* actor : {"mp_plt1_a", "mp_plt2_b", "mp_plt1_c"}) {
        KitRestrictionEntry e;
        e.actorName = actor;
        const int32_t index = kits.entries.Append(e);
        // Platoon lists hold indices into the shared entries array: platoon 1 gets 0 and 2,
        // platoon 2 gets 1.
        kits.platoons[KitRestriction::PlatoonOf(e.actorName)].Append(index);
    }
    // The result is the position within the platoon's list, not the index in entries: "mp_plt1_c"
    // is entry 2 but second in platoon 1, hence 1.
    EXPECT_EQ(kits.FindActorIndex(1, HvString("mp_plt1_c")), 1);
    EXPECT_EQ(kits.FindActorIndex(1, HvString("mp_plt1_a")), 0);
    EXPECT_EQ(kits.FindActorIndex(1, HvString("mp_plt2_b")), -1);
    EXPECT_EQ(kits.FindActorIndex(2, HvString("mp_plt2_b")), 0);
    EXPECT_EQ(kits.FindActorIndex(3, HvString("mp_plt1_a")), -1); // an empty platoon list
    EXPECT_EQ(kits.FindActorIndex(9, HvString("mp_plt1_a")), -1);
    ASSERT_NE(kits.GetEntry(1, 1), nullptr);
    EXPECT_EQ(kits.GetEntry(1, 1)->actorName, HvString("mp_plt1_c"));
    EXPECT_EQ(kits.GetEntry(2, 0)->actorName, HvString("mp_plt2_b"));
    // Platoon 1 has positions 0 and 1 only, so 2 is one past its end and yields null.
    EXPECT_EQ(kits.GetEntry(1, 2), nullptr);
    EXPECT_EQ(kits.GetEntry(0, 0), nullptr);
    EXPECT_EQ(kits.GetEntry(5, 0), nullptr);
}

} // namespace
