// OrlSoundMgr: the game's sound manager (manager id 36, "Sound"). Created by the
// game manager with the game managers, initialised by the UI manager.
//
// The start switch is a one-byte switch that is set once (the game manager sets
// it when the game starts as a joining client); acting on it needs the sound
// device, which is not built yet.
//
// Sound objects (OrlSoundSource): the manager makes them and keeps them all,
// so a handle that is not one of its own (or one given back) is refused
// wherever it is passed. A source plays from its start for the length of its
// wave at its playback rate, or until stopped when looping; the length comes
// from the wave file found in the data folders, read once per name (at most
// kMaxWaveBytes), and a wave that cannot be read does not start. One-shot
// sounds at a point, at a firing sound and in the interface are sources of
// the manager's own, freed by Update once they have played.
// Times are the game clock's, so sounds pause with the game.
//
// The soldiers reach it through IHumanSounds and the vehicles through
// IVehicleSounds (the simulation's views of it), which the game installs
// while the manager lives. Both faces share one set of sources: a handle made
// through either is the same kind of source.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>

#include "sim/human/IHumanSounds.h"
#include "sim/vehicles/IVehicleSounds.h"
#include "sound/HvSoundMgr.h"
#include "sound/OrlSoundSource.h"

class OrlSoundMgr : public HvSoundMgr, public IHumanSounds, public IVehicleSounds {
public:
    static constexpr uint16_t kTypeId = 36;
    // Wave files longer than this are not read (their sounds do not start).
    static constexpr size_t kMaxWaveBytes = 32u << 20;

    static OrlSoundMgr* GetInstance();
    static OrlSoundMgr* Existing() { return s_instance; }

    ~OrlSoundMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Sound"; }
    // Frees the one-shot sources that have played (or whose time is up),
    // then the base update.
    void Update() override;

    void SetStartSwitch(bool on);
    bool GetStartSwitch() const { return startSwitch_; }

    // ---- sound objects
    // A new source that the caller keeps, attached to the object ownerId
    // (-1 none), with the further option when option is set.
    OrlSoundSource* CreateSource(int32_t ownerId, bool option);
    // Stops and frees a source of the manager's; anything else is ignored.
    void ReleaseSource(const void* source);
    // The manager's source behind a handle, or null.
    OrlSoundSource* Find(const void* handle) const;
    // The wave by name: its length is looked up (read once per name).
    void SetWave(OrlSoundSource& source, const char* wave);
    void SetFrequency(OrlSoundSource& source, int32_t hertz) { source.frequency = hertz > 0 ? hertz : 0; }
    // Clamped to 0..1.
    void SetVolume(OrlSoundSource& source, float volume);
    void SetLooping(OrlSoundSource& source, bool looping) { source.looping = looping; }
    // Starts the source at point in the room (after delay seconds); for
    // kAnyRoom the simulation's room at the point, kNoRoom outside every
    // room (kAnyRoom kept without a simulation). A source
    // that is playing already moves there and goes on: the playing is not
    // started again. A source whose wave could not be read stays still.
    void PlayAt(OrlSoundSource& source, const HvVector3& point, int32_t roomId, float delay = 0.0f);
    void Stop(OrlSoundSource& source) { source.playing = false; }
    bool IsPlaying(const OrlSoundSource& source) const;
    // A one-shot of wave at point in the room after delay seconds, at the
    // volume; null when the wave cannot be read.
    OrlSoundSource* PlayOnce(const char* wave, const HvVector3& point, int32_t roomId, float delay, float volume);
    size_t GetSourceCount() const { return sources_.size(); }
    // Calls visit for every source, the caller's and the manager's.
    template <class Visit> void ForEachSource(Visit visit) const
    {
        for (const auto& entry : sources_) visit(*entry.second);
    }

    // ---- IHumanSounds: the soldiers' sounds
    void PlayAt(const char* wave, const HvVector3& point, int32_t roomId) override;
    void PlayAtVolume(const char* wave, const HvVector3& point, int32_t roomId, float volume) override;
    bool IsPlaying(void* emitter) override;
    void Play(void* emitter, const char* wave, int32_t frequency, float volume, const HvVector3& point) override;
    void SetLooping(void* emitter, bool looping) override;
    // One of "death1.wav" to "death4.wav" in the interface, once.
    void PlayPlayerDeathSound() override;
    void StartFiringSound(void* firingSound, const char* wave, float volume, bool looping) override;
    void StopFiringSound(void* firingSound) override;
    void PlayAtFiringSound(void* firingSound, const char* wave, float volume) override;
    void PlayAtAfter(const char* wave, const HvVector3& point, int32_t roomId, float delay) override;
    void PlayInterfaceSound(const char* wave, float volume) override;
    void* CreateEmitter(OrlSimController* owner, bool withOption) override;
    void* CreateFiringSound(OrlSimController* owner) override;
    void ReleaseEmitter(void* emitter) override;
    void StartAt(void* emitter, const HvVector3& point, int32_t roomId) override;
    void Stop(void* emitter) override;
    void SetWave(void* emitter, const char* wave) override;

    // ---- IVehicleSounds: the vehicles' emitters (CreateEmitter,
    // ReleaseEmitter, SetWave and PlayAtAfter are the soldiers' ones)
    void SetUpdateDistance(void* emitter, float distance) override;
    // Moves the emitter; a playing one goes on from there.
    void SetPosition(void* emitter, const HvVector3& point, int32_t roomId) override;
    void SetFrequency(void* emitter, int32_t hertz) override;
    void SetEmitterVolume(void* emitter, float volume) override;
    void PlayEmitter(void* emitter, bool looping) override;
    void StopEmitter(void* emitter) override;
    bool IsEmitterPlaying(void* emitter) override;
    void PlayLoopingFor(const char* wave, const HvVector3& point, int32_t roomId, float delay,
                        float lifetime) override;

private:
    OrlSoundMgr();
    float Now() const;
    // The wave's seconds at its own rate and that rate, read once per name.
    struct WaveLength {
        float seconds = -1.0f;
        int32_t rate = 0;
    };
    WaveLength LookUpWave(const std::string& name);

    static inline OrlSoundMgr* s_instance = nullptr;
    bool startSwitch_ = false;
    std::unordered_map<const void*, std::unique_ptr<OrlSoundSource>> sources_;
    std::unordered_map<std::string, WaveLength> waves_;
    // The death sound's pick: the manager's own sequence, so that a sound
    // leaves the simulation's random draws alone.
    std::minstd_rand deathPick_{1};
};
