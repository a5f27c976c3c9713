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
//
// Idle shedding (on when the owner asks for it): the owner notes each
// connection's real requests (NoteActive; keep-alives are not) and keeps the
// ones it holds state for (Keep). When a listener is full, or the service is,
// the connection idle longest (no request for IdleGraceMs or more, not kept)
// is closed to let the newcomer in: idle or trickling connections can fill a
// listener, but they cannot keep a login out.
// Input budget (shared by every pump of a service): the input bytes that all
// connections hold, which a peer holds by sending part of a frame. Once they
// pass the budget's bound, a connection whose held input grew is closed, so
// the memory of partial frames stays near the bound however many peers hold
// one (each frame alone is bounded by the frame size and its deadline).
#pragma once

#include "connection/clConnectList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

struct clInputBudget {
    // Decided here: 64 MiB, some twenty frames of the largest size at once.
    static constexpr size_t DefaultBound = size_t(64) << 20;
    size_t bound = DefaultBound;
    size_t held = 0;   // input bytes the connections of its pumps hold
    size_t closed = 0; // connections closed for it
};

class clReadyPump {
public:
    static constexpr size_t DefaultPerListener = 256;
    static constexpr size_t DefaultTotal = 1024;
    static constexpr int64_t SweepMs = 1000;
    // Decided here: a newcomer has two seconds to send its first request
    // before it counts as idle.
    static constexpr int64_t IdleGraceMs = 2000;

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

    void ShedIdle(bool on) { m_shedIdle = on; }
    // A real request arrived on the connection.
    void NoteActive(int id);
    // The owner holds state for the connection (a logged-in player): never shed.
    void Keep(int id);
    void ShareInputBudget(clInputBudget* budget) { m_budget = budget; }

    // Readable while a connection has input or a close pending; -1 without a readiness set.
    int ReadinessFd() const { return m_epoll; }
    size_t Refused() const { return m_refused; }
    // Idle connections closed to let a newcomer in.
    size_t Shed() const { return m_shed; }
    // Connection pumps so far (a measure of the work the pumps did).
    uint64_t Pumps() const { return m_pumps; }

private:
    struct Track {
        int64_t lastActive = 0;
        bool kept = false;
        size_t input = 0; // held input as last counted into the budget
    };
    // Drops what is known of connections that are gone (closed by the owner too).
    void Forget();
    bool NewcomerWaits() const;
    bool ShedOne();
    void Drop(int id);

    clConnectList& m_list;
    int m_epoll = -1;
    int64_t m_lastSweepMs;
    size_t m_refused = 0;
    uint64_t m_pumps = 0;
    std::vector<int> m_due;
    std::map<int, Track> m_track;
    bool m_shedIdle = false;
    size_t m_shed = 0;
    clInputBudget* m_budget = nullptr;
};
