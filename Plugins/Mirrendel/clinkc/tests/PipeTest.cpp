// The client-link pipe and its queued messages: one client at a time, a new
// client after the game has gone, the wire's length rules read by a raw
// socket client, the handlers by type and the fake game over the pipe.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "LinkTestSupport.h"
#include "clinkc/QueuedPipe.h"
#include "testsupport/TempFolder.h"

namespace {

using clinkc::CLINKC_TqQNPipe;
using clinkc::TqNamedPipe;

class RecordingOwner : public clinkc::PipeOwner {
public:
    void Deliver(const uint8_t* bytes, uint32_t size) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        got.emplace_back(bytes, bytes + size);
    }
    bool TakeNext(std::vector<uint8_t>&, int ms) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return got.size();
    }
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> got;
};

// A client that speaks the wire itself.
int RawClient()
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = TqNamedPipe::SocketPath();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    uint8_t ack = 0;
    if (recv(fd, &ack, 1, 0) != 1) {
        close(fd);
        return -1;
    }
    return fd;
}

class PipeTest : public linktest::ScopedLink {};

TEST_F(PipeTest, SecondClientIsRefusedAndTheFirstKept)
{
    TqNamedPipe server(true);
    ASSERT_TRUE(server.Open());
    TqNamedPipe first(false), second(false);
    ASSERT_TRUE(first.ConnectOrConnected());
    ASSERT_TRUE(WaitFor([&] { return server.Connected(); }));
    clinkc::PipeRecord r;
    ASSERT_TRUE(server.ReadRecord(r));
    EXPECT_EQ(r.state, 3u);
    EXPECT_EQ(r.clientPid, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(r.serverHandle, 0u);
    EXPECT_FALSE(second.ConnectOrConnected());
    EXPECT_TRUE(first.Connected());
    EXPECT_TRUE(server.Connected());
}

TEST_F(PipeTest, NextClientAfterTheGameHasGone)
{
    TqNamedPipe server(true);
    ASSERT_TRUE(server.Open());
    {
        TqNamedPipe game(false);
        ASSERT_TRUE(game.ConnectOrConnected());
        ASSERT_TRUE(WaitFor([&] { return server.Connected(); }));
    }
    ASSERT_TRUE(WaitFor([&] { return !server.Active(); }));
    EXPECT_EQ(server.Ends(), 1);
    TqNamedPipe next(false);
    EXPECT_TRUE(next.ConnectOrConnected());
    EXPECT_TRUE(WaitFor([&] { return server.Connected(); }));
}

// A client that ends before its acknowledgement (it gave up waiting, or was
// killed) leaves the server waiting again, not held by the ended connection:
// the next client is acknowledged. The record's lock, held here, keeps the
// server from acknowledging until the first client has ended its reading.
TEST_F(PipeTest, AClientEndedBeforeItsAcknowledgementLeavesTheServerWaiting)
{
    TqNamedPipe server(true);
    ASSERT_TRUE(server.Open());
    clinkc::NamedLock lock;
    ASSERT_TRUE(lock.Open(clinkc::ScopedName("TqPipeProtection")));
    ASSERT_NE(lock.Lock(1000), clinkc::NamedLock::Result::Failed);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = TqNamedPipe::SocketPath();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int gone = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(gone, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    shutdown(gone, SHUT_RD); // it reads nothing more: the acknowledgement cannot be sent
    lock.Unlock();
    // The server closes it once its acknowledgement failed (its own read
    // side shut, only the hang-up is waited for).
    pollfd p{gone, 0, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    close(gone);
    EXPECT_FALSE(server.Connected());
    clinkc::PipeRecord r;
    ASSERT_TRUE(server.ReadRecord(r));
    EXPECT_EQ(r.state, 0u) << "the server waits again";
    TqNamedPipe next(false);
    EXPECT_TRUE(next.ConnectOrConnected());
    EXPECT_TRUE(WaitFor([&] { return server.Connected(); }));
}

// An owner whose deliveries wait until released, so the reader stays in
// one, and whose writer takes one message when asked.
class HeldOwner : public clinkc::PipeOwner {
public:
    void Deliver(const uint8_t*, uint32_t) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        delivering = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    }
    bool TakeNext(std::vector<uint8_t>& bytes, int ms) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return toSend; })) return false;
        toSend = false;
        bytes = {1};
        return true;
    }
    void Set(bool& flag)
    {
        std::lock_guard<std::mutex> lock(mutex);
        flag = true;
        changed.notify_all();
    }
    bool Is(const bool& flag)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return flag;
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool delivering = false, released = false, toSend = false;
};

// The lobby disconnects its game while that game's end is already under way
// (its write failed, the reader has not closed it yet): the disconnect comes
// back once the end is done and counted, so the lobby's count of ends (taken
// next) includes it and the next game's connection is not taken for ended.
TEST_F(PipeTest, ADisconnectDuringAnEndWaitsForIt)
{
    HeldOwner owner;
    TqNamedPipe server(true);
    server.SetOwner(&owner);
    ASSERT_TRUE(server.Open());
    const int fd = RawClient();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitFor([&] { return server.Connected(); }));
    const uint8_t message[5] = {1, 0, 0, 0, 0x5A};
    ASSERT_EQ(send(fd, message, sizeof message, MSG_NOSIGNAL), 5);
    ASSERT_TRUE(WaitFor([&] { return owner.Is(owner.delivering); })); // the reader is held there
    close(fd);
    owner.Set(owner.toSend); // the writer meets the closed game: the end begins
    ASSERT_TRUE(WaitFor([&] { return server.Active() && !server.Connected(); }));
    std::atomic<bool> calling{false};
    std::thread release([&] {
        while (!calling) std::this_thread::yield();
        owner.Set(owner.released);
    });
    calling = true;
    server.Disconnect();
    const int ends = server.Ends();
    const bool active = server.Active();
    release.join();
    EXPECT_EQ(ends, 1) << "the end under way is done when the disconnect comes back";
    EXPECT_FALSE(active);
    server.SetOwner(nullptr);
    server.Close();
}

struct WireCase {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t delivered;
    bool ends;
};
class WireTest : public PipeTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(WireTest, LengthRules)
{
    RecordingOwner owner;
    TqNamedPipe server(true);
    server.SetOwner(&owner);
    ASSERT_TRUE(server.Open());
    const int fd = RawClient();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitFor([&] { return server.Connected(); }));
    ASSERT_EQ(send(fd, GetParam().bytes.data(), GetParam().bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(GetParam().bytes.size()));
    if (GetParam().what == std::string("short header")) shutdown(fd, SHUT_WR);
    if (GetParam().ends) {
        EXPECT_TRUE(WaitFor([&] { return server.Ends() == 1; }));
    } else {
        EXPECT_TRUE(WaitFor([&] { return owner.Count() == GetParam().delivered; }));
    }
    EXPECT_EQ(owner.Count(), GetParam().delivered);
    if (GetParam().delivered) {
        EXPECT_EQ(owner.got[0], std::vector<uint8_t>{0x5A});
    }
    close(fd);
    server.SetOwner(nullptr);
    server.Close();
}
INSTANTIATE_TEST_SUITE_P(Wire, WireTest,
                         ::testing::Values(WireCase{"one byte", {1, 0, 0, 0, 0x5A}, 1, false},
                                           WireCase{"zero", {0, 0, 0, 0}, 0, true},
                                           WireCase{"over cap", {1, 0, 1, 0, 0x5A}, 0, true},
                                           WireCase{"short header", {1, 0}, 0, true}),
                         [](const auto& info) {
                             std::string s = info.param.what;
                             std::replace(s.begin(), s.end(), ' ', '_');
                             return s;
                         });

// The close of a server that waits for a client, and of one with a client
// that says nothing, comes back at once.
TEST_F(PipeTest, CloseNeverHangs)
{
    TqNamedPipe server(true);
    ASSERT_TRUE(server.Open());
    const int fd = RawClient();
    ASSERT_TRUE(WaitFor([&] { return server.Connected(); }));
    const uint8_t half[3] = {9, 0, 0};
    send(fd, half, sizeof half, MSG_NOSIGNAL);
    const auto start = std::chrono::steady_clock::now();
    server.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    close(fd);
    TqNamedPipe again(true);
    EXPECT_TRUE(again.Open());
}

TEST_F(PipeTest, SecondServerIsRefused)
{
    TqNamedPipe server(true), other(true);
    ASSERT_TRUE(server.Open());
    EXPECT_FALSE(other.Open());
}

class QueuedPipeTest : public PipeTest {
protected:
    void Connect()
    {
        ASSERT_TRUE(server_.Pipe().Open());
        ASSERT_TRUE(client_.Pipe().ConnectOrConnected());
        ASSERT_TRUE(WaitFor([&] { return server_.Pipe().Connected(); }));
    }
    // Pumps both ends until done.
    template <class F>
    bool Until(F done)
    {
        return WaitFor([&] {
            server_.Pump();
            client_.Pump();
            return done();
        });
    }
    CLINKC_TqQNPipe server_{true}, client_{false};
};

TEST_F(QueuedPipeTest, HandlersByType)
{
    Connect();
    std::string name;
    int32_t number = 0, plain = 0, seven = 0, fifteen = 0;
    server_.SetHandler0([&](const std::string& t, int32_t n) {
        name = t;
        number = n;
    });
    server_.SetPlainHandler(1, [&] { ++plain; });
    server_.SetHandler7([&](const std::vector<uint8_t>& b, int32_t length, int16_t n) {
        EXPECT_EQ(static_cast<int32_t>(b.size()), length);
        seven = n;
    });
    server_.SetHandler15([&](const std::string& t, int32_t a, int32_t b) { fifteen = a + b + int32_t(t.size()); });
    client_.PostTextNumber(0, std::string(40, 'n'), 1234);
    client_.Post(1, clDataList());
    client_.Post(99, clDataList()); // unknown: dropped
    clDataList bad7;
    bad7.AddNumber(int32_t(9));
    bad7.AddBinary("abc", 3);
    bad7.AddNumber(int16_t(1));
    client_.Post(7, bad7); // its length is not its binary's: dropped
    clDataList good7;
    good7.AddNumber(int32_t(3));
    good7.AddBinary("abc", 3);
    good7.AddNumber(int16_t(7));
    client_.Post(7, good7);
    clDataList f;
    f.AddString(std::string(50, 'f').c_str());
    f.AddNumber(int32_t(1));
    f.AddNumber(int32_t(2));
    client_.Post(15, f);
    ASSERT_TRUE(Until([&] { return fifteen != 0; }));
    EXPECT_EQ(name, std::string(32, 'n'));
    EXPECT_EQ(number, 1234);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(seven, 7);
    EXPECT_EQ(fifteen, 35);
    EXPECT_EQ(server_.ReceivedCount(), 0u);
}

TEST_F(QueuedPipeTest, EmptySlotSwallowsAndPumpFailsOnceTheGameHasGone)
{
    Connect();
    client_.Post(9, clDataList());
    ASSERT_TRUE(WaitFor([&] {
        client_.Pump();
        return server_.ReceivedCount() == 1;
    }));
    EXPECT_TRUE(server_.Pump());
    EXPECT_EQ(server_.ReceivedCount(), 0u);
    client_.Pipe().Close();
    EXPECT_TRUE(WaitFor([&] { return !server_.Pump(); }));
}

// A pumping thread waits for the other end instead of spinning: the wait
// ends when a message has come, and a handler's answer goes out in the same
// pump, not the next one.
TEST_F(QueuedPipeTest, AWaitEndsWithAMessageAndAnswersGoOutAtOnce)
{
    Connect();
    EXPECT_FALSE(server_.WaitReceived(20)) << "nothing came";
    std::string heard;
    client_.SetTextHandler(2, [&](const std::string& t) { client_.PostText(3, "re " + t); });
    server_.SetTextHandler(3, [&](const std::string& t) { heard = t; });
    server_.PostText(2, "host");
    server_.Pump();
    ASSERT_TRUE(client_.WaitReceived(5000));
    client_.Pump(); // the handler posts its answer, sent by this same pump
    ASSERT_TRUE(server_.WaitReceived(5000));
    server_.Pump();
    EXPECT_EQ(heard, "re host");
}

TEST_F(PipeTest, FakeGameConnectsAndHearsTheHostInformation)
{
    CLINKC_TqQNPipe lobby(true);
    ASSERT_TRUE(lobby.Pipe().Open());
    std::string game;
    lobby.SetHandler0([&](const std::string& t, int32_t) { game = t; });
    const testsupport::TempFolder folder{"linkpeer"};
    const std::string out = folder.path + "/linkpeer-" + scope_ + ".txt";
    ASSERT_GT(clinkc::SpawnGame(Peer("--link pipe --name GAME --exit 3 --out " + out)), 0);
    ASSERT_TRUE(WaitFor([&] {
        lobby.Pump();
        return !game.empty();
    }));
    EXPECT_EQ(game, "GAME");
    lobby.PostText(2, "erin@0@4000@10.0.0.5@4000@a b");
    ASSERT_TRUE(WaitFor([&] { return !lobby.Pump(); })); // the game ends after it has heard
    std::ifstream in(out);
    std::string line, all;
    while (std::getline(in, line)) all += line + "\n";
    EXPECT_NE(all.find("host erin@0@4000@10.0.0.5@4000@a b\n"), std::string::npos) << all;
}

} // namespace
