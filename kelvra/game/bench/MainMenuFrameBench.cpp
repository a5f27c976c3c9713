// The game's main menu frame, run by hand (kelvra_game_bench, alone:
// --benchmark_filter=MainMenu): the UI manager's frame (the tree of "MAIN",
// its text mesh and the mouse cursor) on the offscreen OpenGL device, against
// the same quads and glyphs, captured from one such frame, drawn directly in
// one draw between the same frame's begin and end (goal: within 2x). Each
// checks that it drew.
//
//     SDL_VIDEODRIVER=dummy taskset -c 3 ./build/release/kelvra/game/kelvra_game_bench --benchmark_filter=MainMenu
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchGame.h"
#include "display/OrlDisplayMgr.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "scene/camera/HvCamera.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvUISurface.h"
#include "../../ui/bench/UiQuadCapture.h"

namespace {

// The game on its main menu, the cursor over it, the slide-in done.
OrlUIMgr* MainMenu(benchmark::State& state)
{
    BenchGame* g = StartBenchGame("", "", "");
    OrlUIMgr* ui = OrlUIMgr::Existing();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    if (!g || !ui || !display || !display->GetDevice() || !ui->GetRootContainer() ||
        !ui->GetRootContainer()->IsScreenOpen(HvWString("MAIN"))) {
        state.SkipWithError("the game is not on its main menu (run the benchmark alone)");
        return nullptr;
    }
    if (!g->gl) state.SetLabel("recording device: no OpenGL back end");
    display->GetDevice()->showFrameRate = false;
    ui->SetCursorPosition(300, 200);
    PlayBenchFrames(*g, 150); // past the slide-in
    return ui;
}

uint64_t Draws()
{
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    return D3D8GLAccess::Draws(display->GetDevice()->Device());
}

void BM_MainMenuFrameThroughTheUIManager(benchmark::State& state)
{
    OrlUIMgr* ui = MainMenu(state);
    if (!ui) return;
    const uint64_t before = Draws();
    for (auto _ : state) {
        g_benchNowMs += 1000.0 / 60.0;
        ui->Update();
    }
    const uint64_t draws = Draws() - before;
    if (draws < uint64_t(state.iterations())) state.SkipWithError("a frame drew nothing");
    state.counters["draws"] = double(draws) / double(std::max<int64_t>(int64_t(state.iterations()), 1));
}
BENCHMARK(BM_MainMenuFrameThroughTheUIManager)->Unit(benchmark::kMicrosecond);

void BM_MainMenuSameQuadsDrawnDirectly(benchmark::State& state)
{
    OrlUIMgr* ui = MainMenu(state);
    if (!ui) return;
    // One UI frame's quads (surfaces, glyphs, the cursor) as they are drawn.
    uibench::Captured().clear();
    const HvUISurface::Drawer drawer = HvUISurface::GetDrawer();
    HvUISurface::SetDrawer(&uibench::Capture);
    ui->Update();
    HvUISurface::SetDrawer(drawer);
    const std::vector<HvUIVertex> quads = uibench::Captured();
    const size_t count = quads.size() / 4;
    if (count < 10) return state.SkipWithError("fewer than ten quads captured");
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    IDirect3DDevice8* d3d = display->GetDevice()->Device();
    const float w = float(display->GetDisplayWidth()), h = float(display->GetDisplayHeight());
    std::vector<uibench::ScreenVertex> buffer;
    buffer.reserve(count * 6);
    const uint64_t before = Draws();
    for (auto _ : state) {
        display->BeginFrame();
        if (HvCamera* overlay = display->GetOverlayCamera()) overlay->Apply();
        uibench::Pretransform(quads, w, h, buffer);
        d3d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        d3d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(buffer.size() / 3), buffer.data(), sizeof(uibench::ScreenVertex));
        display->EndFrame();
    }
    if (Draws() - before < uint64_t(state.iterations())) state.SkipWithError("a frame drew nothing");
    state.counters["quads"] = double(count);
}
BENCHMARK(BM_MainMenuSameQuadsDrawnDirectly)->Unit(benchmark::kMicrosecond);

} // namespace
