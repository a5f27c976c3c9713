// HvSoundSample: one sound of the game's sound table on the device: its wave
// file and the DirectSound buffers (or streams) that play it.
//
// Buffered: slot 0 is the 3-D master, slot 1 the 2-D master, slots 2-31 hold
// duplicates of a master; a master copies the wave data once and the wave
// file is closed again. At most 31 voices of one kind play at once (a master
// and 30 duplicates shared by both kinds). An idle duplicate is handed only
// to a voice of its own kind (3-D or 2-D): a duplicate of the other master
// would play without (or with an unwanted) 3-D interface.
// With the alternate cache, idle buffers are never reused: they wait for the
// sweep (ReleaseIdle).
// Streamed (music): up to 4 streams, each with a ring of its
// own over the mapped wave data, which stays open while streams exist.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsound/DSound.h"
#include "sound/device/HvSoundVoice.h"
#include "sound/device/HvWaveFile.h"

class HvWaveStream;

class HvSoundSample {
public:
    static constexpr int kSlots = 32;
    static constexpr int kStreams = 4;

    HvSoundSample(const char* path, IDirectSound8* device, bool alternateCache, bool software, bool streamed);
    ~HvSoundSample();
    HvSoundSample(const HvSoundSample&) = delete;
    HvSoundSample& operator=(const HvSoundSample&) = delete;

    HRESULT AllocateVoice3D(HvSoundVoice& voice) { return AllocateVoice(voice, true); }
    HRESULT AllocateVoice2D(HvSoundVoice& voice) { return AllocateVoice(voice, false); }
    HRESULT AllocateStream(HvSoundVoice& voice, bool flag);
    void ReleaseVoice(HvSoundVoice& voice);
    void ReleaseIdle();
    void ReleaseAll();

    bool IsStreamed() const { return streamed_ != 0; }
    int32_t GetVoiceCount() const { return voiceCount_; }
    bool IsActive() const { return active_ != 0; }
    HvWaveFile& GetWaveFile() { return wave_; }
    // Slots holding a buffer, for tests.
    int CountBuffers() const;
    const std::string& GetPath() const { return path_; }

private:
    struct Slot {
        IDirectSoundBuffer* buffer = nullptr;
        uint8_t inUse = 0;
        uint8_t is3D = 0;
    };

    HRESULT AllocateVoice(HvSoundVoice& voice, bool want3D);
    HRESULT Claim(int slot, bool is3D, HvSoundVoice& voice);
    HRESULT CreateMaster(int slot, bool is3D);
    void FreeSlot(int slot);

    int32_t voiceCount_ = 0;
    uint8_t active_ = 0;
    uint8_t streamed_;
    uint8_t alternateCache_;
    uint8_t software_;
    std::string path_;
    HvWaveFile wave_;
    IDirectSound8* device_;
    std::vector<Slot> slots_;
    std::vector<HvWaveStream*> streams_;
};
