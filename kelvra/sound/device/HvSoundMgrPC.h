// HvSoundMgrPC: the one DirectSound device object. Initialize selects the
// sound card (the first enumerated device with a GUID whose caps allow a
// secondary rate of at least 22050, primary stereo or secondary 16-bit, and
// no emulated driver; else the default device), sets the priority level,
// makes the primary buffer (PCM 22050 Hz stereo 16-bit) with its 3-D
// listener at the origin, and detects EAX 2.0 on a 16-byte probe buffer.
// A failed primary buffer shuts the device down but initialisation goes on
// without a listener; Release (and so Shutdown) still frees whatever was made.
// The listener moves deferred (game (x, y, z) is DirectSound (-y, z, x)) and
// takes effect at the commit in Update, which also times the 5-s sweep of
// idle buffers on the game clock.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "dsound/DSound.h"
#include "foundation/HvVector3.h"

class HvMusic;
class HvSndEffect;
class HvSoundSample;

class HvSoundMgrPC {
public:
    static HvSoundMgrPC* GetInstance();

    HvSoundMgrPC();
    virtual ~HvSoundMgrPC();
    HvSoundMgrPC(const HvSoundMgrPC&) = delete;
    HvSoundMgrPC& operator=(const HvSoundMgrPC&) = delete;

    bool Setup(HWND window, int32_t soundCount);
    void Shutdown();
    void Update();
    bool IsInitialized() const { return initialised_ != 0; }
    void SetListener(const HvVector3& position, const HvVector3& front, const HvVector3& top);
    bool Initialize(bool useEax, bool alternateCache, bool software);
    void Release();

    // Reverb environment type 0-47 (see HvSoundEnvironments.h); others are
    // refused with a log line. The second value is ignored.
    void SetEnvironment(int32_t type, int32_t unused = 0);
    int32_t GetEnvironment() const { return environment_; }
    HvSndEffect* CreateEffect(bool is3D, int32_t unused = 0);
    HvMusic* CreateMusic();
    // destroy: delete the samples; either way every slot becomes empty. The
    // voices of live effects and music players are freed first.
    void ReleaseSamples(bool destroy);
    void UpdateSamples();
    HvSoundSample* GetSample(int32_t index, const char* name, bool streamed);
    void SetSampleCount(int32_t count);

    void AddEffect(HvSndEffect* e) { effects_.push_back(e); }
    void RemoveEffect(HvSndEffect* e);
    void AddMusic(HvMusic* m) { music_.push_back(m); }
    void RemoveMusic(HvMusic* m);

    // Reading for tests and diagnostics.
    bool HasEax() const { return propertySet_ != nullptr; }
    bool HasListener() const { return listener_ != nullptr; }
    bool DeviceFound() const { return deviceFound_ != 0; }
    bool IsShutDown() const { return shutDown_ != 0; }
    bool AlternateCache() const { return alternateCache_ != 0; }
    IDirectSound8* GetDevice() const { return device_; }
    IKsPropertySet* GetPropertySet() const { return propertySet_; }
    int32_t GetSampleCount() const { return int32_t(samples_.size()); }
    // Idle-buffer sweeps run so far.
    uint32_t GetSweeps() const { return sweeps_; }
    // The time source of the sweep: the game clock's current time unless set.
    void SetTimeSource(float (*now)()) { now_ = now; }

private:
    static BOOL Select(GUID* guid, const char* description, const char* module, void* self);
    void CreatePrimaryBuffer();
    void DetectEax(bool wanted);

    IDirectSound8* device_ = nullptr;
    IDirectSoundBuffer* primary_ = nullptr;
    IDirectSoundBuffer* probe_ = nullptr;
    IDirectSound3DListener* listener_ = nullptr;
    IKsPropertySet* propertySet_ = nullptr;
    GUID deviceGuid_{};
    int32_t environment_ = -1;
    uint8_t initialised_ = 0;
    uint8_t deviceFound_ = 0;
    uint8_t shutDown_ = 0;
    uint8_t alternateCache_ = 0;
    uint8_t software_ = 0;
    std::vector<HvSoundSample*> samples_;
    std::vector<HvSndEffect*> effects_;
    std::vector<HvMusic*> music_;
    HWND window_ = nullptr;
    float lastSweep_ = 0.0f;
    uint32_t sweeps_ = 0;
    float (*now_)() = nullptr;
};
