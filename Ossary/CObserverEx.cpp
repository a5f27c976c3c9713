/*
 * Binds an observer to a window and forwards attach and detach calls to the subject under the
 * observer's own lock.
 */
#include "Ossary/CObserverEx.h"

#include "Ossary/CSubjectQueued.h"

CObserverEx::CObserverEx() = default;

CObserverEx::CObserverEx(HWND window) : m_hWnd(window) {}

CObserverEx::~CObserverEx() = default;

void CObserverEx::AttachToSubject(CSubjectQueued* subject, HWND window)
{
    CSingleLock lock(&m_lock, TRUE);
    if (window && IsWindow(window)) m_hWnd.store(window);
    // Attaches even without a valid window.
    if (subject) subject->AttachObserver(this);
}

void CObserverEx::DetachFromSubject(CSubjectQueued* subject)
{
    CSingleLock lock(&m_lock, TRUE);
    if (subject) subject->DetachObserver(this);
}
