// The state manager's handlers of the server's assignments, on a client and
// on the server, with a stand-in server that delivers them as they arrive
// from the network (sender 0, routed).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "RulesTestEnv.h"
#include "framework/HvClock.h"

namespace {

// Makes this peer a joined client (player 2, kind 3); the server stays the
// lead of group 1 (player 0).
void BeClient(RulesEnv& e)
{
    e.state->SetState(0x03030000);
    e.rules->SetLocalPlayer(2);
    e.state->GetLocalPlayerInfo()->systemID = 2;
    e.router->sent.clear();
}

std::vector<uint16_t> Ids(const std::vector<Sent>& sent)
{
    std::vector<uint16_t> ids;
    for (const Sent& s : sent) ids.push_back(s.id);
    return ids;
}

} // namespace

TEST(OrlStateMgrAssignments, PlainSettingsComeOnlyFromTheServer)
{
    struct Case {
        uint16_t id;
        std::function<std::vector<HvObject*>()> params;
        std::function<bool(const OrlGameInfo&)> stored;
        bool changes;
    };
    const Case cases[] = {
        {234, [] { return std::vector<HvObject*>{U16(40000)}; }, [](const OrlGameInfo& g) { return g.mMaxPlayers == 40000u; }, true},
        {236, [] { return std::vector<HvObject*>{B(true)}; }, [](const OrlGameInfo& g) { return g.mPlayerPasswordRequired; }, true},
        {238, [] { return std::vector<HvObject*>{B(false)}; }, [](const OrlGameInfo& g) { return g.threatIndicator == 0; }, true},
        {239, [] { return std::vector<HvObject*>{HvFloat::Create(12.5f)}; }, [](const OrlGameInfo& g) { return g.remainingSetupTime == 12.5f; }, true},
        {246, [] { return std::vector<HvObject*>{S("desert")}; }, [](const OrlGameInfo& g) { return g.activeMod == "desert"; }, true},
        {248, [] { return std::vector<HvObject*>{I(600)}; }, [](const OrlGameInfo& g) { return g.gameTimeLimit == 600.0f; }, true},
        {252, [] { return std::vector<HvObject*>{I(9), I(4)}; }, [](const OrlGameInfo& g) { return g.platoonCompanies[4] == 9u; }, true},
        {252, [] { return std::vector<HvObject*>{I(9), I(5)}; }, [](const OrlGameInfo& g) { return g.platoonCompanies == std::array<uint32_t, 5>{5, 2, 4, 5, 5}; }, true},
        {265, [] { return std::vector<HvObject*>{I(3)}; }, [](const OrlGameInfo& g) { return g.difficulty == 3u && OrlRulesMgr::Existing()->GetDifficulty() == 3; }, true},
        {289, [] { return std::vector<HvObject*>{S("pistols.kil")}; }, [](const OrlGameInfo& g) { return g.kitRestrictionFile == "pistols.kil"; }, true},
        {291, [] { return std::vector<HvObject*>{I(0)}; }, [](const OrlGameInfo& g) { return g.iff == 0; }, true},
        {305, [] { return std::vector<HvObject*>{C(4)}; }, [](const OrlGameInfo& g) { return g.serverSemaphore == 4; }, false},
        {304, [] { return std::vector<HvObject*>{}; }, [](const OrlGameInfo& g) { return g.serverSemaphore == 0xFF; }, false},
        {309, [] { return std::vector<HvObject*>{I(7), I(8)}; }, [](const OrlGameInfo& g) { return g.mapScriptMods == std::array<uint32_t, 2>{7, 8}; }, true},
        {325, [] { return std::vector<HvObject*>{HvFloat::Create(20.0f)}; }, [](const OrlGameInfo& g) { return g.afterActionTime == 20.0f; }, true},
    };
    for (const Case& c : cases) {
        RulesEnv e;
        BeClient(e);
        // From another client: nothing stored, one line.
        LogCapture::Text().clear();
        e.Deliver(3, c.id, c.params());
        EXPECT_FALSE(c.id != 252 && c.id != 304 && c.stored(*e.Info())) << c.id;
        EXPECT_FALSE(e.state->IsGameInfoChanged()) << c.id;
        EXPECT_TRUE(Logged(" - Only server should send this")) << c.id;
        // From the server.
        e.Deliver(0, c.id, c.params());
        EXPECT_TRUE(c.stored(*e.Info())) << c.id;
        EXPECT_EQ(e.state->IsGameInfoChanged(), c.changes) << c.id;
    }
    RulesEnv e;
    LogCapture::Text().clear();
    e.Deliver(3, 234, {U16(2)});
    EXPECT_TRUE(Logged("OrlStateMgr::HandleMaxPlayersAssign - Only server should send this"));
    // A refused assignment is not announced by the update either.
    e.state->UpdateMultiplayer();
    for (const Sent& s : e.Take()) EXPECT_NE(s.id, 280);
    e.Deliver(0, 234, {U16(2)});
    e.state->UpdateMultiplayer();
    const std::vector<uint16_t> ids = Ids(e.Take());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 280), ids.end());
    EXPECT_FALSE(e.state->IsGameInfoChanged());
}

TEST(OrlStateMgrAssignments, LocalGameInfoFromTheServerOrTheAccessHolder)
{
    RulesEnv e;
    BeClient(e);
    e.Deliver(0, 305, {C(3)});
    e.state->SetGameInfoChanged(false);
    // Mask 0x14: the dedicated-server flag, then the play phase.
    e.Deliver(3, 231, {HvUInt::Create(0x14u), B(false), I(e.Info()->playPhase)});
    EXPECT_FALSE(e.state->IsGameInfoChanged()) << "values equal to the stored ones";
    e.Deliver(3, 231, {HvUInt::Create(0x14u), B(true), I(4)});
    EXPECT_TRUE(e.state->IsGameInfoChanged());
    EXPECT_EQ(e.Info()->dedicatedServer, 1);
    EXPECT_EQ(e.Info()->playPhase, 4u);
    // Access given back: the same sender is refused.
    e.Deliver(0, 304, {});
    e.Deliver(3, 231, {HvUInt::Create(0x01u), S("taken")});
    EXPECT_NE(e.Info()->mGameName, "taken");
    e.Deliver(0, 231, {HvUInt::Create(0x03u), S("game"), S("welcome")});
    EXPECT_EQ(e.Info()->mGameName, "game");
    EXPECT_EQ(e.Info()->serverMessage, "welcome");
}

TEST(OrlStateMgrAssignments, GameTypeAndSetupTime)
{
    {
        RulesEnv e;
        BeClient(e);
        e.Deliver(0, 240, {U16(0xFFFF)});
        EXPECT_EQ(e.Info()->mMultiplayerGameType, "Mission");
        EXPECT_EQ(e.Info()->gameTypeTextId, 0x26001A5u);
        EXPECT_EQ(e.Info()->gameTypeIndex, 0xFFFF);
    }
    // On the server, where an active countdown is stopped.
    RulesEnv server;
    HvClock* clock = HvClock::GetInstance();
    clock->nowMs = 5000;
    server.Info()->countdownActive = 1;
    server.Deliver(0, 263, {HvFloat::Create(30.0f)});
    EXPECT_EQ(server.Info()->setupTime, 30.0f);
    EXPECT_EQ(server.Info()->remainingSetupTime, 30.0f);
    const std::vector<Sent> sent = server.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{319, {"false"}, 0}));
    delete clock;
}

TEST(OrlStateMgrAssignments, PlayerRecordsOfTheLocalPlayerOnly)
{
    RulesEnv e;
    BeClient(e);
    OrlPlayerInfo* local = e.state->GetLocalPlayerInfo();
    e.Deliver(0, 254, {C(2), I(1), I(2), I(0)});
    EXPECT_EQ(local->teams[1], 2);
    EXPECT_EQ(local->assigned, 0);
    EXPECT_EQ(Ids(e.Take()), std::vector<uint16_t>{281});
    e.Deliver(0, 256, {C(2), S("sniper.kit")});
    e.Deliver(0, 258, {C(2), S("mp_plt2_medic.atr")});
    e.Deliver(0, 283, {C(2), C(5)});
    e.Deliver(0, 285, {C(2), B(true)});
    EXPECT_EQ(local->kitFile, "sniper.kit");
    EXPECT_EQ(local->actorFile, "mp_plt2_medic.atr");
    EXPECT_EQ(local->platoonLeaderVote, 5);
    EXPECT_EQ(local->observer, 1);
    EXPECT_EQ(Ids(e.Take()), (std::vector<uint16_t>{281, 281, 281, 281}));
    // Another player's: untouched, nothing posted.
    e.Deliver(0, 254, {C(4), I(1), I(1), I(1)});
    e.Deliver(0, 256, {C(4), S("x.kit")});
    e.Deliver(0, 285, {C(4), B(false)});
    EXPECT_EQ(local->teams[0], 1);
    EXPECT_EQ(local->kitFile, "sniper.kit");
    EXPECT_EQ(local->observer, 1);
    EXPECT_TRUE(e.Take().empty());
    // From a client: refused.
    e.Deliver(3, 256, {C(2), S("forged.kit")});
    EXPECT_EQ(local->kitFile, "sniper.kit");
}

TEST(OrlStateMgrAssignments, ReadyAndNamesNeedAPlayerRecord)
{
    RulesEnv e;
    OrlPlayerInfo* user = e.AddUser(1, "Ann");
    e.Take();
    LogCapture::Text().clear();
    e.Deliver(0, 293, {C(7), B(true)});
    EXPECT_TRUE(Logged("OrlStateMgr::HandlePlayerReadyAssign - Could not find player info for SystemID7"));
    EXPECT_TRUE(e.Take().empty());
    e.Deliver(0, 293, {C(1), B(true)});
    EXPECT_EQ(user->ready, 1);
    EXPECT_EQ(Ids(e.Take()), std::vector<uint16_t>{281});
    e.Deliver(0, 316, {C(1), S("Anna")});
    EXPECT_EQ(user->username, "Anna");
    // The local player has no record in the user table here.
    e.Deliver(0, 316, {C(0), S("Host")});
    EXPECT_TRUE(Logged("OrlStateMgr::HandlePlayerNameUpdate - Could not find player info for SystemID 0"));
}

TEST(OrlStateMgrAssignments, HostGameInformation)
{
    RulesEnv e;
    OrlGameInfo* own = e.Info();
    OrlGameInfo* sent = OrlGameInfo::CreateReset();
    sent->mGameName = "Night raid";
    sent->serverMessage = "hello";
    sent->mMaxPlayers = 7;
    sent->difficulty = 2;
    sent->hostTime = 40.0f;
    // Each delivery's message drops one reference.
    sent->AddRef();
    sent->AddRef();
    sent->AddRef();
    // The hosting peer posts both lines and keeps its own record.
    e.Deliver(0, 259, {sent});
    std::vector<Sent> lines = e.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].id, 90);
    EXPECT_EQ(lines[0].params[2], "\"Night raid: hello\"");
    EXPECT_EQ(e.Info(), own);
    // A joined peer takes a copy.
    BeClient(e);
    e.Deliver(0, 259, {sent});
    EXPECT_NE(e.Info(), sent);
    EXPECT_EQ(e.Info()->mMaxPlayers, 7u);
    EXPECT_EQ(e.rules->GetDifficulty(), 2);
    EXPECT_TRUE(e.state->IsGameInfoChanged());
    // From a client: refused.
    sent->mMaxPlayers = 9;
    e.Deliver(3, 259, {sent});
    EXPECT_EQ(e.Info()->mMaxPlayers, 7u);
    sent->Release();
}

// A host whose name or message of the day was never set (the options' "---")
// or is empty shows what there is, and no line at all where nothing is said.
TEST(OrlStateMgrAssignments, HostNoticeSaysOnlyWhatIsSet)
{
    struct Case {
        const char* name;
        const char* message;
        const char* shown; // nullptr: no such line
    };
    const Case cases[] = {
        {"---", "---", nullptr},
        {"", "", nullptr},
        {"Night raid", "---", "\"Night raid\""},
        {"---", "hello", "\"hello\""},
        {"", "hello", "\"hello\""},
        {"Night raid", "hello", "\"Night raid: hello\""},
    };
    for (const Case& c : cases) {
        RulesEnv e;
        OrlGameInfo* sent = OrlGameInfo::CreateReset();
        sent->mGameName = c.name;
        sent->serverMessage = c.message;
        e.Deliver(0, 259, {sent});
        std::vector<std::string> shown;
        for (const Sent& s : e.Take())
            if (s.id == 90 && s.params.size() > 2) shown.push_back(s.params[2]);
        for (const std::string& line : shown) {
            EXPECT_EQ(line.find("---"), std::string::npos) << c.name << " / " << c.message << ": " << line;
            EXPECT_NE(line, "\": \"") << c.name << " / " << c.message;
            EXPECT_NE(line, "\"\"") << c.name << " / " << c.message;
        }
        const bool found = c.shown && std::find(shown.begin(), shown.end(), c.shown) != shown.end();
        EXPECT_EQ(found, c.shown != nullptr) << c.name << " / " << c.message;
    }
}

TEST(OrlStateMgrAssignments, EndOfAKickVote)
{
    RulesEnv e;
    OrlPlayerInfo* ann = e.AddUser(1, "Ann");
    OrlPlayerInfo* bob = e.AddUser(2, "Bob");
    e.Deliver(0, 310, {C(2)});
    EXPECT_EQ(e.Info()->voteToKickActive, 1);
    EXPECT_EQ(e.Info()->voteToKickPlayer, 2);
    e.Take();
    // On the server every player's eligibility and vote are reset.
    e.Deliver(0, 311, {});
    EXPECT_EQ(e.Info()->voteToKickActive, 0);
    EXPECT_EQ(e.Info()->voteToKickPlayer, 0xFF);
    const std::vector<Sent> sent = e.Take();
    const std::vector<Sent> want = {{312, {"c1", "false"}, 0}, {314, {"c1", "2"}, 0},
                                    {312, {"c2", "false"}, 0}, {314, {"c2", "2"}, 0}};
    EXPECT_EQ(sent, want);
    EXPECT_EQ(sent[0].to, (uint64_t{1} << 0) | (uint64_t{1} << 1));
    // On a client only the fields.
    e.Deliver(0, 310, {C(2)});
    BeClient(e);
    e.Deliver(0, 311, {});
    EXPECT_EQ(e.Info()->voteToKickActive, 0);
    EXPECT_TRUE(e.Take().empty());
    // Eligibility and votes of the local player's record.
    e.Deliver(0, 312, {C(2), B(true)});
    e.Deliver(0, 314, {C(2), I(0)});
    EXPECT_EQ(e.state->GetLocalPlayerInfo()->eligible, 1);
    EXPECT_EQ(e.state->GetLocalPlayerInfo()->vote, 0);
    // ... and of the network manager's record of the local player, which the
    // lobby reads (its vote question opens only for an eligible voter);
    // another player's record stays as it was.
    EXPECT_EQ(bob->eligible, 1);
    EXPECT_EQ(bob->vote, 0);
    e.Deliver(0, 312, {C(1), B(true)});
    EXPECT_EQ(ann->eligible, 0);
    e.Deliver(5, 318, {});
    EXPECT_TRUE(e.state->IsKickVoteOver());
}
