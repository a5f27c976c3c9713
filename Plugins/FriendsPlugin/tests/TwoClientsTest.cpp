// Two clients on one machine, each a process of its own with its own home
// (CORVANE_HOME) and runtime folder (XDG_RUNTIME_DIR), logged in to the
// loopback test service: one pages the other, the reply comes back, a 1 MB
// file goes over the direct link, and both histories hold the page and its
// reply. The clients are friends-preview peers.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FriendsTestSupport.h"
#include "testservice/clTestService.h"

extern char** environ;

namespace twoclientstest {

namespace fs = std::filesystem;

// The service on a thread of its own, pumped every millisecond.
class Service {
public:
    Service()
    {
        started_ = service_.Start();
        thread_ = std::thread([this] {
            while (!quit_.load()) {
                {
                    std::lock_guard lk(lock_);
                    service_.Pump();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Service() { Stop(); }
    void Stop()
    {
        quit_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    bool LoggedIn(const char* alias)
    {
        std::lock_guard lk(lock_);
        return service_.IsLoggedIn(alias);
    }
    bool started_ = false;
    std::mutex lock_;
    clTestService service_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

// A peer process; its output goes to out.txt in its folder.
pid_t StartPeer(const std::string& folder, const std::vector<std::string>& arguments)
{
    fs::create_directories(folder + "/home");
    fs::create_directories(folder + "/run");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("CORVANE_HOME=", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0 && v.rfind("DISPLAY=", 0) != 0 &&
            v.rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.push_back(v);
    }
    env.push_back("CORVANE_HOME=" + folder + "/home");
    env.push_back("XDG_RUNTIME_DIR=" + folder + "/run");
    std::vector<std::string> args = {FRIENDS_PREVIEW, "peer"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = folder + "/out.txt";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, FRIENDS_PREVIEW, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitPeer(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    ASSERT_TRUE(service.started_);
    testsupport::TempFolder root("two-clients");
    std::string content(1 << 20, '\0');
    std::mt19937 rng(7);
    for (char& c : content) c = static_cast<char>(rng());
    const std::string file = root.path + "/map.bin";
    friendstest::WriteAll(file, content);
    const std::string router = std::to_string(service.service_.RouterPort()); // set before the thread ran
    // Transfer ports apart from other tests' and from each other.
    const int base = 43000 + static_cast<int>(getpid() % 400) * 4;
    std::vector<std::string> receiverArgs = {"--user", receiver, "--router", router, "--port", std::to_string(base + 2),
                                             "--reply", "got it", "--files", "1", "--seconds", "60"};
    if (byWindow) receiverArgs.push_back("--by-window");
    const pid_t receiverPid = StartPeer(root.path + "/" + receiver, receiverArgs);
    ASSERT_GT(receiverPid, 0);
    // The receiver logs in first, so that the page finds him.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 3000; ++i) {
            if (service.LoggedIn(receiver.c_str())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }());
    std::vector<std::string> senderArgs = {"--user", sender, "--router", router, "--port", std::to_string(base),
                                           "--page", receiver, "hello " + receiver, "--file", receiver, file,
                                           "--seconds", "60"};
    if (byWindow) senderArgs.push_back("--by-window");
    const pid_t senderPid = StartPeer(root.path + "/" + sender, senderArgs);
    ASSERT_GT(senderPid, 0);
    const int senderCode = WaitPeer(senderPid), receiverCode = WaitPeer(receiverPid);
    const std::string senderSaid = friendstest::ReadAll(root.path + "/" + sender + "/out.txt");
    const std::string receiverSaid = friendstest::ReadAll(root.path + "/" + receiver + "/out.txt");
    EXPECT_EQ(senderCode, 0) << senderSaid << friendstest::ReadAll(root.path + "/" + sender + "/err.txt");
    EXPECT_EQ(receiverCode, 0) << receiverSaid << friendstest::ReadAll(root.path + "/" + receiver + "/err.txt");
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
    EXPECT_GE(service.service_.RelayedPeerBlocks(), 5); // offer, answer, two addresses, done
}

TEST(TwoClients, PageReplyAndAFileBetweenTwoProcesses) { PageReplyAndFile("alice", "bob", false); }

// The friends demo as two people run it: bob pages alice from his friend
// menu, alice opens it from the tray and replies, both histories hold both
// pages; bob drops a 1 MB file on alice, who takes it with progress, byte for
// byte. (Chat lines between the two processes need the test service's chat
// server.)
TEST(Friends, EndToEnd) { PageReplyAndFile("bob", "alice", true); }

} // namespace twoclientstest
