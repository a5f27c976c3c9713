#include "WorkerThread.h"

CWorkerThread::~CWorkerThread()
{
    if (m_hThread) CloseHandle(m_hThread);
}

DWORD CWorkerThread::ThreadProc(void* p)
{
    auto* self = static_cast<CWorkerThread*>(p);
    self->m_dwResult = self->Run();
    const DWORD result = self->m_dwResult;
    if (self->m_bAutoDelete) delete self;
    return result;
}

HANDLE CWorkerThread::Start(bool autoDelete, bool suspended)
{
    m_bAutoDelete = autoDelete;
    // Made suspended, so that the handle and id are stored before Run can end
    // and delete the object.
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, m_nStackSize, &ThreadProc, this, CREATE_SUSPENDED, &id);
    if (!h) return nullptr;
    m_hThread = h;
    m_dwThreadId = id;
    SetThreadPriority(h, THREAD_PRIORITY_LOWEST);
    if (!suspended) ResumeThread(h);
    return h;
}
