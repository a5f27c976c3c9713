// The sound device object over the loopback device: the card it selects for
// each caps profile, EAX detection, the listener moving only at Update (heard
// as numbers), the 5-s sweep on the clock, and open/close cycles.
#include "sound/device/HvSoundMgrPC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "framework/HvClock.h"

namespace {

float g_now = 0;
float Now() { return g_now; }

class HvSoundMgrPCTest : public testing::Test {
protected:
    void SetUp() override { dsound::SetLoopback(true, 44100, 2); }
    void TearDown() override
    {
        device_.Release();
        dsound::SetLoopback(false);
        dsound::SetDeviceProfile({});
    }
    LogCapture log_;
    HvSoundMgrPC device_;
};

struct SelectCase {
    const char* name;
    dsound::DeviceProfile profile;
    bool found;
    bool eax;
};

class HvSoundMgrPCSelect : public HvSoundMgrPCTest, public testing::WithParamInterface<SelectCase> {};

TEST_P(HvSoundMgrPCSelect, ProfileDecidesTheCardAndEax)
{
    const SelectCase& c = GetParam();
    dsound::SetDeviceProfile(c.profile);
    device_.Setup(nullptr, 4);
    ASSERT_TRUE(device_.Initialize(true, false, false));
    EXPECT_TRUE(device_.IsInitialized());
    EXPECT_EQ(device_.DeviceFound(), c.found);
    EXPECT_NE(device_.GetDevice(), nullptr); // the default device otherwise
    EXPECT_TRUE(device_.HasListener());
    const bool efx = dsound::DeviceHasReverb();
    EXPECT_EQ(device_.HasEax(), c.eax && efx);
    const std::string& t = log_.Text();
    EXPECT_EQ(t.find("HvSoundMgrPC: Selecting sound device OpenAL Soft\n   driver is openal\n") != std::string::npos,
              c.found)
        << t;
    EXPECT_EQ(t.find("HvSoundManager: EAX 2.0 Support Detected  \n") != std::string::npos, c.eax && efx) << t;
    EXPECT_EQ(dsound::MixerRate(), 44100u); // the primary format is only recorded
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, HvSoundMgrPCSelect,
    testing::Values(SelectCase{"standard", {}, true, true},
                    SelectCase{"nothing_accepted", {0, 48000, true}, false, true},
                    SelectCase{"slow", {DSCAPS_PRIMARYSTEREO, 11025, true}, false, true},
                    SelectCase{"emulated", {DSCAPS_EMULDRIVER | DSCAPS_SECONDARY16BIT, 48000, true}, false, true},
                    SelectCase{"only_16bit", {DSCAPS_SECONDARY16BIT, 22050, true}, true, true},
                    SelectCase{"no_efx", {DSCAPS_PRIMARYSTEREO, 48000, false}, true, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(HvSoundMgrPCTest, SoftwareNeverTriesEaxAndForcesTheAlternateCache)
{
    device_.Setup(nullptr, 1);
    ASSERT_TRUE(device_.Initialize(true, false, true));
    EXPECT_FALSE(device_.HasEax());
    EXPECT_TRUE(device_.AlternateCache());
    // A second Initialize changes nothing.
    EXPECT_TRUE(device_.Initialize(true, false, false));
    EXPECT_FALSE(device_.HasEax());
    EXPECT_TRUE(device_.AlternateCache());
}

// Game (x, y, z) is DirectSound (-y, z, x); deferred until Update.
TEST_F(HvSoundMgrPCTest, ListenerMovesOnlyAtUpdate)
{
    device_.SetTimeSource(&Now);
    device_.Setup(nullptr, 1);
    ASSERT_TRUE(device_.Initialize(false, false, false));
    IDirectSound8* ds = device_.GetDevice();
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    DSBUFFERDESC d{36, DSBCAPS_STATIC | DSBCAPS_CTRL3D, 44100 * 2, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    void* p1;
    void* p2;
    DWORD n1, n2;
    b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    for (DWORD i = 0; i < n1 / 2; ++i)
        static_cast<int16_t*>(p1)[i] = int16_t(12000 * std::sin(2 * 3.14159265 * 441 * i / 44100.0));
    b->Unlock(p1, n1, p2, n2);
    IDirectSound3DBuffer* b3 = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), S_OK);
    b3->SetPosition(0, 0, 0, DS3D_IMMEDIATE);
    b->Play(0, 0, DSBPLAY_LOOPING);
    auto balance = [] {
        std::vector<float> s(2 * 8192);
        dsound::RenderLoopback(s.data(), 8192);
        double l = 0, r = 0;
        for (size_t i = 2048; i < 8192; ++i) {
            l += s[2 * i] * s[2 * i];
            r += s[2 * i + 1] * s[2 * i + 1];
        }
        return std::sqrt(l / r);
    };
    // The listener at game (1, 2, 3), DirectSound (-2, 3, 1), facing game +x:
    // the source at the origin is then 2 to its right (and below, behind).
    device_.SetListener({1, 2, 3}, {1, 0, 0}, {0, 0, 1});
    EXPECT_NEAR(balance(), 1.0, 0.05); // nothing yet
    device_.Update();
    const double after = balance();
    EXPECT_LT(after, 0.5) << "the source is to the listener's right";
    b3->Release();
    b->Release();
}

TEST_F(HvSoundMgrPCTest, SweepRunsEveryFiveSecondsAndWhenTheClockGoesBack)
{
    device_.SetTimeSource(&Now);
    device_.Setup(nullptr, 1);
    ASSERT_TRUE(device_.Initialize(false, false, false));
    g_now = 1.0f;
    device_.Update(); // stores the time only
    EXPECT_EQ(device_.GetSweeps(), 0u);
    g_now = 5.9f;
    device_.Update();
    EXPECT_EQ(device_.GetSweeps(), 0u);
    g_now = 6.0f;
    device_.Update();
    EXPECT_EQ(device_.GetSweeps(), 1u);
    g_now = 2.0f; // back
    device_.Update();
    EXPECT_EQ(device_.GetSweeps(), 2u);
}

TEST_F(HvSoundMgrPCTest, ReleaseAndReopen)
{
    device_.Setup(nullptr, 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(device_.Initialize(true, false, false)) << i;
        EXPECT_TRUE(device_.HasListener());
        device_.Release();
        EXPECT_FALSE(device_.IsInitialized());
        EXPECT_EQ(device_.GetDevice(), nullptr);
    }
    device_.Shutdown();
    EXPECT_TRUE(device_.IsShutDown());
    device_.Shutdown();
}

} // namespace

namespace {

// The display manager's teardown reaches the device through the platform layer.
TEST_F(HvSoundMgrPCTest, DisplayTeardownShutsTheDeviceDown)
{
    device_.Setup(nullptr, 1);
    ASSERT_TRUE(device_.Initialize(false, false, false));
    dsound::ShutdownDevice();
    EXPECT_TRUE(device_.IsShutDown());
    EXPECT_FALSE(device_.IsInitialized());
    EXPECT_EQ(device_.GetDevice(), nullptr);
}

// A device left without a primary buffer inside Initialize was already marked
// shut down; its teardown still releases the device object.
TEST_F(HvSoundMgrPCTest, DeviceWithoutAPrimaryBufferIsStillReleasedAtTeardown)
{
    dsound::SetDeviceProfile({});
    device_.Setup(nullptr, 1);
    dsound::FailNextPrimaryBuffer();
    ASSERT_TRUE(device_.Initialize(true, false, false));
    EXPECT_FALSE(device_.HasListener());
    EXPECT_TRUE(device_.IsShutDown());
    EXPECT_TRUE(device_.IsInitialized());
    EXPECT_NE(log_.Text().find("HvndMgr: Could not create Primary Buffer DSERR_ALLOCATED"), std::string::npos)
        << log_.Text();
    device_.Shutdown();
    EXPECT_EQ(device_.GetDevice(), nullptr);
    IDirectSound8* again = nullptr;
    EXPECT_EQ(DirectSoundCreate8(nullptr, &again, nullptr), DS_OK) << "the device was freed";
    if (again) again->Release();
}

} // namespace

namespace {

// A refused cooperative level fails Initialize, and the device object made
// for it is released rather than left behind.
TEST_F(HvSoundMgrPCTest, RefusedCooperativeLevelReleasesTheDevice)
{
    device_.Setup(nullptr, 1);
    dsound::FailNextCooperativeLevel();
    EXPECT_FALSE(device_.Initialize(true, false, false));
    EXPECT_FALSE(device_.IsInitialized());
    EXPECT_EQ(device_.GetDevice(), nullptr);
    EXPECT_NE(log_.Text().find("HvndMgr: Could not set coop level DSERR_PRIOLEVELNEEDED\n"), std::string::npos)
        << log_.Text();
    IDirectSound8* again = nullptr;
    EXPECT_EQ(DirectSoundCreate8(nullptr, &again, nullptr), DS_OK) << "the device was freed";
    if (again) again->Release();
}

} // namespace

namespace {

uint32_t g_ms = 0;
uint32_t FakeTimer() { return g_ms; }

// Without a time source of its own the sweep reads the game clock's current time.
TEST_F(HvSoundMgrPCTest, SweepFollowsTheGameClock)
{
    HvClock* clock = HvClock::GetInstance();
    clock->SetTimer(&FakeTimer);
    device_.Setup(nullptr, 1);
    ASSERT_TRUE(device_.Initialize(false, false, false));
    auto advance = [&](uint32_t ms) {
        for (uint32_t done = 0; done < ms; done += 100) {
            g_ms += 100;
            clock->Update();
        }
    };
    advance(1000);
    device_.Update(); // stores the time
    advance(4900);
    device_.Update();
    EXPECT_EQ(device_.GetSweeps(), 0u);
    advance(100);
    device_.Update();
    EXPECT_EQ(device_.GetSweeps(), 1u);
    clock->SetTimer(nullptr);
}

} // namespace
