// After warm-up a particle system's steps allocate nothing: births take free
// slots, deaths move the last slot, affectors and renderers write in place.
// This program counts every operator new (scene/bench/AllocationCounter).
#include "scene/particles/HvParticleSystemNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "scene/primitives/HvSpriteListNode.h"
#include "scene/primitives/HvTriangleListNode.h"
#include "scene/bench/AllocationCounter.h"
#include "../ParticleAffectorSet.h"
#include "../ParticleTestRig.h"

namespace {

struct Case {
    const char* what;
    uint32_t rendererKind;
    uint32_t particleKind;
};

// The kinds, the life times and the trail multiplier are set before Allocate, and trailCapacity is
// read only after it. The sprite list takes its length from that value, so moving Allocate down
// would size the list too early.
std::unique_ptr<HvParticleSystemNode> Busy(const Case& c)
{
    auto node = std::make_unique<HvParticleSystemNode>();
    particletest::OneToOneTime(*node);
    node->rendererKind = c.rendererKind;
    node->particleKind = c.particleKind;
    node->lifeTime = 0.5f;
    node->lifeVariance = 0.25f;
    node->trailMultiplier = 2.0f;
    node->speed = 3;
    node->speedVariance = 1;
    node->size = 0.5f;
    node->sizeIn = 0.1f;
    node->sizeOut = 0.1f;
    node->colorIn = 0.1f;
    node->alphaOut = 0.2f;
    node->spinPeriod = 1;
    node->directionMode = 2;
    node->emitEnd = 100; // capacity spread over 100 s: births and deaths every step
    node->sampleInterval = 0.05f;
    node->Allocate(2000);
    if (c.rendererKind == HvParticleSystemNode::kSprites) {
        auto* r = new HvSpriteListNode;
        // Trail segments live in the sprite list, so a trail system needs trailCapacity sprites;
        // the other kind needs one sprite for each of the 2000 slots.
        r->SetSpriteCount(c.particleKind == HvParticleSystemNode::kTrailParticleKind ? node->trailCapacity : 2000);
        node->AttachSpriteRenderer(r);
    } else if (c.rendererKind == HvParticleSystemNode::kTriangles) {
        node->AttachTriangleRenderer(particletest::TriangleRenderer(2000));
    }
    particletest::AddFourAffectors(*node);
    return node;
}

} // namespace

TEST(ParticleAllocation, StepsAllocateNothingAfterWarmUp)
{
    const Case cases[] = {{"sprites", HvParticleSystemNode::kSprites, 0},
                          {"triangles", HvParticleSystemNode::kTriangles, 0},
                          {"no renderer", HvParticleSystemNode::kNoRenderer, 0},
                          {"trails", HvParticleSystemNode::kSprites, HvParticleSystemNode::kTrailParticleKind}};
    for (const Case& c : cases) {
        const uint64_t setUp = BenchAllocationCount();
        auto node = Busy(c);
        // Without this check, a counter that never moves would let the zero test below pass for
        // nothing.
        ASSERT_GT(BenchAllocationCount(), setUp) << "the counter counts"; // Allocate made the arrays
        float t = 0.5f;
        // Sixty steps of 1/60 warm up one second, from 0.5 to about 1.5. The counted loop carries
        // t on for ten seconds to about 11.5, still inside the emission window that ends at 100.
        for (int frame = 0; frame < 60; ++frame, t += 1.0f / 60) node->Update(t);
        const uint64_t before = BenchAllocationCount();
        uint32_t most = 0;
        for (int frame = 0; frame < 600; ++frame, t += 1.0f / 60) {
            node->Update(t);
            most = std::max(most, c.particleKind ? node->trailCount : node->liveCount);
        }
        // The difference is taken before the expectations run, so nothing they allocate can enter
        // it.
        const uint64_t allocations = BenchAllocationCount() - before;
        EXPECT_EQ(allocations, 0u) << c.what;
        EXPECT_GT(most, 10u) << c.what; // the steps did work
    }
}
