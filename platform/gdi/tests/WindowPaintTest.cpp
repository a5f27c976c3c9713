#include "gdi/Gdi.h"

#include <gtest/gtest.h>

#include <vector>

#include "win/WindowClass.h"
#include "win/WindowTree.h"

namespace {

std::vector<HWND> g_painted;
std::vector<RECT> g_paintBoxes;

// Fills its whole client area with the colour kept in its user value.
LRESULT Painter(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m != WM_PAINT) return DefWindowProcA(h, m, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    g_painted.push_back(h);
    g_paintBoxes.push_back(ps.rcPaint);
    RECT all{-100, -100, 1000, 1000}; // the clip box keeps it inside the window
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(h, GWLP_USERDATA)));
    FillRect(dc, &all, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
}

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
    SetWindowLongPtrA(top, GWLP_USERDATA, RGB(0, 0, 255));
    HWND panel = CreateWindowExA(0, "GdiPainter", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 10, top, nullptr, nullptr,
                                 nullptr);
    SetWindowLongPtrA(panel, GWLP_USERDATA, RGB(255, 0, 0));
    HWND inner = CreateWindowExA(0, "GdiPainter", "", WS_CHILD | WS_VISIBLE, 15, 5, 20, 20, panel, nullptr,
                                 nullptr, nullptr); // sticks out of the panel: clipped to it
    SetWindowLongPtrA(inner, GWLP_USERDATA, RGB(0, 255, 0));
    gdi::SetSurfaceChanged([](HWND w, void*) { g_changed.push_back(w); }, nullptr);
    Drain();
    EXPECT_EQ(g_painted, (std::vector<HWND>{top, panel, inner}));
    EXPECT_FALSE(g_changed.empty());
    EXPECT_EQ(g_changed.back(), top);

    MemoryCanvas* s = gdi::WindowSurface(top);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Width(), 40);
    EXPECT_EQ(s->At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(s->At(10, 10), 0xFFFF0000u);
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
    EXPECT_EQ(pixels[static_cast<size_t>(5 * w + 15)], 0xFF00FF00u);

    // A part invalidated: only that part is repainted.
    g_painted.clear();
    g_paintBoxes.clear();
    SetWindowLongPtrA(top, GWLP_USERDATA, RGB(0, 0, 0));
    RECT corner{0, 0, 5, 5};
    InvalidateRect(top, &corner, TRUE);
    Drain();
    ASSERT_EQ(g_painted, std::vector<HWND>{top});
    EXPECT_EQ(g_paintBoxes[0].right, 5);
    EXPECT_EQ(s->At(4, 4), 0xFF000000u);
    EXPECT_EQ(s->At(5, 5), 0xFF0000FFu);

    // Moving a child repaints the parent below its old place.
    g_painted.clear();
    MoveWindow(panel, 0, 20, 20, 10, TRUE);
    Drain();
    EXPECT_EQ(s->At(10, 10), 0xFF000000u);
    EXPECT_EQ(s->At(0, 20), 0xFFFF0000u);

    gdi::SetSurfaceChanged(nullptr, nullptr);
    DestroyWindow(top);
    EXPECT_FALSE(gdi::CopyWindowPixels(top, &w, &h, &pixels));
    UnregisterClassA("GdiPainter", nullptr);
}

} // namespace
