// CConnectAttempt: a TCP connect that never waits.
//
// Begin starts the connect to a dotted IPv4 address and returns at once; Poll looks at it without
// waiting and reports it done, failed or still pending. An attempt that has
// not completed after LimitMs of the rule clock (clNowMs) fails with
// WSAETIMEDOUT. Every Begin clears the error of the attempt before it. Once
// done, TakeConnection hands the open socket over as a connection element,
// ready for the owner's pump; the attempt is then idle again.
#pragma once

#include "connection/clConnectElem.h"

#include <cstdint>

class CConnectAttempt : public virtual ExtAlloc::OverrideAllocOperators {
public:
    enum State : uint8_t { Idle = 0, Pending = 1, Done = 2, Failed = 3 };
    // The connection layer's own connect wait, measured here on the rule
    // clock so that tests run it in milliseconds.
    static int64_t LimitMs() { return clConnectWaitMs; }

    CConnectAttempt() = default;
    ~CConnectAttempt() = default;
    CConnectAttempt(const CConnectAttempt&) = delete;
    CConnectAttempt& operator=(const CConnectAttempt&) = delete;

    // False when the connect cannot even start (no dotted address, no socket);
    // the state is then Failed and the error says why.
    bool Begin(const char* address, uint16_t port);
    State Poll();
    // The connected stream as an element with the given keep-alive and kinds;
    // null unless the attempt is Done.
    clConnectElem* TakeConnection(int32_t keepAlive, uint8_t source, uint8_t destination, int32_t timeout);
    // The connected stream itself, for an element that already exists.
    clTCPClient* TakeClient();
    void Cancel();

    State m_state = Idle;
    int32_t m_error = 0;
    int64_t m_startMs = 0;

private:
    void Fail(int32_t error);
    clSocket m_socket;
};
