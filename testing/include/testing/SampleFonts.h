// The game's UI fonts, rendered from the DejaVu faces through FreeType into
// one HvB atlas ("font.hvb", 4-4-4-4: white, the coverage in alpha) and the
// font file "font.res" naming it. Each font has its own page of the same
// name holding characters 32 to 255 (16 columns, 14 rows); glyph widths are
// the pixel advances, so the fonts need no spacing:
//   0 "default"  DejaVu Sans Mono 12 px (the engine's own text)
//   1 "small"    DejaVu Sans 10 px
//   2 "normal"   DejaVu Sans 13 px
//   3 "title"    DejaVu Sans Bold 20 px
//   4 "figures"  DejaVu Sans Bold 28 px (large figures)
#pragma once

#include <string>
#include <vector>

#include "testing/SampleCharacter.h"

namespace sample {

// fontDir holds the DejaVu faces; empty when FreeType cannot read them.
std::vector<ContentFile> UiFontFiles(const std::string& fontDir);

} // namespace sample
