// HvSceneInterface: the one door from the game side into the renderer's
// world. There is one instance, published through a global pointer; callers
// read the pointer and get nothing done when none is published.
//
// First the services the particle colliders and the world use: the world
// collision test and the reader and writer of a collider's surface reference
// (handed over as hooks; a hook never set is handed out as null), the
// object-model query of the world's shadow test and the rooms' reset notice
// (the display side's to override; this base ignores it).
//
// The render scene's door: the hooks through which the renderer's loaders and
// geometry nodes call back into the game, and the services over the render
// scene (HvScene::Current()), its rooms, portals and scene nodes and the
// geometry of loaded models. An object is anything with the scene-graph
// interface (its AsNode() is the node walked); a model is a geometry node.
// The operations on the render scene do nothing without one; the others
// expect the room, portal, node or model they are given. The kinds above this
// library (the mission sky) are made by the display side's override.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvSphere.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/HvFoliage.h"

class HvGeometryNode;
class HvMappedFile;
class MAPLoader;
class HvNode;
class HvNodeInterface;
class HvPolygonModel;
class HvPortal;
class HvRoom;
class HvSceneNode;
class HvSimShape;
class HvTableNode;
struct HvTableItem;
struct HvTableRecord;
struct HvPlane;
class HvTransformNode;
struct HvMeshFace;
struct HvRay;


// Receives points one by one (VisitVertices, VisitRoomPoints).
class HvPointVisitor {
public:
    virtual ~HvPointVisitor() = default;
    virtual void Point(const HvVector3& point) = 0;
};

class HvSceneInterface {
public:
    // (surface, from, to) -> hit, with the hit point and surface normal; the
    // last output is the world's own and not used by the colliders.
    using CollisionTest = bool (*)(uint32_t surface, const HvVector3& from, const HvVector3& to,
                                   HvVector3& hitPoint, HvVector3& hitNormal, float& extra);
    using SurfaceWriter = bool (*)(std::ostream& out, uint32_t surface);
    using SurfaceReader = bool (*)(std::istream& in, uint32_t& surface);
    // The collision model the display side keeps for a simulated object (by
    // object id), or null; the world's shadow test passes over it.
    using ObjectModelQuery = const HvPolygonModel* (*)(uint32_t objectId);

    HvSceneInterface() = default;
    HvSceneInterface(const HvSceneInterface&) = delete;
    HvSceneInterface& operator=(const HvSceneInterface&) = delete;
    virtual ~HvSceneInterface();

    // The published instance, or null; Publish(nullptr) takes it back. An
    // instance that is destroyed while published takes itself back.
    static HvSceneInterface* Get();
    static void Publish(HvSceneInterface* scene);

    virtual CollisionTest GetWorldCollisionTest() const { return collisionTest_; }
    virtual SurfaceWriter GetSurfaceWriter() const { return surfaceWriter_; }
    virtual SurfaceReader GetSurfaceReader() const { return surfaceReader_; }

    virtual const HvPolygonModel* GetObjectModel(uint32_t objectId) const
    {
        return objectModel_ ? objectModel_(objectId) : nullptr;
    }

    // ---- rooms, by render room: the notice that a room's contents were
    // reset (flag: rebuilt).
    virtual void NotifyRoomReset(uint32_t /*renderRoom*/, uint8_t /*flag*/) {}

    // ---- the view: how far the player can see (the environment's spotting
    // distance less a margin). This base keeps it; the display side applies it.
    virtual void SetVisibilityDistance(float distance) { visibilityDistance_ = distance; }
    float GetVisibilityDistance() const { return visibilityDistance_; }

    // ---- simulated objects: takes the shape out of its display list and
    // deletes it (this base only deletes it).
    virtual void RemoveSceneObject(HvSimShape* shape);

    // ==== the render scene's door

    // ---- hooks. The model, loader and geometry-node hooks are kept for the
    // loaders and nodes to call when set; the simulation hook and the
    // collision-model create hook are kept and never called.
    using CollisionModelBuilder = void* (*)(std::istream& model, const HvString& name, uint32_t version,
                                            HvGeometryNode* geometry);
    using ObjectPlacedHook = void (*)(HvSceneNode* placed);
    using PortalCreatedHook = void (*)(const HvString& name, HvPortal* portal);
    using RoomGeometryHook = void* (*)(void* collisionModel, HvRoom* room);
    using PortalLinkHook = void (*)(const HvString& name, int32_t roomA, int32_t roomB,
                                    const HvVector3 (&corners)[4], const HvSphere& bounds);
    using SimulationHook = void (*)();
    using CollisionModelDeleteHook = void (*)(void* model);
    using CollisionModelCreateHook = void* (*)();
    using CollisionModelCopyHook = void* (*)(void* model, HvGeometryNode* copy);
    using CollisionModelReadHook = bool (*)(void* model, std::istream& in);
    using CollisionModelWriteHook = bool (*)(void* model, std::ostream& out);
    using CollisionModelRefreshHook = void (*)(void* model);
    // Whether the straight line from the light reaches the node unblocked.
    using LightLineOfSight = bool (*)(const HvVector3& light, const HvVector3& node, HvSceneNode* sceneNode);

    // ---- the map loader. It lives above this library, so the display side
    // makes and runs it; this base has none: CreateMapLoader answers null and
    // LoadMap false, and a caller then reads the map itself. The four loader
    // hooks (object placed, portal created, room geometry, portal link) are
    // the loader's: making or releasing a loader clears them.
    virtual MAPLoader* CreateMapLoader() { return nullptr; }
    virtual void ReleaseMapLoader() {}
    virtual bool LoadMap(const char* /*name*/, HvMappedFile& /*mappedFile*/, uint32_t& /*stamp*/,
                         uint32_t /*flags*/)
    {
        return false;
    }

    virtual void SetCollisionModelBuilder(CollisionModelBuilder hook) { hooks_.builder = hook; }
    virtual void SetObjectPlacedHook(ObjectPlacedHook hook) { hooks_.objectPlaced = hook; }
    virtual void SetPortalCreatedHook(PortalCreatedHook hook) { hooks_.portalCreated = hook; }
    virtual void SetRoomGeometryHook(RoomGeometryHook hook) { hooks_.roomGeometry = hook; }
    virtual void SetPortalLinkHook(PortalLinkHook hook) { hooks_.portalLink = hook; }
    virtual void SetSimulationHook(SimulationHook hook) { hooks_.simulation = hook; }
    virtual void SetCollisionModelDeleteHook(CollisionModelDeleteHook hook) { hooks_.modelDelete = hook; }
    virtual void SetCollisionModelCreateHook(CollisionModelCreateHook hook) { hooks_.modelCreate = hook; }
    virtual void SetCollisionModelCopyHook(CollisionModelCopyHook hook) { hooks_.modelCopy = hook; }
    virtual void SetCollisionModelReadHook(CollisionModelReadHook hook) { hooks_.modelRead = hook; }
    virtual void SetCollisionModelWriteHook(CollisionModelWriteHook hook) { hooks_.modelWrite = hook; }
    virtual void SetCollisionModelRefreshHook(CollisionModelRefreshHook hook) { hooks_.modelRefresh = hook; }
    // Also installs the static lighting's occlusion test, which asks it.
    virtual void SetLightLineOfSightHook(LightLineOfSight hook);

    struct Hooks {
        CollisionModelBuilder builder = nullptr;
        ObjectPlacedHook objectPlaced = nullptr;
        PortalCreatedHook portalCreated = nullptr;
        RoomGeometryHook roomGeometry = nullptr;
        PortalLinkHook portalLink = nullptr;
        SimulationHook simulation = nullptr;
        CollisionModelDeleteHook modelDelete = nullptr;
        CollisionModelCreateHook modelCreate = nullptr;
        CollisionModelCopyHook modelCopy = nullptr;
        CollisionModelReadHook modelRead = nullptr;
        CollisionModelWriteHook modelWrite = nullptr;
        CollisionModelRefreshHook modelRefresh = nullptr;
        LightLineOfSight lineOfSight = nullptr;
    };
    const Hooks& GetHooks() const { return hooks_; }

    // ---- model geometry
    virtual const HvMeshFace* GetFace(const HvGeometryNode* model, int32_t part, int32_t face) const;
    virtual int32_t GetFaceCount(const HvGeometryNode* model, int32_t part) const;
    // The vertex indices of the face's three corners.
    virtual void GetFaceVertices(const HvGeometryNode* model, int32_t part, int32_t face, uint32_t& a, uint32_t& b,
                                 uint32_t& c) const;
    virtual const HvVector3* GetVertex(const HvGeometryNode* model, int32_t index) const;
    virtual HvSphere GetPartBounds(const HvGeometryNode* model, int32_t part) const;
    virtual int32_t GetMarkerCount(const HvGeometryNode* model) const;
    virtual void GetMarker(const HvGeometryNode* model, int32_t index, HvVector3& position, HvString& name) const;
    // False, position untouched, when the model has no marker of that name.
    virtual bool FindMarkerPosition(const HvGeometryNode* model, const HvString& name, HvVector3& position) const;
    virtual void VisitVertices(const HvGeometryNode* model, HvPointVisitor& visitor) const;
    // Releases the device resources and takes the mode: mode 3 marks the
    // geometry for rebuilding with white parts, any other begins lighting
    // from black.
    virtual void ResetGeometryLighting(HvGeometryNode* model, int32_t mode);

    // ---- frames: world = s · (R · local) + P of the node's world transform
    virtual void WorldToLocalPoints(const HvTransformNode* node, HvVector3& a, HvVector3& b) const;
    virtual HvRay& WorldToLocalRay(HvRay& out, const HvTransformNode* node, const HvRay& ray) const;
    virtual void LocalToWorldRay(const HvTransformNode* node, HvVector3& point, HvVector3& direction) const;
    virtual HvSphere GetLocalBounds(const HvTransformNode* node) const;
    virtual HvSphere GetObjectBounds(const HvTransformNode* node) const;
    virtual HvSphere& CopyObjectBounds(const HvTransformNode* node, HvSphere& out) const;
    virtual int32_t GetLightingMode(const HvTransformNode* node) const;

    // ---- node trees of objects (children in order; groups walked)
    virtual void CollectGroupChildren(HvNodeInterface* object, HvArray<HvNodeInterface*>& list) const;
    virtual int32_t CountGroupChildren(HvNodeInterface* object) const;
    // True when a render light was met anywhere in the walk.
    virtual bool SetLightNodesEnabled(HvNodeInterface* object, bool enabled);
    virtual void RegisterLightNodes(HvNodeInterface* object, HvRoom* room);
    virtual void UnregisterLightNodes(HvNodeInterface* object, HvRoom* room);
    // Depth first, children in order: the first geometry with a marker of
    // the name gives its parent's interface, the position and orientation.
    virtual bool FindMarker(HvNodeInterface* object, const HvString& name, HvNodeInterface*& owner,
                            HvVector3& position, HvQuaternion& orientation) const;
    virtual void DeleteNode(HvNodeInterface* object);
    virtual HvNodeInterface* GetGraphInterface(HvNode* node) const;
    virtual HvNodeInterface* GetParentInterface(HvNodeInterface* object) const;
    virtual HvNodeInterface* GetParentInterfaceOfNode(HvTransformNode* node) const;

    // ---- portals and rooms
    virtual bool PortalIntersectRay(const HvPortal* portal, const HvRay& ray, HvVector3& point, float& t) const;
    virtual bool PortalSweepSphere(const HvPortal* portal, const HvVector3& origin, const HvVector3& spare,
                                   float radius, const HvVector3& direction, HvVector3& point, float& t) const;
    virtual void PortalClosestPoint(const HvPortal* portal, const HvVector3& point, HvVector3& nearest) const;
    // Each vertex of the room geometry, then the four corners of each portal.
    virtual void VisitRoomPoints(const HvRoom* room, HvPointVisitor& visitor) const;
    virtual void ReleaseRoomGeometry(HvRoom* room, bool release);
    virtual HvNodeInterface* GetRoomContent(HvRoom* room) const;
    virtual void* GetSimRoom(const HvRoom* room) const;
    virtual void MarkRoomForRelight(HvRoom* room);
    virtual bool AreRoomLightsOn(const HvRoom* room) const;
    // Switches the room's lights when their state differs from on.
    virtual void SetRoomLightsOn(HvRoom* room, bool on);
    virtual void EmptyOperation() {}

    // ---- the render scene
    virtual void RelightAllRooms();
    virtual HvSceneNode* CreateSceneNode();
    // Out of the scene's list (the last entry takes its place) and deleted;
    // nothing for a scene node the list does not hold.
    virtual void DestroySceneNode(HvSceneNode* node);
    virtual void DestroyScene();
    // The plain sky becomes the scene's sky (the old one deleted); one whose
    // model fails to load is deleted and the scene's sky stays. False then,
    // and without a scene.
    virtual bool CreateSimpleSky(const HvString& name);
    // The mission sky lives above this library: the display side makes it.
    // This base has none and answers false.
    virtual bool CreateSky(const HvString& /*name*/, bool /*fogLayer*/, uint32_t /*red*/, uint32_t /*green*/,
                           uint32_t /*blue*/, float /*radius*/, float /*spin*/)
    {
        return false;
    }
    virtual void SetSkyFarDistance(float /*distance*/) {}
    virtual void UpdateDynamicLighting();
    virtual void CheckSunLights();
    // Outdoor rooms (geometry named "1…"): each corner's packed colour from
    // its float channels, red, green and blue times factor, each channel
    // clamped to 0..255 so that it never spills into the next byte.
    virtual void ScaleOutdoorVertexColours(float factor);
    // Marks the scene node dynamically lit and lights it in its room.
    virtual void LightSceneNode(HvSceneNode* node);

    // ---- collision models (HvSceneInterfaceCollision.cpp). A geometry
    // node's collision model is the one the collision-model builder made for
    // it (its userObject); geometry that carries none has none.
    // Children in order: a geometry child with a collision model appends it;
    // any other child that is a group is walked when recurse is set.
    virtual void CollectCollisionModels(HvNodeInterface* object, HvArray<HvPolygonModel*>& list,
                                        bool recurse) const;
    // The model's collision model, or null (also for a null model).
    virtual HvPolygonModel* GetCollisionModel(const HvGeometryNode* model) const;
    // The collision model of the room's geometry, or null.
    virtual HvPolygonModel* GetRoomCollisionModel(const HvRoom* room) const;

    // ==== part surfaces, texture animation, table nodes, debug shapes and
    // the procedural geometry builder (HvSceneInterfaceBuild.cpp)

    // Word A (the surface kind) of the texture properties of the first image
    // of the part's base-texture surface; 0 when the part has no base-texture
    // state or the state no surface.
    virtual uint32_t GetPartSurfaceKind(const HvGeometryNode* model, int32_t part) const;
    // Every texture animation of the node's geometry children (and, with
    // recurse, of its groups' below) keeps its phase on the shared clock and
    // takes the new duration.
    virtual void SetTextureAnimationRate(HvNode* node, float duration, float offset, bool recurse);
    // Whether the object's node has a geometry child directly under it (the
    // node's non-recursive first-geometry search).
    virtual bool HasMatchingChild(HvNodeInterface* object) const;

    // Table nodes: the first scene node of the room whose node is a table
    // node, or null; the record's (group, index); the counts; a record (null
    // out of range); an item's value. A null table has no groups.
    virtual HvTableNode* FindModelInRoom(const HvRoom* room) const;
    virtual bool FindTableRecord(const HvTableNode* table, const HvTableRecord* record, uint16_t& group,
                                 uint16_t& index) const;
    virtual uint16_t GetTableGroupCount(const HvTableNode* table) const;
    virtual uint16_t GetTableRecordCount(const HvTableNode* table, uint16_t group) const;
    virtual HvTableRecord* GetTableRecord(const HvTableNode* table, uint16_t group, uint16_t index) const;
    virtual void SetTableItemValue(HvTableItem* item, uint32_t value);

    // Translucent debug shapes hung under the object's node: a red box of
    // half-extents a, b, c standing on the node's origin (0 to 2c along the
    // third axis); an open box of four sides through eight corners (p0 to p3
    // one end, p4 to p7 the other); a sphere of 12 segments. The box and the
    // sphere come from the model cache and get one random colour at alpha
    // 0.5; none of them is made without a node (or, for the cache's, without
    // a cache).
    virtual void AttachDebugVolume(HvNodeInterface* object, float a, float b, float c);
    virtual void AttachDebugBox(HvNodeInterface* object, const HvVector3 (&corners)[8]);
    virtual void AttachDebugShape(HvNodeInterface* object, float radius);

    // The procedural geometry builder: BeginGeometry takes a new geometry
    // node of one part from the model cache (vertexCount positions and
    // corners, faceCount faces); SetQuad and SetFace fill it; EndGeometry
    // computes its bounds and updates it; AddGeometryToRoom puts it under a
    // new scene node's new group in the scene's room of that index.
    // Decided here: AddGeometryToRoom hands the node over (the builder then
    // holds none, so a second call adds nothing twice), and a node begun but
    // never added is given back to the cache by the next BeginGeometry or by
    // the interface's destructor. Every step without a node does nothing; so
    // do indices outside the node's part, vertices, corners or faces.
    struct QuadCorner {
        int32_t index = 0; // the vertex and the part's corner of that index
        HvVector3 position;
        HvVector3 normal;
    };
    virtual void BeginGeometry(int32_t vertexCount, int32_t faceCount);
    virtual void SetQuad(int32_t part, const QuadCorner (&corners)[4]);
    virtual void SetFace(int32_t part, int32_t face, uint32_t vertexA, uint32_t vertexB, uint32_t vertexC,
                         uint32_t cornerA, uint32_t cornerB, uint32_t cornerC, const HvPlane& plane);
    virtual void EndGeometry();
    // The new scene node, or null without a scene, a room of that index or a
    // node being built.
    virtual HvSceneNode* AddGeometryToRoom(int32_t roomIndex);
    HvGeometryNode* GetBuildGeometry() const { return buildGeometry_; }

    void SetWorldCollisionTest(CollisionTest test) { collisionTest_ = test; }
    void SetObjectModelQuery(ObjectModelQuery query) { objectModel_ = query; }
    void SetSurfaceWriter(SurfaceWriter writer) { surfaceWriter_ = writer; }
    void SetSurfaceReader(SurfaceReader reader) { surfaceReader_ = reader; }

protected:
    void ClearLoaderHooks()
    {
        hooks_.objectPlaced = nullptr;
        hooks_.portalCreated = nullptr;
        hooks_.roomGeometry = nullptr;
        hooks_.portalLink = nullptr;
    }

private:
    CollisionTest collisionTest_ = nullptr;
    SurfaceWriter surfaceWriter_ = nullptr;
    SurfaceReader surfaceReader_ = nullptr;
    ObjectModelQuery objectModel_ = nullptr;
    float visibilityDistance_ = 0.0f;
    Hooks hooks_;
    HvGeometryNode* buildGeometry_ = nullptr; // one use of the model cache's node, until added to a room
};
