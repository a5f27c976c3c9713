// The simulation's session questions answered by the managers above it: the
// state manager's game settings and observer flag, the network manager's
// player records, the rules manager's organisation, masks, shortcuts and
// flags, and the AI console's marks.
#include <gtest/gtest.h>

#include "RulesTestEnv.h"
#include "ai/manager/AIConsoleCommands.h"
#include "game/GameSessionRules.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlPlayerInfo.h"

namespace {

HvGameMessage* Make(uint16_t id, std::initializer_list<HvObject*> params)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    for (HvObject* p : params) m->AddParam(p);
    return m;
}

class GameSessionRulesTest : public ::testing::Test {
protected:
    void SetUp() override { GameSessionRules::Install(); }
    void TearDown() override { GameSessionRules::Uninstall(); }

    // One company "_Red" of one platoon with the fire teams "_Alpha" (two
    // members, ids 40 and 41) and "_Bravo" (none).
    void Organise()
    {
        auto run = [](void (OrlRulesMgr::*handler)(HvGameMessage*), HvGameMessage* m) {
            (OrlRulesMgr::GetInstance()->*handler)(m);
            m->Release();
        };
        run(&OrlRulesMgr::HandleAddCompany, Make(300, {HvStr::Create("_Red"), HvInt::Create(0), HvBool::Create(false)}));
        run(&OrlRulesMgr::HandleAddPlatoon, Make(301, {HvStr::Create("_Plt"), HvInt::Create(0), HvInt::Create(0)}));
        for (const char* team : {"_Alpha", "_Bravo"})
            run(&OrlRulesMgr::HandleAddFireTeam,
                Make(302, {HvStr::Create(team), HvInt::Create(0), HvInt::Create(0)}));
        OrlFireTeamInfo* alpha = env.rules->GetFireTeam(0, 0, 0);
        ASSERT_NE(alpha, nullptr);
        alpha->AddMember(40);
        alpha->AddMember(41);
        alpha->SetFlagA(1, 41, 0);
    }

    RulesEnv env;
    ISimSessionRules& session = GameSessionRules::Instance();
};

TEST(GameSessionRulesInstall, InstallsAndTakesBackOnlyItsOwnInstance)
{
    GameSessionRules::Uninstall(); // a game made by an earlier test in this process installed it
    ASSERT_EQ(ISimSessionRules::Installed(), nullptr);
    GameSessionRules::Install();
    EXPECT_EQ(ISimSessionRules::Installed(), &GameSessionRules::Instance());
    GameSessionRules::Uninstall();
    EXPECT_EQ(ISimSessionRules::Installed(), nullptr);
}

TEST_F(GameSessionRulesTest, SettingsComeFromTheGameInformation)
{
    OrlGameInfo* info = env.Info();
    info->lobbyConfig = 3;
    info->platoonCompanies = {9, 1, 3, 2, 5};
    info->autoStart = 1;
    info->setupTime = 45.0f;
    EXPECT_EQ(session.GetLobbyConfiguration(), 3);
    // Team entry k is platoon company k + 1; past the four entries, none (5).
    const int32_t expected[] = {1, 3, 2, 5};
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(session.GetTeamEntry(k), expected[k]) << k;
    EXPECT_EQ(session.GetTeamEntry(-1), 5);
    EXPECT_EQ(session.GetTeamEntry(4), 5);
    EXPECT_TRUE(session.IsAutoStart());
    EXPECT_FLOAT_EQ(session.GetSetupTime(), 45.0f);
}

// What the placement of soldiers asks: the selected game type, the state's
// single-player mode, and a player's team slot, the team the game settings
// give his lobby company (1 to 4; 0 for none, an unknown player or a company
// outside the settings).
TEST_F(GameSessionRulesTest, InsertionQueriesComeFromTheRulesTheStateAndThePlayersRecord)
{
    OrlGameInfo* info = env.Info();
    info->gameTypeIndex = OrlGameSettings::kNoIndex;
    EXPECT_FALSE(session.HasGameType());
    int32_t mode = -1;
    EXPECT_FALSE(session.GetLobbyInsertionMode(mode)) << "no game type, no lobby configuration";
    EXPECT_EQ(mode, -1);
    info->gameTypeIndex = 0;
    EXPECT_TRUE(session.HasGameType()) << "a multiplayer game names its game type by index";
    // The game record's index is the game type; the record's "none", -1.
    for (const uint16_t index : {uint16_t(0), uint16_t(2), uint16_t(77), OrlGameSettings::kNoIndex}) {
        info->gameTypeIndex = index;
        EXPECT_EQ(session.GetGameTypeIndex(), index == OrlGameSettings::kNoIndex ? -1 : int32_t(index)) << index;
    }
    info->gameTypeIndex = 0;

    EXPECT_FALSE(session.IsSinglePlayerState()) << "hosting a multiplayer game";
    env.state->SetState(0x06011A00);
    EXPECT_TRUE(session.IsSinglePlayerState());

    info->platoonCompanies = {5, 2, 4, 5, 1};
    const struct {
        int32_t company;
        int32_t slot;
    } kCases[] = {{1, 2}, {2, 4}, {3, 0}, {4, 1}, {0, 0}, {5, 0}, {-1, 0}};
    env.AddUser(2, "Ann");
    auto* record = dynamic_cast<OrlPlayerInfo*>(HvNetworkMgr::Existing()->FindUserInfo(2));
    ASSERT_NE(record, nullptr);
    for (const auto& c : kCases) {
        record->teams[0] = c.company;
        EXPECT_EQ(session.GetPlayerTeamSlot(2), c.slot) << c.company;
    }
    EXPECT_EQ(session.GetPlayerTeamSlot(9), 0) << "no record";
    EXPECT_EQ(session.GetPlayerTeamSlot(-1), 0) << "nobody";
}

TEST_F(GameSessionRulesTest, NetworkGameDedicatedServerAndPlayers)
{
    // The environment's lobby state is hosting a multiplayer game.
    EXPECT_TRUE(session.IsNetworkGame());
    env.Info()->dedicatedServer = 1;
    EXPECT_FALSE(session.IsDedicatedServer()) << "not running as the server";
    env.state->SetFlags(HvGameStateMgr::kFlagServer, true);
    EXPECT_TRUE(session.IsDedicatedServer());
    env.Info()->dedicatedServer = 0;
    EXPECT_FALSE(session.IsDedicatedServer());

    OrlPlayerInfo* joe = env.AddUser(1, "Joe");
    joe->observer = 1;
    bool observer = false;
    EXPECT_TRUE(session.FindPlayer(1, observer));
    EXPECT_TRUE(observer);
    EXPECT_FALSE(session.FindPlayer(7, observer));
    EXPECT_FALSE(session.FindPlayer(-3, observer));
}

TEST_F(GameSessionRulesTest, EnteringObserverModeSetsTheFlagAndTellsTheLocalPlayer)
{
    env.AddUser(0, "Host");
    ASSERT_FALSE(session.IsObserver());
    env.Take();
    session.EnterObserverMode();
    EXPECT_TRUE(session.IsObserver());
    const std::vector<Sent> sent = env.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 64);
}

TEST_F(GameSessionRulesTest, OrganisationAnswersTheRulesManagersRecords)
{
    Organise();
    EXPECT_EQ(session.GetCompanyCount(), 1);
    EXPECT_EQ(session.GetPlatoonCount(0), 1);
    EXPECT_EQ(session.GetTeamCount(0, 0), 2);
    EXPECT_EQ(session.GetMemberCount(0, 0, 0), 2);
    EXPECT_EQ(session.GetMemberCount(0, 0, 1), 0);
    EXPECT_EQ(session.GetMemberId(0, 0, 0, 1), 41);
    EXPECT_EQ(session.GetMemberId(0, 0, 0, 2), -1);
    EXPECT_TRUE(session.IsMemberAvailable(0, 0, 0, 0));
    EXPECT_FALSE(session.IsMemberAvailable(0, 0, 0, 1)) << "flag cleared";
    EXPECT_FALSE(session.IsMemberAvailable(0, 0, 0, 2)) << "past the team";
    EXPECT_FALSE(session.IsMemberAvailable(0, 0, 5, 0)) << "no such team";
    HvString name;
    EXPECT_TRUE(session.GetTeamName(0, 0, 1, name));
    EXPECT_STREQ(name.CStr(), "_Bravo");
    EXPECT_FALSE(session.GetTeamName(0, 1, 0, name));
    EXPECT_EQ(session.GetTeamCount(3, 0), 0);
    EXPECT_EQ(session.GetPlatoonCount(-1), 0);

    env.rules->AddPlayerToPlatoonMask(0, 0, 5, 1);
    env.rules->AddPlayerToCompanyMask(0, 5, 1);
    EXPECT_EQ(session.GetPlatoonPlayerMask(0, 0), uint64_t{1} << 5);
    EXPECT_EQ(session.GetCompanyPlayerMask(0), uint64_t{1} << 5);
    session.RemovePlayerFromPlatoon(0, 0, 5);
    EXPECT_EQ(session.GetPlatoonPlayerMask(0, 0), 0u);

    // The first soldier to observe is the rules manager's: no member here is
    // a game object a player controls, so none.
    EXPECT_EQ(session.GetInitialObservee(), -1);
}

TEST_F(GameSessionRulesTest, FlagsShortcutsAndMarks)
{
    EXPECT_FALSE(session.IsUnlimitedAmmo());
    HvGameMessage* ammo = Make(445, {HvBool::Create(true)});
    env.rules->HandleFlagSet(ammo);
    ammo->Release();
    EXPECT_TRUE(session.IsUnlimitedAmmo());

    int32_t c = -1, p = -1, t = -1;
    for (int32_t shortcut : {0, 1, 2, 3, 4}) EXPECT_FALSE(session.GetTeamShortcut(shortcut, c, p, t)) << shortcut;
    // Shortcut k is the rules manager's k-th team entry (Alpha, Bravo, Charlie).
    for (int32_t k = 0; k < 3; ++k) env.rules->SetFireTeamEntry(k, {1, k, 10 + k, 20 + k});
    for (int32_t shortcut : {1, 2, 3}) {
        ASSERT_TRUE(session.GetTeamShortcut(shortcut, c, p, t)) << shortcut;
        EXPECT_EQ(c, shortcut - 1);
        EXPECT_EQ(p, 9 + shortcut);
        EXPECT_EQ(t, 19 + shortcut);
    }
    EXPECT_FALSE(session.GetTeamShortcut(4, c, p, t));

    EXPECT_FALSE(session.IsPlayerExcluded(3));
    EXPECT_FALSE(session.IsPlayerExcluded(-1));

    aiconsole::ClearMarks();
    HvVector3 at;
    EXPECT_FALSE(session.GetMark(1, at));
    EXPECT_FALSE(session.GetMark(2, at));
}

} // namespace

namespace {

// The subject and observee are the objects the state manager records from
// messages 23 and 24.
TEST_F(GameSessionRulesTest, SubjectAndObserveeAreTheStateManagersRecordedObjects)
{
    EXPECT_EQ(session.GetSubjectObjectId(), -1);
    EXPECT_EQ(session.GetObserveeObjectId(), -1);
    env.Deliver(0, HvGameStateMgr::kMsgTrackedA, {HvLong::Create(41)});
    env.Deliver(0, HvGameStateMgr::kMsgTrackedB, {HvLong::Create(57)});
    EXPECT_EQ(session.GetSubjectObjectId(), 41);
    EXPECT_EQ(session.GetObserveeObjectId(), 57);
}

} // namespace
