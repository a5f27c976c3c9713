// HvGameMessageMgr: the one router of game messages.
//
// Per message id it keeps a list of handlers (HvGameMessageHandler.h) in
// descending priority; among equal priorities the most recently registered
// comes first. An object has at most one handler per id: registering again
// replaces its earlier one.
//
// Routing (Dispatch): a routed message (from a peer) is delivered locally only.
// Otherwise, when it names remote players its local bit is cleared and the
// network manager sends it; when it named the local player, every handler of
// its id is called in list order. Delivery is synchronous and re-entrant:
// handlers may post, enqueue, register and unregister during delivery. A
// handler removed during delivery is not called again, and the handlers after
// it still receive the message; removed records are recycled, and owned
// handlers deleted, once the outermost delivery has returned.
//
// Post dispatches at once unless delivery is deferred (message 156 with true
// raises the deferral count, with false lowers it, never below zero; at zero the
// deferred messages are dispatched in posting order). Enqueue parks a message
// for the next Update, which delivers it locally (messages enqueued meanwhile
// are delivered in the same Update).
//
// Ids above GetMaxMessageId are refused everywhere with a log line, also for
// the network (an owned handler refused at registration is deleted). Records come from the pool
// "HvGameMessageMgr::ProcessorRec" (1024 at start, 128 per growth), so neither
// registration nor delivery allocates in the steady state.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/HvGameMessageQueue.h"
#include "framework/HvManager.h"
#include "framework/IHvGameMessageMgr.h"

template <class T>
class HvMemoryPool;

class HvGameMessageMgr : public HvManager, public IHvGameMessageMgr {
public:
    static constexpr uint16_t kTypeId = 28;
    static constexpr uint16_t kBaseMaxMessageId = 195;
    static constexpr uint16_t kMsgDeferral = 156;

    struct ProcessorRec {
        IHvGameMessageHandler* handler = nullptr;
        int32_t priority = 0;
        bool owned = false;
        ProcessorRec* next = nullptr;
        // Unregistered while a delivery was running; recycled afterwards.
        bool removed = false;
    };

    // The published router, or null.
    static HvGameMessageMgr* Existing();

    explicit HvGameMessageMgr(uint16_t maxMessageId = kBaseMaxMessageId);
    ~HvGameMessageMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }

    // IHvGameMessageMgr
    int32_t Initialize() override;
    HvRunnable* GetRunnable() override { return this; }
    void Post(HvGameMessage* message, bool flush) override;
    void Dispatch(HvGameMessage* message, bool flush) override;
    void Enqueue(HvGameMessage* message) override;
    void PostAndRelease(HvGameMessage* message) override;
    void RegisterProcessor(uint16_t id, IHvGameMessageHandler* handler, int32_t priority, bool owned) override;
    void RegisterProcessor(uint16_t id, IHvGameMessageHandler* handler, int32_t priority) override;
    void UnregisterProcessor(uint16_t id, const void* key) override;
    bool IsRegistered(const void* key) const override;
    uint16_t GetMaxMessageId() const override { return maxMessageId_; }
    void PostIfLocalRole(uint8_t group, HvGameMessage* message, bool flush) override;
    void PostToNetworkIfLocalRole(uint8_t group, HvGameMessage* message, bool flush) override;

    void UnregisterAll();
    // Calls every live handler of the message's id, in list order.
    void DeliverLocal(HvGameMessage* message);

    // HvManager
    void Update() override;
    void Shutdown() override;
    int32_t RegisterHandlers() override;
    int32_t CreateObjects() override;

    int32_t GetDeferCount() const { return deferCount_; }
    int32_t GetPendingCount() const { return pendingQueue_.Count(); }
    int32_t GetDeferredCount() const { return deferredQueue_.Count(); }
    // Live records of one id (for tests and statistics).
    int32_t CountProcessors(uint16_t id) const;
    HvMemoryPool<ProcessorRec>& RecordPool() { return *recordPool_; }

protected:
    static void Publish(HvGameMessageMgr* router);
    void HandleDeferral(HvGameMessage* message);

private:
    // The id lies in the table (and, for CheckId, the table exists); else a log line.
    bool CheckRange(uint16_t id, const char* operation) const;
    bool CheckId(uint16_t id, const char* operation) const;
    void FreeRecord(ProcessorRec* rec);
    void Sweep();

    HvGameMessageQueue deferredQueue_;
    HvGameMessageQueue pendingQueue_;
    int32_t deferCount_ = 0;
    uint16_t maxMessageId_;
    std::unique_ptr<ProcessorRec[]> processorLists_;
    std::unique_ptr<HvMemoryPool<ProcessorRec>> recordPool_;
    int32_t deliveryDepth_ = 0;
    bool sweepNeeded_ = false;
};
