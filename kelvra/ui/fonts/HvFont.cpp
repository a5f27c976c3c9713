/*
 * Measures text in whole pixels and finds glyph rectangles as texture fractions. Widths and
 * heights come from the fixed metrics first, then from the scaled glyph page, and without either
 * from the scaled least-font cell. Text widths are summed from the per-character widths.
 */
#include "ui/fonts/HvFont.h"

#include <algorithm>
#include <climits>

#include "ui/fonts/HvLeastFont.h"

const HvGlyph& HvGlyphPage::GlyphOf(uint32_t c) const
{
    static const HvGlyph kNone{};
    if (glyphs.empty()) return kNone;
    const int64_t i = int64_t(c) - int64_t(firstChar);
    // The signed 64-bit difference keeps characters below firstChar from wrapping: with firstChar
    // 32, character 10 gives -22 and takes glyph 0.
    return glyphs[i < 0 || i >= int64_t(glyphs.size()) ? 0 : size_t(i)];
}

int32_t HvFont::GetCharWidth(char16_t c) const
{
    if (fixed) return static_cast<int32_t>(advance);
    // The space width is used unscaled, with or without a page.
    if (c == 32) return static_cast<int32_t>(spaceWidth);
    if (!page) return static_cast<int32_t>(float(HvLeastFont::kCellWidth) * xScale);
    // Truncated per character: width 7 at scale 1.5 counts 10, so two of them count 20, not 21.
    return static_cast<int32_t>(float(page->GlyphOf(c).width) * xScale);
}

int32_t HvFont::GetHeight() const
{
    if (fixed) return static_cast<int32_t>(fixedHeight);
    if (!page) return static_cast<int32_t>(float(HvLeastFont::kCellHeight) * yScale);
    return static_cast<int32_t>(float(page->cellHeight) * yScale);
}

void HvFont::ClampMetrics()
{
    for (uint32_t* m : {&advance, &fixedHeight, &spaceWidth, &spacing}) *m = std::min(*m, kMaxMetric);
    for (float* s : {&xScale, &yScale})
        if (!(*s >= 0.0f)) // NaN and negatives
            *s = 1.0f;
        else
            *s = std::min(*s, kMaxScale);
}

int32_t HvFont::GetTextWidth(const char16_t* text) const
{
    if (!text) return 0;
    size_t n = 0;
    while (text[n]) ++n;
    return GetTextWidth(text, n);
}

int32_t HvFont::GetTextWidth(const char16_t* text, size_t count) const
{
    if (!text || count == 0) return 0;
    const int64_t n = int64_t(count);
    int64_t w = 0;
    if (fixed) {
        w = int64_t(advance) * n;
    } else {
        for (int64_t i = 0; i < n; ++i) w += GetCharWidth(text[i]);
        // Spacing falls only between characters: three of width 6 with spacing 2 make 18 + 4 = 22.
        w += (n - 1) * int64_t(spacing);
    }
    // A text wider than any screen by far measures as the widest.
    return static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX / 4));
}

std::array<float, 4> HvFont::GetGlyphRect(char16_t c) const
{
    // A zero texture size would divide by zero below.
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
