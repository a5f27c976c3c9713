// The DirectSound layer measured: sound rendered through the loopback device
// into memory, then its level per channel, its pitch by zero crossings and
// its reverb tail compared with what the calls asked for.
#include "dsound/DSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sync/Sync.h"

namespace {

// The loopback renders at this rate, so frame counts are times: 8820 frames are 0.2 s, and one
// period of the 441 Hz tone is 100 frames.
constexpr DWORD kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A loopback device of `channels` outputs, closed at the end.
class Loopback {
public:
    // The loopback is switched on before the device is created, so that the device comes up on it.
    // A constructor cannot use ASSERT, so a failure here is recorded and ds_ may stay null.
    explicit Loopback(int channels = 2) : channels_(channels)
    {
        dsound::SetLoopback(true, kRate, channels);
        EXPECT_EQ(DirectSoundCreate8(nullptr, &ds_, nullptr), DS_OK);
    }
    // The device goes before the loopback mode does. Tests declare this object first and release
    // their buffers by hand, so the buffers are gone by then.
    ~Loopback()
    {
        if (ds_) ds_->Release();
        dsound::SetLoopback(false);
    }
    IDirectSound8* operator->() { return ds_; }
    IDirectSound8* Get() { return ds_; }
    // The result is interleaved: sample c of frame i is at i * channels + c, which is how the
    // measuring functions below index it.
    std::vector<float> Render(DWORD frames)
    {
        std::vector<float> out(size_t(frames) * channels_);
        EXPECT_TRUE(dsound::RenderLoopback(out.data(), frames));
        return out;
    }
    int channels_;
    IDirectSound8* ds_ = nullptr;
};

// One frame is 2 bytes, hence rate * 2 bytes a second and a block align of 2.
WAVEFORMATEX Mono16(DWORD rate) { return {WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0}; }

// A static mono 16-bit buffer holding a sine of `hz` (a whole number of cycles).
IDirectSoundBuffer* Sine(IDirectSound8* ds, double hz, DWORD rate, DWORD flags, DWORD frames = 0)
{
    WAVEFORMATEX f = Mono16(rate);
    // One second holds a whole number of cycles for a whole hz, so the loop joins without a click.
    // Shorter lengths are for sounds that are played once or not at all.
    if (!frames) frames = rate; // one second
    DSBUFFERDESC desc{36, DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | flags, frames * 2, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    if (!b) return nullptr;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // A lock of the entire buffer from offset 0 does not wrap, so the first pointer covers it all
    // and only that part is filled.
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    auto* s = static_cast<int16_t*>(p1);
    // The peak is just under half of full scale, which leaves room for two copies in phase: 32000
    // still fits in 16 bits.
    for (DWORD i = 0; i < n1 / 2; ++i) s[i] = int16_t(std::lround(16000 * std::sin(2 * kPi * hz * i / rate)));
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    return b;
}

// The interface carries a reference of its own, so the caller releases it as well as the buffer.
IDirectSound3DBuffer* As3D(IDirectSoundBuffer* b)
{
    IDirectSound3DBuffer* b3 = nullptr;
    EXPECT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), S_OK);
    return b3;
}

// Works on frames from up to, but not including, to; a to of 0 or past the end means the end. An
// empty range gives 0 rather than a division by zero.
double Rms(const std::vector<float>& s, int channels, int channel, size_t from = 0, size_t to = 0)
{
    const size_t frames = s.size() / channels;
    if (!to || to > frames) to = frames;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i * channels + channel]) * s[i * channels + channel];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Adds the channels as powers, so a sound's level does not depend on which channel carries it:
// levels of 0.3 and 0.4 give 0.5.
double Mix(const std::vector<float>& s, int channels, size_t from = 0, size_t to = 0)
{
    double sum = 0;
    for (int c = 0; c < channels; ++c) sum += std::pow(Rms(s, channels, c, from, to), 2);
    return std::sqrt(sum);
}

// Upward zero crossings a second of channel 0.
double Pitch(const std::vector<float>& s, int channels, size_t skip)
{
    const size_t frames = s.size() / channels;
    int crossings = 0;
    // Each sample is compared with the one before it, so the scan starts one past the skipped
    // frames.
    for (size_t i = skip + 1; i < frames; ++i)
        if (s[(i - 1) * channels] < 0 && s[i * channels] >= 0) ++crossings;
    // A 441 Hz tone crosses about 436 times in 44100 - 512 = 43588 frames, which gives 441.1. One
    // crossing more or less shifts a one-second measurement by about 1 Hz.
    return crossings * double(kRate) / double(frames - skip);
}

struct GainCase {
    LONG mB;
};

class DirectSoundGain : public testing::TestWithParam<GainCase> {};

// The levels of the linear volumes 1.0, 0.5, 0.25 and 0.01 as millibels
// (1000 log2 v): a gain of 10^(mB/2000) against the same sound at 0 mB.
TEST_P(DirectSoundGain, LevelFollowsTheMillibels)
{
    Loopback ds;
    IDirectSoundBuffer* b = Sine(ds.Get(), 441, kRate, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const double full = Mix(ds.Render(8820), 2);
    // The level at 0 mB is the divisor below, so a silent render has to end the test here.
    ASSERT_GT(full, 0.05);
    ASSERT_EQ(b->SetVolume(GetParam().mB), DS_OK);
    ds.Render(1024); // the mixer's gain ramp
    const double level = Mix(ds.Render(8820), 2);
    // The formula would give 0.00001 for DSBVOLUME_MIN, but that value stands for silence.
    const double want = GetParam().mB == DSBVOLUME_MIN ? 0.0 : std::pow(10.0, GetParam().mB / 2000.0);
    // The 2% follows loud levels, while the fixed 0.01 decides for quiet ones: -6644 wants only
    // about 0.0005.
    EXPECT_NEAR(level / full, want, 0.01 + want * 0.02) << GetParam().mB;
    b->Release();
}

// -600 is the value that lands near half the amplitude, 10^-0.3 = 0.501; -1000 gives 0.316.
INSTANTIATE_TEST_SUITE_P(Volumes, DirectSoundGain,
                         testing::Values(GainCase{0}, GainCase{-1000}, GainCase{-2000}, GainCase{-6644},
                                         GainCase{-600}, GainCase{DSBVOLUME_MIN}));

TEST(DirectSound, VolumeAboveFullAndBelowSilenceIsRefused)
{
    Loopback ds;
    IDirectSoundBuffer* b = Sine(ds.Get(), 441, kRate, 0);
    // 2.0 as millibels is +1000: DirectSound has no gain above 0 mB.
    EXPECT_EQ(b->SetVolume(1000), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(DSBVOLUME_MIN - 1), DSERR_INVALIDPARAM);
    // Starts at a value the buffer should not report, so a GetVolume that writes nothing is
    // noticed. The 0 expected below shows that the refused calls left the volume alone.
    LONG v = 1;
    b->GetVolume(&v);
    EXPECT_EQ(v, 0);
    b->Release();
}

// louder and quieter are channel indices into the rendered frames, and name becomes part of the
// test's name.
struct AxisCase {
    const char* name;
    float x, y, z; // DirectSound coordinates
    int channels;
    int louder, quieter; // channels compared
};

class DirectSoundAxes : public testing::TestWithParam<AxisCase> {};

// Left and right on stereo; ahead and behind on four speakers (front pair
// against back pair), with the listener at its default facing +z.
TEST_P(DirectSoundAxes, SourceIsHeardFromItsSide)
{
    const AxisCase& c = GetParam();
    Loopback ds(c.channels);
    IDirectSoundBuffer* b = Sine(ds.Get(), 441, kRate, DSBCAPS_CTRL3D);
    IDirectSound3DBuffer* b3 = As3D(b);
    ASSERT_NE(b3, nullptr);
    // The position is set before Play, so the tone is heard from its place from the start.
    ASSERT_EQ(b3->SetPosition(c.x, c.y, c.z, DS3D_IMMEDIATE), DS_OK);
    b->Play(0, 0, DSBPLAY_LOOPING);
    const auto s = ds.Render(8820);
    // The first 1024 frames are left out, so that the start of the sound does not weigh on the
    // comparison.
    const double louder = Rms(s, c.channels, c.louder, 1024), quieter = Rms(s, c.channels, c.quieter, 1024);
    // The added 0.01 makes a silent render fail, where 0 against 0 would otherwise be a close
    // call.
    EXPECT_GT(louder, 2 * quieter + 0.01) << c.name << " " << louder << " " << quieter;
    b3->Release();
    b->Release();
}

// On four outputs the cases compare channel 0 with channel 2, one from the front pair and one from
// the back pair.
INSTANTIATE_TEST_SUITE_P(Sides, DirectSoundAxes,
                         testing::Values(AxisCase{"left", -3, 0, 0, 2, 0, 1}, AxisCase{"right", 3, 0, 0, 2, 1, 0},
                                         AxisCase{"ahead", 0, 0, 3, 4, 0, 2}, AxisCase{"behind", 0, 0, -3, 4, 2, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// Inverse distance clamped, rolloff 1, minimum 1: a level of 1/d from the
// minimum on, full inside it, and silence past the maximum (10).
TEST(DirectSound, DistanceLawAndSilencePastTheMaximum)
{
    Loopback ds;
    IDirectSoundBuffer* b = Sine(ds.Get(), 441, kRate, DSBCAPS_CTRL3D);
    IDirectSound3DBuffer* b3 = As3D(b);
    b3->SetMinDistance(1, DS3D_IMMEDIATE);
    b3->SetMaxDistance(10, DS3D_IMMEDIATE);
    b->Play(0, 0, DSBPLAY_LOOPING);
    // Moves the source while it keeps looping, throws away 2048 frames so the new gain settles,
    // then measures 0.2 s.
    auto levelAt = [&](float d) {
        b3->SetPosition(0, 0, d, DS3D_IMMEDIATE);
        ds.Render(2048);
        return Mix(ds.Render(8820), 2);
    };
    // Later levels are divided by this one, which cancels the tone's own amplitude and the
    // panning.
    const double one = levelAt(1);
    ASSERT_GT(one, 0.05);
    EXPECT_NEAR(levelAt(0.5f) / one, 1.0, 0.02);
    EXPECT_NEAR(levelAt(2) / one, 0.5, 0.02);
    EXPECT_NEAR(levelAt(4) / one, 0.25, 0.02);
    // Just inside the maximum the inverse law still holds, at about 0.105.
    EXPECT_NEAR(levelAt(9.5f) / one, 1 / 9.5, 0.02);
    // Without the cutoff, 1/10.5 of a level above 0.05 would be more than 0.004, far over this
    // limit.
    EXPECT_LT(levelAt(10.5f), 1e-4);
    // The listener coming closer brings it back.
    IDirectSoundBuffer* primary = nullptr;
    // The primary buffer is described without a size or a format; it is wanted here only as the
    // way to the listener.
    DSBUFFERDESC pd{36, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, {}};
    ASSERT_EQ(ds->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
    IDirectSound3DListener* listener = nullptr;
    ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), S_OK);
    // The source is still at 10.5 from the last levelAt, so the listener at 8.5 is 2 away and the
    // level should be half.
    listener->SetPosition(0, 0, 8.5f, DS3D_IMMEDIATE);
    ds.Render(2048);
    EXPECT_NEAR(Mix(ds.Render(8820), 2) / one, 0.5, 0.02);
    listener->Release();
    primary->Release();
    b3->Release();
    b->Release();
}

// Deferred settings change nothing audible until the commit.
TEST(DirectSound, DeferredSettingsWaitForTheCommit)
{
    Loopback ds;
    IDirectSoundBuffer* primary = nullptr;
    DSBUFFERDESC pd{36, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, {}};
    ASSERT_EQ(ds->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
    IDirectSound3DListener* listener = nullptr;
    ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), S_OK);
    IDirectSoundBuffer* b = Sine(ds.Get(), 441, kRate, DSBCAPS_CTRL3D);
    IDirectSound3DBuffer* b3 = As3D(b);
    // Straight ahead, so both channels start out equal; the check before the commit relies on
    // that.
    b3->SetPosition(0, 0, 3, DS3D_IMMEDIATE);
    b->Play(0, 0, DSBPLAY_LOOPING);
    listener->SetPosition(6, 0, 3, DS3D_DEFERRED); // the source would be on the left
    b3->SetMaxDistance(2, DS3D_DEFERRED);          // and silent
    auto s = ds.Render(8820);
    // An early listener move would unbalance the channels, and an early maximum distance would
    // silence both, leaving 0/0, which also fails the comparison.
    EXPECT_NEAR(Rms(s, 2, 0, 1024) / Rms(s, 2, 1, 1024), 1.0, 0.05);
    ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
    // After the commit the source is 6 away with a maximum of 2, so it would be silent. Raising
    // the maximum makes it audible again and shows the listener's move by the louder left channel.
    b3->SetMaxDistance(100, DS3D_IMMEDIATE);
    ds.Render(2048);
    s = ds.Render(8820);
    EXPECT_GT(Rms(s, 2, 0), 2 * Rms(s, 2, 1));
    listener->Release();
    primary->Release();
    b3->Release();
    b->Release();
}

// hz is the expected pitch, 441 * frequency / 22050: 33075 gives 661.5.
struct PitchCase {
    DWORD frequency;
    double hz;
};

class DirectSoundPitch : public testing::TestWithParam<PitchCase> {};

// A 441 Hz tone stored at 22050 Hz, played at other frequencies.
TEST_P(DirectSoundPitch, FrequencyScalesThePitch)
{
    Loopback ds;
    // The buffer holds one second at its stored rate. At 44100 it lasts half a second, so the
    // render below runs through the loop and a bad join would show.
    IDirectSoundBuffer* b = Sine(ds.Get(), 441, 22050, 0);
    ASSERT_EQ(b->SetFrequency(GetParam().frequency), DS_OK);
    b->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_NEAR(Pitch(ds.Render(kRate), 2, 512), GetParam().hz, GetParam().hz * 0.01);
    b->Release();
}

INSTANTIATE_TEST_SUITE_P(Frequencies, DirectSoundPitch,
                         testing::Values(PitchCase{DSBFREQUENCY_ORIGINAL, 441}, PitchCase{22050, 441},
                                         PitchCase{44100, 882}, PitchCase{11025, 220.5}, PitchCase{33075, 661.5}));

TEST(DirectSound, BuffersOutsideTheRulesAreRefused)
{
    Loopback ds;
    WAVEFORMATEX stereo{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    IDirectSoundBuffer* b = nullptr;
    // The format itself is valid; the combination of stereo and 3D control is what is refused.
    DSBUFFERDESC d{36, DSBCAPS_STATIC | DSBCAPS_CTRL3D, 4000, 0, &stereo, {}};
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(b, nullptr);
    WAVEFORMATEX bad = stereo;
    bad.nBlockAlign = 0;
    // The whole description is assigned anew for each case, so no field is carried over from the
    // one before.
    d = {36, DSBCAPS_STATIC, 4000, 0, &bad, {}};
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_BADFORMAT);
    d = {36, DSBCAPS_STATIC, 0, 0, &stereo, {}};
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
    // A structure size one less than the 36 used elsewhere is refused even though the rest is
    // valid.
    d = {35, DSBCAPS_STATIC, 4000, 0, &stereo, {}};
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
    b = Sine(ds.Get(), 441, kRate, 0);
    // The lowest frequency DirectSound allows is 100, so this is the first value below the range,
    // as the next line is the first above it.
    EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(DSBFREQUENCY_MAX + 1), DSERR_INVALIDPARAM);
    IDirectSound3DBuffer* b3 = nullptr;
    // The buffer was made without DSBCAPS_CTRL3D, so it has no 3D interface to hand out.
    EXPECT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), E_NOINTERFACE);
    // One device at a time.
    IDirectSound8* second = nullptr;
    // ds still holds its device at this point, which is what makes the second creation fail.
    EXPECT_EQ(DirectSoundCreate8(nullptr, &second, nullptr), DSERR_ALLOCATED);
    b->Release();
}

// A duplicate plays the same data on a source of its own.
TEST(DirectSound, DuplicateSharesTheData)
{
    Loopback ds;
    IDirectSoundBuffer* b = Sine(ds.Get(), 441, kRate, 0);
    IDirectSoundBuffer* dup = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(b, &dup), DS_OK);
    // Only the duplicate plays at first, so the reference level is that of a single source.
    dup->Play(0, 0, DSBPLAY_LOOPING);
    const double one = Mix(ds.Render(8820), 2);
    EXPECT_GT(one, 0.05);
    // Over half a second one crossing counts for 2 Hz, hence the wider margin of 5.
    EXPECT_NEAR(Pitch(ds.Render(kRate / 2), 2, 0), 441, 5);
    b->Play(0, 0, DSBPLAY_LOOPING);
    // Both sources are rewound with no render in between, so they advance in step. With any other
    // offset the sum would fall short of twice the level.
    b->SetCurrentPosition(0);
    dup->SetCurrentPosition(0);
    EXPECT_NEAR(Mix(ds.Render(8820), 2) / one, 2.0, 0.05); // in phase: twice the level
    b->Release();                                           // the duplicate keeps the data
    // Back to a single source: the original is silent once released, and the duplicate plays on.
    EXPECT_NEAR(Mix(ds.Render(8820), 2) / one, 1.0, 0.05);
    DWORD status = 0;
    dup->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    dup->Release();
}

struct ProfileCase {
    const char* name;
    dsound::DeviceProfile profile;
};

class DirectSoundProfiles : public testing::TestWithParam<ProfileCase> {};

// The device reports the profile's caps; without EFX no buffer answers the
// EAX property set.
TEST_P(DirectSoundProfiles, CapsAndPropertySetFollowTheProfile)
{
    const dsound::DeviceProfile p = GetParam().profile;
    // The profile is set before the enumeration and before the device is created, so that both go
    // by it.
    dsound::SetDeviceProfile(p);
    std::vector<bool> guids;
    // The callback is a plain function pointer, so the lambda captures nothing and reaches the
    // vector through the context pointer. Returning TRUE keeps the enumeration going.
    DirectSoundEnumerate(
        [](GUID* g, const char*, const char*, void* c) {
            static_cast<std::vector<bool>*>(c)->push_back(g != nullptr);
            return TRUE;
        },
        &guids);
    // The first entry is the default device, which comes with a null GUID; the second has a GUID
    // of its own.
    EXPECT_EQ(guids, (std::vector<bool>{false, true}));
    {
        // Lives in an inner scope so that the device is released before the profile is put back.
        Loopback ds;
        DSCAPS caps{};
        caps.dwSize = sizeof caps;
        ASSERT_EQ(ds->GetCaps(&caps), DS_OK);
        EXPECT_EQ(caps.dwFlags, p.flags);
        EXPECT_EQ(caps.dwMaxSecondarySampleRate, p.maxRate);
        // Eight frames are enough, as this buffer is never played.
        IDirectSoundBuffer* b = Sine(ds.Get(), 441, kRate, DSBCAPS_CTRL3D, 8);
        IKsPropertySet* set = nullptr;
        const HRESULT hr = b->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&set));
        // The property set needs both the profile's consent and an OpenAL device with reverb, so
        // the test also holds on machines without EFX.
        EXPECT_EQ(SUCCEEDED(hr), p.efx && dsound::DeviceHasReverb());
        if (set) set->Release();
        b->Release();
    }
    // The profile outlives the device, so the default is restored for the tests that follow.
    dsound::SetDeviceProfile({});
}

INSTANTIATE_TEST_SUITE_P(Profiles, DirectSoundProfiles,
                         testing::Values(ProfileCase{"standard", {}}, ProfileCase{"nothing", {0, 11025, true}},
                                         ProfileCase{"emulated", {DSCAPS_EMULDRIVER | DSCAPS_PRIMARYSTEREO, 48000, true}},
                                         ProfileCase{"noefx", {DSCAPS_PRIMARYSTEREO, 48000, false}}),
                         [](const auto& i) { return std::string(i.param.name); });

// The energy of a 50-ms burst's tail from 0.3 s to 1.5 s after it, in an environment.
double Tail(DWORD environment, float size)
{
    Loopback ds;
    // A level is never negative, so -1 tells the caller that there is no reverb to measure.
    if (!dsound::DeviceHasReverb()) return -1;
    // 44100 / 20 = 2205 frames, the 50 ms of the burst.
    IDirectSoundBuffer* b = Sine(ds.Get(), 441, kRate, DSBCAPS_CTRL3D, kRate / 20);
    IDirectSound3DBuffer* b3 = As3D(b);
    b3->SetPosition(0, 0, 1, DS3D_IMMEDIATE);
    IKsPropertySet* set = nullptr;
    EXPECT_EQ(b->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&set)), S_OK);
    ULONG support = 0;
    EXPECT_EQ(set->QuerySupport(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENT, &support),
              DS_OK);
    EXPECT_EQ(support, KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET);
    EXPECT_EQ(set->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENT, nullptr, 0,
                       &environment, 4),
              DS_OK);
    // A size of 0 keeps the environment's own. The size is set after the environment, because in
    // EAX choosing an environment also sets its size.
    if (size > 0) {
        EXPECT_EQ(set->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE, nullptr, 0,
                           &size, 4),
                  DS_OK);
    }
    b->Play(0, 0, 0);
    const auto s = ds.Render(kRate * 3 / 2);
    set->Release();
    b3->Release();
    b->Release();
    // Frames 13230 to 66150 of the render; the burst itself ended at frame 2205, so what is left
    // is reverb.
    return Mix(s, 2, kRate * 3 / 10, kRate * 3 / 2);
}

constexpr DWORD kPaddedCell = 1, kHangar = 10;

TEST(DirectSoundReverb, HangarRingsLongerThanAPaddedCellAndSizeLengthensIt)
{
    const double padded = Tail(kPaddedCell, 0);
    if (padded < 0) GTEST_SKIP() << "no EFX in this OpenAL";
    const double hangar = Tail(kHangar, 0);
    // The small constant demands an audible hangar tail even when the padded cell leaves none at
    // all.
    EXPECT_GT(hangar, 10 * padded + 1e-5) << hangar << " " << padded;
    // The environment is the same in both calls, so a difference in the tails comes from the size
    // alone.
    const double bigger = Tail(kHangar, 100);
    const double smaller = Tail(kHangar, 10);
    EXPECT_GT(bigger, 1.5 * smaller) << bigger << " " << smaller;
}

TEST(DirectSoundReverb, EnvironmentsPastTheTableAreRefused)
{
    Loopback ds;
    if (!dsound::DeviceHasReverb()) GTEST_SKIP() << "no EFX in this OpenAL";
    IDirectSoundBuffer* b = Sine(ds.Get(), 441, kRate, DSBCAPS_CTRL3D, 8);
    IKsPropertySet* set = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&set)), S_OK);
    // The environments run from 0 to 25, so 26 is the first past the table and 25 below is the
    // last one accepted.
    DWORD env = 26;
    EXPECT_EQ(set->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENT, nullptr, 0, &env, 4),
              DSERR_INVALIDPARAM);
    env = 25;
    EXPECT_EQ(set->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENT, nullptr, 0, &env, 4),
              DS_OK);
    // Unlike an environment out of range, a size out of range is accepted and clamped. Get reads
    // back into the same variable, so finding 100 there shows that it was written.
    float size = 500;
    EXPECT_EQ(set->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE, nullptr, 0,
                       &size, 4),
              DS_OK);
    ULONG got = 0;
    EXPECT_EQ(set->Get(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE, nullptr, 0,
                       &size, 4, &got),
              DS_OK);
    EXPECT_EQ(size, 100.0f); // clamped to 1-100
    set->Release();
    b->Release();
}

// A streaming ring of a quarter second holding a rising ramp, looped: the
// output never drops out, the cursor moves, and the events fire at their
// offsets and at the stop.
TEST(DirectSoundStream, LoopedRingPlaysWithoutAGapAndSignals)
{
    Loopback ds;
    WAVEFORMATEX f = Mono16(kRate);
    // 11025 frames of 2 bytes, 22050 bytes in all.
    const DWORD bytes = kRate / 4 * 2;
    DSBUFFERDESC d{36, DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2, bytes, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    void* p1;
    void* p2;
    DWORD n1, n2;
    ASSERT_EQ(b->Lock(0, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    auto* s = static_cast<int16_t*>(p1);
    // The values run from 4000 to 21600, and 11025 frames hold exactly 25 ramps, so the ring's end
    // meets its start just as one ramp meets the next.
    for (DWORD i = 0; i < n1 / 2; ++i) s[i] = int16_t(4000 + (i % 441) * 40); // positive, never silent
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), S_OK);
    // Both events reset themselves and start unsignalled, so a wait of 0 below is a poll that also
    // clears the event.
    HANDLE half = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const DSBPOSITIONNOTIFY marks[] = {{bytes / 2, half}, {DSBPN_OFFSETSTOP, stop}};
    ASSERT_EQ(notify->SetNotificationPositions(2, marks), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(notify->SetNotificationPositions(2, marks), DSERR_INVALIDCALL); // not while playing
    const auto out = ds.Render(kRate);                                        // four laps
    size_t silent = 0;
    // Looks at channel 0 only. The quietest ramp value is about 0.12 of full scale, so a sample
    // under 0.001 can only be a gap.
    for (size_t i = 512; i < out.size() / 2; ++i)
        if (std::fabs(out[i * 2]) < 1e-3f) ++silent;
    EXPECT_EQ(silent, 0u);
    EXPECT_EQ(WaitForSingleObject(half, 0), WAIT_OBJECT_0);
    // Passing the end of a looping ring is not a stop; the event has to wait for the Stop call
    // below.
    EXPECT_NE(WaitForSingleObject(stop, 0), WAIT_OBJECT_0);
    DWORD play = 0;
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_LT(play, bytes);
    ASSERT_EQ(b->Stop(), DS_OK);
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_OBJECT_0);
    const auto after = ds.Render(4096);
    // The first 1024 frames are passed over, as sound may still be fading out right after the
    // stop.
    EXPECT_LT(Mix(after, 2, 1024), 1e-4);
    notify->Release();
    b->Release();
    // The events are closed only after the buffer that signals them has been released.
    CloseHandle(half);
    CloseHandle(stop);
}

// A ring played once stops by itself at its end and says so.
TEST(DirectSoundStream, OneShotRingStopsAtItsEnd)
{
    Loopback ds;
    WAVEFORMATEX f = Mono16(kRate);
    // 4410 frames, a tenth of a second, so the half second rendered below runs well past the end.
    const DWORD bytes = kRate / 10 * 2;
    DSBUFFERDESC d{36, DSBCAPS_CTRLPOSITIONNOTIFY, bytes, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), S_OK);
    HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const DSBPOSITIONNOTIFY mark{DSBPN_OFFSETSTOP, stop};
    notify->SetNotificationPositions(1, &mark);
    b->Play(0, 0, 0);
    ds.Render(kRate / 2);
    // Starts nonzero, so that the 0 expected below, neither playing nor looping, must have been
    // written by GetStatus.
    DWORD status = 1;
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    // Running out signals the same DSBPN_OFFSETSTOP mark as an explicit Stop does.
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_OBJECT_0);
    notify->Release();
    b->Release();
    CloseHandle(stop);
}

} // namespace
