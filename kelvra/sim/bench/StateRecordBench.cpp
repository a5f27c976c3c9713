// One tick of replicated state for 64 soldiers, 32 doors and 8 vehicles: on
// the sender every shadow record is compared with the object's current one
// on a forced pass (so every record goes out), encoded behind its object id
// and written in the game-message byte form; on the receiver every message
// is read back and decoded into that object's record. Reports the time per
// tick and the bytes per tick; a tick whose records did not all arrive is an
// error, not a figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/HvFileException.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlMessageMgr.h"
#include "sim/SimHumanState.h"
#include "sim/state/SimDynamicState.h"
#include "sim/state/SimVehicleState.h"

namespace {

constexpr int kSoldiers = 64;
constexpr int kProps = 32;
constexpr int kVehicles = 8;
constexpr int kRecords = kSoldiers + kProps + kVehicles;

struct Replicated {
    std::unique_ptr<HvGameObjectState> current, shadow, received;
};

template <class T>
Replicated Make()
{
    return {std::make_unique<T>(), std::make_unique<T>(), std::make_unique<T>()};
}

void BM_ReplicateOneTick(benchmark::State& state)
{
    HvClassUtils::GetInstance()->Initialize();
    OrlMessageMgr::GetInstance()->Initialize();
    HvClock* clock = HvClock::GetInstance();
    std::vector<Replicated> objects;
    for (int i = 0; i < kSoldiers; ++i) objects.push_back(Make<SimHumanState>());
    for (int i = 0; i < kProps; ++i) objects.push_back(Make<SimDoorState>());
    for (int i = 0; i < kVehicles; ++i) objects.push_back(Make<SimVehicleState>());
    for (Replicated& r : objects) r.received->timeStamp = -1.0f;

    std::string wire;
    int64_t arrived = 0;
    int64_t bytes = 0;
    float t = 1.0f;
    for (auto _ : state) {
        state.PauseTiming();
        t += 1.0f / 32.0f;
        clock->gameTime = t;
        for (size_t i = 0; i < objects.size(); ++i) {
            HvGameObjectState& c = *objects[i].current;
            if (auto* h = dynamic_cast<SimHumanState*>(&c)) h->position.x = t + float(i);
            if (auto* d = dynamic_cast<SimDoorState*>(&c)) d->heldTime = t;
            if (auto* v = dynamic_cast<SimVehicleState*>(&c)) v->position.x = float(i);
        }
        state.ResumeTiming();

        std::ostringstream out;
        for (size_t i = 0; i < objects.size(); ++i) {
            HvGameObjectState& shadow = *objects[i].shadow;
            shadow.SetHeaderB(0);
            shadow.SetFullSendMark(0);
            if (!shadow.UpdateFrom(*objects[i].current)) continue;
            HvGameMessage* m = HvGameMessage::Create(0);
            m->AddParam(HvLong::Create(int32_t(i)));
            shadow.Encode(m);
            m->Write(out);
            m->Release();
        }
        wire = out.str();
        std::istringstream in(wire);
        int got = 0;
        for (int n = 0; n < kRecords; ++n) {
            HvGameMessage* m = HvGameMessage::Create(0);
            try {
                m->Read(in);
            } catch (const HvFileException&) {
                m->Release();
                break;
            }
            const uint32_t id = m->GetParamU32(0);
            if (id < objects.size()) {
                objects[id].received->Decode(m);
                ++got;
            }
            m->Release();
        }

        state.PauseTiming();
        bytes = int64_t(wire.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            const HvGameObjectState& r = *objects[i].received;
            if (auto* h = dynamic_cast<const SimHumanState*>(&r)) got -= h->position.x == t + float(i) ? 0 : 1;
            if (auto* d = dynamic_cast<const SimDoorState*>(&r)) got -= d->heldTime == t ? 0 : 1;
            if (auto* v = dynamic_cast<const SimVehicleState*>(&r)) got -= v->position.x == float(i) ? 0 : 1;
        }
        arrived += got;
        state.ResumeTiming();
    }
    if (arrived != int64_t(state.iterations()) * kRecords) {
        state.SkipWithError("not every record arrived with its values");
        return;
    }
    state.counters["bytes_per_tick"] = double(bytes);
    state.counters["records_per_tick"] = double(kRecords);
}

} // namespace

BENCHMARK(BM_ReplicateOneTick)->Unit(benchmark::kMicrosecond);
