#include "sim/OrlSimulationMgr.h"

#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimDataMgr.h"

OrlSimulationMgr* OrlSimulationMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlSimulationMgr();
    return s_instance;
}

OrlSimulationMgr::OrlSimulationMgr() { IOrlSimulationMgr::Publish(this); }

OrlSimulationMgr::~OrlSimulationMgr()
{
    // The game-object and sim data managers are the simulation manager's.
    if (OrlObjectMgr* objects = OrlObjectMgr::Existing()) objects->Release();
    if (OrlSimDataMgr* data = OrlSimDataMgr::Existing()) data->Release();
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
    if (IOrlSimulationMgr::Existing() == this) IOrlSimulationMgr::Publish(nullptr);
}

int32_t OrlSimulationMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

int32_t OrlSimulationMgr::Initialize()
{
    int32_t r = HvManager::Initialize();
    if (r != 0) return r;
    r = OrlObjectMgr::GetInstance()->Initialize();
    if (r != 0) return r;
    return OrlSimDataMgr::GetInstance()->Initialize();
}

bool OrlSimulationMgr::FindPath(int32_t, const float*, const float*, OrlPath& path, int32_t)
{
    path.Clear();
    return false;
}

void OrlSimulationMgr::FallbackPath(OrlPath&, int32_t) {}
