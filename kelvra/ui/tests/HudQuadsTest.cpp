// The HUD's quad toolkit: anchoring at the display sizes the game offers,
// the texture-rectangle orientations and a quad mesh's states as the
// recording device receives them.
#include "ui/hud/HudQuads.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/HvString.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/primitives/HvDynamicMeshNode.h"

namespace {

enum class Fn { Left, Right, CenterX, Top, Bottom, CenterY };

struct AnchorCase {
    int w, h;
    Fn fn;
    float f;
    float pixels; // the expected result in device pixels
};

float Apply(Fn fn, float f, const HudScreen& s)
{
    switch (fn) {
    case Fn::Left: return HudAnchorLeft(f, s);
    case Fn::Right: return HudAnchorRight(f, s);
    case Fn::CenterX: return HudAnchorCenterX(f, s);
    case Fn::Top: return HudAnchorTop(f, s);
    case Fn::Bottom: return HudAnchorBottom(f, s);
    case Fn::CenterY: break;
    }
    return HudAnchorCenterY(f, s);
}

class HudAnchoring : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(HudAnchoring, LandsOnWholeMultiplesOfTheVirtualScreen)
{
    const AnchorCase c = GetParam();
    const HudScreen s{c.w, c.h};
    const bool horizontal = c.fn == Fn::Left || c.fn == Fn::Right || c.fn == Fn::CenterX;
    const float size = float(horizontal ? c.w : c.h);
    EXPECT_FLOAT_EQ(Apply(c.fn, c.f, s) * size, c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HudAnchoring,
    ::testing::Values(
        // At 640 x 480 values on whole and half units come back unchanged.
        AnchorCase{640, 480, Fn::Left, 418.5f / 640, 418.5f}, AnchorCase{640, 480, Fn::Bottom, 0.871875f, 418.5f},
        AnchorCase{640, 480, Fn::Right, 600.0f / 640, 600.0f}, AnchorCase{640, 480, Fn::Top, 25.0f / 480, 25.0f},
        // 61.5 units above the bottom at scale 2: 122.5 pixels.
        AnchorCase{1280, 960, Fn::Bottom, 0.871875f, 960 - 122.5f},
        AnchorCase{1280, 960, Fn::Left, 418.5f / 640, 836.5f},
        AnchorCase{1280, 960, Fn::Right, 600.0f / 640, 1280 - 80.0f},
        // 800 x 600 and 1024 x 768 are scale 1: the art keeps its size
        // against its edge.
        AnchorCase{800, 600, Fn::Left, 10.0f / 640, 10.0f}, AnchorCase{800, 600, Fn::Right, 600.0f / 640, 760.0f},
        AnchorCase{800, 600, Fn::Top, 25.0f / 480, 25.0f}, AnchorCase{1024, 768, Fn::Bottom, 0.871875f, 768 - 61.5f},
        AnchorCase{1024, 768, Fn::Right, 0.25f, 1024 - 480.0f},
        // Fractions a quarter, a half and three quarters of the screen.
        AnchorCase{1280, 960, Fn::Left, 0.25f, 320.0f}, AnchorCase{1280, 960, Fn::Left, 0.5f, 640.0f},
        AnchorCase{1280, 960, Fn::Left, 0.75f, 960.0f}, AnchorCase{800, 600, Fn::Top, 0.75f, 360.0f},
        // The centre variants: 20 units either side of the centre are 20 x
        // scale pixels either side of it.
        AnchorCase{640, 480, Fn::CenterX, 0.53125f, 340.0f}, AnchorCase{640, 480, Fn::CenterX, 0.46875f, 300.0f},
        AnchorCase{1280, 960, Fn::CenterX, 0.53125f, 680.0f}, AnchorCase{1280, 960, Fn::CenterX, 0.46875f, 600.0f},
        AnchorCase{1024, 768, Fn::CenterX, 0.53125f, 532.0f}, AnchorCase{1024, 768, Fn::CenterX, 0.46875f, 492.0f},
        AnchorCase{1280, 960, Fn::CenterY, 0.5f + 15.0f / 480, 510.0f},
        AnchorCase{1280, 960, Fn::CenterY, 0.5f - 15.0f / 480, 450.0f},
        // Below 640 x 480 the scale stays 1: the art is not scaled away.
        // A whole unit written as a float just below it keeps its unit.
        AnchorCase{1280, 960, Fn::Bottom, 1.0f - 10.0f / 480, 940.0f},
        AnchorCase{1280, 960, Fn::Right, 1.0f - 3.0f / 640, 1274.0f},
        AnchorCase{320, 240, Fn::Left, 10.0f / 640, 10.0f}, AnchorCase{320, 240, Fn::Bottom, 0.871875f, 240 - 61.5f}));

// Every variant at the four display sizes the options offer, at a quarter,
// a half and three quarters of the virtual screen, in device pixels.
TEST(HudAnchoring, EveryVariantAtTheOfferedSizesAndQuarterFractions)
{
    struct Size {
        int w, h;
        float left[3], right[3], centreX[3], top[3], bottom[3], centreY[3];
    } sizes[] = {
        {640, 480, {160, 320, 480}, {160, 320, 480}, {160, 320, 480}, {120, 240, 360}, {120, 240, 360}, {120, 240, 360}},
        // Scale 1: the art keeps its 640 x 480 size against its anchor.
        {800, 600, {160, 320, 480}, {320, 480, 640}, {240, 400, 560}, {120, 240, 360}, {240, 360, 480}, {180, 300, 420}},
        {1024, 768, {160, 320, 480}, {544, 704, 864}, {352, 512, 672}, {120, 240, 360}, {408, 528, 648}, {264, 384, 504}},
        // Scale 2 fills the screen as 640 x 480 does.
        {1280, 960, {320, 640, 960}, {320, 640, 960}, {320, 640, 960}, {240, 480, 720}, {240, 480, 720}, {240, 480, 720}},
    };
    const float fractions[3] = {0.25f, 0.5f, 0.75f};
    for (const Size& z : sizes) {
        const HudScreen s{z.w, z.h};
        for (int i = 0; i < 3; ++i) {
            const float f = fractions[i];
            const std::string at = std::to_string(z.w) + "x" + std::to_string(z.h) + " at " + std::to_string(f);
            EXPECT_FLOAT_EQ(HudAnchorLeft(f, s) * float(z.w), z.left[i]) << at;
            EXPECT_FLOAT_EQ(HudAnchorRight(f, s) * float(z.w), z.right[i]) << at;
            EXPECT_FLOAT_EQ(HudAnchorCenterX(f, s) * float(z.w), z.centreX[i]) << at;
            EXPECT_FLOAT_EQ(HudAnchorTop(f, s) * float(z.h), z.top[i]) << at;
            EXPECT_FLOAT_EQ(HudAnchorBottom(f, s) * float(z.h), z.bottom[i]) << at;
            EXPECT_FLOAT_EQ(HudAnchorCenterY(f, s) * float(z.h), z.centreY[i]) << at;
        }
    }
}

// Whole units either side of the centre lie the same number of device
// pixels either side of it, at every size. A half unit keeps its half pixel
// on the side it is written on, so at scale 2 it is one pixel off symmetry:
// 20.5 units right of the centre is 41.5 pixels, 20.5 left is 40.5.
TEST(HudAnchoring, CentreVariantsAreSymmetricForWholeUnits)
{
    // Device pixels back from fractions of the screen: good to a thousandth.
    constexpr float kPixel = 1e-3f;
    for (const HudScreen s : {HudScreen{640, 480}, HudScreen{800, 600}, HudScreen{1024, 768}, HudScreen{1280, 960}}) {
        const float w = float(s.width), h = float(s.height);
        for (float units : {1.0f, 3.0f, 20.0f, 75.0f, 160.0f, 319.0f}) {
            const float right = HudAnchorCenterX(0.5f + units / 640, s) * w - w / 2;
            const float left = w / 2 - HudAnchorCenterX(0.5f - units / 640, s) * w;
            EXPECT_NEAR(right, left, kPixel) << s.width << " " << units;
            EXPECT_NEAR(right, units * float(HudScaleX(s)), kPixel) << s.width << " " << units;
            if (units >= 240) continue;
            const float below = HudAnchorCenterY(0.5f + units / 480, s) * h - h / 2;
            const float above = h / 2 - HudAnchorCenterY(0.5f - units / 480, s) * h;
            EXPECT_NEAR(below, above, kPixel) << s.height << " " << units;
            EXPECT_NEAR(below, units * float(HudScaleY(s)), kPixel) << s.height << " " << units;
        }
    }
    const HudScreen big{1280, 960};
    EXPECT_NEAR(HudAnchorCenterX(0.5f + 20.5f / 640, big) * 1280 - 640, 41.5f, kPixel);
    EXPECT_NEAR(640 - HudAnchorCenterX(0.5f - 20.5f / 640, big) * 1280, 40.5f, kPixel);
    const HudScreen small{800, 600};
    EXPECT_NEAR(HudAnchorCenterX(0.5f + 20.5f / 640, small) * 800 - 400, 20.5f, kPixel);
    EXPECT_NEAR(400 - HudAnchorCenterX(0.5f - 20.5f / 640, small) * 800, 20.5f, kPixel);
}

TEST(HudAnchoring, HalfPixelOnlyStrictlyInsideTheMiddleHalf)
{
    struct Row {
        float r, half;
    };
    for (Row row : {Row{0.0f, 0.0f}, Row{0.25f, 0.0f}, Row{0.2501f, 0.5f}, Row{0.5f, 0.5f}, Row{0.7499f, 0.5f},
                    Row{0.75f, 0.0f}, Row{0.9f, 0.0f}})
        EXPECT_EQ(HudHalfPixel(row.r), row.half) << row.r;
    EXPECT_EQ(HudScaleX({639, 479}), 1);
    EXPECT_EQ(HudScaleY({639, 479}), 1);
    EXPECT_EQ(HudScaleX({1920, 1080}), 3);
    EXPECT_EQ(HudScaleY({1920, 1080}), 2);
}

TEST(HudAnchoring, RectangleFormsConvertAllFourValues)
{
    const HudScreen s{1280, 960};
    HudRect out;
    const HudRect v{10.0f / 640, 0.871875f, 50.0f / 640, 1.0f - 10.0f / 480};
    EXPECT_EQ(&HudRectLeftBottom(out, v, s), &out);
    EXPECT_FLOAT_EQ(out.x0 * 1280, 20.0f);
    EXPECT_FLOAT_EQ(out.y0 * 960, 960 - 122.5f);
    EXPECT_FLOAT_EQ(out.x1 * 1280, 100.0f);
    EXPECT_FLOAT_EQ(out.y1 * 960, 940.0f);
    HudRectRightBottom(out, v, s);
    // Right-anchored values still count from the left of the virtual
    // screen: 10 units is 630 from the right edge.
    EXPECT_FLOAT_EQ(out.x0 * 1280, 1280 - 1260.0f);
    EXPECT_FLOAT_EQ(out.x1 * 1280, 1280 - 1180.0f);
    EXPECT_FLOAT_EQ(out.y1 * 960, 940.0f);
    HudRectCenter(out, HudRect{0.46875f, 0.5f - 15.0f / 480, 0.53125f, 0.5f + 15.0f / 480}, s);
    EXPECT_FLOAT_EQ(out.x0 * 1280, 600.0f) << "20 units left of the middle at scale 2";
    EXPECT_FLOAT_EQ(out.x1 * 1280, 680.0f);
    EXPECT_FLOAT_EQ(out.y0 * 960, 450.0f);
    EXPECT_FLOAT_EQ(out.y1 * 960, 510.0f);
}

struct TexCase {
    bool mu, mv, bc, ad;
    // corners A, B, C, D as (u, v): l = 1, t = 2, r = 3, b = 4
    int corners[4][2];
};

class HudTexRect : public ::testing::TestWithParam<TexCase> {};

TEST_P(HudTexRect, CornersFollowTheFlagsInOrder)
{
    const TexCase c = GetParam();
    HvDynamicMeshNode mesh;
    HudBuildQuads(mesh, 2, nullptr);
    mesh.texCoordsDirty = 0;
    HudSetQuadTexRect(mesh, 4, HudRect{1, 2, 3, 4}, c.mu, c.mv, c.bc, c.ad);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(mesh.vertices[size_t(4 + k)].uv[0].u, float(c.corners[k][0])) << k;
        EXPECT_EQ(mesh.vertices[size_t(4 + k)].uv[0].v, float(c.corners[k][1])) << k;
        EXPECT_EQ(mesh.vertices[size_t(k)].uv[0].u, 0.0f) << "the first quad is untouched";
    }
    EXPECT_EQ(mesh.texCoordsDirty, 1);
    EXPECT_EQ(mesh.deviceDirty, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, HudTexRect,
    ::testing::Values(TexCase{0, 0, 0, 0, {{1, 2}, {3, 2}, {1, 4}, {3, 4}}},  // as drawn
                      TexCase{1, 0, 0, 0, {{3, 2}, {1, 2}, {3, 4}, {1, 4}}},  // mirrored left-right
                      TexCase{0, 0, 1, 0, {{1, 2}, {1, 4}, {3, 2}, {3, 4}}},  // about the main diagonal
                      TexCase{1, 1, 0, 0, {{3, 4}, {1, 4}, {3, 2}, {1, 2}}},  // half a turn
                      TexCase{1, 0, 0, 1, {{1, 4}, {1, 2}, {3, 4}, {3, 2}}},  // quarter images
                      TexCase{0, 1, 0, 1, {{3, 2}, {3, 4}, {1, 2}, {1, 4}}}));

TEST(HudQuads, BuildLinksTwoTrianglesAQuadInWhiteAtTheOrigin)
{
    HvDynamicMeshNode mesh;
    HudBuildQuads(mesh, 3, nullptr);
    ASSERT_EQ(mesh.vertices.size(), 12u);
    ASSERT_EQ(mesh.faces.size(), 6u);
    EXPECT_EQ(mesh.activeFaceCount, 6u);
    const uint32_t expected[2][3] = {{10, 11, 8}, {11, 9, 8}};
    for (int t = 0; t < 2; ++t)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(mesh.faces[size_t(4 + t)].corner[c], expected[t][c]);
    for (const HvPrimitiveVertex& v : mesh.vertices) {
        EXPECT_EQ(v.position.x, 0.0f);
        EXPECT_EQ(v.colour.a, 1.0f);
        EXPECT_EQ(v.packed, 0xFFFFFFFFu);
    }
    HudSetQuadRect(mesh, 8, HudRect{0.1f, 0.2f, 0.3f, 0.4f});
    const float at[4][2] = {{0.1f, 0.2f}, {0.3f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.4f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(mesh.vertices[size_t(8 + k)].position.x, at[k][0]);
        EXPECT_EQ(mesh.vertices[size_t(8 + k)].position.y, at[k][1]);
        EXPECT_EQ(mesh.vertices[size_t(8 + k)].position.z, kHudDepth);
    }
    mesh.coloursDirty = 0;
    HudSetQuadColor(mesh, 4, HudColorBytes(80, 204, 80));
    EXPECT_EQ(mesh.vertices[5].packed, 0xFF50CC50u);
    EXPECT_EQ(mesh.vertices[8].packed, 0xFFFFFFFFu);
    EXPECT_EQ(mesh.coloursDirty, 1);
    // A vertex past the mesh is not written.
    HudSetQuadRect(mesh, 12, HudRect{1, 1, 1, 1});
    HudSetQuadColor(mesh, 10, HvColor{0, 0, 0, 0});
    EXPECT_EQ(mesh.vertices[11].packed, 0xFFFFFFFFu);
}

// The states a quad mesh draws with, from the recording device's call log.
class HudQuadStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        HvRendererStateSets::Install();
        view.nearZ = 1;
        view.farZ = 100;
        view.UpdateTransform();
        view.Apply();
    }
    std::string Draw(HvDynamicMeshNode& mesh)
    {
        HudSetQuadRect(mesh, 0, HudRect{0.25f, 0.25f, 0.75f, 0.75f});
        device.Log().Clear();
        HudDrawMesh(mesh, &view);
        return device.Log().ToString();
    }
    rendertest::D3D8Device device;
    HvCamera view;
};

TEST_F(HudQuadStates, BlendOnDepthAndFogOffWithoutATextureUnlessNamed)
{
    HvDynamicMeshNode mesh;
    HudBuildQuads(mesh, 1, nullptr);
    const std::string log = Draw(mesh);
    EXPECT_EQ(device.Log().Count("DrawIndexedPrimitive"), 1u) << log;
    // D3DRS_ALPHABLENDENABLE (27) on, source alpha (5) over inverse source
    // alpha (6), D3DRS_FOGENABLE (28) off, D3DRS_ZENABLE (7) off.
    for (const char* call : {"SetRenderState(27, 1)", "SetRenderState(19, 5)", "SetRenderState(20, 6)",
                             "SetRenderState(28, 0)", "SetRenderState(7, 0)", "DrawIndexedPrimitive(4, 0, 4, 0, 2)"})
        EXPECT_NE(log.find(call), std::string::npos) << call << "\n" << log;
    EXPECT_EQ(mesh.stateSet->FindState(HvRenderState::kBaseTexture), nullptr) << "the caller adds one";
}

TEST(HudQuads, ANamedTextureAddsItsStateSharedFromTheCache)
{
    HvRendererStateSets::Install();
    rendertest::CountingDevice device;
    HvDynamicMeshNode a, b;
    const HvString name("HUD.hvb");
    HudBuildQuads(a, 6, &name);
    HudBuildQuads(b, 1, &name);
    HvRenderState* texture = a.stateSet->FindState(HvRenderState::kBaseTexture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, b.stateSet->FindState(HvRenderState::kBaseTexture)) << "one shared state";
    EXPECT_EQ(a.stateSet->FindState(HvRenderState::kFog), b.stateSet->FindState(HvRenderState::kFog));
    // The tint that keeps the vertex colours (mode 1, white): a scene's tint
    // left in the record would otherwise colour the HUD.
    const auto* tint = static_cast<const HvTintState*>(a.stateSet->FindState(HvRenderState::kTint));
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->mode, 1u);
    EXPECT_EQ(tint->color, HvColor::White);
    ASSERT_EQ(device.surfaces.created.size(), 1u);
    EXPECT_EQ(device.surfaces.created[0], "hud.hvb") << "names are matched in lower case";
    // Built again, the list holds the same states once each.
    HudBuildQuads(a, 6, &name);
    EXPECT_EQ(a.stateSet->FindState(HvRenderState::kBaseTexture), texture);
}

} // namespace

namespace {

// The display forces its fog on the device and only unlocks it; the HUD
// drawn after it turns fog off on the device itself.
TEST_F(HudQuadStates, FogForcedByTheSceneIsOffForTheHud)
{
    HvDynamicMeshNode mesh;
    HudBuildQuads(mesh, 1, nullptr);
    device->ForceFog(4, 255, 255, 255, 1.0f, 50.0f, 1.0f);
    device->fogLocked = false;
    const std::string log = Draw(mesh);
    const size_t off = log.rfind("SetRenderState(28, 0)"), draw = log.find("DrawIndexedPrimitive");
    ASSERT_NE(off, std::string::npos) << log;
    EXPECT_LT(off, draw) << log;
    EXPECT_EQ(log.find("SetRenderState(28, 1)", off), std::string::npos) << log;
}

} // namespace
