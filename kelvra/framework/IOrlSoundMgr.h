// IOrlSoundMgr: the game sound manager's game-side interface, through which
// the layers below the sound (the data manager, the simulation, the effects)
// reach it. The game sound manager implements it and publishes itself here
// while it lives; callers read the pointer and do nothing when none is
// published. OrlSilentSoundMgr answers every operation with nothing.
//
// The 52 operations stand in the interface's own order (the destructor is
// the ninth). The types they name belong to the sound layer and are only
// declared here. Handles passed in are looked up by the manager: one it did
// not make, or has taken back, does nothing.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"
#include "win/Win.h"

class HvManager;
class HvMusic;
class HvSndEffect;
class OrlSoundEffect;
class OrlSoundEnvironment;
struct OrlAmbientRecord;

class IOrlSoundMgr {
public:
    // ---- 0-7: the engine sound manager's operations.
    virtual int32_t Initialize(HWND window, bool ownClock) = 0;
    virtual HvManager* GetManager() = 0;
    virtual void Update() = 0;
    virtual void PlaySound2D(const char* wave, float volume) = 0;
    virtual void PlayVoiceStream(const char* wave, bool stopMusic, bool keepBackground) = 0;
    virtual void OnVoiceStreamEnd() = 0;
    virtual void PlayMusic(const char* wave, int32_t loopCount, bool fadeIn) = 0;
    virtual void StopMusic(bool fadeOut) = 0;
    // ---- 8-10.
    virtual ~IOrlSoundMgr() = default;
    // Per mission; full also deletes the one-shot sounds.
    virtual void Startup(bool full) = 0;
    virtual void Shutdown() = 0;
    // ---- 11-19: sounds.
    virtual void RequestOcclusionUpdates() = 0;
    virtual OrlSoundEffect* CreateHeldSound(bool positional) = 0;
    virtual OrlSoundEffect* CreateSound(bool positional) = 0;
    virtual void ReleaseSound(const OrlSoundEffect* sound) = 0;
    virtual void PlaySound3D(const char* wave, const HvVector3& position, float volume, int32_t roomId) = 0;
    virtual void PlaySoundAt(const char* wave, const HvVector3& position, int32_t roomId, float delay,
                             bool occlusion) = 0;
    // A bullet's impact on a surface of the material code.
    virtual void PlayBulletImpact(uint32_t surface, const HvVector3& position, int32_t roomId, float delay) = 0;
    // The sound of a visual effect of the type (HvEffectTypes).
    virtual void PlayEffectSound(int32_t type, float delay, float stopAfter, const HvVector3& position,
                                 int32_t roomId) = 0;
    virtual void PlayGlassBreak(const HvVector3& position, int32_t roomId, float size) = 0;
    // ---- 20-25: forest, death music, rain.
    virtual bool IsInForest() const = 0;
    virtual void PlayDeathMusic() = 0;
    virtual void Reserved22(int32_t value) = 0;
    virtual void SetRainActive(bool active) = 0;
    virtual void SetRainIntensity(float level) = 0;
    virtual void AddRainMaterialSurface(const HvVector3& position, uint32_t material) = 0;
    // ---- 26-30: categories and the device's objects.
    virtual float GetCategoryVolume(int category) const = 0;
    virtual bool IsCategoryOn(int category) const = 0;
    virtual bool CanPlay(int category) const = 0;
    virtual HvSndEffect* CreateEffect(bool is3D, int32_t unused) = 0;
    virtual HvMusic* CreateMusic() = 0;
    // ---- 31-41: zones, the listener, ambience and environments.
    virtual bool IsInsideZone(const HvVector3& position, int32_t zoneIndex, const OrlSoundEnvironment* zones) = 0;
    virtual void SetListenerDetached(bool detached) = 0;
    virtual void AddAmbientObject(const OrlAmbientRecord* record) = 0;
    virtual void RemoveAmbientSound(const OrlAmbientRecord* record) = 0;
    virtual void MoveAmbientSound(const HvVector3& from, const HvVector3& to) = 0;
    virtual bool UsesOwnClock() const = 0;
    virtual HvVector3 GetListenerPosition() const = 0;
    virtual void Reserved38(int32_t value) = 0;
    virtual void SetEnvironment(int32_t environment) = 0;
    virtual void Reserved40(int32_t value) = 0;
    virtual void SetZoneList(const OrlSoundEnvironment* zones) = 0;
    // ---- 42-51: the wave cache, the options preview, music, the device.
    virtual void ResizeWaveCache() = 0;
    virtual void BeginOptionsPreview() = 0;
    virtual void EndOptionsPreview() = 0;
    virtual void PreviewSound(int32_t kind, float a, float b) = 0;
    virtual bool IsVoiceStreamPlaying() const = 0;
    virtual void PlayMenuMusic() = 0;
    virtual void PlayLoadingMusic() = 0;
    virtual void OpenDevice() = 0;
    virtual void CloseDevice(bool disable) = 0;
    virtual bool IsDeviceReady() const = 0;

    // The published sound manager, or null.
    static IOrlSoundMgr* Existing() { return s_instance; }
    static void Publish(IOrlSoundMgr* manager) { s_instance = manager; }

private:
    static inline IOrlSoundMgr* s_instance = nullptr;
};

// Every operation does nothing and answers none, false or 0: a base for
// stand-ins that record only what they are asked.
class OrlSilentSoundMgr : public IOrlSoundMgr {
public:
    int32_t Initialize(HWND, bool) override { return 0; }
    HvManager* GetManager() override { return nullptr; }
    void Update() override {}
    void PlaySound2D(const char*, float) override {}
    void PlayVoiceStream(const char*, bool, bool) override {}
    void OnVoiceStreamEnd() override {}
    void PlayMusic(const char*, int32_t, bool) override {}
    void StopMusic(bool) override {}
    void Startup(bool) override {}
    void Shutdown() override {}
    void RequestOcclusionUpdates() override {}
    OrlSoundEffect* CreateHeldSound(bool) override { return nullptr; }
    OrlSoundEffect* CreateSound(bool) override { return nullptr; }
    void ReleaseSound(const OrlSoundEffect*) override {}
    void PlaySound3D(const char*, const HvVector3&, float, int32_t) override {}
    void PlaySoundAt(const char*, const HvVector3&, int32_t, float, bool) override {}
    void PlayBulletImpact(uint32_t, const HvVector3&, int32_t, float) override {}
    void PlayEffectSound(int32_t, float, float, const HvVector3&, int32_t) override {}
    void PlayGlassBreak(const HvVector3&, int32_t, float) override {}
    bool IsInForest() const override { return false; }
    void PlayDeathMusic() override {}
    void Reserved22(int32_t) override {}
    void SetRainActive(bool) override {}
    void SetRainIntensity(float) override {}
    void AddRainMaterialSurface(const HvVector3&, uint32_t) override {}
    float GetCategoryVolume(int) const override { return 0.0f; }
    bool IsCategoryOn(int) const override { return false; }
    bool CanPlay(int) const override { return false; }
    HvSndEffect* CreateEffect(bool, int32_t) override { return nullptr; }
    HvMusic* CreateMusic() override { return nullptr; }
    bool IsInsideZone(const HvVector3&, int32_t, const OrlSoundEnvironment*) override { return false; }
    void SetListenerDetached(bool) override {}
    void AddAmbientObject(const OrlAmbientRecord*) override {}
    void RemoveAmbientSound(const OrlAmbientRecord*) override {}
    void MoveAmbientSound(const HvVector3&, const HvVector3&) override {}
    bool UsesOwnClock() const override { return false; }
    HvVector3 GetListenerPosition() const override { return HvVector3(0.0f, 0.0f, 0.0f); }
    void Reserved38(int32_t) override {}
    void SetEnvironment(int32_t) override {}
    void Reserved40(int32_t) override {}
    void SetZoneList(const OrlSoundEnvironment*) override {}
    void ResizeWaveCache() override {}
    void BeginOptionsPreview() override {}
    void EndOptionsPreview() override {}
    void PreviewSound(int32_t, float, float) override {}
    bool IsVoiceStreamPlaying() const override { return false; }
    void PlayMenuMusic() override {}
    void PlayLoadingMusic() override {}
    void OpenDevice() override {}
    void CloseDevice(bool) override {}
    bool IsDeviceReady() const override { return false; }
};
