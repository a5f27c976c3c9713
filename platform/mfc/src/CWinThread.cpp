/*
 * Runs a thread either on a plain function or on the virtual InitInstance, Run and ExitInstance of
 * a derived class. CreateThread starts it, and ThreadEntry is the first code on the new thread,
 * held back by the started event until the creator has stored its results. The AfxBeginThread
 * functions allocate the object, create the thread suspended, set its priority and then let it go.
 */
#include "mfc/CWinThread.h"

#include "win/Win.h"

IMPLEMENT_DYNAMIC(CWinThread, CObject)

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, void* param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread()
{
    if (m_hThread) CloseHandle(m_hThread);
    if (m_hStarted) CloseHandle(m_hStarted);
}

DWORD CWinThread::ThreadEntry(void* p)
{
    auto* self = static_cast<CWinThread*>(p);
    // Wait until the creator has stored the handle and id.
    WaitForSingleObject(self->m_hStarted, INFINITE);
    int code;
    // A thread function takes precedence: if one is set, InitInstance, Run and ExitInstance are
    // not called from here.
    if (self->m_pfnThreadProc) {
        code = static_cast<int>(self->m_pfnThreadProc(self->m_pThreadParams));
    } else if (!self->InitInstance()) {
        // A FALSE from InitInstance skips the message loop, but ExitInstance still runs and
        // supplies the exit code.
        code = self->ExitInstance();
    } else {
        code = self->Run();
    }
    // The exit code is already in a local, so nothing of the object is read after the delete. With
    // m_bAutoDelete set, pointers to the object become invalid when the thread ends.
    if (self->m_bAutoDelete) delete self;
    return static_cast<DWORD>(code);
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, void* security)
{
    if (m_hThread) return FALSE;
    m_hStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    m_hThread = ::CreateThread(security, stackSize, &ThreadEntry, this, createFlags, &id);
    if (!m_hThread) return FALSE;
    m_nThreadID = id;
    // From here on a running thread may finish and delete this object, so no member may be touched
    // after this call.
    SetEvent(m_hStarted);
    return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

// A derived class has to override this and return TRUE for its message loop to run.
BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run()
{
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (PreTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    int code = static_cast<int>(msg.wParam);
    int exit = ExitInstance();
    // A non-zero result of ExitInstance wins over the quit code: with quit code 3, a result of 0
    // gives 3 and a result of 7 gives 7.
    return exit ? exit : code;
}

int CWinThread::ExitInstance() { return 0; }

BOOL CWinThread::PreTranslateMessage(MSG*) { return FALSE; }

CWinThread* AfxBeginThread(AFX_THREADPROC proc, void* param, int priority, UINT stackSize, DWORD createFlags,
                           void* security)
{
    if (!proc) return nullptr;
    auto* thread = new CWinThread(proc, param);
    // The thread is created suspended whatever the caller asked for, so that its priority is set
    // before it runs. While suspended it cannot delete the object either, which keeps the pointer
    // valid for the next calls.
    if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, security)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    // A caller that passed CREATE_SUSPENDED gets the thread still suspended and has to resume it.
    if (!(createFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}

CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD createFlags,
                           void* security)
{
    // This check is what makes the static_cast below valid, as CreateObject returns a plain
    // CObject pointer.
    if (!threadClass || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
    auto* thread = static_cast<CWinThread*>(threadClass->CreateObject());
    // CreateObject gives null for a class that has no creation function.
    if (!thread) return nullptr;
    if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, security)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    if (!(createFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}
