// SimHuman: the simulated soldier, player-controlled or driven by the AI,
// local or a copy of another machine's. An OrlSimController with class id 57
// that adds the ISimHuman face; it owns its HumanMotion, its three state
// records (network, current, previous), its inventory and two shooting
// records.
//
// Rules:
// - Construction counts the soldiers made (humansCreated) and gives each an
//   interleave phase of that count modulo 2: the first soldier 1, the next 0.
// - Load finds the actor record for an actor file name and sets up the
//   models; InitFromCreationMessage builds a soldier from the 16 parameters of
//   its creation message and refuses a message whose parameters are missing
//   or of the wrong type, or whose posture lies outside 0 to 3.
// - Bones are named by canonical number (BoneNameMap.h); a bone the
//   character lacks sits at the body's origin.
// - Outside inventory files (message 379) load by bare file name through the
//   data-file finder only, so only a file inside the data folders loads.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Inventory.h"
#include "data/ShooterData.h"
#include "foundation/HvFileName.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "foundation/HvWString.h"
#include "sim/OrlSimController.h"
#include "sim/SimHumanState.h"
#include "sim/human/AimSteadiness.h"
#include "sim/human/ISimHuman.h"

class ActorFile;
class ExplosionData;
struct GunFireMode;
struct PersistentActor;
class HumanMotion;
class HvFloorTriangle;
class HvGeometryNode;
class HvModelPolygon;
struct HvRay;
class HvSimRoom;
class HvNode;
class HvNodeInterface;
class HvRenderState;
class HvSceneNode;
class HvSimLevel;

class SimManipulatableObject;
class SimHuman : public OrlSimController, public ISimHuman {
public:
    static constexpr uint16_t kClassId = 57;
    // The human category of the world object (vehicles carry 8).
    static constexpr uint32_t kHumanCategory = 16;
    static constexpr int32_t kCreationParams = 16;
    static constexpr float kHeadHeight = 1.8f;

    // Module statics.
    static uint32_t humansCreated;
    static constexpr uint32_t interleaveDivisor = 2;
    static bool interleaveEnabled;
    static bool debugMode8086;
    static float modelUpdateTable[3];
    static bool showMotions;
    static bool showFacing;
    static bool showGuns;
    // Runs one of the module's console commands ("ToggleUseSimHumanInterleave",
    // "i8086mode", "modelupdate", "showMotions", "showFacing", "ShowGuns");
    // false for another name.
    static bool RunConsoleCommand(const std::string& name, const std::vector<std::string>& args);

    // The class registry's creator: a soldier with an empty name.
    static HvObject* Create();

    explicit SimHuman(const HvString& name);
    ~SimHuman() override;

    uint16_t GetTypeId() const override { return kClassId; }

    // Loading (the actor record and the models).
    bool Load(const HvFileName& actorFile, bool multiplayerActor);
    bool SetUpModels();
    // The actor record's kind 0 to 6 as the soldier's actorKind; other kinds
    // leave current.
    static uint8_t MapActorKind(int32_t kind, uint8_t current);
    // The actor record of the file and, in a campaign, the persistent soldier
    // of the team played whose file name is the same (his actor record then
    // replaces the catalogue's); none outside a campaign or without a match.
    void BindCampaignRecord(const HvFileName& actorFile);
    // The campaign record's wound count and wounded bones (1 to 21) on the
    // soldier; nothing without a record.
    void ApplyCampaignWounds();

    // The spawn.
    void InitFromMessage(HvGameMessage* message) override { InitFromCreationMessage(message); }
    // False, the soldier left as constructed, for a refused message.
    bool InitFromCreationMessage(HvGameMessage* message);
    // An avatar in a multiplayer game shows its owning player's name (the
    // network manager's record of that player); elsewhere, or without the
    // record, the actor's name stays.
    void TakeOwnerPlayerName();

    // Outside requests.
    // requestedMotion = the index for a registered motion (1 to 617), else 0.
    void SetRequestedMotion(int32_t index);
    bool LoadInventoryFile(const HvString& name);

    // Body frame and bone points.
    void GetBoneWorldPosition(HvVector3& out, int32_t bone);
    void WorldToBoneFrame(HvVector3& out, const HvVector3& v, int32_t bone);
    void BoneFrameToWorld(HvVector3& out, const HvVector3& v, int32_t bone);
    void UpdateUprightFrame();
    // The upright frame tilted to the floor under the pelvis and two points
    // ahead of it (a probe that meets a step of more than 1.2 is taken again
    // 0.4 further on); the floor polygon under the soldier, or the upright
    // frame, when no three consistent points are found.
    void UpdateGroundFrame();
    void UpdateSeatFrame();
    // The aim point, eye point and body points of the current pose.
    void UpdateBonePoints();
    void GetMotionVector(HvVector3& out);
    // 0 nothing within 1.2 in front of the neck along the facing, 1 a hit
    // beyond 0.96, 2 beyond 0.72, 3 nearer; a forced clearance replaces it.
    int32_t GetWallClearance();
    void SetForcedClearance(bool on) { forcedClearance = on ? 3 : 0; }
    // The obstruction test of the weapon pull-up: the wall clearance.
    int32_t CheckObstruction() { return GetWallClearance(); }

    // What the motion code asks of the soldier.
    // The weapon motion type of the firearm in hand, -1 without one.
    int32_t GetWeaponType();
    // The carriage mode (the state record's modeC) equals n.
    bool IsCarriageMode(uint32_t n) const { return currentState.modeC == n; }
    // While holdActive: 1 - (now - holdStartTime) / holdDuration, not below 0;
    // 0 without a hold.
    float GetHoldRemaining() const;
    // The reload's swap frame: FinishReload.
    void CompleteReload();
    // Message 422 to the server for the object worked on; nothing without one.
    void CompleteObjectAction();
    void GetLaunchPoint(HvVector3& out, uint8_t slot);
    // The breath effect belongs to the effects library above this one: the
    // request is counted for it to show.
    void EmitBreath() { ++breathRequests; }
    // Room to stand up here (TestHeadroom), kept in lowCeiling until the
    // next question.
    bool HasHeadroom();
    // Takes the item of the slot into the hand (SimHumanVisuals.cpp): the
    // hand model shows its model; a slot outside the inventory selects
    // nothing (255). The target field of view returns to the default.
    void SelectItem(int8_t slot);
    bool HasForcedClearance() const { return forcedClearance != 0; }

    // The visuals (SimHumanVisuals.cpp), through the scene interface.
    // Selects the motion manager's detail level min(level, count - 1);
    // nothing for a character without detail levels.
    void SetDetailLevel(int32_t level);
    // Once per displayed frame: the current mesh, the gear and the held item
    // placed on their bones, the light level and the simple shadow.
    void UpdatePlacement() override;
    // The first-person weapon model: the item in hand drawn in front of the
    // eye of a soldier the camera sees in first person (his body, and the
    // weapon on its hand, are hidden for that frame). ShowViewWeapon places
    // it for one frame in the eye's room, below and right of the line of
    // sight; HideViewWeapon takes it out of the picture again. The model is
    // the item's own shared mesh under a group of the soldier's, so the
    // weapon's named points ("MuzzleFlashPoint") and its flash are his.
    void ShowViewWeapon(HvSimRoom* eyeRoom, const HvVector3& eye, const HvVector3& look);
    void HideViewWeapon();
    // Where the view weapon's group stands, in eye space: forward, right, up.
    static constexpr float kViewWeaponForward = 0.3f, kViewWeaponRight = 0.16f, kViewWeaponUp = -0.2f;
    // The room change of every simulated object, and the render room of the
    // new room for the display node, which is drawn only from the display
    // list of the room it stands in (none without a room). The soldier's
    // model stands in for the shape of other objects, which the room change
    // tells its render room; an attached soldier, like an attached shape,
    // is not told.
    void SetRoom(HvSimRoom* newRoom) override;
    HvNodeInterface* GetModelObject() override;
    // A named point of a model in the model's own space, found through the
    // published scene interface; false without one or without the point.
    static bool GetNamedPoint(HvNodeInterface* model, const HvString& name, HvVector3& position,
                              HvQuaternion& rotation);
    // The held-item model's offset for a thrown item when the model carries
    // a "RightHandPoint", in hand space.
    static const HvVector3 kThrownItemOffset;
    // Bones (standard numbers) the six attachments follow, in slot order.
    static const int32_t kAttachmentBones[6];
    // The human the simulation camera follows in first person (set by the
    // camera; none: null): it casts no simple shadow.
    static SimHuman* firstPersonHuman;
    // Whether simple shadows are drawn at all: the game state's flag 0x20
    // clear and the player setting "HumanShadowDetail" 1. Both live above
    // this library; the layer that holds them sets this (off until then).
    static bool simpleShadowsOn;

    // The game object.
    HvGameObjectState* GetStateRecord() override { return &currentState; }
    void ResetStateRecord() override { currentState.actionFlags = 0; }
    // The base schedule, then shifted by updateInterval x a draw in -0.5..0.1,
    // so that soldiers made together do not update together.
    void ScheduleNextUpdate() override;

    // The main table.
    bool IsDamageable() override { return true; }
    uint32_t GetTargetPointCount() override { return 3; }
    InventoryItem* GetInventoryItem(int32_t slot) override;
    const HvVector3* GetEyePosition() override { return &eyePoint; }
    HvVector3* GetLocalCameraOffset(HvVector3* out) override;
    const HvVector3* GetHeadDirection() const { return &currentState.facing; }

    // IOrlSimController, answered alike through both faces.
    int32_t GetObjectId() const override { return OrlSimController::GetObjectId(); }
    ISimHuman* GetSimHuman() override { return this; }
    ISimVehicle* GetSimVehicle() override { return nullptr; }
    HvSimController* GetSimController() override { return this; }
    OrlSimController* GetOrlSimController() override { return this; }
    const HvVector3* GetViewPosition() override { return &currentState.bodyDirection; }
    const HvVector3* GetOrientation() override { return &currentState.facing; }
    const HvString* GetName() override { return &name; }
    const HvVector3* GetWorldPosition() override { return OrlSimController::GetWorldPosition(); }
    HvSimShapeNode* GetSceneNode() override { return sceneNode; }
    HvSimShape* GetBounds() override { return bounds; }
    bool IsDisabled() override { return currentState.IsDead(); }
    bool QueryStateA() override { return (currentState.woundBits & 0xF0000000u) != 0; }
    bool IsGun() override { return false; }
    bool IsHuman() override { return true; }
    bool IsVehicle() override { return false; }
    bool IsDoor() override { return false; }
    bool QueryStateB() override { return itemUseFlag != 0; }
    bool QueryStateC() override { return false; }
    bool QueryStateD() override { return currentState.stateFlag != 0; }
    bool QueryWorldFlag() override { return OrlSimController::QueryWorldFlag(); }
    bool IsInWorld() override { return detached == 0; }
    const HvVector3* GetAimPoint() override { return &aimPoint; }
    uint16_t GetLevelId() override { return OrlSimController::GetLevelId(); }
    int32_t GetRoomId() override { return OrlSimController::GetRoomId(); }
    int32_t GetRoomNumber() override { return OrlSimController::GetRoomNumber(); }
    int32_t GetIndex() override { return index; }
    IOrlSimController* GetParent() override { return OrlSimController::GetParent(); }
    IOrlSimController* GetChild(int32_t i) override { return OrlSimController::GetChild(i); }
    IOrlSimController* GetNextObject() override { return nextObject; }
    IOrlSimController* GetPreviousObject() override { return previousObject; }
    bool QueryFlagArg(uint8_t flags) override { return (flags & 1) != 0; }
    const HvString* GetFileName() override { return &fileName; }
    float GetSightFactor() override { return sightFactor; }
    float GetVisibilityFactor() override { return visibilityFactor; }

    // ISimHuman.
    const HvVector3* GetPosition() override { return &currentState.position; }
    const HvVector3* GetCameraPoint() override { return &headPoint; }
    Inventory* GetInventory() override { return &inventory; }
    const HvWString* GetDisplayName() override { return &displayName; }
    bool IsTypedItem(uint8_t slot) override;
    int32_t GetPlatoon() override { return platoonIndex; }
    int32_t GetFireTeam() override { return teamIndex; }
    int32_t GetTeamMember() override { return memberIndex; }
    const ActorFile* GetActorRecord() override { return actorRecord; }
    int32_t GetItemIndex() override { return currentState.itemIndex; }
    uint8_t GetByteA() override { return nightVisionOn; }
    HvVector3* GetBrassEjectionPosition(HvVector3* out) override { return GetBrassEjectionPoint(out); }
    // No first-person weapon model exists yet: the view's answer is the
    // world one until the first-person view draws its own weapon.
    HvVector3* GetViewBrassEjectionPosition(HvVector3* out) override { return GetBrassEjectionPoint(out); }
    bool IsHeadWounded() override { return WoundedIn(5, 7); }
    bool IsTorsoWounded() override { return WoundedIn(1, 4); }
    bool IsLeftArmWounded() override { return WoundedIn(11, 13); }
    bool IsRightArmWounded() override { return WoundedIn(8, 10); }
    bool IsLeftLegWounded() override { return WoundedIn(18, 21); }
    bool IsRightLegWounded() override { return WoundedIn(14, 17); }
    void* GetCampaignRecord() override { return campaignRecord; }
    bool IsWoundedInZone(uint32_t zone) override { return (currentState.woundBits >> (zone % 32)) & 1u; }
    bool IsSlot1Flagged() override;
    // The pending action is the manned gun: it is what the item-switch keys
    // ask to end (message 440) before they change the slot.
    bool HasPendingAction() override { return mannedGun != nullptr; }
    // The AI's answer through the installed ISimHumanTeams; false without one
    // or without a soldier controller at the soldier's numbers.
    bool IsInPlayerTeam() override;
    bool IsMale() override { return actorKind != 0; }
    uint8_t GetBodyType() override { return actorKind; }
    uint8_t SetBodyType(uint8_t value) override { return actorKind = value; }
    bool IsEnemy() override;
    ShooterData* GetBulletStats() override { return &shooterDataA; }
    ShooterData* GetBlastStats() override { return &shooterDataB; }
    void SetLastAttackerName(const HvWString& text) override { wideLabel = text; }
    const HvWString* GetLastAttackerName() override { return &wideLabel; }
    bool IsMoving() override;
    void* GetSurface() override { return floorMaterial; }
    // The voice is the sixth sound object.
    bool IsVoicePlaying() override;
    // The voice playing is given back; source (null: silence) is kept,
    // placed at the aim point in the soldier's room and started.
    void PlayVoice(void* source) override;
    // Gives every sound object back, from the first to the sixth.
    void ReleaseSounds();
    int32_t GetStance() override;
    int32_t GetValueA() override { return aiValue; }
    uint8_t GetByteB() override { return managerMark; }
    int32_t GetCompanyIndex() override { return companyIndex; }
    const HvVector3* GetHeadPoint() override { return &headPoint; }
    bool IsNightVisionOn() override { return nightVisionOn != 0; }
    void* GetMpActorEntry() override { return mpActorEntry; }
    bool IsManningGun() override { return mannedGun != nullptr; }
    int32_t GetContactCount() override { return contactCount < 4 ? contactCount : 4; }
    int32_t GetContact(int32_t i) override { return i >= 0 && i < GetContactCount() ? contacts[i] : -1; }
    int32_t GetRespawnCount() override { return respawnCount; }
    uint8_t GetNoRespawnFlag() override { return noRespawn; }
    bool CheckOutOfActionFlag(uint8_t flag) override { return (flag & 1) != 0; }
    bool IsReticleHidden() override { return reticleHidden_; }
    void SetReticleHidden(bool hidden) { reticleHidden_ = hidden; }
    bool HasScopedWeapon() override;

    // Own fields, in declaration order.
    uint8_t alwaysUpdate = 1;
    uint32_t updatePhase = 0;
    float nextUpdateDue = 0.0f;
    float receiveTimes[16] = {};
    float receiveInterval = 0.0f;
    uint8_t updateLate = 0;
    SimHumanState networkState;
    SimHumanState currentState;
    SimHumanState previousState;
    int32_t companyIndex = -1;
    int32_t platoonIndex = -1;
    int32_t teamIndex = -1;
    int32_t memberIndex = -1; // place within the fire team
    int32_t lastTargetBone = 0;
    SimHuman* leaderCache = nullptr;
    HumanMotion* motion = nullptr;
    float bodyTurnRate = 0.0f;
    float lastSpeed = 0.0f;
    HvVector3 headPoint;
    HvVector3 previousCentreOffset;
    // The objects the last movement touched, by object id (the list may
    // outlive them: a gone object is passed over when the list is read).
    int32_t contactCount = 0;
    int32_t contacts[4] = {-1, -1, -1, -1};
    HvQuaternion bodyRotation;
    const ActorFile* actorRecord = nullptr;
    void* mpActorEntry = nullptr;
    uint8_t pivotLeft = 0;
    uint8_t pivotRight = 0;
    uint8_t woundByte = 0;
    uint8_t footDownA = 1;
    uint8_t footDownB = 1;
    uint8_t footFlagC = 0;
    uint8_t inWater = 0;
    uint8_t footstepFlags[3] = {};
    float waterCheckValue = -1.0f;
    float floorTimer = -1.0f;
    // The open-eyed and closed-eyed face, made by the display for the head
    // part of the current character model; null without a display that makes
    // them. The soldier gives both back.
    HvRenderState* faceTexture = nullptr;
    HvRenderState* blinkFaceTexture = nullptr;
    // The face the head parts wear now (null: the model's own "head.hvb");
    // the next face is put on the parts that wear it.
    HvRenderState* shownFace = nullptr;
    uint8_t eyesClosed = 0;
    float nextBlinkTime = 0.0f;
    uint8_t inHitReaction = 0;
    float throwChargeTime = 0.0f;
    Inventory inventory;
    // The weapon-motion-kind-5 flag: set by GetWeaponType when the firearm
    // in hand has weapon motion type 5, cleared by any other answer; the
    // first flag query (QueryStateB) reports it and the firing code reads it
    // as the soldier's steady-aim requirement.
    uint8_t itemUseFlag = 0;
    HvVector3 aimPoint;
    HvVector3 eyePoint;
    // The six tracked body points: head, pelvis, right and left shoulder,
    // left and right hand (canonical bones 7, 1, 8, 11, 13, 10).
    HvVector3 bodyPoints[6];
    uint8_t cameraViewed = 0;
    uint8_t nightVisionOn = 0;
    OrlSimController* mannedGun = nullptr;
    // The sound manager's objects: 0 and 3 the emitters the set-up makes
    // (3 the rustle), 1 and 2 the footsteps', 5 the voice.
    void* soundHandles[6] = {};
    uint8_t switchRequest[4] = {};
    uint8_t zoomed = 0;
    uint8_t actorKind = 1;
    uint8_t nearListener = 0;
    uint32_t requestedMotion = 0;
    uint32_t requestedMotionB = 0;
    const HvFloorTriangle* floorPolygon = nullptr;
    void* floorMaterial = nullptr;
    ShooterData shooterDataA;
    ShooterData shooterDataB;
    HvWString wideLabel;
    uint8_t devicePlaced = 0;
    int32_t placedDeviceId = -1;
    uint8_t surrenderRequested = 0;
    HvFileName actorFileName;
    uint32_t spawnCode = 0;
    int32_t pendingItemValue = -1;
    int32_t blastDirection = 0;
    HvVector3 fallVelocity;
    float fallSpeed = 0.0f;
    float fallStartHeight = 0.0f;
    uint8_t landed = 0;
    uint8_t settling = 0;
    uint8_t inVehicle = 0;
    int32_t seatIndex = -1;
    HvQuaternion seatRotation;
    HvVector3 seatFacing{1.0f, 0.0f, 0.0f};
    uint8_t climbing = 0;
    uint8_t climbingPrevious = 0;
    uint8_t turningInPlace = 0;
    uint32_t actorEntryValue = 0;
    HvWString displayName;
    // The name of the player who controls the soldier, as the soldier shows it.
    HvWString controllerName;
    HvString labelText;
    int32_t aiValue = 0;
    float bodyRemovalTime = 0.0f;
    uint8_t managerMark = 0;
    float hitFlashTimer = 0.0f;
    uint8_t driving = 0;
    uint8_t firstFrame = 1;
    uint8_t itemActionFlag = 0;
    int32_t zoomStep = 0;
    uint8_t attachedEffectActive = 0;
    void* attachedEffect = nullptr;
    HvString attachmentNames[6];
    uint8_t attachmentShown[6] = {};
    float lightUpdateTime = -100.0f;
    float lightFullUpdateTime = -100.0f;
    uint8_t lightQueryState = 0;
    uint8_t weaponStowed = 0;
    uint8_t reloadRequest = 0;
    int32_t pendingMannedGunId = -1;
    uint32_t carryMode = 0;
    float nextBumpCheckTime = -1.0f;
    float timeSinceLoad = 100.0f;
    // Read by the rules manager's respawn rule. Nothing sets them yet: the
    // spawn message and the stream form carry neither, so every soldier may
    // respawn and has respawned 0 times.
    int32_t respawnCount = 0;
    uint8_t noRespawn = 0;
    // Set when the soldier's respawn has been asked for (message 337), and when
    // its player left the game and no player drives its platoon any more.
    uint8_t respawnRequested = 0;
    // Set when the soldier has been made again (message 337): he goes once.
    uint8_t respawned = 0;
    uint8_t departedPlayer = 0;
    uint8_t holdActive = 0;
    float holdStartTime = 0.0f;
    float holdDuration = 0.0f;
    uint8_t hitFlash = 0;
    uint8_t poseResetPending = 1;
    uint8_t solidToHumans = 1;
    uint8_t runIntent = 0;
    int32_t forcedClearance = 0;
    uint32_t categoryBits = kHumanCategory;
    HvSimLevel* headLevel = nullptr;
    // The weapon in hand fires this frame: the current state's triggerHeld,
    // which the trigger sets and lets go (on another peer the trigger's
    // messages 414 and 415, at a manned gun the gun's burst).
    bool Firing() const { return currentState.triggerHeld != 0; }
    // Frame values of the current state that its record does not carry.
    uint8_t airborne = 0;
    uint32_t statusWord = 0;
    float lastThrowTime = 0.0f;
    uint32_t workedObjectId = 0xFFFFFFFFu;
    uint32_t breathRequests = 0;
    uint8_t lowCeiling = 0;
    // The render side: the soldier's node in the render scene (null without
    // a scene), its model object (a group the node owns, or the soldier
    // without a node), the held-item model and the six gear models under it,
    // and the character mesh the model object shows now.
    HvSceneNode* displayNode = nullptr;
    HvNode* modelObject = nullptr;
    HvNode* handModel = nullptr;
    // The first-person weapon model (ShowViewWeapon): its scene node, its
    // group and the item mesh the group shows; viewShown while placed.
    HvSceneNode* viewNode = nullptr;
    HvNode* viewModel = nullptr;
    HvGeometryNode* viewMesh = nullptr;
    uint8_t viewShown = 0;
    HvNode* attachments[6] = {};
    HvGeometryNode* shownMesh = nullptr;
    // The firing flag at the last placement: a change asks for the light.
    uint8_t placedFiring = 0;

    // Movement, collision and smoothing (SimHumanCollision.cpp,
    // SimHumanMovement.cpp, SimHumanSmoothing.cpp).
    // One collision sub-step from oldPoint toward newPoint against the world;
    // newPoint comes back where the soldier may stand. True when a wall or
    // an object blocked it.
    bool MoveStep(HvVector3& newPoint, const HvVector3& oldPoint);
    // The airborne wall test against the room's steep polygons; to is pushed
    // out of them when pushOut is set.
    bool MoveAirborne(HvSimRoom* room, const HvVector3& from, HvVector3& to, float radius, float height,
                      bool pushOut);
    void SetFloorPolygon(const HvFloorTriangle* polygon);
    // The cylinder from the model box and the centre offset from the pose.
    void UpdateCollisionSize();
    void UpdateCentreOffset();
    // The cylinder moved from from to to against the objects near it; fills
    // the contact list. True when an object blocks; with block set, to comes
    // back pushed clear of the objects that block.
    bool SweepObjects(HvSimRoom* room, const HvVector3& from, HvVector3& to, bool block);
    // The first listed contact that still exists and is a door (a vehicle).
    OrlSimController* FindDoorInList();
    OrlSimController* FindVehicleInList();
    // The world's answer to "is there room to stand up here".
    bool TestHeadroom();
    void SetVelocityFromMotion();
    void UpdateMovement();
    void UpdateSeatedMovement();
    // Both moves' end: voxels, and on the owner the speed-change update and
    // the state the next update sends.
    void FinishMove();
    // level and centreLevel follow the move across transition lines; then the
    // room of the one that counts.
    void TrackLevels(const HvVector3& oldPoint, const HvVector3& newPoint);
    // The console's placements.
    void SetPosition(const HvVector3& p);
    bool TeleportTo(const HvVector3& p);
    void SetHeading(float yaw);
    // A remote copy's received states.
    void NoteStateReceived(float t);
    void ApplyNetworkState(uint8_t snap);

    // The sub-step of a long move and its cap.
    static constexpr float kSubStepThreshold = 0.35f;
    static constexpr float kSubStepLength = 0.35f * 0.95f;
    static constexpr int32_t kMaxSubSteps = 10;
    // A drop deeper than this starts a fall; a fall longer than it lands hard.
    static constexpr float kFallDepth = 0.85f;
    // The height above the floor within which an airborne soldier lands.
    static constexpr float kLandingHeight = 0.425f;
    // The game's arcade mode multiplies the motion's speed by 1.5. The switch
    // lives with the game settings above this library; the layer that holds
    // them sets this (off until then).
    static bool arcadeMode;
    // World queries the movement made (the benchmark reads them): cylinder
    // sweeps of levels and objects, and floor queries.
    static uint32_t sweepQueries;
    static uint32_t floorQueries;
    // A received state whose arrival this copy has not noted yet leaves the
    // receive times unset; the first arrival fills all sixteen.
    uint8_t receiveTimesSet = 0;
    // The level id of the live state (the state record does not carry one).
    uint16_t currentLevelId = 0;
    // The damage of a hard landing at landingHeight, asked on the server
    // (SimHumanDamage.cpp): leg wounds or a fatal fall through the hit
    // report. The requests are counted with the last height.
    void ApplyFallDamage(float landingHeight);
    uint32_t fallDamageRequests = 0;
    float fallDamageHeight = 0.0f;
    // Messages, input, items, stream
    // ---- messages (SimHumanMessages.cpp)
    // The ids registered after the controller's, in registration order.
    static constexpr int32_t kHandledIdCount = 40;
    static const uint16_t kHandledIds[kHandledIdCount];
    // Set by the simulation camera while it is not attached to the player's
    // body (its mode 3 or higher).
    static bool cameraDetached;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void HandleGameMessage(HvGameMessage* message) override;
    // Whether the message may drive this soldier: made on this machine, sent
    // by the soldier's owner, or, on a client, relayed by the server (which
    // checked the owner before relaying).
    bool AcceptsSender(const HvGameMessage* message) const;
    void ApplyStateMessage(HvGameMessage* message);
    void SetAnalogZoom(HvGameMessage* message);
    void SetCameraViewed(HvGameMessage* message);
    void ClearCameraViewed(HvGameMessage* message);
    void ApplyInventoryChange(HvGameMessage* message);
    void IgnoreMessage(HvGameMessage*) {}
    void LoadInventoryFileMessage(HvGameMessage* message);
    void ManGun(HvGameMessage* message);
    void ResetAllItems(HvGameMessage* message);
    void SetLabelText(HvGameMessage* message);
    void SetAiStateFlag(HvGameMessage* message);
    // Weapon-slot requests (keys 198 to 201 and 203): a change to a slot is
    // asked for, with the change sound, and the motion code carries it out
    // with a weapon-change motion (holster, then draw, which selects the
    // item) and clears the requests. Slot 0 is asked for when no other
    // request is pending and it is not in hand; slot 1 to 3 likewise, when
    // it holds an item, after a manned gun is left. Asking twice sounds once.
    void RequestWeaponSlot(int8_t slot);
    void RequestWeaponSlot0() { RequestWeaponSlot(0); }
    void RequestWeaponSlot1() { RequestWeaponSlot(1); }
    void RequestWeaponSlot2() { RequestWeaponSlot(2); }
    void RequestWeaponSlot3() { RequestWeaponSlot(3); }
    // After the slot in hand, slots 1, 2, 3, 0 in turn: the first below the
    // slot count that holds an item is requested; nothing when the search
    // comes back to the slot in hand.
    void RequestNextWeaponSlot();

    // ---- body sounds (SimHumanFrame.cpp): the footsteps, the splashes and
    // ripples of wading, the breath while running. Update runs the sound
    // step each frame: UpdateAudible, UpdateWater, UpdateFootsteps,
    // UpdateSurfaceTimer, UpdateBreath.
    static constexpr float kAudibleRangeSquared = 400.0f; // 20 units from the local player
    static constexpr float kRippleInterval = 1.0f;
    static constexpr float kShallowWater = 1.0f;
    static constexpr float kFootRaise = 0.1f;
    static constexpr float kBreathVolume = 0.12f;
    static constexpr int32_t kRightFootBone = 16, kLeftFootBone = 20;
    static constexpr int32_t kSurfaceCount = 27;
    static constexpr int32_t kWaterSurface = 10;
    // The water over a point (the surface's height, its plane's four values)
    // and the floor under it. The world keeps no water surfaces yet: the
    // default answers none; tests give their own.
    struct WaterQuery {
        float surface = 0.0f;
        float plane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        float floor = 0.0f;
    };
    using WaterQueryFn = bool (*)(const SimHuman& human, const HvVector3& point, WaterQuery& out);
    static void SetWaterQuery(WaterQueryFn query);
    // The foot's height above which it does not count as down.
    static float FootThreshold(bool right, uint16_t actionFlags, bool crouching, uint8_t bodyType);
    // The wave of a step (foot 0 left, 1 right) on the surface, or null;
    // the first step into water and out of it splashes instead.
    const char* ChooseFootstepSound(int32_t foot, int32_t surface);
    void UpdateBodySounds();
    void UpdateAudible();
    void UpdateWater();
    void UpdateFootsteps();
    void UpdateSurfaceTimer();
    void UpdateBreath();
    // The surface number of the floor under the soldier, -1 unknown.
    int32_t GetSurfaceNumber() const;
    uint8_t audible = 0;
    uint8_t wasInWater = 0;
    float rippleTime = -1.0f;
    // Message 440 with the object id to the server, while a gun is manned
    // and the soldier is owned here.
    void LeaveMannedGun();
    // The boolean the AI asks for (message 345).
    uint8_t aiStateFlag = 0;

    // ---- steering and action input (SimHumanInput.cpp)
    static constexpr float kTurnInPlaceStart = 0.78525f;
    static constexpr float kBodyTurnSpeed = 2.0f;
    static constexpr float kConsolePitchLimit = 0.1f;
    void TurnAim(float delta);
    void TurnPitch(float delta);
    void SetForwardInput(int32_t direction, int32_t speed);
    void SetSideInput(int32_t direction, int32_t speed);
    void ProcessActionInput();
    void UpdateBodyTurn();
    void UpdateHeadDirection();
    void AimAlongHead();
    // World direction of the head bone's up axis.
    HvVector3 headDirection{0.0f, 0.0f, 1.0f};

    // ---- held items (SimHumanItems.cpp)
    using ItemHandler = void (SimHuman::*)();
    enum ItemHandlerSlot : int32_t { kItemPress = 0, kItemHold = 1, kItemRelease = 2, kItemIdle = 3 };
    // The shared empty operation of an unused handler slot.
    void NoItemAction() {}
    void ThrowPress();
    void ThrowHold();
    void ThrowRelease();
    void HandHeldPress();
    void HandHeldRelease();
    // The held item's long throw starts at this charge time.
    static constexpr float kLongThrowTime = 0.25f;
    // The game constants' aiming value for every table entry while no
    // firearm is held: 1, no change to the spread.
    static constexpr float kDefaultAimingValue = 1.0f;
    ItemHandler itemHandlers[4] = {&SimHuman::NoItemAction, &SimHuman::NoItemAction, &SimHuman::NoItemAction,
                                   &SimHuman::NoItemAction};
    AimSteadiness movementBody;

    // ---- camera points (SimHumanCameraPoints.cpp)
    HvSimRoom* FindRoomOfPoint(const HvVector3& point, float eyeHeight);
    HvSimRoom* GetEyeRoom();
    // The position plus the motion's eye offset turned with the body.
    HvVector3 WorldEyePoint();
    void UpdateCameraPoints();
    // The listener test of the movement step (nearListener).
    static constexpr float kListenerRange = 20.0f;
    bool IsNearListener() const;
    // The first sound object, playing, goes to the held item's point.
    void MoveFiringSound(const HvVector3& itemPoint);

    // ---- segment hit test (SimHumanHitTest.cpp)
    // The world's ray test of the query shape answered for a soldier: hitCode
    // takes the hit-flag word; the hit-offset word, which that signature
    // cannot return, is kept in lastHitOffset.
    bool IntersectRay(const HvRay& ray, const HvVector3& origin, HvVector3& localHit, HvVector3& hit,
                      float& distance, HvVector3& localNormal, HvVector3& normal, float limit,
                      const HvModelPolygon*& polygon, uint8_t& hitKind, uint32_t& hitCode, uint32_t flags,
                      uint32_t excludeMask) override;
    bool IntersectSegment(const HvRay& ray, const HvVector3& origin, HvVector3& hitPoint, HvVector3& hitPointCopy,
                          float& distance, HvVector3& normal, HvVector3& normalCopy, float cylinderArg,
                          uint8_t& hitByte, uint32_t& boneWord, uint32_t queryFlags, uint32_t& offsetWord);
    const HvString& GetBoneName(int32_t bone) const;
    static void SetFlagBits(uint32_t bits, uint32_t& word) { word |= bits & 0xFFu; }
    // Each component clamped to -1.28..1.27 so that it stays in its byte.
    static void EncodeHitOffset(const HvVector3& offset, int32_t bone, uint32_t& word);
    static void DecodeHitOffset(HvVector3& out, uint32_t word);
    static uint32_t GetHitBone(uint32_t word) { return word & 0xFFu; }
    uint32_t lastHitOffset = 0;

    // ---- per-frame run (SimHumanFrame.cpp)
    void Update() override;
    // The display manager's frame counter, which the display layer advances.
    static uint32_t frameNumber;
    // The player's always-run option, set by the layer of the player settings.
    static bool alwaysRunOption;
    // The player settings' dead-body option byte (set by the layer that
    // holds the settings): while set, a still body's model object keeps its
    // flag.
    static bool deadBodyOption;
    // The heavy steps run: alwaysUpdate, the interleave off, or this frame is
    // the soldier's phase.
    bool PassesInterleave() const;
    // On the server, message 463 once a stun has run its time.
    void CheckHoldExpiry();
    // The run bit of a player's soldier: set while a movement key is held and
    // runIntent differs from the always-run option.
    void UpdateRunIntent();
    // The body turned a tenth of the way to the facing, or to the floor plane.
    void UpdateBodyRotation();
    void AlignBodyToFloor();
    void RunMotion();
    // Set once message 71 (remove the body) has been posted: it goes once.
    uint8_t removalRequested = 0;

    // ---- stream form (SimHumanStream.cpp)
    void Write(std::ostream& out) const override;
    // Throws HvFileException, after a log line, for a stream that ends
    // early or holds a value out of its range, models that cannot be loaded
    // or a position outside every level.
    void Read(std::istream& in) override;

    // Firing, zoom and requests
    // (SimHumanFiring.cpp: the firearm as seen and heard, the trigger, the
    // weapon queries; SimHumanZoom.cpp: zoom, the manned gun, item requests;
    // SimHumanActions.cpp: the small requests of the AI and the motion code.)
    // The values and rule switches they read: SimHumanFiring.h.
    //
    // The firearm in hand: one round spent, rounds fired counted, the gun's
    // recoil kicked into the aim; the fire mode's start sound (null for
    // anything but a firearm).
    const HvFileName* FireRound(int32_t itemIndex);
    void StartFiringEffects();
    void StopFiringEffects();
    // Owning peer only; message 413 with the new index.
    void CycleFireMode();
    // The reload motion's loading point (owning peer): the next magazine,
    // the wave, the reloading bit cleared, refill by HasUnlimitedAmmo,
    // message 412.
    void FinishReload();
    // Messages 412 and 413 on a peer that does not own the soldier.
    void SetMagazineFromPeer(uint16_t magazine, bool refill);
    void SetFireModeFromPeer(uint8_t mode);
    // Clears triggerHeld, stops the effects, message 415.
    void ReleaseTrigger();

    // The four trigger callbacks of an ordinary firearm (owning peer only).
    void TriggerPressed();
    void TriggerHeld();
    void TriggerReleased();
    void TriggerIdle();
    // Fires the rounds due since the press: one message 405 each.
    void FireDueRounds(FirearmItem* item, int32_t itemIndex);
    // The shot interval of a fire mode: base interval / (rate x rate scale),
    // the default interval for rate 0 (or no mode).
    static float ShotInterval(const GunFireMode* mode);
    // The aim frame's rotation for a shot (the view's aim for the camera's
    // human).
    HvQuaternion AimFrame();

    // Weapon and body queries.
    bool CanFireCountedWeapon(int32_t i);
    bool CanFireFirearm(int32_t i);
    bool CanUseHandHeld(int32_t i);
    HvVector3* GetMuzzlePosition(HvVector3* out, int32_t i);
    HvVector3* GetHitPosition(HvVector3* out, uint32_t hitCode);
    HvVector3* GetReferencePoint(HvVector3* out);
    HvVector3* GetWeaponEffectPosition(HvVector3* out, int32_t i);
    bool IsTracerRound(int32_t i);
    // A tracer round is drawn through the simulation manager's TraceShot.
    void FireRound(int32_t i, const HvVector3& direction);
    bool IsDestroyed() override { return currentState.IsDead(); }
    bool IsWounded() const { return (currentState.woundBits >> 28) != 0; }
    void EmitHeadEffect();
    void SetNameText(const HvString& text) { labelText = text; }
    // The world position of a named point of the weapon model; false
    // without model or point.
    bool WeaponModelPoint(const char* pointName, HvVector3& out);
    // The main table's slots, answered with the operations above: the
    // simulation manager's shot handlers ask CanFireItem, CanThrowItem,
    // CanPlaceItem, GetMuzzleFlashPoint (the shot start), GetPartPoint,
    // ConsumeShot, UseItem (a tracer drawn), Fire, Reload, ClearFireBlock,
    // ChangeMagazine, ChangeFireMode.
    bool CanFireItem(int32_t i) override { return CanFireFirearm(i); }
    bool CanThrowItem(int32_t i) override { return CanFireCountedWeapon(i); }
    bool CanPlaceItem(int32_t i) override { return CanUseHandHeld(i); }
    HvVector3* GetItemPointA(HvVector3* out, int32_t i) override { return GetMuzzlePosition(out, i); }
    HvVector3* GetMuzzleFlashPoint(HvVector3* out, int32_t i) override { return GetMuzzlePosition(out, i); }
    HvVector3* GetTorsoPoint(HvVector3* out) override { return GetReferencePoint(out); }
    HvVector3* GetBrassEjectionPoint(HvVector3* out) override;
    HvVector3 GetPartPoint(uint32_t hitCode) override
    {
        HvVector3 p;
        return *GetHitPosition(&p, hitCode);
    }
    HvString ConsumeShot(int32_t i) override
    {
        const HvFileName* sound = FireRound(i);
        return sound ? HvString(*sound) : HvString();
    }
    void UseItem(int32_t i, const HvVector3& direction) override { FireRound(i, direction); }
    // Messages 414 and 415 from the owner: the trigger pressed and let go.
    void Fire() override { StartFiringEffects(); }
    void Reload() override { StopFiringEffects(); }
    // Message 463: the stun is over.
    void ClearFireBlock() override { SetStunned(false); }
    void ChangeMagazine(uint16_t magazine, bool refill) override { SetMagazineFromPeer(magazine, refill); }
    void ChangeFireMode(uint8_t mode) override { SetFireModeFromPeer(mode); }
    bool HasUnlimitedAmmunition() override { return HasUnlimitedAmmo(); }

    // Zoom (messages 208, 215 and the zoom-cycle keys 206, 207).
    void ZoomRequest(bool zoomIn, bool pressed);
    void ZoomNext();
    void ZoomPrevious();
    // The current magnification from fieldOfView.
    float CurrentMagnification() const;
    void SetTargetMagnification(float m);
    // Per frame: fieldOfView approaches its target; the movement limits.
    void UpdateViewAndLimits();
    // Message 439: the soldier mans the gun of that id.
    void ManGunById(int32_t gunId);
    void GunTriggerPressed();
    void GunTriggerHeld();
    void GunTriggerReleased();
    void GunTriggerIdle();
    // The mission start's fire mode for a player's soldier (message 413).
    void ApplyPreferredFireMode();

    // Requests and state tests.
    void SetRequestedMotionB(int32_t index);
    void ResetMotionState();
    bool HasItemInHand();
    void CheckAutoReload();
    bool HasUnlimitedAmmo();
    bool HasLowVoiceType() const;
    // Message 345 to the server when value differs from stateFlag.
    void RequestStateFlag(bool value);
    void SetStunned(bool on) { holdActive = on ? 1 : 0; }
    float GetStunFactor() const { return GetHoldRemaining(); }
    void SetLight(bool on);
    // The blink, once a frame: when the game time passes nextBlinkTime the
    // eyes close (or open again) on the head part of every character model,
    // and the next change is drawn: closed for up to 0.3 s, open for up to
    // 5 s.
    void UpdateFaceTexture();
    // Shows texture on the "head.hvb" part of every character model, the
    // last model first; nothing for a null texture or without a display.
    void ShowFace(HvRenderState* texture);
    // Gives both face textures back to the display.
    void ReleaseFaceTextures();
    void ReleaseHeldDevice();
    bool IsModeC4() const { return currentState.modeC == 4; }
    bool IsModeC1() const { return currentState.modeC == 1; }
    bool IsModeC3() const { return currentState.modeC == 3; }
    bool IsModeC2() const { return currentState.modeC == 2; }
    bool IsModeC5() const { return currentState.modeC == 5; }
    void SetModeC(uint32_t value) { currentState.modeC = value; }
    // A vehicle seat (called by the vehicle): the soldier sits at the seat
    // in stance 3, or stands up at position facing forward's horizontal.
    void EnterVehicleSeat(const HvVector3& seatPosition, const HvQuaternion& seatTurn, HvSimLevel* seatLevel,
                          int32_t vehicleId, int32_t seat = -1);
    void LeaveVehicleSeat(const HvVector3& position, const HvVector3& forward, HvSimLevel* newLevel);
    // The seat's rotation and position; without keepLook the look turns
    // with the seat.
    void SetSeatTransform(const HvQuaternion& rotation, const HvVector3& position, bool keepLook);
    // The level becomes body and head level; its room the soldier's.
    void SetLevel(HvSimLevel* newLevel);
    // The use key: the usable object in front, else a climb.
    void Use();
    // The use key on an unlocked door (the door motion), a locked one (the
    // player's notice) and a manipulatable object (its use motion).
    void UseDoor(OrlSimController& door);
    void UseManipulatable(SimManipulatableObject& device, int32_t stance);
    // 0 no climb, 1 a high climb (a ledge 1.0 to 1.2 up), 2 a low one
    // (0.79 to 1.0); the motion's climb height is set for it.
    int32_t FindClimb();
    void StartClimb(int32_t kind);

    // Fields.
    // The effects layer's handle of the muzzle flash (the hand model, the
    // node the held weapon hangs under, while the soldier is drawn) and the
    // sound layer's firing-sound object, null without them.
    void* muzzleEffect = nullptr;
    void* firingSound = nullptr;
    // Keeps the firing sound at the item point of the item in hand.
    void UpdateItemSoundPosition();
    // The light effect while it is on.
    uint8_t lightOn = 0;
    void* lightEffect = nullptr;
    // The vehicle the soldier sits in (-1 none) and the seat's heading and
    // pitch at the last seat transform.
    int32_t vehicleId = -1;
    float seatHeading = 0.0f;
    float seatPitch = 0.0f;
    // The zoom step (0 to 3) of a class-0 hand-held sight.
    int32_t handHeldZoomStep = 0;
    // The three movement limits that follow the zoom and the posture.
    float movementLimitA = 0.0f;
    float movementLimitB = 0.0f;
    float movementLimitC = 0.0f;
    float loadValue = 0.0f;
    // The gun trigger callbacks replace the firearm's while a gun is manned;
    // the gun is reached through the props' SimGun.
    uint8_t gunCallbacks = 0;
    bool reticleHidden_ = false;

private:
    // SetUpModels' render steps: the scene node and the model object; the
    // hand model and the gear (once the motion has named the gear).
    void CreateVisuals();
    void CreateGear();
    // The model object shows the mesh in place of the one it showed.
    void ShowMesh(HvGeometryNode* mesh);
    // Gives every render object back; the meshes the soldier only shows (the
    // character's and the held item's) stay with their owners.
    void ReleaseVisuals();
    // An attached effect still on goes back through the effects manager with
    // the node it hangs on; the flag and the handle are cleared in any case.
    void ReleaseAttachedEffect();
    // Takes every shown model out of the hand model without releasing it.
    void EmptyHandModel();
    // The node the firearm's flash hangs under: the first-person weapon
    // model while it is shown, else the hand model.
    void* FlashHandle() const;
    // Gives the first-person weapon model's node and group back.
    void ReleaseViewWeapon();
    bool WoundedIn(int32_t first, int32_t last) const;
    // The bone's pose relative to the body; false (origin, no rotation) for a
    // bone the character lacks.
    bool BonePose(int32_t bone, HvVector3& position, HvQuaternion& rotation);

public:
    // Hits, damage and wounds
    // ---- bullet hits and the combat model (SimHumanHits.cpp)
    // One bullet reaching the soldier, on the deciding peer: the damage
    // gate, the combat model's wound-or-kill roll, the hit report (411) and
    // on a kill the bookkeeping and the kill report (451). power comes in as
    // the bullet power left (1.0 for a fresh shot) and goes out as what is
    // left beyond this body (0 or below: the bullet stops).
    void BulletHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitCode, float distance,
                   const HvVector3& hitPoint, const HvVector3& surfaceVector, const HvVector3& reserved,
                   const HvVector3& shotDirection, float& power);
    // False when the soldier takes no damage now (damage disabled, the
    // rules' no-damage, "superman" for a player's soldier, "teamsuperman").
    bool PassesDamageGate();
    // The arcade and recruit adjustments of a kill chance, in place.
    void AdjustKillChance(float& chance);
    // The roll: killed when a draw is at most chance, or when the wound count
    // is at or above the skill level.
    bool RollKill(float chance);
    // The soldier's skill level, 0 to 8, from the simulation manager (0
    // without one).
    int32_t GetSkillLevel();
    // The motion's death motion for a hit on bone (0 without a motion).
    int32_t PickDeathMotion(int32_t bone);
    // Message 411 to group 1, posted only where the server role is local.
    void SendHitReport(uint8_t bone, uint8_t flags, const HvVector3& vectorA, const HvVector3& vectorB,
                       int32_t deathMotion);
    // Message 451 to the local player.
    void SendKillReport(int32_t killer);
    // The soldier a shooter stands for: itself when a soldier, a gun's
    // operator, else null.
    static SimHuman* ShooterSoldier(OrlSimController* shooter);
    // Sets the hit flag of the vehicle the soldier rides, if any.
    void MarkVehiclePassengerHit();

    // ---- blast and fall damage (SimHumanDamage.cpp)
    // Point 0 the aim point (head), 1 a random upper-body bone, 2 a random
    // leg bone; the bone is kept for GetTargetPointBone.
    HvVector3* GetTargetPoint(HvVector3* out, int32_t i) override;
    uint32_t GetTargetPointBone(int32_t) const { return static_cast<uint32_t>(lastTargetBone); }
    uint32_t GetTargetPointZone(int32_t i) override { return GetTargetPointBone(i); }
    // A blast through a wall reaches the same three points: the position of
    // part i picks its bone, which the hit-part value then gives.
    int32_t GetBlastPartCount() override { return 3; }
    HvVector3 GetBlastPartPosition(int32_t i) override;
    uint32_t GetHitPartValue(int32_t i) override { return GetTargetPointBone(i); }
    void BlastHit(OrlSimController* shooter, const ExplosionData* explosion, uint32_t hitCode, bool direct,
                  bool directional, bool inFront, bool inZone, const void* zonePlanes, float distance,
                  const HvVector3& centre, const HvVector3& towardsCentre, bool firstPoint);
    // The base blast code's call for one damage point: the soldier's blast
    // hit with the profile's explosion (nothing for a profile without one).
    void ApplyHit(OrlSimController* instigator, const OrlBlastProfile* profile, uint32_t zoneBits, bool force,
                  bool directed, bool frontSide, bool insideVolume, const OrlBlastVolume* volume, float distance,
                  const HvVector3& origin, const HvVector3& direction, bool firstPoint) override;
    // The simulation manager's shot tracer and hit-report handler.
    void ApplyRayHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitCode, float distance,
                     const HvVector3& point, const HvVector3& normal, const HvVector3& start,
                     const HvVector3& direction, float& power) override
    {
        BulletHit(shooter, gunId, hitCode, distance, point, normal, start, direction, power);
    }
    void ApplyWound(uint8_t bone, uint8_t flags, const HvVector3& vectorA, const HvVector3& vectorB,
                    int32_t deathMotion) override
    {
        ApplyHitReport(bone, flags, vectorA, vectorB, deathMotion);
    }
    // One fall wound (0x08) or a fatal fall (0x09) on bone.
    void ApplyFallHit(int32_t bone, bool survivable);
    // The fall impact before the random draw and the ground (the first five
    // steps of the fall damage).
    float FallImpact(float landingHeight);

    // ---- wound reports and hit reactions (SimHumanWounds.cpp)
    // Message 411 applied on every peer: wounds, impact effect, sounds,
    // reaction, death, stun and the campaign record.
    virtual void ApplyHitReport(uint8_t bone, uint8_t flags, const HvVector3& vectorA, const HvVector3& vectorB,
                                int32_t deathMotion);
    // "e_avatar_whump.wav" for a living player's soldier, else
    // "e_wound_whump.wav".
    const char* WoundWave() const;
    // Message 431 (voice cry) for the soldier.
    void SendVoiceCry(int32_t voiceEvent);
    // The aim's per-frame update from the soldier's stance, keys, turn,
    // wounds and skill (called from the run).
    void UpdateAimSteadiness();

    uint8_t damageEnabled = 1;
    int32_t killerId = -1;
    // Wounds received so far (campaign wounds may start it above the skill
    // level).
    int32_t woundCount = 0;
    // The campaign team-member record of a persistent soldier, or null.
    PersistentActor* campaignRecord = nullptr;
    // At most one wound sound until the body sounds clear it.
    uint8_t woundSoundPlayed = 0;
    uint8_t wasWounded = 0;
    // The stun: holdActive, holdStartTime and holdDuration.
    // The game constants' stun length.
    static constexpr float kStunLength = 4.0f;
    // Counters the benchmark and tests read: hit reports and kill reports sent.
    static uint32_t hitReportsSent;
    static uint32_t killReportsSent;
};
