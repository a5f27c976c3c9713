// The game's sound manager: its sound objects, played for the length of
// their waves on the game clock, the one-shots it keeps and frees, and a
// soldier's sounds reaching it through IHumanSounds.
#include "sound/OrlSoundMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DataGameFolder.h"
#include "WorldFakeSimulation.h"
#include "framework/HvClock.h"
#include "sim/human/SimHuman.h"

namespace {

// A mono 8-bit PCM wave of frames frames at rate frames a second.
std::string Wave(uint32_t frames, uint32_t rate)
{
    // The result is a 44-byte header followed by one byte for each frame, so its playing time is
    // frames / rate: Wave(4000, 8000) lasts 0.5 s. The tests below take their clock steps from
    // these lengths.
    std::string w;
    // RIFF numbers are little-endian, so the lowest byte goes out first whatever the byte order of
    // the machine: 8000 (0x1F40) becomes 40 1F 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        w += char(v & 0xFF);
        w += char(v >> 8);
    };
    w += "RIFF";
    // The RIFF size leaves out its own tag and the size field: 44 header bytes less 8, plus the
    // samples, which is 4036 for 4000 frames.
    u32(36 + frames);
    w += "WAVEfmt ";
    u32(16);
    u16(1);    // PCM
    u16(1);    // mono
    u32(rate); // frames a second
    // One channel of one byte makes a frame one byte long, so the byte rate equals the frame rate.
    // A wave with 16 bits or two channels would need this, the block align and both sizes changed
    // together.
    u32(rate); // bytes a second
    u16(1);    // block align
    u16(8);    // bits
    w += "data";
    u32(frames);
    // Unsigned 8-bit samples rest at 0x80, so the wave is silence; the tests read the books and
    // the clock, not what is heard.
    w += std::string(frames, char(0x80));
    return w;
}

// Game time moves when a test adds to clock->gameTime, so a test can stand a hundredth of a second
// to either side of a wave's end without waiting. IsPlaying follows the clock at once, while a
// finished one-shot stays in the manager's list until Update runs.
class SoundMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.Write("data/sound/half.wav", Wave(4000, 8000)); // 0.5 s
        folder.Write("data/sound/e_body_fall.wav", Wave(800, 8000));
        // This has the right tags but no format or data behind them, so it is found but cannot be
        // read as a wave, which the manager logs in other words than a file that is absent.
        folder.Write("data/sound/broken.wav", "RIFF....WAVE");
        for (int i = 1; i <= 4; ++i)
            folder.Write("data/sound/death" + std::to_string(i) + ".wav", Wave(80, 8000));
        folder.Start();
        clock = HvClock::GetInstance();
        clock->gameTime = 10.0f;
        sounds = OrlSoundMgr::GetInstance();
    }
    void TearDown() override
    {
        // A test that releases the manager itself sets sounds to null, which keeps it from being
        // released a second time here.
        if (sounds) sounds->Release();
        clock->Release();
    }
    size_t ManagerOwned() const { return sounds->GetOneShotCount(); }
    const OrlSoundEffect::Book* FirstOneShot() const
    {
        // The pointer leads into the one-shot itself, so it must not be used after an Update that
        // may free the sound. It takes the front of the list, so it names a certain sound just
        // while that is the single one-shot.
        return sounds->GetOneShots().empty() ? nullptr : &sounds->GetOneShots().front()->GetBook();
    }
    // The book of the kept sound behind a handle, or null.
    const OrlSoundEffect::Book* Book(const void* handle) const
    {
        const OrlSoundEffect* s = sounds->FindKept(handle);
        return s ? &s->GetBook() : nullptr;
    }
    size_t Sounds() const { return sounds->GetKeptCount() + sounds->GetOneShotCount(); }

    DataGameFolder folder;
    HvClock* clock = nullptr;
    OrlSoundMgr* sounds = nullptr;
};

} // namespace

TEST_F(SoundMgrTest, AKeptSoundPlaysForItsWaveAtItsPlaybackRateOrUntilStoppedWhenLooping)
{
    struct Case {
        const char* name;
        int32_t frequency;
        bool looping;
        float after;
        bool playing;
    };
    // A pass lasts the wave's frames divided by the playback rate, and frequency 0 stands for the
    // wave's own rate. The 4000 frames take 0.5 s at 8000, 0.25 s at 16000 and 1 s at 4000, and
    // the times in after lie near those ends.
    const Case cases[] = {
        {"own rate, just started", 0, false, 0.0f, true},
        {"own rate, before the end", 0, false, 0.49f, true},
        {"own rate, past the end", 0, false, 0.51f, false},
        {"twice the rate: half as long", 16000, false, 0.26f, false},
        {"twice the rate, before its end", 16000, false, 0.24f, true},
        {"half the rate: twice as long", 4000, false, 0.9f, true},
        {"looping", 0, true, 60.0f, true},
    };
    for (const Case& c : cases) {
        clock->gameTime = 10.0f;
        void* e = sounds->CreateEmitter(nullptr, false);
        sounds->SetLooping(e, c.looping);
        // Play is given the name in capitals, and the book must hold it in small letters.
        sounds->Play(e, "HALF.WAV", c.frequency, 0.7f, HvVector3(1, 2, 3));
        const OrlSoundEffect::Book* s = Book(e);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(s->wave.CStr()), "half.wav") << c.name;
        EXPECT_FLOAT_EQ(s->volume, 0.7f);
        // Play takes no room and this test creates no simulation to ask, so the book stays at
        // kAnyRoom.
        EXPECT_EQ(s->roomId, OrlSoundEffect::Book::kAnyRoom);
        clock->gameTime += c.after;
        EXPECT_EQ(sounds->IsPlaying(e), c.playing) << c.name;
        // For the looping case this is what ends the sound; for those already past their end it
        // checks that a late Stop does no harm.
        sounds->Stop(e);
        EXPECT_FALSE(sounds->IsPlaying(e)) << c.name;
        sounds->ReleaseEmitter(e);
    }
    EXPECT_EQ(Sounds(), 0u);
}

TEST_F(SoundMgrTest, HandlesThatAreNotTheManagersAreRefusedEverywhere)
{
    // The address of an int is a valid pointer but not a handle. If a call took it for a sound and
    // wrote through it, the value checked below could change from 0.
    int notASource = 0;
    void* stranger = &notASource;
    EXPECT_FALSE(sounds->IsPlaying(stranger));
    sounds->Play(stranger, "half.wav", 0, 1.0f, HvVector3());
    sounds->StartAt(stranger, HvVector3(), 3);
    sounds->ReleaseEmitter(stranger);
    sounds->ReleaseEmitter(nullptr);
    sounds->StopFiringSound(stranger);
    EXPECT_EQ(notASource, 0);
    void* e = sounds->CreateEmitter(nullptr, true);
    EXPECT_TRUE(Book(e)->option);
    sounds->ReleaseEmitter(e);
    EXPECT_FALSE(sounds->IsPlaying(e)) << "given back: no longer a source";
    sounds->ReleaseEmitter(e); // twice: ignored
    EXPECT_EQ(Sounds(), 0u);
}

TEST_F(SoundMgrTest, APlayingKeptSoundPlacedAgainMovesAndGoesOn)
{
    void* e = sounds->CreateEmitter(nullptr, false);
    sounds->Play(e, "half.wav", 0, 1.0f, HvVector3(1, 0, 0));
    clock->gameTime += 0.3f;
    // StartAt goes by the sound's state: a playing one just changes place and room, a still one
    // starts. The clock is at 10.3 here, and a restart would keep the wave going until 10.8, so
    // the silence at 10.6 also shows that the start time stayed at 10.
    sounds->StartAt(e, HvVector3(5, 0, 0), 7);
    const OrlSoundEffect::Book* s = Book(e);
    EXPECT_FLOAT_EQ(s->position.x, 5.0f);
    EXPECT_EQ(s->roomId, 7);
    EXPECT_FLOAT_EQ(s->startTime, 10.0f) << "not started again";
    clock->gameTime += 0.3f;
    EXPECT_FALSE(sounds->IsPlaying(e));
    sounds->StartAt(e, HvVector3(6, 0, 0), 7);
    EXPECT_TRUE(sounds->IsPlaying(e)) << "a still source starts";
    // A new wave starts from its beginning; the volume is kept within 0..1.
    sounds->Play(e, "e_body_fall.wav", 0, 3.0f, HvVector3());
    EXPECT_FLOAT_EQ(Book(e)->startTime, clock->gameTime);
    EXPECT_FLOAT_EQ(Book(e)->volume, 1.0f);
    sounds->Play(e, "e_body_fall.wav", 0, -1.0f, HvVector3());
    EXPECT_FLOAT_EQ(Book(e)->volume, 0.0f);
    sounds->ReleaseEmitter(e);
}

TEST_F(SoundMgrTest, OneShotsAreTheManagersAndGoOnceTheyHavePlayed)
{
    sounds->PlayAt("e_body_fall.wav", HvVector3(1, 2, 3), 4);
    const OrlSoundEffect::Book* fall = FirstOneShot();
    ASSERT_NE(fall, nullptr);
    EXPECT_FLOAT_EQ(fall->position.z, 3.0f);
    EXPECT_EQ(fall->roomId, 4);
    EXPECT_FLOAT_EQ(fall->volume, 1.0f);
    // At a volume of its own (a soldier's weapon change).
    sounds->PlayAtVolume("e_body_fall.wav", HvVector3(1, 2, 3.75f), 4, 0.6f);
    // The zero remains if no sound matches below, so the check for 0.6 fails for a missing sound
    // as well as for a wrong volume.
    float volume = 0.0f;
    sounds->ForEachSound([&](const OrlSoundEffect& sound) {
        const OrlSoundEffect::Book& s = sound.GetBook();
        // The z value is the mark that tells this fall from the first, which has the same wave and
        // room. 3.75 has an exact binary form, so == is reliable here.
        if (!s.kept && s.position.z == 3.75f) volume = s.volume;
    });
    EXPECT_FLOAT_EQ(volume, 0.6f);
    clock->gameTime += 0.2f;
    sounds->Update();
    ASSERT_EQ(ManagerOwned(), 0u) << "both falls have played";
    // From here the clock runs from 10.2. The fall lasts until 10.3, the interface sound until
    // 10.7, and the delayed one plays from 11.2 to 11.7. The updates at 10.4, 11.4 and 11.9
    // therefore leave two, one and none.
    sounds->PlayAt("e_body_fall.wav", HvVector3(1, 2, 3), 4);
    sounds->PlayAtAfter("half.wav", HvVector3(), 2, 1.0f); // starts in a second, lasts half of one
    sounds->PlayInterfaceSound("half.wav", 0.5f);
    EXPECT_EQ(ManagerOwned(), 3u);
    clock->gameTime += 0.2f;
    sounds->Update();
    EXPECT_EQ(ManagerOwned(), 2u) << "the 0.1 s fall has played";
    clock->gameTime += 1.0f;
    sounds->Update();
    EXPECT_EQ(ManagerOwned(), 1u) << "the delayed one still plays";
    clock->gameTime += 0.5f;
    sounds->Update();
    EXPECT_EQ(ManagerOwned(), 0u);

    // Waves that cannot be read start nothing and are named once each.
    DataGameFolder::LogText().clear();
    sounds->PlayAt("none.wav", HvVector3(), 1);
    sounds->PlayAt("none.wav", HvVector3(), 1);
    sounds->PlayInterfaceSound("broken.wav", 1.0f);
    EXPECT_EQ(Sounds(), 0u);
    const std::string& log = DataGameFolder::LogText();
    // The first load message, which names none.wav, must also be the last load message in the log,
    // so a second report for the second PlayAt would fail.
    EXPECT_EQ(log.find("OrlSoundMgr: Could not load wave none.wav"), log.rfind("OrlSoundMgr: Could not load wave"));
    EXPECT_NE(log.find("OrlSoundMgr: Could not read wave broken.wav"), std::string::npos) << log;
}

TEST_F(SoundMgrTest, AnyRoomIsTheRoomTheSimulationFindsAtThePoint)
{
    // Room 6 west of x = 0, no room east of it.
    struct Rooms : WorldFakeSimulation {
        // The fake is not handed to the manager; creating it is enough for the manager to ask it.
        // Its -1 for a point in no room reaches the book as kNoRoom, which is a different answer
        // from kAnyRoom, the request to look the room up.
        int16_t GetRoomIdAtPoint(const HvVector3& p) override { return p.x < 0.0f ? 6 : -1; }
    } sim;
    void* e = sounds->CreateEmitter(nullptr, false);
    sounds->Play(e, "half.wav", 0, 1.0f, HvVector3(-2, 0, 0));
    EXPECT_EQ(Book(e)->roomId, 6);
    sounds->StartAt(e, HvVector3(3, 0, 0), OrlSoundEffect::Book::kAnyRoom);
    EXPECT_EQ(Book(e)->roomId, OrlSoundEffect::Book::kNoRoom) << "moved out of every room";
    // The simulation would answer 6 for x = -3, so the 2 in the book can come just from the
    // argument.
    sounds->StartAt(e, HvVector3(-3, 0, 0), 2);
    EXPECT_EQ(Book(e)->roomId, 2) << "a room given is kept";
    sounds->ReleaseEmitter(e);
}

TEST_F(SoundMgrTest, TheFiringSoundStartsLoopsStopsAndPlaysItsEndWhereItIs)
{
    void* fire = sounds->CreateFiringSound(nullptr);
    ASSERT_NE(fire, nullptr);
    sounds->StartAt(fire, HvVector3(4, 0, 0), 9); // still: no wave yet, it only takes the place
    // StartFiringSound takes no position, so the sound plays at the place and in the room that
    // StartAt stored while it was still.
    sounds->StartFiringSound(fire, "half.wav", 0.95f, true);
    EXPECT_TRUE(sounds->IsPlaying(fire));
    clock->gameTime += 5.0f;
    EXPECT_TRUE(sounds->IsPlaying(fire)) << "full automatic loops";
    // The end sound is a one-shot of its own that copies the firing sound's place and room. It has
    // to be asked for while that handle is still held, and the firing sound goes on until
    // StopFiringSound.
    sounds->PlayAtFiringSound(fire, "e_body_fall.wav", 0.5f);
    const OrlSoundEffect::Book* end = FirstOneShot();
    ASSERT_NE(end, nullptr);
    EXPECT_FLOAT_EQ(end->position.x, 4.0f);
    EXPECT_EQ(end->roomId, 9);
    EXPECT_FLOAT_EQ(end->volume, 0.5f);
    sounds->StopFiringSound(fire);
    EXPECT_FALSE(sounds->IsPlaying(fire));
    sounds->PlayPlayerDeathSound();
    size_t deaths = 0;
    sounds->ForEachSound([&](const OrlSoundEffect& sound) {
        const OrlSoundEffect::Book& s = sound.GetBook();
        const std::string w = s.wave.CStr();
        // One of death1.wav to death4.wav is played, and the test accepts whichever it is. The
        // name is matched in full, 10 characters, because the end sound from above is still among
        // the sounds visited.
        if (w.size() == 10 && w.compare(0, 5, "death") == 0 && w[5] >= '1' && w[5] <= '4' &&
            s.roomId == OrlSoundEffect::Book::kNoRoom)
            ++deaths;
    });
    EXPECT_EQ(deaths, 1u);
    sounds->ReleaseEmitter(fire);
}

TEST_F(SoundMgrTest, ASoldiersVoiceAndSoundObjectsReachTheInstalledManager)
{
    IHumanSounds::Install(sounds);
    {
        // The inner scope makes the soldier's destructor run while the manager is still installed,
        // so that the count after it shows what the soldier gave back.
        SimHuman soldier(HvString("s"));
        soldier.SetObjectId(12);
        // The id must be set before this call, since the owner recorded in the sound is the object
        // id, 12.
        soldier.soundHandles[0] = sounds->CreateEmitter(&soldier, false);
        EXPECT_EQ(sounds->FindKept(soldier.soundHandles[0])->GetOwner(), 12);
        // This sound is made without the soldier object, by owner id alone. Playing it as a voice
        // ties it to the soldier, and it goes with him like the emitter.
        void* voice = sounds->CreateKeptSound(12, false);
        sounds->SetWave(*sounds->FindKept(voice), "half.wav");
        soldier.PlayVoice(voice);
        EXPECT_TRUE(soldier.IsVoicePlaying());
        clock->gameTime += 0.6f;
        EXPECT_FALSE(soldier.IsVoicePlaying()) << "the line has been spoken";
        EXPECT_EQ(Sounds(), 2u);
    }
    EXPECT_EQ(Sounds(), 0u) << "the soldier gave every sound object back";
    sounds->Release();
    sounds = nullptr;
    EXPECT_EQ(IHumanSounds::Installed(), nullptr) << "a manager that goes takes itself back";
}

TEST_F(SoundMgrTest, AVehiclesEmittersAndItsTimedLoopReachTheInstalledManager)
{
    IVehicleSounds::Install(sounds);
    IVehicleSounds* face = IVehicleSounds::Installed();
    // The manager has more than one interface as a base, so the address of this face may differ
    // from that of the manager; the cast makes the two pointers comparable.
    ASSERT_EQ(face, static_cast<IVehicleSounds*>(sounds));
    void* engine = face->CreateEmitter(nullptr, true);
    // The book is read through this one pointer while the setters change it, which holds until
    // ReleaseEmitter below.
    const OrlSoundEffect::Book* s = Book(engine);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->option);
    EXPECT_TRUE(s->kept) << "the vehicle keeps its emitters";
    face->SetWave(engine, "Half.wav");
    face->SetUpdateDistance(engine, 2.0f);
    face->SetFrequency(engine, 16000); // twice the wave's rate: a quarter second a pass
    face->SetEmitterVolume(engine, 1.5f);
    face->SetPosition(engine, HvVector3(1, 2, 3), 7);
    EXPECT_FLOAT_EQ(s->volume, 1.0f) << "clamped";
    EXPECT_FLOAT_EQ(s->updateDistance, 2.0f);
    face->PlayEmitter(engine, false);
    EXPECT_TRUE(face->IsEmitterPlaying(engine));
    EXPECT_EQ(s->roomId, 7);
    clock->gameTime += 0.3f;
    EXPECT_FALSE(face->IsEmitterPlaying(engine)) << "one pass at the raised rate";
    face->PlayEmitter(engine, true);
    clock->gameTime += 5.0f;
    EXPECT_TRUE(face->IsEmitterPlaying(engine));
    face->SetPosition(engine, HvVector3(4, 5, 6), 8);
    EXPECT_TRUE(face->IsEmitterPlaying(engine)) << "moving does not stop it";
    face->StopEmitter(engine);
    EXPECT_FALSE(face->IsEmitterPlaying(engine));
    // A looping one-shot that starts later and is freed at its time.
    face->PlayLoopingFor("half.wav", HvVector3(), 3, 2.0f, 4.0f);
    EXPECT_EQ(ManagerOwned(), 1u);
    clock->gameTime += 3.9f;
    sounds->Update();
    EXPECT_EQ(ManagerOwned(), 1u) << "it loops on until its time is up";
    clock->gameTime += 0.2f;
    sounds->Update();
    EXPECT_EQ(ManagerOwned(), 0u);
    // Unknown handles and null are refused quietly.
    int notOurs = 0;
    face->SetFrequency(&notOurs, 100);
    face->PlayEmitter(nullptr, true);
    EXPECT_FALSE(face->IsEmitterPlaying(&notOurs));
    face->ReleaseEmitter(engine);
    EXPECT_EQ(sounds->Find(engine), nullptr);
    EXPECT_EQ(sounds->GetKeptCount(), 0u);
    sounds->Release();
    sounds = nullptr;
    EXPECT_EQ(IVehicleSounds::Installed(), nullptr) << "a manager that goes takes itself back";
}

TEST_F(SoundMgrTest, AStaleHandleDoesNothingOnceANewerSoundTakesItsPlace)
{
    IHumanSounds& human = *sounds;
    IVehicleSounds& vehicle = *sounds;
    void* old = human.CreateEmitter(nullptr, false);
    human.Play(old, "e_body_fall.wav", 0, 1.0f, HvVector3());
    human.ReleaseEmitter(old);
    void* fresh = vehicle.CreateEmitter(nullptr, false);
    // The rest of the test means something just when the slot is shared, so this is an assertion
    // that stops it. The handles must differ all the same, because a handle carries more than its
    // slot number.
    ASSERT_EQ(OrlSoundHandles::SlotOf(fresh), OrlSoundHandles::SlotOf(old)) << "the slot is used again";
    EXPECT_NE(fresh, old);
    // These values differ from those the stale calls pass below, such as volume 0.5 against 1 and
    // room 4 against 2, so that a call that got through would show in the book.
    vehicle.SetWave(fresh, "half.wav");
    vehicle.SetEmitterVolume(fresh, 0.5f);
    vehicle.SetPosition(fresh, HvVector3(1, 2, 3), 4);
    vehicle.PlayEmitter(fresh, true);

    // Every face's call with the old handle, and with the new sound's
    // address, leaves the new sound as it was.
    for (void* stale : {old, static_cast<void*>(sounds->FindKept(fresh))}) {
        human.Play(stale, "e_body_fall.wav", 16000, 1.0f, HvVector3(9, 9, 9));
        human.SetLooping(stale, false);
        human.SetWave(stale, "e_body_fall.wav");
        human.StartAt(stale, HvVector3(9, 9, 9), 2);
        human.StartFiringSound(stale, "e_body_fall.wav", 1.0f, false);
        human.PlayAtFiringSound(stale, "e_body_fall.wav", 1.0f);
        vehicle.SetFrequency(stale, 100);
        vehicle.SetEmitterVolume(stale, 1.0f);
        vehicle.SetPosition(stale, HvVector3(9, 9, 9), 2);
        vehicle.SetUpdateDistance(stale, 5.0f);
        vehicle.PlayEmitter(stale, false);
        EXPECT_FALSE(human.IsPlaying(stale));
        EXPECT_FALSE(vehicle.IsEmitterPlaying(stale));
        human.Stop(stale);
        human.StopFiringSound(stale);
        vehicle.StopEmitter(stale);
        // Release comes last in the round, so the calls before it meet a sound that is still there
        // to be changed.
        human.ReleaseEmitter(stale);
    }
    const OrlSoundEffect::Book* b = Book(fresh);
    ASSERT_NE(b, nullptr) << "not released by the stale handle";
    EXPECT_STREQ(b->wave.CStr(), "half.wav");
    EXPECT_FLOAT_EQ(b->volume, 0.5f);
    EXPECT_EQ(b->frequency, 0);
    EXPECT_TRUE(b->looping);
    EXPECT_EQ(b->position, HvVector3(1, 2, 3));
    EXPECT_EQ(b->roomId, 4);
    EXPECT_FLOAT_EQ(b->updateDistance, 0.0f);
    EXPECT_TRUE(vehicle.IsEmitterPlaying(fresh));
    // PlayAtFiringSound would leave its trace here and not in the book, as it makes a new
    // one-shot.
    EXPECT_EQ(sounds->GetOneShotCount(), 0u) << "no end sound played at the stale firing sound";
    vehicle.ReleaseEmitter(fresh);
    EXPECT_EQ(sounds->GetKeptCount(), 0u);
}
