// The simulation tick with 16, 64 and 256 idle objects (time and heap
// allocations per tick), and the routing of a game message to the object its
// first parameter names (time per message).
#include <benchmark/benchmark.h>

#include "../tests/SimTickEnv.h"
#include "AllocationCounter.h"

namespace {

// Divides the heap allocations made during the loop by the ticks it ran, and gives no figures
// unless the object runs add up: 16 objects over 1000 ticks must give 16000 runs.
void BM_SimTickIdleObjects(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    SimTickEnv tick(n);
    IdleVehicle::runs = 0;
    uint64_t ticks = 0;
    // Read after the environment is built, so that its set-up allocations stay out of the figure.
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        tick.sim->Update();
        ++ticks;
    }
    const uint64_t allocations = BenchAllocationCount() - before;
    if (IdleVehicle::runs != ticks * static_cast<uint64_t>(n)) {
        state.SkipWithError("not every object ran in every tick");
        return;
    }
    state.counters["allocs/tick"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(ticks));
    state.counters["objects"] = static_cast<double>(n);
}
BENCHMARK(BM_SimTickIdleObjects)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// Posts one message object over and over, so creating it is not part of the time measured, and
// releases it only after the last post.
void BM_RouteMessageToObject(benchmark::State& state)
{
    SimTickEnv tick(64);
    HvGameMessage* poke = HvGameMessage::Create(TestObject::kMsgPoke);
    poke->AddParam(HvLong::Create(64));
    TestObject* target = tick.env.Object(64);
    // The check uses the difference from this count, so earlier pokes do not matter.
    const int before = target ? target->pokes : 0;
    int64_t sent = 0;
    for (auto _ : state) {
        tick.env.router->Post(poke, false);
        ++sent;
    }
    poke->Release();
    if (!target || target->pokes - before != sent) {
        state.SkipWithError("a routed message did not reach its object");
        return;
    }
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_RouteMessageToObject)->Unit(benchmark::kNanosecond);

} // namespace
