// Private to platform_gdi: pixel arithmetic shared by the drawing and the text.
#pragma once

#include "gdi/Gdi.h"

namespace gdi_detail {

// A COLORREF as an opaque canvas word, and back.
uint32_t Word(COLORREF color);
COLORREF Colorref(uint32_t word);
// src over dst with coverage 0..255, rounded to the nearest per channel.
uint32_t Blend(uint32_t dst, uint32_t src, unsigned alpha);
// Fills r (canvas pixels) cut by clip.
void FillCanvas(Canvas& canvas, const RECT& clip, RECT r, uint32_t word);

} // namespace gdi_detail
