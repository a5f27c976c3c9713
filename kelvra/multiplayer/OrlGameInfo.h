// OrlGameInfo: the game's game-information record (class id 161), each peer's
// mirror of the server's multiplayer settings. So far it carries the engine's
// HvGameInfo fields only.
#pragma once

#include "framework/HvGameInfo.h"

class OrlGameInfo : public HvGameInfo {
public:
    static constexpr uint16_t kTypeId = 161;
    static HvObject* Create() { return new OrlGameInfo(); }
    uint16_t GetTypeId() const override { return kTypeId; }
    HvGameInfo* CreateNew() const override { return new OrlGameInfo(); }
};
