// HvWaveStream: one voice of a streamed sample. A ring of two seconds that a
// worker thread of its own refills a quarter (half a second) at a time from
// the sample's mapped wave data, half a second ahead of what is heard.
//
// The worker waits on three auto-reset events: the ring's quarter
// boundaries, the buffer's stop, and the owner's quit request. A looping
// stream wraps to the start of the data as often as a quarter needs (a wave
// shorter than a quarter repeats within it); a one-shot stream plays its
// data, the silence of the last partial quarter and one quarter of silence,
// then stops. The ring is sized only from a format the wave reader checked.
// Play, Create and destruction run on the main thread; the worker and the
// main thread share the stream's critical section around the buffer.
#pragma once

#include "sync/OwnThread.h"

#include <atomic>
#include <cstdint>
#include <thread>

#include "dsound/DSound.h"
#include "sync/Sync.h"

class HvWaveFile;

class HvWaveStream {
public:
    HvWaveStream(IDirectSound8* device, HvWaveFile* wave, bool flag3D);
    virtual ~HvWaveStream();
    HvWaveStream(const HvWaveStream&) = delete;
    HvWaveStream& operator=(const HvWaveStream&) = delete;

    virtual HRESULT Create();
    virtual HRESULT Play(bool looping);
    virtual HRESULT Stop();
    virtual HRESULT SetVolume(const float& volume);

    bool IsPlaying() const { return worker_.Joinable() && !stopped_.load(); }
    bool IsStopped() const { return stopped_.load(); }
    void Fill();

    uint32_t GetRingSize() const { return ringSize_; }
    uint32_t GetQuarter() const { return quarter_; }
    uint8_t GetSilence() const { return silence_; }

private:
    void Work();
    HRESULT StopLocked();

    HvWaveFile* wave_;
    uint32_t readPosition_ = 0;
    IDirectSound8* device_;
    IDirectSoundBuffer* buffer_ = nullptr;
    CRITICAL_SECTION* lock_ = nullptr;
    OwnThread worker_;
    HANDLE positionEvent_ = nullptr;
    HANDLE stopEvent_ = nullptr;
    HANDLE quitEvent_ = nullptr;
    IDirectSoundNotify* notifier_ = nullptr;
    DSBPOSITIONNOTIFY notify_[5] = {};
    uint8_t silence_ = 0;
    std::atomic<bool> stopped_{false};
    float volume_ = 1.0f;
    uint32_t quarter_ = 0;
    uint32_t ringSize_ = 0;
    uint32_t writeCursor_ = 0;
    bool looping_ = false;
    bool endReached_ = false;
    bool destroying_ = false;
};
