/*
 * Starts one non-blocking IPv4 TCP connect and follows it with zero-timeout polls until the stream
 * can be handed over. Begin leaves the state Pending, Done or Failed, Poll settles a pending
 * attempt, and the Take methods give a result only in Done and then return to Idle. One socket and
 * one state serve every attempt, so a new Begin abandons the one before it.
 */
#include "client/CConnectAttempt.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

bool CConnectAttempt::Begin(const char* address, uint16_t port)
{
    Cancel();
    m_error = 0;
    m_startMs = clNowMs();
    uint32_t host = clNoAddress;
    // Dotted addresses only: a name lookup would wait inside the pump, and
    // every address here comes from the service in dotted form.
    in_addr parsed{};
    if (address && inet_pton(AF_INET, address, &parsed) == 1) host = parsed.s_addr;
    if (host == clNoAddress || port == 0) {
        Fail(WSAHOST_NOT_FOUND);
        return false;
    }
    if (!m_socket.CreateTCP() || !m_socket.SetNonBlocking(true)) {
        // The error is read before Fail closes the socket, and a zero code is replaced because 0
        // would read as no error.
        Fail(m_socket.GetSocketError() ? m_socket.GetSocketError() : WSAENOTSOCK);
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = host;
    sa.sin_port = htons(port);
    m_state = Pending;
    if (::connect(m_socket.m_handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        m_state = Done;
        return true;
    }
    // An interrupted connect goes on in the background, so EINTR leaves the attempt Pending just
    // as EINPROGRESS does.
    if (errno != EINPROGRESS && errno != EINTR) {
        Fail(WSAECONNREFUSED);
        return false;
    }
    return true;
}

CConnectAttempt::State CConnectAttempt::Poll()
{
    if (m_state != Pending) return m_state;
    pollfd p{m_socket.m_handle, POLLOUT, 0};
    const int r = ::poll(&p, 1, 0);
    // A refused connect wakes poll as well, so only SO_ERROR tells success from failure.
    if (r == 1 && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
        int pending = 0;
        socklen_t len = sizeof pending;
        if (getsockopt(m_socket.m_handle, SOL_SOCKET, SO_ERROR, &pending, &len) == 0 && pending == 0)
            m_state = Done;
        else
            Fail(pending == ETIMEDOUT ? WSAETIMEDOUT : WSAECONNREFUSED);
        return m_state;
    }
    // The clock counts only while the socket is not ready: a connect that completed late is still
    // Done.
    if (clNowMs() - m_startMs > LimitMs()) Fail(WSAETIMEDOUT);
    return m_state;
}

clTCPClient* CConnectAttempt::TakeClient()
{
    if (m_state != Done) return nullptr;
    m_socket.SetNoDelay(true);
    auto* client = new clTCPClient(m_socket);
    client->m_error = 0;
    client->m_connected = 1;
    client->m_lastWriteMs = client->m_lastReadMs = clNowMs();
    m_state = Idle;
    return client;
}

clConnectElem* CConnectAttempt::TakeConnection(int32_t keepAlive, uint8_t source, uint8_t destination,
                                               int32_t timeout)
{
    clTCPClient* client = TakeClient();
    return client ? new clConnectElem(client, nullptr, keepAlive, source, destination, timeout) : nullptr;
}

void CConnectAttempt::Cancel()
{
    m_socket.Close();
    m_state = Idle;
}

void CConnectAttempt::Fail(int32_t error)
{
    m_socket.Close();
    m_error = error;
    m_state = Failed;
}
