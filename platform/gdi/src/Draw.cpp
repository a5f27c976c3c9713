/*
 * Draws shapes, lines, pixels and pictures into the canvas of a device context. Under the shared
 * table's lock, TargetOf turns the handle into a canvas, an origin and a clip box cut by the
 * canvas's own; PaintOf adds the selected pen and brush. Coordinates are moved by the origin into
 * canvas pixels and cut to the clip before anything is written, mostly through FillCanvas and
 * Plot. The colour and background calls at the end only read or change settings of the context.
 */
#include "gdi/Gdi.h"
#include "gdi/DeviceContext.h"

#include "GdiState.h"
#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace gdi_detail;

namespace gdi_detail {

// COLORREF holds red in its low byte, while canvas words hold it in bits 16 to 23 under an opaque
// top byte: RGB(255, 128, 0) is 0x000080FF and becomes 0xFFFF8000.
uint32_t Word(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

COLORREF Colorref(uint32_t w) { return RGB((w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF); }

// Mixes each channel as a weighted mean; adding 127 rounds to the nearest value. Source 255 over 0
// at alpha 128 gives (32640 + 127) / 255 = 128. The source is not premultiplied, and the result is
// opaque unless alpha is 0, when dst comes back untouched.
uint32_t Blend(uint32_t dst, uint32_t src, unsigned alpha)
{
    if (alpha >= 255) return src | 0xFF000000u;
    if (alpha == 0) return dst;
    auto mix = [&](int shift) {
        unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        return ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
    };
    return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

// Rows are written with no check but the clip, so the clip must lie inside the canvas; TargetOf
// cuts it by the canvas's ClipBox for this.
void FillCanvas(Canvas& c, const RECT& clip, RECT r, uint32_t word)
{
    if (!IntersectRect(&r, &r, &clip)) return;
    for (int y = r.top; y < r.bottom; ++y) std::fill(c.Row(y) + r.left, c.Row(y) + r.right, word);
}

} // namespace gdi_detail

namespace {

// The context's canvas and its clip box cut by the canvas's own, with the
// rectangle moved into canvas pixels.
struct Target {
    Canvas* canvas = nullptr;
    RECT clip;
    POINT origin;
};

// Fails for an unknown handle and for a context without a canvas, and then leaves dcOut unset. The
// pointers it hands out are meant for use only while the caller holds the table's lock.
bool TargetOf(Table& t, HDC dc, Target* out, Dc** dcOut = nullptr)
{
    Dc* d = FindDc(t, dc);
    if (!d || !d->canvas) return false;
    out->canvas = d->canvas;
    RECT own = d->canvas->ClipBox();
    IntersectRect(&out->clip, &d->now.clip, &own);
    out->origin = d->now.origin;
    if (dcOut) *dcOut = d;
    return true;
}

RECT Moved(const RECT& r, POINT o)
{
    RECT m = r;
    OffsetRect(&m, o.x, o.y);
    return m;
}

void Plot(const Target& g, int x, int y, uint32_t word)
{
    POINT p{x, y};
    if (PtInRect(&g.clip, p)) g.canvas->Row(y)[x] = word;
}

// The target with the context's pen and brush; each is null when hollow or
// no longer there, so the shapes draw only the parts that show.
struct Paint {
    Target g;
    Object* pen = nullptr;
    Object* brush = nullptr;
};

bool PaintOf(Table& t, HDC dc, Paint* p)
{
    Dc* d;
    if (!TargetOf(t, dc, &p->g, &d)) return false;
    Object* pen = FindObject(t, d->now.pen);
    Object* brush = FindObject(t, d->now.brush);
    p->pen = pen && !pen->hollow ? pen : nullptr;
    p->brush = brush && !brush->hollow ? brush : nullptr;
    return true;
}

} // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!rect) return 0;
    Table& t = table();
    std::lock_guard lk(t.lock);
    Target g;
    Object* b = FindObject(t, brush);
    if (!TargetOf(t, dc, &g) || !b || b->kind != Kind::Brush) return 0;
    // A hollow brush counts as success and paints nothing.
    if (!b->hollow) FillCanvas(*g.canvas, g.clip, Moved(*rect, g.origin), Word(b->color));
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!rect || IsRectEmpty(rect)) return 0;
    const RECT& r = *rect;
    RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                    {r.left, r.bottom - 1, r.right, r.bottom},
                    {r.left, r.top, r.left + 1, r.bottom},
                    {r.right - 1, r.top, r.right, r.bottom}};
    // FillRect takes the lock for each strip, so this function takes none. Right and bottom are
    // exclusive: for {0, 0, 10, 5} the strips are rows 0 and 4 and columns 0 and 9.
    for (const RECT& s : sides) FillRect(dc, &s, brush);
    return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Paint p;
    if (!PaintOf(t, dc, &p)) return FALSE;
    const Target& g = p.g;
    RECT r{left, top, right, bottom};
    // The fill goes first so that the outline lies on top of it.
    if (p.brush) FillCanvas(*g.canvas, g.clip, Moved(r, g.origin), Word(p.brush->color));
    if (p.pen) {
        const uint32_t w = Word(p.pen->color);
        RECT sides[] = {{left, top, right, top + 1},
                        {left, bottom - 1, right, bottom},
                        {left, top, left + 1, bottom},
                        {right - 1, top, right, bottom}};
        for (const RECT& s : sides) FillCanvas(*g.canvas, g.clip, Moved(s, g.origin), w);
    }
    return TRUE;
}

namespace {

// Bresenham from a to b with the pen's width, b left out (as LineTo).
void PenLine(const Target& g, POINT a, POINT b, uint32_t w, int penWidth)
{
    // In context coordinates, the clip box a little widened for the pen.
    const int64_t l = int64_t(g.clip.left) - g.origin.x - penWidth, r = int64_t(g.clip.right) - g.origin.x + penWidth;
    const int64_t t = int64_t(g.clip.top) - g.origin.y - penWidth, btm = int64_t(g.clip.bottom) - g.origin.y + penWidth;
    // With both ends beyond the same side no pixel can show, so the walk is skipped. A line that
    // misses the box diagonally passes this test and is stopped pixel by pixel in Plot.
    if ((a.x < l && b.x < l) || (a.x >= r && b.x >= r) || (a.y < t && b.y < t) || (a.y >= btm && b.y >= btm)) return;
    int64_t x0 = a.x, y0 = a.y, x = b.x, y = b.y;
    constexpr int64_t kLong = 1 << 16;
    if (std::abs(x - x0) > kLong || std::abs(y - y0) > kLong) {
        // A very long side is cut to the box first, so that the walk stays
        // short; the pixels inside may move by one.
        double t0 = 0.0, t1 = 1.0;
        const double px = double(x0), py = double(y0), ddx = double(x - x0), ddy = double(y - y0);
        // Narrows the stretch t0 to t1 of the line that lies within one side of the box. A
        // negative p means the line enters across that side and raises t0, a positive p lowers t1,
        // and zero means parallel, kept only on the inner side. For x from 0 to 100000 with the
        // right side at 500, t1 becomes 0.005.
        auto cut = [&](double p, double q) {
            if (p == 0.0) return q >= 0.0;
            const double k = q / p;
            if (p < 0.0) t0 = std::max(t0, k);
            else t1 = std::min(t1, k);
            return t0 <= t1;
        };
        if (!cut(-ddx, px - double(l)) || !cut(ddx, double(r) - px) || !cut(-ddy, py - double(t)) ||
            !cut(ddy, double(btm) - py))
            return;
        x = int64_t(std::llround(px + t1 * ddx)), y = int64_t(std::llround(py + t1 * ddy));
        x0 = int64_t(std::llround(px + t0 * ddx)), y0 = int64_t(std::llround(py + t0 * ddy));
    }
    int64_t dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
    int64_t dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
    // dy is held negative, so err balances the two distances and one turn may step both axes. From
    // (0, 0) to (4, 2) the pixels are (0, 0), (1, 1), (2, 1) and (3, 2); equal ends draw nothing.
    int64_t err = dx + dy;
    while (x0 != x || y0 != y) {
        // The width grows downward from a flat line and to the right of a steep one, not evenly to
        // both sides.
        for (int k = 0; k < penWidth; ++k) {
            if (dx >= -dy) Plot(g, int(x0) + g.origin.x, int(y0) + k + g.origin.y, w);
            else Plot(g, int(x0) + k + g.origin.x, int(y0) + g.origin.y, w);
        }
        int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

} // namespace

// Fills by the even-odd rule: on each row the edge crossings are sorted and the spans between
// pairs are painted, so an outline that crosses itself can leave holes. The pen then draws the
// outline and closes it back to the first point. Two points give only the outline.
BOOL Polygon(HDC dc, const POINT* points, int count)
{
    if (!points || count < 2) return FALSE;
    Table& t = table();
    std::lock_guard lk(t.lock);
    Paint p;
    if (!PaintOf(t, dc, &p)) return FALSE;
    const Target& g = p.g;
    if (p.brush && count >= 3) {
        const uint32_t w = Word(p.brush->color);
        // Rows only where the polygon and the clip box meet, so that huge
        // coordinates cost nothing.
        int64_t top = points[0].y, bottom = points[0].y;
        for (int i = 1; i < count; ++i) {
            top = std::min<int64_t>(top, points[i].y);
            bottom = std::max<int64_t>(bottom, points[i].y);
        }
        top = std::max<int64_t>(top + g.origin.y, g.clip.top) - g.origin.y;
        bottom = std::min<int64_t>(bottom + g.origin.y, g.clip.bottom) - g.origin.y;
        std::vector<double> cuts;
        for (int64_t y = top; y < bottom; ++y) {
            // Crossings of the row's centre line; each edge counts on the
            // half-open span of its rows, so a vertex is met once.
            const double cy = double(y) + 0.5;
            cuts.clear();
            for (int i = 0; i < count; ++i) {
                const POINT& a = points[i];
                const POINT& b = points[(i + 1) % count];
                // Both ends on one side means no crossing. This also skips level edges, where the
                // division below would be by zero.
                if ((a.y <= cy) == (b.y <= cy)) continue;
                cuts.push_back(a.x + (cy - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
            }
            std::sort(cuts.begin(), cuts.end());
            for (size_t k = 0; k + 1 < cuts.size(); k += 2) {
                // Pixels whose centre x + 0.5 lies in [from, to).
                const double from = std::ceil(cuts[k] - 0.5), to = std::ceil(cuts[k + 1] - 0.5);
                // For the triangle (0, 0), (4, 0), (0, 4), row 0 is cut at 0 and 3.5, so from is
                // 0, to is 3 and pixels 0 to 2 are painted. The clamping is done in double, before
                // the casts to int, so far-off crossings cannot overflow them.
                const double lo = std::max(from + g.origin.x, double(g.clip.left));
                const double hi = std::min(to + g.origin.x, double(g.clip.right));
                if (lo >= hi) continue;
                uint32_t* row = g.canvas->Row(int(y) + g.origin.y);
                std::fill(row + int(lo), row + int(hi), w);
            }
        }
    }
    if (p.pen) {
        const uint32_t w = Word(p.pen->color);
        // Each side leaves out its end, which the next side starts with.
        for (int i = 0; i < count; ++i) PenLine(g, points[i], points[(i + 1) % count], w, p.pen->penWidth);
    }
    return TRUE;
}

// Tests each pixel of the box that the clip shows, so the cost follows the visible area. Swapped
// sides are put in order first, and an empty box succeeds without drawing.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    Table& t = table();
    std::lock_guard lk(t.lock);
    Paint p;
    if (!PaintOf(t, dc, &p)) return FALSE;
    if (right <= left || bottom <= top) return TRUE;
    const Target& g = p.g;
    const bool fill = p.brush, edge = p.pen;
    const uint32_t fillWord = fill ? Word(p.brush->color) : 0, edgeWord = edge ? Word(p.pen->color) : 0;
    // In doubled coordinates, so that the centre stays whole: pixel (x, y)
    // is inside when its centre lies in the ellipse that touches the box's
    // four sides.
    const int64_t cx = int64_t(left) + int64_t(right), cy = int64_t(top) + int64_t(bottom);
    const int64_t ax = int64_t(right) - left, ay = int64_t(bottom) - top;
    // For a box from 0 to 4 both ways, pixel (0, 0) has u = v = -0.75 and sums to 1.125, so it is
    // outside, while (1, 0) sums to 0.625 and is inside. The small margin absorbs rounding for
    // centres on the curve itself.
    auto inside = [&](int64_t x, int64_t y) {
        if (x < left || x >= right || y < top || y >= bottom) return false;
        const double u = double(2 * x + 1 - cx) / double(ax), v = double(2 * y + 1 - cy) / double(ay);
        return u * u + v * v <= 1.0 + 1e-9;
    };
    const int64_t y0 = std::max<int64_t>(top, int64_t(g.clip.top) - g.origin.y);
    const int64_t y1 = std::min<int64_t>(bottom, int64_t(g.clip.bottom) - g.origin.y);
    const int64_t x0 = std::max<int64_t>(left, int64_t(g.clip.left) - g.origin.x);
    const int64_t x1 = std::min<int64_t>(right, int64_t(g.clip.right) - g.origin.x);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) {
            if (!inside(x, y)) continue;
            // An inside pixel with an outside neighbour belongs to the one-pixel rim. Without a
            // pen the rim is filled like the rest.
            const bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (rim && edge) Plot(g, int(x) + g.origin.x, int(y) + g.origin.y, edgeWord);
            else if (fill) Plot(g, int(x) + g.origin.x, int(y) + g.origin.y, fillWord);
        }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* old)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d) return FALSE;
    if (old) *old = d->now.position;
    d->now.position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Target g;
    Dc* d;
    if (!TargetOf(t, dc, &g, &d)) {
        // A context without a canvas still tracks the position, as in MoveToEx. d is not set when
        // TargetOf fails, so the context is looked up again.
        if (Dc* m = FindDc(t, dc)) m->now.position = POINT{x, y};
        return FindDc(t, dc) ? TRUE : FALSE;
    }
    Object* pen = FindObject(t, d->now.pen);
    int x0 = d->now.position.x, y0 = d->now.position.y;
    // Stored before the pen check, so the next line starts here even when this one is not drawn.
    d->now.position = POINT{x, y};
    if (!pen || pen->hollow) return TRUE;
    PenLine(g, POINT{x0, y0}, POINT{x, y}, Word(pen->color), pen->penWidth);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Target g;
    if (!TargetOf(t, dc, &g)) return CLR_INVALID;
    POINT p{x + g.origin.x, y + g.origin.y};
    if (!PtInRect(&g.clip, p)) return CLR_INVALID;
    g.canvas->Row(p.y)[p.x] = Word(color);
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d || !d->canvas) return CLR_INVALID;
    int cx = x + d->now.origin.x, cy = y + d->now.origin.y;
    // Checked against the canvas size, not the clip box, so a clipped pixel can still be read.
    if (cx < 0 || cy < 0 || cx >= d->canvas->Width() || cy >= d->canvas->Height()) return CLR_INVALID;
    return Colorref(d->canvas->Row(cy)[cx]);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    if (rop != SRCCOPY) return FALSE;
    Table& t = table();
    std::lock_guard lk(t.lock);
    Target g;
    Dc* s = FindDc(t, source);
    if (!TargetOf(t, dest, &g) || !s || !s->canvas) return FALSE;
    const Canvas& from = *s->canvas;
    const int fx = sx + s->now.origin.x, fy = sy + s->now.origin.y;
    RECT to{x + g.origin.x, y + g.origin.y, x + g.origin.x + width, y + g.origin.y + height};
    // Only source pixels inside the source canvas are copied.
    RECT fromBox{to.left - fx, to.top - fy, to.left - fx + from.Width(), to.top - fy + from.Height()};
    // fromBox is the source canvas's box in destination pixels: with to.left 10 and fx -3 it
    // begins at 13, so the first three columns are skipped. Having nothing left to copy still
    // counts as success.
    if (!IntersectRect(&to, &to, &g.clip) || !IntersectRect(&to, &to, &fromBox)) return TRUE;
    // Rows are copied through a buffer, so a blit within one canvas is safe.
    std::vector<uint32_t> row(static_cast<size_t>(to.right - to.left));
    for (int yy = to.top; yy < to.bottom; ++yy) {
        const uint32_t* src = from.Row(yy - (y + g.origin.y) + fy) + (to.left - (x + g.origin.x) + fx);
        std::copy_n(src, row.size(), row.data());
        std::copy(row.begin(), row.end(), g.canvas->Row(yy) + to.left);
    }
    return TRUE;
}

namespace gdi {

// Blends by the alpha in the top byte of each picture pixel. The picture's own clip box plays no
// part, and the table's lock is taken here, so DrawIconEx calls it without one.
BOOL DrawCanvas(HDC dc, int x, int y, const Canvas& picture)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Target g;
    if (!TargetOf(t, dc, &g)) return FALSE;
    RECT to{x + g.origin.x, y + g.origin.y, x + g.origin.x + picture.Width(), y + g.origin.y + picture.Height()};
    if (!IntersectRect(&to, &to, &g.clip)) return TRUE;
    for (int yy = to.top; yy < to.bottom; ++yy) {
        const uint32_t* src = picture.Row(yy - y - g.origin.y);
        uint32_t* dst = g.canvas->Row(yy);
        for (int xx = to.left; xx < to.right; ++xx) {
            uint32_t p = src[xx - x - g.origin.x];
            dst[xx] = Blend(dst[xx], p, p >> 24);
        }
    }
    return TRUE;
}

} // namespace gdi

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT)
{
    int w = 0, h = 0;
    const uint32_t* pixels = win::IconPixels(icon, &w, &h);
    if (!pixels) return FALSE;
    if (cx <= 0) cx = w;
    if (cy <= 0) cy = h;
    if (cx > 4096 || cy > 4096) return FALSE;
    MemoryCanvas picture(cx, cy);
    for (int row = 0; row < cy; ++row) {
        // Scales by picking the nearest lower source pixel: a 32-row icon drawn 16 high takes
        // source row 3 * 32 / 16 = 6 for row 3.
        const uint32_t* from = pixels + static_cast<size_t>(row * h / cy) * static_cast<size_t>(w);
        uint32_t* to = picture.Row(row);
        for (int col = 0; col < cx; ++col) to[col] = from[col * w / cx];
    }
    return gdi::DrawCanvas(dc, x, y, picture);
}

// Zero sizes make DrawIconEx use the icon's own size.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

// Flips the colour bits, so drawing the same rectangle again under the same clip restores the
// picture. No pixel may therefore be flipped twice in one call: the sides stop short of the bottom
// row, and a bottom row or right column that is also the top or left one is skipped.
BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    if (!rect) return FALSE;
    Table& t = table();
    std::lock_guard lk(t.lock);
    Target g;
    if (!TargetOf(t, dc, &g)) return FALSE;
    RECT r = Moved(*rect, g.origin);
    // Every other pixel of the outline, inverted.
    auto flip = [&](int px, int py) {
        POINT p{px, py};
        if (PtInRect(&g.clip, p)) g.canvas->Row(py)[px] ^= 0x00FFFFFFu;
    };
    for (int px = r.left; px < r.right; px += 2) {
        flip(px, r.top);
        if (r.bottom - 1 > r.top) flip(px, r.bottom - 1);
    }
    // Starts two rows down to carry on the pattern from the corner drawn above.
    for (int py = r.top + 2; py < r.bottom - 1; py += 2) {
        flip(r.left, py);
        if (r.right - 1 > r.left) flip(r.right - 1, py);
    }
    return TRUE;
}

void FillRaisedPanel(HDC dc, const RECT& rect)
{
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    // DrawEdge shrinks the rectangle it is given, so it gets a copy.
    RECT edge = rect;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
}

void PaintRaisedPanel(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r;
    GetClientRect(window, &r);
    // The whole client area is painted, but the clip set by BeginPaint limits it to the update
    // box.
    FillRaisedPanel(dc, r);
    EndPaint(window, &ps);
}

// Draws up to two one-pixel rings and sets rect to the area inside them: {0, 0, 10, 10} comes back
// as {2, 2, 8, 8}. Edge values other than sunken and etched are drawn raised.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT)
{
    if (!rect) return FALSE;
    Table& t = table();
    std::lock_guard lk(t.lock);
    Target g;
    if (!TargetOf(t, dc, &g)) return FALSE;
    RECT r = Moved(*rect, g.origin);
    const uint32_t light = Word(GetSysColor(COLOR_BTNHIGHLIGHT)), shadow = Word(GetSysColor(COLOR_BTNSHADOW)),
                   dark = Word(GetSysColor(COLOR_3DDKSHADOW)), face = Word(GetSysColor(COLOR_BTNFACE));
    // Outer then inner ring: top-left colour, bottom-right colour.
    uint32_t rings[2][2];
    if (edge == EDGE_SUNKEN) {
        rings[0][0] = shadow; rings[0][1] = light;
        rings[1][0] = dark; rings[1][1] = face;
    } else if (edge == EDGE_ETCHED) {
        rings[0][0] = shadow; rings[0][1] = light;
        rings[1][0] = light; rings[1][1] = shadow;
    } else {
        rings[0][0] = face; rings[0][1] = dark;
        rings[1][0] = light; rings[1][1] = shadow;
    }
    for (auto& ring : rings) {
        if (r.right - r.left < 2 || r.bottom - r.top < 2) break;
        // The first two strips stop one pixel short, which leaves the top-right and bottom-left
        // corners to the second colour.
        FillCanvas(*g.canvas, g.clip, RECT{r.left, r.top, r.right - 1, r.top + 1}, ring[0]);
        FillCanvas(*g.canvas, g.clip, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, ring[0]);
        FillCanvas(*g.canvas, g.clip, RECT{r.left, r.bottom - 1, r.right, r.bottom}, ring[1]);
        FillCanvas(*g.canvas, g.clip, RECT{r.right - 1, r.top, r.right, r.bottom}, ring[1]);
        InflateRect(&r, -1, -1);
    }
    *rect = r;
    OffsetRect(rect, -g.origin.x, -g.origin.y);
    return TRUE;
}

// The top byte is dropped, so a colour set here cannot equal CLR_INVALID, the answer for an
// unknown handle.
COLORREF SetTextColor(HDC dc, COLORREF color)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d) return CLR_INVALID;
    COLORREF old = d->now.text;
    d->now.text = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC dc)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    return d ? d->now.text : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d) return CLR_INVALID;
    COLORREF old = d->now.back;
    d->now.back = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC dc)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    return d ? d->now.back : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode)
{
    // 0 is neither mode, so it can mark failure, both for a bad mode and for an unknown handle.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    Table& t = table();
    std::lock_guard lk(t.lock);
    Dc* d = FindDc(t, dc);
    if (!d) return 0;
    int old = d->now.backMode;
    d->now.backMode = mode;
    return old;
}
