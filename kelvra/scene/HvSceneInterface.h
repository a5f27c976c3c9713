// HvSceneInterface: the one door from the game side into the renderer's
// world. There is one instance, published through a global pointer; callers
// read the pointer and get nothing done when none is published.
//
// Of its operations only these are here: the world services the particle
// colliders use (the world collision test and the reader and writer of a
// collider's surface reference), the object-model query of the world's
// shadow test, the rooms' marker points and reset notice, and the rooms'
// foliage forests with the collision geometry of their models. The first are
// handed over as hooks; a hook that was never set is handed out as null. The
// room and foliage operations are the display side's to override; this base
// knows no marker points, ignores the notice and has no forest.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/HvFoliage.h"

class HvPolygonModel;
class HvSimShape;
struct HvRay;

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

    // ---- rooms, by render room: the level designer's named marker points
    // and the notice that a room's contents were reset (flag: rebuilt).
    virtual int32_t CountNamedPoints(uint32_t /*renderRoom*/) const { return 0; }
    // False for an index out of range (position and name left as they are).
    virtual bool GetNamedPoint(uint32_t /*renderRoom*/, int32_t /*index*/, HvVector3& /*position*/,
                               HvString& /*name*/) const
    {
        return false;
    }
    // The point of exactly this name.
    virtual bool FindNamedPoint(uint32_t /*renderRoom*/, const HvString& /*name*/, HvVector3& /*position*/) const
    {
        return false;
    }
    virtual void NotifyRoomReset(uint32_t /*renderRoom*/, uint8_t /*flag*/) {}

    // ---- foliage: a render room's forest (or null), its sections, the
    // objects of a section, and an object's (section, index) pair (false when
    // the object is not the forest's).
    virtual HvForest* GetForest(uint32_t /*renderRoom*/) const { return nullptr; }
    virtual uint16_t GetForestGroupCount(const HvForest* /*forest*/) const { return 0; }
    virtual uint16_t GetForestItemCount(const HvForest* /*forest*/, uint16_t /*section*/) const { return 0; }
    // Null for a section or index out of range.
    virtual HvFoliageObject* GetForestItem(const HvForest* /*forest*/, uint16_t /*section*/,
                                           uint16_t /*index*/) const
    {
        return nullptr;
    }
    virtual bool GetForestItemIndex(const HvForest* /*forest*/, const HvFoliageObject* /*object*/,
                                    uint16_t& /*section*/, uint16_t& /*index*/) const
    {
        return false;
    }

    // ---- models: the collision geometry (groups with flag words and
    // triangles) of a model handle, or null.
    virtual const HvPolygonModel* GetModelCollisionGeometry(uint32_t /*model*/) const { return nullptr; }
    // A model's bounding sphere in its own space, and that of one of its
    // render parts; false when the model (or part) is unknown, and the
    // world's tests then go on without the early rejection.
    virtual bool GetModelBoundingSphere(uint32_t /*model*/, HvVector3& /*centre*/, float& /*radius*/) const
    {
        return false;
    }
    virtual bool GetPartBoundingSphere(uint32_t /*model*/, int32_t /*part*/, HvVector3& /*centre*/,
                                       float& /*radius*/) const
    {
        return false;
    }
    // Model space: a segment's two points, or a ray's origin and direction,
    // into the model's space (in place); a hit point and normal out of it.
    // This base places every model at the world origin, unturned.
    virtual void MapSegmentToModel(uint32_t /*model*/, HvVector3& /*a*/, HvVector3& /*b*/) const {}
    virtual void MapRayToModel(uint32_t /*model*/, HvVector3& /*origin*/, HvVector3& /*direction*/) const {}
    virtual void MapHitFromModel(uint32_t /*model*/, HvVector3& /*point*/, HvVector3& /*normal*/) const {}

    // ---- portal openings (the portal's render-side opening): the ray, or a
    // sphere moving from start along the unit direction, against the opening;
    // the crossing point and the distance along the way. This base knows no
    // openings: the world then tests the portal's own four corners.
    virtual bool HasPortalOpenings() const { return false; }
    virtual bool RayHitsPortal(const void* /*opening*/, const HvRay& /*ray*/, HvVector3& /*point*/,
                               float& /*distance*/) const
    {
        return false;
    }
    virtual bool SphereHitsPortal(const void* /*opening*/, const HvVector3& /*start*/, const HvVector3& /*end*/,
                                  float /*radius*/, const HvVector3& /*direction*/, HvVector3& /*point*/,
                                  float& /*distance*/) const
    {
        return false;
    }

    // ---- the view: how far the player can see (the environment's spotting
    // distance less a margin). This base keeps it; the display side applies it.
    virtual void SetVisibilityDistance(float distance) { visibilityDistance_ = distance; }
    float GetVisibilityDistance() const { return visibilityDistance_; }

    // ---- simulated objects: takes the shape out of its display list and
    // deletes it (this base only deletes it).
    virtual void RemoveSceneObject(HvSimShape* shape);

    void SetWorldCollisionTest(CollisionTest test) { collisionTest_ = test; }
    void SetObjectModelQuery(ObjectModelQuery query) { objectModel_ = query; }
    void SetSurfaceWriter(SurfaceWriter writer) { surfaceWriter_ = writer; }
    void SetSurfaceReader(SurfaceReader reader) { surfaceReader_ = reader; }

private:
    CollisionTest collisionTest_ = nullptr;
    SurfaceWriter surfaceWriter_ = nullptr;
    SurfaceReader surfaceReader_ = nullptr;
    ObjectModelQuery objectModel_ = nullptr;
    float visibilityDistance_ = 0.0f;
};
