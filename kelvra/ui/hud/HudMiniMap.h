// HudMiniMap: the mission's map over the 3D view: a translucent black
// rectangle at the bottom centre (or, at the player's request, over almost
// the whole screen), the simulation mini-map's coloured lines and unit
// diamonds, and a border of 16 direction sectors that turn red where the
// mini-map reports a threat while the game's threat indicator is on. The
// mini-map hands over its drawing in screen fractions; this element only
// turns it into meshes. The background and the border are built when the
// rectangle changes; the line and marker meshes are refilled in place every
// frame, so a warm map allocates nothing. Hidden while the root's
// "COMMAND_MODE" screen is open.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"
#include "framework/HvGameMessageProcessor.h"
#include "render/device/HvColor.h"
#include "scene/primitives/HvDynamicMeshNode.h"
#include "scene/primitives/HvLineListNode.h"

class HvCamera;
class HvContainer;
class HvGameMessage;
class SimMiniMap;

// What the mini-map hands over for one frame (screen fractions).
struct HudMiniMapFrame {
    const HvVector3* lines = nullptr; // consecutive pairs form segments
    const int32_t* lineColours = nullptr;
    int32_t lineCount = 0;
    const HvVector3* markers = nullptr;
    const int32_t* markerColours = nullptr;
    int32_t markerCount = 0;
    float markerHalfSize = 0;
    uint8_t fullScreen = 0;
    const uint8_t* sectors = nullptr; // 16, non-zero = threat

    // The simulation's record, its counts held to its buffers.
    static HudMiniMapFrame From(const SimMiniMap& map);
};

struct HudMapRect {
    float top, left, right, bottom;
};

class HudMiniMap : public HvGameMessageProcessor {
public:
    static constexpr uint16_t kMsgFullScreen = 468, kMsgToggle = 509;
    static constexpr int32_t kSectors = 16;
    static constexpr HudMapRect kSmall{0.79f, 0.4f, 0.6f, 0.99f};
    static constexpr HudMapRect kFull{0.01f, 0.01f, 0.99f, 0.99f};
    static inline const HvColor kSectorColour{242.0f / 255, 174.0f / 255, 93.0f / 255, 1};
    static constexpr HvColor kThreatColour{1, 0, 0, 1};

    HudMiniMap();
    ~HudMiniMap() override;
    HudMiniMap(const HudMiniMap&) = delete;
    HudMiniMap& operator=(const HudMiniMap&) = delete;

    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void Build();
    void Draw(HvCamera* camera);

    static HvColor LineColor(int32_t code);
    static HvColor MarkerColor(int32_t code);

    // Sources, the game's unless set (tests and tools): the frame, the
    // threat-indicator setting (-1: the rules manager's) and the container
    // whose "COMMAND_MODE" child hides the map.
    void SetFrame(const HudMiniMapFrame* frame) { frame_ = frame; }
    void SetThreatIndicator(int32_t on) { threat_ = on; }
    void SetRoot(const HvContainer* root)
    {
        root_ = root;
        fixedRoot_ = true;
    }

    bool IsBuilt() const { return built_ != 0; }
    bool IsShown() const { return shown_ != 0; }
    bool IsFull() const { return rect_.top - 0.01f < 0.001f; }
    const HudMapRect& GetRect() const { return rect_; }
    int32_t CornerIndex(int32_t sector) const { return cornerIndex_[sector]; }
    const HvDynamicMeshNode& Background() const { return background_; }
    // Quads 0 to 15 are the sector strips, 16 to 19 the corner pieces.
    const HvDynamicMeshNode& Border() const { return border_; }
    const HvLineListNode& Lines() const { return lines_; }
    const HvLineListNode& Markers() const { return markers_; }

private:
    void BuildBorder();
    void DrawLines(const HudMiniMapFrame& m, HvCamera* camera);
    void DrawMarkers(const HudMiniMapFrame& m, HvCamera* camera);
    bool CommandModeOpen() const;
    bool ThreatIndicator() const;

    HvLineListNode lines_;
    HvLineListNode markers_;
    HvDynamicMeshNode background_;
    HvDynamicMeshNode border_;
    int32_t cornerIndex_[kSectors];
    HudMapRect rect_ = kSmall;
    uint8_t built_ = 0;
    uint8_t shown_ = 1;
    uint8_t registered_ = 0;
    const HudMiniMapFrame* frame_ = nullptr;
    int32_t threat_ = -1;
    const HvContainer* root_ = nullptr;
    bool fixedRoot_ = false;
};
