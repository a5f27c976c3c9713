// The textures of the maps' animated surfaces, written as HvB images under
// "textures/":
// - "sample_lamp.hvb": a warm lamp pane whose image lists five frames
//   ("sample_lamp.hvb" bright, "sample_lamp_dim.hvb" dim) over 1.5 s: a
//   flicker; "sample_lamp_dim.hvb" is its dim frame;
// - "sample_flow.hvb": diagonal stripes whose image scrolls (flag 4) across
//   once every 2 s along u, never along v.
#pragma once

#include <vector>

#include "testing/SampleCharacter.h"

namespace sample {

std::vector<ContentFile> MapAnimationFiles();

} // namespace sample
