// OrlNetworkMgr: the game's network manager (manager id 31, "Network"), the
// engine's HvNetworkMgr with the game's player records.
//
// Created by the game manager with the game managers, initialised last (it
// initialises the game info manager, its child, which it deletes) and updated
// twice per frame (before and after the simulation). The transport is
// not built yet, so no player record is valid: IsPlayerKnown answers false and
// the name getters answer empty names.
#pragma once

#include <cstdint>

#include "foundation/HvWString.h"
#include "framework/HvNetworkMgr.h"

class OrlNetworkMgr : public HvNetworkMgr {
public:
    static constexpr uint16_t kTypeId = 31;

    struct PlayerInfo {
        HvWString name;
    };

    static OrlNetworkMgr* GetInstance();
    static OrlNetworkMgr* Existing() { return s_instance; }

    ~OrlNetworkMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Network"; }

    int32_t Initialize() override;
    bool IsPlayerKnown(int8_t player) const;
    // The record of the player; an empty record for an unknown player.
    const PlayerInfo& GetPlayerInfo(int8_t player) const;
    const PlayerInfo& GetPlayerDisplayName(int8_t player) const;

private:
    OrlNetworkMgr();

    static inline OrlNetworkMgr* s_instance = nullptr;
    PlayerInfo none_;
};
