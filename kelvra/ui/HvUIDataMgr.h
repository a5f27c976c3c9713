// HvUIDataMgr: the engine's UI data manager (manager id 52), the last manager
// the UI manager creates and initialises. It holds no data itself; the game's
// OrlUIDataMgr derives from it and is made before the UI manager asks, so
// GetInstance finds the game's object.
//
// Rules:
// - GetInstance returns the registered instance, or makes and registers a
//   plain HvUIDataMgr when there is none. Any instance registers itself when
//   made and takes itself off at its end.
// - Initialize runs the manager's Initialize; the initialised byte is 1 when
//   that answered 0, else 0; the result is returned.
// - Its handlers are the manager hooks every manager has (38, 39, 125 at
//   priority 0). Main thread only.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"

class HvUIDataMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 52;

    static HvUIDataMgr* GetInstance();
    // The registered instance, or null.
    static HvUIDataMgr* Registered() { return s_registered; }

    HvUIDataMgr();
    ~HvUIDataMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "UI Data Manager"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    using HvManager::Initialize;
    int32_t Initialize() override;
    bool IsDataInitialized() const { return dataInitialized_ != 0; }

private:
    uint8_t dataInitialized_ = 0;
    static inline HvUIDataMgr* s_registered = nullptr;
};
