// A full repaint of a twelve-control dialog into its surface, against what a
// caller would do with FreeType alone: fill the canvas and draw the same
// strings, rendering each glyph as it comes.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

namespace {

// In the order of the controls in MakeDialog: four labels, four edit fields, two check boxes, two
// buttons. BM_FreeTypeAlone draws these strings literally, the "&" included.
const char* const kTexts[] = {"User name:", "Password:", "Server:", "Port:", "player", "secret", "127.0.0.1",
                              "6667", "&Remember me", "&Auto log in", "OK", "Cancel"};

LRESULT Face(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m != WM_PAINT) return DefWindowProcA(h, m, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    // Paints only the dialog's own background; the controls are child windows with their own
    // painting.
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    EndPaint(h, &ps);
    return 0;
}

HWND MakeDialog()
{
    ui::RegisterControlClasses();
    WNDCLASSEXA wc;
    wc.lpfnWndProc = Face;
    wc.lpszClassName = "BenchDialog";
    RegisterClassExA(&wc);
    HWND d = CreateWindowExA(0, "BenchDialog", "Bench", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    // Entry i goes with kTexts[i], so both arrays must keep the same order and length.
    struct {
        const char* cls;
        DWORD style;
    } kinds[12] = {{"Static", 0},         {"Static", 0},         {"Static", 0},        {"Static", 0},
                   {"Edit", 0},           {"Edit", ES_PASSWORD}, {"Edit", 0},          {"Edit", ES_NUMBER},
                   {"Button", BS_AUTOCHECKBOX}, {"Button", BS_AUTOCHECKBOX}, {"Button", BS_DEFPUSHBUTTON},
                   {"Button", 0}};
    // Labels and fields form two columns of four rows, 26 pixels apart, with check boxes and
    // buttons below. Control 5 lands at (90, 34), control 9 at (8, 136) and the OK button, 10, at
    // (130, 168).
    for (int i = 0; i < 12; ++i) {
        int x = i < 4 ? 8 : i < 8 ? 90 : i < 10 ? 8 : (i == 10 ? 130 : 212);
        int y = i < 8 ? 8 + (i % 4) * 26 : i < 10 ? 116 + (i - 8) * 20 : 168;
        int w = i < 4 ? 78 : i < 8 ? 200 : i < 10 ? 150 : 75;
        int h = i < 8 ? 22 : i < 10 ? 16 : 23;
        // For a child window the menu argument carries the control's id, here 100 to 111.
        CreateWindowExA(0, kinds[i].cls, kTexts[i], WS_CHILD | WS_VISIBLE | kinds[i].style, x, y, w, h, d,
                        reinterpret_cast<void*>(static_cast<uintptr_t>(100 + i)), nullptr, nullptr);
    }
    return d;
}

void BM_DialogRepaint(benchmark::State& state)
{
    HWND d = MakeDialog();
    // Paints once before timing starts, so the first paint is not part of the measurement.
    UpdateWindow(d);
    MemoryCanvas* s = gdi::WindowSurface(d);
    for (auto _ : state) {
        // Marks the whole window for painting; without it UpdateWindow would have nothing to do
        // and the loop would time an empty call.
        InvalidateRect(d, nullptr, TRUE);
        UpdateWindow(d);
        benchmark::DoNotOptimize(s->At(10, 10));
    }
    // The work was done: the OK button's face and some ink of its text.
    bool ink = false;
    // The bounds are the OK button's rectangle, 130 + 75 and 168 + 23; one opaque black pixel in
    // it counts as text.
    for (int y = 168; y < 191 && !ink; ++y)
        for (int x = 130; x < 205; ++x)
            if (s->At(x, y) == 0xFF000000u) ink = true;
    if (!s || s->At(8 + 2, 8 + 26 * 0 + 2) != 0xFFD4D0C8u || !ink) state.SkipWithError("the dialog was not drawn");
    // The window goes before its class, which cannot be unregistered while a window uses it.
    // Removing both lets a repeated run register the class again.
    DestroyWindow(d);
    UnregisterClassA("BenchDialog", nullptr);
}
BENCHMARK(BM_DialogRepaint)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeAlone(benchmark::State& state)
{
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) != 0 ||
        FT_New_Face(lib, (std::string(CORVANE_BENCH_FONT_DIR) + "/DejaVuSans.ttf").c_str(), 0, &face) != 0) {
        state.SkipWithError("no font");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 11);
    // As large as the dialog, so both benchmarks fill the same number of pixels.
    std::vector<uint32_t> canvas(300 * 200);
    long drawn = 0;
    for (auto _ : state) {
        // Filled anew in each pass, or the blended edges of the text would darken from one pass to
        // the next.
        std::fill(canvas.begin(), canvas.end(), 0xFFD4D0C8u);
        int y = 20;
        for (const char* t : kTexts) {
            int pen = 10;
            for (const char* p = t; *p; ++p) {
                // A character that fails to load is skipped without moving the pen.
                if (FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_RENDER) != 0) continue;
                const FT_GlyphSlot g = face->glyph;
                for (unsigned row = 0; row < g->bitmap.rows; ++row)
                    for (unsigned col = 0; col < g->bitmap.width; ++col) {
                        const int px = pen + g->bitmap_left + static_cast<int>(col);
                        // bitmap_top counts upwards from the baseline while canvas rows run down,
                        // hence the subtraction.
                        const int py = y - g->bitmap_top + static_cast<int>(row);
                        if (px < 0 || py < 0 || px >= 300 || py >= 200) continue;
                        // Rows are stepped by pitch, which may exceed the width because of
                        // padding.
                        const unsigned a = g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col];
                        uint32_t& d = canvas[static_cast<size_t>(py) * 300 + static_cast<size_t>(px)];
                        // Blends black over one channel by keeping 255 - a parts of it; the 127
                        // rounds to nearest. With a = 128, 0xD4 (212) becomes (212 * 127 + 127) /
                        // 255 = 106.
                        auto mix = [&](int sh) { return (((d >> sh) & 0xFF) * (255 - a) + 127) / 255 << sh; };
                        d = 0xFF000000u | mix(16) | mix(8) | mix(0);
                        drawn += a != 0;
                    }
                // The advance is in 64ths of a pixel and 32 rounds it: 424, or 6.625 pixels, moves
                // the pen by 7.
                pen += static_cast<int>((g->advance.x + 32) >> 6);
            }
            y += 15;
        }
        benchmark::DoNotOptimize(canvas.data());
    }
    if (drawn == 0) state.SkipWithError("nothing was drawn");
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeAlone)->Unit(benchmark::kMicrosecond);

} // namespace
