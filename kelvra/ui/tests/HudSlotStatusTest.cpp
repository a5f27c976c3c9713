// What the weapon panel shows of an inventory slot: ready, reserve, the
// colour of the ready amount and the unlimited reserve, by item kind,
// difficulty and settings mode.
#include "ui/hud/HudSlotStatus.h"

#include <gtest/gtest.h>

#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "data/tests/InventoryCatalogue.h"

namespace {

// The values in `expected` are written as ready, reserve, colour code, unlimited, so {9, 3, 1, 0}
// means 9 ready, 3 in reserve, the low colour and a limited supply.
struct SlotCase {
    const char* what;
    int slot;
    int rounds; // rounds left in the rifle's current magazine (slot 0)
    HudSlotRules rules;
    bool occupied;
    HudSlotStatus expected;
};

class HudSlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(HudSlot, AnswersByKindAndRules)
{
    const SlotCase c = GetParam();
    // Declared before the inventory, so it is there when items are added by name and is destroyed
    // after the inventory.
    InventoryCatalogue catalogue;
    Inventory inv;
    FirearmItem* rifle = inv.AddFirearmByName(0, "rifle.gun", 3); // 30 rounds a magazine
    ASSERT_NE(rifle, nullptr);
    // Sets the current magazine alone. With 9 rounds in it the expected reserve is 3, the loaded
    // magazine included; with 0 it is 2, since an empty magazine no longer counts. Rows about
    // other slots pass 30 and leave the rifle full.
    rifle->SetRounds(rifle->GetCurrentMagazine(), uint16_t(c.rounds));
    inv.AddThrownItemByName(1, "frag.prj", 4);
    inv.AddFirearmByName(2, "launcher.gun", 2); // weapon motion type 4
    inv.AddHandHeldItemByName(3, "sensor.itm", 1);
    inv.AddHandHeldItemByName(4, "binoculars.itm", 1); // type 0: no count shown
    HudSlotStatus s;
    EXPECT_EQ(HudGetItemSlotStatus(&inv, int8_t(c.slot), c.rules, s), c.occupied) << c.what;
    EXPECT_EQ(s.ready, c.expected.ready) << c.what;
    EXPECT_EQ(s.reserve, c.expected.reserve) << c.what;
    EXPECT_EQ(s.colourCode, c.expected.colourCode) << c.what;
    EXPECT_EQ(s.unlimited, c.expected.unlimited) << c.what;
}

// The first value is the arcade mode, the second the difficulty. kArcade keeps difficulty 1, so an
// unlimited reserve in its rows comes from the mode and not from difficulty 0.
const HudSlotRules kHard{0, 1}, kEasy{0, 0}, kArcade{1, 1};

// The low colour ends between 9 and 10 rounds of 30. The launcher rows separate the two causes of
// an unlimited reserve: difficulty 0 leaves type 4 limited, arcade mode does not.
INSTANTIATE_TEST_SUITE_P(
    Slots, HudSlot,
    ::testing::Values(
        SlotCase{"9 of 30 is low", 0, 9, kHard, true, {9, 3, 1, 0}},
        SlotCase{"10 of 30 is normal", 0, 10, kHard, true, {10, 3, 2, 0}},
        SlotCase{"an empty magazine is empty whatever the reserve", 0, 0, kHard, true, {0, 2, 0, 0}},
        SlotCase{"a rifle at difficulty 0 has no end of magazines", 0, 30, kEasy, true, {30, 3, 2, 1}},
        SlotCase{"arcade mode: every firearm", 0, 30, kArcade, true, {30, 3, 2, 1}},
        SlotCase{"a thrown item is never low", 1, 30, kHard, true, {4, -1, 2, 0}},
        SlotCase{"nor unlimited, even at difficulty 0", 1, 30, kEasy, true, {4, -1, 2, 0}},
        SlotCase{"arcade mode: not a firearm", 1, 30, kArcade, true, {4, -1, 2, 0}},
        SlotCase{"a launcher (type 4) at difficulty 0", 2, 30, kEasy, true, {1, 2, 2, 0}},
        SlotCase{"a launcher in arcade mode", 2, 30, kArcade, true, {1, 2, 2, 1}},
        SlotCase{"a counted hand-held item", 3, 30, kHard, true, {1, -1, 2, 0}},
        SlotCase{"a hand-held item of type 0", 4, 30, kHard, true, {-1, -1, 2, 0}},
        SlotCase{"a slot past the inventory is empty", 7, 30, kHard, false, {-1, 0, 2, 1}},
        SlotCase{"no slot", -1, 30, kEasy, false, {-1, 0, 2, 1}}));

TEST(HudSlot, NoInventoryAnswersAsAnEmptySlot)
{
    HudSlotStatus s;
    // A value no slot here would give, so the checks below show that the call fills in the status
    // even when it returns false.
    s.ready = 77;
    EXPECT_FALSE(HudGetItemSlotStatus(nullptr, 0, HudSlotRules{}, s));
    EXPECT_EQ(s.ready, -1);
    EXPECT_EQ(s.reserve, 0);
    EXPECT_EQ(s.colourCode, 2);
    EXPECT_EQ(s.unlimited, 1);
}

// A count of 0 still occupies the slot: the call returns true with ready 0 and the empty colour,
// unlike a missing item, which returns false with ready -1.
TEST(HudSlot, ThrownItemEmptyAtCountZero)
{
    InventoryCatalogue catalogue;
    Inventory inv;
    inv.AddThrownItemByName(1, "frag.prj", 0);
    HudSlotStatus s;
    EXPECT_TRUE(HudGetItemSlotStatus(&inv, 1, HudSlotRules{}, s));
    EXPECT_EQ(s.ready, 0);
    EXPECT_EQ(s.colourCode, 0);
}

} // namespace
