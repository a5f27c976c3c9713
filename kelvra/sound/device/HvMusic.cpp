/*
 * Keeps one sound index bound to a sample and drives its voice through play, stop and volume.
 * SetSound records index and name, and Play fetches a voice on demand through Download, so Play
 * does nothing until a sound is bound. When the device empties its cache it calls DropSample,
 * which gives up the voice but remembers that a binding existed; index_ and name_ then let
 * Download rebuild it. Release ends the binding, after which SetSound is accepted again.
 */
#include "sound/device/HvMusic.h"

#include "foundation/LogDirectXError.h"
#include "sound/device/HvSoundMgrPC.h"
#include "sound/device/HvSoundSample.h"
#include "sound/device/HvWaveStream.h"

HvMusic::HvMusic(HvSoundMgrPC* device) : device_(device)
{
    if (device_) device_->AddMusic(this);
}

HvMusic::~HvMusic()
{
    Release();
    if (device_) device_->RemoveMusic(this);
}

void HvMusic::SetSound(int32_t index, const char* name)
{
    if (sample_ || dropped_) return;
    sample_ = device_->GetSample(index, name, true);
    index_ = index;
    name_ = name ? name : "";
}

HRESULT HvMusic::Download()
{
    sample_ = device_->GetSample(index_, name_.c_str(), true);
    if (!sample_) return E_FAIL;
    dropped_ = false;
    if (voice_.HasOutput()) return S_OK;
    // The index may already hold an unstreamed sample loaded by an effect, so the sample's own
    // mode picks the allocator, not the true passed above.
    return sample_->IsStreamed() ? sample_->AllocateStream(voice_, false) : sample_->AllocateVoice2D(voice_);
}

void HvMusic::Play(int32_t loopCount)
{
    if (!device_->IsInitialized() || (!sample_ && !dropped_)) return;
    if (IsPlaying()) Stop();
    if (!voice_.HasOutput()) {
        const HRESULT hr = Download();
        if (FAILED(hr)) {
            LogDirectXError("HvMusic: Error downloading effect", hr);
            return;
        }
    }
    // Download can succeed without a voice, because the allocators return S_OK with an empty one
    // when no slot is free; Play then leaves silently through the last branch.
    HRESULT hr;
    if (voice_.stream)
        hr = voice_.stream->SetVolume(volume_);
    else if (voice_.buffer)
        hr = voice_.buffer->SetVolume(HvVolumeToAttenuation(volume_));
    else
        return;
    if (FAILED(hr)) {
        LogDirectXError("HvMusic: Error Setting Volume", hr);
        return;
    }
    const bool looping = loopCount == -1;
    if (voice_.stream) {
        hr = voice_.stream->Play(looping);
    } else {
        if (voice_.rewind) voice_.buffer->SetCurrentPosition(0);
        if (voice_.frequencyChanged) voice_.buffer->SetFrequency(voice_.frequency);
        voice_.frequencyChanged = 0;
        // A stopped buffer keeps its position, so each later play on this voice must start by
        // rewinding.
        voice_.rewind = 1;
        hr = voice_.buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
    }
    if (FAILED(hr)) LogDirectXError("HvndMgr: Could not play Sound", hr);
}

void HvMusic::Stop()
{
    HRESULT hr = S_OK;
    if (voice_.stream)
        hr = voice_.stream->Stop();
    else if (voice_.buffer)
        hr = voice_.buffer->Stop();
    if (FAILED(hr)) LogDirectXError("HvSndMgr: Error stopping effect", hr);
}

void HvMusic::DropSample()
{
    if (sample_ && voice_.HasOutput()) {
        if (IsPlaying()) Stop();
        sample_->ReleaseVoice(voice_);
    }
    voice_.Reset();
    // Stays true across repeated drops: a second call finds sample_ already null and must not lose
    // the binding.
    dropped_ = dropped_ || sample_ != nullptr;
    sample_ = nullptr;
}

void HvMusic::Release()
{
    DropSample();
    dropped_ = false;
    index_ = -1;
}

void HvMusic::SetVolume(const float& volume)
{
    volume_ = volume;
    if (!IsPlaying()) return;
    HRESULT hr = S_OK;
    if (voice_.stream)
        hr = voice_.stream->SetVolume(volume_);
    else if (voice_.buffer)
        hr = voice_.buffer->SetVolume(HvVolumeToAttenuation(volume_));
    if (FAILED(hr)) LogDirectXError("HvSndMgr: Error setting volume effect", hr);
}

bool HvMusic::IsPlaying()
{
    if (!sample_ || !voice_.HasOutput()) return false;
    if (voice_.stream) return voice_.stream->IsPlaying();
    DWORD status = 0;
    return SUCCEEDED(voice_.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}
