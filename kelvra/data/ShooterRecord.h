// ShooterRecord: the value of the data manager's shooter table (game-object id
// to record): a soldier's gunfire and explosives counts and a name. Copies copy
// both records and the name.
//
// Decision: the name is the one the multiplayer after-action page shows as
// the soldier who hit him (the human's last attacker), the table's only reader
// of it; the clients get it with the table.
#pragma once

#include <cstdint>

#include "data/ShooterData.h"
#include "foundation/HvMap.h"
#include "foundation/HvWString.h"

struct ShooterRecord {
    ShooterData gunfire;
    ShooterData explosives;
    HvWString name;

    // Friendly kills of both records together.
    int32_t FriendlyKills() const { return int32_t(gunfire.friendlyKills) + int32_t(explosives.friendlyKills); }
};

// By game-object id; an id already present keeps its first record.
using ShooterTable = HvMap<int32_t, ShooterRecord>;
