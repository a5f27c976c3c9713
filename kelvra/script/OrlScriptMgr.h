// OrlScriptMgr: the game's mission-script manager. Created by the game manager
// with the game managers, initialised after the simulation, updated as its child.
// Only its manager life cycle exists so far; its stream form (inside a saved
// game, fifth) is the manager base's.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"

class OrlScriptMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 0;

    // The single instance, made on the first call.
    static OrlScriptMgr* GetInstance();
    // The instance, or null.
    static OrlScriptMgr* Existing() { return s_instance; }

    ~OrlScriptMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    // 0 on success.
    virtual int32_t Initialize();

private:
    OrlScriptMgr();

    static inline OrlScriptMgr* s_instance = nullptr;
};
