// The lobby's room chat between two client processes on the loopback test
// service and its chat server: both enter the lobby, alice's line reaches
// bob's lobby view, bob answers with a line and an emote, each shown under
// its sender's chat nickname, all in the lobby's group channel. Both the
// peers' own start-up (nickname known before the panel opens) and the
// client's (the panel opens at login, the nickname comes with the own player
// information a moment later) connect without a "cannot be reached".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testservice/clClientProcesses.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"

namespace lobbychatbetweenprocesses {

class LobbyChatBetweenProcesses : public ::testing::TestWithParam<bool> {};

TEST_P(LobbyChatBetweenProcesses, LinesAndAnEmoteInTheLobbysChannel)
{
    const bool nickFromService = GetParam();
    const auto args = [&](std::vector<std::string> a) {
        if (nickFromService) a.push_back("--nick-from-service");
        return a;
    };
    testservice::PumpedService service;
    ASSERT_TRUE(service.started);
    testsupport::TempFolder root("lobby-chat");
    const std::string router = std::to_string(service.service.RouterPort());
    const std::string chat = std::to_string(service.service.ChatPort());
    const pid_t bob = testservice::StartClient(LOBBY_CHAT_PEER, root.path + "/bob",
                                               args({"--user", "bob", "--router", router, "--chat", chat, "--after",
                                                     "hello lobby", "--say", "hi alice", "--say", "/me waves",
                                                     "--expect", "hello lobby", "--seconds", "60"}));
    ASSERT_GT(bob, 0);
    ASSERT_TRUE(service.AwaitLogin("bob"));
    const pid_t alice = testservice::StartClient(LOBBY_CHAT_PEER, root.path + "/alice",
                                                 args({"--user", "alice", "--router", router, "--chat", chat,
                                                       "--say", "hello lobby", "--repeat", "--expect", "hi alice",
                                                       "--expect", "waves", "--seconds", "60"}));
    ASSERT_GT(alice, 0);
    const testservice::Ended a = testservice::AwaitClient(alice, root.path + "/alice", 120),
                             b = testservice::AwaitClient(bob, root.path + "/bob", 120);
    EXPECT_EQ(a.code, 0) << a.out << a.err;
    EXPECT_EQ(b.code, 0) << b.out << b.err;
    const std::string &aliceSaid = a.out, &bobSaid = b.out;
    // Each view holds the friend's lines under the friend's name.
    EXPECT_NE(bobSaid.find("alice"), std::string::npos) << bobSaid;
    EXPECT_NE(aliceSaid.find("bob"), std::string::npos) << aliceSaid;
    // The chat was reachable all along: neither panel said otherwise.
    EXPECT_EQ(bobSaid.find("cannot be reached"), std::string::npos) << bobSaid;
    EXPECT_EQ(aliceSaid.find("cannot be reached"), std::string::npos) << aliceSaid;
    service.Stop();
    // Over the chat server, in the lobby's group channel.
    std::string lines;
    for (const std::string& l : service.service.Chat().Lines())
        if (l.rfind("PRIVMSG #GrpChnId100 ", 0) == 0) lines += l + "\n";
    EXPECT_NE(lines.find("hello lobby"), std::string::npos) << lines;
    EXPECT_NE(lines.find("hi alice"), std::string::npos) << lines;
    EXPECT_EQ(service.service.Chat().Members("#GrpChnId100").size(), 0u) << "both left with their windows";
}

INSTANTIATE_TEST_SUITE_P(StartUps, LobbyChatBetweenProcesses, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "NickFromService" : "NickAhead"; });

} // namespace lobbychatbetweenprocesses
