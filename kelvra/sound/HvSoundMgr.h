// HvSoundMgr: the engine's sound manager ("Sound"), base of the game's
// OrlSoundMgr, and the sound interface the UI plays its sounds through.
//
// Initialised by the UI manager with the game window and the tool switch and
// updated as its child; Initialize runs the manager base, whose flag
// (IsInitialized) tells whether it succeeded. The five sound operations of the base forward to the registered
// sound manager (the game's implements them); a base that is itself the
// registered one does nothing, rather than calling itself for ever.
// GetInstance answers the registered sound manager (the game's publishes
// itself first); with none it registers a plain HvSoundMgr of its own.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"
#include "win/Win.h"

class HvSoundMgr : public HvManager {
public:
    static HvSoundMgr* GetInstance();
    static HvSoundMgr* Existing() { return s_instance; }
    static void Publish(HvSoundMgr* manager) { s_instance = manager; }

    HvSoundMgr();
    ~HvSoundMgr() override;

    // 0 on success.
    virtual int32_t Initialize(HWND window, bool tool);
    HWND GetWindow() const { return window_; }
    HvManager* GetManager() { return this; }

    // The UI plays its clicks at 0.25.
    virtual void PlaySound2D(const char* wave, float volume);
    virtual void PlayVoiceStream(const char* wave, bool stopMusic, bool keepBackground);
    virtual void OnVoiceStreamEnd();
    virtual void PlayMusic(const char* wave, int32_t loopCount, bool fadeIn);
    virtual void StopMusic(bool fadeOut);

    // The sound manager's id, which the game's keeps.
    uint16_t GetTypeId() const override { return 36; }
    const char* GetName() const override { return "Sound"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;

private:
    // The registered manager when it is another object, else null.
    HvSoundMgr* Target() { return s_instance && s_instance != this ? s_instance : nullptr; }

    static inline HvSoundMgr* s_instance = nullptr;
    HWND window_ = nullptr;
};
