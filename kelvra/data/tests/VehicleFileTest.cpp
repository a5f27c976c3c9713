/*
 * Checks the XML and byte forms of a vehicle with its weapon list, each read and written back.
 * Damaged input in either form must fail and leave no weapons behind. The XML cases also need the
 * log to name the file.
 */
#include "data/VehicleFile.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

TEST(VehicleFile, ReadsWeaponsInAttributeOrderAndSavesBack)
{
    DataTestFolder f;
    VehicleFile v;
    // The two weapons give their attributes in opposite orders, and the first has an extra one
    // that must not disturb the reading.
    ASSERT_TRUE(v.LoadFromFile(f.Put("jeep.vcl", R"(<VehicleFile><VersionNumber>1.0</VersionNumber>
        <Type>3</Type><ModelName>jeep</ModelName><WeaponCount>2</WeaponCount>
        <Weapon WeaponFilename="m60.gun" WeaponType="1" Other="x"/><Weapon WeaponType="2" WeaponFilename="at4.gun"/>
        <BodyMass>1500</BodyMass><TopSpeed>4.5</TopSpeed></VehicleFile>)")));
    EXPECT_EQ(v.type, 3);
    ASSERT_EQ(v.weapons.Count(), 2);
    EXPECT_EQ(v.weapons[0].weaponType, 1);
    EXPECT_EQ(v.weapons[0].weaponFilename, "m60.gun");
    EXPECT_EQ(v.weapons[1].weaponFilename, "at4.gun");
    EXPECT_FLOAT_EQ(v.bodyMass, 1500.0f);
    // The file gives neither this value nor the turning speed, so both come from VehicleFile
    // itself.
    EXPECT_FLOAT_EQ(v.wheelMass, 15.0f);
    EXPECT_NEAR(v.turningSpeed, 0.436332f, 1e-6);

    const std::string text = SavedText(v, f, "b.vcl");
    EXPECT_TRUE(Contains(text, "<BodyMass>1500</BodyMass>")) << text;
    EXPECT_TRUE(Contains(text, "<Deacceleration>0.5</Deacceleration>"));
    // Weapons are saved with the type first, whichever order they were read in.
    EXPECT_TRUE(Contains(text, "<Weapon WeaponType = \"2\" WeaponFilename = \"at4.gun\"/>"));
    VehicleFile back;
    ASSERT_TRUE(back.LoadFromFile(f.Put("b.vcl", text)));
    ASSERT_EQ(back.weapons.Count(), 2);
    EXPECT_EQ(back.weapons[1].weaponType, 2);
    EXPECT_EQ(StreamBytes(back).size(), back.GetStreamSize());

    VehicleFile none;
    // A negative count loads as an empty list and is not an error.
    ASSERT_TRUE(none.LoadFromFile(f.Put("n.vcl", "<VehicleFile><WeaponCount>-2</WeaponCount></VehicleFile>")));
    EXPECT_EQ(none.weapons.Count(), 0);
}

TEST(VehicleFile, DamagedWeaponListsAreRefusedWithTheFileNamed)
{
    DataTestFolder f;
    // In order: a count the text cannot hold, more weapons than the count, and a weapon ahead of
    // its count.
    const char* cases[] = {
        "<VehicleFile><WeaponCount>2000000000</WeaponCount></VehicleFile>",
        "<VehicleFile><WeaponCount>1</WeaponCount><Weapon WeaponType=\"1\"/><Weapon WeaponType=\"2\"/></VehicleFile>",
        "<VehicleFile><Weapon WeaponType=\"1\"/><WeaponCount>1</WeaponCount></VehicleFile>",
    };
    for (const char* text : cases) {
        // Cleared on each round, or the message of an earlier case could satisfy the checks.
        DataTestFolder::LogText().clear();
        VehicleFile v;
        EXPECT_FALSE(v.LoadFromFile(f.Put("bad.vcl", text))) << text;
        EXPECT_EQ(v.weapons.Count(), 0) << text;
        EXPECT_TRUE(Contains(DataTestFolder::LogText(), "VehicleFile: file ")) << DataTestFolder::LogText();
        EXPECT_TRUE(Contains(DataTestFolder::LogText(), "bad.vcl"));
    }
}

TEST(VehicleFile, ByteFormFixtureAndDamagedCount)
{
    std::string bytes = F32(1.0f) + NullStr() + U32(6) + Str("m") + U32(1) + U32(7) + Str("g.gun");
    // Seven floats, 0 to 6, close the record; the turning speed is the last of them and so reads
    // 6.
    for (int i = 0; i < 7; ++i) bytes += F32(static_cast<float>(i));
    VehicleFile v;
    std::istringstream in(bytes);
    v.Read(in);
    ASSERT_FALSE(in.fail());
    ASSERT_EQ(v.weapons.Count(), 1);
    EXPECT_EQ(v.weapons[0].weaponType, 7);
    EXPECT_EQ(v.weapons[0].weaponFilename, "g.gun");
    EXPECT_FLOAT_EQ(v.turningSpeed, 6.0f);
    EXPECT_EQ(v.GetStreamSize(), bytes.size());
    EXPECT_EQ(StreamBytes(v), bytes);

    std::string damaged = bytes;
    // Offset 18 is the weapon count: 4 bytes of version, 4 of null string, 4 of number and 6 for
    // the string "m".
    damaged.replace(4 + 4 + 4 + 6, 4, U32(0xFFFFFFFF));
    VehicleFile d;
    std::istringstream bad(damaged);
    d.Read(bad);
    EXPECT_TRUE(bad.fail());
    EXPECT_EQ(d.weapons.Count(), 0);
    // The model name stood intact before the damaged count, yet nothing of a failed read is kept.
    EXPECT_EQ(d.modelName, "");
}

} // namespace
