// Effect types: an effect is named by its index (0 to 99) in the fixed table of
// 100 effect-type names, from "fire_small_type1" (0) to "lighthalo_type3" (99).
// The effects, sound, AI and screen code pass the index around; the names exist
// for data files and diagnostics. The table is built on first use and never
// changes.
#pragma once

#include "foundation/HvString.h"

constexpr int kEffectTypeCount = 100;

// The name of an effect type; the empty text for an index outside 0 to 99.
const HvString& GetEffectTypeName(int index);
