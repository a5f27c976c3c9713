// The game link's costs, run by hand in the release preset:
//  - a round trip over the client-link pipe (post, pump, the writer, the
//    peer's reader, its pump and answer, back) against a bare socketpair echo
//    of the same bytes (p50 in the counters, goal within 2 ms of it);
//  - 1,000 messages of 1 KB there and back (goal: under 1 s);
//  - a post and a read in a block of 50 records against two 64 KB copies and
//    one lock of the same kind (goal: within 10 times).
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "clinkc/QueuedPipe.h"
#include "clinkc/SharedMemory.h"

namespace {

using Clock = std::chrono::steady_clock;

void Scope()
{
    static bool set = [] {
        setenv("CORVANE_LINK_SCOPE", ("bench" + std::to_string(getpid())).c_str(), 1);
        return true;
    }();
    (void)set;
}

void Unlink()
{
    clinkc::UnlinkScopeObjects();
}

void Percentiles(benchmark::State& state, std::vector<double>& us)
{
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
}

// The lobby's end and a game's end in one process, the game answering each
// host text with a state text of the same length.
struct PipePair {
    PipePair()
    {
        Scope();
        if (!lobby.Pipe().Open()) std::abort();
        game.SetTextHandler(2, [this](const std::string& t) { game.PostText(3, t); });
        lobby.SetTextHandler(3, [this](const std::string& t) {
            answeredBytes += t.size();
            last = t;
            ++answers;
        });
        if (!game.Pipe().ConnectOrConnected()) std::abort();
        while (!lobby.Pipe().Connected()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        peer = std::thread([this] {
            while (!stop) {
                game.WaitReceived(10);
                game.Pump();
            }
        });
    }
    ~PipePair()
    {
        stop = true;
        peer.join();
        game.Pipe().Close();
        lobby.Pipe().Close();
        Unlink();
    }
    clinkc::CLINKC_TqQNPipe lobby{true}, game{false};
    std::atomic<int> answers{0};
    size_t answeredBytes = 0; // the answers, kept on the lobby's pumping thread
    std::string last;
    std::atomic<bool> stop{false};
    std::thread peer;
};

void BM_PipeRoundTrip(benchmark::State& state)
{
    PipePair pair;
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    std::vector<double> us;
    for (auto _ : state) {
        const int before = pair.answers;
        const auto t0 = Clock::now();
        pair.lobby.PostText(2, text);
        pair.lobby.Pump();
        while (pair.answers == before) {
            pair.lobby.WaitReceived(10);
            pair.lobby.Pump();
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (pair.last != text) state.SkipWithError("the answer differs");
    }
    Percentiles(state, us);
}
BENCHMARK(BM_PipeRoundTrip)->Arg(64)->Arg(1000)->UseRealTime();

void BM_SocketPairEcho(benchmark::State& state)
{
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    const size_t n = static_cast<size_t>(state.range(0)) + 4;
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        std::vector<char> buf(n);
        while (!stop) {
            size_t got = 0;
            while (got < n) {
                const ssize_t k = recv(fds[1], buf.data() + got, n - got, 0);
                if (k <= 0) return;
                got += static_cast<size_t>(k);
            }
            send(fds[1], buf.data(), n, MSG_NOSIGNAL);
        }
    });
    std::vector<char> out(n, 'x'), in(n);
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        send(fds[0], out.data(), n, MSG_NOSIGNAL);
        size_t got = 0;
        while (got < n) got += static_cast<size_t>(recv(fds[0], in.data() + got, n - got, 0));
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (in != out) state.SkipWithError("echo differs");
    }
    stop = true;
    shutdown(fds[0], SHUT_RDWR);
    echo.join();
    close(fds[0]);
    close(fds[1]);
    Percentiles(state, us);
}
BENCHMARK(BM_SocketPairEcho)->Arg(64)->Arg(1000)->UseRealTime();

void BM_PipeThousandKilobyteMessages(benchmark::State& state)
{
    PipePair pair;
    const std::string text(1024, 'k');
    for (auto _ : state) {
        const int target = pair.answers + 1000;
        for (int i = 0; i < 1000; ++i) pair.lobby.PostText(2, text);
        pair.lobby.Pump();
        while (pair.answers < target) {
            pair.lobby.WaitReceived(10);
            pair.lobby.Pump();
        }
    }
    // A text handler is given at most 1,023 characters of a text.
    if (pair.answeredBytes != static_cast<size_t>(state.iterations()) * 1000 * std::min<size_t>(text.size(), 1023))
        state.SkipWithError("answers lost bytes");
}
BENCHMARK(BM_PipeThousandKilobyteMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

// A block of 50 records: 48 of others, the lobby's registration and the post.
void BM_BlockPostAndRead(benchmark::State& state)
{
    Scope();
    {
        clinkc::SharedObject raw;
        raw.Open(clinkc::ScopedName("TessaryShareMemBlock"), clinkc::kBlockSize);
        std::vector<clinkc::tdSMMessage> records;
        for (int i = 0; i < 48; ++i)
            records.push_back({"P" + std::to_string(i), "TqClient", 1, 5, std::string(1000, 't')});
        clinkc::WriteBlock(records, raw.Data());
    }
    clinkc::CSharedMemory lobby("TqClient", clinkc::OwnToken());
    clinkc::CSharedMemory game("GAME", clinkc::OwnToken());
    lobby.Post(1, "", "");
    const std::string text(1000, 'h');
    std::string got;
    for (auto _ : state) {
        if (!lobby.Post(2, "GAME", text) || !game.Read(2, "TqClient", got, 1024, true)) state.SkipWithError("lost");
        benchmark::DoNotOptimize(got.data());
    }
    std::vector<clinkc::tdSMMessage> check;
    lobby.Records(check);
    if (check.size() != 49) state.SkipWithError("the block does not hold 49 records");
    Unlink();
}
BENCHMARK(BM_BlockPostAndRead);

void BM_TwoBlockCopiesAndOneLock(benchmark::State& state)
{
    Scope();
    clinkc::NamedLock lock;
    clinkc::CSharedMemory::OpenLock(lock);
    std::vector<uint8_t> a(clinkc::kBlockSize, 1), b(clinkc::kBlockSize);
    bool locked = true;
    for (auto _ : state) {
        locked = lock.Lock(1000) != clinkc::NamedLock::Result::Failed && locked;
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
        std::memcpy(a.data(), b.data(), b.size());
        benchmark::ClobberMemory();
        lock.Unlock();
    }
    Unlink();
    if (!locked) state.SkipWithError("the lock was not taken");
    else if (a != b || b.empty() || b[0] != 1) state.SkipWithError("a block copy was lost");
}
BENCHMARK(BM_TwoBlockCopiesAndOneLock);

} // namespace
