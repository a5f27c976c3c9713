// HvEffectsMgr: the engine's effects-manager base, the manager shell the
// game's OrlEffectsMgr is built on. The engine asks for it through
// GetInstance; when the game has not made its own yet, a plain one is made
// and kept. The game's manager replaces the plain one when it is made.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"

class HvCamera;

class HvEffectsMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 34;

    // The effects manager; a plain one when none exists yet.
    static HvEffectsMgr* GetInstance();
    static HvEffectsMgr* Existing() { return s_engine; }

    HvEffectsMgr();
    ~HvEffectsMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Effects"; }
    HvRunnable* GetRunnable() override { return this; }
    void Update() override {}
    // The manager base's; a non-zero result clears the initialised flag.
    int32_t Initialize() override;
    // The three state hooks (messages 38, 39 and 125).
    int32_t RegisterHandlers() override;

    // The frame's operations the game's manager overrides.
    virtual void BeginNightVisionView() {}
    virtual void EndNightVisionView() {}
    virtual void DrawEffects(HvCamera*) {}
    virtual void DrawScreenOverlays(HvCamera*) {}
    virtual void UpdateEffects(HvCamera*) {}

protected:
    // Takes the engine pointer (the game's manager replaces a plain one).
    void BecomeEngineManager();

private:
    static inline HvEffectsMgr* s_engine = nullptr;
    static inline HvEffectsMgr* s_plain = nullptr; // made by GetInstance
};
