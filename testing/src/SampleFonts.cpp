/*
 * Renders character codes 32 to 255 of five font faces with FreeType and packs them into one
 * shared texture, returned together with the font description that locates each glyph. The first
 * pass turns every face into a row of coverage cells plus a page and a font entry, the second
 * gives each cell its rectangle, and the third copies the coverage there. Cells and pages are
 * matched purely by index, so all passes must keep the same order. If FreeType or one of the faces
 * cannot be opened, the result is an empty list, not a partial set.
 */
#include "testing/SampleFonts.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "render/images/HvImage.h"
#include "testsupport/FontFileWriter.h"

namespace sample {
namespace {

struct Face {
    const char* name;
    const char* file;
    int pixels;
    bool fixed;
};

constexpr Face kFaces[] = {{"default", "DejaVuSansMono.ttf", 12, true},
                           {"small", "DejaVuSans.ttf", 10, false},
                           {"normal", "DejaVuSans.ttf", 13, false},
                           {"title", "DejaVuSans-Bold.ttf", 20, false},
                           {"figures", "DejaVuSans-Bold.ttf", 28, false}};
// The range holds 224 codes, exactly 14 rows of 16. The row count is an integer division, so a
// range that is not a multiple of 16 would lose its last row.
constexpr uint32_t kFirst = 32, kLast = 255, kColumns = 16;
constexpr uint32_t kAtlasWidth = 512;

struct Cell {
    std::vector<uint8_t> coverage; // width x height
    uint32_t width = 0, height = 0;
};

} // namespace

std::vector<ContentFile> UiFontFiles(const std::string& fontDir)
{
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return {};
    fontres::File file;
    file.texture = "font.hvb";
    std::vector<std::vector<Cell>> cells;
    bool ok = true;
    for (const Face& f : kFaces) {
        FT_Face face = nullptr;
        if (FT_New_Face(lib, (fontDir + "/" + f.file).c_str(), 0, &face) != 0) {
            // Leaves the loop instead of returning, so that the library is still released below.
            ok = false;
            break;
        }
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(f.pixels));
        // FreeType's metrics are in 1/64 pixel, so 768 means 12 pixels. The descender is normally
        // negative, and subtracting it adds the part below the baseline.
        const int ascent = int(face->size->metrics.ascender >> 6);
        const int height = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
        std::vector<Cell> row;
        uint32_t maxAdvance = 0, spaceAdvance = 0;
        for (uint32_t c = kFirst; c <= kLast; ++c) {
            Cell cell;
            cell.height = uint32_t(height);
            if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
                const FT_GlyphSlot g = face->glyph;
                // The cell is as wide as the pen advance, not the ink, and at least one texel wide
                // even for a character with no advance.
                cell.width = uint32_t(std::max<FT_Pos>(g->advance.x >> 6, 1));
                cell.coverage.assign(size_t(cell.width) * cell.height, 0);
                const FT_Bitmap& bm = g->bitmap;
                for (uint32_t y = 0; y < bm.rows; ++y) {
                    // bitmap_top counts up from the baseline while rows count down: with an ascent
                    // of 12 and a top of 9, the first bitmap row lands in cell row 3. Ink outside
                    // the cell is cropped, above and below here and at the sides further down.
                    const int ty = ascent - g->bitmap_top + int(y);
                    if (ty < 0 || ty >= height) continue;
                    for (uint32_t x = 0; x < bm.width; ++x) {
                        const int tx = g->bitmap_left + int(x);
                        if (tx < 0 || tx >= int(cell.width)) continue;
                        uint8_t& dst = cell.coverage[size_t(ty) * cell.width + size_t(tx)];
                        // The source row is stepped by pitch, since a bitmap row can take more
                        // bytes than its width.
                        dst = std::max(dst, bm.buffer[size_t(y) * size_t(bm.pitch) + x]);
                    }
                }
            } else {
                // A character that fails to load still gets a blank cell, so that index i keeps
                // standing for code 32 + i.
                cell.width = 1;
                cell.coverage.assign(cell.height, 0);
            }
            maxAdvance = std::max(maxAdvance, cell.width);
            if (c == 32) spaceAdvance = cell.width;
            row.push_back(std::move(cell));
        }
        // The coverage has been copied into the cells by now, so nothing refers to the face's
        // glyph slot any more.
        FT_Done_Face(face);
        fontres::Page page;
        page.name = f.name;
        page.cellHeight = uint32_t(height);
        page.lineHeight = uint32_t(height + 2);
        page.columns = kColumns;
        page.rows = (kLast - kFirst + 1) / kColumns;
        page.firstChar = kFirst;
        file.pages.push_back(page);
        fontres::Font font;
        font.name = f.name;
        font.fixed = f.fixed ? 1 : 0;
        font.advance = maxAdvance;
        font.fixedHeight = uint32_t(height);
        font.spaceWidth = spaceAdvance;
        font.spacing = 0;
        file.fonts.push_back(font);
        cells.push_back(std::move(row));
    }
    FT_Done_FreeType(lib);
    if (!ok) return {};

    // Shelf packing, one texel between glyphs so filtering does not bleed.
    uint32_t x = 0, y = 0, shelf = 0;
    for (size_t p = 0; p < cells.size(); ++p) {
        for (size_t i = 0; i < cells[p].size(); ++i) {
            const Cell& c = cells[p][i];
            // The extra one is the gap: a cell 10 wide still fits at x = 501 but starts a new
            // shelf at 502. The position carries over between faces, so two of them can share a
            // shelf, which is as high as its tallest cell.
            if (x + c.width + 1 > kAtlasWidth) {
                x = 0;
                y += shelf + 1;
                shelf = 0;
            }
            fontres::Glyph g;
            g.width = uint8_t(c.width);
            g.left = uint16_t(x);
            g.top = uint16_t(y);
            g.right = uint16_t(x + c.width);
            g.bottom = uint16_t(y + c.height);
            file.pages[p].glyphs.push_back(g);
            x += c.width + 1;
            shelf = std::max(shelf, c.height);
        }
    }
    // Rounds the used height up to a power of two: 183 rows give 256.
    uint32_t atlasHeight = 1;
    while (atlasHeight < y + shelf) atlasHeight *= 2;

    std::vector<uint8_t> alpha(size_t(kAtlasWidth) * atlasHeight, 0);
    for (size_t p = 0; p < cells.size(); ++p) {
        // The texture size is known only after packing, so the pages receive it here, before the
        // description is written.
        file.pages[p].textureWidth = float(kAtlasWidth);
        file.pages[p].textureHeight = float(atlasHeight);
        for (size_t i = 0; i < cells[p].size(); ++i) {
            const Cell& c = cells[p][i];
            const fontres::Glyph& g = file.pages[p].glyphs[i];
            for (uint32_t cy = 0; cy < c.height; ++cy)
                for (uint32_t cx = 0; cx < c.width; ++cx)
                    alpha[size_t(g.top + cy) * kAtlasWidth + g.left + cx] = c.coverage[size_t(cy) * c.width + cx];
        }
    }
    HvImage image;
    image.width = kAtlasWidth;
    image.height = atlasHeight;
    image.SetFormat(4, 4, 4, 4);
    image.AllocateBuffers();
    for (size_t i = 0; i < alpha.size(); ++i) {
        // Alpha 15-12 with rounding, white in the colour bits.
        const uint16_t a = uint16_t((alpha[i] * 15 + 127) / 255);
        // Coverage 128 rounds to alpha 8 and gives the word 0x8FFF, stored low byte first as FF
        // 8F. Empty texels are white too, so filtering at a glyph's edge fades the alpha without
        // darkening the colour.
        const uint16_t word = uint16_t(a << 12 | 0x0FFF);
        image.pixels[i * 2] = uint8_t(word & 0xFF);
        image.pixels[i * 2 + 1] = uint8_t(word >> 8);
    }
    std::ostringstream atlas(std::ios::binary);
    image.Write(atlas);
    const std::vector<uint8_t> fontBytes = fontres::Write(file);
    return {{"font.res", std::string(fontBytes.begin(), fontBytes.end())}, {"font.hvb", atlas.str()}};
}

} // namespace sample
