/*
 * Checks the GDI layer by drawing on small in-memory canvases and reading pixels back, so colours
 * and edges are compared exactly. The text tests share a fixture with a canvas, a context and a
 * font, and mostly judge where ink falls and what size is reported, not the shapes of glyphs. Two
 * tests turn a whole canvas into an image through ToImage and compare it with a stored one.
 * Contexts are deleted before the objects still selected into them, and before their canvas goes
 * out of scope.
 */
#include "gdi/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "GoldenImage.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = CORVANE_GDI_GOLDEN_DIR;

// Canvas words are 0xAARRGGBB, while the image takes bytes in the order R, G, B, A: 0xFF0000C8
// becomes 00 00 C8 FF.
testsupport::Image ToImage(const Canvas& c)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(c.Width()) * static_cast<size_t>(c.Height()) * 4);
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            uint32_t w = c.Row(y)[x];
            rgba.push_back(static_cast<uint8_t>(w >> 16));
            rgba.push_back(static_cast<uint8_t>(w >> 8));
            rgba.push_back(static_cast<uint8_t>(w));
            rgba.push_back(static_cast<uint8_t>(w >> 24));
        }
    return testsupport::Image(static_cast<uint32_t>(c.Width()), static_cast<uint32_t>(c.Height()), std::move(rgba));
}

// Also stands for an untouched pixel, which is why the tests draw in other colours.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

TEST(GdiTest, MeasureContextsAndMulDiv)
{
    // Different values for the two axes would show up a swap between them.
    HDC dc = CreateMeasureDC(120, 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 120);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), LOGPIXELSY), 96);
    EXPECT_EQ(MulDiv(10, 3, 4), 8); // 7.5 rounds up
    // -30 / 4 is -7.5, and the half goes away from zero as it does for the positive case.
    EXPECT_EQ(MulDiv(-10, 3, 4), -8);
    // A zero divisor is reported as -1.
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    SIZE size;
    EXPECT_TRUE(GetTextExtentPoint32A(GetDC(nullptr), "Hi", 2, &size)) << "the screen measures text";
    EXPECT_GT(size.cx, 0);
}

TEST(GdiTest, FillsFramesAndLinesKeepToTheClipBoxAndOrigin)
{
    MemoryCanvas canvas(20, 10, kWhite);
    HDC dc = gdi::CreateCanvasDC(canvas);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Larger than the canvas on each side, so the clip box alone limits the fill to columns 2 to 7
    // and rows 2 to 5.
    RECT all{-5, -5, 50, 50};
    IntersectClipRect(dc, 2, 2, 8, 6);
    FillRect(dc, &all, red);
    EXPECT_EQ(canvas.At(1, 2), kWhite);
    EXPECT_EQ(canvas.At(2, 2), 0xFFFF0000u);
    EXPECT_EQ(canvas.At(7, 5), 0xFFFF0000u);
    EXPECT_EQ(canvas.At(8, 5), kWhite) << "right edge is outside";
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 8);

    SaveDC(dc);
    // Context (0, 0) now lies at canvas (10, 0), so the next box starts at column 10, while the
    // one already set ends before column 8.
    SetViewportOrgEx(dc, 10, 0, nullptr);
    IntersectClipRect(dc, 0, 0, 100, 100); // cut with the box above: empty
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    RestoreDC(dc, -1);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    canvas.Fill(kWhite);
    DeleteDC(dc);

    // A fresh context is needed because the clip box of the first one only ever shrank, and row 9
    // lies outside it.
    dc = gdi::CreateCanvasDC(canvas);
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    SelectObject(dc, blue);
    MoveToEx(dc, 0, 9, nullptr);
    LineTo(dc, 5, 9);
    EXPECT_EQ(canvas.At(4, 9), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(5, 9), kWhite) << "the end point is not drawn";
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Right and bottom are exclusive, so the outline runs along columns 10 and 13 and rows 0 and
    // 3.
    Rectangle(dc, 10, 0, 14, 4);
    EXPECT_EQ(canvas.At(10, 0), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(13, 3), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(11, 1), kWhite) << "a null brush leaves the inside";
    EXPECT_EQ(GetPixel(dc, 10, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 99, 0), CLR_INVALID);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(blue));
    EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock objects stay";
}

TEST(GdiTest, BlitsCopyFromMemoryContextsAndStayInsideBothCanvases)
{
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 4, 4);
    ASSERT_NE(SelectObject(mem, bmp), nullptr);
    RECT r{0, 0, 4, 4};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(mem, &r, green);
    // One odd pixel in the corner shows which source pixel ends up where.
    SetPixel(mem, 3, 3, RGB(1, 2, 3));

    MemoryCanvas canvas(6, 6, kWhite);
    HDC dc = gdi::CreateCanvasDC(canvas);
    // Asks for 10 by 10, but from (4, 4) the 6 by 6 target has only 2 by 2 pixels left.
    EXPECT_TRUE(BitBlt(dc, 4, 4, 10, 10, mem, 0, 0, SRCCOPY));
    EXPECT_EQ(canvas.At(4, 4), 0xFF00FF00u);
    EXPECT_EQ(canvas.At(5, 5), 0xFF00FF00u);
    // From (2, 2) the source has 2 by 2 pixels left, so its corner (3, 3) lands on (1, 1). The
    // green at (4, 4) is what the first copy left there.
    EXPECT_TRUE(BitBlt(dc, 0, 0, 6, 6, mem, 2, 2, SRCCOPY)) << "a source part beyond its canvas is skipped";
    EXPECT_EQ(canvas.At(1, 1), 0xFF010203u);
    EXPECT_EQ(canvas.At(2, 2), kWhite) << "pixels with no source keep what they had";
    EXPECT_EQ(canvas.At(4, 4), 0xFF00FF00u);

    MemoryCanvas picture(2, 1, 0);
    // Black at alpha 255 and at alpha 128: over white the second keeps 255 - 128 = 127 per
    // channel, which is 0x7F.
    picture.Row(0)[0] = 0xFF000000u;
    picture.Row(0)[1] = 0x80000000u;
    canvas.Fill(kWhite);
    gdi::DrawCanvas(dc, 0, 0, picture);
    EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);
    EXPECT_EQ(canvas.At(1, 0), 0xFF7F7F7Fu) << "half alpha over white";
    DeleteDC(dc);
    DeleteDC(mem);
    DeleteObject(bmp);
    DeleteObject(green);
}

TEST(GdiTest, PolygonsFillByTheEvenOddRuleInsideTheirOutline)
{
    MemoryCanvas canvas(12, 12, kWhite);
    HDC dc = gdi::CreateCanvasDC(canvas);
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    SelectObject(dc, green);
    SelectObject(dc, blue);
    // Unlike Rectangle, the outline passes through the given points themselves, so column 6 and
    // row 6 are painted and 7 is not.
    const POINT square[] = {{1, 1}, {6, 1}, {6, 6}, {1, 6}};
    ASSERT_TRUE(Polygon(dc, square, 4));
    for (const POINT p : square) EXPECT_EQ(canvas.At(p.x, p.y), 0xFF0000FFu) << "every corner is outlined";
    EXPECT_EQ(canvas.At(6, 3), 0xFF0000FFu) << "the closing side as well";
    EXPECT_EQ(canvas.At(3, 3), 0xFF008000u);
    EXPECT_EQ(canvas.At(7, 3), kWhite);
    EXPECT_EQ(canvas.At(3, 7), kWhite);

    // A five-pointed star drawn in one stroke: its centre crosses the
    // outline twice and stays empty under the even-odd rule.
    canvas.Fill(kWhite);
    // Without a pen, what is painted comes from the fill rule alone.
    SelectObject(dc, GetStockObject(NULL_PEN));
    const POINT star[] = {{6, 0}, {10, 11}, {0, 4}, {11, 4}, {1, 11}};
    ASSERT_TRUE(Polygon(dc, star, 5));
    EXPECT_EQ(canvas.At(6, 6), kWhite) << "the inner pentagon is outside";
    EXPECT_EQ(canvas.At(6, 2), 0xFF008000u) << "a point of the star is filled";

    // Offsets and clipping: nothing lands outside the clip box, and points
    // far outside the canvas cost nothing and do not wrap.
    canvas.Fill(kWhite);
    IntersectClipRect(dc, 0, 0, 6, 12);
    // Each coordinate fits in 32 bits, but the distance between two of them, 4000000000, does not
    // fit a signed int, so edge arithmetic in int would overflow.
    const POINT huge[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {2000000000, 2000000000},
                          {-2000000000, 2000000000}};
    ASSERT_TRUE(Polygon(dc, huge, 4));
    EXPECT_EQ(canvas.At(5, 11), 0xFF008000u);
    EXPECT_EQ(canvas.At(6, 0), kWhite);
    SelectObject(dc, blue);
    // The top side lies on row 3 and is 4000000000 pixels long, of which the clip box shows
    // columns 0 to 5.
    const POINT sliver[] = {{-2000000000, 3}, {2000000000, 3}, {2000000000, 5}};
    ASSERT_TRUE(Polygon(dc, sliver, 3)) << "long sides are cut to the box, not walked";
    EXPECT_EQ(canvas.At(0, 3), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(5, 3), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(6, 3), kWhite);

    // A single point, or a null array, is refused with FALSE.
    EXPECT_FALSE(Polygon(dc, square, 1));
    EXPECT_FALSE(Polygon(dc, nullptr, 4));
    DeleteDC(dc);
    DeleteObject(green);
    DeleteObject(blue);
}

TEST(GdiTest, EllipsesFitTheirBoxInAnyCornerOrder)
{
    MemoryCanvas canvas(16, 12, kWhite);
    HDC dc = gdi::CreateCanvasDC(canvas);
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    HPEN dark = CreatePen(PS_SOLID, 1, RGB(0, 64, 0));
    SelectObject(dc, green);
    SelectObject(dc, dark);
    ASSERT_TRUE(Ellipse(dc, 10, 10, 1, 1)) << "corners swapped: the box (1, 1)-(10, 10)";
    // The limits start on the wrong side of the canvas, so the first painted pixel replaces them
    // and an empty drawing fails the checks below.
    int left = 99, right = -1, top = 99, bottom = -1;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            if (canvas.At(x, y) != kWhite) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                // The box covers pixels 1 to 9, so column x mirrors to 10 - x: 1 pairs with 9, and
                // 5 with itself.
                EXPECT_EQ(canvas.At(x, y), canvas.At(10 - x, y)) << "symmetric about the box's middle";
                EXPECT_EQ(canvas.At(x, y), canvas.At(x, 10 - y));
            }
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 9) << "the right edge is outside";
    EXPECT_EQ(top, 1);
    EXPECT_EQ(bottom, 9);
    EXPECT_EQ(canvas.At(5, 1), 0xFF004000u) << "the rim in the pen";
    EXPECT_EQ(canvas.At(5, 5), 0xFF008000u) << "the inside in the brush";
    EXPECT_EQ(canvas.At(1, 1), kWhite) << "the box's corners stay";

    canvas.Fill(kWhite);
    EXPECT_TRUE(Ellipse(dc, 3, 3, 3, 8)) << "an empty box draws nothing";
    // The next box spans canvas columns 12 to 19, and the canvas ends at 15, so only its left half
    // can show.
    SetViewportOrgEx(dc, 12, 0, nullptr);
    EXPECT_TRUE(Ellipse(dc, 0, 0, 8, 8)) << "half of it beyond the canvas";
    EXPECT_EQ(canvas.At(12, 4), 0xFF004000u);
    EXPECT_EQ(canvas.At(15, 4), 0xFF008000u);
    EXPECT_EQ(canvas.At(11, 4), kWhite);
    DeleteDC(dc);
    DeleteObject(green);
    DeleteObject(dark);
}

TEST(GdiTest, PolygonsAndEllipsesMatchTheGolden)
{
    MemoryCanvas canvas(48, 32, 0xFF000000u);
    HDC dc = gdi::CreateCanvasDC(canvas);
    HBRUSH fill = CreateSolidBrush(RGB(0, 128, 0));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 200));
    SelectObject(dc, fill);
    SelectObject(dc, pen);
    const POINT triangle[] = {{2, 2}, {22, 8}, {6, 28}};
    Polygon(dc, triangle, 3);
    // One ellipse of 21 by 15 and one of 5 by 5 cover both a long smooth rim and a coarse one.
    Ellipse(dc, 24, 4, 45, 19);
    Ellipse(dc, 30, 22, 35, 27);
    EXPECT_TRUE(testsupport::MatchesGolden(ToImage(canvas), kGolden + "/shapes.png", 0));
    DeleteDC(dc);
    DeleteObject(fill);
    DeleteObject(pen);
}

TEST(GdiTest, FontFacesMapToTheShippedFiles)
{
    // Weight 600 is the lowest that counts as bold. Bold Times New Roman still gives the plain
    // serif file, since weight picks a file only for sans-serif, and a null name is handled like
    // an unknown face.
    struct Row {
        const char* face;
        LONG weight;
        const char* file;
    } rows[] = {
        {"MS Sans Serif", FW_NORMAL, "DejaVuSans.ttf"},  {"Tahoma", FW_BOLD, "DejaVuSans-Bold.ttf"},
        {"Arial", 600, "DejaVuSans-Bold.ttf"},           {"Courier New", FW_NORMAL, "DejaVuSansMono.ttf"},
        {"Times New Roman", FW_BOLD, "DejaVuSerif.ttf"}, {"No Such Face", FW_NORMAL, "DejaVuSans.ttf"},
        {nullptr, FW_NORMAL, "DejaVuSans.ttf"},
    };
    // The null row needs a label of its own, because a null char pointer must not be streamed.
    for (const Row& r : rows) EXPECT_EQ(FontFileFor(r.face, r.weight), r.file) << (r.face ? r.face : "null");
}

// Gives each text test a white canvas and a context with a 13 pixel font selected. The context
// draws into the canvas without owning it, so the canvas must outlive it; the destructor deletes
// the context first and then the font it had selected.
class GdiTextTest : public ::testing::Test {
protected:
    GdiTextTest() : canvas(120, 60, kWhite)
    {
        dc = gdi::CreateCanvasDC(canvas);
        font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
        SelectObject(dc, font);
        // Only glyphs and underlines are painted, so the ink helpers measure those and not a
        // background cell.
        SetBkMode(dc, TRANSPARENT);
    }
    ~GdiTextTest() override
    {
        DeleteDC(dc);
        DeleteObject(font);
    }
    // The leftmost and rightmost columns with ink, or -1.
    std::pair<int, int> InkColumns(int top = 0, int bottom = -1) const
    {
        // A negative bottom stands for the full height of the canvas.
        if (bottom < 0) bottom = canvas.Height();
        int lo = -1, hi = -1;
        // One inked pixel settles a column. lo is set at the first such column and hi moves on to
        // the latest, so both stay -1 on a blank canvas.
        for (int x = 0; x < canvas.Width(); ++x)
            for (int y = top; y < bottom; ++y)
                if (canvas.At(x, y) != kWhite) {
                    if (lo < 0) lo = x;
                    hi = x;
                    break;
                }
        return {lo, hi};
    }
    int InkRows() const
    {
        int rows = 0;
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x)
                if (canvas.At(x, y) != kWhite) {
                    ++rows;
                    break;
                }
        return rows;
    }
    MemoryCanvas canvas;
    HDC dc;
    HFONT font;
};

TEST_F(GdiTextTest, MetricsAndExtentsFollowTheFont)
{
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 13);
    SIZE one, two;
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "W", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "WW", 2, &two));
    // Extents add up whole-pixel advances without kerning, so two equal letters measure exactly
    // double.
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_EQ(one.cy, tm.tmHeight);
    HFONT bigger = CreateFontA(-26, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ old = SelectObject(dc, bigger);
    EXPECT_EQ(old, font);
    SIZE big;
    GetTextExtentPoint32A(dc, "W", 1, &big);
    EXPECT_GT(big.cx, one.cx);
    // The old font goes back first, so that bigger is no longer selected when it is deleted.
    SelectObject(dc, old);
    DeleteObject(bigger);
    LOGFONTA lf;
    ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    EXPECT_EQ(lf.lfHeight, -13);
}

TEST_F(GdiTextTest, DrawTextAlignsCalculatesWrapsAndCuts)
{
    SIZE ext;
    GetTextExtentPoint32A(dc, "Ok", 2, &ext);
    RECT r{0, 0, 120, 60};
    DrawTextA(dc, "Ok", -1, &r, DT_RIGHT | DT_SINGLELINE);
    auto [lo, hi] = InkColumns();
    // The cell starts at 120 - ext.cx; one more pixel is allowed for ink that reaches left of it.
    EXPECT_GE(lo, 120 - ext.cx - 1);
    EXPECT_LE(hi, 119);
    canvas.Fill(kWhite);
    DrawTextA(dc, "Ok", -1, &r, DT_CENTER | DT_SINGLELINE);
    auto [clo, chi] = InkColumns();
    // Ink is rarely centred exactly in its cell, as the space beside the letters differs, hence
    // the margin of 3.
    EXPECT_NEAR((clo + chi) / 2, 60, 3);

    // Starts empty on purpose: without DT_WORDBREAK its width limits nothing, and the call sets
    // right and bottom from the measured text.
    RECT calc{10, 10, 10, 10};
    int h = DrawTextA(dc, "one\ntwo three", -1, &calc, DT_CALCRECT);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(h, 2 * tm.tmHeight);
    EXPECT_EQ(calc.bottom, 10 + 2 * tm.tmHeight);
    SIZE wide;
    GetTextExtentPoint32A(dc, "two three", 9, &wide);
    EXPECT_EQ(calc.right, 10 + wide.cx);

    RECT narrow{0, 0, 40, 60};
    // The words wrap into two lines, and right shrinks to the wider of them.
    EXPECT_EQ(DrawTextA(dc, "aa bb cc dd", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 2 * tm.tmHeight);
    EXPECT_LE(narrow.right, 40);

    // "&File" underlines F and draws no ampersand; DT_NOPREFIX draws it.
    SIZE file, amp;
    GetTextExtentPoint32A(dc, "File", 4, &file);
    GetTextExtentPoint32A(dc, "&File", 5, &amp);
    RECT p{0, 0, 200, 40};
    DrawTextA(dc, "&File", -1, &p, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(p.right, file.cx);
    RECT q{0, 0, 200, 40};
    DrawTextA(dc, "&File", -1, &q, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(q.right, amp.cx);
    canvas.Fill(kWhite);
    RECT under{0, 0, 120, 60};
    DrawTextA(dc, "&F", -1, &under, DT_SINGLELINE);
    int withUnderline = InkRows();
    canvas.Fill(kWhite);
    DrawTextA(dc, "F", -1, &under, DT_SINGLELINE);
    // F has no part below the baseline, so the underline adds rows of its own.
    EXPECT_GT(withUnderline, InkRows());

    // A line too wide for its box ends in dots and stays inside it.
    canvas.Fill(kWhite);
    RECT cut{0, 0, 50, 20};
    DrawTextA(dc, "A rather long caption", -1, &cut, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LT(InkColumns().second, 50);
    // Clipped to the rectangle unless DT_NOCLIP.
    canvas.Fill(kWhite);
    RECT small{0, 0, 5, 20};
    DrawTextA(dc, "Wide", -1, &small, DT_SINGLELINE);
    EXPECT_LT(InkColumns().second, 5);
    canvas.Fill(kWhite);
    DrawTextA(dc, "Wide", -1, &small, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GE(InkColumns().second, 5);
    // Null text overrides the count of 3, which is treated as 0.
    EXPECT_EQ(DrawTextA(dc, nullptr, 3, &small, 0), tm.tmHeight) << "no text is one empty line";
}

TEST_F(GdiTextTest, OpaqueTextAndASampleMatchTheGolden)
{
    SetBkMode(dc, OPAQUE);
    // The blue byte 225 is 0xE1, which the pixel check at the end expects as 0xFFFFFFE1.
    SetBkColor(dc, RGB(255, 255, 225));
    SetTextColor(dc, RGB(0, 0, 128));
    TextOutA(dc, 2, 2, "Vantor 1.0", 10);
    SetBkMode(dc, TRANSPARENT);
    HFONT bold = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    SelectObject(dc, bold);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT r{0, 20, 120, 40};
    // The \xE9 bytes are accented letters in Windows-1252, so the golden covers bytes above 0x7F
    // together with a prefix underline.
    DrawTextA(dc, "&Log in \xE9t\xE9", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // FontFileFor takes no italic flag, so the slant comes from GlyphOf, and this line brings that
    // step into the golden.
    HFONT mono = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 1, 0, 0, 0, 0, 0, 0, 0, "Courier New");
    SelectObject(dc, mono);
    RECT m{2, 42, 120, 60};
    DrawTextA(dc, "12:34", -1, &m, DT_LEFT | DT_SINGLELINE);
    // Selecting the fixture's font again releases mono before it is deleted.
    SelectObject(dc, font);
    DeleteObject(bold);
    DeleteObject(mono);
    EXPECT_EQ(canvas.At(1, 2), kWhite);
    EXPECT_EQ(canvas.At(2, 2), 0xFFFFFFE1u) << "the opaque cell starts at the text";
    EXPECT_TRUE(testsupport::MatchesGolden(ToImage(canvas), kGolden + "/text_sample.png", 0));
}

} // namespace
