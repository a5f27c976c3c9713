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
// order, with the text that was sent. (Measured, 140 lines each: alone p50
// 116-120 ms, p99 246-251; friends p50 129-138, p99 249-251, ratio 1.00-1.01.
// Nearly all of it is the receiving component's network thread, which reads
// its socket every 250 ms: a line waits 0-250 ms for it on either path; the
// least latency, 0.6 ms against 0.8, shows the windows' own share.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FriendsPlugin/tests/StampedChat.h"
#include "testsupport/BenchSmoke.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"

namespace chatlinebench {

// A way; about 53 s at 760 ms (5 in the smoke run: enough to see every
// line arrive in order, each side's window and network thread at work).
const int kLines = testsupport::SmokeOr(70, 5);

double At(const std::vector<double>& sorted, double q)
{
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * double(sorted.size())))];
}

double g_aloneP99 = 0;

void RunPair(benchmark::State& state, bool alone, double* p99Out)
{
    testservice::PumpedService service;
    if (!service.started) return state.SkipWithError("the test service did not start");
    testsupport::TempFolder root(alone ? "chat-line-alone" : "chat-line-friends");
    std::vector<double> all;
    for (auto _ : state) {
        std::string why;
        all = friendsharness::RunStampedPair(service, FRIENDS_PREVIEW, root.path, alone, kLines, why);
        if (all.empty()) return state.SkipWithError(why.c_str());
        std::sort(all.begin(), all.end());
        state.SetIterationTime(At(all, 0.5) / 1e3);
    }
    service.Stop();
    state.counters["lines"] = double(all.size());
    state.counters["min_ms"] = all.front();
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
