#include "ai/OrlAIMgr.h"

OrlAIMgr* OrlAIMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlAIMgr();
    return s_instance;
}

OrlAIMgr::OrlAIMgr() = default;

OrlAIMgr::~OrlAIMgr()
{
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlAIMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

int32_t OrlAIMgr::Initialize()
{
    return HvManager::Initialize();
}
