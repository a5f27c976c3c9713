// The rules manager's own state: flags, team records, the result, the leader
// tally, chat recipients, effective settings, objectives, the mission time
// and the save block.
#include "multiplayer/OrlRulesMgr.h"

#include <gtest/gtest.h>

#include <sstream>

#include "RulesTestEnv.h"
#include "data/CampaignStateFile.h"
#include "foundation/HvFileException.h"
#include "framework/HvClock.h"
#include "framework/HvMessageOrigin.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlUnitInfo.h"

namespace {

HvGameMessage* NameValue(const char* name)
{
    HvGameMessage* v = HvGameMessage::Create(134);
    v->AddParam(S(name));
    return v;
}

} // namespace

TEST(OrlRulesMgrState, FlagsToggleAndSet)
{
    RulesEnv env;
    env.Deliver(0, 34, {});
    EXPECT_TRUE(env.rules->GetFlag(OrlRulesMgr::kSuperman));
    env.Deliver(0, 34, {});
    EXPECT_FALSE(env.rules->GetFlag(OrlRulesMgr::kSuperman));
    env.Deliver(0, 454, {B(true)});
    env.Deliver(0, 445, {B(true)});
    EXPECT_TRUE(env.rules->GetFlag(OrlRulesMgr::kMissionEnd));
    EXPECT_TRUE(env.rules->GetFlag(OrlRulesMgr::kScript));
    env.Deliver(0, 122, {});
    EXPECT_FALSE(env.rules->GetFlag(OrlRulesMgr::kMissionEnd));
}

// The origin table asks the rules manager whose a team record is, so that a
// client's update of another player's record is refused before any handler.
TEST(OrlRulesMgrState, TheOriginTableKnowsATeamRecordsOwner)
{
    RulesEnv env;
    env.Deliver(0, 128, {U16(4), C(1), HvUChar::Create(uint8_t{3})});
    const HvMessageOrigin::RecordLookup owner = HvMessageOrigin::GetRecordLookup();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner(4), 3);
    EXPECT_EQ(owner(5), -1);
    EXPECT_EQ(owner(64), -1);
    HvGameMessage* update = HvGameMessage::Create(132);
    update->AddParam(U16(4));
    update->AddParam(C(2));
    EXPECT_EQ(HvMessageOrigin::Check(*update, 3, true, false), HvMessageOrigin::kAccepted);
    EXPECT_EQ(HvMessageOrigin::Check(*update, 2, true, false), HvMessageOrigin::kNotItsObject);
    update->Release();
}

TEST(OrlRulesMgrState, TeamRecordSlots)
{
    RulesEnv env;
    env.AddUser(3, "three");
    // A create request on the empty table gets slot 0; with values, the update
    // request goes to the server itself.
    env.Deliver(3, 127, {C(1), HvUChar::Create(uint8_t{3}), NameValue("a")});
    std::vector<Sent> sent = env.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Sent{128, {"u16:0", "c1", "u8:3"}, 0}));
    EXPECT_EQ(sent[1].id, 132);
    EXPECT_EQ(sent[1].to, uint64_t{1}); // the server alone
    for (int slot = 0; slot < 3; ++slot)
        env.Deliver(0, 128, {U16(slot), C(slot + 1), HvUChar::Create(uint8_t{3})});
    EXPECT_EQ(env.rules->FindTeamRecordSlot(2, 3), 1);
    ASSERT_NE(env.rules->GetTeamRecord(2, 3), nullptr);
    EXPECT_EQ(env.rules->GetTeamRecord(2, 3)->GetOwner(), 3);
    // After a delete the key still answers its slot, the record is gone, and
    // the next request takes that slot again.
    env.Deliver(0, 131, {U16(0)});
    EXPECT_EQ(env.rules->FindTeamRecordSlot(1, 3), 0);
    EXPECT_EQ(env.rules->GetTeamRecord(1, 3), nullptr);
    env.Take();
    env.Deliver(3, 127, {C(9), HvUChar::Create(uint8_t{3})});
    sent = env.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{128, {"u16:0", "c9", "u8:3"}, 0}));
    // An update applies its values from the last down to the second: the first value wins.
    env.Deliver(0, 133, {U16(1), NameValue("first"), NameValue("second"), NameValue("third")});
    EXPECT_STREQ(env.rules->GetTeamRecordBySlot(1)->GetName().CStr(), "first");
    // Slots 64 and above, and an update of an empty slot, change nothing.
    env.Deliver(0, 128, {U16(64), C(1), HvUChar::Create(uint8_t{3})});
    env.Deliver(0, 133, {U16(0), NameValue("x")});
    EXPECT_EQ(env.rules->GetTeamRecordBySlot(64), nullptr);
    EXPECT_TRUE(Logged("team record update for an empty slot dropped"));
    // The null key (first byte -1, owner 255) is kept in its slot but not indexed.
    env.Deliver(0, 128, {U16(5), C(-1), HvUChar::Create(uint8_t{255})});
    EXPECT_TRUE(Logged("HvHashtable::Add() called with null key"));
    EXPECT_NE(env.rules->GetTeamRecordBySlot(5), nullptr);
    EXPECT_EQ(env.rules->FindTeamRecordSlot(-1, 255), -1);
    EXPECT_TRUE(Logged("HvHashtable::Get() called with null key"));
    // The local record slots: on the server every slot the local player owns.
    env.Deliver(0, 128, {U16(7), C(0), HvUChar::Create(uint8_t{0})});
    env.Deliver(0, 128, {U16(9), C(1), HvUChar::Create(uint8_t{0})});
    int16_t slots[4];
    int32_t count = 0;
    env.rules->GetLocalTeamRecordSlots(slots, count, 4);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(slots[0], 7);
    EXPECT_EQ(slots[1], 9);
    // A full table drops the request.
    for (int slot = 0; slot < 64; ++slot)
        env.Deliver(0, 128, {U16(slot), C(20), HvUChar::Create(static_cast<uint8_t>(slot))});
    env.Take();
    env.Deliver(3, 127, {C(1), HvUChar::Create(uint8_t{3})});
    EXPECT_TRUE(env.Take().empty());
}

// A result names the player whose message set it.
TEST(OrlRulesMgrState, AResultLogsItsSender)
{
    LogCapture log;
    RulesEnv env;
    env.Deliver(3, 212, {I(1), I(4), S("won")});
    env.Deliver(2, 213, {I(5)});
    const std::string text = LogCapture::Text();
    EXPECT_NE(text.find("OrlRulesMgr: result 1 detail 4 on message 212 from player 3"), std::string::npos) << text;
    EXPECT_NE(text.find("OrlRulesMgr: result 5 locked on message 213 from player 2"), std::string::npos) << text;
}

TEST(OrlRulesMgrState, ResultLock)
{
    RulesEnv env;
    env.Deliver(0, 212, {I(1), I(4), S("won")});
    EXPECT_EQ(env.rules->GetResultCode(), 1);
    env.Deliver(0, 213, {I(2)});
    env.Deliver(0, 212, {I(1), I(7), S("again")});
    EXPECT_EQ(env.rules->GetResultCode(), 2); // locked
    EXPECT_EQ(env.rules->GetResultDetail(), 7);
    EXPECT_STREQ(env.rules->GetResultText().CStr(), "again");
    env.Deliver(0, 122, {});
    EXPECT_EQ(env.rules->GetPreviousResult().code, 2);
    EXPECT_EQ(env.rules->GetPreviousResult().detail, 7);
    EXPECT_EQ(env.rules->GetResultCode(), 0);
    EXPECT_EQ(env.rules->GetResultDetail(), -1);
    EXPECT_FALSE(env.rules->IsResultLocked());
    EXPECT_TRUE(env.rules->IsResultSet()); // stays until the next result
    EXPECT_STREQ(env.rules->GetResultText().CStr(), "again");
}

TEST(OrlRulesMgrState, LeaderTally)
{
    RulesEnv env;
    EXPECT_EQ(env.rules->TallyLeaderVotes(1), -1);
    struct Voter {
        int8_t id;
        int32_t company;
        int8_t vote;
    };
    // 12 distinct candidates in company 1 (more than 9), then 7 twice and 11 twice:
    // 7 was counted first among the equals.
    std::vector<Voter> voters;
    for (int8_t i = 1; i <= 12; ++i) voters.push_back({i, 1, i});
    voters.push_back({13, 1, 11});
    voters.push_back({14, 1, 7});
    voters.push_back({15, 2, 3});
    voters.push_back({16, 2, 3});
    voters.push_back({17, 2, 3});
    for (const Voter& v : voters) {
        OrlPlayerInfo* p = env.AddUser(v.id, std::string("p").append(std::to_string(v.id)).c_str());
        p->teams[0] = v.company;
        p->platoonLeaderVote = v.vote;
    }
    EXPECT_EQ(env.rules->TallyLeaderVotes(1), 7);
    EXPECT_EQ(env.rules->TallyLeaderVotes(2), 3);
    EXPECT_EQ(env.rules->TallyLeaderVotes(3), -1);
    env.state->SetState(0x03010000); // single player: the local player
    EXPECT_EQ(env.rules->TallyLeaderVotes(3), 0);
}

TEST(OrlRulesMgrState, ChatRecipients)
{
    RulesEnv env;
    for (uint8_t p : {3, 4, 5}) env.rules->AddToMask(p, 3, HvGameRulesMgr::kRelationMembers);
    env.rules->SetGroupPlayer(3, 3);
    env.rules->AddToMask(6, 5, HvGameRulesMgr::kRelationOthers);
    env.rules->SetDownMask(uint64_t{1} << 4);
    // Two teams (companies): 5 and 7 on the first, 8 on the second.
    const auto U = [](uint32_t v) { return HvUInt::Create(v); };
    env.Deliver(0, 141, {S("_Red Team"), U(0), B(true)});
    env.Deliver(0, 141, {S("_Blue Team"), U(0), B(true)});
    env.Deliver(0, 142, {S("_Platoon1"), U(0), U(0)});
    env.Deliver(0, 142, {S("_Platoon1"), U(1), U(0)});
    for (auto [company, player] : {std::pair{0, 5}, {0, 7}, {1, 8}}) env.rules->AddPlayerToCompanyMask(company, player, 3);
    const uint64_t group3 = env.rules->GetMembersMask(3);
    const uint64_t channel3 = uint64_t{1} << 6 | uint64_t{1} << 4;
    struct Case {
        int8_t speaker, channel, origin;
        uint64_t expected;
    };
    const Case cases[] = {
        {3, 0, 0, group3},   // the relaying peer's own line
        {5, 0, 0, 0},        // a game line from anybody else is not relayed
        {5, 0, 1, group3},   // a player's line to everybody
        {5, -1, 1, 0},       // to nobody
        {5, 3, 1, channel3}, // to the waiting, down and observing
        {4, 0, 1, channel3}, // down: channel 0 becomes 3
        {4, 3, 1, channel3},
        {5, 1, 2, uint64_t{1} << 5 | uint64_t{1} << 7}, // a team line: his own team only, not the other side
        {8, 1, 2, uint64_t{1} << 8},
        {4, 1, 1, 0}, // down: the company channel is closed
        {4, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.speaker) << "/" << int(c.channel) << "/" << int(c.origin));
        EXPECT_EQ(env.rules->GetChatRecipientMask(c.speaker, c.channel, c.origin), c.expected);
    }
}

TEST(OrlRulesMgrState, EffectiveSettings)
{
    RulesEnv env;
    OrlOptions* options = env.state->GetOptions();
    options->autoTarget = 2;
    options->heartbeatAlwaysOn = 1;
    options->threatIndicatorEnabled = 0;
    env.Info()->allowAutoTarget = 0;
    env.Info()->heartbeatOn = 0;
    env.Info()->threatIndicator = 1;
    // Hosting: the game's settings govern.
    EXPECT_EQ(env.rules->GetEffectiveAutoTarget(), 0);
    env.Info()->allowAutoTarget = 1;
    EXPECT_EQ(env.rules->GetEffectiveAutoTarget(), 2);
    EXPECT_EQ(env.rules->GetEffectiveHeartbeat(), 0);
    EXPECT_EQ(env.rules->GetEffectiveThreatIndicator(), 1);
    // Single player without a campaign: the player's options, and no
    // heartbeat above the first difficulty.
    env.state->SetState(0x03010000);
    EXPECT_EQ(env.rules->GetEffectiveAutoTarget(), 2);
    EXPECT_EQ(env.rules->GetEffectiveThreatIndicator(), 0);
    EXPECT_EQ(env.rules->GetEffectiveHeartbeat(), 1);
    for (int32_t difficulty : {1, 2}) {
        env.rules->SetDifficulty(difficulty);
        EXPECT_EQ(env.rules->GetEffectiveHeartbeat(), 0);
    }
}

TEST(OrlRulesMgrState, DifficultyAndSelection)
{
    RulesEnv env;
    const int32_t factors[][2] = {{0, 50}, {1, 60}, {2, 70}, {3, 100}, {-1, 100}};
    for (const auto& f : factors) {
        env.rules->SetDifficulty(f[0]);
        EXPECT_EQ(env.rules->GetDifficultyFactor(), f[1]);
    }
    EXPECT_FALSE(env.rules->HasSelectedGameType()); // hosting, index 65535
    env.Info()->gameTypeIndex = 2;
    EXPECT_TRUE(env.rules->HasSelectedGameType());
    env.state->SetState(0x03010000);
    EXPECT_FALSE(env.rules->HasSelectedGameType());
    env.rules->SetGameTypeFile(HvString("coop.gam"));
    EXPECT_TRUE(env.rules->HasSelectedGameType());
}

TEST(OrlRulesMgrState, Objectives)
{
    RulesEnv env;
    for (int id : {10, 20, 30}) env.Deliver(0, 435, {I(id)});
    env.Deliver(0, 436, {I(20)});
    env.Deliver(0, 437, {I(30)});
    env.Deliver(0, 438, {I(99)}); // not in the list: nothing
    ASSERT_EQ(env.rules->GetObjectiveCount(), 2);
    EXPECT_EQ(env.rules->GetObjective(0)->id, 10);
    EXPECT_EQ(env.rules->GetObjective(1)->id, 30);
    EXPECT_EQ(env.rules->GetObjectiveState(30), OrlRulesMgr::kObjectiveCompleted);
    EXPECT_EQ(env.rules->GetObjectiveState(99), 0);
    env.Deliver(0, 438, {I(10)});
    EXPECT_EQ(env.rules->GetObjectiveState(10), OrlRulesMgr::kObjectiveFailed);
    EXPECT_EQ(env.rules->GetObjectiveTitleId(5), -1);
    EXPECT_EQ(env.rules->GetObjectiveTitle(5).Length(), 0u);
}

TEST(OrlRulesMgrState, MissionTimeAndLimit)
{
    RulesEnv env;
    HvClock* clock = HvClock::GetInstance();
    clock->gameTime = 100.0f;
    // A mission start in single player records the time and sends no chat line.
    env.state->SetState(0x06010000);
    env.Deliver(0, 37, {HvUInt::Create(0x06010000u)});
    EXPECT_FLOAT_EQ(env.rules->GetMissionStartTime(), 100.0f);
    EXPECT_TRUE(env.Take().empty());
    // Hosting: two announcements from the server's player, in order.
    env.state->SetState(0x06020000);
    env.Deliver(0, 37, {HvUInt::Create(0x06020000u)});
    const std::vector<Sent> sent = env.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 90);
    EXPECT_EQ(sent[1].id, 90);
    // The limit (900 s) ends the mission once.
    clock->gameTime = 100.0f + 900.5f;
    env.rules->Update();
    EXPECT_TRUE(env.rules->IsTimeLimitReached());
    env.Deliver(0, 37, {HvUInt::Create(0x07020000u)});
    EXPECT_FLOAT_EQ(env.rules->GetMissionEndTime(), 1000.5f);
    env.Deliver(0, 122, {});
    EXPECT_FALSE(env.rules->IsTimeLimitReached());
    clock->gameTime = 0.0f;
}

namespace {

// The save block of a rules manager in a known state, 754 s into the mission.
// (The managers are single instances: one environment at a time.)
std::string KnownBlock()
{
    RulesEnv env;
    HvClock::GetInstance()->gameTime = 1000.0f;
    env.Deliver(0, 67, {B(true)}); // start at 1000
    HvClock::GetInstance()->gameTime = 1754.0f;
    env.Deliver(0, 213, {I(2)});
    env.Deliver(0, 212, {I(1), I(5), S("t")});
    env.Deliver(0, 33, {});
    env.rules->SetDifficulty(2);
    env.rules->SetFireTeamEntry(1, {1, 2, 3, 4});
    env.Deliver(0, 435, {I(7)});
    env.Deliver(0, 437, {I(7)});
    env.Deliver(0, 447, {I(1), I(2), I(3)});
    env.Deliver(0, 214, {S("r")});
    std::ostringstream out;
    env.rules->Write(out);
    return out.str();
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

TEST(OrlRulesMgrSaveBlock, GoldenBytesAndRoundTrip)
{
    const std::string block = KnownBlock();
    const std::string golden = "00"                                 // time limit not reached
                               "00000000" "00000000"                // the two mission values
                               "00000000"                           // no companies
                               "01" "02000000" "05000000"           // locked, code 2, detail 5
                               "000100000000"                       // six flags: team shadow
                               "02000000"                           // difficulty
                               "00000000000000000000000000000000"   // Alpha
                               "01000000020000000300000004000000"   // Bravo
                               "00000000000000000000000000000000"   // Charlie
                               "01000000" "07000000" "01000000"     // one objective, completed
                               "01000000" "01000000" "02000000"     // one triple, two values
                               "02000000" "7200"                    // "r", capacity 2
                               "00803c44";                          // 754.0
    EXPECT_EQ(Hex(block), golden);

    RulesEnv other;
    std::istringstream in(block);
    other.rules->Read(in);
    EXPECT_EQ(other.rules->GetResultCode(), 2);
    EXPECT_TRUE(other.rules->IsResultLocked());
    EXPECT_TRUE(other.rules->GetFlag(OrlRulesMgr::kTeamShadow));
    EXPECT_EQ(other.rules->GetDifficulty(), 2);
    int32_t c = 0, p = 0, t = 0;
    EXPECT_TRUE(other.rules->GetBravoIndices(c, p, t));
    EXPECT_EQ(c * 100 + p * 10 + t, 234);
    EXPECT_FALSE(other.rules->GetAlphaIndices(c, p, t));
    EXPECT_EQ(other.rules->GetObjectiveState(7), OrlRulesMgr::kObjectiveCompleted);
    ASSERT_EQ(other.rules->GetTripleCount(), 1);
    EXPECT_EQ(other.rules->GetTriple(0)->v[2], 0); // the third value is not kept
    EXPECT_STREQ(other.rules->GetRulesFileName().CStr(), "r");
    // Message 67 restores the start time from the elapsed time.
    HvClock::GetInstance()->gameTime = 2000.0f;
    other.Deliver(0, 67, {B(true)});
    EXPECT_FLOAT_EQ(other.rules->GetMissionStartTime(), 2000.0f - 754.0f);
    HvClock::GetInstance()->gameTime = 0.0f;
}

TEST(OrlRulesMgrSaveBlock, DamagedBlocksChangeNothing)
{
    const std::string block = KnownBlock();
    std::string huge = block;
    // The objective count (offset 80) claims more entries than the bytes left.
    huge[80] = '\xff';
    huge[81] = '\xff';
    std::string companies = block;
    companies[9] = 1;
    for (const std::string& bad : {block.substr(0, block.size() - 1), block.substr(0, 20), huge, companies}) {
        RulesEnv other;
        other.rules->SetDifficulty(1);
        std::istringstream in(bad);
        EXPECT_THROW(other.rules->Read(in), HvFileException);
        EXPECT_EQ(other.rules->GetDifficulty(), 1);
        EXPECT_EQ(other.rules->GetObjectiveCount(), 0);
    }
}

namespace {

// Company 0 "A" (flag set) with platoon "_Platoon1" holding "_Bravo" and
// "_Charlie", player 3 a member of it; company 1 "B" without platoons.
void BuildForces(RulesEnv& env)
{
    env.Deliver(0, 141, {S("A"), HvUInt::Create(0u), B(true)});
    env.Deliver(0, 141, {S("B"), HvUInt::Create(0u), B(false)});
    env.Deliver(0, 142, {S("_Platoon1"), HvUInt::Create(0u), HvUInt::Create(0u)});
    env.Deliver(0, 142, {S("_Platoon1"), HvUInt::Create(7u), HvUInt::Create(0u)}); // no company 7
    env.Deliver(0, 143, {S("_Bravo"), HvUInt::Create(0u), HvUInt::Create(0u), HvUInt::Create(0u)});
    env.Deliver(0, 143, {S("_Charlie"), HvUInt::Create(0u), HvUInt::Create(0u), HvUInt::Create(0u)});
    // member 1001 into fire team 0, player 3, masks set, not leader
    env.Deliver(0, 144, {I(1001), HvUInt::Create(0u), HvUInt::Create(0u), HvUInt::Create(0u), HvUInt::Create(0u),
                         B(false), C(3), B(true), B(false)});
    env.Deliver(0, 145, {I(2001), HvUInt::Create(0u), HvUInt::Create(1u)});
}

} // namespace

TEST(OrlRulesMgrForces, ListsMasksAndNumbers)
{
    RulesEnv env;
    BuildForces(env);
    ASSERT_EQ(env.rules->GetCompanyCount(), 2);
    EXPECT_EQ(env.rules->GetCompanyMask(0, 1), uint64_t{1} << 3);
    EXPECT_EQ(env.rules->GetCompanyMask(1, 1), 0u); // no platoons
    EXPECT_EQ(env.rules->GetCompanyMask(2, 1), 0u); // no such company
    EXPECT_EQ(env.rules->FindPlayerCompany(3, 1), 0);
    EXPECT_EQ(env.rules->FindPlayerCompany(4, 1), -1);
    EXPECT_EQ(env.rules->GetRecipientMask(3, 1, 1), uint64_t{1} << 3);
    EXPECT_EQ(env.rules->GetRecipientMask(3, 2, 1), uint64_t{1} << 3);
    EXPECT_EQ(env.rules->GetCompanyEntriesApplied(), 1);
    int32_t team = -1;
    EXPECT_FALSE(env.rules->FindAlphaTeam(0, 0, team));
    EXPECT_TRUE(env.rules->FindCharlieTeam(0, 0, team));
    EXPECT_EQ(team, 1);
    // Recording adds the recorder's pseudo-player to every company.
    env.Deliver(0, 50, {});
    EXPECT_EQ(env.rules->GetAllCompanyPlayers(), uint64_t{1} << 3 | uint64_t{1} << 61);
    env.Deliver(0, 51, {});
    // Company numbers come from the server's player only.
    env.Deliver(3, 296, {HvUInt::Create(0u), HvUInt::Create(0u), I(2), I(1)});
    int32_t c = 0, p = 0;
    EXPECT_FALSE(env.rules->FindCompanyNumberPlatoon(1, c, p));
    env.Deliver(0, 296, {HvUInt::Create(0u), HvUInt::Create(0u), I(2), I(1)});
    EXPECT_TRUE(env.rules->FindCompanyNumberPlatoon(1, c, p));
    int32_t code = 0;
    EXPECT_TRUE(env.rules->GetCompanyNumberCode(1, code));
    EXPECT_EQ(code, 2);
    env.Deliver(0, 296, {HvUInt::Create(5u), HvUInt::Create(0u), I(2), I(1)});
    EXPECT_TRUE(Logged("company numbers for a missing company or platoon dropped"));
    // A company number whose configuration is 5 has no platoon.
    env.Info()->platoonCompanies[1] = 5;
    EXPECT_FALSE(env.rules->FindCompanyNumberPlatoon(1, c, p));
    EXPECT_EQ(c, -1);
}

TEST(OrlRulesMgrForces, LeaderUpdateAndRespawns)
{
    RulesEnv env;
    BuildForces(env);
    // From a client: logged and dropped.
    env.Deliver(3, 241, {I(0), I(0), C(0), I(1001)});
    EXPECT_TRUE(Logged("OrlRulesMgr::HandleUpdatePlatoonLeader - message received from invalid source"));
    EXPECT_FALSE(env.rules->IsPlatoonLeader(0, 0, 0));
    // The same leader twice: one chat line to the local player.
    env.Deliver(0, 241, {I(0), I(0), C(0), I(1001)});
    env.Deliver(0, 241, {I(0), I(0), C(0), I(1002)});
    const std::vector<Sent> sent = env.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 89);
    EXPECT_EQ(sent[0].to, uint64_t{1});
    // Every byte an HvChar: the network manager drops a line of another form.
    ASSERT_EQ(sent[0].params.size(), 4u);
    EXPECT_EQ(sent[0].params[0], "c0");
    EXPECT_EQ(sent[0].params[1], "c1");
    EXPECT_EQ(sent[0].params[2].rfind("\"" + TextOf(0x2600159), 0), 0u) << sent[0].params[2];
    EXPECT_EQ(sent[0].params[3], "c0");
    EXPECT_TRUE(env.rules->IsPlatoonLeader(0, 0, 0));
    int32_t value = 0;
    env.Deliver(0, 296, {HvUInt::Create(0u), HvUInt::Create(0u), I(2), I(1)});
    EXPECT_TRUE(env.rules->GetCompanyNumberLeaderValue(1, value));
    EXPECT_EQ(value, 1002);
    env.Deliver(3, 343, {I(0)});
    env.Deliver(0, 343, {I(0)});
    env.Deliver(0, 343, {I(9)});
    EXPECT_EQ(env.rules->GetCompany(0)->value2, 1u);
    // The mission reset clears the organisation.
    env.Deliver(0, 122, {});
    EXPECT_EQ(env.rules->GetCompanyCount(), 0);
}

TEST(OrlRulesMgrForces, SaveBlockKeepsCompanies)
{
    std::string block;
    {
        RulesEnv env;
        BuildForces(env);
        std::ostringstream out;
        env.rules->Write(out);
        block = out.str();
    }
    RulesEnv env;
    std::istringstream in(block);
    env.rules->Read(in);
    ASSERT_EQ(env.rules->GetCompanyCount(), 2);
    EXPECT_STREQ(env.rules->GetCompany(1)->name.CStr(), "B");
    EXPECT_EQ(env.rules->GetCompanyMask(0, 1), uint64_t{1} << 3);
    // A company count the bytes cannot hold is damage.
    std::string huge = block;
    huge[9] = '\x7f';
    std::istringstream bad(huge);
    EXPECT_THROW(env.rules->Read(bad), HvFileException);
    EXPECT_EQ(env.rules->GetCompanyCount(), 2);
}

TEST(OrlRulesMgrState, PasswordLookupStaysOnThePeer)
{
    RulesEnv env;
    env.rules->SetPassword(0, HvString("join"));
    env.rules->SetPassword(1, HvString("access"));
    env.Deliver(0, 99, {C(1)});
    env.Deliver(0, 99, {C(0)});
    env.Deliver(0, 99, {C(2)}); // no such group
    const std::vector<Sent> sent = env.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Sent{100, {"c1", "'access'"}, 0}));
    EXPECT_EQ(sent[1], (Sent{100, {"c0", "'join'"}, 0}));
    EXPECT_EQ(sent[0].to, uint64_t{1}); // the local player alone
}
