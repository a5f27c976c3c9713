/*
 * Passes the display's HUD calls on to the elements that do the work, and owns those elements.
 * Each call tests its element first, so a missing one makes the call do nothing or return a fixed
 * answer. The constructor makes the elements, resets the log and then publishes the set;
 * RecreateForNewGame replaces the mission elements and resets the log again, while the leaderboard
 * and the reticle stay. Most draws fetch the display's overlay camera anew and hand it on.
 */
#include "ui/hud/HudElements.h"

#include <bit>

#include "display/OrlDisplayMgr.h"
#include "ui/hud/HudItem.h"
#include "ui/hud/HudLeaderboard.h"
#include "ui/hud/HudMessageLog.h"
#include "ui/hud/HudMiniMap.h"
#include "ui/hud/HudReticle.h"
#include "ui/hud/HudSquadPanel.h"
#include "ui/hud/HudWeaponPanel.h"

namespace {
// Owned here from Create to Destroy. A set constructed directly is published too, but Game() does
// not return it.
HudElements* s_game = nullptr;
constexpr float kMiniMapTop = 0.79f;
} // namespace

HudElements::HudElements()
    : log_(std::make_unique<HudMessageLog>()), leaderboard_(std::make_unique<HudLeaderboard>())
{
    MakeMissionElements();
    log_->Reset();
    // Published last, so whoever fetches the set finds its elements made.
    Publish(this);
}

HudElements::~HudElements()
{
    // A set withdraws itself alone: if another has been published since, that one stays.
    if (Existing() == this) Publish(nullptr);
}

HudElements* HudElements::Create()
{
    if (!s_game) s_game = new HudElements();
    return s_game;
}

HudElements* HudElements::Game() { return s_game; }

void HudElements::Destroy()
{
    delete s_game;
    // Cleared so that the next Create makes a new set instead of returning the deleted one.
    s_game = nullptr;
}

HvCamera* HudElements::OverlayCamera()
{
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    return display ? display->GetOverlayCamera() : nullptr;
}

void HudElements::MakeMissionElements()
{
    // Each old element is destroyed before its successor is built. A bare assignment would build
    // the new one first, and both would exist for a moment.
    item_.reset();
    // Initialised by its first Show, once the renderer is up.
    item_ = std::make_unique<HudItem>();
    // Meshes and handlers come with its first Update.
    weaponPanel_.reset();
    weaponPanel_ = std::make_unique<HudWeaponPanel>();
    // Built, and its handlers registered, on its first draw.
    miniMap_.reset();
    miniMap_ = std::make_unique<HudMiniMap>();
    squadPanel_.reset();
    // Its handlers come with its first Draw, once the router is up.
    squadPanel_ = std::make_unique<HudSquadPanel>();
}

// The display calls it in place of the log while its leaderboard flag (506)
// is set in a multiplayer game.
void HudElements::DrawClock()
{
    if (leaderboard_) leaderboard_->Draw();
}
void HudElements::DrawTeamPanel()
{
    if (squadPanel_) squadPanel_->Draw(OverlayCamera());
}
void HudElements::DrawInventoryPanel()
{
    if (weaponPanel_) weaponPanel_->Draw(OverlayCamera());
}
void HudElements::DrawMiniMap()
{
    if (miniMap_) miniMap_->Draw(OverlayCamera());
}

void HudElements::DrawItem()
{
    if (item_) item_->Draw(OverlayCamera());
}

// The map's top edge: the display hides the reticle under a full-screen map.
float HudElements::GetMiniMapScreenX() const { return miniMap_ ? miniMap_->GetRect().top : kMiniMapTop; }

bool HudElements::IsItemShown() const { return item_ && item_->IsEnabled(); }

uint32_t HudElements::GetItemId() const { return item_ ? uint32_t(item_->GetHandle()) : 0; }

void HudElements::SetItemShown(bool shown)
{
    // Hands the item its own current handle, so the item's check for stale handles passes.
    if (item_) item_->SetShown(item_->GetHandle(), shown);
}

void HudElements::ItemCommand(uint32_t a, uint32_t b)
{
    // The float travels as raw bits: 0x3F000000 arrives as 0.5. A numeric conversion would give
    // about 1.06e9 instead.
    if (item_) item_->Show(std::bit_cast<float>(a), int32_t(b));
}

bool HudElements::HasCameraOverlay() const { return reticle_ != nullptr; }

void HudElements::CreateCameraOverlay()
{
    reticle_.reset();
    reticle_ = std::make_unique<HudReticle>();
    reticle_->Init();
}

void HudElements::DestroyCameraOverlay() { reticle_.reset(); }

// -1 stands for no reticle.
int32_t HudElements::GetCameraOverlayState() const { return reticle_ ? reticle_->GetKind() : -1; }

void HudElements::DrawCameraOverlay()
{
    if (reticle_) reticle_->Draw(OverlayCamera());
}

void HudElements::CameraOverlayCommand(uint32_t a, uint32_t b)
{
    // The same bit passing as in ItemCommand; b keeps its low eight bits.
    if (reticle_) reticle_->Update(std::bit_cast<float>(a), uint8_t(b));
}

void HudElements::InvalidateCameraOverlay()
{
    if (reticle_) reticle_->Invalidate();
}
void HudElements::SetInventorySlotState(int32_t slot, int32_t state)
{
    if (weaponPanel_) weaponPanel_->Update(int8_t(slot), state);
}

void HudElements::AddMessage(const HvWString& text, const HvColor& colour)
{
    if (log_) log_->AddMessage(text, 0, colour);
}

void HudElements::DrawMessageLog()
{
    if (log_) log_->Draw();
}

void HudElements::ClearMessageLog()
{
    if (log_) log_->Clear();
}

void HudElements::RestoreDeviceResources()
{
    // Before the item's first Show its Layout returns at once, so this call may come early.
    if (item_) item_->Layout();
    if (weaponPanel_) weaponPanel_->Layout();
    if (squadPanel_) squadPanel_->Layout();
}

void HudElements::RecreateForNewGame()
{
    MakeMissionElements();
    if (log_) log_->Reset();
}
