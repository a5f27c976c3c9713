/*
 * Keeps two static pointers, the manager in use and the plain one GetInstance made, so that a
 * manager taking over knows which object it must delete.
 */
#include "effects/HvEffectsMgr.h"

HvEffectsMgr* HvEffectsMgr::GetInstance()
{
    if (!s_engine) {
        s_plain = new HvEffectsMgr();
        s_engine = s_plain;
    }
    return s_engine;
}

HvEffectsMgr::HvEffectsMgr() = default;

HvEffectsMgr::~HvEffectsMgr()
{
    if (s_engine == this) s_engine = nullptr;
    if (s_plain == this) s_plain = nullptr;
}

void HvEffectsMgr::BecomeEngineManager()
{
    if (s_plain && s_plain != this) {
        HvEffectsMgr* plain = s_plain;
        // Both pointers are cleared first, so the destructor run by the delete finds nothing to
        // clear.
        s_plain = nullptr;
        s_engine = nullptr;
        delete plain;
    }
    s_engine = this;
}

int32_t HvEffectsMgr::Initialize()
{
    const int32_t r = HvManager::Initialize();
    if (r != 0) initialized_ = false;
    return r;
}

int32_t HvEffectsMgr::RegisterHandlers()
{
    RegisterManagerHooks();
    return 0;
}
