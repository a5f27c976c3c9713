// HvPortal: a flat four-cornered opening (doorway, window, gap) that joins
// exactly two rooms, and the geometric questions the renderer and the game
// ask of it every frame: the room on the other side, whether the viewer may
// look through it, the part of the screen it covers after clipping to the
// view, and whether a point, a ray or a sphere meets the opening.
//
// Room B lies on the positive side of the plane, room A on the negative side.
// Edge plane i holds corner i, corner (i + 1) mod 4 and the plane normal; a
// point is inside the opening when no edge plane puts it on the side opposite
// to the first one that chose a side (a value of exactly 0 is neutral).
//
// The scene owns portals; the map loader fills the name, corners, plane,
// rooms and attached model and asks for the edge planes; the bounds are
// computed when loading ends. Nothing here allocates or reports.
#pragma once

#include <cstdint>

#include "foundation/HvPlane.h"
#include "foundation/HvRay.h"
#include "foundation/HvSphere.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "render/device/HvDeviceContext.h"

class HvCamera;
class HvRoom;

class HvPortal {
public:
    static constexpr int32_t kMaxClipped = 8; // four corners cut by four planes

    HvPortal() = default;
    HvPortal(const HvPortal&) = delete;
    HvPortal& operator=(const HvPortal&) = delete;
    virtual ~HvPortal() = default;

    // roomB when room is roomA, otherwise roomA.
    HvRoom* GetOtherRoom(const HvRoom* room) const { return room == roomA ? roomB : roomA; }
    void ComputeBounds();
    void ComputeEdgePlanes();

    bool ContainsPoint(const HvVector3& point) const;
    // The hit point and t are written before the containment test; a hit
    // behind the origin (t < 0) is refused.
    bool IntersectRay(const HvRay& ray, HvVector3& point, float& t) const;
    // The sphere swept from origin along direction; point is usable only
    // when the answer is true (the nearest point of the opening then).
    // spare is not read.
    bool SweepSphere(const HvVector3& origin, const HvVector3& spare, float radius, const HvVector3& direction,
                     HvVector3& point, float& t) const;
    // Whether the sphere touches the opening, with the nearest point of the
    // opening and its distance (usable only when the answer is true).
    bool SphereTest(const HvVector3& centre, float radius, HvVector3& nearest, float& distance) const;
    void ClosestPoint(const HvVector3& point, HvVector3& nearest) const;

    bool IsTraversableFrom(const HvCamera& camera, const HvRoom* room) const;
    bool IsViewerInOpening(const HvCamera& camera) const;
    // screenRect = the camera's viewport, then visible = not culled and a
    // rectangle found; answers visible.
    bool UpdateScreenRect(HvCamera& camera);
    bool ComputeScreenRect(HvCamera& camera);

    HvString name;
    HvPlane plane{0, 0, 1, 0};
    HvVector3 corners[4];
    HvScreenRect screenRect;
    bool busy = false;
    HvRoom* roomA = nullptr;
    HvRoom* roomB = nullptr;
    HvSphere bounds;
    HvPlane edgePlanes[4] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    float projected[kMaxClipped][4] = {};
    uint32_t clippedCount = 0;
    HvVector3 clipped[kMaxClipped];
    int32_t rectStamp = -1;
    int32_t visitStamp = -1;
    bool visible = false;
    bool passThrough = true;
    void* attachedModel = nullptr; // the map's model for this portal (a door); not owned

private:
    // Nearest point of the four edges to p and its squared distance.
    void NearestOnEdges(const HvVector3& p, HvVector3& nearest, float& best) const;
};
