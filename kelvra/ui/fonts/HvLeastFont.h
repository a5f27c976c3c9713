// HvLeastFont: the font that is always there. A fixed 5 x 7 bitmap glyph set
// for the printable ASCII characters (others draw as '?'), each in a cell of
// 6 x 8 pixels at scale 1, drawn straight onto the Direct3D 8 device as
// untextured, pre-transformed quads: one per vertical run of lit pixels. The
// render states it changes are put back afterwards, so the engine's own state
// tracking stays true. The font manager draws with it until its own fonts
// are built.
#pragma once

#include "render/device/HvColor.h"

#include <cstdint>
#include <string>

namespace HvLeastFont {

constexpr int32_t kCellWidth = 6, kCellHeight = 8;

// The glyph's five columns, bit 0 the top row; '?' outside 32 to 126.
const uint8_t* Glyph(char16_t c);
float TextWidth(const std::u16string& text, float scaleX);
float Height(float scaleY);
// Draws on the published render device; nothing without a Direct3D device.
void Draw(float x, float y, const HvColor& colour, const std::u16string& text, float scaleX, float scaleY);

} // namespace HvLeastFont
