#include "connection/clTCPProtocol.h"

#include "Loopback.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>

using namespace loopback;

namespace {
std::vector<uint8_t> Sequence(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 251);
    return v;
}
} // namespace

TEST(clTCPClient, ConnectSendAndReadOverLoopback)
{
    RawListener listener;
    clTCPClient client;
    ASSERT_TRUE(client.Connect(Loopback(), listener.port));
    EXPECT_EQ(client.m_connected, 1);
    EXPECT_EQ(client.m_error, 0);
    const int peer = listener.AcceptOne();
    ASSERT_GE(peer, 0);

    const auto out = Sequence(2500);
    ASSERT_TRUE(client.Send(out.data(), 2500));
    EXPECT_EQ(ReadExactly(peer, 2500), out);

    WriteAll(peer, out.data(), 2500);
    ASSERT_TRUE(PumpUntil([&] { return client.Read() && client.m_input.m_byteCount == 2500; }));
    std::vector<uint8_t> in(2500);
    client.m_input.Pop(2500, in.data());
    EXPECT_EQ(in, out);

    char address[129];
    uint16_t port = 0;
    client.GetPeerAddress(address, port);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_EQ(port, listener.port);
    EXPECT_FALSE(client.Send(out.data(), 0));
    close(peer);
}

TEST(clTCPClient, PeerCloseShowsAsMinusOne)
{
    RawListener listener;
    clTCPClient client;
    ASSERT_TRUE(client.Connect(Loopback(), listener.port));
    close(listener.AcceptOne());
    ASSERT_TRUE(PumpUntil([&] { return !client.Read(); }));
    EXPECT_EQ(client.m_error, clErrorPeerClosed);
    EXPECT_TRUE(client.Close());
    EXPECT_EQ(client.m_connected, 0);
}

TEST(clTCPClient, RefusedConnectFailsWithTheSocketError)
{
    clTCPClient client;
    EXPECT_FALSE(client.Connect(Loopback(), FreePort()));
    EXPECT_EQ(client.m_error, WSAECONNREFUSED);
    EXPECT_EQ(client.m_socket.m_handle, INVALID_SOCKET);
    EXPECT_FALSE(client.Connect("no-such-host.invalid", 1));
    EXPECT_NE(client.m_error, 0);

    // A later successful connect clears the error.
    RawListener listener;
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.port));
    EXPECT_EQ(client.m_error, 0);
}

// Small socket buffers on both ends, so that a large send is refused in part.
static void ShrinkBuffers(clTCPClient& client, int peer)
{
    int small = 4096;
    setsockopt(client.m_socket.m_handle, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
}

// Flushes the client while the peer reads, until at least n bytes came.
static bool FlushUntilReceived(clTCPClient& client, int peer, std::vector<uint8_t>& got, size_t n)
{
    return PumpUntil(
        [&] {
            EXPECT_TRUE(client.Flush());
            uint8_t buf[65536];
            ssize_t r;
            while ((r = recv(peer, buf, sizeof buf, MSG_DONTWAIT)) > 0) got.insert(got.end(), buf, buf + r);
            return got.size() >= n;
        },
        20000);
}

TEST(clTCPClient, WhatTheSocketRefusesWaitsInOrderInTheOutputFifo)
{
    RawListener listener;
    clTCPClient client;
    ASSERT_TRUE(client.Connect(Loopback(), listener.port));
    const int peer = listener.AcceptOne();
    ShrinkBuffers(client, peer);
    const auto out = Sequence(300000);
    ASSERT_TRUE(client.Send(out.data(), uint32_t(out.size())));
    EXPECT_GT(client.m_output.m_byteCount, 0);
    const auto more = Sequence(1000);
    ASSERT_TRUE(client.Send(more.data(), 1000)); // behind the older bytes
    std::vector<uint8_t> got;
    std::vector<uint8_t> want(out.size() + more.size());
    std::copy(out.begin(), out.end(), want.begin());
    std::copy(more.begin(), more.end(), want.begin() + std::ptrdiff_t(out.size()));
    ASSERT_TRUE(FlushUntilReceived(client, peer, got, want.size())) << got.size() << " of " << want.size();
    EXPECT_EQ(got, want);
    EXPECT_EQ(client.m_output.m_byteCount, 0);
    close(peer);
}

// A gather write is the write of its buffers joined: what the socket refuses,
// from the middle of a buffer on, waits in order (empty buffers included); a
// later gather is refused while it waits (the caller keeps it, nothing is
// copied) and goes out behind it once it is written.
TEST(clTCPClient, GatherWriteKeepsItsOrderAcrossARefusingSocket)
{
    RawListener listener;
    clTCPClient client;
    ASSERT_TRUE(client.Connect(Loopback(), listener.port));
    const int peer = listener.AcceptOne();
    ShrinkBuffers(client, peer);
    auto data = Sequence(400000);
    const uint32_t cuts[] = {0, 7, 7, 150000, 150001, 399000, 400000}; // pieces of 7, 0, 149993, 1, 248999, 1000
    std::vector<WSABUF> first;
    for (size_t i = 0; i + 1 < std::size(cuts); ++i)
        first.push_back(WSABUF{cuts[i + 1] - cuts[i], reinterpret_cast<char*>(data.data()) + cuts[i]});
    WSABUF none{0, nullptr};
    EXPECT_FALSE(client.SendV(&none, 1)) << "nothing to write";
    ASSERT_TRUE(client.SendV(first.data(), uint32_t(first.size())));
    EXPECT_GT(client.m_output.m_byteCount, 0);
    auto more = Sequence(3000);
    WSABUF second[] = {{1000, reinterpret_cast<char*>(more.data())}, {2000, reinterpret_cast<char*>(more.data()) + 1000}};
    const int32_t waiting = client.m_output.m_byteCount;
    EXPECT_FALSE(client.SendV(second, 2));
    EXPECT_EQ(client.m_output.m_byteCount, waiting) << "nothing of the later gather is copied";
    std::vector<uint8_t> got;
    ASSERT_TRUE(FlushUntilReceived(client, peer, got, data.size())) << got.size() << " of " << data.size();
    ASSERT_EQ(client.m_output.m_byteCount, 0);
    ASSERT_TRUE(client.SendV(second, 2));
    std::vector<uint8_t> want(data);
    want.insert(want.end(), more.begin(), more.end());
    ASSERT_TRUE(FlushUntilReceived(client, peer, got, want.size())) << got.size() << " of " << want.size();
    EXPECT_EQ(got, want);
    close(peer);
}

// Reads and flushes of one thread pass their bytes through one kept buffer:
// a stream both ways at once, each larger than that buffer, with the two
// calls alternating, must arrive whole and in order in both directions.
TEST(clTCPClient, ReadsBetweenFlushesKeepBothStreamsApart)
{
    RawListener listener;
    clTCPClient client;
    ASSERT_TRUE(client.Connect(Loopback(), listener.port));
    const int peer = listener.AcceptOne();
    int small = 8192;
    setsockopt(client.m_socket.m_handle, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const auto up = Sequence(300000);
    std::vector<uint8_t> down(200000);
    for (size_t i = 0; i < down.size(); ++i) down[i] = uint8_t(i * 13 + i / 509 + 1);
    ASSERT_TRUE(client.Send(up.data(), uint32_t(up.size())));
    ASSERT_GT(client.m_output.m_byteCount, int32_t(clTCPProtocol::FlushChunk)); // several flushes to go
    std::vector<uint8_t> gotUp, gotDown;
    size_t sentDown = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (sentDown < down.size()) {
                const ssize_t n = send(peer, down.data() + sentDown, down.size() - sentDown, MSG_DONTWAIT);
                if (n > 0) sentDown += size_t(n);
            }
            EXPECT_TRUE(client.Flush());
            EXPECT_TRUE(client.Read());
            std::vector<uint8_t> in(size_t(client.m_input.m_byteCount));
            if (!in.empty()) client.m_input.Pop(int32_t(in.size()), in.data());
            gotDown.insert(gotDown.end(), in.begin(), in.end());
            uint8_t buf[65536];
            ssize_t r;
            while ((r = recv(peer, buf, sizeof buf, MSG_DONTWAIT)) > 0) gotUp.insert(gotUp.end(), buf, buf + r);
            return gotUp.size() == up.size() && gotDown.size() == down.size();
        },
        20000))
        << gotUp.size() << " of " << up.size() << " up, " << gotDown.size() << " of " << down.size() << " down";
    EXPECT_EQ(gotUp, up);
    EXPECT_EQ(gotDown, down);
    close(peer);
}

TEST(clTCPClient, ReceiveTimeOutOnTheRuleClock)
{
    FakeClock clock;
    RawListener listener;
    clTCPClient client;
    ASSERT_TRUE(client.Connect(Loopback(), listener.port));
    const int peer = listener.AcceptOne();
    client.SetTimeout(180);
    clock.Advance(180000);
    EXPECT_TRUE(client.Read()); // not more than 180 s yet
    WriteAll(peer, "x", 1);
    ASSERT_TRUE(PumpUntil([&] { return client.Read() && client.m_input.m_byteCount == 1; }));
    clock.Advance(180001);
    EXPECT_FALSE(client.Read());
    EXPECT_EQ(client.m_error, clErrorTimeout);
    close(peer);
}

TEST(clTCPServer, AcceptsWithoutWaitingAndStaysUsable)
{
    LocalOnly local;
    clTCPServer server;
    const uint16_t port = FreePort();
    ASSERT_TRUE(server.Listen(port));
    server.SetTimeout(42);
    EXPECT_EQ(server.Accept(), nullptr);
    EXPECT_EQ(server.m_error, WSAEWOULDBLOCK);
    const int raw = RawConnect(port);
    ASSERT_GE(raw, 0);
    std::unique_ptr<clTCPClient> accepted;
    ASSERT_TRUE(PumpUntil([&] { return (accepted.reset(server.Accept()), accepted != nullptr); }));
    EXPECT_EQ(accepted->m_connected, 1);
    EXPECT_EQ(accepted->m_timeout, 42);
    WriteAll(raw, "hello", 5);
    ASSERT_TRUE(PumpUntil([&] { return accepted->Read() && accepted->m_input.m_byteCount == 5; }));
    close(raw);

    clTCPServer second;
    EXPECT_FALSE(second.Listen(port)); // taken
    EXPECT_EQ(second.m_error, WSAEADDRINUSE);
}

TEST(clTCPProtocol, ReadIsBoundedPerCall)
{
    RawListener listener;
    clTCPClient client;
    ASSERT_TRUE(client.Connect(Loopback(), listener.port));
    const int peer = listener.AcceptOne();
    int big = 8 << 20;
    setsockopt(client.m_socket.m_handle, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    const auto out = Sequence(1 << 20);
    WriteAll(peer, out.data(), out.size());
    PumpUntil([&] {
        int waiting = 0;
        ioctl(client.m_socket.m_handle, FIONREAD, &waiting);
        return waiting >= int(clTCPProtocol::MaxReceivesPerRead * clTCPProtocol::SliceSize);
    });
    ASSERT_TRUE(client.Read());
    EXPECT_LE(client.m_input.m_byteCount, int32_t(clTCPProtocol::MaxReceivesPerRead * clTCPProtocol::SliceSize));
    EXPECT_GT(client.m_input.m_byteCount, 0);
    close(peer);
}

namespace {
// A taker that records what it was handed and uses a set number of bytes.
struct Taking {
    static uint32_t Take(void* self, uint8_t* bytes, uint32_t length)
    {
        auto* t = static_cast<Taking*>(self);
        t->seen.assign(bytes, bytes + length);
        ++t->calls;
        return t->uses(length);
    }
    std::function<uint32_t(uint32_t)> uses;
    std::vector<uint8_t> seen;
    int calls = 0;
};

std::vector<uint8_t> Queued(clFifo& fifo)
{
    std::vector<uint8_t> v(size_t(fifo.m_byteCount));
    fifo.Peek(uint32_t(v.size()), v.data());
    return v;
}
} // namespace

// Bytes waiting in the input go in front of the received ones; what the taker
// does not use goes back to the input, in order; a taker that claims more
// than it was handed empties it.
TEST(clTCPProtocol, ATakerSeesWaitingThenReceivedBytesAndLeavesTheRest)
{
    RawListener listener;
    clTCPClient client;
    ASSERT_TRUE(client.Connect(Loopback(), listener.port));
    const int peer = listener.AcceptOne();
    const auto out = Sequence(1000);
    WriteAll(peer, out.data(), 300);
    ASSERT_TRUE(PumpUntil([&] { return client.Read() && client.m_input.m_byteCount == 300; }));

    Taking taking;
    taking.uses = [](uint32_t length) { return length == 1000 ? 450u : 0u; };
    WriteAll(peer, out.data() + 300, 700);
    ASSERT_TRUE(PumpUntil([&] { return client.Read(&Taking::Take, &taking) && taking.seen.size() == 1000; }));
    EXPECT_EQ(taking.seen, out);
    EXPECT_EQ(Queued(client.m_input), std::vector<uint8_t>(out.begin() + 450, out.end()));

    taking.uses = [](uint32_t length) { return length + 100; };
    WriteAll(peer, out.data(), 10);
    ASSERT_TRUE(PumpUntil([&] { return client.Read(&Taking::Take, &taking) && taking.seen.size() == 560; }));
    EXPECT_EQ(client.m_input.m_byteCount, 0);
    close(peer);
}

// With more waiting than is carried, and when the read fails, every byte goes
// to the input in order and the taker is not called.
TEST(clTCPProtocol, ATakerIsPassedByWhenMuchWaitsOrTheReadFails)
{
    RawListener listener;
    clTCPClient client;
    ASSERT_TRUE(client.Connect(Loopback(), listener.port));
    const int peer = listener.AcceptOne();
    const auto out = Sequence(clTCPProtocol::CarryBytes + 2000);
    const size_t first = clTCPProtocol::CarryBytes + 1;
    WriteAll(peer, out.data(), first);
    ASSERT_TRUE(PumpUntil([&] { return client.Read() && client.m_input.m_byteCount == int32_t(first); }));

    Taking taking;
    taking.uses = [](uint32_t length) { return length; };
    WriteAll(peer, out.data() + first, 999);
    ASSERT_TRUE(PumpUntil(
        [&] { return client.Read(&Taking::Take, &taking) && client.m_input.m_byteCount == int32_t(first + 999); }));
    EXPECT_EQ(taking.calls, 0);
    std::vector<uint8_t> all(first + 999);
    client.m_input.Pop(int32_t(all.size()), all.data());
    EXPECT_EQ(all, std::vector<uint8_t>(out.begin(), out.begin() + all.size()));

    // Once the read has failed (the peer closed), the waiting bytes stay where they are.
    WriteAll(peer, out.data(), 20);
    ASSERT_TRUE(PumpUntil([&] { return client.Read() && client.m_input.m_byteCount == 20; }));
    close(peer);
    ASSERT_TRUE(PumpUntil([&] { return !client.Read(); }));
    EXPECT_FALSE(client.Read(&Taking::Take, &taking));
    EXPECT_EQ(client.m_error, clErrorPeerClosed);
    EXPECT_EQ(taking.calls, 0);
    EXPECT_EQ(Queued(client.m_input), std::vector<uint8_t>(out.begin(), out.begin() + 20));
}
