// The sounds the soldiers, vehicles and props keep: while the device is open
// each plays through a device effect of its own, made at its first start,
// which follows its moves and stops and goes when it is given back.
#include <gtest/gtest.h>

#include "SoundMgrFixture.h"

namespace {

using namespace soundtest;

// The tests act as the game does, through the interfaces and an opaque void* handle, and use
// FindKept to look at the sound object behind it.
class SoundMgrKeptTest : public SoundMgrFixture {
protected:
    void SetUp() override
    {
        SoundMgrFixture::SetUp();
        Start({"loop.wav", "shot.wav"}, {"loop.wav", "shot.wav"});
    }
};

} // namespace

TEST_F(SoundMgrKeptTest, KeptSoundsPlayThroughADeviceEffectOfTheirOwn)
{
    IHumanSounds& human = *sounds;
    void* emitter = human.CreateEmitter(nullptr, false);
    ASSERT_NE(sounds->FindKept(emitter), nullptr);
    EXPECT_EQ(sounds->FindKept(emitter)->GetDeviceEffect(), nullptr) << "made on the first start";
    human.Play(emitter, "loop.wav", 0, 1.0f, HvVector3(2.0f, 0.0f, 0.0f));
    ASSERT_EQ(sounds->GetHeldCount(), 1u);
    // This pointer is good until ReleaseEmitter; after that only the handle may be looked up, and
    // it finds nothing.
    const OrlSoundEffect* device = sounds->FindKept(emitter);
    EXPECT_EQ(device, sounds->GetHeldSounds().front().get()) << "one sound object";
    ASSERT_NE(device->GetDeviceEffect(), nullptr);
    EXPECT_TRUE(device->IsPositional());
    EXPECT_EQ(device->GetParams().position, HvVector3(2.0f, 0.0f, 0.0f));
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
    // A move reaches the device sound; a stop silences it.
    IVehicleSounds& vehicle = *sounds;
    // The handle came from the soldiers' interface and is used here through the vehicles', so both
    // must resolve it to the same sound.
    vehicle.SetPosition(emitter, HvVector3(3.0f, 1.0f, 0.0f), 2);
    EXPECT_EQ(device->GetParams().position, HvVector3(3.0f, 1.0f, 0.0f));
    human.Stop(emitter);
    // A frame and one discarded render let the stop reach the output before silence is measured.
    Frame();
    Render(2205);
    EXPECT_LT(Level(Render(2205)), 1e-5);
    // Given back, the device effect goes with it.
    human.ReleaseEmitter(emitter);
    EXPECT_EQ(sounds->GetHeldCount(), 0u);
    EXPECT_EQ(sounds->Find(emitter), nullptr);
}

TEST_F(SoundMgrKeptTest, AFiringSoundIsHeardFromItsStartEachTime)
{
    IHumanSounds& human = *sounds;
    void* firing = human.CreateFiringSound(nullptr);
    human.StartFiringSound(firing, "shot.wav", 1.0f, false);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
    // The shot must run out first; otherwise the level measured after the second start could still
    // come from the first.
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_LT(Level(Render(2205)), 1e-5) << "a half-second shot has ended";
    human.StartFiringSound(firing, "shot.wav", 1.0f, false);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02) << "started again";
    EXPECT_EQ(sounds->GetHeldCount(), 1u) << "one sound object for the one firing sound";
    // The second start reuses the effect made by the first. A bind count of 2 would mean that it
    // was made or bound anew for each burst.
    EXPECT_EQ(sounds->FindKept(firing)->GetBindCount(), 1u) << "one device effect, bound to its wave once";
    human.ReleaseEmitter(firing);
}

TEST_F(SoundMgrKeptTest, ALoopForAWhileEndsWithItsTime)
{
    IVehicleSounds& vehicle = *sounds;
    // The caller keeps no handle, so nobody can stop this loop from outside. It is counted with
    // the one-shots, and the manager must end it and delete it by itself.
    vehicle.PlayLoopingFor("loop.wav", HvVector3(1.0f, 0.0f, 0.0f), 0, 0.0f, 0.5f);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
    Render(2205);
    EXPECT_LT(Level(Render(2205)), 1e-5);
}

TEST_F(SoundMgrKeptTest, ShutdownLeavesNoDeviceEffectBehindAKeptSound)
{
    IHumanSounds& human = *sounds;
    void* emitter = human.CreateEmitter(nullptr, false);
    human.Play(emitter, "loop.wav", 0, 1.0f, HvVector3(2.0f, 0.0f, 0.0f));
    // Shutting down takes away the device effect but not the kept sound, because the soldier still
    // has the handle and will use it.
    sounds->ShutdownSounds();
    ASSERT_NE(sounds->FindKept(emitter), nullptr) << "the soldier still keeps it";
    EXPECT_EQ(sounds->FindKept(emitter)->GetDeviceEffect(), nullptr);
    EXPECT_STREQ(sounds->FindKept(emitter)->GetBook().wave.CStr(), "loop.wav") << "its book stays";
    // Stop and ReleaseEmitter must work with no device effect behind the handle, since owners may
    // give their sounds back after the shutdown.
    human.Stop(emitter);
    human.ReleaseEmitter(emitter);
    EXPECT_EQ(sounds->GetKeptCount(), 0u);
}

TEST_F(SoundMgrKeptTest, AKeptSoundMovedIntoTheInterfaceGetsAnEffectOfThatKindBehindTheSameHandle)
{
    IHumanSounds& human = *sounds;
    void* emitter = human.CreateEmitter(nullptr, false);
    human.SetWave(emitter, "shot.wav");
    human.StartAt(emitter, HvVector3(2.0f, 0.0f, 0.0f), 3);
    ASSERT_TRUE(sounds->FindKept(emitter)->IsPositional());
    // Lets the positional play finish, so the sound heard later can only come from the second
    // start.
    for (int i = 0; i < 12; ++i) Frame();
    // kNoRoom in place of a room number turns the sound from positional to flat, which needs a
    // device effect of the other kind.
    human.StartAt(emitter, HvVector3(), OrlSoundEffect::Book::kNoRoom);
    // Looked up again by handle and not kept from before: the handle is what stays the same across
    // the change.
    const OrlSoundEffect* flat = sounds->FindKept(emitter);
    ASSERT_NE(flat, nullptr);
    EXPECT_FALSE(flat->IsPositional());
    EXPECT_NE(flat->GetDeviceEffect(), nullptr);
    // Still one held sound, so the positional one was not left behind beside its replacement.
    EXPECT_EQ(sounds->GetHeldCount(), 1u);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02) << "heard in the interface";
    human.ReleaseEmitter(emitter);
    EXPECT_EQ(sounds->GetHeldCount(), 0u);
}

TEST_F(SoundMgrKeptTest, ASoldiersOneShotIsOneSoundThatGoesWhenItsBookAndTheDeviceAreDone)
{
    IHumanSounds& human = *sounds;
    human.PlayAt("shot.wav", HvVector3(1.0f, 0.0f, 0.0f), 3);
    ASSERT_EQ(sounds->GetOneShotCount(), 1u);
    // Valid only until the frames below, in which the manager deletes the finished shot.
    const OrlSoundEffect* shot = LastOneShot();
    EXPECT_STREQ(shot->GetBook().wave.CStr(), "shot.wav");
    EXPECT_STREQ(shot->GetWaveName().CStr(), "shot.wav") << "the same sound plays on the device";
    EXPECT_NE(shot->GetDeviceEffect(), nullptr);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.02);
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_EQ(sounds->GetOneShotCount(), 0u) << "a half-second shot has played";

    // With the effects off the device has nothing to play: the book alone
    // says when the one-shot goes.
    OrlSoundOptions o = sounds->GetOptions();
    o.effectsSwitch = false;
    sounds->ApplyOptions(o);
    human.PlayAt("shot.wav", HvVector3(1.0f, 0.0f, 0.0f), 3);
    // Unlike PlaySound2D, which makes nothing while effects are off, PlayAt still makes the
    // one-shot. It has a book but no device effect.
    ASSERT_EQ(sounds->GetOneShotCount(), 1u);
    EXPECT_EQ(LastOneShot()->GetDeviceEffect(), nullptr);
    Frame();
    EXPECT_EQ(sounds->GetOneShotCount(), 1u);
    // With the single frame above this makes twelve, the same count that was enough when the
    // device played the shot. Still present after one frame and gone after twelve, the sound ends
    // by its book's time and not at once.
    for (int i = 0; i < 11; ++i) Frame();
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
}
