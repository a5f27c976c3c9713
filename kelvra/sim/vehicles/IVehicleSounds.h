// IVehicleSounds: what a vehicle asks of the sound manager, which lies above
// the simulation: its emitters (the firing weapon's, the engine's idle and
// load loops), one-shot sounds at a point (tyres, glass, destruction, the
// main gun) and the looping one-shot of a burning tank's knocking. The sound
// layer installs its implementation (Install); with none installed a vehicle
// makes no emitter (CreateEmitter answers null) and is silent.
//
// An emitter is a handle the vehicle keeps until it gives it back with
// ReleaseEmitter; every operation accepts null and a handle the manager does
// not know, and then does nothing (IsPlaying answers false).
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class OrlSimController;

class IVehicleSounds {
public:
    // Room ids: the manager finds the room at the point itself.
    static constexpr int32_t kAnyRoom = 0xFFFF;

    virtual ~IVehicleSounds() = default;

    // A new emitter attached to owner, with the emitter option switched on
    // when withOption; null when the manager makes none.
    virtual void* CreateEmitter(OrlSimController* owner, bool withOption) = 0;
    virtual void ReleaseEmitter(void* emitter) = 0;
    // Gives the emitter the wave as its sample, without playing it.
    virtual void SetWave(void* emitter, const char* wave) = 0;
    // The distance the emitter may move before its position is passed on.
    virtual void SetUpdateDistance(void* emitter, float distance) = 0;
    virtual void SetPosition(void* emitter, const HvVector3& point, int32_t roomId) = 0;
    virtual void SetFrequency(void* emitter, int32_t hertz) = 0;
    // Clamped to 0..1.
    virtual void SetEmitterVolume(void* emitter, float volume) = 0;
    // Plays from the start, looping without end (looping) or once; one that
    // is playing goes on.
    virtual void PlayEmitter(void* emitter, bool looping) = 0;
    virtual void StopEmitter(void* emitter) = 0;
    virtual bool IsEmitterPlaying(void* emitter) = 0;
    // Plays the wave once at point in the room of roomId after delay seconds.
    virtual void PlayAtAfter(const char* wave, const HvVector3& point, int32_t roomId, float delay) = 0;
    // A one-shot emitter of the manager's own: the wave at point in the room,
    // looping from delay seconds on, freed lifetime seconds from now.
    virtual void PlayLoopingFor(const char* wave, const HvVector3& point, int32_t roomId, float delay,
                                float lifetime) = 0;

    // The installed implementation, or null; Install(nullptr) takes it back.
    static IVehicleSounds* Installed() { return installed_; }
    static void Install(IVehicleSounds* sounds) { installed_ = sounds; }

private:
    static inline IVehicleSounds* installed_ = nullptr;
};
