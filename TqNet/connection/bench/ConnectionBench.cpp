// Payload scrambling against memcpy (the floor), and loopback frames per
// second of a client connection element sending to the server connection list
// against a plain non-blocking TCP socket pair that frames and scrambles the
// same bytes by hand. Both loopback sides check that every frame arrived in
// order and intact (count and checksum) and report an error otherwise.
// Compare them in one run, pinned, for example (one command line):
//   taskset -c 3 build/release/TqNet/connection/tqnet_connection_bench
//     --benchmark_filter=Loopback --benchmark_repetitions=7
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include "connection/clConnectList.h"
#include "connection/clScramble.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> Filled(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 131 + 7);
    return v;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t n : {0, 100, 1000, 64 << 10, 1 << 20, 3000000 - 6}) b->Arg(n);
}

void BM_Memcpy(benchmark::State& state)
{
    const auto in = Filled(size_t(state.range(0)));
    std::vector<uint8_t> out(in.size() + 1);
    for (auto _ : state) {
        if (!in.empty()) std::memcpy(out.data(), in.data(), in.size()); // memcpy takes no null source, even for 0 bytes
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (!std::equal(in.begin(), in.end(), out.begin())) state.SkipWithError("the copy differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Memcpy)->Apply(Sizes);

// `out` (of in.size() + 1 bytes) turned back the other way equals `in`.
bool RoundTrips(const std::vector<uint8_t>& in, const std::vector<uint8_t>& out, bool outIsUnscrambled)
{
    std::vector<uint8_t> back(in.size() + 1);
    if (outIsUnscrambled) ScramblePayloadTo(out.data(), back.data(), uint32_t(in.size()));
    else UnscramblePayloadTo(out.data(), back.data(), uint32_t(in.size()));
    return std::equal(in.begin(), in.end(), back.begin());
}

void BM_Scramble(benchmark::State& state)
{
    const auto in = Filled(size_t(state.range(0)));
    std::vector<uint8_t> out(in.size() + 1);
    for (auto _ : state) {
        ScramblePayloadTo(in.data(), out.data(), uint32_t(in.size()));
        benchmark::DoNotOptimize(out.data());
    }
    if (!RoundTrips(in, out, false)) state.SkipWithError("the scrambled bytes do not unscramble to the payload");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Scramble)->Apply(Sizes);

void BM_Unscramble(benchmark::State& state)
{
    const auto in = Filled(size_t(state.range(0)));
    std::vector<uint8_t> out(in.size() + 1);
    for (auto _ : state) {
        UnscramblePayloadTo(in.data(), out.data(), uint32_t(in.size()));
        benchmark::DoNotOptimize(out.data());
    }
    if (!RoundTrips(in, out, true)) state.SkipWithError("the unscrambled bytes do not scramble to the payload");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Unscramble)->Apply(Sizes);

void BM_UnscrambleInPlace(benchmark::State& state)
{
    auto buf = Filled(size_t(state.range(0)));
    for (auto _ : state) {
        UnscramblePayload(buf.data(), uint32_t(buf.size()));
        benchmark::DoNotOptimize(buf.data());
    }
    // In place as into another buffer, and back again with the scrambler.
    const auto in = Filled(buf.size());
    std::vector<uint8_t> once = in, into(in.size() + 1);
    UnscramblePayload(once.data(), uint32_t(once.size()));
    UnscramblePayloadTo(in.data(), into.data(), uint32_t(in.size()));
    const bool same = std::equal(once.begin(), once.end(), into.begin());
    ScramblePayload(once.data(), uint32_t(once.size()));
    if (!same || once != in) state.SkipWithError("the bytes unscrambled in place differ or do not scramble back");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UnscrambleInPlace)->Apply(Sizes);

uint16_t FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

// ---- the frames both sides carry ------------------------------------------
//
// A service message of type 24 (source 4, destination 2) whose payload list is
// one byte block: a frame of F bytes is the 6-byte header, the block's tag and
// 32-bit length (5 bytes) and F - 11 data bytes. The data of frame i starts
// with i (4 bytes, least significant first); the rest is a pattern of i.

constexpr uint32_t kOverhead = TqHEADERSIZE + 5;
constexpr int64_t kBatchBytes = 1 << 20;
constexpr auto kIterationLimit = std::chrono::seconds(10);

void FillData(uint32_t index, uint8_t* data, uint32_t n)
{
    for (uint32_t k = 0; k < n; ++k) data[k] = uint8_t(index * 7 + k * 13);
    for (uint32_t k = 0; k < 4 && k < n; ++k) data[k] = uint8_t(index >> (8 * k));
}

// A multiply-xor hash over the data bytes of every frame, in order, eight
// bytes a step (cheap next to the work measured, and order-sensitive).
struct Checksum {
    uint64_t h = 1469598103934665603ull;
    void Add(const uint8_t* p, uint32_t n)
    {
        uint32_t k = 0;
        for (; k + 8 <= n; k += 8) {
            uint64_t w;
            std::memcpy(&w, p + k, 8);
            h = (h ^ w) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        for (; k < n; ++k) h = (h ^ p[k]) * 1099511628211ull;
    }
};

uint32_t IndexOf(const uint8_t* data) { return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24; }

struct Workload {
    explicit Workload(size_t frameSize)
        : frame(uint32_t(frameSize)), dataSize(uint32_t(frameSize) - kOverhead),
          batch(int(std::clamp<int64_t>(kBatchBytes / int64_t(frameSize), 16, 10000))), data(size_t(batch) * dataSize)
    {
        Checksum sum;
        for (int i = 0; i < batch; ++i) {
            FillData(uint32_t(i), &data[size_t(i) * dataSize], dataSize);
            sum.Add(&data[size_t(i) * dataSize], dataSize);
        }
        expected = sum.h;
    }
    const uint8_t* Data(int i) const { return &data[size_t(i) * dataSize]; }
    uint32_t frame;
    uint32_t dataSize;
    int batch;
    std::vector<uint8_t> data;
    uint64_t expected;
};

// The hand-written peer's encoder: header, block tag and length, data, then
// the payload scrambled into out (frame bytes).
void WriteFrameByHand(const uint8_t* data, uint32_t dataSize, uint8_t* scratch, uint8_t* out)
{
    const uint32_t size = dataSize + kOverhead;
    out[0] = uint8_t(size >> 16);
    out[1] = uint8_t(size >> 8);
    out[2] = uint8_t(size);
    out[3] = 0;                    // kind 0, no flags
    out[4] = 24;                   // type
    out[5] = uint8_t(4 << 4 | 2);  // source, destination
    scratch[0] = 'b';
    scratch[1] = uint8_t(dataSize >> 24);
    scratch[2] = uint8_t(dataSize >> 16);
    scratch[3] = uint8_t(dataSize >> 8);
    scratch[4] = uint8_t(dataSize);
    std::memcpy(scratch + 5, data, dataSize);
    ScramblePayloadTo(scratch, out + TqHEADERSIZE, dataSize + 5);
}

// True when the layer's encoder and the hand-written one give the same bytes.
bool SameWire(const Workload& w)
{
    clDataList payload;
    payload.AddBinary(w.Data(1), w.dataSize);
    const clTqMessage m(24, 0, 4, 2, &payload);
    uint32_t n = 0;
    uint8_t* ours = m.Encode(n);
    std::vector<uint8_t> scratch(w.frame), theirs(w.frame);
    WriteFrameByHand(w.Data(1), w.dataSize, scratch.data(), theirs.data());
    const bool same = ours && n == w.frame && std::memcmp(ours, theirs.data(), n) == 0;
    ExtAllocFree(ours);
    return same;
}

void Report(benchmark::State& state, const Workload& w)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * w.batch);
    state.SetBytesProcessed(int64_t(state.iterations()) * w.batch * int64_t(w.frame));
}

// Client element -> server list over 127.0.0.1, one thread pumping both: the
// sender builds each frame's list and sends it, the receiver takes each
// message and reads its block.
void BM_LoopbackConnection(benchmark::State& state)
{
    clSetLocalAddressValue(htonl(INADDR_LOOPBACK));
    const Workload w{size_t(state.range(0))};
    if (!SameWire(w)) {
        state.SkipWithError("the two encoders differ");
        return;
    }
    clConnectList server(clConnectFlagTCP, 0, 2, 4, 180);
    const int port = server.ReservePorts(FreePort(), clConnectList::SearchPorts);
    clConnectElem client(clConnectFlagTCP, 0, 4, 2, 180);
    if (port <= 0 || !client.Connect("127.0.0.1", unsigned(port), 0)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    for (int tries = 0; server.Accept() == 0; ++tries) {
        if (tries > 100000) {
            state.SkipWithError("the server accepted nothing");
            return;
        }
    }
    for (auto _ : state) {
        const auto deadline = std::chrono::steady_clock::now() + kIterationLimit;
        for (int i = 0; i < w.batch; ++i) {
            clDataList payload;
            payload.AddBinary(w.Data(i), w.dataSize);
            client.SendMessage(24, 4, 2, payload);
        }
        Checksum sum;
        int received = 0;
        bool intact = true;
        while (received < w.batch && intact) {
            if (!client.Engine() || server.EngineAll() != 0) {
                state.SkipWithError("a connection broke");
                return;
            }
            int from;
            while (clMessage* m = server.GetTCPMessage(from)) {
                clDataBin* block = nullptr;
                if (m->m_kind != clMessageKindService ||
                    !static_cast<clTqMessage*>(m)->m_payload->GetBinaryItemAt(block, 0) ||
                    block->size() != w.dataSize ||
                    IndexOf(reinterpret_cast<const uint8_t*>(block->data())) != uint32_t(received))
                    intact = false;
                else
                    sum.Add(reinterpret_cast<const uint8_t*>(block->data()), w.dataSize);
                delete m;
                ++received;
            }
            if (std::chrono::steady_clock::now() > deadline) break;
        }
        if (received != w.batch || !intact || sum.h != w.expected) {
            state.SkipWithError("frames lost, out of order or damaged");
            return;
        }
    }
    Report(state, w);
}
BENCHMARK(BM_LoopbackConnection)->Arg(100)->Arg(4096)->UseRealTime();

// The same frames over a plain non-blocking TCP socket pair: the sender writes
// header, block and scrambled payload into one buffer and sends what the
// socket takes; the receiver reads 64 KiB at a time, splits frames by their
// length field, unscrambles each payload and reads its block.
void BM_LoopbackHandFramed(benchmark::State& state)
{
    const Workload w{size_t(state.range(0))};
    if (!SameWire(w)) {
        state.SkipWithError("the two encoders differ");
        return;
    }
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(listener, 1);
    socklen_t len = sizeof sa;
    getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    int a = socket(AF_INET, SOCK_STREAM, 0);
    const bool connected = connect(a, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    int b = connected ? accept(listener, nullptr, nullptr) : -1;
    close(listener);
    if (b < 0) {
        close(a);
        state.SkipWithError("no loopback connection");
        return;
    }
    int one = 1;
    setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(a, F_SETFL, O_NONBLOCK);
    fcntl(b, F_SETFL, O_NONBLOCK);
    std::vector<uint8_t> out(size_t(w.batch) * w.frame), scratch(w.frame), plain(w.frame);
    std::vector<uint8_t> in(size_t(w.frame) + (64 << 10));
    bool failed = false;
    for (auto _ : state) {
        const auto deadline = std::chrono::steady_clock::now() + kIterationLimit;
        for (int i = 0; i < w.batch; ++i)
            WriteFrameByHand(w.Data(i), w.dataSize, scratch.data(), &out[size_t(i) * w.frame]);
        size_t sent = 0, held = 0;
        Checksum sum;
        int received = 0;
        bool intact = true;
        while (received < w.batch && intact && !failed) {
            if (sent < out.size()) {
                const ssize_t n = send(a, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (n > 0) sent += size_t(n);
                else if (errno != EAGAIN) failed = true;
            }
            const ssize_t r = recv(b, in.data() + held, in.size() - held, 0);
            if (r > 0) held += size_t(r);
            else if (r == 0 || errno != EAGAIN) failed = true;
            size_t at = 0;
            while (held - at >= TqHEADERSIZE) {
                const uint8_t* f = in.data() + at;
                const uint32_t size = GetMessageSize(f);
                if (size < TqHEADERSIZE || size > in.size() || GetMessageKind(f) != clMessageKindService) {
                    intact = false;
                    break;
                }
                if (held - at < size) break;
                const uint32_t payload = size - TqHEADERSIZE;
                UnscramblePayloadTo(f + TqHEADERSIZE, plain.data(), payload);
                const uint32_t block = payload >= 5 ? uint32_t(plain[1]) << 24 | uint32_t(plain[2]) << 16 |
                                                          uint32_t(plain[3]) << 8 | plain[4]
                                                    : 0;
                if (payload < 5 || plain[0] != 'b' || block != payload - 5 || block != w.dataSize ||
                    IndexOf(plain.data() + 5) != uint32_t(received))
                    intact = false;
                else
                    sum.Add(plain.data() + 5, block);
                ++received;
                at += size;
            }
            std::memmove(in.data(), in.data() + at, held - at);
            held -= at;
            if (std::chrono::steady_clock::now() > deadline) break;
        }
        if (failed || received != w.batch || !intact || sum.h != w.expected) {
            state.SkipWithError("frames lost, out of order or damaged");
            break;
        }
    }
    close(a);
    close(b);
    Report(state, w);
}
BENCHMARK(BM_LoopbackHandFramed)->Arg(100)->Arg(4096)->UseRealTime();

} // namespace
