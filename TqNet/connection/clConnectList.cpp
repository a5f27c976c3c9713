/*
 * Opens the listening ports, wraps each accepted TCP client in an element and moves messages
 * between those elements and the caller. ReservePorts comes first; Accept, EngineAll and the Get
 * calls are then repeated, as each handles at most one client, removal or message per call. The
 * elements share the one UDP socket m_udp, so a datagram finds its client through m_connectIds and
 * then the instance id. Accept enters a client in both maps and Remove takes it out of both, and
 * they have to stay in step.
 */
#include "connection/clConnectList.h"

namespace {
constexpr int kLowestPort = 1025;
constexpr int kHighestPort = 65535;

int NextPort(int port) { return port >= kHighestPort ? kLowestPort : port + 1; }
} // namespace

clConnectList::clConnectList(uint8_t flags, int32_t keepAlive, uint8_t source, uint8_t destination, int32_t timeout)
    : m_keepAlive(keepAlive), m_source(source), m_destination(destination), m_timeout(timeout)
{
    clSeedRandomOnce();
    // Either pointer stays null when its flag is missing. Without m_server no port is reserved and
    // no client accepted; without m_udp no connect ids are handed out.
    if (flags & clConnectFlagTCP) m_server = new clTCPServer;
    if (flags & clConnectFlagUDP) m_udp = new clUDPProtocol;
}

clConnectList::~clConnectList()
{
    // An element's destruction pumps it once more: it must not reach the
    // shared socket freed below.
    for (auto& [key, elem] : *this)
        if (elem) elem->m_sharedUdp = nullptr;
    delete m_server;
    if (m_udp) m_udp->Close();
    delete m_udp;
    m_connectIds.clear();
    DeleteAll();
}

int clConnectList::ReservePorts(int port, int mode)
{
    if (!m_server) return -1;
    if (port < 1 || port > kHighestPort) return -1;
    int T = port;
    int U = port + 1;
    if (mode == SearchPorts) {
        // Every candidate is tried at most once, so a machine without a free
        // pair ends the search.
        int attempts = 0;
        // 65535 - 1025 + 2 gives 64512 tries. The counter lives outside the outer loop, so a retry
        // after a refused UDP port goes on with what is left instead of starting anew.
        const int maxAttempts = kHighestPort - kLowestPort + 2;
        for (;;) {
            bool listening = false;
            while (attempts++ < maxAttempts) {
                // With a UDP side, 65535 has no port above it.
                if (!(m_udp && T == kHighestPort) && m_server->Listen(uint16_t(T))) {
                    listening = true;
                    break;
                }
                T = NextPort(T);
            }
            if (!listening) return -1;
            clDebugTrace("TCP port %d reserved", T);
            U = T + 1;
            if (!m_udp) break;
            clDebugTrace("Trying to reserve UPD port %d", U);
            if (m_udp->OpenServer(uint16_t(U))) break;
            // The TCP port is of use only together with the UDP port above it, so it is given back
            // before the next try. If T is 2000 and UDP port 2001 is refused, the search resumes
            // at 2002.
            m_server->Close();
            clDebugTrace("TCP port %d closed", T);
            T = NextPort(U);
        }
    } else if (mode == ExactPorts) {
        // The UDP port would be 65536 here, which the cast to uint16_t would turn into 0.
        if (m_udp && T == kHighestPort) return -1;
        if (!m_server->Listen(uint16_t(T))) return -1;
        if (m_udp) {
            clDebugTrace("Trying to reserve UPD port %d", U);
            if (!m_udp->OpenServer(uint16_t(U))) {
                m_server->Close();
                return -1;
            }
        }
    } else if (m_udp && U <= kHighestPort) {
        clDebugTrace("Trying to reserve UPD port %d", U);
        m_udp->OpenServer(uint16_t(U));
    }
    clDebugTrace("Port %d reserved for TCP connections", T);
    if (m_udp) clDebugTrace("Port %d reserved for UDP connections", U);
    return T & 0xFFFF;
}

int clConnectList::Accept()
{
    if (!m_server) return 0;
    clTCPClient* client = m_server->Accept();
    if (!client) return 0;
    if (m_udp && m_connectIds.size() >= size_t(clMaxConnectId)) {
        // Every connect id is taken: drawing another would never end.
        clWarnTrace("No connect id left for a new client: connection refused\n");
        delete client;
        return 0;
    }
    auto* elem = new clConnectElem(client, m_udp, m_keepAlive, m_source, m_destination, m_timeout);
    (*this)[elem->m_instanceId] = elem;
    if (m_udp) {
        int id;
        do id = clDrawConnectId();
        while (m_connectIds.count(id));
        // The id is registered before the client is told about it, so a datagram carrying it can
        // be routed at once. Engine then pumps the element without waiting for the next EngineAll.
        m_connectIds[id] = elem->m_instanceId;
        elem->m_ownConnectId = id;
        elem->SendConnectId();
        elem->Engine();
    }
    return elem->m_instanceId;
}

void clConnectList::Remove(iterator it)
{
    // The connect id is read from the element, so this has to come before DeleteAt. An entry left
    // behind would keep the id taken and count towards the limit in Accept.
    if (it->second) m_connectIds.erase(it->second->m_ownConnectId);
    DeleteAt(it);
}

// Stops at the first element that is null or whose Engine returns false, because removing it ends
// the use of the iterator. Elements behind it are not pumped in this call, so repeat until the
// result is false to complete a pass; those in front are then pumped again.
bool clConnectList::EngineAll(int& removedId)
{
    for (auto it = begin(); it != end(); ++it) {
        if (it->second && it->second->Engine()) continue;
        removedId = it->first;
        Remove(it);
        return true;
    }
    return false;
}

int clConnectList::EngineAll()
{
    int id = 0;
    return EngineAll(id) ? id : 0;
}

clConnectElem* clConnectList::Find(int id)
{
    auto it = find(id);
    return it == end() ? nullptr : it->second;
}

bool clConnectList::Disconnect(int id)
{
    auto it = find(id);
    if (it == end()) return false;
    Remove(it);
    return true;
}

// Without a TCP server a known id still gives true, with an empty text.
bool clConnectList::GetAddress(int id, char* out)
{
    clConnectElem* e = Find(id);
    if (!e) return false;
    if (!m_server) {
        out[0] = '\0';
        return true;
    }
    clAddressToText(e->m_peerAddress, out);
    return true;
}

clMessage* clConnectList::GetTCPMessage(int& id)
{
    for (auto& [key, elem] : *this) {
        if (!elem) continue;
        if (clMessage* m = elem->GetMessage()) {
            id = key;
            return m;
        }
    }
    return nullptr;
}

// Takes at most one datagram per call and turns to the elements' own UDP messages only if none
// arrived or it could not be decoded. Null can therefore also mean that a datagram was used up
// here: a connect event, or one with an unknown connect id.
clMessage* clConnectList::GetUDPMessage(int& id)
{
    if (m_udp) {
        uint32_t address = 0, length = 0;
        uint16_t port = 0;
        if (uint8_t* bytes = m_udp->ReceiveFrom(address, port, length)) {
            int32_t connectId = 0;
            clGameMessage* m = clDecodeDatagram(bytes, length, connectId);
            ExtAllocFree(bytes);
            if (m) {
                if (clConnectElem* e = FindByConnectId(connectId)) {
                    // The sender's port is stored from every matched datagram. For a connect event
                    // this is the whole effect, and the message itself is dropped.
                    e->m_peerUdpPort = port;
                    if (m->m_type == clEventUdpConnect) {
                        delete m;
                        return nullptr;
                    }
                    id = e->m_instanceId;
                    return m;
                }
                delete m;
                return nullptr;
            }
        }
    }
    for (auto& [key, elem] : *this) {
        if (!elem) continue;
        if (clMessage* m = elem->ReadUDPMessage()) {
            id = key;
            return m;
        }
    }
    return nullptr;
}

// UDP is looked at only when no client has a TCP message waiting. When null is returned, id and
// channel keep their old values.
clMessage* clConnectList::GetMessage(int& id, int& channel)
{
    if (clMessage* m = GetTCPMessage(id)) {
        channel = clChannelTCP;
        return m;
    }
    if (clMessage* m = GetUDPMessage(id)) {
        channel = clChannelUDP;
        return m;
    }
    return nullptr;
}

bool clConnectList::SendMessage(int id, uint8_t type, uint8_t source, uint8_t destination, const clDataList& payload)
{
    clConnectElem* e = Find(id);
    return e && e->SendMessage(type, source, destination, payload);
}

bool clConnectList::QueueMessage(int id, const clMessage& message)
{
    clConnectElem* e = Find(id);
    return e && e->QueueMessage(message);
}

bool clConnectList::SendGameMessage(int id, uint8_t type, uint16_t sender, uint8_t flags, const void* payload,
                                    uint32_t length)
{
    clConnectElem* e = Find(id);
    return e && e->SendGameMessage(type, sender, flags, payload, length);
}

bool clConnectList::SendGameMessage(int id, const clGameMessage& message)
{
    clConnectElem* e = Find(id);
    return e && e->SendGameMessage(message);
}

bool clConnectList::IsUDPReady(int id)
{
    clConnectElem* e = Find(id);
    return e && e->IsUDPReady();
}

// The payload is a single zero byte. GetUDPMessage consumes events of this type that arrive on the
// shared socket, so its caller does not see them.
bool clConnectList::SendUDPConnectEvent(int id)
{
    clConnectElem* e = Find(id);
    const uint8_t zero = 0;
    return e && e->SendGameMessage(clEventUdpConnect, 0, clFlagOverwrite, &zero, 1);
}

bool clConnectList::Broadcast(const clMessage& message)
{
    for (auto& [key, elem] : *this)
        if (elem) elem->QueueMessage(message);
    return true;
}

// Returns null if either lookup fails, that is for an id that was not handed out or whose client
// is gone.
clConnectElem* clConnectList::FindByConnectId(int connectId)
{
    auto it = m_connectIds.find(connectId);
    return it == m_connectIds.end() ? nullptr : Find(it->second);
}
