// AimSteadiness: how steadily a soldier holds his weapon, the soldier's
// aiming record (the holder is SimHuman::movementBody). It owns one
// AimSteadinessState record of 47 four-byte fields, which is also its save
// form: 188 bytes, little-endian, written field by field.
//
// The soldier updates it once a frame (Update), fills its tables when it
// takes an item in hand (SetAccuracy, SetTurnBand, SetStabilizationTime),
// kicks it on each shot (AddKick) and asks it for each shot's direction
// (GetAimDirection); the camera and the AI read IsSteady and GetSpreadRatio.
//
// Owner field: the record keeps the owner's object id. In the save form the
// field stands for a reference into the running game, which means nothing
// in another session, so it is written as 0; a read keeps the reader's own
// owner, whatever the stream holds.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "foundation/HvVector3.h"

struct AimSteadinessState {
    uint32_t owner = 0;                 // 0
    float targetSpread = 0.0f;          // 1
    float currentSpread = 0.0f;         // 2
    float jitterRadiusDecay = 0.0f;     // 3
    float accuracy[4][3] = {};          // 4-15: rows Run, Walk, Shuffle, Stationary; columns Stand, Crouch, Prone
    float turnSamples[5] = {};          // 16-20
    int32_t samplePosition = 0;         // 21
    float turnBands[5][2] = {};         // 22-31: (turn-speed bound, multiplier)
    uint32_t unused32 = 0;              // 32
    float bandAverage = 0.0f;           // 33
    int32_t lastBand = 0;               // 34
    uint8_t steady = 0;                 // 35, then 3 unused bytes
    float recoveryRate = 0.0f;          // 36
    float stabilizationTime = 0.0f;     // 37
    float swaySine = 0.0f;              // 38
    float swayOneMinusCosine = 0.0f;    // 39
    uint8_t swayMirrored = 0;           // 40, then 3 unused bytes
    float smoothedSway[2] = {};         // 41-42
    float swayOffset[2] = {};           // 43-44
    float jitterRadius = 0.0f;          // 45
    float jitterAngle = 0.0f;           // 46
};

class AimSteadiness {
public:
    static constexpr uint32_t kStreamBytes = 188;
    static constexpr float kMaxSpread = 1500.0f;
    static constexpr float kJitterRadiusDivisor = 2.0f;

    AimSteadiness();

    // A freshly loaded soldier's record (owner = its object id).
    void Init(uint32_t owner);
    void SetAccuracy(int32_t row, int32_t column, float value);
    void SetTurnBand(int32_t band, float bound, float multiplier);
    void SetStabilizationTime(float seconds);
    // One frame. stance 0 stand, 1 crouch, 2 prone (others stand);
    // actionFlags the state record's movement word; turnSpeed the soldier's
    // turning speed; woundBits its wound word; skill 0 to 8; frameTime and
    // gameTime the clock's.
    void Update(int32_t stance, uint16_t actionFlags, float turnSpeed, uint32_t woundBits, int32_t skill,
                float frameTime, float gameTime);
    // A shot's kick; a negative amount does nothing.
    void AddKick(float amount);
    // The unit direction of the next shot in the aiming frame (x along the
    // aim line); draws from g_HvRandom once the spread allows jitter.
    void GetAimDirection(HvVector3& out);
    bool IsSteady() const { return state && state->steady != 0; }
    float GetSpreadRatio() const { return state ? state->currentSpread / kMaxSpread : 0.0f; }

    // The 188 bytes; without a record, 188 zero bytes. Read sets the failbit
    // on a short stream (the record then keeps what it held) and sets the
    // next sample time to 0.
    void Write(std::ostream& out) const;
    void Read(std::istream& in);

    std::unique_ptr<AimSteadinessState> state;
    float nextSampleTime = 0.0f;
};
