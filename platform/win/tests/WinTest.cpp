#include "win/Win.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include "sync/Sync.h"
#include "win/EventPump.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

namespace {
std::atomic<int> g_seen{0};
LRESULT Proc(HWND, UINT message, WPARAM wp, LPARAM lp)
{
    if (message == WM_USER + 1) {
        g_seen = static_cast<int>(wp + lp);
        return 99;
    }
    return 0;
}
} // namespace

TEST(Win, RegisteredMessagesAreOneNumberPerName)
{
    UINT a = RegisterWindowMessageA("{EC7ED183-4EEB-4d8e-B6BC-A49E7B2081E3}");
    UINT b = RegisterWindowMessageA("{ec7ed183-4eeb-4D8E-b6bc-a49e7b2081e3}");
    UINT c = RegisterWindowMessageA("Another");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

TEST(Win, PostedMessagesReachTheWindowsThreadInOrder)
{
    HWND window = nullptr;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<WPARAM> got;
    std::thread owner([&] {
        window = CreateHeadlessWindow(&Proc);
        SetEvent(ready);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_USER) got.push_back(msg.wParam);
            DispatchMessageA(&msg);
        }
        DestroyWindow(window);
    });
    ASSERT_EQ(WaitForSingleObject(ready, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(IsWindow(window));
    for (WPARAM i = 1; i <= 3; ++i) EXPECT_TRUE(PostMessageA(window, WM_USER, i, 0));
    // A call sent from another thread runs on the window's thread and returns its result.
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 40, 2), 99);
    EXPECT_EQ(g_seen.load(), 42);
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    EXPECT_TRUE(PostThreadMessageA(thread, WM_QUIT, 0, 0));
    owner.join();
    EXPECT_EQ(got, (std::vector<WPARAM>{1, 2, 3}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 1, 1), 0);
    CloseHandle(ready);
}

TEST(Win, PeekFiltersAndWindowText)
{
    HWND w = CreateHeadlessWindow(nullptr, "start");
    PostMessageA(w, WM_USER + 5, 1, 0);
    PostMessageA(w, WM_USER + 9, 2, 0);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 9, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_TRUE(PeekMessageA(&msg, w, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageA(&msg, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(WaitMessageTimeout(10));
    char buf[4];
    EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "sta");
    EXPECT_TRUE(SetWindowTextA(w, "x"));
    EXPECT_EQ(GetWindowTextLengthA(w), 1);
    EXPECT_TRUE(DestroyWindow(w));
}


namespace {
std::vector<LPARAM> g_dropped;
void Dropped(const MSG& m) { g_dropped.push_back(m.lParam); }
} // namespace

// A message still posted to a window when it goes reaches its drop handler
// once (so a parameter that owns memory is freed); other numbers, and other
// windows' messages, are left alone.
TEST(Win, MessagesPostedToADestroyedWindowReachTheirDropHandler)
{
    const UINT owning = RegisterWindowMessageA("CorvaneOwningMessage");
    win::SetPostedDropHandler(owning, &Dropped);
    g_dropped.clear();
    HWND doomed = CreateHeadlessWindow(&Proc);
    HWND other = CreateHeadlessWindow(&Proc);
    ASSERT_TRUE(PostMessageA(doomed, owning, 0, 11));
    ASSERT_TRUE(PostMessageA(doomed, WM_USER, 0, 12));
    ASSERT_TRUE(PostMessageA(other, owning, 0, 13));
    DestroyWindow(doomed);
    EXPECT_EQ(g_dropped, (std::vector<LPARAM>{11}));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, other, owning, owning, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 13);
    DestroyWindow(other);
    EXPECT_EQ(g_dropped.size(), 1u);
    win::SetPostedDropHandler(owning, nullptr);
    HWND again = CreateHeadlessWindow(&Proc);
    ASSERT_TRUE(PostMessageA(again, owning, 0, 14));
    DestroyWindow(again);
    EXPECT_EQ(g_dropped.size(), 1u) << "a removed handler is not called";
}

// The key state follows the key messages as they are dispatched: bit 15
// while down, bit 0 toggled at each press.
TEST(Win, KeyStateFollowsTheDispatchedKeyMessages)
{
    HWND w = CreateHeadlessWindow(nullptr, "keys");
    SetFocus(w);
    const auto pump = [] {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    };
    const SHORT before = GetKeyState(0x11);
    EXPECT_GE(before, 0);
    win::InjectKey(0x11, true);
    EXPECT_GE(GetKeyState(0x11), 0) << "a queued press counts once dispatched";
    pump();
    EXPECT_LT(GetKeyState(0x11), 0);
    EXPECT_NE(GetKeyState(0x11) & 1, before & 1);
    win::InjectKey(0x11, true, 0x40000000); // a repeat: no new toggle
    pump();
    EXPECT_NE(GetKeyState(0x11) & 1, before & 1);
    win::InjectKey(0x11, false, static_cast<LPARAM>(0xC0000001u));
    pump();
    EXPECT_GE(GetKeyState(0x11), 0);
    win::SetKeyDown(0x10, true);
    EXPECT_LT(GetKeyState(0x10), 0);
    win::SetKeyDown(0x10, false);
    EXPECT_GE(GetKeyState(0x10), 0);
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(0x100), 0);
    DestroyWindow(w);
}

// The keys whose character no text input gives: TranslateMessage posts it
// after the key-down, as Windows does; every other key gives none here.
TEST(Win, TranslateMessageGivesTheControlKeysTheirCharacters)
{
    HWND window = CreateHeadlessWindow(&Proc);
    struct Case {
        UINT vk;
        bool ctrl, alt;
        int ch; // -1: no character
    } cases[] = {{0x08, false, false, 8},   {0x08, true, false, 0x7F}, {0x09, false, false, 9},
                 {0x09, true, false, -1},   {0x0D, false, false, 13},  {0x0D, true, false, 10},
                 {0x1B, false, false, 27},  {'A', true, false, 1},     {'V', true, false, 22},
                 {'Z', true, false, 26},    {'A', false, false, -1},   {'A', true, true, -1},
                 {0x25, false, false, -1},  {0x2E, false, false, -1},  {0x11, true, false, -1}};
    for (const Case& c : cases) {
        win::SetKeyDown(0x11, c.ctrl);
        win::SetKeyDown(0x12, c.alt);
        MSG key{};
        key.hwnd = window;
        key.message = WM_KEYDOWN;
        key.wParam = c.vk;
        EXPECT_EQ(TranslateMessage(&key) != FALSE, c.ch >= 0) << c.vk << " ctrl " << c.ctrl;
        MSG m;
        const bool posted = PeekMessageA(&m, window, WM_CHAR, WM_CHAR, PM_REMOVE) != FALSE;
        EXPECT_EQ(posted, c.ch >= 0) << c.vk;
        if (posted) {
            EXPECT_EQ(m.wParam, static_cast<WPARAM>(c.ch)) << c.vk;
        }
        // A key-up gives nothing.
        key.message = WM_KEYUP;
        EXPECT_FALSE(TranslateMessage(&key));
    }
    win::SetKeyDown(0x11, false);
    win::SetKeyDown(0x12, false);
    DestroyWindow(window);
}

// The character TranslateMessage makes is the next message the thread
// takes, before the messages queued already (keys typed ahead among them);
// characters made one after another keep their order, and every look at the
// queue (a filtered one, one that leaves it queued) agrees with the take.
TEST(Win, TheCharacterTranslateMessageMakesIsTakenBeforeWhatWasQueued)
{
    HWND window = CreateHeadlessWindow(&Proc);
    HWND other = CreateHeadlessWindow(&Proc);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    win::SetKeyDown(0x11, false);
    win::SetKeyDown(0x12, false);
    PostMessageA(window, WM_KEYDOWN, 'C', 0);
    PostMessageA(window, WM_CHAR, 'c', 1);
    PostMessageA(other, WM_USER + 3, 0, 0);
    MSG key{};
    key.hwnd = window;
    key.message = WM_KEYDOWN;
    key.wParam = 0x08;
    ASSERT_TRUE(TranslateMessage(&key));
    key.wParam = 0x0D;
    ASSERT_TRUE(TranslateMessage(&key));
    ASSERT_TRUE(PeekMessageA(&m, other, 0, 0, PM_NOREMOVE)) << "a look at another window passes the characters by";
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('C'));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(m.wParam, 8u) << "a look that leaves it queued sees the character first";
    using Taken = std::tuple<HWND, UINT, WPARAM>;
    std::vector<Taken> taken;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) taken.push_back({m.hwnd, m.message, m.wParam});
    EXPECT_EQ(taken, (std::vector<Taken>{{window, WM_CHAR, 8},
                                         {window, WM_CHAR, 13},
                                         {window, WM_KEYDOWN, 'C'},
                                         {window, WM_CHAR, 'c'},
                                         {other, WM_USER + 3, 0}}));
    DestroyWindow(other);
    DestroyWindow(window);
}

namespace {
struct PipeSource {
    int fds[2] = {-1, -1};
    std::atomic<int> runs{0};
    HWND window = nullptr;
};

// Takes one byte from the pipe when there is one and posts it as a message,
// as the display's pump turns the server's events into messages.
void TakeFromPipe(void* user, int* descriptor, DWORD*)
{
    auto* p = static_cast<PipeSource*>(user);
    ++p->runs;
    pollfd fd{p->fds[0], POLLIN, 0};
    char c = 0;
    if (poll(&fd, 1, 0) > 0 && read(p->fds[0], &c, 1) == 1) PostMessageA(p->window, WM_APP, c, 0);
    *descriptor = p->fds[0];
}
} // namespace

// A thread with a wait source sleeps in GetMessage until its descriptor is
// readable, then hands out what the source posted; while nothing comes, the
// source runs a bounded number of times (no polling), and a timer of the
// thread still fires at its period.
TEST(Win, AWaitSourceSleepsUntilItsDescriptorIsReadable)
{
    PipeSource p;
    ASSERT_EQ(pipe(p.fds), 0);
    std::atomic<bool> waiting{false};
    std::atomic<int> timers{0};
    MSG got{};
    std::thread t([&] {
        p.window = CreateHeadlessWindow(nullptr);
        win::SetWaitSource(&TakeFromPipe, &p);
        SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {});
        waiting = true;
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0) {
            if (m.message == WM_TIMER) {
                ++timers;
                DispatchMessageA(&m);
                continue;
            }
            got = m;
            break;
        }
        win::SetWaitSource(nullptr, nullptr);
        DestroyWindow(p.window);
    });
    while (!waiting) std::this_thread::yield();
    // 500 ms idle: the 100 ms timer fires about five times; the source runs
    // once before each sleep, not every few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int idleRuns = p.runs.load();
    EXPECT_GE(timers.load(), 2);
    EXPECT_LE(idleRuns, 2 * timers.load() + 4);
    ASSERT_EQ(write(p.fds[1], "x", 1), 1);
    t.join();
    EXPECT_EQ(got.message, WM_APP);
    EXPECT_EQ(got.wParam, static_cast<WPARAM>('x'));
    close(p.fds[0]);
    close(p.fds[1]);
}

namespace {
// A source with work only once a window procedure of its thread gave it some,
// as a window shown or painted there gives the display's pump work: it then
// posts WM_APP. Its first run starts `sender`, which sends to the thread's
// window while the source still runs.
struct SentWorkSource {
    HWND window = nullptr;
    std::atomic<bool> work{false};
    std::atomic<bool> sending{false};
    std::atomic<int> runs{0};
    pid_t senderTid = 0;
    std::thread sender;
};

// Whether the thread is asleep (state S in its /proc stat): after `sending`
// the sender sleeps only in SendMessage's wait for its answer.
bool ThreadAsleep(pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* end = read ? std::strrchr(line, ')') : nullptr;
    return end && end[1] == ' ' && end[2] == 'S';
}

void TakeSentWork(void* user, int* descriptor, DWORD*)
{
    auto* p = static_cast<SentWorkSource*>(user);
    *descriptor = -1;
    if (p->runs++ == 0) {
        std::atomic<pid_t> tid{0};
        p->sender = std::thread([p, &tid] {
            tid = gettid();
            p->sending = true;
            SendMessageA(p->window, WM_USER + 1, 0, 0);
        });
        while (!p->sending || tid == 0) std::this_thread::yield();
        p->senderTid = tid;
        // The call is queued once the sender sleeps for its answer; bounded,
        // so that a sender still on its way ends the test's race, not the test.
        for (int i = 0; i < 5000 && !ThreadAsleep(p->senderTid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    if (p->work.exchange(false)) PostMessageA(p->window, WM_APP, 0, 0);
}
} // namespace

// A call sent to a thread while its wait source runs, whose window procedure
// gives the source work (no message, no other thread's wake), does not leave
// the thread asleep: the source runs again before the thread sleeps.
TEST(Win, ACallSentWhileTheWaitSourceRunsIsSeenByTheSourceBeforeTheSleep)
{
    SentWorkSource p;
    std::atomic<bool> got{false};
    std::atomic<DWORD> thread{0};
    std::thread t([&] {
        thread = GetCurrentThreadId();
        p.window = CreateHeadlessWindow([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_USER + 1) {
                auto* source = reinterpret_cast<SentWorkSource*>(GetWindowLongPtrA(h, GWLP_USERDATA));
                source->work = true;
                return 1;
            }
            return DefWindowProcA(h, m, w, l);
        });
        SetWindowLongPtrA(p.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&p));
        win::SetWaitSource(&TakeSentWork, &p);
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0) {
            if (m.message == WM_APP) {
                got = true;
                break;
            }
        }
        win::SetWaitSource(nullptr, nullptr);
        DestroyWindow(p.window);
    });
    // A bound, not a wait: the thread answers within milliseconds; were it
    // asleep, a quit ends it so that the test can end.
    for (int i = 0; i < 1000 && !got; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool woke = got.load();
    if (!woke) PostThreadMessageA(thread, WM_QUIT, 0, 0);
    t.join();
    if (p.sender.joinable()) p.sender.join();
    EXPECT_TRUE(woke) << "the thread slept with its source's work waiting (source runs: " << p.runs.load() << ")";
}

namespace {
std::atomic<int> g_signalProcRuns{0};
std::atomic<bool> g_signalGuardFired{false};
}

// A quit signal wakes the main thread asleep in GetMessage with nothing due,
// and the program's procedure for it runs there.
TEST(Win, AQuitSignalWakesTheMainThreadsWaitForItsProcedure)
{
    if (gettid() != getpid()) GTEST_SKIP() << "needs the process's main thread";
    g_signalProcRuns = 0;
    g_signalGuardFired = false;
    win::InstallQuitSignalHandlers();
    win::LeaveQuitSignalsToProgram(true);
    win::SetQuitSignalProc([](HWND, UINT, UINT_PTR, DWORD) {
        if (win::TakeQuitSignal()) ++g_signalProcRuns;
        PostQuitMessage(7);
    });
    // A guard only: were the thread not woken, a message from this one
    // would end its wait 10 s later, before the procedure's turn.
    const DWORD mainThread = GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::thread guard([&] {
        for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) PostThreadMessageA(mainThread, WM_APP, 0, 0);
    });
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(getpid(), SIGTERM);
    });
    // The signal is handled on the other thread (the main thread's sleep is
    // not cut short by the handler): only the wake reaches the main thread.
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &old);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (m.message == WM_APP) g_signalGuardFired = true;
        DispatchMessageA(&m);
    }
    done = true;
    guard.join();
    signaller.join();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    win::SetQuitSignalProc(nullptr);
    win::LeaveQuitSignalsToProgram(false);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    EXPECT_FALSE(g_signalGuardFired.load()) << "the signal did not wake the sleeping thread";
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(g_signalProcRuns.load(), 1);
}
