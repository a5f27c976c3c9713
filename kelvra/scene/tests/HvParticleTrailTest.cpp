// Trail systems: heads dropping segments at 15 × trailMultiplier a second,
// segments stepping like sprites with their own colour rule, and the
// removals of both.
#include "scene/particles/HvParticleSystemNode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "ParticleTestRig.h"
#include "scene/primitives/HvSpriteListNode.h"

using namespace particletest;

namespace {

// A live segment in the next trail slot.
void PlaceSegment(HvParticleSystemNode& n, const HvVector3& position, const HvVector3& velocity, float age,
                  float life)
{
    // The shared index k ties a segment together: its position sits in sprite record k, the rest
    // in the trail arrays at k. All of them must be filled or moved as one. There is no capacity
    // check, so the caller must leave a free slot, and activeSpriteCount is left as it was.
    const uint32_t k = n.trailCount++;
    n.spriteRenderer->sprites[k].vertex.position = position;
    // Equal to the position, so the segment starts with no distance travelled behind it.
    n.trailPreviousPositions[k] = position;
    n.trailVelocities[k] = velocity;
    n.trailRotations[k] = HvParticleRotation{0.0f, HvVector3(0, 0, 1)};
    n.trailSpins[k] = 0.0f;
    n.trailAges[k] = age;
    n.trailLifeTimes[k] = life;
    n.trailBaseSizes[k] = 1.0f;
    n.trailTags[k] = 0;
}

// Segments have no position array of their own; the sprite record holds it. The result is a
// reference into that record, so it changes when a later Update moves the segment or a removal
// refills the slot.
const HvVector3& RecordPosition(const HvParticleSystemNode& n, uint32_t k)
{
    return n.spriteRenderer->sprites[k].vertex.position;
}

} // namespace

TEST(ParticleTrail, AHeadDropsASegmentAtTheCrossingPointAndTheFurtherOnesThere)
{
    // The arguments are heads, trailMultiplier and segment life. Capacity is what they can keep
    // alive at once: 1 head × 15 a second × 1.0 × 10 s = 150.
    auto node = TrailSystem(1, 1.0f, 10.0f);
    ASSERT_EQ(node->trailCapacity, 150u);
    Place(*node, HvVector3(0, 0, 0), HvVector3(1, 0, 0), 0.05f, 10.0f);
    // Start sets the clock the next Update measures from; Update takes an absolute time, so 1.1
    // after 1.0 is a step of 0.1.
    Start(*node, 1.0f);
    node->Update(1.1f);
    // Read back from the head's age, because 1.1f − 1.0f is not exactly 0.1f and the crossing
    // point below divides by the real step.
    const float dt = node->ages[0] - 0.05f;
    ASSERT_NEAR(dt, 0.1f, 1e-6f);
    // The head's age goes from 0.05 to 0.15 with an interval of 1/15. One segment falls at the
    // first crossing, plus trunc((0.15 − 0.0667) / 0.0667) = trunc(1.25) = 1 more.
    ASSERT_EQ(node->trailCount, 2u);
    EXPECT_EQ(node->spriteRenderer->activeSpriteCount, 2u);
    EXPECT_EQ(node->ownerFlag, 1);
    // (I − a) / dt ≈ 0.167 along the head's move of 0.1; segments without a
    // speed and inheriting nothing stay where they were dropped.
    const float interval = 1.0f / 15.0f;
    const HvVector3 at(0.1f * (interval - 0.05f) / dt, 0, 0);
    for (uint32_t k = 0; k < 2; ++k) {
        ExpectNear(RecordPosition(*node, k), at);
        EXPECT_EQ(node->trailVelocities[k], HvVector3());
        EXPECT_EQ(node->trailPreviousPositions[k], RecordPosition(*node, k));
        EXPECT_LE(node->trailAges[k], dt);
        EXPECT_EQ(node->trailLifeTimes[k], 10.0f);
    }
    ExpectNear(node->positions[0], HvVector3(0.1f, 0, 0)); // the head moved, drawn by nobody
}

TEST(ParticleTrail, MultipliersOfZeroOrBelowMakeNoSegments)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float multiplier : {0.0f, -1.0f, -1e30f, nan}) {
        auto node = TrailSystem(1, 1.0f, 10.0f);
        // Set after the arrays were sized for a multiplier of 1.0, so there are free slots and
        // only the multiplier can hold the segments back. NaN is in the list because it fails
        // every ordered comparison, so a plain "<= 0" test would let it through.
        node->trailMultiplier = multiplier;
        Place(*node, HvVector3(), HvVector3(1, 0, 0), 3.0f, 10.0f);
        Start(*node, 1.0f);
        node->Update(2.0f);
        EXPECT_EQ(node->trailCount, 0u) << multiplier;
        EXPECT_EQ(node->ages[0], 4.0f) << multiplier; // the head still lives
    }
}

TEST(ParticleTrail, ATinyIntervalAndAHugeAgeStillEndAtTheFreeSlots)
{
    auto node = TrailSystem(1, 1.0f, 1.0f); // 15 trail slots
    node->trailMultiplier = 1e9f;
    // At about 1.5e10 segments a second, an age of 1e30 makes some 1.5e40 due, beyond the range of
    // both float and uint32_t. The number has to be limited to the free slots before it is
    // converted or looped over. The maximum life time keeps the head alive.
    Place(*node, HvVector3(), HvVector3(1, 0, 0), 1e30f, std::numeric_limits<float>::max());
    Start(*node, 1.0f);
    const auto before = std::chrono::steady_clock::now();
    node->Update(2.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(node->trailCount, node->trailCapacity);
}

TEST(ParticleTrail, SegmentsTakeTheNegatedHeadVelocityUnlessTheyInheritNothing)
{
    // A flag of 0 gives the segment the head's velocity negated; 1 gives it none.
    for (uint8_t inherit : {0, 1}) {
        auto node = TrailSystem(1, 1.0f, 10.0f);
        node->trailInheritParentSpeed = inherit;
        node->trailDirectionChaos = 0.0f;
        node->speed = 5.0f; // the random part is weighted 0
        Place(*node, HvVector3(), HvVector3(0, 2, 0), 0.0f, 10.0f);
        Start(*node, 1.0f);
        node->Update(1.25f); // 0.25 s: 3 segments at 15 a second
        ASSERT_EQ(node->trailCount, 3u);
        const HvVector3 expected = inherit ? HvVector3() : HvVector3(0, -2, 0);
        EXPECT_EQ(node->trailVelocities[0], expected);
        // A copy on purpose: the next Update moves the record behind the reference.
        const HvVector3 dropped = RecordPosition(*node, 0);
        // Ends emission, and the zero multiplier below ends dropping, so the next step only moves
        // the existing segments: 0.25 s at −2 is −0.5 in y.
        node->emitEnd = 0;
        node->trailMultiplier = 0;
        node->Update(1.5f);
        ExpectNear(RecordPosition(*node, 0), dropped + expected * 0.25f);
    }
}

TEST(ParticleTrail, FullChaosGivesRandomVelocitiesOfTheSpeed)
{
    auto node = TrailSystem(1, 1.0f, 10.0f);
    // With the whole weight on the random part, the length must be speed, 3, and not the head's 2.
    node->trailDirectionChaos = 1.0f;
    node->trailInheritParentSpeed = 0;
    node->speed = 3.0f;
    Place(*node, HvVector3(), HvVector3(0, 2, 0), 0.0f, 10.0f);
    Start(*node, 1.0f);
    node->Update(1.5f); // 1 + trunc(6.5) segments
    ASSERT_EQ(node->trailCount, 7u);
    for (uint32_t k = 0; k < node->trailCount; ++k)
        EXPECT_NEAR(std::sqrt(node->trailVelocities[k].LengthSquared()), 3.0f, 1e-4f);
    EXPECT_NE(node->trailVelocities[0], node->trailVelocities[1]);
}

TEST(ParticleTrail, AStandingHeadDropsItsSegmentsWhereItStands)
{
    auto node = TrailSystem(1, 1.0f, 10.0f);
    // The head keeps its velocity of (1, 0, 0) but is not moved by it, so the crossing point must
    // come from the actual move, not from velocity × time.
    node->moveParticles = 0;
    Place(*node, HvVector3(4, 5, 6), HvVector3(1, 0, 0), 0.0f, 10.0f);
    Start(*node, 1.0f);
    node->Update(1.5f);
    ASSERT_GT(node->trailCount, 0u);
    for (uint32_t k = 0; k < node->trailCount; ++k) EXPECT_EQ(RecordPosition(*node, k), HvVector3(4, 5, 6));
    EXPECT_EQ(node->positions[0], HvVector3(4, 5, 6));
}

TEST(ParticleTrail, SurplusSegmentsAreDroppedInHeadOrder)
{
    auto node = TrailSystem(2, 0.2f, 1.0f); // interval 1/3, 6 trail slots
    ASSERT_EQ(node->trailCapacity, 6u);
    Place(*node, HvVector3(0, 0, 0), HvVector3(), 0.0f, 100.0f);
    Place(*node, HvVector3(10, 0, 0), HvVector3(), 0.0f, 100.0f);
    Start(*node, 1.0f);
    node->Update(2.5f); // 1 + trunc(3.5) = 4 due for each head
    // Eight are due for six slots: the first head gets its full 4, the second only the 2 left
    // over.
    ASSERT_EQ(node->trailCount, 6u);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(RecordPosition(*node, k), HvVector3(0, 0, 0)) << k;
    for (uint32_t k = 4; k < 6; ++k) EXPECT_EQ(RecordPosition(*node, k), HvVector3(10, 0, 0)) << k;
}

TEST(ParticleTrail, SegmentsOutliveTheirHeadsAndThenTheSystemGoesQuiet)
{
    auto node = TrailSystem(1, 1.0f, 10.0f);
    PlaceSegment(*node, HvVector3(), HvVector3(), 0.0f, 2.0f);
    PlaceSegment(*node, HvVector3(1, 0, 0), HvVector3(), 0.0f, 4.0f);
    Start(*node, 1.0f);
    node->Update(2.0f);
    EXPECT_EQ(node->liveCount, 0u);
    EXPECT_EQ(node->trailCount, 2u);
    EXPECT_EQ(node->ownerFlag, 1);
    // Ages go from 1 to 3 against lives of 2 and 4.
    node->Update(4.0f); // the first dies; the last moves into its slot
    ASSERT_EQ(node->trailCount, 1u);
    EXPECT_EQ(RecordPosition(*node, 0), HvVector3(1, 0, 0));
    EXPECT_EQ(node->trailLifeTimes[0], 4.0f);
    // 1 + 2 exactly: the segment moved into the hole is stepped once in this Update, neither
    // skipped nor aged twice.
    EXPECT_EQ(node->trailAges[0], 3.0f);
    EXPECT_EQ(node->spriteRenderer->activeSpriteCount, 1u);
    EXPECT_EQ(node->ownerFlag, 1);
    // Age 4.5 passes the life of 4. Only with the last segment gone does ownerFlag drop; until
    // then segments hold it up without any head.
    node->Update(5.5f);
    EXPECT_EQ(node->trailCount, 0u);
    EXPECT_EQ(node->ownerFlag, 0);
    EXPECT_EQ(node->spriteRenderer->activeSpriteCount, 0u);
    EXPECT_EQ(node->boundsDirty, 0);
}

TEST(ParticleTrail, SegmentColourIsOpaqueWhiteThenFadesWithoutRamps)
{
    auto node = TrailSystem(1, 1.0f, 10.0f);
    // Neither white nor opaque, so it would show if the rule without ramps used it.
    node->color = HvColor{0.2f, 0.4f, 0.6f, 0.8f};
    PlaceSegment(*node, HvVector3(), HvVector3(), 0.5f, 4.0f);
    PlaceSegment(*node, HvVector3(), HvVector3(), 3.0f, 4.0f);
    // A leftover colour, so the white expected below must have been written by the step.
    node->spriteRenderer->sprites[0].vertex.packed = 0x11223344u;
    Start(*node, 1.0f);
    node->Update(1.5f);
    EXPECT_EQ(node->spriteRenderer->GetPackedColour(0), 0xFFFFFFFFu);
    const HvVertexColour faded = node->spriteRenderer->GetColour(1);
    EXPECT_EQ(faded.r, 1.0f);
    EXPECT_EQ(faded.g, 1.0f);
    EXPECT_EQ(faded.b, 1.0f);
    // The fade covers the second half of life, here 2 to 4. It uses the age before this step's 0.5
    // s is added: 3, not 3.5.
    EXPECT_FLOAT_EQ(faded.a, 0.5f); // 1 − (3 − 2) / 2

    // With a ramp set segments colour like sprites.
    node->colorOut = 1.0f;
    node->Update(2.0f);
    const HvVertexColour ramped = node->spriteRenderer->GetColour(0);
    EXPECT_FLOAT_EQ(ramped.r, 0.2f);
    EXPECT_FLOAT_EQ(ramped.a, 0.8f);
}

TEST(ParticleTrail, SampleStepsGoToSegmentsFirst)
{
    // Both halves of a step share lastSampleTime. With 0.5 the segment half runs first and sets it
    // to 2.0, even with no segments, so the head half finds no interval elapsed. With 0 the head
    // half samples as well.
    for (float interval : {0.5f, 0.0f}) {
        auto node = TrailSystem(1, 1.0f, 10.0f);
        node->sampleInterval = interval;
        auto* collider = new RecordingAffector(4);
        node->affectorsB.Append(collider);
        Place(*node, HvVector3(), HvVector3(1, 0, 0), 0.0f, 10.0f);
        node->trailMultiplier = 0;
        Start(*node, 1.0f);
        node->Update(2.0f);
        // A positive interval was used by the segment half of the step.
        EXPECT_EQ(collider->calls.size(), interval > 0 ? 0u : 1u) << interval;
        EXPECT_EQ(node->lastSampleTime, 2.0f);
    }
}

TEST(ParticleTrail, HeadsAreBornIntoTheParticleArraysNotTheRecords)
{
    auto node = TrailSystem(2, 1.0f, 10.0f);
    node->speed = 1.0f;
    // The emission window lies inside the single step from 0.25 to 1.25, so both heads are born in
    // it.
    node->emitStart = 0.5f;
    node->emitEnd = 1.0f;
    node->spriteRenderer->worldPosition = HvVector3(0, 0, 7);
    // A marker: record 0 belongs to a segment, and a head's birth must not write there.
    node->spriteRenderer->sprites[0].vertex.position = HvVector3(9, 9, 9);
    Start(*node, 0.25f);
    node->Update(1.25f);
    ASSERT_EQ(node->liveCount, 2u);
    EXPECT_EQ(node->trailCount, 0u); // heads drop nothing in the step of their birth
    EXPECT_EQ(node->spriteRenderer->sprites[0].vertex.position, HvVector3(9, 9, 9));
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_LE(node->positions[i].z, 7.0f); // straight down the emitter's z from its position
        EXPECT_EQ(node->previousPositions[i], node->positions[i]);
        EXPECT_NEAR(node->velocities[i].z, -1.0f, 1e-6f);
    }
}

TEST(ParticleTrail, RemovalsMoveTheLastIntoTheHole)
{
    auto node = TrailSystem(3, 1.0f, 10.0f);
    Place(*node, HvVector3(1, 0, 0), HvVector3(), 0, 10);
    Place(*node, HvVector3(2, 0, 0), HvVector3(), 0, 10);
    Place(*node, HvVector3(3, 0, 0), HvVector3(0, 1, 0), 0.5f, 7);
    // Head 2 fills slot 0 with all its values, so a loop that removes while walking must look at
    // the same index again.
    node->RemoveTrailHead(0);
    ASSERT_EQ(node->liveCount, 2u);
    EXPECT_EQ(node->positions[0], HvVector3(3, 0, 0));
    EXPECT_EQ(node->velocities[0], HvVector3(0, 1, 0));
    EXPECT_EQ(node->lifeTimes[0], 7.0f);
    // An index past the live ones is ignored.
    node->RemoveTrailHead(5);
    EXPECT_EQ(node->liveCount, 2u);

    PlaceSegment(*node, HvVector3(1, 0, 0), HvVector3(), 0, 1);
    PlaceSegment(*node, HvVector3(2, 0, 0), HvVector3(0, 0, 1), 0.25f, 2);
    // Shows that the whole sprite record moves, not just its position.
    node->spriteRenderer->sprites[1].size = 5.0f;
    node->RemoveTrailSegment(0);
    ASSERT_EQ(node->trailCount, 1u);
    EXPECT_EQ(node->spriteRenderer->activeSpriteCount, 1u);
    EXPECT_EQ(RecordPosition(*node, 0), HvVector3(2, 0, 0));
    EXPECT_EQ(node->spriteRenderer->sprites[0].size, 5.0f);
    EXPECT_EQ(node->trailVelocities[0], HvVector3(0, 0, 1));
    EXPECT_EQ(node->trailAges[0], 0.25f);
    // Slot 1 lies within capacity but is no longer live; the limit is trailCount.
    node->RemoveTrailSegment(1);
    EXPECT_EQ(node->trailCount, 1u);
}
