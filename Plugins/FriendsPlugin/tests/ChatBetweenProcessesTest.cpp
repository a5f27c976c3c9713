// A person-to-person chat between two client processes on the loopback test
// service and its chat server: alice invites bob, bob takes it, lines and an
// emote go both ways through the chat component, each shown under its
// sender's name (taken from the chat nickname), and the chat server saw both
// join the chat's private channel with its password.
#include <string>

#include "FriendsPlugin/tests/StampedChat.h"
#include "FriendsTestSupport.h"
#include "testservice/clClientProcesses.h"

namespace chatbetweenprocesses {

using testservice::PumpedService;

pid_t StartPeer(const std::string& folder, const std::vector<std::string>& arguments)
{
    return testservice::StartClient(FRIENDS_PREVIEW, "chat-peer", folder, arguments);
}

} // namespace chatbetweenprocesses

void friendstest::ChatLinesAndAnEmoteBothWays()
{
    using chatbetweenprocesses::StartPeer;
    using testservice::PumpedService;
    PumpedService service;
    ASSERT_TRUE(service.started);
    testsupport::TempFolder root("chat-between");
    const std::string router = std::to_string(service.service.RouterPort());
    const std::string chat = std::to_string(service.service.ChatPort());
    const pid_t bob = StartPeer(root.path + "/bob",
                                   {"--user", "bob", "--router", router, "--chat", chat, "--say", "hi alice", "--say",
                                    "/me waves back", "--expect", "[alice] hello bob", "--expect", "alice grins",
                                    "--seconds", "60"});
    ASSERT_GT(bob, 0);
    ASSERT_TRUE(service.AwaitLogin("bob")); // so that alice's invitation finds him
    const pid_t alice = StartPeer(root.path + "/alice",
                                     {"--user", "alice", "--router", router, "--chat", chat, "--invite", "bob", "--say",
                                      "hello bob", "--say", "/me grins", "--expect", "[bob] hi alice", "--expect",
                                      "bob waves back", "--seconds", "60"});
    ASSERT_GT(alice, 0);
    const testservice::Ended a = testservice::AwaitClient(alice, root.path + "/alice"),
                             b = testservice::AwaitClient(bob, root.path + "/bob");
    EXPECT_EQ(a.code, 0) << a.out << a.err;
    EXPECT_EQ(b.code, 0) << b.out << b.err;
    const std::string &aliceSaid = a.out, &bobSaid = b.out;
    // Each log holds both sides: its own lines and the friend's.
    for (const char* line : {"chat: [alice] hello bob", "chat: [bob] hi alice", "alice grins", "bob waves back"}) {
        EXPECT_NE(aliceSaid.find(line), std::string::npos) << line << "\n" << aliceSaid;
        EXPECT_NE(bobSaid.find(line), std::string::npos) << line << "\n" << bobSaid;
    }
    service.Stop();
    // The lines went over the chat server, in the chat's private channel.
    std::string privmsg, joins;
    for (const std::string& l : service.service.Chat().Lines()) {
        if (l.rfind("PRIVMSG #PrvGroup", 0) == 0) privmsg += l + "\n";
        if (l.rfind("JOIN #PrvGroup", 0) == 0) joins += l + "\n";
    }
    EXPECT_NE(privmsg.find("hello bob"), std::string::npos) << privmsg;
    EXPECT_NE(privmsg.find("hi alice"), std::string::npos) << privmsg;
    // Both joined one channel with one password.
    ASSERT_EQ(std::count(joins.begin(), joins.end(), '\n'), 2) << joins;
    EXPECT_EQ(joins.substr(0, joins.find('\n')), joins.substr(joins.find('\n') + 1, joins.find('\n')));
}

TEST(ChatBetweenProcesses, LinesAndAnEmoteBothWays) { friendstest::ChatLinesAndAnEmoteBothWays(); }

// The chat-line benchmark's pairs, a few lines each: the friends windows'
// chat and the chat component alone both carry every stamped line, in
// order, with its text, both ways.
class StampedChatPair : public ::testing::TestWithParam<bool> {};

TEST_P(StampedChatPair, EveryLineArrivesInOrderBothWays)
{
    testservice::PumpedService service;
    ASSERT_TRUE(service.started);
    testsupport::TempFolder root("stamped-chat");
    std::string why;
    const std::vector<double> ms = friendsharness::RunStampedPair(service, FRIENDS_PREVIEW, root.path, GetParam(), 3, why);
    ASSERT_EQ(ms.size(), 6u) << why;
    for (double m : ms) {
        EXPECT_GE(m, 0.0);
        EXPECT_LT(m, 10000.0);
    }
}
INSTANTIATE_TEST_SUITE_P(ChatBetweenProcesses, StampedChatPair, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "ChatComponentAlone" : "FriendsWindows"); });

// The check itself: a line lost, out of order or changed fails it; the
// receiver's own lines and other log lines are not the friend's.
TEST(ChatBetweenProcesses, StampedCheckRefusesLostReorderedOrChangedLines)
{
    const std::string sender = "sent: line 0 1000000\nsent: line 1 5000000\n";
    struct Case {
        const char* receiver;
        bool passes;
    } cases[] = {
        {"chat@3000000: [bob] line 0 9\nchat@3000000: [alice] line 0 1000000\nchat@4000000: bob has entered\n"
         "chat@7000000: [alice] line 1 5000000\n",
         true},
        {"chat@3000000: [alice] line 0 1000000\n", false},                                         // lost
        {"chat@3000000: [alice] line 1 5000000\nchat@7000000: [alice] line 0 1000000\n", false},    // reordered
        {"chat@3000000: [alice] line 0 1000000\nchat@7000000: [alice] line 1 5000001\n", false},    // changed
        {"chat@3000000: [alice] line 0 1000000\nchat@7000000: [alice] line 1 5000000\n"
         "chat@8000000: [alice] line 2 6000000\n",
         false}, // one more than was sent
    };
    const friendsharness::StampedSaid from = friendsharness::ReadStamped(sender, "alice");
    for (const Case& c : cases) {
        std::string why;
        const std::vector<double> ms =
            friendsharness::StampedLatencies(from, friendsharness::ReadStamped(c.receiver, "bob"), 2, why);
        EXPECT_EQ(!ms.empty(), c.passes) << c.receiver << why;
        if (c.passes) {
            EXPECT_EQ(ms, (std::vector<double>{2.0, 2.0}));
        }
    }
}
