// A chat line between two client processes on the loopback test service and
// its chat server, run by hand from the release build (taskset -c 0,1):
//   BM_ChattockAloneLine  two processes (friends-preview chat-peer --alone),
//                         each the chat component alone in a plain window,
//                         in one private channel: the floor;
//   BM_FriendsChatLine    two processes with the friends window, alice
//                         inviting bob into a person-to-person chat, the
//                         lines typed into and shown by the chat windows
//                         (goal: p99 within 1.5x the floor's).
// Both ways at once, kLines a way, one every 760 ms (the window sends at
// most one per 750 ms), so a line's latency is taken alone: the sender
// writes CLOCK_MONOTONIC into the line as it types it, the receiver says
// when the line first stood in its log (same clock, one machine).
// Percentiles in ms are counters; each checks that every line arrived, in
// order, with the text that was sent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testservice/clClientProcesses.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"

namespace chatlinebench {

constexpr int kLines = 70; // a way; about 53 s at 760 ms

// What one peer said: its lines as sent, and the friend's as shown with the
// time each was first seen.
struct Said {
    std::vector<std::string> sent;
    std::vector<std::pair<long long, std::string>> shown; // the friend's lines, the "[nick] " cut off
};

Said Read(const std::string& out, const std::string& own)
{
    Said s;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("sent: ", 0) == 0) s.sent.push_back(l.substr(6));
        if (l.rfind("chat@", 0) != 0) continue;
        const size_t colon = l.find(": ");
        if (colon == std::string::npos) continue;
        const std::string text = l.substr(colon + 2);
        const size_t close = text.find("] line ");
        if (text.empty() || text[0] != '[' || close == std::string::npos || text.substr(1, close - 1) == own) continue;
        s.shown.emplace_back(std::atoll(l.c_str() + 5), text.substr(close + 2));
    }
    return s;
}

// The latencies in ms of the lines from one peer to the other; empty with
// why when a line is missing, out of order or changed.
std::vector<double> Latencies(const Said& from, const Said& to, std::string& why)
{
    std::vector<double> ms;
    if (from.sent.size() != size_t(kLines) || to.shown.size() != from.sent.size()) {
        why = "sent " + std::to_string(from.sent.size()) + " lines, shown " + std::to_string(to.shown.size());
        return {};
    }
    for (size_t i = 0; i < from.sent.size(); ++i) {
        if (to.shown[i].second != from.sent[i] || from.sent[i].rfind("line " + std::to_string(i) + " ", 0) != 0) {
            why = "line " + std::to_string(i) + " came as \"" + to.shown[i].second + "\"";
            return {};
        }
        const long long at = std::atoll(from.sent[i].c_str() + from.sent[i].rfind(' ') + 1);
        ms.push_back(double(to.shown[i].first - at) / 1e6);
    }
    return ms;
}

double At(const std::vector<double>& sorted, double q)
{
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * double(sorted.size())))];
}

double g_aloneP99 = 0;

// Runs the pair; the per-line latencies of both ways, or an error.
void RunPair(benchmark::State& state, bool alone, double* p99Out)
{
    testservice::PumpedService service;
    if (!service.started) return state.SkipWithError("the test service did not start");
    testsupport::TempFolder root(alone ? "chat-line-alone" : "chat-line-friends");
    const std::string router = std::to_string(service.service.RouterPort());
    const std::string chat = std::to_string(service.service.ChatPort());
    auto args = [&](const char* user) {
        std::vector<std::string> a = {"--user", user, "--router", router, "--chat", chat, "--lines",
                                      std::to_string(kLines), "--seconds", "120"};
        if (alone) a.insert(a.end(), {"--alone", "--channel", "270270270", "--password", "BenchChannel27"});
        return a;
    };
    std::vector<double> all;
    for (auto _ : state) {
        const pid_t bob = testservice::StartClient(FRIENDS_PREVIEW, "chat-peer", root.path + "/bob", args("bob"));
        if (bob <= 0) return state.SkipWithError("bob's client did not start");
        if (!service.AwaitLogin("bob")) return state.SkipWithError("bob did not log in");
        std::vector<std::string> aliceArgs = args("alice");
        if (!alone) aliceArgs.insert(aliceArgs.end(), {"--invite", "bob"});
        const pid_t alice = testservice::StartClient(FRIENDS_PREVIEW, "chat-peer", root.path + "/alice", aliceArgs);
        if (alice <= 0) return state.SkipWithError("alice's client did not start");
        const testservice::Ended a = testservice::AwaitClient(alice, root.path + "/alice"),
                                 b = testservice::AwaitClient(bob, root.path + "/bob");
        if (a.code != 0 || b.code != 0)
            return state.SkipWithError(("a client failed:\n" + a.err + "\n" + b.err).c_str());
        const Said aliceSaid = Read(a.out, "alice"), bobSaid = Read(b.out, "bob");
        std::string why;
        std::vector<double> ab = Latencies(aliceSaid, bobSaid, why);
        if (ab.empty()) return state.SkipWithError(("alice to bob: " + why).c_str());
        std::vector<double> ba = Latencies(bobSaid, aliceSaid, why);
        if (ba.empty()) return state.SkipWithError(("bob to alice: " + why).c_str());
        all.insert(all.end(), ab.begin(), ab.end());
        all.insert(all.end(), ba.begin(), ba.end());
        std::sort(all.begin(), all.end());
        state.SetIterationTime(At(all, 0.5) / 1e3);
    }
    service.Stop();
    state.counters["lines"] = double(all.size());
    state.counters["p50_ms"] = At(all, 0.50);
    state.counters["p99_ms"] = At(all, 0.99);
    state.counters["max_ms"] = all.back();
    if (p99Out) *p99Out = At(all, 0.99);
    if (!alone && g_aloneP99 > 0) state.counters["p99_vs_alone"] = At(all, 0.99) / g_aloneP99;
}

void BM_ChattockAloneLine(benchmark::State& state) { RunPair(state, true, &g_aloneP99); }
BENCHMARK(BM_ChattockAloneLine)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FriendsChatLine(benchmark::State& state) { RunPair(state, false, nullptr); }
BENCHMARK(BM_FriendsChatLine)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace chatlinebench
