/*
 * Checks the gun file, the widest of these records, through XML load, save and reload and through
 * its byte form. The XML rules covered are the number of zoom levels and fire modes kept, values
 * cut to 16 bits, and elements that are read but not saved back. Loads are refused for a gun
 * without fire modes and for a file over the size bound. The byte fixture lists the fields in
 * stream order, and damaged copies of it must fail the stream.
 */
#include "data/GunFile.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

// Several values are chosen to meet a rule: 65566 is 65536 + 30, so its low 16 bits are 30; an
// unknown element stands between the two fire modes; five zooms compete for three places; and TRUE
// is given for a flag that it does not set.
const char* const kRifle = R"(<GunFile><VersionNumber>1.5</VersionNumber><ModelFileName>M16.mdl</ModelFileName>
    <NameToken>M16</NameToken><MagazineCapacity>65566</MagazineCapacity><MaxRange>400</MaxRange>
    <Selective><SelectiveOption RateOfFire="0" RoundsPerPull="1" StartSound="single.wav"/>
        <Junk/><SelectiveOption RateOfFire="700" IsFullAuto="0" StartSound="a.wav" EndSound="b.wav"/></Selective>
    <ZoomSettings><Zoom>2</Zoom><Zoom>0.5</Zoom><Zoom>4</Zoom><Zoom>6</Zoom><Zoom>8</Zoom></ZoomSettings>
    <WalkCrouchAccuracy>0.8</WalkCrouchAccuracy><TurnBandVelocity2>2.5</TurnBandVelocity2>
    <Silenced>TRUE</Silenced><ForwardGrip>1</ForwardGrip><IconNdx>4</IconNdx>
    <WeaponMotionType>1</WeaponMotionType><ProjectileFileName>rifle.prj</ProjectileFileName></GunFile>)";

TEST(GunFile, ReadsFireModesZoomsAndTablesAndSavesBack)
{
    DataTestFolder f;
    GunFile g;
    ASSERT_TRUE(g.LoadFromFile(f.Put("m16.gun", kRifle)));
    EXPECT_EQ(g.magazineCapacity, 30) << "low 16 bits";
    ASSERT_EQ(g.fireModes.Count(), 2);
    EXPECT_EQ(g.fireModes[0].roundsPerPull, 1);
    EXPECT_FALSE(g.fireModes[0].fullAuto);
    EXPECT_TRUE(g.fireModes[1].fullAuto) << "present, whatever its value";
    EXPECT_EQ(g.fireModes[1].endSound, "b.wav");
    EXPECT_FLOAT_EQ(g.zoomLevels[0], 2.0f);
    EXPECT_FLOAT_EQ(g.zoomLevels[1], 4.0f) << "0.5 is skipped and takes no place";
    EXPECT_FLOAT_EQ(g.zoomLevels[2], 6.0f) << "a fourth level is ignored";
    // The first index is the movement and the second the stance, so walking and crouched is row 1,
    // column 1.
    EXPECT_FLOAT_EQ(g.accuracy[1][1], 0.8f);
    EXPECT_FLOAT_EQ(g.turnBandVelocities[1], 2.5f);
    // The file gives no velocity for the fifth band, so this is the default.
    EXPECT_FLOAT_EQ(g.turnBandVelocities[4], 100000.0f);
    EXPECT_FALSE(g.silenced);
    EXPECT_TRUE(g.forwardGrip);
    EXPECT_EQ(g.projectileFileName, "rifle.prj");

    const std::string text = SavedText(g, f, "b.gun");
    // The first mode is saved with its rate alone; its start sound single.wav does not reach the
    // text. The second was read with IsFullAuto 0, counted as full auto because the attribute was
    // there, and is saved as 1.
    EXPECT_TRUE(Contains(text, "<SelectiveOption RateOfFire = \"0\"/>")) << text;
    EXPECT_TRUE(Contains(text, "<SelectiveOption RateOfFire = \"700\" IsFullAuto = \"1\" StartSound = \"a.wav\" "
                               "EndSound = \"b.wav\"/>"));
    EXPECT_FALSE(Contains(text, "RoundsPerPull"));
    // The gun holds 2, 4 and 6, but the weapon motion type decides how many are written. The 6 is
    // lost here and appears below once the type is 2.
    EXPECT_TRUE(Contains(text, "<Zoom>2</Zoom>\n\t\t<Zoom>4</Zoom>\n\t</ZoomSettings>")) << "type 1: two levels";
    EXPECT_FALSE(Contains(text, "ProjectileFileName")) << "only for motion types 4 and 5";
    EXPECT_FALSE(Contains(text, "IconNdx"));
    EXPECT_TRUE(Contains(text, "<MaxRange>400.000000</MaxRange>"));
    EXPECT_TRUE(Contains(text, "<TurnBandVelocity5>100000</TurnBandVelocity5>"));
    // Velocities and multipliers are written in turn, band by band, not as two separate runs.
    EXPECT_LT(text.find("TurnBandVelocity1"), text.find("TurnBandMultiplier1"));
    EXPECT_LT(text.find("TurnBandMultiplier1"), text.find("TurnBandVelocity2"));
    GunFile back;
    ASSERT_TRUE(back.LoadFromFile(f.Put("b.gun", text)));
    // The 4 that was read is not saved, so the reloaded gun has the value for no icon.
    EXPECT_EQ(back.iconIndex, -1);
    EXPECT_FLOAT_EQ(back.accuracy[1][1], 0.8f);
    EXPECT_EQ(back.fireModes.Count(), 2);

    g.weaponMotionType = 2;
    EXPECT_TRUE(Contains(SavedText(g, f, "c.gun"), "<Zoom>6</Zoom>")) << "type 2 saves three levels";
}

TEST(GunFile, AGunWithoutSelectorSettingsIsRefused)
{
    DataTestFolder f;
    // An empty Selective and a missing one are refused alike. The log is emptied for each text, so
    // the first message cannot pass for the second.
    for (const char* text : {"<GunFile><Selective/><NameToken>x</NameToken></GunFile>", "<GunFile/>"}) {
        DataTestFolder::LogText().clear();
        GunFile g;
        EXPECT_FALSE(g.LoadFromFile(f.Put("none.gun", text)));
        EXPECT_TRUE(Contains(DataTestFolder::LogText(), "GunFile: file ")) << DataTestFolder::LogText();
        EXPECT_TRUE(Contains(DataTestFolder::LogText(), "none.gun has no selector settings"));
    }
}

TEST(GunFile, MoreThan255FireModesKeepTheFirst255)
{
    DataTestFolder f;
    std::string text = "<GunFile><Selective>";
    // The rate equals the position, which tells which modes were kept: the first 255 end with 254,
    // while the last 255 would end with 299.
    for (int i = 0; i < 300; ++i) text += "<SelectiveOption RateOfFire=\"" + std::to_string(i) + "\"/>";
    text += "</Selective></GunFile>";
    GunFile g;
    ASSERT_TRUE(g.LoadFromFile(f.Put("many.gun", text)));
    EXPECT_EQ(g.fireModes.Count(), 255);
    EXPECT_EQ(g.fireModes[254].rateOfFire, 254);
}

// A file past a megabyte is refused with its size, before it is parsed; one
// just inside the bound is read.
TEST(GunFile, AFileFarOverAnyGunsSizeIsRefusedWithItsSize)
{
    DataTestFolder f;
    const std::string rifle(kRifle);
    const size_t bound = size_t(1) << 20;
    const std::string close = "</GunFile>";
    std::string inside = rifle.substr(0, rifle.size() - close.size());
    // The 19 is the length of the two Padding tags, 9 + 10. With the closing tag also taken off,
    // the text comes to exactly 1048576 bytes.
    inside += "<Padding>" + std::string(bound - inside.size() - close.size() - 19, 'x') + "</Padding>" + close;
    ASSERT_EQ(inside.size(), bound);
    GunFile g;
    EXPECT_TRUE(g.LoadFromFile(f.Put("big.gun", inside)));

    DataTestFolder::LogText().clear();
    std::string over = inside;
    // One blank before the closing tag keeps the XML well formed, so the size, now one byte over,
    // is the only reason left to refuse it.
    over.insert(over.size() - close.size(), " ");
    GunFile h;
    EXPECT_FALSE(h.LoadFromFile(f.Put("huge.gun", over)));
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "GunFile: file ")) << DataTestFolder::LogText();
    EXPECT_TRUE(Contains(DataTestFolder::LogText(),
                         "huge.gun is 1048577 bytes, more than the 1048576 such a file can be; it is not read"))
        << DataTestFolder::LogText();
}

TEST(GunFile, ByteFormFixtureInFieldOrder)
{
    std::string bytes = F32(1.5f) + Str("g.gun") + U32(1);
    bytes += U16(600) + U16(3) + '\x01' + Str("s.wav") + NullStr();
    bytes += Str("M.mdl") + Str("TOK") + U16(30) + U16(77) + F32(400);
    bytes += F32(1) + F32(2) + F32(3) + F32(4) + F32(5) + U16(8) + F32(0.1f);
    bytes += F32(2) + F32(4) + F32(6) + F32(1.5f);
    // Four rows of three accuracies, row by row: accuracy[3][2] is value 3*3+2 = 11 of the run,
    // hence 21.
    for (int i = 0; i < 12; ++i) bytes += F32(10.0f + i);
    bytes += F32(0.7f) + U32(5) + U32(9) + F32(3.5f) + F32(0.4f) + Str("r.prj") + '\x01' + '\x00' + '\x01';
    bytes += NullStr() + F32(1.25f) + U32(3) + Str("ret.tga");
    // Two rectangles of four floats each. The bottom of the first is value 3, or 1.5, and the left
    // of the second is value 4, or 2.0.
    for (int i = 0; i < 8; ++i) bytes += F32(0.5f * i);
    bytes += F32(0.25f) + F32(0.75f) + Str("DESC");

    GunFile g;
    g.turnBandMultipliers[2] = 33.0f;
    std::istringstream in(bytes);
    g.Read(in);
    ASSERT_FALSE(in.fail());
    ASSERT_EQ(g.fireModes.Count(), 1);
    EXPECT_EQ(g.fireModes[0].rateOfFire, 600);
    EXPECT_EQ(g.fireModes[0].roundsPerPull, 3);
    EXPECT_TRUE(g.fireModes[0].fullAuto);
    EXPECT_EQ(g.fireModes[0].startSound, "s.wav");
    EXPECT_EQ(g.unnamed, 77);
    EXPECT_FLOAT_EQ(g.killCoefficients[1], 5.0f);
    EXPECT_EQ(g.projectileCount, 8);
    EXPECT_FLOAT_EQ(g.zoomLevels[2], 6.0f);
    EXPECT_FLOAT_EQ(g.accuracy[0][0], 10.0f);
    EXPECT_FLOAT_EQ(g.accuracy[3][2], 21.0f);
    EXPECT_EQ(g.weaponMotionType, 5);
    EXPECT_EQ(g.iconIndex, 9);
    EXPECT_EQ(g.projectileFileName, "r.prj");
    EXPECT_TRUE(g.forwardGrip);
    EXPECT_EQ(g.tracerFrequency, 3);
    EXPECT_FLOAT_EQ(g.reticuleBase.bottom, 1.5f);
    EXPECT_FLOAT_EQ(g.reticulePip.left, 2.0f);
    EXPECT_FLOAT_EQ(g.reticulePipMaxOffset, 0.25f);
    EXPECT_FLOAT_EQ(g.reticulePipBaseOffset, 0.75f);
    EXPECT_EQ(g.descriptionToken, "DESC");
    EXPECT_FLOAT_EQ(g.turnBandMultipliers[2], 33.0f) << "turn bands do not travel";
    EXPECT_EQ(g.GetStreamSize(), bytes.size());
    EXPECT_EQ(StreamBytes(g), bytes);

    // 256 is one more than the modes a gun keeps, and 0x7FFFFFFF would ask for a huge list. Both
    // must fail the stream before any mode is made.
    for (uint32_t n : {256u, 0x7FFFFFFFu}) {
        std::string damaged = bytes;
        // The fire mode count stands after the 4 bytes of version, the 4 of the name's size and
        // the 6 of "g.gun" with its zero.
        damaged.replace(4 + 4 + 6, 4, U32(n));
        GunFile d;
        std::istringstream bad(damaged);
        d.Read(bad);
        EXPECT_TRUE(bad.fail()) << n;
        EXPECT_EQ(d.fireModes.Count(), 0) << n;
    }
    // The cut falls inside the last string, whose size is still whole, so the token must not be
    // left half filled.
    std::istringstream cut(bytes.substr(0, bytes.size() - 2));
    GunFile d;
    d.Read(cut);
    EXPECT_TRUE(cut.fail());
    EXPECT_EQ(d.descriptionToken, HvString());
}

} // namespace
