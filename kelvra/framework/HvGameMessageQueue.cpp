/*
 * Keeps the chain, the owner mark on each message and the count in step, so that Push can tell
 * whether a message is queued without a walk. Clear drops references without the second holder
 * that Pop needs.
 */
#include "framework/HvGameMessageQueue.h"

#include <cassert>

#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"

HvGameMessageQueue::~HvGameMessageQueue()
{
    Clear();
}

bool HvGameMessageQueue::Push(HvGameMessage* message)
{
    if (!message) return false;
    // The mark covers every queue, so a message parked as deferred cannot also be pending.
    if (message->queue_) {
        if (HvLog* log = HvLog::Get()) {
            *log << "HvGameMessageQueue: Message " << message->GetId() << " is already queued\n";
            log->Flush();
        }
        return false;
    }
    message->AddRef();
    message->queue_ = this;
    message->queueNext_ = nullptr;
    if (tail_) tail_->queueNext_ = message;
    else head_ = message;
    tail_ = message;
    ++count_;
    return true;
}

HvGameMessage* HvGameMessageQueue::Pop()
{
    HvGameMessage* m = head_;
    if (!m) return nullptr;
    head_ = m->queueNext_;
    m->queueNext_ = nullptr;
    m->queue_ = nullptr;
    if (--count_ == 0) {
        head_ = nullptr;
        tail_ = nullptr;
    }
    assert(m->GetRefCount() > 1 && "a queued message must have a holder besides the queue");
    // The caller's reference keeps the message alive here: a count of 2 falls to 1, and the
    // returned pointer stays valid.
    m->Release();
    return m;
}

void HvGameMessageQueue::Clear()
{
    // The queue may be the last holder here: each message loses the queue's
    // reference and goes back to its pool when that was the last.
    while (HvGameMessage* m = head_) {
        head_ = m->queueNext_;
        m->queueNext_ = nullptr;
        m->queue_ = nullptr;
        --count_;
        m->Release();
    }
    tail_ = nullptr;
    count_ = 0;
}
