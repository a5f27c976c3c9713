// IOrlSimulationMgr: what the layers below the simulation ask of it. The data
// layer's waypoint linker finds the paths between waypoints through it. The
// simulation manager implements it and publishes itself here while it lives.
#pragma once

#include <cstdint>

#include "framework/OrlPath.h"

class IOrlSimulationMgr {
public:
    // The path search between two points into path (emptied first); false when
    // no path was found.
    virtual bool FindPath(int32_t flag, const float from[3], const float to[3], OrlPath& path, int32_t last) = 0;
    // What the waypoint linker calls when FindPath found nothing.
    virtual void FallbackPath(OrlPath& path, int32_t limit) = 0;

    // The published simulation manager, or null.
    static IOrlSimulationMgr* Existing() { return s_instance; }
    static void Publish(IOrlSimulationMgr* manager) { s_instance = manager; }

protected:
    ~IOrlSimulationMgr() = default;

private:
    static inline IOrlSimulationMgr* s_instance = nullptr;
};
