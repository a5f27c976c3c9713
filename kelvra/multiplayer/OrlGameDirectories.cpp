#include "multiplayer/OrlGameDirectories.h"

void OrlGameDirectories::SetRoot(const HvString& path)
{
    HvGameDirectories::SetRoot(path);
    // From the root as the engine kept it (one trailing backslash dropped).
    equipFolder_ = root + "\\data\\equip";
    tempFolder_ = root + "\\data\\temp";
    kitsFolder_ = root + "\\data\\kits";
    scriptSaveFolder_ = root + "\\data\\save\\script";
    shellFolder_ = root + "\\data\\shell";
    outfitsFolder_ = root + "\\data\\outfits";
}
