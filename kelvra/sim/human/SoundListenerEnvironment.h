// SoundListenerEnvironment: the listener's surroundings as the simulation
// describes them to the sound manager (its wind and rain volumes): where the
// listener stands, whether outdoors, the ground under it, and, indoors, the
// portals of its partition group that let the weather in and the group's
// roof. RoomSoundGraph::FillListenerEnvironment fills it; the sound manager
// keeps one and its weather controllers read copies.
//
// The weather formulas name the fields by position: flags 1 to 4 are
// firstList, secondList, severalLevels and outdoorNeighbour; values 1 to 4
// portalsToRoom, openSecond, openFirst and nearestOpen.
#pragma once

#include <cfloat>
#include <cstdint>

#include "foundation/HvVector3.h"

struct SoundListenerEnvironment {
    HvVector3 position{0.0f, 0.0f, 0.0f};
    uint8_t outdoors = 0;
    int32_t surface = 0;           // the ground's material code, outdoors only
    uint8_t firstList = 0;         // flag 1
    uint8_t secondList = 0;        // flag 2
    uint8_t severalLevels = 0;     // flag 3: the room has more than one level
    uint8_t outdoorNeighbour = 0;  // flag 4: an examined portal touches an outdoor room
    int32_t portalsToRoom = 0;     // value 1
    int32_t openSecond = 0;        // value 2: open portals of the second examined list
    int32_t openFirst = 0;         // value 3: open portals of the first examined list
    float nearestOpen = FLT_MAX;   // value 4: squared distance to the nearest open portal
    int32_t roofCode = 0;          // the material code over the listener's group
};
