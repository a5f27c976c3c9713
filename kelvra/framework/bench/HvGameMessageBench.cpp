// Cost of one game message end to end: create it with three typed parameters,
// post it to two handlers, deliver and release it. Beside it, the same work
// with the standard library (a heap message with a vector of variants, handlers
// as std::function in a hash map), as one would write it without pools.
//
// Heap allocations are counted by replacing the global allocation functions in
// this executable; "allocs/msg" is measured after warm-up and should be 0 for
// the game message. Both handlers must have seen every message (their sums of
// the parameters), or the run is an error rather than a figure.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlMessageMgr.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept
{
    return operator new(size, t);
}
// The replaced operator new allocates with malloc, so free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr uint16_t kBenchMessage = 300;

// The parameter sum of messages 0 to n - 1: each carries i, 2.0 and true.
int64_t SumOf(int64_t n) { return n * (n - 1) / 2 + 3 * n; }

struct Sink {
    int64_t sum = 0;
    void On(HvGameMessage* m)
    {
        sum += m->GetParam(0)->AsInt() + static_cast<int64_t>(m->GetParam(1)->AsFloat()) +
               (m->GetParam(2)->AsBool() ? 1 : 0);
    }
};

void BM_GameMessagePostToTwoHandlers(benchmark::State& state)
{
    HvClassUtils::GetInstance()->Initialize();
    OrlMessageMgr* router = OrlMessageMgr::GetInstance();
    router->Initialize();
    Sink a, b;
    router->RegisterProcessor(kBenchMessage, new HvGameMessageHandler<Sink>(&a, &Sink::On), 0, true);
    router->RegisterProcessor(kBenchMessage, new HvGameMessageHandler<Sink>(&b, &Sink::On), 5, true);

    auto once = [&](int i) {
        HvGameMessage* m = HvGameMessage::Create(kBenchMessage);
        m->AddParam(HvInt::Create(i));
        m->AddParam(HvFloat::Create(2.0f));
        m->AddParam(HvBool::Create(true));
        router->PostAndRelease(m);
    };
    for (int i = 0; i < 1000; ++i) once(i); // warm-up: pools and arrays reach their size

    const uint64_t before = g_allocations.load();
    int i = 0;
    for (auto _ : state) once(i++);
    const uint64_t allocations = g_allocations.load() - before;

    benchmark::DoNotOptimize(a.sum + b.sum);
    const int64_t expected = SumOf(1000) + SumOf(i);
    if (a.sum != expected || b.sum != expected) state.SkipWithError("a handler missed messages");
    state.counters["allocs/msg"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    state.counters["ns/msg"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    router->Release();
    delete HvClassUtils::GetInstance();
}
BENCHMARK(BM_GameMessagePostToTwoHandlers);

// The standard-library version of the same work.
struct StdMessage {
    uint16_t id;
    std::vector<std::variant<int32_t, float, bool>> params;
};

void BM_StdMessagePostToTwoHandlers(benchmark::State& state)
{
    std::unordered_map<uint16_t, std::vector<std::function<void(const StdMessage&)>>> handlers;
    int64_t sum = 0;
    auto handler = [&sum](const StdMessage& m) {
        sum += std::get<int32_t>(m.params[0]) + static_cast<int64_t>(std::get<float>(m.params[1])) +
               (std::get<bool>(m.params[2]) ? 1 : 0);
    };
    handlers[kBenchMessage].push_back(handler);
    handlers[kBenchMessage].push_back(handler);

    const uint64_t before = g_allocations.load();
    int i = 0;
    for (auto _ : state) {
        auto* m = new StdMessage{kBenchMessage, {}};
        m->params.reserve(4);
        m->params.emplace_back(int32_t(i++));
        m->params.emplace_back(2.0f);
        m->params.emplace_back(true);
        auto it = handlers.find(m->id);
        if (it != handlers.end())
            for (auto& h : it->second) h(*m);
        delete m;
    }
    const uint64_t allocations = g_allocations.load() - before;
    benchmark::DoNotOptimize(sum);
    if (sum != 2 * SumOf(i)) state.SkipWithError("a handler missed messages");
    state.counters["allocs/msg"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    state.counters["ns/msg"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StdMessagePostToTwoHandlers);

} // namespace
