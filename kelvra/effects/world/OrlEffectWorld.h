// OrlEffectWorld: what the world-bound effects (weather, debris) ask of the
// world: the height of the ground below a point and a sphere swept through
// the rooms. The default answers through the simulation manager's traces
// (none without a simulation); a test or tool installs its own.
#pragma once

#include "foundation/HvVector3.h"

class HvRoom;

class OrlEffectWorld {
public:
    virtual ~OrlEffectWorld() = default;

    // The height of the first surface straight below the point; false when
    // nothing is below.
    virtual bool GetGroundHeight(const HvVector3& point, float& height);

    struct SweepHit {
        HvVector3 point, normal;
        float fraction = 1.0f;
        // The plane (n, d: n·X + d = 0) of the last room boundary the path
        // crosses, and the room at the end of the path.
        HvVector3 planeNormal;
        float planeDistance = 0.0f;
        HvRoom* endRoom = nullptr;
    };
    // A sphere of radius r from start to end, beginning in room; true on a
    // hit (the hit's fields filled; endRoom is the room at the end either way).
    virtual bool SweepSphere(HvRoom* room, const HvVector3& start, const HvVector3& end, float radius,
                             SweepHit& hit);

    // The segment from start to end against the world, beginning in room:
    // true on a hit with its point and normal; endRoom is the room at the
    // end (left as it was when the world does not say). The default meets
    // only the ground below the start.
    virtual bool CastSegment(HvRoom* room, const HvVector3& start, const HvVector3& end, HvVector3& point,
                             HvVector3& normal, HvRoom*& endRoom);

    // Whether the ray from the point along the direction is blocked, with the
    // collision mask (the simulation's occlusion along the ray above 0).
    virtual bool RayBlocked(HvRoom* room, const HvVector3& from, const HvVector3& direction, uint32_t mask);
    // Whether a light standing at light (in another room) reaches the point
    // of room: nothing of the collision mask lies on the segment between
    // them. The default asks the simulation room's ray cast; without a
    // simulation the light reaches.
    virtual bool LightReaches(HvRoom* room, const HvVector3& point, const HvVector3& light, uint32_t mask);

    // The highest floor below the point: its height into point.z, its
    // surface type and its normal; false when there is none. The default
    // asks the simulation for the outdoor floors (where ground cover grows).
    virtual bool FindFloor(HvVector3& point, uint32_t& surfaceType, HvVector3& normal);

    // The installed world, else the default.
    static OrlEffectWorld& Get();
    // Null puts the default back.
    static void Install(OrlEffectWorld* world);
};
