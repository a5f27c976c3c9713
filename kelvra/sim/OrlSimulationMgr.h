// OrlSimulationMgr: the game's simulation manager (manager id 30). Created by the
// game manager with the game managers; its Initialize initialises the game-object
// and sim data managers. Only its life cycle exists so far; its stream form
// (inside a saved game, second) is the manager base's.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"
#include "framework/IOrlSimulationMgr.h"
#include "framework/OrlPath.h"

class OrlSimulationMgr : public HvManager, public IOrlSimulationMgr {
public:
    static constexpr uint16_t kTypeId = 30;

    // The single instance, made on the first call.
    static OrlSimulationMgr* GetInstance();
    // The instance, or null.
    static OrlSimulationMgr* Existing() { return s_instance; }

    ~OrlSimulationMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Simulation"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    // 0 on success.
    virtual int32_t Initialize();

    // The path search between two points into path (emptied first); false when
    // no path was found. No map path data is held yet, so no search succeeds.
    bool FindPath(int32_t flag, const float from[3], const float to[3], OrlPath& path, int32_t last) override;
    // What the waypoint linker calls when FindPath found nothing. It has nothing
    // to give until map path data exists, and leaves the path as it is.
    void FallbackPath(OrlPath& path, int32_t limit) override;

private:
    OrlSimulationMgr();

    static inline OrlSimulationMgr* s_instance = nullptr;
};
