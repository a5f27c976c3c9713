// CObserverEx: a window that receives a queued subject's messages.
//
// A window that wants the network library's messages is (or holds) an
// observer bound to its window handle and attaches itself to the subject;
// from then on the subject's dispatch thread posts every message added to the
// subject to that window, which owns and deletes each one. The observer's
// lock serialises attach and detach calls made through it; it is taken before
// the subject's lock, never after.
#pragma once

#include <atomic>

#include "mfc/CMutex.h"
#include "win/Win.h"

class CSubjectQueued;

class CObserverEx {
public:
    CObserverEx();
    explicit CObserverEx(HWND window);
    virtual ~CObserverEx();
    CObserverEx(const CObserverEx&) = delete;
    CObserverEx& operator=(const CObserverEx&) = delete;

    // Takes `window` as its window when it names an existing window (else
    // keeps the one it had), then attaches to the subject.
    virtual void AttachToSubject(CSubjectQueued* subject, HWND window);
    virtual void DetachFromSubject(CSubjectQueued* subject);

    HWND GetObsWindow() const { return m_hWnd.load(); }
    void SetObsWindow(HWND window) { m_hWnd.store(window); }

private:
    // Read by the subject's dispatch thread while the window's thread may set it.
    std::atomic<HWND> m_hWnd{nullptr};
    CMutex m_lock;
};
