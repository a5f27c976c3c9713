/*
 * Exercises an inventory through kit files in XML, through direct slot calls and through its byte
 * form. Each test first builds an InventoryCatalogue, which supplies the item records and the
 * folder that Kit writes into, and then drives an Inventory against it. Kit returns the file index
 * that Load and Save take, so a test can save and load through the same index. The log text and
 * the class registry are shared state: tests clear the log before a check that must see fresh
 * lines, and the creators are restored after a test takes them away.
 */
#include "data/Inventory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "InventoryCatalogue.h"
#include "RecordTestSupport.h"
#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "foundation/HvFileData.h"
#include "framework/HvClassUtils.h"

namespace {

// Writes the text first and resolves the game path afterwards, so the index belongs to a file that
// exists. Empty text is a valid use: the save test creates an empty file this way just to get an
// index to save to.
int32_t Kit(InventoryCatalogue& c, const std::string& name, const std::string& text)
{
    c.Write("data/kits/" + name, text);
    return HvFileData::Get()->OpenResolved(HvFileName(("c:\\data\\kits\\" + name).c_str()));
}

// Opened in binary mode so the bytes arrive without line-end translation. A file that cannot be
// opened yields an empty string, which then shows up as a failed search in the caller.
std::string ReadBack(InventoryCatalogue& c, const std::string& rel)
{
    std::ifstream in(std::filesystem::path(c.Path()) / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Supplies the root element that Load insists on; a file rooted at another name, such as Kit, is
// refused.
std::string KitFile(const std::string& children) { return "<KitFile><VersionNumber>1</VersionNumber>" + children + "</KitFile>"; }

// A valid element that the tests combine with others: alone it fills slot 2, so a check on that
// slot tells whether it was placed.
const char* const kFirearm2 =
    "<Firearm SlotNumber=\"2\"><ItemFileName>rifle.gun</ItemFileName><MagazineCount>3</MagazineCount></Firearm>";

TEST(Inventory, KitFilePlacesItemsBySlotNumber)
{
    InventoryCatalogue c;
    Inventory inv;
    EXPECT_EQ(inv.GetSlotCount(), 5);
    // The hand-held element carries SlotNumber twice, 9 and then 4. Taking the first would stop
    // the load as out of range, so a successful load already shows that the later value won. The
    // Unknown element names slot 1 but places nothing there.
    const int32_t file = Kit(c, "assault.kit",
                             KitFile(std::string("<KitTexture>camo.tga</KitTexture>") + kFirearm2 +
                                     "<ThrownItem SlotNumber=\"0\"><ItemFileName>frag.prj</ItemFileName>"
                                     "<Count>2</Count></ThrownItem>"
                                     "<HandHeldItem SlotNumber=\"9\" SlotNumber=\"4\"><ItemFileName>sensor.itm"
                                     "</ItemFileName><Count>3</Count></HandHeldItem><Unknown SlotNumber=\"1\"/>"));
    ASSERT_TRUE(inv.Load(file)) << DataGameFolder::LogText();
    EXPECT_EQ(inv.GetKitTexture(), "camo.tga");
    EXPECT_TRUE(inv.IsThrownItemAt(0));
    EXPECT_EQ(inv.GetItem(1), nullptr);
    EXPECT_TRUE(inv.IsFirearmAt(2));
    EXPECT_TRUE(inv.IsHandHeldItemAt(4)) << "the last SlotNumber counts";
    EXPECT_EQ(inv.GetItemId(2), c.Gun("rifle.gun"));
    EXPECT_EQ(inv.GetMagazineCountAt(2), 3);
    EXPECT_EQ(inv.GetRoundsAt(2), 30);
    // For a firearm the ammo count is the number of magazines, 3 here, while the rounds are those
    // of a magazine, 30 here and equal to the capacity.
    EXPECT_EQ(inv.GetAmmoCountAt(2), 3);
    EXPECT_EQ(inv.GetMagazineCapacityAt(2), 30);
    EXPECT_EQ(inv.GetThrownItemCount(0), 2);
    EXPECT_EQ(inv.GetHandHeldItemCount(4), 3);
    EXPECT_EQ(inv.GetItemNameToken(2), "RIFLE");
    EXPECT_EQ(inv.GetItemNameToken(0), "FRAG");
    EXPECT_EQ(inv.GetItemNameToken(4), "SENSOR");
    EXPECT_EQ(inv.GetItemNameToken(1), "");
    // rifle 4.0 + 3 x 0.5, frags 2 x 0.5, sensors 3 x 2.
    EXPECT_FLOAT_EQ(inv.GetTotalWeight(), 5.5f + 1.0f + 6.0f);

    // A later element for the same slot replaces the earlier item.
    ASSERT_TRUE(inv.Load(Kit(c, "twice.kit",
                             KitFile(std::string(kFirearm2) + "<HandHeldItem SlotNumber=\"2\"><ItemFileName>"
                                                              "binoculars.itm</ItemFileName></HandHeldItem>"))));
    EXPECT_TRUE(inv.IsHandHeldItemAt(2));
    // Slot 0 held the frags of the first kit, and the second kit does not mention that slot.
    EXPECT_EQ(inv.GetItem(0), nullptr) << "a load clears what was there";
}

TEST(Inventory, KitFileSlotOutsideZeroToFourStopsTheLoad)
{
    InventoryCatalogue c;
    // Pairs a bad element with the log line it must cause. A missing SlotNumber is reported as -1.
    // The value 300 would become 44 if narrowed to eight bits, so finding 300 in the line shows
    // the full number was kept for the message.
    struct Case {
        const char* element;
        const char* line;
    };
    const Case cases[] = {
        {"<Firearm SlotNumber=\"5\"/>", "Inventory: Firearm has slot number of 5 which is out of range"},
        {"<HandHeldItem/>", "Inventory: Handheld Item has slot number of -1 which is out of range"},
        {"<ThrownItem SlotNumber=\"-3\"/>", "Inventory: Thrown Item has slot number of -3 which is out of range"},
        {"<ThrownItem SlotNumber=\"300\"/>", "Inventory: Thrown Item has slot number of 300 which is out of range"},
    };
    int n = 0;
    for (const Case& k : cases) {
        Inventory inv;
        DataGameFolder::LogText().clear();
        const std::string name = "bad" + std::to_string(n++) + ".kit";
        // The bad element follows a good one, so slot 2 is already filled when the load gives up.
        // A false result therefore does not mean an empty inventory: there is no rollback.
        EXPECT_FALSE(inv.Load(Kit(c, name, KitFile(std::string(kFirearm2) + k.element + kFirearm2))));
        EXPECT_TRUE(Contains(DataGameFolder::LogText(), k.line)) << DataGameFolder::LogText();
        EXPECT_TRUE(inv.IsFirearmAt(2)) << "items placed before it stay";
    }

    // A missing file, a broken one and a wrong root keep the earlier content.
    Inventory inv;
    inv.AddThrownItemByName(1, "frag.prj", 4);
    // These three fail before any slot is touched, unlike a bad slot number, which is met when the
    // old content is already gone. The four frags in slot 1 must outlast all three attempts.
    const int32_t failures[] = {HvFileData::Get()->OpenResolved(HvFileName("c:\\data\\kits\\missing.kit")),
                                Kit(c, "broken.kit", "<KitFile><Firearm>"), Kit(c, "root.kit", "<Kit/>")};
    for (int32_t f : failures) {
        DataGameFolder::LogText().clear();
        EXPECT_FALSE(inv.Load(f));
        EXPECT_TRUE(Contains(DataGameFolder::LogText(), "Inventory: ")) << DataGameFolder::LogText();
        EXPECT_EQ(inv.GetThrownItemCount(1), 4);
    }
    // The log is cleared at the start of each pass, so what remains here comes from the last
    // entry, root.kit. Reordering the array would break this check.
    EXPECT_TRUE(Contains(DataGameFolder::LogText(), "Inventory: Invalid XML root node"));
}

TEST(Inventory, SaveWritesOccupiedSlotsUnderTheirIndexAndLoadsBack)
{
    InventoryCatalogue c;
    Inventory inv;
    inv.SetKitTexture("desert.tga");
    inv.AddFirearmByName(0, "rifle.gun", 2);
    inv.AddThrownItemByName(1, "frag.prj", 3);
    inv.AddHandHeldItemByName(3, "sensor.itm", 1);
    // An item of the base class occupies its slot in memory but matches none of the three element
    // kinds, so Save passes over it.
    inv.SetItem(4, new InventoryItem());
    const int32_t file = Kit(c, "saved.kit", "");
    ASSERT_TRUE(inv.Save(file));
    const std::string text = Compact(ReadBack(c, "data/kits/saved.kit"));
    EXPECT_TRUE(Contains(text, "<VersionNumber>1.000000</VersionNumber>")) << text;
    EXPECT_TRUE(Contains(text, "<KitTexture>desert.tga</KitTexture>")) << text;
    EXPECT_TRUE(Contains(text, "<Firearm SlotNumber=\"0\">")) << text;
    EXPECT_TRUE(Contains(text, "<ThrownItem SlotNumber=\"1\">")) << text;
    EXPECT_TRUE(Contains(text, "<HandHeldItem SlotNumber=\"3\">")) << text;
    EXPECT_FALSE(Contains(text, "SlotNumber=\"2\"")) << "empty slots are skipped";
    EXPECT_FALSE(Contains(text, "SlotNumber=\"4\"")) << "a bare item has no element";

    // A second inventory is used so that everything found in it must have come from the file.
    Inventory back;
    ASSERT_TRUE(back.Load(file)) << DataGameFolder::LogText();
    EXPECT_EQ(back.GetKitTexture(), "desert.tga");
    EXPECT_EQ(back.GetMagazineCountAt(0), 2);
    EXPECT_EQ(back.GetThrownItemCount(1), 3);
    EXPECT_TRUE(back.IsHandHeldItemAt(3));
    // The bare item is lost in the round trip because the file has no entry for it.
    EXPECT_EQ(back.GetItem(4), nullptr);
}

TEST(Inventory, SlotIndicesAreCheckedAgainstTheSlotCount)
{
    InventoryCatalogue c;
    Inventory inv;
    inv.AddFirearmByName(4, "rifle.gun", 1);
    // Slot indices are signed eight-bit values, so both sides need a check: -1 and 5 lie just
    // outside the five slots, and 127 and -128 are the ends of the type.
    for (int8_t slot : {int8_t{-1}, int8_t{5}, int8_t{127}, int8_t{-128}}) {
        EXPECT_EQ(inv.GetItem(slot), nullptr) << int(slot);
        EXPECT_EQ(inv.RemoveItem(slot), nullptr);
        inv.DeleteItem(slot);
        EXPECT_EQ(inv.GetItemId(slot), InventoryItem::kNoId);
        EXPECT_FALSE(inv.IsFirearmAt(slot) || inv.IsThrownItemAt(slot) || inv.IsHandHeldItemAt(slot));
        EXPECT_EQ(inv.GetMagazineCountAt(slot), 0);
        // These writes must change nothing; the occupied slot 4 is checked after the loop and
        // still has its one magazine.
        inv.SetMagazineCountAt(slot, 9);
        inv.SetThrownItemCount(slot, 9);
        inv.SetHandHeldItemCount(slot, 9);
        EXPECT_EQ(inv.GetThrownItemCount(slot), 0);
        // Ammo count, rounds and capacity report a bad slot as -1, but the magazine and thrown
        // counts report 0, which a caller cannot tell from a real count of zero.
        EXPECT_EQ(inv.GetAmmoCountAt(slot), -1);
        EXPECT_EQ(inv.GetRoundsAt(slot), -1);
        EXPECT_EQ(inv.GetMagazineCapacityAt(slot), -1);
        EXPECT_EQ(inv.GetItemNameToken(slot), "");
        EXPECT_EQ(inv.AddFirearmByName(slot, "rifle.gun", 2), nullptr);
        EXPECT_EQ(inv.AddThrownItemById(slot, c.Projectile("frag.prj"), 2), nullptr);
        // SetItem takes over the new item even when it refuses it, so the caller must not release
        // it or use it afterwards.
        EXPECT_FALSE(inv.SetItem(slot, new ThrownItem())) << "refused, and the item destroyed";
    }
    EXPECT_TRUE(inv.IsFirearmAt(4));
    EXPECT_EQ(inv.GetMagazineCountAt(4), 1);

    // An item has one slot: placing it again is harmless, a second slot is refused.
    InventoryItem* rifle = inv.GetItem(4);
    EXPECT_TRUE(inv.SetItem(4, rifle));
    // This refusal must leave the item alive, unlike the refusal of an unplaced item in the loop,
    // because slot 4 still owns it.
    EXPECT_FALSE(inv.SetItem(0, rifle));
    EXPECT_EQ(inv.GetItem(0), nullptr);
    EXPECT_EQ(inv.GetItem(4), rifle);

    // RemoveItem hands the item over; DeleteItem and Clear destroy.
    InventoryItem* kept = inv.RemoveItem(4);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(inv.GetItem(4), nullptr);
    // After RemoveItem the caller owns the item and has to release it; the inventory no longer
    // will.
    kept->Release();
    inv.AddHandHeldItemById(0, c.Item("sensor.itm"), 2);
    inv.Clear();
    // Clear empties the slots but keeps their number.
    EXPECT_EQ(inv.GetSlotCount(), 5);
    EXPECT_EQ(inv.GetItem(0), nullptr);
}

TEST(Inventory, RoundsAndCountsByItemKind)
{
    InventoryCatalogue c;
    Inventory inv;
    FirearmItem* f = inv.AddFirearmByName(0, "rifle.gun", 2);
    ASSERT_NE(f, nullptr);
    // The returned pointer still belongs to the inventory, so changing the item through it is seen
    // by the slot calls below.
    f->SetRounds(0, 12);
    inv.AddThrownItemByName(1, "frag.prj", 2);
    inv.AddHandHeldItemByName(2, "binoculars.itm", 1);
    inv.AddHandHeldItemByName(3, "sensor.itm", 4);
    // The meaning of rounds depends on the item: the firearm gives the 12 just set, the frags and
    // the sensor give their counts, 2 and 4. Binoculars and the empty slot 4 both give -1.
    EXPECT_EQ(inv.GetRoundsAt(0), 12);
    EXPECT_EQ(inv.GetRoundsAt(1), 2);
    EXPECT_EQ(inv.GetRoundsAt(2), -1) << "item type 0 has no rounds";
    EXPECT_EQ(inv.GetRoundsAt(3), 4);
    EXPECT_EQ(inv.GetRoundsAt(4), -1);
    // Ammo count applies to firearms; a thrown item answers -1 although it has a count.
    EXPECT_EQ(inv.GetAmmoCountAt(1), -1);

    // The thrown and hand-held count operations serve either kind.
    inv.SetHandHeldItemCount(1, 5);
    // Slot 1 holds frags, so the value went in through the hand-held setter and comes out through
    // the thrown getter.
    EXPECT_EQ(inv.GetThrownItemCount(1), 5);
    inv.SetThrownItemCount(3, 7);
    EXPECT_EQ(inv.GetHandHeldItemCount(3), 7);
    EXPECT_EQ(inv.GetThrownItemCount(0), 0) << "a firearm has no count";

    // The add operations set the count, not the full count.
    inv.GetItem(1)->Refill();
    // The slot held 5 before the refill and goes to 6, the full count. Had the add made its 2 the
    // full count, the refill would have ended at 2.
    EXPECT_EQ(inv.GetThrownItemCount(1), 6);
    inv.SetMagazineCountAt(0, 4);
    EXPECT_EQ(inv.GetAmmoCountAt(0), 4);
}

// The change count moves with what the slots hold, never with counts.
TEST(Inventory, ChangeCountMovesWhenSlotsChangeHands)
{
    InventoryCatalogue c;
    // The count is static, shared by all inventories, so the test compares it with an earlier
    // reading and does not expect a particular value.
    uint32_t before = Inventory::GetChangeCount();
    // Each call also takes a new baseline, so it reports just the steps since the previous call.
    // Adding or dropping a call shifts what the next one covers.
    const auto moved = [&] {
        const uint32_t now = Inventory::GetChangeCount();
        const bool m = now != before;
        before = now;
        return m;
    };
    // Held by pointer so that destruction happens at a chosen point and its effect on the count
    // can be checked at the end.
    auto inv = std::make_unique<Inventory>();
    EXPECT_TRUE(moved()) << "a new inventory";
    ASSERT_NE(inv->AddFirearmByName(0, "rifle.gun", 2), nullptr);
    EXPECT_TRUE(moved()) << "an item added";
    inv->SetMagazineCountAt(0, 4);
    inv->GetItem(0);
    EXPECT_FALSE(moved()) << "magazines and reads";
    InventoryItem* taken = inv->RemoveItem(0);
    EXPECT_TRUE(moved()) << "an item taken out";
    EXPECT_TRUE(inv->SetItem(1, taken));
    EXPECT_TRUE(moved()) << "an item placed";
    inv->DeleteItem(1);
    EXPECT_TRUE(moved()) << "an item destroyed";
    inv->AddThrownItemByName(2, "frag.prj", 2);
    // Called for its new baseline and the result dropped; without it the add above would make the
    // next check see a change.
    moved();
    inv->SetThrownItemCount(2, 1);
    EXPECT_FALSE(moved()) << "a count";
    std::stringstream bytes;
    // The inventory reads back its own bytes, so its content is the same afterwards, yet the count
    // must move because the items were replaced.
    inv->Write(bytes);
    inv->Read(bytes);
    EXPECT_TRUE(moved()) << "read";
    inv->Clear();
    EXPECT_TRUE(moved()) << "cleared";
    inv.reset();
    EXPECT_TRUE(moved()) << "gone";
}

// Kit texture "k", three slots: empty, a thrown item, a hand-held item.
std::string ThreeSlots()
{
    // The form is the texture name, one byte for the slot count, then a 16-bit type for each slot.
    // Type 0 is an empty slot and has nothing after it. Types 66 and 80 are followed by the record
    // name and two 32-bit numbers, the first being the count.
    return Str("k") + std::string(1, '\3') + U16(0) + U16(66) + Str("frag.prj") + U32(2) + U32(6) + U16(80) +
           Str("sensor.itm") + U32(1) + U32(1);
}

TEST(Inventory, ByteFormMatchesAHandBuiltFixture)
{
    InventoryCatalogue c;
    Inventory inv;
    inv.AddFirearmByName(0, "rifle.gun", 1);
    std::istringstream in(ThreeSlots());
    inv.Read(in);
    ASSERT_TRUE(in);
    EXPECT_EQ(inv.GetSlotCount(), 3);
    EXPECT_EQ(inv.GetKitTexture(), "k");
    EXPECT_EQ(inv.GetItem(0), nullptr) << "reading destroys what was there";
    EXPECT_EQ(inv.GetThrownItemCount(1), 2);
    EXPECT_EQ(inv.GetItemId(2), c.Item("sensor.itm"));
    // Writing must give back the bytes that were read. Comparing with hand-built bytes catches a
    // change of form that reading and writing share, which a round trip alone would miss.
    EXPECT_EQ(StreamBytes(inv), ThreeSlots());

    // A three-slot inventory's kit file still places items in slots 0 to 4 only.
    EXPECT_TRUE(inv.Load(Kit(c, "four.kit", KitFile("<ThrownItem SlotNumber=\"4\"/>"))));
    // Slot 4 passes the kit file's own 0 to 4 range check but not this inventory's three slots.
    // That item is logged and dropped while the load still succeeds.
    EXPECT_TRUE(Contains(DataGameFolder::LogText(), "Inventory: slot 4 is outside the 3 slots"));
    EXPECT_EQ(inv.GetSlotCount(), 3);

    Inventory round;
    round.AddFirearmByName(1, "launcher.gun", 2);
    std::istringstream again(StreamBytes(round));
    Inventory copy;
    copy.Read(again);
    ASSERT_TRUE(again);
    EXPECT_EQ(copy.GetMagazineCountAt(1), 2);
    // The launcher's projectile must survive the trip and resolve to the same record. The cast
    // relies on slot 1 holding a firearm, as placed above.
    EXPECT_EQ(static_cast<const FirearmItem*>(copy.GetItem(1))->projectileId, c.Projectile("rocket.prj"));
}

TEST(Inventory, ByteFormAcceptsOnlyItemKinds)
{
    InventoryCatalogue c;
    // 141 is a registered creator (the gun record), but not an item.
    const std::string gunInSlot = Str("") + std::string(1, '\2') + U16(66) + Str("frag.prj") + U32(1) + U32(1) +
                                  U16(141) + U32(0);
    Inventory inv;
    std::istringstream in(gunInSlot);
    inv.Read(in);
    // Refusal is signalled through the stream's state, so a caller of Read has to test the stream.
    EXPECT_TRUE(in.fail());
    EXPECT_TRUE(inv.IsThrownItemAt(0)) << "slots read before it stay";
    EXPECT_EQ(inv.GetItem(1), nullptr);
    EXPECT_TRUE(Contains(DataGameFolder::LogText(), "Inventory: slot 1 holds type 141, which is not an inventory item"))
        << DataGameFolder::LogText();

    // An item kind whose creator is not registered leaves its slot empty, and its
    // bytes are read past by its form so the slots after it read right.
    HvClassUtils::GetInstance()->Initialize();
    // A firearm's bytes start with the gun name and end with the projectile name, so skipping them
    // takes walking two strings and not just a fixed number of bytes.
    const std::string firearm = Str("rifle.gun") + U16(2) + U16(1) + U16(30) + U16(7) + std::string(1, '\1') +
                                U16(40) + std::string(1, '\0') + std::string(1, '\1') + Str("rocket.prj");
    const std::string grenade = Str("frag.prj") + U32(3) + U32(6);
    // Extra bytes after the last slot. Reading too far would then not hit the end of the stream
    // but show up as a wrong position in the check below.
    const std::string tail = Str("ZZZZ") + U32(0x5A5A5A5A) + U32(0x5A5A5A5A);
    // Five slots of types 65, 66, 64, 80 and 0. Type 64 has no bytes of its own, so the type of
    // the next slot follows at once.
    const std::string unregisteredKinds = Str("") + std::string(1, '\5') + U16(65) + firearm + U16(66) + grenade +
                                          U16(64) + U16(80) + Str("sensor.itm") + U32(1) + U32(1) + U16(0);
    std::istringstream unregistered(unregisteredKinds + tail);
    Inventory none;
    none.Read(unregistered);
    EXPECT_FALSE(unregistered.fail());
    EXPECT_EQ(none.GetSlotCount(), 5);
    for (int8_t s = 0; s < 5; ++s) EXPECT_EQ(none.GetItem(s), nullptr) << "slot " << int{s};
    EXPECT_EQ(static_cast<size_t>(unregistered.tellg()), unregisteredKinds.size()) << "each item's bytes consumed";
    EXPECT_TRUE(Contains(DataGameFolder::LogText(), "Inventory: slot 1 holds type 66, whose class is not registered"));
    // Every shorter prefix, the empty one included, must fail the stream. The full length is left
    // out because it reads well.
    for (size_t cut = 0; cut < unregisteredKinds.size(); ++cut) {
        std::istringstream shortIn(unregisteredKinds.substr(0, cut));
        Inventory s;
        s.Read(shortIn);
        EXPECT_TRUE(shortIn.fail()) << "unregistered, cut at " << cut;
    }
    // Brings back the creators that Initialize took away; the cases below need real items again.
    OrlDataMgr::Existing()->CreatePools();

    // With the creators back, a grenade whose projectile record is not loaded binds
    // to no record but still reads its bytes, and the next slot reads right.
    std::istringstream unknown(Str("") + std::string(1, '\2') + U16(66) + Str("nosuch.prj") + U32(4) + U32(6) +
                               U16(80) + Str("sensor.itm") + U32(1) + U32(1));
    Inventory bound;
    bound.Read(unknown);
    ASSERT_FALSE(unknown.fail());
    EXPECT_TRUE(bound.IsThrownItemAt(0));
    EXPECT_EQ(bound.GetThrownItemCount(0), 4);
    EXPECT_EQ(bound.GetItemId(1), c.Item("sensor.itm"));

    // The same truncation check as above, now with the creators registered, so that items are made
    // as the bytes are read.
    const std::string whole = ThreeSlots();
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::istringstream shortIn(whole.substr(0, cut));
        Inventory s;
        s.Read(shortIn);
        EXPECT_TRUE(shortIn.fail()) << "cut at " << cut;
    }
}

} // namespace
