// Trackbar ("msctls_trackbar32"): a horizontal slider over a range, with a
// tick every TBM_SETTICFREQ steps. A press or a drag moves the thumb to the
// mouse; the arrow keys move it by one. Each move tells the parent with
// WM_HSCROLL (low word the code, high word the position for TB_THUMBTRACK
// and TB_THUMBPOSITION, lParam the control); the release ends with
// TB_ENDTRACK.
#pragma once

#include "win/WindowTree.h"

constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT TBM_GETPOS = 0x0400;
constexpr UINT TBM_GETRANGEMIN = 0x0401;
constexpr UINT TBM_GETRANGEMAX = 0x0402;
constexpr UINT TBM_SETPOS = 0x0405;   // wParam redraw, lParam the position (held in the range)
constexpr UINT TBM_SETRANGE = 0x0406; // lParam MAKELPARAM(min, max)
constexpr UINT TBM_SETTICFREQ = 0x0414;
constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_ENDTRACK = 8;

namespace ui {
void RegisterTrackbarClass();
} // namespace ui
