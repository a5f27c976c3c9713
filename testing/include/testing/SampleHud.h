// The HUD's sample textures, drawn in code from the HUD's own rectangle
// tables, 256 x 256 (unless told) with alpha (8-8-8-8), white shapes that the HUD tints
// with its vertex colours, of detail class 3 (kept whole at any texture
// quality):
// - "textures/hud.hvb": the weapon panel's atlas: the background (a
//   translucent plate with a light rim, drawn mirrored), the count backing,
//   the three fire-mode marks (one round, a burst of three, a long bar) and
//   the slot frames, plain (a thin rim) and selected (a thick rim over a
//   faint fill); and the squad panel's: the member backing, the soldier's
//   and a member's figure standing and crouched, the three order icons
//   (formation, movement, engagement) on and off;
// - "textures/reticle_misc.hvb": the action ring's five quarter stages (a
//   quarter of a ring filled by 0 to 4 quarters of its sweep) and its twelve
//   icons (a framed plate with 1 to 12 dots), the thrown item's circle, the
//   launcher sight's cross, the hand-held items' marks and the one white
//   texel the sight lines stretch;
// - "textures/reticle_at4.hvb": the two scope views (a circle with a cross);
// - "textures/reticule_rifle.hvb" (64 x 64): the sample guns' reticle, a
//   centre dot and one arm's dash.
#pragma once

#include <vector>

#include "testing/SampleCharacter.h"

namespace sample {

std::vector<ContentFile> HudTextureFiles();

} // namespace sample
