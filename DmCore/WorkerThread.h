// CWorkerThread: the client's small thread wrapper. Start runs Run on a new
// thread at the lowest normal priority; with auto-delete the object deletes
// itself when Run returns, so its creator must not touch it after Start.
// The destructor closes the thread handle.
#pragma once

#include "core/Types.h"
#include "sync/Sync.h"

class CWorkerThread {
public:
    CWorkerThread() = default;
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    virtual DWORD Run() = 0;
    // The thread handle, null when the thread could not be made.
    HANDLE Start(bool autoDelete = true, bool suspended = false);

    HANDLE m_hThread = nullptr;
    UINT m_nStackSize = 0;
    bool m_bAutoDelete = true;
    DWORD m_dwThreadId = 0;
    DWORD m_dwResult = 0;

private:
    static DWORD ThreadProc(void* self);
};
