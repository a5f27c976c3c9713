// OrlSimulationMgr: the game's simulation manager (manager id 30,
// "Simulation"). It holds every simulated object of the running mission in a
// name table and an ordered list, runs them once per frame in Update (the
// simulation tick), fires scheduled explosions on game time, deletes and
// detaches objects at the end of the tick, and reaches the game-object and
// sim data managers through its base, HvSimulationMgr.
//
// Rules:
// - The controller list is threaded through OrlSimController's previous and
//   next links between two embedded sentinels; it runs in registration order.
//   The tick and the render step skip detached controllers. Each listed
//   controller holds one reference of the list.
// - The name table (256 slots) exists from Startup to Shutdown; the name
//   look-up answers null outside a mission.
// - Deletions (message 71) and detachments (425) requested during a frame
//   wait for the end of the tick, so nothing leaves the list while it is
//   walked. Only the classes of simulated objects take part: 57, 61, 70, 71,
//   72, 76, 78, 81, 83, 85, 86, 166, 173.
// - The tick allocates nothing in the steady state.
// - The parts a step calls (the simulation camera, the obstacle map, the
//   awareness manager, the mini-map, the display's scene interface, the
//   explosion flood, the state manager's queries) are called only when they
//   exist: the library's own tests run the manager without some of them.
//   Every message handler and class creator of its tables is registered; the
//   four inventory item classes have none there (the data side registers
//   them).
// - Saves hold the game objects (HvSimulationMgr's stream form).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "data/ShooterRecord.h"
#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvHashTable.h"
#include "foundation/HvList.h"
#include "foundation/HvVector3.h"
#include "framework/HvClassUtils.h"
#include "framework/IOrlSimulationMgr.h"
#include "framework/OrlPath.h"
#include "sim/human/SimSoundServices.h"
#include "sim/HvSimulationMgr.h"
#include "sim/OrlSimController.h"

class AwarenessMgr;
class ExplosionData;
class HvDataFile;
class HvGameObject;
class HvGameMessageMgr;
class HvWString;
class ISimPathSearch;
class HvGameMessage;
class HvGameStateMgr;
class HvNode;
class HvSimRoom;
class ISimHuman;
class SetupFile;
class OrlObstacleMap;
class SimCamera;
class SimHuman;
class SetupFileActorEntry;
class SetupFileCompanyEntry;
class SetupFileObjectEntry;
class SetupFilePlatoonEntry;
class SetupFileTeamEntry;
class SetupFileVehicleEntry;
class SetupFileZoneEntry;
class TOEFile;

class OrlSimulationMgr : public HvSimulationMgr, public IOrlSimulationMgr {
public:
    static constexpr uint16_t kTypeId = 30;
    static constexpr int32_t kControllerSlots = 256;
    static constexpr int32_t kOrganisationFiles = 36;
    static constexpr int32_t kMessageCount = 56;
    static constexpr int32_t kClassCount = 30;
    // The tick runs nothing for a frame step at or below this (either sign).
    static constexpr float kMinFrameStep = 0.000001f;

    using Handler = void (OrlSimulationMgr::*)(HvGameMessage*);
    struct MessageEntry {
        uint16_t id;
        Handler handler; // null: the id is kept but not registered
    };
    struct ClassEntry {
        uint16_t id;
        HvClassUtils::Creator creator; // null: registered by another layer
    };
    // The 56 message ids in registration order, and the 30 class ids.
    static const MessageEntry kMessages[kMessageCount];
    static const ClassEntry kClasses[kClassCount];

    struct ScheduledExplosion {
        float fireTime = 0.0f;
        uint32_t explosionIndex = 0;
        float position[3] = {0.0f, 0.0f, 0.0f};
        HvSimRoom* room = nullptr;
    };

    // The single instance, made on the first call.
    static OrlSimulationMgr* GetInstance();
    // The instance, or null.
    static OrlSimulationMgr* Existing() { return s_instance; }

    ~OrlSimulationMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Simulation"; }

    // Manager life cycle.
    int32_t Initialize() override;
    int32_t InitMission(bool quick) override;
    // The runnable's mission reset, which the game manager sends every manager.
    void Reset(bool quick) override { InitMission(quick); }
    void Shutdown() override;
    int32_t CreateChildren() override { return 0; }
    int32_t CreateObjects() override { return 0; }
    int32_t PostInitialize() override { return RegisterMessageHandlers(); }
    int32_t CreatePools() override { return RegisterClasses(); }
    int32_t RegisterMessageHandlers();
    int32_t RegisterClasses();
    int32_t Startup();
    int32_t QuickStartup();
    void QuickShutdown();
    // The simulation tick.
    void Update() override;
    static constexpr uint16_t kMsgMissionRunning = 171;
    void AnnounceMapIdentity();
    void AnnounceReady();
    void AnnounceReadyStatus(HvGameMessageMgr& router);
    void AnnounceOpening();
    static constexpr uint16_t kMsgStatusText = 505;
    static constexpr uint16_t kMsgPlayerBack = 22;
    static constexpr uint16_t kMsgOpeningNotice = 94;
    static constexpr uint32_t kTextMissionReady = 0x026001FA;
    static constexpr uint32_t kTextOpeningNotice = 0x06021A0F;
    void Render() override;

    // Messages.
    void HandleGameMessage(HvGameMessage* message) override;
    void HandleMessageEntry(HvGameMessage* message) { HandleGameMessage(message); }
    void HandleFullMapToggle(HvGameMessage* message);
    void HandleGameObjectCreated(HvGameMessage* message);
    void HandleDeleteGameObject(HvGameMessage* message);
    void HandleDetachGameObject(HvGameMessage* message);
    void HandleWeatherValue(HvGameMessage* message);
    void HandleVehicleHit(HvGameMessage* message);
    void HandleEnvironmentFlag(HvGameMessage* message);

    // Controllers.
    void RegisterController(OrlSimController* controller);
    void UnregisterController(OrlSimController* controller);
    void ReleaseControllers();
    // Quick shutdown: every controller that does not stay is unregistered and
    // its object deleted (76); the force member count goes to 0.
    void ClearControllersForRestart();
    OrlSimController* FindControllerByName(const HvString& name) const;

    // ---- The main interface, in its order (see OrlSimulationMgrQueries.cpp
    // for what each answers where the scene keeps no such record).
    HvRunnable* GetRunnable() override { return HvSimulationMgr::GetRunnable(); }
    bool IsReplicationEnabled() const override { return HvSimulationMgr::IsReplicationEnabled(); }
    void RestartMission() override { InitMission(false); }
    bool IsMissionRunning() const override { return missionRunning_ != 0; }
    Inventory* CreateInventory() override;
    HvGeometryNode* GetRoomNodeByIndex(int32_t index) override;
    HvGeometryNode* GetRoomNodeAtPoint(const HvVector3& point) override;
    int16_t GetRoomIdAtPoint(const HvVector3& point) override;
    int32_t GetRoomNumberAtPoint(const HvVector3& point) override;
    bool DropToLevelFloor(HvVector3& point, float levelMapValue) override;
    bool DropToHighestFloor(HvVector3& point) override;
    bool CastDownToGround(HvVector3& point) override;
    // The outside tool's view of the scene; the caller owns it.
    VaskObstacleMap* CreateObstacleMap() override;
    int32_t FindKnownObjectPosition(IOrlSimController* target, int32_t side, HvVector3& position,
                                    float& time) override;
    void SetVoxelTestParameters(float indoorStart, float indoorStep, float outdoorStart, float outdoorStep,
                                int32_t steps, int32_t lineChecks, uint8_t rewrite) override;
    IOrlSimController* GetListHead() override { return &listHead_; }
    IOrlSimController* GetListTail() override { return &listTail_; }
    IOrlSimController* GetSubjectInterface() override;
    int32_t GetSubjectId() const override;
    IOrlSimController* GetObserveeInterface() override;
    int32_t GetObserveeId() const override;
    bool IsPlayerHumanHeld() override;
    float GetPlayerHoldRemaining() override;
    void CollectHumanActorNames(HvArray<HvString>& names) override;
    void RefreshHumanActorData() override;
    HvVector3 GetCameraViewPoint() override { return HvVector3(); }
    bool GetCameraFlag() override { return false; }
    const HvBoundingBox* GetSceneBox() override;
    uint16_t FindRoomIdNear(const HvVector3& point, HvVector3& out) override;
    bool RequestPath(uint8_t toFloors, const HvVector3& start, const HvVector3& goal, OrlPath& out,
                     int32_t ownerId) override;
    int32_t GetValue32() const override { return pathOwnerId_; }
    uint32_t ProcessPathRequests(OrlPath& out, int32_t budget) override;
    void CancelPathRequests() override;
    bool TraceSegmentInRoom(uint16_t roomKey, const HvVector3&, const HvVector3&, float, HvVector3&, HvVector3&,
                            uint32_t& hitValue, uint16_t& outRoomKey, uint32_t, IOrlSimController*) override;
    float GetOcclusionAlong(const HvVector3& direction, const HvVector3& from, HvSimRoom* room,
                            uint32_t flags) override;
    SoundOcclusionFn GetSoundOcclusionFunction() override { return &GetSoundOcclusion; }
    // The look range of a viewer (the game constants' default; the
    // constants object carries no field for it), further for a zoomed human.
    static constexpr float kLookRange = 60.0f;
    IOrlSimController* GetLookTarget(IOrlSimController* viewer, bool& sameSide, float& distance) override;
    void GetLookSurface(IOrlSimController* viewer, uint32_t& value, float& distance, uint32_t& material,
                        HvString& name) override;
    IOrlSimController* GetAimedObject(IOrlSimController* viewer, float range) override;
    bool RayHitsRoomPolygon(HvSimRoom* room, const HvRay& ray) override;
    RayTestSegmentFn GetRayTestSegmentFunction() override { return &RayTestSegment; }
    LookUpRoomByNameFn GetLookUpRoomByNameFunction() override { return &LookUpRoomByName; }
    CopyRoomNameFn GetCopyRoomNameFunction() override { return &CopyRoomName; }
    bool CastRayInRoom(HvSimRoom* room, int32_t, const HvVector3&, const HvVector3&, HvVector3&, HvVector3&,
                       uint16_t& outRoomId) override;
    bool DropToOutdoorFloor(HvVector3& point, uint32_t& material, HvVector3& levelPosition) override;
    bool MeasureFallDistance(const HvVector3& point, float& distance) override;
    float GetLevelMapValue(int32_t index) override;
    float GetObjectLevelMapValue(IOrlSimController* object) override;
    bool ObjectsShareLevelMap(IOrlSimController* a, IOrlSimController* b) override;
    int32_t GetLevelMapValueCount() override;
    bool GetOtherLevelMapValue(const HvVector3& point, float value, float& out) override;
    int32_t FindLevelMapValueIndex(float value) override;
    int32_t GetRoomCount() override;
    int32_t GetRoomTransitionCount(int32_t) override { return 0; }
    void GetRoomTransitionEnds(int32_t, int32_t, float[2], float[2]) override {}
    int32_t GetTransitionLineCount() override;
    void GetTransitionLineEnds(int32_t index, float a[2], float b[2]) override;
    void CollectFloorPolygons(HvArray<const HvFloorTriangle*>& list) override;
    void CollectCoverPoints(HvArray<const HvCoverPoint*>& list) override;
    void DescribeObject(int32_t objectId, HvString& out) override;
    void* GetFirstContact() override { return nullptr; }
    void ClearContacts() override {}
    int32_t QueryContact(int32_t) override { return 0; }
    int32_t QueryContactPair(int32_t, int32_t) override { return 0; }
    int32_t QueryContactOf(int32_t) override { return 0; }
    int32_t GetWeaponSkillLevel(IOrlSimController* human) override;
    float GetWeaponSkill(IOrlSimController* human) override;
    float GetStealthSkill(IOrlSimController* human) override;
    void AwardCampaignMedals() override;
    // Every simulated human's gunfire and explosives counts and name into the
    // shooter table, replacing what it held for that object.
    void CopyShooterStatistics(ShooterTable& table);
    int32_t GetObjectRelation(int32_t id) override;
    void AddGeneralExplosion(float delay, uint32_t explosionIndex, const HvVector3& position,
                             HvSimRoom* room) override
    {
        ScheduleExplosion(delay, explosionIndex, position, room);
    }
    HvVector3& GetObjectBrassEjectionPoint(HvVector3& out, IOrlSimController* object) override;
    HvVector3& GetGunBrassEjectionPoint(HvVector3& out, IOrlSimController* gun) override;
    bool IsPointOnLevel(const HvVector3& point) override;
    bool FindNearestPathPoint(float levelMapValue, const HvVector3& point, HvVector3& out) override;
    bool IsFirstPersonView() override;
    float GetWeatherValue() const override { return weatherValue_; }
    uint8_t GetKiteSwitch() const override { return kiteSwitch_; }
    int32_t SetHumanDetailLevel(int32_t level) override { return humanDetailLevel_ = level; }
    const ViewRecord* GetRecord() const override { return &viewRecord_; }
    uint8_t GetRecordFlag() const override { return viewRecord_.flag; }

    // ---- Mission loading: 116 mission, 117 environment, 120 map, 118
    // organisation (OrlSimulationMgrMission.cpp). A failed step logs one line
    // naming the file, undoes what the chain made and sends the game back to
    // its menu (157).
    static constexpr float kMissionVersion = 2.0f;
    static constexpr float kEnvironmentVersion = 1.0f;
    static constexpr float kTOEVersion = 2.0f;
    void HandleLoadMission(HvGameMessage* message);
    void HandleLoadEnvironment(HvGameMessage* message);
    void HandleLoadMap(HvGameMessage* message);
    void HandleLoadTOE(HvGameMessage* message);
    // The organisation file the command line named (-toe), used by the next
    // mission load instead of the game folder's "avatar.toe"; empty for none.
    void SetCommandLineTOE(const HvString& name) { commandLineTOE_ = name; }
    // The start synch (94) that ends the mission load: its value before the
    // game's mode goes into bits 16 to 23, and how long the server waits for
    // every player's reply. The wait is the player options' game synch
    // timeout, which the game hands over (its default here).
    static constexpr uint32_t kStartSynchValue = 0x06001A00;
    void SetStartSynchTimeout(float seconds) { startSynchTimeout_ = seconds; }
    float GetStartSynchTimeout() const { return startSynchTimeout_; }
    // The map loader's per-object hooks (installed on OrlMAPLoader).
    static void AddModelNodeToScene(HvNode* node, const HvString& name);
    static void SendTaggedNode(HvNode* node, const HvString& name);
    // The class id of the first object tag in a model name; 0 for none or "<pid>".
    static uint16_t ObjectTagClass(const HvString& modelName);
    void SendTaggedNodeMessage(HvNode* node, HvNode* model, const HvString& modelName, bool flag, void* extra);
    // The mission's door entries: each names a door, whose flags take bit 3
    // from its locked flag and bit 4 (the lock) from its barred flag, bit 4
    // clear under a game type; a name that is no door is logged.
    void ApplyDoorAttributes(const SetupFile& setup, bool gameType);
    // A cover point for every station not in use, facing its target, and
    // the mission's marked (cold) rooms; see OrlSimulationMgrMission.cpp.
    void AddStationCoverPoints(const SetupFile& setup);
    void MarkRooms(const SetupFile* setup);
    bool PickPointInZone(const HvVector3& position, HvVector3& out);
    bool FindNearbyPoint(const HvVector3& position, HvVector3& out, float radius) const;
    void FillZoneTables();
    const uint32_t* GetTeamZoneTable() const { return teamZones_; }
    const uint32_t* GetSpawnZoneTable() const { return spawnZones_; }

    // ---- Forces (OrlSimulationMgrForces.cpp).
    bool CreateCompany(const SetupFileCompanyEntry& company, SetupFile& setup, bool companyFlag);
    bool CreatePlatoon(const SetupFilePlatoonEntry& platoon, SetupFile& setup, uint32_t company, bool companyFlag);
    bool CreateFireTeam(const SetupFileTeamEntry& team, SetupFile& setup, uint32_t company, uint32_t platoon,
                        bool fireTeamFlag, bool companyFlag);
    // The one place a soldier (class 57) is asked for. placed (when given)
    // tells whether the soldier was made: one with no floor under its place
    // is logged and not made, and the answer is still true.
    bool CreateSoldier(const SetupFileActorEntry& actor, uint32_t company, uint32_t platoon, uint32_t team,
                       uint32_t member, bool companyFlag, bool* placed = nullptr);
    // A vehicle (class 70 for a record of type 5, else 71), its record 145
    // and its AI controller; false without a vehicle record or a controller.
    bool CreateVehicle(const SetupFileVehicleEntry& entry, SetupFile& setup, uint32_t company);
    // The kit of a soldier to every peer: 123 for slots 0 to 3, 379, 198.
    void BroadcastKit(int32_t objectId, const HvString& kitName);
    // The kit label (342) and the kit, then the force membership (144): what
    // every new soldier's peers hear after its creation.
    void AnnounceSoldier(int32_t objectId, const HvString& kitName, uint32_t company, uint32_t platoon, uint32_t team,
                         uint32_t member, bool respawned, uint8_t owner, bool playerControlled, bool lastFlag);
    // A kit name the soldier accepts: a bare file name (no folder, drive or "..").
    static bool IsBareKitName(const HvString& name);
    // Message 337 (server): a dead soldier of a multiplayer game comes back
    // at his place in the force (OrlSimulationMgrRespawn.cpp).
    static constexpr uint16_t kMsgRespawn = 337;
    static constexpr float kRespawnRemovalDelay = 15.0f;
    void HandleRespawn(HvGameMessage* message);
    bool CreateStationaryGun(const SetupFileObjectEntry& entry, uint8_t owner);
    bool CreateManipulatableObject(const SetupFileObjectEntry& entry, uint8_t owner);
    void NextForceMember() { ++forceMemberCount_; }
    uint16_t GetForceMemberCount() const { return forceMemberCount_; }

    // ---- Placement (OrlSimulationMgrPlacement.cpp). The player is the
    // soldier's controlling player (255 for nobody).
    void SnapSetupToFloors(SetupFile& setup);
    void PlaceAtInsertion(HvVector3& position, float& heading, uint32_t company, uint8_t player = 255);
    void PlaceAtSoloSpawn(HvVector3& position);
    bool PlaceInZone(HvVector3& position, const SetupFileZoneEntry& zone);
    // Where a respawned soldier comes back: the insertion rules with the
    // team zones of the respawn (see OrlSimulationMgrPlacement.cpp).
    void PlaceAtRespawn(HvVector3& position, float& heading, uint32_t company, uint8_t player = 255);
    void PlaceRandomly(HvVector3& position, float& heading);
    // The zone whose team zone number is 4 + 3 x team + slot, or null.
    static const SetupFileZoneEntry* FindTeamZone(const SetupFile& setup, int32_t team, int32_t slot);
    static float Distance2D(const HvVector3& a, const HvVector3& b);
    // A registered human not destroyed stands within radius of the point.
    bool IsLivingHumanNear(const HvVector3& point, float radius);
    // A point on the floor of the current mission's first rescue zone that
    // holds the point (see OrlSimulationMgrPlacement.cpp), raised by 0.01;
    // false without such a zone or after 20 points that found no floor.
    bool FindRescueZonePoint(const HvVector3& point, HvVector3& out);
    void RandomFloorPoint(HvVector3& position);
    void BuildSpawnCandidates();
    void FreeSpawnCandidates();
    // Puts the point on the floor of the level of the scene's level-map value
    // at levelIndex, or on the highest floor when the scene has none.
    bool PlaceOnFloor(HvVector3& point, int32_t levelIndex);
    uint32_t GetRandomStartRoom() const { return randomStartRoom_; }
    int32_t GetKind2PointCount() const { return kind2Points_.Count(); }

    // The plain functions handed out above.
    static bool LookUpRoomByName(const HvString& name, HvSimRoom*& room);
    static bool CopyRoomName(HvString& name, const HvSimRoom* room);
    static bool RayTestSegment(HvSimRoom* room, const HvVector3& from, const HvVector3& to, HvVector3& point,
                               HvVector3& normal, float& distance);
    static float GetSoundOcclusion(const HvVector3& point);

    // ---- The camera and the sight and fire checks (OrlSimulationMgrSight.cpp).
    SimCamera* GetCamera() const { return camera_; }
    // The soldier the camera views (its target), or null.
    ISimHuman* GetViewedSoldier() const;
    // How blinded the viewed soldier is, 0 to 1: the part of its stun still
    // to run (a flash's white-out fades as the stun wears off); 0 without one.
    float GetViewedWhiteOut() const;
    void CreateCamera();
    void DestroyCamera();
    // The tactical map: created by the (quick) start at 150 x 150 on the
    // display's top right, its handlers registered; gone at the (quick)
    // shutdown.
    OrlObstacleMap* GetTacticalMap() const { return obstacleMap_; }
    void CreateTacticalMap();
    void DestroyTacticalMap();
    // Friendly fire: false when a living soldier of the shooter's side stands
    // in the line (within radius of it) or the cone toward the target point.
    // Neither allocates nor casts a ray.
    bool IsFireLineClear(OrlSimController* shooter, const HvVector3& target, float radius);
    bool IsFireConeClear(OrlSimController* shooter, const HvVector3& target, float angle, float squaredDistance);
    // The auto-target point (every tick, after the camera): 10 units ahead
    // of the shooter's firing point, or, with the rules' auto-target mode on,
    // snapped onto the best enemy in sight inside the view cone.
    void UpdateAutoTarget();
    const HvVector3& GetAutoTargetPoint() const { return autoTargetPoint_; }
    bool IsAutoTargetFound() const { return autoTargetFound_ != 0; }
    // The avatar human (the local player's own soldier) and the current
    // player human (the one the camera follows); see OrlSimulationMgrSight.cpp.
    SimHuman* GetAvatarHuman();
    SimHuman* GetCurrentPlayerHuman() const;

    // ---- Combat ratings and campaign awards (OrlSimulationMgrRatings.cpp),
    // reading the rules through ISimRatingRules.
    static constexpr uint16_t kMsgAward = 447;
    int32_t GetLeadershipLevel(IOrlSimController* human);
    float GetLeaderBonus(SimHuman& human);
    void PostAward(IOrlSimController* soldier, int32_t kind, int32_t value);
    // The award value for a count against thresholds (3, 2, 1 from the
    // highest) and the award already held; 0 for none.
    static int32_t JudgeAward(int32_t count, int32_t held, const int32_t (&thresholds)[3]);
    // The seven values SetVoxelTestParameters stores.
    struct VoxelTestParameters {
        float indoorStart = 2.0f, indoorStep = 0.5f, outdoorStart = 4.0f, outdoorStep = 2.0f;
        int32_t steps = 10, lineChecks = 1000;
        uint8_t rewrite = 0;
    };
    const VoxelTestParameters& GetVoxelTestParameters() const { return voxelTest_; }

    // Weapon fire, hits, control and explosions
    // (OrlSimulationMgrFire.cpp: shots, hits and the weapons' relays;
    // OrlSimulationMgrControl.cpp: control transfer and observing;
    // OrlSimulationMgrBlast.cpp: detonations and the blast floods).
    // Messages from peers act only where their sender may send them: the
    // owner of the object they name, or the server (see AcceptsFromOwner).
    static constexpr uint16_t kMsgControlRequest = 21;
    static constexpr uint16_t kMsgControlAssign = 22;
    static constexpr uint16_t kMsgViewSubject = 23;
    static constexpr uint16_t kMsgSubjectChanged = 24;
    static constexpr uint16_t kMsgObserveHuman = 31;
    static constexpr uint16_t kMsgReplicationOn = 73;
    static constexpr uint16_t kMsgInterfaceDiffers = 211;
    static constexpr uint16_t kMsgShotFired = 386;
    static constexpr uint16_t kMsgImpactDrawn = 387;
    static constexpr uint16_t kMsgExplosionEffect = 391;
    static constexpr uint16_t kMsgPassThroughPuff = 399;
    static constexpr uint16_t kMsgResolveShot = 405;
    static constexpr uint16_t kMsgDetonateProjectile = 406;
    static constexpr uint16_t kMsgSurfaceHit = 407;
    static constexpr uint16_t kMsgObjectHit = 408;
    static constexpr uint16_t kMsgShotMissed = 409;
    static constexpr uint16_t kMsgImpactEffect = 410;
    static constexpr uint16_t kMsgWound = 411;
    static constexpr uint16_t kMsgMagazineChange = 412;
    static constexpr uint16_t kMsgFireModeChange = 413;
    static constexpr uint16_t kMsgFireWeapon = 414;
    static constexpr uint16_t kMsgReload = 415;
    static constexpr uint16_t kMsgLaunchProjectile = 416;
    static constexpr uint16_t kMsgBulletHit = 421;
    static constexpr uint16_t kMsgUseObject = 422;
    static constexpr uint16_t kMsgDetonateExplosive = 441;
    static constexpr uint16_t kMsgPlaceExplosive = 442;
    static constexpr uint16_t kMsgFireBlockEnded = 463;
    // The impact code carries a room id in its low byte.
    static constexpr int32_t kMaxImpactRooms = 256;
    // Damage points (the "damage..." helpers of objects' models) and damage
    // requests (effect message 400's "damage..." names, lower-cased). No rule
    // acts on them, so they are only recorded: the first kMaxDamageRecords
    // of each kind per mission, the later ones counted, so that a peer's
    // stream of requests cannot grow the lists without bound.
    struct DamageRecord {
        HvString name;
        uint32_t group = 0;        // a point's damage group value
        HvSimRoom* room = nullptr; // a request's room
        HvVector3 position;
    };
    static constexpr size_t kMaxDamageRecords = 256;
    void AddDamagePoint(const HvString& name, uint32_t group, const HvVector3& position);
    void AddDamageRequest(const HvString& name, HvSimRoom* room, const HvVector3& position);
    const std::vector<DamageRecord>& DamagePoints() const { return damagePoints_; }
    const std::vector<DamageRecord>& DamageRequests() const { return damageRequests_; }
    uint32_t DroppedDamageRecords() const { return droppedDamageRecords_; }
    void HandleResolveShot(HvGameMessage* message);
    void HandleSurfaceHit(HvGameMessage* message);
    void HandleObjectHit(HvGameMessage* message);
    void HandleShotMissed(HvGameMessage* message);
    void HandleImpactEffect(HvGameMessage* message);
    void HandleShotFired(HvGameMessage* message);
    void HandleLaunchProjectile(HvGameMessage* message);
    void HandleWound(HvGameMessage* message);
    void HandleBulletHit(HvGameMessage* message);
    void HandleFireBlockEnded(HvGameMessage* message);
    void HandleMagazineChange(HvGameMessage* message);
    void HandleFireModeChange(HvGameMessage* message);
    void HandleFireWeapon(HvGameMessage* message);
    void HandleReload(HvGameMessage* message);
    void HandlePlaceExplosive(HvGameMessage* message);
    void HandleUseObject(HvGameMessage* message);
    // The bullet's wake: soldiers of other companies whose sphere the ray
    // meets note the shot; birds are startled.
    void AlertNearbyToShot(OrlSimController* shooter, const HvVector3& origin, const HvVector3& direction,
                           float reach);
    // A spread about d that widens as the bullet loses power from a to b.
    static HvVector3 DeflectDirection(const HvVector3& d, float a, float b);
    void ContinueBullet(OrlSimController* shooter, int8_t item, const HvVector3& start, const HvVector3& d,
                        OrlSimController* pierced, HvSimRoom* room, float power);
    // The tracer of one shot (an effect line), and the object a soldier may
    // use in front of him, or null.
    void TraceShot(HvSimRoom* room, const HvVector3& muzzle, const HvVector3& direction, OrlSimController* shooter);
    OrlSimController* FindUsableObject(SimHuman& human, float reach);
    // Control transfer (21, 22, 23) and observing (31).
    void HandleControlMessages(HvGameMessage* message);
    void SetControllerName(SimHuman* human, const HvWString& text);
    void HandleObserveHuman(HvGameMessage* message);
    // 64 / 65: the state manager's view flag set / cleared; the local
    // player's view subject becomes none / the camera's subject again.
    void HandleViewSubjectSuspend(HvGameMessage* message);
    void HandleViewSubjectResume(HvGameMessage* message);
    bool CanObserveAnyone(int8_t player);
    int32_t GetServerSoldier() const { return serverSoldier_; }
    void SetTransferSwitch(bool on) { transferSwitch_ = on ? 1 : 0; }
    // "name(kind)(delay)": schedules explosion kind after delay seconds.
    void AddGeneralExplosion(const HvString& text, HvSimRoom* room, const HvVector3& position);
    // Explosion kinds by index (the data's explosion kind table); the
    // scheduled explosions and AddGeneralExplosion read them.
    void SetExplosionKinds(const ExplosionData* kinds, int32_t count);
    // The blast of one explosion through the rooms its reach touches.
    void FloodExplosion(OrlSimController* exploding, OrlSimController* firer, OrlSimController* struck,
                        HvSimRoom* room, HvSimRoom* origin, const HvVector3& position, const ExplosionData& kind);
    void FloodDirectionalExplosion(OrlSimController* exploding, OrlSimController* firer, OrlSimController* struck,
                                   HvSimRoom* room, HvSimRoom* origin, const HvVector3& position,
                                   const HvVector3& axis, const ExplosionData& kind);
    // Once per explosion, before its blast is applied.
    void RaiseExplosionStamp() { ++explosionStamp_; }
    // The blast ray test the manager installs for every object while it runs.
    static bool BlastWayBlocked(HvSimRoom* room, const HvVector3& origin, const HvVector3& direction, float length,
                                const OrlSimController* target);
    void AlertHumansOfExplosion(OrlSimController* source, const HvVector3& position, int32_t value);
    void HandleDetonation(HvGameMessage* message);
    void ApplyBlastThroughWall(OrlSimController* detonating, OrlSimController* firer, HvSimRoom* room,
                               const HvVector3& position, const HvVector3& axis, float radius);
    // Requests 69 for a projectile (328) and an explosive (340), named
    // "Projectile<id>" and "Explosive<id>".
    void CreateProjectile(uint16_t kind, const HvVector3& position, const HvVector3& velocity, int32_t firerId,
                          uint16_t roomId, uint8_t owner);
    void CreateExplosive(uint16_t kind, const HvVector3& position, const float orientation[4], int32_t placerId,
                         uint8_t owner);
    void SetChickenRun(bool on) { chickenRun_ = on ? 1 : 0; }
    void SetSquirrelKite(bool on) { kiteSwitch_ = on ? 1 : 0; }
    // Through-wall records by surface material, and the launcher's back blast.
    void SetBlastRecords(const ExplosionData* throughWall, const ExplosionData* backBlast);
    const ExplosionData* GetExplosionKinds() const { return explosionKinds_; }
    int32_t GetExplosionKindCount() const { return explosionKindCount_; }
    const ExplosionData* GetThroughWallRecords() const { return throughWallRecords_; }
    const ExplosionData* GetBackBlastRecord() const { return backBlastRecord_; }
    // True when a message naming this object may act: a local message, one
    // from the object's owner, or one from the server.
    static bool AcceptsFromOwner(const HvGameMessage* message, const HvGameObject* object);
    // True for a local message or one from the server.
    static bool AcceptsFromServer(const HvGameMessage* message);

private:
    OrlSimController* FindObject(HvGameMessage* message, int32_t param) const;
    void FloodRooms(OrlSimController* exploding, OrlSimController* firer, OrlSimController* struck, HvSimRoom* room,
                    HvSimRoom* origin, const HvVector3& position, const ExplosionData& kind, const void* zones);
    void FireScheduledExplosion(const ScheduledExplosion& explosion);
    int32_t serverSoldier_ = -1;
    // The console's "chickenrun" switch; the kite switch is "squirrelkite".
    uint8_t chickenRun_ = 0;
    const ExplosionData* explosionKinds_ = nullptr;
    int32_t explosionKindCount_ = 0;
    const ExplosionData* throughWallRecords_ = nullptr;
    const ExplosionData* backBlastRecord_ = nullptr;

public:
    // (end of weapon fire, hits, control and explosions)

    // Schedules an explosion delay seconds from now.
    void ScheduleExplosion(float delay, uint32_t explosionIndex, const HvVector3& position, HvSimRoom* room);

    // State for tests and callers.
    bool IsMapLoaded() const { return mapLoaded_ != 0; }
    bool HasReadyNotice() const { return readyNotice_ != 0; }
    uint8_t GetEnvironmentFlag() const { return environmentFlag_; }
    // The lights-on flag that the vehicles' headlights follow is the
    // environment flag: the environment's night flag, which message 115 brings
    // from the server to every peer at each mission load (before the vehicles
    // are made, so their first run sees it), and which the mission script's
    // commands 93 and 94 switch on the local peer alone.
    bool AreLightsOn() const { return environmentFlag_ != 0; }
    void SetLightsOn(bool on) { environmentFlag_ = on ? 1 : 0; }
    uint32_t GetExplosionStamp() const { return explosionStamp_; }
    int32_t GetScheduledExplosionCount() const { return scheduledExplosions_.Count(); }
    int32_t GetPendingDeletionCount() const { return pendingDeletions_.Count(); }
    int32_t GetPendingDetachmentCount() const { return pendingDetachments_.Count(); }
    int32_t GetHumanDetailLevel() const { return humanDetailLevel_; }
    float GetSpeedFactor() const { return speedFactor_; }
    uint8_t GetTransferSwitch() const { return transferSwitch_; }

    // The path search between two points into path (emptied first); false when
    // no path was found. No map path data is held yet, so no search succeeds.
    bool FindPath(int32_t flag, const float from[3], const float to[3], OrlPath& path, int32_t last) override;
    // What the waypoint linker calls when FindPath found nothing. It has nothing
    // to give until map path data exists, and leaves the path as it is.
    void FallbackPath(OrlPath& path, int32_t limit) override;
    HvSimController* FindSimObject(int32_t objectId) override;
    bool IsHumanObject(HvSimController* object) override;
    // Every controller of the list; the marker answer is QueryWorldFlag's.
    void CollectObjectLabels(HvArray<ObjectLabel>& labels) override;

private:
    OrlSimulationMgr();
    // A weapon or stealth rating, with or without the bad-state penalty.
    float Rating(IOrlSimController* human, bool weapon, bool penalty);
    // The highest floor of any level (outdoor rooms only, if asked) over the
    // point; an equal height replaces the earlier one. False when none.
    static bool HighestFloorAt(const HvVector3& point, bool outdoorOnly, float& height,
                               const HvFloorTriangle*& triangle);
    // A class whose controllers the deletion and detachment messages queue.
    static bool IsQueuedClass(uint16_t classId);
    OrlSimController* QueuedController(HvGameMessage* message) const;
    void ClearEndOfMissionState();
    // Mission loading's shared steps.
    bool LoadRecord(HvDataFile& record, const HvString& name) const;
    void FailMissionLoad();
    // The insertion zone chosen for a soldier: a zone, none, or (a respawn
    // by the spawn table) a random place without a log line.
    struct ZoneChoice {
        const SetupFileZoneEntry* zone = nullptr;
        bool random = false;
    };
    ZoneChoice ChooseZone(const SetupFile& setup, uint32_t company, uint8_t player, bool respawn);
    void PlaceAtChosenZone(HvVector3& position, float& heading, const ZoneChoice& choice);
    // The companies below this one created with the company flag.
    uint32_t CountFlaggedCompaniesBelow(uint32_t company) const;
    // The two passes over the 36 numbered spawns: the first takes a floor
    // point that clear accepts, the second any floor point.
    bool TakeNumberedSpawn(HvVector3& position, float* heading,
                           const std::function<bool(const HvVector3&)>& clear);
    // A command line that named a mission and an organisation file starts
    // that mission at the first mission tick.
    void RunDirectStart(HvGameStateMgr& states);
    // The count the rules manager keeps per force level; see Forces.
    struct ForceCounts {
        uint32_t companies = 0;
        HvArray<uint32_t> platoons{4};
        HvArray<uint32_t> teams{8}; // by company * kMaxPlatoons + platoon
        HvArray<uint32_t> vehicles{4};
        HvArray<uint8_t> companyFlags{4}; // each company's company flag
        void Clear();
    };
    static constexpr uint32_t kMaxPlatoons = 64;

    static inline OrlSimulationMgr* s_instance = nullptr;

    uint8_t missionRunning_ = 0;
    std::vector<DamageRecord> damagePoints_, damageRequests_;
    uint32_t droppedDamageRecords_ = 0;
    int32_t humanDetailLevel_ = 1;
    OrlSimController listHead_;
    OrlSimController listTail_;
    HvHashTable<HvString, OrlSimController*>* controllerNames_ = nullptr;
    HvList<OrlSimController*> pendingDeletions_;
    HvList<OrlSimController*> pendingDetachments_;
    uint32_t randomStartRoom_ = 0;
    uint8_t mapLoaded_ = 0;
    uint16_t forceMemberCount_ = 0;
    uint8_t transferSwitch_ = 1;
    HvArray<ScheduledExplosion> scheduledExplosions_{1};
    HvArray<HvVector3> kind2Points_{1};
    uint8_t readyNotice_ = 0;
    uint8_t kiteSwitch_ = 0;
    HvString commandLineTOE_;
    float startSynchTimeout_ = 600.0f;
    HvString currentMapFile_;
    ForceCounts forceCounts_;
    uint32_t teamZones_[4] = {0, 1, 2, 3};
    uint32_t spawnZones_[36] = {};
    HvArray<HvVector3>* spawnCandidates_ = nullptr;
    VoxelTestParameters voxelTest_;
    uint8_t environmentFlag_ = 0;
    float weatherValue_ = 0.0f;
    uint32_t explosionStamp_ = 0;
    float speedFactor_ = 1.0f;
    ViewRecord viewRecord_;
    SimCamera* camera_ = nullptr;
    OrlObstacleMap* obstacleMap_ = nullptr;
    HvVector3 autoTargetPoint_;
    uint8_t autoTargetFound_ = 0;

    // Mission start, players, console and stream
    // (OrlSimulationMgrStart.cpp: mission start, soldier switching, departed
    // players and observing; OrlSimulationMgrConsole.cpp: the console
    // commands; OrlSimulationMgrStream.cpp: the stream form and the small
    // handlers). The layers above are reached through ISimSessionRules.
public:
    // The requested states of message 97.
    static constexpr uint32_t kStateReplicate = 0x06011A00;
    static constexpr uint32_t kStateFullUpdate = 0x06021A00;
    static constexpr uint32_t kStateWaiting = 0x06021A0F;
    static constexpr uint32_t kStateMissionStart = 0x04021A00;
    static constexpr uint32_t kTextTooFewTeams = 0x026001E4;
    static constexpr uint32_t kTextTooFewTeamsMore = 0x026001F8;
    // Saves hold at most this many pending explosions and recorded points;
    // a larger count is damage.
    static constexpr int32_t kMaxSavedExplosions = 4096;
    static constexpr int32_t kMaxSavedPoints = 65536;

    void HandleNetworkStateChange(HvGameMessage* message); // 97
    void HandleForceCount(HvGameMessage* message);         // 376
    void HandlePlayerLeft(HvGameMessage* message);         // 138
    void HandleNextTeam(HvGameMessage* message);           // 25
    void HandlePreviousTeam(HvGameMessage* message);       // 26
    void HandleNextMember(HvGameMessage* message);         // 27
    void HandlePreviousMember(HvGameMessage* message);     // 28
    void HandleSelectTeam(HvGameMessage* message);         // 227-229
    void HandleSkySetup(HvGameMessage* message);           // 380
    void HandleWeatherDisplay(HvGameMessage* message);     // 381
    void HandleKitBroadcast(HvGameMessage* message);       // 448
    void HandleSoldierReplaced(HvGameMessage* message);    // 344
    void HandleSetHumanMode(HvGameMessage* message);       // 432
    void HandleProjectileToggle(HvGameMessage* message);   // 458
    void HandleHumanEffectToggle(HvGameMessage* message);  // 465
    // Message 39: the chicken run ends when the state goes from kind 3 to 1.
    void OnStateChanged(HvGameMessage* message) override;

    // Departed players (observing: CanObserveAnyone, with the control transfer).
    void OnPlayerDeparted(int8_t systemId);
    void RemoveAbsentPlayers();
    SimHuman* FindFirstAvailableAIHuman();
    // The controllers of the state manager's subject and observee ids.
    OrlSimController* GetSimControllerOf();
    OrlSimController* GetObserveeController();
    // The soldier assignment of one player and the switching control check
    // (1: the soldier may be taken over).
    void ReassignPlayerSoldier(int8_t player);
    int32_t CheckSoldierControl(int32_t objectId);

    // Small operations.
    void SignalNamedObject(const HvString& name);
    // After each step of the mission load (sixteen on a full load): the
    // loading screen's dot and one frame drawn (the display's 190 and 191).
    void RefreshLoadingDisplay();
    static void CreateSimDataMgr();
    uint8_t GetStartupFlag() const { return startupFlag_; }
    uint16_t GetObjectCount() const { return objectCount_; }
    // The server soldier, as the placement code records it.
    void SetServerSoldier(int32_t id) { serverSoldier_ = id; }
    const HvArray<HvVector3>& GetRecordedPoints() const { return kind2Points_; }
    void RecordPoint(const HvVector3& point) { kind2Points_.Append(point); }
    const ScheduledExplosion* GetScheduledExplosion(int32_t i) const
    {
        return i >= 0 && i < scheduledExplosions_.Count() ? &scheduledExplosions_.Data()[i] : nullptr;
    }

    // The stream form: the base's part, then the manager's own. Read never
    // throws for the manager's part: a short or damaged part logs one line
    // and keeps what was read before it.
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    // The console's switches: chicken run (projectiles become chickens),
    // squirrel kite (the kite switch) and the speed factor.
    bool GetChickenRun() const { return chickenRun_ != 0; }
    void SetSpeedFactor(float factor) { speedFactor_ = factor; }
    // Runs one of the simulation's console commands (name, then arguments,
    // the name first as on the console); false for another name.
    bool RunConsoleCommand(int argc, char** argv);
    // The number of console commands; the manager's construction asks for it
    // so that the commands' records are linked into every program with it.
    static int32_t ConsoleCommandCount();
    // The map file of the mission loaded, empty for none.
    const HvString& GetCurrentMapName() const { return currentMapFile_; }

private:
    bool RequestRespawnIfDead(SimHuman* human);
    bool FindNextMember(int32_t& id, bool needsControl);
    bool FindPreviousMember(int32_t& id, bool needsControl);
    bool FindNextObservable(int32_t& id, bool ownCompanyOnly);
    bool FindPreviousObservable(int32_t& id, bool ownCompanyOnly);
    bool FindObservable(int32_t& id, bool ownCompanyOnly, bool forward);
    bool FindMember(int32_t& id, bool needsControl, bool forward);
    void SwitchToSoldier(int32_t newId, int32_t currentId);
    void SwitchSoldier(HvGameMessage* message, bool team, bool forward);
    SimHuman* CurrentSoldier() const;

    uint16_t objectCount_ = 0;
    uint8_t startupFlag_ = 1;

public:
    // ---- Path-search requests (OrlSimulationMgrPaths.cpp) and the awareness
    // manager (awareness/AwarenessMgr.h), which the manager owns and ticks.
    void DeletePathSearches();
    int32_t GetPathSearchCount() const { return pathSearches_.Count(); }
    AwarenessMgr* GetAwareness() const { return awareness_; }
    // The sound manager's occlusion tests, listener surroundings and voice
    // hand-over (human/SimSoundServices.h), run at the end of Update.
    SimSoundServices& GetSoundServices() { return soundServices_; }
    // The sight range: the spotting distance message 113 sets.
    float GetSightRange() const { return weatherValue_; }

    // The voxel performance test (OrlSimulationMgrVoxelTest.cpp). The report
    // goes to reportFile, or to "voxeltest.txt" in the per-user state folder
    // when it is empty.
    struct VoxelRoomResult {
        float bestSize = 0.0f;
        float bestTime = 3.4028235e38f;
    };
    // The milliseconds of one batch of line checks in the room; tests give
    // their own (null puts the room's ray-cast timing back).
    using LineCheckTimer = float (*)(HvSimRoom& room, int32_t checks);
    static void SetLineCheckTimer(LineCheckTimer timer);
    static HvString VoxelReportPath();
    bool RunVoxelPerformanceTest(const HvString& reportFile = HvString());
    void UnlinkAllFromVoxels();
    void RelinkDynamicObjects();
    // Links the object with the polygons of its room's geometry it touches.
    static void LinkObjectToPolygons(OrlSimController* object);
    const HvArray<VoxelRoomResult>& GetVoxelTestResults() const { return voxelResults_; }

    // ---- Multiplayer organisation files (OrlSimulationMgrOrganisation.cpp),
    // reading the lobby through ISimLobby; called on the server.
    static constexpr uint16_t kMsgCreateMPToe = 232;
    struct OpenPosition {
        int32_t platoon = 0, team = 0, member = 0;
        uint8_t open = 0;
    };
    void HandleCreateMPToe(HvGameMessage* message);
    void CreateCompanyTOEFiles();
    void CreateTeamTOEFiles();
    void CreateCoopTOEFile();
    void BuildPlatoonFromPlayers(int32_t platoon, TOEFile& toe, SetupFilePlatoonEntry& entry);
    void FillTeamWithActors(int32_t platoon, SetupFileTeamEntry& team, TOEFile* toe, char digit);
    void AssignLobbyPositions();
    uint32_t CollectOpenPositions();
    bool IsPositionTaken(int32_t platoon, int32_t team, int32_t member);
    void CollectUnplacedPlayers();
    void DealOpenPositions();
    void PostOrganisationFiles();
    void ShuffleInsertionOrder();
    bool HasTwoTeams();
    bool CheckLobbyReady(int32_t& reason);
    int32_t GetOrganisationFileCount() const { return organisationFileCount_; }
    const HvFileName& GetOrganisationFile(int32_t i) const { return organisationFiles_[i]; }
    uint32_t GetOpenPositionCount() const { return openPositionCount_; }
    const OpenPosition& GetOpenPosition(uint32_t i) const { return openPositions_[i]; }
    uint32_t GetPlatoonOpenCount(int32_t platoon) const { return platoonOpenCounts_[platoon - 1]; }
    uint32_t GetUnplacedPlayerCount() const { return unplacedPlayerCount_; }
    const int32_t* GetTeamOrder() const { return teamOrder_; }
    const int32_t* GetInsertionOrder() const { return insertionOrder_; }
    // The mini-map (SimMiniMap.h), made by Initialize and updated every
    // mission tick.
    SimMiniMap* GetMiniMap() override { return miniMap_; }

private:
    void SaveOrganisationFile(TOEFile& toe, const HvString& fileName);
    uint32_t NextSetupId() { return setupIdCounter_++; }
    HvFileName organisationFiles_[kOrganisationFiles];
    int32_t organisationFileCount_ = 0;
    OpenPosition openPositions_[36];
    uint32_t openPositionCount_ = 0;
    uint32_t platoonOpenCounts_[4] = {};
    int32_t unplacedPlayers_[36] = {};
    uint32_t unplacedPlayerCount_ = 0;
    int32_t teamOrder_[4] = {0, 1, 2, 3};
    int32_t insertionOrder_[36] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                   18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    uint32_t setupIdCounter_ = 0;
    SimMiniMap* miniMap_ = nullptr;

private:
    HvList<ISimPathSearch*> pathSearches_;
    int32_t pathOwnerId_ = -1;
    AwarenessMgr* awareness_ = nullptr;
    SimSoundServices soundServices_;
    HvArray<VoxelRoomResult> voxelResults_{1};
};
