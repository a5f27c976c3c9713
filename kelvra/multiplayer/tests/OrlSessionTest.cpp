// The game's session parts: the join password from the command line, a file
// or the environment; the network sets' rows and the server ports' entry
// announcements; the journal filter.
#include "multiplayer/OrlConnections.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "../../framework/tests/GameStateTestEnv.h"
#include "LogCapture.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "testsupport/TempFolder.h"

namespace {

// The state manager's parse of one command line (its options and folders in
// a temporary game folder).
HvString JoinPasswordOf(const char* commandLine, bool* set)
{
    // Declared first so that the folder outlives the managers, which are all torn down by hand
    // before the function returns.
    TempGameFolder folder;
    HvFileData::CreateGlobal();
    HvClassUtils* classes = HvClassUtils::GetInstance();
    classes->Initialize();
    OrlMessageMgr* router = OrlMessageMgr::GetInstance();
    router->Initialize();
    OrlStateMgr* state = OrlStateMgr::GetInstance();
    EXPECT_EQ(state->Initialize("Kelvra", commandLine), 0);
    *set = state->HasJoinPassword();
    // The flag is copied out before this call because taking the password clears it, as the next
    // check shows.
    HvString text = state->TakeJoinPassword();
    EXPECT_FALSE(state->HasJoinPassword()); // taken once
    // Teardown runs in the reverse order of the set-up. The function is called several times in
    // one test, so nothing may stay behind that would carry one command line's password into the
    // next parse.
    state->Release();
    router->Release();
    delete classes;
    HvFileData::DestroyGlobal();
    return text;
}

// Records messages as plain numbers, in order of arrival. The values are copied out during the
// call, so the list does not depend on how long a message lives.
class Catcher {
public:
    void On(HvGameMessage* m)
    {
        std::vector<int> v;
        for (int32_t i = 0; i < m->GetParamCount(); ++i) {
            const HvObject* p = m->GetParam(i);
            // The accessor must match the parameter's type; whatever is neither HvChar nor HvUChar
            // is read as an int, so the ids registered here may carry no other kinds.
            v.push_back(p->GetTypeId() == HvChar::kTypeId ? p->AsChar()
                        : p->GetTypeId() == HvUChar::kTypeId ? p->AsUChar()
                                                             : p->AsInt());
        }
        seen.push_back({m->GetId(), v});
    }
    std::vector<std::pair<uint16_t, std::vector<int>>> seen;
};

} // namespace

TEST(OrlSession, JoinPasswordSources)
{
    // Started before the first parse, so the search at the end covers the log output of all of
    // them.
    LogCapture log;
    bool set = false;
    EXPECT_EQ(JoinPasswordOf("-server -password abc", &set), "abc");
    EXPECT_TRUE(set);

    const testsupport::TempFolder folder{"kelvra-join-password"};
    const std::string path = folder.path + "/password.txt";
    // Written with a line end of two characters; the expected text has none, so the reader must
    // strip both.
    std::ofstream(path) << "from file\r\n";
    const std::string line = "-server -passwordfile " + path;
    EXPECT_EQ(JoinPasswordOf(line.c_str(), &set), "from file");

    setenv("KELVRA_JOIN_PASSWORD", "from env", 1);
    EXPECT_EQ(JoinPasswordOf("-server", &set), "from env");
    // The variable is still set here, so both sources offer a password and the result shows which
    // has priority.
    EXPECT_EQ(JoinPasswordOf("-server -password cli", &set), "cli"); // the command line wins
    // Removed before the last parse, which must find no source at all. It also keeps the variable
    // from reaching later tests in the same process.
    unsetenv("KELVRA_JOIN_PASSWORD");
    // The returned text is not needed. The flag is true from the call before, so the false below
    // must have been written by this parse.
    JoinPasswordOf("-server", &set);
    EXPECT_FALSE(set);
    for (const char* secret : {"abc", "from file", "from env", "cli"})
        EXPECT_EQ(LogCapture::Text().find(secret), std::string::npos) << secret;
}

TEST(OrlSession, ServerPortsAnnounceTheirGroups)
{
    LogCapture log;
    HvClassUtils* classes = HvClassUtils::GetInstance();
    classes->Initialize();
    OrlMessageMgr* router = OrlMessageMgr::GetInstance();
    router->Initialize();
    auto* rules = new TestRulesMgr;
    rules->ResetPlayers();
    // The rules manager is published, with its players reset, before any port reports a user.
    HvGameRulesMgr::Publish(rules);
    Catcher c;
    for (uint16_t id : {98, 137})
        router->RegisterProcessor(id, new HvGameMessageHandler<Catcher>(&c, &Catcher::On), 0, true);
    {
        // The inner scope destroys both ports before the rules manager and the router are
        // released.
        HvIPInterface ip("127.0.0.1", 0);
        OrlServerSetupConnection setup(nullptr, &ip);
        OrlServerGameConnection game(nullptr, &ip);
        setup.OnUserEntered(4, nullptr, false);
        // The engine's 137 (group 2), then the setup port's 137 (group 1) and 98 (1).
        ASSERT_GE(c.seen.size(), 2u);
        // Counted from the end, because the engine's own 137 comes first and only the last two
        // entries are of interest.
        EXPECT_EQ(c.seen[c.seen.size() - 2].second, (std::vector<int>{4, 1, 3}));
        EXPECT_EQ(c.seen.back(), (std::pair<uint16_t, std::vector<int>>{98, {4, 1}}));
        game.OnUserEntered(4, nullptr, false);
        // The same user entering the other port gives 5 in place of 1 in message 137, and the 98
        // that follows carries group 2 instead of 1.
        EXPECT_EQ(c.seen[c.seen.size() - 2].second, (std::vector<int>{4, 5, 3}));
        EXPECT_EQ(c.seen.back().second, (std::vector<int>{4, 2}));
    }
    rules->Release();
    router->Release();
    delete classes;
}

TEST(OrlSession, NetworkSetsRowsAndJournalFilter)
{
    HvUserConnection::Settings s;
    OrlClientNetworkSet client("127.0.0.1", true, s);
    OrlServerNetworkSet server("127.0.0.1", true, s);
    client.Start();
    server.Start();
    // A state with no row keeps the current port (none here).
    client.SetTransport((3u << 16) | (40u << 8));
    EXPECT_EQ(client.GetPort(), nullptr);
    server.SetTransport((2u << 16) | (22u << 8)); // without start-up flag 32: no row
    EXPECT_EQ(server.GetPort(), nullptr);

    OrlNetworkMgr* net = OrlNetworkMgr::GetInstance();
    for (uint16_t id : {259, 360, 375, 416, 442, 137}) {
        // Ids the journal must leave out. The message is created by the test and so released by it
        // in each round.
        HvGameMessage* m = HvGameMessage::Create(id);
        EXPECT_FALSE(net->ShouldRecord(m)) << id;
        m->Release();
    }
    // The counterpart to the loop: one id that is recorded, so a filter refusing everything would
    // not pass.
    HvGameMessage* m = HvGameMessage::Create(369);
    EXPECT_TRUE(net->ShouldRecord(m));
    m->Release();
    net->Release();
}
