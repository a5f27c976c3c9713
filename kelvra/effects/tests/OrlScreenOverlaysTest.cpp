// Where the screen overlays go, how strongly the white-out shows, which mask
// a frame shows and how the night-vision noise moves.
#include "effects/OrlScreenOverlays.h"

#include <gtest/gtest.h>

#include "foundation/HvRandom.h"

namespace {

TEST(OrlScreenOverlays, GridIsMovedByHalfAPixel)
{
    // Half a pixel at 640 is 0.5 / 640 = 0.00078125, taken off x, and 0.5 / 480 is taken off y.
    // The nine points run row by row, index = 3 * row + column, so p[4] is the centre and p[8] the
    // far corner.
    OrlScreenOverlays::Point p[9];
    OrlScreenOverlays::MaskGrid(640, 480, p);
    EXPECT_FLOAT_EQ(p[0].x, -0.00078125f);
    EXPECT_FLOAT_EQ(p[0].y, -0.5f / 480.0f);
    EXPECT_FLOAT_EQ(p[4].x, 0.5f - 0.00078125f);
    EXPECT_FLOAT_EQ(p[8].x, 1.0f - 0.00078125f);
    EXPECT_FLOAT_EQ(p[8].y, 1.0f - 0.5f / 480.0f);
    EXPECT_FLOAT_EQ(p[5].y, p[3].y) << "row by row";
    OrlScreenOverlays::Point q[4];
    // Unlike the grid, which is shifted as a whole, the quad grows by half a pixel on both sides,
    // from -0.00078125 to 1.00078125.
    OrlScreenOverlays::WhiteOutQuad(640, 480, q);
    EXPECT_FLOAT_EQ(q[0].x, -0.00078125f);
    EXPECT_FLOAT_EQ(q[2].x, 1.00078125f);
    EXPECT_FLOAT_EQ(q[2].y, 1.0f + 0.5f / 480.0f);
    OrlScreenOverlays::MaskGrid(0, 0, p); // no device size: no division by zero
    EXPECT_EQ(p[0].x, 0.0f);
}

TEST(OrlScreenOverlays, WhiteOutAlpha)
{
    struct Row {
        float level, alpha;
    };
    // The curve is 1 - (1 - level)^3 with the level held to 0..1: level 0.5 gives 1 - 0.125 =
    // 0.875, -3 gives 0 and 7 gives 1.
    for (Row r : {Row{0.0f, 0.0f}, Row{0.5f, 0.875f}, Row{1.0f, 1.0f}, Row{-3.0f, 0.0f}, Row{7.0f, 1.0f},
                  Row{0.25f, 1.0f - 0.75f * 0.75f * 0.75f}})
        EXPECT_FLOAT_EQ(OrlScreenOverlays::WhiteOutAlpha(r.level), r.alpha) << r.level;
}

TEST(OrlScreenOverlays, NightVisionWinsOverBinoculars)
{
    using M = OrlScreenOverlays::Mask;
    EXPECT_EQ(OrlScreenOverlays::Choose(true, true), M::NightVision);
    EXPECT_EQ(OrlScreenOverlays::Choose(false, true), M::Binocular);
    EXPECT_EQ(OrlScreenOverlays::Choose(false, false), M::None);
}

// At 200 frames a second a step on every fifth frame gives 200 / 5 = 40 steps. The lower bound 33
// leaves room for a step every sixth frame, 200 / 6, when rounded frame times fall just short; 20
// leaves room for every second frame at 40 a second.
TEST(OrlScreenOverlays, NoiseMovesAtMostOncePerFrameAt40FramesAndEveryFifthAt200)
{
    for (auto [fps, minSteps, maxSteps] : {std::tuple{40, 20, 40}, std::tuple{200, 33, 40}}) {
        OrlScreenOverlays o;
        HvRandom random;
        random.Seed(3);
        int steps = 0;
        for (int frame = 1; frame <= fps; ++frame) {
            const float before[2] = {o.offset[0], o.offset[1]};
            if (o.StepNoise(float(frame) / float(fps), random)) {
                ++steps;
                EXPECT_TRUE(o.offset[0] != before[0] || o.offset[1] != before[1]);
            }
            for (float v : o.offset) {
                EXPECT_GE(v, 0.0f);
                EXPECT_LT(v, 1.0f);
            }
        }
        EXPECT_GE(steps, minSteps) << fps;
        EXPECT_LE(steps, maxSteps) << fps;
    }
}

} // namespace

// ---- the meshes on the recording device ----

#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/primitives/HvDynamicMeshNode.h"

namespace {

struct OverlayDraw : ::testing::Test {
    rendertest::D3D8Device device;
    HvCamera view;
    OrlScreenOverlays overlays;
    void SetUp() override
    {
        view.nearZ = 1;
        view.farZ = 100;
        view.UpdateTransform();
        view.Apply();
        overlays.Build();
        // The log is emptied after the set-up, so the tests count the draws made by Draw alone.
        device.Log().Clear();
    }
};

TEST_F(OverlayDraw, NightVisionMaskAndWhiteOutOnAScreen)
{
    overlays.offset[0] = 0.25f;
    overlays.Draw(&view, 640, 480, true, true, 0.5f);
    EXPECT_EQ(device.Log().Count("DrawIndexedPrimitive"), 2u) << "the night mask and the white-out";
    const HvDynamicMeshNode& nv = *overlays.NightMask();
    EXPECT_FLOAT_EQ(nv.vertices[0].position.x, -0.00078125f);
    EXPECT_FLOAT_EQ(nv.vertices[8].position.y, 1.0f - 0.5f / 480.0f);
    EXPECT_FLOAT_EQ(nv.vertices[0].position.z, 0.01f);
    EXPECT_FLOAT_EQ(nv.vertices[4].uv[0].u, 0.99f);
    // Vertex 2 is the right end of the top row: its own noise coordinate is 8, and the offset 0.25
    // set above is added to it.
    EXPECT_FLOAT_EQ(nv.vertices[2].uv[1].u, 8.25f) << "noise coordinates carry the offset";
    EXPECT_FLOAT_EQ(nv.vertices[5].colour.g, 1.0f);
    EXPECT_FLOAT_EQ(nv.vertices[5].colour.r, 0.0f);
    EXPECT_TRUE(overlays.BinocularMask()->vertexData.empty()) << "night vision hides the binocular mask";
    const HvDynamicMeshNode& w = *overlays.WhiteOut();
    EXPECT_FLOAT_EQ(w.vertices[0].colour.a, 0.875f);
    EXPECT_FLOAT_EQ(w.vertices[2].position.x, 1.00078125f);
}

TEST_F(OverlayDraw, BinocularsAloneAndNoWhiteOut)
{
    overlays.Draw(&view, 640, 480, false, true, 0.0f);
    EXPECT_EQ(device.Log().Count("DrawIndexedPrimitive"), 1u);
    // Vertex 3 starts the middle row, so x is at the left edge and y at one half, both less the
    // half pixel.
    EXPECT_FLOAT_EQ(overlays.BinocularMask()->vertices[3].position.x, -0.00078125f);
    EXPECT_FLOAT_EQ(overlays.BinocularMask()->vertices[3].position.y, 0.5f - 0.5f / 480.0f);
    device.Log().Clear();
    overlays.Draw(&view, 640, 480, false, false, 0.0f);
    EXPECT_EQ(device.Log().Count("DrawIndexedPrimitive"), 0u);
    // After Release, Draw must do nothing even with night vision on and a full white-out. The log
    // was already empty, so the count stays 0.
    overlays.Release();
    overlays.Draw(&view, 640, 480, true, false, 1.0f); // not built: nothing
    EXPECT_EQ(device.Log().Count("DrawIndexedPrimitive"), 0u);
}

} // namespace
