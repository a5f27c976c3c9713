// The friends window's costs, run by hand from the release build:
//   BM_BuildAndSort500  500 friends in 20 groups arriving as updates into a
//                       new window, built and sorted (goal: under 300 ms), against
//   BM_MapAndSort500    the same names put into a std::map of groups and sorted;
//   BM_BlinkTick        one blink tick with 500 friends and 50 pages pending
//                       (goal: under 1 ms);
//   BM_PageToNoticeAndTip  a page handed to the network facade reaching the
//                       friends window (which observes the facade) as a
//                       notice and the tray's tip naming its sender (goal:
//                       within 2x the next one), against
//   BM_FacadeDelivery   the same page handed to the facade reaching a bare
//                       observer window in the same thread.
// Each checks that its work was done (the items made, the phase turned).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "FriendsPlugin/tests/ConfigReady.h"
#include "Ossary/Messages.h"
#include "Ossary/OssaryModule.h"
#include "client/CTqNet.h"
#include "com/Com.h"
#include "core/PathMapper.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

namespace friendswindowbench {

bool Ready() { return friendsharness::ConfigReady(CORDELINE_CENRICK, "friends-window-bench", true); }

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

// Pumps this thread's messages until done() or two seconds have passed.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    MSG m;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        else WaitMessageTimeout(1);
    }
    return true;
}

void BM_PageToNoticeAndTip(benchmark::State& state)
{
    if (!Ready()) return state.SkipWithError("no configuration component");
    // alice keeps her tray icon (with its tip) beside the taskbar's.
    ICoAppInfo* app = nullptr;
    ICoExtendedConfig* config = nullptr;
    if (!cordeline::MakeComponent(CLSID_CoAppInfo, IID_ICoAppInfo, &app) ||
        !cordeline::MakeComponent(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, &config))
        return state.SkipWithError("no configuration component");
    cordeline::ProfileBstr user("alice");
    app->SetCurrentUser(user.b);
    BSTR b = nullptr;
    const HRESULT hr = app->GetCurrentUserConfigFile(&b);
    cordeline::WriteConfigLong(config, cordeline::TakeBstr(hr, b), "Profile", "DisplayWhere", 2);
    config->Release();
    app->Release();
    auto w = std::make_unique<cordeline::CDialogFriends>();
    w->SetSender([](const CMessage&) {});
    w->SetSoundPlayer([](const char*) {});
    w->SetLobbyFinder([] { return HWND(nullptr); });
    w->SetEventOpener([](CMessage* m) { delete m; });
    if (!w->Create(cordeline::IDD_FRIENDS)) return state.SkipWithError("no window");
    Fill(*w, 50);
    const CString idle = w->TrayTip();
    for (auto _ : state) {
        CMessageTqNetInPager page(Name(7).c_str(), "ping", "1020221193005");
        TqNetInstance()->AddMessage(page);
        if (!PumpUntil([&] { return w->Notices().Count() == 1 && w->TrayTip() != idle; })) {
            state.SkipWithError("the page made no notice or tip");
            break;
        }
        state.PauseTiming();
        // alice opens it: her tip goes back to idle at the next blink ticks.
        w->OpenNextPendingEvent();
        for (int tick = 0; tick < 4 && w->TrayTip() != idle; ++tick)
            SendMessageA(w->GetSafeHwnd(), WM_TIMER, cordeline::kTimerBlink, 0);
        const bool back = w->TrayTip() == idle && w->Notices().IsEmpty();
        state.ResumeTiming();
        if (!back) {
            state.SkipWithError("the tip did not go back");
            break;
        }
    }
    w->DestroyWindow();
}
BENCHMARK(BM_PageToNoticeAndTip)->Unit(benchmark::kMicrosecond);

int g_delivered = 0;
LRESULT BareObserver(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == OssaryWindowMessage()) {
        delete reinterpret_cast<CMessage*>(lParam);
        ++g_delivered;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void BM_FacadeDelivery(benchmark::State& state)
{
    if (!Ready()) return state.SkipWithError("no configuration component");
    HWND window = CreateHeadlessWindow(&BareObserver);
    if (!window) return state.SkipWithError("no window");
    CObserverEx observer;
    observer.AttachToSubject(TqNetInstance(), window);
    for (auto _ : state) {
        const int before = g_delivered;
        CMessageTqNetInPager page(Name(7).c_str(), "ping", "1020221193005");
        TqNetInstance()->AddMessage(page);
        if (!PumpUntil([&] { return g_delivered > before; })) {
            state.SkipWithError("the page never arrived");
            break;
        }
    }
    observer.DetachFromSubject(TqNetInstance());
    DestroyWindow(window);
}
BENCHMARK(BM_FacadeDelivery)->Unit(benchmark::kMicrosecond);

} // namespace friendswindowbench
