// The world's and the simulation's fixed name tables: rooms (300 slots),
// portals (500) and simulated objects (256), each an HvHashTable keyed by the
// buffer-less empty HvString. The tables never grow, so a name that finds no
// free slot is refused here with one debug-log line naming the table and the
// name; the caller keeps going without it.
#pragma once

#include <cstdint>

#include "foundation/HvHashTable.h"
#include "foundation/HvLog.h"
#include "foundation/HvString.h"

constexpr int32_t kRoomNameSlots = 300;
constexpr int32_t kPortalNameSlots = 500;
constexpr int32_t kControllerNameSlots = 256;

template <class V>
bool AddToNameTable(HvHashTable<HvString, V>& table, const HvString& name, const V& value, const char* tableName)
{
    if (name == table.EmptyKey()) {
        HvLog::Line(tableName, ": a name without text is refused");
        return false;
    }
    if (table.Add(name, value)) return true;
    HvLog::Line(tableName, ": name table of ", table.SlotCount(), " full, \"", name, "\" refused");
    return false;
}
