#include "client/CTqClientSyncroObject.h"

#include "client/ListenerWake.h"

#include "sync/Sync.h"

#include <mutex>

std::atomic<HANDLE> CTqClientSyncroObject::m_ghMutex{nullptr};
std::atomic<int> CTqClientSyncroObject::m_iRefCounter{0};

namespace {
// Creation and release of the mutex against instances made on other threads.
std::mutex& LifeLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

CTqClientSyncroObject::CTqClientSyncroObject()
{
    std::lock_guard lk(LifeLock());
    if (!m_ghMutex.load()) m_ghMutex.store(CreateMutexA(nullptr, FALSE, nullptr));
    ++m_iRefCounter;
}

CTqClientSyncroObject::CTqClientSyncroObject(const CTqClientSyncroObject&) : CTqClientSyncroObject() {}

CTqClientSyncroObject::~CTqClientSyncroObject()
{
    std::lock_guard lk(LifeLock());
    if (m_iRefCounter.load() >= 1 && --m_iRefCounter == 0) {
        if (HANDLE m = m_ghMutex.exchange(nullptr)) CloseHandle(m);
    }
}

void CTqClientSyncroObject::WaitForMutex() const
{
    if (HANDLE m = m_ghMutex.load()) WaitForSingleObject(m, INFINITE);
}

void CTqClientSyncroObject::FreeMutex() const
{
    if (HANDLE m = m_ghMutex.load()) ReleaseMutex(m);
}

void CTqClientSyncroObject::WakeListeners() { WakeTqListeners(); }
