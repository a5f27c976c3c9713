// OrlEffectsMgr: the game's effects manager (manager id 34). Created by the game
// manager, initialised by the UI manager and updated as its child. Its life
// cycle and the sky event exist so far; its stream form (inside a saved game,
// seventh) is the manager base's.
//
// Game message 402 (kind, descriptor index, direction): when there is a render
// scene holding a mission sky, the sky strikes lightning (HvSky::Strike);
// otherwise, or with parameters missing, nothing happens.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"

class HvGameMessage;

class OrlEffectsMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 34;
    static constexpr uint16_t kMsgSkyEvent = 402;

    // The single instance, made on the first call.
    static OrlEffectsMgr* GetInstance();
    // The instance, or null.
    static OrlEffectsMgr* Existing() { return s_instance; }

    ~OrlEffectsMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Effects"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    // 0 on success.
    virtual int32_t Initialize();
    // Same as GetInstance.
    static OrlEffectsMgr* Create() { return GetInstance(); }

    void HandleSkyEvent(HvGameMessage* message);

private:
    OrlEffectsMgr();

    static inline OrlEffectsMgr* s_instance = nullptr;
};
