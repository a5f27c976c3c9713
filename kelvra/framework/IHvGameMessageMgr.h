// IHvGameMessageMgr: the router interface that every part of the game reaches
// through the global message-manager pointer (HvGameMessageMgr::Existing).
#pragma once

#include <cstdint>

class HvGameMessage;
class HvRunnable;
class IHvGameMessageHandler;

// The interface is not itself an HvRunnable; life-cycle calls such as Start or Shutdown go through
// the pointer from GetRunnable.
class IHvGameMessageMgr {
public:
    virtual int32_t Initialize() = 0;
    virtual HvRunnable* GetRunnable() = 0;
    virtual void Post(HvGameMessage* message, bool flush) = 0;
    virtual void Dispatch(HvGameMessage* message, bool flush) = 0;
    virtual void Enqueue(HvGameMessage* message) = 0;
    virtual void PostAndRelease(HvGameMessage* message) = 0;
    // Overloads differ only in the owned flag, so an implementation must supply both; neither has
    // a default argument.
    virtual void RegisterProcessor(uint16_t id, IHvGameMessageHandler* handler, int32_t priority, bool owned) = 0;
    virtual void RegisterProcessor(uint16_t id, IHvGameMessageHandler* handler, int32_t priority) = 0;
    virtual void UnregisterProcessor(uint16_t id, const void* key) = 0;
    virtual bool IsRegistered(const void* key) const = 0;
    virtual uint16_t GetMaxMessageId() const = 0;
    virtual void PostIfLocalRole(uint8_t group, HvGameMessage* message, bool flush) = 0;
    virtual void PostToNetworkIfLocalRole(uint8_t group, HvGameMessage* message, bool flush) = 0;

protected:
    // Protected and not virtual: code holding only this interface cannot delete the manager, so
    // its lifetime stays with whoever knows the concrete type.
    ~IHvGameMessageMgr() = default;
};
