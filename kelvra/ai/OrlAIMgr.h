// OrlAIMgr: the game's artificial-intelligence manager. Created by the game
// manager with the game managers, initialised after the file utilities, updated
// as its child and shut down with it. Only its manager life cycle exists so far;
// its stream form (inside a saved game, third) is the manager base's.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"

class OrlAIMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 0;

    // The single instance, made on the first call.
    static OrlAIMgr* GetInstance();
    // The instance, or null.
    static OrlAIMgr* Existing() { return s_instance; }

    ~OrlAIMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    // 0 on success.
    virtual int32_t Initialize();

private:
    OrlAIMgr();

    static inline OrlAIMgr* s_instance = nullptr;
};
