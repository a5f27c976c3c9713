// IHumanSounds: what a soldier asks of the sound manager, which lies above
// the simulation: a one-shot sound at a point (the landing), the foliage
// rustle on the soldier's own emitter, the firearm's sounds, the soldier's
// sound objects and its voice. The sound layer installs
// its implementation (Install); with none installed the movement is silent.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class OrlSimController;

class IHumanSounds {
public:
    virtual ~IHumanSounds() = default;

    // Plays the wave once at point in the room of roomId.
    virtual void PlayAt(const char* wave, const HvVector3& point, int32_t roomId) = 0;
    // The same at a volume of 0 to 1 (the weapon change); a manager without
    // volumes plays it as PlayAt does.
    virtual void PlayAtVolume(const char* wave, const HvVector3& point, int32_t roomId, float /*volume*/)
    {
        PlayAt(wave, point, roomId);
    }
    // The soldier's emitter (one of its sound handles).
    virtual bool IsPlaying(void* emitter) = 0;
    // Gives the emitter the wave, frequency and volume and plays it at point
    // in any room.
    virtual void Play(void* emitter, const char* wave, int32_t frequency, float volume, const HvVector3& point) = 0;
    virtual void SetLooping(void* emitter, bool looping) = 0;
    // The player's death sound (one of "death1.wav" to "death4.wav"), once.
    virtual void PlayPlayerDeathSound() {}

    // The firearm's sounds. firingSound is the soldier's firing-sound object
    // (SimHuman::firingSound, made by the sound layer; null without one).
    // Start: gives it the wave and the volume and plays it, looping or once.
    virtual void StartFiringSound(void* /*firingSound*/, const char* /*wave*/, float /*volume*/, bool /*looping*/) {}
    virtual void StopFiringSound(void* /*firingSound*/) {}
    // Plays a wave once where the firing sound is (an end sound, the bolt).
    virtual void PlayAtFiringSound(void* /*firingSound*/, const char* /*wave*/, float /*volume*/) {}
    // Moves the firing sound to point (the item in hand moved).
    virtual void PlaceFiringSound(void* /*firingSound*/, const HvVector3& /*point*/) {}
    // The spent-case wave a ground material names, or null.
    virtual const char* GetSpentCaseWave(void* /*material*/) { return nullptr; }
    // Plays the wave once at point in the room of roomId after delay seconds.
    virtual void PlayAtAfter(const char* /*wave*/, const HvVector3& /*point*/, int32_t /*roomId*/, float /*delay*/) {}
    // An interface sound (the empty trigger's click).
    virtual void PlayInterfaceSound(const char* /*wave*/, float /*volume*/) {}
    // A door or window changed how sound passes between rooms: the manager
    // refreshes its room acoustics.
    virtual void RefreshRoomAcoustics() {}

    // ---- the soldier's sound objects (SimHuman::soundHandles)
    // A new emitter attached to owner, with the further emitter option
    // switched on when withOption; null when the manager makes none.
    virtual void* CreateEmitter(OrlSimController* /*owner*/, bool /*withOption*/) { return nullptr; }
    // The soldier's firing-sound object (SimHuman::firingSound), attached to
    // owner; null when the manager makes none.
    virtual void* CreateFiringSound(OrlSimController* /*owner*/) { return nullptr; }
    // Gives a sound object the wave as its sample, without playing it.
    virtual void SetWave(void* /*emitter*/, const char* /*wave*/) {}
    // Stops a sound object; null is accepted.
    virtual void Stop(void* /*emitter*/) {}
    // Stops a sound object and gives it back; null is accepted.
    virtual void ReleaseEmitter(void* /*emitter*/) {}
    // Places a sound object (a voice line) at point in the room of roomId
    // and starts it; one that is playing moves there and goes on.
    virtual void StartAt(void* /*emitter*/, const HvVector3& /*point*/, int32_t /*roomId*/) {}

    // The installed implementation, or null; Install(nullptr) takes it back.
    static IHumanSounds* Installed() { return installed_; }
    static void Install(IHumanSounds* sounds) { installed_ = sounds; }

private:
    static inline IHumanSounds* installed_ = nullptr;
};
