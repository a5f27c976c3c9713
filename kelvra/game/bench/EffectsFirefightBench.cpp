// A firefight's effects in the whole game frame: the 32 soldiers of the
// building benchmark (BM_GameFrame32Soldiers, the same process's game) fire
// full-automatic, ten rounds a second each, at the door of room 3: every
// round a tracer from the soldier to the door and a bullet impact there
// (message 387: the hole through the ring and the puff by surface). The
// effects manager is timed where the display calls it (its update and draw
// passes, through a timing stand-in published in its place), with the heap
// allocations made inside those calls.
//
// Reported per frame: effects_ms (update and draw passes), effects_update_ms,
// the allocations of those calls (goal 0 in steady state), those of the whole
// game frame (frame_allocs_per_frame, goal 0), frame_ms and the
// effects' share of the frame; then, over as many frames again, the live
// particle effects' own systems advanced alone (particle_nodes_ms: each
// frame the benchmark steps them to the next frame's tick before the game
// does) and the ratio of the effects' update to it (goal at most 1.5; the
// effects' update also runs the wind, the tracers, billboards, decals and
// holes). Run it alone, pinned, in the release build:
//
//     SDL_VIDEODRIVER=dummy taskset -c 3 ./build/release/kelvra/game/kelvra_game_bench
//         --benchmark_filter=EffectsFirefight
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <chrono>
#include <string>
#include <vector>

#include "../../scene/bench/AllocationCounter.h"
#include "BenchGame.h"
#include "display/IOrlEffectsMgr.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/ParticleElement.h"
#include "foundation/HvMatrix3.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "sim/props/SimDynamic.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for the effects manager where the display calls it, timing the
// frame's update and draw passes and counting their allocations.
class EffectsTiming : public IOrlEffectsMgr {
public:
    explicit EffectsTiming(IOrlEffectsMgr& inner) : inner_(inner) { Publish(this); }
    ~EffectsTiming() { Publish(&inner_); }
    bool IsSceneSetUp() const override { return inner_.IsSceneSetUp(); }
    void SetUpSceneEffects() override { inner_.SetUpSceneEffects(); }
    void UpdateEffects(HvCamera* c) override
    {
        const uint64_t before = allocations;
        ++updates;
        updateMs += Timed([&] { inner_.UpdateEffects(c); });
        updateAllocations += allocations - before;
    }
    void BeginNightVisionView() override { inner_.BeginNightVisionView(); }
    void DrawEffects(HvCamera* c) override { drawMs += Timed([&] { inner_.DrawEffects(c); }); }
    void DrawLateEffects(HvCamera* c) override { drawMs += Timed([&] { inner_.DrawLateEffects(c); }); }
    void DrawWeather(HvCamera* c) override { drawMs += Timed([&] { inner_.DrawWeather(c); }); }
    void EndNightVisionView() override { inner_.EndNightVisionView(); }
    void DrawScreenOverlays(HvCamera* c) override { inner_.DrawScreenOverlays(c); }
    void SetViewCamera(HvCamera* c) override { inner_.SetViewCamera(c); }
    void ReleaseRenderObjects() override { inner_.ReleaseRenderObjects(); }
    void ReleaseDeviceResources() override { inner_.ReleaseDeviceResources(); }
    void RestoreDeviceResources() override { inner_.RestoreDeviceResources(); }

    double updateMs = 0, drawMs = 0;
    uint64_t allocations = 0, updateAllocations = 0, updates = 0;

private:
    template <class F>
    double Timed(F&& f)
    {
        const uint64_t before = BenchAllocationCount();
        const Clock::time_point t0 = Clock::now();
        f();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        allocations += BenchAllocationCount() - before;
        return ms;
    }
    IOrlEffectsMgr& inner_;
};

struct Shooter {
    HvVector3 muzzle;
};

// A round from the shooter at the door: the tracer and the impact, at a
// point of the leaf that moves with the round's number.
void Fire(OrlEffectsMgr& effects, HvNode& door, const Shooter& s, uint32_t round)
{
    const HvVector3 local(0.05f, 0.2f + 0.1f * float(round % 16), 0.3f + 0.1f * float((round / 16) % 16));
    HvVector3 turned;
    HvMatrix3::Transform(turned, door.worldRotation, local);
    const HvVector3 world = door.worldPosition + turned * door.worldScale;
    static const float kColour[4] = {1.0f, 0.9f, 0.5f, 1.0f};
    effects.AddTracer(s.muzzle, world, 0.02f, kColour, 600.0f);
    HvGameMessage* m = HvGameMessage::Create(387);
    m->AddParam(HvFloat3::Create(local));
    m->AddParam(HvFloat3::Create(HvVector3(1, 0, 0)));
    m->AddParam(HvUShort::Create(uint16_t(2 << 8))); // wood
    m->AddParam(HvVoidPtr::Create(door.AsInterface()));
    HvGameMessageMgr::Existing()->PostAndRelease(m);
}

void BM_EffectsFirefight(benchmark::State& state)
{
    BenchGame* found = StartBenchGame("mission\\building.mis", "bench32.toe", BenchOrganisation32());
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!found || !sim || !effects || !IOrlEffectsMgr::Existing()) {
        state.SkipWithError("the process's game plays another mission: run this benchmark alone");
        return;
    }
    BenchGame& g = *found;
    auto* door = dynamic_cast<SimDynamic*>(sim->FindControllerByName(HvString("3_door01<door>")));
    if (g.humans != 32 || !door || !door->Model()) {
        state.SkipWithError("the building mission has not its 32 soldiers and its door");
        return;
    }
    std::vector<Shooter> shooters;
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
         c = c->GetNextObject())
        if (c->GetSimHuman()) shooters.push_back({*c->GetWorldPosition() + HvVector3(0, 0, 1.4f)});
    uint32_t round = 0, frame = 0;
    // Ten rounds a second at 60 frames a second: each soldier every sixth
    // frame, the soldiers spread over the six.
    uint64_t frameAllocations = 0;
    auto play = [&] {
        for (size_t i = 0; i < shooters.size(); ++i)
            if ((frame + i) % 6 == 0) Fire(*effects, *door->Model(), shooters[i], round++);
        const uint64_t before = BenchAllocationCount();
        BenchTraceAllocations(true);
        PlayBenchFrames(g, 1);
        BenchTraceAllocations(false);
        frameAllocations += BenchAllocationCount() - before;
        ++frame;
    };
    EffectsTiming timing(*IOrlEffectsMgr::Existing());
    for (int32_t i = 0; i < 240; ++i) play(); // the ring and the pools filled
    timing.updateMs = timing.drawMs = 0;
    timing.allocations = timing.updateAllocations = timing.updates = 0;
    frameAllocations = 0;
    double whole = 0;
    for (auto _ : state) {
        play();
        whole += g.game->lastUpdateTime;
    }
    const double n = double(state.iterations());
    // Zero times and allocations would read as the goals met: the display
    // must have called the stand-in on every measured frame.
    if (timing.updates < uint64_t(state.iterations())) {
        state.SkipWithError(("the effects' update ran on " + std::to_string(timing.updates) + " of " +
                             std::to_string(state.iterations()) + " frames")
                                .c_str());
        return;
    }
    const double update = timing.updateMs / n;
    state.counters["effects_update_ms"] = update;
    state.counters["effects_ms"] = (timing.updateMs + timing.drawMs) / n;
    state.counters["effects_allocs_per_frame"] = double(timing.allocations) / n;
    state.counters["update_allocs_per_frame"] = double(timing.updateAllocations) / n;
    // The whole game frame's, the rounds' messages (the weapons' part) aside.
    state.counters["frame_allocs_per_frame"] = double(frameAllocations) / n;
    BenchPrintAllocationSites();
    state.counters["frame_ms"] = whole / n;
    state.counters["effects_share"] = whole > 0 ? (timing.updateMs + timing.drawMs) / whole : 0.0;
    state.counters["rounds"] = double(round);

    // The particle nodes alone: as many frames again, in which the live
    // effects' systems are first advanced by the benchmark to the time the
    // next frame gives them (the tick their effect would pass), so that the
    // effects' own update then finds them there. The same particles, the
    // same population and the same steps: only the nodes' work is timed.
    HvClock* clock = HvClock::Existing();
    float step = 1000.0f / 60.0f;
    double alone = 0;
    uint64_t systemsStepped = 0, particles = 0;
    for (int64_t f = 0; f < state.iterations(); ++f) {
        const float now = clock ? clock->gameTime * 1000.0f : 0.0f;
        const float next = now + step;
        const Clock::time_point t0 = Clock::now();
        for (HvEffectElement* e = HvParticleElement::Live().Head(); e; e = HvEffectElementList::Next(e)) {
            auto* p = static_cast<HvParticleElement*>(e);
            HvParticleSystemNode* system = p->System();
            if (!p->started || !system || p->startTime < 0.0f) continue;
            const float age = next - p->startTime;
            if (!p->endless && p->delay + p->duration < age) continue; // released next frame
            const float elapsed = age - p->delay;
            system->Update((elapsed > 0.0f ? elapsed : 0.0f) * HvParticleElement::kTicksPerMs);
            ++systemsStepped;
            particles += system->liveCount;
        }
        alone += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        play();
        const float after = clock ? clock->gameTime * 1000.0f : next;
        if (after > now) step = after - now;
    }
    // Without live particle systems the ratio below would be 0, a goal met
    // by nothing measured.
    if (systemsStepped == 0) {
        state.SkipWithError("no particle effect lived during the firefight (the impacts' puffs)");
        return;
    }
    alone /= n;
    state.counters["particle_effects"] = double(systemsStepped) / n;
    state.counters["live_particles"] = double(particles) / n;
    state.counters["particle_nodes_ms"] = alone;
    state.counters["update_vs_particle_nodes"] = alone > 0 ? update / alone : 0.0;
    state.counters["opengl"] = g.gl ? 1 : 0;
}
BENCHMARK(BM_EffectsFirefight)->Iterations(testsupport::SmokeIterations(600))->Unit(benchmark::kMillisecond);

} // namespace
