/*
 * Holds one sound file and hands out voices on it, either as buffers in slots_ or as streams in
 * streams_; the constructor fills just one of the two arrays. Slot 0 is the 3-D master, slot 1 the
 * 2-D master, and slots from 2 on hold duplicates of either. A released voice only marks its slot
 * as idle, and ReleaseIdle frees idle buffers later. When no slot or stream entry is free, the
 * allocators return S_OK with an empty voice, so callers must check the voice as well as the
 * result.
 */
#include "sound/device/HvSoundSample.h"

#include <cmath>
#include <cstring>
#include <new>

#include "sound/device/HvWaveStream.h"

LONG HvVolumeToAttenuation(float volume)
{
    // The negated test also sends NaN to silence. Above it, each halving costs 1000 hundredths of
    // a decibel: 0.5 gives -1000 and 0.25 about -2000.
    if (!(volume > 0.01f)) return DSBVOLUME_MIN;
    if (volume >= 1.0f) return 0;
    // In float, as the constant is: in double 0.5 would give -999, not -1000.
    return LONG(3321.927978515625f * std::log10(volume));
}

HvSoundSample::HvSoundSample(const char* path, IDirectSound8* device, bool alternateCache, bool software,
                             bool streamed)
    : streamed_(streamed), alternateCache_(alternateCache), software_(software), path_(path ? path : ""),
      device_(device)
{
    if (streamed)
        streams_.assign(kStreams, nullptr);
    else
        slots_.assign(kSlots, Slot{});
}

HvSoundSample::~HvSoundSample()
{
    wave_.Close();
    ReleaseAll();
    for (Slot& s : slots_) FreeSlot(int(&s - slots_.data()));
}

int HvSoundSample::CountBuffers() const
{
    int n = 0;
    for (const Slot& s : slots_) n += s.buffer != nullptr;
    return n;
}

void HvSoundSample::FreeSlot(int i)
{
    Slot& s = slots_[size_t(i)];
    if (s.buffer) s.buffer->Release();
    s.buffer = nullptr;
    s.inUse = 0;
}

HRESULT HvSoundSample::Claim(int i, bool is3D, HvSoundVoice& voice)
{
    Slot& s = slots_[size_t(i)];
    s.inUse = 1;
    s.is3D = is3D;
    voice.slot = i;
    HRESULT hr = S_OK;
    // In software mode buffer3D stays null, and the effect's position and distance setters skip
    // such a voice.
    if (is3D && !software_) {
        hr = s.buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&voice.buffer3D));
        if (FAILED(hr)) voice.buffer3D = nullptr;
    }
    voice.buffer = s.buffer;
    return hr;
}

HRESULT HvSoundSample::CreateMaster(int i, bool is3D)
{
    if (!wave_.IsLoaded()) wave_.Load(path_.c_str());
    const uint8_t* data = wave_.GetData();
    if (!data) return E_FAIL;
    // An empty data chunk cannot make a buffer.
    if (wave_.GetDataLength() < DSBSIZE_MIN) {
        wave_.ReleaseData();
        return DSERR_BADFORMAT;
    }
    DSBUFFERDESC desc{36, DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME, wave_.GetDataLength(), 0,
                      const_cast<WAVEFORMATEX*>(wave_.GetFormat()), {}};
    if (is3D && !software_) {
        // The buffer falls silent beyond its maximum distance, and whether hardware or software
        // plays it is decided at play time.
        desc.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_MUTE3DATMAXDISTANCE |
                       DSBCAPS_LOCDEFER;
        desc.guid3DAlgorithm = DS3DALG_HRTF_FULL;
    }
    desc.dwFlags |= DSBCAPS_STATIC;
    Slot& s = slots_[size_t(i)];
    HRESULT hr = device_->CreateSoundBuffer(&desc, &s.buffer, nullptr);
    if (FAILED(hr)) {
        s.buffer = nullptr;
        wave_.ReleaseData();
        return hr;
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // With DSBLOCK_ENTIREBUFFER the zero length is ignored, and a lock from the start does not
    // wrap, so the first part covers everything.
    hr = s.buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    if (FAILED(hr)) {
        FreeSlot(i);
        wave_.ReleaseData();
        wave_.Close();
        return hr;
    }
    std::memcpy(p1, data, std::min<DWORD>(n1, wave_.GetDataLength()));
    s.buffer->Unlock(p1, n1, p2, n2);
    wave_.ReleaseData();
    return S_OK;
}

HRESULT HvSoundSample::AllocateVoice(HvSoundVoice& voice, bool want3D)
{
    voice.Reset();
    if (!device_) return S_OK;
    const int own = want3D ? 0 : 1, other = want3D ? 1 : 0;
    int candidate = -1;
    for (int i = 0; i < int(slots_.size()); ++i) {
        const Slot& s = slots_[size_t(i)];
        if (i == other || s.inUse) continue;
        // An idle buffer is reused only if its kind matches, and with alternateCache_ not at all:
        // only empty slots qualify then, and the sweep must empty the others first. The first
        // match wins, so a 2-D request skips slot 0, tries slot 1, then 2 and up.
        if (s.buffer && (alternateCache_ || (i >= 2 && bool(s.is3D) != want3D))) continue;
        candidate = i;
        break;
    }
    if (candidate < 0) return S_OK;
    HRESULT hr = S_OK;
    if (candidate == own) {
        if (slots_[size_t(own)].buffer) {
            hr = Claim(own, want3D, voice);
            // A reused buffer may have stopped midway; a fresh master starts at zero and needs no
            // rewind.
            voice.rewind = 1;
        } else {
            hr = CreateMaster(own, want3D);
            if (FAILED(hr)) return hr;
            hr = Claim(own, want3D, voice);
            if (FAILED(hr)) {
                voice.Reset();
                FreeSlot(own);
            }
        }
        // The buffer now holds its own copy of the data, so the file can be closed.
        if (wave_.IsLoaded()) wave_.Close();
    } else if (slots_[size_t(candidate)].buffer) {
        hr = Claim(candidate, want3D, voice);
        voice.rewind = 1;
    } else {
        // A duplicate needs its master; make it when the sweep released it.
        if (!slots_[size_t(own)].buffer) {
            hr = CreateMaster(own, want3D);
            if (wave_.IsLoaded()) wave_.Close();
            if (FAILED(hr)) return hr;
        }
        // The duplicate shares the master's sound memory but has its own play position, so several
        // voices can overlap without loading the file again.
        hr = device_->DuplicateSoundBuffer(slots_[size_t(own)].buffer, &slots_[size_t(candidate)].buffer);
        if (FAILED(hr)) {
            slots_[size_t(candidate)].buffer = nullptr;
            return hr;
        }
        hr = Claim(candidate, want3D, voice);
        voice.rewind = 1;
    }
    if (SUCCEEDED(hr)) {
        active_ = 1;
        ++voiceCount_;
    }
    return hr;
}

HRESULT HvSoundSample::AllocateStream(HvSoundVoice& voice, bool flag)
{
    voice.Reset();
    if (!device_) return S_OK;
    int entry = -1;
    for (int i = 0; i < int(streams_.size()); ++i)
        if (!streams_[size_t(i)]) {
            entry = i;
            break;
        }
    if (entry < 0) return S_OK;
    if (!wave_.IsLoaded()) wave_.Load(path_.c_str());
    // All streams of this sample read through the same wave_, which must stay open until the last
    // one is gone.
    auto* stream = new (std::nothrow) HvWaveStream(device_, &wave_, flag);
    if (!stream) return E_FAIL;
    const HRESULT hr = stream->Create();
    if (FAILED(hr)) {
        delete stream;
        return hr;
    }
    // The entry is taken only after Create succeeded, so a failed stream leaves nothing behind.
    streams_[size_t(entry)] = stream;
    voice.slot = entry;
    voice.stream = stream;
    active_ = 1;
    ++voiceCount_;
    return hr;
}

void HvSoundSample::ReleaseVoice(HvSoundVoice& voice)
{
    if (!device_) return;
    if (!streamed_) {
        if (voice.slot < 0 || voice.slot >= int(slots_.size())) return;
        // The buffer is neither stopped nor freed here, so the caller stops it first; the next
        // voice can then take it over. The slot number is used directly as an index, so the voice
        // must come from this sample.
        slots_[size_t(voice.slot)].inUse = 0;
    } else {
        if (voice.slot < 0 || voice.slot >= int(streams_.size())) return;
        delete streams_[size_t(voice.slot)];
        streams_[size_t(voice.slot)] = nullptr;
        bool any = false;
        for (HvWaveStream* s : streams_) any |= s != nullptr;
        if (!any && wave_.IsLoaded()) wave_.Close(); // the last stream of the file
    }
    voice.Reset();
    --voiceCount_;
}

void HvSoundSample::ReleaseIdle()
{
    if (streamed_) {
        bool any = false;
        for (HvWaveStream* s : streams_) any |= s != nullptr;
        if (active_ && voiceCount_ == 0 && !any && wave_.IsLoaded()) {
            wave_.Close();
            active_ = 0;
        }
        return;
    }
    int used3D = 0, used2D = 0;
    for (int i = 2; i < int(slots_.size()); ++i) {
        Slot& s = slots_[size_t(i)];
        if (!s.inUse) {
            FreeSlot(i);
        } else if (s.is3D) {
            ++used3D;
        } else {
            ++used2D;
        }
    }
    // A master stays while a duplicate of its kind is in use, ready for further copies. With slot
    // 0 idle and a 3-D voice in slot 3, slot 0 is kept; once slot 3 is given back, the next sweep
    // frees both.
    if (used3D == 0 && !slots_[0].inUse) FreeSlot(0);
    if (used2D == 0 && !slots_[1].inUse) FreeSlot(1);
}

void HvSoundSample::ReleaseAll()
{
    // Frees buffers even if marked in use, so holders must have given up their voices; the manager
    // sees to that before it deletes a sample.
    for (int i = 0; i < int(slots_.size()); ++i) FreeSlot(i);
    for (HvWaveStream*& s : streams_) {
        delete s;
        s = nullptr;
    }
    voiceCount_ = 0;
    if (wave_.IsLoaded()) wave_.Close();
}
