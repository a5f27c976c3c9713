// OrlUIMgr: the game's user-interface manager (manager id 32, "UI") over the
// engine's HvUIMgr. Created by the game manager with the game managers and
// initialised after the data manager. It registers the root container's
// handlers with its own and takes them off at shutdown; the screens are not
// built yet.
//
// Update is the game's drawing step, once a frame (the game manager runs it
// after the simulation's tick): the display begins the frame (which begins
// the device's scene and clears it), the UI manager's children are updated
// (display, effects, sound, UI data), then the scene: the simulation draws
// its view while a mission is being played with its map loaded, or at its
// end; otherwise the interface camera is applied. The display ends the frame
// (and presents it). Headless it draws on whatever device the display made
// (the recording device, or the offscreen OpenGL one). Without a device it
// only updates the children.
#pragma once

#include <cstdint>

#include "ui/HvUIMgr.h"

class OrlUIMgr : public HvUIMgr {
public:
    static constexpr uint16_t kTypeId = 32;

    static OrlUIMgr* GetInstance();
    static OrlUIMgr* Existing() { return s_instance; }

    ~OrlUIMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "UI"; }

    bool HandleWindowMessage(uintptr_t a, uintptr_t b, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam) override;
    int32_t RegisterHandlers() override;
    void Shutdown() override;
    void Update() override;

private:
    OrlUIMgr();

    static inline OrlUIMgr* s_instance = nullptr;
};
