// HvRoomGroup: a connected set of indoor rooms (a building), with its rooms
// split by floor and its exits to the outdoor rooms in three kinds: 0 at the
// bottom floor with a level at the portal, 1 at the bottom floor without
// one, 2 above the bottom floor.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"

class HvSimPortal;
class HvSimRoom;

class HvRoomGroup {
public:
    HvSimRoom* FindRoomById(uint16_t roomId) const;
    int32_t IndexOfRoom(uint16_t roomId) const;
    HvSimRoom* GetLowerRoom(int32_t i) const { return i >= 0 && i < lowerRooms.Count() ? lowerRooms[i] : nullptr; }
    HvSimRoom* GetUpperRoom(int32_t i) const { return i >= 0 && i < upperRooms.Count() ? upperRooms[i] : nullptr; }
    HvSimPortal* GetExit(int32_t kind, int32_t i) const;
    int32_t GetExitCount(int32_t kind) const;
    // Floors, lower and upper rooms and exits from the members.
    void Classify();

    uint32_t key = 0;
    // The group's kind (1: its two lists of exits are examined as one
    // storey) and the material code over it, written by the sound graph's
    // roof scan.
    int32_t kind = 0;
    int32_t roofCode = 0;
    int32_t topFloor = 0;
    int32_t bottomFloor = 1000;
    HvArray<HvSimRoom*> members{1};
    HvArray<HvSimRoom*> lowerRooms{1};
    HvArray<HvSimRoom*> upperRooms{1};
    HvArray<HvSimPortal*> exits[3] = {HvArray<HvSimPortal*>(1), HvArray<HvSimPortal*>(1), HvArray<HvSimPortal*>(1)};
};
