// HudElements: the heads-up display's elements for a mission, published to
// the game display (IOrlHudObjects) while they live: the action progress
// ring (the display's item), the message log (the display's message lines)
// and the panels as they come. Made with the display and gone before it; at
// the end of each loading state the ring, the panels and the mini-map are
// made anew and the log is reset, so every mission starts fresh.
#pragma once

#include <memory>

#include "display/IOrlHudObjects.h"

class HudItem;
class HudLeaderboard;
class HudMessageLog;
class HudMiniMap;
class HudReticle;
class HudSquadPanel;
class HudWeaponPanel;
class HvCamera;

class HudElements final : public IOrlHudObjects {
public:
    HudElements();
    ~HudElements();
    HudElements(const HudElements&) = delete;
    HudElements& operator=(const HudElements&) = delete;

    // The game's one set: made and published, or destroyed and withdrawn.
    static HudElements* Create();
    static void Destroy();
    static HudElements* Game();

    HudItem* GetItem() const { return item_.get(); }
    HudMessageLog* GetMessageLog() const { return log_.get(); }
    HudMiniMap* GetMiniMap() const { return miniMap_.get(); }
    HudLeaderboard* GetLeaderboard() const { return leaderboard_.get(); }
    HudWeaponPanel* GetWeaponPanel() const { return weaponPanel_.get(); }
    HudReticle* GetReticle() const { return reticle_.get(); }
    HudSquadPanel* GetSquadPanel() const { return squadPanel_.get(); }

    // ---- IOrlHudObjects
    void DrawClock() override;
    void DrawTeamPanel() override;
    void DrawInventoryPanel() override;
    void DrawMiniMap() override;
    void DrawItem() override;
    float GetMiniMapScreenX() const override;
    bool IsItemShown() const override;
    uint32_t GetItemId() const override;
    void SetItemShown(bool shown) override;
    // The selected slot and fire-mode code, every frame, for the weapon panel.
    // (SetInventorySlotState below.)
    // a: the progress as the bits of a float, b: the icon kind.
    void ItemCommand(uint32_t a, uint32_t b) override;
    // The camera overlay is the weapon reticle; its state is the reticle's
    // kind; the command is its per-frame update (a: the aim error as the
    // bits of a float, b: the scope variant).
    bool HasCameraOverlay() const override;
    void CreateCameraOverlay() override;
    void DestroyCameraOverlay() override;
    int32_t GetCameraOverlayState() const override;
    void DrawCameraOverlay() override;
    void CameraOverlayCommand(uint32_t a, uint32_t b) override;
    void InvalidateCameraOverlay() override;
    void SetInventorySlotState(int32_t slot, int32_t state) override;
    void AddMessage(const HvWString& text, const HvColor& colour) override;
    void DrawMessageLog() override;
    void ClearMessageLog() override;
    void RestoreDeviceResources() override;
    void RecreateForNewGame() override;

private:
    static HvCamera* OverlayCamera();
    void MakeMissionElements();

    std::unique_ptr<HudItem> item_;
    std::unique_ptr<HudWeaponPanel> weaponPanel_;
    std::unique_ptr<HudMessageLog> log_;
    std::unique_ptr<HudMiniMap> miniMap_;
    std::unique_ptr<HudLeaderboard> leaderboard_;
    std::unique_ptr<HudReticle> reticle_;
    std::unique_ptr<HudSquadPanel> squadPanel_;
};
