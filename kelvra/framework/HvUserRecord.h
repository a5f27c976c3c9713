// HvUserRecord: what the network manager keeps for each user slot: the user's
// index (255: empty), two values the manager gives a meaning, and a counted
// reference to the user's player info.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"

class HvPlayerInfo;

class HvUserRecord {
public:
    static constexpr uint8_t kEmpty = 255;
    HvUserRecord() = default;
    ~HvUserRecord();
    HvUserRecord(const HvUserRecord&) = delete;
    HvUserRecord& operator=(const HvUserRecord&) = delete;

    bool IsValid() const { return userIndex != kEmpty && info != nullptr; }
    // Drops the player info, index 255, second value -1.
    void Reset();
    // Takes a reference when none is held; else copies into the held record.
    void SetInfo(HvPlayerInfo* playerInfo);
    // "<ERROR>" for an empty slot, " ??? " without player info, else the name.
    const HvString& GetName() const;
    HvPlayerInfo* GetInfo() const { return info; }

    uint8_t userIndex = kEmpty;
    int32_t firstValue = -1;
    HvPlayerInfo* info = nullptr;
    int32_t secondValue = -1;
};
