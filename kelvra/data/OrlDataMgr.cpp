#include "data/OrlDataMgr.h"

OrlDataMgr* OrlDataMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlDataMgr();
    return s_instance;
}

OrlDataMgr::OrlDataMgr() = default;

OrlDataMgr::~OrlDataMgr()
{
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlDataMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

int32_t OrlDataMgr::Initialize()
{
    return HvManager::Initialize();
}
