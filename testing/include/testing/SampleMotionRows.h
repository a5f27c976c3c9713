// The rows of the human's motion registration table as the sample motion set
// is made from them (SoldierMotionSetFiles): every motion a row names, with the
// row's flag word and key step. For the generator and the simulation's tests,
// which link the simulation.
#pragma once

#include <vector>

#include "sim/human/HumanMotion.h"
#include "sim/human/MotionNames.h"
#include "testing/SampleCharacter.h"

namespace sample {

inline std::vector<SampleMotionRow> SampleMotionRows()
{
    std::vector<SampleMotionRow> rows;
    for (int32_t r = 0; r < HumanMotion::kRowCount; ++r)
        for (int32_t i = HumanMotion::kRows[r].first; i <= HumanMotion::kRows[r].last; ++i)
            rows.push_back({i, kMotionNames[i], HumanMotion::kRows[r].flags, HumanMotion::kRows[r].keyStep});
    return rows;
}

} // namespace sample
