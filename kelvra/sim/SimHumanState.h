// SimHumanState: the replicated state record of a soldier: place, motion,
// where it looks, the key and action words, the item in hand, wounds and
// death. Class id 58.
//
// The soldier's words: actionFlags holds the held movement keys (bit 0
// "forward", 1 "backward", 2 "sidestep_left", 3 "sidestep_right", 4 "run",
// 5 "shuffle", 6 "peek_left", 7 "peek_right", 8 "toggle_stance"); statusFlags
// the action keys (bit 0 "use_item", 1 "change_magazine"); modeA the
// requested posture (0 to 3). woundBits: bit k for canonical bone k, the top
// four bits count the wounds.
//
// Only the fields and their defaults are here so far; the stream, message and
// threshold forms are not built yet.
#pragma once

#include <cfloat>
#include <cstdint>

#include "foundation/HvVector3.h"
#include "sim/HvGameObjectState.h"

class SimHumanState : public HvGameObjectState {
public:
    static constexpr uint16_t kClassId = 58;
    // The game constants' default field of view, pi/2.
    static constexpr float kDefaultFieldOfView = 1.5707964f;

    uint16_t GetTypeId() const override { return kClassId; }
    bool IsDead() const { return deathTime != FLT_MAX; }
    // Every field of the other record, the base's included.
    void CopyFieldsFrom(const SimHumanState& other);

    float advanceTime = -1.0f;
    HvVector3 position{1000.0f, 1000.0f, 1000.0f};
    HvVector3 velocity;
    uint16_t actionFlags = 0;
    uint8_t statusFlags = 0;
    int8_t itemIndex = -1;
    float heading = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float targetFieldOfView = kDefaultFieldOfView;
    uint16_t motionIndex = 0;
    uint32_t modeA = 0;
    uint32_t modeB = 0;
    HvVector3 bodyDirection{1.0f, 0.0f, 0.0f};
    HvVector3 facing{1.0f, 0.0f, 0.0f};
    HvVector3 turnRates;
    float lastThrottledSend = 0.0f;
    uint32_t woundBits = 0;
    float deathTime = FLT_MAX;
    uint8_t alive = 1;
    uint8_t stateFlag = 0;
    float triggerTime = FLT_MAX;
    uint16_t shotCounter = 0;
    float lastShotTime = 0.0f;
    uint8_t triggerHeld = 0;
    float fieldOfView = kDefaultFieldOfView;
    uint32_t modeC = 0;
    uint8_t flagD = 0;
    uint8_t flagE = 0;

};
