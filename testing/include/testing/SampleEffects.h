// The effects' sample content, drawn in code:
// - "effects/muzzle_flash.qob": the flame a firing weapon shows, a star of
//   three crossed diamonds 0.3 long along +x (the barrel's axis), yellow at
//   the muzzle fading to orange at the tips (vertex colours);
// - "effects/sphere_billboard.qob": the library's billboard model, an
//   octahedron of radius 0.5, white;
// - "textures/mask_nv.hvb": one quarter of the night-vision mask (the screen's
//   top-left quarter; the overlay mirrors it into the other three): clear
//   inside a circle about the inner corner, black outside, with a soft edge;
// - "textures/mask_binoc.hvb": the same for the binocular view, a wider
//   opening whose edge is a vertical bar at the inner corner (the two tubes);
// - "textures/nvnoise.hvb": grey noise around mid-grey, which the overlay
//   scrolls over the night view.
#pragma once

#include <vector>

#include "testing/SampleCharacter.h"

namespace sample {

std::vector<ContentFile> EffectFiles();

} // namespace sample
