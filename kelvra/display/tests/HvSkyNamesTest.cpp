// The parameters in the sky model's names: the bracket rules, and each
// reader's count that makes it succeed, as tables of names.
#include "display/sky/HvSkyNames.h"

#include <gtest/gtest.h>

#include "display/sky/HvSky.h"

namespace {

// An empty pair still yields a field, so "[]" gives one empty string and not an empty list. That
// matters to the readers below, whose result depends on the number of fields.
TEST(HvSkyNameFields, BracketRules)
{
    struct Case {
        const char* name;
        std::vector<std::string> fields;
    } cases[] = {
        {"sun", {}},
        {"sun[1][a]", {"1", "a"}},
        {"x[1]junk[2] [3]tail", {"1", "2", "3"}},
        {"[1][2", {"1"}},             // an unclosed "[" ends the reading
        {"[1]]2[3]", {"1", "3"}},      // a stray "]" is text outside brackets
        {"[a[b]c]", {"a[b"}},          // the first "]" closes the field
        {"[]", {""}},
        {"]x[y]", {"y"}},
        {"[1][2][3][4][5][6][", {"1", "2", "3", "4", "5", "6"}},
    };
    for (const Case& c : cases) EXPECT_EQ(HvSkyNameFields(c.name), c.fields) << c.name;
}

// The colour is read apart from the rest, from the fourth field on, even when the count is
// refused: "sun[10][0][0][51]" fails and gives the default size and textures, yet red becomes 51 /
// 255 = 0.2 while green and blue keep the white passed in.
TEST(HvSkyNames, SunNeedsExactlySixFields)
{
    struct Case {
        const char* name;
        bool ok;
        float size;
        const char* glow;
        const char* sun;
        float red, green, blue;
    } cases[] = {
        {"sun[1.5][g.hvb][s.hvb][255][0][51]", true, 1.5f, "g.hvb", "s.hvb", 1, 0, 0.2f},
        {"sun[1.5][g.hvb][s.hvb][255][0][51][", true, 1.5f, "g.hvb", "s.hvb", 1, 0, 0.2f},
        // Four fields (a cloud layer's): defaults, but the red read stays.
        {"sun[10][0][0][51]", false, 0.5f, "glow.hvb", "sun.hvb", 0.2f, 1, 1},
        {"sun[1][g][s][0][0][0][9]", false, 0.5f, "glow.hvb", "sun.hvb", 0, 0, 0},
        {"sun", false, 0.5f, "glow.hvb", "sun.hvb", 1, 1, 1},
        {"sun[ 2e1 ][g][s][ 17x][+3][-0]", true, 20.0f, "g", "s", 17 / 255.0f, 3 / 255.0f, 0},
    };
    for (const Case& c : cases) {
        HvSkySunName out;
        // No row expects 99, so a reader that left the size untouched on failure would be caught
        // here.
        out.size = 99;
        HvColor colour = HvColor::White;
        EXPECT_EQ(HvSkyReadSunName(c.name, out, colour), c.ok) << c.name;
        EXPECT_FLOAT_EQ(out.size, c.size) << c.name;
        EXPECT_STREQ(out.glowTexture.CStr(), c.glow) << c.name;
        EXPECT_STREQ(out.sunTexture.CStr(), c.sun) << c.name;
        EXPECT_FLOAT_EQ(colour.red, c.red) << c.name;
        EXPECT_FLOAT_EQ(colour.green, c.green) << c.name;
        EXPECT_FLOAT_EQ(colour.blue, c.blue) << c.name;
        EXPECT_FLOAT_EQ(colour.alpha, 1.0f) << c.name;
    }
}

// One field is the turning speed in degrees. With two or more the call returns false and the speed
// falls back to 5, but the fields after the first still go into the colour, so "[1][0]" gives 5
// degrees and a red of 0.
TEST(HvSkyNames, CloudLayersTurnOnOneFieldAndColourOnFour)
{
    struct Case {
        const char* name;
        bool ok;
        float degrees;
        float red, green, blue;
    } cases[] = {
        {"<cloudlayertype1>[12.5]", true, 12.5f, 1, 1, 1},
        {"<cloudlayertype1>[12.5][255][0][0]", false, 5.0f, 1, 0, 0},
        {"<cloudlayertype1>", false, 5.0f, 1, 1, 1},
        {"<cloudlayertype1>[1][0]", false, 5.0f, 0, 1, 1},
    };
    for (const Case& c : cases) {
        float degrees = -1;
        HvColor colour = HvColor::White;
        EXPECT_EQ(HvSkyReadCloudType1Name(c.name, degrees, colour), c.ok) << c.name;
        EXPECT_FLOAT_EQ(degrees, c.degrees) << c.name;
        EXPECT_FLOAT_EQ(colour.red, c.red) << c.name;
        EXPECT_FLOAT_EQ(colour.green, c.green) << c.name;
        EXPECT_FLOAT_EQ(colour.blue, c.blue) << c.name;
    }
    HvColor colour = HvColor::White;
    // This kind of layer has no speed in its name, so the colour begins at the first field: 0 goes
    // to red and 102 / 255 = 0.4 to green.
    HvSkyReadCloudType2Name("<cloudlayertype2>[0][102]", colour);
    EXPECT_FLOAT_EQ(colour.red, 0);
    EXPECT_FLOAT_EQ(colour.green, 0.4f);
    EXPECT_FLOAT_EQ(colour.blue, 1) << "a component not given keeps white";
}

TEST(HvSkyNames, LightningNeedsSevenFieldsElseTheDefaultDescriptor)
{
    // A sky that has loaded nothing already holds the default descriptor.
    const HvSky sky;
    HvLightningDescriptor out;
    ASSERT_TRUE(HvSkyReadLightningName("lightning[1][30][4][2.5][255][0][0]", out, sky.defaultDescriptor));
    EXPECT_EQ(out.spareFlag, 1);
    // The name gives degrees and the descriptor holds radians: 30 * pi / 180 = pi / 6.
    EXPECT_NEAR(out.spread, HvSky::kPi / 6, 1e-6);
    EXPECT_FLOAT_EQ(out.flashScale, 4);
    EXPECT_FLOAT_EQ(out.spareNumber, 2.5f);
    EXPECT_FLOAT_EQ(out.colour.red, 1);
    EXPECT_FLOAT_EQ(out.colour.green, 0);

    ASSERT_TRUE(HvSkyReadLightningName("lightning[2][0][1][0][0][0][0]", out, sky.defaultDescriptor));
    EXPECT_EQ(out.spareFlag, 0) << "only 1 means true";

    // Six fields: a copy of the default descriptor.
    EXPECT_FALSE(HvSkyReadLightningName("lightning[1][30][4][2.5][255][0]", out, sky.defaultDescriptor));
    // The call before left black, a spread of 0 and a scale of 1 in out, so these checks show that
    // a refused name overwrites old values.
    EXPECT_EQ(out.colour, HvColor::White);
    EXPECT_NEAR(out.spread, HvSky::kPi / 12, 1e-6);
    EXPECT_FLOAT_EQ(out.flashScale, 8);
    EXPECT_FLOAT_EQ(out.spareNumber, 1);
}

} // namespace
