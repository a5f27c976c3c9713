#include "script/OrlScriptMgr.h"

OrlScriptMgr* OrlScriptMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlScriptMgr();
    return s_instance;
}

OrlScriptMgr::OrlScriptMgr() = default;

OrlScriptMgr::~OrlScriptMgr()
{
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlScriptMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

int32_t OrlScriptMgr::Initialize()
{
    return HvManager::Initialize();
}
