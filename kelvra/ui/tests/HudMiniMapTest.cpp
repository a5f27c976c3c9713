// The mini-map: its border's sectors and corner pieces for both rectangles,
// the full-screen switch and request, the toggle, the threat colours, lines
// and markers refilled in place, and nothing drawn under "COMMAND_MODE".
#include "ui/hud/HudMiniMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "ui/components/HvContainer.h"
#include "ui/hud/HudElements.h"
#include "ui/hud/HudQuads.h"

namespace {

// Hands a message with one boolean straight to the map, without any router. Release gives up the
// reference that Create returned, once the map has handled it.
void Send(HudMiniMap& map, uint16_t id, bool value)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvBool::Create(value));
    map.HandleGameMessage(m);
    m->Release();
}

// Quad q's rectangle as (left, top, right, bottom).
HudRect QuadOf(const HvDynamicMeshNode& mesh, uint32_t q)
{
    // Each quad has four vertices, the first its top left corner and the fourth its bottom right:
    // quad 4 is read from vertices 16 and 19.
    const auto& v = mesh.vertices;
    return HudRect{v[4 * q].position.x, v[4 * q].position.y, v[4 * q + 3].position.x, v[4 * q + 3].position.y};
}

// full selects how the map is brought up, by a message or by a plain Build, and rect is the
// outline it must then have.
struct BorderCase {
    const char* name;
    bool full;
    HudMapRect rect;
};

class MiniMapBorder : public ::testing::TestWithParam<BorderCase> {};

TEST_P(MiniMapBorder, CornersFallInArcs2_6_10_14AndStripsHugTheOutline)
{
    const BorderCase c = GetParam();
    HudMiniMap map;
    // The full case never calls Build itself: the message both switches the size and builds the
    // border, as the next check confirms.
    if (c.full) Send(map, HudMiniMap::kMsgFullScreen, true);
    else map.Build();
    ASSERT_TRUE(map.IsBuilt());
    EXPECT_EQ(map.IsFull(), c.full);
    const HudMapRect& r = map.GetRect();
    EXPECT_FLOAT_EQ(r.top, c.rect.top);
    EXPECT_FLOAT_EQ(r.left, c.rect.left);
    EXPECT_FLOAT_EQ(r.right, c.rect.right);
    EXPECT_FLOAT_EQ(r.bottom, c.rect.bottom);
    for (int k = 0; k < HudMiniMap::kSectors; ++k) {
        // Every fourth arc, starting at 2, turns a corner: arc 10 gives (10 - 2) / 4 = 2, the
        // bottom left piece. The other arcs give -1.
        const int expected = (k % 4 == 2) ? (k - 2) / 4 : -1;
        EXPECT_EQ(map.CornerIndex(k), expected) << "arc " << k;
    }
    const float e = 1e-5f;
    const float cx = (r.left + r.right) * 0.5f;
    // Arc 0 is centred straight up: a strip on the top edge, symmetric.
    const HudRect up = QuadOf(map.Border(), 0);
    // A strip is 0.004 thick and centred on the outline, so its sides lie 0.002 to either side of
    // the edge.
    EXPECT_NEAR(up.y0, r.top - 0.002f, e);
    EXPECT_NEAR(up.y1, r.top + 0.002f, e);
    EXPECT_NEAR(cx - up.x0, up.x1 - cx, e);
    // Arc 4 points right: a vertical strip on the right edge, and arc 12 on
    // the left edge, both centred on the map's middle height.
    const float cy = (r.top + r.bottom) * 0.5f;
    for (auto [arc, x] : {std::pair{4, r.right}, std::pair{12, r.left}}) {
        const HudRect s = QuadOf(map.Border(), uint32_t(arc));
        EXPECT_NEAR(s.x0, x - 0.002f, e) << arc;
        EXPECT_NEAR(s.x1, x + 0.002f, e) << arc;
        EXPECT_NEAR(cy - s.y0, s.y1 - cy, e) << arc;
    }
    // The corner pieces: top-right, bottom-right, bottom-left, top-left,
    // each on its vertical edge and reaching into its corner.
    const struct {
        float x;
        bool top;
    } pieces[4] = {{r.right, true}, {r.right, false}, {r.left, false}, {r.left, true}};
    for (uint32_t n = 0; n < 4; ++n) {
        // The four corner quads come after the sixteen arc quads. For n = 1 this is quad 17, which
        // belongs with arc 4 x 1 + 2 = 6 at the bottom right.
        const HudRect p = QuadOf(map.Border(), HudMiniMap::kSectors + n);
        EXPECT_NEAR(p.x0, pieces[n].x - 0.002f, e) << n;
        EXPECT_NEAR(p.x1, pieces[n].x + 0.002f, e) << n;
        // Only the end at the corner is checked here. It overshoots the outline by half a strip,
        // so that it covers the thickness of the horizontal piece it meets.
        if (pieces[n].top) EXPECT_NEAR(p.y0, r.top - 0.002f, e) << n;
        else EXPECT_NEAR(p.y1, r.bottom + 0.002f, e) << n;
        // Its arc's horizontal piece lies on the same corner's edge.
        const HudRect h = QuadOf(map.Border(), 4 * n + 2);
        EXPECT_NEAR((h.y0 + h.y1) * 0.5f, pieces[n].top ? r.top : r.bottom, e) << n;
    }
    // The background covers the rectangle in translucent black.
    const HudRect bg = QuadOf(map.Background(), 0);
    EXPECT_FLOAT_EQ(bg.x0, r.left);
    EXPECT_FLOAT_EQ(bg.y1, r.bottom);
    EXPECT_FLOAT_EQ(map.Background().vertices[0].colour.a, 0.75f);
}

INSTANTIATE_TEST_SUITE_P(Rectangles, MiniMapBorder,
                         ::testing::Values(BorderCase{"small", false, HudMiniMap::kSmall},
                                           BorderCase{"full", true, HudMiniMap::kFull}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HudMiniMap, MessagesSwitchOnTrueOnly)
{
    HudMiniMap map;
    map.Build();
    struct Row {
        uint16_t id;
        bool value, full, shown;
    };
    // All rows act on one map, so each expected state builds on the row before. A true value flips
    // the state, a false one changes nothing, and 470 is neither of the map's two ids and is
    // ignored even with true.
    for (Row r : {Row{HudMiniMap::kMsgFullScreen, true, true, true}, Row{HudMiniMap::kMsgFullScreen, false, true, true},
                  Row{HudMiniMap::kMsgFullScreen, true, false, true}, Row{HudMiniMap::kMsgToggle, true, false, false},
                  Row{HudMiniMap::kMsgToggle, false, false, false}, Row{HudMiniMap::kMsgToggle, true, false, true},
                  Row{470, true, false, true}}) {
        Send(map, r.id, r.value);
        EXPECT_EQ(map.IsFull(), r.full) << r.id << " " << r.value;
        EXPECT_EQ(map.IsShown(), r.shown) << r.id << " " << r.value;
    }
    EXPECT_FLOAT_EQ(map.GetRect().bottom, 0.99f) << "the bottom never moves";
}

// A published router that delivers what is posted to it.
class Router : public HvGameMessageMgr {
public:
    Router() : HvGameMessageMgr(515)
    {
        // Saved before this router publishes itself; afterwards Existing would return this object,
        // and the destructor would put back a router that is going away.
        was_ = Existing();
        Publish(this);
        Initialize();
    }
    ~Router() override { Publish(was_); }

private:
    HvGameMessageMgr* was_;
};

TEST(HudMiniMap, HandlersComeWithTheFirstBuildAndGoWithTheMap)
{
    // Lives outside the inner block, so it is still published when the map ends and its handlers
    // are taken out.
    Router router;
    {
        HudMiniMap map;
        EXPECT_EQ(router.CountProcessors(HudMiniMap::kMsgFullScreen), 0) << "none at construction";
        map.Build();
        // Building again must not register again. With two handlers one press would switch twice
        // and so do nothing.
        map.Build();
        EXPECT_EQ(router.CountProcessors(HudMiniMap::kMsgFullScreen), 1);
        EXPECT_EQ(router.CountProcessors(HudMiniMap::kMsgToggle), 1);
        HvGameMessage* m = HvGameMessage::Create(HudMiniMap::kMsgFullScreen);
        m->AddParam(HvBool::Create(true));
        // Goes through the router, unlike Send, so it shows that the registered handler really
        // reaches the map.
        router.DeliverLocal(m);
        m->Release();
        EXPECT_TRUE(map.IsFull());
    }
    EXPECT_EQ(router.CountProcessors(HudMiniMap::kMsgFullScreen), 0);
    EXPECT_EQ(router.CountProcessors(HudMiniMap::kMsgToggle), 0);
}

TEST(HudMiniMap, TheDisplaySeesTheMapsTopEdge)
{
    HudElements hud;
    ASSERT_NE(hud.GetMiniMap(), nullptr);
    // Despite the getter's name the value is the top edge of the map's rectangle: 0.79 for the
    // small map and 0.01 for the full one.
    EXPECT_FLOAT_EQ(hud.GetMiniMapScreenX(), 0.79f);
    hud.GetMiniMap()->Build();
    Send(*hud.GetMiniMap(), HudMiniMap::kMsgFullScreen, true);
    EXPECT_FLOAT_EQ(hud.GetMiniMapScreenX(), 0.01f) << "a full-screen map hides the reticle";
    // Puts back the small map even though the full one was showing.
    hud.RecreateForNewGame();
    EXPECT_FLOAT_EQ(hud.GetMiniMapScreenX(), 0.79f) << "every mission starts with the small map";
}

TEST(HudMiniMap, ColourCodes)
{
    struct Row {
        int code;
        HvColor line, marker;
    };
    // Opaque black is the answer for a code with no colour, including a negative one. Code 7 has a
    // marker colour but no line colour, so the two tables are checked apart.
    const HvColor black{0, 0, 0, 1};
    for (Row r : {Row{0, HudColorBytes(198, 129, 51), HudColorBytes(254, 254, 254)},
                  Row{2, HudColorBytes(56, 188, 185), HudColorBytes(255, 0, 0)},
                  Row{6, HudColorBytes(0, 255, 0), HudColorBytes(144, 9, 6)},
                  Row{7, black, HudColorBytes(129, 129, 129)}, Row{9, black, black}, Row{-1, black, black}}) {
        // Codes 8 to 12 come from the colour tables: black without them.
        EXPECT_EQ(HudMiniMap::LineColor(r.code), r.line) << r.code;
        EXPECT_EQ(HudMiniMap::MarkerColor(r.code), r.marker) << r.code;
    }
}

// A drawing map on the recording device.
class MiniMapDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        HvRendererStateSets::Install();
        view.nearZ = 1;
        view.farZ = 100;
        view.UpdateTransform();
        view.Apply();
        // The map keeps looking at this frame: the tests change its counts and flags afterwards,
        // and the next Draw uses them without another SetFrame.
        map.SetFrame(&frame);
        map.SetThreatIndicator(1);
        map.SetRoot(&root);
        // Lines and markers read the same five points and codes, so point 1 is both the second
        // line vertex and the centre of marker 1. A count above 5 would run past the arrays.
        frame.lines = points.data();
        frame.lineColours = codes.data();
        frame.markers = points.data();
        frame.markerColours = codes.data();
        frame.markerHalfSize = 0.01f;
        frame.sectors = sectors;
    }
    // Clears the log first, so that each count covers one frame only.
    std::string Draw()
    {
        device.Log().Clear();
        map.Draw(&view);
        return device.Log().ToString();
    }
    // Adds both kinds of draw call, since a part of the map may be drawn with or without indices.
    size_t Draws() { return device.Log().Count("DrawPrimitive") + device.Log().Count("DrawIndexedPrimitive"); }
    // Takes the colour of the quad's first vertex to stand for the whole quad.
    uint32_t Packed(uint32_t quad) const { return map.Border().vertices[4 * quad].packed; }

    rendertest::D3D8Device device;
    HvCamera view;
    HvContainer root;
    std::vector<HvVector3> points{{0.45f, 0.8f, 0}, {0.55f, 0.8f, 0}, {0.5f, 0.85f, 0}, {0.5f, 0.95f, 0},
                                  {0.42f, 0.9f, 0}};
    std::vector<int32_t> codes{0, 1, 2, 3, 4};
    uint8_t sectors[16] = {};
    HudMiniMapFrame frame;
    // Declared last and so destroyed first, while the frame, the root and the device it works with
    // still exist.
    HudMiniMap map;
};

TEST_F(MiniMapDraw, OddVertexCountDrawsWholeSegmentsOnly)
{
    // lineCount counts vertices, two to a segment, so 5 gives two segments and one vertex over.
    frame.lineCount = 5;
    const std::string log = Draw();
    ASSERT_EQ(map.Lines().lines.size(), 2u);
    EXPECT_EQ(map.Lines().DrawnLines(), 2u) << "the fifth vertex draws nothing";
    // The second segment joins vertices 2 and 3; vertex 4 belongs to none.
    EXPECT_EQ(map.Lines().lines[1].ends[1], 3u);
    EXPECT_EQ(Draws(), 3u) << "background, lines, border\n" << log;
    EXPECT_EQ(map.Lines().vertices[2].colour.r, HudMiniMap::LineColor(2).red);
}

TEST_F(MiniMapDraw, LinesAndMarkersAreRefilledInPlace)
{
    frame.lineCount = 4;
    frame.markerCount = 3;
    Draw();
    // Three markers with four edges each and two vertices to an edge make 24.
    ASSERT_EQ(map.Markers().vertices.size(), 24u);
    // Marker 1 at (0.55, 0.8): a diamond from its top, clockwise.
    const float ys[8] = {0.79f, 0.8f, 0.8f, 0.81f, 0.81f, 0.8f, 0.8f, 0.79f};
    const float xs[8] = {0.55f, 0.56f, 0.56f, 0.55f, 0.55f, 0.54f, 0.54f, 0.55f};
    for (int v = 0; v < 8; ++v) {
        EXPECT_FLOAT_EQ(map.Markers().vertices[size_t(8 + v)].position.x, xs[v]) << v;
        EXPECT_FLOAT_EQ(map.Markers().vertices[size_t(8 + v)].position.y, ys[v]) << v;
    }
    EXPECT_EQ(map.Markers().vertices[8].colour.g, HudMiniMap::MarkerColor(1).green);
    // The addresses are kept so that the next frame can prove that it wrote into the same storage.
    const void* lineStore = map.Lines().vertices.data();
    const void* markerStore = map.Markers().vertices.data();
    // Moves a point in the shared array without telling the map, so the new value shows that Draw
    // reads the points again.
    points[0].x = 0.47f;
    frame.lineCount = 2;
    frame.markerCount = 2;
    Draw();
    EXPECT_EQ(map.Lines().vertices.data(), lineStore) << "the same storage, not a new mesh";
    EXPECT_EQ(map.Markers().vertices.data(), markerStore);
    EXPECT_EQ(map.Lines().DrawnLines(), 1u);
    // Two markers are now eight edges, though the storage had room for three.
    EXPECT_EQ(map.Markers().DrawnLines(), 8u);
    EXPECT_FLOAT_EQ(map.Lines().vertices[0].position.x, 0.47f);
    // Nothing to show: neither list is drawn, and both keep what they had.
    frame.lineCount = 0;
    frame.markerCount = 0;
    const std::string log = Draw();
    EXPECT_EQ(Draws(), 2u) << "background and border only\n" << log;
    // The 16 vertices are those of the two markers from the frame before; a count of zero skips
    // the refill and does not empty the list.
    EXPECT_EQ(map.Markers().vertices.size(), 16u);
}

TEST_F(MiniMapDraw, ThreatSectorsColourTheirStripAndCornerPiece)
{
    const uint32_t normal = 0xFFF2AE5Du, red = 0xFFFF0000u;
    // Sector 2 turns a corner, so it colours two quads, strip 2 and corner piece 0. Sector 5 has
    // only its strip, and strip 6 with corner piece 1 must stay normal.
    sectors[2] = 1; // turns the top-right corner
    sectors[5] = 1;
    struct Row {
        int threat;
        uint32_t strip2, corner0, strip5, strip6, corner1;
    };
    // The second row leaves both sectors set and clears only the indicator, which must bring the
    // normal colour back.
    for (Row r : {Row{1, red, red, red, normal, normal}, Row{0, normal, normal, normal, normal, normal}}) {
        map.SetThreatIndicator(r.threat);
        Draw();
        EXPECT_EQ(Packed(2), r.strip2) << r.threat;
        EXPECT_EQ(Packed(HudMiniMap::kSectors + 0), r.corner0) << r.threat;
        EXPECT_EQ(Packed(5), r.strip5) << r.threat;
        EXPECT_EQ(Packed(6), r.strip6) << r.threat;
        EXPECT_EQ(Packed(HudMiniMap::kSectors + 1), r.corner1) << r.threat;
        EXPECT_EQ(Packed(0), normal) << r.threat;
    }
}

TEST_F(MiniMapDraw, CommandModeAndTheToggleHideEverything)
{
    frame.lineCount = 4;
    frame.markerCount = 2;
    Draw();
    // Background, lines, markers and border, one call each.
    EXPECT_EQ(Draws(), 4u);
    auto* screen = new HvComponent();
    screen->name = HvWString("COMMAND_MODE");
    // The screen joins the root after SetRoot and after a first frame, so the map has to find it
    // by its name at a later draw.
    ASSERT_GE(root.AddChild(screen), 0);
    struct Row {
        bool commandVisible;
        bool toggled;
        size_t draws;
    };
    // Either condition alone is enough to stop all drawing, and the second row shows that the map
    // returns once the screen is hidden.
    for (Row r : {Row{true, false, 0}, Row{false, false, 4}, Row{false, true, 0}, Row{true, true, 0}}) {
        screen->SetVisible(r.commandVisible);
        // toggled is the hidden state the row wants. A press is sent only when the map is not in
        // that state yet: the third row sends one, while the fourth is already hidden and sends
        // none.
        if (r.toggled != !map.IsShown()) Send(map, HudMiniMap::kMsgToggle, true);
        const std::string log = Draw();
        EXPECT_EQ(Draws(), r.draws) << r.commandVisible << r.toggled << "\n" << log;
    }
}

TEST_F(MiniMapDraw, TheFullScreenRequestWinsOnTheNextFrame)
{
    // The request is part of the frame, so it takes effect in Draw, not when it is set.
    frame.fullScreen = 1;
    Draw();
    EXPECT_TRUE(map.IsFull());
    Send(map, HudMiniMap::kMsgFullScreen, true);
    EXPECT_FALSE(map.IsFull()) << "the press shrinks it";
    // Quad 4 is the strip on the right edge, so its left side shows which outline the border was
    // built for: 0.6 for the small map, 0.99 for the full one.
    EXPECT_NEAR(QuadOf(map.Border(), 4).x0, 0.6f - 0.002f, 1e-5f) << "border rebuilt for the small map";
    Draw();
    EXPECT_TRUE(map.IsFull()) << "while the request stands";
    EXPECT_NEAR(QuadOf(map.Border(), 4).x0, 0.99f - 0.002f, 1e-5f);
    frame.fullScreen = 0;
    // With the request withdrawn the press holds: it shrinks the map, and the draw after it leaves
    // it small.
    Send(map, HudMiniMap::kMsgFullScreen, true);
    Draw();
    EXPECT_FALSE(map.IsFull());
}

} // namespace
