// The multiplayer organisation builders' look-up of an actor file's platoon:
// 1, 2 or 3 for a name that begins "mp_plt1", "mp_plt2" or "mp_plt3" (case
// matters), 4 for every other name. The kit restriction lists its actors by
// the same rule.
#pragma once

#include <cstdint>

#include "data/KitRestriction.h"
#include "foundation/HvString.h"

inline int32_t MPPlatoonNumberFromName(const HvString& actorFile) { return KitRestriction::PlatoonOf(actorFile); }
