// The particle step: time mapping, deaths with swap-removal, motion with
// both affector lists, spin, size and colour, the emission window and its
// budget, births and their draws, spawn records and the world transform.
#include "scene/particles/HvParticleSystemNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ParticleTestRig.h"
#include "foundation/HvRandom.h"
#include "scene/nodes/HvNode.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/primitives/HvTriangleListNode.h"

using namespace particletest;

namespace {

constexpr uint32_t kSprites = HvParticleSystemNode::kSprites;
constexpr uint32_t kModels = HvParticleSystemNode::kModels;
constexpr uint32_t kTriangles = HvParticleSystemNode::kTriangles;
// With kNone the tests read particle positions from the node's own positions array. With kSprites
// they read them from the sprite records instead, so a check has to pick the place that matches
// the kind.
constexpr uint32_t kNone = HvParticleSystemNode::kNoRenderer;

// The generator's sequence after a seed, for replaying the draws of a birth.
class Replay {
public:
    explicit Replay(uint32_t seed) { random_.Seed(seed); }
    // One call takes exactly one draw. The number and order of calls in a replay must match those
    // of the birth, because one draw too many or too few shifts every value after it.
    float U(float a, float b) { return a + random_.NextFloat() * (b - a); }
    // Maps one draw to a symmetric spread, from -amount for a draw of 0 to +amount for a draw of
    // 1. The draw is taken even when amount is 0.
    float Var(float amount) { return (U(0, 2) - 1) * amount; }

private:
    HvRandom random_;
};

// The whole window [0.5, 1] lies within the step from 0.25 to 1.25: the
// whole capacity is due at once.
void BirthInOneStep(HvParticleSystemNode& node)
{
    node.emitStart = 0.5f;
    node.emitEnd = 1.0f;
    // The start time has to be above 0: a lastTime of 0 or less makes the next Update a restart,
    // and then nothing would be emitted from the window.
    Start(node, 0.25f);
    node.Update(1.25f);
}

// Maps (x, y, z) to (-y, x, z), so (1, 0, 0) becomes (0, 1, 0). The entries are whole numbers,
// which lets rotated positions be compared exactly in several tests.
HvMatrix3 QuarterTurnAboutZ() { return {0, -1, 0, 1, 0, 0, 0, 0, 1}; }

} // namespace

// ------------------------------------------------------------------ time

TEST(ParticleUpdate, UnusableTimeMappingLeavesTheNodeAlone)
{
    struct Case {
        const char* what;
        float start, end, simStart, simEnd;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case makes one of the two spans zero, infinite or NaN, so no finite ratio between
    // controller time and particle time exists.
    for (const Case& c : {Case{"empty controller span", 5, 5, 0, 10}, Case{"infinite span", 0, inf, 0, 10},
                          Case{"NaN particle span", 0, 10, 0, nan}, Case{"infinite particle span", 0, 10, -inf, 0}}) {
        auto node = System(kNone, 10);
        // Capacity 10 over a window of 100 is a tenth of a particle a second. A step taken by
        // mistake would therefore show in carriedTime long before it showed in liveCount.
        node->emitEnd = 100;
        node->startTime = c.start;
        node->endTime = c.end;
        node->simStart = c.simStart;
        node->simEnd = c.simEnd;
        // Several updates are needed: the first usable one merely records its time, and a step
        // could happen from the second on. lastTime staying at -1 shows that not even the
        // recording took place.
        for (float t : {1.0f, 2.0f, 3.0f}) node->Update(t);
        EXPECT_EQ(node->lastTime, -1.0f) << c.what;
        EXPECT_EQ(node->carriedTime, 0.0f) << c.what;
        EXPECT_EQ(node->liveCount, 0u) << c.what;
    }
}

TEST(ParticleUpdate, FirstUpdateRecordsTimeAndEmitterAndEmitsSpawnRecords)
{
    auto node = System(kNone, 4);
    node->emitEnd = 100;
    node->worldPosition = HvVector3(1, 2, 3);
    node->worldRotation = QuarterTurnAboutZ();
    // A leftover from earlier stepping, which the restart has to clear. Otherwise it would count
    // as emission time in the first real step.
    node->carriedTime = 0.5f;
    ASSERT_TRUE(node->SetSpawnRecord(0, HvVector3(1, 0, 0), HvVector3(0, 0, 1), 0.0f, HvVector3(0, 1, 0), 0, 0, 0, 0));
    node->spawnRecordCount = 1;
    node->Update(3.0f);
    EXPECT_EQ(node->lastTime, 3.0f);
    EXPECT_EQ(node->carriedTime, 0.0f);
    EXPECT_EQ(node->lastEmitterPosition, HvVector3(1, 2, 3));
    EXPECT_EQ(node->lastEmitterRotation, QuarterTurnAboutZ());
    ASSERT_EQ(node->liveCount, 1u); // the record, nothing from the window yet
    // The record's (1, 0, 0) turns to (0, 1, 0), and adding the emitter position (1, 2, 3) gives
    // (1, 3, 3).
    ExpectNear(node->positions[0], HvVector3(1, 3, 3));

    // lastTime 0 or less restarts; a NaN from a file does too.
    node->lastTime = std::numeric_limits<float>::quiet_NaN();
    node->Update(4.0f);
    EXPECT_EQ(node->lastTime, 4.0f);
    // The restart places the spawn record a second time beside the particle that is already live,
    // so the count goes from 1 to 2.
    EXPECT_EQ(node->liveCount, 2u);
}

TEST(ParticleUpdate, ShortStepsWaitAndTheNextStepCountsTheirTimeOnce)
{
    // Particle time runs at 1/16 of controller time: controller steps of
    // 1/512 are particle steps of about 0.00012, below the 0.001 minimum.
    auto node = System(kNone, 1000);
    node->simEnd = kSpan / 16;
    node->emitEnd = 0.1f;
    Start(*node, 1.0f);
    // lastTime stays at 1, so the waiting time grows with each call. After eight calls it is
    // 8/8192 = 0.00098 in particle time, still just below the minimum; the ninth call passes it.
    // The time is held by lastTime alone, which is why carriedTime must stay 0 here.
    for (int k = 1; k <= 8; ++k) {
        node->Update(1.0f + float(k) / 512);
        EXPECT_EQ(node->lastTime, 1.0f);
        EXPECT_EQ(node->carriedTime, 0.0f);
        EXPECT_EQ(node->liveCount, 0u);
    }
    node->Update(1.0f + 9.0f / 512); // particle dt = 9/8192 for the whole span
    EXPECT_EQ(node->lastTime, 1.0f + 9.0f / 512);
    // 9/8192 / 0.1 × 1000 = 10.99: counted once (carrying the short steps as
    // well would have made 54).
    EXPECT_EQ(node->liveCount, 10u);
}

TEST(ParticleUpdate, ControllerTimeGoingBackRestartsFromIt)
{
    auto node = System(kNone, 10);
    // In this mode controller time wraps at endTime, so 11 becomes 1 and lies before the recorded
    // 9.
    node->loopMode = 1;
    node->endTime = 10;
    node->simEnd = 10;
    Place(*node, HvVector3(), HvVector3(1, 0, 0), 0, 100);
    Start(*node, 8.0f);
    node->Update(9.0f);
    EXPECT_EQ(node->positions[0], HvVector3(1, 0, 0));
    // Treated as a step, this would have a length of 1 - 9 = -8 and would drag the particle back
    // along its velocity. The restart takes over the new time and leaves the particle where it
    // was.
    node->Update(11.0f); // wraps to 1: time restarts, nothing moves
    EXPECT_EQ(node->lastTime, 1.0f);
    EXPECT_EQ(node->positions[0], HvVector3(1, 0, 0));
    node->Update(12.0f);
    EXPECT_EQ(node->lastTime, 2.0f);
    EXPECT_EQ(node->positions[0], HvVector3(2, 0, 0));
}

// ---------------------------------------------------------------- deaths

TEST(ParticleUpdate, DeathBeforeTheMoveAndSwapRemoval)
{
    auto node = System(kSprites, 4);
    Place(*node, HvVector3(0, 0, 0), HvVector3(1, 0, 0), 0.5f, 1.0f);  // reaches its life exactly: lives
    Place(*node, HvVector3(10, 0, 0), HvVector3(1, 0, 0), 0.75f, 1.0f); // dies
    Place(*node, HvVector3(20, 0, 0), HvVector3(0, 1, 0), 0.0f, 9.0f);
    // Marks the third record, so that the check below can tell whether the whole sprite record
    // moved to slot 1 and not just its position.
    node->spriteRenderer->sprites[2].size = 3.0f;
    Start(*node, 1.0f);
    // The step is 0.5. Ages become 1.0, 1.25 and 0.5 against lives of 1, 1 and 9, so only the
    // middle particle is past its life; the comparison is strict.
    node->Update(1.5f);
    ASSERT_EQ(node->liveCount, 2u);
    EXPECT_EQ(node->spriteRenderer->activeSpriteCount, 2u);
    EXPECT_EQ(node->ownerFlag, 1);
    EXPECT_EQ(node->ages[0], 1.0f);
    EXPECT_EQ(node->spriteRenderer->sprites[0].vertex.position, HvVector3(0.5f, 0, 0));
    // Slot 1 holds the former last particle, record and arrays, moved once.
    EXPECT_EQ(node->spriteRenderer->sprites[1].vertex.position, HvVector3(20, 0.5f, 0));
    EXPECT_EQ(node->spriteRenderer->sprites[1].size, 3.0f);
    EXPECT_EQ(node->lifeTimes[1], 9.0f);
    // Exactly one step of ageing. The particle swapped into slot 1 must still be handled in this
    // step: skipping the slot would leave its age at 0, and handling it twice would give 1.0.
    EXPECT_EQ(node->ages[1], 0.5f);

    // The last ones go: nothing left to draw.
    node->Update(3.0f);
    // The particle with life 1 reaches age 2.5 and goes. The one with life 9 is at age 2 and
    // remains, now as the only live slot.
    EXPECT_EQ(node->liveCount, 1u);
    node->Update(20.0f);
    EXPECT_EQ(node->liveCount, 0u);
    EXPECT_EQ(node->ownerFlag, 0);
    EXPECT_EQ(node->spriteRenderer->activeSpriteCount, 0u);
}

TEST(ParticleUpdate, RemoveParticleIgnoresSlotsThatAreNotLive)
{
    auto node = System(kNone, 2);
    Place(*node, HvVector3(1, 0, 0), HvVector3(), 0, 10);
    // Slot 1 lies within the arrays but is not live, and slot 7 lies outside them. Both must be
    // refused by comparing with liveCount.
    node->RemoveParticle(1);
    node->RemoveParticle(7);
    EXPECT_EQ(node->liveCount, 1u);
    node->RemoveParticle(0);
    EXPECT_EQ(node->liveCount, 0u);
    // Slot 0 of an empty system is not live either. Without the check the unsigned liveCount would
    // wrap below zero.
    node->RemoveParticle(0);
    EXPECT_EQ(node->liveCount, 0u);
}

// ---------------------------------------------------------------- motion

TEST(ParticleUpdate, ForcesEveryStepCollidersOnSampleStepsWithTheirOwnEarlierPositions)
{
    auto node = System(kNone, 2);
    node->sampleInterval = 2.0f;
    auto* force = new RecordingAffector(1);
    // The push is added to the velocity, so its effect on a position shows one step later. That
    // makes the order of move and affectors visible in the checks below.
    force->push = HvVector3(0, 1, 0);
    auto* collider = new RecordingAffector(4);
    node->affectorsA.Append(force);
    node->affectorsB.Append(collider);
    Place(*node, HvVector3(0, 0, 0), HvVector3(1, 0, 0), 0, 3.0f);
    Start(*node, 1.0f);

    node->Update(2.0f); // now 2: 0 + 2 <= 2, a sample step
    ASSERT_EQ(force->calls.size(), 1u);
    EXPECT_EQ(force->calls[0].from, HvVector3(0, 0, 0));
    // The particle has already moved with its old velocity (1, 0, 0) when the affector is called;
    // the push does not bend the current step.
    EXPECT_EQ(force->calls[0].position, HvVector3(1, 0, 0));
    // For a life of 3 this is 6 / 3 = 2.
    EXPECT_EQ(force->calls[0].factor, 2.0f); // 6 / life
    EXPECT_EQ(force->calls[0].timeLeft, 1.0f);
    EXPECT_EQ(force->calls[0].now, 2.0f);
    ASSERT_EQ(collider->calls.size(), 1u);
    EXPECT_EQ(collider->calls[0].from, HvVector3(0, 0, 0)); // the previous sample position
    // Already contains the push of (0, 1, 0), so list B runs after list A within the same step and
    // sees its result.
    EXPECT_EQ(collider->calls[0].velocity, HvVector3(1, 1, 0));
    // The sample step ends by storing the current position and time. The next collider call will
    // start its path from here, covering the steps in between.
    EXPECT_EQ(node->previousPositions[0], HvVector3(1, 0, 0));
    EXPECT_EQ(node->lastSampleTime, 2.0f);

    node->Update(3.0f); // 2 + 2 > 3: forces only
    EXPECT_EQ(force->calls.size(), 2u);
    EXPECT_EQ(force->calls[1].from, HvVector3(1, 0, 0));
    EXPECT_EQ(collider->calls.size(), 1u);
    // From (1, 0, 0) with the pushed velocity (1, 1, 0) over one second. The second push of this
    // step is not in the position yet.
    EXPECT_EQ(node->positions[0], HvVector3(2, 1, 0));

    node->moveParticles = 0; // no move, no affectors
    node->Update(3.5f);
    EXPECT_EQ(force->calls.size(), 2u);
    EXPECT_EQ(node->positions[0], HvVector3(2, 1, 0));
    // Ageing goes on while motion is off. The age 2.5 is below the life of 3, so the particle is
    // still there to be checked.
    EXPECT_EQ(node->ages[0], 2.5f);
}

TEST(ParticleUpdate, AStepShortenedForOneParticleLeavesTheOthersAlone)
{
    auto node = System(kNone, 2);
    auto* collider = new RecordingAffector(0);
    // The affector cuts the time it is handed by a quarter second. That cut must stay with the
    // particle it was made for.
    collider->shortenStepBy = 0.25f;
    node->affectorsA.Append(collider);
    Place(*node, HvVector3(), HvVector3(1, 0, 0), 0, 100);
    Place(*node, HvVector3(), HvVector3(1, 0, 0), 0, 100);
    Start(*node, 1.0f);
    node->Update(2.0f);
    ASSERT_EQ(collider->calls.size(), 2u);
    // The second particle gets the full step again. Had the cut been kept across the loop, this
    // would read 0.75.
    EXPECT_EQ(collider->calls[1].timeLeft, 1.0f);
    // The ages use the full step as well, whatever an affector did to the time used for motion.
    EXPECT_EQ(node->ages[0], 1.0f);
    EXPECT_EQ(node->ages[1], 1.0f);
}

TEST(ParticleUpdate, SpinTurnsTheSpriteAndWrapsOnce)
{
    auto node = System(kSprites, 1);
    Place(*node, HvVector3(), HvVector3(), 0, 100);
    node->rotations[0].angle = 6.0f;
    node->spins[0] = 1.0f;
    Start(*node, 1.0f);
    node->Update(2.0f);
    // 6 + 1 = 7 is past a full turn of about 6.283, so one turn is taken off and about 0.717 is
    // left.
    const float angle = 7.0f - HvParticleSystemNode::kTwoPi;
    EXPECT_FLOAT_EQ(node->rotations[0].angle, angle);
    const HvSpriteRecord& r = node->spriteRenderer->sprites[0];
    // The angle and its cosine and sine are all stored in the record, so the three have to be
    // updated together from the wrapped angle.
    EXPECT_FLOAT_EQ(r.particleValue, angle);
    EXPECT_FLOAT_EQ(r.cosine, std::cos(angle));
    EXPECT_FLOAT_EQ(r.sine, std::sin(angle));

    // The spin of 1 stays set; this switch alone has to keep the angle where it is.
    node->rotateParticles = 0;
    node->Update(3.0f);
    EXPECT_FLOAT_EQ(node->rotations[0].angle, angle);
}

TEST(ParticleUpdate, SizeRampsIntoTheSpriteRecord)
{
    struct Case {
        float sizeIn, sizeOut, age, life, expected;
    };
    // The ramp uses the age from before the step. In the first case that is 0.25 of a ramp of 1,
    // times the base size 2, which gives 0.5; with the age after the step it would be 1.0. In the
    // second case 4 - 3.5 = 0.5 of the life is left, which gives 1.0. The third lies between both
    // ramps and has the full base size.
    for (const Case& c : {Case{1, 0, 0.25f, 4, 0.5f}, Case{0, 1, 3.5f, 4, 1.0f}, Case{1, 1, 2, 4, 2.0f},
                          Case{0, 0, 1, 4, 7.0f}}) {
        auto node = System(kSprites, 1);
        node->sizeIn = c.sizeIn;
        node->sizeOut = c.sizeOut;
        Place(*node, HvVector3(), HvVector3(), c.age, c.life);
        // Differs from the 7 in the record, so a size computed from the base can be told from one
        // that was left alone.
        node->baseSizes[0] = 2.0f;
        node->spriteRenderer->sprites[0].size = 7.0f; // kept when no ramp is set
        Start(*node, 1.0f);
        node->Update(1.25f);
        EXPECT_FLOAT_EQ(node->spriteRenderer->sprites[0].size, c.expected) << c.sizeIn << " " << c.sizeOut;
    }
}

TEST(ParticleUpdate, SpriteColourAndAlphaRamps)
{
    struct Case {
        const char* what;
        float alphaIn, alphaOut, colorIn, colorOut, age, life;
        HvVertexColour expected;
    };
    // As with the size, the age before the step counts: at age 0 the pure start colour comes out
    // although the particle ends the step at 0.125. Half-way values are plain means, for example
    // red (1.0 + 0.2) / 2 = 0.6, alpha in (0.4 + 0.8) / 2 = 0.6 and alpha out (0.8 + 0.1) / 2 =
    // 0.45. The colour-out case at age 3.5 of 4 keeps alpha 0.8, so the fade of the second half
    // applies when no ramp at all is set.
    const Case cases[] = {
        {"no ramps, first half: the colour with its alpha", 0, 0, 0, 0, 0.25f, 2, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"no ramps, second half: alpha from 1 down", 0, 0, 0, 0, 1.5f, 2, {0.2f, 0.4f, 0.6f, 0.5f}},
        {"colour in at age 0: the start colour", 0, 0, 1, 0, 0, 4, {1.0f, 0.0f, 0.0f, 0.8f}},
        {"colour in half way", 0, 0, 1, 0, 0.5f, 4, {0.6f, 0.2f, 0.3f, 0.8f}},
        {"colour in done", 0, 0, 1, 0, 1, 4, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"colour out half way", 0, 0, 0, 1, 3.5f, 4, {0.1f, 0.2f, 0.8f, 0.8f}},
        {"alpha in from the start alpha", 2, 0, 0, 0, 1, 4, {0.2f, 0.4f, 0.6f, 0.6f}},
        {"alpha out to the end alpha", 0, 2, 0, 0, 3, 4, {0.2f, 0.4f, 0.6f, 0.45f}},
    };
    for (const Case& c : cases) {
        auto node = System(kSprites, 1);
        node->color = HvColor{0.2f, 0.4f, 0.6f, 0.8f};
        // Start, middle and end have different alphas, so the colour ramps can be seen to leave
        // alpha alone: those cases keep 0.8 and not a mix with 0.4 or 0.1.
        node->colorStart = HvColor{1.0f, 0.0f, 0.0f, 0.4f};
        node->colorEnd = HvColor{0.0f, 0.0f, 1.0f, 0.1f};
        node->alphaIn = c.alphaIn;
        node->alphaOut = c.alphaOut;
        node->colorIn = c.colorIn;
        node->colorOut = c.colorOut;
        Place(*node, HvVector3(), HvVector3(), c.age, c.life);
        Start(*node, 1.0f);
        node->Update(1.125f);
        const HvVertexColour got = node->spriteRenderer->GetColour(0);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.what;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.what;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.what;
        EXPECT_NEAR(got.a, c.expected.a, 1e-5f) << c.what;
    }
}

// -------------------------------------------------------------- emission

TEST(ParticleUpdate, EmissionWindowSpreadsTheCapacity)
{
    struct Case {
        const char* what;
        float emitStart, emitEnd, from, to;
        uint32_t born;
    };
    // Births are the capacity times the part of the window inside the step, divided by the
    // window's length. For the window 5 to 15 and the step 4 to 6 the shared part is 1, so 100 × 1
    // / 10 = 10. Time before the first recorded update is not made up for, and an empty window
    // must give 0 without dividing by its length.
    const Case cases[] = {
        {"inside the window", 0, 10, 1, 2, 10},
        {"before the window", 5, 15, 1, 2, 0},
        {"the window opens within the step", 5, 15, 4, 6, 10},
        {"the window closes within the step", 5, 15, 14, 16, 10},
        {"the whole window within one step", 2, 3, 1, 4, 100},
        {"the window passed before the first step", 0, 2, 5, 6, 0},
        {"an empty window", 0, 0, 1, 2, 0},
    };
    for (const Case& c : cases) {
        auto node = System(kNone, 100);
        node->emitStart = c.emitStart;
        node->emitEnd = c.emitEnd;
        Start(*node, c.from);
        node->Update(c.to);
        EXPECT_EQ(node->liveCount, c.born) << c.what;
    }
}

TEST(ParticleUpdate, FractionsOfAParticleCarryTheirTime)
{
    auto node = System(kNone, 10);
    node->emitEnd = 100; // a tenth of a particle per second
    Start(*node, 1.0f);
    // Nine steps of one second make 0.9 of a particle. Without the carried time each step would
    // round down to 0 and a slow emitter would never give birth.
    for (int k = 2; k <= 10; ++k) node->Update(float(k));
    EXPECT_EQ(node->liveCount, 0u);
    EXPECT_EQ(node->carriedTime, 9.0f);
    node->Update(11.0f);
    EXPECT_EQ(node->liveCount, 1u);
    // The tenth second completes one whole particle and uses up the time; leaving it would make
    // the next particle come too early.
    EXPECT_EQ(node->carriedTime, 0.0f);
}

TEST(ParticleUpdate, FullArraysCarryTheCountUntilSlotsAreFree)
{
    auto node = System(kNone, 100);
    node->emitEnd = 10; // 10 due every second
    for (int i = 0; i < 95; ++i) Place(*node, HvVector3(), HvVector3(), 0, 1000);
    // These seven outlast the first step at age 1.0 and are past their life at age 2.0, in the
    // second.
    for (int i = 0; i < 7; ++i) node->lifeTimes[i] = 1.5f;
    Start(*node, 1.0f);
    node->Update(2.0f);
    EXPECT_EQ(node->liveCount, 100u);
    // 10 are due but only 100 - 95 = 5 slots are free. The other 5 are kept as a count, and their
    // time is used up, so they are not counted again as time.
    EXPECT_EQ(node->carriedCount, 5u);
    EXPECT_EQ(node->carriedTime, 0.0f);
    node->Update(3.0f); // 7 die; 10 + 5 due, 7 born
    EXPECT_EQ(node->liveCount, 100u);
    // 15 due less the 7 born into the freed slots leaves 8.
    EXPECT_EQ(node->carriedCount, 8u);

    // A closed window still gives what was carried.
    node->emitStart = node->emitEnd = 0;
    // With a life of 0 a particle is past it after any step, so exactly ten slots become free.
    for (uint32_t i = 0; i < 10; ++i) node->lifeTimes[i] = 0;
    node->Update(4.0f);
    // 100 - 10 dead + 8 carried = 98. The closed window adds nothing of its own.
    EXPECT_EQ(node->liveCount, 98u);
    EXPECT_EQ(node->carriedCount, 0u);
    // A second round of deaths shows that the carried count was paid out once: 98 - 10 = 88, with
    // no births.
    for (uint32_t i = 0; i < 10; ++i) node->lifeTimes[i] = 0;
    node->Update(5.0f);
    EXPECT_EQ(node->liveCount, 88u);
}

TEST(ParticleUpdate, ModelKindWithoutContinuousEmissionOnlyPlacesSpawnRecords)
{
    auto node = System(kModels, 8);
    node->emitEnd = 4; // 2 due a second
    node->emitContinuously = 0;
    node->lifeTime = 2.5f;
    ASSERT_TRUE(node->SetSpawnRecord(0, HvVector3(1, 0, 0), HvVector3(0, 0, 1), 0, HvVector3(), 0, 0, 0, 0));
    ASSERT_TRUE(node->SetSpawnRecord(1, HvVector3(2, 0, 0), HvVector3(0, 0, 1), 0, HvVector3(), 0, 0, 0, 0));
    node->spawnRecordCount = 2;
    Start(*node, 1.0f);
    // Start has already made the first update, and that places both records. The later steps do
    // not place them again.
    EXPECT_EQ(node->liveCount, 2u);
    node->Update(2.0f);
    // The window alone would have added two particles in this second.
    EXPECT_EQ(node->liveCount, 2u);
    // Both are at age 3, past their life of 2.5.
    node->Update(4.0f);
    EXPECT_EQ(node->liveCount, 0u);

    node->emitContinuously = 1;
    node->emitStart = 4;
    node->emitEnd = 6;
    node->Update(5.0f);
    // Capacity 8 over a window of 2 is 4 a second, and one second of the window lies in this step.
    // Nothing is caught up for the time when continuous emission was off.
    EXPECT_EQ(node->liveCount, 4u);
    EXPECT_EQ(node->models[0], nullptr); // born from the window: no model
}

// ---------------------------------------------------------------- births

TEST(ParticleUpdate, BirthDrawsInOrderIntoTheEmitterTransform)
{
    struct Case {
        const char* what;
        uint32_t mode, style;
        float jitter;
    };
    const Case cases[] = {{"straight down", 0, 6, 0}, {"along the direction", 1, 6, 0},
                          {"along the direction with jitter", 1, 6, 1}, {"angular sector", 1, 3, 0},
                          {"random", 2, 6, 0}, {"unknown mode: no velocity", 9, 6, 0}};
    for (const Case& c : cases) {
        // Capacity 1 gives a single birth, so the generator's sequence after the seed belongs to
        // this one particle.
        auto node = System(kSprites, 1);
        node->directionMode = c.mode;
        node->directionStyle = c.style;
        node->jitterDirection = c.jitter;
        node->SetDirection(1, 0, 0);
        node->speed = 2;
        node->speedVariance = 0.5f;
        node->lifeTime = 10;
        node->lifeVariance = 1;
        node->size = 3;
        node->sizeVariance = 0.5f;
        node->sizeIn = 1.5f;
        node->spinPeriod = 2;
        node->spinVariance = 0.25f;
        node->thetaCentre = 0.5f;
        node->thetaRange = 0.25f;
        node->phiCentre = 1;
        node->phiRange = 0.5f;
        node->emitWidth = 2;
        node->emitHeight = 4;
        // The sprite kind is born through the renderer's world transform, which is set here; the
        // expected position and velocity below use this one.
        node->spriteRenderer->worldRotation = QuarterTurnAboutZ();
        node->spriteRenderer->worldPosition = HvVector3(10, 20, 30);
        // The node has no generator of its own in this test, so its draws come from the scene's
        // generator. The seed must match the one given to Replay.
        HvSceneRandom().Seed(77);
        BirthInOneStep(*node);
        ASSERT_EQ(node->liveCount, 1u) << c.what;

        Replay r(77);
        const float dt = 1.0f;
        // The birth moment is drawn first, as a place within the step: a draw of 0 gives the full
        // step as age, and a draw near 1 an age near 0.
        const float age = dt - r.U(0, 1) * dt;
        // Speed, life and size are drawn in this order for every mode, even where the speed draw
        // is not used afterwards. Declarators in one statement are evaluated left to right, so the
        // order here is fixed.
        const float sv = r.Var(0.5f), lv = r.Var(1), zv = r.Var(0.5f);
        HvVector3 v;
        if (c.mode == 0) {
            v.x = r.Var(0.5f);
            v.y = r.Var(0.5f);
            // The speed points down the z axis and each component gets its own draw of the
            // variance; sv plays no part in this mode.
            v.z = -2 - r.Var(0.5f);
        } else if (c.mode == 1 && c.style == 3) {
            // Theta is measured from the z axis and spreads 0.25 to either side of 0.5. Phi then
            // turns about that axis, measured from y, by 0.5 to either side of 1.
            const float theta = (2 * r.U(0, 1) - 1) * 0.25f + 0.5f;
            const float phi = (2 * r.U(0, 1) - 1) * 0.5f + 1;
            v = HvVector3(std::sin(phi) * std::sin(theta), std::cos(phi) * std::sin(theta), std::cos(theta));
            // Each component is scaled by a draw of its own within the spread sv, so the direction
            // can bend a little as well as the speed change.
            v.x *= 2 * (1 + (2 * r.U(0, 1) - 1) * sv);
            v.y *= 2 * (1 + (2 * r.U(0, 1) - 1) * sv);
            v.z *= 2 * (1 + (2 * r.U(0, 1) - 1) * sv);
        } else if (c.mode == 1) {
            float a = 0, b = 0;
            // Without jitter the two draws are not taken at all. Taking them and multiplying by 0
            // would shift the axis, spin and position draws that follow.
            if (c.jitter != 0) {
                a = 0.05f - r.U(0, 1) * 0.1f;
                b = 0.05f - r.U(0, 1) * 0.1f;
            }
            v = node->direction + node->directionU * a + node->directionV * b;
            // The offsets lengthen the vector slightly, so it is normalised before it gets the
            // speed 2 + sv.
            v = v * ((2 + sv) / std::sqrt(v.LengthSquared()));
        } else if (c.mode == 2) {
            v.x = 0.5f - r.U(0, 1);
            v.y = 0.5f - r.U(0, 1);
            v.z = 0.5f - r.U(0, 1);
            v = v * ((2 + sv) / std::sqrt(v.LengthSquared()));
        }
        HvVector3 axis; // one draw a statement: argument order is not fixed
        axis.x = r.U(-1, 1);
        axis.y = r.U(-1, 1);
        axis.z = r.U(-1, 1);
        axis = axis * (1 / std::sqrt(axis.LengthSquared()));
        // The variance only lengthens the period: draws from 0 to 1 give periods from 2 to 2.5
        // seconds, unlike the two-sided spread of speed, life and size.
        const float spin = HvParticleSystemNode::kTwoPi / ((r.U(0, 1) * 0.25f + 1) * 2);
        HvVector3 local;
        // The birth area is centred on the emitter: a width of 2 gives x from -1 to 1, and a
        // height of 4 gives y from -2 to 2.
        local.x = r.U(0, 1) * 2 - 1;
        local.y = r.U(0, 1) * 4 - 2;
        // The particle is moved on by the time since its birth moment. Particles born in the same
        // step thus spread along their paths instead of starting in one plane.
        local += v * age;
        const HvVector3 world(10 - local.y, 20 + local.x, 30 + local.z);

        EXPECT_FLOAT_EQ(node->ages[0], age) << c.what; // born after the step's particle loop
        EXPECT_FLOAT_EQ(node->lifeTimes[0], 10 + lv) << c.what;
        // Velocities are turned by the transform but not shifted by its position.
        ExpectNear(node->velocities[0], HvVector3(-v.y, v.x, v.z), 1e-4f);
        ExpectNear(node->rotations[0].axis, axis);
        EXPECT_EQ(node->rotations[0].angle, 0.0f) << c.what;
        EXPECT_FLOAT_EQ(node->spins[0], spin) << c.what;
        const HvSpriteRecord& rec = node->spriteRenderer->sprites[0];
        ExpectNear(rec.vertex.position, world, 1e-4f);
        // The previous position starts at the birth place, so the first path handed to a collider
        // does not begin at an old particle's position.
        ExpectNear(node->previousPositions[0], world, 1e-4f);
        EXPECT_FLOAT_EQ(node->baseSizes[0], 3 + zv) << c.what;
        // This reduces to age / 1.5 × size. The age is at most 1, so the newborn is always inside
        // the ramp, and its record must have the ramped size at once rather than after its next
        // step.
        const float ramped = (1 - (1.5f - age) / 1.5f) * (3 + zv);
        EXPECT_FLOAT_EQ(rec.size, ramped) << c.what;
        EXPECT_EQ(rec.cosine, 1.0f) << c.what;
        EXPECT_EQ(node->particleTags[0], 0u) << c.what;
    }
}

TEST(ParticleUpdate, SpinPeriodGivesTheTurnRate)
{
    struct Case {
        float period, variance, spin;
    };
    // The rate is a full turn divided by the period, so 2 gives pi. A period of 0 or close to it
    // means no spin, since 0.00005 would give over 125000 radians a second. The limit applies to
    // the size of the period: -2 still spins, in the other direction.
    for (const Case& c : {Case{0, 0, 0}, Case{2, 0, 3.14159265f}, Case{0.00005f, 0, 0}, Case{-2, 0, -3.14159265f}}) {
        auto node = System(kNone, 1);
        node->spinPeriod = c.period;
        node->spinVariance = c.variance;
        BirthInOneStep(*node);
        ASSERT_EQ(node->liveCount, 1u);
        EXPECT_FLOAT_EQ(node->spins[0], c.spin) << c.period;
    }
}

TEST(ParticleUpdate, FixedAxisIsTakenAsGiven)
{
    auto node = System(kNone, 1);
    node->useFixedAxis = 1;
    // The length of 2 shows that a fixed axis is not normalised, while a drawn one is.
    node->fixedAxis = HvVector3(0, 2, 0);
    BirthInOneStep(*node);
    ASSERT_EQ(node->liveCount, 1u);
    EXPECT_EQ(node->rotations[0].axis, HvVector3(0, 2, 0));
}

// -------------------------------------------------------------- triangles

TEST(ParticleUpdate, TrianglesTakePositionAndRotationAtTheFirstStepAfterBirth)
{
    auto node = System(kTriangles, 2);
    HvTriangleListNode* tri = node->triangleRenderer;
    node->emitEnd = 2;  // one particle a second
    node->lifeTime = 4; // fades in its second half
    node->speed = 1;
    node->spinPeriod = 4;
    node->useFixedAxis = 1;
    node->fixedAxis = HvVector3(0, 0, 1);
    // A marker that no birth here would produce, to show whether the birth writes the triangle's
    // offset.
    tri->triangles[0].offset = HvVector3(-7, -7, -7);
    Start(*node, 1.0f);
    node->Update(2.0f);
    ASSERT_EQ(node->liveCount, 1u);
    EXPECT_EQ(tri->activeTriangleCount, 1u);
    EXPECT_EQ(tri->triangles[0].offset, HvVector3(-7, -7, -7)); // not at birth

    node->Update(2.5f);
    // The first step after the birth writes position and rotation from the state the particle has
    // at the end of that step.
    EXPECT_EQ(tri->triangles[0].offset, node->positions[0]);
    const HvMatrix3 m = HvParticleSystemNode::ParticleRotationMatrix(node->rotations[0]);
    EXPECT_EQ(tri->triangles[0].rotation, m);
    const float a = node->rotations[0].angle;
    EXPECT_NEAR(m.m[0], std::cos(a), 1e-6f); // about z: x²k + c = c
    EXPECT_NEAR(m.m[1], std::sin(a), 1e-6f); // xyk + zs = s
    // The signs of the two sine entries are the reverse of those in QuarterTurnAboutZ.
    EXPECT_NEAR(m.m[3], -std::sin(a), 1e-6f);
    for (uint32_t v = 0; v < 3; ++v) EXPECT_EQ(tri->GetPackedColour(int32_t(v)), 0xFFFFFFFFu);

    // Second half of its life: every vertex fades.
    node->Update(4.25f);
    // The birth at time 2 had an age between 0 and 1. Before this step the particle is therefore
    // between 2.25 and 3.25 old: past half of its life of 4 and still alive, whatever was drawn.
    node->Update(4.5f);
    // The fade uses the age before the last step of 0.25, so that step is taken off again.
    const float age = node->ages[0] - 0.25f;
    // The fade lasts half the life. With a life of 4 and an age of 3 the alpha is 1 - (3 - 2) / 2
    // = 0.5.
    const float h = node->lifeTimes[0] * 0.5f;
    for (uint32_t v = 0; v < 3; ++v)
        EXPECT_NEAR(tri->GetColour(int32_t(v)).a, 1 - (age - (node->lifeTimes[0] - h)) / h, 1e-5f);
}

TEST(ParticleUpdate, TriangleRemovalKeepsEachTriangleItsOwnVertices)
{
    auto node = System(kTriangles, 3);
    HvTriangleListNode* tri = node->triangleRenderer;
    Place(*node, HvVector3(), HvVector3(), 0, 10);
    Place(*node, HvVector3(), HvVector3(), 0, 10);
    Place(*node, HvVector3(3, 0, 0), HvVector3(), 0, 10);
    tri->triangles[2].offset = HvVector3(3, 0, 0);
    node->RemoveParticle(0);
    EXPECT_EQ(tri->triangles[0].offset, HvVector3(3, 0, 0));
    // The offset was copied, but the corner indices were exchanged: slot 0 now uses vertices from
    // 6 on and slot 2 those from 0. If the indices were merely copied, both slots would share
    // vertices, and a later birth in slot 2 would recolour the triangle in slot 0.
    EXPECT_EQ(tri->triangles[0].corners[0], 6u);
    EXPECT_EQ(tri->triangles[2].corners[0], 0u);
    EXPECT_EQ(node->liveCount, 2u);
    EXPECT_EQ(tri->activeTriangleCount, 2u);
}

// ------------------------------------------------- spawn records, transform

TEST(ParticleUpdate, AttachingARendererKeepsThePlacedRecordsModels)
{
    auto node = System(kModels, 2);
    auto* model = new HvNode;
    ASSERT_TRUE(node->SetSpawnRecord(0, HvVector3(1, 0, 0), HvVector3(0, 0, 1), 0, HvVector3(), 0, 0, 0, 0));
    node->spawnRecords[0].model = model;
    node->spawnRecordCount = 1;
    node->EmitSpawnRecords();
    // Placing a record hangs its model under the particle's holder. Deleting the holder without
    // detaching the model first would take the model with it.
    ASSERT_EQ(model->parent, node->models[0]);
    // The holders go; the record's model stays with the record (the
    // sanitizer sees a use after free or a double delete otherwise).
    node->AttachSpriteRenderer(new HvSpriteListNode);
    EXPECT_EQ(node->liveCount, 0u);
    EXPECT_EQ(node->spawnRecords[0].model, model);
    EXPECT_EQ(model->parent, nullptr);
}

TEST(ParticleUpdate, EmitFromRecordPlacesAHolderAndRemovalKeepsTheRecordsModel)
{
    auto node = System(kModels, 2);
    node->speed = 2;
    node->worldPosition = HvVector3(0, 0, 5);
    auto* model = new HvNode;
    ASSERT_TRUE(node->SetSpawnRecord(0, HvVector3(1, 0, 0), HvVector3(0, 0, 1), 0.5f, HvVector3(0, 1, 0), 0, 0, 0, 0));
    node->spawnRecords[0].model = model;
    node->spawnRecordCount = 1;
    node->EmitSpawnRecords();
    ASSERT_EQ(node->liveCount, 1u);
    EXPECT_EQ(node->ages[0], 0.0f);
    // The particle is kept in world space, so the node's z of 5 is included. The holder is a child
    // of the node and keeps the record's own (1, 0, 0), to which the node's position is added by
    // the hierarchy.
    EXPECT_EQ(node->positions[0], HvVector3(1, 0, 5));
    EXPECT_EQ(node->previousPositions[0], HvVector3(1, 0, 5));
    // The record supplies the direction and the node's speed of 2 the length.
    EXPECT_EQ(node->velocities[0], HvVector3(0, 2, 0));
    EXPECT_EQ(node->rotations[0].angle, 0.5f);
    ASSERT_NE(node->models[0], nullptr);
    EXPECT_EQ(node->models[0]->GetChildCount(), 1);
    EXPECT_EQ(node->models[0]->parent, node.get());
    EXPECT_EQ(node->models[0]->localPosition, HvVector3(1, 0, 0));
    EXPECT_EQ(node->models[0]->localRotation, HvParticleSystemNode::ParticleRotationMatrix(node->rotations[0]));

    // Placed again, the record's model moves to the new holder; full: nothing.
    node->EmitSpawnRecords();
    // Both slots are in use after the call before, so this one must change nothing; in particular
    // it must not take the model away from its holder.
    node->EmitSpawnRecords();
    ASSERT_EQ(node->liveCount, 2u);
    EXPECT_EQ(node->models[0]->GetChildCount(), 0);
    ASSERT_NE(node->models[1], nullptr);
    EXPECT_EQ(node->models[1]->GetChildCount(), 1);
    EXPECT_EQ(model->parent, node->models[1]);

    // Removing a particle deletes its holder, never the record's model (the
    // sanitizer sees a double delete when the node dies).
    HvNode* first = node->models[0];
    // The last slot is removed, so nothing has to move: slot 0 keeps its holder and slot 1 is
    // cleared.
    node->RemoveParticle(1);
    EXPECT_EQ(node->liveCount, 1u);
    EXPECT_EQ(node->models[0], first);
    EXPECT_EQ(node->models[1], nullptr);
    EXPECT_EQ(node->spawnRecords[0].model, model);
    // The model is detached before its holder is deleted and can be placed again, as the next call
    // does.
    EXPECT_EQ(model->parent, nullptr);
    node->EmitSpawnRecords();
    node->RemoveParticle(0); // the last moves into slot 0
    // Slot 0 had an empty holder, so the one child proves that the holder from slot 1 moved down
    // together with its particle.
    EXPECT_EQ(node->models[0]->GetChildCount(), 1);
    EXPECT_EQ(node->models[1], nullptr);
}

TEST(ParticleUpdate, TransformParticlesToWorldMovesPositionsAndVelocities)
{
    for (uint32_t kind : {kNone, kSprites}) {
        auto node = System(kind, 1);
        Place(*node, HvVector3(1, 0, 0), HvVector3(0, 2, 0), 0, 10);
        // A marker that must be overwritten. The previous position is set to the new position, not
        // transformed itself, which would give (-8, 11, 12).
        node->previousPositions[0] = HvVector3(9, 9, 9);
        node->worldRotation = QuarterTurnAboutZ();
        node->worldPosition = HvVector3(1, 2, 3);
        node->TransformParticlesToWorld();
        const HvVector3 p = kind == kSprites ? node->spriteRenderer->sprites[0].vertex.position : node->positions[0];
        EXPECT_EQ(p, HvVector3(1, 3, 3)) << kind;
        EXPECT_EQ(node->previousPositions[0], HvVector3(1, 3, 3)) << kind;
        // Turned from (0, 2, 0), without the translation.
        EXPECT_EQ(node->velocities[0], HvVector3(-2, 0, 0)) << kind;
    }
}

TEST(ParticleUpdate, StepsOfAKindWhoseRecordsAreMissingDoNothing)
{
    auto node = System(kNone, 2);
    node->emitEnd = 1;
    Place(*node, HvVector3(), HvVector3(1, 0, 0), 0, 10);
    Start(*node, 1.0f);
    // Each kind's step is called directly on a node that has no records of that kind. It must
    // return before it touches the time or the particles.
    node->UpdateSprites(2.0f);
    node->UpdateTriangles(2.0f);
    node->UpdateTrailSegments(2.0f);
    node->UpdateTrailHeads(2.0f);
    EXPECT_EQ(node->lastTime, 1.0f);
    EXPECT_EQ(node->positions[0], HvVector3());

    // Arrays shorter than the capacity claims (a damaged state): no step.
    node->capacity = 5;
    node->Update(3.0f);
    EXPECT_EQ(node->lastTime, 1.0f);
    node->RemoveParticle(0);
    EXPECT_EQ(node->liveCount, 1u);
}

TEST(ParticleUpdate, ASpriteListWithTooFewRecordsIsGrownOnce)
{
    auto node = System(kNone, 3);
    node->rendererKind = kSprites;
    node->AttachSpriteRenderer(new HvSpriteListNode); // no records
    node->emitStart = 0.5f;
    node->emitEnd = 1.0f;
    Start(*node, 0.25f);
    // The list is grown to the capacity by the first update, before any birth needs a record; no
    // particle is live yet, so the active count stays 0.
    EXPECT_EQ(node->spriteRenderer->sprites.size(), 3u);
    EXPECT_EQ(node->spriteRenderer->activeSpriteCount, 0u);
    node->Update(1.25f);
    EXPECT_EQ(node->liveCount, 3u);
    EXPECT_EQ(node->spriteRenderer->activeSpriteCount, 3u);
}

TEST(ParticleUpdate, ModelHoldersFollowTheirParticlesEveryStep)
{
    auto node = System(kModels, 1);
    node->speed = 1;
    node->spinPeriod = 4; // a quarter turn a second
    ASSERT_TRUE(node->SetSpawnRecord(0, HvVector3(), HvVector3(0, 0, 1), 0, HvVector3(1, 0, 0), 0, 0, 0, 0));
    node->spawnRecords[0].model = new HvNode;
    node->spawnRecordCount = 1;
    Start(*node, 1.0f); // placed from the record
    ASSERT_EQ(node->liveCount, 1u);
    HvNode* holder = node->models[0];
    node->Update(2.0f);
    EXPECT_EQ(holder->localPosition, HvVector3(1, 0, 0));
    EXPECT_EQ(holder->localRotation, HvParticleSystemNode::ParticleRotationMatrix(node->rotations[0]));
    EXPECT_NEAR(node->rotations[0].angle, HvParticleSystemNode::kTwoPi / 4, 1e-6f);
    // Changing the local position alone would leave the world position stale until the scene is
    // next updated.
    EXPECT_EQ(holder->worldPosition, HvVector3(1, 0, 0)); // its transform was brought up to date

    node->worldPosition = HvVector3(0, 0, 2);
    node->TransformParticlesToWorld();
    EXPECT_EQ(holder->localPosition, HvVector3(1, 0, 2));
    // The holder takes the node's rotation as it is; the quarter turn from the particle's spin is
    // not combined with it.
    EXPECT_EQ(holder->localRotation, node->worldRotation);
}

// ---------------------------------------------------------------- generators

// Every draw of a system comes from the generator its owner gave it: neither
// the game's shared one nor the scene's moves, and the same seed gives the
// same particles. Without one the system draws from the scene's own.
TEST(ParticleUpdate, DrawsComeFromTheOwnersGeneratorAndRepeatFromItsSeed)
{
    const auto run = [](HvRandom* owner, uint32_t seed) {
        auto node = System(kSprites, 8);
        node->directionMode = 2;
        node->speed = 2;
        node->speedVariance = 0.5f;
        node->lifeVariance = 1;
        node->sizeVariance = 0.5f;
        node->emitWidth = 2;
        node->emitHeight = 3;
        node->random = owner;
        (owner ? *owner : HvSceneRandom()).Seed(seed);
        BirthInOneStep(*node);
        // One more step after the births, so the returned values also cover what a step does to
        // the particles.
        node->Update(2.0f);
        std::vector<HvVector3> at;
        for (uint32_t i = 0; i < node->liveCount; ++i) {
            at.push_back(node->velocities[i]);
            // Life, age and base size share one vector so that the exact comparison covers their
            // draws too.
            at.push_back(HvVector3(node->lifeTimes[i], node->ages[i], node->baseSizes[i]));
        }
        return at;
    };
    const HvRandom shared = g_HvRandom;
    HvRandom own;
    own.Seed(99);
    HvRandom sceneBefore = HvSceneRandom();
    const std::vector<HvVector3> first = run(&own, 31);
    // Eight births with two vectors each.
    ASSERT_EQ(first.size(), 16u);
    // Copies taken before the run show where each generator should still stand. Drawing from the
    // original and its copy together moves both on equally, so a single draw made by the run would
    // put them out of step.
    HvRandom sharedCopy = shared, sceneCopy = sceneBefore;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_HvRandom.NextInt(), sharedCopy.NextInt()) << "the game's generator is not drawn";
        EXPECT_EQ(HvSceneRandom().NextInt(), sceneCopy.NextInt()) << "nor the scene's";
    }
    HvRandom other;
    const std::vector<HvVector3> again = run(&other, 31);
    // Without an owner the run seeds and draws from the scene's generator, so it has to come after
    // the check that this generator had not moved.
    const std::vector<HvVector3> unowned = run(nullptr, 31);
    const std::vector<HvVector3> reseeded = run(&other, 32);
    ASSERT_EQ(again.size(), first.size());
    ASSERT_EQ(unowned.size(), first.size());
    bool differs = false;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(again[i], first[i]) << i;
        EXPECT_EQ(unowned[i], first[i]) << i;
        // One difference anywhere is enough, since two seeds may well agree in single values.
        if (!(reseeded[i] == first[i])) differs = true;
    }
    EXPECT_TRUE(differs) << "another seed, other particles";
}
