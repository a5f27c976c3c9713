// HvSoundVoice: one playing instance of a sample, held by the effect or music
// player that plays it: the buffer slot (or stream entry) it was handed, its
// frequency and the flags for its next play.
#pragma once

#include <cstdint>

#include "dsound/DSound.h"

class HvWaveStream;

struct HvSoundVoice {
    int32_t slot = -1;
    uint32_t frequency = 22050;
    uint8_t frequencyChanged = 0;
    uint8_t rewind = 0;
    IDirectSoundBuffer* buffer = nullptr;     // the slot's, not owned
    IDirectSound3DBuffer* buffer3D = nullptr; // owned
    HvWaveStream* stream = nullptr;           // the sample's

    void Reset()
    {
        slot = -1;
        if (buffer3D) buffer3D->Release();
        buffer3D = nullptr;
        buffer = nullptr;
        stream = nullptr;
        frequencyChanged = rewind = 0;
        frequency = 22050;
    }
    bool HasOutput() const { return buffer || stream; }
};

// Linear volume to DirectSound attenuation (hundredths of a decibel):
// 1000 log2 v, silence at 0.01 or less, 0 from 1.0 up.
LONG HvVolumeToAttenuation(float volume);
