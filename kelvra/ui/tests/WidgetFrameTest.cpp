// The framed text styles (13 to 19, 28) and the dialog frame: the quads each
// draws, as recorded by the drawer, for a 300 x 100 component at (10, 20)
// with known rectangles; the three colour rules in every state and at the
// fade's midpoint; the per-state pictures; the load steps (division by the
// texture size, the flips done in texels, the shared dialog size).
#include <gtest/gtest.h>

#include <algorithm>

#include "WidgetTestEnv.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvFramedText.h"

namespace wframe {

using uires::Node;
using uires::Rect;

constexpr float kTex = 256;
// Rectangles in texels: R0 a 16 x 16 corner, R2 a 20 x 12 tab, R4 24 x 24.
const std::vector<Rect> kRects = {{0, 0, 16, 16},      {16, 0, 48, 8},     {48, 0, 68, 12},   {68, 0, 100, 8},
                                  {100, 0, 124, 24},   {128, 0, 160, 32},  {160, 0, 192, 32}, {192, 0, 224, 32},
                                  {224, 0, 256, 32},   {0, 32, 32, 64}};
const std::vector<uires::Colour> kColours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                                             {1, 1, 0, 0.6f}, {0, 1, 1, 1}, {1, 0, 1, 1}};
HvColor Table(int i)
{
    const uires::Colour& c = kColours[size_t(i)];
    return {c.r, c.g, c.b, c.a};
}

// Picture flags of an expected quad.
enum : int { kA = 1, kD = 2, kRow = 4 };
struct Want {
    float l, t, r, b;
    int rect;
    int how = 0;
};

HvUIRect Expected(int rect, int how, const std::vector<Rect>& rects = kRects)
{
    const Rect& r = rects[size_t(rect)];
    HvUIRect e{r.left / kTex, r.top / kTex, r.right / kTex, r.bottom / kTex};
    if (how & kRow) e.top = e.bottom - 1 / kTex;
    if (how & kA) std::swap(e.left, e.right);
    if (how & kD) std::swap(e.top, e.bottom);
    return e;
}

void ExpectQuads(const std::vector<DrawnQuad>& got, const std::vector<Want>& want, const std::string& what,
                 const std::vector<Rect>& rects = kRects)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        const DrawnQuad& g = got[i];
        const Want& w = want[i];
        const std::string at = what + " quad " + std::to_string(i);
        EXPECT_NEAR(g.l, w.l, 1e-3) << at;
        EXPECT_NEAR(g.t, w.t, 1e-3) << at;
        EXPECT_NEAR(g.r, w.r, 1e-3) << at;
        EXPECT_NEAR(g.b, w.b, 1e-3) << at;
        const HvUIRect e = Expected(w.rect, w.how, rects);
        EXPECT_NEAR(g.s0, e.left, 1e-6) << at;
        EXPECT_NEAR(g.t0, e.top, 1e-6) << at;
        EXPECT_NEAR(g.s1, e.right, 1e-6) << at;
        EXPECT_NEAR(g.t1, e.bottom, 1e-6) << at;
    }
}

Node Framed(uint8_t type, const std::string& name, size_t rects = 10, uint32_t ids = 6)
{
    uires::TextFields t;
    t.text = "";
    Node n = uires::Text(type, name, 10, 20, 300, 100, t);
    n.drawsSurface = 1;
    n.text = "frame.hvb";
    n.textureWidth = n.textureHeight = kTex;
    n.rects.assign(kRects.begin(), kRects.begin() + long(rects));
    for (uint32_t i = 0; i < ids; ++i) n.colourIds.push_back(i);
    return n;
}

class WidgetFrameTest : public ::testing::Test {
protected:
    void SetUp() override { UiFrame(0, 0); }
    void TearDown() override { HvColorTableMgr::Destroy(); }

    // Loads the nodes into the screen "S" and gives the component named.
    template <class T = HvComponent>
    T* Load(std::vector<Node> nodes, const char* want)
    {
        Node screen = uires::Container("S", 0, 0, 640, 480);
        for (Node& n : nodes) screen.Add(n);
        rootPtr.reset();
        rootPtr = std::make_unique<HvRootContainer>();
        EXPECT_TRUE(LoadScreen(root(), screen, kColours)) << root().LastError();
        auto* s = Screen();
        return s ? dynamic_cast<T*>(s->FindComponent(want)) : nullptr;
    }
    std::vector<DrawnQuad> Draw(HvComponent* c)
    {
        rec.Clear();
        c->Render();
        EXPECT_EQ(rec.drawn().size(), 1u);
        return rec.drawn().empty() ? std::vector<DrawnQuad>{} : rec.drawn().back().quads;
    }

    HvRootContainer& root() { return *rootPtr; }
    HvContainer* Screen() { return root().FindComponent("S") ? root().FindComponent("S")->AsContainer() : nullptr; }

    UiRouter router;
    LogCapture log;
    std::unique_ptr<HvRootContainer> rootPtr;
    QuadRecorder rec;
};

struct LayoutCase {
    uint8_t type;
    std::vector<Want> quads;
};

class WidgetFrameLayout : public WidgetFrameTest, public ::testing::WithParamInterface<LayoutCase> {};

// x 10, y 20, w 300, h 100: the tabs of type 13 sit at x + 102 = 112 and
// x + 198 = 208 with a 20-pixel tab picture.
const LayoutCase kLayouts[] = {
    {13,
     {{10, 20, 26, 36, 0},          {294, 20, 310, 36, 0, kA},       {10, 104, 26, 120, 0, kD},
      {294, 104, 310, 120, 0, kA | kD}, {112, 20, 132, 32, 2},        {208, 20, 228, 32, 2, kA},
      {26, 20, 112, 32, 1},         {208, 20, 294, 32, 1},           {132, 20, 208, 32, 3},
      {112, 104, 132, 116, 2, kD},  {208, 104, 228, 116, 2, kA | kD}, {26, 104, 112, 116, 1, kD},
      {208, 104, 294, 116, 1, kD},  {132, 104, 208, 116, 3, kD},     {10, 36, 26, 104, 0, kRow},
      {294, 36, 310, 104, 0, kRow | kA}, {26, 36, 294, 104, 4}}},
    {16,
     {{10, 20, 26, 36, 0},         {286, 20, 310, 44, 4},        {10, 104, 26, 120, 0, kD},
      {286, 104, 310, 128, 4, kD}, {208, 20, 228, 32, 2},        {26, 20, 208, 32, 1},
      {208, 20, 286, 32, 3},       {208, 104, 228, 116, 2, kD},  {26, 104, 208, 116, 1, kD},
      {208, 104, 286, 116, 3, kD}, {10, 36, 26, 104, 0, kRow},   {286, 44, 310, 104, 4, kRow},
      {26, 36, 286, 104, 5}}},
    {17,
     {{10, 20, 34, 44, 4, kA},          {294, 20, 310, 36, 0, kA},         {10, 96, 34, 120, 4, kA | kD},
      {294, 96, 310, 112, 0, kA | kD},  {112, 20, 132, 32, 2},             {34, 20, 112, 32, 3},
      {112, 20, 294, 32, 1},            {112, 96, 132, 108, 2, kD},        {34, 96, 112, 108, 3, kD},
      {112, 96, 294, 108, 1, kD},       {10, 44, 34, 96, 4, kRow | kA},    {294, 36, 310, 96, 0, kRow | kA},
      {34, 44, 294, 96, 5}}},
    // State 1: left cap picture 1, right cap picture 6, the middle a strip
    // two texels wide of picture 6 (checked below).
    {19, {{10, 20, 26, 36, 1}, {278, 20, 310, 36, 6}}},
};

TEST_P(WidgetFrameLayout, QuadsOfTheFrame)
{
    const LayoutCase& c = GetParam();
    HvComponent* f = Load({Framed(c.type, "F")}, "F");
    ASSERT_NE(f, nullptr);
    f->state = 1;
    std::vector<DrawnQuad> q = Draw(f);
    if (c.type == 19) {
        ASSERT_EQ(q.size(), 3u);
        EXPECT_NEAR(q[2].l, 26, 1e-3);
        EXPECT_NEAR(q[2].r, 278, 1e-3);
        EXPECT_NEAR(q[2].s0, 160 / kTex, 1e-6);
        EXPECT_NEAR(q[2].s1, 162 / kTex, 1e-6);
        q.resize(2);
    }
    ExpectQuads(q, c.quads, "type " + std::to_string(c.type));
}

INSTANTIATE_TEST_SUITE_P(Styles, WidgetFrameLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

// The frame colour of each rule in each state. Colour -1 is "kept": the
// vertex colours stay as the last build left them.
struct ColourCase {
    uint8_t type;
    uint32_t state;
    bool enabled;
    bool highlighted;
    uint32_t ids;
    int colour;
};

class WidgetFrameColour : public WidgetFrameTest, public ::testing::WithParamInterface<ColourCase> {};

const ColourCase kColourCases[] = {
    // By state (13): colour 2 for highlighted, selected and pressed; colour 1
    // when disabled.
    {13, 0, true, false, 6, 0},  {13, 1, true, false, 6, 2}, {13, 2, true, false, 6, 2},
    {13, 3, true, false, 6, 0},  {13, 4, true, false, 6, 2}, {13, 3, false, false, 6, 1},
    // By flags (16, 17, 18): the highlight flag, then enabled, else colour 1.
    {16, 0, true, false, 6, 0},  {16, 2, true, false, 6, 0}, {16, 1, true, true, 6, 2},
    {17, 3, false, false, 6, 1}, {18, 0, true, true, 6, 2},  {18, 3, false, false, 6, 1},
    // Indexed (14, 15, 19, 28): the colour numbered by the state while there
    // is one, else the vertex colours are kept.
    {14, 0, true, false, 6, 0},  {14, 2, true, false, 6, 2}, {14, 3, false, false, 4, 3},
    {14, 4, true, false, 3, -1}, {15, 4, true, false, 6, 4}, {19, 3, false, false, 4, 3},
    {28, 1, true, false, 6, 1},  {28, 4, true, false, 3, -1},
};

TEST_P(WidgetFrameColour, FrameColourFollowsTheRule)
{
    const ColourCase& c = GetParam();
    auto* f = Load<HvTextComponent>({Framed(c.type, "F", 10, c.ids)}, "F");
    ASSERT_NE(f, nullptr);
    f->flags = HvComponent::kVisible | (c.enabled ? HvComponent::kEnabled : 0) |
               (c.highlighted ? HvComponent::kHighlighted : 0);
    // A kept colour is the one drawn before, here in state 1 (colour 1 for
    // the indexed rule).
    f->state = 1;
    const std::vector<DrawnQuad> before = Draw(f);
    f->state = c.state;
    const std::vector<DrawnQuad> q = Draw(f);
    ASSERT_FALSE(q.empty());
    ASSERT_FALSE(before.empty());
    ExpectColour(q[0].colour, c.colour < 0 ? before[0].colour : Table(c.colour),
                 "type " + std::to_string(c.type) + " state " + std::to_string(c.state));
}

INSTANTIATE_TEST_SUITE_P(Rules, WidgetFrameColour, ::testing::ValuesIn(kColourCases));

TEST_F(WidgetFrameTest, TheFadeMidpointAveragesWithTheAlphaOfColourZero)
{
    // (type, the colour faded from)
    for (auto [type, from] : {std::pair{13, 2}, {16, 2}, {18, 2}, {14, 1}, {28, 1}}) {
        auto* f = Load<HvTextComponent>({Framed(uint8_t(type), "F")}, "F");
        ASSERT_NE(f, nullptr);
        f->state = 0;
        f->fading = 1;
        f->linger = 1;
        f->lingerDuration = 0.4f;
        f->lingerElapsed = 0.2f;
        const HvColor a = Table(0), b = Table(from);
        const std::vector<DrawnQuad> q = Draw(f);
        ASSERT_FALSE(q.empty());
        ExpectColour(q[0].colour, {(a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2, a.alpha},
                     "type " + std::to_string(type));
    }
}

TEST_F(WidgetFrameTest, TheMiddlePieceTakesColourThree)
{
    for (auto [type, middle] : {std::pair{13, 16}, {16, 12}, {17, 12}}) {
        HvComponent* f = Load({Framed(uint8_t(type), "F")}, "F");
        ASSERT_NE(f, nullptr);
        const std::vector<DrawnQuad> q = Draw(f);
        ASSERT_GT(q.size(), size_t(middle));
        ExpectColour(q[size_t(middle)].colour, Table(3), "type " + std::to_string(type));
        ExpectColour(q[0].colour, Table(0), "type " + std::to_string(type));
    }
}

TEST_F(WidgetFrameTest, OneQuadSkinsPickTheirPictureByState)
{
    // (type, frame index, state, rectangle)
    const struct {
        uint8_t type;
        uint32_t frame, state;
        int rect;
    } cases[] = {{14, 0, 0, 0}, {14, 0, 3, 3}, {15, 0, 4, 4}, {28, 0, 2, 2}, {28, 1, 2, 7},
                 {28, 1, 4, 9}, {28, 7, 0, 5}, {18, 0, 3, 0}};
    for (const auto& c : cases) {
        Node n = Framed(c.type, "F");
        n.frameIndex = c.frame;
        HvComponent* f = Load({n}, "F");
        ASSERT_NE(f, nullptr);
        f->state = c.state;
        const std::vector<DrawnQuad> q = Draw(f);
        ASSERT_EQ(q.size(), 1u);
        ExpectQuads(q, {{10, 20, 310, 120, c.rect}},
                    "type " + std::to_string(c.type) + " frame " + std::to_string(c.frame));
    }
}

TEST_F(WidgetFrameTest, AStateWithoutItsPictureKeepsThePreviousTextureCoordinates)
{
    // Type 14 with three rectangles in state 4, type 28 in state 5.
    for (auto [type, rects, missing] : {std::tuple{14, 3, 4u}, {28, 5, 5u}}) {
        HvComponent* f = Load({Framed(uint8_t(type), "F", size_t(rects))}, "F");
        ASSERT_NE(f, nullptr);
        f->state = 1;
        Draw(f);
        f->state = missing;
        const std::vector<DrawnQuad> q = Draw(f);
        ExpectQuads(q, {{10, 20, 310, 120, 1}}, "type " + std::to_string(type));
    }
}

TEST_F(WidgetFrameTest, StyleFlipsOfTypes14And19AreMadeInTexelsWhenLoaded)
{
    Node across = Framed(14, "A", 3);
    across.style |= 0x100000;
    Node down = Framed(14, "D", 3);
    down.style |= 0x200000;
    Node bar = Framed(19, "B");
    bar.style |= 0x200000;
    Load({across, down, bar}, "A");
    HvContainer* s = Screen();
    const HvUIRect a = s->FindComponent("A")->sourceRects[1];
    EXPECT_EQ(a, (HvUIRect{48 / kTex, 0, 16 / kTex, 8 / kTex}));
    const HvUIRect d = s->FindComponent("D")->sourceRects[1];
    EXPECT_EQ(d, (HvUIRect{16 / kTex, 7 / kTex, 48 / kTex, 0}));
    const HvUIRect b = s->FindComponent("B")->sourceRects[9];
    EXPECT_EQ(b, (HvUIRect{0, 63 / kTex, 32 / kTex, 32 / kTex}));
}

TEST_F(WidgetFrameTest, MirroredBarTakesTheOtherCapsAndKeepsTheMiddle)
{
    Node n = Framed(19, "F");
    n.style |= 0x100000;
    HvComponent* f = Load({n}, "F");
    ASSERT_NE(f, nullptr);
    f->state = 1;
    const std::vector<DrawnQuad> q = Draw(f);
    ASSERT_EQ(q.size(), 3u);
    ExpectQuads({q[0]}, {{10, 20, 26, 36, 6, kA}}, "left cap");
    // Picture 1 across, its first horizontal coordinate one texel inwards.
    EXPECT_NEAR(q[1].s0, 47 / kTex, 1e-6);
    EXPECT_NEAR(q[1].s1, 16 / kTex, 1e-6);
    EXPECT_NEAR(q[2].s0, 160 / kTex, 1e-6);
    EXPECT_NEAR(q[2].s1, 162 / kTex, 1e-6);
}

TEST_F(WidgetFrameTest, MirrorAndTurnsMoveTheVerticesAndKeepTheirTexture)
{
    // Type 18 at (10, 20), 300 x 100; vertex 0 carries texture (left, top).
    // On 640 x 480 a quarter turn keeps pixel lengths: the 300-wide quad
    // becomes 300 pixels high about its centre (160, 70).
    const struct {
        uint32_t style;
        float x0, y0; // where vertex 0 ends, in pixels
    } cases[] = {{0x100000, 310, 20}, {0x200000, 10, 120}, {0x400000, 210, -80}, {0x800000, 110, 220}};
    for (const auto& c : cases) {
        Node n = Framed(18, "F");
        n.style |= c.style;
        HvComponent* f = Load({n}, "F");
        ASSERT_NE(f, nullptr);
        rec.Clear();
        f->Render();
        ASSERT_EQ(rec.drawn().size(), 1u);
        const HvUIVertex& v = rec.drawn()[0].vertices[0];
        EXPECT_NEAR(v.x * 640 + 0.5f, c.x0, 1e-2) << std::hex << c.style;
        EXPECT_NEAR(v.y * 480 + 0.5f, c.y0, 1e-2) << std::hex << c.style;
        EXPECT_FLOAT_EQ(v.s, 0);
        EXPECT_FLOAT_EQ(v.t, 0);
    }
}

// ---- dialogs

Node Dialog(uint8_t type, const std::string& name, uint32_t frame, float corner)
{
    Node n = uires::Container(name, 40, 60, 200, 100);
    n.type = type;
    n.drawsSurface = 1;
    n.text = "frame.hvb";
    n.textureWidth = n.textureHeight = kTex;
    n.frameIndex = frame;
    n.rects = {{0, 0, corner, corner}, {16, 0, 32, 16}, {32, 0, 48, 16}, {48, 0, 64, 16}, {64, 0, 80, 16}};
    n.colourIds = {2};
    return n;
}

TEST_F(WidgetFrameTest, DialogNinePiecesWithEachFrameIndex)
{
    const std::vector<Rect> rects = Dialog(20, "", 0, 16).rects;
    // (frame index, rectangle of the top-left and of the top-right corner)
    for (auto [frame, tl, tr] : {std::tuple{0u, 0, 0}, {1u, 1, 1}, {2u, 1, 0}, {3u, 0, 1}, {4u, 0, 0}, {99u, 0, 0}}) {
        auto* d = Load<HvDialog>({Dialog(20, "D", frame, 16)}, "D");
        ASSERT_NE(d, nullptr);
        const std::vector<DrawnQuad> q = Draw(d);
        const std::string what = "frame " + std::to_string(frame);
        ASSERT_EQ(q.size(), 9u) << what;
        const std::vector<Want> want = {
            {40, 60, 56, 76, tl},          {224, 60, 240, 76, tr, kA},  {40, 144, 56, 160, 0, kD},
            {224, 144, 240, 160, 0, kA | kD}, {56, 60, 224, 76, 3},     {56, 144, 224, 160, 3, kD},
            {40, 76, 56, 144, 2},          {224, 76, 240, 144, 2, kA},  {56, 76, 224, 144, 4}};
        ExpectQuads(q, want, what, rects);
        for (int i = 0; i < 8; ++i) ExpectColour(q[size_t(i)].colour, Table(2), what);
        ExpectColour(q[8].colour, {1, 1, 1, 1}, what + " centre keeps its vertex colours");
    }
}

TEST_F(WidgetFrameTest, TheDialogLoadedLastDecidesThePieceSizeOfAll)
{
    Node first = Dialog(20, "A", 0, 16);
    Node last = Dialog(26, "B", 0, 24);
    auto* a = Load<HvDialog>({first, last}, "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(HvDialog::PieceWidth(), 24);
    EXPECT_EQ(HvDialog::PieceHeight(), 24);
    const std::vector<DrawnQuad> q = Draw(a);
    ASSERT_EQ(q.size(), 9u);
    EXPECT_NEAR(q[0].r - q[0].l, 24, 1e-3);
    EXPECT_NEAR(q[0].b - q[0].t, 24, 1e-3);
    // A's own corner picture stays 16 texels wide: only the size is shared.
    EXPECT_NEAR(q[0].s1, 16 / kTex, 1e-6);
    // The edit dialog is hidden after loading, the plain one is not.
    HvContainer* s = Screen();
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(s->FindComponent("B")->IsVisible());
}

} // namespace wframe
