// HvFont and HvGlyphPage: the UI's bitmap fonts. A page is a grid of glyph
// records (u8 unused, u8 width, texel rectangle as four u16) on the one font
// texture; a font is a page plus spacing and scale, found by name.
//
// A font without a page (no page of its name, or no font file at all)
// measures with the least font: 6 pixels a character, 8 high, times its
// scale; the font manager draws it with the least font too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/HvWString.h"

struct HvGlyph {
    uint8_t unused = 0xFF;
    uint8_t width = 0xFF;
    uint16_t left = 0xFFFF, top = 0xFFFF, right = 0xFFFF, bottom = 0xFFFF;
};

struct HvGlyphPage {
    static constexpr uint32_t kMaxGlyphs = 65536;

    HvWString name;
    uint32_t columns = 0, rows = 0;
    uint32_t firstChar = 0;
    uint32_t cellHeight = 0;
    uint32_t lineHeight = 0;
    float textureWidth = 0, textureHeight = 0;
    std::array<uint32_t, 7> values{};
    std::vector<HvGlyph> glyphs;

    int32_t GlyphCount() const { return static_cast<int32_t>(glyphs.size()); }
    // The glyph of a character; glyph 0 for one outside the page.
    const HvGlyph& GlyphOf(uint32_t c) const;
};

class HvFont {
public:
    // Metrics read from a file are held to these bounds, so that no width of
    // a text can overflow; the reader refuses a file with a scale below
    // kMinScale (0, negative, NaN).
    static constexpr uint32_t kMaxMetric = 4096;
    static constexpr float kMaxScale = 256.0f;
    static constexpr float kMinScale = 1.0f / 256.0f;
    void ClampMetrics();

    HvWString name;
    uint32_t advance = 0;
    uint32_t fixedHeight = 0;
    uint32_t spaceWidth = 0;
    uint32_t spacing = 0;
    float xScale = 1.0f, yScale = 1.0f;
    uint8_t fixed = 0;
    const HvGlyphPage* page = nullptr;

    int32_t GetCharWidth(char16_t c) const;
    int32_t GetHeight() const;
    int32_t GetTextWidth(const char16_t* text) const;
    // The width of the first n characters of text.
    int32_t GetTextWidth(const char16_t* text, size_t n) const;
    int32_t GetTextWidth(const std::u16string& text) const { return GetTextWidth(text.c_str()); }
    // Texture fractions (left, top, right, bottom); zeros without a page.
    std::array<float, 4> GetGlyphRect(char16_t c) const;
    // The line distance of a text box: the page's line height, at least 1.
    int32_t GetLineHeight() const;
    bool UsesLeastFont() const { return !fixed && !page; }
};
