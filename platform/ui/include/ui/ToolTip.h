// The tool-tip control ("tooltips_class32"): a pop-up that shows a short text
// for a tool, a rectangle of a window, after the mouse has rested over it.
//
// The owner relays its mouse messages (TTM_RELAYEVENT, lParam the MSG), or
// adds the tool with TTF_SUBCLASS: the tip then watches the tool window's
// messages itself (until the window or the tip goes). A tool with
// TTF_IDISHWND is the whole client area of the window uId (hwnd is told).
// A mouse move inside a tool's rectangle (in the tool window's client space)
// starts the initial delay of 500 ms; a move to another tool starts it again,
// a move outside every tool, a button press or a key hides the tip. When the
// delay has run, a tool whose text is LPSTR_TEXTCALLBACKA is asked for it:
// WM_NOTIFY TTN_NEEDTEXTA (NMTTDISPINFOA, idFrom the tool's id) goes to the
// tool's window, which writes at most 79 characters into szText (or points
// lpszText at its own text). An empty text shows nothing. The tip is shown
// 20 pixels below the mouse, as wide as its text, and stays until the mouse
// leaves the tool. TTM_ACTIVATE with FALSE hides it and ignores relays.
// TTM_SETMAXTIPWIDTH (lParam pixels, above 0) makes it a multi-line tip:
// its text breaks at each line feed and where a line would pass the width,
// left-aligned; it returns the width set before (-1 none).
#pragma once

#include "ui/Controls.h"
#include "ui/Dialog.h"

constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_ADDTOOLA = WM_USER + 4;
constexpr UINT TTM_DELTOOLA = WM_USER + 5;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTN_FIRST = static_cast<UINT>(-520);
constexpr UINT TTN_NEEDTEXTA = TTN_FIRST;
#define TTN_NEEDTEXT TTN_NEEDTEXTA
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT kToolTipInitialDelayMs = 500;
inline char* const LPSTR_TEXTCALLBACKA = reinterpret_cast<char*>(-1);

struct TOOLINFOA {
    UINT cbSize = sizeof(TOOLINFOA);
    UINT uFlags = 0;
    HWND hwnd = nullptr;
    UINT_PTR uId = 0;
    RECT rect;
    HINSTANCE hinst = nullptr;
    LPSTR lpszText = nullptr;
    LPARAM lParam = 0;
};

struct NMTTDISPINFOA {
    NMHDR hdr;
    LPSTR lpszText = nullptr;
    char szText[80] = {};
    HINSTANCE hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};

namespace ui {
// Registered by RegisterControlClasses.
void RegisterToolTipClass();
} // namespace ui
