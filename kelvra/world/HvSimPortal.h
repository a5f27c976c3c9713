// HvSimPortal: a named opening between two rooms (they may be the same
// room). The map loader's link gives it its corners, plane and polygon; the
// polygon's ground extent is the opening's segment on the map, and GetBox
// the directed box the post-load steps cut transition lines from.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/HvArray.h"
#include "foundation/HvBoundingBox.h"
#include "foundation/HvPlane.h"
#include "foundation/HvRay.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPlanarPolygon.h"

class HvPortal;
class HvSimController;
class HvSimRoom;

struct HvPortalCell {
    int32_t i = 0, j = 0, k = 0;
};

class HvSimPortal {
public:
    HvSimPortal() : polygon(std::make_unique<HvPlanarPolygon>()) {}
    virtual ~HvSimPortal() = default;

    // Sets the name and the flags it implies: D when it holds a "d"
    // anywhere, W when it holds no "d" but a "w".
    void SetName(const HvString& text);
    // The other room of the portal as seen from room.
    HvSimRoom* OtherRoom(const HvSimRoom* room) const { return roomA == room ? roomB : roomA; }
    void AddCornersToBox(HvBoundingBox& box) const;
    // The map loader's link: the centre, the four corners, the plane through
    // the first three, the polygon of the four corners (left empty, with one
    // log line, when they make no plane), and the door and window flags from
    // the name again.
    void Link(const HvVector3 newCorners[4], const HvVector3& centre);
    // The box over the four corners, facing along the plane normal, with the
    // ground footprint derived from that facing.
    HvWallExtent GetBox() const;
    // The ends of the polygon's ground extent; (0, 0) both before a link.
    void GetEndPoints2D(HvVector2& a, HvVector2& b) const;
    // Empties both side-cell lists, keeping their storage.
    void ClearSideCells();
    // Records that the portal occupies cell (i, j, k) of room's partition.
    void AddSideCell(const HvSimRoom* room, int32_t i, int32_t j, int32_t k);
    // The simulated objects standing at the portal; the object records the
    // portal on its side (HvSimController::AddPortal).
    void AddController(HvSimController* object);
    // Takes out the first entry of the object, keeping the others' order.
    void RemoveController(HvSimController* object);
    // The ray, or a sphere moving from start along the unit direction,
    // against the opening: through the scene interface's portal tests of the
    // render scene's portal when the line is linked to one, else against the
    // portal's own four corners (two triangles, either side). A sphere's cut with the
    // opening's plane may lie at most 0.0001 behind the start and counts
    // when it is within the radius of the opening.
    bool IntersectRay(const HvRay& ray, HvVector3& point, float& distance) const;
    bool IntersectSphere(const HvVector3& start, const HvVector3& end, float radius, const HvVector3& direction,
                         HvVector3& point, float& distance) const;

    HvString name;
    // The render scene's portal of this line: set by the display side when
    // it fills the render scene from the map; null until then.
    const HvPortal* renderPortal = nullptr;
    HvSimRoom* roomA = nullptr;
    HvSimRoom* roomB = nullptr;
    uint32_t queryMark = 0;
    HvVector3 referencePoint;
    HvPlane plane{0.0f, 0.0f, 1.0f, 0.0f};
    HvVector3 corners[4];
    std::unique_ptr<HvPlanarPolygon> polygon;
    uint8_t removeOnQuickReset = 0;
    uint8_t flagD = 0;
    uint8_t flagW = 0;
    HvArray<HvPortalCell> cellsA{1};
    HvArray<HvPortalCell> cellsB{1};
    HvArray<HvSimController*> controllers{1};

private:
    // The plane of the four corners, made again only when they change.
    bool CornerPlane(HvPlane& out) const;
    mutable HvVector3 planeCorners_[3];
    mutable HvPlane cornerPlane_;
    mutable bool cornerPlaneValid_ = false;
};
