/*
 * Pins down the slot at which the search for a map name starts in its hash table, and shows that
 * AddToNameTable answers false for a full table and for an empty name.
 */
#include "world/HvNameTables.h"

#include <gtest/gtest.h>

#include <string>

TEST(HvNameTablesTest, StartSlotsOfMapNames)
{
    // (length x sum of the bytes as signed values) modulo the slot count.
    HvHashTable<HvString, int> rooms(HvString(), -1, kRoomNameSlots);
    HvHashTable<HvString, int> portals(HvString(), -1, kPortalNameSlots);
    HvHashTable<HvString, int> objects(HvString(), -1, kControllerNameSlots);
    EXPECT_EQ(rooms.StartSlot("0"), 48);             // 1 x 48
    EXPECT_EQ(rooms.StartSlot("12"), 198);           // 2 x 99
    EXPECT_EQ(portals.StartSlot("0door"), 420);      // 5 x 484 = 2420
    EXPECT_EQ(objects.StartSlot("Alpha1"), 138);     // 6 x 535 = 3210
    EXPECT_EQ(objects.StartSlot("\xC0\xC1"), 2);     // 2 x (-64 - 63) = -254: the non-negative remainder
}

TEST(HvNameTablesTest, FullTablesAndEmptyNamesAreRefusedWithALine)
{
    HvHashTable<HvString, int> objects(HvString(), -1, kControllerNameSlots);
    for (int i = 0; i < kControllerNameSlots; ++i)
        ASSERT_TRUE(AddToNameTable(objects, HvString(("obj" + std::to_string(i)).c_str()), i, "OrlSimulationMgr"));
    EXPECT_FALSE(AddToNameTable(objects, HvString("one too many"), 999, "OrlSimulationMgr"));
    // With no free slot to stop at, the search for an absent name still has to end and give the -1
    // passed at construction.
    EXPECT_EQ(objects.Get("one too many"), -1);
    EXPECT_EQ(objects.Get("obj255"), 255);
    HvHashTable<HvString, int> rooms(HvString(), -1, kRoomNameSlots);
    // This table is empty, so the name alone causes the refusal.
    EXPECT_FALSE(AddToNameTable(rooms, HvString(), 1, "HvSimScene rooms"));
}
