// OrlSoundMgr: the game's sound manager (manager id 36, "Sound"). Created by the
// game manager with the game managers, initialised by the UI manager.
//
// The start switch is a one-byte switch that is set once (the game manager sets
// it when the game starts as a joining client). The device is built, but what
// "acting on it when the device is present" does is defined nowhere (the
// sound manager's SetStartSwitch service names no step), so it is only kept.
//
// Sound objects: every sound is an OrlSoundEffect the manager makes and
// keeps. What a caller keeps through a face (a soldier's emitters and firing
// sound, a vehicle's emitters, a prop's kept sound, a radio line) is reached
// by a handle (OrlSoundHandles), so a handle the manager did not give out, or
// one whose sound has gone, does nothing wherever it is passed. A kept sound
// plays by its book (OrlSoundEffect::Book) from its start for the length of
// its wave at its playback rate, or until stopped when looping; the length
// comes from the wave file found in the data folders, read once per name (at
// most kMaxWaveBytes), and a wave that cannot be read does not start. While
// the device is open a kept sound plays through its own device effect too.
// One-shot sounds at a point, at a firing sound and in the interface are the
// manager's own, freed by Update once both their book and the device are
// done with them. Times are the game clock's, so sounds pause with the game.
//
// The soldiers reach it through IHumanSounds and the vehicles through
// IVehicleSounds (the simulation's views of it), which the game installs
// while the manager lives. Both faces share one set of sounds: a handle made
// through either is the same kind of sound.
#pragma once

#include "time/Stopwatch.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/IOrlSoundMgr.h"
#include "sim/human/IHumanSounds.h"
#include "sim/vehicles/IVehicleSounds.h"
#include "sound/HvSoundMgr.h"
#include "sim/human/SoundListenerEnvironment.h"
#include "sound/OrlSoundAmbience.h"
#include "sound/OrlSoundEffect.h"
#include "sound/OrlSoundOptions.h"
#include "sound/OrlWeatherSound.h"
#include "sound/OrlWindController.h"
#include "sound/OrlSoundHandles.h"
#include "sound/OrlStreamTrack.h"
#include "sound/OrlVoiceTable.h"
#include "sound/OrlSoundWorld.h"

class HvGameMessage;
class HvSoundMgrPC;

// Device side: Initialize opens the DirectSound device with the player's
// options; every sound is in the held list (kept until released: the kept
// sounds among them), the one-shot list (deleted by Update once finished) or
// the ambient list.
class OrlSoundMgr : public HvSoundMgr,
                    public IOrlSoundMgr,
                    public IHumanSounds,
                    public IVehicleSounds,
                    public OrlSoundEffectHost {
public:
    static constexpr uint16_t kTypeId = 36;
    // Wave files longer than this are not read (their sounds do not start).
    static constexpr size_t kMaxWaveBytes = 32u << 20;

    static OrlSoundMgr* GetInstance();
    static OrlSoundMgr* Existing() { return s_instance; }

    ~OrlSoundMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Sound"; }
    // Frees the one-shots that have played (or whose time is up), then the
    // base update.
    void Update() override;

    // ---- the device and its sounds
    // Reads the options, sets up and opens the device; 0 on success (a
    // machine without a sound card runs silent).
    int32_t Initialize(HWND window, bool ownClock) override;
    // The device the manager opens (the global one unless set first; tests).
    void SetDevice(HvSoundMgrPC* device) { device_ = device; }
    HvSoundMgrPC* GetDevice() const { return device_; }
    void OpenDevice() override;
    void CloseDevice(bool disable) override;
    bool IsDeviceReady() const override { return deviceReady_; }
    OrlSoundOptions& GetOptions() { return options_; }
    // Fresh options applied to the record (see OrlSoundOptions::Apply); with
    // effects turned off the one-shots go and held sounds stop.
    void ApplyOptions(const OrlSoundOptions& fresh);
    bool CanPlay(int category) const override { return IsCategoryOn(category); }

    OrlSoundEffect* CreateHeldSound(bool positional) override;
    OrlSoundEffect* CreateSound(bool positional) override;
    // Deletes a sound of the manager's; anything else is ignored.
    void ReleaseSound(const OrlSoundEffect* sound) override;
    // The sound when it is one of the manager's live ones, else null.
    OrlSoundEffect* FindSound(const OrlSoundEffect* sound) const;
    void PlaySound2D(const char* wave, float volume) override;
    void PlaySound3D(const char* wave, const HvVector3& position, float volume, int32_t roomId) override;
    void PlaySoundAt(const char* wave, const HvVector3& position, int32_t roomId, float delay,
                     bool occlusion) override;
    // Per mission: one-shots deleted when full, the listener unset.
    void Startup(bool full) override;
    // Deletes every sound, then the runnable's shutdown.
    void Shutdown() override;
    // Deletes every sound and empties the device's sample cache.
    void ShutdownSounds();
    void ResizeWaveCache() override;
    size_t GetHeldCount() const { return held_.size(); }
    using SoundList = std::list<std::unique_ptr<OrlSoundEffect>>;
    const SoundList& GetHeldSounds() const { return held_; }
    const SoundList& GetOneShots() const { return oneShots_; }
    size_t GetOneShotCount() const { return oneShots_.size(); }
    void SetListenerPosition(const HvVector3& p) { listener_ = p; }
    // Sound-table entries that take precedence over the data manager's
    // (tools and tests); the name lower-cased.
    void AddSoundEntry(const char* name, const SoundVolEntry& entry);

    // ---- music and voice streams: a current track and a background one
    // (fading out, or ducked under a voice-over).
    void PlayMusic(const char* wave, int32_t loopCount, bool fadeIn) override;
    void StopMusic(bool fadeOut) override;
    void PlayVoiceStream(const char* wave, bool stopMusic, bool keepBackground) override;
    void OnVoiceStreamEnd() override;
    bool IsVoiceStreamPlaying() const override { return current_ && !current_->music; }
    void PlayMenuMusic() override;
    void PlayLoadingMusic() override;
    void PlayDeathMusic() override;
    const OrlStreamTrack* GetCurrentTrack() const { return current_.get(); }
    const OrlStreamTrack* GetBackgroundTrack() const { return background_.get(); }
    const HvString& GetMusicName() const { return musicName_; }

    // ---- the rest of the game-side interface.
    HvManager* GetManager() override { return this; }
    bool IsInForest() const override { return inForest_; }
    void Reserved22(int32_t) override {}
    // The rain (OrlWeatherSound): on at level 1 or off, a level 0 to 3, a
    // roof the simulation found.
    void SetRainActive(bool active) override;
    void SetRainIntensity(float level) override;
    void AddRainMaterialSurface(const HvVector3& position, uint32_t material) override;
    OrlWeatherSound& GetWeather() { return *weather_; }
    // The wind of the mission's wind zones; null before the zone table is
    // built and after Startup.
    OrlWindController* GetWind() const { return wind_.get(); }
    HvSndEffect* CreateEffect(bool is3D, int32_t) override { return CreateDeviceEffect(is3D); }
    HvMusic* CreateMusic() override;
    bool UsesOwnClock() const override { return ownClock_; }
    void Reserved38(int32_t) override {}
    void Reserved40(int32_t) override {}

    // ---- ambience, reverb zones and environments (OrlSoundMgrAmbience.cpp)
    // The mission's sound surroundings come from the world
    // (OrlSoundWorld::GetMissionSoundEnvironment): its ambient records start
    // at the first listener move after Startup, its zones and rooms choose
    // the reverb environment at every move.
    static constexpr int32_t kMaxReverbZones = 40;
    static constexpr int32_t kDefaultEnvironment = 19;
    static constexpr int32_t kForestEnvironment = 15;
    static constexpr int32_t kFirstWindLevel = 23;
    static constexpr int32_t kNoZone = 48;
    static constexpr const char* kAmbienceBed = "Low_Amb1.wav";
    // Only the first two coordinates count; false for a zone index outside
    // the object's zones, or without an object.
    bool IsInsideZone(const HvVector3& position, int32_t zoneIndex, const OrlSoundEnvironment* zones) override;
    void SetListenerDetached(bool detached) override;
    void AddAmbientObject(const OrlAmbientRecord* record) override;
    void RemoveAmbientSound(const OrlAmbientRecord* record) override;
    void MoveAmbientSound(const HvVector3& from, const HvVector3& to) override;
    void SetEnvironment(int32_t environment) override;
    void SetZoneList(const OrlSoundEnvironment* zones) override { zoneOverride_ = zones; }
    int32_t GetEnvironment() const { return environment_; }
    bool IsAmbienceStarted() const { return ambienceStarted_; }
    bool IsListenerDetached() const { return listenerDetached_; }
    const SoundList& GetAmbientSounds() const { return ambient_; }
    const std::vector<OrlReverbZone>& GetReverbZones() const { return reverbZones_; }
    const std::vector<std::unique_ptr<OrlRandomEmitter>>& GetRandomEmitters() const { return emitters_; }
    const std::vector<std::unique_ptr<OrlLineSourceGroup>>& GetLineSources() const { return lineSources_; }
    // The environment of the first reverb zone of the room holding the
    // point, kNoZone when none does (or without mission data).
    int32_t ZoneEnvironment(uint16_t room, const HvVector3& point);
    const SoundListenerEnvironment& GetListenerEnvironment() const { return listenerRecord_; }

    // ---- the options screen's preview of each category: one held interface
    // sound of its own, outside the lists, and the music track.
    static constexpr const char* kPreviewEffectsWave = "w_ak47_ss.wav";
    static constexpr const char* kPreviewVoiceWave = "tf1_grenade1.wav";
    static constexpr const char* kPreviewMusicWave = "kitmusic.wav";
    void BeginOptionsPreview() override;
    // Deletes the preview and the music, then applies the options from the
    // state manager's record (what the screen accepted, or the old ones).
    void EndOptionsPreview() override;
    // kind 0 effects, 3 master (both the effects wave), 2 voice, 1 music;
    // played at a*b whatever the stored volumes, the switches forced on
    // until EndOptionsPreview.
    void PreviewSound(int32_t kind, float a, float b) override;
    const OrlSoundEffect* GetPreviewSound() const { return preview_.get(); }

    // ---- OrlSoundEffectHost
    HvSndEffect* CreateDeviceEffect(bool positional) override;
    bool IsCategoryOn(int category) const override { return options_.IsCategoryOn(category, deviceReady_); }
    float GetCategoryVolume(int category) const override
    {
        return options_.GetCategoryVolume(category, deviceReady_);
    }
    bool SoundInSoftware() const override { return options_.soundInSoftware; }
    HvVector3 GetListenerPosition() const override { return listener_; }
    const SoundVolEntry* FindSoundEntry(const HvString& name) const override;
    float Now() const override;
    float RandomRange(float lo, float hi) override;
    // The simulation's occlusion test (through the world) and the voice
    // hand-over.
    void RequestOcclusion(OrlSoundEffect& sound, bool occlusionFlag) override
    {
        World().RequestOcclusion(sound, occlusionFlag);
    }
    void HandOverVoice(const char* wave, int32_t speakerId) override { World().HandOverVoice(wave, speakerId); }
    // The sound's occlusion test is dropped and its handle ends.
    void ForgetSound(OrlSoundEffect& sound) override;

    void SetStartSwitch(bool on);
    bool GetStartSwitch() const { return startSwitch_; }

    // ---- sound objects reached by handles
    // A new sound that the caller keeps, attached to the object ownerId (-1
    // none), with the further option when option is set: its handle.
    void* CreateKeptSound(int32_t ownerId, bool option);
    // The manager's live sound behind a handle (a kept sound or a radio
    // line), or null.
    OrlSoundEffect* Find(const void* handle) const { return handles_.Find(handle); }
    // The manager's kept sound behind a handle, or null.
    OrlSoundEffect* FindKept(const void* handle) const;
    // The sound's handle, given out on the first ask.
    void* HandleOf(OrlSoundEffect& sound);
    // The wave by name: its length is looked up (read once per name).
    void SetWave(OrlSoundEffect& sound, const char* wave);
    void SetFrequency(OrlSoundEffect& sound, int32_t hertz) { sound.GetBook().frequency = hertz > 0 ? hertz : 0; }
    // Clamped to 0..1.
    void SetVolume(OrlSoundEffect& sound, float volume);
    void SetLooping(OrlSoundEffect& sound, bool looping) { sound.GetBook().looping = looping; }
    // Starts the sound by its book at point in the room (after delay
    // seconds); for kAnyRoom the simulation's room at the point, kNoRoom
    // outside every room (kAnyRoom kept without a simulation). A sound that
    // is playing already moves there and goes on: the playing is not started
    // again. A sound whose wave could not be read stays still. A kept sound
    // may be made afresh behind its handle (its device effect of the other
    // kind): the reference is not to be used after.
    void PlayAt(OrlSoundEffect& sound, const HvVector3& point, int32_t roomId, float delay = 0.0f);
    void Stop(OrlSoundEffect& sound);
    // Whether the sound plays by its book.
    bool IsPlaying(const OrlSoundEffect& sound) const { return sound.GetBook().IsPlayingAt(Now()); }
    // A one-shot of wave at point in the room after delay seconds, at the
    // volume; null when nothing plays (the wave cannot be read).
    OrlSoundEffect* PlayOnce(const char* wave, const HvVector3& point, int32_t roomId, float delay, float volume);
    // The kept sounds.
    size_t GetKeptCount() const;
    // Calls visit for every held sound and one-shot.
    template <class Visit> void ForEachSound(Visit visit) const
    {
        for (const SoundList* list : {&held_, &oneShots_})
            for (const auto& s : *list) visit(*s);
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

    // ---- combat and effect sounds (random picks from g_HvRandom)
    // A bullet's impact on a surface of the material code.
    void PlayBulletImpact(uint32_t surface, const HvVector3& position, int32_t roomId, float delay) override;
    // The sound of a visual effect of the type (HvEffectTypes): a fire loop
    // that ends after stopAfter seconds, a one-shot, or nothing.
    void PlayEffectSound(int32_t type, float delay, float stopAfter, const HvVector3& position,
                         int32_t roomId) override;
    void PlayGlassBreak(const HvVector3& position, int32_t roomId, float size) override;
    // A bullet whizzing past the local player: the shot's line from start (the
    // shooter's position when null) along direction; with end, the end must
    // be far from the player too.
    void PlayNearMiss(int32_t shooterId, const HvVector3* start, const HvVector3& direction, const HvVector3* end);
    // The wood and metal impacts alternate with a toggle drawn after each.
    void SetImpactToggle(bool on) { woodMetalToggle_ = on; }
    bool GetImpactToggle() const { return woodMetalToggle_; }
    static constexpr float kWhizRadius = 2.5f;
    static constexpr float kWhizMinDistance = 10.0f;

    // ---- voice lines, the listener, script sounds, the end of play
    // The simulation's answers; null: the game's.
    void SetWorld(OrlSoundWorld* world) { world_ = world; }
    OrlSoundWorld& World() const { return world_ ? *world_ : OrlSoundWorld::Game(); }
    const OrlVoiceTable& GetVoiceTable() const { return voices_; }
    // Line 1000 and above is the line less 1000 over the radio.
    void PlayVoiceLine(int32_t speakerId, int32_t line, float delay, int32_t variant);
    static constexpr int32_t kRadioLines = 1000;
    void MoveListener(const HvVector3& position, const HvVector3& front);
    static constexpr float kListenerMoveThreshold = 0.5f;
    void PlayScriptSound(const HvVector3& position, bool positional, bool timed, float duration, const char* wave,
                         float volume, bool music);
    const OrlSoundEffect* GetScriptMusic() const { return scriptMusic_; }
    void StopForEndOfPlay();
    bool IsStopped() const { return stopped_; }
    // The runnable's pause and resume.
    void SetFlag1() override;
    void ClearFlag1() override;
    bool IsPaused() const { return HasFlag1(); }
    int32_t RegisterHandlers() override;
    // The messages the manager handles, each checked for its parameters
    // first: a message with too few, of another type or not finite is
    // dropped with a log line (at most one a second per id).
    void HandleMessage(HvGameMessage* message);
    static constexpr uint16_t kMessageIds[] = {105, 24, 431, 398, 212, 407, 408, 409};
    // Whether the message's parameters are what its handler reads.
    static bool CheckParams(const HvGameMessage& message);
    uint32_t GetDroppedMessages() const { return droppedMessages_; }

private:
    OrlSoundMgr();
    OrlSoundEffect* Append(SoundList& list, bool held, bool positional);
    // The wave's seconds at its own rate and that rate, read once per name.
    struct WaveLength {
        float seconds = -1.0f;
        int32_t rate = 0;
    };
    WaveLength LookUpWave(const std::string& name);
    // A kept sound started on the device: its device effect made on its
    // first start while the device is open (afresh for the other kind).
    void StartOnDevice(OrlSoundEffect& sound, float delay);
    // A kept sound made afresh in the place of one, keeping its book, owner
    // and handle, without a device effect; the old one goes.
    OrlSoundEffect& Renew(OrlSoundEffect& sound);
    // A one-shot goes once its book has played (or its time is up) and the
    // device has played it.
    bool IsOneShotDone(OrlSoundEffect& sound);

    static inline OrlSoundMgr* s_instance = nullptr;
    bool startSwitch_ = false;
    // Before the lists: a sound that goes gives its handle back.
    OrlSoundHandles handles_;
    std::unordered_map<std::string, WaveLength> waves_;
    // The death sound's pick: the manager's own sequence, so that a sound
    // leaves the simulation's random draws alone.
    std::minstd_rand deathPick_{1};

    HvSoundMgrPC* device_ = nullptr;
    bool deviceReady_ = false, deviceDisabled_ = false, stopped_ = false, ownClock_ = false;
    // In own-clock mode the time step of each update is this stopwatch's,
    // restarted at every step, at the start and by Startup.
    HvElapsedTime ownClockWatch_;
    OrlSoundOptions options_;
    HvVector3 listener_{HvEffectParams::kUnset, HvEffectParams::kUnset, HvEffectParams::kUnset};
    SoundList held_, oneShots_;
    std::map<std::string, SoundVolEntry> extraEntries_;

    std::unique_ptr<OrlStreamTrack> MakeTrack(const char* wave, bool music);
    void StartTrack(OrlStreamTrack& track, int32_t loops);
    void ApplyTrackVolume(OrlStreamTrack& track);
    void FadeTrack(OrlStreamTrack& track, float dt);
    void UpdateTracks(float dt);
    std::unique_ptr<OrlStreamTrack> current_, background_;
    HvString musicName_;
    int32_t musicLoops_ = 0;
    bool keepBackground_ = false, deathMusicPlayed_ = false;

    OrlSoundWorld* world_ = nullptr;
    OrlVoiceTable voices_;
    bool woodMetalToggle_ = false;
    OrlSoundEffect* scriptMusic_ = nullptr;
    std::unique_ptr<OrlSoundEffect> preview_;
    // The music the options preview took away (its name and loop count),
    // given back at the preview's end in the menus.
    bool previewTookMusic_ = false;
    HvString previewMusicName_;
    int32_t previewMusicLoops_ = 0;
    void PreviewMusic(float level);
    // The radio line's handle while it is handed to its speaker, and its
    // start delay.
    const void* radioLine_ = nullptr;
    float radioDelay_ = 0.0f;
    uint32_t droppedMessages_ = 0;
    double lastDropLine_[8] = {-1e9, -1e9, -1e9, -1e9, -1e9, -1e9, -1e9, -1e9};
    uint32_t unloggedDrops_[8] = {};
    void DropMessage(uint16_t id, const char* why);
    void OnListenerMessage(HvGameMessage* m);
    void OnListenerUnset(HvGameMessage* m);
    void OnVoiceMessage(HvGameMessage* m);
    void OnScriptSoundMessage(HvGameMessage* m);
    void OnEndOfPlayMessage(HvGameMessage* m);
    void OnShotMessage(HvGameMessage* m);
    void OnIgnoredMessage(HvGameMessage*) {}
    bool handlersRegistered_ = false;
    void UnregisterHandlers();
    uint32_t listenerMoves_ = 0;

    // Ambience (OrlSoundMgrAmbience.cpp).
    void StartAmbience();
    void BuildZoneTable();
    void ChooseEnvironmentFromPlayer();
    void ChooseEnvironmentFromListener();
    void UpdateLineSources(const HvVector3& listener);
    void UpdateRandomEmitters(float dt);
    // The weather's frame: the intensity handed to the effects manager.
    void UpdateWeather(float dt);
    void AddRandomEmitter(const OrlAmbientRecord& record, float delayLow, float delayHigh, bool thunder);
    void AddLineSource(const OrlAmbientRecord& record);
    void ClearAmbience();
    void StopAmbientSounds();
    void RestartAmbientSounds();
    const OrlSoundEnvironment* OwnEnvironment() { return World().GetMissionSoundEnvironment(); }
    SoundList ambient_;
    std::vector<std::unique_ptr<OrlRandomEmitter>> emitters_;
    std::vector<std::unique_ptr<OrlLineSourceGroup>> lineSources_;
    std::vector<OrlReverbZone> reverbZones_;
    const OrlSoundEnvironment* zoneOverride_ = nullptr;
    int32_t environment_ = -1;
    bool ambienceStarted_ = false, listenerDetached_ = false, inForest_ = false;
    SoundListenerEnvironment listenerRecord_;
    std::unique_ptr<OrlWeatherSound> weather_;
    std::unique_ptr<OrlWindController> wind_;

public:
    // Each held and timed sound asks the simulation whether it is heard
    // through walls.
    void RequestOcclusionUpdates() override;
    // Listener updates that moved the listener.
    uint32_t GetListenerMoves() const { return listenerMoves_; }
};
