// Text through FreeType: faces are opened once from the font folder, each
// (file, pixel size, synthetic bold, italic) keeps its metrics and a cache of
// rendered glyphs, so a repaint costs blends, not rasterising.
#include "gdi/Gdi.h"

#include "GdiState.h"
#include "Raster.h"
#include "core/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>
#include "CorvaneBuildPaths.h"

using namespace gdi_detail;

namespace {

// One rendered character. left and top place the bitmap against the pen position and the baseline,
// with top counted upwards. coverage holds width * height bytes, top row first, from 0 for no ink
// to 255 for full ink; a space has an advance but no ink.
struct Glyph {
    int left = 0, top = 0, width = 0, height = 0, advance = 0;
    std::vector<uint8_t> coverage;
};

// Metrics and glyph cache for one file at one pixel size and style. The face is borrowed from
// Fonts and shared with other sizes of the same file, so its current pixel size cannot be relied
// on.
struct Sized {
    FT_Face face = nullptr;
    int em = 0;
    bool bold = false, italic = false;
    int ascent = 0, descent = 0, avgWidth = 0, maxWidth = 0, underlineOffset = 1, underlineThickness = 1;
    std::unordered_map<uint32_t, Glyph> glyphs;
};

// Font state for the whole process, used under its own lock. The public text functions take the
// table's lock first and this one second; taking them the other way round could deadlock.
struct Fonts {
    std::mutex lock;
    FT_Library library = nullptr;
    bool tried = false;
    std::map<std::string, FT_Face> faces; // a null face: the file did not load
    std::map<std::tuple<std::string, int, bool, bool>, Sized> sizes;

    ~Fonts()
    {
        // Faces go before the library, because FT_Done_FreeType releases the faces still open and
        // would leave these pointers dangling.
        for (auto& [name, f] : faces)
            if (f) FT_Done_Face(f);
        if (library) FT_Done_FreeType(library);
    }
};

Fonts& fonts()
{
    static Fonts f;
    return f;
}

// A non-empty CORVANE_FONTS overrides the folder set at build time. It is read when a file is
// first opened, so a later change does not affect faces already loaded.
std::string FontFolder()
{
    if (const char* env = std::getenv("CORVANE_FONTS"); env && *env) return env;
    return CORVANE_FONT_DIR;
}

// Starting the library and opening a given file are each tried once, and a failure is remembered:
// a missing font costs one failed open, not one per text call.
FT_Face FaceFile(Fonts& f, const std::string& file)
{
    if (!f.tried) {
        f.tried = true;
        if (FT_Init_FreeType(&f.library) != 0) f.library = nullptr;
    }
    if (!f.library) return nullptr;
    auto it = f.faces.find(file);
    if (it != f.faces.end()) return it->second;
    FT_Face face = nullptr;
    std::string path = FontFolder() + "/" + file;
    if (FT_New_Face(f.library, path.c_str(), 0, &face) != 0) face = nullptr;
    f.faces[file] = face;
    return face;
}

// Caller holds fonts().lock. Null when the font file cannot be read.
Sized* SizedFor(const LOGFONTA& lf)
{
    Fonts& f = fonts();
    const std::string file = FontFileFor(lf.lfFaceName, lf.lfWeight);
    FT_Face face = FaceFile(f, file);
    if (!face) return nullptr;
    // A negative height is the em size in pixels, a positive one the cell
    // (ascent + descent); 0 asks for the dialog font's size.
    int em = 11;
    if (lf.lfHeight < 0) em = -lf.lfHeight;
    else if (lf.lfHeight > 0) {
        // Font units turn the cell into an em: with 2000 units per em and a cell of 2400, a height
        // of 24 gives an em of 20. A face without a usable cell takes the height itself as the em.
        const int cell = face->ascender - face->descender;
        em = cell > 0 ? static_cast<int>(std::lround(double(lf.lfHeight) * face->units_per_EM / cell)) : lf.lfHeight;
    }
    em = std::clamp(em, 1, 512);
    // Thickening is needed only when the file is not bold already: bold Tahoma loads
    // DejaVuSans-Bold.ttf and is left alone, bold Times New Roman loads DejaVuSerif.ttf and is
    // emboldened.
    const bool bold = lf.lfWeight >= 600 && file.find("Bold") == std::string::npos;
    const bool italic = lf.lfItalic != 0;
    auto key = std::make_tuple(file, em, bold, italic);
    auto it = f.sizes.find(key);
    if (it != f.sizes.end()) return &it->second;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return nullptr;
    Sized s;
    s.face = face;
    s.em = em;
    s.bold = bold;
    s.italic = italic;
    // FreeType gives these in 1/64 pixel, with the descender negative below the baseline. Adding
    // 63 rounds up so that no part of a row is lost: 705 becomes 768 >> 6 = 12 pixels.
    s.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    s.descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    s.maxWidth = static_cast<int>((face->size->metrics.max_advance + 63) >> 6);
    const double scale = double(em) / face->units_per_EM;
    s.underlineOffset = std::max(1, static_cast<int>(std::lround(-face->underline_position * scale)));
    s.underlineThickness = std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
    // Map nodes do not move, so the pointer stays valid while other sizes are added.
    auto& stored = f.sizes[key] = std::move(s);
    return &stored;
}

// Renders a character on first use and returns the cached one after that. A character that fails
// to load is cached too, with no ink and a zero advance. The reference stays valid when the map
// grows.
const Glyph& GlyphOf(Sized& s, uint32_t code)
{
    auto it = s.glyphs.find(code);
    if (it != s.glyphs.end()) return it->second;
    Glyph g;
    // Another Sized that shares this face may have left it at a different size.
    FT_Set_Pixel_Sizes(s.face, 0, static_cast<FT_UInt>(s.em));
    // Slanting works on outlines, so embedded bitmaps are ruled out, and both effects must come
    // before rendering. The advance is read after them because emboldening widens it, and it is
    // rounded to the nearest pixel: 416 / 64 = 6.5 becomes 7.
    if (FT_Load_Char(s.face, code, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
        FT_GlyphSlot slot = s.face->glyph;
        if (s.italic) FT_GlyphSlot_Oblique(slot);
        if (s.bold) FT_GlyphSlot_Embolden(slot);
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(b.width);
            g.height = static_cast<int>(b.rows);
            g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
            // Rows are copied one by one because the pitch can be wider than the glyph, and with a
            // negative pitch the bottom row is stored first.
            for (int y = 0; y < g.height; ++y) {
                const unsigned char* row =
                    b.pitch >= 0 ? b.buffer + y * b.pitch : b.buffer + (g.height - 1 - y) * -b.pitch;
                std::memcpy(g.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(g.width), row,
                            static_cast<size_t>(g.width));
            }
        }
    }
    return s.glyphs[code] = std::move(g);
}

int AverageWidth(Sized& s)
{
    // Zero means not measured yet. The result is at least 1, which keeps TabStop above zero and so
    // keeps Advance from dividing by zero.
    if (!s.avgWidth) s.avgWidth = std::max(1, GlyphOf(s, 'x').advance);
    return s.avgWidth;
}

// One character to draw: its code point and whether a prefix underlines it.
struct Char {
    uint32_t code;
    bool underline;
};
using Line = std::vector<Char>;

// Bytes below 0x80 and from 0xA0 up equal their Unicode code points (0xE9 is U+00E9), so only the
// range between them is converted. A result that is not exactly one unit becomes U+FFFD, the
// replacement character.
uint32_t CodeOf(unsigned char byte)
{
    if (byte < 0x80 || byte >= 0xA0) return byte;
    char c = static_cast<char>(byte);
    std::u16string u = core::Cp1252ToUtf16(std::string_view(&c, 1));
    return u.size() == 1 ? u[0] : 0xFFFD;
}

int TabStop(Sized& s) { return 8 * AverageWidth(s); }

// A tab's width depends on where it starts, so x is measured from the start of the line. With
// stops 48 pixels apart, a tab at 10 advances 38 and one at 48 advances a full 48.
int Advance(Sized& s, const Char& c, int x, bool expandTabs)
{
    if (c.code == '\t' && expandTabs) {
        int stop = TabStop(s);
        return (x / stop + 1) * stop - x;
    }
    return GlyphOf(s, c.code).advance;
}

int Width(Sized& s, const Line& line, bool expandTabs)
{
    int x = 0;
    for (const Char& c : line) x += Advance(s, c, x, expandTabs);
    return x;
}

struct TextSettings {
    Canvas* canvas = nullptr;
    RECT clip;
    POINT origin;
    LOGFONTA font;
    COLORREF text = 0, back = 0;
    int backMode = OPAQUE;
};

// Copies what a text call needs from the context; the caller holds the table's lock. A measure
// context succeeds with a null canvas, so callers check it before they draw.
bool SettingsOf(HDC dc, TextSettings* out)
{
    Table& t = table();
    Dc* d = FindDc(t, dc);
    if (!d) return false;
    out->canvas = d->canvas;
    out->clip = d->now.clip;
    if (d->canvas) {
        RECT own = d->canvas->ClipBox();
        IntersectRect(&out->clip, &out->clip, &own);
    }
    out->origin = d->now.origin;
    Object* f = FindObject(t, d->now.font);
    // A font can be deleted while it is still selected; the system font then stands in for it.
    if (!f || f->kind != Kind::Font) f = FindObject(t, GetStockObject(SYSTEM_FONT));
    out->font = f->font;
    out->text = d->now.text;
    out->back = d->now.back;
    out->backMode = d->now.backMode;
    return true;
}

// Draws one line with its cell's top-left at (x, y) in canvas pixels.
void DrawLine(Sized& s, const TextSettings& ts, const RECT& clip, int x, int y, const Line& line, bool expandTabs)
{
    Canvas& c = *ts.canvas;
    const int height = s.ascent + s.descent;
    const int width = Width(s, line, expandTabs);
    if (ts.backMode == OPAQUE) FillCanvas(c, clip, RECT{x, y, x + width, y + height}, Word(ts.back));
    const uint32_t ink = Word(ts.text);
    const int baseline = y + s.ascent;
    int pen = 0;
    for (const Char& ch : line) {
        const int adv = Advance(s, ch, pen, expandTabs);
        if (!(ch.code == '\t' && expandTabs)) {
            const Glyph& g = GlyphOf(s, ch.code);
            const int gx = x + pen + g.left, gy = baseline - g.top;
            for (int row = 0; row < g.height; ++row) {
                const int py = gy + row;
                // These clip tests are the only bounds on the pixel writes, so the clip passed in
                // must lie inside the canvas. SettingsOf has cut it to the canvas's ClipBox, and
                // DrawTextA only narrows it further.
                if (py < clip.top || py >= clip.bottom) continue;
                uint32_t* dst = c.Row(py);
                const uint8_t* cov = g.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(g.width);
                for (int col = 0; col < g.width; ++col) {
                    const int px = gx + col;
                    if (px < clip.left || px >= clip.right || !cov[col]) continue;
                    dst[px] = Blend(dst[px], ink, cov[col]);
                }
            }
        }
        if (ch.underline || ts.font.lfUnderline) {
            // Each character underlines its own advance, so neighbours join into one unbroken line
            // and spaces are covered too.
            const int uy = baseline + s.underlineOffset;
            FillCanvas(c, clip, RECT{x + pen, uy, x + pen + adv, uy + s.underlineThickness}, ink);
        }
        pen += adv;
    }
}

Line Plain(const char* text, int count)
{
    Line out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back({CodeOf(static_cast<unsigned char>(text[i])), false});
    return out;
}

} // namespace

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm)
{
    if (!tm) return FALSE;
    Table& t = table();
    std::lock_guard lk(t.lock);
    TextSettings ts;
    if (!SettingsOf(dc, &ts)) return FALSE;
    std::lock_guard fl(fonts().lock);
    Sized* s = SizedFor(ts.font);
    if (!s) return FALSE;
    tm->tmAscent = s->ascent;
    tm->tmDescent = s->descent;
    tm->tmHeight = s->ascent + s->descent;
    tm->tmInternalLeading = tm->tmHeight - s->em;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = AverageWidth(*s);
    tm->tmMaxCharWidth = s->maxWidth;
    tm->tmWeight = ts.font.lfWeight;
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size)
{
    if (!size || count < 0 || (!text && count > 0)) return FALSE;
    Table& t = table();
    std::lock_guard lk(t.lock);
    TextSettings ts;
    if (!SettingsOf(dc, &ts)) return FALSE;
    std::lock_guard fl(fonts().lock);
    Sized* s = SizedFor(ts.font);
    if (!s) return FALSE;
    size->cx = Width(*s, Plain(text, count), false);
    size->cy = s->ascent + s->descent;
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count)
{
    if (count < 0 || (!text && count > 0)) return FALSE;
    Table& t = table();
    std::lock_guard lk(t.lock);
    TextSettings ts;
    if (!SettingsOf(dc, &ts)) return FALSE;
    std::lock_guard fl(fonts().lock);
    Sized* s = SizedFor(ts.font);
    if (!s) return FALSE;
    if (ts.canvas) DrawLine(*s, ts, ts.clip, x + ts.origin.x, y + ts.origin.y, Plain(text, count), false);
    return TRUE;
}

// Works in stages on a list of lines: split and resolve prefixes, wrap, shorten with dots,
// measure, then place and draw. DT_CALCRECT leaves after measuring, so the size it reports already
// reflects wrapping and dots.
int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format)
{
    if (!rect) return 0;
    if (!text) count = 0;
    else if (count < 0) count = static_cast<int>(std::strlen(text));
    Table& t = table();
    std::lock_guard lk(t.lock);
    TextSettings ts;
    if (!SettingsOf(dc, &ts)) return 0;
    std::lock_guard fl(fonts().lock);
    Sized* s = SizedFor(ts.font);
    if (!s) return 0;
    const bool single = format & DT_SINGLELINE, tabs = format & DT_EXPANDTABS;
    const int boxWidth = rect->right - rect->left;

    // Prefixes and line breaks.
    std::vector<Line> lines(1);
    // The list starts with one line, so empty text still has the height of a line. "&File" yields
    // an underlined F, "&&" one plain ampersand, and an ampersand at the very end is dropped.
    for (int i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') continue;
        if (c == '\n') {
            if (!single) lines.emplace_back();
            continue;
        }
        if (c == '&' && !(format & DT_NOPREFIX)) {
            if (i + 1 >= count) break;
            const unsigned char next = static_cast<unsigned char>(text[++i]);
            lines.back().push_back({CodeOf(next), next != '&'});
            continue;
        }
        lines.back().push_back({CodeOf(c), false});
    }

    // Word wrap at spaces; a word wider than the box stays whole.
    if ((format & DT_WORDBREAK) && !single) {
        std::vector<Line> wrapped;
        for (const Line& line : lines) {
            Line current;
            size_t i = 0;
            // Each pass takes a word and the spaces after it. In a box 40 wide, if current
            // measures 30 with its space and the word 15, current is pushed without that space and
            // the word starts the next line. An empty current takes the word whatever its width,
            // so a long word cannot stall the loop.
            while (i < line.size()) {
                size_t end = i;
                while (end < line.size() && line[end].code != ' ') ++end;
                Line candidate = current;
                candidate.insert(candidate.end(), line.begin() + static_cast<long>(i), line.begin() + static_cast<long>(end));
                if (!current.empty() && Width(*s, candidate, tabs) > boxWidth) {
                    while (!current.empty() && current.back().code == ' ') current.pop_back();
                    wrapped.push_back(current);
                    current.assign(line.begin() + static_cast<long>(i), line.begin() + static_cast<long>(end));
                } else {
                    current = std::move(candidate);
                }
                i = end;
                while (i < line.size() && line[i].code == ' ') {
                    if (!current.empty()) current.push_back(line[i]);
                    ++i;
                }
            }
            while (!current.empty() && current.back().code == ' ') current.pop_back();
            wrapped.push_back(current);
        }
        lines = std::move(wrapped);
    }

    if (format & DT_END_ELLIPSIS) {
        const Line dots{{'.', false}, {'.', false}, {'.', false}};
        for (Line& line : lines) {
            if (Width(*s, line, tabs) <= boxWidth) continue;
            // Characters come off the end until the rest fits together with the dots. If even the
            // dots are too wide, the line is still replaced by them.
            while (!line.empty()) {
                Line trial = line;
                trial.insert(trial.end(), dots.begin(), dots.end());
                if (Width(*s, trial, tabs) <= boxWidth) break;
                line.pop_back();
            }
            line.insert(line.end(), dots.begin(), dots.end());
        }
    }

    const int lineHeight = s->ascent + s->descent;
    const int total = lineHeight * static_cast<int>(lines.size());
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, Width(*s, line, tabs));
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    if (single && (format & DT_VCENTER)) y = (rect->top + rect->bottom - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM)) y = rect->bottom - lineHeight;
    if (ts.canvas) {
        RECT clip = ts.clip;
        if (!(format & DT_NOCLIP)) {
            // The rectangle is in context coordinates and the clip in canvas pixels, so the origin
            // must be added before the two are cut together.
            RECT box = *rect;
            OffsetRect(&box, ts.origin.x, ts.origin.y);
            IntersectRect(&clip, &clip, &box);
        }
        int ly = y;
        for (const Line& line : lines) {
            const int w = Width(*s, line, tabs);
            int x = rect->left;
            if (format & DT_CENTER) x = rect->left + (boxWidth - w) / 2;
            else if (format & DT_RIGHT) x = rect->right - w;
            if (!IsRectEmpty(&clip)) DrawLine(*s, ts, clip, x + ts.origin.x, ly + ts.origin.y, line, tabs);
            ly += lineHeight;
        }
    }
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return y - rect->top + lineHeight;
    return total;
}
