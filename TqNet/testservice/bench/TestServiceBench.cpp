// The login road against the loopback service, and a burst of 10,000 notices
// drained from the login queue by the engine's processing phase.
#include "testservice/clTestService.h"

#include "client/CProxyClient.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {
bool g_in = false;
// The callbacks are plain functions with no context argument, so they reach the current
// iteration's client through this pointer; it has to be set before the callbacks can run.
CProxyClient* g_client = nullptr;
void OnLogin(uint8_t r, int32_t)
{
    if (r == 38) g_client->m_login->JoinWaitModule();
}
void OnJoin(uint8_t r, const char* address, uint16_t port, int32_t)
{
    // Any result but 38 ends the road here: g_in stays false and the pumping loop runs to its
    // deadline.
    if (r != 38) return;
    g_client->m_login->Disconnect();
    g_client->ConnectProxy(address, port);
    g_client->LoginWaitModule("alice");
}
void OnWait(uint8_t r, int32_t) { g_in = r == 38; }
int g_pages = 0;
void OnPage(int32_t, const char*) { ++g_pages; }
} // namespace

static void BM_LoginRoadOnLoopback(benchmark::State& state)
{
    clTestService service;
    if (!service.Start()) {
        state.SkipWithError("the loopback service cannot listen");
        return;
    }
    for (auto _ : state) {
        CProxyClient client;
        g_client = &client;
        client.m_login->Register(&clLoginCB::SetOnLogin, &OnLogin);
        client.m_login->Register(&clLoginCB::SetOnJoinWaitModule, &OnJoin);
        client.m_login->Register(&clLoginCB::SetOnLoginWaitModule, &OnWait);
        // Left true by the previous iteration, it would end the pumping loop before this login had
        // begun.
        g_in = false;
        if (!client.ConnectProxy("127.0.0.1", service.RouterPort())) {
            state.SkipWithError("no connection to the loopback router");
            return;
        }
        client.LoginRouter("alice", "pw", "1.0", 0);
        // Service and client are pumped in turn on this thread, so a reply that does not come
        // would hold the loop for good without this bound.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!g_in && std::chrono::steady_clock::now() < end) {
            service.Pump();
            client.LoginEngine(500, 800);
        }
        if (!g_in || !service.IsLoggedIn("alice")) {
            state.SkipWithError("the login road did not reach the wait module");
            return;
        }
        // Runs inside the timed loop, so the clean-up counts into the measured time.
        service.DropAll();
        service.Pump();
    }
}
BENCHMARK(BM_LoginRoadOnLoopback)->Unit(benchmark::kMicrosecond);

static void BM_DrainTenThousandNotices(benchmark::State& state)
{
    CProxyClient client;
    client.m_login->Init(nullptr, client.m_loginQueue);
    client.m_login->Register(&clLoginCB::SetOnSystemPage, &OnPage);
    clDataList page;
    const uint8_t sub[4] = {1, 0, 0, 0};
    page.AddBinary(sub, 4);
    page.AddString("notice");
    for (auto _ : state) {
        state.PauseTiming();
        // Filled while the clock is paused, so the measured time is the drain and not the
        // allocation.
        for (int i = 0; i < 10000; ++i) client.RouteProxyMessage(new CCurMessage(181, &page, 0));
        g_pages = 0;
        state.ResumeTiming();
        client.ProcessLogin(1 << 30);
        benchmark::DoNotOptimize(g_pages);
        // Checks both ends: a message that left the queue without reaching the callback fails it
        // too.
        if (g_pages != 10000 || client.m_loginQueue->Count() != 0) {
            state.SkipWithError("not every notice reached the system-page callback");
            return;
        }
    }
    // Makes the rate one per notice: 3 iterations count as 30,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_DrainTenThousandNotices)->Unit(benchmark::kMillisecond);
