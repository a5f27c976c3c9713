// The sound manager's ambience pieces besides its ambient list: the reverb
// zone table's records, the random emitters (thunder and ambient effects
// that strike at one of their points and flash in the sky) and the line
// sources (a stream or a road heard from its two nearest stretches). The
// manager owns them; each owns the held sounds it made through the manager
// and gives them back with ReleaseSound.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class OrlSoundEffect;

// One reverb zone of the mission: the zone record it comes from, its
// environment and the room that holds its first point.
struct OrlReverbZone {
    int32_t zone = 0;
    int32_t environment = 19;
    uint16_t room = 0xFFFF;
};

struct OrlRandomEmitter {
    static constexpr int32_t kMaxPositions = 10;
    // The sound's travel time: a second per 375 units.
    static constexpr float kSecondsPerUnit = 0.0026666667f;

    int32_t positionCount = 0;
    float minPeriod = 0.0f, maxPeriod = 0.0f;
    float delayLow = 0.0f, delayHigh = 0.0f;
    uint8_t thunder = 0, effect = 0;
    HvVector3 positions[kMaxPositions];
    uint16_t rooms[kMaxPositions] = {};
    float countdown = 0.0f;
    OrlSoundEffect* sound = nullptr;
};

struct OrlLineSegment {
    HvVector3 start{0.0f, 0.0f, 0.0f}, end{0.0f, 0.0f, 0.0f};
    HvVector3 direction{0.0f, 0.0f, 0.0f}; // unit, start to end
    HvVector3 nearest{0.0f, 0.0f, 0.0f};   // to the listener
    float distanceSquared = 0.0f;
    OrlSoundEffect* sound = nullptr;
};

struct OrlLineSourceGroup {
    static constexpr int32_t kMaxSegments = 40;
    // A sound no nearer than this to either end of a polyline's stretch,
    // once there are two stretches or more.
    static constexpr float kEndMargin = 5.0f;
    // Heard within 80 units.
    static constexpr float kHearingSquared = 6400.0f;

    float endMargin = 0.0f, endMarginSquared = 0.0f;
    HvString wave;
    float volume = 1.0f;
    uint8_t occlusion = 0;
    std::vector<OrlLineSegment> segments;
};
