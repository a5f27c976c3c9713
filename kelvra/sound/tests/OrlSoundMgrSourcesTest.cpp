// The sources the soldiers, vehicles and props keep: while the device is open
// each plays through a held device sound of its own, which follows its moves
// and stops and goes when it is given back.
#include <gtest/gtest.h>

#include "SoundMgrFixture.h"

namespace {

using namespace soundtest;

class SoundMgrSourcesTest : public SoundMgrFixture {
protected:
    void SetUp() override
    {
        SoundMgrFixture::SetUp();
        Start({"loop.wav", "shot.wav"}, {"loop.wav", "shot.wav"});
    }
};

} // namespace

TEST_F(SoundMgrSourcesTest, KeptSourcesPlayThroughADeviceSoundOfTheirOwn)
{
    IHumanSounds& human = *sounds;
    void* emitter = human.CreateEmitter(nullptr, false);
    EXPECT_EQ(sounds->GetHeldCount(), 0u) << "made on the first start";
    human.Play(emitter, "loop.wav", 0, 1.0f, HvVector3(2.0f, 0.0f, 0.0f));
    ASSERT_EQ(sounds->GetHeldCount(), 1u);
    const OrlSoundEffect* device = sounds->GetHeldSounds().front().get();
    EXPECT_EQ(device->GetParams().position, HvVector3(2.0f, 0.0f, 0.0f));
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
    // A move reaches the device sound; a stop silences it.
    IVehicleSounds& vehicle = *sounds;
    vehicle.SetPosition(emitter, HvVector3(3.0f, 1.0f, 0.0f), 2);
    EXPECT_EQ(device->GetParams().position, HvVector3(3.0f, 1.0f, 0.0f));
    human.Stop(emitter);
    Frame();
    Render(2205);
    EXPECT_LT(Level(Render(2205)), 1e-5);
    // Given back, the device sound goes with it.
    human.ReleaseEmitter(emitter);
    EXPECT_EQ(sounds->GetHeldCount(), 0u);
}

TEST_F(SoundMgrSourcesTest, AFiringSoundIsHeardFromItsStartEachTime)
{
    IHumanSounds& human = *sounds;
    void* firing = human.CreateFiringSound(nullptr);
    human.StartFiringSound(firing, "shot.wav", 1.0f, false);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_LT(Level(Render(2205)), 1e-5) << "a half-second shot has ended";
    human.StartFiringSound(firing, "shot.wav", 1.0f, false);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02) << "started again";
    EXPECT_EQ(sounds->GetHeldCount(), 1u) << "one device sound for the one firing sound";
    human.ReleaseEmitter(firing);
}

TEST_F(SoundMgrSourcesTest, ALoopForAWhileEndsWithItsTime)
{
    IVehicleSounds& vehicle = *sounds;
    vehicle.PlayLoopingFor("loop.wav", HvVector3(1.0f, 0.0f, 0.0f), 0, 0.0f, 0.5f);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
    Render(2205);
    EXPECT_LT(Level(Render(2205)), 1e-5);
}

TEST_F(SoundMgrSourcesTest, ShutdownLeavesNoDeviceSoundBehindASource)
{
    IHumanSounds& human = *sounds;
    void* emitter = human.CreateEmitter(nullptr, false);
    human.Play(emitter, "loop.wav", 0, 1.0f, HvVector3(2.0f, 0.0f, 0.0f));
    sounds->ShutdownSounds();
    EXPECT_EQ(sounds->Find(emitter)->deviceSound, nullptr);
    human.Stop(emitter);
    human.ReleaseEmitter(emitter);
    EXPECT_EQ(sounds->GetSourceCount(), 0u);
}
