// clReadyPump: how the test service accepts and pumps the connections of one
// listener.
//
// Connections are capped per listener and in all: one beyond a cap is
// accepted and closed at once, with a log line, so the peer sees a refusal
// rather than a hang. A pump visits only the connections that have work: the
// socket has input or a close pending (epoll readiness), output or decoded
// input waits, or the sweep is due; the sweep visits every connection once a
// second on the rule clock (clNowMs), which keeps the keep-alives and the
// receive time-outs running. Used from the thread that pumps the service.
#pragma once

#include "connection/clConnectList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class clReadyPump {
public:
    static constexpr size_t DefaultPerListener = 256;
    static constexpr size_t DefaultTotal = 1024;
    static constexpr int64_t SweepMs = 1000;

    explicit clReadyPump(clConnectList& list);
    ~clReadyPump();
    clReadyPump(const clReadyPump&) = delete;
    clReadyPump& operator=(const clReadyPump&) = delete;

    // Accepts what the listener holds while the list has fewer than
    // perListener connections and room stays above 0 (the connections the
    // whole service may still open); refuses the rest.
    void AcceptAll(size_t perListener, size_t room);
    // One pump of the connections with work; removed gets the id of each
    // connection whose pump failed (it is gone from the list).
    void Engine(const std::function<void(int)>& removed);

    size_t Refused() const { return m_refused; }
    // Connection pumps so far (a measure of the work the pumps did).
    uint64_t Pumps() const { return m_pumps; }

private:
    clConnectList& m_list;
    int m_epoll = -1;
    int64_t m_lastSweepMs;
    size_t m_refused = 0;
    uint64_t m_pumps = 0;
    std::vector<int> m_due;
};
