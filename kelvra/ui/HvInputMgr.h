// HvInputMgr: the engine's input manager base, a runnable manager.
//
// Each frame (when enabled, active and not suspended) it polls the device
// layer (HvInputImpl), keeps a software cursor in screen pixels from the
// cursor messages 160 and 161, turns two quick clicks into 192 and 193 while
// double-click detection is on, and posts one game message per other event to
// the local player, with the parameters its binding's flags ask for. It tells
// the UI manager where the cursor is, reports the first pressed key as 194
// while key capture is on, and in a game (level 3 of the state = 6) centres the
// cursor each frame while recentre is set; outside that the cursor follows
// the desktop's pointer whenever the pointer moved by itself (SyncCursor says
// why). The game's OrlInputMgr derives from it and chooses the bindings.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvInputImpl.h"
#include "framework/HvManager.h"

class HvInputMgr : public HvManager {
public:
    static constexpr uint16_t kMsgCursorX = 160;
    static constexpr uint16_t kMsgCursorY = 161;
    static constexpr uint16_t kMsgButtonDown = 162;
    static constexpr uint16_t kMsgButtonUp = 163;
    static constexpr uint16_t kMsgDoubleClickDown = 192;
    static constexpr uint16_t kMsgDoubleClickUp = 193;
    static constexpr uint16_t kMsgKeyCaptured = 194;

    static constexpr uint32_t kFlagPressedParam = 0x100;
    static constexpr uint32_t kFlagObjectParam = 0x200;
    static constexpr uint32_t kFlagValueParam = 0x400;
    static constexpr uint32_t kFlagCursorParams = 0x800;
    static constexpr uint32_t kFlagKeyParam = 0x1000;
    static constexpr uint32_t kFlagDuringPlayback = 0x2000;

    HvInputMgr();
    ~HvInputMgr() override;

    using HvManager::Initialize;
    // The manager base's initialisation, then the device layer, the cursor
    // centred and synchronised.
    virtual int32_t Initialize(HWND window);
    virtual int32_t GetFirstPressedKey();
    HvManager* AsManager() { return this; }
    virtual void EnableKeyCapture();
    virtual void DisableKeyCapture();
    virtual void SetCursor(int32_t x, int32_t y);
    virtual void PostInputMessage(int32_t message, int32_t value, int32_t key, uint32_t flags);

    void Update() override;
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;

    void SetDoubleClick(bool on);
    void SetSuspended(bool on) { suspended_ = on; }
    void CentreCursor();
    // The cursor and the desktop's pointer made one: the cursor takes the
    // pointer's place when the pointer moved by itself (outside play's
    // centring), else the pointer is put at the cursor when either moved.
    void SyncCursor();
    // The axis value of an event scaled to the screen.
    int32_t Scale(const HvInputImpl::Event& event) const;

    // The device layer (the program's one by default; tests give their own).
    HvInputImpl* GetDevice() const { return device_; }
    void SetDevice(HvInputImpl* device) { device_ = device; }

    int32_t GetCursorX() const { return cursorX_; }
    int32_t GetCursorY() const { return cursorY_; }
    bool IsEnabled() const { return enabled_; }
    bool IsActive() const { return active_; }
    bool IsSuspended() const { return suspended_; }
    bool GetRecentre() const { return recentre_; }
    bool IsKeyCaptureOn() const { return keyCapture_; }
    bool IsDoubleClickOn() const { return doubleClick_; }
    int32_t GetClickState() const { return clickState_; }
    uint32_t GetDoubleClickTime() const { return doubleClickTime_; }
    void SetDoubleClickTime(uint32_t ms) { doubleClickTime_ = ms; }

protected:
    static int32_t ScreenWidth();
    static int32_t ScreenHeight();
    void TellUI();
    // The game window's client size (the back buffer's without a window).
    void WindowSize(int32_t& windowW, int32_t& windowH) const;
    // When the pointer is not where it was last seen or put (or always): the
    // cursor takes its place (in back-buffer pixels); true then.
    bool FollowPointer(bool always = false);

    HvInputImpl* device_;
    int32_t cursorX_ = 0;
    int32_t cursorY_ = 0;
    bool enabled_ = true;
    bool active_ = true;
    bool suspended_ = false;
    bool recentre_ = true;
    bool keyCapture_ = false;
    int32_t lastCapturedKey_ = 0;
    HvString name_;
    bool doubleClick_ = false;
    int32_t clickState_ = 0;
    uint32_t doubleClickTime_ = 500;
    uint32_t firstClickTime_ = 0;
    // Where the pointer was last seen or put (window pixels), and the cursor
    // it stood for.
    bool pointerKnown_ = false;
    int32_t pointerX_ = 0, pointerY_ = 0;
    int32_t placedX_ = 0, placedY_ = 0;
};
