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
//   centre dot and one arm's dash;
// - the weapon panel's item pictures (64 x 32), named after the sample
//   catalogue files: "textures/m16.hvb", "mp5sd.hvb", "mg_mounted.hvb",
//   "at4.hvb", "frag.hvb", "flashbang.hvb", "medkit.hvb" and
//   "scout_binoculars.hvb".
#pragma once

#include <vector>

#include "testing/SampleCharacter.h"

namespace stringsres {
struct File;
}
namespace uires {
struct Colour;
}

namespace sample {

std::vector<ContentFile> HudTextureFiles();
// The HUD's part of the UI's sample "strings.res" and "orl.res": string
// table 38's entries 580 to 587 (the four sides' team names, the clock's
// label and the leaderboard's three column headers); colour ids 17 to 20 of
// colour table 0 (the sides' colours; id 3, the item name's, is the UI's own).
void AddHudStrings(stringsres::File& strings);
void AddHudColours(std::vector<uires::Colour>& table);
// "shell/strings.txt": the sample items' names keyed by the catalogue's name
// tokens (the keyed texts the game reads from the shell folder), the
// single-player texts and the input actions' names (KeyActionTexts).
ContentFile HudShellStrings();
// A keyed text for each input action of the key map, named after it.
std::string KeyActionTexts();

} // namespace sample
