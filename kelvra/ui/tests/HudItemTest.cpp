// The action progress ring: the quarters each progress shows, the icons, the
// handles, and its quads at the screen centre.
#include "ui/hud/HudItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/hud/HudQuads.h"

namespace {

// The stage a quarter shows, read back from its top-left texture corner
// whatever its orientation (stages are 33 pixels apart from 0).
int StageOf(const HvDynamicMeshNode& mesh, int quarter)
{
    // Starting from the texture's right edge, the minimum over the quad's four corners is its left
    // edge, so a quarter whose texture is turned or mirrored still gives the right stage.
    float u = 1.0f;
    for (int k = 0; k < 4; ++k) u = std::min(u, mesh.vertices[size_t(4 * quarter + k)].uv[0].u);
    // The smallest u times 256 is a pixel column, and stages lie 33 pixels apart: column 132 gives
    // 4. Rounding instead of truncating keeps a small float error from dropping a stage.
    return int(std::lround(u * 256.0f / 33.0f));
}

// In each row the four stages add up to the step, since a quarter holds at most 4 of the 16 steps:
// step 13 is 4 + 4 + 4 + 1.
struct RingCase {
    float progress;
    int step;
    int stages[4];
};

class HudRing : public ::testing::TestWithParam<RingCase> {};

// Show only takes in the progress here; the quarters are read after UpdateRing, which turns it
// into a step and sets the texture corners.
TEST_P(HudRing, FillsClockwiseInSixteenSteps)
{
    const RingCase c = GetParam();
    HudItem item;
    item.Show(c.progress, 0);
    item.UpdateRing();
    EXPECT_EQ(item.GetStepShown(), c.step);
    for (int q = 0; q < 4; ++q) EXPECT_EQ(StageOf(item.Mesh(), q), c.stages[q]) << "quarter " << q;
}

// NaN compares false with everything, so a plain range clamp could let it through; its row expects
// an empty ring.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The step is the progress times 16, rounded to nearest: 0.1 gives 1.6, so 2; 0.8 gives 12.8, so
// 13; 0.97 gives 15.52, so already 16. Progress outside 0 to 1 is held to the ends, as 7 and -3
// show.
INSTANTIATE_TEST_SUITE_P(Progress, HudRing,
                         ::testing::Values(RingCase{0.0f, 0, {0, 0, 0, 0}}, RingCase{0.1f, 2, {2, 0, 0, 0}},
                                           RingCase{0.5f, 8, {4, 4, 0, 0}}, RingCase{0.8f, 13, {4, 4, 4, 1}},
                                           RingCase{0.97f, 16, {4, 4, 4, 4}}, RingCase{1.0f, 16, {4, 4, 4, 4}},
                                           RingCase{7.0f, 16, {4, 4, 4, 4}}, RingCase{-3.0f, 0, {0, 0, 0, 0}},
                                           RingCase{kNaN, 0, {0, 0, 0, 0}}));

TEST(HudItem, TheSameStepTwiceChangesNoTexture)
{
    HudItem item;
    item.Show(0.5f, 0);
    item.UpdateRing();
    const_cast<HvDynamicMeshNode&>(item.Mesh()).texCoordsDirty = 0;
    // 0.51 * 16 is 8.16, which rounds to the same step 8 as before, and kind -1 leaves the icon
    // alone.
    item.Show(0.51f, -1);
    // Cleared again after Show, so that the check below sees only what UpdateRing itself marks.
    const_cast<HvDynamicMeshNode&>(item.Mesh()).texCoordsDirty = 0;
    item.UpdateRing();
    EXPECT_EQ(item.Mesh().texCoordsDirty, 0);
    EXPECT_EQ(item.GetStepShown(), 8);
}

TEST(HudItem, AStaleHandleNeitherShowsNorHides)
{
    HudItem item;
    // Show returns a handle for this action, and SetShown obeys only the handle of the latest
    // Show.
    const int32_t first = item.Show(0.2f, 3);
    item.SetShown(first, true);
    EXPECT_TRUE(item.IsEnabled());
    // A new action takes over the ring without hiding it: it is still enabled below although the
    // second handle was never used to show it.
    const int32_t second = item.Show(0.0f, 5);
    EXPECT_NE(first, second);
    item.SetShown(first, false);
    EXPECT_TRUE(item.IsEnabled()) << "the earlier action's hide comes too late";
    item.SetShown(second, false);
    EXPECT_FALSE(item.IsEnabled());
}

TEST(HudItem, IconsByKindOthersKeepTheLast)
{
    struct Row {
        int kind, icon;
        float left; // the icon's left edge in texture pixels
    };
    HudItem item;
    // The rows share one item and their order matters: 12 and -1 have no icon of their own and
    // must keep the 11 set by the first row.
    for (Row r : {Row{11, 11, 195}, Row{12, 11, 195}, Row{-1, 11, 195}, Row{0, 0, 133}, Row{8, 8, 164}}) {
        item.Show(0.0f, r.kind);
        EXPECT_EQ(item.GetIconKind(), r.icon) << r.kind;
        // The four quarters take vertices 0 to 15, so 16 is the first corner of the icon's quad.
        EXPECT_FLOAT_EQ(item.Mesh().vertices[16].uv[0].u * 256.0f, r.left) << r.kind;
    }
}

TEST(HudItem, QuartersAroundTheCentreAtEitherScale)
{
    HudItem item;
    item.Init();
    // Quad 3, the upper-left quarter: 32.5 units left and above, to the
    // centre's pixel middle; checked on the layout the item uses.
    for (int w : {640, 1280}) {
        const HudScreen s{w, w * 3 / 4};
        HudRect r;
        HudRectCenter(r, HudRect{287.5f / 640, 207.5f / 480, 319.5f / 640, 239.5f / 480}, s);
        const float k = float(w / 640);
        // The quarter's 32 units grow with the scale but the half pixel does not: the left edge is
        // 320 - 32.5 = 287.5 at 640 and 640 - 64.5 = 575.5 at 1280.
        EXPECT_FLOAT_EQ(r.x0 * float(w), float(w) / 2 - (32 * k + 0.5f)) << w;
        EXPECT_FLOAT_EQ(r.x1 * float(w), float(w) / 2 - 0.5f) << w;
    }
    // Positions are fractions of the screen, hence the factors; vertices 12 to 15 belong to quad
    // 3.
    EXPECT_FLOAT_EQ(item.Mesh().vertices[12].position.x * 640, 287.5f);
    EXPECT_FLOAT_EQ(item.Mesh().vertices[15].position.y * 480, 239.5f);
}

} // namespace

#include "foundation/HvFileData.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessageMgr.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlStateMgr.h"
#include "ui/hud/HudReticle.h"

namespace {

// The player's options reach the ring and the reticle: the reticle colour
// (255, 128, 0) and the IFF colour (0, 51, 255); out-of-range bytes are held
// to 0-255. Without the state manager the colours set in code stay.
TEST(HudOptionColours, TheOptionsColourTheRingAndTheReticle)
{
    // The colour is static and shared by all rings, so this test puts white back at its end for
    // the tests that follow.
    HudItem::SetReticleColour(HvColor{0, 0, 1, 1});
    EXPECT_EQ(HudItem::GetReticleColour(), (HvColor{0, 0, 1, 1})) << "no options: the colour set";
    EXPECT_EQ(HudItem::GetIffColour(HvColor{0, 1, 0, 1}), (HvColor{0, 1, 0, 1}));

    struct Router : HvGameMessageMgr {
        Router() : HvGameMessageMgr(515) { Publish(this); }
        ~Router() override { Publish(nullptr); }
    };
    HvFileData::CreateGlobal();
    HvClassUtils* classes = HvClassUtils::GetInstance();
    classes->Initialize();
    Router* router = new Router;
    router->Initialize();
    OrlStateMgr* state = OrlStateMgr::GetInstance();
    state->Initialize("Kelvra", "");
    ASSERT_NE(state->GetOptions(), nullptr);
    OrlOptions& options = *state->GetOptions();
    // -4 and 300 lie outside a byte on purpose; they must arrive as 0 and 255 and not wrap round.
    options.reticleColor[0] = 255, options.reticleColor[1] = 128, options.reticleColor[2] = -4;
    options.reticleIFFColor[0] = 0, options.reticleIFFColor[1] = 51, options.reticleIFFColor[2] = 300;

    const float k = HvColor::kByteScale;
    const HudReticleInputs in = HudReticle::GameInputs();
    EXPECT_EQ(in.colour, (HvColor{255 * k, 128 * k, 0, 1}));
    EXPECT_EQ(in.iffColour, (HvColor{0, 51 * k, 255 * k, 1}));
    HudItem ring;
    ring.Init();
    // Packed as alpha, red, green, blue: FF, FF, 80 (128) and 00 for the blue held at 0.
    EXPECT_EQ(ring.Mesh().vertices[0].packed, 0xFFFF8000u) << "the ring in the option's colour";
    HudReticle r;
    r.Init();
    EXPECT_EQ(r.Mesh().vertices[0].packed, 0xFFFF8000u) << "the reticle too";

    state->Release();
    router->Release();
    delete classes;
    HvFileData::DestroyGlobal();
    HudItem::SetReticleColour(HvColor{1, 1, 1, 1});
}

} // namespace
