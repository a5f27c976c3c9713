// A front-end frame of widgets, run by hand (kelvra_ui_bench): a screen of
// 300 surfaces (290 state-skinned buttons and 10 framed panels of 17 pieces)
// with 1,000 glyphs at 800 x 600, updated and drawn on the recording
// Direct3D 8 device as one UI frame, the way the UI manager draws it (one
// draw a surface and one for the text, the states set once), against the
// same quads filled into one buffer and drawn once (goal: within 3x), and
// the frame with no drawer (the tree and the geometry alone), and on the
// OpenGL device offscreen (time per frame). Each checks
// that its work was done; the frame reports its draw calls.
#include <benchmark/benchmark.h>

#include <cstring>

#include "../../display/tests/DisplayTestSupport.h"
#include "../../framework/tests/FrameworkTestEnv.h"
#include "../../render/tests/RenderTestDevice.h"
#include "d3d8/GLDevice.h"
#include "display/OrlDisplayMgr.h"
#include "testsupport/TempFolder.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "testsupport/FontFileWriter.h"
#include "testsupport/UiResourceWriter.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvUIDraw.h"
#include "ui/components/HvUISurface.h"
#include "UiQuadCapture.h"

namespace widgetbench {

HvFontMgr* Fonts()
{
    // Initialised once and shared by the benchmarks here, since the font manager is a single
    // instance that outlives every Frame.
    static HvFontMgr* fonts = [] {
        HvFontMgr* f = HvFontMgr::GetInstance();
        f->Initialize(1024);
        fontres::File file;
        fontres::Page p;
        p.name = "b";
        p.cellHeight = 10;
        p.columns = 16;
        p.rows = 14;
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

// Writes the screen "BENCH" as resource bytes, so the benchmarks go through the ordinary loader
// instead of building components by hand. The result holds 300 text widgets in two containers
// below one screen.
std::vector<uint8_t> ScreenBytes()
{
    uires::File f;
    // One table of two colours. The ids 0 and 1 used below have zero table bits, so they pick its
    // white and its grey entry.
    f.tables = {{{1, 1, 1, 1}, {0.8f, 0.8f, 0.8f, 1}}};
    f.groups = 1;
    uires::Node screen = uires::Container("BENCH", 0, 0, 800, 600);
    screen.flags = 0x12;
    // A container holds at most 256 children: two halves of 150.
    uires::Node halves[2] = {uires::Container("HALF0", 0, 0, 800, 300), uires::Container("HALF1", 0, 0, 800, 600)};
    std::vector<uires::Rect> skins;
    // Ten source rectangles of 64 x 12 stacked downwards; the last ends at 120, within the texture
    // height of 128.
    for (int k = 0; k < 10; ++k) skins.push_back({0, float(12 * k), 64, float(12 * k + 12)});
    for (int i = 0; i < 300; ++i) {
        uires::TextFields t;
        // 100 widgets of four letters and 200 of three give 400 + 600 = 1000 glyphs.
        t.text = i < 100 ? "ABCD" : "ABC";
        t.stateColours = {1, 0, 0, 1, 0};
        // True for i = 0, 30, ... 270, which makes 10 panels and leaves 290 buttons.
        const bool panel = i % 30 == 0;
        // A grid of 10 columns and 30 rows. The last widget starts at 710, 559 and ends at 784,
        // 576, inside 800 x 600. Row 14 ends at 291, within the first half's height of 300. The
        // second half also starts at 0 and is 600 high, because its widgets keep screen positions
        // and begin at y = 293.
        uires::Node n = uires::Text(panel ? 13 : 28, "W" + std::to_string(i), 8 + (i % 10) * 78, 8 + (i / 10) * 19,
                                    74, 17, t);
        n.drawsSurface = 1;
        n.text = "ui_button.hvb";
        n.textureWidth = 64;
        n.textureHeight = 128;
        n.rects = skins;
        n.colourIds = {0, 0, 0, 0, 0};
        // Neighbouring widgets cycle through states 0 to 4, so each of the five state colours is
        // in use within a frame.
        n.state = uint32_t(i % 5);
        halves[i / 150].Add(n);
    }
    for (uires::Node& h : halves) screen.Add(h);
    f.root.Add(screen);
    return uires::Write(f);
}

// A ready-to-draw setup: recording device, fonts, drawer and the opened screen. Members are
// destroyed in reverse order, so the root goes before the device, and the destructor body takes
// the drawer out while both still exist. Keep device declared ahead of root.
struct Frame {
    Frame()
    {
        // The mode comes before the tree is loaded and opened, since components work out their
        // vertices as fractions of the device's size.
        device->SetDisplayMode(800, 600, 32, 24, false);
        fonts = Fonts();
        HvUIDraw::Install(".");
        const std::vector<uint8_t> bytes = ScreenBytes();
        // Kept in a member because a constructor cannot report to the benchmark; each user tests
        // ok before drawing.
        ok = root.LoadFromBytes(bytes.data(), bytes.size(), false);
        root.Initialize();
        // Asks the root for the screen by the name ScreenBytes gave it. The message is created
        // here, so it is released here once the root has handled it.
        HvGameMessage* open = HvGameMessage::Create(181);
        open->AddParam(HvUIStr::Create(u""));
        open->AddParam(HvUIStr::Create(u"BENCH"));
        open->AddParam(HvBool::Create(false));
        root.HandleGameMessage(open);
        open->Release();
    }
    ~Frame() { HvUIDraw::Uninstall(); }
    void Draw()
    {
        IDirect3DDevice8* d3d = device->Device();
        d3d->BeginScene();
        {
            HvUIDraw::Frame uiFrame; // as the game's front end draws
            root.Run();
            // Running the tree only gathers the glyphs in the text mesh; this flush draws them all
            // at once, after the widgets. It has to stay within the life of uiFrame, which in turn
            // ends before EndScene.
            fonts->FlushText();
        }
        d3d->EndScene();
    }

    rendertest::D3D8Device device;
    HvFontMgr* fonts = nullptr;
    HvRootContainer root;
    bool ok = false;
};

void BM_WidgetFrameOnTheRecordingDevice(benchmark::State& state)
{
    Frame frame;
    if (!frame.ok) return state.SkipWithError(("the screen was not read: " + frame.root.LastError()).c_str());
    // Setup calls are dropped from the log, so the frame drawn next is counted alone.
    frame.device.Log().Clear();
    frame.Draw();
    const size_t draws = frame.device.Log().Count("DrawPrimitiveUP");
    const size_t calls = frame.device.Log().Size();
    // 300 surfaces and one text mesh. The exact count catches a widget that drew nothing as well
    // as one that took two draws, before any time is measured.
    if (draws != 301) return state.SkipWithError(("draws " + std::to_string(draws) + ", not 301").c_str());
    for (auto _ : state) {
        // Without clearing, the log would grow with every frame. The counters below therefore come
        // from the one frame checked before the loop.
        frame.device.Log().Clear();
        frame.Draw();
    }
    state.counters["draws"] = double(draws);
    // Every device call of the frame: the draws and the state set around them.
    state.counters["calls"] = double(calls);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_WidgetFrameOnTheRecordingDevice)->Unit(benchmark::kMicrosecond);

// The same frame with no drawer: the tree's update and the geometry alone.
void BM_WidgetFrameWithoutADrawer(benchmark::State& state)
{
    Frame frame;
    if (!frame.ok) return state.SkipWithError(("the screen was not read: " + frame.root.LastError()).c_str());
    // Replaces the drawer that Frame installed, so this must follow its construction.
    HvUISurface::SetDrawer(nullptr);
    HvComponent* first = frame.root.FindNestedComponent(HvWString("BENCH"), HvWString("HALF0"));
    HvContainer* half = first ? first->AsContainer() : nullptr;
    // Child 1 is widget W1, a button; child 0 is a panel. Every step can give null, and a missing
    // surface ends the benchmark since nothing could then prove the work.
    HvUISurface* one = half && half->GetComponentAt(1) ? half->GetComponentAt(1)->GetSurface() : nullptr;
    if (!one) return state.SkipWithError("no surface to watch");
    const uint32_t before = one->draws;
    for (auto _ : state) frame.Draw();
    // The surface counts its own draws even with no drawer set. The difference is taken in 32
    // bits, so it stays right if the counter wraps.
    if (one->draws - before != uint32_t(state.iterations())) state.SkipWithError("a surface was not drawn every frame");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_WidgetFrameWithoutADrawer)->Unit(benchmark::kMicrosecond);

void BM_SameQuadsInOneBufferAndOneDraw(benchmark::State& state)
{
    Frame frame;
    if (!frame.ok) return state.SkipWithError(("the screen was not read: " + frame.root.LastError()).c_str());
    // The frame's quads as drawn, captured once.
    uibench::Captured().clear();
    // One pass over the tree goes to Capture in place of the device, followed by the text flush so
    // that the glyph quads are collected too. The usual drawer is put back before anything is
    // timed. Captured is one static vector, which is why it is emptied first and then copied.
    HvUISurface::SetDrawer(&uibench::Capture);
    frame.root.Run();
    frame.fonts->FlushText();
    HvUISurface::SetDrawer(&HvUIDraw::Draw);
    const std::vector<HvUIVertex> quads = uibench::Captured();
    const size_t count = quads.size() / 4;
    // A lower bound only: one quad for each of 300 surfaces plus 1000 glyphs. Panels made of
    // several pieces push the real count higher.
    if (count < 300 + 1000) return state.SkipWithError("fewer quads than surfaces and glyphs");
    std::vector<uibench::ScreenVertex> buffer;
    // Each quad becomes two triangles, six vertices. Reserving them here keeps allocation out of
    // the loop, as Pretransform clears the buffer without giving up its capacity.
    buffer.reserve(count * 6);
    IDirect3DDevice8* d3d = frame.device->Device();
    for (auto _ : state) {
        // The conversion is timed with the draw, because filling the buffer is the work the widget
        // frame is compared with.
        uibench::Pretransform(quads, 800, 600, buffer);
        frame.device.Log().Clear();
        d3d->BeginScene();
        d3d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(buffer.size() / 3), buffer.data(), sizeof(uibench::ScreenVertex));
        d3d->EndScene();
    }
    if (buffer.size() != count * 6) state.SkipWithError("short buffer");
    state.counters["quads"] = double(count);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SameQuadsInOneBufferAndOneDraw)->Unit(benchmark::kMicrosecond);

// The same frame on the OpenGL device, offscreen: time per frame.
class BenchDisplay : public OrlDisplayMgr {
public:
    BenchDisplay() : OrlDisplayMgr(0) {}
};

void BM_WidgetFrameOnOffscreenGL(benchmark::State& state)
{
    std::string error;
    // Made and released only to learn whether an OpenGL back end exists, so that a machine without
    // one reports the reason. The display creates its own through the factory set below.
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) return state.SkipWithError(("no OpenGL back end: " + error).c_str());
    probe->Release();
    testsupport::TempHome home;
    FrameworkTestEnv env;
    displaytest::WindowClass wc;
    HvFontMgr* fonts = Fonts();
    BenchDisplay display;
    display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
    if (display.Initialize(nullptr, nullptr, SW_SHOW, true) != 0) return state.SkipWithError("no display");
    HvD3D8RenderDevice& device = *display.GetDevice();
    device.showFrameRate = false;
    if (!device.SetDisplayMode(800, 600, 32, 24, false)) return state.SkipWithError("no 800 x 600");
    HvUIDraw::Install(".");
    {
        // The inner block destroys the root and its surfaces before the drawer is uninstalled and
        // before the display goes out of scope.
        HvRootContainer root;
        const std::vector<uint8_t> bytes = ScreenBytes();
        if (!root.LoadFromBytes(bytes.data(), bytes.size(), false)) return state.SkipWithError("not read");
        root.Initialize();
        HvGameMessage* open = HvGameMessage::Create(181);
        open->AddParam(HvUIStr::Create(u""));
        open->AddParam(HvUIStr::Create(u"BENCH"));
        open->AddParam(HvBool::Create(false));
        root.HandleGameMessage(open);
        open->Release();
        // The device's draw count is cumulative, so the frames' share is the difference from this
        // value.
        const uint64_t before = D3D8GLAccess::Draws(device.Device());
        for (auto _ : state) {
            display.BeginFrame();
            {
                HvUIDraw::Frame uiFrame;
                root.Run();
                fonts->FlushText();
            }
            display.EndFrame();
        }
        const uint64_t draws = D3D8GLAccess::Draws(device.Device()) - before;
        // At least 301 draws a frame, not exactly as on the recording device: the display's own
        // BeginFrame and EndFrame fall inside the counted span.
        if (draws < uint64_t(state.iterations()) * 301) state.SkipWithError("fewer draws than surfaces");
        // The divisor is at least 1, so a run without iterations does not divide by zero.
        state.counters["draws"] = double(draws) / double(std::max<int64_t>(int64_t(state.iterations()), 1));
    }
    HvUIDraw::Uninstall();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_WidgetFrameOnOffscreenGL)->Unit(benchmark::kMicrosecond);

} // namespace widgetbench
