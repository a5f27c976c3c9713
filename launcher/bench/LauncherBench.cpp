// The launcher's speed on loopback against the test service:
//  - StartToRegistration: the main loop from its first pass to the
//    registration answer (its 100 ms passes included);
//  - Floor: what that cannot go below: the loop's three passes of 100 ms
//    plus the three round trips (login, group list, registration) through
//    the connection layer alone, pumped as fast as it goes;
//  - DeathToExit: from the start of a server that ends at once to the
//    launcher's return, unregistration included (detection waits at most one
//    500 ms pass).
// Goals: StartToRegistration within 1.2 x Floor; DeathToExit under 1 s.
// The sleeps pump the service, as a separate process would answer meanwhile.
#include "launcher/CLauncher.h"
#include "launcher/CLauncherClient.h"
#include "../tests/ConfigFixture.h"

#include "connection/clConnectElem.h"
#include "connection/clMessage.h"
#include "testservice/clTestService.h"

#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <chrono>
#include <thread>

using namespace launcher;
using Clock = std::chrono::steady_clock;

namespace {
// A test host on real time. The service is pumped on the launcher's own thread, inside Sleep, so
// the time the launcher sleeps is the time the service gets to answer.
class RealHost : public FakeHost {
public:
    explicit RealHost(clTestService& s) : service(s) { clSetClockSource(nullptr, nullptr); }
    int64_t NowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }
    void Sleep(int ms) override
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        // The body runs before the test, so even Sleep(0) pumps once; the naps of 200 microseconds
        // keep the wait from spinning and let it overshoot the end by about one turn.
        do {
            service.Pump();
            if (onPass) onPass();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } while (Clock::now() < end);
    }
    bool StopSignalled() override { return stop; }
    void Print(const std::string& text) override
    {
        FakeHost::Print(text);
        // Text may be printed between two sleeps, so looking here as well catches a state change
        // sooner than the next Sleep would.
        if (onPass) onPass();
    }
    clTestService& service;
    // Empty until a benchmark sets it after Configure, hence the test before each call: calling an
    // empty std::function throws.
    std::function<void()> onPass;
};

// A configured launcher over the sample files of the tests.
class Setup : public ConfigFixture {
public:
    // testing::Test leaves this pure virtual; the empty body lets a benchmark create the fixture
    // and call SetUp itself.
    void TestBody() override {}
};

// Timed by hand: the interval runs from just before RunLoop to the first onPass that sees
// Registered, so the files, the service and Configure before it and the unregistration after it
// stay out of the figure.
void StartToRegistration(benchmark::State& state)
{
    for (auto _ : state) {
        Setup files;
        files.SetUp();
        clTestService service;
        service.Start();
        service.SetDedicatedGroups("Kelvra", {{1, 7, "Europe", 0}});
        files.Write("bin/kelvra_server", "#!/bin/sh\nexit 0\n");
        RealHost host(service);
        LauncherInit("127.0.0.1");
        CLauncher l(host, files.services);
        ConfigInput in = files.Input();
        in.user = "alice";
        l.m_options = OptUser | OptRouterDebug;
        in.routerDebug = "127.0.0.1:" + std::to_string(service.RouterPort());
        if (!l.Configure(in)) state.SkipWithError("configuration failed");
        Clock::time_point registered{};
        // The zero time point means not seen yet, so later passes cannot move the mark. Setting
        // stop here lets RunLoop end once the session is registered.
        host.onPass = [&] {
            if ((l.m_state & Registered) && registered == Clock::time_point{}) {
                registered = Clock::now();
                host.stop = true;
            }
        };
        l.m_state |= Started;
        const auto start = Clock::now();
        l.RunLoop();
        if (registered == Clock::time_point{} || service.Unregistered().size() != 1)
            state.SkipWithError("not registered and unregistered");
        state.SetIterationTime(std::chrono::duration<double>(registered - start).count());
    }
}
BENCHMARK(StartToRegistration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(5));

// Drives both ends from one thread, service first, until a successful answer to this request
// arrives. Other messages are dropped, and a refusal does not end the wait: it runs on to the turn
// limit or to a failing Engine, which both give false.
bool Await(clConnectElem& c, clTestService& s, uint8_t request)
{
    for (int i = 0; i < 200000; ++i) {
        s.Pump();
        if (!c.Engine()) return false;
        while (clMessage* m = c.GetMessage()) {
            RouterAnswer a;
            // The kind is tested first because the cast to clTqMessage holds for service messages
            // alone; the result is kept in ok because m is deleted before it is used.
            const bool ok = m->m_kind == clMessageKindService &&
                            ReadRouterAnswer(m->m_type, *static_cast<clTqMessage*>(m)->m_payload, a) &&
                            a.request == request && a.success;
            delete m;
            if (ok) return true;
        }
    }
    return false;
}

void Floor(benchmark::State& state)
{
    for (auto _ : state) {
        clTestService service;
        service.Start();
        service.SetDedicatedGroups("Kelvra", {{1, 7, "Europe", 0}});
        CLauncherClient client("127.0.0.1");
        const auto start = Clock::now();
        clConnectElem c(clConnectFlagTCP, 30, 4, 1, 180);
        bool ok = c.Connect("127.0.0.1", service.RouterPort(), 0);
        clDataList login;
        login.AddString("alice");
        login.AddString("pw");
        login.AddString("PC3.0");
        c.SendMessage(RequestLogin, 4, 1, login);
        // Each answer is awaited before the next request goes out, so the three trips add up and
        // do not overlap; after a failure ok skips the remaining waits.
        ok = ok && Await(c, service, RequestLogin);
        clDataList groups;
        groups.AddNumber(RequestHead);
        groups.AddString("Kelvra");
        c.SendMessage(RequestGroups, 4, 1, groups);
        ok = ok && Await(c, service, RequestGroups);
        clDataList record, reg;
        // The session name is the default one for alice, 8 is the sample catalogue's MaxPlayers
        // and 7 repeats the number in the group set above; numbers travel as text here.
        for (const char* t : {"alice", "alice's Server", "Kelvra", "", "0", "8", "0", "", "", "7"}) record.AddString(t);
        record.AddBinary("", 0);
        record.AddString("1.0");
        record.AddString("127.0.0.1");
        reg.AddNumber(RequestHead);
        reg.AddNumber(int32_t(7));
        reg.AddList(record);
        c.SendMessage(RequestRegister, 4, 1, reg);
        ok = ok && Await(c, service, RequestRegister);
        if (!ok) state.SkipWithError("a round trip failed");
        const double trips = std::chrono::duration<double>(Clock::now() - start).count();
        // Trips of 0.004 s are reported as 304 ms, while the counter keeps the 4 ms alone.
        state.SetIterationTime(trips + 0.3); // the loop's three 100 ms passes
        state.counters["round_trips_ms"] = trips * 1000;
    }
}
BENCHMARK(Floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(5));

void DeathToExit(benchmark::State& state)
{
    for (auto _ : state) {
        Setup files;
        files.SetUp();
        clTestService service;
        service.Start();
        service.SetDedicatedGroups("Kelvra", {{1, 7, "Europe", 0}});
        files.Write("bin/kelvra_server", "#!/bin/sh\nexit 0\n");
        RealHost host(service);
        LauncherInit("127.0.0.1");
        CLauncher l(host, files.services);
        ConfigInput in = files.Input();
        in.user = "alice";
        l.m_options = OptUser | OptRouterDebug;
        in.routerDebug = "127.0.0.1:" + std::to_string(service.RouterPort());
        if (!l.Configure(in)) state.SkipWithError("configuration failed");
        Clock::time_point started{};
        // Marks the first sight of ServerRunning. Nothing sets stop in this benchmark: the script
        // exits at once, and RunLoop must return because it noticed that, which the ServerDied
        // test below confirms.
        host.onPass = [&] {
            if ((l.m_state & ServerRunning) && started == Clock::time_point{}) started = Clock::now();
        };
        l.m_state |= Started;
        l.RunLoop();
        const auto end = Clock::now();
        if (started == Clock::time_point{} || service.Unregistered().size() != 1 || !(l.m_state & ServerDied))
            state.SkipWithError("the server did not die and unregister");
        state.SetIterationTime(std::chrono::duration<double>(end - started).count());
    }
}
BENCHMARK(DeathToExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(5));
} // namespace
