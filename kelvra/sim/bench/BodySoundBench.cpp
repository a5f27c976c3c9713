// The body sounds' frame step of 64 soldiers owned here, running on
// concrete: whether each is heard, the water under him, his two feet, the
// floor's timer and his breath. Argument 0: dry ground; 1: every soldier
// wading in shallow water (a ripple and a splash point sent once a second
// each). The soldiers carry no skeleton, so their feet stay down: the step
// test costs its two bone lookups and thresholds, no wave. One iteration is
// one frame of all 64; the counters give the sounds started and the
// messages sent per frame. "Remote": the 64 are owned elsewhere, so each
// asks the simulation manager for the player's soldier and measures the
// distance to his aim point, which holds half of them within 20 units; the
// counter gives the soldiers heard.
#include <benchmark/benchmark.h>

#include <string>

#include <memory>
#include <vector>

#include "../tests/FakeSessionRules.h"
#include "../tests/SimTestEnv.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/SimHuman.h"

namespace bodysoundbench {

constexpr int kSoldiers = 64;

struct CountingSounds : IHumanSounds {
    char emitters[kSoldiers * 4] = {};
    int made = 0;
    uint64_t plays = 0;
    void* CreateEmitter(OrlSimController*, bool) override { return made < kSoldiers * 4 ? &emitters[made++] : nullptr; }
    void PlayAt(const char*, const HvVector3&, int32_t) override { ++plays; }
    bool IsPlaying(void*) override { return true; }
    void Play(void*, const char*, int32_t, float, const HvVector3&) override { ++plays; }
    void SetLooping(void*, bool) override {}
};

bool Shallow(const SimHuman&, const HvVector3&, SimHuman::WaterQuery& out)
{
    out.surface = 0.5f;
    out.floor = 0.0f;
    return true;
}

const uint8_t kConcreteFloor[] = {2};

// The 64 soldiers on a grid 3 apart, running on concrete.
std::vector<SimHuman*> MakeSoldiers(std::vector<std::unique_ptr<HvObject>>& made, int8_t owner)
{
    std::vector<SimHuman*> soldiers;
    for (int i = 0; i < kSoldiers; ++i) {
        made.emplace_back(SimHuman::Create());
        SimHuman* h = dynamic_cast<SimHuman*>(made.back().get());
        h->SetObjectId(2000 + i);
        h->SetOwnerPlayer(owner);
        h->currentState.position = HvVector3(float(i % 8) * 3.0f, float(i / 8) * 3.0f, 0.0f);
        h->currentState.actionFlags = 0x11;
        h->floorMaterial = const_cast<uint8_t*>(kConcreteFloor);
        h->actorKind = uint8_t(i % 2);
        soldiers.push_back(h);
    }
    return soldiers;
}

void BM_BodySounds64(benchmark::State& state)
{
    SimTestEnv env;
    CountingSounds sounds;
    IHumanSounds* before = IHumanSounds::Installed();
    IHumanSounds::Install(&sounds);
    SimHuman::SetWaterQuery(state.range(0) ? &Shallow : nullptr);
    std::vector<std::unique_ptr<HvObject>> made;
    const std::vector<SimHuman*> soldiers = MakeSoldiers(made, 0);
    for (SimHuman* h : soldiers) h->UpdateBodySounds(); // the sources made, the breath started
    MessageRecorder ripples(393), splashes(397);
    const uint64_t playsBefore = sounds.plays;
    uint64_t frames = 0;
    for (auto _ : state) {
        env.clock->gameTime += 1.0f / 60.0f;
        for (SimHuman* h : soldiers) h->UpdateBodySounds();
        ++frames;
    }
    const double soundsPerFrame = double(sounds.plays - playsBefore) / double(frames ? frames : 1);
    const double messagesPerFrame = double(ripples.count + splashes.count) / double(frames ? frames : 1);
    // Two seconds more, untimed, whatever the run's length: in the water a
    // ripple and a splash point come every second.
    for (int k = 0; k < 120; ++k) {
        env.clock->gameTime += 1.0f / 60.0f;
        for (SimHuman* h : soldiers) h->UpdateBodySounds();
    }
    if (state.range(0) && (ripples.count == 0 || splashes.count == 0))
        state.SkipWithError("wading sent no ripple or no splash");
    int heard = 0;
    for (SimHuman* h : soldiers) heard += h->audible;
    // Soldiers owned here are heard, every one.
    if (heard != kSoldiers) state.SkipWithError(("only " + std::to_string(heard) + " of the 64 are heard").c_str());
    state.counters["sounds_per_frame"] = soundsPerFrame;
    state.counters["messages_per_frame"] = messagesPerFrame;
    SimHuman::SetWaterQuery(nullptr);
    for (SimHuman* h : soldiers) h->soundHandles[1] = h->soundHandles[2] = h->soundHandles[4] = nullptr;
    made.clear();
    IHumanSounds::Install(before);
}

void BM_BodySounds64Remote(benchmark::State& state)
{
    SimTestEnv env;
    env.ownsObjects = false;
    HvGameStateMgr* states = new HvGameStateMgr;
    HvGameStateMgr::Publish(states);
    OrlSimulationMgr* sim = OrlSimulationMgr::GetInstance();
    sim->Initialize();
    env.classes->Register(SimHuman::kClassId, &SimHuman::Create);
    FakeSessionRules session;
    session.subject = 1999;
    auto* player = dynamic_cast<SimHuman*>(env.objects->CreateGameObject(SimHuman::kClassId, 1999, 0));
    CountingSounds sounds;
    IHumanSounds* before = IHumanSounds::Installed();
    IHumanSounds::Install(&sounds);
    std::vector<std::unique_ptr<HvObject>> made;
    const std::vector<SimHuman*> soldiers = MakeSoldiers(made, 5);
    if (player) {
        // Beside the grid's west edge: the four western columns within 20.
        player->aimPoint = HvVector3(-8.0f, 10.5f, 0.0f);
        for (SimHuman* h : soldiers) h->UpdateBodySounds();
        int heard = 0;
        for (auto _ : state) {
            env.clock->gameTime += 1.0f / 60.0f;
            heard = 0;
            for (SimHuman* h : soldiers) {
                h->UpdateBodySounds();
                heard += h->audible;
            }
        }
        state.counters["heard"] = double(heard);
        // The four western columns of the eight.
        if (heard != kSoldiers / 2) state.SkipWithError(("the aim point hears " + std::to_string(heard) + ", not 32").c_str());
    } else {
        state.SkipWithError("no player's soldier");
    }
    for (SimHuman* h : soldiers) h->soundHandles[1] = h->soundHandles[2] = h->soundHandles[4] = nullptr;
    made.clear();
    IHumanSounds::Install(before);
    sim->Release();
    states->Release();
}

BENCHMARK(BM_BodySounds64)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BodySounds64Remote)->Unit(benchmark::kMicrosecond);

} // namespace bodysoundbench
