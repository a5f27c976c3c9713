/*
 * Wraps one connection element per service server and keeps the wrappers in a list sorted by id.
 * Add connects before it inserts, so a failed connect leaves the list unchanged. IsConnected runs
 * the element's Engine, which means that FirstDeadId also drives the connections it visits.
 * Receive gathers messages into one pending queue that is separate from the connections, so a
 * message already taken can still be delivered after its connection is removed.
 */
#include "client/CConnectionList.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint8_t kPlayer = 4;
// Ids order as signed numbers.
bool Less(uint32_t a, uint32_t b) { return int32_t(a) < int32_t(b); }
} // namespace

CConnection::~CConnection() { delete m_endpoint; }

bool CConnection::Connect(const char* address, uint16_t port, uint8_t destination, int32_t keepAlive, uint32_t id,
                          uint32_t userValue)
{
    delete m_endpoint;
    m_endpoint = new clConnectElem(0x22, keepAlive, kPlayer, destination, ReceiveTimeout);
    const bool ok = m_endpoint->Connect(address, port, 0);
    // Address, id and port are stored even when the connect failed; address text beyond 131
    // characters is cut.
    std::snprintf(m_address, sizeof m_address, "%s", address ? address : "");
    m_id = id;
    m_port = port;
    m_userValue = userValue;
    return ok;
}

bool CConnection::Disconnect()
{
    delete m_endpoint;
    m_endpoint = nullptr;
    return true;
}

bool CConnection::IsConnected() { return m_endpoint && m_endpoint->Engine(); }

// True says that the message was queued on the element, not that it reached the server.
bool CConnection::Send(uint8_t type, uint8_t destination, const clDataList& payload)
{
    if (!m_endpoint) return false;
    clTqMessage message(type, 0, kPlayer, destination, &payload);
    m_endpoint->QueueMessage(message);
    return true;
}

int CConnection::Socket() const
{
    if (!m_endpoint || !m_endpoint->m_tcp || !m_endpoint->m_tcp->m_connected) return -1;
    return int(m_endpoint->m_tcp->m_socket.m_handle);
}

void CConnection::GetLocalAddress(char* out)
{
    out[0] = '\0';
    if (m_endpoint) m_endpoint->GetLocalAddress(out);
}

CCurMessage* CConnection::Receive()
{
    if (!m_endpoint) return nullptr;
    clMessage* m = m_endpoint->GetMessage();
    if (!m) return nullptr;
    // Stays null when a game message is dropped, so a null result does not prove that the element
    // has run out of messages.
    CCurMessage* record = nullptr;
    if (m->m_kind == clMessageKindService) {
        auto* service = static_cast<clTqMessage*>(m);
        record = new CCurMessage(service->m_type, service->m_payload, m_id);
    } else {
        // Game messages have no payload list: they carry nothing for the services.
        clWarnTrace("Game message type %d on a service connection dropped\n", m->m_type);
    }
    delete m;
    return record;
}

CConnectionList::~CConnectionList()
{
    m_localAddress[0] = '\0';
    DeleteAll();
    m_pending.DeleteAll();
}

CConnection* CConnectionList::FindById(uint32_t id)
{
    for (CConnection* c : *this) {
        if (c->m_id == id) return c;
        // Ids ascend, so the first larger one ends the search. Compared as signed numbers,
        // 0xFFFFFFFF is -1 and sorts before 0.
        if (Less(id, c->m_id)) break;
    }
    return nullptr;
}

bool CConnectionList::Add(const char* address, uint16_t port, uint8_t destination, int32_t keepAlive, uint32_t id,
                          uint32_t userValue)
{
    if (FindById(id)) return false;
    auto* c = new CConnection;
    if (!c->Connect(address, port, destination, keepAlive, id, userValue)) {
        delete c;
        return false;
    }
    // Stops at the first larger id: adding 5 to 3 and 7 inserts before 7. FindById and RemoveById
    // end their search early and would miss an entry that is out of order.
    auto it = begin();
    while (it != end() && !Less(id, (*it)->m_id)) ++it;
    insert(it, c);
    return true;
}

bool CConnectionList::RemoveById(uint32_t id)
{
    for (auto it = begin(); it != end(); ++it) {
        if ((*it)->m_id == id) {
            DeleteAt(it);
            return true;
        }
        if (Less(id, (*it)->m_id)) return false;
    }
    return false;
}

bool CConnectionList::DisconnectAll()
{
    while (!empty()) {
        front()->Disconnect();
        DeleteAt(begin());
    }
    return true;
}

int CConnectionList::Sockets(int* out, int max) const
{
    int n = 0;
    for (auto it = begin(); it != end() && n < max; ++it)
        if (const int s = (*it)->Socket(); s >= 0) out[n++] = s;
    return n;
}

// Stops at the first dead connection, so those behind it are not pumped by this call.
uint32_t CConnectionList::FirstDeadId()
{
    for (CConnection* c : *this)
        if (!c->IsConnected()) return c->m_id;
    return 0;
}

bool CConnectionList::SendToId(uint32_t id, uint8_t type, uint8_t destination, const clDataList& payload)
{
    CConnection* c = FindById(id);
    return c && c->Send(type, destination, payload);
}

bool CConnectionList::SendToAll(uint8_t type, uint8_t destination, const clDataList& payload)
{
    // The first refusal ends the loop: connections before it have the message queued, those after
    // it do not.
    for (CConnection* c : *this)
        if (!c->Send(type, destination, payload)) return false;
    return true;
}

CCurMessage* CConnectionList::Receive()
{
    // If A holds A1 and A2 and B holds B1, the first call queues A1 and B1 and returns A1; the
    // next queues A2 and returns B1.
    for (CConnection* c : *this)
        if (CCurMessage* m = c->Receive()) m_pending.push_back(m);
    if (m_pending.empty()) return nullptr;
    auto* copy = new CCurMessage(*m_pending.front());
    m_pending.DeleteFirst();
    return copy;
}

void CConnectionList::GetLocalAddress(char* buffer)
{
    // The buffer is input as well as output: an empty string asks for a fresh address from the
    // first connection, other text takes the cached one. It must be terminated on entry and have
    // room for 132 bytes.
    if (buffer[0] == '\0' && !empty()) front()->GetLocalAddress(m_localAddress);
    std::strcpy(buffer, m_localAddress);
}
