// Replication of 64 objects to 36 players: one tick builds each object's human
// state (327), encodes it in the compact layout once (the server sends the
// same bytes to each of the 35 clients) and decodes it once (what each client
// does). Reported: wire bytes per tick to one client, the server's sent bytes
// per second at the state rate below, and the tick's CPU time (the
// iteration). It fails when a message did not encode or decode.
#include <benchmark/benchmark.h>

#include <vector>

#include "../../net/tests/SessionTestEnv.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlNetMessages.h"

namespace {

constexpr int32_t kPlayers = 36;
constexpr int32_t kObjects = 64;
// States sent per second: the assumption the figure in bytes per second rests on.
constexpr double kTicksPerSecond = 30.0;

HvGameMessage* HumanState(int32_t object, int32_t tick)
{
    HvGameMessage* m = HvGameMessage::Create(327);
    const float t = static_cast<float>(tick) * 0.033f;
    m->AddParam(HvLong::Create(0x00010000 + object));
    m->AddParam(HvBool::Create(true));
    m->AddParam(HvFloat3::Create(HvVector3(10.0f + object + t, 2.0f, -30.0f + t)));
    m->AddParam(HvFloat3::Create(HvVector3(1.5f, 0.0f, -0.5f)));
    m->AddParam(HvFloat::Create(1.2f + t));
    m->AddParam(HvFloat::Create(-0.3f));
    m->AddParam(HvUShort::Create(static_cast<uint16_t>(tick)));
    m->AddParam(HvUChar::Create(uint8_t{3}));
    m->AddParam(HvChar::Create(int8_t{-1}));
    m->AddParam(HvFloat::Create(0.7f));
    m->AddParam(HvUShort::Create(uint16_t{120}));
    m->AddParam(HvUChar::Create(uint8_t{1}));
    return m;
}

void BM_ReplicateTick(benchmark::State& state)
{
    sessiontest::Env env;
    int64_t bytes = 0, decoded = 0, ticks = 0;
    int32_t tick = 0;
    for (auto _ : state) {
        for (int32_t object = 0; object < kObjects; ++object) {
            HvGameMessage* m = HumanState(object, tick);
            OrlNetMessage327 out;
            out.SetGameMessage(m);
            m->Release();
            HvCommBuffer wire;
            if (!out.Write(wire)) {
                state.SkipWithError("a state did not encode");
                return;
            }
            bytes += wire.GetLength();
            HvCommBuffer in;
            in.SetData(wire.GetLength(), wire.GetData(), 0);
            OrlNetMessage327 received(1, &in);
            if (!received.IsValid() || !received.GetGameMessage() || received.GetGameMessage()->GetParamCount() != 12) {
                state.SkipWithError("a state did not decode");
                return;
            }
            ++decoded;
        }
        ++tick;
        ++ticks;
    }
    if (decoded != ticks * kObjects) {
        state.SkipWithError("not every state was replicated");
        return;
    }
    const double perTick = static_cast<double>(bytes) / static_cast<double>(ticks);
    state.counters["bytes_per_tick_per_client"] = perTick;
    state.counters["server_bytes_per_second"] = perTick * (kPlayers - 1) * kTicksPerSecond;
    state.counters["states_per_second"] = benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplicateTick);

} // namespace
