#include "shell/TitleBeacon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "InChild.h"
#include "testsupport/TempFolder.h"
#include "win/Win.h"
#include "win/WindowTree.h"

namespace titlebeacontest {
using shelltest::InChild;

constexpr UINT kWake = WM_APP + 7;
std::vector<UINT> g_heard;

LRESULT Proc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == kWake) g_heard.push_back(message);
    return DefWindowProcA(window, message, w, l);
}

// Dispatches this thread's queue until `done` or two seconds passed.
template <class F>
bool PumpUntil(F done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < end) {
        win::DispatchWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

bool Minimized(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & static_cast<LONG>(WS_MINIMIZE)) != 0; }

class TitleBeaconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "TitleBeaconTestWindow";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "TitleBeaconTestWindow", "Far Game", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
        g_heard.clear();
    }
    void TearDown() override
    {
        DestroyWindow(window);
    }
    shelltest::RuntimeFolder runtime;
    HWND window = nullptr;
};

TEST_F(TitleBeaconTest, AnotherProcessWakesMinimisesAndRestoresTheWindowByItsTitle)
{
    ASSERT_NE(window, nullptr);
    shell::TitleBeacon beacon(window, "Far Game", kWake);
    std::string error;
    EXPECT_FALSE(shell::TitleBeacon::Send("Far Game", "wake", &error)) << "not offered yet";
    ASSERT_TRUE(beacon.Offer(&error)) << error;
    EXPECT_EQ(InChild([] { return shell::TitleBeacon::Send("Far Game", "wake") ? 0 : 1; }), 0);
    EXPECT_TRUE(PumpUntil([] { return g_heard.size() == 1; }));
    EXPECT_EQ(InChild([] { return shell::TitleBeacon::Send("Far Game", "show 6") ? 0 : 1; }), 0);
    EXPECT_TRUE(PumpUntil([&] { return Minimized(window); }));
    EXPECT_EQ(InChild([] { return shell::TitleBeacon::Send("Far Game", "show 9") ? 0 : 1; }), 0);
    EXPECT_TRUE(PumpUntil([&] { return !Minimized(window); }));
    EXPECT_EQ(g_heard.size(), 1u);
    EXPECT_FALSE(shell::TitleBeacon::Send("Near Game", "wake")) << "no one offers that title";
}

// Requests other than the listed ones do nothing; a title is offered once
// among the user's processes.
TEST_F(TitleBeaconTest, UnknownRequestsAreDroppedAndATitleIsOfferedOnce)
{
    shell::TitleBeacon beacon(window, "Far Game", kWake);
    ASSERT_TRUE(beacon.Offer());
    EXPECT_EQ(InChild([this] {
                  shell::TitleBeacon again(window, "Far Game", kWake);
                  return again.Offer() ? 1 : 0;
              }),
              0);
    for (const char* request : {"wake up", "show", "show 6x", "show 3", "show -1", "post 16", "WAKE"})
        EXPECT_TRUE(shell::TitleBeacon::Send("Far Game", request)) << request;
    EXPECT_TRUE(shell::TitleBeacon::Send("Far Game", "show 2")); // the last word, to know all were read
    EXPECT_TRUE(PumpUntil([&] { return Minimized(window); }));
    EXPECT_TRUE(g_heard.empty());
    EXPECT_NE(shell::TitleBeacon::InstanceName("Far Game"), shell::TitleBeacon::InstanceName("Far Game "));
    EXPECT_EQ(shell::TitleBeacon::InstanceName("../../etc").find('/'), std::string::npos);
}

// ShowWindowAsync from another thread takes effect on the window's own.
TEST_F(TitleBeaconTest, ShowWindowAsyncActsWhenTheWindowsThreadDispatches)
{
    std::thread([&] { EXPECT_TRUE(ShowWindowAsync(window, SW_MINIMIZE)); }).join();
    EXPECT_FALSE(Minimized(window)) << "nothing before the queue is read";
    win::DispatchWaiting();
    EXPECT_TRUE(Minimized(window));
    EXPECT_FALSE(ShowWindowAsync(nullptr, SW_RESTORE));
}

} // namespace titlebeacontest
