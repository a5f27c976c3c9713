// The listener loop with sockets to wait on: bytes on any of them or a wake
// end the wait at once (a period far longer than the test), a stop ends the
// loop at once, and a socket that stays readable without being read does not
// spin the loop.
#include "client/TqNetListener.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sync/Sync.h"

namespace tqlistenertest {

std::atomic<int> g_socket{-1};
std::atomic<int> g_second{-1}; // a second server's connection, as a session's arenas
std::atomic<int> g_pumps{0};
bool g_drain = true;

int Socket(int* out, int max)
{
    int n = 0;
    for (int fd : {g_socket.load(), g_second.load()})
        if (n < max && fd >= 0) out[n++] = fd;
    return n;
}

void Pump()
{
    ++g_pumps;
    char buffer[64];
    for (int fd : {g_socket.load(), g_second.load()})
        if (g_drain && fd >= 0) (void)!recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
}

class TqListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
        g_socket = pair_[0];
        g_second = -1;
        g_pumps = 0;
        g_drain = true;
        param_.hStart = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        param_.hStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        param_.hDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        Stop();
        for (HANDLE h : {param_.hStart, param_.hStop, param_.hDone}) CloseHandle(h);
        close(pair_[0]);
        close(pair_[1]);
    }
    void Start(DWORD periodMs)
    {
        thread_ = std::thread([this, periodMs] { RunTqListener(&param_, periodMs, events_, &Pump, nullptr, &Socket); });
        ASSERT_EQ(WaitForSingleObject(param_.hStart, 5000), WAIT_OBJECT_0);
    }
    // Milliseconds until the pump count passes `count`, or -1 after `limitMs`.
    static long long WaitForPumps(int count, int limitMs)
    {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            if (g_pumps.load() > count) return ms;
            if (ms > limitMs) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Stop()
    {
        if (!thread_.joinable()) return;
        SetEvent(param_.hStop);
        WakeTqListeners();
        thread_.join();
    }

    int pair_[2] = {-1, -1};
    _ListenerThreadParam param_;
    CTqListenerEvents events_;
    std::thread thread_;
};

TEST_F(TqListenerTest, BytesOnTheSocketAndWakesEndTheWaitAtOnce)
{
    Start(60000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_pumps.load(), 0) << "nothing came";
    ASSERT_EQ(write(pair_[1], "x", 1), 1);
    const long long bytes = WaitForPumps(0, 5000);
    EXPECT_GE(bytes, 0) << "the bytes woke the listener";
    EXPECT_LT(bytes, 1000);
    const int before = g_pumps.load();
    WakeTqListeners();
    const long long woken = WaitForPumps(before, 5000);
    EXPECT_GE(woken, 0);
    EXPECT_LT(woken, 1000);
    const auto start = std::chrono::steady_clock::now();
    Stop();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              1000)
        << "the stop ends the wait";
    EXPECT_EQ(WaitForSingleObject(param_.hDone, 0), WAIT_OBJECT_0);
}

TEST_F(TqListenerTest, ASocketLeftReadableDoesNotSpinTheLoop)
{
    g_drain = false; // the pump never reads: the socket stays readable
    ASSERT_EQ(write(pair_[1], "x", 1), 1);
    Start(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int pumps = g_pumps.load();
    // Three wakes by the socket, then a period without it, about five times.
    EXPECT_GE(pumps, 4);
    EXPECT_LE(pumps, 40);
}

TEST_F(TqListenerTest, BytesOnAnyOfItsSocketsEndTheWait)
{
    int other[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
    g_second = other[0];
    Start(60000);
    ASSERT_EQ(write(other[1], "x", 1), 1);
    const long long ms = WaitForPumps(0, 5000);
    EXPECT_GE(ms, 0) << "the second socket's bytes woke the listener";
    EXPECT_LT(ms, 1000);
    Stop();
    g_second = -1;
    close(other[0]);
    close(other[1]);
}

TEST_F(TqListenerTest, WithoutASocketThePeriodPaces)
{
    g_socket = -1; // not connected yet: the period and wakes only
    Start(60000);
    ASSERT_EQ(write(pair_[1], "x", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_pumps.load(), 0);
    WakeTqListeners();
    EXPECT_GE(WaitForPumps(0, 5000), 0);
}

} // namespace tqlistenertest
