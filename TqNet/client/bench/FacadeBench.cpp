// The facade on loopback against the test service, run by hand (release):
// request-to-observer latency of a page to oneself while a burst of 1,000
// system notices goes through the same listeners, and the idle cost of the
// four listener threads (CPU time and wake-ups per second), and a session
// request's round trip, which the listeners' wakes keep well under their
// 120 ms period (CTqNetSessionTest shows it does not wait for one).
#include "client/CTqNet.h"

#include "../tests/FacadeTestSupport.h"

#include "Ossary/Messages.h"

#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace facadetest;

namespace {

bool LogInAll(CTqNet* net, ServiceThread& service, bool withArena)
{
    ProcessConfiguration::Get().WriteRouters({{"127.0.0.1", service.RouterPort()}});
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    if (!net->Login("alice", "pw", errors, nullptr)) return false;
    CString error;
    if (!net->ConnectToFriends(0, 0, error)) return false;
    if (withArena && !net->ConnectToLobbySession("kel", error, nullptr)) return false;
    if (withArena && !net->ConnectToSession("kel", error, nullptr)) return false;
    return true;
}

void BM_PageToObserverUnderNoticeBurst(benchmark::State& state)
{
    ServiceThread service;
    CTqNet* net = TqNetInstance();
    {
        ObserverWindow window(*net);
        if (!ProcessConfiguration::Get().Registered() || !LogInAll(net, service, false)) {
            state.SkipWithError("login failed");
            return;
        }
        std::vector<double> ms;
        int serial = 0;
        for (auto _ : state) {
            const std::string text = "ping " + std::to_string(serial++);
            service.With([](clTestService& s) {
                s.SendSystemPages(1000, "notice");
                return 0;
            });
            const auto start = Clock::now();
            net->NetSendMessage(CMessageTqNetOutFriendsPagePlayer("alice", text.c_str()));
            window.WaitFor<CMessageTqNetInPager>(10000, [&](const CMessageTqNetInPager& p) {
                return p.GetMessage().Str() == text;
            });
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            state.SetIterationTime(ms.back() / 1000.0);
        }
        std::sort(ms.begin(), ms.end());
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters["system_pages"] = double(window.CountOf<CMessageTqNetInSystemPage>());
    }
    net->ReleaseItf();
    CTqNet::DestroyInstance();
}
BENCHMARK(BM_PageToObserverUnderNoticeBurst)->Iterations(testsupport::SmokeIterations(30))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SessionRequestRoundTrip(benchmark::State& state)
{
    ServiceThread service;
    CTqNet* net = TqNetInstance();
    {
        ObserverWindow window(*net);
        if (!ProcessConfiguration::Get().Registered() || !LogInAll(net, service, true)) {
            state.SkipWithError("connections failed");
            return;
        }
        // The first request also joins the arena server through the main
        // connection: timed apart, then the warm trips.
        int serial = 0;
        const auto first = Clock::now();
        net->NetSendMessage(CMessageTqNetOutSessionCreateSession("match", "kel", "1.0", "2.0", 0, 8, 2, "", "", 1000));
        if (!WaitUntil([&] { return window.CountOf<CMessageTqNetInSessionCreateSession>() > 0; }, 10000)) {
            state.SkipWithError("the first request went unanswered");
            return;
        }
        state.counters["first_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
        std::vector<double> ms;
        for (auto _ : state) {
            const size_t before = window.CountOf<CMessageTqNetInSessionCreateSession>();
            const CString name(("match " + std::to_string(serial++)).c_str());
            const auto start = Clock::now();
            net->NetSendMessage(CMessageTqNetOutSessionCreateSession(name, "kel", "1.0", "2.0", 0, 8, 2, "", "", 1000));
            const bool answered =
                WaitUntil([&] { return window.CountOf<CMessageTqNetInSessionCreateSession>() > before; }, 10000);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            state.SetIterationTime(ms.back() / 1000.0);
            if (!answered) {
                state.SkipWithError("a request went unanswered");
                break;
            }
        }
        std::sort(ms.begin(), ms.end());
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["max_ms"] = ms.back();
    }
    net->ReleaseItf();
    CTqNet::DestroyInstance();
}
BENCHMARK(BM_SessionRequestRoundTrip)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU ticks and voluntary switches of every thread but the given ones.
void ThreadCosts(const std::vector<int>& skip, double& ticks, double& switches)
{
    ticks = switches = 0;
    for (auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        const int tid = std::stoi(e.path().filename().string());
        if (std::find(skip.begin(), skip.end(), tid) != skip.end()) continue;
        std::ifstream stat(e.path() / "stat");
        std::string all((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream rest(all.substr(all.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 15; ++i) {
            rest >> field;
            if (i == 14 || i == 15) ticks += std::stod(field);
        }
        std::ifstream status(e.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches += std::stod(line.substr(24));
    }
}

void BM_IdleListeners(benchmark::State& state)
{
    ServiceThread service;
    CTqNet* net = TqNetInstance();
    if (!ProcessConfiguration::Get().Registered() || !LogInAll(net, service, true)) {
        state.SkipWithError("connections failed");
        return;
    }
    const std::vector<int> skip = {int(::gettid()), service.Tid()};
    constexpr double seconds = 5;
    for (auto _ : state) {
        double t0, s0, t1, s1;
        ThreadCosts(skip, t0, s0);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        ThreadCosts(skip, t1, s1);
        state.counters["cpu_percent"] = (t1 - t0) / double(sysconf(_SC_CLK_TCK)) / seconds * 100.0;
        state.counters["wakeups_per_s"] = (s1 - s0) / seconds;
    }
    net->ReleaseItf();
    CTqNet::DestroyInstance();
}
BENCHMARK(BM_IdleListeners)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
