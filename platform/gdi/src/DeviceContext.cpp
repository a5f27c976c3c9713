/*
 * Hands out device contexts and keeps the pixel surfaces behind windows. A context is a Dc record
 * found by handle in a shared Table; it holds the canvas, an origin and clip box in canvas pixels,
 * and the selected objects. Window contexts draw on the surface of their top-level window, made or
 * resized on demand; ReleaseDC and EndPaint drop the context and tell the registered callback that
 * the surface changed. Helpers that take a Table& expect the caller to hold its lock.
 */
#include "gdi/DeviceContext.h"

#include "GdiState.h"
#include "sync/ProcessSingleton.h"
#include "win/WindowTree.h"

#include <algorithm>
#include <cstdlib>

namespace gdi_detail {

Table& table() { return ProcessSingleton<Table>(); }

Dc* FindDc(Table& t, HDC dc)
{
    auto it = t.dcs.find(dc);
    return it == t.dcs.end() ? nullptr : it->second.get();
}

// Touches only brush, pen and font, so the clip box and origin that a caller sets before AddDc are
// kept.
void DefaultSettings(Settings& s)
{
    s.brush = static_cast<HBRUSH>(StockObject(WHITE_BRUSH));
    s.pen = static_cast<HPEN>(StockObject(BLACK_PEN));
    s.font = static_cast<HFONT>(StockObject(SYSTEM_FONT));
}

} // namespace gdi_detail
using namespace gdi_detail;

namespace {

HDC AddDc(Table& t, std::unique_ptr<Dc> dc)
{
    DefaultSettings(dc->now);
    t.next += 0x10;
    HDC h = reinterpret_cast<HDC>(t.next);
    t.dcs[h] = std::move(dc);
    return h;
}

// The screen: a measure context that is never deleted.
HDC ScreenDc()
{
    // Set up once, and that first call takes the table's lock. GetDC, ReleaseDC and DeleteDC
    // therefore call ScreenDc before they lock the table themselves.
    static HDC screen = [] {
        Table& t = table();
        std::lock_guard lk(t.lock);
        return AddDc(t, std::make_unique<Dc>());
    }();
    return screen;
}

// Run only when SurfaceLocked makes or resizes a surface, so the buffer of a destroyed window can
// stay in the table until then.
void DropDeadSurfaces(Table& t)
{
    for (auto it = t.surfaces.begin(); it != t.surfaces.end();) {
        if (!IsWindow(it->first)) it = t.surfaces.erase(it);
        else ++it;
    }
}

// Gives the surface of a live top-level window, or null for a child or a dead handle. A surface
// whose size differs from the client area is replaced: going from 200x100 to 300x80 keeps 80 rows
// of 200 pixels and leaves the rest white.
MemoryCanvas* SurfaceLocked(Table& t, HWND top)
{
    if (!IsWindow(top) || GetAncestor(top, GA_ROOT) != top) return nullptr;
    RECT r;
    GetClientRect(top, &r);
    auto& slot = t.surfaces[top];
    if (!slot || slot->Width() != r.right || slot->Height() != r.bottom) {
        DropDeadSurfaces(t);
        auto fresh = std::make_unique<MemoryCanvas>(r.right, r.bottom, 0xFFFFFFFFu);
        // What was drawn stays where the sizes overlap.
        if (slot) {
            for (int y = 0; y < std::min(slot->Height(), fresh->Height()); ++y)
                std::copy_n(slot->Row(y), std::min(slot->Width(), fresh->Width()), fresh->Row(y));
        }
        t.surfaces[top] = std::move(fresh);
        return t.surfaces[top].get();
    }
    return slot.get();
}

// A window's place in its top-level surface: its origin there and the part
// of the surface it may draw on, its rectangle cut by every ancestor's.
MemoryCanvas* WindowPlace(Table& t, HWND window, HWND* top, POINT* origin, RECT* clip)
{
    *top = GetAncestor(window, GA_ROOT);
    MemoryCanvas* surface = SurfaceLocked(t, *top);
    if (!surface) return nullptr;
    RECT topRect, r;
    GetWindowRect(*top, &topRect);
    GetWindowRect(window, &r);
    *origin = POINT{r.left - topRect.left, r.top - topRect.top};
    *clip = RECT{origin->x, origin->y, origin->x + (r.right - r.left), origin->y + (r.bottom - r.top)};
    // Each ancestor's rectangle is moved into surface coordinates before it cuts the clip. With
    // the top-level window at (100, 50), a parent at screen (120, 80) starts at (20, 30).
    for (HWND p = GetAncestor(window, GA_PARENT); p; p = GetAncestor(p, GA_PARENT)) {
        RECT pr;
        GetWindowRect(p, &pr);
        OffsetRect(&pr, -topRect.left, -topRect.top);
        IntersectRect(clip, clip, &pr);
    }
    RECT whole{0, 0, surface->Width(), surface->Height()};
    IntersectRect(clip, clip, &whole);
    return surface;
}

// A window's context: origin at its place in the top-level window, clip box
// its rectangle cut by every ancestor's.
HDC WindowDc(Table& t, HWND window)
{
    auto dc = std::make_unique<Dc>();
    dc->canvas = WindowPlace(t, window, &dc->top, &dc->now.origin, &dc->now.clip);
    if (!dc->canvas) return nullptr;
    dc->window = window;
    return AddDc(t, std::move(dc));
}

// Runs the callback while the caller still holds the table's lock. A null top notifies nobody.
void Changed(Table& t, HWND top)
{
    if (t.changed && top) t.changed(top, t.changedUser);
}

} // namespace

HDC GetDC(HWND window)
{
    if (!window) return ScreenDc();
    Table& t = table();
    std::lock_guard lk(t.lock);
    HDC h = WindowDc(t, window);
    // Marks the context as one that ReleaseDC may free; a context from BeginPaint is not marked
    // here and ends through EndPaint.
    if (h) FindDc(t, h)->fromGetDC = true;
    return h;
}

int ReleaseDC(HWND, HDC dc)
{
    if (dc == ScreenDc()) return 1;
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d || !d->fromGetDC) return 0;
    // Copied out first, because erasing the entry destroys the Dc that d points to.
    HWND top = d->top;
    t.dcs.erase(dc);
    Changed(t, top);
    return 1;
}

// The context gets a resolution but no canvas, so it can be asked about settings and has nothing
// to draw on. A zero or negative resolution is refused.
HDC CreateMeasureDC(int x, int y)
{
    if (x <= 0 || y <= 0) return nullptr;
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto dc = std::make_unique<Dc>();
    dc->dpiX = x;
    dc->dpiY = y;
    return AddDc(t, std::move(dc));
}

HDC CreateCompatibleDC(HDC)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    // Windows gives a new memory context its stock 1x1 bitmap until one is
    // selected; SelectObject hands it back.
    static HGDIOBJ stockBitmap = [&] {
        auto o = std::make_unique<Object>();
        o->kind = Kind::Bitmap;
        o->stock = true;
        o->bitmap = std::make_shared<MemoryCanvas>(1, 1, 0xFF000000u);
        return AddObject(t, std::move(o));
    }();
    auto dc = std::make_unique<Dc>();
    // keep shares ownership of the bitmap's canvas, while canvas is the plain pointer used for
    // drawing. The two must change together, as they do in RestoreDC.
    dc->keep = FindObject(t, stockBitmap)->bitmap;
    dc->canvas = dc->keep.get();
    dc->now.clip = RECT{0, 0, 1, 1};
    HDC h = AddDc(t, std::move(dc));
    FindDc(t, h)->now.bitmap = static_cast<HBITMAP>(stockBitmap);
    return h;
}

namespace gdi {

// The caller keeps ownership of the canvas, which must outlive the context. Its clip box is copied
// now, so widening it later does not widen this context.
HDC CreateCanvasDC(Canvas& canvas)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto dc = std::make_unique<Dc>();
    dc->canvas = &canvas;
    dc->now.clip = canvas.ClipBox();
    return AddDc(t, std::move(dc));
}

// A later call that finds a new client size replaces the surface, so ask again rather than keep
// the pointer.
MemoryCanvas* WindowSurface(HWND top)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    return SurfaceLocked(t, top);
}

// Copies a window's pixels out of its top-level surface. The result is sized to the window's full
// rectangle, and parts outside the surface stay 0. On failure the three outputs are left alone.
bool CopyWindowPixels(HWND window, int* width, int* height, std::vector<uint32_t>* pixels)
{
    if (!IsWindow(window) || !width || !height || !pixels) return false;
    Table& t = table();
    std::lock_guard lk(t.lock);
    HWND top = GetAncestor(window, GA_ROOT);
    MemoryCanvas* surface = SurfaceLocked(t, top);
    if (!surface) return false;
    RECT topRect, r;
    GetWindowRect(top, &topRect);
    GetWindowRect(window, &r);
    OffsetRect(&r, -topRect.left, -topRect.top);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    pixels->assign(static_cast<size_t>(*width) * static_cast<size_t>(*height), 0);
    for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x) {
            int sx = r.left + x, sy = r.top + y;
            if (sx < 0 || sy < 0 || sx >= surface->Width() || sy >= surface->Height()) continue;
            (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(*width) + static_cast<size_t>(x)] =
                surface->At(sx, sy);
        }
    return true;
}

// Replaces the earlier callback; null turns notification off. The callback runs with the table's
// lock held.
void SetSurfaceChanged(SurfaceChanged callback, void* user)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    t.changed = callback;
    t.changedUser = user;
}

} // namespace gdi

BOOL DeleteDC(HDC dc)
{
    if (dc == ScreenDc()) return FALSE;
    Table& t = table();
    std::lock_guard lk(t.lock);
    return t.dcs.erase(dc) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC dc, int index)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d) return 0;
    switch (index) {
    case LOGPIXELSX: return d->dpiX;
    case LOGPIXELSY: return d->dpiY;
    case HORZRES: return d->canvas ? d->canvas->Width() : 1024;
    case VERTRES: return d->canvas ? d->canvas->Height() : 768;
    case BITSPIXEL: return 32;
    default: return 0;
    }
}

// Multiplies in 64 bits, so the product cannot overflow, and rounds halves away from zero: 7 * 1 /
// 2 is (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4. A zero divisor or a result outside int gives -1,
// which can also be a true result.
int MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    int64_t p = int64_t(a) * b;
    int64_t half = (c < 0 ? -int64_t(c) : int64_t(c)) / 2;
    int64_t r = (p >= 0) == (c > 0) ? (std::llabs(p) + half) / std::llabs(c) : -((std::llabs(p) + half) / std::llabs(c));
    if (r > INT32_MAX || r < INT32_MIN) return -1;
    return static_cast<int>(r);
}

// Takes the update box, then builds a window context whose clip is cut to it. When nothing was
// dirty the clip ends up empty, so painting through the context changes no pixel.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (!paint) return nullptr;
    RECT update;
    // Read before ValidateRect, which empties the update box.
    const bool dirty = GetUpdateRect(window, &update, FALSE);
    ValidateRect(window, nullptr);
    HDC dc;
    {
        // The lock ends with this block, so WM_ERASEBKGND below is sent without it and its handler
        // can draw through dc.
        Table& t = table();
        std::lock_guard lk(t.lock);
        dc = WindowDc(t, window);
        if (!dc) return nullptr;
        Dc* d = FindDc(t, dc);
        RECT inCanvas = dirty ? update : RECT{};
        OffsetRect(&inCanvas, d->now.origin.x, d->now.origin.y);
        IntersectRect(&d->now.clip, &d->now.clip, &inCanvas);
    }
    paint->hdc = dc;
    paint->rcPaint = dirty ? update : RECT{};
    // Our update box keeps no separate erase flag once taken: a paint after
    // an invalidation always offers WM_ERASEBKGND.
    paint->fErase = dirty && SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (!paint) return FALSE;
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, paint->hdc);
    if (!d) return FALSE;
    HWND top = d->top;
    t.dcs.erase(paint->hdc);
    Changed(t, top);
    return TRUE;
}

// Reports the clip box in the context's own coordinates: a clip that starts at canvas x 30 with
// origin 20 is returned as 10.
int GetClipBox(HDC dc, RECT* rect)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d || !rect) return ERROR_REGION;
    *rect = d->now.clip;
    OffsetRect(rect, -d->now.origin.x, -d->now.origin.y);
    return IsRectEmpty(&d->now.clip) ? NULLREGION : SIMPLEREGION;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d) return ERROR_REGION;
    RECT r{left + d->now.origin.x, top + d->now.origin.y, right + d->now.origin.x, bottom + d->now.origin.y};
    IntersectRect(&d->now.clip, &d->now.clip, &r);
    return IsRectEmpty(&d->now.clip) ? NULLREGION : SIMPLEREGION;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d) return FALSE;
    if (old) *old = d->now.origin;
    // The clip box is kept in canvas pixels, so it stays where it is while the coordinates move.
    d->now.origin = POINT{x, y};
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d) return FALSE;
    if (old) *old = d->now.origin;
    d->now.origin.x += dx;
    d->now.origin.y += dy;
    return TRUE;
}

// Returns the new depth of the stack as a level number for RestoreDC; 0 means failure, since
// levels start at 1.
int SaveDC(HDC dc)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d) return 0;
    d->saved.push_back(d->now);
    return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d || d->saved.empty()) return FALSE;
    // A negative number counts back from the newest level, a positive one names a level. With
    // three saved, -1 gives index 2 and 2 gives index 1. Zero wraps to a huge index and is refused
    // below.
    size_t index = saved < 0 ? d->saved.size() - std::min<size_t>(d->saved.size(), static_cast<size_t>(-saved))
                             : static_cast<size_t>(saved - 1);
    if (index >= d->saved.size()) return FALSE;
    d->now = d->saved[index];
    // Drops the restored level and those above it, so a level can be restored only once.
    d->saved.resize(index);
    // A memory context's bitmap follows its selection.
    if (d->now.bitmap) {
        if (Object* o = FindObject(t, d->now.bitmap); o && o->bitmap) {
            d->keep = o->bitmap;
            d->canvas = o->bitmap.get();
        }
    }
    return TRUE;
}

// Moves the visible pixels within the top-level surface, then reports and invalidates the
// uncovered bands, then moves the child windows. Only the pixel step holds the table's lock; the
// window calls after it run without.
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, RECT* update, UINT flags)
{
    if (update) *update = RECT{};
    if (!IsWindow(window)) return ERROR_REGION;
    RECT client;
    GetClientRect(window, &client);
    RECT from = client, into = client;
    if (scroll && !IntersectRect(&from, &from, scroll)) from = RECT{};
    if (clip && !IntersectRect(&into, &into, clip)) into = RECT{};
    // What is seen of the scroll box, and where its pixels land.
    RECT seen{}, landed = from;
    IntersectRect(&seen, &from, &into);
    OffsetRect(&landed, dx, dy);
    if (!IntersectRect(&landed, &landed, &into)) landed = RECT{};
    {
        Table& t = table();
        std::lock_guard lk(t.lock);
        HWND top = nullptr;
        POINT o{};
        RECT visible{};
        MemoryCanvas* surface = WindowPlace(t, window, &top, &o, &visible);
        if (!surface) return ERROR_REGION;
        RECT target = landed;
        OffsetRect(&target, o.x, o.y);
        if (IntersectRect(&target, &target, &visible)) {
            // Through a copy: source and target overlap.
            const int w = target.right - target.left;
            std::vector<uint32_t> moved;
            moved.reserve(static_cast<size_t>(w) * static_cast<size_t>(target.bottom - target.top));
            for (int y = target.top; y < target.bottom; ++y)
                for (int x = target.left; x < target.right; ++x) {
                    // The source pixel lies back along the scroll; where that falls off the
                    // surface, the target keeps its own pixel.
                    const int sx = x - dx, sy = y - dy;
                    const bool inside = sx >= 0 && sy >= 0 && sx < surface->Width() && sy < surface->Height();
                    moved.push_back(inside ? surface->At(sx, sy) : surface->At(x, y));
                }
            for (int y = target.top, k = 0; y < target.bottom; ++y, k += w)
                std::copy_n(moved.begin() + k, w, surface->Row(y) + target.left);
            Changed(t, top);
        }
    }
    // The uncovered band: what lies within |dx| of the scroll box's edge the
    // pixels left (and |dy| of its top or bottom), as far as it is seen.
    RECT bands[2] = {};
    int count = 0;
    // Scrolling a box 100 wide that starts at 0 by dx = 10 uncovers columns 0 to 9, and by dx =
    // -10 columns 90 to 99. With both dx and dy set, the two bands can share a corner.
    if (dx != 0) {
        RECT b = dx > 0 ? RECT{from.left, from.top, from.left + dx, from.bottom}
                        : RECT{from.right + dx, from.top, from.right, from.bottom};
        if (IntersectRect(&b, &b, &seen)) bands[count++] = b;
    }
    if (dy != 0) {
        RECT b = dy > 0 ? RECT{from.left, from.top, from.right, from.top + dy}
                        : RECT{from.left, from.bottom + dy, from.right, from.bottom};
        if (IntersectRect(&b, &b, &seen)) bands[count++] = b;
    }
    RECT box{};
    for (int i = 0; i < count; ++i) {
        if (flags & SW_INVALIDATE) InvalidateRect(window, &bands[i], (flags & SW_ERASE) ? TRUE : FALSE);
        if (i == 0) box = bands[0];
        else UnionRect(&box, &box, &bands[i]);
    }
    if (update) *update = box;
    if (flags & SW_SCROLLCHILDREN) {
        RECT origin;
        GetWindowRect(window, &origin);
        std::vector<HWND> children;
        // The list is complete before the first child moves, so the moves cannot disturb the walk.
        for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
        for (HWND c : children) {
            RECT r, meet;
            GetWindowRect(c, &r);
            OffsetRect(&r, -origin.left, -origin.top);
            if (scroll && !IntersectRect(&meet, &r, &from)) continue;
            // Their pixels moved with the parent's: no repaint.
            SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }
    return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    // Without a scroll box the whole client area moves, so the children have to move with it.
    const UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0u : SW_SCROLLCHILDREN);
    return ScrollWindowEx(window, dx, dy, scroll, clip, nullptr, flags) != ERROR_REGION;
}
