// HvSimController: the world's part of every simulated object (humans,
// vehicles, doors, glass, projectiles, ...; the simulation's OrlSimController
// derives from it). It holds what the rooms and the queries need to know of
// an object:
// - its name, its renderer-side shape (placement, render room) and scene node
//   (local bounds), and a lazily computed cache of its world centre, rotation
//   and radius (two dirty flags; readers call WorldCentre() and the others,
//   which recompute when either flag is set);
// - the room and level it stands in (UpdateRoom keeps them up to date; the
//   object is in its room's controller list exactly while it has a room);
// - a parent and children (attached objects; the base owns neither);
// - its movement (collisionKind, 2-D blocking, SweepTest) and query
//   (movementMode, 3-D rays and spheres, IntersectRay and the others) shape
//   kinds with their cylinders, boxes, sub-boxes and polygon models;
// - its links into its room's voxels (RelinkToVoxels drops and rebuilds them
//   together), the portals whose controller lists hold it, and the room
//   polygons it touches (HvSimRoom::LinkPolygonObject).
//
// Shape kinds, in both kind fields: 0 box (the local box, or the sub-boxes),
// 1 upright cylinder, 2 polygon models (queries only), 3 sphere (linked as a
// box; no blocking and no query answer), 4 or any other value none (never
// linked). The human sets its query kind to 4 while it climbs and back to 1,
// hence the field's name.
//
// Destruction leaves no trace of the object in its room's list, its portals'
// lists or any voxel chain; the shape of an object without a parent goes to
// the scene interface's RemoveSceneObject. Frame thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvBoundingBox.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRay.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "world/HvVoxelLink.h"

class HvModelPolygon;
class HvPartitionGroup;
class HvPolygonModel;
class HvSimLevel;
class HvSimPortal;
class HvSimRoom;
class HvSimShape;
class HvSimShapeNode;

// One box of a set of sub-boxes: its node places it (local centre and
// rotation); box is its extent in that frame.
struct HvSimSubBox {
    HvSimShapeNode* node = nullptr;
    HvBoundingBox box;
};

class HvSimController {
public:
    enum ShapeKind : int32_t { kShapeBox = 0, kShapeCylinder = 1, kShapePolygon = 2, kShapeSphere = 3, kShapeNone = 4 };

    // Query flag bits the object tests read.
    static constexpr uint32_t kQueryBoxFlag = 0x40;    // the single box answers when boxForFlaggedQueries
    static constexpr uint32_t kQueryTwoSided = 0x100;  // polygon models count from both sides

    explicit HvSimController(const HvString& name);
    HvSimController(const HvSimController&) = delete;
    HvSimController& operator=(const HvSimController&) = delete;
    virtual ~HvSimController();

    // ---- the virtual table's first thirteen slots, in order
    // Hit codes: bits 0-7 the hit model's index, bits 8-15 its polygon's
    // material; the base encodes nothing and decodes part 0, material -1.
    virtual void EncodeHitPart(uint8_t part, uint32_t* hitCode);
    virtual void EncodeHitMaterial(const HvModelPolygon* polygon, uint32_t* hitCode);
    virtual uint32_t DecodeHitPart(uint32_t hitCode);
    virtual int32_t DecodeHitMaterial(uint32_t hitCode);
    virtual void SetRoom(HvSimRoom* newRoom);
    virtual void RelinkToVoxels();
    // The ray (origin, unit direction) from origin along the ray's direction
    // against the query shape. Distances are along the direction from origin;
    // distance carries the caller's best in for the sub-box test. hitKind: 0
    // box, sub-box or cylinder, 1 polygon model (whose local outputs are in the
    // model's space). limit is not read by the base's shapes.
    virtual bool IntersectRay(const HvRay& ray, const HvVector3& origin, HvVector3& localHit, HvVector3& hit,
                              float& distance, HvVector3& localNormal, HvVector3& normal, float limit,
                              const HvModelPolygon*& polygon, uint8_t& hitKind, uint32_t& hitCode, uint32_t flags,
                              uint32_t excludeMask);
    // A sphere of the radius moving from start towards end along the unit
    // direction (sweep set) or resting at end (sweep clear); distance is from
    // start to the contact point.
    virtual bool IntersectSweptSphere(const HvVector3& start, const HvVector3& end, float radius,
                                      const HvVector3& direction, bool sweep, HvVector3& contact, float& distance,
                                      HvVector3& normal, uint32_t flags, uint32_t excludeMask);
    // The ray against the object's local polygon grid; no grid, no hit.
    virtual bool IntersectLocalGrid(const HvRay& ray, const HvVector3& origin, HvVector3& localHit, HvVector3& hit,
                                    float& distance, HvVector3& localNormal, HvVector3& normal,
                                    const HvModelPolygon*& polygon, uint32_t unused, uint32_t& hitCode,
                                    uint32_t flags, uint32_t excludeMask);
    // Three hooks no class overrides and nothing calls; kept for the table.
    virtual bool QueryHook(void* a, void* b, void* c);
    virtual void NotifyHook(void* a);
    virtual void IdleHook();

    // ---- placement
    void UpdateWorldBounds();
    // Transform dirty, the node told, and every child likewise.
    void InvalidateWorldBounds();
    // Both flags on this object and every child; the node is not told.
    void MarkBoundsDirty();
    bool BoundsDirty() const { return positionDirty != 0 || transformDirty != 0; }
    const HvVector3& WorldCentre();
    const HvQuaternion& WorldRotation();
    float WorldRadius();

    // ---- room and level
    // hint may be null. Falls back to the scene's level at the world centre;
    // when neither finds one, room and level stay as they were.
    void UpdateRoom(HvSimRoom* hint);

    // ---- voxels and portals
    void UnlinkFromVoxels();
    // The same as UnlinkFromVoxels, under the name the simulation uses.
    void ClearVoxelLinks() { UnlinkFromVoxels(); }
    // Appends (no duplicate check); the caller has put the object in the
    // portal's own list.
    void AddPortal(HvSimPortal* portal);
    void ClearPortalLinks();
    // Drops the object's polygon links on both sides.
    void ClearPolygonLinks();

    // ---- movement collision: the move of this object's movement shape to
    // newPos (reference position, without centreOffset) from oldPos against
    // other's. True on a collision; with apply the corrected position
    // replaces newPos.
    bool SweepTest(HvSimController& other, HvVector3& newPos, const HvVector3& oldPos, bool apply);

    // The ray against the upright query cylinder (base at the world centre,
    // hitRadius, hitHeight; the rotation is not used). distance may come out
    // negative when the origin stands inside.
    bool IntersectHitCylinder(const HvRay& ray, const HvVector3& origin, HvVector3& hit, float& distance,
                              HvVector3& normal, float limit);

    // The box, in world space, that the object's query shape covers: the one
    // its room links it by.
    HvBoundingBox QueryWorldBox();

    // ---- fields, in the order the world relies on
    HvString name;
    uint8_t reservedA = 0;
    HvSimShape* bounds = nullptr; // the shape; deleted through the scene interface
    HvSimShapeNode* sceneNode = nullptr;
    HvSimRoom* room = nullptr;
    HvVector3 worldCentre;
    HvQuaternion worldRotation;
    float worldRadius = 1.0f;
    uint8_t positionDirty = 1;
    uint8_t transformDirty = 1;
    HvSimController* parent = nullptr;
    HvArray<HvSimController*> children{1};
    HvArray<HvSimPortal*> portals{1};
    HvSimLevel* level = nullptr;
    uint8_t reservedB = 0;
    int32_t collisionKind = kShapeCylinder; // movement (2-D) shape kind
    int32_t movementMode = kShapeCylinder;  // query (3-D) shape kind
    HvVector3 centreOffset;                 // position + this = movement cylinder's base centre
    HvSimLevel* centreLevel = nullptr;      // kept by subclasses; the base only clears it
    float collisionRadius = 0.0f;
    float collisionHeight = 0.0f;
    float hitRadius = 0.0f;
    float hitHeight = 0.0f;
    uint8_t boxForFlaggedQueries = 0;
    HvBoundingBox localBox;
    HvArray<HvSimSubBox> subBoxes{1};
    HvArray<HvPolygonModel*> polygonModels{0};
    HvPartitionGroup* localGrid = nullptr; // owned
    uint8_t reservedC = 0;
    uint32_t queryFlags = 0; // a query whose flags share a bit with these skips the object
    uint32_t queryMark = 0;  // the object mark of the last query that tested it
    HvVoxelLinkList voxelLinks{HvVoxelLinkList::Chain::Controller};
    // The room polygons the object touches, and the room whose they are;
    // the room keeps the other side.
    std::vector<HvModelPolygon*> linkedPolygons;
    HvSimRoom* polygonRoom = nullptr;

protected:
    // The shape tests behind the dispatchers.
    bool RayVsBox(const HvRay& ray, const HvVector3& origin, HvVector3& hit, float& distance, HvVector3& normal);
    bool RayVsSubBoxes(const HvRay& ray, const HvVector3& origin, HvVector3& hit, float& distance,
                       HvVector3& normal);
    bool RayVsPolygonModels(const HvVector3& origin, const HvVector3& direction, HvVector3& localHit,
                            HvVector3& hit, float& distance, HvVector3& localNormal, HvVector3& normal,
                            const HvModelPolygon*& polygon, uint32_t& hitCode, bool twoSided,
                            uint32_t excludeMask);
    bool SphereVsBox(const HvVector3& start, float radius, const HvVector3& direction, HvVector3& contact,
                     float& distance, HvVector3& normal);
    bool SphereVsSubBoxes(const HvVector3& start, float radius, const HvVector3& direction, HvVector3& contact,
                          float& distance, HvVector3& normal);
    bool SphereVsCylinder(const HvVector3& start, const HvVector3& end, float radius, bool sweep,
                          HvVector3& contact, float& distance, HvVector3& normal);
    bool SphereVsPolygonModels(const HvVector3& start, const HvVector3& end, float radius, bool sweep,
                               HvVector3& contact, float& distance, HvVector3& normal, bool twoSided,
                               uint32_t excludeMask);

    // The movement shapes' pair tests.
    bool CylinderVsCylinder(HvVector3& p, HvSimController& other, bool apply);
};
