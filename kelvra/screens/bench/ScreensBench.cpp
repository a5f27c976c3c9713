// The shell screens' costs, run by hand in the release build on the
// offscreen OpenGL device (llvmpipe headless) at 800 x 600:
//
//     SDL_VIDEODRIVER=dummy LP_NUM_THREADS=0 ./build/release/kelvra/screens/kelvra_screens_bench
//
// - ScreenChangeToMain: message 181 opening "MAIN" to the end of its first
//   drawn frame (surfaces restored, shown, the tree, texts and the frame's
//   end), against LoadMainSectionAlone: the sample file's colour tables and
//   "MAIN" alone read into a fresh root. Goal: at most 2x, under 8 ms.
// - LoadingSteps16 against LoadingSteps16Ignored: sixteen loading steps on
//   the open "LOADING" screen, each its dot (190) and the frame that 191
//   draws, against the dots alone (191 ignored). Goal: at most 50 ms added.
// - CreditsUpdate300Lines: one Update of "CREDITS" over 300 lines (all laid
//   out and measured, the on-screen ones queued). Goal: at most 0.3 ms.
// Times are the steady clock around the measured part only (manual time).
// Each benchmark checks that its work was done and fails otherwise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "ScreenMessages.h"
#include "d3d8/GLDevice.h"
#include "display/OrlDisplayMgr.h"
#include "display/tests/DisplayTestSupport.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "screens/OrlScreens.h"
#include "screens/ScreenText.h"
#include "screens/UICredits.h"
#include "testing/SampleUi.h"
#include "testsupport/TempFolder.h"
#include "testsupport/UiResourceWriter.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvUIDraw.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchDisplay : public OrlDisplayMgr {
public:
    BenchDisplay() : OrlDisplayMgr(0) {}
};

// The sample UI on the OpenGL device at 800 x 600, made once.
struct Shell {
    testsupport::TempHome home;
    FrameworkTestEnv env;
    displaytest::WindowClass wc;
    HvStrMgr strings;
    HvFontMgr* fonts = nullptr;
    BenchDisplay display;
    HvRootContainer root;
    std::string error;
    bool ok = false;

    Shell() { ok = Start(); }
    // The drawer's textures go before the device that made them.
    ~Shell()
    {
        HvUIDraw::Reset();
        HvUIDraw::Uninstall();
    }
    bool Fail(const std::string& why)
    {
        error = why;
        return false;
    }
    bool Start()
    {
        const std::string data = CORVANE_SAMPLE_DATA_DIR;
        IDirect3D8* probe = CreateGLDirect3D8(&error);
        if (!probe) return false;
        probe->Release();
        std::ifstream in(data + "/strings.res", std::ios::binary);
        if (!strings.Read(in, "strings.res")) return Fail("strings.res");
        fonts = HvFontMgr::GetInstance();
        fonts->Initialize(1024);
        if (!fonts->LoadFromFile((data + "/font.res").c_str())) return Fail("font.res");
        OrlScreens::Register();
        display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        if (display.Initialize(nullptr, nullptr, SW_SHOW, true) != 0) return Fail("display");
        HvD3D8RenderDevice& device = *display.GetDevice();
        device.showFrameRate = false;
        if (!device.SetDisplayMode(800, 600, 32, 24, false)) return Fail("800x600");
        display.SetSize(800, 600);
        HvUIDraw::Install(data);
        if (!root.LoadFromFile((data + "/orl.res").c_str(), false)) return Fail(root.LastError());
        root.Initialize();
        return true;
    }
    void Send(uint16_t id, const char16_t* screen) { SendScreenMessage(root, id, HvWString(screen)); }
    void Frame()
    {
        display.BeginFrame();
        root.Run();
        fonts->FlushText();
        display.EndFrame();
    }
    // Pixels of the last frame that are not the clear colour.
    size_t Drawn()
    {
        UINT w = 0, h = 0;
        std::vector<uint8_t> rgba;
        if (!D3D8GLAccess::ReadRenderTarget(display.GetDevice()->Device(), &w, &h, &rgba)) return 0;
        size_t n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) n += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
        return n;
    }
};

Shell& TheShell()
{
    static Shell s;
    return s;
}

bool Ready(benchmark::State& state)
{
    Shell& s = TheShell();
    if (!s.ok) state.SkipWithError(("no OpenGL shell: " + s.error).c_str());
    return s.ok;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_ScreenChangeToMain(benchmark::State& state)
{
    if (!Ready(state)) return;
    Shell& s = TheShell();
    HvClock::GetInstance()->frameTime = 1.0f / 60.0f;
    for (auto _ : state) {
        s.Send(183, u"");
        const Clock::time_point start = Clock::now();
        s.Send(181, u"MAIN");
        s.Frame();
        state.SetIterationTime(Seconds(start, Clock::now()));
    }
    HvComponent* top = s.root.GetTopVisibleChild();
    if (!top || top->name != HvWString("MAIN") || s.Drawn() == 0) state.SkipWithError("MAIN was not drawn");
    s.Send(183, u"");
}
BENCHMARK(BM_ScreenChangeToMain)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadMainSectionAlone(benchmark::State& state)
{
    if (!Ready(state)) return;
    // The screens' types, which another benchmark of the program may have
    // unregistered after its own run since the shell registered them.
    OrlScreens::Register();
    uires::File file = sample::UiLayout();
    std::vector<uires::Node> kept;
    for (uires::Node& screen : file.root.children)
        if (screen.name == "MAIN") kept.push_back(std::move(screen));
    file.root.children = std::move(kept);
    const std::vector<uint8_t> bytes = uires::Write(file);
    size_t found = 0;
    std::string why;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        {
            HvRootContainer root;
            const bool read = root.LoadFromBytes(bytes.data(), bytes.size(), false, "MAIN");
            const bool has = root.FindComponent("MAIN") != nullptr;
            found += read && has;
            if (!(read && has) && why.empty()) why = read ? "no MAIN in the tree" : root.LastError();
        }
        state.SetIterationTime(Seconds(start, Clock::now()));
    }
    if (found != size_t(state.iterations())) state.SkipWithError(("MAIN was not read: " + why).c_str());
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadMainSectionAlone)->UseManualTime()->Unit(benchmark::kMillisecond);

// Sixteen steps of a load on the open loading screen; with frames, each
// step's 191 draws one.
void LoadingSteps(benchmark::State& state, bool frames)
{
    if (!Ready(state)) return;
    Shell& s = TheShell();
    s.Send(183, u"");
    s.Send(181, u"LOADING");
    HvContainer* loading = s.root.FindComponent("LOADING") ? s.root.FindComponent("LOADING")->AsContainer() : nullptr;
    if (!loading || !loading->IsVisible()) return state.SkipWithError("LOADING did not open");
    HvGameMessage* dot = HvGameMessage::Create(190);
    size_t dots = 0;
    for (auto _ : state) {
        ScreenText::Set(loading->FindComponent("PROGRESS"), HvWString(""));
        const Clock::time_point start = Clock::now();
        for (int step = 0; step < 16; ++step) {
            loading->HandleGameMessage(dot);
            if (frames) s.Frame();
        }
        state.SetIterationTime(Seconds(start, Clock::now()));
        dots += ScreenText::Get(loading->FindComponent("PROGRESS")).Length();
    }
    dot->Release();
    if (dots != size_t(state.iterations()) * 16) state.SkipWithError("the steps left no 16 dots");
    if (frames && s.Drawn() == 0) state.SkipWithError("the loading screen was not drawn");
    s.Send(183, u"");
}
void BM_LoadingSteps16(benchmark::State& state) { LoadingSteps(state, true); }
void BM_LoadingSteps16Ignored(benchmark::State& state) { LoadingSteps(state, false); }
BENCHMARK(BM_LoadingSteps16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadingSteps16Ignored)->UseManualTime()->Unit(benchmark::kMillisecond);

std::vector<HvWString> ThreeHundredLines()
{
    static const std::vector<HvWString> lines = [] {
        std::vector<HvWString> out;
        for (int i = 0; i < 300; ++i) {
            const std::string line = i % 10 == 0 ? "<title>Department " + std::to_string(i / 10)
                                     : i % 10 == 9 ? std::string("<br>")
                                                   : "Contributor number " + std::to_string(i);
            out.push_back(HvWString(line.c_str()));
        }
        return out;
    }();
    return lines;
}

void BM_CreditsUpdate300Lines(benchmark::State& state)
{
    if (!Ready(state)) return;
    Shell& s = TheShell();
    UICredits::SetLineSource(&ThreeHundredLines);
    s.Send(183, u"");
    s.Send(181, u"CREDITS");
    HvComponent* credits = s.root.FindComponent("CREDITS");
    if (!credits || !credits->IsVisible()) return state.SkipWithError("CREDITS did not open");
    // No time passes: the roll stays where it starts, every line laid out.
    HvClock::GetInstance()->frameTime = 0;
    for (auto _ : state) {
        s.display.BeginFrame();
        const Clock::time_point start = Clock::now();
        credits->Update();
        state.SetIterationTime(Seconds(start, Clock::now()));
        s.fonts->FlushText();
        s.display.EndFrame();
    }
    if (!credits->IsVisible() || s.Drawn() == 0) state.SkipWithError("the credits were not drawn");
    s.Send(183, u"");
    UICredits::SetLineSource(nullptr);
}
BENCHMARK(BM_CreditsUpdate300Lines)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
