// Chat latency from one client to another in a room, through the in-process
// chat server of the tests: the time from SayGroup on one engine to the
// group-message callback on the other, with both pumping as fast as they
// can. Beside it, the same line over a bare TCP pair through no server, the
// floor any chat path over loopback stands on. Percentiles are counters.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <netinet/tcp.h>

#include "../tests/IrcServerFake.h"
#include "Chattock/IrcEngine.h"
#include "testsupport/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Inbox {
    long received = 0;
    std::string last;
};

void Percentiles(benchmark::State& state, std::vector<double>& us)
{
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * static_cast<double>(us.size())))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
}

template <typename Pred>
bool PumpUntil(std::initializer_list<irc::clChattockLib*> libs, Pred done, std::chrono::seconds limit)
{
    auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        for (auto* l : libs) l->Pump();
        if (done()) return true;
        std::this_thread::yield();
    }
    return false;
}

void BM_ChatRoomLatencyThroughTheServer(benchmark::State& state)
{
    testsupport::TempHome home("corvane-chat-bench"); // the scrambler settings are read from the user's store
    IrcServerFake server;
    irc::clChattockLib a("Ann"), b("Bob");
    Inbox inbox;
    b.Events().context = &inbox;
    b.Events().groupMessage = [](void* c, const char*, const char*, int32_t, const char* text, const irc::Font&) {
        auto* in = static_cast<Inbox*>(c);
        ++in->received;
        in->last = text;
    };
    if (!a.Connect("127.0.0.1", server.port) || !b.Connect("127.0.0.1", server.port) ||
        !a.Login("ann", "VantorIRC", "Ann") || !b.Login("bob", "VantorIRC", "Bob") ||
        !PumpUntil({&a, &b}, [&] { return server.Saw("MODE ann :+i") && server.Saw("MODE bob :+i"); },
                   std::chrono::seconds(5))) {
        state.SkipWithError("the clients did not log in at the chat server");
        return;
    }
    a.JoinGroup(42, "GAME", "");
    b.JoinGroup(42, "GAME", "");
    // Both are in the room once a first line gets across.
    bool across = false;
    for (int i = 0; i < 100 && !across; ++i) {
        a.SayGroup(42, "warm");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        a.Pump();
        b.Pump();
        across = inbox.received > 0;
    }
    if (!across) {
        state.SkipWithError("the room did not carry a line");
        return;
    }
    std::vector<double> us;
    long sent = 0;
    for (auto _ : state) {
        std::string text = "line " + std::to_string(++sent);
        long before = inbox.received;
        auto start = Clock::now();
        a.SayGroup(42, text);
        bool got = PumpUntil({&b}, [&] { return inbox.received > before && inbox.last == text; }, std::chrono::seconds(2));
        auto end = Clock::now();
        if (!got) {
            state.SkipWithError("a line was not delivered");
            break;
        }
        double t = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(t);
        us.push_back(t * 1e6);
        a.Pump(); // keeps the sender's receive queue drained
    }
    Percentiles(state, us);
}
BENCHMARK(BM_ChatRoomLatencyThroughTheServer)->UseManualTime()->Iterations(testsupport::SmokeIterations(5000))->Unit(benchmark::kMicrosecond);

// The floor: one line over a connected loopback TCP pair, read by a spinning
// non-blocking receiver, as the engine's pump reads.
void BM_BareTcpLineLatency(benchmark::State& state)
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    ::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len);
    int out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(out, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        state.SkipWithError("no loopback TCP");
        return;
    }
    int in = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    int one = 1;
    ::setsockopt(out, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string line = "PRIVMSG #GrpChnId42 :Ann%16777215%9%0%0%Arial%line 1234\r\n";
    std::vector<double> us;
    std::string got;
    for (auto _ : state) {
        got.clear();
        auto start = Clock::now();
        (void)::send(out, line.data(), line.size(), MSG_NOSIGNAL);
        char buf[1000];
        auto until = start + std::chrono::seconds(2);
        while (got.size() < line.size() && Clock::now() < until) {
            ssize_t n = ::recv(in, buf, sizeof buf, 0);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
            else std::this_thread::yield();
        }
        auto end = Clock::now();
        if (got != line) {
            state.SkipWithError("the line did not arrive whole");
            break;
        }
        double t = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(t);
        us.push_back(t * 1e6);
    }
    ::close(in);
    ::close(out);
    ::close(listener);
    Percentiles(state, us);
}
BENCHMARK(BM_BareTcpLineLatency)->UseManualTime()->Iterations(testsupport::SmokeIterations(5000))->Unit(benchmark::kMicrosecond);

} // namespace
