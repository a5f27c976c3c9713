// CSimpleThread: a thread object that runs its Run once on a thread of its
// own. With the auto-delete flag set the object deletes itself when Run is
// over; the patcher's worker keeps it clear, being a member of its dialog.
#pragma once

#include "core/Types.h"
#include "sync/Sync.h"

class CSimpleThread {
public:
    CSimpleThread() = default;
    virtual ~CSimpleThread();
    CSimpleThread(const CSimpleThread&) = delete;
    CSimpleThread& operator=(const CSimpleThread&) = delete;

    virtual void Run() = 0;

    // Starts the thread; false when it could not be started.
    bool Start();
    // Waits until the thread has ended (at once when it never started).
    void Wait();

    HANDLE m_hThread = nullptr;
    SIZE_T m_nStackSize = 0;
    bool m_bAutoDelete = false;

private:
    static DWORD ThreadProc(void* self);
};
