#include "sound/device/HvSoundMgrPC.h"

#include "foundation/HvLog.h"
#include "foundation/LogDirectXError.h"
#include "framework/HvClock.h"

namespace {

template <class T>
void Free(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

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
    Shutdown();
    CoUninitialize();
}

bool HvSoundMgrPC::Setup(HWND window, int32_t soundCount)
{
    sampleCount_ = soundCount < 0 ? 0 : soundCount;
    window_ = window;
    return true;
}

void HvSoundMgrPC::Shutdown()
{
    // A device that went on after a failed primary buffer was marked shut down
    // inside Initialize; it is still released at teardown.
    if (shutDown_ && !initialised_) return;
    Release();
    shutDown_ = 1;
}

BOOL HvSoundMgrPC::Select(GUID* guid, const char* description, const char* module, void* context)
{
    auto* self = static_cast<HvSoundMgrPC*>(context);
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
    initialised_ = 1;
    return true;
}

void HvSoundMgrPC::CreatePrimaryBuffer()
{
    DSBUFFERDESC desc{36, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, {}};
    HRESULT hr = device_->CreateSoundBuffer(&desc, &primary_, nullptr);
    if (SUCCEEDED(hr)) {
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
        hr = primary_->SetFormat(&format);
    }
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
    const HRESULT hr = listener_->CommitDeferredSettings();
    if (FAILED(hr)) {
        LogDirectXError("HvSoundMgr: Unable to commit deferred settings", hr);
        return;
    }
    const float now = now_ ? now_() : ClockNow();
    if (lastSweep_ <= 0.0f) {
        lastSweep_ = now;
        return;
    }
    if (now - lastSweep_ >= 5.0f || now < lastSweep_) {
        UpdateSamples();
        lastSweep_ = now;
    }
}
