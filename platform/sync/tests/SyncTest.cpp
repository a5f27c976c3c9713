#include "sync/Sync.h"
#include "sync/ThreadPriority.h"
#include "sync/OwnThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(Sync, EventsAutoAndManualReset)
{
    HANDLE autoEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 10), WAIT_TIMEOUT); // cleared by the wait
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    std::thread setter([&] { SetEvent(manual); });
    EXPECT_EQ(WaitForSingleObject(manual, 5000), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0); // stays set
    HANDLE both[2] = {autoEvent, manual};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);
    SetEvent(autoEvent);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(autoEvent));
    EXPECT_FALSE(CloseHandle(autoEvent));
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_FAILED);
    CloseHandle(manual);
}

TEST(Sync, NamedObjectsAreSharedAndThreadsSignalWhenDone)
{
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "corvane-test-event");
    HANDLE b = CreateEventA(nullptr, TRUE, FALSE, "corvane-test-event");
    SetEvent(b);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "corvane-test-event"), nullptr); // another kind of object
    CloseHandle(a);
    CloseHandle(b);

    DWORD id = 0, input = 41;
    HANDLE t = CreateThread(nullptr, 0, [](void* p) -> DWORD { return *static_cast<DWORD*>(p) + 1; }, &input, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(t);
}

TEST(Sync, ThreadPrioritiesMapToMildNiceValues)
{
    const struct {
        int priority, processNice, nice;
    } cases[] = {
        {THREAD_PRIORITY_TIME_CRITICAL, 0, 0}, {THREAD_PRIORITY_HIGHEST, 0, 0}, {THREAD_PRIORITY_ABOVE_NORMAL, 0, 0},
        {THREAD_PRIORITY_NORMAL, 0, 0},        {THREAD_PRIORITY_BELOW_NORMAL, 0, 1}, {THREAD_PRIORITY_LOWEST, 0, 2},
        {THREAD_PRIORITY_IDLE, 0, 19},         {-7, 0, 2},                          {-16, 0, 19},
        // A niced process: relative to it, never past 19, never below it.
        {THREAD_PRIORITY_NORMAL, 5, 5},        {THREAD_PRIORITY_LOWEST, 5, 7},      {THREAD_PRIORITY_LOWEST, 18, 19},
        {THREAD_PRIORITY_IDLE, 19, 19},        {THREAD_PRIORITY_HIGHEST, -5, -5},   {THREAD_PRIORITY_LOWEST, -5, -3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NiceOfThreadPriority(c.priority, c.processNice), c.nice) << c.priority << " in " << c.processNice;
}

// The nice a thread runs at: set before it starts, on itself, and again later.
TEST(Sync, AThreadRunsAtTheNiceOfItsPriority)
{
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    struct Seen {
        std::atomic<int> atStart{-100}, afterOwn{-100};
        HANDLE go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    } seen;
    auto own = [](void* p) -> DWORD {
        auto* s = static_cast<Seen*>(p);
        s->atStart = getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId()));
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
        s->afterOwn = getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId()));
        WaitForSingleObject(s->go, 5000);
        return 0;
    };
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, own, &seen, CREATE_SUSPENDED, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_LOWEST));
    ResumeThread(t);
    for (int i = 0; i < 500 && seen.afterOwn == -100; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(seen.atStart, NiceOfThreadPriority(THREAD_PRIORITY_LOWEST, base));
    EXPECT_EQ(seen.afterOwn, NiceOfThreadPriority(THREAD_PRIORITY_BELOW_NORMAL, base));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_BELOW_NORMAL);
    // Below normal asks for a short slice where the kernel takes the request.
    struct {
        uint32_t size, policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
        uint32_t utilMin, utilMax;
    } attr{};
    if (syscall(SYS_sched_getattr, static_cast<pid_t>(id), &attr, sizeof attr, 0u) == 0 && attr.runtime != 0) {
        EXPECT_EQ(attr.runtime, kLowPrioritySliceNs);
    }
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_IDLE));
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(id)), 19);
    // Back to normal: allowed with the rights to raise a thread (as root), else it stays lower.
    SetThreadPriority(t, THREAD_PRIORITY_NORMAL);
    const int back = getpriority(PRIO_PROCESS, static_cast<id_t>(id));
    EXPECT_TRUE(back == base || (geteuid() != 0 && back == 19)) << back;
    SetEvent(seen.go);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    CloseHandle(t);
    CloseHandle(seen.go);
}

TEST(Sync, MutexOwnershipIsPerThreadAndRecursive)
{
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    std::atomic<DWORD> other{0};
    std::thread t([&] {
        other = WaitForSingleObject(m, 10);
        EXPECT_FALSE(ReleaseMutex(m));
    });
    t.join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread t2([&] {
        other = WaitForSingleObject(m, 5000);
        ReleaseMutex(m);
    });
    t2.join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
    CloseHandle(m);
}

// A thread that takes a mutex again and again hands it to a thread waiting
// with a time-out at its next release: first come, first served.
TEST(Sync, AReleasedMutexGoesToTheThreadWaitingLongest)
{
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread hog([&] {
        while (!stop.load()) {
            WaitForSingleObject(m, INFINITE);
            rounds.fetch_add(1);
            ReleaseMutex(m);
        }
    });
    while (rounds.load() < 100) std::this_thread::yield();
    int taken = 0;
    for (int i = 0; i < 20; ++i) {
        if (WaitForSingleObject(m, 200) == WAIT_OBJECT_0) {
            ++taken;
            ReleaseMutex(m);
        }
    }
    stop.store(true);
    hog.join();
    EXPECT_EQ(taken, 20);
    CloseHandle(m);
}

namespace {
// Waits for a forked child, at most five seconds; false when it had to be killed.
bool ChildEnded(pid_t child, int& status)
{
    for (int i = 0; i < 5000; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}
} // namespace

// A forked child's copy of its parent's running thread is set aside, not
// joined: the child goes on at once, and the parent still joins its own.
TEST(OwnThread, AForkedChildDoesNotWaitForItsParentsThread)
{
    std::atomic<bool> stop{false};
    OwnThread worker;
    worker.Start([&] {
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        worker.Join();
        _exit(worker.Joinable() ? 3 : 0);
    }
    int status = -1;
    EXPECT_TRUE(ChildEnded(child, status)) << "the child waited for a thread it does not have";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    stop = true;
    worker.Join();
    EXPECT_FALSE(worker.Joinable());
}


// A condition variable a thread of the parent waits on still counts that
// waiter in a forked child: destroying it there must not wait for it.
TEST(ProcessOwned, AForkedChildLeavesItsParentsConditionVariable)
{
    std::mutex mutex;
    bool stop = false;
    auto* wake = new ProcessOwned<std::condition_variable>;
    std::atomic<bool> waiting{false};
    std::thread waiter([&] {
        std::unique_lock lock(mutex);
        waiting = true;
        (*wake)->wait(lock, [&] { return stop; });
    });
    while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the waiter sleeps in the wait
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        delete wake;
        _exit(0);
    }
    int status = -1;
    EXPECT_TRUE(ChildEnded(child, status)) << "the child waited for its parent's waiter";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    (*wake)->notify_all();
    waiter.join();
    delete wake;
}
