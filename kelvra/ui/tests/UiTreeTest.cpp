// The component base, the containers and the root container's messages:
// style and state transitions, quads on the surface, focus moves, the
// slide-in, the screen stack, press and repeat, keys and the deferred queue.
#include <gtest/gtest.h>

#include "UiTestEnv.h"

namespace {

class UiTreeTest : public ::testing::Test {
protected:
    // The clock outlives a test, so the frame lengths are zeroed before each one.
    void SetUp() override { UiFrame(0, 0); }
    void TearDown() override { HvColorTableMgr::Destroy(); }

    // A visible, enabled, focusable probe in the container.
    static UiProbe* AddProbe(HvContainer& box, const char* name, int32_t x = 0, int32_t y = 0, int32_t w = 10,
                             int32_t h = 10)
    {
        // The box takes over the reference from new. The pointer handed back is borrowed and is
        // good for as long as the box keeps the child.
        auto* p = new UiProbe();
        p->name = name;
        p->x = x;
        p->y = y;
        p->width = w;
        p->height = h;
        // Assigned directly, before the child is added, so no focus or highlight change is
        // recorded while the probe is set up.
        p->flags = HvComponent::kVisible | HvComponent::kEnabled | HvComponent::kFocusable;
        box.AddChild(p);
        return p;
    }

    UiRouter router;
    LogCapture log;
};

TEST_F(UiTreeTest, ComponentDefaults)
{
    HvComponent c;
    EXPECT_EQ(c.flags, 0x13u);
    EXPECT_EQ(c.state, 0u);
    EXPECT_EQ(c.colourId, 0xFFFFFFFFu);
    // No neighbour is reported as -1, while the neighbour table itself stores 0xFF for it.
    EXPECT_EQ(c.GetNeighbour(0), -1);
    EXPECT_EQ(c.quadCount, 1);
    EXPECT_EQ(c.blendMode, 1);
    EXPECT_EQ(c.GetBaseColor(), HvUIColors::kClear);
    HvContainer box;
    // A container starts hidden, unlike a plain component, so tests that pick from one have to
    // show it first.
    EXPECT_FALSE(box.IsVisible());
    EXPECT_TRUE(box.flags & HvComponent::kWrapFocus);
}

TEST_F(UiTreeTest, PickAndContainsPointExcludeTheFarEdges)
{
    HvComponent c;
    c.x = 100;
    c.y = 50;
    c.width = 20;
    c.height = 10;
    // Pick compares against the screen position, which is worked out here from x and y.
    c.UpdateScreenPosition();
    EXPECT_EQ(c.Pick(100, 50), &c);
    // The last point inside: with 20 x 10 at (100, 50) the columns are 100 to 119 and the rows 50
    // to 59.
    EXPECT_EQ(c.Pick(119, 59), &c);
    EXPECT_EQ(c.Pick(120, 55), nullptr);
    EXPECT_EQ(c.Pick(110, 60), nullptr);
    EXPECT_EQ(c.Pick(99, 55), nullptr);
    c.SetVisible(false);
    EXPECT_EQ(c.Pick(110, 55), nullptr);
}

TEST_F(UiTreeTest, ClearingEnabledClearsTheHighlightForGood)
{
    HvComponent c;
    c.SetFlag(HvComponent::kHighlighted, true);
    c.SetFlag(HvComponent::kEnabled, false);
    EXPECT_FALSE(c.flags & HvComponent::kHighlighted);
    c.SetFlag(HvComponent::kEnabled, true);
    // The highlight is dropped, not masked: enabling the component again does not bring it back.
    // It takes a new request, message 178, to set it.
    EXPECT_FALSE(c.flags & HvComponent::kHighlighted);
    UiHand(&c, 178, {HvBool::Create(true)});
    EXPECT_TRUE(c.flags & HvComponent::kHighlighted);
    UiHand(&c, 178, {HvBool::Create(false)});
    EXPECT_FALSE(c.flags & HvComponent::kHighlighted);
}

TEST_F(UiTreeTest, StyleTestsAndSets)
{
    struct Case {
        uint32_t start, v;
        bool on;
        uint32_t after;
        bool has; // HasStyle(v) afterwards
    };
    // The low four bits are two fields of two bits, across (1 to 3) and down (4, 8, 12); higher
    // bits stand alone. Setting replaces the whole field: 0x3 with 2 gives 0x2, not 0x3. The other
    // field is left alone, so 0x1 with 8 gives 0x9.
    const Case cases[] = {
        {0x0, 3, true, 0x3, true},        {0x3, 2, true, 0x2, true},       {0x2, 3, false, 0x0, false},
        {0x1, 8, true, 0x9, true},        {0xC, 4, true, 0x4, true},       {0x8, 12, true, 0xC, true},
        {0x0, 0x1000, true, 0x1000, true}, {0x1F00, 0x100, false, 0x1E00, false},
        {0x3, 1, false, 0x2, false}, // clearing with an alignment value clears its bits
    };
    for (const Case& c : cases) {
        HvComponent k;
        // Written directly so that the start value does not depend on SetStyle itself.
        k.style = c.start;
        k.SetStyle(c.v, c.on);
        EXPECT_EQ(k.style, c.after) << c.start << " " << c.v;
        EXPECT_EQ(k.HasStyle(c.v), c.has) << c.start << " " << c.v;
    }
    HvComponent k;
    k.style = 0x3;
    // All bits of 1 are set in 3, so a plain bit test would say yes here.
    EXPECT_FALSE(k.HasStyle(1)); // alignment compares, not tests bits
    k.style = 0xC;
    EXPECT_FALSE(k.HasStyle(4));
    EXPECT_TRUE(k.HasStyle(12));
}

TEST_F(UiTreeTest, QuadShiftsHalfAPixelAndTakesTheTextureRectangle)
{
    HvColorTableMgr* mgr = HvColorTableMgr::Create();
    std::vector<std::unique_ptr<HvColorTable>> tables;
    tables.push_back(std::make_unique<HvColorTable>());
    tables[0]->entries = {{1, 0, 0, 1}};
    // The manager takes over the tables, which is why the vector is moved in.
    mgr->Append(std::move(tables));

    HvComponent c;
    // Chosen for round fractions of 640 x 480: the left and top edges are at 0.1, and 128 / 640
    // and 96 / 480 both add 0.2, which puts the right and bottom edges at 0.3.
    c.x = 64;
    c.y = 48;
    c.width = 128;
    c.height = 96;
    c.drawsSurface = 1;
    c.textureWidth = 256;
    c.textureHeight = 128;
    // Left, top, right and bottom in texture pixels. Divided by 256 x 128 they give 0.25 to 0.75
    // both ways.
    c.sourceRects = {{64, 32, 192, 96}};
    c.colourId = HvUIColors::Id(0, 0);
    c.text = "button.tga";
    c.UpdateScreenPosition();
    // Activate makes the surface and fills its vertices, so the record and the screen position
    // have to be complete before it.
    c.Activate();
    HvUISurface* s = c.GetSurface();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->vertices.size(), 4u);
    const float dx = 0.5f / 640, dy = 0.5f / 480;
    // The vertices run top left, top right, bottom left, bottom right; the index list below refers
    // to them in that order.
    const float want[4][4] = {{0.1f - dx, 0.1f - dy, 0.25f, 0.25f},
                              {0.3f - dx, 0.1f - dy, 0.75f, 0.25f},
                              {0.1f - dx, 0.3f - dy, 0.25f, 0.75f},
                              {0.3f - dx, 0.3f - dy, 0.75f, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s->vertices[i].x, want[i][0], 1e-6) << i;
        EXPECT_NEAR(s->vertices[i].y, want[i][1], 1e-6) << i;
        EXPECT_FLOAT_EQ(s->vertices[i].s, want[i][2]) << i;
        EXPECT_FLOAT_EQ(s->vertices[i].t, want[i][3]) << i;
        EXPECT_FLOAT_EQ(s->vertices[i].z, 0.01f);
        EXPECT_EQ(s->vertices[i].colour, (HvColor{1, 0, 0, 1}));
    }
    EXPECT_EQ(s->Indices(), (std::vector<uint16_t>{2, 3, 0, 3, 1, 0}));
    EXPECT_EQ(s->blendKey, (std::array<uint32_t, 3>{0, 2, 3}));
    EXPECT_EQ(s->textureKey, (std::array<uint32_t, 3>{4, 0, 0}));
    EXPECT_EQ(s->texture, u"button.tga");

    // Without a colour id the vertex colours stay as they were.
    c.colourId = HvUIColors::kNone;
    // A colour the component would not choose itself, so a rewrite during BuildGeometry would
    // show.
    s->vertices[0].colour = {0, 0, 1, 1};
    const uint32_t coloured = s->coloursChanged;
    c.BuildGeometry();
    EXPECT_EQ(s->vertices[0].colour, (HvColor{0, 0, 1, 1}));
    // The unchanged counter shows that the colours were not written at all, not even with equal
    // values.
    EXPECT_EQ(s->coloursChanged, coloured);
}

TEST_F(UiTreeTest, BlendModeZeroTakesTheOtherKeysAndActivateKeepsTheSurface)
{
    HvComponent c;
    c.drawsSurface = 1;
    c.blendMode = 0;
    c.Activate();
    HvUISurface* s = c.GetSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->blendKey, (std::array<uint32_t, 3>{1, 2, 3}));
    EXPECT_EQ(s->textureKey, (std::array<uint32_t, 3>{0, 0, 0}));
    // No source rectangle: the whole texture.
    EXPECT_FLOAT_EQ(s->vertices[3].s, 1.0f);
    EXPECT_FLOAT_EQ(s->vertices[0].t, 0.0f);
    // A second Activate must find the existing surface; holders of the pointer rely on it staying
    // the same.
    c.Activate();
    EXPECT_EQ(c.GetSurface(), s);
    // After a release GetSurface gives null, and RestoreSurface makes one available again without
    // another Activate.
    c.ReleaseSurface();
    EXPECT_EQ(c.GetSurface(), nullptr);
    c.RestoreSurface();
    EXPECT_NE(c.GetSurface(), nullptr);
}

// A released surface is kept for the next showing and made again only when
// the component's record changed meanwhile.
TEST_F(UiTreeTest, ARestoredSurfaceIsTheReleasedOneMadeAgainOnlyAfterAChange)
{
    HvComponent c;
    c.drawsSurface = 1;
    c.width = 64;
    c.height = 48;
    c.text = HvWString("a.hvb");
    c.Activate();
    HvUISurface* s = c.GetSurface();
    ASSERT_NE(s, nullptr);
    // The counters are the evidence here: a rebuild that gave the same contents would still raise
    // them.
    const uint32_t made = s->buffersChanged, placed = s->verticesChanged;
    c.ReleaseSurface();
    EXPECT_EQ(c.GetSurface(), nullptr);
    c.RestoreSurface();
    EXPECT_EQ(c.GetSurface(), s);
    EXPECT_EQ(s->buffersChanged, made) << "nothing changed: not made again";
    EXPECT_EQ(s->verticesChanged, placed);
    c.ReleaseSurface();
    // Changed while no surface is shown. The restore has to notice both changes, yet it must reuse
    // the same surface object.
    c.text = HvWString("b.hvb");
    c.width = 128;
    c.RestoreSurface();
    ASSERT_EQ(c.GetSurface(), s);
    EXPECT_EQ(s->texture, u"b.hvb");
    float w, h;
    HvComponent::ScreenSize(w, h);
    // The component sits at x = 0, so its right edge is the width alone, less the half pixel
    // shift.
    EXPECT_FLOAT_EQ(s->vertices[1].x, 128.0f / w - 0.5f / w) << "laid out for the new width";
    // Something that changed its buffers while it was shown has it made again.
    c.ReleaseSurface();
    // The component's own record is unchanged this time, so the difference can be seen only on the
    // surface.
    s->texture = u"other";
    ++s->buffersChanged;
    c.RestoreSurface();
    EXPECT_EQ(s->texture, u"b.hvb");
}

// One RestoreSurface activates a nested container once, not once for each
// container above it.
TEST_F(UiTreeTest, ARestoreActivatesEachContainerOnce)
{
    struct Counted : HvContainer {
        void Activate() override
        {
            // Counts the call and then lets the base class go on, since the children are activated
            // from there.
            ++activations;
            HvContainer::Activate();
        }
        int activations = 0;
    };
    auto* outer = new Counted;
    auto* inner = new Counted;
    auto* leaf = new HvComponent;
    leaf->drawsSurface = 1;
    inner->AddChild(leaf);
    outer->AddChild(inner);
    HvContainer root;
    root.AddChild(outer);
    // Inner lies two levels below root. If each container above it passed on an activation of its
    // own as well as the restore, it would be counted more than once.
    root.RestoreSurface();
    EXPECT_EQ(outer->activations, 1);
    EXPECT_EQ(inner->activations, 1);
    EXPECT_NE(leaf->GetSurface(), nullptr);
    root.ReleaseSurface();
    EXPECT_EQ(leaf->GetSurface(), nullptr);
    root.RestoreSurface();
    // Exactly one more activation for the second restore, so nothing adds up from one cycle to the
    // next.
    EXPECT_EQ(inner->activations, 2);
    EXPECT_NE(leaf->GetSurface(), nullptr);
}

// A showing only marks the surfaces due: they are taken back and checked at
// the first draw or the first ask, from the record as it stands then.
TEST_F(UiTreeTest, AShowingMakesItsSurfacesOnlyWhenDrawnOrAskedFor)
{
    struct Counted : HvComponent {
        void CreateSurface() override
        {
            // Counts the times the surface is really made, as opposed to handed out again.
            ++made;
            HvComponent::CreateSurface();
        }
        int made = 0;
    };
    auto* screen = new HvContainer;
    auto* leaf = new Counted;
    leaf->drawsSurface = 1;
    leaf->width = 64;
    leaf->height = 48;
    leaf->text = HvWString("a.hvb");
    screen->AddChild(leaf);
    HvContainer root;
    root.AddChild(screen);
    screen->ShowScreen();
    EXPECT_EQ(leaf->made, 0) << "shown, not drawn: nothing made yet";
    // The record changes between the showing and the first ask. The surface must show "b.hvb" from
    // a single making, so nothing may have been made for "a.hvb".
    leaf->text = HvWString("b.hvb");
    // This read is what makes the surface: the count goes from 0 to 1.
    HvUISurface* s = leaf->GetSurface();
    ASSERT_NE(s, nullptr) << "a read before the first draw sees the surface";
    EXPECT_EQ(s->texture, u"b.hvb");
    EXPECT_EQ(leaf->made, 1);
    // A showing that is never drawn or asked for leaves only a mark, which the next hide takes
    // away, so the loop costs no rebuild.
    for (int i = 0; i < 3; ++i) {
        screen->HideScreen();
        screen->ShowScreen();
    }
    screen->HideScreen();
    EXPECT_EQ(leaf->made, 1) << "shown and hidden without a frame: nothing taken back or made";
    EXPECT_EQ(leaf->GetSurface(), nullptr);
    screen->ShowScreen();
    // The first draw takes the kept surface back, and since the record has not changed it is used
    // as it is.
    screen->Update();
    ASSERT_EQ(leaf->GetSurface(), s) << "drawn: the kept surface again";
    EXPECT_EQ(s->draws, 1u);
    EXPECT_EQ(leaf->made, 1) << "unchanged since: not made again";
    // A text set with a reload while the surface is due still reaches it.
    screen->HideScreen();
    screen->ShowScreen();
    // The second argument asks for a reload while the surface is only marked as due. The width
    // follows afterwards, and both changes must reach the surface in a single making, so the count
    // goes from 1 to 2.
    leaf->SetText("c.hvb", true);
    leaf->width = 128;
    screen->Update();
    EXPECT_EQ(s->texture, u"c.hvb");
    float w, h;
    HvComponent::ScreenSize(w, h);
    EXPECT_FLOAT_EQ(s->vertices[1].x, 128.0f / w - 0.5f / w);
    EXPECT_EQ(leaf->made, 2);
}

TEST_F(UiTreeTest, NoSurfaceMeansNothingIsDrawn)
{
    HvComponent c;
    // drawsSurface was not set, so Activate makes nothing, and each call below has to cope without
    // a surface.
    c.Activate();
    EXPECT_EQ(c.GetSurface(), nullptr);
    c.Update();
    c.ApplyScale();
    c.SetQuad({0, 0, 1, 1}, {0, 0, 1, 1}, 0, 0, HvUIColors::kWhite);
    EXPECT_EQ(c.GetSurface(), nullptr);
}

TEST_F(UiTreeTest, ScaleWorksAboutThePivot)
{
    HvComponent c;
    c.width = 64;
    c.height = 48;
    c.drawsSurface = 1;
    c.Activate();
    // Twice as wide about the left edge (pivot 0), height unchanged. The width of 64 is 0.1 of the
    // screen, so the left edge stays and the right edge lies 0.2 away from it.
    c.SetScale(2.0f, 1.0f, 0.0f, 0.5f);
    // The scale shows in the vertices once Render has run; this also counts as the first draw.
    c.Render();
    const HvUISurface* s = c.GetSurface();
    EXPECT_EQ(s->draws, 1u);
    const float left = -0.5f / 640;
    EXPECT_NEAR(s->vertices[0].x, left, 1e-6);
    EXPECT_NEAR(s->vertices[1].x, left + 2 * 0.1f, 1e-6);
    EXPECT_NEAR(s->vertices[2].y, 0.1f - 0.5f / 480, 1e-6);
}

// ---- containers

TEST_F(UiTreeTest, FindsDirectChildrenOnlyAndTheFirstOfTwoNames)
{
    HvContainer box;
    UiProbe* a = AddProbe(box, "A");
    // A second child with the same name; the lookup has to give the earlier one.
    AddProbe(box, "A");
    auto* inner = new HvContainer();
    inner->name = "IN";
    box.AddChild(inner);
    AddProbe(*inner, "DEEP");
    EXPECT_EQ(box.FindComponent("A"), a);
    EXPECT_EQ(box.FindComponent("DEEP"), nullptr);
    EXPECT_NE(box.FindNestedComponent(u"IN", u"DEEP"), nullptr);
    // "A" exists but is not a container, so the nested lookup ends with null instead of looking
    // further.
    EXPECT_EQ(box.FindNestedComponent(u"A", u"DEEP"), nullptr);
    EXPECT_EQ(box.IndexOfComponent(u"IN"), 2);
    EXPECT_EQ(box.IndexOfComponent(u"NONE"), -1);
    // The captured log is shared, so it is emptied to make sure that the lines found below come
    // from these two calls.
    LogCapture::Text().clear();
    box.ClickComponent(u"NONE");
    box.ClickComponent(9);
    EXPECT_NE(LogCapture::Text().find("HvContainer::ClickComponent() failed on [NONE]"), std::string::npos);
    EXPECT_NE(LogCapture::Text().find("HvContainer::ClickComponent() failed on [9]"), std::string::npos);
    box.name = "BOX";
    box.ClickComponent(u"A");
    // The click carries the container's name, set just above, and two false flags.
    EXPECT_EQ(a->got, (std::vector<std::string>{"179 BOX false false"}));
}

// A container of many children finds them through its index, which follows
// adds and renames; a few children are walked. Both answer alike.
TEST_F(UiTreeTest, ChildrenByNameFollowAddsAndRenamesWhateverTheCount)
{
    // One count stays small enough to be walked and the other passes the limit at which the index
    // is used; the same checks run on both.
    for (const int count : {2, int(HvContainer::kIndexedFrom) + 8}) {
        // Failures name the count, as the checks are the same in both rounds.
        SCOPED_TRACE(count);
        HvContainer box;
        std::vector<UiProbe*> c;
        for (int i = 0; i < count; ++i) c.push_back(AddProbe(box, ("C" + std::to_string(i)).c_str()));
        // This second "C1" becomes child number count, which the check after the renames relies
        // on.
        AddProbe(box, "C1");
        UiProbe* blank = AddProbe(box, "");
        UiProbe* wide = AddProbe(box, "\xe9t\xe9");
        EXPECT_EQ(box.FindComponent("C1"), c[1]) << "the first of two names";
        EXPECT_EQ(box.FindComponent(HvWString("C1")), c[1]);
        EXPECT_EQ(box.IndexOfComponent(u"C1"), 1);
        EXPECT_EQ(box.FindComponent(""), blank);
        // The empty string without a buffer is not "" (as HvWString compares).
        EXPECT_EQ(box.FindComponent(HvWString()), nullptr);
        // The cast selects the overload for plain strings; a null name finds nothing, not even the
        // child with the empty name.
        EXPECT_EQ(box.FindComponent(static_cast<const char*>(nullptr)), nullptr);
        EXPECT_EQ(box.FindComponent("\xe9t\xe9"), wide) << "bytes widened as they are";
        EXPECT_EQ(box.FindComponent(HvWString(u"\u00e9t\u00e9")), wide);
        EXPECT_EQ(box.FindComponent("C"), nullptr);
        EXPECT_EQ(box.FindComponent("C10x"), nullptr);
        EXPECT_EQ(box.IndexOfComponent(u"NONE"), -1);
        UiProbe* added = AddProbe(box, "ADDED");
        EXPECT_EQ(box.FindComponent("ADDED"), added) << "found after an add";
        // Renaming goes through Rename, so the container's index can follow.
        c[0]->Rename(HvWString("RENAMED"));
        EXPECT_EQ(box.FindComponent("C0"), nullptr) << "the old name is gone";
        EXPECT_EQ(box.FindComponent("RENAMED"), c[0]);
        // The order of the children decides between equal names, not the time of the rename: child
        // 1 now comes before any original "C2".
        c[1]->Rename(HvWString("C2"));
        EXPECT_EQ(box.FindComponent("C2"), c[1]) << "now the first of that name";
        EXPECT_EQ(box.FindComponent("C1"), box.GetComponentAt(count)) << "the second C1 is the first now";
        HvContainer other;
        // All children move over, so both containers have to answer correctly afterwards: the old
        // one finds nothing and the new one finds them.
        other.AdoptChildren(box);
        EXPECT_EQ(box.FindComponent("ADDED"), nullptr) << "given away";
        EXPECT_EQ(other.FindComponent("ADDED"), added);
    }
}

TEST_F(UiTreeTest, AtMost256Children)
{
    HvContainer box;
    // AddChild returns the child's index, 0 to 255, which is the range of the bytes held in the z
    // order.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(box.AddChild(new HvComponent()), i);
    auto* extra = new HvComponent();
    EXPECT_EQ(box.AddChild(extra), -1);
    EXPECT_EQ(extra->parent, nullptr);
    // A refused child stays with the caller, who still holds its reference and has to give it
    // back.
    extra->Release();
    EXPECT_EQ(box.ZOrder().back(), 255);
}

TEST_F(UiTreeTest, SetFocusTellsOldAndNew)
{
    HvContainer box;
    UiProbe* a = AddProbe(box, "A");
    UiProbe* b = AddProbe(box, "B");
    box.SetFocus(a);
    // Focusing the child that already has the focus tells it nothing, so a single call is
    // recorded.
    box.SetFocus(a);
    EXPECT_EQ(a->focusCalls, (std::vector<bool>{true}));
    EXPECT_TRUE(a->HasFocus());
    b->SetFlag(HvComponent::kEnabled, false);
    box.SetFocus(b); // disabled: the focus clears after telling the old one
    EXPECT_EQ(a->focusCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(box.GetFocus(), nullptr);
    EXPECT_TRUE(b->focusCalls.empty());
    box.SetFocus(a);
    // The container is not one of its own children; asking for it clears the focus just as null
    // does.
    box.SetFocus(&box);
    EXPECT_EQ(box.GetFocus(), nullptr);
    box.SetFocus(a);
    box.SetFocus(nullptr);
    // The three true entries are the three times A got the focus; each false belongs to a disabled
    // child, a foreign component and null, in that order.
    EXPECT_EQ(a->focusCalls, (std::vector<bool>{true, false, true, false, true, false}));
}

// The focus move a component starts (184 code 1) and its parent carries out.
HvComponent* Move(HvContainer& box, HvComponent* from, int32_t direction)
{
    // The start is set directly, so each move is independent of where the last one ended.
    box.SetFocus(from);
    UiHand(&box, 184, {HvInt::Create(1), HvInt::Create(direction)});
    return box.GetFocus();
}

TEST_F(UiTreeTest, FocusMovesFollowNeighboursThenChildOrder)
{
    HvContainer box;
    UiProbe* a = AddProbe(box, "A");
    UiProbe* b = AddProbe(box, "B");
    UiProbe* c = AddProbe(box, "C");
    UiProbe* d = AddProbe(box, "D");
    // The entries are child indices for directions 0 to 3, and 0xFF means none.
    a->neighbours = {0xFF, 2, 0xFF, 0xFF}; // down to C
    c->neighbours = {0, 0xFF, 0xFF, 0xFF}; // up to A
    EXPECT_EQ(Move(box, a, 1), c);
    EXPECT_EQ(Move(box, c, 0), a);
    EXPECT_EQ(Move(box, b, 0), b);      // no neighbour in direction 0: nothing
    EXPECT_EQ(Move(box, b, 3), c);      // next in child order
    EXPECT_EQ(Move(box, d, 3), a);      // wraps (flag 0x80)
    EXPECT_EQ(Move(box, a, 2), d);      // previous wraps to the last
    // Without the flag the last child keeps the focus instead of handing it to the first.
    box.SetFlag(HvComponent::kWrapFocus, false);
    EXPECT_EQ(Move(box, d, 3), d);      // no wrap: stays
    // A neighbour that cannot take the focus passes on through its neighbour 3.
    box.SetFlag(HvComponent::kWrapFocus, true);
    c->SetFlag(HvComponent::kFocusable, false);
    c->neighbours = {0xFF, 0xFF, 0xFF, 3};
    // Down from A leads to C, which cannot take the focus; C's entry for direction 3 is child 3,
    // which is D.
    EXPECT_EQ(Move(box, a, 1), d);
    // Without a focused child a request focuses the first focusable child.
    box.SetFocus(nullptr);
    UiHand(&box, 184, {HvInt::Create(1), HvInt::Create(3)});
    EXPECT_EQ(box.GetFocus(), a);
}

TEST_F(UiTreeTest, ALoopOfUnfocusableNeighboursEndsAndOddDirectionsAreIgnored)
{
    HvContainer box;
    UiProbe* a = AddProbe(box, "A");
    UiProbe* b = AddProbe(box, "B");
    UiProbe* c = AddProbe(box, "C");
    for (UiProbe* p : {b, c}) p->SetFlag(HvComponent::kFocusable, false);
    a->neighbours = {0xFF, 1, 0xFF, 0xFF};
    b->neighbours = {0xFF, 0xFF, 0xFF, 2};
    c->neighbours = {0xFF, 0xFF, 0xFF, 1}; // B and C point at each other
    // The search goes from B to C and back to B. It has to notice that it is going round, or this
    // call would never return.
    EXPECT_EQ(Move(box, a, 1), a);         // falls back to the first focusable: A
    EXPECT_EQ(Move(box, a, 7), a);
    EXPECT_EQ(Move(box, a, -1), a);
    // Code 0 instead of 1, with a last parameter of 200, which is no child's index here. The focus
    // has to stay where it is.
    UiHand(&box, 184, {HvInt::Create(0), HvInt::Create(1), HvInt::Create(0), HvInt::Create(200)});
    EXPECT_EQ(box.GetFocus(), a);
}

TEST_F(UiTreeTest, PassToParentDropsFocusMovesAndForwardsClicked)
{
    HvContainer outer;
    auto* inner = new HvContainer();
    inner->name = "IN";
    // With this set the inner container does not carry out focus moves itself.
    inner->passToParent = 1;
    outer.AddChild(inner);
    UiProbe* a = AddProbe(*inner, "A");
    AddProbe(*inner, "B");
    inner->SetFocus(a);
    UiHand(inner, 184, {HvInt::Create(1), HvInt::Create(3)});
    // The move is dropped: the focus stays on A, and B does not get it.
    EXPECT_EQ(inner->GetFocus(), a);
    EXPECT_TRUE(a->got.empty());
    // Code 4 goes up: the outer container's typing target becomes A.
    UiHand(inner, 184, {HvInt::Create(4), (a->AddRef(), a)});
    EXPECT_EQ(outer.GetTypingTarget(), a);
    EXPECT_EQ(inner->GetTypingTarget(), nullptr);
}

TEST_F(UiTreeTest, ClicksKeysAndCharactersGoDown)
{
    HvContainer box;
    UiProbe* a = AddProbe(box, "A");
    UiProbe* t = AddProbe(box, "T");
    box.SetFocus(a);
    box.SetTypingTarget(t);
    UiHand(&box, 179, {HvUIStr::Create(u"S"), HvBool::Create(false), HvBool::Create(true)});
    UiHand(&box, 186, {HvLong::Create(13), HvBool::Create(false)});
    // Differs from the message above in its flag, which is true here, and it is not passed to the
    // focused child.
    UiHand(&box, 186, {HvLong::Create(14), HvBool::Create(true)});
    UiHand(&box, 187, {HvLong::Create('x'), HvBool::Create(false)});
    // Message 185 reaches neither child.
    UiHand(&box, 185, {HvLong::Create(13), HvBool::Create(false)});
    EXPECT_EQ(a->got, (std::vector<std::string>{"179 S false true", "186 l13 false"}));
    // The character goes to the typing target although A has the focus; clicks and keys go to A.
    EXPECT_EQ(t->got, (std::vector<std::string>{"187 l120 false"}));
}

// The lobby's chat line sits in a chat box on its screen: a character the
// root hands the screen reaches the field its box made the typing target.
TEST_F(UiTreeTest, ACharacterReachesTheTypingTargetOfANestedBox)
{
    HvContainer root;
    auto* screen = new HvContainer();
    screen->name = "SCREEN";
    root.AddChild(screen);
    UiProbe* own = AddProbe(*screen, "OWN");
    // The screen starts with a target of its own, which has to give way when the nested box gets
    // one.
    screen->SetTypingTarget(own);
    auto* box = new HvContainer();
    box->name = "CHATBOX";
    screen->AddChild(box);
    UiProbe* edit = AddProbe(*box, "EDIT");
    // The call works upwards: the box points at the field and the screen now points at the box. It
    // stops below the root, whose target stays null.
    box->SetTypingTarget(edit);
    EXPECT_EQ(screen->GetTypingTarget(), box) << "the screen leads to the box";
    EXPECT_EQ(root.GetTypingTarget(), nullptr) << "the root hands keys to its top screen itself";
    // Sent to the screen, not to the box, so it has to follow both steps to reach the field.
    UiHand(screen, 187, {HvLong::Create('h'), HvBool::Create(false)});
    EXPECT_EQ(edit->got, (std::vector<std::string>{"187 l104 false"}));
    EXPECT_TRUE(own->got.empty()) << "one field takes the typing";
}

TEST_F(UiTreeTest, SlideInMovesChildrenInOverTwoSeconds)
{
    HvContainer box;
    // Transition 4 is the slide. Styles 0x100 and 0x200 decide which side a child comes from, and
    // a child with neither stays in place.
    box.transition = 4;
    box.x = 100;
    UiProbe* l = AddProbe(box, "L", 0, 0, 60, 10);
    UiProbe* r = AddProbe(box, "R");
    UiProbe* s = AddProbe(box, "S");
    l->style = 0x100;
    r->style = 0x200;
    box.UpdateScreenPosition();
    box.ShowScreen();
    EXPECT_TRUE(box.sliding);
    // No real time passes, so the slide must follow the game time. After 0.5 of 2 seconds, 1 -
    // 0.25 = 0.75 of the way is still left.
    UiFrame(0, 0.5f);
    box.Update();
    EXPECT_EQ(l->contentX, -120); // (60 + 100) * 0.75
    EXPECT_EQ(r->contentX, 405);  // (640 - 100) * 0.75
    EXPECT_EQ(s->contentX, 0);
    UiFrame(0, 1.5f);
    box.Update();
    EXPECT_EQ(l->contentX, 0);
    EXPECT_TRUE(box.sliding); // exactly at the duration: still sliding
    // The smallest step past two seconds ends the slide and leaves both offsets at 0.
    UiFrame(0, 0.001f);
    box.Update();
    EXPECT_FALSE(box.sliding);
    EXPECT_EQ(l->contentX, 0);
    EXPECT_EQ(r->contentX, 0);
    box.HideScreen();
    // Hiding resets the duration, so the next showing starts from the beginning.
    EXPECT_EQ(box.slideDuration, 0.0f);
}

TEST_F(UiTreeTest, BringToFrontRestoresChildOrderUnderneath)
{
    HvContainer box;
    UiProbe* a = AddProbe(box, "A");
    UiProbe* b = AddProbe(box, "B");
    UiProbe* c = AddProbe(box, "C");
    box.BringToFront(a);
    box.BringToFront(c);
    // Bringing C forward puts A back to its place by index, so after both calls the plain child
    // order is left.
    EXPECT_EQ(box.ZOrder(), (std::vector<uint8_t>{0, 1, 2}));
    box.BringToFront(b);
    // The list runs from back to front; the child brought forward comes last.
    EXPECT_EQ(box.ZOrder(), (std::vector<uint8_t>{0, 2, 1}));
    EXPECT_EQ(box.GetTopVisibleChild(), b);
    b->SetVisible(false);
    EXPECT_EQ(box.GetTopVisibleChild(), c);
    // Pick takes the top of the z order among enabled children.
    box.SetVisible(true);
    b->SetVisible(true);
    // All three children cover (5, 5), so the z order alone decides. Once B is disabled, C is next
    // below it.
    EXPECT_EQ(box.Pick(5, 5), b);
    b->SetFlag(HvComponent::kEnabled, false);
    EXPECT_EQ(box.Pick(5, 5), c);
}

TEST_F(UiTreeTest, NavigationIsPostedToTheLocalPlayer)
{
    HvContainer box;
    box.name = "MAIN";
    box.OpenScreen("OPTIONS", true);
    box.Close();
    // Static, because it concerns every open screen rather than one container.
    HvContainer::CloseAllScreens();
    ASSERT_EQ(router.posted.size(), 3u);
    EXPECT_EQ(router.posted[0].id, 181);
    EXPECT_EQ(router.posted[0].params, (std::vector<std::string>{"MAIN", "OPTIONS", "true"}));
    // Closing names just the screen itself; no target and no flag.
    EXPECT_EQ(router.posted[1].params, (std::vector<std::string>{"MAIN"}));
    EXPECT_EQ(router.posted[2].id, 183);
    EXPECT_TRUE(router.posted[2].params.empty());
}

// ---- the root container

class UiRootTest : public UiTreeTest {
protected:
    // Three hidden screens under a root, with a probe as a button on the first. The router is a
    // member of the base fixture, so it exists before root registers its handlers and is destroyed
    // after root.
    void SetUp() override
    {
        UiTreeTest::SetUp();
        root.Initialize();
        for (const char* n : {"MAIN", "OPTIONS", "CREDITS"}) {
            auto* s = new HvContainer();
            s->name = n;
            s->width = 640;
            s->height = 480;
            root.AddChild(s);
        }
        // Both pointers are borrowed from the root's tree and are good as long as root is.
        main = root.FindComponent("MAIN")->AsContainer();
        button = AddProbe(*main, "BTN", 10, 10, 50, 20);
    }
    // The names of the open screens, the lowest first, so the last entry is the one in front.
    std::vector<std::string> Stack() const
    {
        std::vector<std::string> out;
        for (HvComponent* c : root.ScreenStack()) {
            std::string s;
            for (uint32_t i = 0; i < c->name.Length(); ++i) s += char(c->name[i]);
            out.push_back(s);
        }
        return out;
    }
    // Hands root the open request directly, since the test router only records what is posted. A
    // screen has to be opened before clicks can reach its children.
    void Open(const char16_t* target, const char16_t* opener = u"MAIN")
    {
        UiHand(&root, 181, {HvUIStr::Create(opener), HvUIStr::Create(target), HvBool::Create(true)});
    }

    HvRootContainer root;
    HvContainer* main = nullptr;
    UiProbe* button = nullptr;
};

TEST_F(UiRootTest, ScreenStackOpensOnceClosesAndClosesAll)
{
    // No screen is called NOBODY, so the root itself is entered as the opener.
    Open(u"MAIN", u"NOBODY");
    Open(u"OPTIONS");
    Open(u"MAIN"); // already open: neither moved nor shown again
    EXPECT_EQ(Stack(), (std::vector<std::string>{"MAIN", "OPTIONS"}));
    EXPECT_EQ(root.GetTopVisibleChild()->name, HvWString("OPTIONS"));
    EXPECT_EQ(root.FindComponent("OPTIONS")->opener, main);
    EXPECT_EQ(main->opener, &root); // its opener was not found by name: the root

    HvComponent* credits = root.FindComponent("CREDITS");
    // Made visible without being opened, so it is shown but not on the stack; the close request
    // has to hide it and leave the stack alone.
    credits->SetVisible(true);
    UiHand(&root, 182, {HvUIStr::Create(u"CREDITS")}); // not on the stack: hidden anyway
    EXPECT_FALSE(credits->IsVisible());
    EXPECT_EQ(Stack(), (std::vector<std::string>{"MAIN", "OPTIONS"}));

    LogCapture::Text().clear();
    Open(u"NOWHERE");
    EXPECT_NE(LogCapture::Text().find("HvRootContainer() kMsgID_OpenScreen: cannot find HvComponent [NOWHERE]"),
              std::string::npos);

    // Closes all: the stack is emptied and every screen on it is hidden, not only the top one.
    UiHand(&root, 183, {});
    EXPECT_TRUE(Stack().empty());
    EXPECT_FALSE(main->IsVisible());
    EXPECT_FALSE(root.FindComponent("OPTIONS")->IsVisible());
}

TEST_F(UiRootTest, PressClickAndTheDisabledButton)
{
    Open(u"MAIN");
    // The point lies inside the button, which covers columns 10 to 59 and rows 10 to 29.
    UiHand(&root, 162, {HvLong::Create(20), HvLong::Create(15)});
    EXPECT_EQ(root.GetPressed(), button);
    EXPECT_TRUE(button->flags & HvComponent::kPressed);
    // Moving off the button takes the pressed look away but does not end the press: moving back on
    // restores it without another 162.
    UiHand(&root, 168, {HvLong::Create(300), HvLong::Create(300)}); // onto the screen itself
    EXPECT_FALSE(button->flags & HvComponent::kPressed);
    UiHand(&root, 168, {HvLong::Create(20), HvLong::Create(15)});
    EXPECT_TRUE(button->flags & HvComponent::kPressed);
    EXPECT_EQ(main->GetFocus(), button);
    // Released over the pressed button, which makes the click with the flags false and true.
    UiHand(&root, 163, {HvLong::Create(20), HvLong::Create(15)});
    EXPECT_EQ(root.GetPressed(), nullptr);
    EXPECT_FALSE(button->flags & HvComponent::kPressed);
    // This message gives a click whose first flag is true. It needs no press before it.
    UiHand(&root, 193, {HvLong::Create(20), HvLong::Create(15)});
    EXPECT_EQ(button->got, (std::vector<std::string>{"179 MAIN false true", "179 MAIN true true"}));

    // Released over a disabled button: no click; the screen gets the message.
    button->got.clear();
    button->SetFlag(HvComponent::kEnabled, false);
    auto* screenProbe = new UiProbe();
    screenProbe->name = "PROBE";
    root.AddChild(screenProbe);
    UiHand(&root, 162, {HvLong::Create(20), HvLong::Create(15)});
    // A disabled button is not taken as pressed, so the release below has nothing to click.
    EXPECT_EQ(root.GetPressed(), nullptr);
    UiHand(&root, 163, {HvLong::Create(20), HvLong::Create(15)});
    EXPECT_TRUE(button->got.empty());
}

TEST_F(UiRootTest, ActivateClicksTheFocusedChild)
{
    Open(u"MAIN");
    // Nothing has the focus yet, so this first request clicks nothing; the single entry below
    // comes from the second one.
    UiHand(&root, 188, {});
    main->SetFocus(button);
    UiHand(&root, 188, {});
    EXPECT_EQ(button->got, (std::vector<std::string>{"179 MAIN false true"}));
}

// Frames of real time, counting the repeated clicks per frame.
std::vector<int> Repeats(HvRootContainer& root, UiProbe* button, float dt, int frames)
{
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
        // Only clicks that arrive during this frame are counted, so whatever was recorded earlier
        // does not matter.
        const size_t before = button->got.size();
        UiFrame(dt, dt);
        // Run reads the clock, so the frame time has to be set before each call.
        root.Run();
        out.push_back(int(button->got.size() - before));
    }
    return out;
}

TEST_F(UiRootTest, HeldButtonRepeatsAfterTheDelayDroppingTheRemainder)
{
    Open(u"MAIN");
    button->SetFlag(HvComponent::kRepeat, true);
    UiHand(&root, 162, {HvLong::Create(20), HvLong::Create(15)});
    // 0.04 s frames: the delay ends in frame 7 (0.28 s); the remainder is
    // dropped at each click, so clicks come every second frame from frame 9.
    EXPECT_EQ(Repeats(root, button, 0.04f, 12), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}));
    ASSERT_FALSE(button->got.empty());
    // Repeated clicks have both flags false, which tells them apart from the true second flag of a
    // real release.
    EXPECT_EQ(button->got.back(), "179 MAIN false false");
    // Disabled: repeating stops for good.
    button->SetFlag(HvComponent::kEnabled, false);
    EXPECT_EQ(Repeats(root, button, 0.04f, 4), (std::vector<int>{0, 0, 0, 0}));
    button->SetFlag(HvComponent::kEnabled, true);
    EXPECT_EQ(Repeats(root, button, 0.04f, 4), (std::vector<int>{0, 0, 0, 0}));
    // The repeat was ended while the button was disabled. Enabling it does not resume it, even
    // though the release never came.
    EXPECT_FALSE(root.repeating);
}

TEST_F(UiRootTest, ReleaseStopsTheRepeat)
{
    Open(u"MAIN");
    button->SetFlag(HvComponent::kRepeat, true);
    UiHand(&root, 162, {HvLong::Create(20), HvLong::Create(15)});
    // One frame of 0.25 s uses up the delay and the next one brings a click.
    EXPECT_EQ(Repeats(root, button, 0.25f, 2), (std::vector<int>{0, 1}));
    // Released well away from the button; the repeat has to stop all the same.
    UiHand(&root, 163, {HvLong::Create(500), HvLong::Create(400)});
    EXPECT_EQ(Repeats(root, button, 0.25f, 3), (std::vector<int>{0, 0, 0}));
}

TEST_F(UiRootTest, WindowKeysBecomeUIMessagesForTheTopScreen)
{
    // Visible from the start, while the three screens of the fixture stay hidden, so it is the top
    // one without being opened.
    auto* screen = new UiProbe();
    screen->name = "KEYS";
    root.AddChild(screen);
    struct Case {
        uint32_t message;
        const char* got; // null: nothing
    };
    // 256 and 260 become 185, 257 and 261 become 186, and 258 becomes 187. The other two produce
    // nothing.
    const Case cases[] = {{256, "185 l65 true"}, {257, "186 l65 true"}, {258, "187 l65 true"},
                          {259, nullptr},        {260, "185 l65 true"}, {261, "186 l65 true"},
                          {262, nullptr}};
    for (const Case& c : cases) {
        screen->got.clear();
        // The result is 1 even for messages that are not passed on. The last argument, 7, does not
        // appear in what the screen receives.
        EXPECT_EQ(root.HandleKeyEvent(nullptr, c.message, 65, 7), 1);
        if (c.got)
            EXPECT_EQ(screen->got, (std::vector<std::string>{c.got})) << c.message;
        else
            EXPECT_TRUE(screen->got.empty()) << c.message;
    }
}

TEST_F(UiRootTest, DeferredQueueDrainsThroughOpensAndCloses)
{
    Open(u"MAIN");
    main->QueueOpenScreen(u"OPTIONS", 5, false);
    main->QueueCloseScreen(6);
    // Each of the two calls puts two entries in the queue.
    EXPECT_EQ(root.DeferredCount(), 4u);
    // A single run has to empty the queue, although handling the entries opens and closes screens
    // meanwhile.
    HvContainer::RunDeferredMessages();
    EXPECT_EQ(root.DeferredCount(), 0u);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"OPTIONS"}));
    // MAIN opened it and has been closed since, so the opener is cleared rather than left pointing
    // at a closed screen.
    EXPECT_EQ(root.FindComponent("OPTIONS")->opener, nullptr);
    // The queued entries have given back whatever references to MAIN they held.
    EXPECT_EQ(main->GetRefCount(), 1u);
}

TEST_F(UiRootTest, RootIsRegisteredForItsMessages)
{
    // Registered by Initialize in SetUp; the test router takes registrations although it delivers
    // nothing by itself.
    EXPECT_TRUE(router.IsRegistered(&root));
    root.UnregisterHandlers();
    EXPECT_FALSE(router.IsRegistered(&root));
}

TEST_F(UiRootTest, HiddenOrInactiveRootUpdatesNothing)
{
    Open(u"MAIN");
    main->drawsSurface = 1;
    // drawsSurface is set after the screen was opened, so the screen is activated again to get a
    // surface whose draws can be counted.
    main->Activate();
    root.shown = 0;
    root.Run();
    EXPECT_EQ(main->GetSurface()->draws, 0u);
    root.shown = 1;
    root.Run();
    EXPECT_EQ(main->GetSurface()->draws, 1u);
}

TEST_F(UiRootTest, SelectionGroupTellsOldAndNew)
{
    root.CreateSelectionGroups(1);
    HvSelectionGroup* g = root.GetSelectionGroup(0);
    auto* other = AddProbe(*main, "OTHER");
    g->Select(button);
    // Selecting the same component again is not skipped, unlike a repeated SetFocus: it is told
    // false and then true.
    g->Select(button);
    g->Select(other);
    g->Clear();
    // In order: selected, deselected and selected by the repeated call, then deselected when the
    // other one takes over.
    EXPECT_EQ(button->got, (std::vector<std::string>{"184 3 true", "184 3 false", "184 3 true", "184 3 false"}));
    EXPECT_EQ(other->got, (std::vector<std::string>{"184 3 true", "184 3 false"}));
    EXPECT_EQ(g->selected, nullptr);
}

} // namespace
