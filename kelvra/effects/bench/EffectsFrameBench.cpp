// The effects' frame fan-out: 1,000 live elements, 32 flashing weapons and
// the 100 gust channels, updated and drawn once a frame; goal 0.3 ms a frame
// and no allocation after warm-up. Compared with the same element work over
// a plain std::vector and with new/delete of each effect. Run by hand:
//   build/release/kelvra/effects/kelvra_effects_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "effects/EffectManager.h"
#include "scene/bench/AllocationCounter.h"
#include "effects/OrlMuzzleFlashes.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"

namespace {


// A kind with a little per-element work: an age and a fade.
class BenchElement : public HvEffectElement {
public:
    using Class = HvEffectElementClass<BenchElement, 4>;
    BenchElement() { elementKind = 4; }
    float age = 0, fade = 0;
    static inline float drawn = 0;
    static void Update(float ms, HvCamera*)
    {
        for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e)) {
            auto* b = static_cast<BenchElement*>(e);
            b->age = ms * 0.001f - float(b->serial % 7);
            b->fade = b->age > 0 ? 1.0f / (1.0f + b->age) : 0.0f;
        }
    }
    static void Draw(HvCamera*)
    {
        for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e))
            drawn += static_cast<BenchElement*>(e)->fade;
    }
};

struct PlainEffect {
    uint32_t serial = 0;
    float age = 0, fade = 0;
};

struct FlashParts : OrlFlashParts {
    HvTransformNode* MakeModel() override
    {
        auto* g = new HvGeometryNode;
        g->refCount = 1;
        return g;
    }
    void ReleaseModel(HvTransformNode* m) override
    {
        if (--m->refCount <= 0) delete m;
    }
};

constexpr int kElements = 1000, kWeapons = 32;

void EffectsFrame(benchmark::State& state)
{
    static HvEffectKindOps ops = [] {
        HvEffectKindOps o = BenchElement::Class::DefaultOps();
        o.update = &BenchElement::Update;
        o.draw = &BenchElement::Draw;
        return o;
    }();
    HvEffectKinds::Install(4, &ops);
    EffectManager library;
    for (int i = 0; i < kElements; ++i) BenchElement::Class::Create();
    FlashParts parts;
    OrlMuzzleFlashes flashes;
    flashes.SetParts(&parts);
    flashes.MakePool();
    std::vector<std::unique_ptr<HvNode>> weapons;
    for (int i = 0; i < kWeapons; ++i) weapons.push_back(std::make_unique<HvNode>());
    float t = 0;
    uint64_t fired = 0;
    auto frame = [&] {
        t += 16.0f;
        // Each weapon fires again once its flash has ended.
        for (auto& w : weapons)
            if (!flashes.Find(w.get()))
                fired += flashes.Create(w.get(), 1.0f, 0.05f, 3, HvVector3(), HvQuaternion()) ? 1 : 0;
        library.Update(t, nullptr);
        flashes.Update(0.016f);
        library.Render(nullptr);
    };
    for (int i = 0; i < 100; ++i) frame(); // warm-up: pools and lists at size
    const uint64_t before = BenchAllocationCount();
    const uint64_t firedBefore = fired;
    for (auto _ : state) frame();
    state.counters["allocations"] = double(BenchAllocationCount() - before);
    if (BenchElement::Class::Live().Count() != kElements || fired == firedBefore || BenchElement::drawn <= 0)
        state.SkipWithError("the frame did not do its work");
    flashes.Clear(true);
    BenchElement::Class::ReleaseAll(false);
    HvEffectKinds::Install(4, nullptr);
}
BENCHMARK(EffectsFrame);

void PlainVectorFrame(benchmark::State& state)
{
    std::vector<PlainEffect> effects(kElements);
    for (int i = 0; i < kElements; ++i) effects[i].serial = uint32_t(i);
    float t = 0, drawn = 0;
    for (auto _ : state) {
        t += 16.0f;
        for (PlainEffect& e : effects) {
            e.age = t * 0.001f - float(e.serial % 7);
            e.fade = e.age > 0 ? 1.0f / (1.0f + e.age) : 0.0f;
        }
        for (const PlainEffect& e : effects) drawn += e.fade;
        benchmark::DoNotOptimize(drawn);
    }
    if (drawn <= 0) state.SkipWithError("no work");
}
BENCHMARK(PlainVectorFrame);

void NewDeletePerEffect(benchmark::State& state)
{
    float t = 0, drawn = 0;
    std::vector<PlainEffect*> effects(kElements);
    for (auto _ : state) {
        t += 16.0f;
        // Every effect of the frame made and given back, as without pools.
        for (int i = 0; i < kElements; ++i) effects[i] = new PlainEffect{uint32_t(i)};
        for (PlainEffect* e : effects) {
            e->age = t * 0.001f - float(e->serial % 7);
            e->fade = e->age > 0 ? 1.0f / (1.0f + e->age) : 0.0f;
            drawn += e->fade;
        }
        for (PlainEffect* e : effects) delete e;
        benchmark::DoNotOptimize(drawn);
    }
    if (drawn <= 0) state.SkipWithError("no work");
}
BENCHMARK(NewDeletePerEffect);

} // namespace
