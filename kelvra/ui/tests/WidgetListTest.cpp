// The pager's paging at its edges, the icon rows, the line lists' frames and
// update order, and the textured components: the sprite's stretch and pick,
// the picture's timeline on the game clock, the textured image and bar.
#include <gtest/gtest.h>

#include "WidgetTestEnv.h"
#include "ui/components/HvTextComponent.h"
#include "ui/widgets/HvIconRow.h"
#include "ui/widgets/HvLineList.h"
#include "ui/widgets/HvPager.h"
#include "ui/widgets/HvPicture.h"

namespace wlist {

using uires::Node;

// Pointers that a test gets from Load point into rootPtr and live no longer than that root.
// Members are destroyed in reverse order, so rec takes its drawer away before rootPtr frees the
// surfaces that were recorded by address.
class WidgetListTest : public ::testing::Test {
protected:
    // Puts the frame values back to zero, because PictureTimelineOnTheGameClock leaves them at
    // 0.25 and later tests in the same process would inherit that.
    void SetUp() override { UiFrame(0, 0); }
    void TearDown() override { HvColorTableMgr::Destroy(); }
    // Wraps the node in a 640 by 480 container "S", loads that into a new root and looks the child
    // up by name. The result is null when "S" or the child is missing or is not a T. Assigning
    // rootPtr destroys the former root, so a pointer from an earlier Load must not be used after
    // the next one.
    template <class T>
    T* Load(const Node& n, const char* name)
    {
        Node screen = uires::Container("S", 0, 0, 640, 480);
        screen.Add(n);
        rootPtr = std::make_unique<HvRootContainer>();
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function
        // has to return a pointer. The colour table has red at index 0 and green at index 1, which
        // is what the colourIds of the nodes below select.
        EXPECT_TRUE(LoadScreen(*rootPtr, screen, {{1, 0, 0, 1}, {0, 1, 0, 1}})) << rootPtr->LastError();
        HvComponent* s = rootPtr->FindComponent("S");
        return s ? dynamic_cast<T*>(s->AsContainer()->FindComponent(name)) : nullptr;
    }

    UiRouter router;
    LogCapture log;
    std::unique_ptr<HvRootContainer> rootPtr;
    QuadRecorder rec;
};

// ---- pager

// Records the clicks its children report.
class Owner : public HvContainer {
public:
    // Message 180 carries the clicked component as parameter 0. Its name is stored in order of
    // arrival, so back() is the latest click. Nothing is passed on to the base class.
    void HandleGameMessage(HvGameMessage* m) override
    {
        if (m->GetId() == 180)
            if (auto* c = dynamic_cast<HvComponent*>(m->GetParam(0))) reported.push_back(c->name);
    }
    std::vector<HvWString> reported;
};

// Builds the pager's record with "PREV" and "NEXT" side by side on top and the rows below, 20
// pixels apart. The two counts are separate so that a test can declare more rows a page than there
// are row children.
Node PagerNode(uint32_t rowsPerPage, int rowChildren)
{
    Node p = uires::Container("LIST", 0, 0, 300, 200);
    p.type = 9;
    // The rows a page are stored as four bytes, low byte first. Just the low byte is filled, so
    // rowsPerPage has to stay below 256.
    p.tail = {uint8_t(rowsPerPage), 0, 0, 0};
    uires::TextFields t;
    p.Add(uires::Text(3, "PREV", 0, 0, 40, 20, t));
    p.Add(uires::Text(3, "NEXT", 40, 0, 40, 20, t));
    for (int i = 0; i < rowChildren; ++i) p.Add(uires::Text(3, "ROW" + std::to_string(i), 0, 20 + 20 * i, 300, 20, t));
    return p;
}

// A snapshot of the rows and the two buttons, copied out so that a test can compare the state
// before and after a click.
struct PagerView {
    std::vector<std::string> texts;
    std::vector<uint32_t> frames;
    std::vector<bool> enabled;
    bool prev, next;
};

// Reads the rows back by name. The lookups are used without a null check, so rows must not exceed
// the number of "ROW" children the node was built with.
PagerView View(HvPager& p, int rows)
{
    PagerView v;
    for (int i = 0; i < rows; ++i) {
        auto* r = static_cast<HvTextComponent*>(p.FindComponent(("ROW" + std::to_string(i)).c_str()));
        std::string s;
        // Narrowing to char keeps the text intact because the labels set here are plain ASCII.
        for (uint32_t k = 0; k < r->label.Length(); ++k) s += char(r->label[k]);
        v.texts.push_back(s);
        v.frames.push_back(r->frameIndex);
        v.enabled.push_back(r->IsEnabled());
    }
    v.prev = p.previousButton->IsEnabled();
    v.next = p.nextButton->IsEnabled();
    return v;
}

// Brings a loaded pager to its first page. The item count must come before the items, since
// SetItem refuses an index outside that count, and Fill comes after them because it copies the
// items into the rows. The parent is set first so that the click reported for the selected row
// reaches the owner.
HvPager* Filled(HvPager* p, Owner& owner, int items)
{
    p->parent = &owner;
    p->firstRowName = HvWString("ROW0");
    p->SetItemCount(items);
    for (int i = 0; i < items; ++i) EXPECT_TRUE(p->SetItem(i, HvWString(("item " + std::to_string(i)).c_str())));
    p->Fill();
    p->UpdateButtons();
    return p;
}

// The frame index expected on a row that shows no item.
constexpr uint32_t kNoRow = 0xFFFFFFFFu;

TEST_F(WidgetListTest, PagerFiveItemsInFourRows)
{
    Owner owner;
    HvPager* p = Filled(Load<HvPager>(PagerNode(4, 4), "LIST"), owner, 5);
    ASSERT_NE(p, nullptr);
    PagerView v = View(*p, 4);
    EXPECT_EQ(v.texts, (std::vector<std::string>{"item 0", "item 1", "item 2", "item 3"}));
    EXPECT_EQ(v.frames, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(v.prev);
    EXPECT_TRUE(v.next);
    EXPECT_EQ(owner.reported, (std::vector<HvWString>{HvWString("ROW0")})); // the selected row is clicked
    // NEXT first moves the selection down the page: three clicks take it from row 0 to row 3 while
    // firstVisible stays 0. Item 4 is still below the page, so the button remains enabled.
    for (int i = 0; i < 3; ++i) p->ClickComponent(HvWString("NEXT"));
    EXPECT_EQ(p->selectedRow, 3);
    EXPECT_EQ(p->firstVisible, 0);
    EXPECT_TRUE(View(*p, 4).next);
    // With the selection on the last row, the page itself moves by one item. Selection 3 on first
    // item 1 is item 4, the last of five, so NEXT is now disabled and PREV stays enabled.
    p->ClickComponent(HvWString("NEXT"));
    v = View(*p, 4);
    EXPECT_EQ(v.texts, (std::vector<std::string>{"item 1", "item 2", "item 3", "item 4"}));
    EXPECT_EQ(p->selectedRow, 3);
    EXPECT_FALSE(v.next);
    EXPECT_TRUE(v.prev);
    EXPECT_EQ(owner.reported.back(), HvWString("ROW3"));
    // A disabled "NEXT" takes no click.
    p->ClickComponent(HvWString("NEXT"));
    EXPECT_EQ(p->firstVisible, 1);
    // The owner is a local and dies before the fixture's root does, so the pager must not keep
    // pointing at it.
    p->parent = nullptr;
}

TEST_F(WidgetListTest, PagerTwoItemsAndNone)
{
    Owner owner;
    HvPager* p = Filled(Load<HvPager>(PagerNode(4, 4), "LIST"), owner, 2);
    ASSERT_NE(p, nullptr);
    PagerView v = View(*p, 4);
    EXPECT_EQ(v.texts, (std::vector<std::string>{"item 0", "item 1", "", ""}));
    // The two rows beyond the last item are emptied, disabled and given the no-row frame index, so
    // nothing can be picked there.
    EXPECT_EQ(v.frames, (std::vector<uint32_t>{0, 1, kNoRow, kNoRow}));
    EXPECT_EQ(v.enabled, (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(v.next);
    // One click selects item 1, the last of the two. NEXT is then disabled although the page has
    // two rows left, because the limit is the item count and not the row count.
    p->ClickComponent(HvWString("NEXT"));
    EXPECT_EQ(p->selectedRow, 1);
    EXPECT_FALSE(View(*p, 4).next);

    // The clicks of the first pager are dropped so that the check for an empty list below speaks
    // for the second one alone. Load destroys the first pager here, while the owner it points to
    // is still alive.
    owner.reported.clear();
    p = Filled(Load<HvPager>(PagerNode(4, 4), "LIST"), owner, 0);
    v = View(*p, 4);
    EXPECT_EQ(v.texts, (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(v.enabled, (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(v.prev);
    EXPECT_TRUE(v.next);
    // With no items there is no row to select, so filling the page reports no click.
    EXPECT_TRUE(owner.reported.empty());
    p->parent = nullptr;
}

TEST_F(WidgetListTest, PagerRefusesItemsOutsideItsArrayAndUsesOnlyRowsThatExist)
{
    Owner owner;
    // Six rows a page, four row children: only those four are filled.
    HvPager* p = Filled(Load<HvPager>(PagerNode(6, 4), "LIST"), owner, 8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->UsableRows(), 4);
    EXPECT_EQ(View(*p, 4).texts, (std::vector<std::string>{"item 0", "item 1", "item 2", "item 3"}));
    // Valid indices for eight items are 0 to 7, so 8 is the first one past the end and -1 the
    // first one before the start.
    EXPECT_FALSE(p->SetItem(8, HvWString("x")));
    EXPECT_FALSE(p->SetItem(-1, HvWString("x")));
    EXPECT_NE(LogCapture::Text().find("HvPager::SetItem() index 8 outside the 8 items of [LIST]"), std::string::npos);
    // Three clicks bring the selection to row 3, the last usable row, and the other three scroll
    // the page to first item 3. The rows then show items 3 to 6. Had the declared six rows
    // counted, the selection would have gone past row 3.
    for (int i = 0; i < 6; ++i) p->ClickComponent(HvWString("NEXT"));
    EXPECT_EQ(p->selectedRow, 3);
    EXPECT_EQ(View(*p, 4).texts, (std::vector<std::string>{"item 3", "item 4", "item 5", "item 6"}));
    // A first-row name that names no child fills nothing.
    p->firstRowName = HvWString("MISSING");
    p->Fill();
    p->UpdateButtons();
    EXPECT_EQ(p->UsableRows(), 0);
    p->parent = nullptr;
}

// ---- icon rows

TEST_F(WidgetListTest, IconRowsDrawOneQuadAnIcon)
{
    Node n = uires::Component("ICONS", 100, 50, 10, 12);
    n.type = 31;
    n.drawsSurface = 1;
    n.textureWidth = n.textureHeight = 64;
    n.rects = {{0, 0, 6, 6}, {6, 0, 12, 6}};
    auto* q = Load<HvTexturedQuad>(n, "ICONS");
    ASSERT_NE(q, nullptr);
    // Three icons in row 0 and two in row 1 give five quads. Icons are 6 pixels wide and step by
    // 7, hence 100, 107 and 114. Row 0 lies 6 pixels below row 1, at 56 against 50, and the row
    // number also selects the texture rectangle.
    q->counts = {3, 2};
    rec.Clear();
    q->Render();
    ASSERT_EQ(rec.drawn().size(), 5u);
    // (left, top, picture left in texels)
    const float want[5][3] = {{100, 56, 0}, {107, 56, 0}, {114, 56, 0}, {100, 50, 6}, {107, 50, 6}};
    for (size_t i = 0; i < 5; ++i) {
        const DrawnQuad& d = rec.drawn()[i].quads[0];
        EXPECT_NEAR(d.l, want[i][0], 1e-3) << i;
        EXPECT_NEAR(d.t, want[i][1], 1e-3) << i;
        EXPECT_NEAR(d.r - d.l, 6, 1e-3) << i;
        EXPECT_NEAR(d.s0, want[i][2] / 64, 1e-6) << i;
    }
    // Render walks through rows and icons with these two fields and has to leave them at zero, or
    // the next Render would start from a stale position.
    EXPECT_EQ(q->currentRow, 0);
    EXPECT_EQ(q->currentIcon, 0);
    // Zero and negative counts must both end up as no icons.
    for (auto counts : {std::array<int32_t, 2>{0, 0}, {-3, -1}}) {
        q->counts = counts;
        rec.Clear();
        q->Render();
        EXPECT_TRUE(rec.drawn().empty());
    }

    Node r = uires::Component("RECTS", 100, 50, 10, 12);
    r.type = 30;
    r.drawsSurface = 1;
    r.textureWidth = r.textureHeight = 64;
    r.rects = {{0, 0, 10, 12}};
    // Colour id 1 is the second entry of the table in Load, so the quads are expected in green.
    r.colourIds = {1};
    auto* t = Load<HvTexturedRect>(r, "RECTS");
    ASSERT_NE(t, nullptr);
    // Only the last of the four counts is set, so both quads belong to index 3. They appear 96
    // pixels below the component's top and 14 pixels apart, at 100 and 114.
    t->counts = {0, 0, 0, 2};
    rec.Clear();
    t->Render();
    ASSERT_EQ(rec.drawn().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const DrawnQuad& d = rec.drawn()[i].quads[0];
        EXPECT_NEAR(d.l, 100 + 14.0f * float(i), 1e-3);
        EXPECT_NEAR(d.t, 50 + 96, 1e-3);
        EXPECT_NEAR(d.b - d.t, 12, 1e-3);
        ExpectColour(d.colour, {0, 1, 0, 1}, "colour id 0");
    }
}

// ---- line lists

TEST_F(WidgetListTest, LineListFrame200By100With16By16Corners)
{
    Node n = uires::Container("LL", 20, 30, 200, 100);
    n.type = 23;
    n.drawsSurface = 1;
    n.textureWidth = n.textureHeight = 64;
    // Four pieces of 16 by 16 texels have to serve nine quads, so pieces are reused: the one at 16
    // appears in both right corners and in the top and bottom edges, and the one at 48 in the
    // right edge and the middle.
    n.rects = {{0, 0, 16, 16}, {16, 0, 32, 16}, {32, 0, 48, 16}, {48, 0, 64, 16}};
    n.colourIds = {0};
    auto* l = Load<HvLineList>(n, "LL");
    ASSERT_NE(l, nullptr);
    rec.Clear();
    l->Render();
    ASSERT_EQ(rec.drawn().size(), 1u);
    const std::vector<DrawnQuad>& q = rec.drawn()[0].quads;
    ASSERT_EQ(q.size(), 9u);
    // (l, t, r, b, texture left, texture top in texels)
    const float want[9][6] = {{20, 30, 36, 46, 0, 16},     {204, 30, 220, 46, 16, 16},  {20, 114, 36, 130, 0, 0},
                              {204, 114, 220, 130, 16, 0}, {36, 30, 204, 46, 16, 16},   {36, 114, 204, 130, 16, 0},
                              {20, 46, 36, 114, 32, 0},    {204, 46, 220, 114, 48, 0},  {36, 46, 204, 114, 48, 0}};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(q[i].l, want[i][0], 1e-3) << i;
        EXPECT_NEAR(q[i].t, want[i][1], 1e-3) << i;
        EXPECT_NEAR(q[i].r, want[i][2], 1e-3) << i;
        EXPECT_NEAR(q[i].b, want[i][3], 1e-3) << i;
        EXPECT_NEAR(q[i].s0 * 64, want[i][4], 1e-4) << i;
        EXPECT_NEAR(q[i].t0 * 64, want[i][5], 1e-4) << i;
    }
    // The middle is what the corners leave: 200 - 2 * 16 = 168 across and 100 - 2 * 16 = 68 down.
    // It is translucent black whatever the colour id says, while the corner takes red from the
    // table.
    EXPECT_NEAR(q[8].r - q[8].l, 168, 1e-3);
    EXPECT_NEAR(q[8].b - q[8].t, 68, 1e-3);
    ExpectColour(q[8].colour, {0, 0, 0, 0.8f}, "middle");
    ExpectColour(q[0].colour, {1, 0, 0, 1}, "corner");
}

// Builds a titled list whose 17 pieces all differ in size: piece i is (8 + i) * scale wide and (4
// + i) * scale high. A wrong piece index or the wrong list's sizes therefore shows up as a wrong
// number.
Node Titled(const std::string& name, float scale, uint32_t style)
{
    Node n = uires::Container(name, 20, 30, 300, 200);
    n.type = 22;
    n.style = style;
    n.drawsSurface = 1;
    n.textureWidth = n.textureHeight = 256;
    for (int i = 0; i < 17; ++i) n.rects.push_back({0, 0, (8 + float(i)) * scale, (4 + float(i)) * scale});
    uires::TextFields t;
    n.Add(uires::Box(5, "LINES", 30, 20, 200, 100, {}));
    n.Add(uires::Text(3, "TITLE_TEXT", 40, 2, 100, 16, t));
    return n;
}

TEST_F(WidgetListTest, TitledListsShareTheSizesOfTheLastLoadedAndMirror)
{
    Node screen = uires::Container("S", 0, 0, 640, 480);
    screen.Add(Titled("A", 1, 0));
    // Style bit 0x100000 asks for the mirrored form. B also has to come after A, since the piece
    // sizes are shared and the last one loaded sets them.
    screen.Add(Titled("B", 2, 0x100000));
    HvRootContainer root;
    ASSERT_TRUE(LoadScreen(root, screen));
    // These are B's sizes at scale 2: (8 + 0) * 2 = 16 and (4 + 15) * 2 = 38. A's own would be 8
    // and 19.
    EXPECT_EQ(HvTitledLineList::PieceWidth(0), 16);
    EXPECT_EQ(HvTitledLineList::PieceHeight(15), 38);
    auto* s = root.FindComponent("S")->AsContainer();
    auto* a = dynamic_cast<HvTitledLineList*>(s->FindComponent("A"));
    auto* b = dynamic_cast<HvTitledLineList*>(s->FindComponent("B"));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->IsVisible());
    rec.Clear();
    a->Render();
    ASSERT_EQ(rec.drawn().size(), 1u);
    const std::vector<DrawnQuad>& q = rec.drawn()[0].quads;
    ASSERT_EQ(q.size(), 17u);
    EXPECT_NEAR(q[0].r - q[0].l, 16, 1e-3); // w0 of B
    // 34 % of the width of 300 is 102, and below it 0.6 of the height of 200 is 120. The middle
    // piece starts 16 in from the left, again B's width for piece 0.
    EXPECT_NEAR(q[6].l, 20 + 102, 1e-3);    // the tab at 34 %
    EXPECT_NEAR(q[10].t, 30 + 120, 1e-3);   // the ornaments at int(0.6 h)
    EXPECT_NEAR(q[16].l, 20 + 16, 1e-3);
    ExpectColour(q[16].colour, {0, 0, 0, 0.8f}, "middle");
    // B is mirrored: LINES and TITLE_TEXT moved, the title left-aligned, the
    // top-left corner's first vertex now at the right edge.
    EXPECT_EQ(b->FindComponent("LINES")->x, 4);
    EXPECT_EQ(b->FindComponent("LINES")->screenX, 24);
    EXPECT_EQ(b->FindComponent("TITLE_TEXT")->x, 10);
    EXPECT_EQ(b->FindComponent("TITLE_TEXT")->style & 3u, 1u);
    rec.Clear();
    b->Render();
    ASSERT_EQ(rec.drawn().size(), 1u);
    // The mirror is inside the bounding box of all vertices: the right
    // ornament (w14 = 44 from x + w - w1 = 302) reaches 346.
    EXPECT_NEAR(rec.drawn()[0].quads[0].l, 346, 1e-3);
    // The right side is less than the left one here: mirroring moves the vertices but keeps their
    // order, so the first vertex now sits on the right.
    EXPECT_NEAR(rec.drawn()[0].quads[0].r, 346 - 16, 1e-3);
}

TEST_F(WidgetListTest, LinesFirstThenTheFrameThenTheOtherChildren)
{
    Node n = uires::Container("LL", 20, 30, 200, 100);
    n.type = 23;
    n.drawsSurface = 1;
    n.textureWidth = n.textureHeight = 64;
    n.rects = {{0, 0, 16, 16}, {16, 0, 32, 16}, {32, 0, 48, 16}, {48, 0, 64, 16}};
    Node other = uires::Component("OTHER", 0, 0, 8, 8);
    other.drawsSurface = 1;
    Node lines = uires::Component("LINES", 0, 0, 8, 8);
    lines.drawsSurface = 1;
    lines.flags = 0x12; // hidden: updated all the same
    // "OTHER" is added ahead of "LINES" on purpose. Drawing in child order would then give a
    // different sequence from the one expected below.
    n.Add(other);
    n.Add(lines);
    auto* l = Load<HvLineList>(n, "LL");
    ASSERT_NE(l, nullptr);
    rec.Clear();
    l->Update();
    ASSERT_EQ(rec.drawn().size(), 3u);
    EXPECT_EQ(rec.drawn()[0].surface, l->FindComponent("LINES")->GetSurface());
    EXPECT_EQ(rec.drawn()[1].surface, l->GetSurface());
    EXPECT_EQ(rec.drawn()[2].surface, l->FindComponent("OTHER")->GetSurface());

    // Without "LINES" the other children only.
    n.children.pop_back();
    l = Load<HvLineList>(n, "LL");
    rec.Clear();
    l->Update();
    ASSERT_EQ(rec.drawn().size(), 2u);
    EXPECT_EQ(rec.drawn()[1].surface, l->FindComponent("OTHER")->GetSurface());
}

// ---- sprite, picture, textured image and bar

TEST_F(WidgetListTest, SpriteStretchAndPickByIndex)
{
    Node n = uires::Component("SP", 10, 10, 40, 20);
    n.type = 4;
    n.drawsSurface = 1;
    n.textureWidth = 128;
    n.textureHeight = 64;
    n.rects = {{0, 0, 8, 8}, {8, 8, 16, 16}};
    // The first two tail bytes turn on the stretch across and down. In the second half of the test
    // they are off and the third byte, picking by frame index, is on.
    n.tail = {1, 1, 0};
    auto* s = Load<HvSprite>(n, "SP");
    ASSERT_NE(s, nullptr);
    rec.Clear();
    s->Render();
    const DrawnQuad& q = rec.drawn().at(0).quads.at(0);
    // One texel a pixel: 40 of 128 across, 20 of 64 down.
    EXPECT_NEAR(q.s1, 40.0f / 128, 1e-6);
    EXPECT_NEAR(q.t1, 20.0f / 64, 1e-6);

    n.tail = {0, 0, 1};
    s = Load<HvSprite>(n, "SP");
    ASSERT_NE(s, nullptr);
    // (frame index, the texture left in texels; -1 keeps the last one)
    float last = 0;
    // Index 1 shows the rectangle at texel 8. 0xFFFFFFFF and 2 are outside the two rectangles, so
    // 8 stays, and index 0 then goes back to 0.
    for (auto [frame, left] : {std::pair{1u, 8.0f}, {0xFFFFFFFFu, -1.0f}, {2u, -1.0f}, {0u, 0.0f}}) {
        s->frameIndex = frame;
        rec.Clear();
        s->Render();
        const float got = rec.drawn().at(0).quads.at(0).s0 * 128;
        EXPECT_NEAR(got, left < 0 ? last : left, 1e-4) << frame;
        last = got;
    }
}

// Stands in for the file lookup. It knows a single name, so any other name counts as a missing
// file.
bool FindPicture(const std::string& name, std::string& found)
{
    if (name != "maps\\preview.hvb") return false;
    found = "maps/preview.hvb";
    return true;
}

TEST_F(WidgetListTest, PictureTimelineOnTheGameClock)
{
    HvPicture::SetFinder(&FindPicture);
    Node n = uires::Component("PIC", 50, 40, 185, 140);
    n.type = 10;
    auto* p = Load<HvPicture>(n, "PIC");
    ASSERT_NE(p, nullptr);
    // The record does not ask for a surface, so the picture must have set this itself while
    // loading.
    EXPECT_EQ(p->drawsSurface, 1);
    p->RestoreSurface();
    ASSERT_NE(p->GetSecondSurface(), nullptr);
    p->SetImage("maps\\preview.hvb");
    EXPECT_EQ(p->GetSurface()->texture, u"maps\\preview.hvb");
    EXPECT_EQ(p->GetSecondSurface()->texture, u"maps\\preview.hvb");
    // Frames of 0.25 s: held 4 s, faded 1.5 s.
    UiFrame(0.25f, 0.25f);
    // Runs the given number of frames. The recorder is cleared before each Render, so afterwards
    // it holds the last frame alone, and references into earlier recordings are no longer valid.
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            rec.Clear();
            p->Render();
        }
    };
    step(1);
    ASSERT_EQ(rec.drawn().size(), 1u);
    const DrawnQuad& q = rec.drawn()[0].quads[0];
    EXPECT_NEAR(q.l, 50, 1e-3);
    EXPECT_NEAR(q.r, 235, 1e-3);
    EXPECT_NEAR(q.s0 * 1024, 0, 1e-3);
    EXPECT_NEAR(q.s1 * 1024, 185, 1e-3);
    EXPECT_NEAR(q.t1 * 256, 140, 1e-3);
    EXPECT_NEAR(q.colour.alpha, 1, 1e-6);
    // With the one step above this makes 16 frames of 0.25 s, the full hold of 4 s.
    step(15); // 4.0 s: the fade begins
    EXPECT_EQ(p->phase, 2);
    step(3); // 4.75 s: half-way
    // During the fade both surfaces are drawn: 0.75 s of 1.5 s gives alpha 0.5 to each. The second
    // shows frame 1, which starts at texel 185 because the frames lie side by side.
    ASSERT_EQ(rec.drawn().size(), 2u);
    EXPECT_NEAR(rec.drawn()[0].quads[0].colour.alpha, 0.5f, 1e-6);
    EXPECT_NEAR(rec.drawn()[1].quads[0].colour.alpha, 0.5f, 1e-6);
    EXPECT_NEAR(rec.drawn()[1].quads[0].s0 * 1024, 185, 1e-3);
    step(3); // 5.5 s: frame 1 held
    EXPECT_EQ(p->currentFrame, 1);
    EXPECT_EQ(p->nextFrame, 2);
    ASSERT_EQ(rec.drawn().size(), 1u);
    // Five frames round: back to frame 0 after 4 more holds and fades.
    step(4 * 22);
    EXPECT_EQ(p->currentFrame, 0);
    EXPECT_EQ(p->nextFrame, 1);
    // The same file again changes nothing; a missing one blanks the picture.
    const float t = p->phaseTime;
    step(2);
    p->SetImage("maps\\preview.hvb");
    // Two frames of 0.25 s add 0.5 s. A restart by SetImage would have put the time back instead.
    EXPECT_NEAR(p->phaseTime, t + 0.5f, 1e-4);
    p->SetImage("maps\\missing.hvb");
    EXPECT_EQ(p->blank, 1);
    step(1);
    EXPECT_TRUE(rec.drawn().empty());
    // The finder is static and would otherwise stay set for the tests that follow.
    HvPicture::SetFinder(nullptr);
}

TEST_F(WidgetListTest, PictureNot185WideDropsTheTwoTexelBorder)
{
    Node n = uires::Component("PIC", 0, 0, 100, 80);
    n.type = 10;
    auto* p = Load<HvPicture>(n, "PIC");
    ASSERT_NE(p, nullptr);
    // Frame 2 spans texels 370 to 555 across and 0 to 140 down. At a width other than 185 two
    // texels come off every side, which gives 372 to 553 and 2 to 138.
    EXPECT_EQ(p->FrameRect(2), (HvUIRect{372.0f / 1024, 2.0f / 256, 553.0f / 1024, 138.0f / 256}));
    // FrameRect reads the width at the time of the call, so changing the field is enough to get
    // the full frame.
    p->width = 185;
    EXPECT_EQ(p->FrameRect(2), (HvUIRect{370.0f / 1024, 0, 555.0f / 1024, 140.0f / 256}));
}

TEST_F(WidgetListTest, TexturedImageStampsAndTheBarHasFivePieces)
{
    Node n = uires::Component("IMG", 10, 20, 0, 0);
    n.type = 11;
    n.drawsSurface = 1;
    n.textureWidth = n.textureHeight = 64;
    // The first rectangle is the piece of texture, the others are stamps given as left, top, width
    // and height from the component's corner. The last one lands at 10 + 30 = 40 and 20 + 5 = 25,
    // is 8 wide, and still shows the whole 16 texels, 16 / 64 = 0.25.
    n.rects = {{0, 0, 16, 16}, {0, 0, 16, 16}, {30, 5, 8, 8}};
    auto* img = Load<HvTextureImage>(n, "IMG");
    ASSERT_NE(img, nullptr);
    rec.Clear();
    img->Render();
    ASSERT_EQ(rec.drawn().size(), 1u);
    const std::vector<DrawnQuad>& q = rec.drawn()[0].quads;
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(q[1].l, 40, 1e-3);
    EXPECT_NEAR(q[1].t, 25, 1e-3);
    EXPECT_NEAR(q[1].r, 48, 1e-3);
    EXPECT_NEAR(q[1].s1, 0.25f, 1e-6);
    // One rectangle: no surface, nothing drawn.
    n.rects.resize(1);
    img = Load<HvTextureImage>(n, "IMG");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetSurface(), nullptr);

    Node bar = uires::Container("BAR", 64, 48, 320, 40);
    bar.type = 12;
    bar.drawsSurface = 1;
    bar.textureWidth = bar.textureHeight = 64;
    // The widths are 8, 2, 32, 2 and 8: end caps outside, the middle piece in the centre and
    // narrow strips between them that get stretched.
    bar.rects = {{0, 0, 8, 16}, {8, 0, 10, 16}, {10, 0, 42, 16}, {42, 0, 44, 16}, {44, 0, 52, 16}};
    auto* b = Load<HvTextureImageContainer>(bar, "BAR");
    ASSERT_NE(b, nullptr);
    rec.Clear();
    b->Render();
    ASSERT_EQ(rec.drawn().size(), 1u);
    const std::vector<DrawnQuad>& p = rec.drawn()[0].quads;
    ASSERT_EQ(p.size(), 5u);
    // Screen fractions: left = 0.1 + 0.002, cap 8 / 640, middle 32 / 640.
    const float left = 0.102f * 640, right = (384 - 8) - 0.002f * 640;
    // The order is left cap, right cap, middle, then the two stretched strips. The middle starts
    // at 144 = (320 - 32) / 2 from the left cap's edge, and the strips fill whatever remains up to
    // the caps.
    const float want[5][2] = {{left, left + 8}, {right, right + 8}, {left + 144, left + 176}, {left + 8, left + 144},
                              {left + 176, right}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(p[i].l, want[i][0], 1e-2) << i;
        EXPECT_NEAR(p[i].r, want[i][1], 1e-2) << i;
        EXPECT_NEAR(p[i].b - p[i].t, 16, 1e-2) << i;
    }
}

} // namespace wlist
