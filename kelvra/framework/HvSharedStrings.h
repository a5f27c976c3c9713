// HvSharedStrings: the constant texts shared by the framework and the data
// manager: the empty text and one blank, the error texts, the data-folder
// parts and the player data file names. Built on first use, never changed.
#pragma once

#include "foundation/HvFileName.h"
#include "foundation/HvString.h"

struct HvSharedStrings {
    HvString empty{""};
    HvString blank{" "};
    HvString errorText{"<ERROR>"};
    HvString unknownText{" ??? "};
    HvString noFolder{""};
    HvString dataFolder{"\\data"};
    HvString modsFolder{"\\mods\\"};
    HvFileName unlockedMissionsFile{"unlocked_missions.xml"};
    HvFileName unlockedOutfitsFile{"unlocked_outfits.xml"};
    HvFileName bestTimesFile{"best_times.xml"};

    static const HvSharedStrings& Get();
};
