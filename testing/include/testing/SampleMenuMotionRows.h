// The motions the menu soldier registers (UIHuman's stance motions and
// idles), as rows for the sample motion set: the human's registration table
// leaves them out, so without these the menus' soldiers would stand in their
// bind pose. For the generator and the tests that link the user interface.
#pragma once

#include <cstring>
#include <vector>

#include "sim/human/MotionNames.h"
#include "testing/SampleCharacter.h"
#include "ui/game/UIHuman.h"

namespace sample {

// Those the human's rows (registered) do not already name: his rows keep
// their key steps.
inline std::vector<SampleMotionRow> MenuSoldierMotionRows(const std::vector<SampleMotionRow>& registered)
{
    std::vector<SampleMotionRow> rows;
    for (const UIHuman::MenuMotion& m : UIHuman::kMotions) {
        bool named = false;
        for (const SampleMotionRow& r : registered) named = named || r.name == m.name;
        if (named) continue;
        for (int32_t i = 1; i < kMotionNameCount; ++i)
            // The soldier loads them a frame a sample.
            if (std::strcmp(kMotionNames[i], m.name) == 0) rows.push_back({i, m.name, m.flags, 1});
    }
    return rows;
}

} // namespace sample
