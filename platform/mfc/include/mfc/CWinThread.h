// CWinThread: a thread object of the class library. A worker thread runs its
// controlling function; a derived thread runs InitInstance, then Run (a message
// loop until WM_QUIT), then ExitInstance. With m_bAutoDelete (the default) the
// object deletes itself when its thread ends, so the creator must not touch it
// after that; m_hThread becomes signalled when the thread ends.
#pragma once

#include "core/Types.h"
#include "mfc/CObject.h"
#include "sync/Sync.h"
#include "win/Win.h"

using AFX_THREADPROC = UINT (*)(void*);

class CWinThread : public CObject {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC proc, void* param);
    ~CWinThread() override;

    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, void* security = nullptr);
    DWORD ResumeThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int priority);
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    // Run offers each message here first; TRUE: taken, not dispatched.
    virtual BOOL PreTranslateMessage(MSG* msg);

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;

private:
    static DWORD ThreadEntry(void* self);
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    void* m_pThreadParams = nullptr;
    HANDLE m_hStarted = nullptr; // set once the thread knows its id
};

CWinThread* AfxBeginThread(AFX_THREADPROC proc, void* param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, void* security = nullptr);
// Starts an object of a thread class (made by its factory).
CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, void* security = nullptr);
