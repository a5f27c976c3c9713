#include "sim/OrlObjectMgr.h"

OrlObjectMgr* OrlObjectMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlObjectMgr();
    return s_instance;
}

OrlObjectMgr::OrlObjectMgr() = default;

OrlObjectMgr::~OrlObjectMgr()
{
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlObjectMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

int32_t OrlObjectMgr::Initialize()
{
    return HvManager::Initialize();
}
