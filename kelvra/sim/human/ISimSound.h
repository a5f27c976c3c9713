// ISimSound: what the simulation sees of a playing sound of the sound
// manager's (which lies above it) when it tests how much of the sound the
// listener hears through the rooms between them: its distances, room,
// position and emitter, and the three operations that give it the answer.
// OrlSoundEffect implements it.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class ISimSound {
public:
    // Room numbers: not looked up yet, and in no room.
    static constexpr uint32_t kRoomUnknown = 0xFFFF;
    static constexpr uint32_t kNoRoom = 0x0FFF;

    struct Params {
        float reference = 1.0f;   // L: the minimum distance
        float maximum = 10000.0f; // M: beyond it the sound is not heard
        uint32_t room = kRoomUnknown;
        HvVector3 position{0.0f, 0.0f, 0.0f};
        int32_t emitter = -1;     // the object id of the sound's owner, -1 none
    };

    virtual Params GetOcclusionParams() const = 0;
    // The room the simulation found for the sound, kept for its next test.
    virtual void SetOcclusionRoom(uint32_t room) = 0;
    virtual void SetMuted(bool muted) = 0;
    // The gain through the rooms and a second value (always 0 here).
    virtual void SetVolume(float gain, float second) = 0;
    virtual void RefreshVolume() = 0;

protected:
    ~ISimSound() = default;
};
