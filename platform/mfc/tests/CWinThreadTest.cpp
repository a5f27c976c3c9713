/*
 * Runs a worker thread from suspended start to exit code, and checks that a mutex counts its
 * owner's locks and keeps other threads out.
 */
#include "mfc/CWinThread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "mfc/CMutex.h"

namespace {
UINT SetFlag(void* p)
{
    static_cast<std::atomic<int>*>(p)->store(7);
    return 3;
}
} // namespace

TEST(CWinThread, WorkerRunsAndKeepsItsObjectWhenAsked)
{
    std::atomic<int> flag{0};
    CWinThread* t = AfxBeginThread(&SetFlag, &flag, THREAD_PRIORITY_LOWEST, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    // Must be set while the thread is still suspended: a finished auto-delete thread frees its
    // object, and the handle is needed below.
    t->m_bAutoDelete = FALSE;
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_LOWEST);
    t->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(flag.load(), 7);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(code, 3u);
    delete t;
}

TEST(CMutex, RecursiveAndTimedAcrossThreads)
{
    CMutex m;
    ASSERT_TRUE(m.Lock());
    ASSERT_TRUE(m.Lock(0)); // the owner may take it again
    std::atomic<int> result{-1};
    // The main thread still holds both locks, so the 20 ms wait runs out and stores 0.
    std::thread other([&] { result = m.Lock(20) ? 1 : 0; });
    other.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(m.Unlock());
    EXPECT_TRUE(m.Unlock());
    EXPECT_FALSE(m.Unlock()); // not held any more
    std::thread again([&] {
        CSingleLock lock(&m, TRUE);
        result = lock.IsLocked() ? 1 : 0;
    });
    again.join();
    EXPECT_EQ(result.load(), 1);
}
