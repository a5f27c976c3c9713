// IOrlObjectMgr: the game's face of the game-object manager. The AI, the
// mission scripts, the rules, the renderer and the simulated objects find
// objects by game-object id through it and get them back as simulated-object
// interfaces. The first ten operations are HvGameObjectMgr's.
//
// Every look-up of an id without an object answers null (0 for the type).
// GetSimHuman and GetSimVehicle are checked: ids arrive in peers' messages,
// so an object of another kind answers null as well.
#pragma once

#include <cstdint>

class HvGameObject;
class HvRunnable;
class IHvGameObjectMessageHandler;
class IOrlSimController;
class ISimHuman;
class ISimVehicle;

class IOrlObjectMgr {
public:
    virtual int32_t Initialize() = 0;
    virtual HvRunnable* GetManager() = 0;
    virtual HvGameObject* GetGameObject(int32_t id) const = 0;
    virtual uint16_t GetObjectType(int32_t id) const = 0;
    virtual bool IsObjectLive(int32_t id) const = 0;
    virtual int32_t AllocateObjectId() = 0;
    virtual void RegisterObjectHandler(uint16_t messageId, int32_t objectId, IHvGameObjectMessageHandler* handler,
                                       bool owned) = 0;
    virtual void RegisterObjectHandlerUnowned(uint16_t messageId, int32_t objectId,
                                              IHvGameObjectMessageHandler* handler) = 0;
    virtual void UnregisterObjectHandler(uint16_t messageId, int32_t objectId) = 0;
    // The engine manager's replication flag.
    virtual uint8_t GetObjectMgrFlag() const = 0;
    // The field-of-view angle of the human with that id.
    virtual float GetFieldOfView(int32_t id) = 0;
    virtual IOrlSimController* GetSimController(int32_t id) = 0;
    virtual ISimHuman* GetSimHuman(int32_t id) = 0;
    virtual ISimVehicle* GetSimVehicle(int32_t id) = 0;

    // The published object manager, or null.
    static IOrlObjectMgr* Existing() { return s_instance; }

protected:
    ~IOrlObjectMgr() = default;
    static void Publish(IOrlObjectMgr* manager) { s_instance = manager; }

private:
    static inline IOrlObjectMgr* s_instance = nullptr;
};
