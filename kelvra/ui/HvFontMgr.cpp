/*
 * Reads bitmap fonts from a binary file and turns text into textured quads in one shared mesh.
 * Loading parses into local lists and commits them only when the whole file was good. Drawing
 * appends quads at usedQuads_, RenderText submits them and ResetText rewinds the count; without
 * the reset, quads pile up until capacity_ is reached and further glyphs are dropped. pages_ and
 * drawnGlyphs_ run in parallel by index, and fonts point at pages by address. The same object also
 * serves as the engine's text output, where it draws and empties the mesh at once.
 */
#include "ui/HvFontMgr.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/ByteStream.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "ui/components/HvComponent.h"
#include "ui/fonts/HvLeastFont.h"

namespace {
// The shortest page and font records: a name length and the fixed fields.
constexpr size_t kMinPageBytes = 4 + 14 * 4;
// 29 bytes for a font and 60 for a page, both with an empty name. The bytes left divided by these
// limit the count a file may claim before any record is read.
constexpr size_t kMinFontBytes = 4 + 4 * 4 + 1 + 2 * 4;

// The string is a 32-bit length and then its bytes, with no terminator. The length is checked
// against the bytes left before the assignment, so a damaged one cannot cause a huge allocation.
bool ReadString(core::ByteReader& in, std::string& out)
{
    const uint32_t n = in.U32();
    if (!in.Ok() || n > in.Remaining()) {
        in.Fail();
        return false;
    }
    out.assign(reinterpret_cast<const char*>(in.Current()), n);
    in.Skip(n);
    return true;
}

// Each byte becomes the character of the same value, with no UTF-8 decoding, and a zero byte ends
// the name. The unsigned loop variable matters: byte 0xE9 gives U+00E9, where a signed char would
// give 0xFFE9.
HvWString Widen(const std::string& s)
{
    std::u16string w;
    for (unsigned char c : s) {
        if (!c) break;
        w += char16_t(c);
    }
    return HvWString(w.c_str());
}

// Keeps the first reason and the reader's position at that moment; later calls do not replace
// them. Set returns false so that a parsing step can fail in a single return statement.
struct Refusal {
    size_t offset = 0;
    const char* why = nullptr;
    bool Set(core::ByteReader& in, const char* reason)
    {
        if (!why) {
            offset = in.Position();
            why = reason;
        }
        in.Fail();
        return false;
    }
};
} // namespace

// The instance is held by a plain pointer. Its destructor clears that pointer, so a call after
// deletion makes a new manager.
HvFontMgr* HvFontMgr::GetInstance()
{
    if (!s_instance) s_instance = new HvFontMgr();
    return s_instance;
}

// The mesh is built here already, so quads have room at the default capacity before Initialize is
// called.
HvFontMgr::HvFontMgr()
{
    HvTextOutput::Install(this);
    leastFont_.name = "least";
    BuildMesh();
}

HvFontMgr::~HvFontMgr()
{
    UnregisterManagerHooks();
    // Another text output may have been installed since; that one has to stay.
    if (HvTextOutput::Installed() == this) HvTextOutput::Install(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

int32_t HvFontMgr::RegisterHandlers() { return RegisterManagerHooks(); }

// A negative size counts as 0 for the capacity, so 1000 gives 1128 quads and -5 gives 128.
// Rebuilding the mesh discards text that was queued but not rendered.
int32_t HvFontMgr::Initialize(int32_t size)
{
    glyphStore_ = size;
    enabled_ = 1;
    capacity_ = std::max(size, 0) + kExtraQuads;
    BuildMesh();
    return 0;
}

// Keeps the mesh's size and capacity_ in step. The drawing loops check only usedQuads_ against
// capacity_ before writing four vertices, so changing one without the other would write past the
// array. It also runs after a load, because the texture name may have changed.
void HvFontMgr::BuildMesh()
{
    mesh_.SetQuadCount(capacity_);
    mesh_.blendKey = {0, 2, 3};
    mesh_.textureKey = {4, 0, 0};
    mesh_.texture = Widen(textureFile_).GetBuffer();
    mesh_.activeQuads = 0;
    usedQuads_ = 0;
}

bool HvFontMgr::LoadFromFile(const char* path)
{
    // A null path is treated as an empty one, which fails to open and ends in the log line below.
    std::ifstream file(path ? path : "", std::ios::binary);
    if (!file) {
        HvLog::Line("ERROR: cannot open ", path ? path : "", " for read.");
        return false;
    }
    const std::vector<uint8_t> bytes = HvReadRest<std::vector<uint8_t>>(file);
    return LoadFromBytes(bytes.data(), bytes.size(), path);
}

// The lambda touches only locals, so a refusal at any depth leaves the manager as it was. A
// further successful load appends its pages and fonts to those already held.
bool HvFontMgr::LoadFromBytes(const uint8_t* data, size_t size, const char* what)
{
    core::ByteReader in(data, size);
    Refusal refusal;
    std::string texture;
    std::vector<std::unique_ptr<HvGlyphPage>> pages;
    std::vector<HvFont> fonts;
    auto read = [&]() -> bool {
        if (!ReadString(in, texture)) return refusal.Set(in, "short texture name");
        const uint32_t pageCount = in.U32();
        if (!in.Ok()) return refusal.Set(in, "short page count");
        // Dividing the bytes left avoids a product that could overflow: with 100 bytes left, at
        // most one page of 60 is believed.
        if (pageCount > in.Remaining() / kMinPageBytes) return refusal.Set(in, "page count past the end");
        for (uint32_t p = 0; p < pageCount; ++p) {
            auto page = std::make_unique<HvGlyphPage>();
            std::string pageName;
            if (!ReadString(in, pageName)) return refusal.Set(in, "short page name");
            page->name = Widen(pageName);
            page->values[0] = in.U32();
            page->cellHeight = in.U32();
            page->values[1] = in.U32();
            page->values[2] = in.U32();
            page->columns = in.U32();
            page->rows = in.U32();
            page->values[3] = in.U32();
            page->values[4] = in.U32();
            page->textureWidth = in.F32();
            page->textureHeight = in.F32();
            page->values[5] = in.U32();
            page->values[6] = in.U32();
            page->firstChar = in.U32();
            page->lineHeight = in.U32();
            if (!in.Ok()) return refusal.Set(in, "short page record");
            page->cellHeight = std::min(page->cellHeight, HvFont::kMaxMetric);
            page->lineHeight = std::min(page->lineHeight, HvFont::kMaxMetric);
            // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and pass the
            // limit. Each glyph record is 10 bytes: two single bytes and four 16-bit edges.
            const uint64_t count = uint64_t(page->columns) * page->rows;
            if (count > HvGlyphPage::kMaxGlyphs) return refusal.Set(in, "more than 65536 glyphs on a page");
            if (count > in.Remaining() / 10) return refusal.Set(in, "glyphs past the end");
            page->glyphs.resize(size_t(count));
            for (HvGlyph& g : page->glyphs) {
                g.unused = in.U8();
                g.width = in.U8();
                g.left = in.U16();
                g.top = in.U16();
                g.right = in.U16();
                g.bottom = in.U16();
            }
            // The glyph rectangles are divided by the texture size: a page
            // without one cannot be drawn and is left out.
            if (!(page->textureWidth > 0) || !(page->textureHeight > 0)) {
                // The page is dropped only after its glyphs were read, so the reader already
                // stands at the next record. A font that names this page can still find another of
                // the same name, else it stays without one.
                HvLog::Line("HvFontMgr::LoadFromFile() [", what ? what : "", "] page [", page->name,
                            "] refused: texture size ", page->textureWidth, " x ", page->textureHeight);
                continue;
            }
            pages.push_back(std::move(page));
        }
        const uint32_t fontCount = in.U32();
        if (!in.Ok()) return refusal.Set(in, "short font count");
        if (fontCount > in.Remaining() / kMinFontBytes) return refusal.Set(in, "font count past the end");
        for (uint32_t f = 0; f < fontCount; ++f) {
            HvFont font;
            std::string fontName;
            if (!ReadString(in, fontName)) return refusal.Set(in, "short font name");
            font.name = Widen(fontName);
            font.advance = in.U32();
            font.fixedHeight = in.U32();
            font.spaceWidth = in.U32();
            font.spacing = in.U32();
            font.fixed = in.U8();
            font.xScale = in.F32();
            font.yScale = in.F32();
            if (!in.Ok()) return refusal.Set(in, "short font record");
            // A scale of 0, below 0 or no number (NaN) makes every width 0 or
            // meaningless and a clipped draw divide by it: the file is damaged.
            if (!(font.xScale >= HvFont::kMinScale) || !(font.yScale >= HvFont::kMinScale))
                return refusal.Set(in, "font scale 0, negative or too small");
            font.ClampMetrics();
            fonts.push_back(font);
        }
        return true;
    };
    if (!read()) {
        HvLog::Line("HvFontMgr::LoadFromFile() refused [", what ? what : "", "] at offset ", refusal.offset, ": ",
                    refusal.why ? refusal.why : "damaged");
        return false;
    }
    textureFile_ = texture;
    // Edges become fractions of the texture, so a left edge of 32 in a 256 wide texture is stored
    // as 0.125. The 1.0f in front of it is the vertex's z, which DrawGlyphs copies together with
    // the fraction.
    for (auto& p : pages) {
        std::vector<DrawnGlyph> drawn;
        drawn.reserve(p->glyphs.size());
        // As HvFont::GetGlyphRect divides (the page's texture size is above 0).
        for (const HvGlyph& g : p->glyphs)
            drawn.push_back({{1.0f, float(g.left) / p->textureWidth},
                             {1.0f, float(g.right) / p->textureWidth},
                             float(g.top) / p->textureHeight,
                             float(g.bottom) / p->textureHeight,
                             g.width});
        drawnGlyphs_.push_back(std::move(drawn));
        // Pushed in the same order as the table above, because DrawnGlyphsOf uses one index for
        // both. The page itself stays where it is on the heap, so font pointers to it survive the
        // vector growing.
        pages_.push_back(std::move(p));
    }
    // Fonts come after the pages because AddFont looks its page up once, by name; a font added
    // earlier would stay without a page.
    for (const HvFont& f : fonts) AddFont(f);
    BuildMesh();
    return true;
}

// The first page with exactly the font's name wins, so a later page of the same name is not
// reached.
void HvFontMgr::FindFontPage(HvFont& font) const
{
    font.page = nullptr;
    for (const auto& p : pages_) {
        if (p->name == font.name) {
            font.page = p.get();
            return;
        }
    }
}

// Stores a heap copy, so pointers handed out by GetFont and FindFont remain valid as more fonts
// are added. A page pointer set by the caller is replaced by this manager's own lookup.
void HvFontMgr::AddFont(const HvFont& font)
{
    auto copy = std::make_unique<HvFont>(font);
    FindFontPage(*copy);
    fonts_.push_back(std::move(copy));
}

const HvFont* HvFontMgr::GetFont(int32_t i) const
{
    if (i >= 0 && i < GetFontCount()) return fonts_[size_t(i)].get();
    // The list of logged indices is mutable so that this const lookup can extend it, and a caller
    // asking for a bad index every frame does not flood the log.
    if (std::find(loggedBadFonts_.begin(), loggedBadFonts_.end(), i) == loggedBadFonts_.end()) {
        loggedBadFonts_.push_back(i);
        HvLog::Line("HvFontMgr::GetFont() no font ", i, ", font 0 used");
    }
    return fonts_.empty() ? &leastFont_ : fonts_[0].get();
}

// Unlike GetFont this has no fallback, so callers must handle null.
const HvFont* HvFontMgr::FindFont(const char16_t* fontName) const
{
    const HvWString wanted(fontName ? fontName : u"");
    for (const auto& f : fonts_)
        if (f->name == wanted) return f.get();
    return nullptr;
}

void HvFontMgr::DrawTextAtPixel(const char16_t* text, float x, float y, const HvColor& colour, const HvFont* font,
                                float widthOverride, float heightOverride, float clipWidth)
{
    if (!enabled_) return;
    float w, h;
    HvComponent::ScreenSize(w, h);
    if (widthOverride > 0) w = widthOverride;
    if (heightOverride > 0) h = heightOverride;
    // The overrides are passed on so that DrawText multiplies by the same size that was divided
    // out here: x 320 at width 640 becomes 0.5.
    DrawText(text, x / w, y / h, colour, font, widthOverride, heightOverride, clipWidth);
}

void HvFontMgr::DrawText(const char16_t* text, float x, float y, const HvColor& colour, const HvFont* font,
                         float widthOverride, float heightOverride, float clipWidth)
{
    if (!text || !*text) return;
    if (!font) font = GetFont(0);
    float W, H;
    HvComponent::ScreenSize(W, H);
    if (widthOverride > 0) W = widthOverride;
    if (heightOverride > 0) H = heightOverride;
    const std::vector<DrawnGlyph>* drawn = DrawnGlyphsOf(font->page);
    const float h = float(font->GetHeight());
    // Text wholly off the screen takes no quads. With a height of 600 and a 20 pixel font, y =
    // -0.05 ends above the top edge and is dropped, while y = -0.02 still shows its lower part.
    if (x > 1 || y + h / H < 0 || y > 1) return;
    // A width is never negative: only a text starting left of the screen is
    // measured to see whether any of it shows.
    if (!(x >= 0)) {
        const float tw = float(drawn ? TextWidthOf(text, *font, *drawn) : font->GetTextWidth(text));
        if (x + tw / W < 0) return;
    }
    if (font->UsesLeastFont()) {
        std::u16string s(text);
        if (clipWidth > 0) {
            // A scale made by a caller may still be 0: the count that fits is
            // held to the text's length before it becomes a size.
            const float fit = clipWidth / (HvLeastFont::kCellWidth * font->xScale);
            if (fit >= 0.0f && fit < float(s.size())) s.resize(static_cast<size_t>(fit));
        }
        // This path bypasses the mesh, so the text uses no quads and does not wait for RenderText.
        HvLeastFont::Draw(x * W, y * H, colour, s, font->xScale, font->yScale);
        return;
    }
    const float px = 1.0f / W, py = 1.0f / H;
    const float bottom = y + h * py;
    // The clip width becomes a screen fraction: x 0.25 with 200 of 800 pixels ends at 0.5. With no
    // clip the limit lies a tenth of a screen past the right edge, so a glyph crossing that edge
    // is still drawn.
    const float limit = clipWidth > 0 ? x + clipWidth * px : 1.1f;
    // Direct3D 8 places pixel centres on whole coordinates; moving the quads half a pixel left and
    // up lines texels up with pixels.
    const float dx = 0.5f * px, dy = 0.5f * py;
    float pen = x;
    if (drawn) {
        DrawGlyphs(text, *font, *drawn, pen, y, bottom, limit, px, dx, dy, colour);
        return;
    }
    // Reached when the font's page has no table in this manager; the figures then come from
    // HvFont, one glyph at a time.
    for (const char16_t* c = text; *c; ++c) {
        const float cw = float(font->GetCharWidth(*c)) * px;
        if (*c != 32) {
            if (usedQuads_ >= capacity_) break;
            // The first glyph that would touch the limit ends the text: none is cut in half, and a
            // narrower one after it is not tried.
            if (pen + cw >= limit) break;
            const auto r = font->GetGlyphRect(*c);
            // Vertices run top left, top right, bottom left, bottom right, the same order as in
            // DrawGlyphs.
            HvUIVertex* v = &mesh_.vertices[size_t(usedQuads_) * 4];
            const float xs[4] = {pen, pen + cw, pen, pen + cw}, ys[4] = {y, y, bottom, bottom};
            const float ss[4] = {r[0], r[2], r[0], r[2]}, ts[4] = {r[1], r[1], r[3], r[3]};
            for (int i = 0; i < 4; ++i) {
                v[i].x = xs[i] - dx;
                v[i].y = ys[i] - dy;
                v[i].z = 1.0f;
                v[i].s = ss[i];
                v[i].t = ts[i];
                v[i].colour = colour;
            }
            ++usedQuads_;
        }
        pen += cw;
        if (!font->fixed) pen += float(font->spacing) * px;
    }
}

// Matches by address, not by name. A page without glyphs gives null, so a returned table has an
// entry 0, which the callers use for characters outside the page.
const std::vector<HvFontMgr::DrawnGlyph>* HvFontMgr::DrawnGlyphsOf(const HvGlyphPage* page) const
{
    if (!page || page->glyphs.empty()) return nullptr;
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].get() == page) return &drawnGlyphs_[i];
    return nullptr;
}

// HvFont::GetTextWidth from the page's table.
int32_t HvFontMgr::TextWidthOf(const char16_t* text, const HvFont& font, const std::vector<DrawnGlyph>& drawn)
{
    int64_t n = 0;
    while (text[n]) ++n;
    int64_t w = 0;
    if (font.fixed) {
        w = int64_t(font.advance) * n;
    } else {
        const int64_t first = font.page->firstChar, count = int64_t(drawn.size());
        for (int64_t k = 0; k < n; ++k) {
            if (text[k] == 32) {
                w += font.spaceWidth;
                continue;
            }
            const int64_t i = int64_t(text[k]) - first;
            // Each width is truncated before it is added, as in DrawGlyphs: two glyphs of 7 at
            // scale 1.5 measure 20, not 21.
            w += static_cast<int32_t>(float(drawn[i < 0 || i >= count ? 0 : size_t(i)].width) * font.xScale);
        }
        // Spacing lies between characters, so three of them get two gaps. The text must not be
        // empty here; DrawText has returned earlier in that case.
        w += (n - 1) * int64_t(font.spacing);
    }
    // Summed in 64 bits and capped, so a very long text gives a large width rather than a wrapped
    // one.
    return static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX / 4));
}

// The quads of DrawText for a page of this manager: the same figures as
// HvFont's GetCharWidth and GetGlyphRect give, read from the page's table.
void HvFontMgr::DrawGlyphs(const char16_t* text, const HvFont& font, const std::vector<DrawnGlyph>& drawn,
                           float pen, float y, float bottom, float limit, float px, float dx, float dy,
                           const HvColor& colour)
{
    const DrawnGlyph* glyphs = drawn.data();
    const int64_t first = font.page->firstChar, count = int64_t(drawn.size());
    const bool fixed = font.fixed != 0;
    const int32_t advance = static_cast<int32_t>(font.advance);
    // At scale 1 the scaled width is the glyph's own: no conversions.
    const bool unscaled = font.xScale == 1.0f;
    // The gap is 0 for a fixed font, which lets the loop add it without a test.
    const float xScale = font.xScale, gap = fixed ? 0.0f : float(font.spacing) * px;
    const float top = y - dy, low = bottom - dy;
    // One copy of two floats fills z and s together, which holds only while s directly follows z
    // in the vertex.
    static_assert(offsetof(HvUIVertex, s) == offsetof(HvUIVertex, z) + sizeof(float));
    const auto put = [&colour](HvUIVertex& v, float vx, float vy, const float* zs, float t) {
        v.x = vx;
        v.y = vy;
        std::memcpy(reinterpret_cast<unsigned char*>(&v) + offsetof(HvUIVertex, z), zs, 2 * sizeof(float));
        v.t = t;
        std::memcpy(&v.colour, &colour, sizeof(HvColor));
    };
    HvUIVertex* out = mesh_.vertices.data();
    // The count is kept in a local during the loop and stored back after it, so leaving the loop
    // must be by break; a return would lose the quads just written.
    int32_t used = usedQuads_;
    const int32_t capacity = capacity_;
    for (const char16_t* c = text; *c; ++c) {
        if (*c == 32) {
            pen += float(fixed ? advance : static_cast<int32_t>(font.spaceWidth)) * px;
            pen += gap;
            continue;
        }
        // With a first character of 32, 'A' (65) is glyph 33. A character before the first or past
        // the last is drawn as glyph 0.
        const int64_t i = int64_t(*c) - first;
        const DrawnGlyph& g = glyphs[i < 0 || i >= count ? 0 : size_t(i)];
        const int32_t width = fixed ? advance : unscaled ? g.width : static_cast<int32_t>(float(g.width) * xScale);
        const float cw = float(width) * px;
        if (used >= capacity) break;
        if (pen + cw >= limit) break;
        HvUIVertex* v = out + size_t(used) * 4;
        const float l = pen - dx, r = pen + cw - dx;
        put(v[0], l, top, g.zLeft, g.top);
        put(v[1], r, top, g.zRight, g.top);
        put(v[2], l, low, g.zLeft, g.bottom);
        put(v[3], r, low, g.zRight, g.bottom);
        ++used;
        pen += cw;
        pen += gap;
    }
    usedQuads_ = used;
}

// Leaves the count alone, so a second call without ResetText draws the same quads again. The
// vertices were written straight into the array, which is why the change counters are raised by
// hand before drawing.
void HvFontMgr::RenderText()
{
    if (usedQuads_ == 0) return;
    mesh_.activeQuads = usedQuads_;
    ++mesh_.verticesChanged;
    ++mesh_.coloursChanged;
    mesh_.Draw();
}

// Clears only the quads in use, so the cost follows the amount of text and not the capacity. With
// all positions at 0 an old quad covers no area.
void HvFontMgr::ResetText()
{
    if (!enabled_) return;
    HvUIVertex* v = mesh_.vertices.data();
    const size_t n = std::min(size_t(usedQuads_) * 4, mesh_.vertices.size());
    for (size_t i = 0; i < n; ++i) {
        v[i].x = 0;
        v[i].y = 0;
        v[i].z = 0;
    }
    usedQuads_ = 0;
    mesh_.activeQuads = 0;
}

const HvFont* HvFontMgr::OutputFont() const
{
    // The engine's own text must show: the default font only while there is
    // a drawer for the text mesh, else the least font draws it.
    if (!enabled_ || !HvUISurface::GetDrawer()) return nullptr;
    // Looked up on each call, so a "default" font loaded later is picked up without further setup.
    // Null tells the three callers to use the least font.
    const HvFont* f = FindFont(u"default");
    return f && !f->UsesLeastFont() ? f : nullptr;
}

void HvFontMgr::DrawTextAtPixel(float x, float y, const HvColor& colour, const std::u16string& text, float scaleX,
                                float scaleY)
{
    const HvFont* f = OutputFont();
    if (!f) {
        HvLeastFont::Draw(x, y, colour, text, scaleX, scaleY);
        return;
    }
    // The scale goes into a local copy, as the stored font is shared. The copy keeps its page
    // pointer, so DrawnGlyphsOf still finds the table; a font scale of 1.5 with scaleX 2 draws at
    // 3.
    HvFont scaled = *f;
    scaled.xScale *= scaleX;
    scaled.yScale *= scaleY;
    // The engine's text is drawn outside the UI's frame batch: at once.
    DrawTextAtPixel(text.c_str(), x, y, colour, &scaled);
    // Text already waiting in the mesh is drawn and removed along with this one.
    FlushText();
}

// Chooses and scales the font the same way as the drawing call, so a caller that aligns text by
// this width uses the font that will be drawn.
float HvFontMgr::TextWidth(const std::u16string& text, float scaleX) const
{
    const HvFont* f = OutputFont();
    if (!f) return HvLeastFont::TextWidth(text, scaleX);
    HvFont scaled = *f;
    scaled.xScale *= scaleX;
    return float(scaled.GetTextWidth(text));
}

// Follows the same choice of font, with only the vertical scale applied.
float HvFontMgr::FontHeight(float scaleY) const
{
    const HvFont* f = OutputFont();
    if (!f) return HvLeastFont::Height(scaleY);
    HvFont scaled = *f;
    scaled.yScale *= scaleY;
    return float(scaled.GetHeight());
}
