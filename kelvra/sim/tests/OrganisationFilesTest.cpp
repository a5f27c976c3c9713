// The multiplayer organisation files per lobby configuration, with a lobby of
// hand-made player records; the position and observer messages take effect on
// them as the network manager's handlers would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "SimTestEnv.h"
#include "core/PathMapper.h"
#include "data/TOEFile.h"
#include "foundation/HvFileData.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameStateMgr.h"
#include "sim/ISimLobby.h"
#include "sim/OrlSimulationMgr.h"
#include "testsupport/TempFolder.h"
#include "world/HvSimScene.h"

namespace {

// Stands in for the lobby behind ISimLobby. players and slotUsed run in parallel, one entry per
// index, so a test adds players through Add and frees a slot by clearing its slotUsed flag, never
// by erasing. GetPlayer hands out a copy, so a change to a player has to come through SetAssigned,
// a message handler or the test itself.
struct FakeLobby : ISimLobby {
    Settings settings;
    std::vector<Player> players;
    std::vector<bool> slotUsed;
    // Player number of the leader of platoons 1 to 4, with -1 for none.
    int32_t leader[4] = {-1, -1, -1, -1};
    bool multiplayer = true;
    std::string folder;

    Settings GetSettings() override { return settings; }
    // The highest index, not a count: an empty lobby gives -1, and a freed slot still counts
    // towards it.
    int32_t GetMaxPlayerIndex() override { return int32_t(players.size()) - 1; }
    bool IsPlayerSlotUsed(int32_t i) override { return i >= 0 && i < int32_t(slotUsed.size()) && slotUsed[i]; }
    bool GetPlayer(int32_t i, Player& out) override
    {
        if (i < 0 || i >= int32_t(players.size()) || !slotUsed[i]) return false;
        out = players[i];
        return true;
    }
    void SetAssigned(int32_t i, bool on) override
    {
        if (i >= 0 && i < int32_t(players.size())) players[i].assigned = on ? 1 : 0;
    }
    int32_t GetLocalPlayer() override { return 0; }
    // Platoons count from 1 and the array from 0, so k must be 1 to 4; there is no range check.
    int32_t GetPlatoonLeader(int32_t k) override { return leader[k - 1]; }
    bool IsMissionSelected() override { return true; }
    bool IsMultiplayerGame() override { return multiplayer; }
    HvString GetOrganisationFolder() override { return HvString(folder.c_str()); }

    // A player at index players.size() with that position; a position means
    // he chose it in the lobby (assigned).
    void Add(const char* name, int32_t platoon, int32_t team, int32_t member, const char* actor = "mp_plt1_male.atr")
    {
        Player p;
        // The number equals the index at the time of adding, so the tests can compare player
        // numbers with indices.
        p.playerNumber = int8_t(players.size());
        p.playerName = name;
        p.platoon = platoon;
        p.team = team;
        p.member = member;
        // Platoon 0 stands for no position. Such a player stays unassigned and is one that
        // AssignLobbyPositions has to place.
        p.assigned = platoon != 0 ? 1 : 0;
        p.actorFile = actor;
        p.kitFile = "rifle.kit";
        players.push_back(p);
        slotUsed.push_back(true);
    }
    // Returns a pointer into the vector, which is valid until the next Add may move the players.
    // An unknown number gives null, and the callers check for that.
    Player* ByNumber(int32_t number)
    {
        for (Player& p : players)
            if (p.playerNumber == number) return &p;
        return nullptr;
    }
};

// The way from the message handler to the lobby of the running test. It is set between SetUp and
// TearDown only, and the handler uses it unchecked for 254 and 285.
FakeLobby* g_lobby = nullptr;

// The network manager's side: 254 sets the position and the assigned flag, 285
// the observer flag; 253 and 118 are noted.
struct LobbyMessages {
    struct Position {
        int32_t player, platoon, team, member;
    };
    // Both lists keep the order of arrival, which the test of dealt positions relies on.
    std::vector<Position> assigned, requested;
    std::vector<int32_t> observers;
    std::vector<std::pair<std::string, bool>> loads;

    LobbyMessages()
    {
        // One handler function serves the four ids and tells them apart by GetId. The destructor
        // has to walk the same ids, or a processor would stay registered for an object that is
        // gone.
        for (uint16_t id : {uint16_t(253), uint16_t(254), uint16_t(285), uint16_t(118)})
            OrlMessageMgr::GetInstance()->RegisterProcessor(
                id, new HvGameMessageHandler<LobbyMessages>(this, &LobbyMessages::On), 5, true);
    }
    ~LobbyMessages()
    {
        for (uint16_t id : {uint16_t(253), uint16_t(254), uint16_t(285), uint16_t(118)})
            OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this);
    }
    void On(HvGameMessage* m)
    {
        if (m->GetId() == 118) {
            // The casts check the parameter types: a wrong or absent one is noted as an empty path
            // or false, so it shows up as a failed expectation instead of a crash.
            auto* path = dynamic_cast<HvStr*>(m->GetParam(0));
            auto* flag = dynamic_cast<HvBool*>(m->GetParam(1));
            loads.emplace_back(path ? path->value.CStr() : "", flag && flag->value);
            return;
        }
        const auto* number = dynamic_cast<HvChar*>(m->GetParam(0));
        // -99 marks a message without a proper player number. It matches no player, so the lobby
        // stays unchanged while the lists still record it.
        const int32_t player = number ? number->value : -99;
        if (m->GetId() == 285) {
            observers.push_back(player);
            if (FakeLobby::Player* p = g_lobby->ByNumber(player)) p->observer = 1;
            return;
        }
        Position pos{player, int32_t(m->GetParamU32(1)), int32_t(m->GetParamU32(2)), int32_t(m->GetParamU32(3))};
        if (m->GetId() == 253) {
            // A request is noted but not carried out, so the player keeps his old position, as if
            // the answer were still to come.
            requested.push_back(pos);
            return;
        }
        assigned.push_back(pos);
        // The position takes effect at once, so simulation code that reads the lobby again after
        // sending 254 finds the player placed.
        if (FakeLobby::Player* p = g_lobby->ByNumber(player)) {
            p->platoon = pos.platoon;
            p->team = pos.team;
            p->member = pos.member;
            p->assigned = 1;
        }
    }
};

class OrganisationFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::SetGameFolder(dir.path);
        HvFileData::CreateGlobal();
        lobby.folder = "\\org"; // rooted in the game folder
        folder = dir.path + "/org";
        g_lobby = &lobby;
        ISimLobby::Install(&lobby);
        // TearDown releases the manager and the states itself, so env must not count them as its
        // own.
        env.ownsObjects = false;
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        sim = OrlSimulationMgr::GetInstance();
        // A failure here skips the test body, but gtest still runs TearDown. That is why sim,
        // states and the lobby are all set before this check.
        ASSERT_EQ(sim->Initialize(), 0);
        // Platoons 1 to 4 play for teams 1, 3, 2 and 4. Platoon and team numbers differ on purpose
        // for platoons 2 and 3, so a mix-up of the two shows in the results. The tests set 5 for a
        // platoon that offers no positions.
        lobby.settings.platoonTeams[0] = 1;
        lobby.settings.platoonTeams[1] = 3;
        lobby.settings.platoonTeams[2] = 2;
        lobby.settings.platoonTeams[3] = 4;
        // The starting value for each test; the company tests change it to 3, the cooperative one
        // to 2 and the last test to an unknown 7.
        lobby.settings.lobbyConfig = 4;
    }
    void TearDown() override
    {
        // The manager goes first, while the lobby, the states and the file data it was set up with
        // are still in place.
        sim->Release();
        // Message 118 reaches the manager's own loader too, whose failed load
        // leaves a fresh scene for the next mission.
        delete HvSimScene::Get();
        // Clears the global after the delete, so the next test does not find a pointer to the
        // deleted scene.
        HvSimScene::SetGlobal(nullptr);
        states->Release();
        // The lobby is a member of the fixture and dies with it, so the installed pointer must not
        // outlive the test.
        ISimLobby::Install(nullptr);
        g_lobby = nullptr;
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
    }
    // The organisation of a written file, read back.
    SetupFile Load(const std::string& file)
    {
        TOEFile toe;
        // The read goes through a fresh HvFileData, not the one that was in place while the files
        // were written.
        HvFileData::DestroyGlobal();
        HvFileData::CreateGlobal();
        const int32_t index = HvFileData::Get()->Open(HvString((lobby.folder + "\\" + file).c_str()));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failed load the test goes on with whatever toe holds, so
        // callers check the counts before they index.
        EXPECT_TRUE(toe.LoadFromFile(index)) << file;
        return toe.GetOrganisation();
    }
    // Whether the folder holds the file, in any letter case.
    bool Exists(std::string file) const
    {
        // With the error code, a folder that does not exist yields an empty walk and the answer
        // false instead of an exception.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
            std::string name = e.path().filename().string();
            for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            for (char& ch : file) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if (name == file) return true;
        }
        return false;
    }
    std::vector<std::string> OnDisk() const
    {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path, ec))
            out.push_back(e.path().string());
        return out;
    }
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < sim->GetOrganisationFileCount(); ++i) {
            const std::string p = sim->GetOrganisationFile(i).CStr();
            // Cuts the path at the last slash of either kind. Without one, find_last_of gives
            // npos, and npos + 1 wraps to 0, which keeps the whole name.
            out.push_back(p.substr(p.find_last_of("/\\") + 1));
        }
        return out;
    }
    static std::vector<int32_t> Ids(const SetupObjectEntry::IndexList& list)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list[i]);
        return out;
    }

    // Members are built in this order and destroyed in reverse: messages unregisters while env and
    // lobby still exist, and the temporary folder goes last.
    testsupport::TempFolder dir{"corvane-toe"};
    std::string folder; // the organisation folder on the host
    LogCapture capture;
    SimTestEnv env;
    FakeLobby lobby;
    LobbyMessages messages;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
};

TEST_F(OrganisationFilesTest, TeamsModeWritesOneFilePerPopulatedColour)
{
    lobby.Add("Ann", 1, 1, 1);
    lobby.Add("Bob", 1, 2, 1);
    lobby.Add("Cid", 3, 1, 1);
    lobby.Add("Obs", 1, 3, 1);
    // Obs keeps his position in team 3 of platoon 1, so the two teams expected below show that the
    // observer flag outweighs a position.
    lobby.players[3].observer = 1;
    // Makes player 1, Bob, the leader of platoon 1; he is the second actor in the red file.
    lobby.leader[0] = 1;
    sim->CreateTeamTOEFiles();

    EXPECT_EQ(Recorded(), (std::vector<std::string>{"red_avatar.toe", "blue_avatar.toe"}));
    for (int t : {3, 4, 5, 6}) {
        EXPECT_NE(LogCapture::Text().find("CreateTeamTOEFiles: Nobody on team " + std::to_string(t)), std::string::npos);
    }
    EXPECT_EQ(LogCapture::Text().find("Nobody on team 1"), std::string::npos);

    const SetupFile red = Load("Red_Avatar.toe");
    ASSERT_EQ(red.actors.Count(), 2); // the observer is in no organisation
    // The seventh character of the actor file is replaced: Ann's mp_plt1 becomes mp_plt2 in red,
    // while Cid's stays mp_plt1 in blue. The digit is therefore not the platoon number, as Ann is
    // in platoon 1 and Cid in platoon 3.
    EXPECT_STREQ(red.actors[0].file.CStr(), "mp_plt2_male.atr");
    EXPECT_STREQ(red.actors[0].name.CStr(), "_Ann");
    EXPECT_STREQ(red.actors[0].kit.CStr(), "rifle.kit");
    EXPECT_EQ(red.actors[0].owner, 0);
    EXPECT_EQ(red.actors[0].platoonLeader, 0);
    EXPECT_EQ(red.actors[1].platoonLeader, 1);
    ASSERT_EQ(red.teams.Count(), 2);
    EXPECT_STREQ(red.teams[0].name.CStr(), "_Alpha");
    EXPECT_STREQ(red.teams[1].name.CStr(), "_Bravo");
    ASSERT_EQ(red.platoons.Count(), 1);
    EXPECT_STREQ(red.platoons[0].name.CStr(), "_Platoon1");
    ASSERT_EQ(red.companies.Count(), 1);
    EXPECT_STREQ(red.companies[0].name.CStr(), "_Red Team");

    const SetupFile blue = Load("Blue_Avatar.toe");
    ASSERT_EQ(blue.actors.Count(), 1);
    EXPECT_STREQ(blue.actors[0].file.CStr(), "mp_plt1_male.atr");
    EXPECT_STREQ(blue.platoons[0].name.CStr(), "_Platoon3");
    EXPECT_STREQ(blue.companies[0].name.CStr(), "_Blue Team");
    // Nobody was re-dealt a position: every one had chosen his own.
    EXPECT_TRUE(messages.assigned.empty());
}

TEST_F(OrganisationFilesTest, AnUnusedColourGoesToTheCompanyFileInsideTheFolder)
{
    lobby.settings.platoonTeams[1] = 5;
    lobby.Add("Ann", 2, 1, 1);
    sim->CreateTeamTOEFiles();
    ASSERT_EQ(Recorded(), (std::vector<std::string>{"_company.toe"}));
    EXPECT_TRUE(Exists("_Company.toe"));
    // Joining folder and name without a separator would put org_company.toe beside the folder.
    // Both spellings are tried because the host's file system may tell letter case apart.
    EXPECT_FALSE(std::filesystem::exists(folder + "_company.toe"));
    EXPECT_FALSE(std::filesystem::exists(folder + "_Company.toe"));
    EXPECT_STREQ(Load("_Company.toe").companies[0].name.CStr(), "_Company");
}

TEST_F(OrganisationFilesTest, FillingTeamsWithActorsNumbersHumansFillersThenUnits)
{
    lobby.settings.fillWithActors = 1;
    lobby.Add("Ann", 1, 1, 1);
    lobby.Add("Bob", 1, 1, 2);
    sim->CreateTeamTOEFiles();

    ASSERT_EQ(Recorded(), (std::vector<std::string>{"red_avatar.toe"}));
    const SetupFile red = Load("Red_Avatar.toe");
    // Three teams of three members: 2 humans and 7 fillers. The ids then run on without a gap:
    // actors 0 to 8, teams 9 to 11, the platoon 12 and the company 13.
    ASSERT_EQ(red.actors.Count(), 9);
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(red.actors[i].vaskId, i);
    // No kit restriction lists an actor: the fillers take the standard actor
    // with the platoon's digit and the default kit, and no draw over an empty
    // list is made.
    for (int32_t i = 2; i < 9; ++i) {
        EXPECT_STREQ(red.actors[i].name.CStr(), "_Actor");
        EXPECT_STREQ(red.actors[i].file.CStr(), "mp_plt2_male.atr");
        EXPECT_STREQ(red.actors[i].kit.CStr(), "default.kit");
    }
    ASSERT_EQ(red.teams.Count(), 3);
    EXPECT_EQ(Ids(red.teams[0].actorIds), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Ids(red.teams[1].actorIds), (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(Ids(red.teams[2].actorIds), (std::vector<int32_t>{6, 7, 8}));
    EXPECT_EQ(red.teams[0].vaskId, 9);
    EXPECT_EQ(red.teams[2].vaskId, 11);
    EXPECT_EQ(red.platoons[0].vaskId, 12);
    EXPECT_EQ(Ids(red.platoons[0].teamIds), (std::vector<int32_t>{9, 10, 11}));
    EXPECT_EQ(red.companies[0].vaskId, 13);
    EXPECT_EQ(Ids(red.companies[0].platoonIds), (std::vector<int32_t>{12}));
}

TEST_F(OrganisationFilesTest, CompanyModeNumbersFilesByPlayerIndex)
{
    lobby.settings.lobbyConfig = 3;
    lobby.Add("Ann", 0, 0, 0, "mp_plt3_female.atr");
    lobby.Add("Gap", 0, 0, 0);
    lobby.Add("Cid", 0, 0, 0, "a.atr"); // too short for a seventh character
    lobby.Add("Dee", 0, 0, 0);
    // The freed slot leaves a gap in the file numbers: 0, 2 and 3 are written, not 0, 1 and 2.
    lobby.slotUsed[1] = false;
    HvGameMessage* m = HvGameMessage::Create(232);
    sim->HandleCreateMPToe(m);
    m->Release();

    EXPECT_EQ(Recorded(), (std::vector<std::string>{"company0.toe", "company2.toe", "company3.toe"}));
    const SetupFile ann = Load("Company0.toe");
    ASSERT_EQ(ann.actors.Count(), 1);
    // Ann's 3 at the seventh character becomes 1. The name a.atr has five characters, so it has
    // nothing to replace and stays as it is.
    EXPECT_STREQ(ann.actors[0].file.CStr(), "mp_plt1_female.atr");
    EXPECT_STREQ(ann.companies[0].name.CStr(), "_Ann's Company");
    EXPECT_STREQ(ann.platoons[0].name.CStr(), "_Platoon");
    EXPECT_STREQ(ann.teams[0].name.CStr(), "_Alpha");
    // Company, platoon, team, then the actor.
    EXPECT_EQ(ann.companies[0].vaskId, 0);
    EXPECT_EQ(ann.actors[0].vaskId, 3);
    EXPECT_STREQ(Load("Company2.toe").actors[0].file.CStr(), "a.atr");
}

TEST_F(OrganisationFilesTest, CompanyModeRecordsAtMost36Files)
{
    lobby.settings.lobbyConfig = 3;
    // Indices 0 to 39 against room for 36 files: Company35 is the last one written, and P36 to P39
    // go without.
    for (int i = 0; i < 40; ++i) lobby.Add(std::string("P").append(std::to_string(i)).c_str(), 0, 0, 0);
    sim->CreateCompanyTOEFiles();
    EXPECT_EQ(sim->GetOrganisationFileCount(), 36);
    EXPECT_TRUE(Exists("Company35.toe")) << ::testing::PrintToString(OnDisk());
    EXPECT_FALSE(Exists("Company36.toe"));
    EXPECT_NE(LogCapture::Text().find("CreateCompanyTOEFiles: No room for the company of P39"), std::string::npos);
    sim->PostOrganisationFiles();
    EXPECT_EQ(messages.loads.size(), 36u);
}

TEST_F(OrganisationFilesTest, CoopModeWritesOneFileOrNothing)
{
    lobby.settings.lobbyConfig = 2;
    lobby.settings.coopCompanyText = "Strike";
    lobby.Add("Ann", 2, 1, 1);
    sim->CreateCoopTOEFile();
    // Ann's position in platoon 2 yields no cooperative file and no log line about it; the same
    // call writes the file once she is in platoon 1.
    EXPECT_EQ(sim->GetOrganisationFileCount(), 0);
    EXPECT_EQ(LogCapture::Text().find("Nobody"), std::string::npos);

    lobby.players[0].platoon = 1; // as the lobby's position message sets it
    lobby.players[0].assigned = 1;
    sim->CreateCoopTOEFile();
    ASSERT_EQ(Recorded(), (std::vector<std::string>{"coop_avatar.toe"}));
    const SetupFile coop = Load("coop_avatar.toe");
    EXPECT_STREQ(coop.companies[0].name.CStr(), "_Strike");
    EXPECT_STREQ(coop.platoons[0].name.CStr(), "_Platoon1");
    sim->PostOrganisationFiles();
    ASSERT_EQ(messages.loads.size(), 1u);
    EXPECT_FALSE(messages.loads[0].second); // cooperative: false
}

TEST_F(OrganisationFilesTest, DealingPositionsGivesFirstMembersFirstAndTheRestObserve)
{
    lobby.settings.platoonTeams[0] = 1;
    lobby.settings.platoonTeams[1] = 2;
    lobby.settings.platoonTeams[2] = 5;
    lobby.settings.platoonTeams[3] = 5;
    // Two open platoons of three teams with three members make 18 positions, so 2 of the 20
    // players are left over.
    for (int i = 0; i < 20; ++i) lobby.Add(std::string("P").append(std::to_string(i)).c_str(), 0, 0, 0);
    g_HvRandom.Seed(7);
    sim->AssignLobbyPositions();

    ASSERT_EQ(messages.assigned.size(), 18u);
    // The platoon changes fastest, then the team, then the member. Deal 7, for example, takes
    // entry 7 % 6 = 1, platoon 2 and team 1, with member 7 / 6 + 1 = 2.
    const int expected[6][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}};
    for (size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(messages.assigned[i].platoon, expected[i % 6][0]) << i;
        EXPECT_EQ(messages.assigned[i].team, expected[i % 6][1]) << i;
        EXPECT_EQ(messages.assigned[i].member, int32_t(i / 6) + 1) << i;
    }
    std::vector<int32_t> dealt;
    for (auto& a : messages.assigned) dealt.push_back(a.player);
    std::sort(dealt.begin(), dealt.end());
    // On a sorted list without duplicates, unique removes nothing and returns the end.
    EXPECT_EQ(std::unique(dealt.begin(), dealt.end()), dealt.end()); // nobody twice
    EXPECT_EQ(messages.observers.size(), 2u);
    for (int32_t o : messages.observers) EXPECT_EQ(std::count(dealt.begin(), dealt.end(), o), 0);
}

TEST_F(OrganisationFilesTest, LatecomersAreRequestedIntoTheEmptiestAllowedPlatoon)
{
    lobby.settings.platoonTeams[2] = 5;
    lobby.settings.platoonTeams[3] = 5;
    lobby.Add("Ann", 1, 1, 1);
    lobby.Add("New", 0, 0, 0);
    sim->AssignLobbyPositions();
    // Platoon 1 (8 open) is allowed, platoon 2 (9 open, nobody in it) joins it
    // so that two colours play; 9 open beats 8.
    ASSERT_EQ(messages.requested.size(), 1u);
    EXPECT_EQ(messages.requested[0].player, 1);
    EXPECT_EQ(messages.requested[0].platoon, 2);
    EXPECT_EQ(messages.requested[0].team, 1);
    EXPECT_EQ(messages.requested[0].member, 1);
    // He waits for the answer to his request; only players left over observe.
    EXPECT_TRUE(messages.observers.empty());
}

TEST_F(OrganisationFilesTest, OpenPositionsAndTeams)
{
    lobby.settings.platoonTeams[3] = 5;
    lobby.Add("Ann", 2, 1, 1);
    EXPECT_EQ(sim->CollectOpenPositions(), 8u); // only platoon 2 has someone
    // Platoons 1 to 3 have 9 positions each, 27 together, less the one Ann holds; platoon 4 is
    // closed and adds none.
    EXPECT_EQ(sim->GetOpenPositionCount(), 26u);
    EXPECT_EQ(sim->GetPlatoonOpenCount(2), 8u);
    EXPECT_EQ(sim->GetPlatoonOpenCount(4), 0u);
    EXPECT_TRUE(sim->IsPositionTaken(2, 1, 1));
    EXPECT_FALSE(sim->IsPositionTaken(2, 1, 2));
    // Ann is the only player, so the answer comes from the teams the platoons are set to and not
    // from who is present.
    EXPECT_TRUE(sim->HasTwoTeams());
    for (int32_t& c : lobby.settings.platoonTeams) c = 5;
    lobby.settings.platoonTeams[1] = 2;
    EXPECT_FALSE(sim->HasTwoTeams());
    int32_t reason = 0;
    EXPECT_TRUE(sim->CheckLobbyReady(reason));
    EXPECT_EQ(reason, 2);
}

TEST_F(OrganisationFilesTest, InsertionOrders)
{
    lobby.multiplayer = false;
    lobby.settings.randomInsertion = 1;
    sim->ShuffleInsertionOrder();
    // Outside multiplayer the orders stay 0, 1, 2 and so on, even with randomInsertion set.
    for (int32_t i = 0; i < 36; ++i) EXPECT_EQ(sim->GetInsertionOrder()[i], i);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(sim->GetTeamOrder()[i], i);

    lobby.multiplayer = true;
    g_HvRandom.Seed(3);
    sim->ShuffleInsertionOrder();
    // A copy, because FillZoneTables below changes the manager's own array and the old order is
    // needed for the last comparison.
    std::vector<int32_t> order(sim->GetInsertionOrder(), sim->GetInsertionOrder() + 36);
    std::vector<int32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the order must give 0 to 35 again: a shuffle may move entries but not lose or repeat
    // one.
    for (int32_t i = 0; i < 36; ++i) EXPECT_EQ(sorted[i], i);
    std::vector<int32_t> identity(36);
    for (int32_t i = 0; i < 36; ++i) identity[i] = i;
    EXPECT_NE(order, identity);

    // The mission load's zone tables are these orders.
    g_HvRandom.Seed(4);
    // Draws new orders before it fills the tables, so the tables are compared with the orders as
    // they stand after the call.
    sim->FillZoneTables();
    for (int32_t i = 0; i < 36; ++i) EXPECT_EQ(sim->GetSpawnZoneTable()[i], uint32_t(sim->GetInsertionOrder()[i]));
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(sim->GetTeamZoneTable()[i], uint32_t(sim->GetTeamOrder()[i]));
    EXPECT_NE(std::vector<int32_t>(sim->GetInsertionOrder(), sim->GetInsertionOrder() + 36), order);
}

TEST_F(OrganisationFilesTest, AnUnknownLobbyConfigurationBuildsNothing)
{
    lobby.settings.lobbyConfig = 7;
    // Ann holds a valid position, so the missing files are due to the configuration and not to an
    // empty lobby.
    lobby.Add("Ann", 1, 1, 1);
    HvGameMessage* m = HvGameMessage::Create(232);
    sim->HandleCreateMPToe(m);
    m->Release();
    EXPECT_EQ(sim->GetOrganisationFileCount(), 0);
    EXPECT_NE(LogCapture::Text().find("HandleCreateMPToe - Invalid lobby configuration"), std::string::npos);
}

} // namespace
