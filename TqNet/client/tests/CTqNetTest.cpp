// The network facade against the loopback test service: the router login
// from "Tq.ini", the friends connection, requests made from message objects
// and answers delivered to an observer window as message objects, the
// listener threads' lives, and the facade's own small services.
#include "client/CTqNet.h"

#include "client/CTqNetLogin.h"
#include "FacadeTestSupport.h"

#include "connection/tests/Loopback.h"

#include "Ossary/Messages.h"

#include <gtest/gtest.h>

using namespace facadetest;

namespace {

// Adds two waits for tests that must show that nothing more was posted. WaitLoginPumps lets the
// listener file what it has, and Settle then lets the filed messages reach the window. Used
// together they must run in that order, since Settle covers only what was filed before its marker.
class CTqNetTest : public FacadeTest {
protected:
    // Waits for n more pumps of the login listener: what they file is what
    // a later check of "nothing more" is about.
    void WaitLoginPumps(uint64_t n)
    {
        // The counter is read first and the target is relative to it. A pump may be under way at
        // that moment, so n = 2 is what guarantees one whole pump that began after the call.
        const uint64_t until = LoginListenerPumps() + n;
        ASSERT_TRUE(WaitUntil([&] { return LoginListenerPumps() >= until; }, 30000));
    }
    // Everything filed for the observers so far has reached the window: a
    // marker filed now arrives after it.
    void Settle()
    {
        // The count from before is compared, not mere presence, because markers of earlier calls
        // stay in the window and would end a second Settle at once.
        const size_t before = window->CountOf<CMessageTqNetOutLoginConnect>();
        CMessageTqNetOutLoginConnect marker("marker", 0);
        net->AddMessage(marker);
        ASSERT_TRUE(WaitUntil([&] { return window->CountOf<CMessageTqNetOutLoginConnect>() > before; }, 30000));
    }
};


} // namespace

TEST_F(CTqNetTest, LoginRunsTheRoadFromRouterToWaitModuleAndPostsEachStep)
{
    ServiceThread service;
    ASSERT_TRUE(service.Started());
    Routers({{"127.0.0.1", service.RouterPort()}});
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    ASSERT_TRUE(Login(errors));
    EXPECT_EQ(errors.GetSize(), 0);
    EXPECT_TRUE(net->IsLoggedIn());
    EXPECT_STREQ(net->GetUserName(), "alice");
    EXPECT_TRUE(service.With([](clTestService& s) { return s.IsLoggedIn("alice"); }));
    EXPECT_EQ(service.With([](clTestService& s) { return s.LastPassword(); }), "secret");
    // Progress starts with a 0 and no address, then reports a 3 with the address of the router
    // being tried.
    EXPECT_EQ(g_progress, (std::vector<Progress>{{0, ""}, {3, "127.0.0.1"}}));
    // The wait-module join re-entered the client lock from inside the pump.
    ASSERT_TRUE(window->WaitFor<CMessageTqNetInLoginWaitModule>());
    // Messages arrive from another thread, so each one is waited for before the full list of types
    // is compared below.
    ASSERT_TRUE(window->WaitFor<CMessageTqNetInLogin>());
    const auto* join = window->WaitFor<CMessageTqNetInJoinWaitModule>();
    ASSERT_TRUE(join);
    EXPECT_EQ(Text(join->GetIP()), "127.0.0.1");
    EXPECT_EQ(join->GetResult(), 38);
    // The whole list is compared, so an extra message or another order fails as well as a missing
    // one.
    EXPECT_EQ(window->Types(), (std::vector<int>{25, 28, 26}));
    EXPECT_TRUE(net->IsListenerRunning(eLoginThread));
}

TEST_F(CTqNetTest, RefusalsThirteenAndTwentyMoveTheLoginToTheNextRouter)
{
    for (int32_t reason : {13, 20}) {
        // Progress is collected in a global, so the first pass's entries would otherwise be
        // counted in the second.
        g_progress.clear();
        ServiceThread first, second;
        first.With([&](clTestService& s) { s.RefuseRouterLogins(reason); });
        Routers({{"127.0.0.1", first.RouterPort()}, {"127.0.0.1", second.RouterPort()}});
        CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
        ASSERT_TRUE(Login(errors)) << reason;
        // A login that succeeds in the end still reports the routers that failed on the way, here
        // one record for the first.
        ASSERT_EQ(errors.GetSize(), 1);
        EXPECT_EQ(Text(errors[0].strError), "ERROR" + std::to_string(reason));
        EXPECT_EQ(Text(errors[0].strRouterIP), "127.0.0.1");
        // Both routers share one address, so only the port tells which of them the record is
        // about.
        EXPECT_EQ(Text(errors[0].strRouterPort), std::to_string(first.RouterPort()));
        EXPECT_EQ(g_progress, (std::vector<Progress>{{0, ""}, {3, "127.0.0.1"}, {3, "127.0.0.1"}}));
        // The later success does not clear the stored reason: after the second router accepts, the
        // last error is still 13 or 20.
        EXPECT_EQ(net->GetTqNetLastError(), reason);
        EXPECT_TRUE(second.With([](clTestService& s) { return s.IsLoggedIn("alice"); }));
        // Ends the login before this pass's services are destroyed, so the next pass starts logged
        // out.
        net->Logout();
    }
    // A refusal posts nothing; only the second router's road was posted.
    EXPECT_EQ(window->CountOf<CMessageTqNetInLogin>(), 2u);
}

TEST_F(CTqNetTest, AnyOtherRefusalEndsTheLoginAtOnce)
{
    ServiceThread first, second;
    first.With([](clTestService& s) { s.RefuseRouterLogins(7); });
    Routers({{"127.0.0.1", first.RouterPort()}, {"127.0.0.1", second.RouterPort()}});
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    EXPECT_FALSE(Login(errors));
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(Text(errors[0].strError), "ERROR7");
    // The second router would have accepted, so zero logins there shows that the list was
    // abandoned and not merely exhausted.
    EXPECT_EQ(second.With([](clTestService& s) { return s.RouterLogins(); }), 0);
    EXPECT_FALSE(net->IsLoggedIn());
    EXPECT_FALSE(net->IsListenerRunning(eLoginThread));
}

TEST_F(CTqNetTest, AWaitModuleRefusalIsRecordedWithItsReason)
{
    ServiceThread service;
    // The router accepts here and the refusal comes one step later, so this checks that a failure
    // after the router's answer also reaches the error list.
    service.With([](clTestService& s) { s.RefuseWaitModuleLogins(5); });
    Routers({{"127.0.0.1", service.RouterPort()}});
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    EXPECT_FALSE(Login(errors));
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(Text(errors[0].strError), "ERROR5");
    // The message for this step stands for success only; the refusal is reported through the
    // record and the false result.
    EXPECT_FALSE(window->First<CMessageTqNetInLoginWaitModule>());
}

TEST_F(CTqNetTest, AnUnreachableRouterIsRecordedAndTheNextOneServes)
{
    ServiceThread second;
    // A port that was free a moment ago has no listener, so the connection itself fails and no
    // service ever gives a reason.
    const uint16_t nobody = loopback::FreePort();
    Routers({{"127.0.0.1", nobody}, {"127.0.0.1", second.RouterPort()}});
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    ASSERT_TRUE(Login(errors));
    ASSERT_EQ(errors.GetSize(), 1);
    // A failed connection is recorded as -1, which keeps it apart from a refusal's own number and
    // from the 0 of a time-out.
    EXPECT_EQ(Text(errors[0].strError), "ERROR-1");
    EXPECT_EQ(Text(errors[0].strRouterIP), "127.0.0.1");
    EXPECT_EQ(Text(errors[0].strRouterPort), std::to_string(nobody));
}

TEST_F(CTqNetTest, EveryRouterTimingOutGivesOneRecordEachAndFalse)
{
    net->SetAnswerWaitMs(300);
    ServiceThread first, second;
    // Answers are held back for 60 seconds against a wait of 300 ms, so both routers accept the
    // connection but neither replies in time.
    for (ServiceThread* s : {&first, &second}) s->With([](clTestService& t) { t.DelayAnswers(60000); });
    Routers({{"127.0.0.1", first.RouterPort()}, {"127.0.0.1", second.RouterPort()}});
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    EXPECT_FALSE(Login(errors));
    // A time-out moves on to the next router as a failed connection does, so two routers leave two
    // records.
    ASSERT_EQ(errors.GetSize(), 2);
    EXPECT_EQ(Text(errors[0].strError), "ERROR0"); // no failure stored a reason
    EXPECT_EQ(Text(errors[1].strRouterPort), std::to_string(second.RouterPort()));
    EXPECT_FALSE(net->IsListenerRunning(eLoginThread));
}

TEST_F(CTqNetTest, WithoutAUsableRouterListTheLoginFailsWithOneRecordAndNoThread)
{
    // Each list fails in its own way: no file, port 0, numbering that starts at 1 so that entry 0
    // is absent, and an empty address.
    const char* lists[] = {
        nullptr, // no file
        "[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=0\r\n",
        "[Servers]\r\nRouterIP1=127.0.0.1\r\nRouterPort1=4000\r\n",
        "[Servers]\r\nRouterIP0=\r\nRouterPort0=4000\r\n",
    };
    for (const char* list : lists) {
        if (list) ProcessConfiguration::Get().WriteRawIni(list);
        else ProcessConfiguration::Get().RemoveIni();
        CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
        EXPECT_FALSE(Login(errors));
        // The array is new for each list, and the single record has no address or port because no
        // router was ever tried.
        ASSERT_EQ(errors.GetSize(), 1);
        EXPECT_EQ(Text(errors[0].strError), "ERROR-1");
        EXPECT_EQ(Text(errors[0].strRouterIP), "");
        EXPECT_EQ(Text(errors[0].strRouterPort), "");
        EXPECT_FALSE(net->IsListenerRunning(eLoginThread));
    }
}

TEST_F(CTqNetTest, ALostConnectionPostsOneNoticeAndALogoutNone)
{
    ServiceThread service;
    Routers({{"127.0.0.1", service.RouterPort()}});
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    ASSERT_TRUE(Login(errors));
    service.With([](clTestService& s) {
        s.DropAll();
        return 0;
    });
    ASSERT_TRUE(window->WaitFor<CMessageTqNetInLoginDisconnected>());
    // The notice and the flag are not assumed to change at the same moment, so the flag is polled
    // after the notice has arrived.
    EXPECT_TRUE(WaitUntil([&] { return !net->IsLoggedIn(); }));
    // A second notice could only come from a later pump, so two more pumps run and their messages
    // are delivered before the count is taken.
    WaitLoginPumps(2);
    Settle();
    EXPECT_EQ(window->CountOf<CMessageTqNetInLoginDisconnected>(), 1u);
    EXPECT_TRUE(net->IsListenerRunning(eLoginThread)); // only a logout stops it
    net->Logout();
    EXPECT_FALSE(net->IsListenerRunning(eLoginThread));

    // A deliberate logout is no lost login.
    ASSERT_TRUE(Login(errors));
    net->Logout();
    Settle(); // the listener has ended: all it filed is in
    // The count is still the 1 from the dropped connection, so the logout added none.
    EXPECT_EQ(window->CountOf<CMessageTqNetInLoginDisconnected>(), 1u);
    EXPECT_FALSE(net->IsLoggedIn());
}

TEST_F(CTqNetTest, ASecondLoginEndsTheFirstAndNeverRunsTwoListeners)
{
    ServiceThread service;
    Routers({{"127.0.0.1", service.RouterPort()}});
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    ASSERT_TRUE(Login(errors));
    // Counted with the first login's listener running. The same number after the second login
    // means that the old listener ended before or as the new one took its place.
    const size_t threads = ThreadCount();
    ASSERT_TRUE(Login(errors, "bob"));
    EXPECT_TRUE(net->IsLoggedIn());
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_TRUE(service.With([](clTestService& s) { return s.IsLoggedIn("bob"); }));
    // The service saw two full logins, so the second call did not just reuse the first connection
    // under another name.
    EXPECT_EQ(service.With([](clTestService& s) { return s.WaitModuleLogins(); }), 2);
}

TEST_F(CTqNetTest, FriendsRequestsFromMessageObjectsComeBackAsMessageObjects)
{
    ServiceThread service;
    Routers({{"127.0.0.1", service.RouterPort()}});
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    ASSERT_TRUE(Login(errors));
    CString error;
    // The friends service is reached only after the login above, and the call returns once the
    // service has answered or the wait has run out.
    ASSERT_TRUE(net->ConnectToFriends(0, 0, error)) << Text(error);
    EXPECT_TRUE(net->IsFriendsConnected());
    EXPECT_TRUE(window->WaitFor<CMessageTqNetInLoginFriends>());

    // Alice pages herself, so this one client receives both the page as its recipient and the
    // answer as its sender.
    net->NetSendMessage(CMessageTqNetOutFriendsPagePlayer("alice", "hello there"));
    const auto* page = window->WaitFor<CMessageTqNetInPager>();
    ASSERT_TRUE(page);
    EXPECT_EQ(Text(page->GetFriend()), "alice");
    EXPECT_EQ(Text(page->GetMessage()), "hello there");
    const auto* answer = window->WaitFor<CMessageTqNetInPagePlayer>();
    ASSERT_TRUE(answer);
    EXPECT_EQ(Text(answer->GetFriend()), "alice");

    net->NetSendMessage(CMessageTqNetOutFriendsStatusChange(2, 5));
    const auto* status = window->WaitFor<CMessageTqNetInStatusChange>();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->GetResult(), 38);

    // A page to nobody is refused by the service: a failed page posts nothing.
    net->NetSendMessage(CMessageTqNetOutFriendsPagePlayer("nobody", "hi"));
    // This second page acts as a fence: once its answer is in, the refused page before it has had
    // its turn.
    net->NetSendMessage(CMessageTqNetOutFriendsPagePlayer("alice", "second"));
    ASSERT_TRUE(window->WaitFor<CMessageTqNetInPager>(
        5000, [](const CMessageTqNetInPager& p) { return p.GetMessage() == CString("second"); }));
    // The service sends the page before its answer, and the answer to the
    // second page comes after anything the refused one could have posted.
    WaitUntil([&] { return window->CountOf<CMessageTqNetInPagePlayer>() >= 2; });
    // One answer for the first page and one for the second; a third would belong to the refused
    // page.
    EXPECT_EQ(window->CountOf<CMessageTqNetInPagePlayer>(), 2u);

    net->DisconnectFromFriends();
    EXPECT_FALSE(net->IsFriendsConnected());
    EXPECT_FALSE(net->IsListenerRunning(eFriendsThread));
}

TEST_F(CTqNetTest, AFriendsServiceThatDoesNotAnswerTimesOut)
{
    ServiceThread service;
    Routers({{"127.0.0.1", service.RouterPort()}});
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    ASSERT_TRUE(Login(errors));
    // The delay and the short wait are set only after the login, which needs its own answers in
    // time.
    service.With([](clTestService& s) { s.DelayAnswers(60000); });
    net->SetAnswerWaitMs(300);
    CString error;
    EXPECT_FALSE(net->ConnectToFriends(0, 0, error));
    EXPECT_EQ(Text(error), "DialogFriends.Error.FriendsLoginTimedOut");
    EXPECT_FALSE(net->IsFriendsConnected());
    EXPECT_FALSE(net->IsListenerRunning(eFriendsThread));
}

TEST_F(CTqNetTest, ReleaseAndDestructionLeaveNoListenerRunning)
{
    ServiceThread service;
    Routers({{"127.0.0.1", service.RouterPort()}});
    window.reset(); // no subject dispatch thread in the count
    // Taken before any login, so that later counts differ from it only by the facade's listeners.
    const size_t baseline = SettledThreadCount();
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    CString error;

    // Explicit shutdown.
    ASSERT_TRUE(Login(errors));
    ASSERT_TRUE(net->ConnectToFriends(0, 0, error));
    // One thread for the login listener and one for the friends listener.
    EXPECT_EQ(ThreadCount(), baseline + 2);
    net->ReleaseItf();
    for (eThreadsID id : {eFriendsThread, eLoginThread, eSessionThread, eLobbyThread})
        EXPECT_FALSE(net->IsListenerRunning(id));
    // A stopped thread may be counted for a moment after its listener reports its end, so the
    // number is polled for up to two seconds.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == baseline; }, 2000));
    EXPECT_FALSE(net->IsLoggedIn());
    EXPECT_FALSE(net->IsFriendsConnected());

    // The exit path's safety net: destruction while both listeners pump.
    ASSERT_TRUE(Login(errors));
    ASSERT_TRUE(net->ConnectToFriends(0, 0, error));
    // No logout or release comes first: destruction alone has to stop both listeners.
    CTqNet::DestroyInstance();
    EXPECT_EQ(CTqNet::Current(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == baseline; }, 2000));
    EXPECT_FALSE(CTqNetLogin::IsConnected());
    // A new facade afterwards starts afresh.
    net = TqNetInstance();
    EXPECT_FALSE(net->IsLoggedIn());
    // The fresh facade hands out the base port itself, so no slot is taken in it.
    EXPECT_EQ(net->GetLocalPort(4000), 4000);
}

TEST_F(CTqNetTest, LocalPortsAreTakenLowestFirstAndReleasedByTheirBase)
{
    EXPECT_EQ(net->GetLocalPort(4000), 4000);
    EXPECT_EQ(net->GetLocalPort(4000), 4001);
    net->ReleaseLocalPort(4000, 4000);
    EXPECT_EQ(net->GetLocalPort(4000), 4000);
    // The offsets from the base are -1 and 100, outside the slots 0 to 99, so both calls change
    // nothing. The loop below confirms it by continuing at 4002, with 4000 and 4001 still taken.
    net->ReleaseLocalPort(4000, 3999); // outside the slots of the base
    net->ReleaseLocalPort(4000, 4100);
    for (int i = 2; i < 100; ++i) EXPECT_EQ(net->GetLocalPort(4000), 4000 + i);
    // All 100 slots are in use, and 0 reports that no port is left.
    EXPECT_EQ(net->GetLocalPort(4000), 0);
    // The slot is the port minus the base, 5042 - 5000 = 42, and the slots are shared by all
    // bases. Releasing it therefore frees 4042 for base 4000.
    net->ReleaseLocalPort(5000, 5042); // slot 42, whatever base it was taken with
    EXPECT_EQ(net->GetLocalPort(4000), 4042);
}

TEST_F(CTqNetTest, MaskValuesArePowersOfTwoForTheFiveIndices)
{
    // Indices 0 to 4 give 1 shifted left by the index, so 3 gives 8. Any other index tried gives
    // 0, even 31, where a shift would still fit into 32 bits.
    const std::pair<int, long> rows[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 0}, {-1, 0}, {31, 0}};
    for (auto [index, value] : rows) EXPECT_EQ(net->GetMaskValue(index), value) << index;
}

TEST_F(CTqNetTest, FriendsListAndDisconnectsWithoutAConnectionSendNothingAndKeepTheFlagsClear)
{
    // Nothing has logged in and no service runs here, so these calls must cope with a facade that
    // has no connection at all.
    net->RequestFriendsList();
    net->DisconnectFromFriends();
    EXPECT_FALSE(net->IsFriendsConnected());
    EXPECT_FALSE(net->IsListenerRunning(eFriendsThread));
    net->DisconnectedFromSession();
    EXPECT_FALSE(net->IsSessionConnected());
    EXPECT_FALSE(net->IsLobbyConnected());
}

namespace {

// The exit handlers with the friends listener still pumping: the facade's own
// handler stops it, whatever the order of the library's static destructors.
TEST_F(CTqNetTest, LeavingByExitWithTheFriendsListenerRunningEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: its statics made in this test's order
    ServiceThread service;
    Routers({{"127.0.0.1", service.RouterPort()}});
    // Runs in the child process. With the threadsafe style the child starts the test from the
    // beginning, so it has its own service and router list by the time it gets here.
    const auto leave = [&] {
        CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
        CString error;
        // A failed setup leaves with code 3 through _Exit, which runs no exit handlers, so it
        // cannot pass for the clean exit being tested.
        if (!Login(errors) || !net->ConnectToFriends(0, 0, error)) std::_Exit(3);
        // std::exit does not unwind the stack or destroy the fixture, so the window is taken down
        // by hand while the facade still exists.
        window.reset();
        // Runs the exit handlers and static destructors while the friends listener is active.
        // Locals such as the service are not destroyed, so its side stays up meanwhile.
        std::exit(0);
    };
    // A crash in the exit handlers or the setup's code 3 both fail this, as only an ordinary exit
    // with 0 matches.
    EXPECT_EXIT(leave(), ::testing::ExitedWithCode(0), "");
}

} // namespace
