// The options screen's preview on the loopback device: each category's wave
// heard at the level the screen asks for (whatever the stored volumes), the
// switches forced on until the end, a second start or step replacing the
// first, the end silencing it, the paused game, and a missing wave.
#include <gtest/gtest.h>

#include <cmath>

#include "SoundMgrFixture.h"
#include "sound/device/HvSoundVoice.h"

namespace {

using namespace soundtest;

constexpr const char* kEffects = OrlSoundMgr::kPreviewEffectsWave;
constexpr const char* kVoice = OrlSoundMgr::kPreviewVoiceWave;
constexpr const char* kMusic = OrlSoundMgr::kPreviewMusicWave;

class SoundMgrPreviewTest : public SoundMgrFixture {
protected:
    void SetUp() override
    {
        SoundMgrFixture::SetUp();
        world.missionPlaying = false;
        Start({kEffects, kVoice, kMusic}, {kEffects, kVoice, kMusic});
    }
    // Low stored volumes and the categories off: the preview plays through
    // them at its own level.
    void LowerTheOptions()
    {
        OrlSoundOptions& o = sounds->GetOptions();
        o.effectsVolume = o.musicVolume = o.voiceVolume = o.masterVolume = 0.2f;
        o.effectsSwitch = o.musicSwitch = o.voiceSwitch = false;
    }
    // The level heard over 50 ms, a frame after the start.
    double Heard()
    {
        Frame();
        return Level(RenderPaced(2205));
    }
};

// The device's volume law: the level heard at volume v against volume 1.
double HeardAt(float v) { return std::pow(10.0, double(HvVolumeToAttenuation(v) - HvVolumeToAttenuation(1.0f)) / 2000.0); }

struct PreviewCase {
    int32_t kind;
    const char* wave; // of the preview sound; null: the music track
};

class SoundMgrPreviewKinds : public SoundMgrPreviewTest, public testing::WithParamInterface<PreviewCase> {};

TEST_P(SoundMgrPreviewKinds, PlaysItsWaveAtTheAskedLevel)
{
    const PreviewCase c = GetParam();
    // The wave at full volume with the stored volumes at 1.
    if (c.wave) sounds->PlaySound2D(c.wave, 1.0f);
    else sounds->PlayMusic(kMusic, -1, false);
    const double reference = Heard();
    ASSERT_GT(reference, 0.05);
    sounds->ShutdownSounds();
    LowerTheOptions();

    sounds->BeginOptionsPreview();
    sounds->PreviewSound(c.kind, 1.0f, 1.0f);
    const double full = Heard();
    EXPECT_NEAR(full, reference, reference * 0.05) << c.kind;
    if (c.wave) {
        ASSERT_NE(sounds->GetPreviewSound(), nullptr);
        EXPECT_STREQ(sounds->GetPreviewSound()->GetWaveName().CStr(), c.wave);
        EXPECT_EQ(sounds->GetPreviewSound()->IsVoice(), c.kind == 2);
        EXPECT_EQ(sounds->GetCurrentTrack(), nullptr) << "a sample stops the music";
    } else {
        ASSERT_NE(sounds->GetCurrentTrack(), nullptr);
        EXPECT_STREQ(sounds->GetCurrentTrack()->wave.CStr(), kMusic);
        EXPECT_NEAR(sounds->GetCurrentTrack()->applied, 0.8f, 1e-6);
    }
    // Slider at 6 of 10, master at 5: heard at 0.3 of the full volume.
    sounds->PreviewSound(c.kind, 0.6f, 0.5f);
    Frame();
    EXPECT_NEAR(Heard() / full, HeardAt(0.3f), 0.02) << c.kind;
    const OrlSoundOptions& o = sounds->GetOptions();
    EXPECT_TRUE(o.masterSwitch);
    EXPECT_EQ(o.effectsSwitch, c.kind != 1);
    EXPECT_EQ(o.voiceSwitch, c.kind == 2);
    EXPECT_EQ(o.musicSwitch, c.kind == 1);

    sounds->EndOptionsPreview();
    EXPECT_EQ(sounds->GetPreviewSound(), nullptr);
    EXPECT_EQ(sounds->GetCurrentTrack(), nullptr);
    EXPECT_LT(Heard(), 1e-5) << "the end stops it";
    // Without an options object the defaults come back.
    EXPECT_TRUE(o.effectsSwitch && o.musicSwitch && o.voiceSwitch);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoundMgrPreviewKinds,
                         testing::Values(PreviewCase{0, kEffects}, PreviewCase{1, nullptr}, PreviewCase{2, kVoice},
                                         PreviewCase{3, kEffects}),
                         [](const testing::TestParamInfo<PreviewCase>& info) {
                             return "Kind" + std::to_string(info.param.kind);
                         });

TEST_F(SoundMgrPreviewTest, NothingPlaysOutsideAPreviewOrWithTheDeviceClosed)
{
    LowerTheOptions();
    sounds->PreviewSound(0, 1.0f, 1.0f);
    EXPECT_LT(Heard(), 1e-5);
    EXPECT_FALSE(sounds->GetOptions().masterSwitch && sounds->GetOptions().effectsSwitch);
    sounds->BeginOptionsPreview();
    sounds->CloseDevice(false);
    sounds->PreviewSound(0, 1.0f, 1.0f);
    EXPECT_FALSE(sounds->GetOptions().effectsSwitch);
    // Reopened, the preview gets a device effect of its own again.
    sounds->OpenDevice();
    ASSERT_TRUE(sounds->IsDeviceReady());
    sounds->PreviewSound(0, 1.0f, 1.0f);
    EXPECT_GT(Heard(), 0.05);
}

TEST_F(SoundMgrPreviewTest, ASecondStartKeepsOneSoundAndAStepReplacesTheLast)
{
    LowerTheOptions();
    sounds->BeginOptionsPreview();
    const OrlSoundEffect* first = sounds->GetPreviewSound();
    sounds->BeginOptionsPreview();
    EXPECT_EQ(sounds->GetPreviewSound(), first);
    EXPECT_EQ(sounds->GetHeldCount(), 0u) << "kept outside the lists";
    sounds->PreviewSound(0, 1.0f, 1.0f);
    const double one = Heard();
    // Steps in quick succession: the voice wave takes the effects wave's
    // place, then the effects wave restarts alone; never two at once.
    sounds->PreviewSound(2, 1.0f, 1.0f);
    EXPECT_STREQ(sounds->GetPreviewSound()->GetWaveName().CStr(), kVoice);
    sounds->PreviewSound(0, 1.0f, 1.0f);
    EXPECT_NEAR(Heard(), one, one * 0.1);
    // The music sample gives way to an effects sample.
    sounds->PreviewSound(1, 1.0f, 1.0f);
    ASSERT_NE(sounds->GetCurrentTrack(), nullptr);
    sounds->PreviewSound(0, 1.0f, 1.0f);
    EXPECT_EQ(sounds->GetCurrentTrack(), nullptr);
}

TEST_F(SoundMgrPreviewTest, APausedGamePlaysThePreviewAndStaysPaused)
{
    LowerTheOptions();
    sounds->SetFlag1();
    ASSERT_TRUE(sounds->IsPaused());
    sounds->BeginOptionsPreview();
    sounds->PreviewSound(1, 1.0f, 1.0f);
    EXPECT_TRUE(sounds->IsPaused());
    ASSERT_NE(sounds->GetCurrentTrack(), nullptr);
    EXPECT_TRUE(sounds->GetCurrentTrack()->IsPlaying());
    sounds->PreviewSound(0, 1.0f, 1.0f);
    EXPECT_TRUE(sounds->IsPaused());
    ASSERT_NE(sounds->GetPreviewSound(), nullptr);
    EXPECT_TRUE(const_cast<OrlSoundEffect*>(sounds->GetPreviewSound())->IsPlaying(true));
}

// The music the menus play, the preview's own sample and the options as a
// player leaves them.
class SoundMgrPreviewMusicTest : public SoundMgrFixture, public testing::WithParamInterface<bool> {
protected:
    static constexpr const char* kMenu = "menu_music.wav";
    void SetUp() override
    {
        SoundMgrFixture::SetUp();
        world.missionPlaying = false;
        Start({kEffects, kVoice, kMusic, kMenu}, {kEffects, kVoice, kMusic, kMenu});
    }
    double Heard()
    {
        Frame();
        return Level(RenderPaced(2205));
    }
};

// In the menus the music the preview stopped plays again from its start at
// the preview's end; in a mission it stays silent until the next music.
TEST_P(SoundMgrPreviewMusicTest, TheMusicThePreviewStoppedPlaysAgainInTheMenus)
{
    const bool inMission = GetParam();
    sounds->PlayMusic(kMenu, -1, false);
    const double menu = Heard();
    ASSERT_GT(menu, 0.05);
    world.missionPlaying = inMission;
    sounds->BeginOptionsPreview();
    sounds->PreviewSound(1, 1.0f, 1.0f);
    ASSERT_NE(sounds->GetCurrentTrack(), nullptr);
    EXPECT_STREQ(sounds->GetCurrentTrack()->wave.CStr(), kMusic);
    sounds->PreviewSound(0, 1.0f, 1.0f);
    sounds->EndOptionsPreview();
    if (inMission) {
        EXPECT_EQ(sounds->GetCurrentTrack(), nullptr);
        EXPECT_LT(Heard(), 1e-5);
        return;
    }
    ASSERT_NE(sounds->GetCurrentTrack(), nullptr);
    EXPECT_STREQ(sounds->GetCurrentTrack()->wave.CStr(), kMenu);
    EXPECT_EQ(sounds->GetCurrentTrack()->loops, -1);
    EXPECT_NEAR(Heard(), menu, menu * 0.05);
    EXPECT_STREQ(sounds->GetMusicName().CStr(), kMenu) << "the sample's name is not kept";
}

INSTANTIATE_TEST_SUITE_P(Where, SoundMgrPreviewMusicTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("InAMission") : std::string("InTheMenus");
                         });

// Options applied with nothing changed leave the music as loud as it was;
// music switched off stops it, and switched on again in the menus starts
// the remembered music from its start.
TEST_F(SoundMgrPreviewMusicTest, AppliedOptionsKeepTheMusicsLevelAndItsSwitchStopsAndStartsIt)
{
    OrlSoundOptions half = sounds->GetOptions();
    half.musicVolume = 0.5f;
    half.masterVolume = 1.0f;
    sounds->ApplyOptions(half);
    sounds->PlayMusic(kMenu, -1, false);
    ASSERT_NE(sounds->GetCurrentTrack(), nullptr);
    const float started = sounds->GetCurrentTrack()->applied;
    EXPECT_NEAR(started, 0.4f, 1e-6);
    sounds->ApplyOptions(half);
    sounds->ApplyOptions(half);
    EXPECT_NEAR(sounds->GetCurrentTrack()->applied, started, 1e-6) << "the music volume counts once";
    OrlSoundOptions off = half;
    off.musicSwitch = false;
    sounds->ApplyOptions(off);
    EXPECT_EQ(sounds->GetCurrentTrack(), nullptr);
    EXPECT_LT(Heard(), 1e-5);
    sounds->ApplyOptions(half);
    ASSERT_NE(sounds->GetCurrentTrack(), nullptr);
    EXPECT_STREQ(sounds->GetCurrentTrack()->wave.CStr(), kMenu);
    EXPECT_GT(Heard(), 0.01) << "at half its volume";
}

class SoundMgrPreviewMissingTest : public SoundMgrFixture {};

TEST_F(SoundMgrPreviewMissingTest, AMissingWaveIsALogLineAndSilence)
{
    // The effects wave is there; the voice and the music have no entry.
    Start({kEffects}, {kEffects});
    sounds->BeginOptionsPreview();
    sounds->PreviewSound(0, 1.0f, 1.0f);
    sounds->PreviewSound(2, 1.0f, 1.0f);
    EXPECT_NE(DataGameFolder::LogText().find(std::string("options preview cannot play ") + kVoice), std::string::npos)
        << DataGameFolder::LogText();
    Frame();
    EXPECT_LT(Level(RenderPaced(2205)), 1e-5) << "the last wave is not played again";
    sounds->PreviewSound(1, 1.0f, 1.0f);
    EXPECT_NE(DataGameFolder::LogText().find(std::string("options preview cannot play ") + kMusic), std::string::npos);
    Frame();
    EXPECT_LT(Level(RenderPaced(2205)), 1e-5);
    sounds->EndOptionsPreview();
}

} // namespace
