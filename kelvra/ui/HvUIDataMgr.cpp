/*
 * The first object constructed claims the shared slot and later ones leave it alone, so a derived
 * manager built before GetInstance is called is the one it returns.
 */
#include "ui/HvUIDataMgr.h"

HvUIDataMgr* HvUIDataMgr::GetInstance()
{
    if (!s_registered) new HvUIDataMgr(); // registers itself
    return s_registered;
}

HvUIDataMgr::HvUIDataMgr()
{
    if (!s_registered) s_registered = this;
}

HvUIDataMgr::~HvUIDataMgr()
{
    UnregisterManagerHooks();
    if (s_registered == this) s_registered = nullptr;
}

int32_t HvUIDataMgr::RegisterHandlers() { return RegisterManagerHooks(); }

int32_t HvUIDataMgr::Initialize()
{
    const int32_t r = HvManager::Initialize();
    dataInitialized_ = r == 0 ? 1 : 0;
    return r;
}
