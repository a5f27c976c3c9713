// The friends window's costs, run by hand from the release build:
//   BM_BuildAndSort500  500 friends in 20 groups arriving as updates into a
//                       new window, built and sorted (goal: under 300 ms), against
//   BM_MapAndSort500    the same names put into a std::map of groups and sorted;
//   BM_BlinkTick        one blink tick with 500 friends and 50 pages pending
//                       (goal: under 1 ms).
// Each checks that its work was done (the items made, the phase turned).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "FriendsPlugin/DialogFriends.h"
#include "Ossary/Messages.h"
#include "com/Com.h"
#include "core/PathMapper.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

namespace friendswindowbench {

bool Ready()
{
    static testsupport::TempHome home("friends-window-bench");
    static const bool ready = [] {
        void* lib = dlopen(CORDELINE_CENRICK, RTLD_NOW | RTLD_LOCAL);
        auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
        if (!reg || reg() != S_OK || FAILED(CoInitialize(nullptr))) return false;
        ui::RegisterControlClasses();
        return true;
    }();
    return ready;
}

std::string Name(int i) { return "friend" + std::to_string(i * 7919 % 500); }
std::string Group(int i) { return "group" + std::to_string(i % 20); }

std::unique_ptr<cordeline::CDialogFriends> NewWindow()
{
    auto w = std::make_unique<cordeline::CDialogFriends>();
    w->SetObserveNetwork(false);
    w->SetSender([](const CMessage&) {});
    w->SetSoundPlayer([](const char*) {});
    w->SetLobbyFinder([] { return HWND(nullptr); });
    if (!w->Create(cordeline::IDD_FRIENDS)) return nullptr;
    return w;
}

void Fill(cordeline::CDialogFriends& w, int count)
{
    for (int i = 0; i < count; ++i)
        w.OnObserverUpdate(36, new CMessageTqNetInUpdateFriend(Name(i).c_str(), i % 14, Group(i).c_str(), i % 46, 3));
}

void BM_BuildAndSort500(benchmark::State& state)
{
    if (!Ready()) return state.SkipWithError("no configuration component");
    testsupport::WindowDriver driver;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = NewWindow();
        if (!w) return state.SkipWithError("no window");
        state.ResumeTiming();
        Fill(*w, 500);
        state.PauseTiming();
        if (w->Tree().GetCount() != 520) state.SkipWithError("not every item made");
        w->DestroyWindow();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildAndSort500)->Unit(benchmark::kMillisecond);

void BM_MapAndSort500(benchmark::State& state)
{
    for (auto _ : state) {
        std::map<std::string, std::vector<std::string>> groups;
        for (int i = 0; i < 500; ++i) {
            auto& names = groups[Group(i)];
            names.push_back(Name(i));
            std::sort(names.begin(), names.end()); // sorted after each arrival, as the window does
        }
        if (groups.size() != 20) state.SkipWithError("groups lost");
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK(BM_MapAndSort500)->Unit(benchmark::kMillisecond);

void BM_BlinkTick(benchmark::State& state)
{
    if (!Ready()) return state.SkipWithError("no configuration component");
    testsupport::WindowDriver driver;
    auto w = NewWindow();
    if (!w) return state.SkipWithError("no window");
    Fill(*w, 500);
    for (int i = 0; i < 50; ++i) w->OnObserverUpdate(31, new CMessageTqNetInPager(Name(i).c_str(), "hi", "0"));
    bool phase = w->BlinkPhase();
    for (auto _ : state) {
        SendMessageA(w->GetSafeHwnd(), WM_TIMER, cordeline::kTimerBlink, 0);
        if (w->BlinkPhase() == phase) state.SkipWithError("no tick");
        phase = w->BlinkPhase();
    }
    w->DestroyWindow();
}
BENCHMARK(BM_BlinkTick)->Unit(benchmark::kMicrosecond);

} // namespace friendswindowbench
