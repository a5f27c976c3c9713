// A frame of character animation: advance, pose and skin 50 characters of
// 40 bones and 3,000 skinned vertices each; and key-track evaluation with
// 10 and 1,000 keys beside a binary-search peer on the same keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "scene/HvBone.h"
#include "scene/HvGeometryNode.h"
#include "scene/HvKey.h"

namespace {

constexpr int kCharacters = 50;
constexpr int kBones = 40;
constexpr int kVertices = 3000;
constexpr int kFrames = 120;

std::unique_ptr<HvMotion> MakeMotion(float phase)
{
    auto m = std::make_unique<HvMotion>(0, 1, 0);
    m->SetFrameCount(kFrames, kBones);
    for (int f = 0; f < kFrames; ++f) {
        for (int b = 0; b < kBones; ++b) {
            const float a = 0.3f * std::sin(0.1f * f + phase + b);
            m->SetRotation(f, b, HvQuaternion(HvVector3(0.3f, 0.2f, 1.0f), a));
        }
        m->SetRootPosition(f, HvVector3(0.05f * f, 0, 1));
    }
    return m;
}

// A root, a spine of 9, a head chain of 2 and four limbs of 7: 40 bones.
struct Character {
    explicit Character(HvMotion* walk, HvMotion* run, int n)
    {
        bones.push_back(&root);
        auto chain = [&](HvBone* from, int count, const HvVector3& step) {
            for (int i = 0; i < count; ++i) {
                auto* b = new HvBone(from);
                b->boneIndex = static_cast<int32_t>(bones.size());
                b->localPosition = step;
                b->nextSibling = from->firstChild;
                from->firstChild = b;
                bones.push_back(b);
                from = b;
            }
            return from;
        };
        HvBone* chest = chain(&root, 9, HvVector3(0, 0, 0.06f));
        chain(chest, 2, HvVector3(0, 0, 0.1f));
        chain(chest, 7, HvVector3(0.1f, 0, 0));
        chain(chest, 7, HvVector3(-0.1f, 0, 0));
        chain(&root, 7, HvVector3(0.1f, 0, -0.12f));
        chain(&root, 7, HvVector3(-0.1f, 0, -0.14f));
        mesh.positions.SetSize(kVertices);
        root.AllocateSkins(1);
        for (int v = 0; v < kVertices; ++v) {
            mesh.positions[v] = HvVector3(0.001f * v, 0.1f, 0.002f * (v % 500));
            bones[v % bones.size()]->AddSkinVertex(static_cast<uint32_t>(v), 0, 0, 0);
        }
        root.BindMesh(&mesh, 0, 0);
        root.StartMotion(walk, 1, 0, static_cast<float>(n % kFrames), 0);
        root.AdvanceTree(0.016f, 0, 1);
        // Half the characters are cross-fading into a second motion.
        if (n % 2) root.StartBlend(run, 1, 1e9f, 0, 0, 0, 0);
        root.AdvanceTree(0.016f, 0, 1);
    }
    HvBone root;
    std::vector<HvBone*> bones;
    HvGeometryNode mesh;
};

struct Crowd {
    Crowd() : walk(MakeMotion(0)), run(MakeMotion(1.5f))
    {
        for (int i = 0; i < kCharacters; ++i) people.push_back(std::make_unique<Character>(walk.get(), run.get(), i));
    }
    std::unique_ptr<HvMotion> walk, run;
    std::vector<std::unique_ptr<Character>> people;
};

Crowd& TheCrowd()
{
    static Crowd crowd;
    return crowd;
}

const HvVector3 kUnit(1, 1, 1);

void AdvanceAndPose(Crowd& c)
{
    for (auto& p : c.people) {
        p->root.AdvanceTree(1.0f / 60.0f, 0, 1);
        p->root.PoseTree(nullptr, nullptr, 1.0f, 0, kUnit);
    }
}

void Skin(Crowd& c)
{
    for (auto& p : c.people) {
        float radius = 0;
        p->root.SkinTree(0, radius, p->root.worldPosition);
        benchmark::DoNotOptimize(radius);
    }
}

void Report(benchmark::State& state, uint64_t allocationsBefore)
{
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - allocationsBefore) / static_cast<double>(state.iterations()));
}

void BM_AdvanceAndPose(benchmark::State& state)
{
    Crowd& c = TheCrowd();
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) AdvanceAndPose(c);
    Report(state, before);
    state.counters["per_bone"] = benchmark::Counter(kCharacters * kBones,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvanceAndPose);

void BM_Skin(benchmark::State& state)
{
    Crowd& c = TheCrowd();
    AdvanceAndPose(c);
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) Skin(c);
    Report(state, before);
    state.counters["per_vertex"] = benchmark::Counter(kCharacters * kVertices,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_Skin);

void BM_WholeFrame50Characters(benchmark::State& state)
{
    Crowd& c = TheCrowd();
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        AdvanceAndPose(c);
        Skin(c);
    }
    Report(state, before);
}
BENCHMARK(BM_WholeFrame50Characters)->Unit(benchmark::kMicrosecond);

struct Track {
    explicit Track(int n)
    {
        for (int i = 0; i < n; ++i) {
            keys.push_back(std::make_unique<HvLinearPositionKey>());
            keys.back()->time = static_cast<float>(i);
            keys.back()->value = HvVector3(static_cast<float>(i), 0, 1);
            pointers.push_back(keys.back().get());
        }
    }
    std::vector<std::unique_ptr<HvLinearPositionKey>> keys;
    std::vector<HvPositionKey*> pointers;
};

float NextTime(float time, int n)
{
    time += 0.618f;
    return time >= static_cast<float>(n - 1) ? time - static_cast<float>(n - 1) : time;
}

void BM_TrackEvaluation(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Track t(n);
    float time = 0.37f;
    uint32_t index = 0;
    HvVector3 out;
    for (auto _ : state) {
        HvEvaluatePositionTrack(out, t.pointers.data(), static_cast<uint32_t>(n), time, index);
        benchmark::DoNotOptimize(out);
        time = NextTime(time, n);
    }
}
BENCHMARK(BM_TrackEvaluation)->Arg(10)->Arg(1000);

// Peer: the same keys bracketed by binary search (std::upper_bound).
void BM_TrackBinarySearchPeer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Track t(n);
    float time = 0.37f;
    HvVector3 out;
    for (auto _ : state) {
        auto it = std::upper_bound(t.pointers.begin(), t.pointers.end(), time,
                                   [](float v, const HvPositionKey* k) { return v < k->time; });
        const HvPositionKey* b = *it;
        const HvPositionKey* a = *(it - 1);
        a->Interpolate(out, (time - a->time) / (b->time - a->time), *b);
        benchmark::DoNotOptimize(out);
        time = NextTime(time, n);
    }
}
BENCHMARK(BM_TrackBinarySearchPeer)->Arg(10)->Arg(1000);

} // namespace
