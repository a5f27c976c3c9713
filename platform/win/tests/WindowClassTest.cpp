#include "win/EventPump.h"
#include "win/WindowClass.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<UINT> g_seen;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back(message);
    if (message == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProcA(window, message, wParam, lParam);
}

WNDCLASSEXA ClassNamed(const char* name)
{
    WNDCLASSEXA wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = name;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return wc;
}

void DrainQueue()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
}

TEST(WindowClassTest, RegistrationRefusesIncompleteAndDuplicateClasses)
{
    WNDCLASSEXA wc = ClassNamed("WcDuplicate");
    EXPECT_NE(RegisterClassExA(&wc), 0);
    WNDCLASSEXA again = ClassNamed("wcduplicate"); // names compare without case
    EXPECT_EQ(RegisterClassExA(&again), 0);
    WNDCLASSEXA noProc = ClassNamed("WcNoProc");
    noProc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassExA(&noProc), 0);
    WNDCLASSEXA noName = ClassNamed(nullptr);
    EXPECT_EQ(RegisterClassExA(&noName), 0);
    EXPECT_EQ(RegisterClassExA(nullptr), 0);
    EXPECT_TRUE(UnregisterClassA("WCDUPLICATE", nullptr));
    EXPECT_NE(RegisterClassExA(&again), 0);
    EXPECT_TRUE(UnregisterClassA("WcDuplicate", nullptr));
}

TEST(WindowClassTest, ClassWindowRunsItsProcedureAndCloseEndsInQuit)
{
    WNDCLASSEXA wc = ClassNamed("WcLife");
    ASSERT_NE(RegisterClassExA(&wc), 0);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    g_seen.clear();
    HWND h = CreateWindowExA(0, "WcLife", "Life", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(g_seen, std::vector<UINT>{WM_CREATE});
    EXPECT_TRUE(SetForegroundWindow(h));
    EXPECT_EQ(GetForegroundWindow(), h);

    PostMessageA(h, WM_CLOSE, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&m);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CREATE, WM_CLOSE, WM_DESTROY}));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    win::PumpWindowEvents(); // drops the SDL window behind it, if any
    EXPECT_TRUE(UnregisterClassA("WcLife", nullptr));
}

TEST(WindowClassTest, QuitSignalsBecomeOneQuitMessage)
{
    DrainQueue();
    win::InstallQuitSignalHandlers();
    for (int sig : {SIGTERM, SIGINT}) {
        std::raise(sig);
        EXPECT_TRUE(win::QuitSignalPending());
        MSG m;
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "nothing before the pump";
        win::PumpWindowEvents();
        EXPECT_FALSE(win::QuitSignalPending());
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_QUIT);
        EXPECT_EQ(m.wParam, 0u);
        win::PumpWindowEvents();
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    }
}

// A program that ends by its own path (a log-off first) takes the signals
// itself: the pump leaves them alone, and each is taken once.
TEST(WindowClassTest, QuitSignalsLeftToTheProgramAreTakenOnce)
{
    DrainQueue();
    win::InstallQuitSignalHandlers();
    win::LeaveQuitSignalsToProgram(true);
    std::raise(SIGTERM);
    win::PumpWindowEvents();
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "no WM_QUIT from the pump";
    EXPECT_TRUE(win::TakeQuitSignal());
    EXPECT_FALSE(win::TakeQuitSignal());
    win::LeaveQuitSignalsToProgram(false);
}

TEST(WindowClassTest, ModuleFileNameIsTheExecutableInWindowsForm)
{
    char path[260];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(n, 3u);
    EXPECT_EQ(std::string(path, 3), "C:\\");
    EXPECT_EQ(std::strchr(path, '/'), nullptr);
    EXPECT_NE(std::string(path).find("platform_win_tests"), std::string::npos);
    char tiny[4];
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 3u);
    EXPECT_EQ(tiny[3], '\0');
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, 0), 0u);
}

} // namespace
