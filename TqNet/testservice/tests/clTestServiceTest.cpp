// The proxy client against the loopback test service, end to end.
#include "testservice/clTestService.h"

#include "client/ProxyClient.h"

#include "connection/tests/Loopback.h"

#include "LogInDirectly.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace loopback;

namespace {

// The login road as the facade's callbacks drive it: router login, then
// wait-module join, then reconnect to the wait module and log in there.
struct Road {
    std::string alias = "alice";
    int32_t lastResult = 0, lastReason = 0;
    bool loggedIn = false;
    int losses = 0;
    std::vector<std::string> pages;
} g_road;

void OnLogin(uint8_t result, int32_t reason)
{
    g_road.lastResult = result;
    g_road.lastReason = reason;
    if (result == 38) ProxyLoginSend_JoinWaitModule();
}
void OnJoin(uint8_t result, const char* address, uint16_t port, int32_t reason)
{
    g_road.lastResult = result;
    g_road.lastReason = reason;
    if (result != 38) return;
    ProxyInstance()->m_login->Disconnect();
    ProxyLoginSend_Connect(address, port);
    ProxyLoginSend_LoginWaitModule(g_road.alias.c_str());
}
void OnWait(uint8_t result, int32_t reason)
{
    g_road.lastResult = result;
    g_road.lastReason = reason;
    g_road.loggedIn = result == 38;
}
void OnLost() { ++g_road.losses; }
void OnPage(int32_t, const char* text) { g_road.pages.push_back(text); }

struct Client {
    Client()
    {
        g_road = Road{};
        ProxyCreate();
        ProxyLoginSet_OnLogin(&OnLogin);
        ProxyLoginSet_OnJoinWaitModule(&OnJoin);
        ProxyLoginSet_OnLoginWaitModule(&OnWait);
        ProxyLoginSet_OnDisconnection(&OnLost);
        ProxyLoginSet_OnSystemPage(&OnPage);
    }
    ~Client() { ProxyDestroy(); }
    // One attempt on one router; the attempt's result starts cleared.
    bool Login(clTestService& service, const char* password = "pw")
    {
        g_road.lastResult = g_road.lastReason = 0;
        if (!ProxyLoginSend_Connect("127.0.0.1", service.RouterPort())) return false;
        ProxyLoginSend_LoginRouter(g_road.alias.c_str(), password, "1.0", 0);
        Pump(service, [] { return g_road.loggedIn || g_road.lastResult == 39; });
        return g_road.loggedIn;
    }
    static bool Pump(clTestService& service, const std::function<bool()>& done, int ms = 3000)
    {
        return PumpUntil([&] {
            service.Pump();
            ProxyLogin_Engine(500, 800);
            return done();
        }, ms);
    }
};

struct Service : clTestService {
    Service() { EXPECT_TRUE(Start()); }
};

} // namespace

TEST(clTestService, LoginRoadEndsAtTheWaitModule)
{
    LocalOnly local;
    Service service;
    Client client;
    ASSERT_TRUE(client.Login(service, "hunter2"));
    EXPECT_EQ(service.RouterLogins(), 1);
    EXPECT_EQ(service.WaitModuleLogins(), 1);
    EXPECT_TRUE(service.IsLoggedIn("alice"));
    EXPECT_EQ(service.LastPassword(), "hunter2"); // it travelled where the protocol needs it
    EXPECT_STREQ(ProxyInstance()->m_alias, "alice");
    EXPECT_EQ(ProxyInstance()->m_proxy->m_port, service.WaitModulePort());
}

TEST(clTestService, RefusalsThirteenAndTwentyReachTheCallbackAndTheNextRouterServes)
{
    for (int32_t reason : {clTestReason::RouterBusy, clTestReason::RouterClosed}) {
        LocalOnly local;
        Service first, second;
        first.RefuseRouterLogins(reason);
        Client client;
        EXPECT_FALSE(client.Login(first));
        EXPECT_EQ(g_road.lastResult, 39);
        EXPECT_EQ(g_road.lastReason, reason);
        // Giving up on a router disconnects it before the next is tried.
        EXPECT_TRUE(ProxyLoginSend_Disconnect());
        EXPECT_TRUE(client.Login(second));
        EXPECT_EQ(g_road.lastReason, 0);
        EXPECT_TRUE(second.IsLoggedIn("alice"));
    }
}

TEST(clTestService, WaitModuleRefusalStopsTheRoad)
{
    LocalOnly local;
    Service service;
    service.RefuseWaitModuleLogins(clTestReason::RouterClosed);
    Client client;
    EXPECT_FALSE(client.Login(service));
    EXPECT_EQ(g_road.lastReason, 20);
    EXPECT_FALSE(service.IsLoggedIn("alice"));
}

TEST(clTestService, DelayedAnswerArrivesWhenTheClockMoves)
{
    LocalOnly local;
    FakeClock clock;
    Service service;
    service.DelayAnswers(30000);
    Client client;
    ASSERT_TRUE(ProxyLoginSend_Connect("127.0.0.1", service.RouterPort()));
    ProxyLoginSend_LoginRouter("alice", "pw", "1.0", 0);
    EXPECT_FALSE(Client::Pump(service, [] { return g_road.lastResult != 0; }, 100));
    clock.Advance(29999);
    EXPECT_FALSE(Client::Pump(service, [] { return g_road.lastResult != 0; }, 50));
    clock.Advance(2);
    EXPECT_TRUE(Client::Pump(service, [] { return g_road.lastResult == 38; }));
    service.DelayAnswers(0);
    EXPECT_TRUE(Client::Pump(service, [] { return g_road.loggedIn; }));
}

TEST(clTestService, DroppedConnectionIsReportedOnce)
{
    LocalOnly local;
    Service service;
    Client client;
    ASSERT_TRUE(client.Login(service));
    service.DropAll();
    EXPECT_TRUE(Client::Pump(service, [] { return g_road.losses > 0; }));
    EXPECT_FALSE(ProxyLogin_Engine(500, 800));
    EXPECT_FALSE(ProxyFriends_Engine(500, 800));
    EXPECT_EQ(g_road.losses, 1);
    EXPECT_EQ(ProxyInstance()->m_proxy, nullptr);
    // Restored: a new road on a new connection object.
    g_road.loggedIn = false;
    EXPECT_TRUE(client.Login(service));
}

TEST(clTestService, SystemPageBurstIsDeliveredInOrder)
{
    LocalOnly local;
    Service service;
    Client client;
    ASSERT_TRUE(client.Login(service));
    service.SendSystemPages(200, "notice");
    EXPECT_TRUE(Client::Pump(service, [] { return g_road.pages.size() == 200; }));
    EXPECT_EQ(g_road.pages.front(), "notice");
}

namespace {
std::vector<std::string> g_friends;
void Pager(const char* from, const char* text, const char*) { g_friends.push_back(std::string(from) + ":" + text); }
void Paged(uint8_t result, int32_t reason, const char* who)
{
    g_friends.push_back("paged " + std::to_string(result) + " " + std::to_string(reason) + " " + who);
}
void FriendsLogin(uint8_t result, int32_t) { g_friends.push_back("friends " + std::to_string(result)); }

} // namespace

// The sample users log in with their password only; the wait module, whose
// login carries no password, takes them only after a router login that
// passed, once each; other names log in with any password.
TEST(clTestService, SampleUsersLogInWithTheirPasswordOnly)
{
    LocalOnly local;
    Service service;
    service.AddSampleUsers();
    {
        Client client;
        EXPECT_FALSE(client.Login(service, "wrong"));
        EXPECT_EQ(g_road.lastResult, 39);
        EXPECT_EQ(g_road.lastReason, clTestReason::WrongPassword);
        EXPECT_FALSE(service.IsLoggedIn("alice"));
        EXPECT_TRUE(ProxyLoginSend_Disconnect());
        EXPECT_TRUE(client.Login(service, clTestService::SamplePassword));
        EXPECT_TRUE(service.IsLoggedIn("alice"));
    }
    CProxyClient carol;
    ASSERT_TRUE(carol.ConnectProxy("127.0.0.1", service.WaitModulePort()));
    ASSERT_TRUE(carol.LoginWaitModule("carol"));
    EXPECT_FALSE(PumpUntil([&] {
        service.Pump();
        carol.LoginEngine(500, 800);
        return service.IsLoggedIn("carol");
    }, 500));
    CProxyClient zed;
    EXPECT_TRUE(LogInDirectly(zed, service, "zed"));
}

TEST(clTestService, FriendsPageReachesTheOtherPlayer)
{
    LocalOnly local;
    Service service;
    g_friends.clear();
    Client alice;
    ASSERT_TRUE(alice.Login(service));
    CProxyClient* aliceClient = ProxyInstance();
    // Bob is a second client object, driven directly.
    CProxyClient bob;
    bob.m_friends->Register(&clFriendsCB::SetOnPager, &Pager);
    ASSERT_TRUE(LogInDirectly(bob, service, "bob"));
    aliceClient->m_friends->Register(&clFriendsCB::SetOnPagePlayer, &Paged);
    aliceClient->m_friends->Register(&clFriendsCB::SetOnLoginFriends, &FriendsLogin);
    ASSERT_TRUE(ProxyFriendsSend_Login(1, 0));
    ASSERT_TRUE(ProxyFriendsSend_PagePlayer("bob", "hello"));
    ASSERT_TRUE(ProxyFriendsSend_PagePlayer("carol", "anyone?"));
    EXPECT_TRUE(PumpUntil([&] {
        service.Pump();
        ProxyFriends_Engine(500, 800);
        bob.FriendsEngine(500, 800);
        return g_friends.size() == 4;
    }));
    std::sort(g_friends.begin(), g_friends.end());
    EXPECT_EQ(g_friends, (std::vector<std::string>{"alice:hello", "friends 38", "paged 38 0 bob",
                                                   "paged 39 3 carol"}));
}

namespace {
void PeerMsg(const char* sender, const void* data, int32_t size)
{
    g_friends.push_back(std::string("peer ") + sender + " " + std::string(static_cast<const char*>(data), size));
}
void PlayerInfo(uint8_t result, const char* alias, const char* last, const char* first, const char* country,
                const char* email, const char* nick, const char*, int32_t reason)
{
    g_friends.push_back("info " + std::to_string(result) + " " + std::to_string(reason) + " " + alias + "|" + nick +
                        "|" + first + "|" + last + "|" + country + "|" + email);
}
} // namespace

// A peer block reaches its friend with the sender the service saw, whatever
// the block says; a block for a player not logged in is refused. Player
// information answers from the records a test sets.
TEST(clTestService, PeerBlocksAreRelayedWithTheRealSenderAndRecordsAnswer)
{
    LocalOnly local;
    Service service;
    service.SetPlayerRecord("carol", {"Caro", "Lane", "Carol", "US", "carol@example.com"});
    g_friends.clear();
    Client alice;
    ASSERT_TRUE(alice.Login(service));
    CProxyClient* aliceClient = ProxyInstance();
    CProxyClient bob;
    bob.m_friends->Register(&clFriendsCB::SetOnPeerMsg, &PeerMsg);
    ASSERT_TRUE(LogInDirectly(bob, service, "bob"));
    aliceClient->m_login->Register(&clLoginCB::SetOnPlayerInfo, &PlayerInfo);
    aliceClient->m_friends->Register(&clFriendsCB::SetOnPeerPlayer, &Paged);
    ASSERT_TRUE(ProxyFriendsSend_Login(1, 0));
    const std::string forged = "from carol";
    ASSERT_TRUE(ProxyFriendsSend_PeerPlayer("bob", forged.data(), uint32_t(forged.size())));
    ASSERT_TRUE(ProxyFriendsSend_PeerPlayer("dave", "x", 1));
    ASSERT_TRUE(ProxyLoginSend_PlayerInfo("carol"));
    ASSERT_TRUE(ProxyLoginSend_PlayerInfo("nobody"));
    EXPECT_TRUE(PumpUntil([&] {
        service.Pump();
        ProxyFriends_Engine(500, 800);
        ProxyLogin_Engine(500, 800);
        bob.FriendsEngine(500, 800);
        return g_friends.size() == 5;
    }));
    std::sort(g_friends.begin(), g_friends.end());
    EXPECT_EQ(g_friends, (std::vector<std::string>{"info 38 0 carol|Caro|Carol|Lane|US|carol@example.com",
                                                   "info 39 3 |||||",
                                                   "paged 38 0 bob", "paged 39 3 dave", "peer alice from carol"}));
    EXPECT_EQ(service.RelayedPeerBlocks(), 1);
}

namespace {
void Updated(const char* name, int32_t status, const char* group, int32_t mood, int32_t options)
{
    g_friends.push_back("update " + std::string(name) + " " + std::to_string(status) + " " + group + " " +
                        std::to_string(mood) + " " + std::to_string(options));
}
void Added(uint8_t result, int32_t reason, const char* who)
{
    g_friends.push_back("add " + std::to_string(result) + " " + std::to_string(reason) + " " + who);
}
void Deleted(uint8_t result, int32_t reason, const char* who)
{
    g_friends.push_back("del " + std::to_string(result) + " " + std::to_string(reason) + " " + who);
}
void Changed(uint8_t result, int32_t reason)
{
    g_friends.push_back("change " + std::to_string(result) + " " + std::to_string(reason));
}
} // namespace

// The friends lists the service keeps: the sample users' list answered with
// their presence, adds, changes and deletes kept and told back, a friend's
// login, status change and logout told to who lists him, and an add told to
// the added player by a system page.
TEST(clTestService, FriendsListsAreKeptAndPresenceIsToldToWhoListsAPlayer)
{
    LocalOnly local;
    Service service;
    service.AddSampleUsers();
    g_friends.clear();
    Client alice;
    ASSERT_TRUE(alice.Login(service, clTestService::SamplePassword));
    CProxyClient* aliceClient = ProxyInstance();
    aliceClient->m_friends->Register(&clFriendsCB::SetOnUpdateFriend, &Updated);
    aliceClient->m_friends->Register(&clFriendsCB::SetOnAddFriend, &Added);
    aliceClient->m_friends->Register(&clFriendsCB::SetOnDelFriend, &Deleted);
    aliceClient->m_friends->Register(&clFriendsCB::SetOnChangeFriend, &Changed);
    aliceClient->m_friends->Register(&clFriendsCB::SetOnLoginFriends, &FriendsLogin);
    auto pumpUntil = [&](size_t n, CProxyClient* other = nullptr) {
        const bool done = PumpUntil([&] {
            service.Pump();
            ProxyFriends_Engine(500, 800);
            ProxyLogin_Engine(500, 800);
            if (other) other->FriendsEngine(500, 800);
            return g_friends.size() >= n;
        });
        std::vector<std::string> got = g_friends;
        g_friends.clear();
        return done ? got : std::vector<std::string>{"timed out"};
    };
    ASSERT_TRUE(ProxyFriendsSend_Login(clTestService::ServiceOnline, 5));
    ASSERT_TRUE(ProxyFriendsSend_FriendList());
    EXPECT_EQ(pumpUntil(3), (std::vector<std::string>{"friends 38", "update bob 1 Friends 0 3",
                                                      "update carol 1 Friends 0 3"}));

    // Bob comes online (the friends login's status and mood) and changes his status.
    auto bob = std::make_unique<CProxyClient>();
    ASSERT_TRUE(LogInDirectly(*bob, service, "bob", clTestService::SamplePassword));
    EXPECT_EQ(pumpUntil(1, bob.get()), (std::vector<std::string>{"update bob 0 Friends 0 3"}));
    ASSERT_TRUE(bob->m_friends->StatusChange(2, 7));
    EXPECT_EQ(pumpUntil(1, bob.get()), (std::vector<std::string>{"update bob 2 Friends 7 3"}));

    // Alice's own changes, each answered and told back.
    ASSERT_TRUE(ProxyFriendsSend_AddFriend("dave", "Work", 1));
    ASSERT_TRUE(ProxyFriendsSend_ChangeFriend("bob", "Work", 7));
    ASSERT_TRUE(ProxyFriendsSend_ChangeFriend("nobody", "Work", 7));
    ASSERT_TRUE(ProxyFriendsSend_DelFriend("carol"));
    ASSERT_TRUE(ProxyFriendsSend_DelFriend("nobody"));
    EXPECT_EQ(pumpUntil(7, bob.get()),
              (std::vector<std::string>{"add 38 0 dave", "update dave 1 Work 0 1", "change 38 0",
                                        "update bob 2 Work 7 7", "change 39 3", "del 38 0 carol", "del 39 3 "}));
    const std::vector<clTestService::FriendLink> kept = service.Friends("alice");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name + " " + kept[0].group + " " + std::to_string(kept[0].options), "bob Work 7");
    EXPECT_EQ(kept[1].name + " " + kept[1].group + " " + std::to_string(kept[1].options), "dave Work 1");

    // Bob adds a player who is logged in: she hears of it by a system page
    // (a change of an entry he has is no add).
    ASSERT_TRUE(bob->m_friends->AddFriend("alice", "Old", 3));
    ASSERT_TRUE(bob->m_friends->DelFriend("alice"));
    ASSERT_TRUE(bob->m_friends->AddFriend("alice", "Friends", 3));
    EXPECT_TRUE(Client::Pump(service, [&] {
        ProxyFriends_Engine(500, 800);
        bob->FriendsEngine(500, 800);
        return g_road.pages.size() == 1;
    }));
    EXPECT_EQ(g_road.pages, (std::vector<std::string>{"bob"}));

    // Bob goes: alice hears he is offline.
    bob.reset();
    EXPECT_EQ(pumpUntil(1), (std::vector<std::string>{"update bob 1 Work 0 7"}));
}

// ---- what the service holds: caps, readiness, bounded input, frame deadlines ----

namespace {
bool ClosedByPeer(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 300) <= 0) return false;
    char b;
    return recv(fd, &b, 1, 0) == 0;
}
} // namespace

TEST(clTestService, ConnectionsAreCappedPerListenerAndInAll)
{
    LocalOnly local;
    Service service;
    service.SetConnectionLimits(4, 6);
    std::vector<int> router, wait;
    for (int i = 0; i < 6; ++i) router.push_back(RawConnect(service.RouterPort()));
    ASSERT_TRUE(PumpUntil([&] {
        service.Pump();
        return service.RefusedConnections() == 2;
    }));
    EXPECT_EQ(service.Connections(), 4u);
    for (int i = 0; i < 3; ++i) wait.push_back(RawConnect(service.WaitModulePort()));
    ASSERT_TRUE(PumpUntil([&] {
        service.Pump();
        return service.RefusedConnections() == 3;
    }));
    EXPECT_EQ(service.AllConnections(), 6u);
    // The refused ones see the service close them, the others stay open.
    EXPECT_EQ(std::count_if(router.begin(), router.end(), ClosedByPeer), 2);
    EXPECT_EQ(std::count_if(wait.begin(), wait.end(), ClosedByPeer), 1);
    // A connection that goes makes room again.
    close(router[0]);
    ASSERT_TRUE(PumpUntil([&] {
        service.Pump();
        return service.AllConnections() == 5u;
    }));
    const int again = RawConnect(service.WaitModulePort());
    ASSERT_TRUE(PumpUntil([&] {
        service.Pump();
        return service.AllConnections() == 6u;
    }));
    EXPECT_EQ(service.RefusedConnections(), 3u);
    for (int fd : router) close(fd);
    for (int fd : wait) close(fd);
    close(again);
}

TEST(clTestService, IdleConnectionsAreNotPumped)
{
    FakeClock clock; // the sweep does not come due while it stands still
    LocalOnly local;
    Service service;
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i) idle.push_back(RawConnect(service.RouterPort()));
    ASSERT_TRUE(PumpUntil([&] {
        service.Pump();
        return service.Connections() == 100u;
    }));
    service.Pump();
    const uint64_t before = service.ConnectionPumps();
    for (int i = 0; i < 50; ++i) service.Pump();
    EXPECT_EQ(service.ConnectionPumps(), before);
    // One with input is pumped, and the sweep visits them all once a second.
    const auto alive = EncodeMessage(clTqMessage(58, 0, 4, 1));
    WriteAll(idle[7], alive.data(), alive.size());
    ASSERT_TRUE(PumpUntil([&] {
        service.Pump();
        return service.ConnectionPumps() > before;
    }));
    EXPECT_LT(service.ConnectionPumps() - before, 10u);
    const uint64_t swept = service.ConnectionPumps();
    clock.Advance(clReadyPump::SweepMs);
    service.Pump();
    EXPECT_GE(service.ConnectionPumps() - swept, 100u);
    for (int fd : idle) close(fd);
}

TEST(clTestService, InputOfAFastPeerStaysBounded)
{
    // Keep-alives are the cheapest frames to send and the slowest to take
    // (six bytes each): the service's input must still stay bounded.
    LocalOnly local;
    Service service;
    const int peer = RawConnect(service.RouterPort());
    fcntl(peer, F_SETFL, O_NONBLOCK);
    const auto alive = EncodeMessage(clTqMessage(58, 0, 4, 1));
    std::vector<uint8_t> chunk;
    for (int i = 0; i < 20000; ++i) chunk.insert(chunk.end(), alive.begin(), alive.end());
    const int64_t heldBefore = clFifo::HeldBytes();
    int64_t most = 0;
    size_t sent = 0;
    // A short write ends inside a frame: the next one goes on from there, so
    // that the stream stays whole frames.
    size_t offset = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        for (int k = 0; k < 8; ++k) {
            const ssize_t w = send(peer, chunk.data() + offset, chunk.size() - offset, MSG_NOSIGNAL);
            if (w <= 0) break;
            sent += size_t(w);
            offset = (offset + size_t(w)) % chunk.size();
        }
        service.Pump();
        most = std::max(most, clFifo::HeldBytes() - heldBefore);
    }
    EXPECT_GT(sent, size_t(2) << 20);
    EXPECT_EQ(service.Connections(), 1u);
    EXPECT_LE(most, int64_t(clTCPProtocol::InputBound) + 8192);
    close(peer);
}

TEST(clTestService, FrameNotCompletedInTimeLosesItsConnection)
{
    FakeClock clock;
    LocalOnly local;
    Service service;
    const int peer = RawConnect(service.RouterPort());
    const uint8_t header[7] = {0x2D, 0xC6, 0xC0, 0, 102, 0x41, 0}; // 3,000,000 bytes announced
    WriteAll(peer, header, sizeof header);
    const std::vector<uint8_t> some(100000, 0);
    WriteAll(peer, some.data(), some.size());
    ASSERT_TRUE(PumpUntil([&] {
        service.Pump();
        return clFifo::HeldBytes() >= int64_t(some.size());
    }));
    clock.Advance(clConnectElem::FrameDeadlineMs);
    service.Pump();
    EXPECT_EQ(service.Connections(), 1u);
    clock.Advance(1);
    service.Pump();
    EXPECT_EQ(service.Connections(), 0u);
    EXPECT_TRUE(ClosedByPeer(peer));
    close(peer);
}

// A full router of idle connections, one of them trickling keep-alives, lets a
// login in: the idlest connection gives way to it. A connection younger than
// the grace, or one that made a request since, stays.
TEST(clTestService, IdleConnectionsGiveWayToALogin)
{
    FakeClock clock;
    LocalOnly local;
    Service service;
    std::vector<int> idle;
    for (size_t i = 0; i < clReadyPump::DefaultPerListener; ++i) idle.push_back(RawConnect(service.RouterPort()));
    ASSERT_TRUE(PumpUntil([&] {
        service.Pump();
        return service.Connections() == clReadyPump::DefaultPerListener;
    }));
    // Still within the grace: a newcomer is refused.
    const int early = RawConnect(service.RouterPort());
    ASSERT_TRUE(PumpUntil([&] {
        service.Pump();
        return service.RefusedConnections() == 1;
    }));
    EXPECT_EQ(service.ShedConnections(), 0u);
    close(early);
    clock.Advance(clReadyPump::IdleGraceMs);
    const auto alive = EncodeMessage(clTqMessage(58, 0, 4, 1));
    for (int k = 0; k < 3; ++k) {
        clock.Advance(1000);
        WriteAll(idle[0], alive.data(), alive.size());
        service.Pump();
    }
    Client client;
    EXPECT_TRUE(client.Login(service));
    EXPECT_TRUE(service.IsLoggedIn("alice"));
    EXPECT_GE(service.ShedConnections(), 1u);
    EXPECT_EQ(service.RefusedConnections(), 1u);
    EXPECT_LE(service.Connections(), clReadyPump::DefaultPerListener + 1);
    for (int fd : idle) close(fd);
}

// Part-sent frames are bounded in all, not only one by one: past the bound a
// connection whose part grows is closed, and the others keep theirs.
TEST(clTestService, PartSentFramesAreBoundedInAll)
{
    LocalOnly local;
    Service service;
    const size_t bound = size_t(1) << 20;
    service.SetInputBound(bound);
    const uint8_t header[7] = {0x2D, 0xC6, 0xC0, 0, 102, 0x41, 0}; // 3,000,000 bytes announced
    const std::vector<uint8_t> part(400000, 0);
    std::vector<int> peers;
    size_t most = 0;
    for (int i = 0; i < 4; ++i) {
        const int peer = RawConnect(service.RouterPort());
        peers.push_back(peer);
        WriteAll(peer, header, sizeof header);
        WriteAll(peer, part.data(), part.size());
        PumpUntil([&] {
            service.Pump();
            most = std::max(most, service.HeldInput());
            return service.HeldInput() >= size_t(i + 1) * part.size() || service.InputBoundClosures() > 0;
        }, 1000);
    }
    ASSERT_TRUE(PumpUntil([&] {
        service.Pump();
        most = std::max(most, service.HeldInput());
        return service.InputBoundClosures() >= 2;
    }));
    EXPECT_LE(most, bound + clTCPProtocol::InputBound);
    EXPECT_EQ(service.Connections(), 2u);
    EXPECT_GE(service.HeldInput(), 2 * part.size());
    // Closed with unread input: the peer sees a reset (or the end).
    for (int k : {2, 3}) {
        pollfd p{peers[k], POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 1000), 0) << k;
        char b;
        EXPECT_LE(recv(peers[k], &b, 1, 0), 0) << k;
    }
    // A whole request still gets its answer.
    Client client;
    EXPECT_TRUE(client.Login(service));
    for (int fd : peers) close(fd);
}

TEST(clTestServicePages, APageCarriesThe13DigitUtcStamp)
{
    EXPECT_EQ(clPagerStampOf(1017253805), "1020227183005"); // 27 March 2002 18:30:05 UTC
    EXPECT_EQ(clPagerStampOf(946684799), "0991131235959");  // 31 December 1999 23:59:59
}

// ---- the directory search ----

namespace {
void Found(uint8_t result, int32_t reason, const char* player, int32_t status)
{
    g_friends.push_back(std::to_string(result) + " " + std::to_string(reason) + " " + player + " " +
                        std::to_string(status));
}
} // namespace

// Each player whose fields begin with the criteria is one answer, online or
// not, and the end marker follows; nobody found, or the scripted name, fails.
TEST(clTestService, TheDirectorySearchAnswersEachPlayerThenTheEndMarker)
{
    LocalOnly local;
    Service service;
    service.SetPlayerRecord("carol", {"Caro", "Lane", "Carol", "US", "carol@example.com"});
    service.SetPlayerRecord("carl", {"Carl", "Ode", "Carl", "FR", ""});
    service.FailSearchesFor("broken");
    g_friends.clear();
    Client alice;
    ASSERT_TRUE(alice.Login(service));
    ProxyInstance()->m_friends->Register(&clFriendsCB::SetOnSearchPlayer, &Found);
    CProxyClient cara;
    ASSERT_TRUE(LogInDirectly(cara, service, "Cara"));
    ASSERT_TRUE(ProxyFriendsSend_Login(1, 0));
    ASSERT_TRUE(ProxyFriendsSend_SearchPlayer("CAR", "", "", "", "", 2, ""));
    auto pumpTo = [&](size_t n) {
        return PumpUntil([&] {
            service.Pump();
            ProxyFriends_Engine(500, 800);
            cara.FriendsEngine(500, 800);
            return g_friends.size() == n;
        });
    };
    ASSERT_TRUE(pumpTo(4));
    EXPECT_EQ(g_friends, (std::vector<std::string>{"38 0 Cara 0", "38 0 carl 1", "38 0 carol 1", "39 48  0"}));
    g_friends.clear();
    ASSERT_TRUE(ProxyFriendsSend_SearchPlayer("", "lane", "", "US", "", 2, ""));
    ASSERT_TRUE(ProxyFriendsSend_SearchPlayer("zed", "", "", "", "", 2, ""));
    ASSERT_TRUE(ProxyFriendsSend_SearchPlayer("broken", "", "", "", "", 2, ""));
    ASSERT_TRUE(pumpTo(4));
    EXPECT_EQ(g_friends, (std::vector<std::string>{"38 0 carol 1", "39 48  0", "39 3  0", "39 3  0"}));
    EXPECT_EQ(service.Searches(), 4);
}
