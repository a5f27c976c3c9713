// VaskObstacleMap: the outside tool's two-dimensional view of the scene: the
// mapping between the view's pixels and the world (screen y grows down), its
// zoom and centre kept inside the extent, the floors (the scene's level-map
// values) and the rooms the tool picks from; the drawing of one floor into a
// device context with GDI, its room labels and the names of the marked
// simulated objects (from the simulation manager); floor snapping through the
// simulation manager and path queries through the AI's path search.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"
#include "gdi/Gdi.h"

class HvSimLevel;
class HvSimRoom;
class HvSimScene;

class VaskObstacleMap {
public:
    explicit VaskObstacleMap(HvSimScene* scene) : scene_(scene) {}
    virtual ~VaskObstacleMap() = default;

    void SetClientSize(int32_t width, int32_t height);
    float GetZoom() const { return zoom; }
    void SetZoom(float z);
    void FitAll();
    void ResetView();
    void GetViewRect(HvVector2& min, HvVector2& max) const;
    HvVector3 GetCentre() const { return centre; }
    void SetCentre(const HvVector3& p);
    bool ScreenToWorld(const HvVector2& pixel, HvVector3& point) const;
    void WorldToScreen(const HvVector3& point, HvVector2& pixel) const;
    int32_t GetFloorCount() const;
    int32_t GetRoomCount() const;
    // The decimal number room i's name spells; -1 for no such room.
    int32_t GetRoomNumber(int32_t roomIndex) const;
    // The centre of the box of the room named by the number's decimal text;
    // the floor index kept, moved to the room's first floor, or 0.
    bool GetRoomCentre(int32_t roomNumber, HvVector3& centre, int32_t& floorIndex) const;
    // Home and extent from the boxes of every level's floor.
    void FitScene();

    // Beyond the scene's floors: dropped from z = 10000 to the highest floor
    // below; else put on the floor of that floor's value.
    void SnapToFloor(HvVector3& point, int32_t floorIndex) const;
    // Put on the floor of the floor index's value (0 without values).
    bool SnapToFloorValue(HvVector3& point, int32_t floorIndex) const;

    // The switches that DrawScene keeps, in order.
    enum Switch { kPlain, kCoverPoints, kPathPoints, kLinksAndRoutes, kTransitionLines, kFloorGrids, kSwitches };
    void DrawScene(HDC dc, int32_t floorIndex, bool plain, bool walls, bool cylinders, bool fill, bool colouredFill,
                   bool coverPoints, bool pathPoints, bool linksAndRoutes, bool transitionLines, bool floorGrids);
    // "#" and the name of every room on the floor at its box centre; the
    // highlighted room (not -1) framed in yellow.
    void DrawLabels(HDC dc, bool showNames, int32_t floorIndex, int32_t highlightRoom);
    // The name of every object of the simulation manager's chain that answers
    // the marker query, at its world position, when its room is on the floor
    // (no level-map entries, or one equal to the floor value). An object
    // without a room or a name is not written.
    void DrawObjectNames(HDC dc, int32_t floorIndex);
    // The level under each point (rooms in scene order, the first passing
    // level whose floor holds it), then the AI's path search between them:
    // the three result routes' positions; false without both levels or
    // when the search fails.
    bool FindPath(const HvVector3& a, int32_t floorA, const HvVector3& b, int32_t floorB,
                  HvArray<HvVector3> routes[3]) const;
    static constexpr int32_t kPathSearchLimit = 100000;

    HDC deviceContext = nullptr;
    uint8_t switches[kSwitches] = {0, 0, 0, 0, 0, 0};

    int32_t clientWidth = 1, clientHeight = 1;
    float extentWidth = 400.0f, extentHeight = 400.0f;
    float zoom = 0.2f;
    float inverseZoom = 5.0f;
    HvVector2 viewMin, viewMax;
    HvVector3 centre;
    HvVector3 home;

private:
    void UpdateViewRect();
    // The floor value of the index (0 without values), and whether a level
    // (or a room's entries) passes the floor filter.
    float FloorValue(int32_t floorIndex) const;
    // Whether the room is on the floor: an entry equal to the floor value, or
    // no entries at all when withoutEntries.
    bool RoomOnFloor(const HvSimRoom& room, int32_t floorIndex, bool withoutEntries) const;
    bool LevelPasses(const HvSimLevel& level, int32_t floorIndex) const;
    HvSimLevel* LevelUnder(const HvVector3& p, int32_t floorIndex) const;
    POINT Screen(float x, float y) const;
    HvSimScene* scene_;
};
