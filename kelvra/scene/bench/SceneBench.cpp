// A frame of character animation: advance, pose and skin 50 characters of
// 40 bones and 3,000 skinned vertices each, the skinning beside a plain
// std::vector loop of the same arithmetic whose output must match ours bit
// for bit; and key-track evaluation with 10 and 1,000 keys beside a
// binary-search peer on the same keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "scene/animation/HvBone.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/animation/HvKey.h"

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
            // Stays within plus and minus 0.3. Adding b gives each bone its own place in the
            // swing, and phase sets the two motions apart, so a blend mixes different poses.
            const float a = 0.3f * std::sin(0.1f * f + phase + b);
            m->SetRotation(f, b, HvQuaternion(HvVector3(0.3f, 0.2f, 1.0f), a));
        }
        // The root travels 0.05 along x per frame, up to 5.95 at frame 119. The benchmarks that
        // check for movement rely on a pose that changes.
        m->SetRootPosition(f, HvVector3(0.05f * f, 0, 1));
    }
    return m;
}

// A root, a spine of 9, a head chain of 2 and four limbs of 7: 40 bones.
struct Character {
    // n chooses the starting frame, so the 50 characters are at different points of the walk. The
    // tree is linked before skins are allocated through the root, and the skin vertices are added
    // before the mesh is bound.
    explicit Character(HvMotion* walk, HvMotion* run, int n)
    {
        bones.push_back(&root);
        // Hangs count bones one below the other and returns the last, so that further chains can
        // start from it, as the head and two limbs do from chest. A new bone goes to the front of
        // its parent's child list, so siblings are visited latest first.
        auto chain = [&](HvBone* from, int count, const HvVector3& step) {
            for (int i = 0; i < count; ++i) {
                auto* b = new HvBone(from);
                // Read before push_back, so the index is the bone's own place in bones: the root
                // holds 0 and the first chained bone gets 1.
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
            // Vertices are dealt out in turn, 75 to each of the 40 bones, and each vertex belongs
            // to one bone only. Vertex 2999 goes to bone 39, the bone that HandAt reads, so
            // SkinnedAt follows that same bone.
            bones[v % bones.size()]->AddSkinVertex(static_cast<uint32_t>(v), 0, 0, 0);
        }
        root.BindMesh(&mesh, 0, 0);
        root.StartMotion(walk, 1, 0, static_cast<float>(n % kFrames), 0);
        root.AdvanceTree(0.016f, 0, 1);
        // Half the characters are cross-fading into a second motion.
        if (n % 2) root.StartBlend(run, 1, 1e9f, 0, 0, 0, 0);
        root.AdvanceTree(0.016f, 0, 1);
    }
    // bones[0] points at this member and the mesh is bound by address, so a Character must stay
    // where it was built. Crowd holds each one through a unique_ptr, which keeps its address fixed
    // while people grows.
    HvBone root;
    std::vector<HvBone*> bones;
    HvGeometryNode mesh;
};

struct Crowd {
    Crowd() : walk(MakeMotion(0)), run(MakeMotion(1.5f))
    {
        for (int i = 0; i < kCharacters; ++i) people.push_back(std::make_unique<Character>(walk.get(), run.get(), i));
    }
    // Declared before people, so the motions exist when the characters are built and are destroyed
    // after them.
    std::unique_ptr<HvMotion> walk, run;
    std::vector<std::unique_ptr<Character>> people;
};

// Built on the first call and then shared, so poses carry over from one benchmark to the next. A
// benchmark must therefore read its reference position or make its pose itself. It must also call
// this before it reads the allocation count, or the building would be counted.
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
        // radius goes in as 0 and comes back as the greatest distance of a bone from the root
        // position, the value the peer computes too.
        p->root.SkinTree(0, radius, p->root.worldPosition);
        benchmark::DoNotOptimize(radius);
    }
}

// The caller reads the count right before its loop, so setup is left out. The division is in
// floating point, so one allocation in 100 frames shows as 0.01 and not as 0.
void Report(benchmark::State& state, uint64_t allocationsBefore)
{
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - allocationsBefore) / static_cast<double>(state.iterations()));
}

// The last bone of the first character (a hand at a limb's end): where the pose put it.
HvVector3 HandAt(Crowd& c) { return c.people[0]->bones.back()->worldPosition; }

// The first character's last skinned vertex.
HvVector3 SkinnedAt(Crowd& c) { return c.people[0]->mesh.positions[kVertices - 1]; }

void BM_AdvanceAndPose(benchmark::State& state)
{
    Crowd& c = TheCrowd();
    const HvVector3 hand = HandAt(c);
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) AdvanceAndPose(c);
    Report(state, before);
    // The walk moves the root every frame: the hand moves with it.
    if (HandAt(c) == hand) state.SkipWithError("the pose moved nothing");
    // The library multiplies by the iterations and inverts the rate, which gives time per bone:
    // with 2,000 bones a frame, a frame of 1 ms reads as 500 ns.
    state.counters["per_bone"] = benchmark::Counter(kCharacters * kBones,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvanceAndPose);

// The peer: each character's skin records copied into plain vectors, in the
// order SkinTree visits the bones, and skinned by a plain loop with SkinTree's
// arithmetic (same operations, same order, float throughout) into a vector of
// its own.
struct PeerBone {
    const HvBone* bone;
    std::vector<uint32_t> indices;
    std::vector<HvVector3> local; // empty for a bone without a skin
};
struct PeerCharacter {
    // Points into the crowd. The skin records are copied once, but PeerSkin reads the world
    // transforms through these pointers on each call and so follows the current pose.
    const HvBone* root;
    std::vector<PeerBone> bones;
    std::vector<HvVector3> out;
    float radius = 0;
};

// Lists a bone, then everything below it, then its next sibling. Only depth recurses; siblings are
// walked by the loop.
void CollectBones(const HvBone* first, std::vector<PeerBone>& bones)
{
    for (const HvBone* b = first; b; b = b->nextSibling) {
        PeerBone pb{b, {}, {}};
        // A bone without a usable skin is still listed, with empty vectors, because its position
        // counts towards the radius.
        if (b->skinCount > 0 && b->skins[0].mesh && b->skins[0].localPositions) {
            const HvBoneSkin& skin = b->skins[0];
            pb.indices.assign(skin.vertexIndices.Data(), skin.vertexIndices.Data() + skin.vertexIndices.Count());
            pb.local.assign(skin.localPositions.get(), skin.localPositions.get() + skin.vertexIndices.Count());
        }
        bones.push_back(std::move(pb));
        if (b->firstChild) CollectBones(b->firstChild, bones);
    }
}

std::vector<PeerCharacter> MakePeer(const Crowd& c)
{
    std::vector<PeerCharacter> peer;
    for (const auto& p : c.people) {
        PeerCharacter pc{&p->root, {}, std::vector<HvVector3>(kVertices), 0};
        CollectBones(&p->root, pc.bones);
        peer.push_back(std::move(pc));
    }
    return peer;
}

void PeerSkin(PeerCharacter& c)
{
    const HvVector3 rootPosition = c.root->worldPosition;
    float radius = 0;
    HvVector3* out = c.out.data();
    const auto vertexCount = static_cast<uint32_t>(c.out.size());
    for (const PeerBone& pb : c.bones) {
        const HvBone* b = pb.bone;
        const float distance = rootPosition.Distance(b->worldPosition);
        // Must stay ahead of the skip below, so that bones without a skin widen the radius as
        // well.
        if (distance > radius) radius = distance;
        if (pb.local.empty()) continue;
        const HvQuaternion& q = b->worldRotation;
        const float n2 = q.NormSquared();
        // Dividing by the squared length gives a pure rotation even when the quaternion is not of
        // unit length, and a zero quaternion gives the identity. For x, y, z, w = 0, 0, 1, 1 the
        // squared length is 2 and k is 1, so r00 is 0 and r10 is 1: a quarter turn that takes (1,
        // 0, 0) to (0, 1, 0).
        const float k = n2 > 0.0f ? 2.0f / n2 : 0.0f;
        const float xx = q.x * q.x * k, yy = q.y * q.y * k, zz = q.z * q.z * k;
        const float xy = q.x * q.y * k, xz = q.x * q.z * k, yz = q.y * q.z * k;
        const float wx = q.w * q.x * k, wy = q.w * q.y * k, wz = q.w * q.z * k;
        const float r00 = 1.0f - yy - zz, r01 = xy - wz, r02 = xz + wy;
        const float r10 = xy + wz, r11 = 1.0f - xx - zz, r12 = yz - wx;
        const float r20 = xz - wy, r21 = yz + wx, r22 = 1.0f - xx - yy;
        const HvVector3 t = b->worldPosition;
        const bool scaled = b->scaleOn != 0;
        const HvVector3 sc = b->effectiveScale;
        const size_t n = pb.indices.size();
        for (size_t i = 0; i < n; ++i) {
            const uint32_t v = pb.indices[i];
            // An index past the output is skipped, so it can never write outside the vector.
            if (v >= vertexCount) continue;
            float px = pb.local[i].x, py = pb.local[i].y, pz = pb.local[i].z;
            // Scaling comes before the rotation, so it acts along the bone's own axes.
            if (scaled) {
                px = px * sc.x;
                py = py * sc.y;
                pz = pz * sc.z;
            }
            // Float addition rounds at each step, so regrouping these terms could change the last
            // bit and fail the comparison with SkinTree.
            out[v].x = r00 * px + r01 * py + r02 * pz + t.x;
            out[v].y = r10 * px + r11 * py + r12 * pz + t.y;
            out[v].z = r20 * px + r21 * py + r22 * pz + t.z;
        }
    }
    c.radius = radius;
}

// Empty when SkinTree and the peer give the same positions and radius, bit
// for bit, for every character of the posed crowd.
std::string CompareWithPeer(Crowd& c, std::vector<PeerCharacter>& peer)
{
    // Both outputs start from the same marker value, so a vertex that only one side writes shows
    // up as a difference instead of matching a result left from an earlier run.
    for (PeerCharacter& pc : peer) std::fill(pc.out.begin(), pc.out.end(), HvVector3(-1, -1, -1));
    for (size_t i = 0; i < c.people.size(); ++i) {
        Character& p = *c.people[i];
        for (int32_t v = 0; v < p.mesh.positions.Count(); ++v) p.mesh.positions[v] = HvVector3(-1, -1, -1);
        float radius = 0;
        p.root.SkinTree(0, radius, p.root.worldPosition);
        PeerSkin(peer[i]);
        // Compares the bits, not the values: 0 and -0 count as different, and so does a change in
        // the last bit.
        if (std::memcmp(&radius, &peer[i].radius, sizeof radius) != 0)
            return "radius differs, character " + std::to_string(i) + ": " + std::to_string(radius) + " against " +
                   std::to_string(peer[i].radius);
        // The sizes are compared first, so memcmp runs only when both arrays have the same length.
        if (static_cast<size_t>(p.mesh.positions.Count()) != peer[i].out.size() ||
            std::memcmp(p.mesh.positions.Data(), peer[i].out.data(), peer[i].out.size() * sizeof(HvVector3)) != 0)
            return "skinned positions differ, character " + std::to_string(i);
    }
    return "";
}

void BM_Skin(benchmark::State& state)
{
    Crowd& c = TheCrowd();
    // The pose is made once and stays fixed during the loop, so only skinning is timed.
    AdvanceAndPose(c);
    std::vector<PeerCharacter> peer = MakePeer(c);
    if (std::string diff = CompareWithPeer(c, peer); !diff.empty()) {
        state.SkipWithError(diff.c_str());
        return;
    }
    // Read after the peer is built and compared, as both allocate and must not appear in the
    // figure.
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) Skin(c);
    Report(state, before);
    state.counters["per_vertex"] = benchmark::Counter(kCharacters * kVertices,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_Skin)->Unit(benchmark::kMicrosecond);

void BM_SkinPlainVectorPeer(benchmark::State& state)
{
    Crowd& c = TheCrowd();
    AdvanceAndPose(c);
    std::vector<PeerCharacter> peer = MakePeer(c);
    if (std::string diff = CompareWithPeer(c, peer); !diff.empty()) {
        state.SkipWithError(diff.c_str());
        return;
    }
    for (auto _ : state) {
        for (PeerCharacter& pc : peer) PeerSkin(pc);
        // Makes the compiler treat memory as observed, so that it keeps the peer's stores.
        benchmark::ClobberMemory();
    }
    state.counters["per_vertex"] = benchmark::Counter(kCharacters * kVertices,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_SkinPlainVectorPeer)->Unit(benchmark::kMicrosecond);

void BM_WholeFrame50Characters(benchmark::State& state)
{
    Crowd& c = TheCrowd();
    AdvanceAndPose(c);
    Skin(c);
    // Taken after one full frame, so the check at the end needs movement made by the timed loop
    // itself.
    const HvVector3 vertex = SkinnedAt(c);
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        AdvanceAndPose(c);
        Skin(c);
    }
    Report(state, before);
    if (SkinnedAt(c) == vertex) state.SkipWithError("the skin did not follow the pose");
}
BENCHMARK(BM_WholeFrame50Characters)->Unit(benchmark::kMicrosecond);

struct Track {
    // Key i has time i and value (i, 0, 1), which makes the right answer at each time known
    // beforehand. The raw pointers stay good while keys grows, because the key objects themselves
    // do not move.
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

// Steps forward and wraps by the track's length, so the result stays at or above 0 and below the
// last key's time. With 10 keys, 8.9 becomes 9.518 and wraps to 0.518. The binary-search peer
// depends on this range.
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
    float at = time;
    for (auto _ : state) {
        HvEvaluatePositionTrack(out, t.pointers.data(), static_cast<uint32_t>(n), time, index);
        benchmark::DoNotOptimize(out);
        // Keeps the time that out belongs to, since time moves on before the loop ends and the
        // check needs the earlier value.
        at = time;
        time = NextTime(time, n);
    }
    // Key i holds (i, 0, 1): the track at time t is (t, 0, 1).
    if (std::fabs(out.x - at) > 1e-3f || out.z != 1.0f) state.SkipWithError("the track gave the wrong position");
}
BENCHMARK(BM_TrackEvaluation)->Arg(10)->Arg(1000);

// Peer: the same keys bracketed by binary search (std::upper_bound).
void BM_TrackBinarySearchPeer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Track t(n);
    float time = 0.37f, at = time;
    HvVector3 out;
    for (auto _ : state) {
        // Finds the first key later than time. As time is at least 0 and below the last key's
        // time, that key and the one before it both exist. At exactly 3 they are keys 4 and 3, and
        // the fraction is 0.
        auto it = std::upper_bound(t.pointers.begin(), t.pointers.end(), time,
                                   [](float v, const HvPositionKey* k) { return v < k->time; });
        const HvPositionKey* b = *it;
        const HvPositionKey* a = *(it - 1);
        // The fraction is the share of the interval already passed: at time 2.25, between keys 2
        // and 3, it is 0.25.
        a->Interpolate(out, (time - a->time) / (b->time - a->time), *b);
        benchmark::DoNotOptimize(out);
        at = time;
        time = NextTime(time, n);
    }
    if (std::fabs(out.x - at) > 1e-3f || out.z != 1.0f) state.SkipWithError("the track gave the wrong position");
}
BENCHMARK(BM_TrackBinarySearchPeer)->Arg(10)->Arg(1000);

} // namespace
