// The session and lobby connections of the facade against the test
// service's arena and lobby server: logins with their events, the abort
// event and the time-out, the shortcut of an existing session, requests from
// message objects answered as message objects, and the disconnections.
#include "client/CTqNet.h"

#include "client/CTqNetLobbySession.h"
#include "client/CTqNetSession.h"
#include "client/TqNetListener.h"
#include "FacadeTestSupport.h"

#include "testservice/clTestLobbyServer.h"

#include "Ossary/Messages.h"
#include "sync/Sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace facadetest;

namespace {
class CTqNetSessionTest : public FacadeTest {};

struct Event {
    Event() : handle(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() { CloseHandle(handle); }
    HANDLE handle;
};
} // namespace

TEST_F(CTqNetSessionTest, ASessionLoginSucceedsOnceAndThenOnlyChangesTheRequestedGames)
{
    ServiceThread service;
    ASSERT_TRUE(LogIn(service));
    Event abort;
    CString error = "untouched";
    ASSERT_TRUE(net->ConnectToSession("kel", error, abort.handle));
    EXPECT_TRUE(net->IsSessionConnected());
    EXPECT_TRUE(net->IsListenerRunning(eSessionThread));
    EXPECT_TRUE(window->WaitFor<CMessageTqNetInSessionLogin>());
    const size_t threads = ThreadCount();
    EXPECT_TRUE(net->ConnectToSession("kel;other", error, abort.handle));
    EXPECT_EQ(Text(error), "untouched");
    EXPECT_EQ(ThreadCount(), threads);

    // A request made from a message object comes back from the arena (the
    // parent group names the arena that serves it).
    net->NetSendMessage(
        CMessageTqNetOutSessionCreateSession("match one", "kel", "1.0", "2.0", 0, 8, 2, "info", "", 1000));
    const auto* created = window->WaitFor<CMessageTqNetInSessionCreateSession>();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetResult(), 38);
    EXPECT_EQ(Text(created->GetGroup()), "match one");

    net->DisconnectFromSession();
    EXPECT_FALSE(net->IsSessionConnected());
    EXPECT_FALSE(net->IsListenerRunning(eSessionThread));
    EXPECT_FALSE(net->IsListenerRunning(eLobbyThread));
}

TEST_F(CTqNetSessionTest, TheAbortEventAndTheTimeOutEndASessionLogin)
{
    ServiceThread service;
    ASSERT_TRUE(LogIn(service));
    service.With([](clTestService& s) { s.DelayAnswers(60000); });
    net->SetAnswerWaitMs(300);
    CString error;
    EXPECT_FALSE(net->ConnectToSession("kel", error, nullptr));
    EXPECT_EQ(Text(error), "TqNet.Error.SessionLoginTimedOut");
    EXPECT_FALSE(net->IsListenerRunning(eSessionThread));

    net->SetAnswerWaitMs(30000);
    Event abort;
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SetEvent(abort.handle);
    });
    const auto start = Clock::now();
    EXPECT_FALSE(net->ConnectToSession("kel", error, abort.handle));
    aborter.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Text(error), "Error.SessionLoginFailed");
    EXPECT_FALSE(net->IsSessionConnected());
    EXPECT_FALSE(net->IsListenerRunning(eSessionThread));
    EXPECT_FALSE(window->First<CMessageTqNetInSessionLogin>());
}

TEST_F(CTqNetSessionTest, ALobbyLoginPostsItsResultAndARefusalStoresTheReason)
{
    ServiceThread service;
    ASSERT_TRUE(LogIn(service));
    service.With([](clTestService& s) {
        s.Lobby().RefuseLobbyLogins(clTestLobbyReason::Refused);
        return 0;
    });
    CString error;
    EXPECT_FALSE(net->ConnectToLobbySession("kel", error, nullptr));
    EXPECT_EQ(Text(error), "Error.SessionLoginFailed");
    EXPECT_EQ(net->GetTqNetLastError(), clTestLobbyReason::Refused);
    EXPECT_FALSE(net->IsListenerRunning(eLobbyThread));
    EXPECT_FALSE(window->First<CMessageTqNetInLobbyLoginResult>());

    ASSERT_TRUE(net->ConnectToLobbySession("kel", error, nullptr));
    EXPECT_TRUE(net->IsLobbyConnected());
    const auto* result = window->WaitFor<CMessageTqNetInLobbyLoginResult>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetResult(), 38);
    // The router names its lobby right after the login.
    const auto* lobby = window->WaitFor<CMessageTqNetInNewLobby>();
    ASSERT_TRUE(lobby);
    EXPECT_EQ(lobby->GetGroupId(), clTestLobbyServer::LobbyId);
    EXPECT_EQ(lobby->GetLobbySrvId(), clTestLobbyServer::ServerId);

    // Without a session the disconnection ends the lobby connection.
    net->DisconnectFromSession();
    EXPECT_FALSE(net->IsLobbyConnected());
    EXPECT_FALSE(net->IsListenerRunning(eLobbyThread));
}

// The lobby join's answer and the members already there reach the observers.
TEST_F(CTqNetSessionTest, ALobbyJoinPostsItsResultAndTheMembers)
{
    ServiceThread service;
    ASSERT_TRUE(LogIn(service));
    service.With([](clTestService& s) {
        s.Lobby().AddMemberBurst(2);
        return 0;
    });
    CString error;
    ASSERT_TRUE(net->ConnectToLobbySession("kel", error, nullptr));
    ASSERT_TRUE(window->WaitFor<CMessageTqNetInNewLobby>()); // the lobby's server is named
    net->NetSendMessage(CMessageTqNetOutJoinLobby(clTestLobbyServer::LobbyId, "", 0x180, clTestLobbyServer::ServerId));
    const auto* joined = window->WaitFor<CMessageTqNetInJoinLobbyResult>();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->GetResult(), 38);
    EXPECT_EQ(joined->GetGroupId(), clTestLobbyServer::LobbyId);
    EXPECT_EQ(joined->GetLobbySrvId(), clTestLobbyServer::ServerId);
    const auto* member = window->WaitFor<CMessageTqNetInMemberJoined>();
    ASSERT_TRUE(member);
    EXPECT_EQ(member->GetGroupId(), clTestLobbyServer::LobbyId);
    EXPECT_EQ(member->GetLobbySrvId(), clTestLobbyServer::ServerId);
    EXPECT_FALSE(member->GetMember().IsEmpty());
    net->DisconnectFromSession();
}

// A room's match start reaches the window as the match-started message, with
// the room, its server and the lobby server's count of the room's matches.
TEST_F(CTqNetSessionTest, ARoomsMatchStartPostsMatchStarted)
{
    ServiceThread service;
    ASSERT_TRUE(LogIn(service));
    service.With([](clTestService& s) {
        s.Lobby().AddRooms(1);
        return 0;
    });
    CString error;
    ASSERT_TRUE(net->ConnectToLobbySession("kel", error, nullptr));
    ASSERT_TRUE(window->WaitFor<CMessageTqNetInNewLobby>());
    const int32_t server = clTestLobbyServer::ServerId, room = clTestLobbyServer::FirstRoomId;
    net->NetSendMessage(CMessageTqNetOutJoinLobby(clTestLobbyServer::LobbyId, "", 0x180, server));
    ASSERT_TRUE(window->WaitFor<CMessageTqNetInJoinLobbyResult>());
    net->NetSendMessage(CMessageTqNetOutJoinRoom(room, "", 0, "1.0", 0x180, server));
    ASSERT_TRUE(window->WaitFor<CMessageTqNetInJoinRoomResult>());
    net->NetSendMessage(CMessageTqNetOutStartMatch(room, server));
    const auto* started = window->WaitFor<CMessageTqNetInMatchStarted>();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->GetGroupId(), room);
    EXPECT_EQ(started->GetLobbySrvId(), server);
    EXPECT_EQ(started->GetGroupType(), 16);
    EXPECT_EQ(started->GetMatchId(), 1);
    EXPECT_TRUE(started->GetIPAddress().IsEmpty());
    EXPECT_EQ(started->GetPortNo(), 0);
    net->DisconnectFromSession();
}

// A request through the facade goes out at once and its answer comes in at
// once: the session and lobby listeners wake on the request and on their
// servers' bytes, where their period alone took one to two periods. With every listener's period far longer than the test's waits,
// an answer that comes at all came without one; stopping still ends the
// listener without waiting for its period. How long a round trip takes is
// BM_SessionRequestRoundTrip's (bench/FacadeBench.cpp).
TEST_F(CTqNetSessionTest, ARequestsRoundTripDoesNotWaitForTheListenersPeriod)
{
    struct Case {
        const char* name;
        eThreadsID listener;
        bool (*connect)(CTqNet&);
        void (*request)(CTqNet&, int);
        size_t (*answers)(ObserverWindow&);
    };
    static const Case cases[] = {
        {"session create", eSessionThread,
         [](CTqNet& n) {
             CString e;
             return n.ConnectToSession("kel", e, nullptr);
         },
         [](CTqNet& n, int i) {
             const CString name(("match " + std::to_string(i)).c_str());
             n.NetSendMessage(CMessageTqNetOutSessionCreateSession(name, "kel", "1.0", "2.0", 0, 8, 2, "", "", 1000));
         },
         [](ObserverWindow& w) { return w.CountOf<CMessageTqNetInSessionCreateSession>(); }},
        {"lobby join", eLobbyThread,
         [](CTqNet& n) {
             CString e;
             return n.ConnectToLobbySession("kel", e, nullptr);
         },
         [](CTqNet& n, int) {
             n.NetSendMessage(
                 CMessageTqNetOutJoinLobby(clTestLobbyServer::LobbyId, "", 0x180, clTestLobbyServer::ServerId));
         },
         [](ObserverWindow& w) { return w.CountOf<CMessageTqNetInJoinLobbyResult>(); }},
    };
    // A hang's bound for each answer, and a period no wait of the test reaches.
    constexpr int kWaitMs = 10000;
    constexpr DWORD kNoPeriodMs = 60000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceThread service;
        ASSERT_TRUE(LogIn(service));
        ASSERT_TRUE(c.connect(*net));
        if (c.listener == eLobbyThread) {
            ASSERT_TRUE(window->WaitFor<CMessageTqNetInNewLobby>());
        }
        // The first request joins its server through the main connection,
        // which still takes one of the listeners' periods: it goes first,
        // with their own periods.
        {
            const size_t before = c.answers(*window);
            c.request(*net, 0);
            ASSERT_TRUE(WaitUntil([&] { return c.answers(*window) > before; }, kWaitMs)) << "the first, joining";
        }
        struct LongPeriods {
            LongPeriods() { SetTqListenerPeriod(kNoPeriodMs); }
            ~LongPeriods() { SetTqListenerPeriod(0); }
        } longPeriods;
        for (int i = 1; i < 6; ++i) {
            const size_t before = c.answers(*window);
            c.request(*net, i);
            EXPECT_TRUE(WaitUntil([&] { return c.answers(*window) > before; }, kWaitMs)) << "round trip " << i;
        }
        const auto stopping = Clock::now();
        net->DisconnectFromSession();
        EXPECT_FALSE(net->IsListenerRunning(c.listener));
        EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(kNoPeriodMs / 2)) << "not a period's wait";
        TearDown();
        SetUp();
    }
}

TEST_F(CTqNetSessionTest, DestructionStopsTheLobbyListenerToo)
{
    ServiceThread service;
    window.reset(); // its dispatch thread may still be ending: settle before counting
    const size_t baseline = SettledThreadCount();
    ASSERT_TRUE(LogIn(service));
    CString error;
    ASSERT_TRUE(net->ConnectToLobbySession("kel", error, nullptr));
    ASSERT_TRUE(net->ConnectToSession("kel", error, nullptr));
    EXPECT_EQ(ThreadCount(), baseline + 3);
    CTqNet::DestroyInstance();
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == baseline; }, 2000));
}

TEST_F(CTqNetSessionTest, DisconnectingWhileLoggedOutSendsNothingButStillStopsBothListeners)
{
    ServiceThread service;
    ASSERT_TRUE(LogIn(service));
    CString error;
    ASSERT_TRUE(net->ConnectToSession("kel", error, nullptr));
    net->SetLoggedIn(false); // as a lost login leaves it
    net->DisconnectFromSession();
    EXPECT_FALSE(net->IsSessionConnected());
    EXPECT_FALSE(net->IsListenerRunning(eSessionThread));
    EXPECT_FALSE(net->IsListenerRunning(eLobbyThread));
}

TEST(CTqNetRecords, ConfigurationsAndInfoBytesBecomeTheMessagesFields)
{
    const std::pair<const char*, int32_t> configs[] = {{"12", 12}, {"7abc", 7}, {"", 0}, {"x1", 0}, {nullptr, 0},
                                                       {"-3", -3}, {"99999999999", 0}};
    for (auto [text, value] : configs) EXPECT_EQ(SessionConfigValue(text), value) << (text ? text : "null");

    const char info[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(LobbyInfoText(info, 4).Str(), "ab");
    EXPECT_EQ(LobbyInfoText(info, 1).Str(), "a"); // never past the length
    EXPECT_EQ(LobbyInfoText(nullptr, 4).Str(), "");
    EXPECT_EQ(LobbyInfoText(info, -1).Str(), "");
}

TEST(CTqNetLobbySession, UpdatePlayerGroupPingHasNoLobbyRequest)
{
    EXPECT_FALSE(TqNetLobbyWrapper().LobbySend_UpdatePlayerGroupPing(5, 40));
}
