// HvSndEffect: one playable sound on the device, bound to one sound index:
// it takes that sound's sample from the device's cache and a voice from the
// sample, and turns play, stop, volume, position, distance and frequency
// into DirectSound calls. Game (x, y, z) goes to DirectSound as (-y, z, x).
// The first application of position and distances on a fresh voice is
// immediate; later 3-D changes wait for the device's commit (Update).
// The device knows every effect: when it empties its sample cache (closing,
// a new sound count) it first frees the effects' voices; the binding stays
// and the next Play downloads again.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/HvVector3.h"
#include "sound/device/HvSoundVoice.h"

class HvSoundMgrPC;
class HvSoundSample;

class HvSndEffect {
public:
    HvSndEffect(HvSoundMgrPC* device, bool is3D, bool software);
    virtual ~HvSndEffect();
    HvSndEffect(const HvSndEffect&) = delete;
    HvSndEffect& operator=(const HvSndEffect&) = delete;

    virtual void SetSound(int32_t index, const char* name, int32_t unused, bool streamed);
    virtual void Play(int32_t unused, int32_t loopCount, int32_t unused2);
    virtual void Stop(int32_t unused = 0);
    virtual void Release(int32_t unused = 0);
    virtual void SetVolume(float volume);
    virtual void SetPosition(const HvVector3& position);
    virtual void SetVector(const HvVector3& vector) { vector_ = vector; }
    virtual void SetFrequency(uint32_t hz, int32_t unused, bool force);
    virtual bool IsPlaying(int32_t unused = 0);
    // A binding kept across a closed device counts as a sound.
    virtual bool HasSound(int32_t /*unused*/ = 0) const { return sample_ != nullptr || dropped_; }
    virtual const char* GetName(int32_t /*unused*/ = 0) const { return name_.c_str(); }
    virtual void FreeVoice();
    virtual void SetMinMaxDistance(float minimum, float maximum);

    // The device empties its cache: give the voice back and forget the sample.
    void DropSample();

    const HvSoundVoice& GetVoice() const { return voice_; }
    float GetVolume() const { return volume_; }
    int32_t GetIndex() const { return index_; }

private:
    HRESULT Download();
    void ApplyParams();

    float minDistance_ = 0.0f, maxDistance_ = 10000.0f;
    float volume_ = 1.0f;
    HvVector3 vector_{}, position_{};
    uint8_t is3D_;
    uint8_t applied_ = 0;
    uint8_t software_;
    int32_t index_ = -1;
    HvSoundVoice voice_;
    HvSoundSample* sample_ = nullptr;
    bool dropped_ = false; // the device emptied its cache under the binding
    std::string name_;
    HvSoundMgrPC* device_;
};
