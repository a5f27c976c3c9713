/*
 * Plays wave data through a looping DirectSound buffer that is refilled one quarter at a time.
 * Create sizes the ring, Play fills the first quarter, starts the worker and then the buffer, and
 * from there the buffer's position notifications drive Work, which calls Fill. Stopping goes
 * through the buffer as well: Stop halts it, its stop notification wakes the worker, and the
 * worker marks the stream stopped and ends. The critical section guards the calls on the buffer
 * once the worker runs.
 */
#include "sound/device/HvWaveStream.h"

#include <algorithm>
#include <cstring>

#include "foundation/HvLog.h"
#include "sound/device/HvSoundVoice.h"
#include "sound/device/HvWaveFile.h"

HvWaveStream::HvWaveStream(IDirectSound8* device, HvWaveFile* wave, bool) : wave_(wave), device_(device) {}

HvWaveStream::~HvWaveStream()
{
    if (destroying_) return;
    destroying_ = true;
    // The worker uses the lock, the buffer and the events, so it is joined before any of them is
    // released. One that has already ended still needs its join.
    if (worker_.Joinable()) {
        SetEvent(quitEvent_);
        worker_.Join();
    }
    if (lock_) {
        DeleteCriticalSection(lock_);
        delete lock_;
        lock_ = nullptr;
    }
    if (notifier_) notifier_->Release();
    if (buffer_) {
        buffer_->Stop();
        buffer_->Release();
    }
    for (HANDLE h : {positionEvent_, stopEvent_, quitEvent_})
        if (h) CloseHandle(h);
    destroying_ = false;
}

HRESULT HvWaveStream::Create()
{
    // Without a wave, creation succeeds but makes no buffer, and Play, Stop and Fill then do
    // nothing.
    if (!wave_) return S_OK;
    if (!wave_->IsLoaded()) wave_->Load(nullptr);
    if (!wave_->IsLoaded() || wave_->GetBlockAlign() == 0) return E_FAIL;
    if (!lock_) {
        lock_ = new CRITICAL_SECTION;
        InitializeCriticalSection(lock_);
    }
    looping_ = endReached_ = false;
    stopped_ = false;
    writeCursor_ = 0;
    const WAVEFORMATEX* f = wave_->GetFormat();
    // Two seconds of frames. For 16-bit mono at 11025 Hz this is 44100 bytes; a quarter of 11025
    // would split a frame, so it becomes 11024 and the ring 44096.
    ringSize_ = f->nBlockAlign * f->nSamplesPerSec * 2;
    // Whole frames a quarter, so that an odd rate cannot shift the samples.
    quarter_ = ringSize_ / 4 - ringSize_ / 4 % f->nBlockAlign;
    ringSize_ = quarter_ * 4;
    // 8-bit PCM is unsigned with its midpoint at 0x80; 16-bit PCM is signed around 0.
    silence_ = f->wBitsPerSample == 8 ? 0x80 : 0;
    DSBUFFERDESC desc{36, DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE, ringSize_, 0,
                      const_cast<WAVEFORMATEX*>(f), {}};
    return device_->CreateSoundBuffer(&desc, &buffer_, nullptr);
}

HRESULT HvWaveStream::Play(bool looping)
{
    if (!buffer_ || IsPlaying()) return S_OK;
    // Not playing but still joinable means the worker has set stopped_ and is returning, so this
    // wait is short.
    worker_.Join(); // the previous worker has seen its stop
    if (!wave_->IsLoaded()) return E_FAIL;
    if (!notifier_) {
        HRESULT hr = buffer_->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notifier_));
        if (FAILED(hr)) {
            notifier_ = nullptr;
            return hr;
        }
        positionEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        stopEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        quitEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        // The boundary at offset 0 fires as playback starts, so the second quarter is filled while
        // the first is heard.
        for (int i = 0; i < 4; ++i) notify_[i] = {quarter_ * DWORD(i), positionEvent_};
        notify_[4] = {DSBPN_OFFSETSTOP, stopEvent_};
        hr = notifier_->SetNotificationPositions(5, notify_);
        if (FAILED(hr)) return hr;
    }
    // A signal left over from an earlier play would make the new worker refill too early or end at
    // once.
    ResetEvent(positionEvent_);
    ResetEvent(stopEvent_);
    ResetEvent(quitEvent_);
    readPosition_ = 0;
    writeCursor_ = 0;
    stopped_ = false;
    endReached_ = false;
    // The first quarter already follows this play's looping: filled with the
    // previous play's setting, a looping wave shorter than a quarter would
    // start with a gap of silence.
    looping_ = looping;
    Fill();
    try {
        worker_.Start([this] { Work(); });
    } catch (...) {
        HvLog::Line("HvWaveStream: Could not start thread: ");
        return E_FAIL;
    }
    EnterCriticalSection(lock_);
    // SetVolume only stores the value while the stream is stopped, so it is applied here.
    buffer_->SetVolume(HvVolumeToAttenuation(volume_));
    buffer_->SetCurrentPosition(0);
    // The ring loops even for a one-shot stream, whose end comes from Work calling Stop.
    const HRESULT hr = buffer_->Play(0, 0, DSBPLAY_LOOPING);
    LeaveCriticalSection(lock_);
    return hr;
}

// Does not set stopped_ itself: the worker does on the stop notification, so IsPlaying can stay
// true for a moment afterwards.
HRESULT HvWaveStream::Stop()
{
    if (!buffer_ || stopped_.load()) return S_OK;
    EnterCriticalSection(lock_);
    const HRESULT hr = StopLocked();
    LeaveCriticalSection(lock_);
    return hr;
}

HRESULT HvWaveStream::StopLocked() { return buffer_->Stop(); }

HRESULT HvWaveStream::SetVolume(const float& volume)
{
    volume_ = volume;
    if (stopped_.load() || !buffer_) return S_OK;
    EnterCriticalSection(lock_);
    const HRESULT hr = buffer_->SetVolume(HvVolumeToAttenuation(volume_));
    LeaveCriticalSection(lock_);
    return hr;
}

void HvWaveStream::Fill()
{
    if (!wave_ || !buffer_) return;
    EnterCriticalSection(lock_);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // The write cursor is a multiple of the quarter and the ring holds exactly four, so the region
    // never wraps and the first part must hold it all.
    const HRESULT hr = buffer_->Lock(writeCursor_, quarter_, &p1, &n1, &p2, &n2, 0);
    if (FAILED(hr) || !p1 || n1 < quarter_) {
        if (SUCCEEDED(hr)) buffer_->Unlock(p1, n1, p2, n2);
        HvLog::Line("HvStreamWave: Could not loc buffer ");
        LeaveCriticalSection(lock_);
        Stop();
        return;
    }
    auto* out = static_cast<uint8_t*>(p1);
    const uint8_t* data = wave_->GetData();
    const uint32_t length = wave_->GetDataLength();
    uint32_t done = 0;
    if (length == 0) {
        endReached_ = true;
    } else if (looping_) {
        // Wraps as often as the data is short.
        while (done < quarter_) {
            if (readPosition_ >= length) readPosition_ = 0;
            const uint32_t n = std::min(quarter_ - done, length - readPosition_);
            std::memcpy(out + done, data + readPosition_, n);
            done += n;
            readPosition_ += n;
        }
        if (readPosition_ >= length) readPosition_ = 0;
    } else {
        const uint32_t remaining = readPosition_ < length ? length - readPosition_ : 0;
        const uint32_t n = std::min(remaining, quarter_);
        if (n) std::memcpy(out, data + readPosition_, n);
        // Set only when a quarter begins with no data left, so the last partial one is still
        // heard. 2500 bytes in quarters of 1000 take three fills, the third padded with 500 of
        // silence; the fourth is all silence and sets the flag, and the next boundary stops the
        // buffer.
        if (remaining == 0) endReached_ = true;
        readPosition_ += n;
        done = n;
    }
    if (done < quarter_) std::memset(out + done, silence_, quarter_ - done);
    buffer_->Unlock(p1, n1, p2, n2);
    writeCursor_ = (writeCursor_ + quarter_) % ringSize_;
    LeaveCriticalSection(lock_);
    if (data) wave_->ReleaseData();
}

// When several events are signalled the wait reports the lowest index, so a boundary is handled
// before a stop, and a stop before a quit. After calling Stop the loop goes on waiting, since the
// stop notification is what ends it.
void HvWaveStream::Work()
{
    const HANDLE events[3] = {positionEvent_, stopEvent_, quitEvent_};
    for (;;) {
        const DWORD r = WaitForMultipleObjects(3, events, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0) {
            if (endReached_)
                Stop();
            else
                Fill();
        } else if (r == WAIT_OBJECT_0 + 1) {
            stopped_ = true;
            return;
        } else if (r == WAIT_OBJECT_0 + 2) {
            // Only the destructor asks for this, and it stops the buffer itself after the join.
            return;
        } else if (r == WAIT_FAILED) {
            stopped_ = true;
            return;
        }
    }
}
