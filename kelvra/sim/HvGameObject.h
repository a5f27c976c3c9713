// HvGameObject: the engine's game object. A reference-counted streamable
// object with a game-object id, an owner, a periodic-update timer, a game
// message processor and a runnable. The game-object manager (HvGameObjectMgr)
// creates, numbers, routes messages to and deletes every game object.
//
// Rules:
// - objectId is set by SetObjectId when the manager registers the object;
//   the constructor leaves it at -1 (no id).
// - RegisterHandlers registers message 75 under the object's id with the
//   published game-object manager; UnregisterHandlers removes it. Without a
//   manager both do nothing. The handler calls HandleGameMessage, so classes
//   that override it receive every registered id and pass on what they do
//   not handle.
// - Control modes (aiControlled): 0 driven by this machine's player input,
//   1 driven by the AI and owned here, 2 driven by the AI and owned elsewhere.
// - ownerPlayer 255 is no player; ownerName is "AI" until renamed.
// - IsLocallyOwned compares with the rules manager's local player (player 0
//   without one). The network manager keeps no state flag yet, so it counts
//   as clear.
// - Read and Write stream objectId as 4 little-endian bytes; a short stream
//   sets the stream's failbit and leaves the id unchanged.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvGameMessageProcessor.h"
#include "framework/HvObject.h"
#include "framework/HvRunnable.h"

class HvGameMessage;
class HvGameObjectState;

class HvGameObject : public HvObject, public HvGameMessageProcessor, public HvRunnable {
public:
    static constexpr uint16_t kMsgControlChanged = 75;
    static constexpr uint8_t kNoPlayer = 255;

    HvGameObject();
    ~HvGameObject() override;

    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    // Runnable: the periodic run of the object; empty here.
    void Update() override {}

    // Message processor: 75 goes to OnControlChanged, others are ignored.
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;

    // Builds the object from a creation message (message 69's nested data).
    virtual void InitFromMessage(HvGameMessage* message) = 0;
    virtual int32_t GetObjectId() const { return objectId; }
    virtual const HvString& GetOwnerName() const { return ownerName; }
    virtual void SetOwnerName(const HvString& name) { ownerName = name; }
    virtual uint8_t GetOwnerPlayer() const { return ownerPlayer; }
    // Stores the owner; an AI-controlled object is then renamed "AI_<id>".
    virtual void SetOwnerPlayer(uint8_t player);
    virtual bool IsOwnedBy(uint8_t player) const { return player == ownerPlayer; }
    // Told after a lent ownership is given back; no class gives it a step.
    virtual void OnOwnershipRestored() {}
    virtual bool IsPlayerControlled() const { return aiControlled == 0; }
    virtual bool IsLocallyOwned() const;
    virtual bool IsAIControlled() const { return aiControlled == 1; }
    virtual uint8_t GetUpdateFlag() const { return updateFlag; }
    // The current replicated state record; null in the base.
    virtual HvGameObjectState* GetStateRecord() { return nullptr; }
    virtual void ResetStateRecord() {}
    virtual void SetUpdateInterval(float seconds) { updateInterval = seconds; }
    virtual float GetUpdateInterval() const { return updateInterval; }
    virtual void ScheduleNextUpdate();
    virtual void ResetUpdateTime();
    virtual bool IsUpdateDue(float t) const { return t >= nextUpdateTime; }
    virtual void SetUpdateFlag(uint8_t v);
    // Stores v; v 0 (a player takes over) posts message 75 (id, true).
    virtual void SetAIControlled(int32_t v);
    // Message 75 (object id, a player now controls it): renames the owner.
    virtual void OnControlChanged(HvGameMessage* message);
    virtual void SetObjectId(int32_t id) { objectId = id; }
    virtual void SetOwnerNameFromId();

    int32_t GetAIControlMode() const { return aiControlled; }
    float GetNextUpdateTime() const { return nextUpdateTime; }

protected:
    int32_t objectId = -1;
    float nextUpdateTime = 0.0f;
    float updateInterval = 2.0f;
    uint8_t updateFlag = 0;
    int32_t aiControlled = 1;
    uint8_t ownerPlayer = kNoPlayer;
    HvString ownerName{"AI"};
};
