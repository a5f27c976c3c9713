/*
 * Holds a soldier's aim spread, turn and sway values in one separately allocated record, and saves
 * and restores it. Init gives the starting values, the setters fill in the tuning, and Write and
 * Read pass the record through one shared field list. The allocation may fail, so the methods
 * check for a null state first.
 */
#include "sim/human/AimSteadiness.h"

#include <istream>
#include <new>
#include <ostream>

#include "foundation/HvStreamIO.h"

namespace {

// The record's fields in stream order, one visitor for both directions.
template <class S, class F>
void ForEachField(S& s, F&& f)
{
    // The order here is the save format: moving, adding or removing a field changes what both
    // directions expect.
    f(s.owner);
    f(s.targetSpread);
    f(s.currentSpread);
    f(s.jitterRadiusDecay);
    for (auto& row : s.accuracy)
        for (auto& v : row) f(v);
    for (auto& v : s.turnSamples) f(v);
    f(s.samplePosition);
    for (auto& band : s.turnBands) {
        f(band[0]);
        f(band[1]);
    }
    f(s.unused32);
    f(s.bandAverage);
    f(s.lastBand);
    f(s.steady);
    f(s.recoveryRate);
    f(s.stabilizationTime);
    f(s.swaySine);
    f(s.swayOneMinusCosine);
    f(s.swayMirrored);
    for (auto& v : s.smoothedSway) f(v);
    for (auto& v : s.swayOffset) f(v);
    f(s.jitterRadius);
    f(s.jitterAngle);
}

} // namespace

AimSteadiness::AimSteadiness() : state(new (std::nothrow) AimSteadinessState()) {}

// Clears the accuracy table and sets the stabilization time to 1, so those setters have to run
// after it; the turn bands are left as they were.
void AimSteadiness::Init(uint32_t owner)
{
    if (!state) return;
    AimSteadinessState& s = *state;
    s.owner = owner;
    s.samplePosition = 0;
    s.currentSpread = 0.0f;
    s.jitterRadius = 0.0f;
    s.jitterRadiusDecay = kMaxSpread / kJitterRadiusDivisor;
    s.targetSpread = 1.0f;
    s.jitterAngle = 0.0f;
    s.smoothedSway[0] = s.smoothedSway[1] = 0.0f;
    for (float& v : s.turnSamples) v = 0.0f;
    for (auto& row : s.accuracy)
        for (float& v : row) v = 0.0f;
    s.stabilizationTime = 1.0f;
}

void AimSteadiness::SetAccuracy(int32_t row, int32_t column, float value)
{
    if (state && row >= 0 && row < 4 && column >= 0 && column < 3) state->accuracy[row][column] = value;
}

void AimSteadiness::SetTurnBand(int32_t band, float bound, float multiplier)
{
    if (!state || band < 0 || band >= 5) return;
    state->turnBands[band][0] = bound;
    state->turnBands[band][1] = multiplier;
}

void AimSteadiness::SetStabilizationTime(float seconds)
{
    if (state) state->stabilizationTime = seconds;
}

void AimSteadiness::Write(std::ostream& out) const
{
    // Without a state a default record is written, which keeps the stream the same length.
    AimSteadinessState zero;
    AimSteadinessState s = state ? *state : zero;
    // Works on a copy, so the owner can be zeroed in the stream but not in the live state.
    s.owner = 0;
    ForEachField(s, [&out](const auto& v) {
        WriteLE(out, v);
        // The two flags fill a 4-byte field.
        if constexpr (sizeof(v) == 1) {
            const uint8_t pad[3] = {0, 0, 0};
            out.write(reinterpret_cast<const char*>(pad), 3);
        }
    });
}

void AimSteadiness::Read(std::istream& in)
{
    AimSteadinessState read;
    ForEachField(read, [&in](auto& v) {
        ReadLE(in, v);
        if constexpr (sizeof(v) == 1) {
            char pad[3];
            if (!in.read(pad, 3)) in.setstate(std::ios::failbit);
        }
    });
    nextSampleTime = 0.0f;
    // The fields went into a local record, so a short stream leaves the old state whole.
    if (!in || !state) return;
    // The stream carries 0 for the owner, so the present one is kept.
    read.owner = state->owner;
    *state = read;
}
