// Two clients on one machine, each a process of its own with its own home
// (CORVANE_HOME) and runtime folder (XDG_RUNTIME_DIR), logged in to the
// loopback test service: one pages the other, the reply comes back, a 1 MB
// file goes over the direct link, and both histories hold the page and its
// reply. The clients are friends-preview peers.
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "FriendsTestSupport.h"
#include "testservice/clClientProcesses.h"

namespace twoclientstest {

namespace fs = std::filesystem;

using Service = testservice::PumpedService;

pid_t StartPeer(const std::string& folder, const std::vector<std::string>& arguments)
{
    return testservice::StartClient(FRIENDS_PREVIEW, "peer", folder, arguments);
}

// The history file of user with friend, as its bytes.
std::string History(const std::string& folder, const std::string& user, const std::string& with)
{
    for (const auto& e : fs::recursive_directory_iterator(folder + "/home"))
        if (e.path().filename() == user + "%" + with + ".his") return friendstest::ReadAll(e.path().string());
    return {};
}

// The sender pages the receiver, whose reply comes back; the sender sends
// the receiver a 1 MB file. By window: each works its friends window as a
// person does (the friend menu's command, a file dropped on the friend, what
// arrives opened from the tray).
void PageReplyAndFile(const std::string& sender, const std::string& receiver, bool byWindow)
{
    Service service;
    ASSERT_TRUE(service.started);
    testsupport::TempFolder root("two-clients");
    std::string content(1 << 20, '\0');
    std::mt19937 rng(7);
    for (char& c : content) c = static_cast<char>(rng());
    const std::string file = root.path + "/map.bin";
    friendstest::WriteAll(file, content);
    const std::string router = std::to_string(service.service.RouterPort()); // set before the thread ran
    // Both clients count their transfer ports from one base, as two clients
    // of one machine do: each must take a port the other does not hold.
    const int base = 43000 + static_cast<int>(getpid() % 400) * 4;
    std::vector<std::string> receiverArgs = {"--user", receiver, "--router", router, "--port", std::to_string(base),
                                             "--reply", "got it", "--files", "1", "--seconds", "60"};
    if (byWindow) receiverArgs.push_back("--by-window");
    const pid_t receiverPid = StartPeer(root.path + "/" + receiver, receiverArgs);
    ASSERT_GT(receiverPid, 0);
    // The receiver logs in first, so that the page finds him.
    ASSERT_TRUE(service.AwaitLogin(receiver.c_str()));
    std::vector<std::string> senderArgs = {"--user", sender, "--router", router, "--port", std::to_string(base),
                                           "--page", receiver, "hello " + receiver, "--file", receiver, file,
                                           "--seconds", "60"};
    if (byWindow) senderArgs.push_back("--by-window");
    const pid_t senderPid = StartPeer(root.path + "/" + sender, senderArgs);
    ASSERT_GT(senderPid, 0);
    const testservice::Ended s = testservice::AwaitClient(senderPid, root.path + "/" + sender),
                             r = testservice::AwaitClient(receiverPid, root.path + "/" + receiver);
    EXPECT_EQ(s.code, 0) << s.out << s.err;
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string &senderSaid = s.out, &receiverSaid = r.out;
    EXPECT_NE(receiverSaid.find("page from " + sender + ": hello " + receiver), std::string::npos) << receiverSaid;
    EXPECT_NE(senderSaid.find("page from " + receiver + ": got it"), std::string::npos) << senderSaid;
    EXPECT_NE(senderSaid.find("box: The file was delivered."), std::string::npos) << senderSaid;
    EXPECT_NE(receiverSaid.find("received "), std::string::npos) << receiverSaid; // progress while it came
    EXPECT_NE(receiverSaid.find("box: The file has arrived."), std::string::npos) << receiverSaid;
    // Byte for byte, under its offered name, and no temporary name left.
    std::string received;
    std::vector<std::string> downloads;
    for (const auto& e : fs::recursive_directory_iterator(root.path + "/" + receiver + "/home"))
        if (e.is_regular_file() && e.path().parent_path().filename() == "Download") {
            downloads.push_back(e.path().filename().string());
            received = friendstest::ReadAll(e.path().string());
        }
    EXPECT_EQ(downloads, std::vector<std::string>{"map.bin"});
    EXPECT_TRUE(received == content) << received.size() << " bytes";
    // Both histories hold the page and its reply.
    for (const auto& [who, with] : {std::pair<std::string, std::string>{sender, receiver}, {receiver, sender}}) {
        const std::string h = History(root.path + "/" + who, who, with);
        EXPECT_NE(h.find("hello " + receiver), std::string::npos) << who;
        EXPECT_NE(h.find("got it"), std::string::npos) << who;
    }
    service.Stop();
    EXPECT_GE(service.service.RelayedPeerBlocks(), 5); // offer, answer, two addresses, done
}

TEST(TwoClients, PageReplyAndAFileBetweenTwoProcesses) { PageReplyAndFile("alice", "bob", false); }

// The friends demo as two people run it: bob pages alice from his friend
// menu, alice opens it from the tray and replies, both histories hold both
// pages; bob drops a 1 MB file on alice, who takes it with progress, byte for
// byte; then the two chat, with lines and an emote both ways.
TEST(Friends, EndToEnd)
{
    PageReplyAndFile("bob", "alice", true);
    if (HasFailure()) return;
    friendstest::ChatLinesAndAnEmoteBothWays();
}

// friends-preview for a person: logged in as alice, the friends window with
// bob on it and the page, file or chat window for him open; a chat sends its
// request through the service. Headless, it ends after the seconds given.
TEST(TwoClients, ThePreviewOpensTheWindowForAPerson)
{
    Service service;
    ASSERT_TRUE(service.started);
    testsupport::TempFolder root("person");
    const std::string router = std::to_string(service.service.RouterPort());
    const pid_t bobPid = StartPeer(root.path + "/bob", {"--user", "bob", "--router", router, "--seconds", "6"});
    ASSERT_GT(bobPid, 0);
    ASSERT_TRUE(service.AwaitLogin("bob"));
    for (const char* window : {"page", "file", "chat"}) {
        SCOPED_TRACE(window);
        const std::string folder = root.path + "/alice-" + window;
        const pid_t pid = testservice::StartClient(FRIENDS_PREVIEW, folder,
                                                   {std::string("--") + window, "bob", "--router", router,
                                                    "--seconds", "1"});
        ASSERT_GT(pid, 0);
        const testservice::Ended e = testservice::AwaitClient(pid, folder);
        EXPECT_EQ(e.code, 0) << e.out << e.err;
        EXPECT_NE(e.out.find(std::string("alice: the ") + window + " window for bob is open"), std::string::npos)
            << e.out;
    }
    EXPECT_GE(service.service.RelayedPeerBlocks(), 1) << "the chat request went through the service";
    testservice::AwaitClient(bobPid, root.path + "/bob");
    service.Stop();
    const testservice::Ended wrong = testservice::AwaitClient(
        testservice::StartClient(FRIENDS_PREVIEW, root.path + "/usage", {"--page"}), root.path + "/usage");
    EXPECT_EQ(wrong.code, 2) << "a friend is needed";
}

} // namespace twoclientstest
