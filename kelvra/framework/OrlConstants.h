// OrlConstants: the game's fixed settings: unit-name suffixes and names, the
// checkpoint save name and 101 tuning values t1..t101 that the simulation, the
// AI and the user interface read by position (t79 is an integer, all others
// floats; t91..t93 are gravity, t85..t87 the stationary-gun limits).
//
// Create(title) makes the single object and publishes it (Existing); the game
// manager deletes it with the core managers. Nothing changes after construction.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvConstants.h"

class OrlConstants : public HvConstants {
public:
    static constexpr int kTuningCount = 101;
    // {E558B098-92AA-4DE1-BF34-39CFB6276B53} in its 16-byte memory order.
    static constexpr uint8_t kApplicationId[16] = {0x98, 0xB0, 0x58, 0xE5, 0xAA, 0x92, 0xE1, 0x4D,
                                                   0xBF, 0x34, 0x39, 0xCF, 0xB6, 0x27, 0x6B, 0x53};

    static OrlConstants* Create(const char* title);
    // The published object, or null.
    static OrlConstants* Existing();

    explicit OrlConstants(const char* title);
    ~OrlConstants() override;

    // Tuning value t (1 to 101) as a float or, for t79, as an integer; 0 for a
    // position outside 1 to 101.
    float GetFloat(int t) const;
    int32_t GetInt(int t) const;

    int32_t firstValue = -1;
    HvString companyASuffix{"_Alpha"};
    HvString companyBSuffix{"_Bravo"};
    HvString companyCSuffix{"_Charlie"};
    HvString supportTeam1Name{"Support Team 1"};
    HvString supportTeam2Name{"Support Team 2"};
    HvString supportTeam3Name{"Support Team 3"};
    HvString companySuffix{"_Company"};
    HvString platoonSuffix{"_Platoon"};
    HvString checkpointFileName{"checkpoint.sav"};

private:
    uint32_t tuning_[kTuningCount] = {};
};
