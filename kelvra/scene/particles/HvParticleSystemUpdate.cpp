// The simulation of a particle system: the controller update, controller
// time to particle time, deaths, the per-particle step of each renderer kind,
// the emission window with its carried time and count, births with their
// random draws, and explicit placement from spawn records. The trail halves
// of a step are in HvParticleTrails.cpp; both share the helpers here.
//
// Particle time = controller time × (simEnd − simStart) / (endTime −
// startTime). An empty controller span (keys all at one time) or a value
// that is not finite makes that mapping meaningless, so such a node is not
// updated at all rather than filled with NaN.
//
// After Allocate and the renderer set-up nothing here allocates: births take
// the free slots at the end of the fixed arrays and a death moves the last
// live slot into the hole. Only EmitFromRecord with a model makes a holder
// node (at load or at the first update).
//
// A step shorter than 0.001 of particle time waits for the next one without
// moving lastTime; the next step's dt then covers the whole span once (it is
// not also carried in carriedTime, which would emit for it twice, and many
// times over at high frame rates). carriedTime carries only the emission
// time that did not yet make a whole particle.
//
// Every affector gets the particle's own copy of the step time: a collider
// that shortens it for one particle must not shorten the step of the
// particles after it.
#include "scene/particles/HvParticleSystemNode.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvRandom.h"
#include "scene/nodes/HvNode.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/primitives/HvTriangleListNode.h"
#include "scene/particles/HvParticleAffector.h"
#include "scene/nodes/HvVertexNode.h"

namespace {

// Used in two units: Update compares it with a difference of controller time, BeginStep with the
// same step scaled to particle time. A step runs when it passes both.
constexpr float kMinStep = 0.001f;
// Periods strictly between minus and plus this value give no spin, which keeps DrawSpin from
// dividing by zero or by nearly nothing.
constexpr float kMinSpinPeriod = 0.0001f;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// A non-negative float count truncated towards zero; 0 for NaN and negative
// values, and never more than a u32 holds.
uint64_t TruncatedCount(float n)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0. A count of 0.99 gives 0 too.
    if (!(n >= 1.0f)) return 0;
    // As a float the literal rounds up to 2^32, so a value that passes is at most 4294966784 or
    // thereabouts and the cast below stays inside 32 bits. Infinity gives the maximum.
    if (!(n < 4294967295.0f)) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint64_t>(n);
}

} // namespace

// ------------------------------------------------------------------ draws

HvRandom& HvSceneRandom()
{
    // Built at the first call and shared by all systems whose random pointer is null, so their
    // draws interleave in one sequence.
    static HvRandom generator;
    return generator;
}

HvRandom& HvParticleSystemNode::Random() const { return random ? *random : HvSceneRandom(); }

float HvParticleSystemNode::Uniform(float a, float b) const { return a + Random().NextFloat() * (b - a); }

// Takes one draw even when amount is 0, so changing an amount does not shift the draws after it.
// With amount 2, a raw draw of 0.25 gives (0.5 - 1) * 2 = -1.
float HvParticleSystemNode::Variation(float amount) const { return (Uniform(0.0f, 2.0f) - 1.0f) * amount; }

HvVector3 HvParticleSystemNode::ScaledTo(const HvVector3& v, float length)
{
    return (v * HvFastInvSqrt(v.LengthSquared())) * length;
}

HvVector3 HvParticleSystemNode::DrawAxis() const
{
    // The fixed axis uses no draws and is returned as stored, without normalising.
    // ParticleRotationMatrix expects a unit axis, so whoever sets it must supply one.
    if (useFixedAxis != 0) return fixedAxis;
    HvVector3 axis;
    // Three draws in the order x, y, z. The point lies in a cube and is then scaled to unit
    // length, so directions towards the corners come up more often than those along the axes.
    axis.x = Uniform(-1.0f, 1.0f);
    axis.y = Uniform(-1.0f, 1.0f);
    axis.z = Uniform(-1.0f, 1.0f);
    return axis * HvFastInvSqrt(axis.LengthSquared());
}

float HvParticleSystemNode::DrawSpin() const
{
    // The raw draw lies in [0, 1), so a positive variance can lengthen the period but not shorten
    // it: spinPeriod 2 with spinVariance 0.5 gives periods from 2 up to 3.
    const float period = (Uniform(0.0f, 1.0f) * spinVariance + 1.0f) * spinPeriod;
    // NaN counts as a period too short to turn.
    if (!(period <= -kMinSpinPeriod || period >= kMinSpinPeriod)) return 0.0f;
    // Radians per unit of particle time; a period of 2 gives π. A negative period turns the other
    // way.
    return kTwoPi / period;
}

HvMatrix3 HvParticleSystemNode::ParticleRotationMatrix(const HvParticleRotation& rotation)
{
    // Angle 0 gives the identity. A quarter turn about z has c = 0, s = 1, k = 1 and first row (0,
    // 1, 0), so the row vector (1, 0, 0) becomes (0, 1, 0).
    const float c = std::cos(rotation.angle);
    const float s = std::sin(rotation.angle);
    const float k = 1.0f - c;
    const float x = rotation.axis.x, y = rotation.axis.y, z = rotation.axis.z;
    return {x * x * k + c,     x * y * k + z * s, x * z * k - y * s,
            x * y * k - z * s, y * y * k + c,     y * z * k + x * s,
            x * z * k + y * s, y * z * k - x * s, z * z * k + c};
}

// ------------------------------------------------------------------ slots

HvParticleSystemNode::SlotView HvParticleSystemNode::ParticleSlots()
{
    // The values are matched to SlotView's members by position, so both orders must change
    // together. The pointers hold until one of the vectors is resized.
    return {positions.data(), velocities.data(), rotations.data(), spins.data(), ages.data(),
            lifeTimes.data(), baseSizes.data(), particleTags.data(), previousPositions.data()};
}

HvParticleSystemNode::SlotView HvParticleSystemNode::TrailSlots()
{
    return {trailPositions.data(), trailVelocities.data(), trailRotations.data(), trailSpins.data(),
            trailAges.data(), trailLifeTimes.data(), trailBaseSizes.data(), trailTags.data(),
            trailPreviousPositions.data()};
}

bool HvParticleSystemNode::SlotsReady()
{
    // The arrays and counts are public fields, so their sizes are compared with the claimed
    // capacity before anything indexes them. A new per-slot array needs a test here, a member in
    // SlotView and a line in MoveSlot.
    const size_t n = capacity;
    if (liveCount > capacity || positions.size() < n || velocities.size() < n || rotations.size() < n ||
        spins.size() < n || ages.size() < n || lifeTimes.size() < n || baseSizes.size() < n ||
        particleTags.size() < n || previousPositions.size() < n)
        return false;
    const bool trails = IsTrailSystem();
    if (trails) {
        const size_t m = trailCapacity;
        if (trailCount > trailCapacity || trailPositions.size() < m || trailVelocities.size() < m ||
            trailRotations.size() < m || trailSpins.size() < m || trailAges.size() < m ||
            trailLifeTimes.size() < m || trailBaseSizes.size() < m || trailTags.size() < m ||
            trailPreviousPositions.size() < m)
            return false;
    }
    // A renderer with fewer records than slots is grown once; its drawn
    // count stays what it was until the step sets it.
    if (spriteRenderer) {
        // In a trail system sprite record i draws trail segment i and the heads have no record, so
        // the renderer needs trailCapacity records instead of capacity.
        const uint32_t records = trails ? trailCapacity : capacity;
        if (spriteRenderer->sprites.size() < records) {
            const uint32_t drawn = spriteRenderer->activeSpriteCount;
            spriteRenderer->SetSpriteCount(records);
            spriteRenderer->activeSpriteCount = drawn;
        }
    } else if (triangleRenderer && triangleRenderer->triangles.size() < capacity) {
        const uint32_t drawn = triangleRenderer->activeTriangleCount;
        triangleRenderer->SetTriangleCount(capacity);
        triangleRenderer->activeTriangleCount = drawn;
    }
    return true;
}

bool HvParticleSystemNode::IsTrailSystem() const
{
    // Both conditions count: particle kind 4 without a sprite renderer is handled as an ordinary
    // system.
    return spriteRenderer && particleKind == kTrailParticleKind;
}

HvVector3& HvParticleSystemNode::PositionOf(uint32_t i)
{
    // For plain sprites the simulated position is the one inside the renderer's record; stepping
    // and births do not write positions[i] for them. Code that wants a particle's place must come
    // through here.
    if (spriteRenderer && !IsTrailSystem()) return spriteRenderer->sprites[i].vertex.position;
    return positions[i];
}

// Null for a slot without a holder as well as for an index past the array, so callers test the
// result.
HvNode* HvParticleSystemNode::ModelOf(uint32_t i) const { return i < models.size() ? models[i] : nullptr; }

void HvParticleSystemNode::MoveSlot(const SlotView& slots, uint32_t from, uint32_t to)
{
    // Copies the node's arrays alone. The renderer's record and the model holder of the slot are
    // moved separately by RemoveParticle.
    slots.positions[to] = slots.positions[from];
    slots.velocities[to] = slots.velocities[from];
    slots.rotations[to] = slots.rotations[from];
    slots.spins[to] = slots.spins[from];
    slots.ages[to] = slots.ages[from];
    slots.lifeTimes[to] = slots.lifeTimes[from];
    slots.baseSizes[to] = slots.baseSizes[from];
    slots.particleTags[to] = slots.particleTags[from];
    slots.previousPositions[to] = slots.previousPositions[from];
}

void HvParticleSystemNode::DestroyModelHolder(HvNode* holder)
{
    if (!holder) return;
    // The spawn record keeps its model (it is written with the record and
    // may be emitted again): take it out before the holder deletes its
    // children.
    for (int32_t c = holder->children.Count() - 1; c >= 0; --c) {
        // The children are walked from the last to the first because RemoveChild shortens the list
        // during the walk.
        HvTransformNode* child = holder->children[c];
        for (uint32_t k = 0; k < spawnRecordCount && k < spawnRecords.size(); ++k) {
            if (static_cast<HvTransformNode*>(spawnRecords[k].model) != child) continue;
            holder->RemoveChild(child);
            break;
        }
    }
    delete holder;
}

// ------------------------------------------------------------------- time

bool HvParticleSystemNode::ParticleTimeUsable(float t) const
{
    // The zero test comes before the division. The finite test on the quotient also catches a span
    // so small that the ratio overflows.
    const float span = endTime - startTime;
    return span != 0.0f && std::isfinite(span) && std::isfinite(simEnd - simStart) &&
           std::isfinite((simEnd - simStart) / span) && std::isfinite(t);
}

float HvParticleSystemNode::ParticleTime(float controllerTime) const
{
    // A pure scaling with no offset, which lets BeginStep use it both for a difference of times
    // and for a time itself. With keys from 0 to 2 and simulation from 0 to 10, controller time 1
    // becomes 5.
    return controllerTime / (endTime - startTime) * (simEnd - simStart);
}

const HvTransformNode& HvParticleSystemNode::Emitter() const
{
    // The transform that places births is the renderer's when there is one; model systems and
    // undrawn ones use the node's own.
    if (spriteRenderer) return *spriteRenderer;
    if (triangleRenderer) return *triangleRenderer;
    return *this;
}

void HvParticleSystemNode::StoreEmitterTransform()
{
    const HvTransformNode& emitter = Emitter();
    lastEmitterRotation = emitter.worldRotation;
    lastEmitterPosition = emitter.worldPosition;
}

bool HvParticleSystemNode::BeginStep(float t, StepClock& clock)
{
    // dt and now are written into the clock even when the result is false, so a caller must not
    // use them then. The node's own fields change only after the test has passed.
    clock.dt = ParticleTime(t - lastTime);
    clock.now = ParticleTime(t);
    if (!std::isfinite(clock.dt) || !std::isfinite(clock.now) || clock.dt < kMinStep) return false;
    // With an interval of 0.5 and the last sample at 1.0, a step ending at 1.3 is no sample and
    // one ending at 1.6 is. The time stored is 1.6, not 1.5, so a long step gives one sample and
    // no backlog.
    clock.sample = lastSampleTime + sampleInterval <= clock.now;
    if (clock.sample) lastSampleTime = clock.now;
    // Births read this stored copy, so all particles born in one step share the emitter transform
    // of that step.
    StoreEmitterTransform();
    return true;
}

// ----------------------------------------------------------------- update

void HvParticleSystemNode::Update(float time)
{
    const float t = EvaluateTime(time);
    // Tested before any state is touched: a node that fails keeps its particles and its lastTime
    // as they were.
    if (!ParticleTimeUsable(t) || !SlotsReady()) return;
    // lastTime starts at -1, so the first usable update comes here, as does one at time 0. It sets
    // the starting point and places the spawn records; nothing is moved in this call.
    if (!(lastTime > 0.0f) || !std::isfinite(lastTime) || t == 0.0f) {
        lastTime = t;
        carriedTime = 0.0f;
        StoreEmitterTransform();
        EmitSpawnRecords();
        return;
    }
    // A short step waits: lastTime stays, so the next step's dt covers it
    // (adding it to carriedTime as well would count it twice).
    const float d = t - lastTime;
    // This test is in controller time, before the scaling; BeginStep makes its own in particle
    // time.
    if (-kMinStep < d && d < kMinStep) return;
    // When time jumps back, for instance from 5 to 1, the step that follows has dt 0 and BeginStep
    // refuses it. Live particles stay where they are and the next update measures from 1.
    if (t < lastTime) lastTime = t;
    if (spriteRenderer) {
        if (particleKind == kTrailParticleKind) {
            UpdateTrailSegments(t);
            UpdateTrailHeads(t);
        } else {
            UpdateSprites(t);
        }
    } else if (triangleRenderer) {
        UpdateTriangles(t);
    } else {
        // Also reached by a node that has no renderer and no models: StepSlot skips the missing
        // holder and the particles are simulated without being drawn.
        UpdateModels(t);
    }
}

void HvParticleSystemNode::UpdateSprites(float t) { StepParticles(t, StepKind::kSprites); }

void HvParticleSystemNode::UpdateTriangles(float t) { StepParticles(t, StepKind::kTriangles); }

void HvParticleSystemNode::UpdateModels(float t) { StepParticles(t, StepKind::kModels); }

void HvParticleSystemNode::StepParticles(float t, StepKind kind)
{
    // Each kind's records must be there (the steps are public).
    if (!SlotsReady() || (kind == StepKind::kSprites && (!spriteRenderer || IsTrailSystem())) ||
        (kind == StepKind::kTriangles && !triangleRenderer))
        return;
    StepClock clock;
    // From here the order is deaths, movement of the survivors, births. Deaths free the slots that
    // births may use, and newborn particles are not stepped because BirthParticle has already
    // advanced them by their age.
    if (!BeginStep(t, clock)) return;
    // The index stays put after a removal because the last live particle has just moved into slot
    // i and needs its own test. The age tested is the one at the end of the step: age 0.9, life 1
    // and dt 0.2 dies without moving again.
    for (uint32_t i = 0; i < liveCount;) {
        // NaN lives end too.
        if (!(ages[i] + clock.dt <= lifeTimes[i])) RemoveParticle(i);
        else ++i;
    }
    const SlotView slots = ParticleSlots();
    for (uint32_t i = 0; i < liveCount; ++i) StepSlot(kind, slots, i, clock);
    boundsDirty = 0;
    // emitContinuously matters to the model kind alone. When it is 0, those systems hold just the
    // particles placed from spawn records.
    if (!(kind == StepKind::kModels && emitContinuously == 0)) EmitParticles(clock, kind);
    FinishStep(t, liveCount);
}

void HvParticleSystemNode::FinishStep(float t, uint32_t drawn)
{
    if (spriteRenderer) {
        spriteRenderer->activeSpriteCount = drawn;
        spriteRenderer->deviceDirty = 1;
    } else if (triangleRenderer) {
        triangleRenderer->activeTriangleCount = drawn;
        triangleRenderer->deviceDirty = 1;
    }
    ownerFlag = drawn != 0 ? 1 : 0;
    // Moved at the end of a completed step. A step refused by BeginStep does not get here, so its
    // time stays in the next dt.
    lastTime = t;
}

void HvParticleSystemNode::MoveWithAffectors(HvVector3& position, HvVector3& velocity, HvVector3& previous,
                                             float life, const StepClock& clock)
{
    // The start of this step's path. The first affector list sees the path of one step, while the
    // second is given the position at the last sample step.
    const HvVector3 earlier = position;
    position += velocity * clock.dt;
    const float rate = 6.0f / life;
    // One copy per particle, shared by both lists: a step shortened by one affector is what the
    // later affectors of this particle receive. The particle's age still advances by the full dt.
    float step = clock.dt;
    HvRandom* draw = &Random();
    for (auto* n = affectorsA.Begin(); n; n = n->next)
        if (n->value) {
            // Set before each Apply because a shared affector may last have been run by a system
            // with another generator.
            n->value->random = draw;
            n->value->Apply(earlier, position, velocity, rate, step, clock.now);
        }
    if (!clock.sample) return;
    for (auto* n = affectorsB.Begin(); n; n = n->next)
        if (n->value) {
            n->value->random = draw;
            n->value->Apply(previous, position, velocity, rate, step, clock.now);
        }
    // Stays unchanged between samples, so at the next one the second list sees the whole distance
    // covered since this point.
    previous = position;
}

float HvParticleSystemNode::SizeAt(float base, float life, float age) const
{
    // The test for zero guards the division. With sizeIn 2, age 0.5 and base 4 the size is (1 -
    // 1.5 / 2) * 4 = 1. Where the two windows overlap, growing wins over shrinking.
    if (sizeIn != 0.0f && age < sizeIn) return (1.0f - (sizeIn - age) / sizeIn) * base;
    // With life 10, sizeOut 2, age 9 and base 4 the size is (1 - (9 - 8) / 2) * 4 = 2, reaching 0
    // at the end of life.
    if (sizeOut != 0.0f && life - sizeOut < age) return (1.0f - (age - (life - sizeOut)) / sizeOut) * base;
    return base;
}

void HvParticleSystemNode::ColourSprite(uint32_t record, float life, float age, bool trail)
{
    const int32_t k = static_cast<int32_t>(record);
    // With no fade time set, a sprite keeps its colour for the first half of its life and fades
    // over the second: life 4 and age 3 give alpha 1 - (3 - 2) / 2 = 0.5. Trail segments are white
    // here instead of taking the node's colour.
    if (alphaIn == 0.0f && alphaOut == 0.0f && colorIn == 0.0f && colorOut == 0.0f) {
        const float h = life * 0.5f;
        if (life - h < age) {
            const float alpha = 1.0f - (age - (life - h)) / h;
            if (trail) spriteRenderer->SetColour(k, HvVertexColour{1.0f, 1.0f, 1.0f, alpha});
            else spriteRenderer->SetColour(k, HvVertexColour{color.red, color.green, color.blue, alpha});
        } else if (trail) {
            spriteRenderer->SetPackedColour(k, kOpaqueWhite);
        } else {
            spriteRenderer->SetColour(k, HvVertexColour{color.red, color.green, color.blue, color.alpha});
        }
        return;
    }
    float alpha = color.alpha;
    if (alphaIn != 0.0f && age < alphaIn) {
        // u is the weight of the start value, 1 at birth and 0 once age reaches alphaIn. With
        // alphaIn 2, age 0.5, start alpha 0 and normal alpha 1, u is 0.75 and alpha 0.25.
        const float u = (alphaIn - age) / alphaIn;
        alpha = (1.0f - u) * color.alpha + u * colorStart.alpha;
    } else if (alphaOut != 0.0f && life - alphaOut < age) {
        const float u = (age - (life - alphaOut)) / alphaOut;
        alpha = (1.0f - u) * color.alpha + u * colorEnd.alpha;
    }
    HvVertexColour c{color.red, color.green, color.blue, alpha};
    const HvColor* towards = nullptr;
    float u = 0.0f;
    // The colour windows are independent of the alpha windows, so a particle can still be blending
    // its colour when its alpha has settled. Alpha is not touched by this part.
    if (colorIn != 0.0f && age < colorIn) {
        u = (colorIn - age) / colorIn;
        towards = &colorStart;
    } else if (colorOut != 0.0f && life - colorOut < age) {
        // Here the weight rises towards death: colorOut 4, life 10 and age 9 give u = (9 - 6) / 4
        // = 0.75, three quarters of the way to colorEnd.
        u = (age - (life - colorOut)) / colorOut;
        towards = &colorEnd;
    }
    if (towards) {
        c.r = (1.0f - u) * color.red + u * towards->red;
        c.g = (1.0f - u) * color.green + u * towards->green;
        c.b = (1.0f - u) * color.blue + u * towards->blue;
    }
    spriteRenderer->SetColour(k, c);
}

void HvParticleSystemNode::StepSlot(StepKind kind, const SlotView& slots, uint32_t i, const StepClock& clock)
{
    const bool sprite = kind == StepKind::kSprites || kind == StepKind::kTrailSegments;
    HvSpriteRecord* record = sprite ? &spriteRenderer->sprites[i] : nullptr;
    HvPlacedTriangle* triangle = kind == StepKind::kTriangles ? &triangleRenderer->triangles[i] : nullptr;
    HvNode* model = kind == StepKind::kModels ? ModelOf(i) : nullptr;
    // For sprites and trail segments the reference points into the renderer's record, so moving it
    // needs no copy. Triangles and model holders keep their own position and are given it after
    // the move.
    HvVector3& position = record ? record->vertex.position : slots.positions[i];
    const float life = slots.lifeTimes[i];
    // Size and colour below use the age at the start of the step; the new age is stored in the
    // last line.
    const float age = slots.ages[i];

    if (moveParticles != 0) {
        MoveWithAffectors(position, slots.velocities[i], slots.previousPositions[i], life, clock);
        if (triangle) triangle->offset = position;
        if (model) model->SetLocalPosition(position);
    }
    if (rotateParticles != 0) {
        HvParticleRotation& rotation = slots.rotations[i];
        rotation.angle += clock.dt * slots.spins[i];
        // One subtraction is enough while a step turns less than a full circle. Negative spins run
        // on below zero, which cosine and sine accept.
        if (rotation.angle > kTwoPi) rotation.angle -= kTwoPi;
        if (record) {
            record->particleValue = rotation.angle;
            record->cosine = std::cos(rotation.angle);
            record->sine = std::sin(rotation.angle);
        } else if (triangle) {
            triangle->rotation = ParticleRotationMatrix(rotation);
        } else if (model) {
            model->SetLocalRotation(ParticleRotationMatrix(rotation));
        }
    }
    // Without a size window the size set at birth stands and no work is done. Triangles and models
    // are not scaled.
    if (record && scaleParticles != 0 && (sizeIn != 0.0f || sizeOut != 0.0f))
        record->size = SizeAt(slots.baseSizes[i], life, age);
    if (colorParticles != 0) {
        if (record) {
            ColourSprite(i, life, age, kind == StepKind::kTrailSegments);
        } else if (triangle) {
            const float h = life * 0.5f;
            const bool fading = life - h < age;
            const HvColor fade{1.0f, 1.0f, 1.0f, 1.0f - (age - (life - h)) / h};
            for (uint32_t corner : triangle->corners) {
                // A triangle may lack a vertex for a corner; such a corner has no colour to set.
                if (corner == HvPlacedTriangle::kNoVertex) continue;
                if (fading) triangleRenderer->SetVertexColour(static_cast<int32_t>(corner), fade);
                else triangleRenderer->SetVertexColour(static_cast<int32_t>(corner), kOpaqueWhite);
            }
        }
    }
    // Done once, after both position and rotation have been given to the holder.
    if (model) model->UpdateTransform();
    slots.ages[i] = age + clock.dt;
}

// --------------------------------------------------------------- emission

uint32_t HvParticleSystemNode::DueParticles(float dt, float now)
{
    // Adds the time of earlier steps that were too short for a whole particle. With capacity 100
    // and a window of 2, a step of 0.01 is worth 0.5 particles: none is born and the time is kept.
    const float acc = carriedTime + dt;
    carriedTime = acc;
    const float window = emitEnd - emitStart;
    const float all = static_cast<float>(capacity);
    float number = 0.0f;
    // A window of zero length emits nothing and avoids the division. Before emitStart the count is
    // 0, yet the time goes on adding up in carriedTime.
    if (window != 0.0f && !(now < emitStart)) {
        // The gathered time reaches back past emitStart, so just the part since the start counts.
        // If the window has also closed by now, the whole of it fell inside this span and the full
        // capacity is due.
        if (acc + emitStart > now) number = now <= emitEnd ? (now - emitStart) / window * all : all;
        else if (now < emitEnd) number = acc / window * all;
        else if (acc + emitEnd > now) number = (acc - (now - emitEnd)) / window * all;
    }
    // The sum is 64 bits wide because the truncated count and the carried count can each fill 32
    // bits.
    const uint64_t due = TruncatedCount(number) + carriedCount;
    const uint32_t free = capacity - liveCount;
    uint32_t born = free;
    if (due <= free) {
        born = static_cast<uint32_t>(due);
        carriedCount = 0;
    } else {
        const uint64_t left = due - free;
        // Particles that found no free slot wait for later steps: 10 due with 4 free gives 4
        // births and 6 carried.
        carriedCount = left < std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(left)
                                                                   : std::numeric_limits<uint32_t>::max();
    }
    // Cleared as soon as anything was due, fraction included, since that time has now been turned
    // into particles.
    if (due != 0) carriedTime = 0.0f;
    return born;
}

void HvParticleSystemNode::EmitParticles(const StepClock& clock, StepKind kind)
{
    const uint32_t born = DueParticles(clock.dt, clock.now);
    // liveCount is raised after the loop, so its bound stays fixed while the new slots are filled.
    for (uint32_t j = liveCount; j < liveCount + born; ++j) BirthParticle(j, clock, kind);
    liveCount += born;
}

HvParticleSystemNode::BirthDraws HvParticleSystemNode::DrawBirth(const SlotView& slots, uint32_t j, float dt)
{
    BirthDraws d;
    // Each particle gets its own moment of birth inside the step, which spreads the births out
    // instead of releasing them in one clump.
    const float offset = Uniform(0.0f, 1.0f) * dt;
    d.sv = Variation(speedVariance);
    // The order of these draws is part of the result: swapping two of them changes every particle
    // that a given generator state produces.
    const float lv = Variation(lifeVariance);
    d.zv = Variation(sizeVariance);
    d.age = dt - offset;
    slots.ages[j] = d.age;
    // A variance larger than lifeTime can give a life of zero or less. Such a particle is removed
    // by the death test of the next step.
    slots.lifeTimes[j] = lifeTime + lv;
    slots.particleTags[j] = 0;
    return d;
}

HvVector3 HvParticleSystemNode::DrawRandomDirection(float length)
{
    HvVector3 v;
    v.x = 0.5f - Uniform(0.0f, 1.0f);
    v.y = 0.5f - Uniform(0.0f, 1.0f);
    v.z = 0.5f - Uniform(0.0f, 1.0f);
    return ScaledTo(v, length);
}

void HvParticleSystemNode::DrawTurn(const SlotView& slots, uint32_t j, HvSpriteRecord* record)
{
    slots.rotations[j].axis = DrawAxis();
    slots.rotations[j].angle = 0.0f;
    slots.spins[j] = DrawSpin();
    if (record) {
        // Matches angle 0. Triangles and models have no record and receive their matrix when
        // StepSlot first turns them.
        record->particleValue = 0.0f;
        record->cosine = 1.0f;
        record->sine = 0.0f;
    }
}

void HvParticleSystemNode::BirthParticle(uint32_t j, const StepClock& clock, StepKind kind)
{
    const BirthDraws d = DrawBirth(ParticleSlots(), j, clock.dt);
    const float sv = d.sv;
    const float age = d.age;

    HvVector3 v;
    switch (directionMode) {
    case 0:
        // Mostly along negative z, with sideways scatter: speed 10 and speedVariance 1 give z
        // between -11 and -9, and x and y between -1 and 1.
        v.x = Variation(speedVariance);
        v.y = Variation(speedVariance);
        v.z = -speed - Variation(speedVariance);
        break;
    case 1:
        if (directionStyle == 3) {
            // Spherical angles, each spread by its range to both sides of its centre. Theta is
            // measured from the z axis, so theta 0 points along positive z whatever phi is.
            const float theta = (2.0f * Uniform(0.0f, 1.0f) - 1.0f) * thetaRange + thetaCentre;
            const float phi = (2.0f * Uniform(0.0f, 1.0f) - 1.0f) * phiRange + phiCentre;
            v = HvVector3(std::sin(phi) * std::sin(theta), std::cos(phi) * std::sin(theta), std::cos(theta));
            // Here sv is the width of a relative spread, not a speed to add: with speed 10 and sv
            // 0.2 each component is scaled by 8 to 12. The components draw separately, so the
            // direction varies a little as well.
            v.x *= speed * (1.0f + (2.0f * Uniform(0.0f, 1.0f) - 1.0f) * sv);
            v.y *= speed * (1.0f + (2.0f * Uniform(0.0f, 1.0f) - 1.0f) * sv);
            v.z *= speed * (1.0f + (2.0f * Uniform(0.0f, 1.0f) - 1.0f) * sv);
        } else {
            float a = 0.0f, b = 0.0f;
            // jitterDirection acts as a switch; its size is not used. When on, the direction is
            // shifted by up to 0.05 along each of the two side vectors before being scaled to its
            // speed.
            if (jitterDirection != 0.0f) {
                a = 0.05f - Uniform(0.0f, 1.0f) * 0.1f;
                b = 0.05f - Uniform(0.0f, 1.0f) * 0.1f;
            }
            v = ScaledTo(direction + directionU * a + directionV * b, speed + sv);
        }
        break;
    case 2:
        v = DrawRandomDirection(speed + sv);
        break;
    default: // no velocity
        break;
    }

    HvSpriteRecord* record = kind == StepKind::kSprites ? &spriteRenderer->sprites[j] : nullptr;
    DrawTurn(ParticleSlots(), j, record);
    HvVector3 local;
    // Births fill a rectangle centred on the emitter in its local xy plane: emitWidth 4 gives x
    // from -2 to 2.
    local.x = Uniform(0.0f, 1.0f) * emitWidth - emitWidth * 0.5f;
    local.y = Uniform(0.0f, 1.0f) * emitHeight - emitHeight * 0.5f;
    // Moves the particle by the part of the step that it has already lived, in local space and
    // before the rotation, because v is still local here.
    local += v * age;
    HvVector3 world;
    // Particles are kept in world space from birth, so a moving emitter leaves them behind. The
    // velocity is rotated further down, without the translation.
    HvMatrix3::Transform(world, lastEmitterRotation, local);
    world += lastEmitterPosition;
    if (record) {
        record->vertex.position = world;
        baseSizes[j] = size + d.zv;
        // Applied at birth because the particle is drawn before its first step; with a sizeIn
        // window it would otherwise show once at full size.
        record->size = SizeAt(baseSizes[j], lifeTimes[j], age);
    } else {
        positions[j] = world;
    }
    HvMatrix3::Transform(velocities[j], lastEmitterRotation, v);
    previousPositions[j] = world;
}

// ------------------------------------------------ explicit placement, removal

void HvParticleSystemNode::EmitFromRecord(const HvSpawnRecord& record)
{
    // With no free slot the record is skipped and not queued for later.
    if (liveCount >= capacity || !SlotsReady()) return;
    const uint32_t i = liveCount;
    const float sv = Variation(speedVariance);
    const float lv = Variation(lifeVariance);
    ages[i] = 0.0f;
    lifeTimes[i] = lifeTime + lv;
    particleTags[i] = 0;
    // The record's direction is not normalised, so its length multiplies the speed.
    velocities[i] = record.direction * (speed + sv);
    rotations[i].angle = record.angle;
    rotations[i].axis = record.axis;
    spins[i] = DrawSpin();
    positions[i] = record.position;
    previousPositions[i] = record.position;
    if (record.model && i < models.size()) {
        // One holder at a time hangs a record's model (it is the record's,
        // destroyed once with it): a record placed again takes it along.
        if (HvNode* before = HvNode::AsGroup(record.model->parent)) before->RemoveChild(record.model);
        auto* holder = new HvNode;
        holder->AddChild(record.model);
        // The parent is set directly and the holder is not added to the node's children here. It
        // is owned through models and ends in DestroyModelHolder.
        holder->parent = this;
        holder->SetLocalPosition(record.position);
        holder->SetLocalRotation(ParticleRotationMatrix(rotations[i]));
        holder->UpdateTransform();
        // The slot may still have the holder of an earlier particle. The model being placed was
        // detached from any previous holder above, so this deletion cannot take it.
        DestroyModelHolder(models[i]);
        models[i] = holder;
    }
    const HvTransformNode& emitter = Emitter();
    HvVector3 p;
    // Reads the emitter's current transform, not the stored one. When called from the start branch
    // of Update the two agree, because that branch stores it just before.
    HvMatrix3::Transform(p, emitter.worldRotation, positions[i]);
    positions[i] = p + emitter.worldPosition;
    previousPositions[i] = positions[i];
    HvMatrix3::Transform(velocities[i], emitter.worldRotation, velocities[i]);
    ++liveCount;
}

void HvParticleSystemNode::EmitSpawnRecords()
{
    for (uint32_t k = 0; k < spawnRecordCount && k < spawnRecords.size(); ++k) EmitFromRecord(spawnRecords[k]);
}

void HvParticleSystemNode::TransformParticlesToWorld()
{
    if (!SlotsReady()) return;
    for (uint32_t i = 0; i < liveCount; ++i) {
        HvVector3& position = PositionOf(i);
        HvVector3 p;
        // Applies the node's own transform to positions and velocities in place, so a second call
        // would apply it a second time.
        HvMatrix3::Transform(p, worldRotation, position);
        position = p + worldPosition;
        previousPositions[i] = position;
        HvMatrix3::Transform(velocities[i], worldRotation, velocities[i]);
        if (HvNode* model = ModelOf(i)) {
            model->SetLocalPosition(position);
            model->SetLocalRotation(worldRotation);
            model->UpdateTransform();
        }
    }
}

void HvParticleSystemNode::RemoveParticle(uint32_t index)
{
    if (index >= liveCount || !SlotsReady()) return;
    // The last live slot fills the hole: removing 1 out of 5 moves slot 4 to slot 1 and leaves 4.
    // The order of particles is not kept, and an index held for the last one is out of date
    // afterwards.
    const uint32_t last = liveCount - 1;
    if (index < models.size()) {
        DestroyModelHolder(models[index]);
        models[index] = nullptr;
        if (last != index && last < models.size()) {
            models[index] = models[last];
            // Cleared so that the holder has a single slot; two slots with the same pointer would
            // lead to deleting it twice.
            models[last] = nullptr;
        }
    }
    if (last != index) {
        // Trail heads are left out because their sprite records belong to the segments, which this
        // removal must not disturb.
        if (spriteRenderer && !IsTrailSystem()) {
            spriteRenderer->sprites[index] = spriteRenderer->sprites[last];
        } else if (triangleRenderer) {
            // Swapped, not copied: each triangle keeps three vertices of its
            // own, and the moved particle keeps its vertex colours.
            std::swap(triangleRenderer->triangles[index], triangleRenderer->triangles[last]);
        }
        MoveSlot(ParticleSlots(), last, index);
    }
    liveCount = last;
    if (spriteRenderer) spriteRenderer->activeSpriteCount = liveCount;
    else if (triangleRenderer) triangleRenderer->activeTriangleCount = liveCount;
}
