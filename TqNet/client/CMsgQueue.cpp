/*
 * Holds received messages in arrival order and works out the 16-bit keys by which they are found.
 * PeekType reports the key of the head alone, while Take searches from the front with the wider
 * test in Matches, so a service normally peeks and then takes by the key it saw. The mutex is held
 * for one operation at a time, so a peek and the take after it are two separate steps. Ownership
 * enters with Push and leaves with Take or TakeFirst, whose caller must delete the record.
 */
#include "client/CMsgQueue.h"

#include "connection/clMessage.h"
#include "connection/clTrace.h"

// A null payload becomes an empty list, so a message built here has a list to read and passes the
// payload test in Push.
CCurMessage::CCurMessage(uint8_t type, const clDataList* payload, uint32_t source)
    : m_type(type), m_data(payload ? new clDataList(*payload) : new clDataList), m_source(source)
{
}

CCurMessage::CCurMessage(const CCurMessage& other)
    : m_type(other.m_type), m_data(other.m_data ? new clDataList(*other.m_data) : nullptr), m_source(other.m_source)
{
    for (int i = 0; i < 3; ++i) m_reserved[i] = other.m_reserved[i];
}

CCurMessage::~CCurMessage() { delete m_data; }

uint16_t CMsgRequestType(const CCurMessage& message, bool orText)
{
    if (!message.m_data || (message.m_type != 38 && message.m_type != 39)) return 0;
    uint8_t b = 0;
    if (message.m_data->GetBinary(&b, 1, 0)) return b;
    if (orText) message.m_data->GetNumber(b, 0);
    return b;
}

uint16_t CMsgRelaySubtype(const CCurMessage& message, bool& relaysReply, uint16_t& requestSubtype)
{
    relaysReply = false;
    requestSubtype = 0;
    if (!message.m_data || (message.m_type != 204 && message.m_type != 209)) return 0;
    uint16_t subtype = 0;
    message.m_data->GetNumber(subtype, 0);
    if (subtype == 38 || subtype == 39) {
        relaysReply = true;
        clDataList* nested;
        if (message.m_data->GetListItemAt(nested, 1)) nested->GetNumber(requestSubtype, 0);
    }
    return subtype;
}

// A 204 message with 7 at item 0 gets key 7. With 38 at item 0 and a nested list that starts with
// 5 it gets key 5, so a relayed reply is routed like the request it answers.
uint16_t CMsgPeekKey(const CCurMessage& message)
{
    if (message.m_type == 38 || message.m_type == 39) return CMsgRequestType(message, false);
    if (message.m_type == 204 || message.m_type == 209) {
        bool reply;
        uint16_t request;
        const uint16_t subtype = CMsgRelaySubtype(message, reply, request);
        return reply ? request : subtype;
    }
    return message.m_type;
}

namespace {
// One message can answer to several keys: a 204 relay of a 38 reply to request 5 matches 38, 5 and
// 204. The head matches any nonzero key that CMsgPeekKey gives for it, which is why taking by the
// peeked key reaches the head first.
bool Matches(const CCurMessage& m, uint16_t key)
{
    if (m.m_type == 204 || m.m_type == 209) {
        bool reply;
        uint16_t request;
        const uint16_t subtype = CMsgRelaySubtype(m, reply, request);
        if (subtype == key || (reply && request == key)) return true;
    }
    if (m.m_type == key) return true;
    if ((m.m_type == 38 || m.m_type == 39) && CMsgRequestType(m, true) == key) return true;
    return false;
}
} // namespace

CMsgQueue::CMsgQueue() : m_lock(CreateMutexA(nullptr, FALSE, nullptr)) {}

CMsgQueue::~CMsgQueue()
{
    if (m_lock) CloseHandle(m_lock);
    for (CCurMessage* m : m_messages) delete m;
}

// Callers must leave the list alone and skip Unlock when this returns false.
bool CMsgQueue::Lock() { return m_lock && WaitForSingleObject(m_lock, INFINITE) == WAIT_OBJECT_0; }
void CMsgQueue::Unlock() { ReleaseMutex(m_lock); }

void CMsgQueue::Push(CCurMessage* message)
{
    if (!message) return;
    // Type 0 is no message of the service, and 0 is what PeekType reports for
    // an empty queue: such a message would stop every engine at the head and
    // stay queued for ever.
    if (message->m_type == 0) {
        clWarnTrace("Message of type 0 from connection %u dropped\n", unsigned(message->m_source));
        delete message;
        return;
    }
    // The key rules read the payload: a record without one never reaches them.
    if (!message->m_data || !Lock()) {
        clWarnTrace("Message type %d dropped: not queued\n", message->m_type);
        delete message;
        return;
    }
    m_messages.push_back(message);
    Unlock();
}

uint16_t CMsgQueue::PeekType()
{
    if (!Lock()) return 0;
    const uint16_t key = m_messages.empty() ? 0 : CMsgPeekKey(*m_messages.front());
    Unlock();
    return key;
}

CCurMessage* CMsgQueue::Take(uint16_t key)
{
    if (!Lock()) return nullptr;
    CCurMessage* found = nullptr;
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
        if (Matches(**it, key)) {
            found = *it;
            // The erase invalidates the iterator, so the loop has to end here.
            m_messages.erase(it);
            break;
        }
    }
    Unlock();
    return found;
}

void CMsgQueue::Clear()
{
    if (!Lock()) return;
    for (CCurMessage* m : m_messages) delete m;
    m_messages.clear();
    Unlock();
}

size_t CMsgQueue::Count()
{
    if (!Lock()) return 0;
    const size_t n = m_messages.size();
    Unlock();
    return n;
}

CCurMessage* CMsgQueue::TakeFirst()
{
    if (!Lock()) return nullptr;
    CCurMessage* head = nullptr;
    if (!m_messages.empty()) {
        head = m_messages.front();
        m_messages.pop_front();
    }
    Unlock();
    return head;
}
