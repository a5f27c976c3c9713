/*
 * Owns the DirectSound device, its listener and the sample cache, and keeps lists of the effects
 * and music players that borrow from them. Setup comes first, as it sizes the cache and stores the
 * window that Initialize needs; Update then runs regularly to commit 3-D changes and time the idle
 * sweep. Samples are created on first request by GetSample and live until the cache is emptied.
 * Before that happens the lists are used to take back the voices, so no holder keeps a pointer
 * into a deleted sample.
 */
#include "sound/device/HvSoundMgrPC.h"

#include <algorithm>
#include <new>

#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "sound/device/HvMusic.h"
#include "sound/device/HvSndEffect.h"
#include "sound/device/HvSoundEnvironments.h"
#include "sound/device/HvSoundSample.h"
#include "foundation/LogDirectXError.h"
#include "framework/HvClock.h"

namespace {

template <class T>
void Free(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

// Without a clock the time is 0, which Update treats as not started, so no sweep runs.
float ClockNow()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->realTime : 0.0f;
}

} // namespace

HvSoundMgrPC* HvSoundMgrPC::GetInstance()
{
    static HvSoundMgrPC instance;
    return &instance;
}

HvSoundMgrPC::HvSoundMgrPC() { CoInitialize(nullptr); }

HvSoundMgrPC::~HvSoundMgrPC()
{
    // The hook set in Initialize carries this pointer, so it is cleared before the object goes.
    // Effects and music players also keep a raw pointer and call it from their destructors, so
    // they must be destroyed earlier. CoUninitialize comes last, after the COM objects are
    // released.
    dsound::ClearDeviceShutdown(this);
    Shutdown();
    CoUninitialize();
}

bool HvSoundMgrPC::Setup(HWND window, int32_t soundCount)
{
    SetSampleCount(soundCount);
    window_ = window;
    return true;
}

void HvSoundMgrPC::SetSampleCount(int32_t count)
{
    // The whole cache goes, even if the count is unchanged. Bindings survive, but only indices
    // below the new count can load again: after shrinking from 100 to 50, an effect on index 70
    // gets null from GetSample and its next Play fails.
    ReleaseSamples(true);
    if (count < 0) count = 0;
    try {
        samples_.resize(size_t(count), nullptr);
    } catch (const std::bad_alloc&) {
        // The old array and count stay.
    }
    ReleaseSamples(false);
}

void HvSoundMgrPC::ReleaseSamples(bool destroy)
{
    if (destroy) {
        // Voices belong to the samples: take them back from their holders first.
        for (HvSndEffect* e : effects_) e->DropSample();
        for (HvMusic* m : music_) m->DropSample();
    }
    for (HvSoundSample*& s : samples_) {
        if (destroy) delete s;
        s = nullptr;
    }
}

void HvSoundMgrPC::UpdateSamples()
{
    ++sweeps_;
    for (HvSoundSample* s : samples_)
        if (s) s->ReleaseIdle();
}

HvSoundSample* HvSoundMgrPC::GetSample(int32_t index, const char* name, bool streamed)
{
    if (index < 0 || index >= int32_t(samples_.size())) return nullptr;
    HvSoundSample*& slot = samples_[size_t(index)];
    // The first caller decides file and mode: once the slot is filled, a later name or streamed
    // flag is ignored. With an empty slot and no name the result is null. The sample takes
    // device_, alternateCache_ and software_ as they are now, so one made before Initialize has no
    // device and hands out no voices.
    if (name && *name && !slot) {
        HvFileName path;
        path.SetFileNameAndResolve(HvString(name));
        slot = new (std::nothrow) HvSoundSample(path.ToString().CStr(), device_, alternateCache_, software_, streamed);
    }
    return slot;
}

HvSndEffect* HvSoundMgrPC::CreateEffect(bool is3D, int32_t)
{
    // The constructor enters the effect in effects_, but the manager never deletes it; that is
    // left to the caller. The result is null when memory runs out.
    return new (std::nothrow) HvSndEffect(this, is3D, software_);
}

HvMusic* HvSoundMgrPC::CreateMusic() { return new (std::nothrow) HvMusic(this); }

void HvSoundMgrPC::RemoveEffect(HvSndEffect* e) { effects_.erase(std::remove(effects_.begin(), effects_.end(), e), effects_.end()); }

void HvSoundMgrPC::RemoveMusic(HvMusic* m) { music_.erase(std::remove(music_.begin(), music_.end(), m), music_.end()); }

void HvSoundMgrPC::SetEnvironment(int32_t type, int32_t)
{
    if (!initialised_ || type == environment_) return;
    const HvSoundEnvironment* e = HvGetSoundEnvironment(type);
    if (!e) {
        HvLog::Line("HvSoundMgrPC: environment type ", type, " is not one of 0-47");
        return;
    }
    environment_ = type;
    // The type is recorded even without EAX, so GetEnvironment still reports it.
    if (!propertySet_) return;
    DWORD environment = e->eaxEnvironment;
    // With a size, the environment is written deferred and the immediate size write makes both
    // take effect together. The environment must go first, because setting it resets the size to
    // that environment's default. Type 34 thus sends 12 deferred, then 25; type 8 sends a single
    // immediate 8.
    const ULONG id = DSPROPERTY_EAXLISTENER_ENVIRONMENT | (e->size > 0 ? DSPROPERTY_EAXLISTENER_DEFERRED : 0);
    HRESULT hr = propertySet_->Set(DSPROPSETID_EAX20_ListenerProperties, id, nullptr, 0, &environment, 4);
    if (e->size > 0) {
        float size = e->size;
        hr = propertySet_->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE, nullptr,
                               0, &size, 4);
    }
    if (FAILED(hr)) LogDirectXError("HvSoundMgr: Unable to set environment", hr);
}

void HvSoundMgrPC::Shutdown()
{
    // A device that went on after a failed primary buffer was marked shut down
    // inside Initialize; it is still released at teardown.
    if (shutDown_ && !initialised_) return;
    // While initialised_ is 0 this empties only the cache and leaves the interfaces alone, which
    // the failure paths in Initialize rely on.
    Release();
    shutDown_ = 1;
}

BOOL HvSoundMgrPC::Select(GUID* guid, const char* description, const char* module, void* context)
{
    auto* self = static_cast<HvSoundMgrPC*>(context);
    // DirectSound lists the primary driver with a null GUID; TRUE moves on to the next device.
    if (!guid) return TRUE;
    IDirectSound8* device = nullptr;
    if (FAILED(DirectSoundCreate8(guid, &device, nullptr)) || !device) return TRUE;
    DSCAPS caps{};
    caps.dwSize = sizeof caps;
    const bool accepted = SUCCEEDED(device->GetCaps(&caps)) && caps.dwMaxSecondarySampleRate >= 22050 &&
                          (caps.dwFlags & (DSCAPS_PRIMARYSTEREO | DSCAPS_SECONDARY16BIT)) != 0 &&
                          (caps.dwFlags & DSCAPS_EMULDRIVER) == 0;
    if (!accepted) {
        device->Release();
        return TRUE;
    }
    HvLog::Line("HvSoundMgrPC: Selecting sound device ", description ? description : "");
    HvLog::Line("   driver is ", module ? module : "");
    // The reference passes to the manager here, and returning FALSE ends the enumeration, so a
    // second device cannot overwrite it.
    self->device_ = device;
    self->deviceGuid_ = *guid;
    self->deviceFound_ = 1;
    return FALSE;
}

bool HvSoundMgrPC::Initialize(bool useEax, bool alternateCache, bool software)
{
    if (initialised_) return true;
    environment_ = -1;
    DirectSoundEnumerate(&Select, this);
    if (!device_) {
        const HRESULT hr = DirectSoundCreate8(nullptr, &device_, nullptr);
        if (FAILED(hr) || !device_) {
            device_ = nullptr;
            return LogDirectXError("HvndMgr: Could not create DirectSound ", hr);
        }
    }
    const HRESULT hr = device_->SetCooperativeLevel(window_, DSSCL_PRIORITY);
    if (FAILED(hr)) {
        Shutdown();
        // Not initialised yet, so Shutdown freed nothing: the device goes here.
        Free(device_);
        return LogDirectXError("HvndMgr: Could not set coop level ", hr);
    }
    CreatePrimaryBuffer();
    if (listener_) DetectEax(software ? false : useEax);
    software_ = software;
    alternateCache_ = software ? 1 : alternateCache;
    // Set only after CreatePrimaryBuffer: its failure path calls Shutdown, and with this flag
    // already 1 Release would free the device that is meant to go on.
    initialised_ = 1;
    dsound::SetDeviceShutdown([](void* self) { static_cast<HvSoundMgrPC*>(self)->Shutdown(); }, this);
    return true;
}

void HvSoundMgrPC::CreatePrimaryBuffer()
{
    // A primary buffer must be described with no size and no format; the format follows through
    // SetFormat.
    DSBUFFERDESC desc{36, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, {}};
    HRESULT hr = device_->CreateSoundBuffer(&desc, &primary_, nullptr);
    if (SUCCEEDED(hr)) {
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
        hr = primary_->SetFormat(&format);
    }
    // Each step runs only if the one before succeeded, so hr keeps the first failure for the log.
    if (SUCCEEDED(hr)) hr = primary_->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener_));
    if (SUCCEEDED(hr)) hr = listener_->SetPosition(0, 0, 0, DS3D_IMMEDIATE);
    if (SUCCEEDED(hr)) hr = listener_->SetDistanceFactor(1.0f, DS3D_IMMEDIATE);
    if (FAILED(hr)) {
        Shutdown();
        // The device goes on without a listener; what was made is freed now.
        Free(listener_);
        Free(primary_);
        LogDirectXError("HvndMgr: Could not create Primary Buffer ", hr);
    }
}

void HvSoundMgrPC::DetectEax(bool wanted)
{
    if (!wanted) return;
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    // The property set is reached through a secondary buffer, so this tiny one is made just for
    // that. On success both stay until Release; otherwise both are freed, and a null propertySet_
    // means no EAX.
    DSBUFFERDESC desc{36, DSBCAPS_STATIC | DSBCAPS_CTRL3D, 16, 0, &format, {}};
    HRESULT hr = device_->CreateSoundBuffer(&desc, &probe_, nullptr);
    if (FAILED(hr)) {
        probe_ = nullptr;
        LogDirectXError("HvSoundManager: Buffer for EAX support create failed: ", hr);
        return;
    }
    hr = probe_->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&propertySet_));
    if (FAILED(hr)) {
        propertySet_ = nullptr;
        LogDirectXError("HvSoundManager: Could not get propertyset ", hr);
        Free(probe_);
        return;
    }
    ULONG support = 0;
    hr = propertySet_->QuerySupport(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENT,
                                    &support);
    const ULONG both = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    if (SUCCEEDED(hr) && (support & both) == both) {
        HvLog::Line("HvSoundManager: EAX 2.0 Support Detected  ");
    } else {
        Free(propertySet_);
        Free(probe_);
    }
}

void HvSoundMgrPC::Release()
{
    // Samples hold buffers made by the device, so they go before it.
    ReleaseSamples(true);
    if (!initialised_) return;
    Free(propertySet_);
    Free(probe_);
    Free(listener_);
    Free(primary_);
    Free(device_);
    initialised_ = 0;
}

void HvSoundMgrPC::SetListener(const HvVector3& p, const HvVector3& f, const HvVector3& t)
{
    if (!initialised_ || !listener_) return;
    // Position and orientation are both deferred so that they change together at the commit. A
    // front of (1, 0, 0) is sent as (0, 0, 1).
    HRESULT hr = listener_->SetPosition(-p.y, p.z, p.x, DS3D_DEFERRED);
    if (FAILED(hr)) {
        LogDirectXError("HvSoundMgr: Unable to set Listener Position", hr);
        return;
    }
    hr = listener_->SetOrientation(-f.y, f.z, f.x, -t.y, t.z, t.x, DS3D_DEFERRED);
    if (FAILED(hr)) LogDirectXError("HvSoundMgr: Unable to set Listener orient", hr);
}

void HvSoundMgrPC::Update()
{
    if (!initialised_ || !listener_) return;
    // This also applies the deferred positions and distances of the effects.
    const HRESULT hr = listener_->CommitDeferredSettings();
    if (FAILED(hr)) {
        LogDirectXError("HvSoundMgr: Unable to commit deferred settings", hr);
        return;
    }
    const float now = now_ ? now_() : ClockNow();
    // The first call only notes the time, so a sweep never runs on the very first update.
    if (lastSweep_ <= 0.0f) {
        lastSweep_ = now;
        return;
    }
    // Noted at 10.0, the next sweep comes at 15.0 or later. If the clock falls back to 3.0, it
    // sweeps at once and counts from there, instead of waiting for the old time to return.
    if (now - lastSweep_ >= 5.0f || now < lastSweep_) {
        UpdateSamples();
        lastSweep_ = now;
    }
}
