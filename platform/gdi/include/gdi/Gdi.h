// Drawing into device contexts: colours, brushes, pens, bitmaps, fonts, fills,
// lines, blits and text.
//
// Colours are COLORREFs (0x00BBGGRR) and land in the canvas as opaque
// 0xFFRRGGBB words. Text is 8-bit Windows-1252; glyphs come from FreeType
// with the fonts shipped in platform/gdi/fonts (DejaVu), picked by the face
// names the resources use (FontFileFor), antialiased and blended into the
// canvas with integer arithmetic, so that the pixels are the same on every
// machine. Objects are handles kept in one table; stock objects are the
// tokens of GetStockObject (win/WindowClass.h) and are never deleted.
#pragma once

#include <string>

#include "core/Types.h"
#include "gdi/DeviceContext.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

using COLORREF = DWORD;
struct HPEN__;
using HPEN = HPEN__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Stock objects (GetStockObject)
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// System colours: the classic grey scheme.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// Objects
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A bitmap holding a copy of the canvas's pixels.
HBITMAP CreateBitmapFromCanvas(const Canvas& canvas);
// The canvas of a bitmap (to draw pictures into), or null.
MemoryCanvas* BitmapCanvas(HBITMAP bitmap);

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr int LF_FACESIZE = 32;
struct LOGFONTA {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName);
int GetObjectA(HGDIOBJ object, int size, void* out); // LOGFONTA of a font
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object); // the previous object of that kind
BOOL DeleteObject(HGDIOBJ object);
// The font file a face name maps to: DejaVu Sans for the sans-serif faces
// and any unknown one, DejaVu Sans Mono for the fixed ones, DejaVu Serif for
// the serif ones; the bold file at weight 600 and up.
std::string FontFileFor(const char* faceName, LONG weight);

// Settings
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);

// Drawing
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outline with the pen, inside with the brush (right and bottom outside).
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// The closed outline through the points with the pen, the inside (even-odd
// rule: a pixel whose centre lies inside) with the brush. Fewer than two
// points draw nothing and answer FALSE.
BOOL Polygon(HDC dc, const POINT* points, int count);
// The ellipse that fits the rectangle (right and bottom outside; the corners
// may come in any order): the inside with the brush, the edge pixels with
// the pen. An empty rectangle draws nothing.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
// From the current position to (x, y), the end point not drawn.
BOOL LineTo(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
constexpr DWORD SRCCOPY = 0x00CC0020;
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
// The classic 3-D edge: raised (EDGE_RAISED) or sunken (EDGE_SUNKEN), 2 pixels.
constexpr UINT EDGE_RAISED = 0x0005;
constexpr UINT EDGE_SUNKEN = 0x000A;
constexpr UINT EDGE_ETCHED = 0x0006;
constexpr UINT BF_RECT = 0x000F;
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
// A button-face panel with a raised edge over the whole rectangle: the
// background of the layer's own pop-ups, menus and header cells.
void FillRaisedPanel(HDC dc, const RECT& rect);
// WM_PAINT of a window that is one raised panel (the layer's boxes).
void PaintRaisedPanel(HWND window);

// Text
struct TEXTMETRICA {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);

constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
// Windows' rules: lines break at "\n" (a "\r" is dropped) unless
// DT_SINGLELINE; DT_WORDBREAK wraps at spaces to the rectangle's width;
// vertical placement only with DT_SINGLELINE; "&x" underlines x and "&&" is
// "&" unless DT_NOPREFIX; DT_END_ELLIPSIS cuts a too-wide line to end in
// "..."; DT_CALCRECT sets the rectangle's right and bottom to the text's
// bounds and draws nothing. The height of the text; a negative count: the
// text ends at its terminator.
int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);

// Icons: an icon resource's picture (win::RegisterIconResource) at (x, y),
// scaled to cx by cy by the nearest pixel (0 keeps its own size) and blended
// by its alpha. FALSE, drawing nothing, for a token or a null icon.
constexpr UINT DI_NORMAL = 0x0003;
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

namespace gdi {
// Draws the picture's pixels at (x, y), blending by their alpha (a picture
// with transparency); a fully opaque picture is a copy.
BOOL DrawCanvas(HDC dc, int x, int y, const Canvas& picture);
} // namespace gdi

#define CreateFontIndirect CreateFontIndirectA
#define CreateFont CreateFontA
#define GetObject GetObjectA
#define GetTextMetrics GetTextMetricsA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define TextOut TextOutA
#define DrawText DrawTextA
