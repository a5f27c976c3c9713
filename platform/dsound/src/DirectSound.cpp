/*
 * Implements the interfaces of DSound.h with two classes: Device owns the OpenAL device and
 * context, and Buffer serves as primary buffer, secondary buffer, 3-D source, listener, notifier
 * and EAX property set, depending on its flags. DirectSoundCreate8 opens the Device and records it
 * in g_open. CreateSoundBuffer and DuplicateSoundBuffer then make Buffers that hold a reference on
 * the Device, and secondary ones join its list so that Pump, Commit and UpdateCutoffs reach them.
 * Static buffers leave playback to OpenAL, while streaming ones are fed by Pump from a ring, a few
 * slices ahead. Where locks nest, g_openMutex comes first, then the Device's mutex_, then a
 * Buffer's mutex_; the reverse order could deadlock with the pump.
 */
#include "dsound/DSound.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

#include "sync/OwnThread.h"
#include "sync/Sync.h"

namespace {

// The one device the enumeration offers.
constexpr GUID kDeviceGuid = {0x6B2E07A1, 0x3C55, 0x4E1A, {0x9D, 0x10, 0x5A, 0x77, 0x21, 0xC4, 0x08, 0x93}};
// A stream slice: 25 ms, within the 20-50 ms the mixer's period asks for.
constexpr DWORD kSliceMs = 25;
// Three slices of 25 ms keep about 75 ms of sound queued, far more than the 5 ms between two
// rounds of the pump thread, so a late round does not starve the source.
constexpr int kSlicesQueued = 3;

// Guards the profile and the loopback settings below. Device::Open copies the loopback settings
// once, so a later change leaves an open device as it is.
std::mutex g_settingsMutex;
dsound::DeviceProfile g_profile;
bool g_loopback = false;
DWORD g_loopbackRate = 44100;
int g_loopbackChannels = 2;

// One-shot switches for tests: the call that meets one clears it with exchange(false), so exactly
// one call fails.
std::atomic<bool> g_failPrimary{false};
std::atomic<bool> g_failCooperativeLevel{false};

class Device;
std::mutex g_openMutex;
// Holds no reference. ~Device clears it under g_openMutex, so whoever holds that mutex may use the
// pointer without the Device going away.
Device* g_open = nullptr; // the open device

// Sizes of the environments (metres), against which a size scales the preset.
constexpr float kDefaultSizes[EAX_ENVIRONMENT_COUNT] = {7.5f,  1.4f, 1.9f,  1.4f, 2.5f,  11.6f, 21.6f, 19.6f, 14.6f,
                                                       36.2f, 50.3f, 1.9f, 1.8f,  13.5f, 7.5f,  38.0f, 7.5f,  100.0f,
                                                       17.5f, 42.5f, 8.3f, 1.7f,  1.8f,  1.9f,  1.8f,  1.0f};
// Indexed by EAX environment number, like kDefaultSizes: the two tables must keep the same order,
// since ApplyReverb reads both with one index.
const EFXEAXREVERBPROPERTIES kPresets[EAX_ENVIRONMENT_COUNT] = {
    EFX_REVERB_PRESET_GENERIC,       EFX_REVERB_PRESET_PADDEDCELL, EFX_REVERB_PRESET_ROOM,
    EFX_REVERB_PRESET_BATHROOM,      EFX_REVERB_PRESET_LIVINGROOM, EFX_REVERB_PRESET_STONEROOM,
    EFX_REVERB_PRESET_AUDITORIUM,    EFX_REVERB_PRESET_CONCERTHALL, EFX_REVERB_PRESET_CAVE,
    EFX_REVERB_PRESET_ARENA,         EFX_REVERB_PRESET_HANGAR,     EFX_REVERB_PRESET_CARPETEDHALLWAY,
    EFX_REVERB_PRESET_HALLWAY,       EFX_REVERB_PRESET_STONECORRIDOR, EFX_REVERB_PRESET_ALLEY,
    EFX_REVERB_PRESET_FOREST,        EFX_REVERB_PRESET_CITY,       EFX_REVERB_PRESET_MOUNTAINS,
    EFX_REVERB_PRESET_QUARRY,        EFX_REVERB_PRESET_PLAIN,      EFX_REVERB_PRESET_PARKINGLOT,
    EFX_REVERB_PRESET_SEWERPIPE,     EFX_REVERB_PRESET_UNDERWATER, EFX_REVERB_PRESET_DRUGGED,
    EFX_REVERB_PRESET_DIZZY,         EFX_REVERB_PRESET_PSYCHOTIC};

// The gate for formats of secondary buffers and of the primary's SetFormat. Later code divides by
// nBlockAlign and nSamplesPerSec, and both are nonzero once this has passed: 16-bit stereo must
// give 2 * 16 / 8 = 4. It does not read cbSize, so a caller's record may end before that field.
bool PcmPlayable(const WAVEFORMATEX* f)
{
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f->nSamplesPerSec <= DSBFREQUENCY_MAX && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

// Expects a format that PcmPlayable has accepted; anything not mono counts as stereo and anything
// not 8 bits as 16.
ALenum AlFormat(const WAVEFORMATEX& f)
{
    if (f.nChannels == 1) return f.wBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return f.wBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

float DistanceOf(const D3DVECTOR& a, const D3DVECTOR& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The OpenAL buffer a static buffer and its duplicates play.
struct SharedData {
    ALuint buffer = 0;
    std::vector<uint8_t> bytes;
    // Unlock goes through this list to see whether any source is using the buffer and to detach
    // them all before new data goes in. Init and InitDuplicate add to it, and ~Buffer removes.
    std::vector<ALuint> sources; // every source attached to the buffer
    // Runs when the last Buffer sharing the data lets go. OpenAL refuses to delete a buffer that
    // is still attached to a source, so each Buffer deletes its source before it drops its share.
    ~SharedData()
    {
        if (buffer) alDeleteBuffers(1, &buffer);
    }
};

class Buffer;

// The sound device: it keeps the listener, the reverb and the list of secondary buffers. It starts
// with one reference, the caller's, and each Buffer adds one, so the OpenAL context outlives the
// buffers even if the caller releases the device first.
class Device final : public IDirectSound8 {
public:
    Device() = default;
    ~Device();
    HRESULT Open();

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) override;
    HRESULT GetCaps(DSCAPS* caps) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;
    HRESULT SetCooperativeLevel(HWND, DWORD level) override
    {
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        // Tested after the range check, so a call with a bad level does not use up the switch.
        if (g_failCooperativeLevel.exchange(false)) return DSERR_PRIOLEVELNEEDED;
        level_ = level;
        return DS_OK;
    }

    // Under mutex_.
    void Add(Buffer* b) { buffers_.push_back(b); }
    // Does nothing when the buffer is not in the list, which lets ~Buffer call it for primary
    // buffers and for ones whose Init failed.
    void Remove(Buffer* b) { buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), b), buffers_.end()); }
    void Commit();
    void UpdateCutoffs();
    void Pump();
    bool Render(float* out, DWORD frames);

    HRESULT SetEnvironment(DWORD environment, bool deferred);
    HRESULT SetEnvironmentSize(float size, bool deferred);
    void ApplyReverb();

    // Guards the listener, the reverb state, buffers_, and the 3-D and streaming state of the
    // buffers. The pump holds it for a whole round, so a Buffer cannot be removed from the list
    // while it is being pumped.
    std::mutex mutex_;
    // The listener (DS coordinates), applied and deferred.
    D3DVECTOR position_{0, 0, 0}, front_{0, 0, 1}, top_{0, 1, 0};
    // Values set but not yet sent to OpenAL. The flags below say which of them are real, so Commit
    // leaves the applied value alone when nothing new was given.
    D3DVECTOR pendingPosition_{}, pendingFront_{}, pendingTop_{};
    bool hasPendingPosition_ = false, hasPendingOrientation_ = false;
    float distanceFactor_ = 1.0f;
    // 22050 Hz, 16-bit stereo: 4 bytes a frame and 22050 * 4 = 88200 bytes a second. A new primary
    // buffer starts from this record, and SetFormat on a primary buffer replaces it.
    WAVEFORMATEX primaryFormat_{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    bool efx_ = false;
    ALuint slot_ = 0, effect_ = 0;
    DWORD environment_ = 0;
    float environmentSize_ = kDefaultSizes[0];
    // Becomes true with the first environment set; until then a size alone does not load a reverb.
    bool reverbOn_ = false;
    bool loopback_ = false;
    DWORD rate_ = 0;
    int channels_ = 2;

private:
    void PumpThread();

    std::atomic<ULONG> refs_{1};
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    DWORD level_ = 0;
    std::vector<Buffer*> buffers_;
    OwnThread pump_;
    // Guards quit_ only, apart from mutex_, so the destructor can ask the pump thread to end
    // without waiting for a pump round.
    std::mutex pumpMutex_;
    ProcessOwned<std::condition_variable> pumpWake_;
    bool quit_ = false;
};

// One class for all kinds of buffer; flags_ and shared_ tell them apart. A primary buffer has no
// source and stands for the listener, a static one has shared_ set, and a streaming one uses ring_
// and the cursors. QueryInterface hands out just the interfaces that fit the flags.
class Buffer final : public IDirectSoundBuffer,
                     public IDirectSound3DBuffer,
                     public IDirectSound3DListener,
                     public IDirectSoundNotify,
                     public IKsPropertySet {
public:
    Buffer(Device* device, DWORD flags) : device_(device), flags_(flags) { device_->AddRef(); }
    ~Buffer();
    HRESULT Init(const DSBUFFERDESC& desc);
    HRESULT InitDuplicate(const Buffer& original);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // IDirectSoundBuffer
    HRESULT GetCaps(DWORD* flags, DWORD* bytes) override
    {
        if (flags) *flags = flags_;
        if (bytes) *bytes = size_;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) override;
    HRESULT GetVolume(LONG* volume) override
    {
        if (!volume) return DSERR_INVALIDPARAM;
        *volume = volume_;
        return DS_OK;
    }
    HRESULT GetFrequency(DWORD* frequency) override
    {
        if (!frequency) return DSERR_INVALIDPARAM;
        *frequency = frequency_ ? frequency_ : format_.nSamplesPerSec;
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD, DWORD, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2) override;
    // Memory is never lost here, so there is nothing to restore.
    HRESULT Restore() override { return DS_OK; }

    // IDirectSound3DBuffer and IDirectSound3DListener
    HRESULT GetPosition(D3DVECTOR* position) override;
    HRESULT SetPosition(float x, float y, float z, DWORD apply) override;
    HRESULT SetMinDistance(float distance, DWORD apply) override;
    HRESULT SetMaxDistance(float distance, DWORD apply) override;
    HRESULT SetMode(DWORD mode, DWORD apply) override;
    HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, DWORD apply) override;
    HRESULT SetDistanceFactor(float factor, DWORD apply) override;
    HRESULT CommitDeferredSettings() override
    {
        std::lock_guard lock(device_->mutex_);
        device_->Commit();
        return DS_OK;
    }

    // IDirectSoundNotify
    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override;

    // IKsPropertySet
    HRESULT Get(REFGUID set, ULONG id, void*, ULONG, void* data, ULONG dataBytes, ULONG* returned) override;
    HRESULT Set(REFGUID set, ULONG id, void*, ULONG, void* data, ULONG dataBytes) override;
    HRESULT QuerySupport(REFGUID set, ULONG id, ULONG* support) override;

    // Under the device's mutex.
    void ApplyPending();
    void UpdateCutoff();
    void Pump();

    bool Is3D() const { return (flags_ & DSBCAPS_CTRL3D) != 0; }
    bool IsPrimary() const { return (flags_ & DSBCAPS_PRIMARYBUFFER) != 0; }
    bool IsStatic() const { return shared_ != nullptr; }

private:
    // The one place that sets AL_GAIN, so the volume and the distance cutoff cannot overwrite each
    // other: a volume set while the source is cut off is kept in gain_ and heard once it comes
    // back in range.
    void ApplyGain() { alSourcef(source_, AL_GAIN, cutoff_ ? 0.0f : gain_); }
    void Apply3D();
    void QueueSlices();
    void SignalPassed(DWORD from, DWORD to);
    void SignalStop();
    void UnqueueAll();

    Device* device_;
    std::atomic<ULONG> refs_{1};
    DWORD flags_;
    WAVEFORMATEX format_{};
    DWORD size_ = 0;
    ALuint source_ = 0;
    std::shared_ptr<SharedData> shared_; // static buffers
    LONG volume_ = 0;
    float gain_ = 1.0f;
    // 0 stands for the buffer's own rate, as DSBFREQUENCY_ORIGINAL does; GetFrequency turns it
    // back into the real rate.
    DWORD frequency_ = 0;
    // True while the source lies beyond its maximum distance and is held at zero gain.
    bool cutoff_ = false;
    // 3-D, applied and deferred.
    D3DVECTOR position_{0, 0, 0};
    float min_ = DS3D_DEFAULTMINDISTANCE, max_ = DS3D_DEFAULTMAXDISTANCE;
    DWORD mode_ = DS3DMODE_NORMAL;
    bool pending_ = false;
    D3DVECTOR pendingPosition_{0, 0, 0};
    float pendingMin_ = 0, pendingMax_ = 0;
    DWORD pendingMode_ = 0;
    // Which pending values were given since the last ApplyPending; pending_ is true when at least
    // one of them is.
    bool hasPos_ = false, hasMin_ = false, hasMax_ = false, hasMode_ = false;

    // Streaming: the ring, the cursors and the queued slices.
    std::mutex mutex_; // the ring: Lock/Unlock and the pump
    // The thread that holds mutex_ between Lock and Unlock, or the empty id. It is atomic because
    // other threads compare it without holding the mutex.
    std::atomic<std::thread::id> lockedBy_{};
    std::vector<uint8_t> ring_;
    std::vector<DSBPOSITIONNOTIFY> notify_;
    bool playing_ = false, looping_ = false;
    DWORD playCursor_ = 0;  // first byte of the oldest queued slice
    DWORD queueCursor_ = 0; // next byte to queue
    bool queueEnded_ = false; // a one-shot stream queued its last byte
    std::deque<std::pair<ALuint, DWORD>> queued_; // buffer, bytes
    // OpenAL buffers that are not queued, kept for reuse so that steady playback makes no new
    // ones.
    std::vector<ALuint> spare_;
    std::vector<uint8_t> slice_;
};

// ---- Device ----

HRESULT Device::Open()
{
    // A failure at any step returns with the members set so far; the destructor frees those that
    // are set, so the caller only has to release the Device.
    dsound::DeviceProfile profile;
    {
        std::lock_guard lock(g_settingsMutex);
        profile = g_profile;
        loopback_ = g_loopback;
        rate_ = g_loopbackRate;
        channels_ = g_loopbackChannels;
    }
    if (loopback_) {
        device_ = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!device_) return DSERR_NODRIVER;
        // The caller's rate and channels, float samples, and no HRTF or limiter, so the rendered
        // samples are the plain mix. One auxiliary send is enough, as there is a single reverb
        // slot.
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, channels_ == 4 ? ALC_QUAD_SOFT : ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, ALCint(rate_), ALC_HRTF_SOFT,
                                ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, ALC_MAX_AUXILIARY_SENDS, 1, 0};
        context_ = alcCreateContext(device_, attrs);
    } else {
        device_ = alcOpenDevice(nullptr);
        if (!device_) return DSERR_NODRIVER;
        const ALCint attrs[] = {ALC_HRTF_SOFT, ALC_FALSE, ALC_MAX_AUXILIARY_SENDS, 1, 0};
        context_ = alcCreateContext(device_, attrs);
        // The default output chooses its own rate, so it is read back for MixerRate.
        ALCint rate = 0;
        alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
        rate_ = DWORD(rate);
    }
    if (!context_ || !alcMakeContextCurrent(context_)) return DSERR_NODRIVER;
    // This is state of the current context, so it can be set only after alcMakeContextCurrent.
    // With rolloff 1 the gain is min / distance between the two limits: at minimum distance 1, a
    // source 10 away plays at 0.1.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    efx_ = profile.efx && alcIsExtensionPresent(device_, "ALC_EXT_EFX");
    if (efx_) {
        // Clears any earlier error, so the check below sees only what these two calls did.
        alGetError();
        alGenAuxiliaryEffectSlots(1, &slot_);
        alGenEffects(1, &effect_);
        if (alGetError() != AL_NO_ERROR) efx_ = false;
    }
    // Started last, once the context is current and the fields the pump uses are set. A loopback
    // device has no thread; Render pumps instead.
    if (!loopback_) pump_.Start([this] { PumpThread(); });
    return DS_OK;
}

Device::~Device()
{
    // The pump thread makes OpenAL calls, so it must have ended before the context is destroyed. A
    // loopback device never started one.
    if (pump_.Joinable()) {
        {
            std::lock_guard lock(pumpMutex_);
            quit_ = true;
        }
        pumpWake_->notify_all();
        pump_.Join();
    }
    if (context_) {
        if (effect_) alDeleteEffects(1, &effect_);
        if (slot_) alDeleteAuxiliaryEffectSlots(1, &slot_);
        // A context must not be current when it is destroyed, so it is released first.
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
    // Cleared only after the OpenAL device is closed, so until then DirectSoundCreate8 answers
    // DSERR_ALLOCATED and two devices are never open at once. This is also why the last Release
    // must not happen under g_openMutex.
    std::lock_guard lock(g_openMutex);
    if (g_open == this) g_open = nullptr;
}

void Device::PumpThread()
{
    std::unique_lock wait(pumpMutex_);
    while (!quit_) {
        // Let go during the round so that the destructor can set quit_ at once. The wait below
        // tests quit_ under the mutex, so a notification sent during the round is not missed.
        wait.unlock();
        {
            std::lock_guard lock(mutex_);
            Pump();
        }
        wait.lock();
        pumpWake_->wait_for(wait, std::chrono::milliseconds(5), [this] { return quit_; });
    }
}

void Device::Pump()
{
    for (Buffer* b : buffers_) b->Pump();
}

bool Device::Render(float* out, DWORD frames)
{
    if (!loopback_) return false;
    // Small steps, so the pump follows the mix as a sound card's period would.
    const DWORD step = std::max<DWORD>(64, rate_ / 200);
    // At 44100 Hz a step is 44100 / 200 = 220 frames, about 5 ms, well under one 25 ms slice, so
    // the queue is refilled before it runs dry.
    while (frames > 0) {
        const DWORD n = std::min(frames, step);
        {
            // Held for the pump only, not while OpenAL mixes.
            std::lock_guard lock(mutex_);
            Pump();
        }
        alcRenderSamplesSOFT(device_, out, ALCsizei(n));
        // The samples are interleaved, so n frames take n * channels_ floats.
        out += size_t(n) * channels_;
        frames -= n;
    }
    return true;
}

HRESULT Device::GetCaps(DSCAPS* caps)
{
    if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    // Reads the profile as it is now, so flags and maxRate follow a later SetDeviceProfile,
    // whereas the efx setting was taken when the device opened.
    dsound::DeviceProfile p = dsound::GetDeviceProfile();
    std::memset(caps, 0, sizeof *caps);
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = p.flags;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = p.maxRate;
    caps->dwPrimaryBuffers = 1;
    caps->dwMaxHwMixingAllBuffers = caps->dwMaxHw3DAllBuffers = 256;
    return DS_OK;
}

HRESULT Device::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer)
{
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // 36 is the record's size with 4-byte pointers: five 4-byte fields and a 16-byte GUID.
    if (!desc || (desc->dwSize != 36 && desc->dwSize != sizeof(DSBUFFERDESC))) return DSERR_INVALIDPARAM;
    auto* b = new Buffer(this, desc->dwFlags);
    const HRESULT hr = b->Init(*desc);
    if (FAILED(hr)) {
        // Drops the only reference; ~Buffer copes with a half-made buffer and gives back the
        // reference on the device.
        b->Release();
        return hr;
    }
    *buffer = b;
    return DS_OK;
}

HRESULT Device::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate)
{
    if (!original || !duplicate) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    // The cast holds only for a pointer that came from this layer.
    auto* from = static_cast<Buffer*>(original);
    // A duplicate plays the original's OpenAL buffer, which neither a primary nor a streaming
    // buffer has.
    if (from->IsPrimary() || !from->IsStatic()) return DSERR_INVALIDCALL;
    DWORD flags = 0;
    from->GetCaps(&flags, nullptr);
    auto* b = new Buffer(this, flags);
    const HRESULT hr = b->InitDuplicate(*from);
    if (FAILED(hr)) {
        b->Release();
        return hr;
    }
    *duplicate = b;
    return DS_OK;
}

void Device::Commit()
{
    // One batch: OpenAL applies the whole commit at once, as DirectSound does.
    alDeferUpdatesSOFT();
    // Calls for mutex_ to be held. The listener comes before the buffers because UpdateCutoffs, at
    // the end, measures from the new listener position.
    if (hasPendingPosition_) position_ = pendingPosition_;
    if (hasPendingOrientation_) {
        front_ = pendingFront_;
        top_ = pendingTop_;
    }
    hasPendingPosition_ = hasPendingOrientation_ = false;
    alListener3f(AL_POSITION, position_.x, position_.y, -position_.z);
    // OpenAL takes the front vector and then the up vector in one array; each z is negated, as for
    // positions, because the two systems have opposite handedness.
    const ALfloat orientation[] = {front_.x, front_.y, -front_.z, top_.x, top_.y, -top_.z};
    alListenerfv(AL_ORIENTATION, orientation);
    for (Buffer* b : buffers_) b->ApplyPending();
    // Done for all buffers, including those with nothing pending: when the listener moves, a
    // source that stood still can pass in or out of its range.
    UpdateCutoffs();
    alProcessUpdatesSOFT();
}

void Device::UpdateCutoffs()
{
    for (Buffer* b : buffers_) b->UpdateCutoff();
}

// A deferred change waits for the next immediate one, as EAX does.
HRESULT Device::SetEnvironment(DWORD environment, bool deferred)
{
    // Choosing an environment also resets the size to that environment's own, so its preset plays
    // unscaled until a size is set after it. The values are stored even when deferred, so Get
    // returns them before they are heard.
    if (!efx_) return DSERR_UNSUPPORTED;
    if (environment >= EAX_ENVIRONMENT_COUNT) return DSERR_INVALIDPARAM;
    environment_ = environment;
    environmentSize_ = kDefaultSizes[environment];
    reverbOn_ = true;
    if (!deferred) ApplyReverb();
    return DS_OK;
}

HRESULT Device::SetEnvironmentSize(float size, bool deferred)
{
    if (!efx_) return DSERR_UNSUPPORTED;
    // Only NaN differs from itself; it has to be refused here because clamp would let it through.
    // Other sizes are pulled into range: 0.5 becomes 1 and 250 becomes 100.
    if (!(size == size)) return DSERR_INVALIDPARAM;
    environmentSize_ = std::clamp(size, 1.0f, 100.0f);
    if (reverbOn_ && !deferred) ApplyReverb();
    return DS_OK;
}

void Device::ApplyReverb()
{
    const EFXEAXREVERBPROPERTIES& p = kPresets[environment_];
    // Environment 0 has a size of 7.5, so a size of 15 gives a scale of 2 and doubles the decay
    // time and both delays. The results are clamped because OpenAL rejects values outside its
    // range and would keep the old one.
    const float scale = environmentSize_ / kDefaultSizes[environment_];
    alEffecti(effect_, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    alEffectf(effect_, AL_EAXREVERB_DENSITY, p.flDensity);
    alEffectf(effect_, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
    alEffectf(effect_, AL_EAXREVERB_GAIN, p.flGain);
    alEffectf(effect_, AL_EAXREVERB_GAINHF, p.flGainHF);
    alEffectf(effect_, AL_EAXREVERB_GAINLF, p.flGainLF);
    alEffectf(effect_, AL_EAXREVERB_DECAY_TIME,
              std::clamp(p.flDecayTime * scale, AL_EAXREVERB_MIN_DECAY_TIME, AL_EAXREVERB_MAX_DECAY_TIME));
    alEffectf(effect_, AL_EAXREVERB_DECAY_HFRATIO, p.flDecayHFRatio);
    alEffectf(effect_, AL_EAXREVERB_DECAY_LFRATIO, p.flDecayLFRatio);
    alEffectf(effect_, AL_EAXREVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
    alEffectf(effect_, AL_EAXREVERB_REFLECTIONS_DELAY,
              std::clamp(p.flReflectionsDelay * scale, 0.0f, AL_EAXREVERB_MAX_REFLECTIONS_DELAY));
    alEffectfv(effect_, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
    alEffectf(effect_, AL_EAXREVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
    alEffectf(effect_, AL_EAXREVERB_LATE_REVERB_DELAY,
              std::clamp(p.flLateReverbDelay * scale, 0.0f, AL_EAXREVERB_MAX_LATE_REVERB_DELAY));
    alEffectfv(effect_, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
    alEffectf(effect_, AL_EAXREVERB_ECHO_TIME, p.flEchoTime);
    alEffectf(effect_, AL_EAXREVERB_ECHO_DEPTH, p.flEchoDepth);
    alEffectf(effect_, AL_EAXREVERB_MODULATION_TIME, p.flModulationTime);
    alEffectf(effect_, AL_EAXREVERB_MODULATION_DEPTH, p.flModulationDepth);
    alEffectf(effect_, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
    alEffectf(effect_, AL_EAXREVERB_HFREFERENCE, p.flHFReference);
    alEffectf(effect_, AL_EAXREVERB_LFREFERENCE, p.flLFReference);
    alEffectf(effect_, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
    alEffecti(effect_, AL_EAXREVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
    // A slot takes a copy of the effect: attach again after every change.
    alAuxiliaryEffectSloti(slot_, AL_EFFECTSLOT_EFFECT, ALint(effect_));
}

// ---- Buffer ----

Buffer::~Buffer()
{
    {
        // Comes first: once out of the list, the buffer can no longer be reached by the pump or a
        // commit, and taking the mutex waits for a round in progress.
        std::lock_guard lock(device_->mutex_);
        device_->Remove(this);
    }
    if (source_) {
        alSourceStop(source_);
        // Detaches the static buffer or the whole stream queue; OpenAL does not delete a buffer
        // that a source still holds.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    for (auto& q : queued_) spare_.push_back(q.first);
    if (!spare_.empty()) alDeleteBuffers(ALsizei(spare_.size()), spare_.data());
    // alDeleteSources leaves the number in source_ as it was, so it still finds its entry here.
    if (shared_) shared_->sources.erase(std::remove(shared_->sources.begin(), shared_->sources.end(), source_),
                                        shared_->sources.end());
    // May delete the OpenAL buffer, so it has to come before the device is released, which may
    // destroy the context.
    shared_.reset();
    device_->Release();
}

HRESULT Buffer::Init(const DSBUFFERDESC& desc)
{
    // A primary buffer makes no source and does not join the device's list, so its source_ and
    // size_ stay 0 and the methods test IsPrimary before using them.
    if (IsPrimary()) {
        if (g_failPrimary.exchange(false)) return DSERR_ALLOCATED;
        if (desc.dwBufferBytes != 0 || desc.lpwfxFormat) return DSERR_INVALIDPARAM;
        format_ = device_->primaryFormat_;
        return DS_OK;
    }
    if (!desc.lpwfxFormat) return DSERR_INVALIDPARAM;
    if (!PcmPlayable(desc.lpwfxFormat)) return DSERR_BADFORMAT;
    if (desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    // The 16 bytes before cbSize, the part PcmPlayable checked; a plain PCM record may end there.
    std::memcpy(&format_, desc.lpwfxFormat, 16);
    format_.cbSize = 0;
    if (Is3D() && format_.nChannels != 1) return DSERR_INVALIDPARAM;
    // Keeps whole frames only: 1001 bytes of 4-byte frames become 1000. The cursor arithmetic
    // relies on this, since an uneven ring would split a frame where it wraps.
    size_ = desc.dwBufferBytes - desc.dwBufferBytes % format_.nBlockAlign;
    if (size_ == 0) return DSERR_INVALIDPARAM;
    alGetError();
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) {
        source_ = 0;
        return DSERR_OUTOFMEMORY;
    }
    if (flags_ & DSBCAPS_STATIC) {
        shared_ = std::make_shared<SharedData>();
        alGenBuffers(1, &shared_->buffer);
        if (alGetError() != AL_NO_ERROR) {
            shared_->buffer = 0;
            return DSERR_OUTOFMEMORY;
        }
        // Silence: 8-bit samples are unsigned, so their middle is 0x80, while 16-bit ones are
        // signed and rest at 0.
        shared_->bytes.assign(size_, format_.wBitsPerSample == 8 ? 0x80 : 0);
        alBufferData(shared_->buffer, AlFormat(format_), shared_->bytes.data(), ALsizei(size_),
                     ALsizei(format_.nSamplesPerSec));
        alSourcei(source_, AL_BUFFER, ALint(shared_->buffer));
        shared_->sources.push_back(source_);
    } else {
        ring_.assign(size_, format_.wBitsPerSample == 8 ? 0x80 : 0);
    }
    Apply3D();
    std::lock_guard lock(device_->mutex_);
    // Added last, so the pump and commits meet only a finished buffer.
    device_->Add(this);
    return DS_OK;
}

HRESULT Buffer::InitDuplicate(const Buffer& original)
{
    // Volume and frequency carry over from the original, but the 3-D settings start from their
    // defaults. The sound data is shared, not copied.
    format_ = original.format_;
    size_ = original.size_;
    volume_ = original.volume_;
    gain_ = original.gain_;
    frequency_ = original.frequency_;
    alGetError();
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) {
        source_ = 0;
        return DSERR_OUTOFMEMORY;
    }
    shared_ = original.shared_;
    alSourcei(source_, AL_BUFFER, ALint(shared_->buffer));
    shared_->sources.push_back(source_);
    Apply3D();
    // Sends the copied frequency to the new source, which starts at pitch 1.
    SetFrequency(frequency_);
    std::lock_guard lock(device_->mutex_);
    device_->Add(this);
    return DS_OK;
}

void Buffer::Apply3D()
{
    // Sends the whole 3-D state to the source; used at creation and when the mode changes, as
    // ApplyPending sends single values otherwise.
    ApplyGain();
    if (Is3D() && mode_ != DS3DMODE_DISABLE) {
        alSourcei(source_, AL_SOURCE_RELATIVE, mode_ == DS3DMODE_HEADRELATIVE ? AL_TRUE : AL_FALSE);
        alSource3f(source_, AL_POSITION, position_.x, position_.y, -position_.z);
        alSourcef(source_, AL_REFERENCE_DISTANCE, min_);
        alSourcef(source_, AL_MAX_DISTANCE, max_);
        alSourcef(source_, AL_ROLLOFF_FACTOR, 1.0f);
        if (device_->efx_) alSource3i(source_, AL_AUXILIARY_SEND_FILTER, ALint(device_->slot_), 0, AL_FILTER_NULL);
    } else {
        // Without 3-D the source sits on the listener with no rolloff, so neither its distance nor
        // the listener's movement changes the sound.
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source_, AL_POSITION, 0, 0, 0);
        alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
    }
}

HRESULT Buffer::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    // Each cast matters: the interfaces are separate base classes at different addresses. IUnknown
    // goes through IDirectSoundBuffer every time, so callers can compare IUnknown pointers to tell
    // whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IDirectSoundBuffer)
        *object = static_cast<IDirectSoundBuffer*>(this);
    else if (iid == IID_IDirectSound3DListener && IsPrimary() && Is3D())
        *object = static_cast<IDirectSound3DListener*>(this);
    else if (iid == IID_IDirectSound3DBuffer && !IsPrimary() && Is3D())
        *object = static_cast<IDirectSound3DBuffer*>(this);
    else if (iid == IID_IDirectSoundNotify && !IsPrimary() && (flags_ & DSBCAPS_CTRLPOSITIONNOTIFY))
        *object = static_cast<IDirectSoundNotify*>(this);
    else if (iid == IID_IKsPropertySet && !IsPrimary() && Is3D() && device_->efx_)
        *object = static_cast<IKsPropertySet*>(this);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT Buffer::GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written)
{
    if (written) *written = sizeof(WAVEFORMATEX);
    // With a null format and a place for the size, the call just reports how many bytes are
    // needed, 18.
    if (!format) return written ? DS_OK : DSERR_INVALIDPARAM;
    if (size < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    *format = format_;
    return DS_OK;
}

HRESULT Buffer::SetFormat(const WAVEFORMATEX* format)
{
    if (!IsPrimary()) return DSERR_INVALIDCALL;
    if (!PcmPlayable(format)) return DSERR_BADFORMAT;
    // Recorded only: the mixer keeps its own rate.
    std::memcpy(&format_, format, 16);
    format_.cbSize = 0;
    device_->primaryFormat_ = format_;
    return DS_OK;
}

HRESULT Buffer::SetVolume(LONG volume)
{
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    if (IsPrimary()) return DS_OK;
    volume_ = volume;
    // In hundredths of a decibel: -2000 gives 10^-1 = 0.1 and 0 gives 1. The minimum is made truly
    // silent, where the formula would leave 0.00001.
    gain_ = volume == DSBVOLUME_MIN ? 0.0f : std::pow(10.0f, float(volume) / 2000.0f);
    std::lock_guard lock(device_->mutex_);
    ApplyGain();
    return DS_OK;
}

HRESULT Buffer::SetFrequency(DWORD frequency)
{
    if (IsPrimary()) return DSERR_CONTROLUNAVAIL;
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    frequency_ = frequency;
    // Playing a 22050 Hz buffer at 11025 gives a pitch of 0.5, half speed and an octave lower.
    const float pitch = frequency ? float(frequency) / float(format_.nSamplesPerSec) : 1.0f;
    alSourcef(source_, AL_PITCH, pitch);
    return DS_OK;
}

HRESULT Buffer::GetStatus(DWORD* status)
{
    if (!status) return DSERR_INVALIDPARAM;
    *status = 0;
    if (IsPrimary()) return DS_OK;
    bool playing;
    if (IsStatic()) {
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        playing = state == AL_PLAYING;
        ALint loop = 0;
        alGetSourcei(source_, AL_LOOPING, &loop);
        looping_ = loop != 0;
    } else {
        std::lock_guard lock(device_->mutex_);
        playing = playing_;
    }
    if (playing) *status = DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

HRESULT Buffer::GetCurrentPosition(DWORD* play, DWORD* write)
{
    if (IsPrimary()) return DSERR_INVALIDCALL;
    DWORD at;
    if (IsStatic()) {
        ALint offset = 0;
        alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
        at = DWORD(offset) % size_;
    } else {
        std::lock_guard lock(device_->mutex_);
        ALint offset = 0;
        // For a queued source OpenAL counts the offset from the start of the oldest buffer still
        // queued, played ones included. playCursor_ is the ring position of that same buffer, so
        // their sum is right even before Pump removes what has been played.
        if (!queued_.empty()) alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
        at = (playCursor_ + DWORD(offset)) % size_;
    }
    if (play) *play = at;
    // Writing ahead of the cursor is safe past what is queued: one slice on.
    const DWORD ahead = format_.nAvgBytesPerSec * kSliceMs / 1000;
    // Rounded down to a whole frame: at 22050 Hz, 16-bit stereo, 25 ms is 88200 * 25 / 1000 = 2205
    // bytes, and the cursor goes 2204 ahead. It wraps at the end of the buffer.
    if (write) *write = (at + ahead - ahead % format_.nBlockAlign) % size_;
    return DS_OK;
}

HRESULT Buffer::Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2, DWORD flags)
{
    if (IsPrimary()) return DSERR_INVALIDCALL;
    if (!ptr1 || !bytes1) return DSERR_INVALIDPARAM;
    // Asked before mutex_ is taken, because for a stream it takes the device's mutex, which has to
    // come first in the lock order.
    if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size_;
    }
    if (offset >= size_ || bytes == 0 || bytes > size_) return DSERR_INVALIDPARAM;
    // A second Lock on the same thread is refused, since locking a std::mutex twice on one thread
    // would hang or worse. Another thread waits at the next line until Unlock.
    if (lockedBy_.load() == std::this_thread::get_id()) return DSERR_INVALIDCALL;
    // Stays locked after the call returns, until Unlock on the same thread. The pump waits for it
    // when it reaches this stream, so the time between the two calls should stay well under the
    // queued 75 ms.
    mutex_.lock();
    lockedBy_ = std::this_thread::get_id();
    uint8_t* base = IsStatic() ? shared_->bytes.data() : ring_.data();
    // A range past the end comes back in two parts: with 1000 bytes, an offset of 900 and 300
    // wanted, ptr1 gets 100 bytes at 900 and ptr2 gets 200 at the start.
    const DWORD first = std::min(bytes, size_ - offset);
    *ptr1 = base + offset;
    *bytes1 = first;
    if (ptr2) *ptr2 = first < bytes ? base : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    return DS_OK;
}

HRESULT Buffer::Unlock(void*, DWORD, void*, DWORD)
{
    // A std::mutex may be unlocked only by the thread that locked it, so a call from another
    // thread, or without a Lock, is refused.
    if (lockedBy_.load() != std::this_thread::get_id()) return DSERR_INVALIDCALL;
    if (IsStatic()) {
        // OpenAL takes new data only while no source holds the buffer.
        bool idle = true;
        for (ALuint s : shared_->sources) {
            ALint state = 0;
            alGetSourcei(s, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING || state == AL_PAUSED) idle = false;
        }
        if (idle) {
            for (ALuint s : shared_->sources) alSourcei(s, AL_BUFFER, 0);
            alBufferData(shared_->buffer, AlFormat(format_), shared_->bytes.data(), ALsizei(size_),
                         ALsizei(format_.nSamplesPerSec));
            for (ALuint s : shared_->sources) alSourcei(s, AL_BUFFER, ALint(shared_->buffer));
        }
    }
    // Cleared while the mutex is still held; afterwards it could wipe out the id that the next
    // thread has just written.
    lockedBy_ = std::thread::id();
    mutex_.unlock();
    return DS_OK;
}

HRESULT Buffer::Play(DWORD, DWORD, DWORD flags)
{
    if (IsPrimary()) return DS_OK;
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    if (IsStatic()) {
        alSourcei(source_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        // alSourcePlay on a source that is playing would start it again from the beginning; on a
        // paused one it goes on from where Stop left it.
        if (state != AL_PLAYING) alSourcePlay(source_);
        return DS_OK;
    }
    std::lock_guard lock(device_->mutex_);
    // On a stream already playing, only the looping flag has changed; QueueSlices reads it when it
    // next reaches the end of the ring.
    if (playing_) return DS_OK;
    playing_ = true;
    queueEnded_ = false;
    // The queue is empty here, so filling starts at the play cursor, where Stop,
    // SetCurrentPosition or the end of the last run left it.
    queueCursor_ = playCursor_;
    {
        std::lock_guard ring(mutex_);
        QueueSlices();
    }
    alSourcePlay(source_);
    return DS_OK;
}

HRESULT Buffer::Stop()
{
    if (IsPrimary()) return DS_OK;
    if (IsStatic()) {
        // A pause rather than a stop, because alSourceStop would lose the position, which Play
        // after Stop should keep.
        alSourcePause(source_);
        return DS_OK;
    }
    std::lock_guard lock(device_->mutex_);
    if (!playing_) return DS_OK;
    ALint offset = 0;
    // Read before UnqueueAll, which stops the source and with it loses the offset. The sum is then
    // rounded down to a whole frame so that Play can start from it.
    if (!queued_.empty()) alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    playCursor_ = (playCursor_ + DWORD(offset)) % size_;
    playCursor_ -= playCursor_ % format_.nBlockAlign;
    playing_ = false;
    UnqueueAll();
    SignalStop();
    return DS_OK;
}

HRESULT Buffer::SetCurrentPosition(DWORD position)
{
    if (IsPrimary()) return DSERR_INVALIDCALL;
    if (position >= size_) return DSERR_INVALIDPARAM;
    position -= position % format_.nBlockAlign;
    if (IsStatic()) {
        alSourcei(source_, AL_BYTE_OFFSET, ALint(position));
        return DS_OK;
    }
    std::lock_guard lock(device_->mutex_);
    playCursor_ = position;
    if (playing_) {
        // The queued slices hold sound from the old position, so they are dropped and the queue is
        // filled again from the new one.
        UnqueueAll();
        queueCursor_ = position;
        std::lock_guard ring(mutex_);
        QueueSlices();
        alSourcePlay(source_);
    }
    return DS_OK;
}

void Buffer::UnqueueAll()
{
    // OpenAL detaches a queue only from a source that is not playing or paused. Setting buffer 0
    // then frees all slices at once, played or not, and they go to spare_.
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    for (auto& q : queued_) spare_.push_back(q.first);
    queued_.clear();
}

// Under the device's mutex and the ring's.
void Buffer::QueueSlices()
{
    // A whole number of frames, and at least one, since a slice of 0 bytes would never move the
    // loop on. At 22050 Hz, 16-bit stereo: 2205 / 4 * 4 = 2204 bytes.
    const DWORD slice = std::max<DWORD>(format_.nBlockAlign,
                                        format_.nAvgBytesPerSec * kSliceMs / 1000 / format_.nBlockAlign *
                                            format_.nBlockAlign);
    while (queued_.size() < size_t(kSlicesQueued) && !queueEnded_) {
        // A slice never crosses the end of the ring; a short ring wraps as often as needed.
        const DWORD n = std::min(slice, size_ - queueCursor_);
        ALuint b = 0;
        if (!spare_.empty()) {
            b = spare_.back();
            spare_.pop_back();
        } else {
            alGenBuffers(1, &b);
            // Room for every buffer this source will have (at most one a
            // queued slice), so that giving them back never grows the list.
            spare_.reserve(size_t(kSlicesQueued));
        }
        // OpenAL copies the bytes here, so a later write to this part of the ring is not heard
        // until it is queued again. That is why the caller must hold the ring's mutex.
        alBufferData(b, AlFormat(format_), ring_.data() + queueCursor_, ALsizei(n), ALsizei(format_.nSamplesPerSec));
        alSourceQueueBuffers(source_, 1, &b);
        queued_.emplace_back(b, n);
        queueCursor_ += n;
        // With a ring of 5000 bytes and slices of 2204, the queue gets 2204, 2204 and 592, and
        // then the cursor is back at 0. A one-shot stream stops queueing there; a looping one goes
        // on from the start.
        if (queueCursor_ >= size_) {
            queueCursor_ = 0;
            if (!looping_) queueEnded_ = true;
        }
    }
}

void Buffer::SignalPassed(DWORD from, DWORD to)
{
    // Offsets in [from, to), the range just played (to may have wrapped to 0).
    for (const DSBPOSITIONNOTIFY& n : notify_) {
        if (n.dwOffset == DSBPN_OFFSETSTOP) continue;
        // When the range wraps, from is not below to: from 900 to 0 in a ring of 1000 takes
        // offsets 900 to 999. If one slice is the whole ring, from equals to and every offset
        // counts as passed, as it should.
        const bool passed = from < to ? (n.dwOffset >= from && n.dwOffset < to)
                                      : (n.dwOffset >= from || n.dwOffset < to);
        if (passed && n.hEventNotify) SetEvent(n.hEventNotify);
    }
}

void Buffer::SignalStop()
{
    for (const DSBPOSITIONNOTIFY& n : notify_)
        if (n.dwOffset == DSBPN_OFFSETSTOP && n.hEventNotify) SetEvent(n.hEventNotify);
}

// Under the device's mutex.
void Buffer::Pump()
{
    // Static buffers need no feeding, and a stopped stream has nothing queued.
    if (IsStatic() || !playing_ || !source_) return;
    std::lock_guard ring(mutex_);
    ALint processed = 0;
    // How many slices at the front of the queue have been played to the end; only those may be
    // unqueued while the source plays.
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !queued_.empty()) {
        ALuint b = queued_.front().first;
        const DWORD n = queued_.front().second;
        alSourceUnqueueBuffers(source_, 1, &b);
        queued_.pop_front();
        spare_.push_back(b);
        const DWORD from = playCursor_;
        // Moved on slice by slice, so every notification offset is tested against exactly one
        // range, in the order played.
        playCursor_ = (playCursor_ + n) % size_;
        SignalPassed(from, playCursor_);
    }
    // The end of a one-shot stream: its last slice ended at the end of the ring, so playCursor_
    // has wrapped to 0 and the next Play starts from the beginning. The stop event is signalled
    // after the offsets of the last slice.
    if (queued_.empty() && queueEnded_) {
        playing_ = false;
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        SignalStop();
        return;
    }
    QueueSlices();
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A source that played all its slices before this round has stopped by itself, and queueing
    // more does not start it again.
    if (state != AL_PLAYING) alSourcePlay(source_); // an underrun: go on
}

HRESULT Buffer::SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions)
{
    if (count && !positions) return DSERR_INVALIDPARAM;
    std::lock_guard lock(device_->mutex_);
    // The offsets may change only while the stream is stopped.
    if (playing_) return DSERR_INVALIDCALL;
    // All offsets are checked before the old list is replaced, so a refused call leaves it whole.
    // A count of 0 clears the list.
    for (DWORD i = 0; i < count; ++i)
        if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= size_) return DSERR_INVALIDPARAM;
    notify_.assign(positions, positions + count);
    return DS_OK;
}

// For the primary buffer this is the listener's position. Either way it is the applied value, so a
// deferred one shows up only after a commit.
HRESULT Buffer::GetPosition(D3DVECTOR* position)
{
    if (!position) return DSERR_INVALIDPARAM;
    std::lock_guard lock(device_->mutex_);
    *position = IsPrimary() ? device_->position_ : position_;
    return DS_OK;
}

HRESULT Buffer::SetPosition(float x, float y, float z, DWORD apply)
{
    std::lock_guard lock(device_->mutex_);
    if (IsPrimary()) {
        device_->pendingPosition_ = {x, y, z};
        device_->hasPendingPosition_ = true;
        // An immediate listener change commits everything that is waiting, deferred settings of
        // other buffers included.
        if (apply == DS3D_IMMEDIATE) device_->Commit();
        return DS_OK;
    }
    pendingPosition_ = {x, y, z};
    hasPos_ = pending_ = true;
    if (apply == DS3D_IMMEDIATE) {
        // Applies whatever is pending on this buffer, earlier deferred values too, but leaves
        // other buffers waiting. The cutoff is then tested again, as the new position may cross
        // the maximum distance.
        ApplyPending();
        UpdateCutoff();
    }
    return DS_OK;
}

HRESULT Buffer::SetMinDistance(float distance, DWORD apply)
{
    // Written as a negated test so that NaN is refused as well as zero and negative values.
    if (!(distance > 0)) return DSERR_INVALIDPARAM;
    std::lock_guard lock(device_->mutex_);
    pendingMin_ = distance;
    hasMin_ = pending_ = true;
    if (apply == DS3D_IMMEDIATE) {
        ApplyPending();
        UpdateCutoff();
    }
    return DS_OK;
}

HRESULT Buffer::SetMaxDistance(float distance, DWORD apply)
{
    if (!(distance > 0)) return DSERR_INVALIDPARAM;
    std::lock_guard lock(device_->mutex_);
    pendingMax_ = distance;
    hasMax_ = pending_ = true;
    if (apply == DS3D_IMMEDIATE) {
        ApplyPending();
        UpdateCutoff();
    }
    return DS_OK;
}

HRESULT Buffer::SetMode(DWORD mode, DWORD apply)
{
    if (mode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
    std::lock_guard lock(device_->mutex_);
    pendingMode_ = mode;
    hasMode_ = pending_ = true;
    if (apply == DS3D_IMMEDIATE) {
        ApplyPending();
        UpdateCutoff();
    }
    return DS_OK;
}

HRESULT Buffer::SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, DWORD apply)
{
    std::lock_guard lock(device_->mutex_);
    device_->pendingFront_ = {fx, fy, fz};
    device_->pendingTop_ = {tx, ty, tz};
    device_->hasPendingOrientation_ = true;
    if (apply == DS3D_IMMEDIATE) device_->Commit();
    return DS_OK;
}

HRESULT Buffer::SetDistanceFactor(float factor, DWORD)
{
    if (!(factor > 0)) return DSERR_INVALIDPARAM;
    std::lock_guard lock(device_->mutex_);
    device_->distanceFactor_ = factor;
    return DS_OK;
}

void Buffer::ApplyPending()
{
    if (!pending_ || IsPrimary()) return;
    // Only what changed goes to OpenAL: a commit moves many voices a frame.
    if (hasMode_ && pendingMode_ != mode_) {
        // A new mode changes what most of the source settings mean, so the pending values are
        // stored first and Apply3D sends the whole set once.
        if (hasPos_) position_ = pendingPosition_;
        if (hasMin_) min_ = pendingMin_;
        if (hasMax_) max_ = pendingMax_;
        mode_ = pendingMode_;
        Apply3D();
    } else if (Is3D() && mode_ != DS3DMODE_DISABLE) {
        if (hasPos_) {
            position_ = pendingPosition_;
            alSource3f(source_, AL_POSITION, position_.x, position_.y, -position_.z);
        }
        if (hasMin_) {
            min_ = pendingMin_;
            alSourcef(source_, AL_REFERENCE_DISTANCE, min_);
        }
        if (hasMax_) {
            max_ = pendingMax_;
            alSourcef(source_, AL_MAX_DISTANCE, max_);
        }
    } else {
        // With 3-D off the values are only stored, as sending them would move a source that must
        // stay on the listener. Apply3D sends them when the mode changes back.
        if (hasPos_) position_ = pendingPosition_;
        if (hasMin_) min_ = pendingMin_;
        if (hasMax_) max_ = pendingMax_;
    }
    pending_ = hasPos_ = hasMin_ = hasMax_ = hasMode_ = false;
}

void Buffer::UpdateCutoff()
{
    if (IsPrimary() || !Is3D() || !source_) return;
    bool cut = false;
    // OpenAL's clamped model stops fading at the maximum distance but goes on playing, so the
    // silence beyond it is made here. With a maximum of 100, a source at exactly 100 is still
    // heard and one at 101 is not. In DS3DMODE_DISABLE nothing is cut.
    if (mode_ == DS3DMODE_NORMAL) cut = DistanceOf(position_, device_->position_) > max_;
    // A head-relative position is already measured from the listener, so the distance is taken
    // from the origin.
    if (mode_ == DS3DMODE_HEADRELATIVE) cut = DistanceOf(position_, {0, 0, 0}) > max_;
    // Most calls change nothing, and this spares OpenAL a gain update for every buffer at each
    // commit.
    if (cut == cutoff_) return;
    cutoff_ = cut;
    ApplyGain();
}

HRESULT Buffer::Get(REFGUID set, ULONG id, void*, ULONG, void* data, ULONG dataBytes, ULONG* returned)
{
    if (!(set == DSPROPSETID_EAX20_ListenerProperties)) return E_NOTIMPL;
    std::lock_guard lock(device_->mutex_);
    if (id == DSPROPERTY_EAXLISTENER_ENVIRONMENT && data && dataBytes >= 4) {
        // Copied as raw bytes, so the caller's pointer needs no particular alignment; the
        // environment is a DWORD and the size a float, 4 bytes each.
        std::memcpy(data, &device_->environment_, 4);
    } else if (id == DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE && data && dataBytes >= 4) {
        std::memcpy(data, &device_->environmentSize_, 4);
    } else {
        return DSERR_INVALIDPARAM;
    }
    if (returned) *returned = 4;
    return DS_OK;
}

HRESULT Buffer::Set(REFGUID set, ULONG id, void*, ULONG, void* data, ULONG dataBytes)
{
    if (!(set == DSPROPSETID_EAX20_ListenerProperties)) return E_NOTIMPL;
    if (!data || dataBytes < 4) return DSERR_INVALIDPARAM;
    // The top bit of the id is a flag, not part of the number: 0x8000000B means environment (11),
    // deferred. It has to be removed before the ids are compared.
    const bool deferred = (id & DSPROPERTY_EAXLISTENER_DEFERRED) != 0;
    id &= ~DSPROPERTY_EAXLISTENER_DEFERRED;
    std::lock_guard lock(device_->mutex_);
    if (id == DSPROPERTY_EAXLISTENER_ENVIRONMENT) {
        DWORD environment;
        std::memcpy(&environment, data, 4);
        return device_->SetEnvironment(environment, deferred);
    }
    if (id == DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE) {
        float size;
        std::memcpy(&size, data, 4);
        return device_->SetEnvironmentSize(size, deferred);
    }
    return E_NOTIMPL;
}

HRESULT Buffer::QuerySupport(REFGUID set, ULONG id, ULONG* support)
{
    if (!support) return DSERR_INVALIDPARAM;
    *support = 0;
    if (!(set == DSPROPSETID_EAX20_ListenerProperties)) return E_NOTIMPL;
    if (id != DSPROPERTY_EAXLISTENER_ENVIRONMENT && id != DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE) return E_NOTIMPL;
    *support = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    return DS_OK;
}

} // namespace

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void* context)
{
    if (!callback) return DSERR_INVALIDPARAM;
    // A callback that returns FALSE ends the enumeration, so the second entry is then not offered.
    if (!callback(nullptr, "Primary Sound Driver", "", context)) return DS_OK;
    // A local copy, because the callback takes a pointer it could write through; the pointer is
    // good only during the call.
    GUID guid = kDeviceGuid;
    callback(&guid, "OpenAL Soft", "openal", context);
    return DS_OK;
}

// A process that forks while the pump thread holds the device's lock would
// leave its child waiting on that lock for ever (the thread is not copied):
// the fork waits until no thread holds the open device's lock, and both sides
// go on with it free. The child has no pump; its device still takes calls.
void LockForFork()
{
    // g_openMutex first, as elsewhere: it keeps g_open from changing until UnlockAfterFork has
    // run, so both functions see the same device.
    g_openMutex.lock();
    if (g_open) g_open->mutex_.lock();
}

void UnlockAfterFork()
{
    if (g_open) g_open->mutex_.unlock();
    g_openMutex.unlock();
}

HRESULT DirectSoundCreate8(const GUID* guid, IDirectSound8** device, IUnknown* outer)
{
    static std::once_flag forkHandlers;
    // Registered once per process, because pthread_atfork handlers cannot be removed and a second
    // pair would lock the same mutexes twice.
    std::call_once(forkHandlers, [] { pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork); });
    if (!device) return DSERR_INVALIDPARAM;
    *device = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (guid && !(*guid == kDeviceGuid)) return DSERR_NODRIVER;
    Device* d = nullptr;
    HRESULT hr = S_OK;
    {
        // Held through Open, so two threads cannot both find g_open empty and open a device each.
        std::lock_guard lock(g_openMutex);
        if (g_open) return DSERR_ALLOCATED;
        d = new Device();
        hr = d->Open();
        if (SUCCEEDED(hr)) {
            g_open = d;
            *device = d;
            return DS_OK;
        }
    }
    // Outside the lock: the device's destructor takes it too.
    d->Release();
    return hr;
}

namespace dsound {

void SetDeviceProfile(const DeviceProfile& profile)
{
    std::lock_guard lock(g_settingsMutex);
    g_profile = profile;
}

DeviceProfile GetDeviceProfile()
{
    std::lock_guard lock(g_settingsMutex);
    return g_profile;
}

void SetLoopback(bool on, DWORD rate, int channels)
{
    std::lock_guard lock(g_settingsMutex);
    g_loopback = on;
    g_loopbackRate = rate;
    // Any count other than 4 becomes stereo, so Device::Open and Render have just two layouts to
    // deal with.
    g_loopbackChannels = channels == 4 ? 4 : 2;
}

bool RenderLoopback(float* out, DWORD frames)
{
    Device* d;
    {
        std::lock_guard lock(g_openMutex);
        d = g_open;
    }
    return d && d->Render(out, frames);
}

DWORD MixerRate()
{
    std::lock_guard lock(g_openMutex);
    return g_open ? g_open->rate_ : 0;
}

namespace {
std::mutex g_shutdownMutex;
void (*g_shutdown)(void*) = nullptr;
void* g_shutdownOwner = nullptr;
} // namespace

void FailNextPrimaryBuffer() { g_failPrimary = true; }
void FailNextCooperativeLevel() { g_failCooperativeLevel = true; }

void SetDeviceShutdown(void (*shutdown)(void* owner), void* owner)
{
    std::lock_guard lock(g_shutdownMutex);
    g_shutdown = shutdown;
    g_shutdownOwner = owner;
}

void ClearDeviceShutdown(void* owner)
{
    std::lock_guard lock(g_shutdownMutex);
    // An owner that has been replaced cannot remove its successor's function.
    if (g_shutdownOwner != owner) return;
    g_shutdown = nullptr;
    g_shutdownOwner = nullptr;
}

void ShutdownDevice()
{
    void (*shutdown)(void*);
    void* owner;
    {
        // Copied out and called with the mutex free, so the function may itself call
        // ClearDeviceShutdown, which takes the same mutex.
        std::lock_guard lock(g_shutdownMutex);
        shutdown = g_shutdown;
        owner = g_shutdownOwner;
    }
    if (shutdown) shutdown(owner);
}

bool DeviceHasReverb()
{
    std::lock_guard lock(g_openMutex);
    return g_open && g_open->efx_;
}

} // namespace dsound
