// HvEffectParams: the distances, gains, room and position a sound hands to
// the device in one block. Defaults mean "not set": a position of
// (-1000, -1000, -1000) and room 65535.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class HvEffectParams {
public:
    static constexpr uint32_t kNoRoom = 65535;
    static constexpr float kUnset = -1000.0f;

    virtual ~HvEffectParams() = default;

    float minDistance = 0.0f;
    float maxDistance = 10000.0f;
    float rolloff = 2000.0f;
    float gainA = 1.0f;
    float gainB = 1.0f;
    float recordVolume = 1.0f; // the table entry's "Volume"
    float finalVolume = 1.0f;  // the volume last computed for the device
    HvVector3 vector{0.0f, 0.0f, 0.0f};
    uint32_t roomId = kNoRoom;
    HvVector3 position{kUnset, kUnset, kUnset};
    uint8_t flag = 0;  // only stored and passed on
    uint32_t word = 0; // only stored and passed on
};
