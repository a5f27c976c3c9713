// A private Kelvra session across three client processes on the loopback
// test service, each in its own room window: ann creates it with a password,
// bob's wrong password is refused and the right one accepted, carol is let
// in, sent away by ann and refused when she asks to join again;
// ann and bob see each
// other's pings, ann starts and both rooms' starters run the game (a program
// that writes what it was given) with the sample Kelvra file's lines: ann's
// the server's, bob's the client's at ann's address, the password in the
// game's entry; both lobbies come back when it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
    // Ann's game runs on until bob's ran: ended before, her lobby would
    // leave the session and hand it to bob, whose game would then host.
    const std::string hold = root.path + "/ann/home/game/hold";
    std::filesystem::create_directories(root.path + "/ann/home/game");
    std::ofstream(hold) << "bob's game not yet\n";
    const pid_t ann = start("ann", {"--create", "Night Raid", "--password", "s3cret", "--kick", "carol", "--ping", "10",
                                    "--start-after", "joined: bob", "--start-after", "left: carol", "--start-after",
                                    "ping: bob 42", "--game", LOBBY_GAME_RECORDER, "--expect", "launch: 127.0.0.1",
                                    "--expect", "lobby back"});
    ASSERT_GT(ann, 0);
    ASSERT_TRUE(service.AwaitLogin("ann"));
    const pid_t carol = start("carol", {"--join", "Night Raid", "--try", "s3cret", "--try", "s3cret", "--game",
                                        LOBBY_GAME_RECORDER, "--expect",
                                        "entered: Night Raid", "--expect", "sent you away", "--expect",
                                        "box: The service refused (reason 50)."});
    ASSERT_GT(carol, 0);
    const testservice::Ended c = testservice::AwaitClient(carol, root.path + "/carol", 120);
    const pid_t bob = start("bob", {"--join", "Night Raid", "--try", "nope", "--try", "s3cret", "--ping", "42",
                                    "--expect", "box: The password is wrong.", "--expect", "entered: Night Raid",
                                    "--expect", "ping: ann 10", "--game", LOBBY_GAME_RECORDER, "--expect",
                                    "launch: 127.0.0.1", "--expect", "lobby back"});
    ASSERT_GT(bob, 0);
    const testservice::Ended b = testservice::AwaitClient(bob, root.path + "/bob", 120);
    std::filesystem::remove(hold);
    const testservice::Ended a = testservice::AwaitClient(ann, root.path + "/ann", 120);
    ASSERT_EQ(c.code, 0) << c.out << c.err << a.out << a.err;
    ASSERT_EQ(a.code, 0) << a.out << a.err << b.out << b.err;
    ASSERT_EQ(b.code, 0) << b.out << b.err;
    // Carol was in, then out, and her second join was refused: she entered
    // once and never saw the start.
    EXPECT_LT(c.out.find("The master of Night Raid sent you away."), c.out.find("box: The service refused (reason 50).")) << c.out;
    EXPECT_EQ(c.out.find("entered:"), c.out.rfind("entered:")) << c.out;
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
    // Each lobby ran its own game folder's program with the lines of the
    // sample file, the member's taken from the master's record.
    EXPECT_LT(a.out.find("game started"), a.out.find("lobby back")) << a.out;
    EXPECT_LT(b.out.find("game started"), b.out.find("lobby back")) << b.out;
    const auto launched = [&](const char* user) {
        std::ifstream in(root.path + "/" + user + "/home/game/launch.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The game's own port (the default, 2346) in both lines.
    EXPECT_EQ(launched("ann"), "[-server]\n[-port]\n[2346]\n[-mission]\n[mission\\yard.mis]\npassword: s3cret\nfolder: " +
                                   root.path + "/ann/home/game\n");
    EXPECT_EQ(launched("bob"),
              "[-client]\n[127.0.0.1:2346]\npassword: s3cret\nfolder: " + root.path + "/bob/home/game\n");
    service.Stop();
    EXPECT_TRUE(service.service.SessionMembers(1001).empty()) << "everyone left with his window";
}

} // namespace lobbysessionbetweenprocesses
