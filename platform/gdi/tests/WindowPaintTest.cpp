/*
 * Checks which pixels painting and scrolling leave in the surface that a top-level window shares
 * with its children. The paint test uses a window procedure that fills each window with its own
 * colour and logs the window and its paint box in globals, which the test clears between steps.
 * The scroll tests write a known pattern straight into the surface instead, scroll, and work out
 * for each pixel where it must have come from. Painting waits in the message queue, so Drain has
 * to run before a painted result is checked.
 */
#include "gdi/Gdi.h"

#include <gtest/gtest.h>

#include <vector>

#include "win/WindowClass.h"
#include "win/WindowTree.h"

namespace {

// Filled in the order the windows paint. Entry i here belongs to entry i of g_paintBoxes only
// while both are cleared together.
std::vector<HWND> g_painted;
std::vector<RECT> g_paintBoxes;

// Fills its whole client area with the colour kept in its user value.
LRESULT Painter(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m != WM_PAINT) return DefWindowProcA(h, m, wp, lp);
    PAINTSTRUCT ps;
    // BeginPaint also clears the update region. Without it WM_PAINT would keep coming and Drain
    // would not end.
    HDC dc = BeginPaint(h, &ps);
    g_painted.push_back(h);
    g_paintBoxes.push_back(ps.rcPaint);
    RECT all{-100, -100, 1000, 1000}; // the clip box keeps it inside the window
    // The colour is read at paint time, so changing the user value alters no pixel until the
    // window is next painted.
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(h, GWLP_USERDATA)));
    FillRect(dc, &all, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
}

// Handles messages until the queue is empty, pending paints included. WM_QUIT is taken out but
// neither dispatched nor allowed to end the loop.
void Drain()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message != WM_QUIT) DispatchMessageA(&m);
}

std::vector<HWND> g_changed;

TEST(WindowPaintTest, ChildrenPaintIntoTheTopSurfaceAtTheirPlaceAndOnlyTheirUpdateBox)
{
    WNDCLASSEXA wc;
    wc.lpfnWndProc = Painter;
    wc.lpszClassName = "GdiPainter";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND top = CreateWindowExA(0, "GdiPainter", "", WS_POPUP | WS_VISIBLE, 100, 100, 40, 30, nullptr, nullptr,
                               nullptr, nullptr);
    // The colours may be set after creation because the first paint only comes with Drain below.
    SetWindowLongPtrA(top, GWLP_USERDATA, RGB(0, 0, 255));
    HWND panel = CreateWindowExA(0, "GdiPainter", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 10, top, nullptr, nullptr,
                                 nullptr);
    SetWindowLongPtrA(panel, GWLP_USERDATA, RGB(255, 0, 0));
    HWND inner = CreateWindowExA(0, "GdiPainter", "", WS_CHILD | WS_VISIBLE, 15, 5, 20, 20, panel, nullptr,
                                 nullptr, nullptr); // sticks out of the panel: clipped to it
    SetWindowLongPtrA(inner, GWLP_USERDATA, RGB(0, 255, 0));
    gdi::SetSurfaceChanged([](HWND w, void*) { g_changed.push_back(w); }, nullptr);
    Drain();
    // Parents come before children. The windows lack WS_CLIPCHILDREN, so a parent filling later
    // could cover its child.
    EXPECT_EQ(g_painted, (std::vector<HWND>{top, panel, inner}));
    EXPECT_FALSE(g_changed.empty());
    // The inner window painted last, yet the change is reported for the top window, which holds
    // the surface.
    EXPECT_EQ(g_changed.back(), top);

    MemoryCanvas* s = gdi::WindowSurface(top);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Width(), 40);
    // COLORREF keeps red in its low byte while the surface keeps blue there: RGB(0, 0, 255) is
    // 0x00FF0000 and reads back as 0xFF0000FF.
    EXPECT_EQ(s->At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(s->At(10, 10), 0xFFFF0000u);
    // The inner window starts at 10 + 15, 10 + 5 = (25, 15). The panel ends before (30, 20), so
    // (29, 19) is the last inner pixel to show.
    EXPECT_EQ(s->At(25, 15), 0xFF00FF00u);
    EXPECT_EQ(s->At(29, 19), 0xFF00FF00u);
    EXPECT_EQ(s->At(30, 15), 0xFF0000FFu) << "the inner window is cut at the panel's edge";
    EXPECT_EQ(s->At(25, 20), 0xFF0000FFu);

    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(gdi::CopyWindowPixels(panel, &w, &h, &pixels));
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    // The copy holds the panel alone, row by row and w pixels wide, so index 5 * 20 + 15 = 115 is
    // the inner window's first pixel.
    EXPECT_EQ(pixels[static_cast<size_t>(5 * w + 15)], 0xFF00FF00u);

    // A part invalidated: only that part is repainted.
    g_painted.clear();
    g_paintBoxes.clear();
    // Black now marks what is painted from here on; blue that remains was not touched.
    SetWindowLongPtrA(top, GWLP_USERDATA, RGB(0, 0, 0));
    RECT corner{0, 0, 5, 5};
    InvalidateRect(top, &corner, TRUE);
    Drain();
    // The corner ends before (5, 5) and the panel starts at (10, 10), so no child has to paint.
    ASSERT_EQ(g_painted, std::vector<HWND>{top});
    EXPECT_EQ(g_paintBoxes[0].right, 5);
    EXPECT_EQ(s->At(4, 4), 0xFF000000u);
    EXPECT_EQ(s->At(5, 5), 0xFF0000FFu);

    // Moving a child repaints the parent below its old place.
    g_painted.clear();
    // The panel goes from (10, 10) to (0, 20), where its 10 rows just fit the height of 30. The
    // uncovered place turns black, the top window's present colour.
    MoveWindow(panel, 0, 20, 20, 10, TRUE);
    Drain();
    EXPECT_EQ(s->At(10, 10), 0xFF000000u);
    EXPECT_EQ(s->At(0, 20), 0xFFFF0000u);

    // Unhooked first, so that neither the destruction below nor later tests add to g_changed.
    gdi::SetSurfaceChanged(nullptr, nullptr);
    DestroyWindow(top);
    EXPECT_FALSE(gdi::CopyWindowPixels(top, &w, &h, &pixels));
    // A class can only be unregistered once its windows are gone; destroying the top window took
    // the children along.
    UnregisterClassA("GdiPainter", nullptr);
}

} // namespace

namespace {

// Each pixel of the test pattern tells where it was drawn.
uint32_t Pattern(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y * 256 + x); }

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// One call of ScrollWindowEx and what it must leave behind. Boxes are in client coordinates, with
// right and bottom exclusive.
struct ScrollCase {
    const char* what;
    int dx, dy;
    RECT scroll, clip; // empty: none given
    UINT flags;
    // A pixel (x, y) in this box came from (x - dx, y - dy); those outside keep their old value,
    // even in the uncovered band, as nothing repaints it.
    RECT landed;  // where moved pixels are afterwards
    RECT update;  // the uncovered band's bounding box
    // The expected return value: COMPLEXREGION when the uncovered part is not a single rectangle.
    int region;
    POINT child;  // the child's place afterwards (it starts at 4, 2)
};

// The area is 20 x 10. For -2, 3 the pixels land in columns 0 to 17 and rows 3 to 9, which
// uncovers the top three rows and the right two columns; the bounding box of these two bands is
// the whole area.
const ScrollCase kScrolls[] = {
    {"right, the whole area", 3, 0, {}, {}, SW_INVALIDATE | SW_SCROLLCHILDREN, {3, 0, 20, 10}, {0, 0, 3, 10},
     SIMPLEREGION, {7, 2}},
    {"up, a box: pixels may land above it", 0, -2, {2, 2, 12, 8}, {}, SW_INVALIDATE, {2, 0, 12, 6},
     {2, 6, 12, 8}, SIMPLEREGION, {4, 2}},
    {"both ways: two bands", -2, 3, {}, {}, SW_INVALIDATE, {0, 3, 18, 10}, {0, 0, 20, 10}, COMPLEXREGION, {4, 2}},
    {"down within a clip", 0, 4, {}, {0, 0, 20, 5}, SW_INVALIDATE, {0, 4, 20, 5}, {0, 0, 20, 4}, SIMPLEREGION,
     {4, 2}},
    {"children meeting the box move", 0, 1, {0, 0, 3, 10}, {}, SW_INVALIDATE | SW_SCROLLCHILDREN, {0, 1, 3, 10},
     {0, 0, 3, 1}, SIMPLEREGION, {4, 2}},
    {"further than the area: all uncovered", 25, 0, {}, {}, SW_INVALIDATE, {}, {0, 0, 20, 10}, SIMPLEREGION,
     {4, 2}},
    {"not invalidated", 0, 2, {}, {}, 0, {0, 2, 20, 10}, {0, 0, 20, 2}, SIMPLEREGION, {4, 2}},
    {"no move", 0, 0, {}, {}, SW_INVALIDATE, {0, 0, 20, 10}, {}, NULLREGION, {4, 2}},
};

// A 20 x 10 top-level window at (x, y) whose surface shows the pattern, and a
// child of it at `child`.
HWND PatternWindow(int x, int y, RECT child, HWND* made)
{
    WNDCLASSEXA wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GdiScrolled";
    // The result is not checked: the class stays registered, so calls after the first fail
    // harmlessly.
    RegisterClassExA(&wc);
    HWND top = CreateWindowExA(0, "GdiScrolled", "", WS_POPUP | WS_VISIBLE, x, y, 20, 10, nullptr, nullptr, nullptr,
                               nullptr);
    *made = CreateWindowExA(0, "GdiScrolled", "", WS_CHILD | WS_VISIBLE, child.left, child.top,
                            child.right - child.left, child.bottom - child.top, top, nullptr, nullptr, nullptr);
    // The first paints must be over before the pattern is written, or they could draw on top of
    // it.
    Drain();
    // Pixel (3, 2) gets 2 * 256 + 3 = 0x203, so 0xFF000203. Without a surface nothing is written,
    // and the callers check for that themselves.
    if (MemoryCanvas* s = gdi::WindowSurface(top))
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 20; ++col) s->Row(row)[col] = Pattern(col, row);
    return top;
}

class ScrollWindowTest : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollWindowTest, PixelsMoveAndTheUncoveredBandIsInvalidated)
{
    const ScrollCase& c = GetParam();
    HWND child = nullptr;
    HWND top = PatternWindow(50, 40, RECT{4, 2, 9, 7}, &child);
    MemoryCanvas* s = gdi::WindowSurface(top);
    ASSERT_NE(s, nullptr);
    // Empties the update region, so that what GetUpdateRect finds later comes from the scroll
    // alone.
    ValidateRect(top, nullptr);

    // A null pointer means the whole client area or no clip, whereas an empty box would leave
    // nothing to scroll.
    const RECT* scroll = IsRectEmpty(&c.scroll) ? nullptr : &c.scroll;
    const RECT* clip = IsRectEmpty(&c.clip) ? nullptr : &c.clip;
    // Starts at a value no case expects, so a box that was never written shows up even where {0,
    // 0, 0, 0} is right.
    RECT update{-1, -1, -1, -1};
    EXPECT_EQ(ScrollWindowEx(top, c.dx, c.dy, scroll, clip, &update, c.flags), c.region) << c.what;
    EXPECT_TRUE(Same(update, c.update)) << c.what << ": " << update.left << "," << update.top << ","
                                               << update.right << "," << update.bottom;
    RECT pending{};
    const BOOL any = GetUpdateRect(top, &pending, FALSE);
    // The uncovered box is reported even without SW_INVALIDATE, but then it must not become
    // pending.
    if ((c.flags & SW_INVALIDATE) && !IsRectEmpty(&c.update)) {
        EXPECT_TRUE(any) << c.what;
        EXPECT_TRUE(Same(pending, c.update)) << c.what;
    } else {
        EXPECT_FALSE(any) << c.what;
    }
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const POINT p{x, y};
            const uint32_t want = PtInRect(&c.landed, p) ? Pattern(x - c.dx, y - c.dy) : Pattern(x, y);
            ASSERT_EQ(s->At(x, y), want) << c.what << " at " << x << "," << y;
        }
    // Both boxes are in screen coordinates. The popup has no border, so their difference is the
    // child's client position.
    RECT r, t;
    GetWindowRect(child, &r);
    GetWindowRect(top, &t);
    EXPECT_EQ(r.left - t.left, c.child.x) << c.what;
    EXPECT_EQ(r.top - t.top, c.child.y) << c.what;
    EXPECT_EQ(r.right - r.left, 5);
    DestroyWindow(top);
}

// These run as Cases/ScrollWindowTest, which keeps them apart from the plain ScrollWindowTest
// suite below.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollWindowTest, ::testing::ValuesIn(kScrolls));

// A child's scroll stays inside it; ScrollWindow moves the children only
// without a scroll box; a dead window is an error.
TEST(ScrollWindowTest, AChildScrollsItsOwnPixelsOnly)
{
    HWND pane = nullptr;
    HWND top = PatternWindow(0, 0, RECT{5, 2, 15, 8}, &pane);
    HWND inner = CreateWindowExA(0, "GdiScrolled", "", WS_CHILD | WS_VISIBLE, 1, 1, 2, 2, pane, nullptr, nullptr,
                                 nullptr);
    Drain();
    MemoryCanvas* s = gdi::WindowSurface(top);
    ASSERT_NE(s, nullptr);
    ValidateRect(pane, nullptr);
    EXPECT_TRUE(ScrollWindow(pane, 0, -2, nullptr, nullptr));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inPane = x >= 5 && x < 15 && y >= 2 && y < 6; // rows 2..5 of the surface take 4..7
            ASSERT_EQ(s->At(x, y), inPane ? Pattern(x, y + 2) : Pattern(x, y)) << x << "," << y;
        }
    RECT pending{};
    ASSERT_TRUE(GetUpdateRect(pane, &pending, FALSE));
    // In the pane's own coordinates: its rows 4 and 5 are rows 6 and 7 of the surface.
    EXPECT_EQ(pending.top, 4);
    EXPECT_EQ(pending.bottom, 6);
    RECT r, p;
    GetWindowRect(inner, &r);
    GetWindowRect(pane, &p);
    // The inner window started at 1 and moved by -2, so it now begins above the pane.
    EXPECT_EQ(r.top - p.top, -1) << "moved with the pixels";
    // The box covers the pane's whole client area; that one is given at all is what keeps the
    // children in place.
    const RECT box{0, 0, 10, 6};
    EXPECT_TRUE(ScrollWindow(pane, 0, 1, &box, nullptr));
    GetWindowRect(inner, &r);
    EXPECT_EQ(r.top - p.top, -1) << "a scroll box leaves the children";
    DestroyWindow(top);
    EXPECT_FALSE(ScrollWindow(top, 1, 1, nullptr, nullptr));
    RECT update{1, 1, 1, 1};
    EXPECT_EQ(ScrollWindowEx(top, 1, 1, nullptr, nullptr, &update, 0), ERROR_REGION);
    EXPECT_TRUE(IsRectEmpty(&update));
}

} // namespace
