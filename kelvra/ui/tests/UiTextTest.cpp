// Text components and text boxes on a test font whose glyphs are all 6
// pixels wide (no spacing, space 6, line height 10, height 8) and whose glyph
// rectangles tell the characters apart: the drawn quads name the text.
#include <gtest/gtest.h>

#include "UiTestEnv.h"
#include "testsupport/FontFileWriter.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"

namespace {

fontres::File TestFont()
{
    fontres::File f;
    f.texture = "t.hvb";
    fontres::Page p;
    p.name = "t";
    p.cellHeight = 8;
    p.lineHeight = 10;
    p.columns = 16;
    p.rows = 14;
    p.firstChar = 32;
    p.textureWidth = 2048;
    p.textureHeight = 8;
    // Glyph i covers texture columns 6i to 6i + 6, so its left edge alone identifies it. 'A' is
    // character 65, glyph 33, and starts at column 198. The 224 glyphs fill the 16 x 14 grid and
    // take 1344 of the 2048 columns.
    for (uint16_t i = 0; i < 224; ++i) p.glyphs.push_back({0, 6, uint16_t(i * 6), 0, uint16_t(i * 6 + 6), 8});
    f.pages.push_back(p);
    fontres::Font font;
    font.name = "t";
    font.spaceWidth = 6;
    f.fonts.push_back(font);
    // Font 1: the same glyphs one pixel apart.
    p.name = "s";
    f.pages.push_back(p);
    // The structs were copied by push_back, so the same two variables can be changed and added
    // again without touching font 0.
    font.name = "s";
    font.spacing = 1;
    f.fonts.push_back(font);
    return f;
}

class UiTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is shared by all tests; zero frame lengths keep the last test's frame from
        // moving an animation here.
        UiFrame(0, 0);
        fonts = HvFontMgr::GetInstance();
        fonts->Initialize(1024);
        const auto b = fontres::Write(TestFont());
        // Write and LoadFromBytes are a pair: the font goes through the real loader as file bytes
        // rather than being filled in by hand.
        ASSERT_TRUE(fonts->LoadFromBytes(b.data(), b.size()));
    }
    void TearDown() override
    {
        // The font manager and the colour tables outlive a test unless they are removed here, and
        // the next SetUp has to load into a fresh manager. Destroy also runs after tests that made
        // no colour tables.
        delete fonts;
        HvColorTableMgr::Destroy();
    }
    // The characters of the quads drawn since the last call, and where the
    // first one sits (pixels).
    std::string Drawn(int32_t* x = nullptr, int32_t* y = nullptr)
    {
        // Turns quads back into characters. Each quad has four vertices and the first holds its
        // left texture edge: for 'B' that is 204 / 2048, which times 2048 / 6 gives 34, plus 32
        // gives 66. Both test fonts share these rectangles, so the decoding holds for either.
        std::string s;
        const auto& v = fonts->GetTextMesh().vertices;
        for (int32_t q = 0; q < fonts->GetUsedQuads(); ++q)
            s += char(32 + std::lround(v[size_t(q) * 4].s * 2048 / 6));
        // Vertices are in fractions of a 640 x 480 screen and shifted by half a pixel; adding 0.5
        // undoes the shift. With no quads the caller's x and y keep their old values.
        if (x && fonts->GetUsedQuads()) *x = int32_t(std::lround(v[0].x * 640 + 0.5f));
        if (y && fonts->GetUsedQuads()) *y = int32_t(std::lround(v[0].y * 480 + 0.5f));
        // Emptying the mesh is what makes the next call see only newer quads.
        fonts->ResetText();
        return s;
    }

    // Declared first, so the router is published before the test body creates components and is
    // destroyed after the other members.
    UiRouter router;
    LogCapture log;
    HvFontMgr* fonts = nullptr;
};

// ---- text components

TEST_F(UiTextTest, StateFollowsTheFlags)
{
    struct Step {
        uint32_t bits;
        bool on;
        uint32_t style;
        uint32_t state; // afterwards
    };
    // The steps run on one component, so each starts from the state the previous one left and
    // their order matters. A disabled component stays at 3 whatever is highlighted or pressed, and
    // enabling it gives 0, not the 1 or 4 asked for meanwhile. With style 0x1000 setting 0x100
    // leaves the state at 0.
    const Step steps[] = {
        {0x4, true, 0, 1},      {0x4, false, 0, 0},   {0x100, true, 0, 4},      {0x100, false, 0, 0},
        {0x100, true, 0x1000, 0}, {0x2, false, 0, 3}, {0x4, true, 0, 3},        {0x100, true, 0, 3},
        {0x2, true, 0, 0},      {0x8, false, 0, 0},
    };
    HvTextComponent t;
    t.flags = 0x1B;
    for (const Step& s : steps) {
        t.style = s.style;
        // The style has to be in place before SetFlag, since the new state is worked out during
        // that call.
        t.SetFlag(s.bits, s.on);
        EXPECT_EQ(t.state, s.state) << std::hex << s.bits << " " << s.on;
    }
    // Selected stays selected through highlight changes.
    t.state = 2;
    t.SetFlag(0x4, true);
    t.SetFlag(0x4, false);
    EXPECT_EQ(t.state, 2u);
}

// Styles 3 and 12 centre the text across and down, so a new text component is centred both ways.
// It also has a usable colour, white, before any colour id is given.
TEST_F(UiTextTest, ConstructorDefaults)
{
    HvTextComponent t;
    EXPECT_TRUE(t.flags & HvComponent::kFocusable);
    EXPECT_TRUE(t.HasStyle(3));
    EXPECT_TRUE(t.HasStyle(12));
    EXPECT_EQ(t.marginX, 1);
    EXPECT_EQ(t.GetStateColor(0), HvUIColors::kWhite);
    // Type 29 starts as type 27 does.
    HvColumnText c;
    HvTextComponent27 r;
    EXPECT_EQ(c.flags, r.flags);
    EXPECT_EQ(c.style, r.style);
    EXPECT_EQ(c.marked, 0);
}

TEST_F(UiTextTest, ClicksReportToTheParentAndDisabledIgnoresThem)
{
    HvContainer box;
    auto* probe = new UiProbe(); // the parent sees messages through a probe container
    (void)probe;
    probe->Release();
    // Records what the child sends up and leaves out the container's own handling, so the test
    // sees the report alone and nothing else reacts to it.
    struct Parent : HvContainer {
        void HandleGameMessage(HvGameMessage* m) override
        {
            std::string s = std::to_string(m->GetId());
            for (int32_t i = 0; i < m->GetParamCount(); ++i) s += " " + UiShow(m->GetParam(i));
            got.push_back(s);
        }
        std::vector<std::string> got;
    } parent;
    // The parent takes over the reference from new, so the test never releases t.
    auto* t = new HvTextComponent();
    t->flags = 0x1B;
    t->clickSound = "click.wav";
    parent.AddChild(t);
    // Static so that the lambda below can reach it without a capture. It outlives the test body,
    // hence the clear before use.
    static std::vector<std::string> sounds;
    sounds.clear();
    HvTextComponent::SetSoundPlayer([](const std::string& f, float v) { sounds.push_back(f + " " + std::to_string(v)); });
    UiHand(t, 179, {HvUIStr::Create(u"S"), HvBool::Create(true), HvBool::Create(true)});
    // Both flags are false here, as in the repeated clicks of a held button. Both clicks reach the
    // parent but just one sound is played.
    UiHand(t, 179, {HvUIStr::Create(u"S"), HvBool::Create(false), HvBool::Create(false)});
    ASSERT_EQ(parent.got.size(), 2u);
    // Message 180 carries the component itself, shown as "?54" because UiShow has no case for
    // components, and then a flag.
    EXPECT_EQ(parent.got[0], "180 ?54 true");
    EXPECT_EQ(sounds, (std::vector<std::string>{"click.wav 0.250000"}));
    // From here on neither the click nor the highlight request may have an effect: the parent's
    // count stays at 2 and the state stays at 3.
    t->SetFlag(HvComponent::kEnabled, false);
    UiHand(t, 179, {HvUIStr::Create(u"S"), HvBool::Create(false), HvBool::Create(true)});
    UiHand(t, 178, {HvBool::Create(true)});
    EXPECT_EQ(parent.got.size(), 2u);
    EXPECT_EQ(t->state, 3u);
    EXPECT_FALSE(t->flags & HvComponent::kHighlighted);
    // The player belongs to the class, not to t, so without this later tests would still call the
    // lambda.
    HvTextComponent::SetSoundPlayer(nullptr);
    // One reference is left, the parent's: the one that travelled in message 180 has been given
    // back.
    EXPECT_EQ(t->GetRefCount(), 1u);
}

TEST_F(UiTextTest, LingeringHighlightFadesOverPointFourSeconds)
{
    HvColorTableMgr* mgr = HvColorTableMgr::Create();
    std::vector<std::unique_ptr<HvColorTable>> tables;
    tables.push_back(std::make_unique<HvColorTable>());
    // Entry 0 becomes the normal colour and entry 1 the highlight colour. Their alphas differ so
    // that the check below can tell whether alpha is blended too.
    tables[0]->entries = {{0, 0, 0, 1}, {1, 1, 1, 0.5f}};
    mgr->Append(std::move(tables));
    for (uint8_t linger : {0, 1}) {
        HvTextComponent t;
        t.flags = 0x1B;
        t.linger = linger;
        // One id per state, 0 to 4. Only the normal and highlighted states get a table colour
        // here.
        t.stateColourIds = {HvUIColors::Id(0, 0), HvUIColors::Id(0, 1), HvUIColors::kNone, HvUIColors::kNone,
                            HvUIColors::kNone};
        t.OnFocus(true);
        EXPECT_EQ(t.state, 1u);
        t.OnFocus(false);
        EXPECT_EQ(bool(t.flags & HvComponent::kHighlighted), linger == 1);
        // Without linger the highlight ends inside OnFocus(false), so there is no fade to follow.
        if (!linger) continue;
        UiFrame(0.1f, 0.1f);
        t.PreUpdate();
        // PreUpdate advances the fade by the frame time and UpdateTextColor then turns it into a
        // colour, hence the order.
        t.UpdateTextColor();
        EXPECT_NEAR(t.textColour.red, 0.75f, 1e-6); // a quarter of the way to the normal colour
        // Alpha is taken from the normal colour at once; a blend would give 0.5 + 0.25 * 0.5 =
        // 0.625.
        EXPECT_FLOAT_EQ(t.textColour.alpha, 1.0f);
        UiFrame(0.3f, 0.3f);
        t.PreUpdate(); // exactly 0.4: still fading
        EXPECT_TRUE(t.flags & HvComponent::kHighlighted);
        // The fade ends when the total passes 0.4, which this small extra frame brings about; the
        // flag and the state then go together.
        UiFrame(0.01f, 0.01f);
        t.PreUpdate();
        EXPECT_FALSE(t.flags & HvComponent::kHighlighted);
        EXPECT_EQ(t.state, 0u);
    }
}

TEST_F(UiTextTest, TogglesAndGroups)
{
    HvRootContainer root;
    root.CreateSelectionGroups(1);
    HvTextComponent toggle;
    toggle.flags = 0x1B;
    // Style 0x1000 makes a toggle: one click selects it (state 2) and the next click brings it
    // back to 0.
    toggle.style |= 0x1000;
    UiHand(&toggle, 179, {HvUIStr::Create(u"S"), HvBool::Create(false), HvBool::Create(true)});
    EXPECT_EQ(toggle.state, 2u);
    toggle.OnFocus(false); // a selected toggle keeps its look
    EXPECT_EQ(toggle.state, 2u);
    UiHand(&toggle, 179, {HvUIStr::Create(u"S"), HvBool::Create(false), HvBool::Create(true)});
    EXPECT_EQ(toggle.state, 0u);

    // Declared after root, so both are destroyed before the group that may point at them.
    HvTextComponent a, b;
    a.flags = b.flags = 0x1B;
    // Neither has the toggle style; the group alone makes a click select. Selecting b therefore
    // has to deselect a, since the group holds one selected member.
    a.group = b.group = root.GetSelectionGroup(0);
    UiHand(&a, 179, {HvUIStr::Create(u"S"), HvBool::Create(false), HvBool::Create(true)});
    UiHand(&b, 179, {HvUIStr::Create(u"S"), HvBool::Create(false), HvBool::Create(true)});
    EXPECT_EQ(a.state, 0u);
    EXPECT_EQ(b.state, 2u);
    EXPECT_EQ(root.GetSelectionGroup(0)->selected, &b);
    // The group must let go of b before b is destroyed at the end of the scope, because root and
    // its group live longer.
    root.GetSelectionGroup(0)->Clear();
}

TEST_F(UiTextTest, TextIsAlignedWithShadowAndClipped)
{
    struct Case {
        uint32_t style;
        const char* text;
        // Worked for "AB", 12 pixels wide: centred gives (60 - 12) / 2 = 24 across and (20 - 8) /
        // 2 = 6 down, each on top of the margin. Right and bottom give 100 + 60 - 12 - 1 = 147 and
        // 50 + 20 - 8 - 1 = 61.
        int32_t x, y;     // of the first quad
        const char* drawn; // shadow first
    };
    // Box at (100, 50), 60 x 20, margins 1; font height 8.
    const Case cases[] = {
        {0x0, "AB", 101, 51, "AB"},          {0x3 | 0xC, "AB", 101 + 24, 51 + 6, "AB"},
        {0x2 | 0x8, "AB", 100 + 47, 50 + 11, "AB"}, {0x8000, "AB", 101, 51, "AB"},
        {0x20, "AB", 103, 53, "ABAB"},       // shadow of 2 drawn first
        // Wider than the box: starts 6 left of it; the clip (65) keeps ten glyphs.
        {0x3, "ABCDEFGHIJKL", 101 - 6, 51, "ABCDEFGHIJ"},
    };
    for (const Case& c : cases) {
        // A new component per case, so no style or label carries over.
        HvTextComponent t;
        t.x = 100;
        t.y = 50;
        t.width = 60;
        t.height = 20;
        t.style = c.style;
        t.label = c.text;
        // Drawing uses the screen position derived from x and y, so it has to be worked out before
        // Update.
        t.UpdateScreenPosition();
        t.Update();
        int32_t x = 0, y = 0;
        EXPECT_EQ(Drawn(&x, &y), c.drawn) << std::hex << c.style;
        EXPECT_EQ(x, c.x) << std::hex << c.style;
        EXPECT_EQ(y, c.y) << std::hex << c.style;
    }
    // The hit area of style 0x8000 reaches past the box by the text width.
    HvTextComponent t;
    t.width = 60;
    t.height = 20;
    t.style = 0x8000;
    t.label = "ABCD";
    // "ABCD" is 24 pixels wide, so the area ends at 60 + 1 + 24 = 85 and that column is already
    // outside.
    EXPECT_TRUE(t.ContainsPoint(60 + 1 + 23, 5));
    EXPECT_FALSE(t.ContainsPoint(60 + 1 + 24, 5));
    t.style = 0;
    // Without the style the area ends at the width: column 60 is the first one outside.
    EXPECT_FALSE(t.ContainsPoint(60, 5));
}

TEST_F(UiTextTest, ColumnTextDrawsThreePiecesAndDropsTheFourth)
{
    HvColumnText c;
    c.width = 200;
    c.height = 20;
    // Commas separate the columns, and the text after the third comma is not drawn.
    c.label = "AA,BB,CC,DD";
    c.UpdateScreenPosition();
    c.PostUpdate();
    EXPECT_EQ(Drawn(), "AABBCC");
    // Drawn emptied the mesh, so the text is drawn again for the position checks.
    c.PostUpdate();
    const auto& w = fonts->GetTextMesh().vertices;
    // Two glyphs a column and four vertices a glyph put the first vertex of the second column at
    // index 8 and that of the third at 16. With width 200 they start at 100 and 150, plus the
    // margin of 1.
    EXPECT_NEAR(w[8].x * 640 + 0.5f, 1 + 100, 1e-3);  // second column at x0 + 0.5 width
    EXPECT_NEAR(w[16].x * 640 + 0.5f, 1 + 150, 1e-3); // third at x0 + 0.75 width
    fonts->ResetText();
}

TEST_F(UiTextTest, ListRowLooks)
{
    HvTextComponent27 r;
    r.stateColourIds[3] = HvUIColors::kNone;
    r.marked = 1;
    r.state = 1;
    // The mark wins over the state: the row is in state 1 but takes the colour of state 3.
    EXPECT_EQ(r.GetCurrentColor(), r.GetStateColor(3));
    r.label = "R";
    r.width = 20;
    r.height = 20;
    r.Update(); // drawn by Render and again by PostUpdate
    EXPECT_EQ(Drawn(), "RR");
}

// ---- text boxes

std::vector<uint32_t> Wrapped(const char* text, int32_t width, int32_t font = 0)
{
    // SetText does the wrapping, so the width and the font have to be set before it.
    HvTextBox box;
    box.width = width;
    box.height = 100;
    box.SetFont(font);
    box.SetText(HvWString(text));
    return box.lineStarts;
}

// One wrapping case. The starts hold the index of each line's first character followed by the end
// of the text, so n lines give n + 1 entries: {0, 10, 14} is one line of characters 0 to 9 and one
// of 10 to 13.
struct WrapCase {
    const char* what;
    const char* text;
    int32_t width;
    std::vector<uint32_t> starts;
    int32_t font = 0;
};

// Built on the text fixture, so each case gets its own freshly loaded test fonts.
class UiWrapTest : public UiTextTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(UiWrapTest, LineStarts)
{
    EXPECT_EQ(Wrapped(GetParam().text, GetParam().width, GetParam().font), GetParam().starts);
}

// A whole word may fill the width exactly (10 glyphs in 60), but a word that has to be cut gets
// pieces that stay below it, 9 glyphs or 54 pixels. The blank after a word stays on that word's
// line. An empty text still counts as one line, which is why it gives {0, 0}.
const WrapCase kWraps[] = {
    {"empty", "", 60, {0, 0}},
    {"one word", "ABC", 60, {0, 3}},
    {"two blanks fit", "AB  CD", 60, {0, 6}},
    {"breaks at the width", "AAAA BBBB CCCC", 60, {0, 10, 14}},
    {"long word cut", "ABCDEFGHIJKLMNO", 60, {0, 9, 15}},
    {"words continue after the last piece", "ABCDEFGHIJKLMNO XY", 60, {0, 9, 18}},
    {"long word after a word", "AB ABCDEFGHIJKLMNO", 60, {0, 3, 12, 18}},
    {"line feed does not break", "AB\nCD", 60, {0, 5}},
    {"word exactly the width", "ABCDEFGHIJ", 60, {0, 10}},
    {"character wider than the box", "AB", 4, {0, 0, 1, 2}},
    // One character a piece; the blank goes with the piece that ends a word.
    {"zero width box", "AB CD", 0, {0, 0, 1, 3, 4, 5}},
    // With spacing 1: a first word of 55 plus the spacing exceeds 55.
    {"first word and spacing too wide make an empty line", "ABCDEFGH", 55, {0, 0, 8}, 1},
    {"spacing is charged per glyph", "AB CD", 25, {0, 3, 5}, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, UiWrapTest, ::testing::ValuesIn(kWraps), [](const auto& info) {
    std::string n;
    // Test names may hold letters, digits and underscores, so every other character is replaced.
    // The descriptions must stay different from each other after that.
    for (const char* c = info.param.what; *c; ++c) n += std::isalnum(*c) ? *c : '_';
    return n;
});

TEST_F(UiTextTest, TagsMakeStoredLines)
{
    HvTextBox8 box;
    box.width = 200;
    box.height = 100;
    box.SetFont(0);
    // {br} ends a line, and {p} ends one and adds an empty line after it. {x} is no known tag: the
    // "C" collected before it is dropped and the next line starts at "D".
    box.SetText(HvWString("A{br}B{p}C{x}D{br}E"));
    std::vector<std::string> lines;
    for (const HvWString& l : box.storedLines) {
        std::string s;
        for (uint32_t i = 0; i < l.Length(); ++i) s += char(l[i]);
        lines.push_back(s);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"A", "B", "", "D", "E"}));
    box.SetText(HvWString(""));
    // Unlike the plain box, where an empty text is still one line, no line is stored here.
    EXPECT_TRUE(box.storedLines.empty());
    // A closing brace with no opening one, and an opening one that is never closed.
    box.SetText(HvWString("}A{br"));
    EXPECT_EQ(box.storedLines.size(), 1u); // no tag; the rest is one line
    box.UpdateScreenPosition();
    box.SetText(HvWString("A{br}B"));
    box.Render();
    EXPECT_EQ(Drawn(), "AB");
}

TEST_F(UiTextTest, ScrolledBoxDrawsItsWindowAndSetsTheButtons)
{
    HvTextBox box;
    // Two glyphs of 6 pixels fill the width, so each "Ln" gets its own line and the drawn text
    // shows which lines were used.
    box.width = 12; // one word a line
    box.height = 60; // six line heights
    box.style = HvTextBox::kScrollLines;
    box.SetFont(0);
    box.SetText(HvWString("L0 L1 L2 L3 L4 L5 L6 L7 L8 L9"));
    ASSERT_EQ(box.LineCount(), 10);
    box.firstVisible = 3;
    box.Render();
    // Five lines, one fewer than the six line heights that fit: the window is 60 / 10 - 1. The
    // button checks below count with the same five.
    EXPECT_EQ(Drawn(), "L3L4L5L6L7");
    HvComponent prev, next;
    box.UpdateScrollButtons(&prev, &next);
    EXPECT_TRUE(prev.IsEnabled());
    EXPECT_TRUE(next.IsEnabled()); // 3 + 5 < 10
    // 5 + 5 reaches the line count of 10, so there is nothing further down and the next button is
    // switched off.
    box.firstVisible = 5;
    box.UpdateScrollButtons(&prev, &next);
    EXPECT_FALSE(next.IsEnabled());
    // Moves by one line, from 5 to 4.
    box.ScrollUp(&prev, &next);
    EXPECT_EQ(box.firstVisible, 4);
    // Scrolled past either end, only lines that exist are drawn.
    for (int32_t first : {-5, 40}) {
        box.firstVisible = first;
        box.Render();
        const std::string d = Drawn();
        // Each line is two characters, so an even count means that no line was drawn in part.
        EXPECT_EQ(d.size() % 2, 0u) << first;
    }
    // An empty text draws nothing yet still moves down one line.
    HvTextBox empty;
    empty.SetFont(0);
    empty.SetText(HvWString(""));
    empty.Render();
    EXPECT_EQ(Drawn(), "");
    // One line height of 10 is added even though no quad was made.
    EXPECT_EQ(empty.runningY, 10);
}

TEST_F(UiTextTest, EditFieldTyping)
{
    HvTextBox6 field;
    field.width = 400;
    field.height = 20;
    field.SetFont(0);
    // Seventeen characters are typed against a limit of 16; the last one is refused and the text
    // stays as it was.
    field.maxLength = 16;
    field.SetText(HvWString(""));
    field.SetEditing(true);
    for (int i = 0; i < 17; ++i) field.Type(u'a');
    EXPECT_EQ(field.GetText().Length(), 16u);
    // The cursor is the index of the last character, so a text of 16 leaves it at 15.
    EXPECT_EQ(field.cursor, 15);
    // Typing leaves the field on a single line: one start, without the end entry that wrapped text
    // has.
    EXPECT_EQ(field.lineStarts, (std::vector<uint32_t>{0}));

    HvTextBox6 secret;
    secret.width = 200;
    secret.SetFont(0);
    secret.passwordFlag = 1;
    secret.SetText(HvWString("abc"));
    // Each character is shown as a star while the text itself stays "abc".
    EXPECT_EQ(secret.Displayed(), HvWString("***"));
    // Measured on the stars: 3 x 6 = 18, plus an offset of 3.
    EXPECT_EQ(secret.caretX, 18 + 3);

    HvTextBox6 file;
    file.width = 200;
    file.SetFont(0);
    file.fileNameFlag = 1;
    file.SetText(HvWString(""));
    // The separators, wildcards, quote, brackets and bar are refused, and so are the control
    // characters 0x01 and 0x7f; the letters and the character 0xf1 stay.
    for (char16_t c : std::u16string(u"a/b\\c?d:e*f\"g<h>i|j\x7fk\x01l\xf1")) file.Type(c);
    EXPECT_EQ(file.GetText(), HvWString(u"abcdefghijkl\xf1"));

    // Backspace while scrolled: when the cursor reaches the scroll offset it
    // goes back by 8, never below 0.
    HvTextBox6 wide;
    wide.width = 60;
    wide.SetFont(0);
    wide.scrollFlag = 1;
    wide.SetText(HvWString("abcdefghijkl"));
    wide.scrollOffset = 10;
    // SetText leaves the cursor on the last character, 11. Backspace moves it to 10, which equals
    // the offset, so the offset becomes 10 - 8 = 2.
    wide.Type(8);
    EXPECT_EQ(wide.cursor, 10);
    EXPECT_EQ(wide.scrollOffset, 2);
    wide.scrollOffset = 9;
    wide.Type(8);
    EXPECT_EQ(wide.scrollOffset, 1);
    // The clamped case: the cursor goes from 5 to 4 and meets the offset, and 4 - 8 would be
    // negative, so the offset becomes 0.
    wide.scrollOffset = 4;
    wide.cursor = 5;
    wide.Type(8);
    EXPECT_EQ(wide.scrollOffset, 0);
    // A character refused for the length does not scroll a full field.
    HvTextBox6 full;
    full.width = 30;
    full.SetFont(0);
    full.scrollFlag = 1;
    full.passwordFlag = 1; // the shown text keeps its width whatever the offset
    full.maxLength = 4;
    full.SetText(HvWString(""));
    // Eight of the twelve characters are refused for the length. If they scrolled all the same,
    // the offset would run past the four characters that exist.
    for (int i = 0; i < 12; ++i) full.Type(u'x');
    EXPECT_EQ(full.GetText().Length(), 4u);
    EXPECT_LE(full.scrollOffset, 4);
    // Without the scroll flag a character that does not fit is refused.
    HvTextBox6 narrow;
    narrow.width = 60;
    narrow.SetFont(0);
    narrow.SetText(HvWString(""));
    for (int i = 0; i < 20; ++i) narrow.Type(u'x');
    EXPECT_EQ(narrow.GetText().Length(), 9u); // 9 x 6 = 54 is the most that fits in 60 - 6
    // Enter on a non-empty text asks the parent to finish; a click to make it the typing target.
    HvContainer parent;
    auto* f = new HvTextBox6();
    f->flags = 0x1B;
    f->width = 100;
    f->SetFont(0);
    parent.AddChild(f);
    // A click starts the editing, and the field reports itself to its parent, which makes it the
    // typing target. That is what lets the next message, sent to the parent, end up in f.
    UiHand(f, 179, {HvUIStr::Create(u"S"), HvBool::Create(false), HvBool::Create(true)});
    EXPECT_EQ(parent.GetTypingTarget(), f);
    EXPECT_TRUE(f->editing);
    UiHand(&parent, 187, {HvLong::Create('Q'), HvBool::Create(false)});
    EXPECT_EQ(f->GetText(), HvWString("Q"));
}

TEST_F(UiTextTest, EditFieldCaretBlinks)
{
    HvTextBox6 field;
    field.width = 100;
    field.height = 10;
    field.SetFont(0);
    // The caret is drawn as an underscore glyph after the text, so Drawn shows it as a third
    // character.
    field.SetText(HvWString("ab"));
    field.SetEditing(true);
    // The blink follows the game time, not the frame times: 3.25 falls in the visible part of the
    // cycle and 3.75 in the hidden part.
    HvClock::GetInstance()->gameTime = 3.25f;
    field.Render();
    EXPECT_EQ(Drawn(), "ab_");
    HvClock::GetInstance()->gameTime = 3.75f;
    field.Render();
    EXPECT_EQ(Drawn(), "ab");
    field.SetEditing(false);
    // Time 0 would not hide the caret by itself as 3.75 does; here it is absent because editing is
    // off.
    HvClock::GetInstance()->gameTime = 0;
    field.Render();
    EXPECT_EQ(Drawn(), "ab");
}

TEST_F(UiTextTest, SpinnerCommands)
{
    HvTextBox7 spin;
    spin.width = 200;
    spin.SetFont(0);
    EXPECT_EQ(std::u16string(HvTextBox7::CharacterSet()).size(), 64u);
    spin.SetText(HvWString(""));
    // With an empty text there is no character to step, so neither direction may change the text
    // or move the selection from 0.
    spin.Command(3);
    spin.Command(2);
    spin.Command(2);
    EXPECT_EQ(spin.GetText(), HvWString(""));
    EXPECT_EQ(spin.selected, 0);
    spin.SetText(HvWString("A"));
    // Command 0 removes the last character but keeps the first: "A" stays, "AZ" below becomes "A".
    spin.Command(0);
    EXPECT_EQ(spin.GetText(), HvWString("A"));
    spin.SetText(HvWString("AZ"));
    spin.Command(0);
    EXPECT_EQ(spin.GetText(), HvWString("A"));
    // After the removal the selection follows the new last character, so the step below goes from
    // 'A' to 'B' and not on from 'Z'.
    EXPECT_EQ(spin.selected, 0);
    spin.Command(3);
    EXPECT_EQ(spin.GetText(), HvWString("B"));
    // Command 1 appends a copy of the selected character. At the maximum length it does nothing,
    // as the second call below shows.
    spin.Command(1);
    EXPECT_EQ(spin.GetText(), HvWString("BB"));
    spin.maxLength = 2;
    spin.Command(1);
    EXPECT_EQ(spin.GetText(), HvWString("BB"));
    // The container hands focus-move requests to the focused spinner.
    UiHand(&spin, 184, {HvInt::Create(1), HvInt::Create(2)});
    // The direction in message 184 is used as the command: 2 steps the last character back from
    // 'B' to 'A'.
    EXPECT_EQ(spin.GetText(), HvWString("BA"));
}

// ---- records of the text types through the writer

// A file's repeated texts share one string while they are alike: typing
// into one edit field, or setting one component's text, leaves the others.
TEST_F(UiTextTest, RepeatedTextsInAFileStayApart)
{
    // The word "same" is used as a screen name, as component names and as texts, so that one
    // shared string would have many holders.
    uires::File f;
    uires::Node screen = uires::Container("same", 0, 0, 640, 480);
    uires::BoxFields b;
    b.text = "same";
    screen.Add(uires::Box(6, "same", 0, 0, 300, 20, b));
    screen.Add(uires::Box(6, "E2", 0, 30, 300, 20, b));
    uires::TextFields t;
    t.text = "same";
    t.value = "same";
    screen.Add(uires::Text(3, "same", 0, 60, 30, 10, t));
    // Bytes after a zero are dropped: two records differing there read alike.
    uires::Node zeroA = uires::Component(std::string("Z\0a", 3), 0, 0, 4, 4);
    // The length is passed explicitly because a plain literal would end at the zero byte and both
    // names would be written as "Z" from the start.
    uires::Node zeroB = uires::Component(std::string("Z\0b", 3), 0, 0, 4, 4);
    screen.Add(zeroA);
    screen.Add(zeroB);
    f.root.Add(screen);
    const auto bytes = uires::Write(f);
    HvRootContainer root;
    ASSERT_TRUE(root.LoadFromBytes(bytes.data(), bytes.size(), false)) << root.LastError();
    auto* s = root.FindComponent("same")->AsContainer();
    ASSERT_NE(s, nullptr);
    // Children keep the order in which the records were added, so they are fetched by index;
    // several of them have equal names.
    auto* first = dynamic_cast<HvTextBox6*>(s->GetComponentAt(0));
    auto* second = dynamic_cast<HvTextBox6*>(s->GetComponentAt(1));
    auto* label = dynamic_cast<HvTextComponent*>(s->GetComponentAt(2));
    ASSERT_TRUE(first && second && label);
    EXPECT_EQ(first->name, HvWString("same"));
    EXPECT_EQ(label->name, HvWString("same"));
    EXPECT_EQ(s->GetComponentAt(3)->name, HvWString("Z"));
    EXPECT_EQ(s->GetComponentAt(4)->name, HvWString("Z"));

    first->SetFont(0);
    first->SetEditing(true);
    // Typing changes the text in place, so the field needs its own copy first or the others would
    // read "samex" too.
    first->Type(u'x');
    EXPECT_EQ(first->GetText(), HvWString("samex"));
    EXPECT_EQ(second->GetText(), HvWString("same"));
    EXPECT_EQ(label->label, HvWString("same"));
    EXPECT_EQ(label->valueText, HvWString("same"));
    second->SetText(HvWString("other"));
    EXPECT_EQ(first->GetText(), HvWString("samex"));
    EXPECT_EQ(second->GetText(), HvWString("other"));
    // A single character is written through the index operator; that too must separate this name
    // from the others before it writes.
    label->name[0] = u'n';
    EXPECT_EQ(label->name, HvWString("name"));
    EXPECT_EQ(first->name, HvWString("same"));
    EXPECT_EQ(s->name, HvWString("same"));
}

TEST_F(UiTextTest, TextTypesLoadFromTheirRecords)
{
    uires::File f;
    // One group, so index 0 is the sole one a text record can name.
    f.groups = 1;
    uires::Node screen = uires::Container("S", 0, 0, 640, 480);
    uires::TextFields t;
    t.text = "Hello";
    t.value = "v";
    t.group = 0;
    t.startSelected = 1;
    t.sound = "click.wav";
    t.marginX = 3;
    t.linger = 1;
    t.stateColours = {1, 2, 3, 4, 5};
    screen.Add(uires::Text(3, "T", 1, 2, 30, 10, t));
    // The same field set is used again for the next two records; startSelected goes back to 0 so
    // that T remains the selected one.
    t.group = 7; // no such group: no group, one log line
    t.startSelected = 0;
    screen.Add(uires::Text(27, "R", 1, 2, 30, 10, t));
    screen.Add(uires::Text(29, "C", 1, 2, 30, 10, t));
    uires::BoxFields b;
    b.text = "box text";
    b.leftMargin = 2;
    b.normal = {0.5f, 0.25f, 0, 1};
    // Types 5 to 8 are the four text box kinds. The type goes into the name, so the lookups below
    // can use "B5" to "B8", and just type 6 gets the password flag.
    for (uint8_t type : {5, 6, 7, 8}) {
        b.password = type == 6;
        screen.Add(uires::Box(type, "B" + std::to_string(type), 0, 0, 100, 40, b));
    }
    f.root.Add(screen);
    const auto bytes = uires::Write(f);
    HvRootContainer root;
    ASSERT_TRUE(root.LoadFromBytes(bytes.data(), bytes.size(), false)) << root.LastError();
    auto* s = root.FindComponent("S")->AsContainer();
    auto* text = dynamic_cast<HvTextComponent*>(s->FindComponent("T"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->label, HvWString("Hello"));
    EXPECT_EQ(text->valueText, HvWString("v"));
    EXPECT_EQ(text->clickSound, "click.wav");
    EXPECT_EQ(text->marginX, 3);
    // State 2 comes from startSelected through the group; no click was sent.
    EXPECT_EQ(text->state, 2u); // selected through its group at load
    EXPECT_EQ(text->stateColourIds, (std::array<uint32_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(root.GetSelectionGroup(0)->selected, text);
    EXPECT_NE(dynamic_cast<HvTextComponent27*>(s->FindComponent("R")), nullptr);
    EXPECT_EQ(dynamic_cast<HvTextComponent*>(s->FindComponent("R"))->group, nullptr);
    EXPECT_NE(LogCapture::Text().find("names selection group 7"), std::string::npos);
    EXPECT_NE(dynamic_cast<HvColumnText*>(s->FindComponent("C")), nullptr);
    auto* edit = dynamic_cast<HvTextBox6*>(s->FindComponent("B6"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->passwordFlag, 1);
    EXPECT_EQ(edit->GetText(), HvWString("box text"));
    EXPECT_EQ(edit->normalColour, (HvColor{0.5f, 0.25f, 0, 1}));
    EXPECT_NE(dynamic_cast<HvTextBox7*>(s->FindComponent("B7")), nullptr);
    auto* tagged = dynamic_cast<HvTextBox8*>(s->FindComponent("B8"));
    ASSERT_NE(tagged, nullptr);
    // The text has no tag, so it is stored as a single line.
    EXPECT_EQ(tagged->storedLines.size(), 1u);
    EXPECT_EQ(dynamic_cast<HvTextBox*>(s->FindComponent("B5"))->LineCount(), 1);

    // A refused file that selected through an existing group gives it back.
    uires::File again = f;
    // With no groups of its own, the file's group 0 is the one already in root. Its text record
    // therefore takes the selection away from the text loaded first.
    again.groups = 0;
    // The first child of the first screen is the text record "T"; its type-specific part is
    // replaced with one that asks for the selection.
    again.root.children[0].children[0].tail = uires::TextTail([] {
        uires::TextFields g;
        g.group = 0;
        g.startSelected = 1;
        return g;
    }());
    auto badBytes = uires::Write(again);
    // Cutting the last byte makes the load fail at the end, after the text record has been read
    // and has changed the group.
    badBytes.pop_back();
    EXPECT_FALSE(root.LoadFromBytes(badBytes.data(), badBytes.size(), false));
    // The group must point at the earlier text again; otherwise it would keep a pointer to a
    // component of the refused file.
    EXPECT_EQ(root.GetSelectionGroup(0)->selected, text);
    EXPECT_EQ(root.GetSelectionGroupCount(), 1);
}

} // namespace
