// The sound manager on the loopback device: sounds it makes and deletes,
// handles it did not make, the category switches, closing and reopening the
// device under held sounds, and a soldier's shot heard through IHumanSounds.
#include "sound/OrlSoundMgr.h"

#include "SoundDeviceFixture.h"
#include "framework/HvClock.h"
#include "sound/device/HvSndEffect.h"

namespace {

using namespace soundtest;

class OrlSoundMgrDeviceTest : public SoundDeviceTest {
protected:
    void SetUp() override
    {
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
        sounds->Release();
        clock->Release();
        SoundDeviceTest::TearDown();
    }
    void Entry(const std::string& name, double seconds, uint32_t index)
    {
        const uint32_t frames = uint32_t(seconds * kMixRate);
        const std::string path = Write(name, WaveBytes(1, 16, kMixRate, Pcm16(SineSamples(441, kMixRate, frames))));
        SoundVolEntry e;
        e.soundNumber = index;
        sounds->AddSoundEntry(path.c_str(), e);
        paths[name] = path;
    }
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
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
    EXPECT_LT(Level(Render(2205)), 1e-5);
}

TEST_F(OrlSoundMgrDeviceTest, SoldiersShotIsHeardThroughTheDevice)
{
    IHumanSounds& human = *sounds;
    human.PlayAtVolume(paths["shot.wav"].c_str(), HvVector3(2.0f, 0.0f, 0.0f), 3, 1.0f);
    EXPECT_EQ(sounds->GetOneShotCount(), 1u);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
    // The interface's sounds too.
    human.PlayInterfaceSound(paths["shot.wav"].c_str(), 1.0f);
    EXPECT_EQ(sounds->GetOneShotCount(), 2u);
}

TEST_F(OrlSoundMgrDeviceTest, HandlesTheManagerDidNotMakeDoNothing)
{
    OrlSoundEffect* held = sounds->CreateHeldSound(false);
    OrlSoundEffect* shot = sounds->CreateSound(true);
    EXPECT_EQ(sounds->FindSound(held), held);
    EXPECT_EQ(sounds->FindSound(shot), shot);
    int stranger = 0;
    EXPECT_EQ(sounds->FindSound(&stranger), nullptr);
    sounds->ReleaseSound(reinterpret_cast<OrlSoundEffect*>(&stranger));
    sounds->ReleaseSound(nullptr);
    EXPECT_EQ(sounds->GetHeldCount(), 1u);
    EXPECT_EQ(sounds->GetOneShotCount(), 1u);
    sounds->ReleaseSound(held);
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
    OrlSoundOptions off = sounds->GetOptions();
    off.effectsSwitch = false;
    sounds->ApplyOptions(off);
    EXPECT_FALSE(loop->IsPlaying());
    sounds->PlaySound2D(paths["shot.wav"].c_str(), 1.0f);
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
    Render(1024);
    EXPECT_LT(Level(Render(2205)), 1e-5);
    // Back on: the looping held sound starts again.
    off.effectsSwitch = true;
    sounds->ApplyOptions(off);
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
    sounds->AddSoundEntry("Low_Amb1.wav", e);
    EXPECT_NE(sounds->FindSoundEntry(HvString("low_amb1.WAV")), nullptr);
    EXPECT_EQ(sounds->FindSoundEntry(HvString("nowhere.wav")), nullptr);
    EXPECT_EQ(sounds->FindSoundEntry(HvString("")), nullptr);
}

} // namespace
