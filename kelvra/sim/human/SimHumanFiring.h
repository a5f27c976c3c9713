// The values and rule switches the soldier's firing, zoom and request code
// reads. The numbers are the game constants' (fixed after start-up); the rule
// switches belong to the rules manager and the game settings above the
// simulation, whose layer sets them (off, recruit-free defaults until then).
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

struct SoldierFiring {
    // A fire mode's "RateOfFire" is in rounds per minute: rounds due after t
    // seconds are t x rate x kRateScale, and one shot interval is
    // kBaseInterval / (rate x kRateScale).
    static constexpr float kRateScale = 1.0f / 60.0f;
    static constexpr float kBaseInterval = 1.0f;
    // The interval of a mode whose rate is 0 (no division by it); a tenth of
    // a second, the interval of a 600-round-a-minute weapon.
    static constexpr float kDefaultInterval = 0.1f;
    // The trigger's minimum count and the counted items' minimum count.
    static constexpr uint16_t kMinimumCount = 0;
    // A dead soldier may still fire or throw this long after his death.
    static constexpr float kGraceTime = 0.3f;
    // Volumes: the firing sound of a player's soldier and of any other, the
    // bolt's sound, the empty trigger's click.
    static constexpr float kPlayerVolume = 0.95f;
    static constexpr float kOtherVolume = 1.0f;
    static constexpr float kBoltVolume = 0.5f;
    static constexpr float kTriggerClickVolume = 0.25f;
    static constexpr float kBoltCaseDelay = 0.7f;
    // The flash count of a full-automatic mode (it runs until stopped).
    static constexpr uint32_t kFullAutoFlashes = 1000000;
    // The rear blast's second effect lies this far behind the tube.
    static constexpr float kRearBlastDistance = 1.5f;
    static constexpr int32_t kRearBlastNear = 23; // "general_type06"
    static constexpr int32_t kRearBlastFar = 25;  // "general_type08"

    // Zoom: step, rate, tolerance; a hand-held sight's four magnifications.
    static constexpr float kZoomStep = 1.0f;
    static constexpr float kZoomRate = 1.0f;
    static constexpr float kZoomTolerance = 0.05f;
    static constexpr float kSightZoom[4] = {1.0f, 2.5f, 5.0f, 10.0f};
    // The movement limits: speed classes 0 to 4, postures, movement modes.
    static constexpr float kSpeedClassFactor[5] = {0.0f, 0.7f, 0.9f, 1.0f, 0.5f};
    static constexpr float kPostureFactor[4] = {1.0f, 0.8f, 0.5f, 0.8f};
    static constexpr float kModeFactor[3] = {1.6f, 1.25f, 1.1f};
    static constexpr float kStillFactor = 1.0f;
    static constexpr float kLoadThreshold = 1.0f;
    static constexpr float kLoadScale = 8.0f;
    static constexpr float kLoadFloor = 0.2f;

    // The head effect's offsets from the head bone, in its frame (scaled by
    // 0.05 where used): straight ahead along the bone's own x axis.
    static constexpr HvVector3 kHeadEffectOffset{1.0f, 0.0f, 0.0f};

    // Rule switches (set by the rules and settings layer).
    static inline bool autoReload = false;
    static inline bool unlimitedAmmo = false;
    // 0 recruit, 1 veteran, 2 elite.
    static inline int32_t difficulty = 1;
    // The state manager's mode-1 test and the settings' game-type number.
    static inline bool stateModeOne = false;
    static inline int32_t gameType = 0;
    // The player's preferred fire mode: 0 single, 1 burst, 2 automatic.
    static inline int32_t preferredFireMode = 0;
};
