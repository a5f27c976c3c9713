/*
 * Takes game messages from callers, sends them to remote players and hands them to the handlers of
 * their id. Post ends in Dispatch, at once or when a deferral ends, and Dispatch splits the work
 * between the network manager and DeliverLocal. Enqueue leads to DeliverLocal through Update,
 * without touching the network. Local delivery walks the handler lists, which RegisterHandlers has
 * to build before anything can register. The delivery depth decides whether an unregistered record
 * is freed at once or left for Sweep.
 */
#include "framework/HvGameMessageMgr.h"

#include <limits>

#include "foundation/HvLog.h"
#include "foundation/HvMemoryPool.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvNetworkMgr.h"

namespace {
HvGameMessageMgr* g_router = nullptr;

bool IsLocalPlayerOfGroup(uint8_t group)
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    // Without a rules manager the peer plays alone and holds every role.
    return rules ? rules->IsLocalPlayerOfGroup(group) : true;
}

void SendToNetwork(HvGameMessage* message, bool flush)
{
    if (HvNetworkMgr* net = HvNetworkMgr::Existing()) net->SendGameMessage(message, flush);
}
} // namespace

HvGameMessageMgr* HvGameMessageMgr::Existing()
{
    return g_router;
}

void HvGameMessageMgr::Publish(HvGameMessageMgr* router)
{
    g_router = router;
}

HvGameMessageMgr::HvGameMessageMgr(uint16_t maxMessageId)
    : maxMessageId_(maxMessageId),
      recordPool_(std::make_unique<HvMemoryPool<ProcessorRec>>("HvGameMessageMgr::ProcessorRec", 128, 1, 8))
{
}

HvGameMessageMgr::~HvGameMessageMgr()
{
    // The lists are null when RegisterHandlers never ran. Records marked removed are still linked
    // here, so their owned handlers are deleted too; the records themselves belong to recordPool_,
    // a member that goes with the router.
    if (processorLists_) {
        for (uint32_t id = 0; id <= maxMessageId_; ++id) {
            for (ProcessorRec* rec = processorLists_[id].next; rec; rec = rec->next) {
                if (rec->owned) delete rec->handler;
            }
        }
    }
    // The queues' messages also carry the reference that Post or Enqueue took.
    while (HvGameMessage* m = deferredQueue_.Pop()) m->Release();
    while (HvGameMessage* m = pendingQueue_.Pop()) m->Release();
    if (g_router == this) g_router = nullptr;
}

// Tests the id range alone, so a message can go to the network before the handler lists exist;
// CheckId is the gate for code that indexes them.
bool HvGameMessageMgr::CheckRange(uint16_t id, const char* operation) const
{
    if (id <= maxMessageId_) return true;
    if (HvLog* log = HvLog::Get()) {
        *log << "HvGameMessageMgr::" << operation << "() message id out of range: " << id << '\n';
        log->Flush();
    }
    return false;
}

bool HvGameMessageMgr::CheckId(uint16_t id, const char* operation) const
{
    if (id <= maxMessageId_ && processorLists_) return true;
    if (HvLog* log = HvLog::Get()) {
        if (!processorLists_)
            *log << "HvGameMessageMgr::" << operation << "() called before the handler lists exist, id " << id << '\n';
        else
            *log << "HvGameMessageMgr::" << operation << "() message id out of range: " << id << '\n';
        log->Flush();
    }
    return false;
}

int32_t HvGameMessageMgr::Initialize()
{
    return HvManager::Initialize();
}

void HvGameMessageMgr::Post(HvGameMessage* message, bool flush)
{
    if (!message) return;
    // Post takes its own reference because Pop gives up the queue's before returning the message;
    // if Push refuses, that reference goes back at once. The flush argument is not kept: deferred
    // messages are later dispatched with false.
    if (deferCount_ > 0) {
        message->AddRef();
        if (!deferredQueue_.Push(message)) message->Release();
        return;
    }
    Dispatch(message, flush);
}

void HvGameMessageMgr::Dispatch(HvGameMessage* message, bool flush)
{
    if (!message || !CheckRange(message->GetId(), "Dispatch")) return;
    if (message->IsRouted()) {
        DeliverLocal(message);
        return;
    }
    // Read before the local bit is cleared below, or local handlers would miss the message. With
    // local player 0 and recipients 0 and 2 (mask 5), forLocal is true, the network gets mask 4,
    // and local delivery follows.
    const bool forLocal = message->IsForLocal();
    if (message->HasRemoteRecipients()) {
        message->RemoveLocalRecipient();
        SendToNetwork(message, flush);
    }
    if (forLocal) DeliverLocal(message);
}

void HvGameMessageMgr::Enqueue(HvGameMessage* message)
{
    if (!message) return;
    message->AddRef();
    if (!pendingQueue_.Push(message)) message->Release();
}

void HvGameMessageMgr::PostAndRelease(HvGameMessage* message)
{
    if (!message) return;
    Post(message, false);
    message->Release();
}

void HvGameMessageMgr::RegisterProcessor(uint16_t id, IHvGameMessageHandler* handler, int32_t priority, bool owned)
{
    if (!handler) return;
    if (!CheckId(id, "RegisterProcessor")) {
        if (owned) delete handler;
        return;
    }
    // Runs before the new record is linked, since afterwards the key would match both and the new
    // one might be the record removed.
    UnregisterProcessor(id, handler->GetKey());
    ProcessorRec* rec = recordPool_->Alloc();
    if (!rec) {
        if (owned) delete handler;
        return;
    }
    rec->handler = handler;
    rec->priority = priority;
    rec->owned = owned;
    rec->removed = false;
    rec->next = nullptr;
    // Before the first record of lower or equal priority: descending order, the
    // newest first among equals. Records awaiting recycling do not count.
    ProcessorRec* prev = &processorLists_[id];
    while (prev->next && (prev->next->removed || prev->next->priority > priority)) prev = prev->next;
    // With priorities 9, 5, 5, 2 and a new 5, the walk stops at the 9, so the new record goes
    // ahead of both older fives.
    rec->next = prev->next;
    prev->next = rec;
}

void HvGameMessageMgr::RegisterProcessor(uint16_t id, IHvGameMessageHandler* handler, int32_t priority)
{
    RegisterProcessor(id, handler, priority, false);
}

void HvGameMessageMgr::FreeRecord(ProcessorRec* rec)
{
    if (rec->owned) delete rec->handler;
    rec->handler = nullptr;
    rec->priority = 0;
    rec->owned = false;
    rec->next = nullptr;
    rec->removed = false;
    recordPool_->Release(rec);
}

void HvGameMessageMgr::UnregisterProcessor(uint16_t id, const void* key)
{
    if (!CheckId(id, "UnregisterProcessor")) return;
    for (ProcessorRec* prev = &processorLists_[id]; ProcessorRec* rec = prev->next; prev = rec) {
        if (rec->removed || !rec->handler->Matches(key)) continue;
        // The depth counts deliveries of every id, so a record is kept even when the running
        // delivery belongs to another id.
        if (deliveryDepth_ > 0) {
            // A delivery may stand on this record or its links: keep it in place,
            // skipped, until the outermost delivery has returned.
            rec->removed = true;
            sweepNeeded_ = true;
        } else {
            prev->next = rec->next;
            FreeRecord(rec);
        }
        return;
    }
}

void HvGameMessageMgr::UnregisterAll()
{
    if (!processorLists_) return;
    for (uint32_t id = 0; id <= maxMessageId_; ++id) {
        ProcessorRec* prev = &processorLists_[id];
        while (ProcessorRec* rec = prev->next) {
            if (deliveryDepth_ > 0) {
                rec->removed = true;
                sweepNeeded_ = true;
                prev = rec;
            } else {
                prev->next = rec->next;
                FreeRecord(rec);
            }
        }
    }
}

void HvGameMessageMgr::Sweep()
{
    sweepNeeded_ = false;
    for (uint32_t id = 0; id <= maxMessageId_; ++id) {
        ProcessorRec* prev = &processorLists_[id];
        // After an unlink prev stays put, so neighbours that are both removed are caught: in A, B,
        // C, D with B and C removed, A ends up linked to D.
        while (ProcessorRec* rec = prev->next) {
            if (rec->removed) {
                prev->next = rec->next;
                FreeRecord(rec);
            } else {
                prev = rec;
            }
        }
    }
}

bool HvGameMessageMgr::IsRegistered(const void* key) const
{
    if (!processorLists_) return false;
    for (int32_t id = maxMessageId_; id >= 0; --id) {
        for (const ProcessorRec* rec = processorLists_[id].next; rec; rec = rec->next) {
            if (!rec->removed && rec->handler->Matches(key)) return true;
        }
    }
    return false;
}

int32_t HvGameMessageMgr::CountProcessors(uint16_t id) const
{
    if (!processorLists_ || id > maxMessageId_) return 0;
    int32_t n = 0;
    for (const ProcessorRec* rec = processorLists_[id].next; rec; rec = rec->next) n += rec->removed ? 0 : 1;
    return n;
}

void HvGameMessageMgr::DeliverLocal(HvGameMessage* message)
{
    if (!message || !CheckId(message->GetId(), "DeliverLocal")) return;
    ++deliveryDepth_;
    // The next link is read after the handler returns, so the record must outlive the call;
    // removal is put off for that reason. A handler registered meanwhile behind this record is
    // still called, one placed ahead of it is not.
    for (ProcessorRec* rec = processorLists_[message->GetId()].next; rec; rec = rec->next) {
        if (!rec->removed) rec->handler->Invoke(message);
    }
    if (--deliveryDepth_ == 0 && sweepNeeded_) Sweep();
}

void HvGameMessageMgr::PostIfLocalRole(uint8_t group, HvGameMessage* message, bool flush)
{
    if (message && IsLocalPlayerOfGroup(group)) Post(message, flush);
}

// The message goes out at once even during a deferral, and local handlers get it from Update
// whether or not the recipients name the local player. Dispatch is not involved, so a local bit
// stays set in what is sent.
void HvGameMessageMgr::PostToNetworkIfLocalRole(uint8_t group, HvGameMessage* message, bool flush)
{
    if (!message || !IsLocalPlayerOfGroup(group) || !CheckRange(message->GetId(), "PostToNetworkIfLocalRole"))
        return;
    if (message->HasRemoteRecipients()) SendToNetwork(message, flush);
    Enqueue(message);
}

void HvGameMessageMgr::Update()
{
    while (HvGameMessage* m = pendingQueue_.Pop()) {
        DeliverLocal(m);
        m->Release();
    }
}

void HvGameMessageMgr::Shutdown()
{
    if (IsShutDown()) return;
    UnregisterAll();
    HvManager::Shutdown();
}

int32_t HvGameMessageMgr::RegisterHandlers()
{
    // Built once, before the first registration, which CheckId would otherwise refuse. Each
    // element is a list head and not a handler, so the first handler is its next; ids run from 0
    // to the maximum inclusive, which for 195 takes 196 heads.
    if (!processorLists_) {
        processorLists_ = std::make_unique<ProcessorRec[]>(static_cast<size_t>(maxMessageId_) + 1);
        for (uint32_t id = 0; id <= maxMessageId_; ++id) processorLists_[id].priority = -1;
    }
    RegisterManagerHooks(*this);
    RegisterProcessor(kMsgDeferral,
                      new HvGameMessageHandler<HvGameMessageMgr>(this, &HvGameMessageMgr::HandleDeferral), 0, true);
    return 0;
}

int32_t HvGameMessageMgr::CreateObjects()
{
    HvClassUtils::GetInstance()->Register(HvGameMessage::kTypeId, &HvGameMessage::AllocFromPool);
    return 0;
}

void HvGameMessageMgr::HandleDeferral(HvGameMessage* message)
{
    HvObject* flag = message ? message->GetParam(0) : nullptr;
    if (!flag) {
        if (HvLog* log = HvLog::Get()) {
            *log << "HvGameMessageMgr: Deferral message without a parameter ignored\n";
            log->Flush();
        }
        return;
    }
    // Deferrals nest: true, true, false, false takes the count through 1, 2, 1 and 0, and just the
    // last one drains the queue. While the count is above zero Post parks the ending message too,
    // so that one has to come through Dispatch or Enqueue.
    if (flag->AsBool()) {
        if (deferCount_ < std::numeric_limits<int32_t>::max()) ++deferCount_;
        return;
    }
    if (deferCount_ == 0) {
        if (HvLog* log = HvLog::Get()) {
            *log << "HvGameMessageMgr: End of deferral without a deferral ignored\n";
            log->Flush();
        }
        return;
    }
    if (--deferCount_ != 0) return;
    // A handler may defer again while the queue drains: the rest then waits.
    while (deferCount_ == 0) {
        HvGameMessage* m = deferredQueue_.Pop();
        if (!m) break;
        // The count is zero here, so what a handler posts now is dispatched at once, ahead of
        // messages still waiting.
        Dispatch(m, false);
        m->Release();
    }
}
