// HvGameRulesMgr: the engine's rules manager: which player this peer is, which
// player leads each of the six player groups, and the recipient masks (one bit
// per player 0 to 63) by group and relation. The game's rules manager derives
// from it.
//
// Relations: 0 the local player's own bit, 1 every member, 2 the lead, 3 the
// ordinary members. After ResetPlayers the peer is player 0, lead and only
// member of every group (the single-player situation).
// Only the player table and the queries the game messages and the router use
// exist so far. Indices out of range (player above 63, group above 5, relation
// above 3) change nothing and read as 0 / no player.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvManager.h"

class HvGameRulesMgr : public HvManager {
public:
    static constexpr uint8_t kGroupCount = 6;
    static constexpr uint8_t kRelationCount = 4;

    // The published rules manager, or null.
    static HvGameRulesMgr* Existing() { return s_instance; }
    // Publishes the game's rules manager (its GetInstance does this).
    static void Publish(HvGameRulesMgr* manager) { s_instance = manager; }

    HvGameRulesMgr();
    ~HvGameRulesMgr() override;

    virtual bool IsLocalPlayerOfGroup(uint8_t group) const;
    virtual uint8_t GetLocalPlayer() const;
    virtual uint8_t GetGroupPlayer(uint8_t group) const;
    virtual uint64_t GetPlayerMask(uint8_t group, uint8_t relation) const;
    virtual void SetLocalPlayer(uint8_t player);
    virtual void SetGroupPlayer(uint8_t player, uint8_t group);
    virtual void AddToMask(uint8_t player, uint8_t group, uint8_t relation);
    virtual void RemoveFromMask(uint8_t player, uint8_t group, uint8_t relation);
    virtual void ResetPlayers();

    // The access passwords of groups 0 (joining the game) and 1 (the server):
    // a set flag and the text. Other groups have none. The text is never logged.
    static constexpr uint8_t kPasswordGroups = 2;
    virtual bool IsGroupPasswordSet(uint8_t group) const;
    // An empty text clears the password.
    virtual void SetGroupPassword(uint8_t group, const HvString& text);
    const HvString& GetGroupPassword(uint8_t group) const;
    // Compares every byte, whatever the first difference, so that the time
    // taken tells nothing about the password.
    virtual bool GroupPasswordEquals(uint8_t group, const HvString& text) const;

    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    // Message 125: the game went back to the front end.
    void OnGameCleared(HvGameMessage* message) override;

private:
    static inline HvGameRulesMgr* s_instance = nullptr;

    uint8_t localPlayer_ = 0;
    uint8_t groupPlayers_[kGroupCount] = {};
    uint64_t masks_[kGroupCount][kRelationCount] = {};
    uint8_t passwordSet_[kPasswordGroups] = {};
    HvString passwords_[kPasswordGroups] = {HvString(""), HvString("")};
};
