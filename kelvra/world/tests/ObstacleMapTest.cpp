// The overhead obstacle map: sizing, turning, clipping, and the sample map
// drawn with every layer switched on, compared as a golden image.
#include <gtest/gtest.h>

#include <vector>

#include "GoldenImage.h"
#include "MapFileTestSupport.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimScene.h"
#include "world/ObstacleMap.h"

using namespace mapfiletest;

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;
const std::string kGolden = CORVANE_WORLD_GOLDEN_DIR;

// A map that looks from a fixed point along a fixed facing.
struct FixedMap : ObstacleMap {
    HvVector3 at, facing{1, 0, 0};
    bool GetViewInfo(HvVector3& p, HvVector3& f, HvSimLevel*& level, HvSimRoom*& room) override
    {
        p = at;
        f = facing;
        level = nullptr;
        room = nullptr;
        return true;
    }
};

testsupport::Image ToImage(const std::vector<uint16_t>& pixels, int w, int h, int pitch)
{
    testsupport::Image image(uint32_t(w), uint32_t(h), std::vector<uint8_t>(size_t(w) * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint16_t p = pixels[size_t(y) * pitch + x];
            uint8_t* o = &image.rgba[(size_t(y) * w + x) * 4];
            o[0] = uint8_t((p >> 11) << 3), o[1] = uint8_t(((p >> 5) & 63) << 2), o[2] = uint8_t((p & 31) << 3);
            o[3] = 255;
        }
    return image;
}

} // namespace

TEST(ObstacleMapTest, ResizeKeepsTheWorldAreaAfterTheFirstSizing)
{
    ObstacleMap map;
    map.Resize(150, 150);
    EXPECT_FLOAT_EQ(map.cell, 0.1f);
    map.Resize(800, 600);
    EXPECT_NEAR(map.cell, 0.01875f, 1e-7f);
    EXPECT_NEAR(map.inverseCell, 1.0f / 0.01875f, 1e-3f);
    map.Resize(150, 150);
    EXPECT_NEAR(map.cell, 0.1f, 1e-7f);
}

TEST(ObstacleMapTest, FacingPointsUpAndLinesAreClippedToTheView)
{
    FixedMap map;
    map.Resize(20, 20);
    map.at = {5, 5, 0};
    map.Prepare();
    EXPECT_NEAR(map.turn.x, 0.0f, 1e-6f);
    EXPECT_NEAR(map.turn.y, 1.0f, 1e-6f);
    // A buffer wider than the map: nothing may land beyond column 19.
    const int pitch = 32;
    std::vector<uint16_t> pixels(size_t(pitch) * 20, 0);
    // A line along the facing, far longer than the view: one column, every row.
    map.DrawLine(pixels.data(), pitch, map.Turn({-100, 5}), map.Turn({100, 5}), 1);
    int column = -1, drawn = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < pitch; ++x)
            if (pixels[size_t(y) * pitch + x]) {
                ++drawn;
                if (column < 0) column = x;
                EXPECT_EQ(x, column);
                EXPECT_LT(x, 20);
            }
    EXPECT_EQ(drawn, 20);
    // Wholly outside: nothing.
    std::vector<uint16_t> clean(size_t(pitch) * 20, 0);
    map.DrawLine(clean.data(), pitch, map.Turn({50, 50}), map.Turn({60, 60}), 1);
    for (uint16_t p : clean) EXPECT_EQ(p, 0);
    // Dots outside the inner rectangle are skipped.
    map.DrawDot(clean.data(), pitch, map.Turn({5 - 0.95f, 5}), 1);
    for (uint16_t p : clean) EXPECT_EQ(p, 0);
}

TEST(ObstacleMapTest, SampleMapMatchesItsGolden)
{
    HvSceneSettings::Create();
    HvSceneSettings* s = HvSceneSettings::Get();
    s->showPathPointLinks = s->showPathPoints = s->showCoverPoints = s->showLevelMaps = 1;
    LoaderRig rig;
    testsupport::TempHome home("corvane-obstaclemap");
    OrlMAPLoader loader;
    const std::string path = kData + "/maps/training.map";
    ASSERT_TRUE(loader.Load(path.c_str()));
    HvSimScene::SetBuildBinary(true);
    HvSimScene::Get()->Build(&loader, path.c_str(), 0);
    HvSimScene::SetBuildBinary(false);
    FixedMap map;
    map.Resize(240, 240);
    map.cell = 0.5f;
    map.inverseCell = 2.0f;
    map.at = {50, 55, 0};
    map.Prepare();
    std::vector<uint16_t> pixels(240 * 240, 0);
    map.Draw(pixels.data(), 240);
    HvSceneSettings::Destroy();
    EXPECT_TRUE(testsupport::MatchesGolden(ToImage(pixels, 240, 240, 240), kGolden + "/training_obstacles.png", 0));
}
