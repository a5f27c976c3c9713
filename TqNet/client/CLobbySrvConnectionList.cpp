/*
 * Carries lobby requests to many servers and joins, connects and logs in to each one on demand. A
 * request for a server without a connection is held while RequestJoin asks the router;
 * ConnectLobbySrv then starts the connect, AdvanceConnects finishes it from Engine and sends the
 * login, and LoginSucceeded or LoginFailed empties the held queue for that server. The server
 * table, the sorted connections and the connects under way share the server id as key, and a
 * record has to outlive its connect. Engine must be called repeatedly, since connects, loss
 * detection and time limits advance only there. GetMessage is the single way out for real and
 * made-up messages.
 */
#include "client/CLobbySrvConnectionList.h"

#include "client/clServiceBase.h"

#include "connection/clTrace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace {

// Null text gives an empty string, and the result is terminated whatever the input: 20 characters
// into a 16-byte field keep the first 15. The capacity must be at least 1.
void CopyCut(char* out, const char* text, size_t capacity)
{
    size_t n = text ? strnlen(text, capacity) : 0;
    if (n >= capacity) n = capacity - 1;
    if (n) std::memcpy(out, text, n);
    out[n] = '\0';
}

// [number, payload]: the form of every lobby message.
clDataList Wrap(int32_t number, const clDataList& payload)
{
    clDataList wrapped;
    wrapped.AddNumber(number);
    wrapped.AddList(payload);
    return wrapped;
}

} // namespace

CLobbySrvConnectionList::CLobbySrvConnectionList(CConnection* router) : m_router(router) {}

CLobbySrvConnectionList::~CLobbySrvConnectionList()
{
    m_pendingRequests.DeleteAll();
    m_replies.DeleteAll();
    m_connecting.clear();
    DeleteRange(begin(), end());
}

void CLobbySrvConnectionList::SetTexts(const char* alias, const char* address, const char* netmask)
{
    CopyCut(m_alias, alias, sizeof m_alias);
    CopyCut(m_address, address, sizeof m_address);
    CopyCut(m_netmask, netmask, sizeof m_netmask);
}

LobbySrvRecord* CLobbySrvConnectionList::Record(int32_t serverId)
{
    auto it = m_servers.find(serverId);
    return it == m_servers.end() ? nullptr : &it->second;
}

const LobbySrvRecord* CLobbySrvConnectionList::Find(int32_t serverId) const
{
    auto it = m_servers.find(serverId);
    return it == m_servers.end() ? nullptr : &it->second;
}

bool CLobbySrvConnectionList::IsLoggedIn(int32_t serverId) const
{
    const LobbySrvRecord* r = Find(serverId);
    return r && r->m_state == 2;
}

int32_t CLobbySrvConnectionList::LastConnectError(int32_t serverId) const
{
    auto it = m_connectError.find(serverId);
    return it == m_connectError.end() ? 0 : it->second;
}

// Bit 1 wins over bit 0, so flags 3 makes a reply; with neither bit set the message is discarded.
// The message is allocated here and then belongs to the queue that takes it.
void CLobbySrvConnectionList::QueueMessage(uint8_t flags, int32_t groupId, int32_t serverId, uint8_t type,
                                           uint8_t destination, const clDataList& payload)
{
    auto* m = new LobbySrvMessage;
    m->m_groupId = groupId;
    m->m_serverId = serverId;
    m->m_type = type;
    m->m_destination = destination;
    m->m_payload = payload;
    if (flags & 2) m_replies.push_back(m);
    else if (flags & 1) m_pendingRequests.push_back(m);
    else delete m;
}

void CLobbySrvConnectionList::QueueFailure(int32_t groupId, int32_t serverId, uint8_t destination, int32_t number,
                                           int32_t reason)
{
    // Built from the inside out. Request 12 of group 5 failing with reason 19 becomes [39, [12,
    // [19, 5]]], so the receiver can match the answer to both request and group.
    clDataList why, answered, payload;
    why.AddNumber(reason);
    why.AddNumber(groupId);
    answered.AddNumber(number);
    answered.AddList(why);
    payload.AddNumber(int32_t(39));
    payload.AddList(answered);
    QueueMessage(2, groupId, serverId, clLobbyMsg, destination, payload);
}

// True means sent or held, and a held request may still fail later through a made-up reply. False
// for an unknown server also queues such a reply, so the caller need not create one.
bool CLobbySrvConnectionList::SendToLobbySrv(int32_t groupId, int32_t serverId, int32_t number,
                                             uint8_t destination, const clDataList& payload)
{
    LobbySrvRecord* record = Record(serverId);
    if (!record) {
        QueueFailure(groupId, serverId, destination, number, clLobbyReason::UnknownServer);
        return false;
    }
    if (!FindById(uint32_t(serverId))) {
        // Only state 0 asks the router, so further requests during a join are held without a
        // second join message. If the join cannot be sent the state stays 0 and the next request
        // tries again.
        if (record->m_state == 0) RequestJoin(serverId);
        QueueMessage(1, groupId, serverId, clLobbyMsg, destination, Wrap(number, payload));
        return true;
    }
    // Traffic to a server without groups restarts its empty time, which keeps Engine from dropping
    // it in the middle of an exchange.
    if (record->m_groups.empty()) record->m_emptySinceMs = 0;
    return SendToId(uint32_t(serverId), clLobbyMsg, destination, Wrap(number, payload));
}

bool CLobbySrvConnectionList::SendToAll(int32_t number, uint8_t destination, const clDataList& payload)
{
    return CConnectionList::SendToAll(clLobbyMsg, destination, Wrap(number, payload));
}

bool CLobbySrvConnectionList::RequestJoin(int32_t serverId)
{
    LobbySrvRecord* record = Record(serverId);
    if (!record || !m_router) return false;
    clDataList server;
    server.AddNumber(serverId);
    if (!m_router->Send(clLobbyMsg, clKindRouter, Wrap(clLobbyJoinNumber, server))) return false;
    // Set only after the router connection took the message, because ConnectLobbySrv accepts a
    // server in state 1 and no other.
    record->m_state = 1;
    return true;
}

bool CLobbySrvConnectionList::AddLobbySrv(int32_t serverId, const char* address, uint16_t port)
{
    // An existing record is left untouched, since its state and groups must survive;
    // UpdateLobbySrv is the way to change an address.
    if (m_servers.count(serverId)) return false;
    LobbySrvRecord& r = m_servers[serverId];
    r.m_serverId = serverId;
    CopyCut(r.m_address, address, sizeof r.m_address);
    r.m_port = port;
    return true;
}

bool CLobbySrvConnectionList::UpdateLobbySrv(int32_t serverId, const char* address, uint16_t port)
{
    LobbySrvRecord* r = Record(serverId);
    if (!r) return false;
    CopyCut(r->m_address, address, sizeof r->m_address);
    r->m_port = port;
    return true;
}

bool CLobbySrvConnectionList::ConnectLobbySrv(int32_t serverId, const char* address, uint16_t port,
                                              uint8_t ipAdrPublic)
{
    if (Record(serverId)) UpdateLobbySrv(serverId, address, port);
    else if (!AddLobbySrv(serverId, address, port)) return false;
    LobbySrvRecord* record = Record(serverId);
    // The new address is already stored when this refuses. A server that was only just added has
    // state 0 and stops here too: without a join request there is no connect.
    if (FindById(uint32_t(serverId)) || IsConnecting(serverId) || record->m_state != 1) return false;
    m_ipAdrPublic = ipAdrPublic;
    // Each attempt reports its own error only.
    m_connectError[serverId] = 0;

    uint32_t host = clNoAddress;
    in_addr numeric{};
    if (inet_pton(AF_INET, record->m_address, &numeric) == 1) host = numeric.s_addr;
    else clResolveHost(record->m_address, host);
    if (host == 0) host = clGetLocalAddressValue();

    // This creates the map entry, so IsConnecting is true from here on and the error path below
    // has to erase it again.
    Attempt& attempt = m_connecting[serverId];
    int error = 0;
    if (host == clNoAddress || port == 0) {
        error = WSAHOST_NOT_FOUND;
    } else if (!attempt.socket.CreateTCP() || !attempt.socket.SetNonBlocking(true)) {
        error = attempt.socket.GetSocketError();
    } else {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = host;
        sa.sin_port = htons(port);
        if (::connect(attempt.socket.m_handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 &&
            errno != EINPROGRESS)
            error = WSAErrorFromErrno(errno);
    }
    if (error) {
        m_connecting.erase(serverId);
        m_connectError[serverId] = error;
        // Back to state 0, so that a later request can ask the router for a new join.
        record->m_state = 0;
        LoginFailed(serverId, clLobbyReason::ConnectFailed);
        return false;
    }
    // A connect that succeeded at once also waits for AdvanceConnects, which finds its socket
    // writable; the login therefore has one path only.
    attempt.deadlineMs = clNowMs() + clConnectWaitMs;
    return true;
}

// The server's record must exist. LobbySrvLost keeps this true by cancelling the connect before it
// erases the record.
bool CLobbySrvConnectionList::Established(int32_t serverId, Attempt& attempt)
{
    LobbySrvRecord* record = Record(serverId);
    auto* tcp = new clTCPClient(attempt.socket);
    tcp->m_socket.SetNoDelay(true);
    tcp->m_connected = 1;
    tcp->m_error = 0;
    tcp->m_lastWriteMs = tcp->m_lastReadMs = clNowMs();
    auto* connection = new CConnection;
    connection->m_endpoint = new clConnectElem(tcp, nullptr, KeepAliveSeconds, clKindPlayer, clKindLobbyServer,
                                               CConnection::ReceiveTimeout);
    connection->m_id = uint32_t(serverId);
    CopyCut(connection->m_address, record->m_address, sizeof connection->m_address);
    connection->m_port = record->m_port;
    // Same signed ascending order as in CConnectionList::Add, on which FindById relies. The insert
    // has to come before SendLogin, which reaches the connection by its id.
    auto it = begin();
    while (it != end() && int32_t((*it)->m_id) < serverId) ++it;
    insert(it, connection);
    return SendLogin(serverId);
}

bool CLobbySrvConnectionList::SendLogin(int32_t serverId)
{
    // The login is a flat list of four strings, without the [number, payload] form of the lobby
    // messages. SetTexts must have run before this for its texts to be included.
    clDataList login;
    login.AddString(m_alias);
    login.AddString(m_ipAdrPublic ? "1" : "0");
    login.AddString(m_address);
    login.AddString(m_netmask);
    if (SendToId(uint32_t(serverId), clLobbyServerLogin, clKindLobbyServer, login)) return true;
    if (LobbySrvRecord* r = Record(serverId)) r->m_state = 0;
    LoginFailed(serverId, clLobbyReason::LoginNotSent);
    return false;
}

void CLobbySrvConnectionList::AdvanceConnects()
{
    const int64_t now = clNowMs();
    for (auto it = m_connecting.begin(); it != m_connecting.end();) {
        const int32_t serverId = it->first;
        Attempt& attempt = it->second;
        pollfd p{attempt.socket.m_handle, POLLOUT, 0};
        const int ready = poll(&p, 1, 0);
        int error = 0;
        bool done = false;
        // Ready covers failure as well as success; the socket's pending error decides which. An
        // interrupted poll falls through to the deadline test and is otherwise tried again on the
        // next call.
        if (ready == 1) {
            int pending = 0;
            socklen_t len = sizeof pending;
            if (getsockopt(attempt.socket.m_handle, SOL_SOCKET, SO_ERROR, &pending, &len) != 0) pending = errno;
            done = true;
            if (pending) error = WSAErrorFromErrno(pending);
        } else if (ready < 0 && errno != EINTR) {
            done = true;
            error = WSAErrorFromErrno(errno);
        } else if (now > attempt.deadlineMs) {
            done = true;
            error = WSAETIMEDOUT;
        }
        if (!done) {
            ++it;
            continue;
        }
        // Stored on success too, where the value is 0.
        m_connectError[serverId] = error;
        if (error) {
            clWarnTrace("Lobby server %d: connect failed (%d)\n", int(serverId), int(error));
            // Erased before LoginFailed, so the server no longer counts as connecting when its
            // requests are answered.
            it = m_connecting.erase(it);
            if (LobbySrvRecord* r = Record(serverId)) r->m_state = 0;
            LoginFailed(serverId, clLobbyReason::ConnectFailed);
            continue;
        }
        // The entry is erased only afterwards because attempt refers into it. A login that fails
        // inside does not touch m_connecting, so the iterator stays valid.
        Established(serverId, attempt);
        it = m_connecting.erase(it);
    }
}

void CLobbySrvConnectionList::CancelConnect(int32_t serverId) { m_connecting.erase(serverId); }

bool CLobbySrvConnectionList::LoginSucceeded(int32_t serverId)
{
    LobbySrvRecord* record = Record(serverId);
    if (!record) return false;
    for (auto it = m_pendingRequests.begin(); it != m_pendingRequests.end();) {
        LobbySrvMessage* m = *it;
        if (m->m_serverId != serverId) {
            ++it;
            continue;
        }
        // The payload was wrapped with its number when it was held, so it goes out as stored.
        // Walking from the front keeps the order in which the requests were made.
        SendToId(uint32_t(serverId), m->m_type, m->m_destination, m->m_payload);
        it = m_pendingRequests.DeleteAt(it);
    }
    record->m_state = 2;
    return true;
}

// Sets the state to 0 but keeps the record and its groups, so the server can be joined again.
// Requests held for other servers stay in the queue.
void CLobbySrvConnectionList::LoginFailed(int32_t serverId, int32_t reason)
{
    LobbySrvRecord* record = Record(serverId);
    if (!record) return;
    record->m_state = 0;
    // Every held request gets its own failure answer.
    for (auto it = m_pendingRequests.begin(); it != m_pendingRequests.end();) {
        LobbySrvMessage* m = *it;
        if (m->m_serverId != serverId) {
            ++it;
            continue;
        }
        int32_t number = 0;
        // The first element of a held payload is the request number that Wrap put there, and the
        // answer must repeat it.
        m->m_payload.GetNumber(number, 0);
        QueueFailure(m->m_groupId, serverId, m->m_destination, number, reason);
        it = m_pendingRequests.DeleteAt(it);
    }
}

bool CLobbySrvConnectionList::AddGroup(int32_t groupId, int32_t serverId)
{
    // A group can be heard of before its server's address is. The record then starts with an empty
    // address and port 0, which ConnectLobbySrv fills in later.
    if (!Record(serverId)) AddLobbySrv(serverId, "", 0);
    LobbySrvRecord* record = Record(serverId);
    if (!record) return false;
    // A known group is reported as success without a second entry, because RemoveGroup erases just
    // one and a duplicate would keep the server from ever counting as empty.
    for (int32_t g : record->m_groups)
        if (g == groupId) return true;
    record->m_groups.push_back(groupId);
    return true;
}

bool CLobbySrvConnectionList::RemoveGroup(int32_t groupId, int32_t serverId)
{
    LobbySrvRecord* record = Record(serverId);
    if (!record) return false;
    for (auto it = record->m_groups.begin(); it != record->m_groups.end(); ++it) {
        if (*it == groupId) {
            record->m_groups.erase(it);
            return true;
        }
    }
    return false;
}

// Queues the replies first and erases the record last, since both the group list and LoginFailed
// need it. A logged-in server with groups 3 and 4 and one held request yields four replies: two
// group notices, the server notice and one failure. For an unknown id only the connection and the
// connect are dropped, and the result is false.
bool CLobbySrvConnectionList::LobbySrvLost(int32_t serverId)
{
    LobbySrvRecord* record = Record(serverId);
    if (!record) {
        RemoveById(uint32_t(serverId));
        CancelConnect(serverId);
        return false;
    }
    for (int32_t g : record->m_groups) {
        clDataList fields, payload;
        fields.AddNumber(g);
        fields.AddNumber(serverId);
        payload.AddNumber(clLobbyGroupRemoveNumber);
        payload.AddList(fields);
        QueueMessage(2, g, serverId, clLobbyMsg, 0, payload);
    }
    record->m_groups.clear();
    // Tested before LoginFailed, which resets the state to 0 and would suppress the notice.
    if (record->m_state == 2) {
        clDataList fields, payload;
        fields.AddNumber(serverId);
        payload.AddNumber(clLobbyServerLostNumber);
        payload.AddList(fields);
        QueueMessage(2, 0, serverId, clLobbyMsg, 0, payload);
    }
    // Requests still held for it are answered too, so that none waits forever.
    LoginFailed(serverId, clLobbyReason::UnknownServer);
    RemoveById(uint32_t(serverId));
    CancelConnect(serverId);
    m_servers.erase(serverId);
    m_connectError.erase(serverId);
    return true;
}

bool CLobbySrvConnectionList::AllLobbySrvLost()
{
    while (!m_servers.empty()) LobbySrvLost(m_servers.begin()->first);
    return true;
}

// A deliberate disconnect, not a loss: the record and its groups stay and no notices are queued.
// With state 0 the next request starts a new join.
bool CLobbySrvConnectionList::DisconnectLobbySrv(int32_t serverId)
{
    LobbySrvRecord* record = Record(serverId);
    if (!record) return false;
    record->m_state = 0;
    record->m_emptySinceMs = 0;
    // Read before CancelConnect erases the entry; the result is true if either a connection or a
    // connect was ended.
    const bool wasConnecting = IsConnecting(serverId);
    CancelConnect(serverId);
    return RemoveById(uint32_t(serverId)) || wasConnecting;
}

void CLobbySrvConnectionList::DisconnectAll()
{
    // DisconnectLobbySrv does not erase from m_servers, which is what allows the call inside this
    // loop.
    for (auto& [id, record] : m_servers) DisconnectLobbySrv(id);
}

// Returns false once the list has been idle for more than IdleLimitMs, which tells the owner that
// it is no longer needed.
bool CLobbySrvConnectionList::Engine()
{
    AdvanceConnects();
    // FirstDeadId pumps the connections as it tests them. Each lost server leaves the list, so the
    // loop moves on to the next dead one; an id without a record ends it until the next call.
    while (const uint32_t dead = FirstDeadId()) {
        if (!LobbySrvLost(int32_t(dead))) break;
    }
    const int64_t now = clNowMs();
    if (m_servers.empty() && m_replies.empty()) {
        // Zero means that no idle time is running. With a start at 10000 the result is still true
        // at 15000 and false from 15001.
        if (m_idleSinceMs == 0) m_idleSinceMs = now;
        return now - m_idleSinceMs <= IdleLimitMs;
    }
    m_idleSinceMs = 0;
    for (auto& [id, record] : m_servers) {
        if (record.m_state != 2 || !record.m_groups.empty()) continue;
        // The first pass that sees the server empty only sets the start time: set at 40000, the
        // server is dropped once the clock is past 70000.
        if (record.m_emptySinceMs == 0) record.m_emptySinceMs = now;
        else if (now - record.m_emptySinceMs > EmptyLimitMs) DisconnectLobbySrv(id);
    }
    return true;
}

CCurMessage* CLobbySrvConnectionList::GetMessage()
{
    // Made-up replies go first. Each carries its server's id in the same place as a received
    // message, and the record is built before DeleteFirst because it takes the payload from the
    // queued reply.
    if (!m_replies.empty()) {
        LobbySrvMessage* reply = m_replies.front();
        auto* message = new CCurMessage(reply->m_type, &reply->m_payload, uint32_t(reply->m_serverId));
        m_replies.DeleteFirst();
        return message;
    }
    return CConnectionList::Receive();
}
