#include "connection/clConnectElem.h"

#include "Loopback.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <random>
#include <thread>
#include <unistd.h>

using namespace loopback;

namespace {

// A client element connected to a raw peer on loopback.
struct ClientAndPeer {
    explicit ClientAndPeer(int32_t keepAlive = 0, int32_t timeout = 180)
        : elem(clConnectFlagTCP, keepAlive, 4, 1, timeout)
    {
        EXPECT_TRUE(elem.Connect("127.0.0.1", listener.port, 0));
        peer = listener.AcceptOne();
    }
    ~ClientAndPeer() { close(peer); }
    std::unique_ptr<clMessage> Next()
    {
        std::unique_ptr<clMessage> m;
        PumpUntil([&] {
            elem.Engine();
            m.reset(elem.GetMessage());
            return m != nullptr;
        });
        return m;
    }
    RawListener listener;
    clConnectElem elem;
    int peer = -1;
};

std::vector<uint8_t> Frame(uint8_t type, const char* text = nullptr)
{
    clDataList list;
    if (text) list.AddString(text);
    return EncodeMessage(clTqMessage(type, 0, 1, 4, &list));
}

} // namespace

namespace {
// Segments the socket has sent so far. The C library's tcp_info stops short
// of the kernel's; the counter follows it there (Linux 4.2 and later).
struct TcpInfoWithCounters {
    tcp_info base;
    uint64_t pacingRate, maxPacingRate, bytesAcked, bytesReceived;
    uint32_t segsOut, segsIn;
};

uint32_t SegmentsOut(int fd)
{
    TcpInfoWithCounters info{};
    socklen_t len = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 || len < sizeof info) return 0;
    return info.segsOut;
}

// A service frame of exactly size bytes (at least 11) whose block comes from index.
clDataList BlockOf(uint32_t index, size_t size)
{
    std::vector<uint8_t> block(size - 11);
    for (size_t k = 0; k < block.size(); ++k) block[k] = uint8_t(index * 31 + k);
    clDataList list;
    list.AddBinary(block.data(), uint32_t(block.size()));
    return list;
}

// The frames of count messages (types 100 + i % 100) whose sizes cycle through sizes.
template <size_t N>
std::vector<uint8_t> StreamOf(uint32_t count, const size_t (&sizes)[N])
{
    std::vector<uint8_t> stream;
    for (uint32_t i = 0; i < count; ++i) {
        const clDataList payload = BlockOf(i, sizes[i % N]);
        const auto frame = EncodeMessage(clTqMessage(uint8_t(100 + i % 100), 0, 1, 4, &payload));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

// The messages of StreamOf(count, sizes), whole and in order.
template <size_t N>
void ExpectStreamOf(const std::vector<std::unique_ptr<clMessage>>& got, uint32_t count, const size_t (&sizes)[N])
{
    ASSERT_EQ(got.size(), count);
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(got[i]->m_kind, clMessageKindService);
        const auto& m = static_cast<const clTqMessage&>(*got[i]);
        EXPECT_EQ(m.m_type, 100 + i % 100) << i; // never 6, the connect-id message
        const clDataList want = BlockOf(i, sizes[i % N]);
        clDataBin* block = nullptr;
        clDataBin* wantBlock = nullptr;
        ASSERT_TRUE(m.m_payload->GetBinaryItemAt(block, 0)) << i;
        ASSERT_TRUE(want.GetBinaryItemAt(wantBlock, 0));
        EXPECT_TRUE(*block == *wantBlock) << "frame " << i;
    }
}
} // namespace

TEST(clConnectElem, AFrameGoesOutInOneWriteAndArrivesWhole)
{
    ClientAndPeer c;
    const clDataList payload = BlockOf(5, 4096);
    const auto want = EncodeMessage(clTqMessage(24, 0, 4, 1, &payload));
    ASSERT_EQ(want.size(), 4096u);
    const uint32_t before = SegmentsOut(c.elem.m_tcp->m_socket.m_handle);
    ASSERT_TRUE(c.elem.SendMessage(24, 4, 1, payload));
    ASSERT_TRUE(c.elem.Engine());
    EXPECT_EQ(c.elem.m_send.m_count, 0);
    // One send call: the 4 KiB frame leaves as one segment, not as five.
    EXPECT_EQ(SegmentsOut(c.elem.m_tcp->m_socket.m_handle) - before, 1u);
    EXPECT_EQ(ReadExactly(c.peer, want.size()), want);

    // Many small messages go out together, in order, their bytes unchanged.
    std::vector<uint8_t> stream;
    for (uint32_t i = 0; i < 300; ++i) {
        const clDataList small = BlockOf(i, 100);
        const auto frame = EncodeMessage(clTqMessage(24, 0, 4, 1, &small));
        stream.insert(stream.end(), frame.begin(), frame.end());
        c.elem.SendMessage(24, 4, 1, small);
    }
    ASSERT_TRUE(c.elem.Engine());
    EXPECT_EQ(c.elem.m_send.m_count, 0);
    EXPECT_EQ(ReadExactly(c.peer, stream.size()), stream);
}

TEST(clConnectElem, ManyFramesInOneWriteDecodeInOrder)
{
    ClientAndPeer c;
    // Sizes mixed so that frames straddle the 1000-byte receives and the
    // FIFO's blocks, and equal sizes alternate with others.
    const size_t sizes[] = {100, 100, 11, 57, 1000, 100, 1013, 4096, 100, 1024, 999, 100};
    const uint32_t count = 240;
    const std::vector<uint8_t> stream = StreamOf(count, sizes);
    // The writer gives up after 5 s without progress rather than hang the test.
    timeval limit{5, 0};
    setsockopt(c.peer, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::thread writer([&] { WriteAll(c.peer, stream.data(), stream.size()); });
    std::vector<std::unique_ptr<clMessage>> got;
    PumpUntil([&] {
        EXPECT_TRUE(c.elem.Engine());
        while (clMessage* m = c.elem.GetMessage()) got.emplace_back(m);
        return got.size() >= count;
    });
    writer.join();
    ExpectStreamOf(got, count, sizes);
}

TEST(clConnectElem, MessageInTwoSegmentsIsQueuedAfterTheSecond)
{
    ClientAndPeer c;
    const auto frame = Frame(24, "hello");
    WriteAll(c.peer, frame.data(), 4);
    ASSERT_TRUE(PumpUntil([&] { return c.elem.Engine() && c.elem.m_tcp->m_input.m_byteCount == 4; }));
    EXPECT_EQ(c.elem.m_rcv.m_count, 0);
    WriteAll(c.peer, frame.data() + 4, frame.size() - 4);
    auto m = c.Next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_type, 24);
}

TEST(clConnectElem, TwoMessagesInOneSegmentNeedOnePump)
{
    ClientAndPeer c;
    auto both = Frame(20, "a");
    const auto second = Frame(21, "b");
    both.insert(both.end(), second.begin(), second.end());
    WriteAll(c.peer, both.data(), both.size());
    ASSERT_TRUE(PumpUntil([&] {
        c.elem.Engine();
        return c.elem.m_rcv.m_count == 2;
    }));
    EXPECT_EQ(c.elem.m_tcp->m_input.m_byteCount, 0);
}

TEST(clConnectElem, ArbitrarySegmentSplitsDeliverEveryMessageInOrder)
{
    ClientAndPeer c;
    std::vector<uint8_t> stream;
    for (int i = 0; i < 200; ++i) {
        std::string text(size_t(i * 13 % 3000), char('a' + i % 26));
        const auto f = Frame(uint8_t(i % 200 + 10), text.c_str());
        stream.insert(stream.end(), f.begin(), f.end());
    }
    std::mt19937 gen(3);
    size_t at = 0;
    int received = 0;
    while (at < stream.size()) {
        const size_t n = std::min(stream.size() - at, size_t(gen() % 1500 + 1));
        WriteAll(c.peer, stream.data() + at, n);
        at += n;
        ASSERT_TRUE(c.elem.Engine());
        while (std::unique_ptr<clMessage> m{c.elem.GetMessage()}) {
            EXPECT_EQ(m->m_type, received % 200 + 10);
            ++received;
        }
    }
    while (received < 200) {
        auto m = c.Next();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->m_type, received % 200 + 10);
        ++received;
    }
}

TEST(clConnectElem, OversizedHeaderBreaksTheConnection)
{
    TraceRecorder trace;
    ClientAndPeer c;
    const uint8_t header[6] = {0x2D, 0xC6, 0xC1, 0, 1, 0}; // 3,000,001
    WriteAll(c.peer, header, 6);
    ASSERT_TRUE(PumpUntil([&] { return !c.elem.Engine(); }));
    EXPECT_TRUE(trace.Saw("The Message format is not correct"));

    ClientAndPeer d;
    const uint8_t tiny[6] = {0, 0, 5, 0, 1, 0};
    WriteAll(d.peer, tiny, 6);
    EXPECT_TRUE(PumpUntil([&] { return !d.elem.Engine(); }));
}

TEST(clConnectElem, UndecodableMessageBreaksTheConnection)
{
    TraceRecorder trace;
    ClientAndPeer c;
    uint8_t frame[7] = {0, 0, 7, 0x80, 1, 0, 0}; // kind 2
    WriteAll(c.peer, frame, 7);
    ASSERT_TRUE(PumpUntil([&] { return !c.elem.Engine(); }));
    EXPECT_TRUE(trace.Saw("Error decoding message"));
}

TEST(clConnectElem, KeepAliveOnTheRuleClock)
{
    FakeClock clock;
    ClientAndPeer c(30);
    ASSERT_TRUE(c.elem.Engine());
    clock.Advance(30000);
    ASSERT_TRUE(c.elem.Engine()); // exactly 30 s: nothing yet
    EXPECT_EQ(c.elem.m_send.m_count, 0);
    clock.Advance(1);
    ASSERT_TRUE(c.elem.Engine()); // queued...
    ASSERT_TRUE(c.elem.Engine()); // ...and written
    const auto alive = ReadExactly(c.peer, 6);
    EXPECT_EQ(alive, (std::vector<uint8_t>{0, 0, 6, 0, 58, 0x41}));
    clock.Advance(29000);
    ASSERT_TRUE(c.elem.Engine());
    ASSERT_TRUE(c.elem.Engine());
    EXPECT_EQ(c.elem.m_send.m_count, 0);
    clock.Advance(1001);
    ASSERT_TRUE(c.elem.Engine());
    ASSERT_TRUE(c.elem.Engine());
    EXPECT_EQ(ReadExactly(c.peer, 6).size(), 6u);
}

TEST(clConnectElem, ReceiveTimeOutOnTheRuleClock)
{
    FakeClock clock;
    ClientAndPeer c(0, 180);
    clock.Advance(180000);
    ASSERT_TRUE(c.elem.Engine());
    clock.Advance(1000);
    EXPECT_FALSE(c.elem.Engine());
    EXPECT_EQ(c.elem.m_tcp->m_error, clErrorTimeout);
}

TEST(clConnectElem, PeerCloseAndRefusedConnect)
{
    ClientAndPeer c;
    close(c.peer);
    c.peer = -1;
    ASSERT_TRUE(PumpUntil([&] { return !c.elem.Engine(); }));
    EXPECT_EQ(c.elem.m_tcp->m_error, clErrorPeerClosed);

    clConnectElem refused(clConnectFlagTCP, 0, 4, 1, 180);
    EXPECT_FALSE(refused.Connect("127.0.0.1", FreePort(), 0));
    EXPECT_FALSE(refused.Engine());
    EXPECT_FALSE(refused.Connect("not a host name at all", 80, 0));
    RawListener later;
    EXPECT_TRUE(refused.Connect("127.0.0.1", later.port, 0)); // reusable
}

TEST(clConnectElem, SendsMessagesAndAcceptsConnectIdSilently)
{
    ClientAndPeer c;
    clDataList payload;
    payload.AddString("alias");
    c.elem.SendMessage(102, 4, 1, payload);
    ASSERT_TRUE(c.elem.Engine());
    auto expected = EncodeMessage(clTqMessage(102, 0, 4, 1, &payload));
    EXPECT_EQ(ReadExactly(c.peer, expected.size()), expected);

    clDataList id;
    const int32_t value = 1234;
    id.AddNumber(value);
    auto frames = EncodeMessage(clTqMessage(clConnectIdType, 0, 2, 8, &id));
    auto next = Frame(24, "after");
    frames.insert(frames.end(), next.begin(), next.end());
    WriteAll(c.peer, frames.data(), frames.size());
    ASSERT_TRUE(PumpUntil([&] {
        c.elem.Engine();
        return c.elem.m_rcv.m_count == 2;
    }));
    EXPECT_EQ(c.elem.GetMessage(), nullptr); // consumed
    EXPECT_EQ(c.elem.m_peerConnectId, 1234);
    std::unique_ptr<clMessage> m(c.elem.GetMessage());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_type, 24);
}

TEST(clConnectElem, OverwritingGameMessageWithoutUdpIsDroppedByThePump)
{
    ClientAndPeer c;
    EXPECT_TRUE(c.elem.IsUDPReady());
    EXPECT_TRUE(c.elem.SendGameMessage(1, 7, clFlagOverwrite, "x", 1));
    EXPECT_EQ(c.elem.m_pendingUdp.size(), 1u);
    ASSERT_TRUE(c.elem.Engine());
    EXPECT_TRUE(c.elem.m_pendingUdp.empty());
    // A game message without the flag travels by TCP with the seven-byte header.
    EXPECT_TRUE(c.elem.SendGameMessage(4, 0x0102, 0, "ab", 2));
    ASSERT_TRUE(c.elem.Engine());
    const auto wire = ReadExactly(c.peer, 9);
    ASSERT_EQ(wire.size(), 9u);
    EXPECT_EQ(wire[3], 0x40);
    EXPECT_EQ(wire[5], 0x02);
    EXPECT_EQ(wire[6], 0x01);
}

TEST(clConnectElem, PendingDatagramsReplaceTheirOlderTwin)
{
    clConnectElem e(0, 0, 4, 1, 0); // neither side: always ready
    e.SendGameMessage(2, 5, clFlagOverwrite, "\x01\x02\x03", 3);
    e.SendGameMessage(2, 5, clFlagOverwrite, "\x01\x02\x04", 3); // another target
    e.SendGameMessage(2, 5, clFlagOverwrite, "\x01\x02\x03\x09", 4);
    e.SendGameMessage(1, 5, clFlagOverwrite, "\x01\x07", 2);
    e.SendGameMessage(1, 5, clFlagOverwrite, "\x01\x08", 2); // mode 1 compares one byte
    e.SendGameMessage(1, 5, clFlagOverwrite, "", 0);
    ASSERT_EQ(e.m_pendingUdp.size(), 4u);
    auto it = e.m_pendingUdp.begin();
    EXPECT_EQ((*it++)->m_payload[2], 4);
    EXPECT_EQ((*it++)->m_length, 4u);
    EXPECT_EQ((*it++)->m_payload[1], 8);
    EXPECT_EQ((*it)->m_length, 0u);
}

TEST(clConnectElem, MillisecondCounterRuns)
{
    ASSERT_TRUE(clInitTimer());
    const int32_t a = clGetTimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int32_t b = clGetTimeMs();
    EXPECT_GE(b - a, 19);
    EXPECT_LT(b - a, 2000);
}

namespace {
// Writes as much of bytes as the socket takes now, from offset on.
size_t WriteSome(int fd, const std::vector<uint8_t>& bytes, size_t offset)
{
    while (offset < bytes.size()) {
        const ssize_t w = send(fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w <= 0) break;
        offset += size_t(w);
    }
    return offset;
}
} // namespace

TEST(clConnectElem, InputStaysBoundedWhileTheOwnerTakesNothing)
{
    // A peer streaming small valid frames faster than they are taken: the
    // receive queue fills, then reading pauses instead of growing the input.
    ClientAndPeer c;
    const auto frame = Frame(24, "a frame of some length, well under a hundred bytes");
    const size_t frames = 400000;
    std::vector<uint8_t> stream;
    stream.reserve(frame.size() * frames);
    for (size_t i = 0; i < frames; ++i) stream.insert(stream.end(), frame.begin(), frame.end());
    size_t written = 0;
    int32_t most = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (written < stream.size() && std::chrono::steady_clock::now() < end) {
        written = WriteSome(c.peer, stream, written);
        ASSERT_TRUE(c.elem.Engine());
        most = std::max(most, c.elem.m_tcp->m_input.m_byteCount);
    }
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(c.elem.Engine());
        most = std::max(most, c.elem.m_tcp->m_input.m_byteCount);
    }
    EXPECT_EQ(c.elem.m_rcv.m_count, clMaxQueueElements);
    EXPECT_LT(written, stream.size()); // the peer was held back
    EXPECT_LE(most, clTCPProtocol::InputBound + int32_t(clTCPProtocol::SliceSize));
    // Taking the messages lets the rest in, every frame in order, and the
    // drained input gives its blocks back.
    const int64_t releases = clFifo::Releases();
    size_t got = 0;
    bool intact = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got < frames && std::chrono::steady_clock::now() < until) {
        written = WriteSome(c.peer, stream, written);
        ASSERT_TRUE(c.elem.Engine());
        while (clMessage* m = c.elem.GetMessage()) {
            intact = intact && m->m_type == 24;
            delete m;
            ++got;
        }
    }
    EXPECT_TRUE(intact);
    EXPECT_EQ(got, frames);
    EXPECT_EQ(c.elem.m_tcp->m_input.m_byteCount, 0);
    EXPECT_TRUE(c.elem.m_tcp->m_input.empty());
    EXPECT_GT(clFifo::Releases(), releases);
}

struct TrickleCase {
    const char* name;
    int64_t stepMs;   // rule-clock time between pumps
    bool oneByteEach; // the peer sends one more byte of the frame every step
};

class clConnectElemTrickle : public ::testing::TestWithParam<TrickleCase> {};

TEST_P(clConnectElemTrickle, FrameNotCompleteWithinItsDeadlineDropsTheConnection)
{
    FakeClock clock;
    TraceRecorder trace;
    ClientAndPeer c(0, 180);
    const uint8_t header[7] = {0x2D, 0xC6, 0xC0, 0, 24, 0x14, 0}; // 3,000,000 bytes announced
    WriteAll(c.peer, header, sizeof header);
    ASSERT_TRUE(PumpUntil([&] { return c.elem.Engine() && c.elem.m_tcp->m_input.m_byteCount == 7; }));
    int64_t elapsed = 0;
    while (elapsed + GetParam().stepMs <= clConnectElem::FrameDeadlineMs) {
        clock.Advance(GetParam().stepMs);
        elapsed += GetParam().stepMs;
        if (GetParam().oneByteEach) {
            const uint8_t b = 0;
            WriteAll(c.peer, &b, 1);
            const int32_t want = c.elem.m_tcp->m_input.m_byteCount + 1;
            ASSERT_TRUE(PumpUntil([&] { return c.elem.Engine() && c.elem.m_tcp->m_input.m_byteCount == want; }));
        } else {
            ASSERT_TRUE(c.elem.Engine()) << "after " << elapsed << " ms";
        }
    }
    clock.Advance(clConnectElem::FrameDeadlineMs + 1 - elapsed);
    EXPECT_FALSE(c.elem.Engine());
    EXPECT_TRUE(trace.Saw("not complete"));
    EXPECT_EQ(c.elem.m_tcp->m_input.m_byteCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Peers, clConnectElemTrickle,
                         ::testing::Values(TrickleCase{"Silent", 10000, false}, TrickleCase{"OneByteASecond", 1000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(clConnectElem, ReconnectStartsWithEmptyInput)
{
    // A partial frame left by the first connection must not prefix the next.
    RawListener listener;
    clConnectElem elem(clConnectFlagTCP, 0, 4, 1, 180);
    ASSERT_TRUE(elem.Connect("127.0.0.1", listener.port, 0));
    int peer = listener.AcceptOne();
    const auto frame = Frame(24, "hello");
    WriteAll(peer, frame.data(), 4);
    ASSERT_TRUE(PumpUntil([&] { return elem.Engine() && elem.m_tcp->m_input.m_byteCount == 4; }));
    ASSERT_TRUE(elem.Disconnect());
    close(peer);
    ASSERT_TRUE(elem.Connect("127.0.0.1", listener.port, 0));
    peer = listener.AcceptOne();
    WriteAll(peer, frame.data(), frame.size());
    std::unique_ptr<clMessage> m;
    ASSERT_TRUE(PumpUntil([&] {
        if (!elem.Engine()) return true;
        m.reset(elem.GetMessage());
        return m != nullptr;
    }));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_type, 24);
    close(peer);
}

namespace {
// Resident memory of the process in bytes.
int64_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return int64_t(resident) * sysconf(_SC_PAGESIZE);
}
} // namespace

TEST(clConnectElem, PartialFramesGiveTheirMemoryBackWhenTheirConnectionsGo)
{
    // Twenty connections each hold most of a 3,000,000-byte frame; their
    // peers go away. The connection layer's own count of held bytes says what
    // the frames took and that all of it went back; without the sanitizer's
    // allocator (which keeps freed memory in quarantine) the heap's pages
    // must go back too, not only its free lists.
    const int64_t heldBefore = clFifo::HeldBytes();
    const int64_t residentBefore = ResidentBytes();
    std::vector<std::unique_ptr<ClientAndPeer>> links;
    std::vector<std::unique_ptr<char[]>> between; // small blocks that outlive the frames
    const uint8_t header[7] = {0x2D, 0xC6, 0xC0, 0, 24, 0x14, 0};
    const std::vector<uint8_t> body(2000000, 0x5A);
    for (int i = 0; i < 20; ++i) {
        links.push_back(std::make_unique<ClientAndPeer>());
        ClientAndPeer& c = *links.back();
        WriteAll(c.peer, header, sizeof header);
        size_t written = 0;
        ASSERT_TRUE(PumpUntil([&] {
            written = WriteSome(c.peer, body, written);
            between.emplace_back(new char[64]);
            return c.elem.Engine() && c.elem.m_tcp->m_input.m_byteCount == int32_t(sizeof header + body.size());
        }));
    }
    const int64_t heldHolding = clFifo::HeldBytes();
    const int64_t residentHolding = ResidentBytes();
    EXPECT_GE(heldHolding - heldBefore, 20 * int64_t(sizeof header + body.size()));
    for (auto& c : links) {
        close(c->peer);
        c->peer = -1;
        EXPECT_TRUE(PumpUntil([&] { return !c->elem.Engine(); }));
    }
    links.clear();
    EXPECT_EQ(clFifo::HeldBytes(), heldBefore) << "holding " << heldHolding;
#if !defined(__SANITIZE_ADDRESS__)
    const int64_t residentAfter = ResidentBytes();
    EXPECT_GT(residentHolding - residentBefore, 30 << 20);
    EXPECT_LT(residentAfter - residentBefore, 10 << 20)
        << "before " << residentBefore << ", holding " << residentHolding << ", after " << residentAfter;
#else
    (void)residentBefore;
    (void)residentHolding;
#endif
}

// Frames around the most a pump carries in front of its receive (and one
// longer than a whole read), cut at random places, arrive whole and in order,
// whichever way each pump takes them: where they were received or from the
// input.
TEST(clConnectElem, FramesAroundTheCarriedStartArriveWholeInOrder)
{
    ClientAndPeer c;
    const size_t carry = clTCPProtocol::CarryBytes;
    const size_t sizes[] = {100, carry - 1, 100, carry, carry + 1, 11, 3 * carry, 100, 70000, carry - 11, 12};
    const uint32_t count = 60;
    const std::vector<uint8_t> stream = StreamOf(count, sizes);
    std::mt19937 gen(11);
    std::vector<std::unique_ptr<clMessage>> got;
    for (size_t at = 0; at < stream.size();) {
        const size_t n = std::min(stream.size() - at, size_t(gen() % 20000 + 1));
        WriteAll(c.peer, stream.data() + at, n);
        at += n;
        ASSERT_TRUE(c.elem.Engine());
        while (clMessage* m = c.elem.GetMessage()) got.emplace_back(m);
    }
    PumpUntil([&] {
        EXPECT_TRUE(c.elem.Engine());
        while (clMessage* m = c.elem.GetMessage()) got.emplace_back(m);
        return got.size() >= count;
    });
    ExpectStreamOf(got, count, sizes);
    EXPECT_EQ(c.elem.m_tcp->m_input.m_byteCount, 0);
}

// One pump decodes its share of the frames received; the rest waits in the
// input and comes first in the next pump.
TEST(clConnectElem, FramesBeyondAPumpsShareWaitInOrderForTheNext)
{
    ClientAndPeer c;
    const int count = clConnectElem::MaxMessagesPerPump + 900;
    std::vector<uint8_t> stream;
    for (int i = 0; i < count; ++i) {
        const auto f = EncodeMessage(clTqMessage(uint8_t(10 + i % 200), 0, 1, 4));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    ASSERT_LE(stream.size(), size_t(clTCPProtocol::MaxReceivesPerRead * clTCPProtocol::SliceSize));
    WriteAll(c.peer, stream.data(), stream.size());
    ASSERT_TRUE(PumpUntil([&] {
        int waiting = 0;
        ioctl(c.elem.m_tcp->m_socket.m_handle, FIONREAD, &waiting);
        return waiting >= int(stream.size());
    }));
    ASSERT_TRUE(c.elem.Engine());
    EXPECT_EQ(c.elem.m_rcv.m_count, clConnectElem::MaxMessagesPerPump);
    EXPECT_EQ(c.elem.m_tcp->m_input.m_byteCount, int32_t(900 * TqHEADERSIZE));
    ASSERT_TRUE(c.elem.Engine());
    EXPECT_EQ(c.elem.m_rcv.m_count, count);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<clMessage> m{c.elem.GetMessage()};
        ASSERT_TRUE(m) << i;
        EXPECT_EQ(m->m_type, 10 + i % 200) << i;
    }
}

// A damaged header behind whole frames of the same receive: those before it
// are queued, the pump fails and says so once, and the damaged bytes stay.
TEST(clConnectElem, DamagedHeaderBehindGoodFramesFailsThePumpOnce)
{
    TraceRecorder trace;
    ClientAndPeer c;
    auto stream = Frame(20, "a");
    const auto second = Frame(21, "b");
    stream.insert(stream.end(), second.begin(), second.end());
    const uint8_t damaged[6] = {0, 0, 5, 0, 1, 0};
    stream.insert(stream.end(), damaged, damaged + 6);
    WriteAll(c.peer, stream.data(), stream.size());
    ASSERT_TRUE(PumpUntil([&] { return !c.elem.Engine(); }));
    EXPECT_EQ(c.elem.m_rcv.m_count, 2);
    EXPECT_EQ(c.elem.m_tcp->m_input.m_byteCount, 6);
    EXPECT_EQ(std::count_if(trace.lines.begin(), trace.lines.end(),
                            [](const std::string& l) { return l.find("The Message format is not correct") != std::string::npos; }),
              1);
}
