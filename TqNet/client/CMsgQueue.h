// Received-message records and the per-service message queue of the proxy client.
//
// A CCurMessage is one received service message: its type, a deep copy of its
// payload and the id of the connection it came from. A CMsgQueue keeps them in
// arrival order under its own mutex; a service peeks at the head's routing key
// and takes the first message that matches a key, wherever it stands.
// Routing keys: the type; for replies (38, 39) the answered request's type (a
// one-byte block item or decimal text at item 0); for relays (204, 209) the
// relay subtype at item 0, or for a relayed reply the subtype at the head of
// the nested list at item 1.
#pragma once

#include "connection/ExtAlloc.h"
#include "connection/clDataList.h"

#include "sync/Sync.h"

#include <cstdint>

class CCurMessage : public virtual ExtAlloc::OverrideAllocOperators {
public:
    CCurMessage(uint8_t type, const clDataList* payload, uint32_t source);
    CCurMessage(const CCurMessage& other);
    CCurMessage& operator=(const CCurMessage&) = delete;
    ~CCurMessage();

    uint8_t m_type;
    clDataList* m_data;
    uint32_t m_reserved[3] = {0, 0, 0};
    uint32_t m_source;
};

// The routing keys of a received message (0 when absent). The head's key reads
// a reply's request type from a one-byte block only; Take also accepts text.
uint16_t CMsgRequestType(const CCurMessage& message, bool orText);
uint16_t CMsgRelaySubtype(const CCurMessage& message, bool& relaysReply, uint16_t& requestSubtype);
uint16_t CMsgPeekKey(const CCurMessage& message);

class CMsgQueue : public virtual ExtAlloc::OverrideAllocOperators {
public:
    CMsgQueue();
    virtual ~CMsgQueue();
    CMsgQueue(const CMsgQueue&) = delete;
    CMsgQueue& operator=(const CMsgQueue&) = delete;

    // The queue owns the message from here; a message without a payload, or one
    // that cannot be queued, is deleted.
    void Push(CCurMessage* message);
    uint16_t PeekType();
    CCurMessage* Take(uint16_t key);
    void Clear();
    size_t Count();
    // ---- lobby: the head whatever its key, so that a head no key matches
    // cannot stop the queue.
    CCurMessage* TakeFirst();

    ExtAlloc::list<CCurMessage*> m_messages;
    HANDLE m_lock;

private:
    bool Lock();
    void Unlock();
};
