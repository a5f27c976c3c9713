// IHumanSounds: what a soldier's movement asks of the sound manager, which
// lies above the simulation: a one-shot sound at a point (the landing) and
// the foliage rustle on the soldier's own emitter. The sound layer installs
// its implementation (Install); with none installed the movement is silent.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class IHumanSounds {
public:
    virtual ~IHumanSounds() = default;

    // Plays the wave once at point in the room of roomId.
    virtual void PlayAt(const char* wave, const HvVector3& point, int32_t roomId) = 0;
    // The soldier's emitter (one of its sound handles).
    virtual bool IsPlaying(void* emitter) = 0;
    // Gives the emitter the wave, frequency and volume and plays it at point
    // in any room.
    virtual void Play(void* emitter, const char* wave, int32_t frequency, float volume, const HvVector3& point) = 0;
    virtual void SetLooping(void* emitter, bool looping) = 0;
    // The player's death sound (one of "death1.wav" to "death4.wav"), once.
    virtual void PlayPlayerDeathSound() {}

    // The installed implementation, or null; Install(nullptr) takes it back.
    static IHumanSounds* Installed() { return installed_; }
    static void Install(IHumanSounds* sounds) { installed_ = sounds; }

private:
    static inline IHumanSounds* installed_ = nullptr;
};
