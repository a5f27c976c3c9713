// A running mission without a map for the tick's benchmark and allocation
// test: the simulation manager on the test game of SimTestEnv, a state
// manager in a mission state, the map-loaded message, replication on, and
// n idle ground-vehicle stand-ins listed by the manager.
#pragma once

#include <cstdint>

#include "SimTestEnv.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"

class IdleVehicle : public OrlSimController {
public:
    static constexpr uint16_t kClassId = 71;
    static inline uint64_t runs = 0;
    static HvObject* Make() { return new IdleVehicle; }
    uint16_t GetTypeId() const override { return kClassId; }
    void Update() override { ++runs; }
};

struct SimTickEnv {
    explicit SimTickEnv(int32_t objects)
    {
        env.ownsObjects = false;
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        states->SetState(0x06000000);
        sim = OrlSimulationMgr::GetInstance();
        sim->Initialize();
        // After the manager's own classes, so the stand-in takes the real
        // ground vehicle's place.
        env.classes->Register(IdleVehicle::kClassId, &IdleVehicle::Make);
        sim->InitMission(false);
        env.clock->frameTime = 0.02f;
        for (int32_t id = 0; id < objects; ++id) SimTestEnv::Create(IdleVehicle::kClassId, id);
        SimTestEnv::Create(TestObject::kClassId, objects); // a receiver of routed messages
        env.objects->SetReplication(true);
        env.router->PostAndRelease(HvGameMessage::Create(55));
        sim->Update(); // the first and second running ticks
        sim->Update();
    }
    ~SimTickEnv()
    {
        sim->Release();
        states->Release();
    }

    SimTestEnv env;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
};
