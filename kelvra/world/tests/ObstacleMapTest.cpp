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
#include "CorvaneBuildPaths.h"

using namespace mapfiletest;

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;
const std::string kGolden = CORVANE_WORLD_GOLDEN_DIR;

// A map that looks from a fixed point along a fixed facing.
struct FixedMap : ObstacleMap {
    // The facing starts along +x, so a test only has to place the map before it calls Prepare.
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

// The pitch counts pixels, not bytes, and may exceed w. Padding at the end of a source row is
// skipped, and the image comes out with tight rows.
testsupport::Image ToImage(const std::vector<uint16_t>& pixels, int w, int h, int pitch)
{
    testsupport::Image image(uint32_t(w), uint32_t(h), std::vector<uint8_t>(size_t(w) * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint16_t p = pixels[size_t(y) * pitch + x];
            uint8_t* o = &image.rgba[(size_t(y) * w + x) * 4];
            // Each pixel holds 5 bits of red, 6 of green and 5 of blue. They are shifted up with
            // the low bits left at zero, so 0xFFFF becomes 248, 252, 248 and not 255 throughout.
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
    // The width of 150 cells at 0.1 is 15 units. Spread over 800 pixels that gives 15 / 800 =
    // 0.01875, so the width sets the cell and not the height.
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
    // A facing along +x needs a quarter turn to point up the map, hence (0, 1).
    EXPECT_NEAR(map.turn.x, 0.0f, 1e-6f);
    EXPECT_NEAR(map.turn.y, 1.0f, 1e-6f);
    // A buffer wider than the map: nothing may land beyond column 19.
    const int pitch = 32;
    // Columns 20 to 31 are padding. Zero marks an untouched pixel, so the drawn colour has to be
    // non-zero.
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
    // Every drawn pixel shares one column, so a count of 20 means that each of the 20 rows was
    // filled.
    EXPECT_EQ(drawn, 20);
    // Wholly outside: nothing.
    std::vector<uint16_t> clean(size_t(pitch) * 20, 0);
    map.DrawLine(clean.data(), pitch, map.Turn({50, 50}), map.Turn({60, 60}), 1);
    for (uint16_t p : clean) EXPECT_EQ(p, 0);
    // Dots outside the inner rectangle are skipped.
    map.DrawDot(clean.data(), pitch, map.Turn({5 - 0.95f, 5}), 1);
    // With a cell of 0.1 the view reaches 1 unit from its centre. A dot 0.95 behind the centre is
    // still inside the view, but in its outermost row. The buffer is reused, which works because
    // the line above left it blank.
    for (uint16_t p : clean) EXPECT_EQ(p, 0);
}

TEST(ObstacleMapTest, SampleMapMatchesItsGolden)
{
    HvSceneSettings::Create();
    HvSceneSettings* s = HvSceneSettings::Get();
    s->showPathPointLinks = s->showPathPoints = s->showCoverPoints = s->showLevelMaps = 1;
    // The rig is declared before the loader and the map, so it is destroyed after them. Its
    // destructor deletes the global scene and map root.
    LoaderRig rig;
    testsupport::TempHome home("corvane-obstaclemap");
    OrlMAPLoader loader;
    const std::string path = kData + "/maps/training.map";
    ASSERT_TRUE(loader.Load(path.c_str()));
    HvSimScene::SetBuildBinary(true);
    HvSimScene::Get()->Build(&loader, path.c_str(), 0);
    // The switch is static and would carry over into later tests, so it is on for this one build
    // only.
    HvSimScene::SetBuildBinary(false);
    FixedMap map;
    map.Resize(240, 240);
    // Resize has already set a cell, which is replaced here to show 240 * 0.5 = 120 units around
    // (50, 55). The inverse is a separate field and has to change with it.
    map.cell = 0.5f;
    map.inverseCell = 2.0f;
    map.at = {50, 55, 0};
    map.Prepare();
    std::vector<uint16_t> pixels(240 * 240, 0);
    map.Draw(pixels.data(), 240);
    HvSceneSettings::Destroy();
    EXPECT_TRUE(testsupport::MatchesGolden(ToImage(pixels, 240, 240, 240), kGolden + "/training_obstacles.png", 0));
}

#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/VaskObstacleMap.h"

TEST(VaskObstacleMapTest, ZoomIsKeptWithinTheExtentAndAbove001)
{
    // No scene is needed: the view starts with an extent of 400 units and its home at the origin.
    VaskObstacleMap view(nullptr);
    view.SetClientSize(200, 200);
    view.SetZoom(0.001f);
    // Zoom is world units per pixel, so the lower limit is the closest view.
    EXPECT_FLOAT_EQ(view.GetZoom(), 0.01f);
    view.SetZoom(5.0f);
    EXPECT_FLOAT_EQ(view.GetZoom(), 2.0f); // 400 units over 200 pixels
    EXPECT_FLOAT_EQ(view.inverseZoom, 0.5f);
    // The whole extent is shown, so the centre stays at home.
    view.SetCentre({150, -150, 0});
    EXPECT_FLOAT_EQ(view.GetCentre().x, 0.0f);
    EXPECT_FLOAT_EQ(view.GetCentre().y, 0.0f);
    // A 0 size counts as 1.
    view.SetClientSize(0, 0);
    EXPECT_EQ(view.clientWidth, 1);
    EXPECT_EQ(view.clientHeight, 1);
}

TEST(VaskObstacleMapTest, ScreenAndWorldMapBothWays)
{
    VaskObstacleMap view(nullptr);
    view.SetClientSize(100, 50);
    view.ResetView(); // zoom 0.2 at home (0, 0): the view is 20 x 10
    HvVector2 min, max;
    view.GetViewRect(min, max);
    EXPECT_FLOAT_EQ(min.x, -10.0f);
    EXPECT_FLOAT_EQ(max.y, 5.0f);
    HvVector3 w;
    ASSERT_TRUE(view.ScreenToWorld({0, 0}, w)); // top left pixel's centre
    // Half a pixel is 0.1 units. World y runs up while screen y runs down, so the centre lies at
    // -10 + 0.1 and 5 - 0.1.
    EXPECT_NEAR(w.x, -9.9f, 1e-5f);
    EXPECT_NEAR(w.y, 4.9f, 1e-5f);
    HvVector2 p;
    view.WorldToScreen(w, p);
    // The way back gives a fractional position, the pixel's centre, and not its whole-number
    // index.
    EXPECT_NEAR(p.x, 0.5f, 1e-4f);
    EXPECT_NEAR(p.y, 0.5f, 1e-4f);
    // Valid columns are 0 to 99, so 100 is the first one outside.
    EXPECT_FALSE(view.ScreenToWorld({100, 0}, w));
    EXPECT_FALSE(view.ScreenToWorld({0, -1}, w));
}

TEST(VaskObstacleMapTest, FitSceneSizesTheExtentFromTheFloors)
{
    // The extent is square and follows the longer side: a side of 500 gives 540, while 100 falls
    // under the minimum of 400.
    struct Case {
        float sx, sy, extent;
    } cases[] = {{100, 30, 400}, {500, 30, 540}};
    for (const Case& c : cases) {
        HvSimScene scene;
        auto* room = new HvSimRoom();
        scene.rooms.Append(room);
        auto* level = new HvSimLevel();
        // The box starts away from the origin, so home must be its centre and not half its size:
        // (60, 35) in the first case.
        level->floorBox.Set({10, 20, 0}, {10 + c.sx, 20 + c.sy, 1});
        room->levels.Append(level);
        room->levels.Append(new HvSimLevel()); // an unset floor box is skipped
        VaskObstacleMap view(&scene);
        view.FitScene();
        EXPECT_FLOAT_EQ(view.extentWidth, c.extent);
        EXPECT_FLOAT_EQ(view.extentHeight, c.extent);
        EXPECT_FLOAT_EQ(view.home.x, 10 + c.sx / 2);
        EXPECT_FLOAT_EQ(view.home.y, 20 + c.sy / 2);
        EXPECT_EQ(view.GetRoomCount(), 1);
        // Neither of the room's two levels counts as a floor here.
        EXPECT_EQ(view.GetFloorCount(), 0);
    }
}

TEST(VaskObstacleMapTest, RoomNumbersAndCentresOfTheSampleMap)
{
    LoaderRig rig;
    OrlMAPLoader loader;
    ASSERT_TRUE(loader.Load((kData + "/maps/training.map").c_str()));
    ASSERT_TRUE(loader.LoadRoomData());
    VaskObstacleMap view(HvSimScene::Get());
    EXPECT_EQ(view.GetRoomCount(), 4);
    EXPECT_EQ(view.GetRoomNumber(2), 2);
    EXPECT_EQ(view.GetRoomNumber(9), -1);
    HvVector3 c;
    // Starts at a value the call must overwrite, so the 0 checked below cannot be a leftover.
    int32_t floor = 5;
    ASSERT_TRUE(view.GetRoomCentre(3, c, floor));
    EXPECT_FLOAT_EQ(c.x, 25.0f);
    EXPECT_FLOAT_EQ(c.y, 105.0f);
    EXPECT_EQ(floor, 0); // no level-map values: floor 0
    EXPECT_FALSE(view.GetRoomCentre(7, c, floor));
}
