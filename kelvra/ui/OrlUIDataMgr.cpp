#include "ui/OrlUIDataMgr.h"

OrlUIDataMgr* OrlUIDataMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlUIDataMgr();
    return s_instance;
}

OrlUIDataMgr::OrlUIDataMgr() = default;

OrlUIDataMgr::~OrlUIDataMgr()
{
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlUIDataMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

int32_t OrlUIDataMgr::Initialize()
{
    return HvManager::Initialize();
}
