// UnlockedMissions: the missions that play has unlocked, kept in "unlocked_missions.xml" (root
// "UnlockedMissions", one "Mission" element per name). See UnlockedNameList for the rules.
#pragma once

#include "data/UnlockedNameList.h"

class UnlockedMissions : public UnlockedNameList {
public:
    static constexpr const char* kFileName = "unlocked_missions.xml";

    UnlockedMissions();
    ~UnlockedMissions() override;
};
