// Device contexts as far as headless code measures them: a window's or the
// screen's context reports 96 pixels per inch both ways; a context made by
// CreateMeasureDC reports what it was given (tests, printing sizes). Nothing
// is drawn through these.
#pragma once

#include "core/Types.h"
#include "win/Win.h"

struct HDC__;
using HDC = HDC__*;

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

HDC GetDC(HWND window); // null window: the screen
int ReleaseDC(HWND window, HDC dc);
HDC CreateMeasureDC(int pixelsPerInchX, int pixelsPerInchY);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
// a * b / c rounded to the nearest, -1 when c is 0.
int MulDiv(int a, int b, int c);
