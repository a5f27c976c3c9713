// VaskObstacleMap: the outside tool's two-dimensional view of the scene: the
// mapping between the view's pixels and the world (screen y grows down), its
// zoom and centre kept inside the extent, the floors (the scene's level-map
// values) and the rooms the tool picks from. Drawing, labels, floor snapping
// and path queries are not here yet (see the closing note of the change).
#pragma once

#include <cstdint>

#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"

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

    int32_t clientWidth = 1, clientHeight = 1;
    float extentWidth = 400.0f, extentHeight = 400.0f;
    float zoom = 0.2f;
    float inverseZoom = 5.0f;
    HvVector2 viewMin, viewMax;
    HvVector3 centre;
    HvVector3 home;

private:
    void UpdateViewRect();
    HvSimScene* scene_;
};
