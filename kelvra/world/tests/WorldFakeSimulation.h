// A simulation manager for the world's tests: every operation answers as
// when its subsystem is absent, except the few the obstacle maps use, which
// the tests set.
#pragma once

#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "foundation/HvVector3.h"
#include "framework/IOrlSimulationMgr.h"

// Stands in for the simulation manager with answers a test can predict: object lookup, the human
// check, label collection and two floor drops read public fields, and the remaining overrides give
// fixed replies. Constructing the fake publishes it through the base class, so it must exist
// before the tested code asks for the manager. A test then fills the fields, runs the code, and
// reads back the drop counters and the last level value. State carries over between calls because
// nothing here resets it.
class HvSimController;

struct WorldFakeSimulation : IOrlSimulationMgr {
    // Holds raw pointers that the fake never deletes, so the test keeps each object alive for as
    // long as its id can be looked up.
    std::unordered_map<int32_t, HvSimController*> objects;
    // Membership is by address and the object is never dereferenced. An object entered in the map
    // above does not count as human until it is also inserted here.
    std::unordered_set<const HvSimController*> humans;
    // The floor the drops put a point on; below it nothing is found.
    float floorHeight = 0.0f;
    // While this is false both drops fail, whatever floorHeight says, so setting the height alone
    // has no effect.
    bool hasFloor = false;
    // Stays at -1 until the first level drop. A test that passes -1 itself has to look at
    // levelDrops to know that a call took place.
    float lastLevelMapValue = -1.0f;
    // Count calls, not hits, since both methods increment before they decide whether a floor is
    // found.
    int32_t highestDrops = 0, levelDrops = 0;

    WorldFakeSimulation() { Publish(this); }
    // Withdraws the fake only if it is still the published manager. If a second one was published
    // in the meantime, destroying this one leaves that registration in place.
    ~WorldFakeSimulation() { if (Existing() == this) Publish(nullptr); }

    // Uses find rather than operator[], so asking for an unknown id returns null without adding an
    // entry to the map.
    HvSimController* FindSimObject(int32_t id) override
    {
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second;
    }
    bool IsHumanObject(HvSimController* o) override { return humans.count(o) != 0; }
    // The chain the tool view labels, as the test sets it.
    HvArray<ObjectLabel> labels{4};
    // Adds to whatever the caller's array already holds. With two labels set, two calls on the
    // same array append four entries.
    void CollectObjectLabels(HvArray<ObjectLabel>& out) override
    {
        for (const ObjectLabel& l : labels) out.Append(l);
    }
    bool DropToHighestFloor(HvVector3& p) override
    {
        ++highestDrops;
        // The comparison is strict, so a point exactly on the floor still hits. With floorHeight
        // 1, z 3 drops to 1 and z 1 stays at 1, while z 0.5 returns false and leaves p unchanged.
        if (!hasFloor || p.z < floorHeight) return false;
        p.z = floorHeight;
        return true;
    }
    // Unlike the highest-floor drop, this one does not compare heights: with floorHeight 1, a
    // point at z 0.5 is raised to 1 and reported as found. The value is only recorded and does not
    // influence the result.
    bool DropToLevelFloor(HvVector3& p, float value) override
    {
        ++levelDrops;
        // Recorded before the floor check, so a failed drop also overwrites the previous value.
        lastLevelMapValue = value;
        if (!hasFloor) return false;
        p.z = floorHeight;
        return true;
    }

    int32_t Initialize() override { return 0; }
    HvRunnable* GetRunnable() override { return nullptr; }
    bool IsReplicationEnabled() const override { return false; }
    void RestartMission() override {}
    bool IsMissionRunning() const override { return false; }
    void Render() override {}
    Inventory* CreateInventory() override { return nullptr; }
    HvGeometryNode* GetRoomNodeByIndex(int32_t) override { return nullptr; }
    HvGeometryNode* GetRoomNodeAtPoint(const HvVector3&) override { return nullptr; }
    int16_t GetRoomIdAtPoint(const HvVector3&) override { return 0; }
    int32_t GetRoomNumberAtPoint(const HvVector3&) override { return 0; }
    // Fails even when hasFloor is set, because only the two drops above consult the test's floor.
    bool CastDownToGround(HvVector3&) override { return false; }
    VaskObstacleMap* CreateObstacleMap() override { return nullptr; }
    // The position and float references are not written, so a caller sees its own earlier values
    // after the 0 result.
    int32_t FindKnownObjectPosition(IOrlSimController*, int32_t, HvVector3&, float&) override { return 0; }
    void SetVoxelTestParameters(float, float, float, float, int32_t, int32_t, uint8_t) override {}
    IOrlSimController* GetListHead() override { return nullptr; }
    IOrlSimController* GetListTail() override { return nullptr; }
    IOrlSimController* GetSubjectInterface() override { return nullptr; }
    // Fixed at 0 and not tied to the objects map: looking up id 0 still gives null unless the test
    // registers an object under it.
    int32_t GetSubjectId() const override { return 0; }
    IOrlSimController* GetObserveeInterface() override { return nullptr; }
    int32_t GetObserveeId() const override { return 0; }
    bool IsPlayerHumanHeld() override { return false; }
    float GetPlayerHoldRemaining() override { return 0; }
    void CollectHumanActorNames(HvArray<HvString>&) override {}
    void RefreshHumanActorData() override {}
    HvVector3 GetCameraViewPoint() override { return {}; }
    bool GetCameraFlag() override { return false; }
    const HvBoundingBox* GetSceneBox() override { return nullptr; }
    uint16_t FindRoomIdNear(const HvVector3&, HvVector3&) override { return 0; }
    bool RequestPath(uint8_t, const HvVector3&, const HvVector3&, OrlPath&, int32_t) override { return false; }
    int32_t GetValue32() const override { return 0; }
    uint32_t ProcessPathRequests(OrlPath&, int32_t) override { return 0; }
    void CancelPathRequests() override {}
    bool TraceSegmentInRoom(uint16_t, const HvVector3&, const HvVector3&, float, HvVector3&, HvVector3&, uint32_t&, uint16_t&, uint32_t, IOrlSimController*) override { return false; }
    float GetOcclusionAlong(const HvVector3&, const HvVector3&, HvSimRoom*, uint32_t) override { return 0; }
    SoundOcclusionFn GetSoundOcclusionFunction() override { return nullptr; }
    IOrlSimController* GetLookTarget(IOrlSimController*, bool&, float&) override { return nullptr; }
    void GetLookSurface(IOrlSimController*, uint32_t&, float&, uint32_t&, HvString&) override {}
    IOrlSimController* GetAimedObject(IOrlSimController*, float) override { return nullptr; }
    bool RayHitsRoomPolygon(HvSimRoom*, const HvRay&) override { return false; }
    RayTestSegmentFn GetRayTestSegmentFunction() override { return nullptr; }
    LookUpRoomByNameFn GetLookUpRoomByNameFunction() override { return nullptr; }
    CopyRoomNameFn GetCopyRoomNameFunction() override { return nullptr; }
    bool CastRayInRoom(HvSimRoom*, int32_t, const HvVector3&, const HvVector3&, HvVector3&, HvVector3&, uint16_t&) override { return false; }
    bool DropToOutdoorFloor(HvVector3&, uint32_t&, HvVector3&) override { return false; }
    bool MeasureFallDistance(const HvVector3&, float&) override { return false; }
    // Independent of lastLevelMapValue, so a value passed to a level drop cannot be read back
    // through this query.
    float GetLevelMapValue(int32_t) override { return 0; }
    float GetObjectLevelMapValue(IOrlSimController*) override { return 0; }
    bool ObjectsShareLevelMap(IOrlSimController*, IOrlSimController*) override { return false; }
    int32_t GetLevelMapValueCount() override { return 0; }
    bool GetOtherLevelMapValue(const HvVector3&, float, float&) override { return false; }
    int32_t FindLevelMapValueIndex(float) override { return 0; }
    int32_t GetRoomCount() override { return 0; }
    int32_t GetRoomTransitionCount(int32_t) override { return 0; }
    void GetRoomTransitionEnds(int32_t, int32_t, float*, float*) override {}
    int32_t GetTransitionLineCount() override { return 0; }
    void GetTransitionLineEnds(int32_t, float*, float*) override {}
    void CollectFloorPolygons(HvArray<const HvFloorTriangle*>&) override {}
    void CollectCoverPoints(HvArray<const HvCoverPoint*>&) override {}
    void DescribeObject(int32_t, HvString&) override {}
    void* GetFirstContact() override { return nullptr; }
    void ClearContacts() override {}
    int32_t QueryContact(int32_t) override { return 0; }
    int32_t QueryContactPair(int32_t, int32_t) override { return 0; }
    int32_t QueryContactOf(int32_t) override { return 0; }
    int32_t GetWeaponSkillLevel(IOrlSimController*) override { return 0; }
    float GetWeaponSkill(IOrlSimController*) override { return 0; }
    float GetStealthSkill(IOrlSimController*) override { return 0; }
    void AwardCampaignMedals() override {}
    int32_t GetObjectRelation(int32_t) override { return 0; }
    void AddGeneralExplosion(float, uint32_t, const HvVector3&, HvSimRoom*) override {}
    // Returns the caller's own vector unwritten, which keeps the reference valid for as long as
    // that vector lives. The caller must initialise it to get a defined point.
    HvVector3& GetObjectBrassEjectionPoint(HvVector3& out, IOrlSimController*) override { return out; }
    HvVector3& GetGunBrassEjectionPoint(HvVector3& out, IOrlSimController*) override { return out; }
    bool IsPointOnLevel(const HvVector3&) override { return false; }
    bool FindNearestPathPoint(float, const HvVector3&, HvVector3&) override { return false; }
    bool IsFirstPersonView() override { return false; }
    float GetWeatherValue() const override { return 0; }
    uint8_t GetKiteSwitch() const override { return 0; }
    int32_t SetHumanDetailLevel(int32_t) override { return 0; }
    const ViewRecord* GetRecord() const override { return nullptr; }
    uint8_t GetRecordFlag() const override { return 0; }
    SimMiniMap* GetMiniMap() override { return nullptr; }
    bool FindPath(int32_t, const float*, const float*, OrlPath&, int32_t) override { return false; }
    void FallbackPath(OrlPath&, int32_t) override {}
};
