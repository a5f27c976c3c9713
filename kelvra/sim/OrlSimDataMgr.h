// OrlSimDataMgr: the simulation data manager (manager id 51). Created by the game
// manager, initialised by the simulation manager. Only its life cycle exists so far.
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
    virtual int32_t Initialize();

private:
    OrlSimDataMgr();

    static inline OrlSimDataMgr* s_instance = nullptr;
};
