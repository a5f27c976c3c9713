// OrlPlayerInfo: the game's player record (class id 162), the engine's
// HvPlayerInfo that the state manager keeps for the local player and the
// network manager for each user. So far it carries the engine's index and name
// only.
#pragma once

#include "framework/HvPlayerInfo.h"

class OrlPlayerInfo : public HvPlayerInfo {
public:
    static constexpr uint16_t kTypeId = 162;
    static HvObject* Create() { return new OrlPlayerInfo(); }
    uint16_t GetTypeId() const override { return kTypeId; }
};
