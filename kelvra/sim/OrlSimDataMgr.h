// OrlSimDataMgr: the simulation data manager (manager id 51, "Sim Data
// Manager"). It holds no data of its own and only takes part in the manager
// life cycle: created by the game manager, initialised and updated by the
// simulation manager as its child. Initialize sets ready even when the
// manager start-up fails, and passes the start-up's result on.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"

class OrlSimDataMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 51;

    // The single instance, made on the first call.
    static OrlSimDataMgr* GetInstance();
    // The instance, or null.
    static OrlSimDataMgr* Existing() { return s_instance; }

    ~OrlSimDataMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Sim Data Manager"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    // 0 on success.
    int32_t Initialize() override;
    // The manager part.
    HvRunnable* GetManager() { return this; }
    void Update() override {}

    uint8_t ready = 0;

private:
    OrlSimDataMgr();

    static inline OrlSimDataMgr* s_instance = nullptr;
};
