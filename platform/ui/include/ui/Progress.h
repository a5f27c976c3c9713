// The progress bar ("msctls_progress32"): a sunken well filled from the left
// in the highlight colour by the share of the position in the range. The
// smooth kind (PBS_SMOOTH) fills continuously; the plain kind in blocks of
// two thirds of its height with 2-pixel gaps, as the classic bar does.
//
// PBM_SETRANGE (lParam: MAKELPARAM(low, high)) and PBM_SETRANGE32 (wParam,
// lParam) answer the old range as MAKELPARAM(low, high); PBM_SETPOS,
// PBM_DELTAPOS and PBM_STEPIT answer the old position; PBM_GETPOS the
// position, PBM_GETRANGE (wParam TRUE: the low end) an end of the range. The
// position is always held inside the range; a range whose high end is not
// above its low end shows an empty well.
#pragma once

#include "ui/Controls.h"

constexpr DWORD PBS_SMOOTH = 0x01;
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;

namespace ui {
// Registered by RegisterControlClasses.
void RegisterProgressClass();
} // namespace ui
