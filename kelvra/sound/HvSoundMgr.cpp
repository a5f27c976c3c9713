#include "sound/HvSoundMgr.h"

HvSoundMgr::HvSoundMgr() = default;

HvSoundMgr::~HvSoundMgr()
{
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
}

int32_t HvSoundMgr::Initialize(HWND window, bool)
{
    window_ = window;
    return HvManager::Initialize();
}

int32_t HvSoundMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}
