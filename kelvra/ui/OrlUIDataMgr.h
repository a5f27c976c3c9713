// OrlUIDataMgr: the game's user-interface data manager (manager id 52).
// Created by the game manager, initialised by the UI manager and updated as its
// child. Only its life cycle exists so far.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"

class OrlUIDataMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 52;

    // The single instance, made on the first call.
    static OrlUIDataMgr* GetInstance();
    // The instance, or null.
    static OrlUIDataMgr* Existing() { return s_instance; }

    ~OrlUIDataMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Sim Data Manager"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    // 0 on success.
    virtual int32_t Initialize();
    // Same as GetInstance.
    static OrlUIDataMgr* Create() { return GetInstance(); }

private:
    OrlUIDataMgr();

    static inline OrlUIDataMgr* s_instance = nullptr;
};
