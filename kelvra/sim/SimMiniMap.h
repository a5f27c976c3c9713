// SimMiniMap: the vector drawing of the head-up display's map. Once per
// simulation tick Update rebuilds the coloured line segments (the walls of the
// floors around the player, stair and ramp markers, passages, mission zones,
// the planned route) and the soldier markers, rotated so that the player's
// facing points up, scaled by the zoom and clipped to the map rectangle; it
// keeps the mission plan's current waypoint with its objective text, marks in
// which of 16 directions enemies stand, and draws debug sight segments.
//
// Rules:
// - All buffers are allocated once, at construction; a full line buffer
//   (5000 end points) refuses further segments for the update and counts them
//   in droppedLines; more than 64 markers or 32 debug segments are ignored.
// - A soldier whose model object is hidden gets no marker.
// - Plan points and zone corners are setup points (height second): they
//   are turned into world points before any drawing or distance.
// - Messages 470, 471, 122, 24, 513 and 514 reach it through handler records
//   registered at priority 0 (none while state flag 0x20 is set).
// - The plan position and the zone highlights survive a save through the
//   stream form (little-endian): waypoint index i32 (the point count for none,
//   0 without a plan), scale f32, highlight count i32, then per highlight zone
//   id u32 and value u32. Read checks the count against the bytes left before
//   taking any highlight; a short or damaged stream sets the failbit and
//   leaves the map as it was.
// - A message 24 for an object the object manager does not know, or one on no
//   level, leaves the focus and the waypoint as they were.
// - What lies above the simulation (the rules manager's script values and
//   texts, its plan and nearby-enemy settings and mission choice, the
//   display's map rectangle and screen size, the held item's class, the
//   player's human) comes through Hooks; an empty hook answers no, 0, an
//   empty text, the whole screen, 640 x 480 and no player.
// - The shape's first query (the model's hidden flag) is not known to the
//   simulation's shapes yet: every human counts as shown.
// Main thread only; the display reads the record between ticks.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "foundation/HvVector3.h"
#include "foundation/HvWString.h"
#include "framework/HvGameMessageProcessor.h"

class HvGameMessage;
class HvSimLevel;
class HvSimRoom;
class OrlSimController;
class OrlSimulationMgr;
class SetupFileDefaultPlanEntry;
class SetupFileZoneEntry;
struct SetupDefaultPlanPoint;

class SimMiniMap : public HvGameMessageProcessor {
public:
    static constexpr int32_t kMaxLineVertices = 5000;
    static constexpr int32_t kMaxMarkers = 64;
    static constexpr int32_t kMaxDebugVertices = 64;
    static constexpr int32_t kSectors = 16;
    static constexpr float kStartScale = 0.2f;
    // Colour codes.
    enum : int32_t {
        kWallColour = 0,
        kPassage0Colour = 1,
        kPassage1Colour = 2,
        kZoneColour = 3,
        kRouteColour = 4,
        kStairColour = 5,
        kDebugColour = 6,
        kHighlightBase = 7
    };
    // Marker kinds; kDisabled is added for a disabled human.
    enum : int32_t { kFocus = 0, kTeammate = 1, kEnemy = 2, kEnemyStateD = 3, kDisabled = 4 };
    static constexpr uint16_t kMsgZoomIn = 470, kMsgZoomOut = 471, kMsgReset = 122, kMsgSelectWaypoint = 24,
                              kMsgShowZone = 513, kMsgHideZone = 514;

    struct Hooks {
        int32_t (*scriptValue)(int32_t scriptId) = nullptr;
        HvWString (*scriptText)(int32_t scriptId) = nullptr;
        bool (*planShownOnMap)() = nullptr;
        bool (*showsNearbyEnemies)() = nullptr;
        bool (*missionSelected)() = nullptr;
        // The held item of the human is hand-held and of item class 5.
        bool (*holdsLocator)(OrlSimController* human) = nullptr;
        // top, left, right, bottom in screen fractions.
        void (*mapRectangle)(float& top, float& left, float& right, float& bottom) = nullptr;
        void (*screenSize)(uint16_t& width, uint16_t& height) = nullptr;
        OrlSimController* (*playerHuman)() = nullptr;
    };
    static void SetHooks(const Hooks& hooks) { s_hooks = hooks; }
    static const Hooks& GetHooks() { return s_hooks; }

    struct ZoneHighlight {
        uint32_t zoneId = 0;
        uint32_t value = 0;
    };

    explicit SimMiniMap(OrlSimulationMgr* sim);
    ~SimMiniMap() override;
    SimMiniMap(const SimMiniMap&) = delete;
    SimMiniMap& operator=(const SimMiniMap&) = delete;

    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;

    void Update();
    void AddLine(float x0, float y0, float x1, float y1, int32_t colour, bool force);
    void AddDebugSegment(const HvVector3& a, const HvVector3& b);
    void Read(std::istream& in);
    void Write(std::ostream& out) const;
    // The console command "DumpPlan": a one-shot request the next route
    // drawing consumes.
    void RequestPlanDump() { dumpPlanRequested = 1; }

    void ZoomMapIn(HvGameMessage* message);
    void ZoomMapOut(HvGameMessage* message);
    void ResetMap(HvGameMessage* message);
    void SelectWaypoint(HvGameMessage* message);
    void ShowZone(HvGameMessage* message);
    void HideZone(HvGameMessage* message);

    // The first default plan of the current mission, or null.
    static SetupFileDefaultPlanEntry* FirstPlan();

    // The record the display reads.
    OrlSimController* focusHuman = nullptr;
    HvSimLevel* focusLevel = nullptr;
    float viewCentre[2] = {0.0f, 0.0f};
    float headingCos = 1.0f, headingSin = 0.0f;
    float heading = 0.0f;
    float scale = kStartScale;
    float screenScaleX = 0.0f, screenScaleY = 0.0f;
    std::unique_ptr<HvVector3[]> lineVertices;
    std::unique_ptr<int32_t[]> lineColours;
    int32_t lineVertexCount = 0;
    std::unique_ptr<HvVector3[]> markerPositions;
    std::unique_ptr<int32_t[]> markerKinds;
    int32_t markerCount = 0;
    std::unique_ptr<HvVector3[]> debugSegments;
    int32_t debugSegmentCount = 0;
    uint8_t debugView = 0;
    float markerRadius = 0.0f;
    HvWString caption;
    std::unique_ptr<uint8_t[]> threatSectors;
    // Asks the HUD for the full-screen map while set (nothing sets it yet).
    uint8_t fullScreenRequest = 0;
    int32_t droppedLines = 0;
    int32_t droppedLinesPeak = 0;
    // Index of the current point in the first default plan; -1 for none.
    int32_t currentWaypoint = -1;
    std::vector<ZoneHighlight> zoneHighlights;
    uint8_t dumpPlanRequested = 0;

private:
    struct Rect {
        float top = 0.0f, left = 0.0f, right = 1.0f, bottom = 1.0f;
    };
    void ScreenScales();
    Rect MapRect() const;
    // World (x, y) to screen fractions, without the centre offset.
    void Transform(float x, float y, float& sx, float& sy) const;
    bool Shares(const HvSimLevel* level) const;
    static HvSimLevel* LevelAt(float x, float y, float z);
    static int32_t ScriptValue(int32_t id);
    bool ObjectivePending(const SetupDefaultPlanPoint& p) const;
    void AdvanceWaypoint(const HvVector3& view);
    void DrawRooms();
    void DrawLevel(HvSimRoom& room, HvSimLevel& level);
    void DrawStairMarkers(HvSimLevel& level);
    void DrawZones();
    void DrawZone(const SetupFileZoneEntry& zone, int32_t colour);
    void DrawPlanRoute();
    void DrawHumans();
    bool IsProximityShown() const;
    void AddHumanMarker(OrlSimController& human);
    void MarkThreatSectors();
    void MarkSector(float dx, float dy);
    void DrawDebugSegments();

    static Hooks s_hooks;
    OrlSimulationMgr* sim_;
    bool registered_ = false;
    Rect rect_;
};
