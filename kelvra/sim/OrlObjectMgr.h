// OrlObjectMgr: the game-object manager (manager id 37). Created by the game
// manager, initialised by the simulation manager. Only its life cycle exists so far.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"

class OrlObjectMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 37;

    // The single instance, made on the first call.
    static OrlObjectMgr* GetInstance();
    // The instance, or null.
    static OrlObjectMgr* Existing() { return s_instance; }

    ~OrlObjectMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Object Manager"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    // 0 on success.
    virtual int32_t Initialize();

private:
    OrlObjectMgr();

    static inline OrlObjectMgr* s_instance = nullptr;
};
