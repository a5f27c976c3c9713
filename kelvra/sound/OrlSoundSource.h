// OrlSoundSource: one sound object of the game's sound manager: a wave with
// its playback frequency, volume and looping, placed at a point in a room,
// attached to an object (by id) or free, playing or still.
//
// Sources are made and given back by OrlSoundMgr: a caller keeps the ones it
// asked for (a soldier's emitters and firing sound), the manager keeps the
// one-shot ones and frees each once it has played. The manager keeps the
// sound's book here (its length on the game clock); while the device is open
// a source that starts plays through a held device sound of its own
// (deviceSound, looked up by the manager whenever it is used).
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

struct OrlSoundSource {
    // Room numbers: 0xFFFF the manager finds the room itself; 0x0FFF none
    // (an interface sound).
    static constexpr int32_t kAnyRoom = 0xFFFF;
    static constexpr int32_t kNoRoom = 0x0FFF;

    int32_t ownerId = -1;     // the object it is attached to, -1 none
    bool option = false;      // the further emitter option
    HvString wave;            // lower case, as found in the data folders
    int32_t frequency = 0;    // playback rate in hertz; 0 the wave's own
    float volume = 1.0f;      // 0 to 1
    bool looping = false;
    HvVector3 position;
    int32_t roomId = kAnyRoom;
    bool playing = false;
    float startTime = 0.0f;   // game time the playing starts (after a delay)
    bool managerOwned = false; // a one-shot the manager frees once played
    float freeTime = -1.0f;    // a one-shot freed at this game time (looping ones); -1 none
    float updateDistance = 0.0f; // moves shorter than this need not reach the device

    // Seconds of one pass at the playback rate; negative when the wave could
    // not be read.
    float waveSeconds = -1.0f;
    int32_t waveRate = 0;     // the wave's own frames per second
    const void* deviceSound = nullptr; // the manager's OrlSoundEffect for it, or none
};
