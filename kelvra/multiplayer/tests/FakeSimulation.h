// A simulation manager for the rules tests: the mission-running switch and
// the local player's controller (the subject) are set by the test; every
// other operation answers as an absent subsystem (null, false, 0, nothing).
#pragma once

#include <type_traits>

#include "framework/IOrlSimulationMgr.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// Registers itself as the current simulation manager for as long as it lives, so code under test
// that looks the manager up reaches this object without being handed it. A test declares one and
// then sets subject, running, head or tail to steer the answers; the getters read those fields
// afresh at each call, so a change takes effect at once. The remaining overrides give fixed
// answers and leave their output parameters as the caller had them, so an output must be given a
// value before the call if it is read afterwards.
class FakeSimulation : public IOrlSimulationMgr {
public:
    // Publishing here rather than in Initialize puts the fake in force from its declaration on; a
    // test need not call Initialize.
    FakeSimulation() { Publish(this); }
    ~FakeSimulation() {
        // A later manager may have taken the place meanwhile, and it must not be withdrawn by an
        // older one going away. With A made first and B second, destroying A leaves B published;
        // destroying B publishes null and does not bring A back.
        if (Existing() == this)
            Publish(nullptr);
    }
    // An implicit copy would skip the Publish call in the constructor above, giving a second fake
    // that nobody can look up but that shares the same subject and list pointers.
    FakeSimulation(const FakeSimulation&) = delete;
    FakeSimulation& operator=(const FakeSimulation&) = delete;

    // Borrowed, not owned: the destructor does not delete it, so the test keeps the controller
    // alive for as long as code may ask for it. Null means there is no local player.
    IOrlSimController* subject = nullptr;
    // Starts true, so a test that sets nothing sees a mission in progress; set it to false for the
    // cases outside a mission.
    bool running = true;

    IOrlSimController* GetSubjectInterface() override { return subject; }
    bool IsMissionRunning() const override { return running; }
    int32_t Initialize() override { return {}; }
    HvRunnable* GetRunnable() override { return nullptr; }
    bool IsReplicationEnabled() const override { return {}; }
    // Leaves running as it is, so a restart cannot be observed through IsMissionRunning.
    void RestartMission() override {}
    void Render() override {}
    Inventory* CreateInventory() override { return nullptr; }
    HvGeometryNode* GetRoomNodeByIndex(int32_t index) override { return nullptr; }
    HvGeometryNode* GetRoomNodeAtPoint(const HvVector3& point) override { return nullptr; }
    int16_t GetRoomIdAtPoint(const HvVector3& point) override { return {}; }
    int32_t GetRoomNumberAtPoint(const HvVector3& point) override { return {}; }
    bool DropToLevelFloor(HvVector3& point, float levelMapValue) override { return {}; }
    bool DropToHighestFloor(HvVector3& point) override { return {}; }
    bool CastDownToGround(HvVector3& point) override { return {}; }
    VaskObstacleMap* CreateObstacleMap() override { return nullptr; }
    // Answers 0 without writing position or time.
    int32_t FindKnownObjectPosition(IOrlSimController* target, int32_t side, HvVector3& position,
                                    float& time) override {
        return {};
    }
    void SetVoxelTestParameters(float indoorStart, float indoorStep, float outdoorStart, float outdoorStep,
                                int32_t steps, int32_t lineChecks, uint8_t rewrite) override {}
    // The object list's two end markers, set by a test that lists objects.
    IOrlSimController* head = nullptr;
    // Both markers are borrowed and start null. A test that lists objects sets the two together
    // and links the objects between them itself, since nothing here joins head to tail.
    IOrlSimController* tail = nullptr;
    IOrlSimController* GetListHead() override { return head; }
    IOrlSimController* GetListTail() override { return tail; }
    // Stays 0 even when subject is set, so code that finds the local player by id does not get the
    // answer that GetSubjectInterface gives.
    int32_t GetSubjectId() const override { return {}; }
    IOrlSimController* GetObserveeInterface() override { return nullptr; }
    int32_t GetObserveeId() const override { return {}; }
    bool IsPlayerHumanHeld() override { return {}; }
    float GetPlayerHoldRemaining() override { return {}; }
    // Appends nothing and does not clear the array either: names already in it remain.
    void CollectHumanActorNames(HvArray<HvString>& names) override {}
    void RefreshHumanActorData() override {}
    HvVector3 GetCameraViewPoint() override { return {}; }
    bool GetCameraFlag() override { return {}; }
    const HvBoundingBox* GetSceneBox() override { return nullptr; }
    uint16_t FindRoomIdNear(const HvVector3& point, HvVector3& out) override { return {}; }
    // No path is ever found at once, and out keeps whatever waypoints it held.
    bool RequestPath(uint8_t toFloors, const HvVector3& start, const HvVector3& goal, OrlPath& out,
                     int32_t ownerId) override {
        return {};
    }
    int32_t GetValue32() const override { return {}; }
    uint32_t ProcessPathRequests(OrlPath& out, int32_t budget) override { return {}; }
    void CancelPathRequests() override {}
    // Reports no hit. The hit point, normal, value and room key are not written, so a caller may
    // read them only after a true result.
    bool TraceSegmentInRoom(uint16_t roomKey, const HvVector3& from, const HvVector3& to, float radius,
                            HvVector3& hitPoint, HvVector3& normal, uint32_t& hitValue, uint16_t& outRoomKey,
                            uint32_t flags, IOrlSimController* ignore) override {
        return {};
    }
    float GetOcclusionAlong(const HvVector3& direction, const HvVector3& from, HvSimRoom* room,
                            uint32_t flags) override {
        return {};
    }
    SoundOcclusionFn GetSoundOcclusionFunction() override { return {}; }
    // Null is the whole answer here; isHuman is not set to false along with it.
    IOrlSimController* GetLookTarget(IOrlSimController* viewer, float range, bool& isHuman) override { return nullptr; }
    bool GetLookSurface(IOrlSimController* viewer, uint32_t& value, float& distance, uint32_t& material) override {
        return {};
    }
    IOrlSimController* GetAimedObject(IOrlSimController* viewer, float range) override { return nullptr; }
    bool RayHitsRoomPolygon(HvSimRoom* room, const HvRay& ray) override { return {}; }
    RayTestSegmentFn GetRayTestSegmentFunction() override { return {}; }
    LookUpRoomByNameFn GetLookUpRoomByNameFunction() override { return {}; }
    CopyRoomNameFn GetCopyRoomNameFunction() override { return {}; }
    bool CastRayInRoom(HvSimRoom* room, int32_t ignoreId, const HvVector3& from, const HvVector3& to,
                       HvVector3& hitPoint, HvVector3& normal, uint16_t& outRoomId) override {
        return {};
    }
    bool DropToOutdoorFloor(HvVector3& point, uint32_t& material, HvVector3& levelPosition) override { return {}; }
    bool MeasureFallDistance(const HvVector3& point, float& distance) override { return {}; }
    float GetLevelMapValue(int32_t index) override { return {}; }
    float GetObjectLevelMapValue(IOrlSimController* object) override { return {}; }
    bool ObjectsShareLevelMap(IOrlSimController* a, IOrlSimController* b) override { return {}; }
    // A count of 0 agrees with GetLevelMapValue, which has no real value to give for an index: a
    // loop bounded by this count makes no rounds.
    int32_t GetLevelMapValueCount() override { return {}; }
    bool GetOtherLevelMapValue(const HvVector3& point, float value, float& out) override { return {}; }
    int32_t FindLevelMapValueIndex(float value) override { return {}; }
    // With no rooms the per-room queries below have no valid index, which is why they can answer 0
    // or leave the end points alone.
    int32_t GetRoomCount() override { return {}; }
    int32_t GetRoomTransitionCount(int32_t roomIndex) override { return {}; }
    void GetRoomTransitionEnds(int32_t roomIndex, int32_t recordIndex, float a[2], float b[2]) override {}
    int32_t GetTransitionLineCount() override { return {}; }
    void GetTransitionLineEnds(int32_t index, float a[2], float b[2]) override {}
    void CollectFloorPolygons(HvArray<const HvFloorTriangle*>& list) override {}
    void CollectCoverPoints(HvArray<const HvCoverPoint*>& list) override {}
    void DescribeObject(int32_t objectId, HvString& out) override {}
    void* GetFirstContact() override { return nullptr; }
    void ClearContacts() override {}
    int32_t QueryContact(int32_t a) override { return {}; }
    int32_t QueryContactPair(int32_t a, int32_t b) override { return {}; }
    int32_t QueryContactOf(int32_t a) override { return {}; }
    int32_t GetWeaponSkillLevel(IOrlSimController* human) override { return {}; }
    float GetWeaponSkill(IOrlSimController* human) override { return {}; }
    float GetStealthSkill(IOrlSimController* human) override { return {}; }
    void AwardCampaignMedals() override {}
    int32_t GetObjectRelation(int32_t objectId) override { return {}; }
    void AddGeneralExplosion(float delay, uint32_t explosionIndex, const HvVector3& position,
                             HvSimRoom* room) override {}
    // The interface returns a reference, so something must outlive the call; a function static
    // does. The result is not the caller's out, which stays unwritten. The static is shared by all
    // fakes in the process, so a value written through the reference is still there at the next
    // call, even in a later test.
    HvVector3& GetObjectBrassEjectionPoint(HvVector3& out, IOrlSimController* object) override {
        static std::remove_reference_t<HvVector3&> value;
        return value;
    }
    // Has a static of its own, apart from the one above, so writing through one result does not
    // alter the other.
    HvVector3& GetGunBrassEjectionPoint(HvVector3& out, IOrlSimController* gun) override {
        static std::remove_reference_t<HvVector3&> value;
        return value;
    }
    bool IsPointOnLevel(const HvVector3& point) override { return {}; }
    bool FindNearestPathPoint(float levelMapValue, const HvVector3& point, HvVector3& out) override { return {}; }
    bool IsFirstPersonView() override { return {}; }
    float GetWeatherValue() const override { return {}; }
    uint8_t GetKiteSwitch() const override { return {}; }
    int32_t SetHumanDetailLevel(int32_t level) override { return {}; }
    const ViewRecord* GetRecord() const override { return nullptr; }
    uint8_t GetRecordFlag() const override { return {}; }
    SimMiniMap* GetMiniMap() override { return nullptr; }
    // Fails without clearing path; together with the empty FallbackPath this means a caller that
    // falls back still ends with the path it passed in.
    bool FindPath(int32_t flag, const float from[3], const float to[3], OrlPath& path, int32_t last) override {
        return {};
    }
    void FallbackPath(OrlPath& path, int32_t limit) override {}
    HvSimController* FindSimObject(int32_t) override { return nullptr; }
    bool IsHumanObject(HvSimController*) override { return false; }
    void CollectObjectLabels(HvArray<ObjectLabel>&) override {}
};

#pragma GCC diagnostic pop
