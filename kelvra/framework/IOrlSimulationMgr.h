// IOrlSimulationMgr: the simulation manager's main interface, through which
// the rest of the game (the AI, the scripts, the effects, the obstacle map,
// the mini-map, the screens) reaches it instead of reaching into the scene.
// The simulation manager implements it and publishes itself here while it
// lives; callers read the pointer and do nothing when none is published.
//
// The 84 operations stand in the interface's own order. The types they
// name belong to the layers above and are only declared here. An operation
// whose subsystem is absent at the call (no map, no manager) answers null,
// false, 0 or nothing (the implementation says which, per operation).
// The path search and its fallback at the end are what the data layer's
// waypoint linker asks for, and the object look-ups after them what the
// world's obstacle maps ask for; they are not in the table.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "framework/OrlPath.h"

class HvBoundingBox;
struct HvCoverPoint;
class HvFloorTriangle;
class HvGeometryNode;
class HvRunnable;
class HvSimController;
class HvSimRoom;
class IOrlSimController;
class Inventory;
class SimMiniMap;
class VaskObstacleMap;
struct HvRay;

class IOrlSimulationMgr {
public:
    // The record of the tick's subject and observee view test.
    struct ViewRecord {
        uint32_t values[3] = {0, 0, 0};
        uint8_t flag = 0;
    };
    // The plain functions whose addresses the interface hands out.
    using SoundOcclusionFn = float (*)(const HvVector3& point);
    using RayTestSegmentFn = bool (*)(HvSimRoom* room, const HvVector3& from, const HvVector3& to,
                                      HvVector3& hitPoint, HvVector3& normal, float& distance);
    using LookUpRoomByNameFn = bool (*)(const HvString& name, HvSimRoom*& room);
    using CopyRoomNameFn = bool (*)(HvString& name, const HvSimRoom* room);

    // ---- 1-7: the manager.
    virtual int32_t Initialize() = 0;
    virtual HvRunnable* GetRunnable() = 0;
    virtual bool IsReplicationEnabled() const = 0;
    virtual void RestartMission() = 0;
    virtual bool IsMissionRunning() const = 0;
    virtual void Render() = 0;
    virtual Inventory* CreateInventory() = 0;
    // ---- 8-14: rooms and floors.
    virtual HvGeometryNode* GetRoomNodeByIndex(int32_t index) = 0;
    virtual HvGeometryNode* GetRoomNodeAtPoint(const HvVector3& point) = 0;
    virtual int16_t GetRoomIdAtPoint(const HvVector3& point) = 0;
    virtual int32_t GetRoomNumberAtPoint(const HvVector3& point) = 0;
    virtual bool DropToLevelFloor(HvVector3& point, float levelMapValue) = 0;
    virtual bool DropToHighestFloor(HvVector3& point) = 0;
    virtual bool CastDownToGround(HvVector3& point) = 0;
    // ---- 15-17.
    virtual VaskObstacleMap* CreateObstacleMap() = 0;
    virtual int32_t FindKnownObjectPosition(IOrlSimController* target, int32_t side, HvVector3& position,
                                            float& time) = 0;
    virtual void SetVoxelTestParameters(float indoorStart, float indoorStep, float outdoorStart, float outdoorStep,
                                        int32_t steps, int32_t lineChecks, uint8_t rewrite) = 0;
    // ---- 18-31: the object list, subject and observee, camera.
    virtual IOrlSimController* GetListHead() = 0;
    virtual IOrlSimController* GetListTail() = 0;
    virtual IOrlSimController* GetSubjectInterface() = 0;
    virtual int32_t GetSubjectId() const = 0;
    virtual IOrlSimController* GetObserveeInterface() = 0;
    virtual int32_t GetObserveeId() const = 0;
    virtual bool IsPlayerHumanHeld() = 0;
    virtual float GetPlayerHoldRemaining() = 0;
    virtual void CollectHumanActorNames(HvArray<HvString>& names) = 0;
    virtual void RefreshHumanActorData() = 0;
    virtual HvVector3 GetCameraViewPoint() = 0;
    virtual bool GetCameraFlag() = 0;
    virtual const HvBoundingBox* GetSceneBox() = 0;
    virtual uint16_t FindRoomIdNear(const HvVector3& point, HvVector3& out) = 0;
    // ---- 32-35: path requests.
    virtual bool RequestPath(uint8_t toFloors, const HvVector3& start, const HvVector3& goal, OrlPath& out,
                             int32_t ownerId) = 0;
    virtual int32_t GetValue32() const = 0;
    virtual uint32_t ProcessPathRequests(OrlPath& out, int32_t budget) = 0;
    virtual void CancelPathRequests() = 0;
    // ---- 36-46: sight, rays and the plain functions.
    virtual bool TraceSegmentInRoom(uint16_t roomKey, const HvVector3& from, const HvVector3& to, float radius,
                                    HvVector3& hitPoint, HvVector3& normal, uint32_t& hitValue, uint16_t& outRoomKey,
                                    uint32_t flags, IOrlSimController* ignore) = 0;
    virtual float GetOcclusionAlong(const HvVector3& direction, const HvVector3& from, HvSimRoom* room,
                                    uint32_t flags) = 0;
    virtual SoundOcclusionFn GetSoundOcclusionFunction() = 0;
    // The object the viewer looks at within the look range, with whether it
    // is of the viewer's side and the distance between the two; null (the
    // outs untouched) when none.
    virtual IOrlSimController* GetLookTarget(IOrlSimController* viewer, bool& sameSide, float& distance) = 0;
    // What the viewer's line of sight hits: the polygon's mask word, the
    // distance and the material code (all 0 first), or, for an object, its
    // name (a human's: the bone hit).
    virtual void GetLookSurface(IOrlSimController* viewer, uint32_t& value, float& distance, uint32_t& material,
                                HvString& name) = 0;
    virtual IOrlSimController* GetAimedObject(IOrlSimController* viewer, float range) = 0;
    virtual bool RayHitsRoomPolygon(HvSimRoom* room, const HvRay& ray) = 0;
    virtual RayTestSegmentFn GetRayTestSegmentFunction() = 0;
    virtual LookUpRoomByNameFn GetLookUpRoomByNameFunction() = 0;
    virtual CopyRoomNameFn GetCopyRoomNameFunction() = 0;
    virtual bool CastRayInRoom(HvSimRoom* room, int32_t ignoreId, const HvVector3& from, const HvVector3& to,
                               HvVector3& hitPoint, HvVector3& normal, uint16_t& outRoomId) = 0;
    // ---- 47-61: floors, level maps, rooms, transitions and point sets.
    virtual bool DropToOutdoorFloor(HvVector3& point, uint32_t& material, HvVector3& levelPosition) = 0;
    virtual bool MeasureFallDistance(const HvVector3& point, float& distance) = 0;
    virtual float GetLevelMapValue(int32_t index) = 0;
    virtual float GetObjectLevelMapValue(IOrlSimController* object) = 0;
    virtual bool ObjectsShareLevelMap(IOrlSimController* a, IOrlSimController* b) = 0;
    virtual int32_t GetLevelMapValueCount() = 0;
    virtual bool GetOtherLevelMapValue(const HvVector3& point, float value, float& out) = 0;
    virtual int32_t FindLevelMapValueIndex(float value) = 0;
    virtual int32_t GetRoomCount() = 0;
    virtual int32_t GetRoomTransitionCount(int32_t roomIndex) = 0;
    virtual void GetRoomTransitionEnds(int32_t roomIndex, int32_t recordIndex, float a[2], float b[2]) = 0;
    virtual int32_t GetTransitionLineCount() = 0;
    virtual void GetTransitionLineEnds(int32_t index, float a[2], float b[2]) = 0;
    virtual void CollectFloorPolygons(HvArray<const HvFloorTriangle*>& list) = 0;
    virtual void CollectCoverPoints(HvArray<const HvCoverPoint*>& list) = 0;
    // ---- 62-72: descriptions, awareness, skills, awards, relations.
    virtual void DescribeObject(int32_t objectId, HvString& out) = 0;
    virtual void* GetFirstContact() = 0;
    virtual void ClearContacts() = 0;
    virtual int32_t QueryContact(int32_t a) = 0;
    virtual int32_t QueryContactPair(int32_t a, int32_t b) = 0;
    virtual int32_t QueryContactOf(int32_t a) = 0;
    virtual int32_t GetWeaponSkillLevel(IOrlSimController* human) = 0;
    virtual float GetWeaponSkill(IOrlSimController* human) = 0;
    virtual float GetStealthSkill(IOrlSimController* human) = 0;
    virtual void AwardCampaignMedals() = 0;
    virtual int32_t GetObjectRelation(int32_t objectId) = 0;
    // ---- 73-84.
    virtual void AddGeneralExplosion(float delay, uint32_t explosionIndex, const HvVector3& position,
                                     HvSimRoom* room) = 0;
    virtual HvVector3& GetObjectBrassEjectionPoint(HvVector3& out, IOrlSimController* object) = 0;
    virtual HvVector3& GetGunBrassEjectionPoint(HvVector3& out, IOrlSimController* gun) = 0;
    virtual bool IsPointOnLevel(const HvVector3& point) = 0;
    virtual bool FindNearestPathPoint(float levelMapValue, const HvVector3& point, HvVector3& out) = 0;
    virtual bool IsFirstPersonView() = 0;
    virtual float GetWeatherValue() const = 0;
    virtual uint8_t GetKiteSwitch() const = 0;
    virtual int32_t SetHumanDetailLevel(int32_t level) = 0;
    virtual const ViewRecord* GetRecord() const = 0;
    virtual uint8_t GetRecordFlag() const = 0;
    virtual SimMiniMap* GetMiniMap() = 0;

    // ---- the waypoint linker's.
    // The path search between two points into path (emptied first); false when
    // no path was found.
    virtual bool FindPath(int32_t flag, const float from[3], const float to[3], OrlPath& path, int32_t last) = 0;
    // What the waypoint linker calls when FindPath found nothing.
    virtual void FallbackPath(OrlPath& path, int32_t limit) = 0;

    // ---- the world's obstacle maps'.
    // The simulated object that owns the game object of that id, or null.
    virtual HvSimController* FindSimObject(int32_t objectId) = 0;
    // Whether the simulated object is a human.
    virtual bool IsHumanObject(HvSimController* object) = 0;
    // One object of the chain as the tool view labels it: its name (valid
    // until the chain changes), world position, room (null when none) and
    // its answer to the marker query.
    struct ObjectLabel {
        const HvString* name = nullptr;
        HvVector3 position;
        const HvSimRoom* room = nullptr;
        bool marked = false;
    };
    // Every object of the chain, head to tail, appended to labels.
    virtual void CollectObjectLabels(HvArray<ObjectLabel>& labels) = 0;

    // The published simulation manager, or null.
    static IOrlSimulationMgr* Existing() { return s_instance; }
    static void Publish(IOrlSimulationMgr* manager) { s_instance = manager; }

protected:
    ~IOrlSimulationMgr() = default;

private:
    static inline IOrlSimulationMgr* s_instance = nullptr;
};
