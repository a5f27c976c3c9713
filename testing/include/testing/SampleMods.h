// The sample mods: two mod folders under the game folder's "mods", each with
// its "ModsCont.txt" (name, author, version, multiplayer mode), so the options
// screen's mods tab has two to activate and put in order.
#pragma once

#include "testing/SampleContent.h"

namespace sample {

// Paths relative to the game folder ("mods/<folder>/ModsCont.txt").
std::vector<ContentFile> ModFiles();

} // namespace sample
