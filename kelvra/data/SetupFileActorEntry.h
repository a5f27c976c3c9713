// SetupFileActorEntry: a soldier of a mission: character file, kit, placement, stance and the difficulty levels at which it is present.
#pragma once

#include <cstdint>

#include "data/SetupObjectEntry.h"

#include "foundation/HvFileName.h"

class SetupFileActorEntry : public SetupObjectEntry {
public:
    SetupFileActorEntry() = default;
    ~SetupFileActorEntry() override;
    // A copy with its own storage.
    SetupFileActorEntry* Clone() const override;

    HvFileName file{"camo.atr"};
    HvFileName kit{"default.kit"};
    // Left alone by the mission-file readers; copied by Clone.
    uint32_t reserved = 0;
    uint8_t hasPosition = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
    float facing = 0.0f;
    int32_t stance = 0;
    int32_t idle = 0;
    uint8_t easy = 1;
    uint8_t normal = 1;
    uint8_t hard = 1;
    uint8_t hidden = 0;
    uint8_t campaignLoad = 0;
    int32_t owner = -1;
    uint8_t platoonLeader = 0;
};
