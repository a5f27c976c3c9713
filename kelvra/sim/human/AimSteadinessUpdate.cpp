// The aim's frame: settle, recovery rate, target, jitter decay and sway; the
// shot kick and the deviated shot direction.
#include <algorithm>
#include <cmath>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvRandom.h"
#include "sim/human/AimSteadiness.h"

namespace {

constexpr float kTwoPi = 6.283185f;
constexpr float kSwayPeriod = 3.0f;
constexpr float kJitterStepFactor = 0.75f;
constexpr float kLeastJitterSpread = 0.000667f;
constexpr float kSamplePeriod = 0.05f;
enum Row : int32_t { kRun = 0, kWalk = 1, kShuffle = 2, kStationary = 3 };

// The top four bits act as a gate: without one of them the result is 1, whatever the lower bits
// hold. After that the first matching range wins, so the largest factor is tested first:
// 0x10000020 gives 3, 0x20 alone gives 1.
float WoundMultiplier(uint32_t woundBits)
{
    if ((woundBits & 0xF0000000u) == 0) return 1.0f;
    auto any = [woundBits](int first, int last) {
        for (int k = first; k <= last; ++k)
            if (woundBits & (1u << k)) return true;
        return false;
    };
    if (any(5, 7)) return 3.0f;
    if (any(8, 13)) return 2.0f;
    if (any(14, 21)) return 1.75f;
    return 1.5f;
}

} // namespace

void AimSteadiness::Update(int32_t stance, uint16_t actionFlags, float turnSpeed, uint32_t woundBits, int32_t skill,
                           float frameTime, float gameTime)
{
    if (!state) return;
    AimSteadinessState& s = *state;

    // 1. Settle towards the previous frame's target.
    s.currentSpread -= frameTime * s.recoveryRate * (s.currentSpread / kMaxSpread);
    // A very large rate can carry the spread below zero here, and the radius follows it. The next
    // line lifts the spread to the target and step 4 lifts the radius to 0.
    if (s.currentSpread < s.jitterRadius) s.jitterRadius = s.currentSpread;
    s.currentSpread = std::max(std::min(s.currentSpread, kMaxSpread), s.targetSpread);

    // 2. Recovery rate. A stabilisation time of 0 (or below, or not a number)
    // from a firearm record would divide by zero: the spread then settles at
    // once (the largest finite rate), the limit of ever shorter times.
    const float m = WoundMultiplier(woundBits);
    const int32_t sk = std::clamp(skill, 0, 8);
    // Settling multiplies by spread / kMaxSpread, so this divisor is the decay's time constant.
    // With a time of 1 and no wound, skill 0 gives 2 and a rate of 750: a spread of 300 loses 3 in
    // 0.02 s.
    const float divisor = m * s.stabilizationTime * (float(8 - sk) * 0.125f + 1.0f);
    s.recoveryRate = divisor > 0.0f ? kMaxSpread / divisor : 3.4028235e38f;
    if (!std::isfinite(s.recoveryRate)) s.recoveryRate = 3.4028235e38f;

    // 3. Target from posture, movement and turning.
    const int32_t column = stance == 1 ? 1 : stance == 2 ? 2 : 0;
    int32_t row;
    // No low bit means stationary, even with 0x10 or 0x20 set. Prone never selects the run row:
    // 0x11 runs when standing but walks when prone.
    if ((actionFlags & 0x0F) == 0) row = kStationary;
    else if ((actionFlags & 0x10) && (actionFlags & 0x01) && column != 2) row = kRun;
    else if (actionFlags & 0x20) row = kShuffle;
    else row = kWalk;
    float target = s.accuracy[row][column];

    if (gameTime > nextSampleTime) {
        s.samplePosition = (s.samplePosition + 1) % 5;
        // The remainder of a negative position is negative or zero, and a negative one would index
        // before the array.
        if (s.samplePosition < 0) s.samplePosition = 0;
        s.turnSamples[s.samplePosition] = std::fabs(turnSpeed);
        nextSampleTime = gameTime + kSamplePeriod;
    }
    float sum = 0.0f;
    for (float v : s.turnSamples) sum += v;
    const float average = sum * 0.2f;
    if (average > 0.0f) {
        // The first bound strictly above the average wins, so bounds must ascend. An average
        // beyond them all leaves the target unscaled.
        for (int32_t i = 0; i < 5; ++i)
            if (s.turnBands[i][0] > average) {
                target *= s.turnBands[i][1];
                s.bandAverage = average;
                s.lastBand = i;
                break;
            }
    }
    s.targetSpread = std::clamp(target, 0.0f, kMaxSpread);
    // The spread rises to a higher target at once; only the way down is gradual.
    if (s.currentSpread < s.targetSpread) s.currentSpread = s.targetSpread;
    s.currentSpread = std::min(s.currentSpread, kMaxSpread);
    s.steady = s.accuracy[kWalk][0] * 1.01f >= s.currentSpread ? 1 : 0;

    // 4. Jitter radius decay.
    s.jitterRadius -= frameTime * s.jitterRadiusDecay;
    s.jitterRadius = std::min(std::max(s.jitterRadius, 0.0f), s.currentSpread);

    // 5. Sway: a loop on one side of the aim line, then its mirror.
    float phase = std::fmod(gameTime, kSwayPeriod) / kSwayPeriod;
    // Each half period runs one full circle. At 0.75 s the phase is 0.25 and the angle pi; at 2.25
    // s the phase folds back to 0.25, giving the same point, negated below.
    if (phase > 0.5f) {
        s.swayMirrored = 1;
        phase = 1.0f - phase;
    } else {
        s.swayMirrored = 0;
    }
    const float angle = phase * kTwoPi * 2.0f;
    s.swaySine = std::sin(angle);
    s.swayOneMinusCosine = 1.0f - std::cos(angle);
    s.smoothedSway[0] += (s.swaySine - s.smoothedSway[0]) * 0.5f;
    s.smoothedSway[1] += (s.swayOneMinusCosine - s.smoothedSway[1]) * 0.5f;
    s.swayOffset[0] = s.smoothedSway[0] * s.currentSpread;
    s.swayOffset[1] = s.smoothedSway[1] * s.currentSpread;
    // Only the offset is mirrored; smoothedSway keeps following the unmirrored loop.
    if (s.swayMirrored) {
        s.swayOffset[0] = -s.swayOffset[0];
        s.swayOffset[1] = -s.swayOffset[1];
    }
}

void AimSteadiness::AddKick(float amount)
{
    // The negated comparison also rejects a NaN amount.
    if (!state || !(amount >= 0.0f)) return;
    state->currentSpread = std::min(state->currentSpread + amount, kMaxSpread);
}

void AimSteadiness::GetAimDirection(HvVector3& out)
{
    if (!state) {
        out = HvVector3(1.0f, 0.0f, 0.0f);
        return;
    }
    AimSteadinessState& s = *state;
    if (s.currentSpread < kLeastJitterSpread) {
        out = HvVector3(1.0f, -s.swayOffset[0] / kMaxSpread, -s.swayOffset[1] / kMaxSpread);
        const float len = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
        out = HvVector3(out.x / len, out.y / len, out.z / len);
        return;
    }
    const float u1 = g_HvRandom.NextFloat();
    const float u2 = g_HvRandom.NextFloat();
    const float a = u1 * kTwoPi;
    // The step covers at most 0.75 of the gap to the spread for a draw of 1: spread 100 and radius
    // 20 allow 60, so the new radius stays within 80.
    const float r = u2 * (s.currentSpread - s.jitterRadius) * kJitterStepFactor;
    const float first = s.jitterRadius * std::cos(s.jitterAngle) + r * std::cos(a);
    const float second = s.jitterRadius * std::sin(s.jitterAngle) + r * std::sin(a);
    // The deviation is stored, so the next shot wanders on from this one until Update decays the
    // radius.
    s.jitterRadius = std::sqrt(first * first + second * second);
    s.jitterAngle = std::atan2(second, first);
    const float y = first / kMaxSpread, z = second / kMaxSpread;
    const float inv = HvFastInvSqrt(1.0f + y * y + z * z);
    out = HvVector3(inv, y * inv, z * inv);
}
