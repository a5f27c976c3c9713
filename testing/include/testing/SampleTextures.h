// The sample content's textures, drawn in code and written as HvB image files
// (".hvb", 8-8-8 pixels, 64 x 64, no mip levels) under "textures/" (the
// soldier's own skin beside the character, "characters/soldier/head.hvb"):
// - the map's surfaces: "sample_ground.hvb" (the yard's gravel),
//   "sample_plaster.hvb" (the yard's walls and the platform's face),
//   "sample_tiles.hvb" (the indoor floors), "sample_brick.hvb" (the indoor
//   walls), "sample_crate.hvb" (the props' planks) and "sample_gear.hvb" (the
//   kit's models' colour bands, SampleItems.h);
// - the sky box's "sample_sky.hvb": a gradient from deep blue at the top row
//   to a pale haze at the bottom row;
// - the soldier's skin: the sample character wears one texture "head.hvb",
//   its left half the kit (the body), its right half the face (the head).
//   The display's face swap puts an actor's face textures ("ModelFace" and
//   "BlinkFaceName") in place of "head.hvb", so each side's faces carry its
//   kit colour:
//   "rifleman_face.hvb" and "rifleman_blink.hvb" (the rifleman, khaki with red
//   markings), "blue_face.hvb" and "blue_blink.hvb" (the blue rifleman, slate
//   blue). "head.hvb" itself is grey.
// - the display's "white.hvb" (the stand-in for a surface that cannot be
//   read) and the sky's "lightning_flash.hvb" (a white glow).
// The actors name their faces ".tga": the image loader reads the ".hvb" of
// the same name when no ".tga" is there.
#pragma once

#include <vector>

#include "testing/SampleCharacter.h"

namespace sample {

std::vector<ContentFile> TextureFiles();

} // namespace sample
