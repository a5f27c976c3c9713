// The chat box over a chat store (newest first): lines newest at the
// bottom, long entries spread, notices in colour 5, paging, sending as
// message 89 with the team channel, the 125-character field, the handlers
// gone with the box; and the statistics graph and the picture text.
#include <gtest/gtest.h>

#include "WidgetTestEnv.h"
#include "ui/HvUIMgr.h"
#include "ui/components/HvTextBox.h"
#include "ui/fonts/HvFont.h"
#include "ui/widgets/HvChatBox.h"
#include "ui/widgets/HvStatsGraph.h"

namespace wchat {

using uires::Node;

// An in-memory chat store that the tests change directly between rebuilds. Index 0 is the newest
// entry; an index outside 0 to Count() - 1 returns false and leaves the three outputs as they
// were.
struct FakeChat : HvChatSource {
    struct Entry {
        std::u16string name, text;
        int8_t kind;
    };
    std::vector<Entry> entries; // newest first
    int32_t Count() const override { return int32_t(entries.size()); }
    bool Entry(int32_t i, std::u16string& n, std::u16string& t, int8_t& k) const override
    {
        if (i < 0 || i >= Count()) return false;
        n = entries[size_t(i)].name;
        t = entries[size_t(i)].text;
        k = entries[size_t(i)].kind;
        return true;
    }
};

// Slots 3 and 5 are yellow and cyan, unlike every other slot, so a line drawn with the wrong
// colour index fails the comparison. ChatNode lists the ids 0 to 5 in order, so an id in the node
// is also the index here.
const std::vector<uires::Colour> kColours = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                                             {1, 1, 0, 1}, {0, 0, 0, 1}, {0, 1, 1, 1}};

// Builds the chat container with as many line boxes as asked. lineWidth decides where an entry
// wraps; zero lines or no edit field gives the incomplete boxes that one test needs.
Node ChatNode(int lines, bool withEdit, int32_t lineWidth = 400)
{
    Node n = uires::Container("CHAT", 0, 0, 420, 200);
    n.type = 21;
    n.drawsSurface = 1;
    n.textureWidth = n.textureHeight = 64;
    n.rects = {{0, 0, 8, 8}, {8, 0, 16, 8}, {16, 0, 24, 8}, {24, 0, 32, 8}, {32, 0, 40, 8}};
    n.colourIds = {0, 1, 2, 3, 4, 5};
    uires::BoxFields normal;
    normal.normal = {0.5f, 0.5f, 0.5f, 1};
    for (int i = 0; i < lines; ++i) n.Add(uires::Box(5, "CHAT_TEXT" + std::to_string(i), 4, 4 + 16 * i, lineWidth, 16, normal));
    uires::TextFields t;
    n.Add(uires::Text(3, "PREV", 0, 180, 40, 20, t));
    n.Add(uires::Text(3, "NEXT", 40, 180, 40, 20, t));
    n.Add(uires::Text(3, "CLICKME", 80, 180, 300, 20, t));
    if (withEdit) {
        Node e = uires::Box(6, "EDIT", 80, 180, 2000, 20, {});
        e.flags = 0x1B;
        n.Add(e);
    }
    return n;
}

class WidgetChatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiFrame(0, 0);
        // The source is shared by the whole class, not held per box, so it is set before a test
        // loads any box.
        HvChatBox::SetChatSource(&chat);
    }
    void TearDown() override
    {
        // The shared pointer must not outlive the fixture's chat member, or a store that a test
        // made as a local. TearDown runs before the fixture's members are destroyed, so the box
        // still exists at this point.
        HvChatBox::SetChatSource(nullptr);
        HvColorTableMgr::Destroy();
    }
    // Puts the node in a 640 by 480 screen and returns its chat box, or null if CHAT is of another
    // type; callers assert on that. Each call replaces root, so a box from an earlier call is
    // dangling afterwards.
    HvChatBox* Load(const Node& n)
    {
        Node screen = uires::Container("S", 0, 0, 640, 480);
        screen.Add(n);
        root = std::make_unique<HvRootContainer>();
        EXPECT_TRUE(LoadScreen(*root, screen, kColours)) << root->LastError();
        return dynamic_cast<HvChatBox*>(root->FindComponent("S")->AsContainer()->FindComponent("CHAT"));
    }
    // Narrows each character to char, which is enough for the plain ASCII these tests use.
    static std::string Line(HvChatBox& box, int i)
    {
        std::string s;
        const HvWString& t = box.lines[size_t(i)]->GetText();
        for (uint32_t k = 0; k < t.Length(); ++k) s += char(t[k]);
        return s;
    }
    static std::vector<std::string> Lines(HvChatBox& box)
    {
        std::vector<std::string> out;
        for (int i = 0; i < box.lineCount; ++i) out.push_back(Line(box, i));
        return out;
    }

    // Members are destroyed in reverse order, so root and its components go first, while the
    // router and the chat store they use still exist.
    UiRouter router;
    LogCapture log;
    FakeChat chat;
    std::unique_ptr<HvRootContainer> root;
};

TEST_F(WidgetChatTest, ThreeEntriesInSixLinesNewestLowest)
{
    // The kinds choose the colours checked below: 1 the box's own normal colour, 3 colour 3, 0
    // colour 5. The entry with an empty name must appear without a "name: " prefix.
    chat.entries = {{u"Ann", u"third", 1}, {u"Bob", u"second", 3}, {u"", u"Server restarts", 0}};
    HvChatBox* box = Load(ChatNode(6, true));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->lineCount, 6);
    box->SetVisible(true);
    // Showing the box only marks it; the lines are filled in by the next PreUpdate, which clears
    // the mark.
    EXPECT_EQ(box->rebuildMark, 1);
    box->PreUpdate();
    EXPECT_EQ(box->rebuildMark, 0);
    EXPECT_EQ(Lines(*box), (std::vector<std::string>{"", "", "", "Server restarts", "Bob: second", "Ann: third"}));
    ExpectColour(box->lines[5]->normalColour, {0.5f, 0.5f, 0.5f, 1}, "chat colour");
    ExpectColour(box->lines[4]->normalColour, {1, 1, 0, 1}, "highlighted: colour 3");
    ExpectColour(box->lines[3]->normalColour, {0, 1, 1, 1}, "notice: colour 5");
    EXPECT_FALSE(box->previousButton->IsEnabled());
    EXPECT_FALSE(box->nextButton->IsEnabled());
}

TEST_F(WidgetChatTest, LongEntriesSpreadAndAreCutToTheLinesThereAre)
{
    // A narrow box: the entry wraps into several lines.
    chat.entries = {{u"Ann", u"one two three four five six", 1}};
    HvChatBox* box = Load(ChatNode(6, true, 60));
    ASSERT_NE(box, nullptr);
    box->Rebuild();
    const std::vector<std::string> l = Lines(*box);
    const int spread = 1 + box->extraLines;
    ASSERT_GT(spread, 1);
    std::string joined;
    for (int i = 6 - spread; i < 6; ++i) {
        if (i > 6 - spread) {
            EXPECT_EQ(l[size_t(i)][0], ' ') << i;
            // Continuation lines start with one added space, which is stripped here. Nothing is
            // put between the pieces, so the comparison below also proves that no character was
            // lost at a break.
            joined += l[size_t(i)].substr(1);
        } else {
            joined += l[size_t(i)];
        }
        EXPECT_EQ(box->lines[size_t(i)]->LineCount(), 1) << i;
    }
    EXPECT_EQ(joined, "Ann: one two three four five six");

    // Any length from a peer: at most the six lines, the end of it kept.
    std::u16string huge(5000, u'x');
    huge += u" end";
    chat.entries = {{std::u16string(3000, u'n'), huge, 1}};
    box->Rebuild();
    // One entry can take all six lines: its first and five extra.
    EXPECT_EQ(box->extraLines, 5);
    EXPECT_EQ(Line(*box, 5).substr(Line(*box, 5).size() - 3), "end");
}

TEST_F(WidgetChatTest, PagingThroughOlderEntries)
{
    for (int i = 0; i < 9; ++i)
        chat.entries.push_back({u"P", std::u16string(u"m") + char16_t(u'0' + i), 1});
    HvChatBox* box = Load(ChatNode(6, true));
    ASSERT_NE(box, nullptr);
    box->Rebuild();
    EXPECT_EQ(Line(*box, 5), "P: m0");
    EXPECT_TRUE(box->previousButton->IsEnabled());
    EXPECT_FALSE(box->nextButton->IsEnabled());
    // Nine entries in six lines allow a scroll of 9 - 6 = 3, so the last two of the five presses
    // must change nothing. At scroll 3 the bottom line shows entry 3 and the top line entry 8.
    for (int i = 0; i < 5; ++i) box->ClickComponent(HvWString("PREV"));
    // Held at count - boxes = 3.
    EXPECT_EQ(box->scroll, 3);
    EXPECT_EQ(Line(*box, 5), "P: m3");
    EXPECT_EQ(Line(*box, 0), "P: m8");
    EXPECT_FALSE(box->previousButton->IsEnabled());
    box->ClickComponent(HvWString("NEXT"));
    EXPECT_EQ(Line(*box, 5), "P: m2");
    EXPECT_TRUE(box->nextButton->IsEnabled());

    // As many entries as lines with one spread over two: "PREV" is enabled
    // and pressing it leaves the view as it was.
    chat.entries.resize(6);
    // Words enough for one and a half lines of the 400-pixel box.
    const int32_t word = box->lines[0]->GetFont()->GetTextWidth(u"ab ");
    chat.entries[0].text.clear();
    for (int32_t w = 0; w < 600 / word; ++w) chat.entries[0].text += u"ab ";
    // The scroll still stands at 2 from the paging above.
    box->scroll = 0;
    box->Rebuild();
    const std::vector<std::string> before = Lines(*box);
    EXPECT_EQ(box->extraLines, 1);
    // Six entries now need seven lines, so the oldest is out of view and the button is enabled,
    // yet the scroll limit is 6 - 6 = 0.
    EXPECT_TRUE(box->previousButton->IsEnabled());
    box->ClickComponent(HvWString("PREV"));
    EXPECT_EQ(box->scroll, 0);
    EXPECT_EQ(Lines(*box), before);
}

TEST_F(WidgetChatTest, SendingAsMessage89OnTheTeamChannel)
{
    HvChatBox* box = Load(ChatNode(6, true));
    ASSERT_NE(box, nullptr);
    HvTextBox6* edit = box->edit;
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength, 125);
    // "CLICKME" makes the field the typing target.
    box->ClickComponent(HvWString("CLICKME"));
    EXPECT_EQ(box->GetTypingTarget(), edit);
    // Enter on an empty field sends nothing.
    edit->Type(13);
    EXPECT_TRUE(router.posted.empty());
    // The last five of the 130 characters must be refused.
    for (int i = 0; i < 130; ++i) edit->Type(u'a');
    EXPECT_EQ(edit->GetText().Length(), 125u);
    // Cleared so that the mark checked at the end comes from the sending.
    box->rebuildMark = 0;
    edit->Type(13);
    ASSERT_EQ(router.posted.size(), 1u);
    const UiPosted& m = router.posted[0];
    EXPECT_EQ(m.id, 89);
    ASSERT_EQ(m.params.size(), 4u);
    EXPECT_EQ(m.params[0], "?4"); // HvChar: the local player, 0 without rules
    EXPECT_EQ(m.params[2], std::string(125, 'a'));
    EXPECT_EQ(edit->GetText().Length(), 0u);
    EXPECT_EQ(box->rebuildMark, 1);
}

TEST_F(WidgetChatTest, NoLinesOrNoEditFieldDrawsAndSendsNothing)
{
    QuadRecorder rec;
    // The first element names the pair type; the second, in plain braces, is converted to it.
    for (auto [lines, withEdit] : {std::pair{0, true}, {6, false}}) {
        HvChatBox* box = Load(ChatNode(lines, withEdit));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->Draws());
        rec.Clear();
        box->Update();
        EXPECT_TRUE(rec.drawn().empty());
        // A separate field with text in it, so an empty field cannot be the reason that nothing is
        // sent.
        HvTextBox field;
        field.SetText(HvWString("hello"));
        router.posted.clear();
        box->Send(&field);
        EXPECT_TRUE(router.posted.empty());
    }
}

TEST_F(WidgetChatTest, ChatMessagesMarkTheBoxAndStopWithIt)
{
    HvChatBox* box = Load(ChatNode(6, true));
    ASSERT_NE(box, nullptr);
    box->rebuildMark = 0;
    // The test keeps its reference until after the second delivery, because the same message is
    // delivered with and without the box.
    HvGameMessage* m = UiMessage(89, {});
    router.DeliverLocal(m);
    EXPECT_EQ(box->rebuildMark, 1);
    // With the box gone, a chat line reaches nothing (ASan would see a
    // handler left behind).
    root.reset();
    router.DeliverLocal(m);
    m->Release();
}

TEST_F(WidgetChatTest, TheUiManagersStoreFeedsTheBox)
{
    struct Store : HvUIMgr {
        uint16_t GetTypeId() const override { return 0; }
    } mgr;
    HvGameMessage* line = UiMessage(103, {HvChar::Create(7), HvChar::Create(0), HvUIStr::Create(u"Map changes"),
                                          HvChar::Create(0)});
    mgr.AddLine(line);
    // Released before the box reads the line, so the text must survive in the manager without this
    // reference.
    line->Release();
    HvUIMgrChat store(&mgr);
    HvChatBox::SetChatSource(&store);
    HvChatBox* box = Load(ChatNode(6, true));
    ASSERT_NE(box, nullptr);
    box->Rebuild();
    EXPECT_EQ(Line(*box, 5), "Map changes");
}

// ---- statistics graph and picture text

Node Graph(const std::string& name, float corner)
{
    Node n = uires::Container(name, 100, 50, 300, 200);
    n.type = 25;
    n.drawsSurface = 1;
    n.textureWidth = n.textureHeight = 64;
    n.rects = {{0, 0, corner, corner}, {16, 0, 32, 8}, {32, 0, 40, 16}, {48, 0, 64, 16}};
    Node stats = uires::Container("STATS", 0, 0, 300, 200);
    uires::TextFields t;
    for (const char* label : {"CONNECTOR", "WTEXT", "STEXT", "ETEXT", "LTEXT"})
        stats.Add(uires::Text(3, label, 0, 0, 50, 10, t));
    n.Add(stats);
    return n;
}

TEST_F(WidgetChatTest, StatsGraphBoxAtItsOffsetAndTheSharedSize)
{
    Node screen = uires::Container("S", 0, 0, 640, 480);
    screen.Add(Graph("G1", 8));
    screen.Add(Graph("G2", 12));
    root = std::make_unique<HvRootContainer>();
    ASSERT_TRUE(LoadScreen(*root, screen));
    auto* g = dynamic_cast<HvStatsGraph*>(root->FindComponent("S")->AsContainer()->FindComponent("G1"));
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g->lText, nullptr);
    // The piece width is shared by all graphs: G2's corner of 12 also applies to G1, whose own is
    // 8.
    EXPECT_EQ(HvStatsGraph::PieceWidth(), 12);
    g->boxX = 10;
    g->boxY = 20;
    QuadRecorder rec;
    g->Render();
    ASSERT_EQ(rec.drawn().size(), 2u);
    const std::vector<DrawnQuad>& box = rec.drawn()[0].quads;
    ASSERT_EQ(box.size(), 9u);
    // No half-pixel shift on the box: the recorder's + 0.5 shows as .5.
    EXPECT_NEAR(box[0].l - 0.5f, 110, 1e-3);
    EXPECT_NEAR(box[0].t - 0.5f, 70, 1e-3);
    EXPECT_NEAR(box[3].r - 0.5f, 278, 1e-3);
    EXPECT_NEAR(box[3].b - 0.5f, 182, 1e-3);
    EXPECT_NEAR(box[0].r - box[0].l, 12, 1e-3);
    ExpectColour(box[8].colour, {0, 0, 0, 0.7f}, "middle");
    const std::vector<DrawnQuad>& frame = rec.drawn()[1].quads;
    // The right edge is 100 + 300 = 400, less one shared piece. Unlike the box, the frame is
    // shifted by half a pixel, which cancels the recorder's 0.5.
    EXPECT_NEAR(frame[1].l, 400 - 12, 1e-3);

    // A click handed to it reaches the parent as 180 carrying the graph.
    struct Parent : HvContainer {
        void HandleGameMessage(HvGameMessage* m) override
        {
            if (m->GetId() == 180) got = dynamic_cast<HvComponent*>(m->GetParam(0));
        }
        HvComponent* got = nullptr;
    } parent;
    // The real parent is put back at the end, since the substitute is a local and the graph lives
    // on in root.
    HvContainer* was = g->parent;
    g->parent = &parent;
    UiHand(g, 179, {});
    EXPECT_EQ(parent.got, g);
    g->parent = was;
}

TEST_F(WidgetChatTest, PictureTextDropsItsPictureAtStateKindFiveAndMakesItAgain)
{
    uires::TextFields t;
    t.text = "Sergeant";
    Node n = uires::Text(24, "PT", 30, 40, 200, 80, t);
    n.drawsSurface = 1;
    n.textureWidth = n.textureHeight = 64;
    n.rects = {{0, 0, 8, 8}, {8, 0, 16, 8}, {16, 0, 24, 8}};
    Node screen = uires::Container("S", 0, 0, 640, 480);
    screen.Add(n);
    root = std::make_unique<HvRootContainer>();
    ASSERT_TRUE(LoadScreen(*root, screen));
    auto* p = dynamic_cast<HvTextComponent24*>(root->FindComponent("S")->AsContainer()->FindComponent("PT"));
    ASSERT_NE(p, nullptr);
    p->SetVisible(true);
    ASSERT_NE(p->GetPictureSurface(), nullptr);
    QuadRecorder rec;
    p->Render();
    ASSERT_EQ(rec.drawn().size(), 2u);
    const DrawnQuad& pic = rec.drawn()[0].quads[0];
    EXPECT_NEAR(pic.l - 0.5f, 32, 1e-3);
    EXPECT_NEAR(pic.b - 0.5f, 106, 1e-3);
    EXPECT_EQ(pic.s1, 1);
    // The frame: eight pieces of the nine quads.
    EXPECT_NEAR(rec.drawn()[1].quads[7].l, 222, 1e-3);
    // Kind 3: kept; kind 5: dropped, through the registered handler.
    for (uint32_t state : {0x03000001u, 0x05000002u}) {
        HvGameMessage* m = UiMessage(39, {HvUInt::Create(state), HvUInt::Create(0)});
        router.DeliverLocal(m);
        m->Release();
    }
    EXPECT_EQ(p->GetPictureSurface(), nullptr);
    // The component was never hidden; showing it again is enough to make the missing picture. The
    // count of 2 is one picture from the first showing and one from this.
    p->SetVisible(true);
    EXPECT_NE(p->GetPictureSurface(), nullptr);
    EXPECT_EQ(p->picturesMade, 2u);
}

} // namespace wchat
