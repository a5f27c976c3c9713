// The lobby's start-up cost, by hand (release preset):
//   build/release/Plugins/Mirrendel/MirrendelCore_bench
// BM_LobbyCreateToFirstPaint is event 9's work (configuration objects, the
// window with its panes, toolbars and browser, the play-now page) up to the
// first paint; BM_LobbySkinSwitch gives the open window the default skin
// again up to its next paint. Each is to be read against
// BM_LayoutLanguageAndOneFill: the same two files read alone plus one fill
// of a canvas the window's size. Goal: within 3 times the baseline, and
// event 9 under 150 ms.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <string>

#include "Limner/CXMLControl.h"
#include "Limner/Limner.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/MirrendelModule.h"
#include "Pictrel/Pictrel.h"
#include "Polyvar/VoTranslator.h"
#include "testsupport/TempFolder.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"
#include "BenchSupport.h"

namespace {


// One home and one games catalogue for the whole program (BenchSupport.h):
// the catalogue is read once, so every benchmark's room must find the
// benchmark's game in it, whichever benchmark ran first.
bool Ready() { return StartRoomComponents(); }

void BM_LobbyCreateToFirstPaint(benchmark::State& state)
{
    if (!Ready()) {
        state.SkipWithError("the lobby's components could not be registered");
        return;
    }
    int painted = 0;
    for (auto _ : state) {
        CDialogLobby lobby;
        if (FAILED(lobby.Prepare()) || !lobby.Create(IDD_LOBBY, nullptr)) {
            state.SkipWithError("the lobby window could not be made");
            return;
        }
        ShowWindow(lobby.GetSafeHwnd(), SW_SHOW);
        UpdateWindow(lobby.GetSafeHwnd());
        painted += lobby.Browser() != nullptr;
        state.PauseTiming();
        lobby.DestroyWindow();
        state.ResumeTiming();
    }
    if (painted != state.iterations()) state.SkipWithError("a lobby came up without its browser");
}
BENCHMARK(BM_LobbyCreateToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_LobbySkinSwitch(benchmark::State& state)
{
    if (!Ready()) {
        state.SkipWithError("the lobby's components could not be registered");
        return;
    }
    // The open window takes the skin again: files, toolbar icons, layout
    // numbers and settings, then one paint.
    CDialogLobby lobby;
    if (FAILED(lobby.Prepare()) || !lobby.Create(IDD_LOBBY, nullptr)) {
        state.SkipWithError("the lobby window could not be made");
        return;
    }
    ShowWindow(lobby.GetSafeHwnd(), SW_SHOW);
    int applied = 0;
    for (auto _ : state) {
        lobby.ApplySkin(true);
        UpdateWindow(lobby.GetSafeHwnd());
        applied += lobby.SkinFolderInUse() == mirrendel::SkinFolder();
    }
    lobby.DestroyWindow();
    if (applied != state.iterations()) state.SkipWithError("the default skin was not applied");
}
BENCHMARK(BM_LobbySkinSwitch)->Unit(benchmark::kMillisecond);

void BM_LayoutLanguageAndOneFill(benchmark::State& state)
{
    const std::string skin = std::string(MIRRENDEL_SKIN_DIR) + "/";
    for (auto _ : state) {
        CXMLControl layout;
        VoTranslator texts;
        Pictrel canvas;
        const bool ok = layout.LoadLayout((skin + "LobbyControls.xml").c_str()) &&
                        texts.VoInit((skin + "lobby_english.xml").c_str(), '.') && canvas.Create(600, 490) != 0;
        canvas.ColorFill(0x283040);
        if (!ok) state.SkipWithError("the files did not load");
        benchmark::DoNotOptimize(canvas);
    }
}
BENCHMARK(BM_LayoutLanguageAndOneFill)->Unit(benchmark::kMillisecond);

} // namespace
