#include "client/TqNetListener.h"

#include "sync/Sync.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

struct Wakers {
    std::mutex lock;
    std::vector<int> fds; // one eventfd per listener waiting on a socket
};

// Never destroyed: the facade's exit handler (~CTqNet) wakes the listeners
// through it, and a function-local static made at the first listener's start
// would be destroyed before that handler runs (exit handlers run in reverse
// order of registration).
Wakers& wakers()
{
    static Wakers* w = new Wakers;
    return *w;
}

// Waits until the stop event, bytes on one of the sockets, a wake or the
// period; true when the loop goes on to pump. `mute` leaves the sockets out
// of this wait.
bool WaitForWork(HANDLE stop, int wake, const int* sockets, int count, DWORD periodMs, bool mute, bool& bySocket)
{
    bySocket = false;
    if (WaitForSingleObject(stop, 0) != WAIT_TIMEOUT) return false;
    pollfd fds[1 + kMaxListenerSockets];
    fds[0] = {wake, POLLIN, 0};
    nfds_t n = 1;
    for (int i = 0; !mute && i < count; ++i)
        if (sockets[i] >= 0) fds[n++] = {sockets[i], POLLIN, 0};
    const int r = poll(fds, n, static_cast<int>(periodMs));
    if (r < 0 && errno != EINTR) {
        // No poll: the stop event's wait of the period, as without a socket.
        const DWORD w = WaitForSingleObject(stop, periodMs);
        return w == WAIT_TIMEOUT;
    }
    uint64_t drained = 0;
    if (fds[0].revents & POLLIN) (void)!read(wake, &drained, sizeof drained);
    for (nfds_t i = 1; i < n; ++i) bySocket = bySocket || fds[i].revents != 0;
    return WaitForSingleObject(stop, 0) == WAIT_TIMEOUT;
}

bool StillReadable(const int* sockets, int count)
{
    for (int i = 0; i < count; ++i) {
        pollfd fd{sockets[i], POLLIN, 0};
        if (sockets[i] >= 0 && poll(&fd, 1, 0) > 0 && fd.revents != 0) return true;
    }
    return false;
}

// One pump: what it files for the windows (a packet's messages) reaches the
// subject's dispatch thread in one wake, not one wake a message.
void PumpBatched(void (*pump)())
{
    CSubjectQueued::Batch batch(CTqNet::Current());
    pump();
}

} // namespace

namespace {
std::atomic<DWORD> g_periodOverride{0};
} // namespace

void WakeTqListeners()
{
    Wakers& w = wakers();
    std::lock_guard lk(w.lock);
    const uint64_t one = 1;
    for (int fd : w.fds) (void)!write(fd, &one, sizeof one);
}

void SetTqListenerPeriod(DWORD periodMs)
{
    g_periodOverride.store(periodMs);
    WakeTqListeners(); // each begins a wait of the new period now
}

void CTqListenerEvents::Succeed() const
{
    if (HANDLE e = m_success.load()) SetEvent(e);
}

void CTqListenerEvents::Fail() const
{
    if (HANDLE e = m_failure.load()) SetEvent(e);
}

UINT RunTqListener(void* param, DWORD periodMs, CTqListenerEvents& events, void (*pump)(),
                   void (*started)(const _ListenerThreadParam&), TqListenerSockets sockets)
{
    const _ListenerThreadParam local = *static_cast<const _ListenerThreadParam*>(param);
    events.Take(local);
    if (started) started(local);
    const int wake = sockets ? eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : -1;
    if (wake >= 0) {
        std::lock_guard lk(wakers().lock);
        wakers().fds.push_back(wake);
    }
    SetEvent(local.hStart);
    // A socket that stays readable after pumps that took nothing (a peer gone,
    // a descriptor closed) would spin the loop: after three such wakes in a
    // row it is left out of one period's wait.
    int idleWakes = 0;
    const DWORD ownPeriod = periodMs;
    for (;;) {
        const DWORD forced = g_periodOverride.load();
        periodMs = forced ? forced : ownPeriod;
        if (wake < 0) {
            const DWORD r = WaitForSingleObject(local.hStop, periodMs);
            if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) break;
            PumpBatched(pump);
            events.Pumped();
            continue;
        }
        int fds[kMaxListenerSockets];
        const int count = std::clamp(sockets(fds, kMaxListenerSockets), 0, kMaxListenerSockets);
        bool bySocket = false;
        if (!WaitForWork(local.hStop, wake, fds, count, periodMs, idleWakes >= 3, bySocket)) break;
        if (idleWakes >= 3) idleWakes = 0;
        PumpBatched(pump);
        events.Pumped();
        idleWakes = bySocket && StillReadable(fds, count) ? idleWakes + 1 : 0;
    }
    if (wake >= 0) {
        std::lock_guard lk(wakers().lock);
        auto& fds = wakers().fds;
        fds.erase(std::remove(fds.begin(), fds.end(), wake), fds.end());
        close(wake);
    }
    events.Drop(local);
    SetEvent(local.hDone);
    return 0;
}

void PostToObservers(CMessage& message)
{
    if (CTqNet* net = CTqNet::Current()) net->AddMessage(message);
}
