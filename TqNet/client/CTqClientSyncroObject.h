// CTqClientSyncroObject: the process-wide client lock, the base of the four
// service wrappers (CTqNetLogin, CTqNetFriends, CTqNetSession,
// CTqNetLobbySession).
//
// Every call into the proxy client (a request from a window thread, a
// listener's whole engine pump, a callback registration) is made holding this
// one lock, so the proxy client is used by one thread at a time. The lock is
// re-entrant for its owning thread: callbacks run inside a pump and may make
// wrapper requests, which take it again. The mutex exists while at least one
// instance lives (the library keeps static wrapper instances from load to
// unload); instances carry no data and copying one changes nothing.
#pragma once

#include "core/Types.h"

#include <atomic>

class CTqClientSyncroObject {
public:
    CTqClientSyncroObject();
    ~CTqClientSyncroObject();
    CTqClientSyncroObject(const CTqClientSyncroObject&);
    CTqClientSyncroObject& operator=(const CTqClientSyncroObject&) { return *this; }

    // Holds the lock for a scope.
    class Hold {
    public:
        explicit Hold(const CTqClientSyncroObject& owner) : m_owner(owner) { m_owner.WaitForMutex(); }
        ~Hold() { m_owner.FreeMutex(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        const CTqClientSyncroObject& m_owner;
    };

    // Live instances; the mutex is null when none lives.
    static int RefCount() { return m_iRefCounter.load(); }
    static bool HasMutex() { return m_ghMutex.load() != nullptr; }

protected:
    void WaitForMutex() const;
    void FreeMutex() const;
    static void WakeListeners();
    // One call into the proxy client under the lock; its result.
    template <class F>
    auto Locked(F&& call) const
    {
        Hold lock(*this);
        return call();
    }
    // A request under the lock, then a wake of the listeners that wait on
    // their sockets, so the pump that sends it runs now, not at the next period.
    template <class F>
    auto Request(F&& call) const
    {
        auto result = Locked(call);
        WakeListeners();
        return result;
    }

private:
    static std::atomic<HANDLE> m_ghMutex;
    static std::atomic<int> m_iRefCounter;
};
