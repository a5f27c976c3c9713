/*
 * Makes brushes, pens, fonts and bitmaps, selects them into contexts and deletes them. The Create
 * functions build an Object and hand it to AddObject, which files it in the shared table and
 * returns a handle; later calls get the Object back through FindObject. One recursive lock guards
 * the table: the public functions take it, while FindObject and AddObject expect it to be held.
 * Selecting a brush, pen or font only records its handle, so the text code looks the font up again
 * at each call.
 */
#include "gdi/Gdi.h"

#include "GdiState.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace gdi_detail {

namespace {

// Tokens run from 0x3000 to 0x3013, the index added to the base. AddObject hands out values above
// 0x5000000, so the two ranges do not meet.
constexpr uintptr_t kStockBase = 0x3000; // GetStockObject's tokens
constexpr int kStockCount = 20;

// An Object starts out as a black brush, so each case sets only what differs; BLACK_PEN needs just
// its kind. An index without a case of its own becomes the dialog font.
std::unique_ptr<Object> MakeStock(int index)
{
    auto o = std::make_unique<Object>();
    o->stock = true;
    switch (index) {
    case WHITE_BRUSH: o->color = RGB(255, 255, 255); break;
    case LTGRAY_BRUSH: o->color = RGB(192, 192, 192); break;
    case GRAY_BRUSH: o->color = RGB(128, 128, 128); break;
    case DKGRAY_BRUSH: o->color = RGB(64, 64, 64); break;
    case BLACK_BRUSH: o->color = RGB(0, 0, 0); break;
    case NULL_BRUSH: o->hollow = true; break;
    case WHITE_PEN: o->kind = Kind::Pen; o->color = RGB(255, 255, 255); break;
    case BLACK_PEN: o->kind = Kind::Pen; break;
    case NULL_PEN: o->kind = Kind::Pen; o->hollow = true; break;
    default: // the fonts: the dialog font, 8 points at 96 dpi
        o->kind = Kind::Font;
        o->font.lfHeight = -11;
        std::strcpy(o->font.lfFaceName, "MS Shell Dlg");
        break;
    }
    return o;
}

} // namespace

HGDIOBJ StockObject(int index) { return GetStockObject(index); }

// The pointer is owned by the table. It survives later insertions, since the map holds the Object
// by unique_ptr, but not the erase in DeleteObject, so use it only while the lock is held.
Object* FindObject(Table& t, HGDIOBJ object)
{
    auto it = t.objects.find(object);
    if (it != t.objects.end()) return it->second.get();
    // A handle missing from the map can still be a stock token: 0x3005 is index 5, made here once
    // and found by the lookup above from then on.
    const auto n = reinterpret_cast<uintptr_t>(object);
    if (n < kStockBase || n >= kStockBase + kStockCount) return nullptr;
    auto& slot = t.objects[object];
    slot = MakeStock(static_cast<int>(n - kStockBase));
    return slot.get();
}

// Handles go up in steps of 0x10, the first from the starting value being 0x5000010. They are not
// reused after a delete, so a stale handle does not turn into a newer object.
HGDIOBJ AddObject(Table& t, std::unique_ptr<Object> object)
{
    t.next += 0x10;
    auto h = reinterpret_cast<HGDIOBJ>(t.next);
    t.objects[h] = std::move(object);
    return h;
}

} // namespace gdi_detail
using namespace gdi_detail;

COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(212, 208, 200);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    default: return RGB(0, 0, 0);
    }
}

// One brush is made per index and handed out again on later calls. It is marked stock so that
// DeleteObject refuses it; otherwise one caller could delete a handle that the cache and other
// callers still hold.
HBRUSH GetSysColorBrush(int index)
{
    static std::unordered_map<int, HBRUSH> made; // under the table's lock
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto it = made.find(index);
    if (it != made.end()) return it->second;
    auto o = std::make_unique<Object>();
    o->color = GetSysColor(index);
    o->stock = true;
    auto h = static_cast<HBRUSH>(AddObject(t, std::move(o)));
    made[index] = h;
    return h;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto o = std::make_unique<Object>();
    o->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(AddObject(t, std::move(o)));
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto o = std::make_unique<Object>();
    o->kind = Kind::Pen;
    o->color = color & 0xFFFFFF;
    o->hollow = style == PS_NULL;
    o->penWidth = std::max(width, 1);
    return reinterpret_cast<HPEN>(AddObject(t, std::move(o)));
}

// The context argument is not used. A side of 0 or less, or above 16384, gives null before
// anything is allocated. The canvas starts opaque black.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto o = std::make_unique<Object>();
    o->kind = Kind::Bitmap;
    o->bitmap = std::make_shared<MemoryCanvas>(width, height, 0xFF000000u);
    return reinterpret_cast<HBITMAP>(AddObject(t, std::move(o)));
}

HBITMAP CreateBitmapFromCanvas(const Canvas& canvas)
{
    HBITMAP b = CreateCompatibleBitmap(nullptr, canvas.Width(), canvas.Height());
    // For a size that was refused b is null, BitmapCanvas finds nothing and the copy is skipped.
    if (MemoryCanvas* c = BitmapCanvas(b))
        for (int y = 0; y < canvas.Height(); ++y) std::copy_n(canvas.Row(y), canvas.Width(), c->Row(y));
    return b;
}

// The bitmap object and the contexts that have it selected own the canvas. The pointer is good
// only while one of them does, since the lock is released on return.
MemoryCanvas* BitmapCanvas(HBITMAP bitmap)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Object* o = FindObject(t, bitmap);
    return o && o->kind == Kind::Bitmap ? o->bitmap.get() : nullptr;
}

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font) return nullptr;
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto o = std::make_unique<Object>();
    o->kind = Kind::Font;
    o->font = *font;
    o->font.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(AddObject(t, std::move(o)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONTA f;
    f.lfHeight = height;
    f.lfWidth = width;
    f.lfEscapement = escapement;
    f.lfOrientation = orientation;
    f.lfWeight = weight;
    f.lfItalic = static_cast<BYTE>(italic != 0);
    f.lfUnderline = static_cast<BYTE>(underline != 0);
    f.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    f.lfCharSet = static_cast<BYTE>(charSet);
    f.lfOutPrecision = static_cast<BYTE>(outPrecision);
    f.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    f.lfQuality = static_cast<BYTE>(quality);
    f.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // strncpy leaves a long name unterminated; CreateFontIndirectA then sets the last byte to
    // zero.
    if (faceName) std::strncpy(f.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&f);
}

// Only fonts are described; other kinds give 0. A null buffer asks for the size needed, and a
// buffer that is too small is left untouched.
int GetObjectA(HGDIOBJ object, int size, void* out)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Object* o = FindObject(t, object);
    if (!o || o->kind != Kind::Font) return 0;
    if (!out) return static_cast<int>(sizeof(LOGFONTA));
    if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
    std::memcpy(out, &o->font, sizeof(LOGFONTA));
    return static_cast<int>(sizeof(LOGFONTA));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    Object* o = FindObject(t, object);
    if (!d || !o) return nullptr;
    HGDIOBJ old = nullptr;
    switch (o->kind) {
    case Kind::Brush: old = d->now.brush; d->now.brush = static_cast<HBRUSH>(object); break;
    case Kind::Pen: old = d->now.pen; d->now.pen = static_cast<HPEN>(object); break;
    case Kind::Font: old = d->now.font; d->now.font = static_cast<HFONT>(object); break;
    case Kind::Bitmap:
        // Only a memory context takes a bitmap.
        if (!d->keep) return nullptr;
        old = d->now.bitmap;
        d->now.bitmap = static_cast<HBITMAP>(object);
        // The context shares ownership of the canvas, so deleting the bitmap does not leave
        // d->canvas dangling. The clip and origin belonged to the previous bitmap and are reset to
        // cover the whole new one.
        d->keep = o->bitmap;
        d->canvas = o->bitmap.get();
        d->now.clip = RECT{0, 0, o->bitmap->Width(), o->bitmap->Height()};
        d->now.origin = POINT{};
        break;
    }
    return old;
}

BOOL DeleteObject(HGDIOBJ object)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    // Looking up a stock token creates the object if needed, so the refusal also holds for one
    // that was not used before.
    Object* o = FindObject(t, object);
    if (!o || o->stock) return FALSE;
    // A selected object stays alive for the contexts holding it (a bitmap by
    // its shared canvas); the handle itself goes.
    t.objects.erase(object);
    return TRUE;
}

// Compares the whole name without regard to case, so "COURIER NEW" matches but "Courier New Bold"
// falls through to sans-serif. Weight changes the file only for sans-serif; for the other two
// families SizedFor has the glyphs thickened instead.
std::string FontFileFor(const char* faceName, LONG weight)
{
    std::string face(faceName ? faceName : "");
    std::transform(face.begin(), face.end(), face.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool bold = weight >= 600;
    // The faces the resources name, by family; anything else is sans-serif.
    static const char* const kMono[] = {"courier", "courier new", "fixedsys", "terminal", "lucida console",
                                        "consolas", "dejavu sans mono"};
    static const char* const kSerif[] = {"times new roman", "times", "georgia", "serif", "dejavu serif"};
    for (const char* m : kMono)
        if (face == m) return "DejaVuSansMono.ttf";
    for (const char* m : kSerif)
        if (face == m) return "DejaVuSerif.ttf";
    return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
}
