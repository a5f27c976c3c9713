// OrlSoundEffect: the game's sound object. It owns one device effect and adds
// what the device does not do: delayed and randomly repeated starts, timed
// stops, linear fades, mixing with the player's category volumes, silencing
// of sounds too quiet to hear, a move threshold for positional updates,
// occlusion requests and the hand-over of a soldier's voice line.
//
// Everything it needs from the game sound manager (the device effect, the
// category tests and volumes, the listener, the sound table, the clock, the
// random draws, the simulation's services) comes through OrlSoundEffectHost,
// so that the object can be driven on its own in tests.
//
// Two volume laws are kept on purpose: ApplyVolume attenuates a software
// sound by 10^(-0.3 x), RefreshVolume (run by the occlusion test) by
// 10^(-0.0903 x) and with the table's record volume; x is the distance in
// minimum distances past the first. Main thread only.
//
// A sound played through the manager's faces (what a soldier, vehicle or
// prop keeps, and the one-shots played for them) also keeps a book on the
// game clock (Book), which says whether it plays with or without the device.
// A kept one's device effect is made at its first start, when its kind (in
// the world or in the interface) is known.
#pragma once

#include <cstdint>
#include <memory>

#include "data/SoundVol.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "sim/human/ISimSound.h"
#include "sound/HvEffectParams.h"

class HvSndEffect;
class OrlSoundEffect;

class OrlSoundEffectHost {
public:
    static constexpr int kEffects = 0;
    static constexpr int kVoices = 2;

    virtual ~OrlSoundEffectHost() = default;
    // A new device effect (positional or not), or null when the device is not ready.
    virtual HvSndEffect* CreateDeviceEffect(bool positional) = 0;
    virtual bool IsCategoryOn(int category) const = 0;
    virtual float GetCategoryVolume(int category) const = 0;
    // The game attenuates by distance itself.
    virtual bool SoundInSoftware() const = 0;
    virtual HvVector3 GetListenerPosition() const = 0;
    // The sound table's entry for the wave name, or null.
    virtual const SoundVolEntry* FindSoundEntry(const HvString& name) const = 0;
    virtual float Now() const = 0;
    // A float in [lo, hi] from the engine's generator.
    virtual float RandomRange(float lo, float hi) = 0;
    // The simulation's occlusion test of the sound (it later calls RefreshVolume).
    virtual void RequestOcclusion(OrlSoundEffect& sound, bool occlusionFlag) = 0;
    // A speaking soldier's line handed to the simulation.
    virtual void HandOverVoice(const char* wave, int32_t speakerId) = 0;
    // The sound goes away: a test it asked for is dropped.
    virtual void ForgetSound(OrlSoundEffect& /*sound*/) {}
};

// The simulation's occlusion test sees it as an ISimSound: L is the minimum
// distance, M the maximum, the gain and the second value gains A and B, the
// emitter the sound's owner (SetOwner, by object id).
class OrlSoundEffect : public ISimSound {
public:
    static constexpr float kMinRepeatGap = 4.0f;
    static constexpr float kMinStopAfter = 0.2f;
    static constexpr float kInaudible = 0.01f;
    static constexpr float kVoiceKeepSeconds = 3.0f;
    // The software distance law divides by the data's "Min": never by less.
    static constexpr float kMinMinDistance = 0.01f;

    // The game clock's book of a sound played through the manager's faces:
    // it plays from its start for its wave's length at its playback rate, or
    // until stopped when looping.
    struct Book {
        // Its room numbers: kAnyRoom the manager finds the room itself;
        // kNoRoom none (an interface sound).
        static constexpr int32_t kAnyRoom = 0xFFFF;
        static constexpr int32_t kNoRoom = 0x0FFF;

        bool kept = false;        // a caller's, through the faces (else a one-shot's)
        bool option = false;      // the further emitter option
        HvString wave;            // lower case, as found in the data folders
        int32_t frequency = 0;    // playback rate in hertz; 0 the wave's own
        float volume = 1.0f;      // 0 to 1
        bool looping = false;
        HvVector3 position;
        int32_t roomId = kAnyRoom;
        bool playing = false;
        float startTime = 0.0f;      // game time the playing starts (after a delay)
        float freeTime = -1.0f;      // a looping one-shot's end; -1 none
        float updateDistance = 0.0f; // moves shorter than this need not reach the device
        // Seconds of one pass at the wave's own rate; negative when the wave
        // could not be read.
        float waveSeconds = -1.0f;
        int32_t waveRate = 0; // the wave's own frames per second

        bool IsPlayingAt(float now) const
        {
            if (!playing) return false;
            if (looping) return true;
            // The playback rate shortens or lengthens the wave.
            float seconds = waveSeconds;
            if (frequency > 0 && waveRate > 0) seconds *= float(waveRate) / float(frequency);
            return now < startTime + seconds;
        }
    };

    // Without withDevice the device effect waits for AttachDevice.
    OrlSoundEffect(OrlSoundEffectHost& host, bool held, bool positional, bool withDevice = true);
    virtual ~OrlSoundEffect();
    OrlSoundEffect(const OrlSoundEffect&) = delete;
    OrlSoundEffect& operator=(const OrlSoundEffect&) = delete;

    void SetWave(const char* name, int32_t index = 0);
    void SetPosition(const HvVector3& position, uint32_t roomId);
    const HvVector3& GetPosition() const { return params_.position; }
    float GetLength() const { return initialised_ ? entry_.length : 0.0f; }
    void SetVelocity(const HvVector3& v);
    void SetFadeLevel(float level, bool alsoTarget);
    void SetFrequency(uint32_t hz, int32_t unused, bool force);
    void PlayAt(const HvVector3& position, uint32_t roomId, bool restart, int32_t loops, float delay);
    void Play(bool restart, int32_t loops, float delay);
    void Stop(bool clearLoops);
    bool IsFinished(bool now = false);
    bool IsPlaying(bool now = false);
    bool IsSilenced() const { return muted_ || inaudible_; }
    bool IsAudible3D();
    bool IsHeld() const { return held_; }
    bool IsPositional() const { return positional_; }
    void Release();
    void ApplyVolume();
    void RequestOcclusion();
    void SetRandomRepeat(float shortest, float longest);
    // The frame's step: delays, random repeats, stop timers, fades. A sound
    // of its own kind (the random-position ambient) steps itself.
    virtual void Update(float dt);
    void SetHold(bool hold);
    void SetHoldReplay(bool on) { holdReplay_ = on; }
    bool IsHoldReplay() const { return holdReplay_; }
    void SetStopAfter(float seconds);
    bool IsStopTimerArmed() const { return stopArmed_; }
    void StartFadeIn(float duration);
    void StartFadeOut(float duration);
    bool IsFadingIn() const { return fadingIn_; }
    bool IsFadingOut() const { return fadingOut_; }
    void SetVoice(bool voice, int32_t speakerId)
    {
        voice_ = voice;
        speakerId_ = speakerId;
    }
    void SetFixedVolume(float level)
    {
        fixedVolume_ = true;
        fadeLevel_ = level;
    }
    void SetParamFlag(uint8_t flag) { params_.flag = flag; }
    void SetOcclusionFlag() { occlusionFlag_ = true; }
    void SetPositionNow(const HvVector3& position, uint32_t roomId);
    void RefreshVolume() override;
    const HvEffectParams& GetParams() const { return params_; }
    void SetMuted(bool muted) override;
    void SetOcclusionPending(bool on) { occlusionPending_ = on; }
    bool IsOcclusionPending() const { return occlusionPending_; }
    void SetVolume(float gainA, float gainB) override;
    // ---- ISimSound
    Params GetOcclusionParams() const override;
    void SetOcclusionRoom(uint32_t room) override { params_.roomId = room; }
    void SetOwner(int32_t objectId) { ownerId_ = objectId; }
    int32_t GetOwner() const { return ownerId_; }
    bool IsMuted() const { return muted_; }
    void ApplyVolumeIfIdle(float, float);
    const HvString& GetWaveName() const { return waveName_; }
    void SetParamWord(uint32_t word) { params_.word = word; }
    void SetMoveThreshold(float distance) { moveThreshold_ = distance; }

    // A sound made without its device effect gets one of the kind, while the
    // device is ready; one that has its effect keeps it.
    void AttachDevice(bool positional);
    Book& GetBook() { return book_; }
    const Book& GetBook() const { return book_; }
    // The manager's handle for it, null until one is given out.
    void* GetHandle() const { return handle_; }
    void SetHandle(void* handle) { handle_ = handle; }

    // Reading for the manager and tests.
    HvSndEffect* GetDeviceEffect() const { return device_.get(); }
    bool IsInitialised() const { return initialised_; }
    bool IsStarted() const { return started_; }
    bool IsStartPending() const { return startPending_; }
    bool IsVoice() const { return voice_; }
    int32_t GetSpeakerId() const { return speakerId_; }
    float GetFadeLevel() const { return fadeLevel_; }
    int32_t GetLoopCount() const { return loops_; }
    // Seconds left of a pending start's delay (or of a random repeat's gap).
    float GetTimer() const { return timer_; }
    // Times the device effect was bound to a sound.
    uint32_t GetBindCount() const { return binds_; }

protected:
    OrlSoundEffectHost& Host() { return host_; }
    float& RepeatTimer() { return timer_; }
    float GetShortestGap() const { return shortestGap_; }
    float GetLongestGap() const { return longestGap_; }
    float GetLastStart() const { return lastStart_; }

private:
    int Category() const { return voice_ ? OrlSoundEffectHost::kVoices : OrlSoundEffectHost::kEffects; }
    bool EffectsOn() const { return host_.IsCategoryOn(OrlSoundEffectHost::kEffects); }
    // x of the software distance laws: minimum distances past the first.
    float DistanceSteps() const;
    void SetInaudible(bool inaudible);
    void RestartLooping();
    void CopyParamsToDevice();
    void StepFade(float dt);

    OrlSoundEffectHost& host_;
    std::unique_ptr<HvSndEffect> device_;
    bool initialised_ = false, busy_ = false, startPending_ = false;
    HvEffectParams params_;
    SoundVolEntry entry_;
    HvVector3 cachedPosition_{HvEffectParams::kUnset, HvEffectParams::kUnset, HvEffectParams::kUnset};
    bool held_, started_ = false;
    int32_t loops_ = 0;
    bool voice_ = false;
    int32_t speakerId_ = -1;
    bool fixedVolume_ = false, occlusionFlag_ = false, positional_, muted_ = false, inaudible_ = false,
         stoppedByRequest_ = false, occlusionPending_ = false, positionValid_ = false;
    float moveThreshold_ = 0.5f;
    float fadeLevel_ = 1.0f, fadeTarget_ = 1.0f;
    bool randomRepeat_ = false;
    float shortestGap_ = 0.0f, longestGap_ = 0.0f, timer_ = 0.0f;
    bool hold_ = false, holdReplay_ = false, stopArmed_ = false;
    float stopLeft_ = 0.0f;
    bool fadingIn_ = false, fadingOut_ = false;
    float fadeDuration_ = 0.0f, fadeLeft_ = 0.0f;
    HvString waveName_;
    float lastStart_;
    uint32_t binds_ = 0;
    int32_t ownerId_ = -1;
    Book book_;
    void* handle_ = nullptr;
};
