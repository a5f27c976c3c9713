#include "ui/HvFontMgr.h"

HvFontMgr* HvFontMgr::GetInstance()
{
    if (!s_instance) s_instance = new HvFontMgr();
    return s_instance;
}

HvFontMgr::HvFontMgr() = default;

HvFontMgr::~HvFontMgr()
{
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
}

int32_t HvFontMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

int32_t HvFontMgr::Initialize(int32_t size)
{
    glyphStore_ = size;
    return 0;
}
