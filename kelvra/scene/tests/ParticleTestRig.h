// Particle systems for the simulation tests: a controller that maps time one
// to one onto particle time (span 1024, so that the divisions are exact),
// systems of each renderer kind, particles placed by hand, and an affector
// that records its calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/particles/HvParticleSystemNode.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/primitives/HvTriangleListNode.h"
#include "scene/particles/HvParticleAffector.h"

namespace particletest {

constexpr float kSpan = 1024.0f;

inline void OneToOneTime(HvParticleSystemNode& n)
{
    n.startTime = 0.0f;
    n.endTime = kSpan;
    n.loopMode = 0;
    n.HvKeyframeController::speed = 1.0f;
    n.offset = 0.0f;
    n.restartPending = 0;
    n.startMode = 0;
    n.simStart = 0.0f;
    n.simEnd = kSpan;
}

// A triangle list of count triangles, each over three vertices of its own.
inline HvTriangleListNode* TriangleRenderer(uint32_t count)
{
    auto* r = new HvTriangleListNode;
    r->SetTriangleCount(count);
    r->SetVertexCount(3 * count);
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t k = 0; k < 3; ++k) r->triangles[i].corners[k] = 3 * i + k;
    return r;
}

inline void ExpectNear(const HvVector3& a, const HvVector3& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A system of the kind with capacity slots, long-lived particles, no
// emission window and (sprite and triangle kinds) its renderer attached.
inline std::unique_ptr<HvParticleSystemNode> System(uint32_t kind, uint32_t capacity)
{
    auto node = std::make_unique<HvParticleSystemNode>();
    OneToOneTime(*node);
    node->rendererKind = kind;
    node->lifeTime = 1000.0f;
    node->Allocate(capacity);
    if (kind == HvParticleSystemNode::kSprites) {
        auto* r = new HvSpriteListNode;
        r->SetSpriteCount(node->particleKind == HvParticleSystemNode::kTrailParticleKind ? node->trailCapacity
                                                                                         : capacity);
        node->AttachSpriteRenderer(r);
    } else if (kind == HvParticleSystemNode::kTriangles) {
        node->AttachTriangleRenderer(TriangleRenderer(capacity));
    }
    return node;
}

// A trail system: heads in the particle arrays, segments in the sprite list.
inline std::unique_ptr<HvParticleSystemNode> TrailSystem(uint32_t heads, float multiplier, float life)
{
    auto node = std::make_unique<HvParticleSystemNode>();
    OneToOneTime(*node);
    node->rendererKind = HvParticleSystemNode::kSprites;
    node->particleKind = HvParticleSystemNode::kTrailParticleKind;
    node->lifeTime = life;
    node->trailMultiplier = multiplier;
    node->Allocate(heads);
    auto* r = new HvSpriteListNode;
    r->SetSpriteCount(node->trailCapacity);
    node->AttachSpriteRenderer(r);
    return node;
}

// A live particle in slot i (the next one: liveCount grows), at rest
// orientation, no spin.
inline void Place(HvParticleSystemNode& n, const HvVector3& position, const HvVector3& velocity, float age,
                  float life)
{
    const uint32_t i = n.liveCount++;
    if (n.spriteRenderer && n.particleKind != HvParticleSystemNode::kTrailParticleKind)
        n.spriteRenderer->sprites[i].vertex.position = position;
    n.positions[i] = position;
    n.previousPositions[i] = position;
    n.velocities[i] = velocity;
    n.rotations[i] = HvParticleRotation{0.0f, HvVector3(0, 0, 1)};
    n.spins[i] = 0.0f;
    n.ages[i] = age;
    n.lifeTimes[i] = life;
    n.baseSizes[i] = 1.0f;
    n.particleTags[i] = 0;
}

// Starts the system at controller time t (the first update only records).
inline void Start(HvParticleSystemNode& n, float t)
{
    n.Update(t);
}

struct AffectorCall {
    HvVector3 from, position, velocity;
    float factor = 0.0f, timeLeft = 0.0f, now = 0.0f;
};

// Records every call; optionally shortens the step or pushes the velocity.
class RecordingAffector : public HvParticleAffector {
public:
    explicit RecordingAffector(uint32_t id = 1) { typeId = id; }
    bool Apply(const HvVector3& from, HvVector3& position, HvVector3& velocity, float factor, float& timeLeft,
               float now) override
    {
        calls.push_back({from, position, velocity, factor, timeLeft, now});
        timeLeft *= shortenStepBy;
        velocity += push;
        return true;
    }
    void Transform(const HvVector3&, const HvMatrix3&, float) override {}
    std::unique_ptr<HvParticleAffector> Clone() const override { return std::make_unique<RecordingAffector>(*this); }

    std::vector<AffectorCall> calls;
    float shortenStepBy = 1.0f;
    HvVector3 push;
};

} // namespace particletest
