// OrlDisplayMgr: the game's display manager (manager id 33, "Display").
//
// Created by the game manager with the game managers (GetInstance(gameArg)),
// initialised by the UI manager and updated as its child. One frame is
// BeginFrame, Render and EndFrame (the simulation camera's calls):
//
// Render: nothing in the state whose code is 7; the world camera applied with
// the engine fog forced on (when SetFog enabled it); the scene's mission sky
// (HvSky) updated with the clock's frame time; the scene drawn by the
// world camera (its visibility walk, then the draw) between its begin- and
// end-draw hooks; fog off; the world camera applied again; the interface
// camera applied; then, unless told to leave the HUD out or the state
// manager's flag 0x20 is set, the message lines. The state manager's flag
// 0x20 stops the frame after the first camera pass.
//
// EndFrame takes a screenshot requested by message 111 (one per frame,
// however many requests came) after logging the camera's position, then ends
// the frame on the device.
//
// A display mode change (ApplyDisplayOptions) and the focus messages 154 and
// 155 release the device-dependent resources, reset the device and restore
// them (ReleaseDeviceResources, RestoreDeviceResources); while a change runs,
// the focus messages start no second one.
//
// The heads-up display objects, the effects manager's passes, the sun
// occlusion sample (the simulation's ray test) and the labels drawn over soldiers need the layers above
// the display and are not drawn yet. The message lines are kept here, newest
// last, at most kMaxLines of them, and drawn with the installed text output.
//
// Console switches ("names", "hidecorpse", "range", "showtextureprops",
// "togglereticule", "eviltwin") are process-wide (Switches()).
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvWString.h"
#include "render/device/HvColor.h"
#include "display/HvDisplayMgr.h"
#include "display/HvRoomRenderData.h"
#include "framework/IOrlDisplayMgr.h"

class HvFileName;
class HvGeometryNode;

class OrlDisplayMgr : public HvDisplayMgr, public IOrlDisplayMgr {
public:
    static constexpr uint16_t kTypeId = 33;
    static constexpr int32_t kMaxLines = 20;
    static constexpr uint16_t kMsgScreenShot = 111, kMsgFillMode = 107, kMsgHudToggle = 112, kMsgFocusLost = 154,
                              kMsgFocusGained = 155, kMsgClock = 506, kMsgText = 478;
    static constexpr uint32_t kStateFlagNoHud = 0x20;
    static constexpr uint8_t kNoDrawState = 7;

    struct Line {
        HvWString text;
        HvColor color;
    };

    // The console commands' switches.
    struct DisplaySwitches {
        bool names = false;
        float namesRange = 250000.0f; // squared: 500 units
        bool corpseLabels = false;
        bool range = false;
        bool materials = false;
        bool reticle = true;
        bool evilTwin = false;
    };
    static DisplaySwitches& Switches();

    static OrlDisplayMgr* GetInstance(int32_t gameArg = 0);
    static OrlDisplayMgr* Existing() { return s_instance; }

    ~OrlDisplayMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Display"; }
    int32_t RegisterHandlers() override;
    void OnGameCleared(HvGameMessage* message) override;
    // The engine's own hook, then the HUD is shown in every state but the
    // one whose code is 7.
    void OnStateChanging(HvGameMessage* message) override;

    // ---- the frame
    void Render(bool withoutHud);
    void EndFrame() override;
    bool IsScreenShotPending() const { return screenShotPending_; }
    bool IsHudEnabled() const { return hudEnabled_; }
    int32_t GetFillMode() const { return fillMode_; }

    // ---- display options and device resets
    // Resets the device to width x height (the options' colour depth, the
    // device's depth bits, vertical retrace on) unless that is what it runs;
    // then the display size and both cameras follow.
    void ApplyDisplayOptions(int32_t width, int32_t height);
    virtual void ReleaseDeviceResources();
    virtual void RestoreDeviceResources();
    bool IsModeChangeUnderWay() const { return modeChange_; }
    // The surface manager's quality record of a performance class (0 to 3);
    // with reload, that class's surfaces load again.
    void SetTextureQuality(uint32_t performanceClass, int32_t detailOption, bool reloadNow);

    // ---- camera operations
    void AttachCameraToScene();
    // False for a point closer than 1 unit or behind the camera; else the
    // pixel rectangle of a unit square around it on a width x height target.
    bool ProjectToScreenRect(int32_t width, int32_t height, const float point[3], int32_t rect[4]) const;

    void AddMessageLine(const HvWString& text, const HvColor& color);
    int32_t GetMessageLineCount() const { return lineCount_; }
    // Line i from the oldest kept; null past the end.
    const Line* GetMessageLine(int32_t i) const { return i >= 0 && i < lineCount_ ? &lines_[i] : nullptr; }

    // ---- models of inventory items
    // The model from the render device's model cache; null (and the log line
    // "InventoryItem: Could not load model " with the name) when it cannot be
    // loaded. The firearm look and the stored value need node fields the
    // scene does not have yet.
    HvGeometryNode* LoadItemModel(const HvFileName& modelFileName, bool firearm, int32_t value) override;
    // Gives a model back to the model cache; null is ignored.
    void ReleaseItemModel(HvGeometryNode* model) override;

    // ---- the obstacle map overlay
    // The callback is kept and called by DrawObstacleMap; the view and the
    // size are accepted and not used (the overlay has no surface of its own).
    void RegisterMapCallback(MapDrawFn draw, void* map) override;
    void UnregisterMapCallback(void* map) override;
    void SetMapView(uint32_t, const float*) override {}
    void SetMapSize(uint32_t, int32_t, int32_t) override {}
    int32_t GetDisplayWidth() const override { return GetWidth(); }
    int32_t GetDisplayHeight() const override { return GetHeight(); }
    // The client point in screen coordinates; nothing without a window.
    void MoveCursorToClient(int32_t x, int32_t y) override;
    // Draws the registered map into pixels; false when none is registered.
    bool DrawObstacleMap(uint16_t* pixels, int32_t pitch);

    // ---- the rooms' render data (nothing fills it yet)
    HvRoomRenderData& RoomRenderData() { return roomRenderData_; }
    HvRoomRenderRecord* FindRoomRenderRecord(uint32_t renderRoom) override { return roomRenderData_.Find(renderRoom); }
    int32_t GetSectionCount(const HvRoomRenderRecord* record) const override
    {
        return HvRoomRenderData::SectionCount(record);
    }
    int32_t GetSubsectionCount(const HvRoomRenderRecord* record, int32_t section) const override
    {
        return HvRoomRenderData::SubsectionCount(record, section);
    }
    void SetSubsectionVariation(HvRoomRenderRecord* record, int32_t section, int32_t subsection,
                                int32_t variation) override
    {
        HvRoomRenderData::SetVariation(record, section, subsection, variation);
    }

protected:
    explicit OrlDisplayMgr(int32_t gameArg);

private:
    void HandleGameMessage(HvGameMessage* message);
    void OnFillMode(HvGameMessage* message);
    void OnHudToggle(HvGameMessage* message);
    // A text id (from the string manager), or -1 with the text itself as the
    // second parameter: a yellow message line.
    void OnText(HvGameMessage* message);
    void UpdateSky();
    void Fog(bool on);
    void DrawMessageLines();

    static inline OrlDisplayMgr* s_instance = nullptr;
    int32_t gameArg_ = 0;
    Line lines_[kMaxLines];
    int32_t lineCount_ = 0;
    int32_t fillMode_ = 2;
    bool hudEnabled_ = true;
    bool screenShotPending_ = false;
    float lastSkySampleTime_ = -100.0f;
    bool skySampled_ = false;
    bool clockShown_ = false;
    bool modeChange_ = false;
    MapDrawFn mapDraw_ = nullptr;
    void* map_ = nullptr;
    HvRoomRenderData roomRenderData_;
};
