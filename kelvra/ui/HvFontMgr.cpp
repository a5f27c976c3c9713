#include "ui/HvFontMgr.h"

#include "ui/fonts/HvLeastFont.h"

HvFontMgr* HvFontMgr::GetInstance()
{
    if (!s_instance) s_instance = new HvFontMgr();
    return s_instance;
}

HvFontMgr::HvFontMgr() { HvTextOutput::Install(this); }

HvFontMgr::~HvFontMgr()
{
    UnregisterManagerHooks();
    if (HvTextOutput::Installed() == this) HvTextOutput::Install(nullptr);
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

void HvFontMgr::DrawTextAtPixel(float x, float y, const HvColor& colour, const std::u16string& text, float scaleX,
                                float scaleY)
{
    HvLeastFont::Draw(x, y, colour, text, scaleX, scaleY);
}

float HvFontMgr::TextWidth(const std::u16string& text, float scaleX) const
{
    return HvLeastFont::TextWidth(text, scaleX);
}

float HvFontMgr::FontHeight(float scaleY) const { return HvLeastFont::Height(scaleY); }
