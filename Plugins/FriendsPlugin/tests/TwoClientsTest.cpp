// Two clients on one machine, each a process of its own with its own home
// (CORVANE_HOME) and runtime folder (XDG_RUNTIME_DIR), logged in to the
// loopback test service: alice pages bob, bob's reply comes back, alice
// sends bob a 1 MB file over the direct link, and both histories hold the
// page and its reply. The clients are friends-preview peers.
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

TEST(TwoClients, PageReplyAndAFileBetweenTwoProcesses)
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
    // Transfer ports apart from other tests' and from each other.
    const int base = 43000 + static_cast<int>(getpid() % 400) * 4;
    const pid_t bob = StartPeer(root.path + "/bob", {"--user", "bob", "--router", router, "--port",
                                                      std::to_string(base + 2), "--reply", "got it", "--files", "1",
                                                      "--seconds", "60"});
    ASSERT_GT(bob, 0);
    // Bob logs in first, so that alice's page finds him.
    ASSERT_TRUE(service.AwaitLogin("bob"));
    const pid_t alice = StartPeer(root.path + "/alice", {"--user", "alice", "--router", router, "--port",
                                                          std::to_string(base), "--page", "bob", "hello bob", "--file",
                                                          "bob", file, "--seconds", "60"});
    ASSERT_GT(alice, 0);
    const testservice::Ended a = testservice::AwaitClient(alice, root.path + "/alice"),
                             b = testservice::AwaitClient(bob, root.path + "/bob");
    EXPECT_EQ(a.code, 0) << a.out << a.err;
    EXPECT_EQ(b.code, 0) << b.out << b.err;
    const std::string &aliceSaid = a.out, &bobSaid = b.out;
    EXPECT_NE(bobSaid.find("page from alice: hello bob"), std::string::npos) << bobSaid;
    EXPECT_NE(aliceSaid.find("page from bob: got it"), std::string::npos) << aliceSaid;
    EXPECT_NE(aliceSaid.find("box: The file was delivered."), std::string::npos) << aliceSaid;
    EXPECT_NE(bobSaid.find("received "), std::string::npos) << bobSaid; // progress while it came
    EXPECT_NE(bobSaid.find("box: The file has arrived."), std::string::npos) << bobSaid;
    // Byte for byte, under its offered name, and no temporary name left.
    std::string received;
    std::vector<std::string> downloads;
    for (const auto& e : fs::recursive_directory_iterator(root.path + "/bob/home"))
        if (e.is_regular_file() && e.path().parent_path().filename() == "Download") {
            downloads.push_back(e.path().filename().string());
            received = friendstest::ReadAll(e.path().string());
        }
    EXPECT_EQ(downloads, std::vector<std::string>{"map.bin"});
    EXPECT_TRUE(received == content) << received.size() << " bytes";
    // Both histories hold the page and its reply.
    for (const auto& [who, with] : {std::pair<std::string, std::string>{"alice", "bob"}, {"bob", "alice"}}) {
        const std::string h = History(root.path + "/" + who, who, with);
        EXPECT_NE(h.find("hello bob"), std::string::npos) << who;
        EXPECT_NE(h.find("got it"), std::string::npos) << who;
    }
    service.Stop();
    EXPECT_GE(service.service.RelayedPeerBlocks(), 5); // offer, answer, two addresses, done
}

} // namespace twoclientstest
