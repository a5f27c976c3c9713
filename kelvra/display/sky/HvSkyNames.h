// The parameters a sky model writes into the names of its nodes and points.
//
// A field is the text between a "[" and the next "]" after it; fields are read
// left to right, the search for the next "[" starting at the "]" that closed
// the previous one, and text outside brackets is ignored. A "[" with no "]"
// after it ends the reading; the fields before it count. Numbers read as the
// C library's atof and atoi do, always in the C locale; a colour component is
// an integer 0 to 255 divided by 255.
//
// Each reader counts the fields it found (also those beyond the ones it
// knows, which it does not store) and succeeds on its own count:
//   sun or moon point    size; glow texture; sun texture; red; green; blue
//                        exactly 6, else size 0.5, "glow.hvb", "sun.hvb"
//   "<cloudlayertype1>"  turn speed (degrees per second); red; green; blue
//                        exactly 1, else 5 degrees per second
//   "<cloudlayertype2>"  red; green; blue; always
//   lightning point      flag; spread (degrees); flash scale; spare number;
//                        red; green; blue; exactly 7, else the default
// Colour components read before a count proves wrong are kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/HvString.h"
#include "render/device/HvColor.h"

struct HvLightningDescriptor;

// The bracketed fields of a name, in order.
std::vector<std::string> HvSkyNameFields(std::string_view name);

struct HvSkySunName {
    float size = 0.5f;
    HvString glowTexture{"glow.hvb"};
    HvString sunTexture{"sun.hvb"};
};
// colour: the sky's sun colour, whose components the name may replace.
bool HvSkyReadSunName(std::string_view name, HvSkySunName& out, HvColor& colour);
// speed in degrees per second.
bool HvSkyReadCloudType1Name(std::string_view name, float& speedDegrees, HvColor& colour);
void HvSkyReadCloudType2Name(std::string_view name, HvColor& colour);
// On failure out becomes a copy of fallback.
bool HvSkyReadLightningName(std::string_view name, HvLightningDescriptor& out, const HvLightningDescriptor& fallback);
