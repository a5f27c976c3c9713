// OrlStreamTrack: one streamed track of the sound manager, music or a long
// voice-over: its fades, levels and the device music player streaming it
// (none when the wave has no sound-table entry, its entry's volume is 0, or
// the device is closed: such a track is silent and removed at the next update).
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/HvString.h"
#include "sound/device/HvMusic.h"

struct OrlStreamTrack {
    virtual ~OrlStreamTrack() = default;

    bool music = false; // else a voice stream
    bool fadingIn = false, fadingOut = false;
    bool absolute = false; // the next volume takes the level without the category volume
    int32_t loops = 0;
    float timeLeft = 0.0f, fadeTime = 0.0f;
    float target = 1.0f;
    std::unique_ptr<HvMusic> stream;
    float level = 1.0f, applied = 1.0f;
    HvString wave;

    bool IsPlaying() const { return stream && stream->IsPlaying(); }
};
