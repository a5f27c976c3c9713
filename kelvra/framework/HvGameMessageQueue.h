// HvGameMessageQueue: an intrusive first-in first-out queue of game messages.
//
// Messages are chained through their own link, so queuing never allocates; a
// message sits in at most one queue at a time, and Push refuses (with a log
// line) a message that is already queued rather than corrupt the chain.
// Push raises the message's reference count; Pop drops that reference and
// returns the message, so a caller must hold a reference of its own on every
// message it queues. Clear pops everything; the destructor clears.
#pragma once

#include <cstdint>

#include "framework/HvObject.h"

class HvGameMessage;

class HvGameMessageQueue : public HvObject {
public:
    static constexpr uint16_t kTypeId = 29;

    HvGameMessageQueue() = default;
    ~HvGameMessageQueue() override;

    uint16_t GetTypeId() const override { return kTypeId; }

    // False for null or a message already in a queue.
    bool Push(HvGameMessage* message);
    // The oldest message, or null when empty.
    HvGameMessage* Pop();
    void Clear();

    int32_t Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    HvGameMessage* Head() const { return head_; }

private:
    HvGameMessage* head_ = nullptr;
    HvGameMessage* tail_ = nullptr;
    int32_t count_ = 0;
};
