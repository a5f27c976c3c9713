// The loop every listener thread of the facade runs, and the success and
// failure events of the connection or login in progress that the service's
// callbacks set. Internal to the network library.
#pragma once

#include "client/CTqNet.h"
#include "client/ListenerWake.h"

#include <atomic>
#include <cstdint>

// Each pump's budgets: receiving, then handling what was received.
constexpr int32_t kReceiveMs = 500;
constexpr int32_t kProcessMs = 800;

class CTqListenerEvents {
public:
    void Take(const _ListenerThreadParam& p)
    {
        m_success.store(p.hSuccess);
        m_failure.store(p.hFailure);
    }
    // Forgets the events when they are still the given listener's.
    void Drop(const _ListenerThreadParam& p)
    {
        HANDLE s = p.hSuccess, f = p.hFailure;
        m_success.compare_exchange_strong(s, nullptr);
        m_failure.compare_exchange_strong(f, nullptr);
    }
    void Succeed() const;
    void Fail() const;
    // Pumps this service's listeners have run: a test that claims nothing
    // more comes waits for pumps, not for time.
    void Pumped() { m_pumps.fetch_add(1); }
    uint64_t Pumps() const { return m_pumps.load(); }

private:
    std::atomic<uint64_t> m_pumps{0};
    std::atomic<HANDLE> m_success{nullptr};
    std::atomic<HANDLE> m_failure{nullptr};
};

// Copies the parameters, takes the events, calls started (may be null) with
// the copy, sets the start event, then pumps each time the stop event's wait
// of periodMs ends without it; sets the done event as its last act. A wait
// that fails ends the loop as the stop event would.
// With `sockets` (the connections its service reads, asked before each
// wait) the wait also ends as soon as one of them has bytes or
// WakeTqListeners is called (a request queued through the facade, work
// another listener queued for it), so what arrives goes in and what is asked
// goes out at once rather than at the next period; the period stays the
// pump's longest pause (keep-alives, time-outs).
// The sockets callback writes at most `max` descriptors and returns their count.
constexpr int kMaxListenerSockets = 16;
using TqListenerSockets = int (*)(int* out, int max);
UINT RunTqListener(void* param, DWORD periodMs, CTqListenerEvents& events, void (*pump)(),
                   void (*started)(const _ListenerThreadParam&) = nullptr, TqListenerSockets sockets = nullptr);

// Every listener's period from its next wait on (each is woken to begin
// one at once), in place of its own (0: each
// its own again). For tests that show what happens without waiting for a
// period: with one far longer than they run, nothing they see came from it.
void SetTqListenerPeriod(DWORD periodMs);


// The callbacks' posting step: the message goes to every observer of the
// facade; the caller destroys its own.
void PostToObservers(CMessage& message);
