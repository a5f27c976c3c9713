// The lobby the simulation's organisation builders read: installed with the
// rules manager, answering from the game information, the network manager's
// player records and the rules manager's votes; the cooperative file built
// through it names the players' soldiers after their records.
#include <gtest/gtest.h>

#include <filesystem>

#include "RulesTestEnv.h"
#include "data/TOEFile.h"
#include "multiplayer/OrlSimLobby.h"
#include "sim/OrlSimulationMgr.h"

namespace {

// Checks the simulation's view of a lobby by writing values straight into the game information and
// the player records, then comparing what the ISimLobby interface answers. Tests on this fixture
// get their own environment with Host in slot 0 and Joe in slot 1, while the lobby reference names
// the one shared instance. SetAssigned is tested the other way round: called on the lobby, read on
// the record. The last test runs the whole path, from records through the simulation manager to a
// file that is loaded back.
class OrlSimLobbyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = env.AddUser(0, "Host");
        joe = env.AddUser(1, "Joe");
    }
    // Fills teams in the order platoon, team, member, so Place(joe, 1, 2, 3) leaves {1, 2, 3}, and
    // marks the player assigned.
    static void Place(OrlPlayerInfo* p, int platoon, int team, int member)
    {
        p->teams[0] = platoon;
        p->teams[1] = team;
        p->teams[2] = member;
        p->assigned = 1;
    }

    RulesEnv env;
    OrlPlayerInfo* host = nullptr;
    OrlPlayerInfo* joe = nullptr;
    ISimLobby& lobby = OrlSimLobby::Instance();
};

// Does not use the fixture, whose env member would have installed the lobby before the first check
// could see a null pointer.
TEST(OrlSimLobbyInstall, InstalledWhileTheRulesManagerLives)
{
    ASSERT_EQ(ISimLobby::Installed(), nullptr);
    {
        // The inner scope ends this environment's life before the last check, which expects the
        // lobby to be gone again.
        RulesEnv env;
        EXPECT_EQ(ISimLobby::Installed(), &OrlSimLobby::Instance());
    }
    EXPECT_EQ(ISimLobby::Installed(), nullptr);
}

TEST_F(OrlSimLobbyTest, SettingsComeFromTheGameInformation)
{
    OrlGameInfo* info = env.Info();
    info->lobbyConfig = 2;
    // Five entries here against four platoon teams: entry 0 is skipped, so platoonTeams[0] is
    // entry 1 (value 1) and platoonTeams[3] is entry 4 (value 5).
    info->platoonCompanies = {5, 1, 3, 2, 5};
    info->kitRestrictionFile = "snipers.kil";
    info->randomZones = 1;
    info->aiBackup = 1;
    info->randomTeams = 0;
    info->mGameName = "Night Raid";
    const ISimLobby::Settings s = lobby.GetSettings();
    EXPECT_EQ(s.lobbyConfig, 2);
    EXPECT_EQ(s.platoonTeams[0], 1);
    EXPECT_EQ(s.platoonTeams[1], 3);
    EXPECT_EQ(s.platoonTeams[2], 2);
    EXPECT_EQ(s.platoonTeams[3], 5);
    EXPECT_STREQ(s.kitRestrictionName.CStr(), "snipers.kil");
    // The three switches change names on the way: randomZones becomes randomInsertion, aiBackup
    // becomes fillWithActors and randomTeams becomes reassignPlayers.
    EXPECT_EQ(s.randomInsertion, 1);
    EXPECT_EQ(s.fillWithActors, 1);
    EXPECT_EQ(s.reassignPlayers, 0);
    EXPECT_STREQ(s.coopCompanyText.CStr(), "Night Raid");
}

TEST_F(OrlSimLobbyTest, PlayersAreTheNetworkManagersRecords)
{
    Place(joe, 1, 2, 3);
    joe->kitFile = "rifle.kit";
    joe->actorFile = "mp_plt1_female.atr";
    joe->observer = 1;
    // The highest used index, not a count: slots 0 and 1 give 1.
    EXPECT_EQ(lobby.GetMaxPlayerIndex(), 1);
    EXPECT_TRUE(lobby.IsPlayerSlotUsed(1));
    EXPECT_FALSE(lobby.IsPlayerSlotUsed(2));
    // An index below zero or equal to kMaxUsers must answer false, just like the empty slot 2.
    EXPECT_FALSE(lobby.IsPlayerSlotUsed(-1));
    EXPECT_FALSE(lobby.IsPlayerSlotUsed(HvNetworkMgr::kMaxUsers));

    ISimLobby::Player p;
    ASSERT_TRUE(lobby.GetPlayer(1, p));
    EXPECT_EQ(p.playerNumber, 1);
    EXPECT_STREQ(p.playerName.CStr(), "Joe");
    EXPECT_EQ(p.platoon, 1);
    EXPECT_EQ(p.team, 2);
    EXPECT_EQ(p.member, 3);
    EXPECT_EQ(p.assigned, 1);
    EXPECT_EQ(p.observer, 1);
    EXPECT_STREQ(p.kitFile.CStr(), "rifle.kit");
    EXPECT_STREQ(p.actorFile.CStr(), "mp_plt1_female.atr");
    ISimLobby::Player none;
    EXPECT_FALSE(lobby.GetPlayer(2, none));
    EXPECT_FALSE(lobby.GetPlayer(-5, none));

    // The builders' marks land on the record itself.
    lobby.SetAssigned(1, false);
    EXPECT_EQ(joe->assigned, 0);
    lobby.SetAssigned(1, true);
    EXPECT_EQ(joe->assigned, 1);
    lobby.SetAssigned(7, true); // no such slot: nothing
    EXPECT_EQ(lobby.GetLocalPlayer(), 0);
}

TEST_F(OrlSimLobbyTest, PlatoonLeaderIsTheMostVotedPlayerOfThePlatoon)
{
    // The answer for no leader is -1, since 0 is a valid player number.
    EXPECT_EQ(lobby.GetPlatoonLeader(1), -1); // nobody voted
    OrlPlayerInfo* ann = env.AddUser(2, "Ann");
    Place(host, 1, 1, 1);
    Place(joe, 1, 1, 2);
    Place(ann, 2, 1, 1);
    // A vote holds the number of the chosen player. Host and Joe both name player 1, so platoon 1
    // gets 1; Ann names herself, so platoon 2 gets 2; platoon 3 has no members and gets -1.
    host->platoonLeaderVote = 1;
    joe->platoonLeaderVote = 1;
    ann->platoonLeaderVote = 2;
    EXPECT_EQ(lobby.GetPlatoonLeader(1), 1);
    EXPECT_EQ(lobby.GetPlatoonLeader(2), 2);
    EXPECT_EQ(lobby.GetPlatoonLeader(3), -1);
}

TEST_F(OrlSimLobbyTest, MissionSelectedByTheGameInformationsIndex)
{
    EXPECT_TRUE(lobby.IsMultiplayerGame());
    env.Info()->missionIndex = OrlGameSettings::kNoIndex;
    EXPECT_FALSE(lobby.IsMissionSelected());
    env.Info()->missionIndex = 3;
    EXPECT_TRUE(lobby.IsMissionSelected());
    // The index was last set to 3, so the false answers below come from the state alone.
    env.state->SetState(0x03010000); // single player: no data manager, no mission
    EXPECT_FALSE(lobby.IsMultiplayerGame());
    EXPECT_FALSE(lobby.IsMissionSelected());
}

TEST_F(OrlSimLobbyTest, OrganisationFolderIsTheTemporaryFolder)
{
    const std::string folder = lobby.GetOrganisationFolder().CStr();
    const std::string tail = "\\data\\temp";
    // Guards the subtraction below: with a shorter folder the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(folder.size(), tail.size());
    EXPECT_EQ(folder.substr(folder.size() - tail.size()), tail);
}

// The server's cooperative file, built from the lobby's records: the
// client's soldier is owned by player 1 and named after him.
TEST_F(OrlSimLobbyTest, CoopFileHoldsThePlayersSoldiers)
{
    std::filesystem::create_directories(env.folder.path / "data" / "temp");
    env.Info()->lobbyConfig = 2;
    env.Info()->mGameName = "Patrol";
    Place(host, 1, 1, 1);
    Place(joe, 1, 1, 2);
    OrlSimulationMgr* sim = OrlSimulationMgr::GetInstance();
    sim->HandleCreateMPToe(nullptr);
    ASSERT_EQ(sim->GetOrganisationFileCount(), 1);
    // Held by value, so the path stays usable after the manager is released.
    const HvFileName path = sim->GetOrganisationFile(0);
    sim->Release();

    TOEFile toe;
    HvFileData::DestroyGlobal();
    HvFileData::CreateGlobal();
    ASSERT_TRUE(toe.LoadFromFile(HvFileData::Get()->Open(HvString(path.CStr())))) << path.CStr();
    const SetupFile& setup = toe.GetOrganisation();
    // Stops the test on a wrong count, before the entries are indexed.
    ASSERT_EQ(setup.actors.Count(), 2);
    EXPECT_EQ(setup.actors[0].owner, 0);
    // Names gain a leading underscore in the file, for soldiers and for the company, which takes
    // the game name: "Patrol" becomes "_Patrol".
    EXPECT_STREQ(setup.actors[0].name.CStr(), "_Host");
    EXPECT_EQ(setup.actors[1].owner, 1);
    EXPECT_STREQ(setup.actors[1].name.CStr(), "_Joe");
    ASSERT_EQ(setup.companies.Count(), 1);
    EXPECT_STREQ(setup.companies[0].name.CStr(), "_Patrol");
    // Built into the organisation: both marked assigned on their records.
    EXPECT_EQ(host->assigned, 1);
    EXPECT_EQ(joe->assigned, 1);
}

} // namespace
