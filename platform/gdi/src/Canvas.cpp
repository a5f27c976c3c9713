/*
 * Sizes and fills an in-memory pixel buffer and keeps its clip box within it.
 */
#include "gdi/Canvas.h"

#include <algorithm>

MemoryCanvas::MemoryCanvas(int width, int height, uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill)
{
    ResetClip();
}

void MemoryCanvas::SetClip(const RECT& r)
{
    clip_.left = std::clamp<LONG>(r.left, 0, width_);
    clip_.top = std::clamp<LONG>(r.top, 0, height_);
    // The right edge is clamped from the new left edge up, so a reversed rectangle gives an empty
    // clip, not a negative one.
    clip_.right = std::clamp<LONG>(r.right, clip_.left, width_);
    clip_.bottom = std::clamp<LONG>(r.bottom, clip_.top, height_);
}

void MemoryCanvas::ResetClip() { clip_ = RECT{0, 0, width_, height_}; }

void MemoryCanvas::Fill(uint32_t word) { std::fill(pixels_.begin(), pixels_.end(), word); }
