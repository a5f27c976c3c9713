#include "ui/fonts/HvFont.h"

#include <algorithm>

#include "ui/fonts/HvLeastFont.h"

const HvGlyph& HvGlyphPage::GlyphOf(uint32_t c) const
{
    static const HvGlyph kNone{};
    if (glyphs.empty()) return kNone;
    const int64_t i = int64_t(c) - int64_t(firstChar);
    return glyphs[i < 0 || i >= int64_t(glyphs.size()) ? 0 : size_t(i)];
}

int32_t HvFont::GetCharWidth(char16_t c) const
{
    if (fixed) return static_cast<int32_t>(advance);
    if (c == 32) return static_cast<int32_t>(spaceWidth);
    if (!page) return static_cast<int32_t>(float(HvLeastFont::kCellWidth) * xScale);
    return static_cast<int32_t>(float(page->GlyphOf(c).width) * xScale);
}

int32_t HvFont::GetHeight() const
{
    if (fixed) return static_cast<int32_t>(fixedHeight);
    if (!page) return static_cast<int32_t>(float(HvLeastFont::kCellHeight) * yScale);
    return static_cast<int32_t>(float(page->cellHeight) * yScale);
}

int32_t HvFont::GetTextWidth(const char16_t* text) const
{
    if (!text || !*text) return 0;
    int32_t n = 0;
    while (text[n]) ++n;
    if (fixed) return static_cast<int32_t>(advance) * n;
    int32_t w = 0;
    for (int32_t i = 0; i < n; ++i) w += GetCharWidth(text[i]);
    return w + (n - 1) * static_cast<int32_t>(spacing);
}

std::array<float, 4> HvFont::GetGlyphRect(char16_t c) const
{
    if (!page || page->textureWidth == 0 || page->textureHeight == 0) return {0, 0, 0, 0};
    const HvGlyph& g = page->GlyphOf(c);
    return {float(g.left) / page->textureWidth, float(g.top) / page->textureHeight,
            float(g.right) / page->textureWidth, float(g.bottom) / page->textureHeight};
}

int32_t HvFont::GetLineHeight() const
{
    const int32_t h = page ? static_cast<int32_t>(page->lineHeight) : GetHeight();
    return std::max(h, 1);
}
