/*
 * Wraps kernel mutexes and events in objects that close their handle on destruction, with a scoped
 * lock on top. The mutex and event constructors fill the handle that the shared base waits on and
 * closes. The scoped lock remembers whether it holds its object, so its destructor releases only
 * what it took.
 */
#include "mfc/CMutex.h"

CSyncObject::~CSyncObject()
{
    if (m_hObject) CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout)
{
    return m_hObject && WaitForSingleObject(m_hObject, timeout) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

CMutex::CMutex(BOOL initiallyOwn, const char* name, void* security)
{
    m_hObject = CreateMutexA(security, initiallyOwn, name);
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, const char* name, void* security)
{
    // Here initiallyOwn is the event's initial state: TRUE creates it signalled, so a first wait
    // passes at once.
    m_hObject = CreateEventA(security, manualReset, initiallyOwn, name);
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_pObject(object)
{
    if (initialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout)
{
    // A repeated Lock neither waits nor counts again, so one Unlock undoes them all.
    if (m_bAcquired) return TRUE;
    m_bAcquired = m_pObject && m_pObject->Lock(timeout);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    if (!m_bAcquired) return TRUE;
    m_bAcquired = FALSE;
    return m_pObject->Unlock();
}
