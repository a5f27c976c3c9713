// HvSoundMgr: the engine's sound manager, base of the game's OrlSoundMgr.
//
// Initialised by the UI manager with the game window and the tool switch and
// updated as its child. The sound device is not built yet: Initialize only
// initialises the manager base and remembers the window.
// GetInstance answers the published sound manager (the game's makes itself
// with OrlSoundMgr::GetInstance first), or null.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"
#include "win/Win.h"

class HvSoundMgr : public HvManager {
public:
    static HvSoundMgr* GetInstance() { return s_instance; }
    static void Publish(HvSoundMgr* manager) { s_instance = manager; }

    HvSoundMgr();
    ~HvSoundMgr() override;

    // 0 on success.
    virtual int32_t Initialize(HWND window, bool tool);
    HWND GetWindow() const { return window_; }

    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;

private:
    static inline HvSoundMgr* s_instance = nullptr;
    HWND window_ = nullptr;
};
