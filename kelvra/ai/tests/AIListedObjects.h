// Stand-ins for AI tests that need the simulation's objects: an object
// manager answering only the objects it lists, and a simulation with its
// mission started.
#pragma once

#include <map>

#include "../../sim/tests/SimTestEnv.h"
#include "framework/HvGameStateMgr.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/IOrlSimController.h"
#include "sim/OrlSimulationMgr.h"

namespace aitest {

// The simulation manager with a state manager and its mission started (which
// makes the awareness manager), released when the test ends, early or not.
// The test's objects are its own: declare them after this.
struct StartedSimulation {
    StartedSimulation()
    {
        env.ownsObjects = false;
        HvGameStateMgr::Publish(states);
        sim->InitMission(false);
    }
    ~StartedSimulation()
    {
        sim->Release();
        states->Release();
    }
    SimTestEnv env;
    HvGameStateMgr* states = new HvGameStateMgr;
    OrlSimulationMgr* sim = OrlSimulationMgr::GetInstance();
};

class ListedObjects : public IOrlObjectMgr {
public:
    explicit ListedObjects(float fieldOfView = 1.0f) : previous_(Existing()), fieldOfView_(fieldOfView)
    {
        Publish(this);
    }
    ~ListedObjects() { Publish(previous_); }
    int32_t Initialize() override { return 0; }
    HvRunnable* GetManager() override { return nullptr; }
    HvGameObject* GetGameObject(int32_t) const override { return nullptr; }
    uint16_t GetObjectType(int32_t) const override { return 0; }
    bool IsObjectLive(int32_t id) const override { return objects.count(id) != 0; }
    int32_t AllocateObjectId() override { return -1; }
    void RegisterObjectHandler(uint16_t, int32_t, IHvGameObjectMessageHandler*, bool) override {}
    void RegisterObjectHandlerUnowned(uint16_t, int32_t, IHvGameObjectMessageHandler*) override {}
    void UnregisterObjectHandler(uint16_t, int32_t) override {}
    uint8_t GetObjectMgrFlag() const override { return 0; }
    float GetFieldOfView(int32_t) override { return fieldOfView_; }
    IOrlSimController* GetSimController(int32_t id) override
    {
        auto i = objects.find(id);
        return i == objects.end() ? nullptr : i->second;
    }
    ISimHuman* GetSimHuman(int32_t id) override
    {
        IOrlSimController* o = GetSimController(id);
        return o ? o->GetSimHuman() : nullptr;
    }
    ISimVehicle* GetSimVehicle(int32_t id) override
    {
        IOrlSimController* o = GetSimController(id);
        return o ? o->GetSimVehicle() : nullptr;
    }
    std::map<int32_t, IOrlSimController*> objects;

private:
    IOrlObjectMgr* previous_;
    float fieldOfView_;
};

} // namespace aitest
