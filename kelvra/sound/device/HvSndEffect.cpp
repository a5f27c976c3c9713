/*
 * Plays one bound sound, in 2-D or 3-D, and remembers its volume, position and distances
 * independently of any voice. The setters store their value first and pass it on only if a voice
 * exists, so they may be called before Play. Play restarts a sounding voice or gets one through
 * Download, then ApplyParams sends the stored values before the sound starts. FreeVoice returns
 * the voice but keeps the sample, DropSample also forgets the sample but keeps the binding, and
 * Release ends the binding.
 */
#include "sound/device/HvSndEffect.h"

#include "foundation/LogDirectXError.h"
#include "sound/device/HvSoundMgrPC.h"
#include "sound/device/HvSoundSample.h"
#include "sound/device/HvWaveStream.h"

HvSndEffect::HvSndEffect(HvSoundMgrPC* device, bool is3D, bool software)
    : is3D_(is3D), software_(software), device_(device)
{
    if (device_) device_->AddEffect(this);
}

HvSndEffect::~HvSndEffect()
{
    Release();
    if (device_) device_->RemoveEffect(this);
}

void HvSndEffect::SetSound(int32_t index, const char* name, int32_t, bool streamed)
{
    // A bound effect ignores a new sound, even while its sample is dropped; Release must come
    // first.
    if (sample_ || dropped_) return;
    sample_ = device_->GetSample(index, name, streamed);
    index_ = index;
    name_ = name ? name : "";
}

HRESULT HvSndEffect::Download()
{
    sample_ = device_->GetSample(index_, name_.c_str(), false);
    if (!sample_) return E_FAIL;
    dropped_ = false;
    if (voice_.HasOutput()) return S_OK;
    // Reached only when a new voice is about to be allocated, which knows none of the stored
    // values yet; clearing this makes ApplyParams send them all.
    applied_ = 0;
    if (sample_->IsStreamed()) return sample_->AllocateStream(voice_, is3D_);
    return is3D_ ? sample_->AllocateVoice3D(voice_) : sample_->AllocateVoice2D(voice_);
}

// The order matters: while applied_ is 0 the setters use DS3D_IMMEDIATE, so position and distances
// hold before the first sample is heard. Setting applied_ last switches them to DS3D_DEFERRED. On
// later plays of the same voice only the position is sent again, and it takes effect at the
// device's next commit.
void HvSndEffect::ApplyParams()
{
    if (!device_->GetDevice()) return;
    if (is3D_ && !software_) SetPosition(position_);
    if (!applied_) {
        SetVolume(volume_);
        if (is3D_ && !software_) SetMinMaxDistance(minDistance_, maxDistance_);
        applied_ = 1;
    }
}

void HvSndEffect::Play(int32_t, int32_t loopCount, int32_t)
{
    if (!device_->IsInitialized()) return;
    // A sounding voice is stopped and reused, so one effect never sounds twice at once; a replay
    // cuts off the earlier one.
    if (sample_ && voice_.HasOutput() && IsPlaying()) {
        if (voice_.stream)
            voice_.stream->Stop();
        else
            voice_.buffer->Stop();
    } else {
        const HRESULT hr = Download();
        if (FAILED(hr)) {
            LogDirectXError("HvSndMgr: Error downloading effect", hr);
            return;
        }
    }
    ApplyParams();
    const bool looping = loopCount == -1;
    HRESULT hr = S_OK;
    if (voice_.stream) {
        hr = voice_.stream->Play(looping);
    } else if (voice_.buffer) {
        if (voice_.rewind) voice_.buffer->SetCurrentPosition(0);
        if (voice_.frequencyChanged) voice_.buffer->SetFrequency(voice_.frequency);
        voice_.frequencyChanged = 0;
        voice_.rewind = 1;
        hr = voice_.buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
    }
    if (FAILED(hr)) LogDirectXError("HvndMgr: Could not play Sound", hr);
}

void HvSndEffect::Stop(int32_t)
{
    HRESULT hr = S_OK;
    if (voice_.stream)
        hr = voice_.stream->Stop();
    else if (voice_.buffer)
        hr = voice_.buffer->Stop();
    if (FAILED(hr)) LogDirectXError("HvSndMgr: Error stopping effect", hr);
}

void HvSndEffect::FreeVoice()
{
    if (!sample_ || !voice_.HasOutput()) return;
    Stop();
    sample_->ReleaseVoice(voice_);
}

void HvSndEffect::DropSample()
{
    // Must run while sample_ is still set, since FreeVoice returns early without a sample and the
    // slot would stay in use.
    FreeVoice();
    voice_.Reset();
    dropped_ = dropped_ || sample_ != nullptr;
    sample_ = nullptr;
    applied_ = 0;
}

void HvSndEffect::Release(int32_t)
{
    FreeVoice();
    index_ = -1;
    sample_ = nullptr;
    dropped_ = false;
    applied_ = 0;
}

void HvSndEffect::SetVolume(float volume)
{
    volume_ = volume;
    HRESULT hr = S_OK;
    if (voice_.stream)
        hr = voice_.stream->SetVolume(volume_);
    else if (voice_.buffer)
        hr = voice_.buffer->SetVolume(HvVolumeToAttenuation(volume_));
    if (FAILED(hr)) LogDirectXError("HvSndMgr: Error setting volume effect", hr);
}

void HvSndEffect::SetPosition(const HvVector3& p)
{
    position_ = p;
    if (!is3D_ || software_ || !voice_.buffer3D) return;
    // Game position (1, 2, 3) is sent as (-2, 3, 1).
    const HRESULT hr = voice_.buffer3D->SetPosition(-p.y, p.z, p.x, applied_ ? DS3D_DEFERRED : DS3D_IMMEDIATE);
    if (FAILED(hr)) LogDirectXError("HvSndMgr: Error setting position", hr);
}

void HvSndEffect::SetMinMaxDistance(float minimum, float maximum)
{
    minDistance_ = minimum;
    maxDistance_ = maximum;
    if (!is3D_ || software_ || !voice_.buffer3D) return;
    // Both distances use the same mode, so after the first application they change together at the
    // commit.
    const DWORD apply = applied_ ? DS3D_DEFERRED : DS3D_IMMEDIATE;
    HRESULT hr = voice_.buffer3D->SetMinDistance(minimum, apply);
    if (FAILED(hr)) LogDirectXError("HvSndMgr: Error setting min distt", hr);
    hr = voice_.buffer3D->SetMaxDistance(maximum, apply);
    if (FAILED(hr)) LogDirectXError("HvSndEffect: Error setting max dist", hr);
}

void HvSndEffect::SetFrequency(uint32_t hz, int32_t, bool force)
{
    if (voice_.stream || (sample_ && sample_->IsStreamed())) return;
    voice_.frequencyChanged = hz != voice_.frequency;
    voice_.frequency = hz;
    if (!voice_.buffer) return;
    // Without force a playing buffer keeps its pitch; the new rate stays in voice_, and Play sends
    // it if frequencyChanged is still set.
    if (!force) {
        DWORD status = 0;
        if (SUCCEEDED(voice_.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING)) return;
    }
    voice_.frequencyChanged = 0;
    const HRESULT hr = voice_.buffer->SetFrequency(hz);
    if (FAILED(hr)) LogDirectXError("HvSndMgr: Error setting frequency", hr);
}

bool HvSndEffect::IsPlaying(int32_t)
{
    if (!sample_ || !voice_.HasOutput()) return false;
    if (voice_.stream) return voice_.stream->IsPlaying();
    DWORD status = 0;
    return SUCCEEDED(voice_.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}
