// The sound manager's game messages: each checked for its parameters and
// dropped with a rate-limited line when they are wrong; the listener (105,
// 24), voice and radio lines (431), script sounds (398), the end of play
// (212), near misses (407-409), their origin rules, and Pause and Resume.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "SoundMgrFixture.h"
#include "framework/HvGameMessage.h"
#include "framework/HvMessageOrigin.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlMessageMgr.h"

namespace {

using namespace soundtest;

// A parameter list: one maker per value.
using Param = std::function<HvObject*()>;
// Each maker captures its value and creates a new object per call, so one list can build any
// number of messages.
Param V(float x, float y, float z) { return [=] { return HvFloat3::Create(HvVector3(x, y, z)); }; }
Param F(float v) { return [=] { return HvFloat::Create(v); }; }
Param I(int32_t v) { return [=] { return HvInt::Create(v); }; }
Param L(int32_t v) { return [=] { return HvLong::Create(v); }; }
Param C(int8_t v) { return [=] { return HvChar::Create(v); }; }
Param B(bool v) { return [=] { return HvBool::Create(v); }; }
// Captures the pointer and not the text, so pass string literals or something that outlives the
// Param.
Param S(const char* v) { return [=] { return HvStr::Create(HvString(v)); }; }

// The caller owns the returned message and must call Release on it once it has been handled.
HvGameMessage* Message(uint16_t id, const std::vector<Param>& params)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    for (const Param& p : params) m->AddParam(p());
    return m;
}

// NaN and infinity have the right parameter type, so only a check of the value itself can catch
// them.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Some sets have gaps in their numbers, such as generic1 followed by generic5. A variant is a
// place in the set and not the number in the name: variant 1 of the tf1 orders plays generic5.
const std::vector<std::string> kMessageWaves = {
    "e_bullet_wiz1.wav", "e_bullet_wiz2.wav", "e_bullet_wiz3.wav", "e_bullet_wiz4.wav", "tm1_orders_generic1.wav",
    "tm1_orders_generic5.wav", "em1_killed1.wav", "em1_killed2.wav", "em1_killed3.wav", "em1_killed4.wav",
    "em1_killed5.wav", "em1_killed6.wav", "tf1_orders_generic1.wav", "tf1_orders_generic5.wav",
    "tf1_killed_self1.wav", "tf1_killed_self2.wav", "tf1_killed_self3.wav", "tf1_killed_self10.wav",
    "tf1_grenade1.wav", "tf1_grenade2.wav", "siren.wav", "alarm.wav", "theme.wav", "loop.wav",
};

// Adds a small made-up world to the sound fixture. Its keys are the ids the messages carry:
// speakers 5 and 8 for voice lines, object 9 as the shooter of the near misses.
class SoundMgrMessagesTest : public SoundMgrFixture {
protected:
    void SetUp() override
    {
        SoundMgrFixture::SetUp();
        Start(kMessageWaves, {"tf1_orders_generic1.wav", "tf1_orders_generic5.wav", "loop.wav", "siren.wav"});
        world.speakers[5] = {6, HvVector3(4.0f, 0.0f, 1.5f), false, false};  // an enemy
        world.speakers[8] = {0, HvVector3(-3.0f, 2.0f, 1.6f), false, false}; // a squad member
        // The same place as the shot's start in the 407 messages, so a near miss that gives only
        // the shooter's id leads to the same path.
        world.objects[9] = HvVector3(-20.0f, 1.0f, 0.0f);
    }
    // Hands the message straight to the manager without the router, so origin and recipient play
    // no part. The message is released as soon as the handler returns.
    void Send(uint16_t id, const std::vector<Param>& params)
    {
        HvGameMessage* m = Message(id, params);
        sounds->HandleMessage(m);
        m->Release();
    }
    OrlSoundEffect* Looping()
    {
        // The manager keeps the sound; the tests only borrow the pointer.
        OrlSoundEffect* s = sounds->CreateHeldSound(false);
        s->SetWave("loop.wav");
        s->Play(false, -1, 0.0f);
        return s;
    }
};

// Good lists, one per id.
std::vector<Param> GoodParams(uint16_t id)
{
    // The default branch serves 408 and 409, which take the same list. Another id added to
    // kMessageIds would land there too, so give it a case of its own if its parameters differ.
    switch (id) {
    case 105: return {V(1, 2, 3), V(1, 0, 0)};
    case 24: return {L(4)};
    case 431: return {I(8), I(0), F(0.0f), I(-1), I(3)};
    case 398: return {V(0, 0, 0), B(false), B(false), F(0.0f), S("siren"), F(1.0f), B(false)};
    // No parameters at all is the correct form of 212, so the check must not refuse every empty
    // list.
    case 212: return {};
    case 407: return {L(9), C(0), V(-20, 1, 0), V(1, 0, 0), V(30, 1, 0), V(0, 0, 1)};
    default: return {L(9), C(0), V(1, 0, 0)};
    }
}

} // namespace

TEST_F(SoundMgrMessagesTest, MalformedParameterListsAreDroppedWithoutEffect)
{
    struct Case {
        const char* name;
        uint16_t id;
        std::vector<Param> params;
    };
    // The rows cover values missing from the end, wrong types and values that are not finite. For
    // 398 the NaN position and the NaN duration each come with the flag that puts them to use, the
    // second and the third parameter.
    const Case cases[] = {
        {"105 empty", 105, {}},
        {"105 one vector", 105, {V(1, 2, 3)}},
        {"105 a float for the front", 105, {V(1, 2, 3), F(1.0f)}},
        {"105 a position of NaN", 105, {V(kNaN, 2, 3), V(1, 0, 0)}},
        {"105 an infinite front", 105, {V(1, 2, 3), V(kInf, 0, 0)}},
        {"431 four values", 431, {I(8), I(0), F(0.0f), I(-1)}},
        {"431 a float speaker", 431, {F(8.0f), I(0), F(0.0f), I(-1), I(3)}},
        {"431 an integer delay", 431, {I(8), I(0), I(0), I(-1), I(3)}},
        {"431 a NaN delay", 431, {I(8), I(0), F(kNaN), I(-1), I(3)}},
        {"431 a string variant", 431, {I(8), I(0), F(0.0f), I(-1), S("3")}},
        {"398 no music flag", 398, {V(0, 0, 0), B(false), B(false), F(0.0f), S("siren"), F(1.0f)}},
        {"398 a number for the name", 398, {V(0, 0, 0), B(false), B(false), F(0.0f), I(3), F(1.0f), B(false)}},
        {"398 an infinite volume", 398, {V(0, 0, 0), B(false), B(false), F(0.0f), S("siren"), F(kInf), B(false)}},
        {"398 a NaN duration", 398, {V(0, 0, 0), B(false), B(true), F(kNaN), S("siren"), F(1.0f), B(false)}},
        {"398 a NaN position", 398, {V(kNaN, 0, 0), B(true), B(false), F(0.0f), S("siren"), F(1.0f), B(false)}},
        {"407 no shot end", 407, {L(9), C(0), V(-20, 1, 0), V(1, 0, 0)}},
        {"407 a NaN direction", 407, {L(9), C(0), V(-20, 1, 0), V(kNaN, 0, 0), V(30, 1, 0)}},
        {"407 a float shooter", 407, {F(9.0f), C(0), V(-20, 1, 0), V(1, 0, 0), V(30, 1, 0)}},
        {"408 no direction", 408, {L(9), C(0)}},
        {"408 a string direction", 408, {L(9), C(0), S("east")}},
        {"409 an infinite direction", 409, {L(9), C(0), V(0, kInf, 0)}},
        {"409 nothing", 409, {}},
    };
    // A held loop plays throughout, so a bad message that stops or releases sounds would show up
    // in the held count.
    const OrlSoundEffect* music = Looping();
    for (const Case& c : cases) {
        // Read anew for each row because both counters run on through the whole table.
        const uint32_t dropped = sounds->GetDroppedMessages();
        const uint32_t moves = sounds->GetListenerMoves();
        Send(c.id, c.params);
        EXPECT_EQ(sounds->GetDroppedMessages(), dropped + 1) << c.name;
        EXPECT_EQ(sounds->GetOneShotCount(), 0u) << c.name;
        EXPECT_EQ(sounds->GetListenerMoves(), moves) << c.name;
        EXPECT_EQ(sounds->GetHeldCount(), 1u) << c.name;
        EXPECT_TRUE(sounds->FindSound(music)) << c.name;
    }
    // The well-formed lists pass the same check.
    for (uint16_t id : OrlSoundMgr::kMessageIds) {
        HvGameMessage* m = Message(id, GoodParams(id));
        EXPECT_TRUE(OrlSoundMgr::CheckParams(*m)) << id;
        m->Release();
    }
}

TEST_F(SoundMgrMessagesTest, DropsAreLoggedAtMostOnceASecondPerId)
{
    // The log text is shared, so lines from the setup must go before counting.
    DataGameFolder::LogText().clear();
    // No frame runs between the sends, so the five drops fall together and may write one line. The
    // 105 after them still gets its own, because the limit is kept per id.
    for (int i = 0; i < 5; ++i) Send(431, {I(8)});
    Send(105, {});
    const std::string& log = DataGameFolder::LogText();
    size_t lines431 = 0;
    // Searching on from at + 1 counts each occurrence once and ends at npos.
    for (size_t at = log.find("message 431 dropped"); at != std::string::npos;
         at = log.find("message 431 dropped", at + 1))
        ++lines431;
    EXPECT_EQ(lines431, 1u) << log;
    EXPECT_NE(log.find("message 105 dropped: too few parameters"), std::string::npos) << log;
    // The counter is not rate-limited: 5 + 1 = 6 drops, though only two lines were written.
    EXPECT_EQ(sounds->GetDroppedMessages(), 6u);
}

TEST_F(SoundMgrMessagesTest, RegisteredHandlersReceiveTheMessagesFromTheRouter)
{
    ASSERT_EQ(sounds->RegisterHandlers(), 0);
    OrlMessageMgr* router = OrlMessageMgr::GetInstance();
    HvGameMessage* m = Message(409, GoodParams(409));
    // Dispatched messages are routed by recipient, so this one is addressed to the local player.
    m->SetRecipient(int8_t(HvGameMessage::LocalPlayer()));
    router->Dispatch(m, false);
    m->Release();
    // Exactly one sound: the handler was reached, and was not registered twice for the id.
    EXPECT_EQ(sounds->GetOneShotCount(), 1u);
}

TEST_F(SoundMgrMessagesTest, OriginRules)
{
    using namespace HvMessageOrigin;
    EXPECT_EQ(Of(105), kLocalOnly);
    EXPECT_EQ(Of(212), kServerToPeers);
    EXPECT_EQ(Of(398), kServerToPeers);
    // A client takes both from the server, nobody takes them from a client.
    EXPECT_TRUE(Accepts(212, false, true));
    EXPECT_FALSE(Accepts(398, true, false));
    // 105 places the listener of this machine, so it is refused from the network in both
    // directions.
    EXPECT_FALSE(Accepts(105, false, true));
    EXPECT_FALSE(Accepts(105, true, false));
    // 24 and 431 are made and heard on each machine; a shot's hits and misses
    // (407-409) also go from the shooter's machine to the server.
    for (uint16_t id : {24, 431}) EXPECT_EQ(Of(id), kLocalOnly) << id;
    for (uint16_t id : {407, 408, 409}) EXPECT_EQ(Of(id), kOwnObject) << id;
}

TEST_F(SoundMgrMessagesTest, ListenerMovesOnlyPastHalfAUnitAndAfterBeingUnset)
{
    struct Step {
        uint16_t id;
        HvVector3 position;
        bool moves;
    };
    // Distance is measured from the last accepted place, not the last one sent. From 10.0 the next
    // two steps are 0.49 and about 0.42 away and are ignored; 10.5 is exactly 0.5 away and counts,
    // so the limit itself is included. Had the ignored (10.3, 0.3) become the reference, 10.5
    // would be only about 0.36 away and would not move.
    const Step steps[] = {
        {105, {10.0f, 0.0f, 0.0f}, true},  // the first always moves (the unset place is far)
        {105, {10.49f, 0.0f, 0.0f}, false},
        {105, {10.3f, 0.3f, 0.0f}, false},
        {105, {10.5f, 0.0f, 0.0f}, true},
        {24, {0.0f, 0.0f, 0.0f}, false},
        {105, {10.5f, 0.0f, 0.0f}, true}, // unset by 24: the same place counts as a move
    };
    // Begins with the listener unset, which the first row relies on.
    sounds->Startup(true);
    for (const Step& s : steps) {
        const uint32_t before = sounds->GetListenerMoves();
        // 24 ignores the position column. It changes the stored place but is not counted as a
        // move.
        if (s.id == 24) Send(24, {L(3)});
        else Send(105, {V(s.position.x, s.position.y, s.position.z), V(0, 1, 0)});
        EXPECT_EQ(sounds->GetListenerMoves(), before + (s.moves ? 1 : 0)) << s.position.x << "," << s.position.y;
    }
    EXPECT_EQ(sounds->GetListenerPosition(), HvVector3(10.5f, 0.0f, 0.0f));
    // Sent without a parameter this time: 24 unsets the listener with or without one.
    Send(24, {});
    EXPECT_EQ(sounds->GetListenerPosition(), HvVector3(HvEffectParams::kUnset, HvEffectParams::kUnset, HvEffectParams::kUnset));
}

TEST_F(SoundMgrMessagesTest, VoiceLines)
{
    struct Case {
        const char* name;
        int32_t speaker, line, variant;
        const char* wave; // null: dropped
        bool radio;
        bool positional;
    };
    // Lines from 1000 up go over the radio, with the rest as the line number. A radio line becomes
    // a held sound whose handle the speaker keeps, while any other line is a one-shot. The rows
    // with a null wave must leave both counts as they were.
    const Case cases[] = {
        {"an enemy at his place", 5, 23, 1, "em1_killed2.wav", false, true},
        {"nobody: voice set 1, without position", -1, 0, 0, "tm1_orders_generic1.wav", false, false},
        {"a squad member's line without position", 8, 0, 1, "tf1_orders_generic5.wav", false, false},
        {"a squad member's grenade call at his place", 8, 32, 0, "tf1_grenade1.wav", false, true},
        {"a negative variant, taken as unsigned", 5, 23, -1, "em1_killed4.wav", false, true}, // 2^32-1 mod 6 = 3
        {"line 1000: line 0 over the radio", 8, 1000, 0, "tf1_orders_generic1.wav", true, false},
        {"a radio line with nobody to speak it", -1, 1000, 0, nullptr, false, false},
        {"a speaker nobody knows", 44, 0, 0, nullptr, false, false},
        {"a line the set lacks", 5, 31, 0, nullptr, false, false},
    };
    for (const Case& c : cases) {
        // Startup clears the last row's one-shot, and the loop below gives back its radio line.
        // Without both, the counts expected for this row would include older sounds.
        sounds->Startup(true);
        for (auto& l : world.radioLines) sounds->ReleaseEmitter(l.second);
        world.radioLines.clear();
        const size_t held = sounds->GetHeldCount();
        // The delay of 0.25 keeps the sound waiting, so its timer can be compared before any frame
        // has run it down.
        Send(431, {I(c.speaker), I(c.line), F(0.25f), I(-1), I(c.variant)});
        const OrlSoundEffect* s = nullptr;
        if (c.radio) {
            ASSERT_EQ(sounds->GetHeldCount(), held + 1) << c.name;
            // New held sounds are added at the back, so this is the line just made.
            s = sounds->GetHeldSounds().back().get();
            EXPECT_EQ(sounds->Find(world.radioLines[c.speaker]), s) << c.name << ": the speaker holds its handle";
            // A radio line is not positional, yet its parameters still carry the speaker's place.
            EXPECT_EQ(s->GetParams().position, world.speakers[c.speaker].soundPosition) << c.name;
        } else if (c.wave) {
            ASSERT_EQ(sounds->GetOneShotCount(), 1u) << c.name;
            s = LastOneShot();
        } else {
            EXPECT_EQ(sounds->GetOneShotCount(), 0u) << c.name;
            EXPECT_EQ(sounds->GetHeldCount(), held) << c.name;
            // Nothing was made, so there is no sound to look at.
            continue;
        }
        EXPECT_STREQ(s->GetWaveName().CStr(), c.wave) << c.name;
        EXPECT_TRUE(s->IsVoice()) << c.name;
        EXPECT_EQ(s->GetSpeakerId(), c.speaker) << c.name;
        EXPECT_EQ(s->IsPositional(), c.positional) << c.name;
        EXPECT_FLOAT_EQ(s->GetTimer(), 0.25f) << c.name;
        if (!c.radio && c.positional) {
            EXPECT_EQ(s->GetParams().position, world.speakers[c.speaker].soundPosition) << c.name;
        }
        // Lines without a place, apart from radio ones, play at a fixed 0.6.
        if (!c.radio && !c.positional) {
            EXPECT_FLOAT_EQ(s->GetFadeLevel(), 0.6f) << c.name;
        }
    }
}

TEST_F(SoundMgrMessagesTest, RadioLinesAreRefusedWhileTheSpeakerTalksOrIsDownExceptHisOwnWoundAndDeath)
{
    struct Case {
        const char* name;
        bool talking, destroyed;
        int32_t line;
        bool plays;
    };
    const Case cases[] = {
        {"free", false, false, 1000, true},
        {"talking", true, false, 1000, false},
        {"down", false, true, 1000, false},
        {"down, his own death", false, true, 1036, true},
        {"talking, his own death", true, false, 1036, true},
        {"talking, his own grenade call", true, false, 1032, false},
    };
    world.speakers[8].voiceSet = 0;
    for (const Case& c : cases) {
        world.speakers[8].speakingOnRadio = c.talking;
        world.speakers[8].destroyed = c.destroyed;
        const size_t held = sounds->GetHeldCount();
        Send(431, {I(8), I(c.line), F(0.0f), I(0), I(0)});
        // A line that plays replaces the speaker's earlier one, so the count grows only from zero.
        // First row: 0 + 1 - 0 = 1. His death while down: 1 + 1 - 1 = 1. A refused line adds and
        // removes nothing.
        EXPECT_EQ(sounds->GetHeldCount(), held + (c.plays ? 1 : 0) - (c.plays && held ? 1 : 0)) << c.name;
    }
}

TEST_F(SoundMgrMessagesTest, RadioLineIsHeardAndTheSoldiersNextTakesItsPlace)
{
    Send(431, {I(8), I(1000), F(0.0f), I(0), I(0)});
    ASSERT_EQ(sounds->GetHeldCount(), 1u);
    const OrlSoundEffect* first = sounds->GetHeldSounds().front().get();
    void* firstHandle = world.radioLines[8];
    EXPECT_EQ(sounds->Find(firstHandle), first) << "the soldier holds the line's handle";
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.01);
    IHumanSounds* human = sounds;
    EXPECT_TRUE(human->IsPlaying(firstHandle));
    Send(431, {I(8), I(1000), F(0.0f), I(0), I(1)});
    EXPECT_EQ(sounds->GetHeldCount(), 1u);
    // The first line has been released, so its address serves only as a key here and must not be
    // read.
    EXPECT_EQ(sounds->FindSound(first), nullptr);
    // The replacement gets a new handle. With the old value reused, a caller still holding it
    // would control the wrong line.
    EXPECT_NE(world.radioLines[8], firstHandle);
    // The soldier's handle is looked up: a line taken back does nothing, and
    // neither does a sound's address.
    EXPECT_FALSE(human->IsPlaying(firstHandle));
    EXPECT_TRUE(human->IsPlaying(world.radioLines[8]));
    EXPECT_FALSE(human->IsPlaying(sounds->GetHeldSounds().front().get()));
}

TEST_F(SoundMgrMessagesTest, VoiceLinesNeedVoicesOnAndAMission)
{
    world.missionPlaying = false;
    Send(431, {I(5), I(23), F(0.0f), I(0), I(0)});
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
    // Switched back on before the second half, so that the voice switch alone accounts for the
    // refusal there. The same speaker and line do play in VoiceLines.
    world.missionPlaying = true;
    OrlSoundOptions o = sounds->GetOptions();
    o.voiceSwitch = false;
    sounds->ApplyOptions(o);
    Send(431, {I(5), I(23), F(0.0f), I(0), I(0)});
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
}

TEST_F(SoundMgrMessagesTest, ScriptSounds)
{
    // Not music: a looping one-shot, ".wav" added when the name lacks it.
    Send(398, {V(1, 2, 3), B(true), B(true), F(5.0f), S("Siren"), F(0.5f), B(false)});
    Send(398, {V(1, 2, 3), B(false), B(false), F(0.0f), S("alarm.wav"), F(0.7f), B(false)});
    // No frame runs before the checks, so both one-shots stay alive and in the order sent, which
    // makes the references to front and back good.
    ASSERT_EQ(sounds->GetOneShotCount(), 2u);
    const OrlSoundEffect& siren = *sounds->GetOneShots().front();
    const OrlSoundEffect& alarm = *sounds->GetOneShots().back();
    EXPECT_STREQ(siren.GetWaveName().CStr(), "siren.wav");
    EXPECT_TRUE(siren.IsPositional());
    EXPECT_EQ(siren.GetParams().position, HvVector3(1, 2, 3));
    EXPECT_TRUE(siren.IsStopTimerArmed());
    EXPECT_EQ(siren.GetLoopCount(), -1);
    EXPECT_FLOAT_EQ(siren.GetFadeLevel(), 0.5f);
    EXPECT_STREQ(alarm.GetWaveName().CStr(), "alarm.wav");
    EXPECT_FALSE(alarm.IsPositional());
    EXPECT_FALSE(alarm.IsStopTimerArmed());
    // Music: one held sound, kept and played once per message.
    Send(398, {V(0, 0, 0), B(false), B(false), F(0.0f), S("theme.wav"), F(0.4f), B(true)});
    Send(398, {V(0, 0, 0), B(false), B(false), F(0.0f), S("siren.wav"), F(0.9f), B(true)});
    // The second music message reuses the held sound with a new wave and volume, so there is never
    // more than one piece of script music.
    ASSERT_EQ(sounds->GetHeldCount(), 1u);
    const OrlSoundEffect* music = sounds->GetScriptMusic();
    ASSERT_NE(music, nullptr);
    EXPECT_STREQ(music->GetWaveName().CStr(), "siren.wav");
    EXPECT_FLOAT_EQ(music->GetFadeLevel(), 0.9f);
    // Music plays once through, with loop count 0, where the timed siren above had -1 and loops
    // until its timer ends.
    EXPECT_EQ(music->GetLoopCount(), 0);
    // The next mission lets it go.
    sounds->Startup(false);
    EXPECT_EQ(sounds->GetScriptMusic(), nullptr);
    EXPECT_EQ(sounds->GetHeldCount(), 0u);
}

TEST_F(SoundMgrMessagesTest, EndOfPlayStopsEverythingUntilTheNextStartup)
{
    OrlSoundEffect* loop = Looping();
    sounds->PlaySound2D("siren.wav", 1.0f);
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.01);
    // 212 deletes the one-shots but only stops the held loop, because its owner still has the
    // pointer.
    Send(212, {});
    EXPECT_TRUE(sounds->IsStopped());
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
    EXPECT_FALSE(loop->IsPlaying());
    EXPECT_EQ(loop->GetLoopCount(), -1); // stopped keeping its loops
    Frame();
    Render(2205);
    EXPECT_LT(Level(Render(2205)), 1e-5);
    // Stopped: the device stays open.
    sounds->CloseDevice(false);
    EXPECT_TRUE(sounds->IsDeviceReady());
    sounds->Startup(false);
    EXPECT_FALSE(sounds->IsStopped());
}

TEST_F(SoundMgrMessagesTest, PauseLosesOneShotsAndResumeRestartsOnlyLoopingHeldSounds)
{
    OrlSoundEffect* loop = Looping();
    OrlSoundEffect* once = sounds->CreateHeldSound(false);
    once->SetWave("siren.wav");
    // Loop count 0 is the difference from the loop above, and it decides which of the two comes
    // back after the pause.
    once->Play(false, 0, 0.0f);
    sounds->PlaySound2D("siren.wav", 1.0f);
    // SetFlag1 pauses and ClearFlag1 resumes, as IsPaused shows after each.
    sounds->SetFlag1();
    EXPECT_TRUE(sounds->IsPaused());
    EXPECT_EQ(sounds->GetOneShotCount(), 0u);
    EXPECT_FALSE(loop->IsPlaying());
    EXPECT_FALSE(once->IsPlaying());
    Render(2205);
    EXPECT_LT(Level(Render(2205)), 1e-5);
    // Paused: the listener stays where it was.
    const uint32_t moves = sounds->GetListenerMoves();
    // Fifty units is far past the half-unit limit, so only the pause can explain that no move is
    // counted.
    Send(105, {V(50, 0, 0), V(1, 0, 0)});
    EXPECT_EQ(sounds->GetListenerMoves(), moves);
    sounds->ClearFlag1();
    EXPECT_FALSE(sounds->IsPaused());
    EXPECT_TRUE(loop->IsPlaying());
    // A sound that plays once is not started again; its owner has to call Play if it is still
    // wanted.
    EXPECT_FALSE(once->IsPlaying());
    Render(1024);
    EXPECT_GT(Level(Render(2205)), 0.01);
}

TEST_F(SoundMgrMessagesTest, HeldSoundsWaitWhilePaused)
{
    sounds->SetFlag1();
    OrlSoundEffect* later = sounds->CreateHeldSound(false);
    later->SetWave("siren.wav");
    // Started during the pause with a delay of 0.1. The sound accepts the start and keeps it
    // pending.
    later->Play(false, 0, 0.1f);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(later->IsStartPending());
    // Still the full delay after four frames: the timer does not run down during the pause, so the
    // wait begins only on resuming.
    EXPECT_FLOAT_EQ(later->GetTimer(), 0.1f);
    sounds->ClearFlag1();
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_FALSE(later->IsStartPending());
    EXPECT_TRUE(later->IsPlaying());
}

TEST_F(SoundMgrMessagesTest, PauseIsIgnoredOnceStopped)
{
    Send(212, {});
    sounds->SetFlag1();
    // Pausing a stopped manager would leave a pause behind that nothing had asked to end, so the
    // call changes nothing.
    EXPECT_FALSE(sounds->IsPaused());
}

TEST_F(SoundMgrMessagesTest, NearMissMessages)
{
    // The shot runs from (-20, 1, 0) along x to (30, 1, 0). The point of that path nearest the
    // origin is (0, 1, 0), 20 units on, and the sound is placed there. Seven values are sent where
    // GoodParams has six, so extra ones at the end do not cause a drop.
    Send(407, {L(9), C(0), V(-20, 1, 0), V(1, 0, 0), V(30, 1, 0), V(0, 0, 1), I(7)});
    // 408 and 409 carry no starting point, so it comes from the shooter's id: object 9 stands at
    // (-20, 1, 0), and the direction leads to the same nearest point.
    Send(408, {L(9), C(0), V(1, 0, 0), L(3), I(1)});
    Send(409, {L(9), C(0), V(1, 0, 0)});
    Send(409, {L(1), C(0), V(1, 0, 0)}); // the player's own
    // Four messages but three sounds: the shot of object 1, the player, makes none.
    EXPECT_EQ(sounds->GetOneShotCount(), 3u);
    for (const auto& s : sounds->GetOneShots()) EXPECT_EQ(s->GetParams().position, HvVector3(0.0f, 1.0f, 0.0f));
}
