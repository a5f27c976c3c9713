#include "effects/OrlEffectsMgr.h"

OrlEffectsMgr* OrlEffectsMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlEffectsMgr();
    return s_instance;
}

OrlEffectsMgr::OrlEffectsMgr() = default;

OrlEffectsMgr::~OrlEffectsMgr()
{
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlEffectsMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

int32_t OrlEffectsMgr::Initialize()
{
    return HvManager::Initialize();
}
