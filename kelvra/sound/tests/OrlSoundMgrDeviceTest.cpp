// The sound manager on the loopback device: sounds it makes and deletes,
// handles it did not make, the category switches, closing and reopening the
// device under held sounds, and a soldier's shot heard through IHumanSounds.
#include "sound/OrlSoundMgr.h"

#include <map>

#include "SoundDeviceFixture.h"
#include "framework/HvClock.h"
#include "sound/device/HvSndEffect.h"

namespace {

using namespace soundtest;

// Puts the manager singleton on a loopback device with a clock the tests move by hand. Nothing
// advances unless a test calls Frame, Update or Render, so each expectation holds at a known game
// time.
class OrlSoundMgrDeviceTest : public SoundDeviceTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first and the manager last: the device must be set up before
        // SetDevice hands it over, and OpenDevice needs that device. The clock is a shared
        // instance, so its time is put back to zero for each test.
        SoundDeviceTest::SetUp();
        clock = HvClock::GetInstance();
        clock->gameTime = 0.0f;
        clock->frameTime = 0.1f;
        device_.Setup(nullptr, 8);
        sounds = OrlSoundMgr::GetInstance();
        sounds->SetDevice(&device_);
        sounds->OpenDevice();
        ASSERT_TRUE(sounds->IsDeviceReady());
        Entry("shot.wav", 0.3, 0);
        Entry("loop.wav", 1.0, 1);
        sounds->SetListenerPosition(HvVector3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        // Taken down in the reverse order: the manager lets go while the clock and the fixture's
        // device still exist.
        sounds->Release();
        clock->Release();
        SoundDeviceTest::TearDown();
    }
    // Writes a mono 16-bit sine of the given length and registers it under its full path. Tests
    // then ask for it by short name through paths; operator[] on a name never entered yields an
    // empty path instead of failing.
    void Entry(const std::string& name, double seconds, uint32_t index)
    {
        const uint32_t frames = uint32_t(seconds * kMixRate);
        const std::string path = Write(name, WaveBytes(1, 16, kMixRate, Pcm16(SineSamples(441, kMixRate, frames))));
        SoundVolEntry e;
        e.soundNumber = index;
        sounds->AddSoundEntry(path.c_str(), e);
        paths[name] = path;
    }
    // The clock moves before Update so that the manager sees the new time, and the device then
    // renders the same span. With frameTime 0.1 five calls are half a second for both; moving only
    // one of them would let game time and sound drift apart.
    void Frame()
    {
        clock->gameTime += clock->frameTime;
        sounds->Update();
        Render(DWORD(clock->frameTime * kMixRate));
    }

    HvClock* clock = nullptr;
    OrlSoundMgr* sounds = nullptr;
    std::map<std::string, std::string> paths;
};

TEST_F(OrlSoundMgrDeviceTest, OneShotIsHeardThenDeletedOnceFinished)
{
    sounds->PlaySound2D(paths["shot.wav"].c_str(), 0.5f);
    ASSERT_EQ(sounds->GetOneShotCount(), 1u);
    // These frames are rendered and thrown away, so the level is measured a little way into the
    // sound and not at its very first samples.
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
    // Five frames make 0.5 s, more than the 0.3 s of shot.wav. Frame is used and not Render alone,
    // so the manager gets its updates as well.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
    EXPECT_LT(Level(Render(2205)), 1e-5);
}

TEST_F(OrlSoundMgrDeviceTest, SoldiersShotIsHeardThroughTheDevice)
{
    // Calls go through the interface the soldiers use, so this covers the manager's overrides and
    // not only its own methods.
    IHumanSounds& human = *sounds;
    human.PlayAtVolume(paths["shot.wav"].c_str(), HvVector3(2.0f, 0.0f, 0.0f), 3, 1.0f);
    EXPECT_EQ(sounds->GetOneShotCount(), 1u);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
    // The interface's sounds too.
    human.PlayInterfaceSound(paths["shot.wav"].c_str(), 1.0f);
    // No Update has run since the first shot, so both are still counted.
    EXPECT_EQ(sounds->GetOneShotCount(), 2u);
}

TEST_F(OrlSoundMgrDeviceTest, HandlesTheManagerDidNotMakeDoNothing)
{
    OrlSoundEffect* held = sounds->CreateHeldSound(false);
    OrlSoundEffect* shot = sounds->CreateSound(true);
    EXPECT_EQ(sounds->FindSound(held), held);
    EXPECT_EQ(sounds->FindSound(shot), shot);
    int stranger = 0;
    // The address belongs to an int, so FindSound may only compare it with the sounds it holds.
    // Reading through the pointer before finding a match would be undefined.
    EXPECT_EQ(sounds->FindSound(reinterpret_cast<OrlSoundEffect*>(&stranger)), nullptr);
    sounds->ReleaseSound(reinterpret_cast<OrlSoundEffect*>(&stranger));
    sounds->ReleaseSound(nullptr);
    EXPECT_EQ(sounds->GetHeldCount(), 1u);
    EXPECT_EQ(sounds->GetOneShotCount(), 1u);
    sounds->ReleaseSound(held);
    // From here held is only a value to look up; it must not be dereferenced after its release.
    EXPECT_EQ(sounds->FindSound(held), nullptr);
    sounds->ReleaseSound(held); // taken back already
    EXPECT_EQ(sounds->GetHeldCount(), 0u);
    EXPECT_EQ(sounds->GetOneShotCount(), 1u);
}

TEST_F(OrlSoundMgrDeviceTest, EffectsOffPlaysNothingAndStopsHeldSounds)
{
    OrlSoundEffect* loop = sounds->CreateHeldSound(false);
    loop->SetWave(paths["loop.wav"].c_str());
    loop->Play(false, -1, 0.0f);
    ASSERT_TRUE(loop->IsPlaying());
    // A copy: changing the switch has no effect until ApplyOptions gets it.
    OrlSoundOptions off = sounds->GetOptions();
    off.effectsSwitch = false;
    sounds->ApplyOptions(off);
    EXPECT_FALSE(loop->IsPlaying());
    sounds->PlaySound2D(paths["shot.wav"].c_str(), 1.0f);
    // The one-shot is refused outright, not made and kept silent.
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
    Render(1024);
    EXPECT_LT(Level(Render(2205)), 1e-5);
    // Back on: the looping held sound starts again.
    off.effectsSwitch = true;
    sounds->ApplyOptions(off);
    // Checked with no frame in between: ApplyOptions restarts the loop itself and does not wait
    // for the next Update.
    EXPECT_TRUE(loop->IsPlaying());
}

TEST_F(OrlSoundMgrDeviceTest, CloseAndReopenWithHeldSounds)
{
    OrlSoundEffect* loop = sounds->CreateHeldSound(false);
    loop->SetWave(paths["loop.wav"].c_str());
    loop->Play(false, -1, 0.0f);
    sounds->PlaySound2D(paths["shot.wav"].c_str(), 1.0f);
    sounds->CloseDevice(false);
    EXPECT_FALSE(sounds->IsDeviceReady());
    EXPECT_FALSE(sounds->IsCategoryOn(0));
    EXPECT_FLOAT_EQ(sounds->GetCategoryVolume(0), 0.0f);
    sounds->Update(); // the sounds live on over a closed device
    // The held sound outlives the closed device, which is what makes the loop pointer valid for
    // the Play call after reopening.
    EXPECT_EQ(sounds->GetHeldCount(), 1u);
    sounds->OpenDevice();
    ASSERT_TRUE(sounds->IsDeviceReady());
    loop->Play(true, -1, 0.0f);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
}

TEST_F(OrlSoundMgrDeviceTest, MissingWaveNamesAreLookedUpLowerCased)
{
    SoundVolEntry e;
    e.soundNumber = 2;
    // The case differs on both sides, "Low_Amb1.wav" stored and "low_amb1.WAV" asked for, so entry
    // and query must both be folded for a match. The test writes no wave file of this name; the
    // entry alone is enough.
    sounds->AddSoundEntry("Low_Amb1.wav", e);
    EXPECT_NE(sounds->FindSoundEntry(HvString("low_amb1.WAV")), nullptr);
    EXPECT_EQ(sounds->FindSoundEntry(HvString("nowhere.wav")), nullptr);
    EXPECT_EQ(sounds->FindSoundEntry(HvString("")), nullptr);
}

} // namespace

namespace {

class OrlSoundMgrMusicTest : public OrlSoundMgrDeviceTest {
protected:
    void SetUp() override
    {
        OrlSoundMgrDeviceTest::SetUp();
        // Four seconds outlast the longest test here, the crossfade with 24 frames of 0.1 s, so
        // music never ends by itself. The voice lasts 0.5 s, so ten frames always cover it.
        Entry("m1.wav", 4.0, 2);
        Entry("m2.wav", 4.0, 3);
        Entry("v.wav", 0.5, 4);
    }
    // The pointer stays good while the map keeps the entry unchanged; adding other entries does
    // not move it.
    const char* P(const char* name) { return paths[name].c_str(); }
    // Like Frame but with its own step and paced rendering. It also writes dt to the clock, so a
    // later Frame would go on with that step.
    void Frames(int n, float dt = 0.1f)
    {
        for (int i = 0; i < n; ++i) {
            clock->gameTime += dt;
            clock->frameTime = dt;
            sounds->Update();
            RenderPaced(DWORD(dt * kMixRate));
        }
    }
};

TEST_F(OrlSoundMgrMusicTest, SameNameTwiceDoesNotRestart)
{
    sounds->PlayMusic(P("m1.wav"), -1, false);
    const OrlStreamTrack* first = sounds->GetCurrentTrack();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsPlaying());
    EXPECT_NEAR(first->applied, 0.8f, 1e-6); // music plays at 0.8 of its level
    Frames(2);
    sounds->PlayMusic(P("m1.wav"), -1, false);
    // The same pointer shows that the second request kept the running track and did not open the
    // file again.
    EXPECT_EQ(sounds->GetCurrentTrack(), first);
    EXPECT_GT(Level(RenderPaced(2205)), 0.02);
}

TEST_F(OrlSoundMgrMusicTest, NewNameWithFadeCrossfadesOverTwoSeconds)
{
    sounds->PlayMusic(P("m1.wav"), -1, false);
    Frames(2);
    sounds->PlayMusic(P("m2.wav"), -1, true);
    const OrlStreamTrack* now = sounds->GetCurrentTrack();
    const OrlStreamTrack* old = sounds->GetBackgroundTrack();
    ASSERT_NE(now, nullptr);
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(now->fadingIn);
    EXPECT_TRUE(old->fadingOut);
    EXPECT_FLOAT_EQ(now->level, 0.1f);
    Frames(10); // one second
    // After 1.0 s of a two-second fade both levels are 0.5. The starting 0.1 is not added to the
    // ramp: that would give 0.6, outside the 0.02 allowed.
    EXPECT_NEAR(now->level, 0.5f, 0.02f);
    EXPECT_NEAR(old->level, 0.5f, 0.02f);
    // Eleven more frames reach 2.1 s, just past the end, so rounding in the summed steps cannot
    // leave the fade short.
    Frames(11);
    EXPECT_FALSE(now->fadingIn);
    EXPECT_FLOAT_EQ(now->level, 1.0f);
    Frames(1);
    // The faded-out track is gone by now, so old must not be read any more.
    EXPECT_EQ(sounds->GetBackgroundTrack(), nullptr);
}

TEST_F(OrlSoundMgrMusicTest, StopDuringAFadeInStopsAtOnce)
{
    sounds->PlayMusic(P("m1.wav"), -1, true);
    ASSERT_TRUE(sounds->GetCurrentTrack()->fadingIn);
    sounds->StopMusic(true);
    EXPECT_EQ(sounds->GetCurrentTrack(), nullptr);
    // The stopped track moves to the background slot with neither fade flag set and waits there
    // for its stream to end.
    ASSERT_NE(sounds->GetBackgroundTrack(), nullptr);
    EXPECT_FALSE(sounds->GetBackgroundTrack()->fadingIn);
    EXPECT_FALSE(sounds->GetBackgroundTrack()->fadingOut);
    // Silent at once; the stream's worker notices the stop within a few frames.
    EXPECT_LT(Level(RenderPaced(2205)), 1e-5);
    // Bounded at 20 frames, so a stream that never ends fails the test and does not hang it.
    for (int i = 0; i < 20 && sounds->GetBackgroundTrack(); ++i) Frames(1);
    EXPECT_EQ(sounds->GetBackgroundTrack(), nullptr);
}

TEST_F(OrlSoundMgrMusicTest, VoiceDucksTheMusicAndGivesItBack)
{
    sounds->PlayMusic(P("m1.wav"), -1, false);
    Frames(2);
    const double full = Level(RenderPaced(2205));
    const OrlStreamTrack* music = sounds->GetCurrentTrack();
    sounds->PlayVoiceStream(P("v.wav"), false, false);
    ASSERT_TRUE(sounds->IsVoiceStreamPlaying());
    // The voice takes the current slot and the music, still the same object, steps back to the
    // background at level 0.2. Its applied volume is 0.2 * 0.8 = 0.16.
    EXPECT_EQ(sounds->GetBackgroundTrack(), music);
    EXPECT_FLOAT_EQ(music->level, 0.2f);
    EXPECT_NEAR(music->applied, 0.16f, 1e-6);
    EXPECT_NEAR(sounds->GetCurrentTrack()->applied, 0.75f, 1e-6);
    Frames(10); // the voice ends
    EXPECT_FALSE(sounds->IsVoiceStreamPlaying());
    EXPECT_EQ(sounds->GetCurrentTrack(), music);
    EXPECT_FLOAT_EQ(music->level, 1.0f);
    // A quarter either way still rules out music left ducked, which would play at 0.16 / 0.8 = 0.2
    // of its full volume.
    EXPECT_NEAR(Level(RenderPaced(2205)), full, full * 0.25);
}

TEST_F(OrlSoundMgrMusicTest, KeepBackgroundEndsInALoadingTheme)
{
    sounds->PlayMusic(P("m1.wav"), -1, false);
    // The last argument is the only change from the call in the ducking test: with true, m1.wav
    // does not come back and one of three themes takes its place. Any of them passes, so the test
    // does not depend on which is picked.
    sounds->PlayVoiceStream(P("v.wav"), false, true);
    Frames(10);
    const std::string name = sounds->GetMusicName().CStr();
    EXPECT_TRUE(name == "load1.wav" || name == "load3.wav" || name == "action3.wav") << name;
}

TEST_F(OrlSoundMgrMusicTest, MusicOffRemembersTheThemeButPlaysNothing)
{
    OrlSoundOptions o = sounds->GetOptions();
    o.musicSwitch = false;
    sounds->ApplyOptions(o);
    sounds->PlayMenuMusic();
    EXPECT_EQ(sounds->GetCurrentTrack(), nullptr);
    // Copied into a std::string so that == compares the text and not two pointers.
    const std::string name = sounds->GetMusicName().CStr();
    EXPECT_TRUE(name == "qm_main_theme.wav" || name == "action1.wav") << name;
    sounds->PlayMusic(P("m1.wav"), -1, false);
    EXPECT_EQ(sounds->GetCurrentTrack(), nullptr);
}

} // namespace
