// OrlOptions: the game's options, the engine's HvOptions plus the game's items.
//
// Made (and loaded) by the game's state manager. The game's items of the
// "Multiplayer" element are not read or written yet: they keep their defaults.
#pragma once

#include <cstdint>

#include "foundation/HvFileName.h"
#include "foundation/HvString.h"
#include "framework/HvOptions.h"

class OrlOptions : public HvOptions {
public:
    explicit OrlOptions(const HvGameDirectories* directories = nullptr) : HvOptions(directories) {}

    // The player's key-binding file in the save folder; empty: none.
    HvFileName keyFileName{"defPlayr.keys"};
    // The statistics display (per-manager frame timings).
    bool gameCounters = false;
    bool introMovie = true;
    // Counts program runs from 0 to 4.
    uint32_t runCounter = 0;
    HvString mpGameName{"---"};
    HvString motd{"---"};
    bool remoteServerAccess = false;
};
