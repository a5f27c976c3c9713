// Trail systems (particle kind 4 with a sprite renderer): invisible heads in
// the particle arrays drop segments at 15 × trailMultiplier per second of
// head age; the segments live in the trail arrays and the sprite records of
// the same index and step like sprites. Time, affectors, ramps and head
// births are the particle step's (HvParticleSystemUpdate.cpp).
//
// A multiplier of 0 or below (or not finite) makes no segments: the interval
// would be infinite or negative. The head's phase within the interval is
// taken with fmod, so a huge age costs nothing, and the segments of one step
// are bounded by the free trail slots, so a tiny interval cannot hang a step.
#include "scene/particles/HvParticleSystemNode.h"

#include <cmath>
#include <cstdint>

#include "scene/primitives/HvSpriteListNode.h"

namespace {

constexpr float kSegmentsPerSecond = 15.0f;

} // namespace

void HvParticleSystemNode::UpdateTrailSegments(float t)
{
    if (!IsTrailSystem() || !SlotsReady()) return;
    StepClock clock;
    if (!BeginStep(t, clock)) return;
    for (uint32_t k = 0; k < trailCount;) {
        if (!(trailAges[k] + clock.dt <= trailLifeTimes[k])) RemoveTrailSegment(k);
        else ++k;
    }
    if (trailCount == 0) {
        boundsDirty = 0;
        return;
    }
    const SlotView slots = TrailSlots();
    for (uint32_t k = 0; k < trailCount; ++k) StepSlot(StepKind::kTrailSegments, slots, k, clock);
    boundsDirty = 0;
}

void HvParticleSystemNode::UpdateTrailHeads(float t)
{
    if (!IsTrailSystem() || !SlotsReady()) return;
    StepClock clock;
    if (!BeginStep(t, clock)) return;
    for (uint32_t i = 0; i < liveCount;) {
        if (!(ages[i] + clock.dt <= lifeTimes[i])) RemoveTrailHead(i);
        else ++i;
    }
    const float interval = 1.0f / (trailMultiplier * kSegmentsPerSecond);
    const bool dropping = trailMultiplier > 0.0f && interval > 0.0f && std::isfinite(interval);
    for (uint32_t i = 0; i < liveCount; ++i) {
        const HvVector3 old = positions[i];
        if (moveParticles != 0)
            MoveWithAffectors(positions[i], velocities[i], previousPositions[i], lifeTimes[i], clock);
        if (dropping) DropSegments(i, old, interval, clock.dt);
        ages[i] += clock.dt;
    }
    boundsDirty = 0;
    // Heads are born like particles without a record of their own.
    EmitParticles(clock, StepKind::kModels);
    FinishStep(t, trailCount);
}

void HvParticleSystemNode::DropSegments(uint32_t head, const HvVector3& old, float interval, float dt)
{
    // The head's phase in (0, interval] as repeated subtraction leaves it.
    float a = ages[head];
    if (a > interval) {
        a = std::fmod(a, interval);
        if (a == 0.0f) a = interval;
    }
    if (a + dt < interval) return;
    const HvVector3 moved = positions[head] - old;
    const float along = interval - a;
    const HvVector3 at(old.x + moved.x * along / dt, old.y + moved.y * along / dt, old.z + moved.z * along / dt);
    const float room = static_cast<float>(trailCapacity - trailCount);
    float further = std::trunc((a + dt - interval) / interval);
    if (!(further < room)) further = room;
    if (!(further > 0.0f)) further = 0.0f;
    const uint32_t due = 1 + static_cast<uint32_t>(further);
    const HvVector3 headVelocity = velocities[head];
    for (uint32_t n = 0; n < due && trailCount < trailCapacity; ++n) BirthSegment(at, headVelocity, dt);
}

void HvParticleSystemNode::BirthSegment(const HvVector3& at, const HvVector3& headVelocity, float dt)
{
    const uint32_t k = trailCount;
    const SlotView slots = TrailSlots();
    const BirthDraws d = DrawBirth(slots, k, dt);
    const HvVector3 random = DrawRandomDirection(speed + d.sv);
    const HvVector3 base = trailInheritParentSpeed != 0 ? HvVector3() : headVelocity * -1.0f;
    const HvVector3 velocity = random * trailDirectionChaos + base * (1.0f - trailDirectionChaos);
    trailVelocities[k] = velocity;
    HvSpriteRecord& record = spriteRenderer->sprites[k];
    DrawTurn(slots, k, &record);
    record.vertex.position = at + velocity * d.age;
    trailBaseSizes[k] = size + d.zv;
    record.size = SizeAt(trailBaseSizes[k], trailLifeTimes[k], d.age);
    trailPreviousPositions[k] = record.vertex.position;
    ++trailCount;
}

void HvParticleSystemNode::RemoveTrailHead(uint32_t index)
{
    if (index >= liveCount || !SlotsReady()) return;
    const uint32_t last = liveCount - 1;
    if (index != last) MoveSlot(ParticleSlots(), last, index);
    liveCount = last;
}

void HvParticleSystemNode::RemoveTrailSegment(uint32_t index)
{
    if (!IsTrailSystem() || index >= trailCount || !SlotsReady()) return;
    const uint32_t last = trailCount - 1;
    if (index != last) {
        spriteRenderer->sprites[index] = spriteRenderer->sprites[last];
        MoveSlot(TrailSlots(), last, index);
    }
    trailCount = last;
    spriteRenderer->activeSpriteCount = trailCount;
}
