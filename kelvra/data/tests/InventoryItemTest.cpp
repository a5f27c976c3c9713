/*
 * Checks the items a kit is made of: firearms, thrown items and hand-held items, all bound to a
 * catalogue entry by index or by file name. A firearm takes its capacity, fire modes, zoom and
 * weights from its gun, and keeps the rounds and the selections itself. How it reloads depends on
 * the gun's motion type: either another magazine becomes current, or one round moves into magazine
 * 0. The tests build a catalogue first, then follow reloading, the kit XML and the byte form,
 * including damaged streams.
 */
#include "data/InventoryItem.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "InventoryCatalogue.h"
#include "RecordTestSupport.h"
#include "data/GunFile.h"

namespace {

// Puts a firearm into a known state. The current magazine is written straight to the field,
// because SetCurrentMagazine would move a round on a gun that loads single rounds. Counts above
// the capacity are possible and used by the cases below.
void Arm(FirearmItem& f, InventoryCatalogue& c, const char* gun, std::vector<uint16_t> rounds, uint16_t current = 0)
{
    f.SetById(c.Gun(gun));
    // New magazines come filled from the gun, so the gun is bound before this and the wanted
    // rounds are set after it.
    f.SetMagazineCount(static_cast<uint16_t>(rounds.size()));
    for (size_t i = 0; i < rounds.size(); ++i) f.SetRounds(static_cast<uint16_t>(i), rounds[i]);
    f.currentMagazine = current;
}

// Copies the rounds of all magazines in order, so that one comparison also shows a round moved to
// or from the wrong place.
std::vector<uint16_t> Rounds(const FirearmItem& f)
{
    std::vector<uint16_t> r;
    for (uint16_t i = 0; i < f.GetMagazineCount(); ++i) r.push_back(f.GetRounds(i));
    return r;
}

struct SelectCase {
    const char* gun;
    std::vector<uint16_t> rounds;
    uint16_t current;
    uint16_t chosen;
};

TEST(FirearmItem, SelectMagazineChoosesAsEachWeaponMotionTypeReloads)
{
    InventoryCatalogue c;
    // With rounds 30, 5, 0, 12 and current 2, the rifle visits magazine 3 with 12, wraps to 0,
    // finds it full and takes it. With 25 in both 2 and 3, the later one does not replace an equal
    // count. The shotgun does not wrap: from 1 it sees only the empty magazine 2 and stays,
    // although 0 holds 3 rounds.
    const SelectCase cases[] = {
        {"rifle.gun", {10, 0, 30, 20}, 0, 2},  // the first full one after the current
        {"rifle.gun", {10, 0, 25, 25}, 0, 2},  // none full: most rounds, first visited wins a tie
        {"rifle.gun", {10, 5, 8}, 0, 0},       // the current one holds the most
        {"rifle.gun", {30, 0}, 0, 0},          // the current one is full
        {"rifle.gun", {30, 5, 0, 12}, 2, 0},   // the visit wraps round to find a full one
        {"rifle.gun", {}, 0, 0},               // no magazines: nothing to choose
        {"shotgun.gun", {2, 5, 0}, 0, 1},      // single rounds: next magazine that has one
        {"shotgun.gun", {4, 5}, 0, 0},         // single rounds, current full: nothing moves
        {"shotgun.gun", {1, 0, 0}, 0, 0},      // single rounds, none left elsewhere
        {"shotgun.gun", {3, 2, 0}, 1, 1},      // looks only after the current one
    };
    for (const SelectCase& k : cases) {
        FirearmItem f;
    Arm(f, c, k.gun, k.rounds, k.current);
        f.SelectMagazine();
        EXPECT_EQ(f.GetCurrentMagazine(), k.chosen) << k.gun << " from " << k.current;
        EXPECT_EQ(Rounds(f), k.rounds) << "choosing moves no rounds";
    }
}

TEST(FirearmItem, SingleRoundReloadMovesOneRoundIntoMagazineZero)
{
    InventoryCatalogue c;
    FirearmItem f;
    Arm(f, c, "shotgun.gun", {2, 5, 0});
    f.SelectMagazine();
    // SelectMagazine has chosen 1, the source of the round. Setting it takes one round from there,
    // so 2, 5 becomes 3, 4, and the current magazine is 0 again.
    f.SetCurrentMagazine(f.GetCurrentMagazine(), false);
    EXPECT_EQ(Rounds(f), (std::vector<uint16_t>{3, 4, 0}));
    EXPECT_EQ(f.GetCurrentMagazine(), 0);

    // An empty magazine gives no round (its count must not wrap to 65535).
    f.SetCurrentMagazine(2, false);
    EXPECT_EQ(Rounds(f), (std::vector<uint16_t>{3, 4, 0}));
    // An index past the magazines changes nothing; refill still refills.
    f.SetCurrentMagazine(9, true);
    EXPECT_EQ(Rounds(f), (std::vector<uint16_t>{4, 4, 4}));

    // On a gun with whole magazines the same call makes the index current and moves no rounds.
    FirearmItem r;
    Arm(r, c, "rifle.gun", {1, 30});
    r.SetCurrentMagazine(1, false);
    EXPECT_EQ(r.GetCurrentMagazine(), 1);
    r.SetCurrentMagazine(5, false);
    EXPECT_EQ(r.GetCurrentMagazine(), 1) << "an index past the magazines is refused";
}

TEST(FirearmItem, ConsumeRoundStopsAtAnEmptyMagazineAndWithoutMagazines)
{
    InventoryCatalogue c;
    FirearmItem f;
    Arm(f, c, "rifle.gun", {1, 30});
    // The first call takes the only round. The second must leave the 0 as it is, without wrapping
    // and without drawing on the 30 in the next magazine.
    f.ConsumeRound();
    f.ConsumeRound();
    EXPECT_EQ(Rounds(f), (std::vector<uint16_t>{0, 30}));
    EXPECT_EQ(f.GetTotalRounds(), 30);

    // With no magazines there is no valid index, not even 0, so each of these calls has to do
    // nothing and the counts read as 0.
    FirearmItem none;
    Arm(none, c, "rifle.gun", {});
    none.ConsumeRound();
    none.SelectMagazine();
    none.SetCurrentMagazine(0, false);
    none.Refill();
    EXPECT_EQ(none.GetTotalRounds(), 0);
    EXPECT_EQ(none.GetAmmoCount(), 0);
    EXPECT_EQ(none.GetRounds(0), 0);
}

TEST(FirearmItem, FireModesZoomWeightAndAmmoFollowTheGun)
{
    InventoryCatalogue c;
    FirearmItem f;
    Arm(f, c, "rifle.gun", {30, 12, 0, 1});
    std::vector<int> modes;
    // Four readings of three modes show the step from the last mode back to the first.
    for (int i = 0; i < 4; ++i) {
        modes.push_back(f.GetCurrentFireMode());
        f.NextFireMode();
    }
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 0}));
    ASSERT_NE(f.GetFireMode(1), nullptr);
    EXPECT_EQ(f.GetFireMode(1)->rateOfFire, 800);
    EXPECT_EQ(f.GetFireMode(3), nullptr);
    EXPECT_EQ(f.GetAmmoCount(), 3) << "magazines holding rounds";
    // 4.0 for the gun and 0.5 for each of the three magazines that hold rounds; the empty one adds
    // nothing.
    EXPECT_FLOAT_EQ(f.GetWeight(), 5.5f);
    EXPECT_TRUE(f.IsSilenced());
    EXPECT_FALSE(f.HasForwardGrip());
    EXPECT_EQ(f.GetNameToken(), "RIFLE");
    // The rifle's file gives no zoom settings, so the count of two follows from the motion type,
    // as the three of the scope do below.
    EXPECT_EQ(f.GetZoomLevelCount(), 2);

    FirearmItem shotgun;
    Arm(shotgun, c, "shotgun.gun", {2, 3});
    EXPECT_EQ(shotgun.GetAmmoCount(), 5) << "single rounds count rounds";
    // Here the magazine weight counts per round: 5 rounds add 2.5 to the 4.0 of the gun.
    EXPECT_FLOAT_EQ(shotgun.GetWeight(), 4.0f + 5 * 0.5f);

    FirearmItem scope;
    Arm(scope, c, "scope.gun", {});
    EXPECT_EQ(scope.GetZoomLevelCount(), 3);
    EXPECT_FLOAT_EQ(scope.GetZoom(1), 4.0f);
    EXPECT_FLOAT_EQ(scope.GetMaxZoom(), 8.0f);
    // An index past the levels gives 1, which leaves the view unmagnified.
    EXPECT_FLOAT_EQ(scope.GetZoom(7), 1.0f) << "no zoom level there";
}

TEST(FirearmItem, KitElementReadsAndWritesEveryChild)
{
    InventoryCatalogue c;
    HvXMLDocument doc;
    // The odd values show what is kept: the version 9 is not, since 1.000000 is written back;
    // 65537 is 65536 + 1 and is cut to 1; and a launcher element with the text 0 still counts as
    // present and is written as 1.
    HvXMLTag* e = ParseRoot(doc, "<Firearm><VersionNumber>9</VersionNumber><ItemFileName>rifle.gun</ItemFileName>"
                                 "<MagazineCount>4</MagazineCount><ExtraAmmo>65537</ExtraAmmo>"
                                 "<GrenadeLauncher>0</GrenadeLauncher><Other>1</Other></Firearm>");
    ASSERT_NE(e, nullptr);
    FirearmItem f;
    f.ReadXML(*e);
    EXPECT_EQ(f.GetCatalogueId(), c.Gun("rifle.gun"));
    EXPECT_EQ(Rounds(f), (std::vector<uint16_t>{30, 30, 30, 30})) << "loaded magazines are full";
    EXPECT_EQ(f.extraAmmo, 1) << "low 16 bits";
    EXPECT_EQ(f.grenadeLauncher, 1) << "present whatever its text";

    HvXMLDocument out("Firearm");
    f.WriteXML(*out.GetRoot());
    const std::string text = Compact(TreeText(out));
    EXPECT_TRUE(Contains(text, "<VersionNumber>1.000000</VersionNumber>")) << text;
    EXPECT_TRUE(Contains(text, "<ItemFileName>rifle.gun</ItemFileName>")) << text;
    EXPECT_TRUE(Contains(text, "<MagazineCount>4</MagazineCount>")) << text;
    EXPECT_TRUE(Contains(text, "<ExtraAmmo>1</ExtraAmmo>")) << text;
    EXPECT_TRUE(Contains(text, "<GrenadeLauncher>1</GrenadeLauncher>")) << text;

    HvXMLDocument bare;
    FirearmItem g;
    // A new firearm starts with a magazineCount of 3, but an element without MagazineCount does
    // not fall back on it.
    g.ReadXML(*ParseRoot(bare, "<Firearm><ItemFileName>rifle.gun</ItemFileName></Firearm>"));
    EXPECT_EQ(g.GetMagazineCount(), 0) << "no MagazineCount gives no magazines";
    HvXMLDocument plain("Firearm");
    g.WriteXML(*plain.GetRoot());
    EXPECT_FALSE(Contains(TreeText(plain), "GrenadeLauncher"));
}

// Gun name, 2 magazines, current 1, rounds 7 and 30, fire mode 2, extra ammo
// 5, grenade launcher 1, projectile flag 0.
std::string RifleBytes(uint16_t current = 1, uint8_t mode = 2)
{
    // Only the two selections can be changed, so a test can send values out of range while the
    // stream keeps its proper length. The mode and both flags take one byte each, the counts two.
    return Str("rifle.gun") + U16(2) + U16(current) + U16(7) + U16(30) + std::string(1, char(mode)) + U16(5) +
           std::string("\x01\x00", 2);
}

TEST(FirearmItem, ByteFormMatchesAHandBuiltFixture)
{
    InventoryCatalogue c;
    std::istringstream in(RifleBytes());
    FirearmItem f;
    f.Read(in);
    ASSERT_TRUE(in);
    EXPECT_EQ(f.GetCatalogueId(), c.Gun("rifle.gun"));
    EXPECT_EQ(Rounds(f), (std::vector<uint16_t>{7, 30}));
    EXPECT_EQ(f.GetCurrentMagazine(), 1);
    EXPECT_EQ(f.GetCurrentFireMode(), 2);
    EXPECT_EQ(f.extraAmmo, 5);
    EXPECT_EQ(f.grenadeLauncher, 1);
    // The last flag is 0, so no projectile name follows it and the id stays unset.
    EXPECT_EQ(f.projectileId, InventoryItem::kNoId);
    EXPECT_EQ(StreamBytes(f), RifleBytes());

    // A launcher that travels with its projectile, and one whose flag is 0.
    FirearmItem launcher;
    // Binding the launcher also gives it the projectile named in its gun file. The flag is
    // therefore 1 and the projectile's name ends the stream.
    launcher.SetByName("launcher.gun");
    launcher.SetMagazineCount(1);
    const std::string bytes = Str("launcher.gun") + U16(1) + U16(0) + U16(1) + std::string(1, '\0') + U16(0) +
                              std::string(1, '\0') + std::string(1, '\1') + Str("rocket.prj");
    EXPECT_EQ(StreamBytes(launcher), bytes);
    // With the name cut off, the flag is the last byte and can be turned to 0, which leaves a
    // whole, valid stream. The item read from it has no projectile, although its gun names one:
    // the stream decides.
    std::string noProjectile = bytes.substr(0, bytes.size() - Str("rocket.prj").size());
    noProjectile.back() = '\0';
    std::istringstream in2(noProjectile);
    FirearmItem read;
    read.Read(in2);
    ASSERT_TRUE(in2);
    EXPECT_EQ(read.GetCatalogueId(), c.Gun("launcher.gun"));
    EXPECT_EQ(read.projectileId, InventoryItem::kNoId);
}

TEST(FirearmItem, StreamSelectionsAreClampedAndDamagedStreamsFail)
{
    InventoryCatalogue c;
    // The rifle item has magazines 0 and 1 and modes 0 to 2, so 9 becomes 1 and 200 becomes 2.
    // Selections out of range are corrected and do not fail the stream.
    std::istringstream in(RifleBytes(9, 200));
    FirearmItem f;
    f.Read(in);
    ASSERT_TRUE(in);
    EXPECT_EQ(f.GetCurrentMagazine(), 1) << "the last magazine";
    EXPECT_EQ(f.GetCurrentFireMode(), 2) << "the gun's last fire mode";

    // A magazine count the stream cannot hold fails before anything is made.
    std::istringstream huge(Str("rifle.gun") + U16(60000) + U16(0) + U16(1));
    FirearmItem h;
    h.Read(huge);
    EXPECT_TRUE(huge.fail());

    const std::string whole = RifleBytes();
    // Tries each shorter length, from an empty stream to one byte missing, so a cut inside any
    // field is covered.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::istringstream shortIn(whole.substr(0, cut));
        FirearmItem s;
        s.Read(shortIn);
        EXPECT_TRUE(shortIn.fail()) << "cut at " << cut;
        // Even after a failed read the current index must be usable: below the magazine count, or
        // 0 when there are no magazines.
        EXPECT_LT(s.GetCurrentMagazine(), s.GetMagazineCount() > 0 ? s.GetMagazineCount() : 1);
    }
}

TEST(CountedItem, ThrownAndHandHeldItemsBindCountRefillAndStream)
{
    InventoryCatalogue c;
    HvXMLDocument doc;
    ThrownItem t;
    EXPECT_EQ(t.count, 6);
    t.ReadXML(*ParseRoot(doc, "<ThrownItem><ItemFileName>frag.prj</ItemFileName><Count>2</Count></ThrownItem>"));
    EXPECT_EQ(t.GetCatalogueId(), c.Projectile("frag.prj"));
    // Two items at 0.5 each.
    EXPECT_FLOAT_EQ(t.GetWeight(), 1.0f);
    // The count from the file, 2, was also kept as the full count, so the refill gives 2 and not
    // the 6 a new thrown item starts with.
    t.count = 0;
    t.Refill();
    EXPECT_EQ(t.count, 2) << "the file's count is the full count";
    EXPECT_EQ(t.GetNameToken(), "FRAG");
    EXPECT_FALSE(t.IsStunOnly());
    ThrownItem flash;
    flash.SetByName("flash.prj");
    EXPECT_TRUE(flash.IsStunOnly());

    // After the name come the count and the full count, 32 bits each.
    const std::string bytes = Str("frag.prj") + U32(2) + U32(2);
    EXPECT_EQ(StreamBytes(t), bytes);
    std::istringstream in(Str("sensor.itm") + U32(3) + U32(0xFFFFFFFF));
    HandHeldItem h;
    EXPECT_EQ(h.count, 1);
    h.Read(in);
    ASSERT_TRUE(in);
    EXPECT_EQ(h.GetCatalogueId(), c.Item("sensor.itm"));
    EXPECT_EQ(h.count, 3);
    // The full count is signed: 0xFFFFFFFF is taken as -1 and stored without correction. It does
    // not affect the weight, which is 3 items at 2 each.
    EXPECT_EQ(h.fullCount, -1);
    EXPECT_EQ(h.GetItemType(), 1);
    EXPECT_FLOAT_EQ(h.GetWeight(), 6.0f);
    EXPECT_EQ(h.GetNameToken(), "SENSOR");

    HvXMLDocument out("HandHeldItem");
    h.WriteXML(*out.GetRoot());
    EXPECT_TRUE(Contains(TreeText(out), "<ItemFileName>sensor.itm</ItemFileName>")) << TreeText(out);
    EXPECT_TRUE(Contains(TreeText(out), "<Count>3</Count>")) << TreeText(out);

    // The name is whole, but only two of the four bytes of the count are there.
    std::istringstream cut(Str("frag.prj") + U16(1));
    ThrownItem s;
    s.Read(cut);
    EXPECT_TRUE(cut.fail());
}

TEST(InventoryItem, TypeIdsAndKindTests)
{
    const InventoryItem base;
    const FirearmItem f;
    const ThrownItem t;
    const HandHeldItem h;
    EXPECT_EQ(base.GetTypeId(), 64);
    EXPECT_EQ(f.GetTypeId(), 65);
    EXPECT_EQ(t.GetTypeId(), 66);
    EXPECT_EQ(h.GetTypeId(), 80);
    const InventoryItem* items[] = {&base, &f, &t, &h};
    // Rows follow the order of the items above; the columns are firearm, thrown item and hand-held
    // item. Each kind answers to its own test alone, and the base to none.
    const bool expected[4][3] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->IsFirearm(), expected[i][0]) << i;
        EXPECT_EQ(items[i]->IsThrownItem(), expected[i][1]) << i;
        EXPECT_EQ(items[i]->IsHandHeldItem(), expected[i][2]) << i;
    }
    // The base item answers with one level of zoom 1, so a caller can ask an item for its zoom
    // without first testing its kind.
    EXPECT_EQ(base.GetZoomLevelCount(), 1);
    EXPECT_FLOAT_EQ(base.GetMaxZoom(), 1.0f);
    EXPECT_EQ(f.magazineCount, 3);
    EXPECT_EQ(f.projectileId, InventoryItem::kNoId);
}

} // namespace
