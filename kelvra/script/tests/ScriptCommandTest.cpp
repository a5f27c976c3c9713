// The script commands on a recording router: arguments popped, message ids,
// parameters and recipients; the mission's end; spawning; AI orders; doors;
// event runs and console lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScriptCommandEnv.h"
#include "foundation/HvConsole.h"
#include "foundation/HvRandom.h"

namespace {

constexpr uint64_t kEveryone = 0xF; // players 0 to 3
constexpr uint64_t kServer = 0x1;
using P = SeenParam;
// These builders pair a type id with the text ParamText makes for it. Float and F3 take text, not
// numbers, so values must be spelled the way %g prints them: "2", not "2.0".
P Bool(bool b) { return {1, b ? "true" : "false"}; }
P UChar(int v) { return {5, std::to_string(v)}; }
P UShort(int v) { return {7, std::to_string(v)}; }
P Int(int32_t v) { return {8, std::to_string(v)}; }
P UInt(uint32_t v) { return {9, std::to_string(v)}; }
P Long(int32_t v) { return {10, std::to_string(v)}; }
P ULong(uint32_t v) { return {11, std::to_string(v)}; }
P Float(const char* v) { return {12, v}; }
P F3(const char* v) { return {14, v}; }
P Str(const char* v) { return {17, v}; }
// The seven parameters of the sound message 398 that follows the text when the end of the mission
// is announced.
const std::vector<P> kAnnounce = {F3("0 0 0"), Bool(false), Bool(false), Float("0"), Str("i_ui6.wav"), Float("1"), Bool(false)};

// Writes a negative operand as its two's complement word: -3 becomes 0xFFFFFFFD, and the company
// value row expects it back as Int(-3).
uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }

// The sizes are asserted before the loop because it indexes m.params by the expected count. ASSERT
// leaves only this function, so the calling test goes on with its next check.
void ExpectMessage(const SeenMessage& m, uint16_t id, uint64_t mask, const std::vector<P>& params)
{
    EXPECT_EQ(m.id, id);
    EXPECT_EQ(m.recipients, mask) << "message " << id;
    ASSERT_EQ(m.params.size(), params.size()) << "message " << id;
    for (size_t i = 0; i < params.size(); ++i) {
        EXPECT_EQ(m.params[i].type, params[i].type) << "message " << id << " parameter " << i;
        EXPECT_EQ(m.params[i].value, params[i].value) << "message " << id << " parameter " << i;
    }
}

// A world with object variable 1 = object 7, unit variable 2 = team (0,0,0),
// the three-member fire team (7, 8, 9), company 0 reaching players 1 and 2,
// and script strings 10 "Hello" and 11 "alarm.wav".
void Populate(CommandEnv& e)
{
    // The members come first, since the lines below index company 0 and its platoon. Each
    // soldier's x equals its id, so a position in a message tells whose it is: "7 0 0" belongs to
    // object 7.
    for (int32_t id : {7, 8, 9}) {
        e.world.AddObject(id, "soldier" + std::to_string(id), float(id), 0, 0);
        e.world.AddMember(0, 0, 0, id);
    }
    e.world.companies[0].relation1Players = 0x6;
    // The elimination check goes by this name: renamed to "Squad" in a later test, the platoon no
    // longer counts as a player platoon.
    e.world.companies[0].platoons[0].name = "_Platoon 1";
    e.mgr->objectVariables[1] = 7;
    // A unit address holds company, platoon and team in its upper three bytes, with FF for a level
    // that is not given. All zeros is team (0, 0, 0), while 0x00FFFF00 is the whole of company 0.
    e.mgr->unitVariables[2] = 0x00000000u;
    e.String(10, "Hello");
    e.String(11, "alarm.wav");
}

// A command that popped too few or too many words would shift the operands of whatever follows it
// in a block, so the count is checked for each id on a fresh world.
TEST(ScriptCommands, EachCommandPopsExactlyItsArguments)
{
    // The argument counts of the command table (ids not listed take one).
    std::map<uint32_t, size_t> counts = {
        {0, 2}, {2, 2}, {3, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2}, {13, 0}, {14, 0}, {18, 2}, {19, 2},
        {23, 3}, {24, 3}, {26, 2}, {27, 2}, {31, 2}, {32, 3}, {33, 3}, {34, 3}, {39, 2}, {41, 2}, {42, 2},
        {45, 2}, {58, 2}, {59, 0}, {78, 0}, {79, 0}, {81, 0}, {82, 0}, {91, 5}, {92, 0}, {93, 0}, {94, 0},
        {95, 2}, {96, 4}, {97, 3}, {99, 2}, {100, 2}, {103, 5}, {104, 2}, {105, 2}, {108, 2}, {109, 2},
        {110, 2}, {111, 2}, {113, 2}, {114, 2}, {119, 2}, {120, 2}, {121, 2}, {122, 2}, {123, 2}, {124, 2},
        {125, 2}, {126, 2}, {132, 2}, {134, 2}, {135, 2}, {136, 3}, {138, 2}, {139, 2}};
    for (uint32_t id = 0; id < 150; ++id) {
        CommandEnv e;
        Populate(e);
        // Eight words are three more than the largest count of 5, so a command that pops too many
        // is noticed instead of running the stack dry.
        for (int i = 0; i < 8; ++i) e.mgr->PushOperand(0); // zeros: a false condition, no timer
        e.mgr->ExecuteCommand(id);
        // Ids from 144 on lie beyond the table and must leave all eight words in place. For the
        // others, an id missing from counts is expected to take one.
        const size_t expected = id > 143 ? 0 : (counts.count(id) ? counts[id] : 1);
        EXPECT_EQ(8 - e.mgr->OperandCount(), expected) << "command " << id;
        while (e.mgr->OperandCount()) e.mgr->PopOperand();
    }
}

// Each row lists all the messages a command must post, in order. An empty list is a check as well:
// unset strings, units or areas must post nothing, and Run must still return true.
TEST(ScriptCommands, MessageTable)
{
    struct Row {
        const char* what;
        uint32_t id;
        std::vector<uint32_t> args;
        std::vector<SeenMessage> expected;
    };
    const auto M = [](uint16_t id, uint64_t mask, std::vector<P> p) { return SeenMessage{id, mask, std::move(p)}; };
    const uint32_t two = CommandEnv::Bits(2.0f), half = CommandEnv::Bits(0.5f), zero = CommandEnv::Bits(0.0f);
    // Shared by the rows for 31 and 33, which differ only in who receives the message: 0xF for
    // everyone, 0x6 for company 0.
    std::vector<P> timed = {UInt(0xFFFFFFFFu), Str("Hello"), Float("2"), Bool(false), Bool(false)};
    // Some operands do not appear unchanged. The numbered marker row pushes 4 and expects
    // ULong(5), area 30 shows up as its marker 66, and the rows that work by name turn string 20,
    // "soldier8", into object 8.
    std::vector<Row> rows = {
        {"text to everyone", 17, {10}, {M(478, kEveryone, {UInt(0xFFFFFFFFu), Str("Hello")})}},
        {"no text sends nothing", 17, {99}, {}},
        {"text to a unit's company", 19, {10, 2}, {M(478, 0x6, {UInt(0xFFFFFFFFu), Str("Hello")})}},
        {"text to an unset unit", 19, {10, 77}, {}},
        {"timed message", 31, {10, two}, {M(505, kEveryone, timed)}},
        {"timed message to a company", 33, {10, two, 2}, {M(505, 0x6, timed)}},
        {"message with sound, no volume record: full volume", 34, {10, 11, two},
         {M(505, kEveryone, {UInt(0xFFFFFFFFu), Str("Hello"), Float("2"), Bool(true), Bool(false)}),
          M(398, kEveryone,
            {F3("0 0 0"), Bool(false), Bool(false), Float("0"), Str("alarm.wav"), Float("1"), Bool(true)})}},
        {"sound", 95, {11, half},
         {M(398, kEveryone,
            {F3("0 0 0"), Bool(false), Bool(false), Float("0"), Str("alarm.wav"), Float("0.5"), Bool(false)})}},
        {"sound at an object, no range", 96, {11, 1, half, zero},
         {M(398, kEveryone,
            {F3("7 0 0"), Bool(true), Bool(false), Float("0"), Str("alarm.wav"), Float("0.5"), Bool(false)})}},
        {"sound at a place not found", 96, {11, 555, half, zero}, {}},
        {"weather", 101, {3}, {M(401, kEveryone, {Int(3), Float("0.5"), Float("0.5")})}},
        {"simulation value", 102, {half}, {M(113, kEveryone, {Float("0.5")})}},
        {"add objective", 54, {4}, {M(435, kEveryone, {Int(4)})}},
        {"remove objective", 55, {4}, {M(436, kEveryone, {Int(4)})}},
        {"add objective for a company", 120, {4, 2}, {M(435, 0x6, {Int(4)})}},
        {"kill", 40, {1},
         {M(411, kEveryone, {Long(7), UChar(7), UChar(3), F3("0 0 0"), F3("1 0 0"), Int(42)})}},
        {"actor file", 42, {1, 11}, {M(448, kEveryone, {Long(7), Str("alarm.wav")})}},
        {"disable an object", 43, {1}, {M(336, kEveryone, {Long(7)})}},
        {"enable every soldier of a team", 44, {2},
         {M(335, kEveryone, {Long(7)}), M(335, kEveryone, {Long(8)}), M(335, kEveryone, {Long(9)})}},
        {"company value", 45, {2, U(-3)}, {M(460, kEveryone, {ULong(0), Int(-3)})}},
        {"company value + 1 without a record", 46, {2}, {}},
        {"signal by name", 53, {20}, {M(429, kEveryone, {Long(8)})}},
        {"signal a name that is not a target", 50, {20}, {}},
        {"signal actor 429", 127, {1}, {M(429, kEveryone, {Long(7)})}},
        {"signal actor 446", 80, {1}, {M(446, kEveryone, {Long(7)})}},
        {"flag 465 on", 142, {1}, {M(465, kEveryone, {Long(7), Bool(true)})}},
        {"flag 465 off", 143, {1}, {M(465, kEveryone, {Long(7), Bool(false)})}},
        {"disable by name", 128, {20}, {M(336, kEveryone, {Long(8)})}},
        {"enable by name", 129, {20}, {M(335, kEveryone, {Long(8)})}},
        {"simulation effect", 91, {1, 2, 3, half, two},
         {M(381, kEveryone, {Bool(true), UInt(1), UInt(2), UInt(3), Float("0.5"), Float("2")})}},
        {"simulation effect off", 92, {},
         {M(381, kEveryone, {Bool(false), Int(0), Int(0), Int(0), Float("0"), Float("0")})}},
        {"rules file", 130, {11}, {M(214, kEveryone, {Str("alarm.wav")})}},
        {"rules flag on while clear", 78, {}, {M(445, kEveryone, {Bool(true)})}},
        {"rules flag off while clear", 79, {}, {}},
        {"numbered marker", 139, {30, 4}, {M(513, kEveryone, {ULong(66), Bool(false), ULong(5)})}},
        {"hide marker", 137, {30}, {M(514, kEveryone, {ULong(66)})}},
        {"hide marker for a company", 138, {30, 2}, {M(514, 0x6, {ULong(66)})}},
        {"marker of an area without one", 137, {31}, {}},
        {"show marker, no flag", 135, {30, 0}, {M(513, kEveryone, {ULong(66), Bool(false), ULong(0)})}},
        {"discards and no-op", 23, {1, 2, 3}, {}},
    };
    for (const Row& r : rows) {
        // A new environment for each row keeps messages, variables and flags of one command from
        // reaching the next.
        CommandEnv e;
        Populate(e);
        e.String(20, "soldier8");
        e.world.AddBox(30, 0, 0, 4, 4);
        // Area 30 gets a marker and area 31 keeps its default, which the hide command has to treat
        // as having none.
        e.world.areas[30].marker = 66;
        e.world.AddBox(31, 0, 0, 4, 4);
        EXPECT_TRUE(e.Run(r.id, r.args)) << r.what;
        // An ASSERT, because the loop below indexes seen by the expected count. A failure here
        // ends the test at this row.
        ASSERT_EQ(e.router.seen.size(), r.expected.size()) << r.what;
        for (size_t i = 0; i < r.expected.size(); ++i) {
            SCOPED_TRACE(r.what);
            ExpectMessage(e.router.seen[i], r.expected[i].id, r.expected[i].recipients, r.expected[i].params);
        }
    }
}

// Object 7 has no controlKind entry at first, which the world answers with 1, so the text is
// dropped although the command returns true. With kind 0 and owner 2 the recipient mask is 1 << 2
// = 0x4, for the plain and the timed text alike.
TEST(ScriptCommands, TextToAnActorGoesToItsPlayerOnly)
{
    CommandEnv e;
    Populate(e);
    EXPECT_TRUE(e.Run(18, {10, 1}));
    EXPECT_TRUE(e.router.seen.empty()); // computer-controlled
    e.world.controlKind[7] = 0;
    e.world.owner[7] = 2;
    e.Run(18, {10, 1});
    e.Run(32, {10, CommandEnv::Bits(1.5f), 1});
    ASSERT_EQ(e.router.seen.size(), 2u);
    ExpectMessage(e.router.seen[0], 478, 0x4, {UInt(0xFFFFFFFFu), Str("Hello")});
    ExpectMessage(e.router.seen[1], 505, 0x4, {UInt(0xFFFFFFFFu), Str("Hello"), Float("1.5"), Bool(false), Bool(false)});
}

// String 99 is not set, so there is no 505 message. The record's 0.25 replaces the full volume of
// 1 that the message table expects when there is no record.
TEST(ScriptCommands, SoundVolumeRecordSetsTheVolumeOfMessageWithSound)
{
    CommandEnv e;
    Populate(e);
    e.world.soundVolumes["alarm.wav"] = 0.25f;
    e.Run(34, {99, 11, CommandEnv::Bits(2.0f)}); // no text: the sound still plays
    ASSERT_EQ(e.router.seen.size(), 1u);
    ExpectMessage(e.router.seen[0], 398, kEveryone,
                  {F3("0 0 0"), Bool(false), Bool(false), Float("0"), Str("alarm.wav"), Float("0.25"), Bool(true)});
}

TEST(ScriptCommands, CompanyValueAndMarkerEffect)
{
    CommandEnv e;
    Populate(e);
    // 46 posts the stored value plus one and 47 the value minus one. The world's number stays 5 in
    // between, so the results are 6 and 4, not 6 and 5.
    e.world.companyNumbers[0] = 5;
    e.Run(46, {2});
    e.Run(47, {2});
    e.world.AddSphere(30, 1, 2, 3, 2);
    e.world.areas[30].marker = 9;
    FakeScriptWorld::Room room;
    // The room spans -10 to 10 on each axis and so contains the sphere's centre (1, 2, 3); its id
    // 12 comes back as the last parameter of the effect message.
    room.id = 12;
    room.min[0] = room.min[1] = room.min[2] = -10;
    room.max[0] = room.max[1] = room.max[2] = 10;
    e.world.rooms.push_back(room);
    // The command is given 70 and has to follow the alias to area 30, whose marker is 9. The
    // marker goes to company 0's players only, while the effect goes to everyone.
    e.mgr->areaAliases[70] = 30;
    e.Run(136, {70, 1, 2});
    ASSERT_EQ(e.router.seen.size(), 4u);
    ExpectMessage(e.router.seen[0], 460, kEveryone, {ULong(0), Int(6)});
    ExpectMessage(e.router.seen[1], 460, kEveryone, {ULong(0), Int(4)});
    ExpectMessage(e.router.seen[2], 513, 0x6, {ULong(9), Bool(true), ULong(0)});
    ExpectMessage(e.router.seen[3], 400, kEveryone,
                  {Str("general_type48(1000000)"), F3("1 2 3"), F3("0 0 1"), UShort(12)});
}

// The record's room number 17 is looked up as the name "17". The first run finds no such room and
// posts nothing; once the name leads to 4, that index is sent. Record 6 does not exist, so the
// third run adds nothing and one message remains.
TEST(ScriptCommands, LocationEffectNeedsItsRoom)
{
    CommandEnv e;
    OrlScriptLocationRecord loc;
    loc.id = 5;
    loc.effect = "smoke";
    loc.position[0] = 1, loc.position[1] = 2, loc.position[2] = 3;
    // A heading of 0 is expected in the message as the direction (1, 0, 0).
    loc.heading = 0.0f;
    loc.room = 17;
    e.world.locationRecords[5] = loc;
    e.Run(98, {5});
    EXPECT_TRUE(e.router.seen.empty());
    e.world.roomsByName["17"] = 4;
    e.Run(98, {5});
    e.Run(98, {6});
    ASSERT_EQ(e.router.seen.size(), 1u);
    ExpectMessage(e.router.seen[0], 400, kEveryone, {Str("smoke"), F3("1 2 3"), F3("1 0 0"), UShort(4)});
}

// ---- mission end -----------------------------------------------------------------------

TEST(ScriptMissionEnd, WinAnnouncesOnceAndAFourSecondFramePostsTheResultAndTheState)
{
    CommandEnv e;
    Populate(e);
    // A known state word to start from: message 37 must carry 0x07020105, so only the top byte
    // changes, from 06 to 07.
    e.env.state->SetState(0x06020105u);
    e.Run(20, {10});
    e.Run(21, {10}); // a second end is ignored
    ASSERT_EQ(e.router.Ids(), (std::vector<uint16_t>{505, 398, 454}));
    ExpectMessage(e.router.seen[0], 505, kEveryone, {UInt(0xFFFFFFFFu), Str("Hello"), Float("3"), Bool(false), Bool(false)});
    ExpectMessage(e.router.seen[1], 398, kEveryone, kAnnounce);
    ExpectMessage(e.router.seen[2], 454, kEveryone, {Bool(true)});
    EXPECT_EQ(e.mgr->ending, 1);
    // In these tests endKind is 1 after a win, 2 after an elimination and 0 after the time limit.
    EXPECT_EQ(e.mgr->endKind, 1);
    EXPECT_FLOAT_EQ(e.mgr->endingDelay, 3.0f);
    e.router.seen.clear();
    // Longer than the delay of 3 s, so a single frame has to run the countdown out and post the
    // result as well.
    e.env.clock->frameTime = 4.0f;
    e.env.Frames(1);
    // 212 and 37 in that same frame, then the state manager's notification.
    ASSERT_GE(e.router.seen.size(), 2u);
    ExpectMessage(e.router.seen[0], 212, kEveryone, {Int(1), Int(-1), Str("")});
    ExpectMessage(e.router.seen[1], 37, kServer, {ULong(0x07020105u)});
    EXPECT_EQ(e.world.statisticsUpdates, 1);
    EXPECT_EQ(e.env.state->GetStateStackCount(), 1);
}

TEST(ScriptMissionEnd, CountdownRunsOverFramesAndEndWithoutTextStillEnds)
{
    CommandEnv e;
    // String 99 is not set, so text and sound are left out and only 454 is posted; the countdown
    // must start all the same.
    e.Run(22, {99});
    EXPECT_EQ(e.router.Ids(), (std::vector<uint16_t>{454}));
    e.router.seen.clear();
    e.env.clock->frameTime = 1.0f;
    e.world.companies.clear();
    // Marks the elimination check as already made, so whatever these frames post can only come
    // from the countdown.
    e.mgr->eliminationDone = 1;
    // Two frames of 1 s leave one of the three seconds and must post nothing. The third frame ends
    // the countdown and posts 212 and then 37.
    e.env.Frames(2);
    EXPECT_TRUE(e.router.seen.empty());
    e.env.Frames(1);
    ASSERT_GE(e.router.seen.size(), 2u);
    EXPECT_EQ(e.router.seen[0].id, 212);
    EXPECT_EQ(e.router.seen[1].id, 37);
    EXPECT_EQ(e.router.seen[0].params[0].value, "0");
}

// Command 82 turns off only the automatic end. In both runs the script's own block 3 still runs
// and counts int variable 5 up to 1, but after 82 no message is posted and ending stays 0.
TEST(ScriptMissionEnd, TimeLimit)
{
    for (bool automatic : {true, false}) {
        CommandEnv e;
        ASSERT_TRUE(e.env.Load("block 3\n push 5\n cmd 4\nend\n"));
        e.mgr->EnableGroup(-1);
        if (!automatic) e.Run(82, {});
        e.mgr->OnTimeLimitReached();
        e.mgr->RunQueue();
        EXPECT_EQ(e.mgr->intVariables[5], 1);
        if (automatic) {
            ASSERT_EQ(e.router.Ids(), (std::vector<uint16_t>{505, 398, 454}));
            // The text goes out by its id here, whereas a script string is sent as 0xFFFFFFFF
            // together with the string itself.
            EXPECT_EQ(e.router.seen[0].params[0].value, std::to_string(0x2600183u));
            EXPECT_EQ(e.mgr->ending, 1);
            EXPECT_EQ(e.mgr->endKind, 0);
        } else {
            EXPECT_TRUE(e.router.seen.empty());
            EXPECT_EQ(e.mgr->ending, 0);
        }
    }
}

// Only soldier 8's state is set, so active8 alone decides between all down and some down.
TEST(ScriptMissionEnd, EliminationChecksPlayerPlatoonsOnce)
{
    struct Row {
        const char* what;
        bool active8;
        bool partial;
        bool announce;
        uint32_t text; // 0: no end
    } rows[] = {
        {"all down", false, false, true, 0x2600184u},
        {"some down without partial defeat", true, false, true, 0},
        {"some down with partial defeat", true, true, true, 0x2600185u},
        {"all down, announcement off", false, false, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CommandEnv e;
        Populate(e);
        ASSERT_TRUE(e.env.Load("block 39\n push 5\n cmd 4\nend\n"));
        e.mgr->EnableGroup(-1);
        e.world.companies[0].flagged = true;
        e.world.activeMembers[8] = r.active8;
        e.world.partialDefeat = r.partial;
        e.mgr->announceElimination = r.announce ? 1 : 0;
        e.mgr->CheckElimination();
        e.mgr->RunQueue();
        // The event fires when the mission ends, but also when the announcement is off: then the
        // block runs and the flag is set without any message. In the second row nothing fires, and
        // the flag stays 0.
        const bool fired = r.text != 0 || !r.announce;
        EXPECT_EQ(e.mgr->eliminationDone, fired ? 1 : 0);
        EXPECT_EQ(e.mgr->intVariables[5], fired ? 1 : 0);
        if (r.text) {
            ASSERT_EQ(e.router.Ids(), (std::vector<uint16_t>{505, 398, 454}));
            EXPECT_EQ(e.router.seen[0].params[0].value, std::to_string(r.text));
            EXPECT_EQ(e.mgr->endKind, 2);
        } else {
            EXPECT_TRUE(e.router.seen.empty());
        }
        // Made once only.
        e.router.seen.clear();
        // Cleared so that an end already running cannot be what holds back a second announcement;
        // the silence has to come from eliminationDone.
        e.mgr->ending = 0;
        e.mgr->CheckElimination();
        if (fired) {
            EXPECT_TRUE(e.router.seen.empty());
        }
    }
}

// Soldier 7 is active, so it is the platoon's name alone that ends the mission. With no player
// platoon left, the first frame posts the same text as when all are down.
TEST(ScriptMissionEnd, NoPlayerPlatoonEndsByEliminationAtTheFirstCheck)
{
    CommandEnv e;
    Populate(e);
    e.world.companies[0].platoons[0].name = "Squad";
    e.world.companies[0].flagged = true;
    e.world.activeMembers[7] = true;
    e.env.Frames(1);
    EXPECT_EQ(e.mgr->eliminationDone, 1);
    ASSERT_FALSE(e.router.seen.empty());
    EXPECT_EQ(e.router.seen[0].params[0].value, std::to_string(0x2600184u));
}

// The winning company reaches 0x6, and the losers are the rest of everyone: 0xF without 0x6 is
// 0x9, players 0 and 3. Each side gets its own text and sound, then 213 with 1 for the winners and
// 2 for the losers, and 454 goes to all.
TEST(ScriptMissionEnd, UnitWinsMissionSplitsWinnersAndLosers)
{
    CommandEnv e;
    Populate(e);
    e.String(12, "You lost");
    e.world.winner = "Ada";
    e.Run(24, {2, 10, 12});
    ASSERT_EQ(e.router.Ids(), (std::vector<uint16_t>{505, 398, 505, 398, 213, 213, 454}));
    EXPECT_EQ(e.router.seen[0].recipients, 0x6u);
    EXPECT_EQ(e.router.seen[2].recipients, 0x9u);
    EXPECT_EQ(e.router.seen[2].params[1].value, "You lost");
    ExpectMessage(e.router.seen[4], 213, 0x6, {Int(1)});
    ExpectMessage(e.router.seen[5], 213, 0x9, {Int(2)});
    ExpectMessage(e.router.seen[6], 454, kEveryone, {Bool(true)});
    EXPECT_EQ(e.mgr->winningCompany, 0);
    EXPECT_STREQ(e.mgr->winnerName.CStr(), "Ada");
    EXPECT_EQ(e.mgr->endKind, 0); // unchanged
    EXPECT_EQ(e.mgr->ending, 1);
}

// 124 and 125 give a company its result without ending the mission: no 454 is posted and ending
// stays 0. A second 124 resets the winner to -1 and an empty name, even when it names the same
// company again, as here.
TEST(ScriptMissionEnd, CompanyResultsKeepTheEndingFlagAndASecondWinnerClearsTheWinner)
{
    CommandEnv e;
    Populate(e);
    e.world.winner = "Ada";
    e.Run(124, {2, 10});
    ASSERT_EQ(e.router.Ids(), (std::vector<uint16_t>{505, 398, 213}));
    ExpectMessage(e.router.seen[2], 213, 0x6, {Int(1)});
    EXPECT_EQ(e.mgr->winningCompany, 0);
    EXPECT_STREQ(e.mgr->winnerName.CStr(), "Ada");
    e.Run(124, {2, 10});
    EXPECT_EQ(e.mgr->winningCompany, -1);
    EXPECT_STREQ(e.mgr->winnerName.CStr(), "");
    e.router.seen.clear();
    // With string 99 unset, text and sound fall away and only the result is posted, with 2 for a
    // loss.
    e.Run(125, {2, 99});
    ASSERT_EQ(e.router.Ids(), (std::vector<uint16_t>{213}));
    EXPECT_EQ(e.router.seen[0].params[0].value, "2");
    EXPECT_EQ(e.mgr->ending, 0);
}

// The record is found by its scriptId 4, and its text follows the objective message and the sound.
// Objective 5 has no record, so 123 posts just 438 and the sound, to company 0's players.
TEST(ScriptMissionEnd, ObjectiveCompletedAnnouncesItsText)
{
    CommandEnv e;
    MissionObjective o;
    o.scriptId = 4;
    o.text = "Reach the gate";
    e.world.mission.objectives.Append(o);
    ASSERT_TRUE(e.env.Load("block 38\nend\n")); // binds the mission record
    Populate(e);
    e.Run(56, {4});
    e.Run(123, {5, 2}); // no record: no announcement text
    ASSERT_EQ(e.router.Ids(), (std::vector<uint16_t>{437, 398, 505, 438, 398}));
    ExpectMessage(e.router.seen[0], 437, kEveryone, {Int(4)});
    ExpectMessage(e.router.seen[2], 505, kEveryone,
                  {UInt(0xFFFFFFFFu), Str("Reach the gate"), Float("3"), Bool(false), Bool(true), UInt(0x2600182u), Str("")});
    EXPECT_EQ(e.router.seen[3].recipients, 0x6u);
}

// ---- casualty voice ---------------------------------------------------------------------

TEST(ScriptCommands, CasualtyVoiceOnASeededGenerator)
{
    CommandEnv e;
    Populate(e);
    e.world.playerCompanies.insert(0);
    e.String(21, "v1.wav");
    e.String(22, "v2.wav");
    e.String(23, "v3.wav");
    e.Run(97, {21, 22, 23});
    EXPECT_TRUE(e.router.seen.empty()); // nobody wounded
    e.world.wounded.insert(7);
    // The generator is global, so its seed is saved here and put back after the runs, to keep the
    // fixed seed from steering later tests.
    const uint32_t saved = g_HvRandom.GetSeed();
    g_HvRandom.Seed(1234);
    std::vector<std::string> played;
    // More runs than voices that can play: one of the first two and the third make two, and the
    // remaining runs must post nothing.
    for (int i = 0; i < 4; ++i) e.Run(97, {21, 22, 23});
    g_HvRandom.Seed(saved);
    for (const SeenMessage& m : e.router.seen) {
        EXPECT_EQ(m.params[5].value, "0.3");
        played.push_back(m.params[4].value);
    }
    // One wounded: the first two voices exclude each other, the third needs
    // someone unhurt; each voice at most once.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_NE(played[0], played[1]);
    // The != works as an exclusive or: exactly one of the two voices played is v3.wav.
    EXPECT_TRUE((played[0] == "v3.wav") != (played[1] == "v3.wav"));
    EXPECT_EQ(e.mgr->voiceUsed[2], 1);
    EXPECT_EQ(e.mgr->voiceUsed[0] + e.mgr->voiceUsed[1], 1);
}

// ---- doors, items, flags ------------------------------------------------------------------

TEST(ScriptCommands, DoorConditions)
{
    // Each command appears once with a closed and once with an open door, and only one of the two
    // states lets it post. 140 and 141 both need the door closed and share message 462; the bool
    // at its end tells them apart.
    struct Row {
        uint32_t id;
        bool open;
        uint16_t message; // 0: nothing
        bool value;
    } rows[] = {{51, false, 457, true}, {51, true, 0, false},  {52, true, 423, false}, {52, false, 0, false},
                {140, false, 462, true}, {140, true, 0, false}, {141, false, 462, false}, {141, true, 0, false}};
    for (const Row& r : rows) {
        CommandEnv e;
        e.world.AddObject(50, "gate", 0, 0, 0, IOrlScriptWorld::kDoor).doorOpen = r.open;
        e.world.AddObject(51, "crate", 0, 0, 0, IOrlScriptWorld::kOther);
        // The commands take an entry of the object table, which leads by name to the object: entry
        // 3 is "gate", and the message carries that object's id 50.
        e.world.worldObjects[3] = "gate";
        e.world.worldObjects[4] = "crate";
        e.Run(r.id, {3});
        e.Run(r.id, {4}); // not a door
        e.Run(r.id, {5}); // not in the table
        if (!r.message) {
            EXPECT_TRUE(e.router.seen.empty()) << r.id;
            continue;
        }
        ASSERT_EQ(e.router.seen.size(), 1u) << r.id;
        ExpectMessage(e.router.seen[0], r.message, kEveryone, {Long(50), Long(-1), Bool(r.value)});
    }
}

// Each of the three soldiers is a case of its own: 8 already has a hand-held item at index 2, 9
// has a grant for 2 pending, and only 7 is left to receive the message.
TEST(ScriptCommands, GiveItemToTeamSkipsHeldSlotsAndPendingGrants)
{
    CommandEnv e;
    Populate(e);
    OrlScriptItem held;
    held.kind = OrlScriptItem::kHandHeld;
    // The two default items fill indices 0 and 1, so that held lands at index 2, the slot being
    // given.
    e.world.objects[8].inventory = {OrlScriptItem{}, OrlScriptItem{}, held};
    e.world.pendingGrants.insert({9, 2});
    e.Run(99, {2, 2});
    EXPECT_EQ(e.mgr->pendingItemSlot, 2);
    ASSERT_EQ(e.router.seen.size(), 1u);
    ExpectMessage(e.router.seen[0], 447, kEveryone, {Long(7), Int(2), Int(1)});
}

TEST(ScriptCommands, DamageAndPerceptionFlagsAndMove)
{
    CommandEnv e;
    Populate(e);
    // A soldier in another platoon of the same company tells the two kinds of order apart: hiding
    // company 0 must reach it, while making team (0, 0, 0) damageable must not.
    e.world.AddMember(0, 1, 0, 20);
    e.Run(35, {1});
    EXPECT_FALSE(e.world.damage[7]);
    e.Run(38, {1});
    EXPECT_TRUE(e.world.perception[7]);
    e.mgr->unitVariables[3] = 0x00FFFF00u; // company 0
    e.Run(72 + 4, {3});                     // HideCompanyFromAI
    for (int32_t id : {7, 8, 9, 20}) EXPECT_FALSE(e.world.perception[id]) << id;
    e.Run(67, {2}); // MakeTeamDamageable
    EXPECT_TRUE(e.world.damage[8]);
    EXPECT_EQ(e.world.damage.count(20), 0u);
    // The target is the centre of the box: (2, 3) between the corners (0, 0) and (4, 6), and 5 as
    // half of its height of 10.
    e.world.AddBox(40, 0, 0, 4, 6);
    e.Run(39, {1, 40});
    EXPECT_EQ(e.world.moved[7], (std::vector<float>{2, 3, 5}));
    // As a door, object 7 must no longer be moved. The old entry in moved is cleared first, or it
    // would look like a second move.
    e.world.objects[7].kind = IOrlScriptWorld::kDoor;
    e.world.moved.clear();
    e.Run(39, {1, 40});
    EXPECT_TRUE(e.world.moved.empty());
}

// ---- AI orders ------------------------------------------------------------------------------

TEST(ScriptCommands, CaptiveAndHostage)
{
    CommandEnv e;
    Populate(e);
    // Asking for the controller creates it; the command would find none for object 7 otherwise.
    FakeController& s = e.world.Soldier(7);
    OrlScriptBehaviour captive;
    captive.type = OrlScriptBehaviour::kCaptive;
    s.stack = {captive};
    e.Run(83, {1}); // already Captive: nothing
    EXPECT_TRUE(s.log.empty());
    OrlScriptBehaviour other, hostage;
    other.type = 5;
    hostage.type = OrlScriptBehaviour::kHostage;
    // The hostage behaviour waits behind another one. 88 looks only at the current behaviour, so
    // it leaves both in place; 83 then replaces the whole stack with Captive, and 84 ends that.
    s.stack = {other, hostage};
    e.Run(88, {1}); // current is not Hostage
    EXPECT_EQ(s.stack.size(), 2u);
    e.Run(83, {1});
    ASSERT_EQ(s.stack.size(), 1u);
    EXPECT_EQ(s.stack[0].type, OrlScriptBehaviour::kCaptive);
    e.Run(84, {1});
    EXPECT_TRUE(s.stack.empty());
    // The team form skips inactive soldiers.
    e.world.Soldier(8).active = false;
    // Called only to create the controller, so that the team order has an active soldier 9 to
    // reach.
    e.world.Soldier(9);
    e.Run(89, {2});
    EXPECT_EQ(e.world.Soldier(7).GetCurrentBehaviourType(), OrlScriptBehaviour::kHostage);
    EXPECT_EQ(e.world.Soldier(8).GetCurrentBehaviourType(), -1);
    EXPECT_EQ(e.world.Soldier(9).GetCurrentBehaviourType(), OrlScriptBehaviour::kHostage);
}

TEST(ScriptCommands, FleeTeamStateAndPlatoonFlag)
{
    CommandEnv e;
    Populate(e);
    // Two earlier behaviours each, so that the single Flee found afterwards proves the old orders
    // were cleared and not just added to.
    for (int32_t id : {7, 8, 9}) e.world.Soldier(id).stack.resize(2);
    e.Run(63, {2});
    for (int32_t id : {7, 8, 9}) {
        FakeController& s = e.world.Soldier(id);
        ASSERT_EQ(s.stack.size(), 1u);
        EXPECT_EQ(s.stack[0].type, OrlScriptBehaviour::kFlee);
        EXPECT_EQ(s.stack[0].value, 6);
        EXPECT_EQ(s.state, 4);
    }
    FakeController& team = e.world.Team(0, 0, 0);
    // The state change must run at once: it is expected in ranOnce, and the empty stack shows that
    // it was not queued.
    e.Run(61, {2});
    ASSERT_EQ(team.ranOnce.size(), 1u);
    EXPECT_EQ(team.ranOnce[0].type, OrlScriptBehaviour::kTeamStateChange);
    EXPECT_EQ(team.ranOnce[0].setting, 8);
    EXPECT_EQ(team.ranOnce[0].value, 1);
    EXPECT_TRUE(team.stack.empty());
    // CommandWorld has no helper that creates platoon controllers, so the entry is made by hand.
    // The commands are given a team's variable and act on the platoon it belongs to.
    e.world.platoons[CommandWorld::Key(0, 0)] = std::make_unique<FakeController>();
    e.Run(115, {2});
    EXPECT_EQ(e.world.platoons[CommandWorld::Key(0, 0)]->platoonFlag, 1);
    e.Run(116, {2});
    EXPECT_EQ(e.world.platoons[CommandWorld::Key(0, 0)]->platoonFlag, 0);
    team.stack.resize(3);
    e.Run(29, {2});
    EXPECT_TRUE(team.stack.empty());
}

// ---- spawning -----------------------------------------------------------------------------

TEST(ScriptSpawn, CompanyPlatoonAndTeamsGetTheirAddresses)
{
    CommandEnv e;
    Populate(e);
    // Company 0 exists already, so the new one is 1 and its address 0x01FFFF00. Each level below
    // replaces one FF: the platoon is 0x0100FF00, its first team 0x01000000 and the second
    // 0x01000100.
    e.Run(106, {50});
    EXPECT_EQ(e.mgr->unitVariables[50], 0x01FFFF00u);
    e.Run(105, {51, 50});
    EXPECT_EQ(e.mgr->unitVariables[51], 0x0100FF00u);
    e.Run(104, {52, 51});
    e.Run(104, {53, 51});
    EXPECT_EQ(e.mgr->unitVariables[52], 0x01000000u);
    EXPECT_EQ(e.mgr->unitVariables[53], 0x01000100u);
    ASSERT_EQ(e.world.created.size(), 4u);
    EXPECT_EQ(e.world.created[0].name, "_Spawned Company");
    EXPECT_EQ(e.world.created[1].name, "_Spawned Platoon");
    EXPECT_EQ(e.world.created[2].args, (std::vector<int32_t>{0, 1, 0, 1, 0}));
    e.Run(104, {54, 99}); // unset platoon variable
    EXPECT_EQ(e.world.created.size(), 4u);
    EXPECT_EQ(e.mgr->unitVariables.count(54), 0u);
}

TEST(ScriptSpawn, ActorIntoAFullTeamOrAfterStartDoesNothing)
{
    CommandEnv e;
    Populate(e);
    e.String(30, "rifleman.atr");
    e.String(31, "standard.kit");
    e.world.AddSphere(60, 50, 50, 0, 0); // a point
    FakeScriptWorld::Room room;
    room.id = 1;
    room.min[0] = room.min[1] = room.min[2] = -100;
    room.max[0] = room.max[1] = room.max[2] = 100;
    e.world.rooms.push_back(room);
    // Three members from Populate and these two make five. The next spawn gets member index 5 and
    // fills the team; the one after it finds six members, creates nothing and leaves its variable
    // unset.
    for (int32_t id = 10; id < 12; ++id) e.world.AddMember(0, 0, 0, id); // five members
    e.Run(103, {40, 2, 30, 31, 60});
    ASSERT_EQ(e.world.created.size(), 1u);
    EXPECT_EQ(e.world.created[0].args, (std::vector<int32_t>{0, 0, 0, 5, 0}));
    EXPECT_EQ(e.world.created[0].file, "rifleman.atr");
    EXPECT_EQ(e.world.created[0].kit, "standard.kit");
    // The point lies at z 0, and the soldier is placed slightly above it.
    EXPECT_FLOAT_EQ(e.world.created[0].pos[2], 0.01f);
    EXPECT_EQ(e.mgr->objectVariables[40], 1000);
    e.Run(103, {41, 2, 30, 31, 60}); // six members now
    EXPECT_EQ(e.world.created.size(), 1u);
    EXPECT_EQ(e.mgr->objectVariables.count(41), 0u);
    // After the start blocks ran, nothing spawns but the arguments are popped.
    ASSERT_TRUE(e.env.Load("block 38\nend\n"));
    e.mgr->Start();
    e.Run(106, {42});
    EXPECT_EQ(e.mgr->OperandCount(), 0u);
    EXPECT_EQ(e.world.created.size(), 1u);
}

TEST(ScriptSpawn, BoxCornersNearSoldiersAndSphereTries)
{
    CommandEnv e;
    Populate(e);
    FakeScriptWorld::Room room;
    room.id = 1;
    room.min[0] = room.min[1] = room.min[2] = -100;
    room.max[0] = room.max[1] = room.max[2] = 100;
    e.world.rooms.push_back(room);
    e.mgr->unitVariables[3] = 0x00000100u; // team (0, 0, 1), empty
    // Adding a member brings team (0, 0, 1) into being; emptying the list right after leaves a
    // team without members to spawn into.
    e.world.AddMember(0, 0, 1, 7);
    e.world.companies[0].platoons[0].teams[1].members.clear();
    e.world.AddBox(61, 20, 20, 24, 24); // corners at z 10
    // Puts an object half a unit from each corner, so all four are taken. They are numbered 100 at
    // (20, 20), 101 at (20, 24), 102 at (24, 20) and 103 at (24, 24), which is why the corner
    // freed through 101 is (20, 24).
    int id = 100;
    for (float x : {20.0f, 24.0f})
        for (float y : {20.0f, 24.0f}) e.world.AddObject(id++, "near", x + 0.5f, y, 10);
    {
        LogCapture log;
        e.Run(103, {40, 3, 30, 31, 61});
        EXPECT_NE(LogCapture::Text().find("SpawnActor into area 61 spawns nothing: no usable place"), std::string::npos)
            << "a refused spawn is logged";
    }
    EXPECT_TRUE(e.world.created.empty());
    e.world.objects[101].destroyed = true; // a dead soldier does not block a corner
    e.Run(103, {40, 3, 30, 31, 61});
    ASSERT_EQ(e.world.created.size(), 1u);
    EXPECT_FLOAT_EQ(e.world.created[0].pos[0], 20.0f);
    EXPECT_FLOAT_EQ(e.world.created[0].pos[1], 24.0f);
    // A sphere: 100 tries, then nothing.
    int tries = 0;
    // Refuses every place and counts the questions, which makes the limit on tries visible.
    e.world.usable = [&tries](const float*) {
        ++tries;
        return false;
    };
    e.world.AddSphere(62, 0, 0, 0, 5);
    e.Run(103, {41, 3, 30, 31, 62});
    EXPECT_EQ(tries, 100);
    EXPECT_EQ(e.world.created.size(), 1u);
}

TEST(ScriptSpawn, OpposingForce)
{
    {
        CommandEnv e; // no files: company and platoon only
        e.Run(118, {3});
        ASSERT_EQ(e.world.created.size(), 2u);
        EXPECT_EQ(e.world.created[0].name, "_Opposing Company");
        EXPECT_EQ(e.world.created[1].name, "_Opposing Platoon");
    }
    CommandEnv e;
    // Files are counted from 0 up to the first missing number: two actor files and one kit here.
    // Each soldier therefore gets one of two actor files and the same kit.
    e.world.dataFiles = {"opposing_force_0.atr", "opposing_force_1.atr", "opposing_force_0.kit",
                         "opposing_force_3.atr" /* after a gap: not counted */};
    // The controllers must exist before the command runs, because looking one up does not create
    // it. Team t stands at x = t, so a patrol zone can be traced back to its team.
    for (int t = 0; t < 6; ++t) {
        e.world.Team(0, 0, t).members = {&e.world.Soldier(500 + t)};
        e.world.Team(0, 0, t).soldierPos[0] = float(t);
    }
    const uint32_t saved = g_HvRandom.GetSeed();
    g_HvRandom.Seed(99);
    e.Run(118, {6});
    g_HvRandom.Seed(saved);
    // The company and the platoon come first, then a team and its soldier by turns. Team t is at 2
    // + 2t and its soldier at 3 + 2t, so team 5 takes 12 and 13, the last of 14 entries.
    ASSERT_EQ(e.world.created.size(), 2u + 12u);
    int patrols = 0;
    for (int t = 0; t < 6; ++t) {
        const CommandWorld::Created& team = e.world.created[2 + 2 * t];
        const CommandWorld::Created& human = e.world.created[3 + 2 * t];
        EXPECT_EQ(team.name, "_Opposing Team" + std::to_string(t));
        EXPECT_EQ(team.args, (std::vector<int32_t>{0, 0, 0, 1, 0}));
        EXPECT_EQ(human.name, "_Opposing Human" + std::to_string(t));
        EXPECT_TRUE(human.file == "opposing_force_0.atr" || human.file == "opposing_force_1.atr") << human.file;
        EXPECT_EQ(human.kit, "opposing_force_0.kit");
        FakeController& c = e.world.Team(0, 0, t);
        // Whether a team gets a patrol is left to the generator, so teams without one are passed
        // over and the test asks only for at least one among the six.
        if (c.stack.empty()) continue;
        ++patrols;
        ASSERT_EQ(c.stack.size(), 1u);
        EXPECT_EQ(c.stack[0].type, OrlScriptBehaviour::kTeamPatrolZone);
        ASSERT_EQ(c.stack[0].shapes.size(), 1u);
        EXPECT_FLOAT_EQ(c.stack[0].shapes[0].radius, 15.0f);
        // The zone is centred on the team's own position, not on one shared by all teams.
        EXPECT_FLOAT_EQ(c.stack[0].shapes[0].first[0], float(t));
        EXPECT_EQ(e.world.Soldier(500 + t).log, (std::vector<std::string>{"clear", "held"}));
    }
    EXPECT_GT(patrols, 0);
}

TEST(ScriptSpawn, OpposingForceFromDamagedDataStaysBounded)
{
    // Finds every file name, so a count that stopped only at the first missing file would never
    // finish; the command has to set a limit itself.
    struct EveryFile : CommandWorld {
        bool ResolvesDataFile(const char*) const override { return true; }
    };
    CommandEnv e;
    EveryFile world;
    // Stands in for e.world during the run. This world is destroyed before e, so the test's last
    // line publishes e.world again.
    IOrlScriptWorld::Publish(&world);
    e.Run(118, {100000});
    // One company, one platoon and 256 teams of one soldier: the team byte's range.
    EXPECT_EQ(world.created.size(), 2u + 2u * 256u);
    EXPECT_EQ(world.GetTeamCount(0, 0), 256);
    IOrlScriptWorld::Publish(&e.world);
}

// ---- event runs ------------------------------------------------------------------------------

TEST(ScriptEvents, RunsOfBlocksWaitingOnScriptEvents)
{
    CommandEnv e;
    // Each block counts an int variable of its own up by one per run: 0, 61, 63, 65 and 67. Where
    // a number follows the group, it names the object or unit variable that receives the event's
    // value.
    ASSERT_TRUE(e.env.Load(R"(
        block 33 group 5
          cmd 13 # keeps the block for its next run
          push 0
          cmd 4
        end
        block 34 group 6 60
          cmd 13
          push 61
          cmd 4
        end
        block 36 group 7 62
          cmd 13
          push 63
          cmd 4
        end
        block 35 group 8 64
          cmd 13
          push 65
          cmd 4
        end
        block 37 group 9 66
          cmd 13
          push 67
          cmd 4
        end
    )"));
    Populate(e);
    // Soldiers 20 and 21 bring platoons 1 and 2 into company 0, and 22 brings company 1 into
    // being. This gives the three platoons and two companies expected below.
    e.world.AddMember(0, 1, 0, 20);
    e.world.AddMember(0, 2, 0, 21);
    e.world.AddMember(1, 0, 0, 22);
    e.Run(107, {5});
    // Group 5 runs twice in all: once for 107 and once for the first 108. Given 1 instead of 0,
    // 108 returns false and adds no run.
    EXPECT_TRUE(e.Run(108, {0, 5}));
    EXPECT_FALSE(e.Run(108, {1, 5}));
    e.Run(111, {2, 6}); // three team members
    e.Run(113, {2, 7}); // three platoons of company 0
    e.Run(114, {2, 8}); // one fire team of platoon (0, 0)
    e.Run(112, {9});    // two companies
    e.mgr->RunQueue();
    EXPECT_EQ(e.mgr->intVariables[0], 2);
    EXPECT_EQ(e.mgr->intVariables[61], 3);
    EXPECT_EQ(e.mgr->intVariables[63], 3);
    EXPECT_EQ(e.mgr->intVariables[65], 1);
    EXPECT_EQ(e.mgr->intVariables[67], 2);
    // Each run took its own event value; the last one stays in the variable.
    EXPECT_EQ(e.mgr->objectVariables[60], 9);
    // The last platoon visited is 2 of company 0, with FF for the team; in the same way variable
    // 66 ends on company 1, 0x01FFFF00.
    EXPECT_EQ(e.mgr->unitVariables[62], 0x0002FF00u);
    EXPECT_EQ(e.mgr->unitVariables[64], 0x00000000u);
    EXPECT_EQ(e.mgr->unitVariables[66], 0x01FFFF00u);
}

// ---- console lines ----------------------------------------------------------------------------

TEST(ScriptConsoleLine, OnlyAllowListedLinesRunAndEachIsLogged)
{
    // Leading blanks and letter case do not matter, but a semicolon refuses the whole line even if
    // it starts with an allowed command. The last row names a variable that is not on the list
    // yet.
    struct Row {
        const char* line;
        bool allowed;
    } rows[] = {{"echo hello", true},       {"  Echo \"quoted\"", true}, {"autowin", true},
                {"exec evil.cfg", false},   {"alias x echo", false},    {"echo a; exec evil.cfg", false},
                {"", false},                {"ScriptVolume 3", false}};
    for (const Row& r : rows) EXPECT_EQ(OrlScriptMgr::IsConsoleLineAllowed(r.line), r.allowed) << r.line;
    // The entry is in lower case and still matches "ScriptVolume". The list is static and outlives
    // this test, so it is emptied again right after the check.
    OrlScriptMgr::ConsoleVariableAllowList().push_back("scriptvolume");
    EXPECT_TRUE(OrlScriptMgr::IsConsoleLineAllowed("ScriptVolume 3"));
    OrlScriptMgr::ConsoleVariableAllowList().clear();

    CommandEnv e;
    HvConsole* console = HvConsole::GetInstance();
    console->Merge(console);
    // The console is one shared instance, so lines left by earlier tests are dropped before the
    // echo is searched for.
    console->ClearScrollback();
    console->EnableScrollback();
    e.String(40, "echo from the mission");
    e.String(41, "exec evil.cfg");
    e.Run(117, {40});
    e.Run(117, {41});
    bool echoed = false;
    for (int i = 0; i < console->GetScrollbackCount(); ++i)
        if (std::string(console->GetScrollbackLine(i)).find("from the mission") != std::string::npos) echoed = true;
    EXPECT_TRUE(echoed);
}

} // namespace
