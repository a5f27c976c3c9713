// Fonts: the font file (a byte fixture beside the writer, the bounds it is
// read within), metrics, the glyph quads of the text mesh, the capacity,
// and the engine's text output taking the "default" font.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "LogCapture.h"
#include "UiBytes.h"
#include "testsupport/FontFileWriter.h"
#include "ui/HvFontMgr.h"

namespace {

// A page of three glyphs for 'A' (65) to 'C' on a 128 x 64 texture.
fontres::File SmallFile()
{
    // The common starting point: a test takes this file, changes a field or two and loads the
    // result. A font finds its page by name, so "normal" gets the one page while "mono" and
    // "nopage" have none.
    fontres::File f;
    f.texture = "font.hvb";
    fontres::Page p;
    p.name = "normal";
    p.cellHeight = 12;
    p.columns = 3;
    p.rows = 1;
    p.textureWidth = 128;
    p.textureHeight = 64;
    p.firstChar = 65;
    p.lineHeight = 14;
    // A glyph's second number is its width in pixels; the last four are its left, top, right and
    // bottom in texels. The widths 8, 6 and 10 differ, so a measure taken from the wrong glyph
    // shows.
    p.glyphs = {{0, 8, 0, 0, 8, 12}, {0, 6, 8, 0, 14, 12}, {0, 10, 16, 12, 26, 24}};
    f.pages.push_back(p);
    fontres::Font normal;
    normal.name = "normal";
    normal.spaceWidth = 4;
    normal.spacing = 1;
    f.fonts.push_back(normal);
    fontres::Font fixed;
    fixed.name = "mono";
    // A fixed font needs no page to measure: 7 for a character and 9 for the height, whatever the
    // letter.
    fixed.fixed = 1;
    fixed.advance = 7;
    fixed.fixedHeight = 9;
    f.fonts.push_back(fixed);
    fontres::Font orphan;
    orphan.name = "nopage";
    // Neither fixed nor paged, so its letters measure as the least font's, 6 wide and 8 high, but
    // a space still takes this 3.
    orphan.spaceWidth = 3;
    f.fonts.push_back(orphan);
    return f;
}

// The test owns the manager that GetInstance hands out and deletes it in TearDown, so loaded fonts
// and used quads do not reach the next test.
class HvFontMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fonts = HvFontMgr::GetInstance();
        fonts->Initialize(16);
    }
    void TearDown() override { delete fonts; }
    // Sends the file through the writer and the real reader, so a spoiled field is met as bytes,
    // the way a file on disk would bring it.
    bool Load(const fontres::File& f)
    {
        const auto b = fontres::Write(f);
        return fonts->LoadFromBytes(b.data(), b.size(), "font.res");
    }
    LogCapture log;
    HvFontMgr* fonts = nullptr;
};

using uibytes::Put32;
using uibytes::PutF;

// Pins the layout with bytes put together by hand. Were the writer and the reader wrong in the
// same way, the tests that go through Load would still pass; this one would not.
TEST_F(HvFontMgrTest, FontFileFixtureMatchesTheWriter)
{
    fontres::File f;
    f.texture = "t";
    fontres::Page p;
    p.name = "P";
    p.cellHeight = 10;
    p.columns = 1;
    p.rows = 1;
    p.textureWidth = 64;
    p.textureHeight = 32;
    p.firstChar = 32;
    p.lineHeight = 11;
    // Seven numbers the page carries through unchanged. They differ from one another because the
    // file scatters them among the named fields, and a swap has to show.
    p.values = {1, 2, 3, 4, 5, 6, 7};
    p.glyphs = {{9, 5, 1, 2, 6, 12}};
    f.pages.push_back(p);
    fontres::Font t;
    t.name = "P";
    t.advance = 3;
    t.fixedHeight = 4;
    t.spaceWidth = 5;
    t.spacing = 6;
    t.fixed = 0;
    t.xScale = 2;
    t.yScale = 0.5f;
    f.fonts.push_back(t);

    // A name is a 32-bit length followed by its characters, without a terminator; pages and fonts
    // are lists led by a 32-bit count.
    std::vector<uint8_t> b;
    Put32(b, 1);
    b.push_back('t');
    Put32(b, 1); // pages
    Put32(b, 1);
    b.push_back('P');
    // In file order: value 1, the cell height 10, values 2 and 3, the columns and rows, values 4
    // and 5. The texture size follows as two floats, then values 6 and 7, the first character and
    // the line height.
    for (uint32_t v : {1u, 10u, 2u, 3u, 1u, 1u, 4u, 5u}) Put32(b, v);
    PutF(b, 64);
    PutF(b, 32);
    for (uint32_t v : {6u, 7u, 32u, 11u}) Put32(b, v);
    // One glyph is ten bytes: two single bytes, then four 16-bit numbers with the low byte first.
    b.insert(b.end(), {9, 5, 1, 0, 2, 0, 6, 0, 12, 0});
    Put32(b, 1); // fonts
    Put32(b, 1);
    b.push_back('P');
    // Advance, fixed height, space width and spacing; the fixed flag after them is a single byte,
    // not 32 bits.
    for (uint32_t v : {3u, 4u, 5u, 6u}) Put32(b, v);
    b.push_back(0);
    PutF(b, 2);
    PutF(b, 0.5f);
    ASSERT_EQ(fontres::Write(f), b);

    // Loads the bytes made by hand, so the reader is held to the same layout as the writer.
    ASSERT_TRUE(fonts->LoadFromBytes(b.data(), b.size()));
    EXPECT_EQ(fonts->GetTextureFile(), "t");
    const HvGlyphPage* page = fonts->GetPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->values, (std::array<uint32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(page->lineHeight, 11u);
    const HvFont* font = fonts->GetFont(0);
    // The font is bound to the page because both are named "P".
    EXPECT_EQ(font->page, page);
    EXPECT_EQ(font->GetHeight(), 5);       // 10 x 0.5
    EXPECT_EQ(font->GetCharWidth('!'), 10); // outside the page: glyph 0's 5 x 2
}

TEST_F(HvFontMgrTest, Metrics)
{
    ASSERT_TRUE(Load(SmallFile()));
    const HvFont* normal = fonts->FindFont(u"normal");
    const HvFont* mono = fonts->FindFont(u"mono");
    const HvFont* orphan = fonts->FindFont(u"nopage");
    ASSERT_TRUE(normal && mono && orphan);
    struct Case {
        const HvFont* font;
        const char16_t* text;
        int32_t width;
    };
    // "Z" lies outside the page and takes glyph 0's 8. "mono" gives 3 x 7 = 21 with no spacing
    // added. "nopage" gives 2 x 6 = 12, and 6 + 3 + 6 = 15 with its own space width between the
    // letters.
    const Case cases[] = {
        {normal, u"", 0},      {normal, u"A", 8},     {normal, u"AB", 8 + 6 + 1}, {normal, u"A B", 8 + 4 + 6 + 2},
        {normal, u"Z", 8},     {mono, u"ABC", 21},    {mono, u"", 0},             {orphan, u"AB", 12},
        {orphan, u"A A", 15},
    };
    for (const Case& c : cases) EXPECT_EQ(c.font->GetTextWidth(c.text), c.width) << (c.text[0] ? char(c.text[0]) : '-');
    // The cast gives the null the type of a text pointer; a null text measures 0, as an empty one
    // does.
    EXPECT_EQ(normal->GetTextWidth(static_cast<const char16_t*>(nullptr)), 0);
    EXPECT_EQ(normal->GetHeight(), 12);
    EXPECT_EQ(mono->GetHeight(), 9);
    EXPECT_EQ(orphan->GetHeight(), 8); // the least font's
    EXPECT_EQ(orphan->page, nullptr);
    // The rectangle is left, top, right, bottom as fractions of the texture, so x is divided by
    // 128 and y by 64.
    const auto r = normal->GetGlyphRect('C');
    EXPECT_FLOAT_EQ(r[0], 16.0f / 128);
    EXPECT_FLOAT_EQ(r[1], 12.0f / 64);
    EXPECT_FLOAT_EQ(r[2], 26.0f / 128);
    EXPECT_FLOAT_EQ(r[3], 24.0f / 64);
    // '@' is 64, one below the page's first character, and falls back to glyph 0 just as a
    // character past the end does.
    EXPECT_EQ(normal->GetGlyphRect('@'), normal->GetGlyphRect('A'));
}

TEST_F(HvFontMgrTest, AMissingFontIndexGivesFontZeroAndOneLogLine)
{
    ASSERT_TRUE(Load(SmallFile()));
    EXPECT_EQ(fonts->GetFont(7), fonts->GetFont(0));
    EXPECT_EQ(fonts->GetFont(7), fonts->GetFont(0));
    EXPECT_EQ(fonts->GetFont(-1), fonts->GetFont(0));
    size_t lines = 0;
    // Stepping one past a match keeps find from returning the same place for ever. Asking for 7
    // twice running adds one line and -1 adds another, hence two.
    for (size_t at = 0; (at = LogCapture::Text().find("HvFontMgr::GetFont() no font", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 2u);
}

TEST_F(HvFontMgrTest, GlyphQuadsSpacesAndTheClip)
{
    ASSERT_TRUE(Load(SmallFile()));
    const HvFont* normal = fonts->FindFont(u"normal");
    const HvColor red{1, 0, 0, 1};
    // Positions go in as pixels and are stored as fractions of a 640 x 480 screen: 64 / 640 and 48
    // / 480 are both 0.1.
    fonts->DrawTextAtPixel(u"A BC", 64, 48, red, normal);
    ASSERT_EQ(fonts->GetUsedQuads(), 3); // the space makes no quad
    const auto& v = fonts->GetTextMesh().vertices;
    const float px = 1.0f / 640, py = 1.0f / 480;
    // 'B' starts after A (8), spacing (1), the space (4) and spacing (1).
    const float bx = 0.1f + 14 * px;
    // Four vertices make a quad, so 4 to 7 belong to 'B': top left, top right, bottom left, bottom
    // right. Positions are shifted half a pixel left and up; texture coordinates are not.
    EXPECT_NEAR(v[4].x, bx - 0.5f * px, 1e-6);
    EXPECT_NEAR(v[5].x, bx + 6 * px - 0.5f * px, 1e-6);
    EXPECT_NEAR(v[4].y, 0.1f - 0.5f * py, 1e-6);
    EXPECT_NEAR(v[6].y, 0.1f + 12 * py - 0.5f * py, 1e-6);
    EXPECT_FLOAT_EQ(v[4].z, 1.0f);
    EXPECT_FLOAT_EQ(v[4].s, 8.0f / 128);
    EXPECT_FLOAT_EQ(v[5].s, 14.0f / 128);
    EXPECT_FLOAT_EQ(v[6].t, 12.0f / 64);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(v[size_t(i)].colour, red);

    // A clip of 20 pixels: A (8) + 1 + space + 1 leaves B reaching 20: dropped.
    fonts->ResetText();
    fonts->DrawTextAtPixel(u"A BC", 0, 0, red, normal, 0, 0, 20);
    EXPECT_EQ(fonts->GetUsedQuads(), 1);
    fonts->ResetText();
    // One pixel more lets 'B' in, as it ends at 20. 'C' would run from 21 to 31 and is dropped.
    fonts->DrawTextAtPixel(u"A BC", 0, 0, red, normal, 0, 0, 21);
    EXPECT_EQ(fonts->GetUsedQuads(), 2);
    // Wholly off the screen: nothing.
    fonts->ResetText();
    fonts->DrawTextAtPixel(u"AB", 700, 0, red, normal);
    // "AB" is 8 + 1 + 6 = 15 wide and ends at -15. In the next call the height of 12 from -13 ends
    // at -1, above the screen.
    fonts->DrawTextAtPixel(u"AB", -30, 0, red, normal);
    fonts->DrawTextAtPixel(u"AB", 0, -13, red, normal);
    EXPECT_EQ(fonts->GetUsedQuads(), 0);
}

TEST_F(HvFontMgrTest, CapacityStopsDrawingAndResetStartsAgain)
{
    ASSERT_TRUE(Load(SmallFile()));
    EXPECT_EQ(fonts->GetQuadCapacity(), 16 + 128);
    const HvFont* mono = fonts->FindFont(u"mono");
    const std::u16string line(40, u'A'); // 280 pixels: fits
    // Four lines of 40 ask for 160 quads and 144 fit, so the last line stops after 24 letters and
    // the rest is dropped without growing the mesh.
    for (int i = 0; i < 4; ++i) fonts->DrawTextAtPixel(line.c_str(), 0, float(i * 10), HvColor::White, mono);
    EXPECT_EQ(fonts->GetUsedQuads(), 144);
    // Compared again at the end: filling up, drawing and resetting must all reuse the same
    // storage.
    const size_t before = fonts->GetTextMesh().vertices.capacity();
    fonts->RenderText();
    EXPECT_EQ(fonts->GetTextMesh().DrawnQuads(), 144);
    EXPECT_EQ(fonts->GetTextMesh().draws, 1u);
    fonts->ResetText();
    EXPECT_EQ(fonts->GetUsedQuads(), 0);
    // A vertex can still be read with no quad in use, since the reset leaves the vector its
    // elements.
    EXPECT_FLOAT_EQ(fonts->GetTextMesh().vertices[0].x, 0.0f);
    fonts->RenderText(); // nothing appended: not drawn
    EXPECT_EQ(fonts->GetTextMesh().draws, 1u);
    fonts->DrawTextAtPixel(u"AB", 0, 0, HvColor::White, mono);
    EXPECT_EQ(fonts->GetUsedQuads(), 2);
    EXPECT_EQ(fonts->GetTextMesh().vertices.capacity(), before); // no allocation while drawing
}

// One way to spoil the small file. A refused file leaves nothing behind; otherwise the bad page
// alone is dropped and the three fonts stay.
struct FontRefusal {
    const char* what;
    void (*spoil)(fontres::File&);
    bool refused; // the whole file
    int32_t pages;
};

// 200 columns promise 2000 bytes of glyphs where the file holds 30. 0x10000 x 0x10000 is 2^32,
// which is 0 in 32 bits, so a product taken in that width would look harmless. NaN compares false
// with everything, so a test for "0 or less" alone would let it through.
const FontRefusal kFontRefusals[] = {
    {"65537 glyphs", [](fontres::File& f) { f.pages[0].columns = 65537; }, true, 0},
    {"glyphs past the end", [](fontres::File& f) { f.pages[0].columns = 200; }, true, 0},
    {"columns times rows wraps", [](fontres::File& f) { f.pages[0].columns = 0x10000; f.pages[0].rows = 0x10000; }, true, 0},
    {"texture width 0", [](fontres::File& f) { f.pages[0].textureWidth = 0; }, false, 0},
    {"texture height NaN", [](fontres::File& f) { f.pages[0].textureHeight = std::nanf(""); }, false, 0},
};

class FontRefusalTest : public HvFontMgrTest, public ::testing::WithParamInterface<FontRefusal> {};

TEST_P(FontRefusalTest, BoundsOfTheFontFile)
{
    fontres::File f = SmallFile();
    GetParam().spoil(f);
    EXPECT_EQ(Load(f), !GetParam().refused);
    EXPECT_EQ(fonts->GetPageCount(), GetParam().pages);
    // Dropping the page must not drop the fonts that name it.
    EXPECT_EQ(fonts->GetFontCount(), GetParam().refused ? 0 : 3);
    if (!GetParam().refused) {
        // The page's fonts measure with the least font.
        EXPECT_EQ(fonts->FindFont(u"normal")->page, nullptr);
        EXPECT_EQ(fonts->FindFont(u"normal")->GetHeight(), 8);
    }
    EXPECT_NE(LogCapture::Text().find("refused"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontRefusalTest, ::testing::ValuesIn(kFontRefusals), [](const auto& info) {
    std::string n;
    // GoogleTest takes only letters, digits and underscores in a case name, so "texture width 0"
    // becomes "texture_width_0".
    for (const char* c = info.param.what; *c; ++c) n += std::isalnum(*c) ? *c : '_';
    return n;
});

TEST_F(HvFontMgrTest, EveryShortPrefixIsRefusedWhole)
{
    const auto b = fontres::Write(SmallFile());
    // Stops one byte short of the whole file. The longer prefixes hold a complete page and
    // complete fonts before the cut, and none of these may stay behind.
    for (size_t n = 0; n < b.size(); ++n) {
        ASSERT_FALSE(fonts->LoadFromBytes(b.data(), n)) << n;
        ASSERT_EQ(fonts->GetFontCount(), 0) << n;
        ASSERT_EQ(fonts->GetPageCount(), 0) << n;
    }
}

TEST_F(HvFontMgrTest, MissingFileIsLoggedAndLeavesNoFonts)
{
    EXPECT_FALSE(fonts->LoadFromFile("/nonexistent/font.res"));
    EXPECT_NE(LogCapture::Text().find("ERROR: cannot open /nonexistent/font.res for read."), std::string::npos);
    EXPECT_EQ(fonts->GetFontCount(), 0);
    // Without fonts every index is a pageless font: the least font's measures.
    EXPECT_EQ(fonts->GetFont(0)->GetTextWidth(u"abc"), 18);
    EXPECT_EQ(fonts->GetFont(3)->GetHeight(), 8);
}

TEST_F(HvFontMgrTest, TextOutputTakesTheDefaultFontWhenThereIsOne)
{
    EXPECT_FLOAT_EQ(HvTextOutput::Width(u"AB"), 12.0f); // the least font
    // Page and font are renamed together: the output looks for a font called "default", and that
    // font finds its page by the same name.
    fontres::File f = SmallFile();
    f.pages[0].name = "default";
    f.fonts[0].name = "default";
    ASSERT_TRUE(Load(f));
    // Without a drawer for the text mesh the least font keeps drawing.
    EXPECT_FLOAT_EQ(HvTextOutput::Width(u"AB"), 12.0f);
    // The drawer is set for the whole process, not for this manager, so the test has to take it
    // away again at its end.
    HvUISurface::SetDrawer([](const HvUISurface&) {});
    EXPECT_FLOAT_EQ(HvTextOutput::Width(u"AB"), 15.0f);
    // 8 x 2 + 1 + 6 x 2 = 29.
    EXPECT_FLOAT_EQ(HvTextOutput::Width(u"AB", 2.0f), 29.0f); // glyphs scaled, spacing not
    EXPECT_FLOAT_EQ(HvTextOutput::Height(), 12.0f);
    // Drawn at once: appended and flushed.
    const uint32_t draws = fonts->GetTextMesh().draws;
    HvTextOutput::Draw(10, 10, HvColor::White, u"AB");
    EXPECT_EQ(fonts->GetTextMesh().draws, draws + 1);
    EXPECT_EQ(fonts->GetUsedQuads(), 0);
    HvUISurface::SetDrawer(nullptr);
}

// The quads of a page's font follow the font's own metrics whatever its
// scale or kind: every quad's corners against GetCharWidth and GetGlyphRect.
struct QuadCase {
    // One text drawn with "normal" after its scale and kind are changed. A clip of 0 means no
    // clip, and quads is the number expected, spaces and dropped letters left out.
    const char* what;
    float xScale;
    uint8_t fixed;
    std::u16string text;
    float x; // pixels
    int32_t clip;
    int32_t quads;
};

class FontQuads : public HvFontMgrTest, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(FontQuads, FollowTheFontsMetrics)
{
    const QuadCase& c = GetParam();
    fontres::File f = SmallFile();
    f.fonts[0].xScale = c.xScale;
    f.fonts[0].fixed = c.fixed;
    // These two count only in the fixed case, where a character is 9 wide; the other cases measure
    // by the page's glyphs.
    f.fonts[0].advance = 9;
    f.fonts[0].fixedHeight = 12;
    ASSERT_TRUE(Load(f));
    const HvFont* font = fonts->FindFont(u"normal");
    ASSERT_NE(font->page, nullptr);
    const HvColor tint{0.25f, 0.5f, 0.75f, 1};
    fonts->DrawTextAtPixel(c.text.c_str(), c.x, 20, tint, font, 0, 0, float(c.clip));
    ASSERT_EQ(fonts->GetUsedQuads(), c.quads) << c.what;

    const float px = 1.0f / 640, py = 1.0f / 480;
    const float y = 20.0f / 480, bottom = y + float(font->GetHeight()) * py;
    float pen = c.x / 640;
    int32_t q = 0;
    const auto& v = fonts->GetTextMesh().vertices;
    for (char16_t ch : c.text) {
        const float cw = float(font->GetCharWidth(ch)) * px;
        // A space moves the pen without using a quad. Past the expected count the letters were
        // clipped, and there is no quad to compare.
        if (ch != 32 && q < c.quads) {
            const auto r = font->GetGlyphRect(ch);
            const HvUIVertex* quad = &v[size_t(q) * 4];
            const float xs[4] = {pen, pen + cw, pen, pen + cw}, ys[4] = {y, y, bottom, bottom};
            const float ss[4] = {r[0], r[2], r[0], r[2]}, ts[4] = {r[1], r[1], r[3], r[3]};
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(testing::Message() << c.what << ": quad " << q << " corner " << i);
                EXPECT_FLOAT_EQ(quad[i].x, xs[i] - 0.5f * px);
                EXPECT_FLOAT_EQ(quad[i].y, ys[i] - 0.5f * py);
                EXPECT_EQ(quad[i].z, 1.0f);
                EXPECT_EQ(quad[i].s, ss[i]);
                EXPECT_EQ(quad[i].t, ts[i]);
                EXPECT_EQ(quad[i].colour, tint);
            }
            ++q;
        }
        pen += cw;
        // A fixed font's advance already holds the gap, so spacing is added for the other kind
        // alone.
        if (!font->fixed) pen += float(font->spacing) * px;
    }
}

// The screen test is made on the whole text, not letter by letter: at -20 the first 'A' ends at
// -12, out of sight, yet all six quads are made.
INSTANTIATE_TEST_SUITE_P(
    HvFontMgrTest, FontQuads,
    ::testing::Values(QuadCase{"unscaled", 1.0f, 0, u"AB CA", 10, 0, 4},
                      // 8 x 1.5 = 12, 6 x 1.5 = 9, 10 x 1.5 = 15: the scaled widths, whole pixels.
                      QuadCase{"scaled", 1.5f, 0, u"ABC A", 10, 0, 4},
                      QuadCase{"scaled below 1", 0.3f, 0, u"CCBA", 10, 0, 4},
                      QuadCase{"fixed with a page", 1.0f, 1, u"A B C", 10, 0, 3},
                      // '!' and 'z' lie outside the page: glyph 0 ('A') draws them.
                      QuadCase{"outside the page", 1.0f, 0, u"!Az", 10, 0, 3},
                      // Starting 20 pixels left of the screen, partly shown.
                      QuadCase{"left of the screen", 1.0f, 0, u"ABCABC", -20, 0, 6},
                      QuadCase{"wholly left of the screen", 1.0f, 0, u"AB", -30, 0, 0},
                      // 16 + 1 + 12 ends before the clip of 30; C would reach 50.
                      QuadCase{"clipped", 2.0f, 0, u"ABC", 0, 30, 2}),
    [](const testing::TestParamInfo<QuadCase>& info) { return "Case" + std::to_string(info.index); });

// Oversized metrics are cut to the limits and the file still loads, unlike a scale that is too
// small, which refuses it.
TEST_F(HvFontMgrTest, MetricsFromTheFileAreBounded)
{
    fontres::File f = SmallFile();
    f.fonts[0].spacing = 0xFFFFFFFF;
    f.fonts[1].advance = 0x7FFFFFFF;
    f.fonts[2].yScale = 1e30f;
    f.pages[0].cellHeight = 0xFFFFFFFF;
    ASSERT_TRUE(Load(f));
    const HvFont* normal = fonts->FindFont(u"normal");
    EXPECT_EQ(normal->spacing, HvFont::kMaxMetric);
    EXPECT_EQ(normal->GetHeight(), int32_t(HvFont::kMaxMetric));
    EXPECT_EQ(fonts->FindFont(u"mono")->advance, HvFont::kMaxMetric);
    EXPECT_EQ(fonts->FindFont(u"nopage")->yScale, HvFont::kMaxScale);
    // Two advances of 0x7FFFFFFF would already overflow an int32_t; with the advance cut down, a
    // hundred thousand letters still add up to a positive width.
    const std::u16string longText(100000, u'A');
    EXPECT_GT(fonts->FindFont(u"mono")->GetTextWidth(longText), 0); // no overflow
}

// A scale of 0, below 0 or NaN would make a clipped draw divide by it: such a
// file is refused whole, with a line, and leaves no fonts.
TEST_F(HvFontMgrTest, AFontScaleOfZeroOrLessRefusesTheFile)
{
    // 1e-30 is above 0 but below kMinScale, so a check of the sign alone would not catch it.
    const struct {
        float x, y;
    } rows[] = {{0.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, -0.5f}, {std::nanf(""), 1.0f},
                {1.0f, std::nanf("")}, {1e-30f, 1.0f}, {-INFINITY, 1.0f}};
    for (const auto& r : rows) {
        fontres::File f = SmallFile();
        f.fonts[0].xScale = r.x;
        f.fonts[0].yScale = r.y;
        // The captured text piles up, and without this an earlier row's "refused" would satisfy a
        // later row.
        LogCapture::Text().clear();
        EXPECT_FALSE(Load(f)) << r.x << " " << r.y;
        EXPECT_EQ(fonts->GetFontCount(), 0) << r.x << " " << r.y;
        EXPECT_NE(LogCapture::Text().find("refused"), std::string::npos) << LogCapture::Text();
        EXPECT_NE(LogCapture::Text().find("font scale 0, negative or too small"), std::string::npos)
            << LogCapture::Text();
    }
    // The limit itself is allowed, and the manager still loads a file after a run of refusals.
    fontres::File f = SmallFile();
    f.fonts[0].xScale = HvFont::kMinScale;
    EXPECT_TRUE(Load(f)) << "the smallest scale reads";
}

} // namespace
