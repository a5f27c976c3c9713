/*
 * Creates the manager on first request, marks it ready once start-up has been tried, and on
 * destruction removes its hooks and clears the shared instance.
 */
#include "sim/OrlSimDataMgr.h"

OrlSimDataMgr* OrlSimDataMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlSimDataMgr();
    return s_instance;
}

OrlSimDataMgr::OrlSimDataMgr() = default;

OrlSimDataMgr::~OrlSimDataMgr()
{
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlSimDataMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

int32_t OrlSimDataMgr::Initialize()
{
    const int32_t r = HvManager::Initialize();
    ready = 1;
    return r;
}
