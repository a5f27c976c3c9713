// Payload scrambling against memcpy (the floor), and loopback throughput of a
// client connection element and the server connection list against a raw
// TCP socket pair carrying the same bytes.
#include "connection/clConnectList.h"
#include "connection/clScramble.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Memcpy)->Apply(Sizes);

void BM_Scramble(benchmark::State& state)
{
    const auto in = Filled(size_t(state.range(0)));
    std::vector<uint8_t> out(in.size() + 1);
    for (auto _ : state) {
        ScramblePayloadTo(in.data(), out.data(), uint32_t(in.size()));
        benchmark::DoNotOptimize(out.data());
    }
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

constexpr int64_t kBatchBytes = 4 << 20;

// A service message whose wire form is frameSize bytes.
clTqMessage MakeFrame(size_t frameSize)
{
    clDataList payload;
    const std::vector<uint8_t> body = Filled(frameSize - 6 - 5);
    payload.AddBinary(body.data(), uint32_t(body.size()));
    return clTqMessage(24, 0, 4, 2, &payload);
}

// Client element -> server list over 127.0.0.1, one thread pumping both.
void BM_LoopbackConnection(benchmark::State& state)
{
    clSetLocalAddressValue(htonl(INADDR_LOOPBACK));
    const size_t frameSize = size_t(state.range(0));
    const int batch = int(std::clamp<int64_t>(kBatchBytes / int64_t(frameSize), 16, 10000));
    clConnectList server(clConnectFlagTCP, 0, 2, 4, 180);
    const int port = server.ReservePorts(FreePort(), clConnectList::SearchPorts);
    clConnectElem client(clConnectFlagTCP, 0, 4, 2, 180);
    if (port <= 0 || !client.Connect("127.0.0.1", unsigned(port), 0)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    while (server.Accept() == 0) {
    }
    const clTqMessage frame = MakeFrame(frameSize);
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) client.QueueMessage(frame);
        int received = 0;
        while (received < batch) {
            client.Engine();
            server.EngineAll();
            int from;
            while (clMessage* m = server.GetTCPMessage(from)) {
                delete m;
                ++received;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
    state.SetBytesProcessed(int64_t(state.iterations()) * batch * int64_t(frameSize));
}
BENCHMARK(BM_LoopbackConnection)->Arg(100)->Arg(64 << 10)->UseRealTime();

// The same bytes over a raw non-blocking TCP socket pair: large sends and
// receives, no framing.
void BM_LoopbackRawSockets(benchmark::State& state)
{
    const size_t frameSize = size_t(state.range(0));
    const int batch = int(std::clamp<int64_t>(kBatchBytes / int64_t(frameSize), 16, 10000));
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(listener, 1);
    socklen_t len = sizeof sa;
    getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    int a = socket(AF_INET, SOCK_STREAM, 0);
    connect(a, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    int b = accept(listener, nullptr, nullptr);
    int one = 1;
    setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(a, F_SETFL, O_NONBLOCK);
    fcntl(b, F_SETFL, O_NONBLOCK);
    const std::vector<uint8_t> stream = Filled(frameSize * size_t(batch));
    std::vector<uint8_t> sink(1 << 20);
    for (auto _ : state) {
        size_t sent = 0, got = 0;
        while (got < stream.size()) {
            if (sent < stream.size()) {
                const ssize_t n = send(a, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
                if (n > 0) sent += size_t(n);
            }
            const ssize_t r = recv(b, sink.data(), sink.size(), 0);
            if (r > 0) got += size_t(r);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
    close(a);
    close(b);
    close(listener);
}
BENCHMARK(BM_LoopbackRawSockets)->Arg(100)->Arg(64 << 10)->UseRealTime();

} // namespace
