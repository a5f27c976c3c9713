// The training map's effect content: the yard's lamp halo over the door into
// room "0", and the second of the yard's pair of crates made breakable (it
// throws planks and blocks). Call it after the models are placed.
#pragma once

#include "testing/MapWriter.h"

namespace sample {

void AddTrainingEffects(mapwriter::Map& m);

} // namespace sample
