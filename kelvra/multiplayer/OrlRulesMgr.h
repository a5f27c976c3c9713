// OrlRulesMgr: the game's rules manager (manager id 25, "Rules") over the
// engine's player table (HvGameRulesMgr). Created by the game manager with the
// core managers and initialised fourth, with the title, the game's mode byte,
// its version and the version it requires of peers.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvGameRulesMgr.h"
#include "multiplayer/OrlPlayerInfo.h"

class OrlRulesMgr : public HvGameRulesMgr {
public:
    static constexpr uint16_t kTypeId = 25;

    static OrlRulesMgr* GetInstance();
    static OrlRulesMgr* Existing() { return s_instance; }

    ~OrlRulesMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Rules"; }

    using HvGameRulesMgr::Initialize;
    // The engine part's initialisation; on failure logs "OrlRulesMgr: Could
    // not initialize HvGameRulesMgr" and returns its result.
    int32_t Initialize(const char* name, int8_t mode, uint32_t version, uint32_t extra) override;

    // The team-assignment test: the record exists and its three team numbers
    // are all set.
    bool IsTeamAssigned(const OrlPlayerInfo* record) const { return record && record->HasTeams(); }

private:
    OrlRulesMgr();

    static inline OrlRulesMgr* s_instance = nullptr;
};
