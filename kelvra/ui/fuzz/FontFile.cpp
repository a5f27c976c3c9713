// A font file's bytes, arbitrary: never a crash, a hang or a read past the
// end; a refused file leaves no fonts; every font read measures and draws
// within the text mesh's capacity, and no font read has a scale of 0 or less.
#include <cstddef>
#include <cstdint>

#include "render/device/HvColor.h"
#include "ui/HvFontMgr.h"
#include "ui/fonts/HvFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    fonts->Initialize(64);
    const bool read = fonts->LoadFromBytes(data, size);
    if (!read && (fonts->GetFontCount() != 0 || fonts->GetPageCount() != 0)) __builtin_trap();
    const char16_t text[] = u"Kelvra \x00e9\x00ff 0123456789 {}";
    for (int32_t i = 0; i < fonts->GetFontCount() + 1; ++i) {
        const HvFont* f = fonts->GetFont(i);
        // A scale of 0 or less would make a clipped width infinite.
        if (!(f->xScale >= HvFont::kMinScale) || !(f->yScale >= HvFont::kMinScale)) __builtin_trap();
        (void)f->GetTextWidth(text);
        (void)f->GetHeight();
        (void)f->GetGlyphRect(u'\xffff');
        fonts->DrawTextAtPixel(text, 10, 10, HvColor::White, f, 0, 0, 200);
        fonts->DrawTextAtPixel(text, -5, 400, HvColor::White, f);
        if (fonts->GetUsedQuads() > fonts->GetQuadCapacity()) __builtin_trap();
        fonts->FlushText();
    }
    delete fonts;
    return 0;
}
