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
//
// Mouse look: the game bindings post the mouse's movement as 196 (x) and
// 197 (y) naming the controlled object; the UI manager turns them into the
// soldier's turn (7) and look up and down (8), and the analog movement 209
// and 210 into the forward (9) and sideways (10) moves, while mouse input is
// on (message 172; on after construction). Each message it posts goes to the
// local player at once.
#pragma once

#include <cstdint>

#include "ui/HvUIMgr.h"

class HvGameMessage;

class OrlUIMgr : public HvUIMgr {
public:
    static constexpr uint16_t kTypeId = 32;
    static constexpr uint16_t kMsgTurn = 7;
    static constexpr uint16_t kMsgPitch = 8;
    static constexpr uint16_t kMsgMoveForward = 9;
    static constexpr uint16_t kMsgMoveSide = 10;
    static constexpr uint16_t kMsgMouseX = 196;
    static constexpr uint16_t kMsgMouseY = 197;
    static constexpr uint16_t kMsgAnalogForward = 209;
    static constexpr uint16_t kMsgAnalogSide = 210;
    static constexpr uint16_t kMsgMouseInput = 172;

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

    // Messages 196, 197, 209, 210 and 172.
    void HandleGameMessage(HvGameMessage* message) override;

    // The turn in radians for a mouse movement of delta pixels while the
    // object with that id looks through its field of view: a zoomed view
    // turns more slowly.
    static float MouseDeltaToAngle(int32_t delta, int32_t objectId);
    // The speed class of an analog movement: 2 fast, 1 normal, 3 shuffle,
    // 0 none, by the options' thresholds (each test strict).
    static int32_t ClassifyMouseDelta(int32_t delta);

    bool IsMouseInputOn() const { return mouseInput_ != 0; }

private:
    OrlUIMgr();
    void UnregisterOwnHandlers();

    static inline OrlUIMgr* s_instance = nullptr;
    uint8_t mouseInput_ = 1;
};
