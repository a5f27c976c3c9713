/*
 * Runs an object's virtual Run on a Win32 thread. Start hands ThreadProc the object itself and
 * stores the handle, on which Wait blocks and which the destructor closes; both skip a null
 * handle.
 */
#include "patcher/SimpleThread.h"

CSimpleThread::~CSimpleThread()
{
    if (m_hThread) CloseHandle(m_hThread);
}

bool CSimpleThread::Start()
{
    m_hThread = CreateThread(nullptr, m_nStackSize, &CSimpleThread::ThreadProc, this, 0, nullptr);
    return m_hThread != nullptr;
}

void CSimpleThread::Wait()
{
    if (m_hThread) WaitForSingleObject(m_hThread, INFINITE);
}

DWORD CSimpleThread::ThreadProc(void* self)
{
    auto* thread = static_cast<CSimpleThread*>(self);
    // Read before Run: an auto-deleting object may be gone afterwards.
    const bool autoDelete = thread->m_bAutoDelete;
    thread->Run();
    if (autoDelete) delete thread;
    return 0;
}
