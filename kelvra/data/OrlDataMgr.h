// OrlDataMgr: the game's data manager (manager id 26). Created by the game
// manager with the core managers and initialised after the AI manager. Loading
// the data folders into tables is not built yet: Initialize only initialises the
// manager base.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"

class OrlDataMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 26;

    // The single instance, made on the first call.
    static OrlDataMgr* GetInstance();
    // The instance, or null.
    static OrlDataMgr* Existing() { return s_instance; }

    ~OrlDataMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Data Manager"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    // 0 on success.
    virtual int32_t Initialize();

private:
    OrlDataMgr();

    static inline OrlDataMgr* s_instance = nullptr;
};
