// The proxy client's lobby against the test service's lobby system, end to end.
#include "testservice/clTestService.h"

#include "client/CProxyClient.h"
#include "client/tests/LobbyTestKit.h"

#include "connection/tests/Loopback.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace lobbytest;
using loopback::PumpUntil;

namespace {

int Count(const std::string& prefix)
{
    return int(std::count_if(g_calls.begin(), g_calls.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}
bool Saw(const std::string& line) { return std::find(g_calls.begin(), g_calls.end(), line) != g_calls.end(); }

// A client logged in at the wait module, its lobby callbacks recorded.
struct Player {
    explicit Player(clTestService& service) : service(service)
    {
        g_calls.clear();
        RecordAll(*client.m_lobby);
        EXPECT_TRUE(client.ConnectProxy("127.0.0.1", service.WaitModulePort()));
        client.LoginWaitModule("alice");
        EXPECT_TRUE(Pump([&] { return service.IsLoggedIn("alice"); }));
    }
    // The login engine reads the main connection, the lobby engine the lobby servers.
    bool Pump(const std::function<bool()>& done, int ms = 3000)
    {
        return PumpUntil([&] {
            service.Pump();
            client.LoginEngine(500, 800);
            client.LobbyEngine(500, 800);
            return done();
        }, ms);
    }
    bool EnterLobby()
    {
        if (!client.ConnectLobby("kelvra", 1)) return false;
        return Pump([] { return Count("OnNewLobby ") > 0; });
    }
    clTestService& service;
    CProxyClient client;
};

// A second client, its callbacks not recorded: what it does, the recorded
// one hears.
struct Other {
    Other(clTestService& service, const char* alias) : service(service)
    {
        EXPECT_TRUE(client.ConnectProxy("127.0.0.1", service.WaitModulePort()));
        client.LoginWaitModule(alias);
        EXPECT_TRUE(loopback::PumpUntil([&] {
            service.Pump();
            client.LoginEngine(500, 800);
            return service.IsLoggedIn(alias);
        }, 3000));
    }
    void Step()
    {
        client.LoginEngine(500, 800);
        client.LobbyEngine(500, 800);
    }
    clTestService& service;
    CProxyClient client;
};

struct Service : clTestService {
    Service() { EXPECT_TRUE(Start()); }
};

constexpr int32_t kLobby = clTestLobbyServer::LobbyId, kServer = clTestLobbyServer::ServerId;

} // namespace

TEST(clTestLobbyServer, EnterLobbyGetRoomsAndJoinARoom)
{
    loopback::LocalOnly local;
    Service service;
    service.Lobby().AddRooms(3);
    Player p(service);
    ASSERT_TRUE(p.EnterLobby());
    EXPECT_EQ(g_calls.front(), "OnLobbyLogin 38 0");
    EXPECT_TRUE(p.client.m_lobby->m_list->IsKnown(kServer)); // named by the lobby's record

    // The login brought the lobby's information already; the join brings it again.
    const int infoBefore = Count("OnLobbyInfo 0 Main lobby 100 7 ");
    ASSERT_TRUE(p.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    ASSERT_TRUE(p.Pump([] { return Count("OnMemberJoined ") > 0; }));
    EXPECT_TRUE(Saw("OnJoinLobby 38 0 '' 100 7"));
    EXPECT_EQ(Count("OnLobbyInfo 0 Main lobby 100 7 "), infoBefore + 1);
    EXPECT_EQ(Count("OnNewRoom 3 room "), 3);
    EXPECT_TRUE(Saw("OnMemberJoined alice 0 100 7 127.0.0.1 127.0.0.1 0 null 0 0"));
    EXPECT_EQ(service.Lobby().ServerLogins(), 1);
    EXPECT_TRUE(p.client.m_lobby->m_list->IsLoggedIn(kServer));

    ASSERT_TRUE(p.client.m_lobby->JoinRoom(1001, kServer, "", 0, "1.0", 0));
    ASSERT_TRUE(p.Pump([] { return Saw("OnJoinRoom 38 0 '' 1001 7"); }));
    EXPECT_TRUE(service.Lobby().InGroup("alice", 1001));
    ASSERT_TRUE(p.client.m_lobby->JoinRoom(5555, kServer, "", 0, "1.0", 0));
    ASSERT_TRUE(p.Pump([] { return Saw("OnJoinRoom 39 31 '' 5555 7"); }));

    ASSERT_TRUE(p.client.m_lobby->CreateRoom(kLobby, kServer, "mine", "", 6, 0, 0, nullptr, 0, "", "", ""));
    ASSERT_TRUE(p.Pump([] { return Saw("OnCreateRoom 38 0 mine 1003 7"); }));
    EXPECT_TRUE(p.Pump([] { return Count("OnNewRoom 3 mine 1003 7 ") == 1; }));
    EXPECT_EQ(service.Lobby().Rooms(), 4u);
}

TEST(clTestLobbyServer, DroppedLobbyServerIsReportedAndTheLobbyCanBeEnteredAgain)
{
    loopback::LocalOnly local;
    Service service;
    service.Lobby().AddRooms(2);
    Player p(service);
    ASSERT_TRUE(p.EnterLobby());
    ASSERT_TRUE(p.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    ASSERT_TRUE(p.Pump([] { return Count("OnMemberJoined ") > 0; }));

    service.Lobby().DropAll();
    ASSERT_TRUE(p.Pump([] { return Saw("OnLobbyDisconnection 7"); }));
    // Every group it held is reported removed, and the lobby stops.
    EXPECT_TRUE(Saw("OnGroupRemove 100 7"));
    EXPECT_TRUE(Saw("OnGroupRemove 1000 7"));
    EXPECT_TRUE(Saw("OnGroupRemove 1001 7"));
    EXPECT_TRUE(p.Pump([&] { return !p.client.m_lobbyActive; }));

    g_calls.clear();
    ASSERT_TRUE(p.EnterLobby());
    ASSERT_TRUE(p.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    ASSERT_TRUE(p.Pump([] { return Saw("OnJoinLobby 38 0 '' 100 7"); }));
    EXPECT_EQ(service.Lobby().ServerLogins(), 2);
}

TEST(clTestLobbyServer, RefusalsAnswerEveryHeldRequest)
{
    loopback::LocalOnly local;
    Service service;
    Player p(service);
    service.Lobby().RefuseLobbyLogins(13);
    ASSERT_TRUE(p.client.ConnectLobby("kelvra", 1));
    ASSERT_TRUE(p.Pump([] { return Saw("OnLobbyLogin 39 13"); }));

    ASSERT_TRUE(p.EnterLobby());
    service.Lobby().RefuseServerJoins(51);
    ASSERT_TRUE(p.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    ASSERT_TRUE(p.Pump([] { return Saw("OnJoinLobby 39 51 '' 100 7"); }));

    service.Lobby().RefuseServerLogins(50);
    ASSERT_TRUE(p.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    ASSERT_TRUE(p.client.m_lobby->GetParentGroupID(kLobby, kServer));
    ASSERT_TRUE(p.Pump([] { return Saw("OnGetParentGroupID 39 50 100 7 0"); }));
    EXPECT_TRUE(Saw("OnJoinLobby 39 50 '' 100 7"));
    // The refused connection stays open: the server itself refuses what comes next.
    ASSERT_TRUE(p.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    ASSERT_TRUE(p.Pump([] { return Saw("OnJoinLobby 39 33 '' 100 7"); }));
    // A lobby server nobody named is answered at once by the client itself.
    EXPECT_FALSE(p.client.m_lobby->JoinLobby(kLobby, 99, "", 0));
    ASSERT_TRUE(p.Pump([] { return Saw("OnJoinLobby 39 19 '' 100 99"); }));
}

TEST(clTestLobbyServer, DelayedAnswerArrivesWhenTheClockMoves)
{
    loopback::LocalOnly local;
    loopback::FakeClock clock;
    Service service;
    Player p(service);
    ASSERT_TRUE(p.EnterLobby());
    service.Lobby().DelayAnswers(20000);
    ASSERT_TRUE(p.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    EXPECT_FALSE(p.Pump([] { return Count("OnJoinLobby ") > 0; }, 100));
    clock.Advance(20001); // the login answer is due
    EXPECT_FALSE(p.Pump([] { return Count("OnJoinLobby ") > 0; }, 100));
    clock.Advance(20001); // and the answer to the request sent after it
    EXPECT_TRUE(p.Pump([] { return Saw("OnJoinLobby 38 0 '' 100 7"); }));
}

TEST(clTestLobbyServer, NoticeBurstIsDeliveredWhole)
{
    loopback::LocalOnly local;
    Service service;
    Player p(service);
    ASSERT_TRUE(p.EnterLobby());
    ASSERT_TRUE(p.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    ASSERT_TRUE(p.Pump([] { return Count("OnJoinLobby ") > 0; }));
    service.Lobby().SendNoticeBurst(500);
    EXPECT_TRUE(p.Pump([] { return Count("OnMatchReady 100 7") == 500; }));
}

TEST(clTestLobbyServer, AMemberBurstReachesTheLobbyAndLaterJoinersWithSomeInARunningGame)
{
    loopback::LocalOnly local;
    Service service;
    Player p(service);
    ASSERT_TRUE(p.EnterLobby());
    ASSERT_TRUE(p.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    ASSERT_TRUE(p.Pump([] { return Saw("OnJoinLobby 38 0 '' 100 7"); }));
    g_calls.clear();
    // 251 members: the 251st is at 127.0.1.1; every fifth is in the running game.
    service.Lobby().AddMemberBurst(251, 5);
    EXPECT_EQ(service.Lobby().ScriptedMembers(), 251u);
    ASSERT_TRUE(p.Pump([] { return Count("OnMemberJoined ") == 251 + 50; })) << Count("OnMemberJoined ");
    EXPECT_TRUE(Saw("OnMemberJoined member001 0 100 7 127.0.0.1 127.0.0.1 65535 null 0 1"));
    EXPECT_TRUE(Saw("OnMemberJoined member250 0 100 7 127.0.0.250 127.0.0.250 65535 null 0 1"));
    EXPECT_TRUE(Saw("OnMemberJoined member251 0 100 7 127.0.1.1 127.0.1.1 65535 null 0 1"));
    // The running game's room came first, its settings carrying the flag.
    EXPECT_EQ(Count("OnNewRoom 3 game in play 1000 7 100 8 "), 1);
    EXPECT_TRUE(Saw("OnMemberJoined member005 0 1000 7 127.0.0.5 127.0.0.5 65535 null 0 1"));
    EXPECT_FALSE(Saw("OnMemberJoined member004 0 1000 7 127.0.0.4 127.0.0.4 65535 null 0 1"));

    // A later joiner hears of them in the lobby's group information.
    g_calls.clear();
    ASSERT_TRUE(p.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    ASSERT_TRUE(p.Pump([] { return Saw("OnJoinLobby 38 0 '' 100 7"); }));
    ASSERT_TRUE(p.Pump([] { return Count("OnMemberJoined ") >= 1 + 251 + 50; })) << Count("OnMemberJoined ");
    EXPECT_TRUE(Saw("OnMemberJoined member010 0 1000 7 127.0.0.10 127.0.0.10 0 null 0 0"));
    EXPECT_EQ(Count("OnRoomInfo ") + Count("OnNewRoom 3 game in play 1000 7 100 8 "), 1);
}

// Two clients in one room: bob joins first and is its master. His match
// start reaches alice as "match started"; his kick puts her out of the room
// with his reason; after she is back, the hand-overs and then his leaving
// make the room hear of its master each time. Alice may kick nobody.
TEST(clTestLobbyServer, RoomEventsReachTheOtherClient)
{
    loopback::LocalOnly local;
    Service service;
    service.Lobby().AddRooms(1);
    Other bob(service, "bob");
    Player alice(service);
    const auto pump = [&](const std::function<bool()>& done) {
        return alice.Pump([&] {
            bob.Step();
            return done();
        });
    };
    ASSERT_TRUE(bob.client.ConnectLobby("kelvra", 1));
    ASSERT_TRUE(alice.EnterLobby());
    ASSERT_TRUE(pump([&] { return bob.client.m_lobby->m_list->IsKnown(kServer); }));
    ASSERT_TRUE(bob.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    ASSERT_TRUE(alice.client.m_lobby->JoinLobby(kLobby, kServer, "", 0));
    ASSERT_TRUE(pump([&] { return service.Lobby().InGroup("bob", kLobby) && service.Lobby().InGroup("alice", kLobby); }));
    const int32_t room = clTestLobbyServer::FirstRoomId;
    ASSERT_TRUE(bob.client.m_lobby->JoinRoom(room, kServer, "", 0, "1.0", 0));
    ASSERT_TRUE(pump([&] { return service.Lobby().InGroup("bob", room); }));
    ASSERT_TRUE(alice.client.m_lobby->JoinRoom(room, kServer, "", 0, "1.0", 0));
    ASSERT_TRUE(pump([&] { return service.Lobby().InGroup("alice", room); }));

    g_calls.clear();
    ASSERT_TRUE(bob.client.m_lobby->StartMatch(room, kServer));
    ASSERT_TRUE(pump([] { return Count("OnMatchStarted ") > 0; })) << ::testing::PrintToString(g_calls);
    EXPECT_TRUE(Saw("OnMatchStarted 1000 7 1")) << ::testing::PrintToString(g_calls);

    // Only the master kicks.
    ASSERT_TRUE(alice.client.m_lobby->PlayerKick(room, kServer, "bob", "go"));
    ASSERT_TRUE(pump([] { return Count("OnPlayerKick ") > 0; }));
    EXPECT_EQ(Count("OnPlayerKick 39 "), 1) << ::testing::PrintToString(g_calls);
    EXPECT_TRUE(service.Lobby().InGroup("bob", room));

    ASSERT_TRUE(bob.client.m_lobby->PlayerKick(room, kServer, "alice", "too slow"));
    ASSERT_TRUE(pump([] { return Count("OnKickOut ") > 0; }));
    EXPECT_TRUE(Saw("OnKickOut 1000 7 too slow")) << ::testing::PrintToString(g_calls);
    EXPECT_FALSE(service.Lobby().InGroup("alice", room));

    ASSERT_TRUE(alice.client.m_lobby->JoinRoom(room, kServer, "", 0, "1.0", 0));
    ASSERT_TRUE(pump([&] { return service.Lobby().InGroup("alice", room); }));
    g_calls.clear();
    ASSERT_TRUE(bob.client.m_lobby->NewMaster(room, kServer, "alice"));
    ASSERT_TRUE(pump([] { return Count("OnMasterChanged ") > 0; }));
    EXPECT_TRUE(Saw("OnMasterChanged 1000 7 alice 127.0.0.1 127.0.0.1")) << ::testing::PrintToString(g_calls);
    // Alice hands it back; bob's leaving then passes it to her.
    g_calls.clear();
    ASSERT_TRUE(alice.client.m_lobby->NewMaster(room, kServer, "bob"));
    ASSERT_TRUE(pump([] { return Count("OnMasterChanged ") > 0; }));
    EXPECT_TRUE(Saw("OnMasterChanged 1000 7 bob 127.0.0.1 127.0.0.1")) << ::testing::PrintToString(g_calls);
    g_calls.clear();
    ASSERT_TRUE(bob.client.m_lobby->LeaveGroup(room, kServer));
    ASSERT_TRUE(pump([] { return Count("OnMasterChanged ") > 0; }));
    EXPECT_TRUE(Saw("OnMasterChanged 1000 7 alice 127.0.0.1 127.0.0.1")) << ::testing::PrintToString(g_calls);
}

// The lobby's own record reaches a fresh login twice: as a new group and as
// the group's information, before any join.
TEST(clTestLobbyServer, LobbyLoginBringsTheLobbysRecordAndItsInformation)
{
    loopback::LocalOnly local;
    Service service;
    Player p(service);
    ASSERT_TRUE(p.client.ConnectLobby("kelvra", 1));
    ASSERT_TRUE(p.Pump([] { return Count("OnLobbyInfo ") > 0; })) << ::testing::PrintToString(g_calls);
    EXPECT_EQ(Count("OnNewLobby 0 Main lobby 100 7 0 "), 1) << ::testing::PrintToString(g_calls);
    EXPECT_EQ(Count("OnLobbyInfo 0 Main lobby 100 7 0 "), 1) << ::testing::PrintToString(g_calls);
    EXPECT_EQ(Count("OnMemberJoined "), 0);
}

// Request 14 names each group's parent: 0 above the lobby, the lobby above
// every room; a group the server does not hold is refused with its id.
TEST(clTestLobbyServer, ParentGroupQueryNamesTheLobbyAboveEveryRoom)
{
    loopback::LocalOnly local;
    Service service;
    service.Lobby().AddRooms(2);
    Player p(service);
    ASSERT_TRUE(p.EnterLobby());
    const int32_t room = clTestLobbyServer::FirstRoomId + 1;
    struct Case {
        int32_t group;
        std::string heard;
    };
    const Case cases[] = {
        {kLobby, "OnGetParentGroupID 38 0 100 7 0"},
        {room, "OnGetParentGroupID 38 0 1001 7 100"},
        {5555, "OnGetParentGroupID 39 31 5555 7 0"},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        ASSERT_TRUE(p.client.m_lobby->GetParentGroupID(c.group, kServer));
        ASSERT_TRUE(p.Pump([] { return Count("OnGetParentGroupID ") > 0; })) << c.group;
        EXPECT_TRUE(Saw(c.heard)) << ::testing::PrintToString(g_calls);
    }
}
