// A page reaching the recipient's tray tip, across processes, run by hand
// from the release build:
//   BM_PageToTrayTip  bob (a service client in this process) pages alice,
//                     whose client runs in its own process (friends-preview
//                     peer --tips) with the friends window; timed from the
//                     send to the moment alice's tray tip names bob (goal:
//                     under 150 ms, within 2x the page alone). Between runs
//                     alice opens the page and her tip goes back to idle.
//   BM_RelayedPage    the same page between two service clients in this
//                     process: the service's relay alone, the floor.
// Both pump the loopback test service in this thread, so the clock covers
// the same relay; median_ms is the middle page. Measured (release, one core,
// taskset -c 0): the relay 0.12 to 0.22 ms, the tray tip 0.87 to 1.17 ms
// (1.24 to 2.9 ms before the listener's messages went to the dispatch thread
// in one wake, posts woke the window thread after the table's lock, the
// sound lookups were kept and the history's append with its "LastEventId"
// write left the window thread). Of a tip page on one core: the relay
// (about 0.3 ms here: this loop naps between pumping bob and the service),
// then alice's network thread (about 0.1 ms to read, decode and file the
// page), one dispatch wake, her window thread (about 0.17 ms to the tip),
// each a wake-up and a switch; this process's pumping every 20 us takes
// much of the core meanwhile. Three thread hops and a second process are
// what keeps it from 2x the in-thread relay.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ServiceClients.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"

extern char** environ;

namespace traytipbench {

using friendsbench::LogIn;
using friendsbench::Until;

// Given two cores or more (taskset -c 0,1), the recipient's process gets the
// last and this one the first, as two clients on two machines; on one core
// this process's busy pumping would hold off the recipient's threads, which
// run at the lowest priority.
void SplitCores(pid_t child)
{
    cpu_set_t mine;
    if (sched_getaffinity(0, sizeof mine, &mine) != 0 || CPU_COUNT(&mine) < 2) return;
    int first = -1, last = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &mine)) {
            if (first < 0) first = c;
            last = c;
        }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(last, &one);
    sched_setaffinity(child, sizeof one, &one);
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    sched_setaffinity(0, sizeof one, &one);
}

// The middle page's time: a page that another process on the core held off
// for a slice does not move it, as it moves the mean.
double Median(std::vector<double> times)
{
    if (times.empty()) return 0;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// alice's client in a process of its own; its lines are read as they come.
struct Recipient {
    pid_t pid = -1;
    int out = -1, in = -1;
    std::string pending;
    bool Start(uint16_t router, const std::string& home)
    {
        int o[2], i[2];
        if (pipe(o) != 0 || pipe(i) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, o[1], 1);
        posix_spawn_file_actions_adddup2(&fa, i[0], 0);
        posix_spawn_file_actions_addclose(&fa, o[0]);
        posix_spawn_file_actions_addclose(&fa, i[1]);
        setenv("CORVANE_HOME", home.c_str(), 1);
        const std::string port = std::to_string(router);
        const char* argv[] = {FRIENDS_PREVIEW, "peer", "--user", "alice", "--router", port.c_str(),
                              "--tips", "--seconds", "600", nullptr};
        const bool ok = posix_spawn(&pid, FRIENDS_PREVIEW, &fa, nullptr, const_cast<char**>(argv), environ) == 0;
        if (ok) SplitCores(pid);
        posix_spawn_file_actions_destroy(&fa);
        close(o[1]);
        close(i[0]);
        out = o[0];
        in = i[1];
        fcntl(out, F_SETFL, O_NONBLOCK);
        return ok;
    }
    // The next whole line, if one has arrived.
    bool Line(std::string& line)
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, size_t(n));
        }
        const size_t end = pending.find('\n');
        if (end == std::string::npos) return false;
        line = pending.substr(0, end);
        pending.erase(0, end + 1);
        return true;
    }
    ~Recipient()
    {
        if (in >= 0) close(in); // its end: it logs off
        if (pid > 0) {
            for (int i = 0; i < 300 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(10000);
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
        if (out >= 0) close(out);
    }
};

void BM_PageToTrayTip(benchmark::State& state)
{
    testsupport::TempFolder home("tray-tip-bench");
    clTestService service;
    if (!service.Start()) return state.SkipWithError("the test service did not start");
    Recipient alice;
    if (!alice.Start(service.RouterPort(), home.path)) return state.SkipWithError("alice's client did not start");
    std::string line;
    // Pumps the service and bob; between pumps this process sleeps on
    // alice's output for 20 us (timer slack cut to match), so that on one
    // core her threads get the core while she works, and her line wakes
    // this process at once (a busy loop here would wait for the end of her
    // time slice, her page window's drawing included, before it reads it).
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    auto waitTip = [&](const std::string& tip, CProxyClient* pumped) {
        return Until([&] {
            if (pumped) pumped->FriendsEngine(0, 5);
            while (alice.Line(line))
                if (line == "tip: " + tip) return true;
            pollfd out{alice.out, POLLIN, 0};
            const timespec nap{0, 20000};
            ppoll(&out, 1, &nap, nullptr);
            return false;
        }, service, 30000);
    };
    if (!waitTip("Friends List", nullptr)) return state.SkipWithError("alice's friends window did not show");
    CProxyClient bob;
    if (!LogIn(bob, service, "bob")) return state.SkipWithError("bob did not log in");
    int64_t pages = 0;
    std::vector<double> took;
    for (auto _ : state) {
        const auto sent = std::chrono::steady_clock::now();
        bob.m_friends->PagePlayer("alice", "ping");
        if (!waitTip("Page from bob", &bob)) return state.SkipWithError("the tip never named bob");
        took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
        ++pages;
        state.PauseTiming();
        // Opened by alice: her tip goes back to idle at the next blink tick;
        // then a moment for her to finish with the page's window, so that
        // the next page meets her at rest as a page from a person would.
        if (!waitTip("Friends List", &bob)) return state.SkipWithError("the tip did not go back");
        Until([&, settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(20)] {
            bob.FriendsEngine(0, 5);
            usleep(1000);
            return std::chrono::steady_clock::now() >= settled;
        }, service);
        state.ResumeTiming();
    }
    state.counters["pages"] = double(pages);
    state.counters["median_ms"] = Median(took);
}
BENCHMARK(BM_PageToTrayTip)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(20));

int g_paged = 0;
void Paged(const char*, const char*, const char*) { ++g_paged; }

void BM_RelayedPage(benchmark::State& state)
{
    clTestService service;
    if (!service.Start()) return state.SkipWithError("the test service did not start");
    CProxyClient bob;
    CProxyClient carol;
    carol.m_friends->Register(&clFriendsCB::SetOnPager, &Paged);
    if (!LogIn(bob, service, "bob") || !LogIn(carol, service, "carol")) return state.SkipWithError("no login");
    g_paged = 0;
    std::vector<double> took;
    for (auto _ : state) {
        const int before = g_paged;
        const auto sent = std::chrono::steady_clock::now();
        bob.m_friends->PagePlayer("carol", "ping");
        if (!Until([&] {
                bob.FriendsEngine(0, 5);
                carol.FriendsEngine(0, 5);
                return g_paged > before;
            }, service))
            return state.SkipWithError("the page never arrived");
        took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
    }
    state.counters["pages"] = double(g_paged);
    state.counters["median_ms"] = Median(took);
}
BENCHMARK(BM_RelayedPage)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(20));

} // namespace traytipbench
