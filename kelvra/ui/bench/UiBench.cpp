// The UI's speed goals, run by hand (kelvra_ui_bench):
// - reading a generated 5,000-component file into a tree, against a plain
//   read of the same bytes (goal: the tree within 30x the plain read; the
//   sample "orl.res", whose screens' types the screens' layer registers, is
//   read in kelvra_screens_bench);
// - 1,152 glyph quads into the text mesh and drawn, against the same
//   vertices filled in a plain loop (goal: within 1.5x, no allocation per
//   frame).
// Each benchmark checks that its work was done.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/ByteStream.h"
#include "ui/bench/PlainRead.h"
#include "testing/SampleUi.h"
#include "testsupport/FontFileWriter.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvColorTable.h"
#include "ui/components/HvRootContainer.h"

namespace {

// 20 screens of 250 components each, every tenth a container of 4.
const std::vector<uint8_t>& LargeBytes()
{
    // Built on the first call and kept, so the plain read and the tree load work on the very same
    // bytes. Both benchmarks call this before their timing loop starts, which leaves the
    // generation out of the measured time.
    static const std::vector<uint8_t> bytes = [] {
        uires::File f = sample::UiLayout();
        f.root.children.clear();
        int n = 0;
        // n counts a box's four children as well as the screen's own, so a full screen adds 249 +
        // 25 * 4 = 349 to it. The limit is tested between a screen's children and not inside a
        // box, so the last box may carry n a little past 5000. Once the limit is reached, further
        // screens are added without children.
        for (int s = 0; s < 20; ++s) {
            uires::Node screen = uires::Container("SCREEN" + std::to_string(s), 0, 0, 640, 480);
            for (int i = 0; n < 5000 && i < 249; ++i, ++n) {
                if (i % 10 == 0) {
                    uires::Node box = uires::Container("BOX", i, i, 40, 40);
                    for (int k = 0; k < 4; ++k, ++n) box.Add(uires::Component("K", k, k, 4, 4));
                    screen.Add(box);
                } else {
                    uires::Node c = uires::Component("C" + std::to_string(i), i, i, 10, 10);
                    c.drawsSurface = 1;
                    c.text = "t.hvb";
                    c.rects = {{0, 0, 8, 8}};
                    screen.Add(c);
                }
            }
            f.root.Add(screen);
        }
        return uires::Write(f);
    }();
    return bytes;
}

void Tree(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    // The root is made and destroyed inside the loop, so the time covers building the tree and
    // tearing it down. An empty root counts as a failure too, or a load that produced nothing
    // would look fast.
    for (auto _ : state) {
        HvRootContainer root;
        if (!root.LoadFromBytes(bytes.data(), bytes.size(), false) || root.GetChildCount() == 0) {
            state.SkipWithError(("the file was not read: " + std::string(root.LastError())).c_str());
            return;
        }
        benchmark::DoNotOptimize(root.GetComponentAt(0));
    }
    // Reported per byte like the plain read, so the two rates can be divided directly to get the
    // ratio.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_Large5000PlainRead(benchmark::State& s) { uibench::PlainRead(s, LargeBytes()); }
void BM_Large5000Tree(benchmark::State& s) { Tree(s, LargeBytes()); }
BENCHMARK(BM_Large5000PlainRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Large5000Tree)->Unit(benchmark::kMicrosecond);

// ---- glyph quads

HvFontMgr* Fonts()
{
    // Set up once for the process, on the shared font manager. The page is a 16 by 14 grid, which
    // makes the 224 glyphs pushed below. The load's result is not looked at here: the quad count
    // in the benchmark shows whether the font works.
    static HvFontMgr* fonts = [] {
        HvFontMgr* f = HvFontMgr::GetInstance();
        f->Initialize(1024);
        fontres::File file;
        fontres::Page p;
        p.name = "b";
        p.cellHeight = 10;
        p.columns = 16;
        p.rows = 14;
        // Glyph i covers texture columns i * 7 to i * 7 + 7, so the last one ends at 224 * 7 =
        // 1568, inside the 2048 wide texture. The plain loop below computes the same columns from
        // the character code less 32.
        for (uint16_t i = 0; i < 224; ++i) p.glyphs.push_back({0, 7, uint16_t(i * 7), 0, uint16_t(i * 7 + 7), 10});
        p.textureWidth = 2048;
        p.textureHeight = 16;
        file.pages.push_back(p);
        fontres::Font font;
        font.name = "b";
        font.spaceWidth = 4;
        font.spacing = 1;
        file.fonts.push_back(font);
        const auto bytes = fontres::Write(file);
        f->LoadFromBytes(bytes.data(), bytes.size());
        return f;
    }();
    return fonts;
}

// 1,152 glyphs: 24 lines of 48 characters.
const std::u16string& Line()
{
    // 26 capitals and the 22 letters a to v make 48 characters. There is no space among them, as
    // the check for 1,152 quads needs one from every character.
    static const std::u16string line = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv";
    return line;
}

void BM_GlyphQuadsIntoTheTextMesh(benchmark::State& state)
{
    HvFontMgr* fonts = Fonts();
    const HvFont* font = fonts->GetFont(0);
    // Taken after the fonts are initialised and before the first frame; a different capacity after
    // the loop means that some frame made the vertex vector grow.
    const size_t capacity = fonts->GetTextMesh().vertices.capacity();
    for (auto _ : state) {
        for (int l = 0; l < 24; ++l) fonts->DrawTextAtPixel(Line().c_str(), 2, float(l * 12), HvColor::White, font);
        // Tested before the flush, while the frame's quads are still pending. The exact match in
        // every iteration also relies on the flush of the previous frame having emptied the mesh:
        // otherwise the second frame would count 2304.
        if (fonts->GetUsedQuads() != 1152) {
            state.SkipWithError("not every glyph made a quad");
            return;
        }
        fonts->FlushText();
    }
    if (fonts->GetTextMesh().vertices.capacity() != capacity) state.SkipWithError("the mesh was reallocated");
    state.SetItemsProcessed(int64_t(state.iterations()) * 1152);
}
BENCHMARK(BM_GlyphQuadsIntoTheTextMesh);

void BM_SameVerticesInAPlainLoop(benchmark::State& state)
{
    // Allocated outside the loop, so only the filling is timed.
    std::vector<HvUIVertex> v(1152 * 4);
    const HvColor white{1, 1, 1, 1};
    for (auto _ : state) {
        size_t k = 0;
        for (int l = 0; l < 24; ++l) {
            // The text starts at pixel 2, as in the DrawTextAtPixel call above, in fractions of a
            // 640 x 480 screen.
            float pen = 2.0f / 640;
            const float y = float(l * 12) / 480, bottom = y + 10.0f / 480;
            for (char16_t c : Line()) {
                // For 'A' (65) the left texture edge is (65 - 32) * 7 = 231, so s0 is 231 / 2048
                // and s1 is 238 / 2048.
                const float w = 7.0f / 640, s0 = float((c - 32) * 7) / 2048, s1 = s0 + 7.0f / 2048;
                const float xs[4] = {pen, pen + w, pen, pen + w}, ys[4] = {y, y, bottom, bottom};
                const float ss[4] = {s0, s1, s0, s1}, ts[4] = {0, 0, 10.0f / 16, 10.0f / 16};
                for (int i = 0; i < 4; ++i, ++k) v[k] = {xs[i], ys[i], 1.0f, ss[i], ts[i], white};
                // A glyph 7 wide and a spacing of 1 advance the pen by 8 pixels, the metrics given
                // to the font in Fonts.
                pen += w + 1.0f / 640;
            }
        }
        benchmark::DoNotOptimize(v.data());
        // 24 lines of 48 characters with 4 vertices each give 4608.
        if (k != 1152 * 4) state.SkipWithError("short");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1152);
}
BENCHMARK(BM_SameVerticesInAPlainLoop);

} // namespace
