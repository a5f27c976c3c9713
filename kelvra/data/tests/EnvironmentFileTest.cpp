/*
 * Checks the environment data file through its XML form: the values left for elements a file does
 * not give, the text that counts as night, a save followed by a load, and a load refused for its
 * root tag. The tests put their text in a temporary folder and hand the loader the finder index
 * they get back.
 */
#include "data/EnvironmentFile.h"

#include <gtest/gtest.h>

#include "DataTestFolder.h"

namespace {

TEST(EnvironmentFile, DefaultsAndNightRule)
{
    DataTestFolder f;
    // Blanks before the 1 are accepted but one after it is not, so the comparison is not a plain
    // trim on both sides.
    const struct {
        const char* night;
        bool expected;
    } cases[] = {{"1", true}, {"  1", true}, {"1 ", false}, {"yes", false}, {"", false}};
    for (const auto& c : cases) {
        EnvironmentFile e;
        const std::string text = std::string("<EnvironmentFile><Night>") + c.night + "</Night></EnvironmentFile>";
        ASSERT_TRUE(e.LoadFromFile(f.Put("e.env", text))) << c.night;
        EXPECT_EQ(e.night, c.expected) << "'" << c.night << "'";
        EXPECT_TRUE(e.fogEnabled);
        EXPECT_EQ(e.fogRed, 128);
        EXPECT_FLOAT_EQ(e.fogNear, 80.0f);
        EXPECT_FLOAT_EQ(e.farPlane, 100.0f);
        EXPECT_FALSE(e.hasSkybox);
    }
}

TEST(EnvironmentFile, RoundTripAndWrongRoot)
{
    DataTestFolder f;
    EnvironmentFile e;
    e.mapFileName.SetPath("maps\\Harbor.map");
    e.farPlane = 250.5f;
    e.fogRed = 10;
    e.fogLayerHeight = 3.25f;
    e.night = true;
    ASSERT_TRUE(e.SaveToFile(f.Index("h.env")));
    const std::string text = f.Read("h.env");
    // No skybox was set, so its element is left out rather than written empty.
    EXPECT_EQ(text.find("SkyboxFileName"), std::string::npos);
    EXPECT_NE(text.find("<Fog Near = \"80\" Far = \"100\" Red = \"10\" Green = \"128\" Blue = \"128\" "
                        "LayerRange = \"90\" LayerHeight = \"3.25\"/>"),
              std::string::npos)
        << text;

    EnvironmentFile back;
    ASSERT_TRUE(back.LoadFromFile(f.Put("h.env", text)));
    EXPECT_EQ(back.mapFileName, "maps\\Harbor.map");
    EXPECT_FLOAT_EQ(back.farPlane, 250.5f);
    EXPECT_EQ(back.fogRed, 10);
    EXPECT_FLOAT_EQ(back.fogLayerHeight, 3.25f);
    EXPECT_TRUE(back.night);
    EXPECT_FALSE(back.hasSkybox);

    // The log is emptied so that the message can only come from this load. The 1 is neither the 10
    // that was loaded nor the default 128, so finding 128 afterwards proves that the failing load
    // did the reset.
    DataTestFolder::LogText().clear();
    back.fogRed = 1;
    EXPECT_FALSE(back.LoadFromFile(f.Put("w.env", "<Environment><FarPlane>5</FarPlane></Environment>")));
    EXPECT_NE(DataTestFolder::LogText().find("EnvironmentFile: Invalid XML root node"), std::string::npos);
    EXPECT_EQ(back.fogRed, 128) << "a failed load leaves the reset values";
    EXPECT_FLOAT_EQ(back.farPlane, 100.0f);
}

} // namespace
