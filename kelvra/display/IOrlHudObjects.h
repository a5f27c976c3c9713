// IOrlHudObjects: the heads-up display objects as the game display drives
// them: the item, the team, inventory and mini-map panels, the clock and
// the camera overlay. They are the user interface's, above the display: the
// user interface implements this and publishes it while the objects live.
// Without one published, the frame draws none of them and the operations
// that would reach them do nothing (the message lines are the display's own).
#pragma once

#include <cstdint>

#include "foundation/HvWString.h"
#include "framework/HvGameMessage.h"
#include "render/device/HvColor.h"

class IOrlHudObjects {
public:
    // The HUD's switches (the map's full screen 468 and showing 509, the
    // squad panel 474, the weapon panel 475, the leaderboard 506) are the
    // player's own keys. The same message come in from another player
    // through the network is one peer reaching into another's screen, and
    // switches nothing.
    static bool IsPeerSwitch(const HvGameMessage& m)
    {
        return m.IsRouted() && m.GetSender() != HvGameMessage::LocalPlayer();
    }

    // ---- drawn by the frame
    virtual void DrawClock() = 0;
    virtual void DrawTeamPanel() = 0;
    virtual void DrawInventoryPanel() = 0;
    virtual void DrawMiniMap() = 0;
    virtual void DrawItem() = 0;
    // The mini map's first screen coordinate (0.79 when it is made).
    virtual float GetMiniMapScreenX() const = 0;

    // ---- the item
    virtual bool IsItemShown() const = 0;
    virtual uint32_t GetItemId() const = 0;
    virtual void SetItemShown(bool shown) = 0;
    virtual void ItemCommand(uint32_t a, uint32_t b) = 0;

    // ---- the camera overlay (none until CreateCameraOverlay)
    virtual bool HasCameraOverlay() const = 0;
    // Destroys an overlay there is, makes a new one and initialises it.
    virtual void CreateCameraOverlay() = 0;
    virtual void DestroyCameraOverlay() = 0;
    // 0 idle, 3 the overlay's ranging state; -1 without an overlay.
    virtual int32_t GetCameraOverlayState() const = 0;
    virtual void DrawCameraOverlay() = 0;
    // Once a frame in first person: a the aim error's float bits, b the
    // scope variant.
    virtual void CameraOverlayCommand(uint32_t a, uint32_t b) = 0;
    virtual void InvalidateCameraOverlay() = 0;

    // ---- the inventory panel
    virtual void SetInventorySlotState(int32_t slot, int32_t state) = 0;

    // ---- the message log: the display's message lines go here while the
    // objects are published (and are the display's own otherwise)
    virtual void AddMessage(const HvWString& text, const HvColor& colour) = 0;
    virtual void DrawMessageLog() = 0;
    // The transient reset (message 125): empty and hidden at once.
    virtual void ClearMessageLog() = 0;

    // ---- life
    // After a device reset: the item's, the team panel's and the inventory
    // panel's device resources.
    virtual void RestoreDeviceResources() = 0;
    // Leaving the game (its state group 6): the item, the team and
    // inventory panels and the mini map made again, the message log reset.
    virtual void RecreateForNewGame() = 0;

    static IOrlHudObjects* Existing() { return s_instance; }
    static void Publish(IOrlHudObjects* hud) { s_instance = hud; }

protected:
    ~IOrlHudObjects() = default;

private:
    static inline IOrlHudObjects* s_instance = nullptr;
};
