// OrlObjectMgr: the game's game-object manager (manager id 37, "Object
// Manager"): the engine's HvGameObjectMgr behind the game interface
// IOrlObjectMgr, with typed look-ups of simulated objects by object id.
// Created by the game manager, initialised and updated by the simulation
// manager as its child. It publishes itself as IOrlObjectMgr and as the
// game-object manager every game object registers its handlers with.
//
// It keeps HvGameObjectMgr's table sizes (room for 32 ids, grown in steps of
// 32). The look-ups answer null for an id without an object and for an
// object of another kind; GetFieldOfView answers a human's current field of
// view and the game's default one (pi/2) for any other id.
#pragma once

#include <cstdint>

#include "sim/HvGameObjectMgr.h"
#include "sim/IOrlObjectMgr.h"

class OrlSimController;

class OrlObjectMgr : public IOrlObjectMgr, public HvGameObjectMgr {
public:
    // The default field of view of the game constants, in radians.
    static constexpr float kDefaultFieldOfView = 1.5707963705062866f;

    // The single instance, made on the first call.
    static OrlObjectMgr* GetInstance();
    // The instance, or null.
    static OrlObjectMgr* Existing() { return s_instance; }

    ~OrlObjectMgr() override;

    // IOrlObjectMgr (the first ten forward to HvGameObjectMgr).
    int32_t Initialize() override;
    HvRunnable* GetManager() override { return GetRunnable(); }
    HvGameObject* GetGameObject(int32_t id) const override { return HvGameObjectMgr::GetGameObject(id); }
    uint16_t GetObjectType(int32_t id) const override { return GetGameObjectClass(id); }
    bool IsObjectLive(int32_t id) const override { return IsValidGameObject(id); }
    int32_t AllocateObjectId() override { return AllocateGameObjectId(); }
    void RegisterObjectHandler(uint16_t messageId, int32_t objectId, IHvGameObjectMessageHandler* handler,
                               bool owned) override
    {
        RegisterGameObjectMessageHandler(messageId, objectId, handler, owned);
    }
    void RegisterObjectHandlerUnowned(uint16_t messageId, int32_t objectId,
                                      IHvGameObjectMessageHandler* handler) override
    {
        RegisterGameObjectMessageHandler(messageId, objectId, handler, false);
    }
    void UnregisterObjectHandler(uint16_t messageId, int32_t objectId) override
    {
        UnregisterGameObjectMessageHandler(messageId, objectId);
    }
    uint8_t GetObjectMgrFlag() const override { return IsReplicationEnabled() ? 1 : 0; }
    float GetFieldOfView(int32_t id) override;
    IOrlSimController* GetSimController(int32_t id) override;
    ISimHuman* GetSimHuman(int32_t id) override;
    ISimVehicle* GetSimVehicle(int32_t id) override;

    // The simulated object registered under the id, or null.
    OrlSimController* FindSimController(int32_t id) const;

private:
    OrlObjectMgr();

    static inline OrlObjectMgr* s_instance = nullptr;
};
