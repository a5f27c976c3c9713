// A private Kelvra session across three client processes on the loopback
// test service, each in its own room window: ann creates it with a password,
// bob's wrong password is refused and the right one accepted, carol is let
// in and sent away by ann (the service's own test shows her kept out after);
// ann and bob see each
// other's pings, ann starts and both rooms start the game at ann's address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testservice/clClientProcesses.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"

namespace lobbysessionbetweenprocesses {

TEST(LobbySessionBetweenProcesses, APrivateSessionIsJoinedWithItsPasswordSendsAMemberAwayAndStartsForBoth)
{
    testservice::PumpedService service;
    ASSERT_TRUE(service.started);
    testsupport::TempFolder root("lobby-session");
    const std::string router = std::to_string(service.service.RouterPort());
    const std::string chat = std::to_string(service.service.ChatPort());
    const auto start = [&](const char* user, std::vector<std::string> script) {
        script.insert(script.begin(), {"--user", user, "--router", router, "--chat", chat, "--seconds", "40"});
        return testservice::StartClient(LOBBY_SESSION_PEER, root.path + "/" + user, script);
    };
    const pid_t ann = start("ann", {"--create", "Night Raid", "--password", "s3cret", "--kick", "carol", "--ping", "10",
                                    "--start-after", "joined: bob", "--start-after", "left: carol", "--start-after",
                                    "ping: bob 42", "--expect", "launch: 127.0.0.1"});
    ASSERT_GT(ann, 0);
    ASSERT_TRUE(service.AwaitLogin("ann"));
    const pid_t carol = start("carol", {"--join", "Night Raid", "--try", "s3cret", "--try", "s3cret", "--expect",
                                        "entered: Night Raid", "--expect", "sent you away"});
    ASSERT_GT(carol, 0);
    const testservice::Ended c = testservice::AwaitClient(carol, root.path + "/carol");
    const pid_t bob = start("bob", {"--join", "Night Raid", "--try", "nope", "--try", "s3cret", "--ping", "42",
                                    "--expect", "box: The password is wrong.", "--expect", "entered: Night Raid",
                                    "--expect", "ping: ann 10", "--expect", "launch: 127.0.0.1"});
    ASSERT_GT(bob, 0);
    const testservice::Ended a = testservice::AwaitClient(ann, root.path + "/ann"),
                             b = testservice::AwaitClient(bob, root.path + "/bob");
    ASSERT_EQ(c.code, 0) << c.out << c.err << a.out << a.err;
    ASSERT_EQ(a.code, 0) << a.out << a.err << b.out << b.err;
    ASSERT_EQ(b.code, 0) << b.out << b.err;
    // Carol was in, then out; she never saw the start.
    EXPECT_NE(c.out.find("The master of Night Raid sent you away."), std::string::npos) << c.out;
    EXPECT_EQ(c.out.find("launch:"), std::string::npos) << c.out;
    // Bob's first password was refused, the second let him in; ann saw him
    // join with his ping, and the start came to both with ann's address.
    EXPECT_LT(b.out.find("box: The password is wrong."), b.out.find("entered: Night Raid")) << b.out;
    EXPECT_NE(a.out.find("entered: Night Raid"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("joined: carol"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("ping: bob 42"), std::string::npos) << a.out;
    EXPECT_EQ(a.out.find("box:"), std::string::npos) << a.out;
    EXPECT_NE(b.out.find("launch: 127.0.0.1 0"), std::string::npos) << b.out;
    EXPECT_NE(a.out.find("launch: 127.0.0.1 0"), std::string::npos) << a.out;
    service.Stop();
    EXPECT_TRUE(service.service.SessionMembers(1001).empty()) << "everyone left with his window";
}

} // namespace lobbysessionbetweenprocesses
