// Writes font files ("font.res") field by field as the font manager reads
// them: the texture's name, the glyph pages, the fonts. Header only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ByteStream.h"

namespace fontres {

// Plain structs hold a font file's fields, and Write turns one File into bytes in a single pass.
// Counts go ahead of the pages and the fonts, and Text8 puts a length ahead of each string. The
// order of the writer calls is therefore the format itself.
struct Glyph {
    uint8_t unused = 0;
    uint8_t width = 0;
    uint16_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Page {
    std::string name;
    uint32_t cellHeight = 0;
    uint32_t columns = 0, rows = 0;
    float textureWidth = 256, textureHeight = 256;
    uint32_t firstChar = 32;
    uint32_t lineHeight = 0;
    std::array<uint32_t, 7> values{};
    std::vector<Glyph> glyphs; // columns x rows of them
};

struct Font {
    std::string name;
    uint32_t advance = 0, fixedHeight = 0, spaceWidth = 0, spacing = 0;
    uint8_t fixed = 0;
    float xScale = 1, yScale = 1;
};

struct File {
    std::string texture;
    std::vector<Page> pages;
    std::vector<Font> fonts;
};

// The length counts bytes and no terminator follows: "ab" gives 2 and two bytes, an empty string
// the count alone.
inline void Text8(core::ByteWriter& w, const std::string& s)
{
    w.U32(static_cast<uint32_t>(s.size()));
    w.Bytes(s.data(), s.size());
}

inline std::vector<uint8_t> Write(const File& f)
{
    core::ByteWriter w;
    Text8(w, f.texture);
    w.U32(static_cast<uint32_t>(f.pages.size()));
    for (const Page& p : f.pages) {
        Text8(w, p.name);
        // The seven unnamed words are spread between the named fields, so this order differs from
        // the struct's.
        w.U32(p.values[0]);
        w.U32(p.cellHeight);
        w.U32(p.values[1]);
        w.U32(p.values[2]);
        w.U32(p.columns);
        w.U32(p.rows);
        w.U32(p.values[3]);
        w.U32(p.values[4]);
        w.F32(p.textureWidth);
        w.F32(p.textureHeight);
        w.U32(p.values[5]);
        w.U32(p.values[6]);
        w.U32(p.firstChar);
        w.U32(p.lineHeight);
        // No glyph count is written, so the list must hold exactly columns * rows entries: 16 by
        // 14 needs 224. One more or fewer shifts everything after it.
        for (const Glyph& g : p.glyphs) {
            w.U8(g.unused);
            w.U8(g.width);
            w.U16(g.left);
            w.U16(g.top);
            w.U16(g.right);
            w.U16(g.bottom);
        }
    }
    w.U32(static_cast<uint32_t>(f.fonts.size()));
    for (const Font& t : f.fonts) {
        Text8(w, t.name);
        w.U32(t.advance);
        w.U32(t.fixedHeight);
        w.U32(t.spaceWidth);
        w.U32(t.spacing);
        w.U8(t.fixed);
        w.F32(t.xScale);
        w.F32(t.yScale);
    }
    return w.Data();
}

} // namespace fontres
