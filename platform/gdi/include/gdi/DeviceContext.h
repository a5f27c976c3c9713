// Device contexts: where drawing goes, with its clip box, origin, selected
// objects and text settings, 96 pixels per inch.
//
// A window's context (GetDC, BeginPaint) draws into the surface of its
// top-level window, a Canvas the size of that window kept by this module: its
// origin is the window's place in the top-level window, its clip box the
// window's rectangle cut by its ancestors' (and, for BeginPaint, by the
// update box). A memory context (CreateCompatibleDC) draws into the bitmap
// selected into it; gdi::CreateCanvasDC draws into any Canvas the caller
// owns. A measure context (CreateMeasureDC, or GetDC(null): the screen) only
// reports its pixels per inch and measures text; drawing into it does nothing.
#pragma once

#include "core/Types.h"
#include "gdi/Canvas.h"
#include "win/Win.h"

struct HDC__;
using HDC = HDC__*;

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};

HDC GetDC(HWND window); // null window: the screen
int ReleaseDC(HWND window, HDC dc);
HDC CreateMeasureDC(int pixelsPerInchX, int pixelsPerInchY);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
// a * b / c rounded to the nearest, -1 when c is 0.
int MulDiv(int a, int b, int c);

// Takes the update box and validates it; WM_ERASEBKGND goes to the window
// first when an erase was asked (fErase stays set when the window left it).
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// Clip box, in the context's own coordinates.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int ERROR_REGION = 0;
int GetClipBox(HDC dc, RECT* rect);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
// Saves the clip box, origin, objects and text settings; RestoreDC(dc, -1)
// takes back the last saved.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);

// Scrolling a window's client area: the pixels of the scroll box (the
// whole client area when null) move by (dx, dy) into the clip box (the
// client area when null; both are cut to it), as the window's context would
// draw them; the part of the scroll box within the clip that nothing moved
// into is the uncovered band. ScrollWindowEx gives the band's bounding box in
// `update` and, with SW_INVALIDATE, adds the band to the update box (erased
// first with SW_ERASE); SW_SCROLLCHILDREN moves the child windows that meet
// the scroll box by (dx, dy) too. Its answer: NULLREGION when nothing was
// uncovered, SIMPLEREGION for one band, COMPLEXREGION for two (both dx and
// dy), ERROR_REGION for a dead window. ScrollWindow invalidates and erases,
// and moves the children only without a scroll box.
constexpr int COMPLEXREGION = 3;
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, RECT* update, UINT flags);
BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);

namespace gdi {

// A context drawing into `canvas` (which must outlive it); DeleteDC ends it.
HDC CreateCanvasDC(Canvas& canvas);
// The surface of a top-level window, made or resized to the window's size;
// null for a child or a dead window. It lives until the window goes away.
MemoryCanvas* WindowSurface(HWND topLevel);
// The pixels of a window (a part of its top-level surface) as 0xAARRGGBB
// rows; false for a dead window.
bool CopyWindowPixels(HWND window, int* width, int* height, std::vector<uint32_t>* pixels);
// A callback told when a top-level window's surface changed (EndPaint,
// ReleaseDC): the display layer uploads the frame. Null removes it.
using SurfaceChanged = void (*)(HWND topLevel, void* user);
void SetSurfaceChanged(SurfaceChanged callback, void* user);

} // namespace gdi
