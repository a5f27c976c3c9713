// HvMusic: one piece of music on the device: a 2-D sound loaded as a streamed
// sample, so that a long piece needs only a two-second ring per voice.
// The device knows every player and frees its voice before it empties its
// sample cache; the next Play downloads again.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "sound/device/HvSoundVoice.h"

class HvSoundMgrPC;
class HvSoundSample;

class HvMusic {
public:
    explicit HvMusic(HvSoundMgrPC* device);
    virtual ~HvMusic();
    HvMusic(const HvMusic&) = delete;
    HvMusic& operator=(const HvMusic&) = delete;

    virtual void SetSound(int32_t index, const char* name);
    virtual void Play(int32_t loopCount);
    virtual void Stop();
    virtual void Release();
    virtual void SetVolume(const float& volume);
    virtual bool IsPlaying();
    virtual bool HasVoice() const { return sample_ && voice_.HasOutput(); }

    void DropSample();
    const HvSoundVoice& GetVoice() const { return voice_; }

private:
    HRESULT Download();

    HvSoundVoice voice_;
    HvSoundSample* sample_ = nullptr;
    bool dropped_ = false; // the device emptied its cache under the binding
    float volume_ = 1.0f;
    std::string name_;
    int32_t index_ = -1;
    HvSoundMgrPC* device_;
};
