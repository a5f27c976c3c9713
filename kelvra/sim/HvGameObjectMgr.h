// HvGameObjectMgr: the engine's registry of game objects (manager id 37,
// "Object Manager"). Every simulated object is a game object with a 32-bit
// object id that is the same on every peer.
//
// What it does:
// - Creates objects by class id at a given id (message 69) and hands out free
//   ids (AllocateGameObjectId, lowest free first).
// - Deletes them at its next Update (message 71) or at once (message 76).
// - Routes a message to the one object whose id is its first parameter, for
//   every message id that an object registered a handler for.
// - Replicates object state: per object the set of players (bit n = player n)
//   that receive its state updates, and in every Update the state messages of
//   the objects whose update is due or whose state changed.
// - Writes and reads the set of objects in a saved game.
//
// Rules and limits:
// - Object ids run from 0 to kObjectIdCap - 1. Ids come from peers in message
//   69, so an id outside that range is refused with a log line, as is a class
//   id without a creator or whose creator makes no game object.
// - Message 69 at an id that still holds an object deletes that object first
//   (handlers unregistered, reference dropped), marked for deletion or not; an
//   unmarked one is logged as overwritten.
// - Saves: highestObjectId (i32), count of alive records (u32), then per alive
//   record in id order: id (u32), class id (u16), the object's own form. Read
//   checks the count against the bytes left and every id against the cap; a
//   bad save is logged and throws HvFileException, as does an object form
//   whose own id is not its entry's. An object created by the
//   failing entry is deleted again; the entries read before it stay.
// - Records and handler records come from pools that never shrink, so the
//   steady-state Update and routing allocate nothing.
// - An object's owner-update request (NeedsOwnerUpdate) is not kept: no
//   class of object and no manager is given a step that sets it, so a state
//   message goes to the channel mask alone.
// Main thread only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "foundation/HvArray.h"
#include "framework/HvGameMessageQueue.h"
#include "framework/HvManager.h"

class HvGameMessage;
class HvGameObject;
class HvGameObjectState;
class IHvGameObjectMessageHandler;
template <class T>
class HvMemoryPool;

class IHvGameObjectMgr {
public:
    virtual int32_t Initialize() = 0;
    virtual HvRunnable* GetRunnable() = 0;
    // The object, or null for -1, an id outside the table or an empty slot.
    virtual HvGameObject* GetGameObject(int32_t id) const = 0;
    // The object's class id, 0 without an object.
    virtual uint16_t GetGameObjectClass(int32_t id) const = 0;
    // A record exists, is alive and is not marked for deletion.
    virtual bool IsValidGameObject(int32_t id) const = 0;
    // The lowest free id, now taken; -1 (logged) when all ids below the cap are taken.
    virtual int32_t AllocateGameObjectId() = 0;
    virtual void RegisterGameObjectMessageHandler(uint16_t messageId, int32_t objectId,
                                                  IHvGameObjectMessageHandler* handler, bool owned) = 0;
    virtual void RegisterGameObjectMessageHandler(uint16_t messageId, int32_t objectId,
                                                  IHvGameObjectMessageHandler* handler) = 0;
    virtual void UnregisterGameObjectMessageHandler(uint16_t messageId, int32_t objectId) = 0;
    virtual bool IsReplicationEnabled() const = 0;

protected:
    ~IHvGameObjectMgr() = default;
};

class HvGameObjectMgr : public IHvGameObjectMgr, public HvManager {
public:
    static constexpr uint16_t kTypeId = 37;
    static constexpr int32_t kInitialIds = 32;
    static constexpr int32_t kIdGrowStep = 32;
    // Ids at and above this are refused: ids come from peers and saves.
    static constexpr int32_t kObjectIdCap = 16384;
    static constexpr int32_t kChannelCount = 2;

    static constexpr uint16_t kMsgCreateGameObject = 69;
    static constexpr uint16_t kMsgGameObjectCreated = 70;
    static constexpr uint16_t kMsgDeleteGameObject = 71;
    static constexpr uint16_t kMsgChangeOwner = 72;
    static constexpr uint16_t kMsgReplication = 73;
    static constexpr uint16_t kMsgFullState = 74;
    static constexpr uint16_t kMsgControlChanged = 75;
    static constexpr uint16_t kMsgDeleteNow = 76;
    static constexpr uint16_t kMsgViewSubject = 23;
    static constexpr uint16_t kMsgPlayerAdded = 137;
    static constexpr uint16_t kMsgPlayerRemoved = 138;

    struct GameObjectRec {
        uint8_t replicating = 0;
        uint8_t alive = 0;
        uint8_t markedForDeletion = 0;
        HvGameObject* object = nullptr;
        HvGameObjectState* shadow = nullptr;
        uint64_t channelMasks[kChannelCount] = {0, 0};
        uint8_t savedOwner = 255;
    };
    struct HandlerRec {
        IHvGameObjectMessageHandler* handler = nullptr;
        uint8_t owned = 0;
    };

    // The published manager (the game's OrlObjectMgr, or a plain one), or null.
    static HvGameObjectMgr* Existing() { return s_instance; }
    // The published manager; a plain HvGameObjectMgr is made when none exists.
    static HvGameObjectMgr* GetInstance();

    HvGameObjectMgr(int32_t initialIds = kInitialIds, int32_t growStep = kIdGrowStep);
    ~HvGameObjectMgr() override;

    // IHvGameObjectMgr
    int32_t Initialize() override;
    HvRunnable* GetRunnable() override { return this; }
    HvGameObject* GetGameObject(int32_t id) const override;
    uint16_t GetGameObjectClass(int32_t id) const override;
    bool IsValidGameObject(int32_t id) const override;
    int32_t AllocateGameObjectId() override;
    void RegisterGameObjectMessageHandler(uint16_t messageId, int32_t objectId, IHvGameObjectMessageHandler* handler,
                                          bool owned) override;
    void RegisterGameObjectMessageHandler(uint16_t messageId, int32_t objectId,
                                          IHvGameObjectMessageHandler* handler) override;
    void UnregisterGameObjectMessageHandler(uint16_t messageId, int32_t objectId) override;
    bool IsReplicationEnabled() const override { return replicationEnabled_ != 0; }

    virtual void HandleGameObjectMessage(HvGameMessage* message);
    virtual void BroadcastToGameObjects(HvGameMessage* message);
    virtual void HandlePlayerAdded(HvGameMessage* message);
    virtual void HandlePlayerRemoved(HvGameMessage* message);

    // Runnable and streamable.
    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Object Manager"; }
    void Update() override;
    virtual void InitMission(bool quick);
    // The runnable's mission reset.
    void Reset(bool quick) override { InitMission(quick); }
    void Shutdown() override;
    int32_t RegisterHandlers() override;
    void OnStateChanged(HvGameMessage* message) override;
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    // Messages 69 to 76.
    void ProcessMessage(HvGameMessage* message);

    // Makes an object of the class at the id, registered with its handlers;
    // null (logged) for an id outside 0 to cap - 1 or a class without a game
    // object creator. The slot must be free.
    HvGameObject* CreateGameObject(uint16_t classId, int32_t id, uint8_t owner);
    // Deletes the object at the id when its record is marked for deletion.
    void DeleteGameObject(int32_t id);
    void DeleteAllGameObjects();
    void ClearGameObjectMessageHandlers();
    void SetReplication(bool on);
    void AssignPlayerChannel(int8_t player, int32_t channel);

    int32_t GetHighestObjectId() const { return highestObjectId_; }
    const GameObjectRec* GetRecord(int32_t id) const;
    int32_t GetIdTableSize() const { return idInUse_.Count(); }
    int32_t GetDeferredCount() const { return deferredMessages_.Count(); }

protected:
    static void Publish(HvGameObjectMgr* manager) { s_instance = manager; }

private:
    GameObjectRec* Rec(int32_t id) const;
    // Grows records and idInUse to cover the id.
    bool CoverId(int32_t id);
    void ResetRecord(GameObjectRec& rec);
    void StartReplicating(GameObjectRec& rec);
    void StopReplicating(GameObjectRec& rec);
    void AssignPlayerChannel(GameObjectRec& rec, int8_t player, int32_t channel);
    void HandleCreate(HvGameMessage* message);
    void PostCreated(HvGameObject* object, int32_t id);
    // Message 69's class, id and owner are peers' values: false (logged) when out of range.
    bool CheckIncomingId(int32_t id, const char* where) const;
    HvGameMessage* BuildStateMessage(GameObjectRec& rec, int32_t id, int32_t mode);

    static inline HvGameObjectMgr* s_instance = nullptr;

    HvArray<GameObjectRec*> records_;
    HvArray<uint8_t> idInUse_;
    int32_t messageIdCount_ = 0;
    std::unique_ptr<uint8_t[]> handlerTableRegistered_;
    std::unique_ptr<HvArray<HandlerRec*>*[]> handlerTables_;
    HvGameMessageQueue deferredMessages_;
    uint8_t replicationEnabled_ = 0;
    int32_t highestObjectId_ = -1;
    std::unique_ptr<HvMemoryPool<GameObjectRec>> recordPool_;
    std::unique_ptr<HvMemoryPool<HandlerRec>> handlerPool_;
};
