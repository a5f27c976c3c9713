// SimVehicle: the simulated vehicle (class id 67): an OrlSimController with the
// ISimVehicle face, an equipment list of mounted weapons, an optional turret,
// passenger seats and three state records (current, received from the network,
// and the previous frame's reference). SimGroundVehicle and SimAirVehicle are
// the classes the simulation creates.
//
// Rules:
// - The model is a VehicleModel node tree built from the vehicle file's model
//   file (a ".pob" through the model loader) or by an installed model source
//   (SetModelSource, for tests and tools); a model that cannot be had fails
//   InitModels. The vehicle files come from the data manager, or from an
//   installed source (SetVehicleFileSource, for tools and the fuzz target).
// - Messages (under the vehicle's object id): 332 state update, 123 weapon
//   added, 124 accepted and ignored, 449 boarding, 450 leaving, 429 destroy.
// - Seats: seat 0 is the driver's. A boarding request takes the first free
//   seat of its kind; a second driver, a human already seated or a missing
//   human is dropped. Leaving puts the human at its seat's ejection point, or
//   at the driver seat's when its own is over no level; a human over no level
//   at all stays seated.
// - Firing runs on the owning machine. Burst counts are 16-bit; a frame time
//   that runs backwards (due below the rounds already fired) fires nothing and
//   never wraps the count.
// - Dead reckoning: updateInterval is the mean of the last 15 arrival gaps;
//   a client snaps to a received position more than 40 m away; the server
//   applies only plausible client updates and otherwise sends its own state.
// - Save form (after OrlSimController's, little-endian): placementValue u32,
//   statusFlagA u8, statusFlagB u8, vehicle-file name (HvString), hitPoints,
//   damageResistance f32, the equipment list, light count u32 and names,
//   turret (when there is one), turretSaveFlag u8, turretSavePoint 3 x f32,
//   forward 3 x f32, currentState, referenceState, node position 3 x f32 and
//   rotation 4 x f32, animPlaying u8 (+ name, start time), per seat occupied
//   u8 (+ occupant id u32), then the drawn model's state: u32 byte count and
//   the display's model state of the tree (0 bytes without a tree; a count
//   that does not fit the tree read is skipped). Read refuses (failbit, a log line) a stream that is
//   short, names an unknown vehicle file or a model the source refuses.
// - Sounds go to the installed IVehicleSounds, effects to the installed
//   IVehicleEffects; without them the vehicle is silent and shows no effect.
// - The drawn model (SimVehicleDisplay.cpp): the model file's node tree,
//   kept by the VehicleModel, stands in the render scene on a scene node of
//   the scene interface (placement 2: the vehicle's pose is pushed into the
//   root) in the render room of the vehicle's room. Once a frame the nodes
//   the simulation moved (turret, gun, wheels, tracks, body) and their
//   display states (0 lit, 3 unlit or shot out) are pushed into the tree;
//   nodes it did not move keep what an animation gave them. The scene owns
//   the tree from registration on; a tree whose scene went is not touched.
//   Without a scene interface or a render scene nothing is drawn, and a
//   model built by hand (no tree) has no animations.
// - Ray queries report the hit part: the model node whose box the ray enters
//   first (part 0, the root, when it enters none); a ray that meets a part
//   outside the shape box (a wheel below the hull) hits the vehicle there.
//   The vehicle keeps the world's centre and rotation of its shape on its
//   own pose.
// Main thread only.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/Inventory.h"
#include "foundation/HvString.h"
#include "sim/OrlSimController.h"
#include "sim/state/SimVehicleState.h"
#include "sim/vehicles/ISimVehicle.h"
#include "sim/vehicles/SimTurret.h"
#include "sim/vehicles/VehicleModel.h"

class FirearmItem;
class HvGameMessage;
class HvNode;
class HvRoom;
class HvSceneNode;
class HvSimLevel;
class VehicleFile;

struct VehicleSeat {
    HvVector3 seatPosition;
    HvVector3 seatForward{1.0f, 0.0f, 0.0f};
    HvVector3 ejectPosition;
    HvVector3 ejectForward{1.0f, 0.0f, 0.0f};
    uint8_t occupied = 0;
    uint8_t isDriverSeat = 0;
    OrlSimController* occupant = nullptr;
    uint32_t occupantId = 0xFFFFFFFFu;
};

struct WeaponEffectPoint {
    int8_t weaponIndex = -1;
    int32_t node = -1;
    HvVector3 localPosition;
    HvQuaternion localRotation;
};

class SimVehicle : public OrlSimController, public ISimVehicle {
public:
    static constexpr uint16_t kClassId = 67;
    static constexpr uint16_t kMsgState = 332;
    static constexpr uint16_t kMsgWeaponAdded = 123;
    static constexpr uint16_t kMsgIgnored = 124;
    static constexpr uint16_t kMsgBoard = 449;
    static constexpr uint16_t kMsgLeave = 450;
    static constexpr uint16_t kMsgDestroy = 429;
    static constexpr uint16_t kMsgRound = 405;
    static constexpr uint16_t kMsgBurstStart = 414;
    static constexpr uint16_t kMsgBurstStop = 415;
    static constexpr uint16_t kMsgLaunch = 416;
    static constexpr float kPostDestructionFiring = 0.3f;
    static constexpr float kSnapDistanceSquared = 1600.0f;

    // Builds a vehicle model for a model-file name; false when it has none.
    // An empty source puts the model loader back.
    using ModelSource = std::function<bool(const HvString& modelName, VehicleModel& out)>;
    static void SetModelSource(ModelSource source);
    // Finds a vehicle file by name; the data manager's table without one.
    using VehicleFileSource = std::function<VehicleFile*(const HvString& name)>;
    static void SetVehicleFileSource(VehicleFileSource source);
    // Puts an animation file's tracks onto a drawn tree; false when it
    // cannot. An empty source puts the animation loader back.
    using AnimationSource = std::function<bool(const HvString& name, HvNode* root)>;
    static void SetAnimationSource(AnimationSource source);
    // The test of "this machine is the server"; without one, not the server.
    using ServerTest = bool (*)();
    static void SetServerTest(ServerTest test);
    // The game clock's frame time and time, as the vehicle reads them.
    static float FrameTime();
    static float Now();

    explicit SimVehicle(const HvString& name);
    ~SimVehicle() override;

    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void InitFromMessage(HvGameMessage* message) override;
    HvGameObjectState* GetStateRecord() override { return &currentState; }
    void Update() override { Run(); }

    // ---- placement and loading
    bool Load(const HvString& vehicleFileName);
    virtual bool InitModels();
    virtual void PlacementHook() {}
    void InitFromPlacement(const HvString& name, const HvString& file, const HvVector3& start, uint32_t index,
                           int32_t placement, float heading);
    void SetHeading(float heading);

    // ---- the drawn model (SimVehicleDisplay.cpp)
    // A scene node for the drawn tree, standing in the current room's render
    // room; nothing without a tree or a render scene.
    virtual void RegisterWithScene();
    // The room change, and the scene node into the new room's render room.
    void SetRoom(HvSimRoom* newRoom) override;
    // The Reset slot: every weapon effect stops and the scene node leaves its
    // room's render list.
    void Refresh() override;
    // The pose, the moved nodes and the display states into the drawn tree.
    void PlaceDrawnModel();
    // Reached by the last visibility pass, with a bounding sphere.
    bool IsModelVisible() const;
    // The node's texture animation period (a track; 1.0e9 stands still).
    void SetTexturePeriod(int32_t node, float period);
    // A light node of the model into the render room of target.
    void MoveLightToRoom(int32_t node, HvSimRoom* target);
    // The render room that lists the light node's lights, or null.
    HvRoom* LightRoomOf(int32_t node) const
    {
        const auto it = lightRooms_.find(node);
        return it == lightRooms_.end() ? nullptr : it->second;
    }
    // The tagged node messages of the drawn model's root (the simulation
    // manager makes the object its name tags).
    void SendTagMessages();
    HvNodeInterface* GetModelObject() override;
    HvSceneNode* displayNode = nullptr;

    // ---- seats
    void BuildSeats(int32_t under);
    virtual HvVector3 GetSeatPosition(int32_t index);
    virtual HvQuaternion GetSeatRotation(int32_t index);
    virtual HvVector3 GetEjectPosition(int32_t index);
    virtual HvQuaternion GetEjectRotation(int32_t index);
    // Answers true when the human took a seat.
    bool Board(int32_t humanId, bool driverSeat);
    bool Leave(int32_t humanId);
    void ResolveSeatOccupants();
    // Every frame: each occupant sits at its seat, the look turned with it,
    // on the level under the seat.
    void UpdatePassengers();
    // The rooms of the children, the light nodes and the passengers after
    // the vehicle changed rooms (the log names a light or passenger over no
    // level, which keeps its room).
    void UpdateAttachedRooms();
    int32_t SeatOf(const OrlSimController* human) const;

    // ---- weapons
    void OnWeaponAdded(int8_t index, uint16_t kind, uint16_t catalogueId);
    void SelectWeapon(int32_t index);
    bool CanFireCountedWeapon(int32_t index);
    bool CanFireFirearm(int32_t index);
    bool IsTracerRound(int32_t index);
    HvVector3 GetMuzzlePosition(int32_t index);
    HvVector3 GetWeaponDirection(int32_t index);
    HvVector3 GetWeaponEffectPosition(int32_t index);
    HvVector3 GetWeaponEffectDirection(int32_t index);
    void UpdateWeapons();
    // One round of the weapon at index (the receivers of message 405 call it).
    virtual void FireRound(int32_t, uint32_t) {}
    // A firearm's current fire-mode sound; "c_claymore.wav" for other items.
    const char* GetFireSoundName(int32_t index);
    // The controller's item slots answered by the weapon operations; the
    // simulation manager's shot handlers ask CanFireItem, CanThrowItem and
    // GetMuzzleFlashPoint, take the round with ConsumeShot and show it with
    // UseItem (FireRound), as they do for a soldier.
    bool CanUseItemA(int32_t index) override { return CanFireCountedWeapon(index); }
    bool CanUseItemB(int32_t index) override { return CanFireFirearm(index); }
    bool CanFireItem(int32_t index) override { return CanFireFirearm(index); }
    bool CanThrowItem(int32_t index) override { return CanFireCountedWeapon(index); }
    HvVector3* GetItemPointA(HvVector3* out, int32_t index) override
    {
        *out = GetMuzzlePosition(index);
        return out;
    }
    HvVector3* GetMuzzleFlashPoint(HvVector3* out, int32_t index) override { return GetItemPointA(out, index); }
    // A firearm's round leaves its magazine; the fire-mode sound names the
    // fire event (empty for other items).
    HvString ConsumeShot(int32_t index) override;
    void UseItem(int32_t index, const HvVector3&) override { FireRound(index, 0); }
    // ---- hit words: bits 0-7 the hit part (a model node), bits 8-15 its
    // material (polygons carry no material record in this world: none is added)
    void EncodeHitPart(uint8_t part, uint32_t* hitCode) override
    {
        if (hitCode) *hitCode |= uint32_t(part);
    }
    void EncodeHitMaterial(const HvModelPolygon*, uint32_t*) override {}
    uint32_t DecodeHitPart(uint32_t hitCode) override { return hitCode & 0xFFu; }
    int32_t DecodeHitMaterial(uint32_t hitCode) override { return int32_t((hitCode >> 8) & 0xFFu); }
    // The ray against the shape box, reporting the model node hit as the part.
    bool IntersectRay(const HvRay& ray, const HvVector3& origin, HvVector3& localHit, HvVector3& hit,
                      float& distance, HvVector3& localNormal, HvVector3& normal, float limit,
                      const HvModelPolygon*& polygon, uint8_t& hitKind, uint32_t& hitCode, uint32_t flags,
                      uint32_t excludeMask) override;
    // The model node a ray from origin along the unit direction enters first
    // (boxes of nodes with geometry), or 0; distance: along the ray to it.
    int32_t PartAlongRay(const HvVector3& origin, const HvVector3& direction, float* distance = nullptr) const;
    // The world's view of the vehicle (centre, rotation, voxel links) brought
    // to its pose.
    void UpdateWorldData();
    bool HasTurret() const { return turret != nullptr; }
    void SetTurretTarget(const HvVector3& p)
    {
        if (turret) turret->target = p;
    }

    // ---- frame and network
    virtual void Run();
    virtual void FrameHook() {}
    virtual void FirstRunHook() {}
    virtual void UpdateFrame();
    // The named model animation's clock (the model manager plays it): ends it
    // once its length has passed.
    virtual void UpdateAnimation();
    // Starts the model's named animation; false when the scene has none.
    bool PlayAnimation(const HvString& animation);
    // The simulation's drawing step: the drawn model placed, then the light
    // level at the vehicle, every frame while it is seen, every second
    // otherwise and at once when its firing starts or stops; a vehicle seen
    // asks for its shadow while shadowsOn.
    void UpdatePlacement() override
    {
        PlaceDrawnModel();
        UpdateLighting();
    }
    void UpdateLighting();
    // Whether vehicles cast shadows: the game state's flag 0x20 clear and the
    // setting "VehicleShadowDetail" 1. Both live above this library; the
    // layer that holds them sets this (off until then).
    static bool shadowsOn;
    virtual void UpdateSpeed();
    virtual void OnDestroyMessage(HvGameMessage*) {}
    virtual bool NeedsDriver() { return false; }
    void RecordStateArrival(float now);
    void OnStateMessage(HvGameMessage* message);
    void ApplyReceivedState(bool snap);
    HvSimRoom* RoomOfPoint(const HvVector3& point, float lift);
    void FollowTransition(const HvVector3& from, const HvVector3& to);
    bool IsIntact() const { return currentState.destroyedTime == FLT_MAX; }
    bool OwnedHere() const { return IsLocallyOwned(); }
    void RequestStateRefresh();

    // ---- the vehicle's pose (the model root)
    VehicleTransform Pose() const { return VehicleTransform{currentState.position, rotation, 1.0f}; }

    // ---- IOrlSimController and ISimVehicle (one body for both faces)
    int32_t GetObjectId() const override { return objectId; }
    ISimHuman* GetSimHuman() override { return nullptr; }
    ISimVehicle* GetSimVehicle() override { return this; }
    HvSimController* GetSimController() override { return this; }
    OrlSimController* GetOrlSimController() override { return this; }
    const HvVector3* GetViewPosition() override { return &currentState.headingDir; }
    const HvVector3* GetOrientation() override;
    const HvString* GetName() override { return &name; }
    const HvVector3* GetWorldPosition() override { return &currentState.position; }
    HvSimShapeNode* GetSceneNode() override { return sceneNode; }
    HvSimShape* GetBounds() override { return bounds; }
    bool IsDisabled() override;
    bool QueryStateA() override { return false; }
    bool IsGun() override { return false; }
    bool IsHuman() override { return false; }
    bool IsVehicle() override { return true; }
    bool IsDoor() override { return false; }
    bool QueryStateB() override { return false; }
    bool QueryStateC() override { return turret != nullptr; }
    bool QueryStateD() override { return false; }
    bool QueryWorldFlag() override { return reservedA != 0; }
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
    bool QueryFlagArg(uint8_t) override { return false; }
    const HvString* GetFileName() override { return &fileName; }
    float GetSightFactor() override { return sightFactor; }
    float GetVisibilityFactor() override { return visibilityFactor; }
    const HvVector3* GetPosition() override { return &currentState.position; }
    int32_t GetPlacementValue() override { return placementValue; }
    const VehicleFile* GetVehicleFile() override { return vehicleFile; }
    bool IsHitFlagSet(uint32_t hitInfo) override { return (hitInfo & 1u) != 0; }
    int32_t GetVehicleKind() override;
    bool CheckOutOfActionFlag(uint16_t value) override { return (value & 1u) != 0; }

    bool IsDamageable() override { return true; }
    InventoryItem* GetInventoryItem(int32_t i) override { return equipment.GetItem(static_cast<int8_t>(i)); }

    // ---- fields
    std::unique_ptr<SimTurret> turret;
    uint8_t turretSaveFlag = 0;
    HvVector3 turretSavePoint;
    Inventory equipment;
    std::vector<WeaponEffectPoint> weaponEffects;
    // The firing weapon's emitter (IVehicleSounds), released with the vehicle.
    void* soundEmitter = nullptr;
    float lastLightQuery = -100.0f;
    float lastLightUpdate = -100.0f;
    uint32_t lightState = 0;
    float nextUpdateTime = 0.0f;
    float updateTimes[16] = {};
    float updateInterval = 0.0f;
    uint8_t velocityCleared = 0;
    SimVehicleState receivedState;
    SimVehicleState currentState;
    SimVehicleState referenceState;
    HvVector3 forward{1.0f, 0.0f, 0.0f};
    float damageResistance = 0.0f;
    float hitPoints = 0.0f;
    int32_t placementValue = -1;
    uint8_t animPlaying = 0;
    float animStartTime = 0.0f;
    float animDuration = 0.0f;
    HvString animName;
    OrlSimController* driver = nullptr;
    std::vector<VehicleSeat> seats;
    VehicleFile* vehicleFile = nullptr;
    uint8_t seatsNeedResolve = 0;
    uint8_t statusFlagA = 0;
    std::vector<int32_t> lights; // model nodes
    uint8_t firstRunDone = 0;
    uint8_t statusFlagB = 0;
    float stationaryTime = 0.0f;
    HvVector3 aimPoint;
    // Where the last human to leave was put down (his own LeaveVehicleSeat
    // places him there).
    HvVector3 lastEjectPoint;
    HvSimRoom* weaponRoom = nullptr;
    // The vehicle's world rotation (the model root's).
    HvQuaternion rotation;
    VehicleModel model;
    uint8_t modelsReady = 0;

protected:
    // The trigger behaviours of the selected weapon.
    enum class Trigger : uint8_t { None, Burst, Launch };
    void StartBurst();
    void ContinueBurst();
    void EndBurst();
    void FireRounds();
    void StopBurst();
    void LaunchCountedItem();
    void StartFiringEffects();
    void StopFiringEffects();
    FirearmItem* SelectedFirearm();
    const WeaponEffectPoint* EffectPointOf(int32_t index) const;
    // Posts a message from this vehicle to relation 0, 1 or 2 of the server
    // group, or (255) to the local player only. roleGated: only the peer of the
    // group's role (the server) posts it.
    void Send(HvGameMessage* message, uint8_t relation, bool roleGated = false);
    void UpdateShapeFromModel();
    HvSimLevel* FindLevel(const HvVector3& p) const;
    // Subclasses add their own fields after the base's.
    virtual void WriteOwn(std::ostream&) const {}
    virtual bool ReadOwn(std::istream&) { return true; }

    Trigger trigger_ = Trigger::None;

private:
    // False, and the scene node and tree forgotten, when the render scene
    // that held them is gone.
    bool DisplayListed();
    void ReleaseDisplay();
    void WriteModelState(std::ostream& out) const;
    bool ReadModelState(std::istream& in);
    // The length (seconds) of the tracks the drawn tree's keyframed nodes
    // hold, and the tree shown at t seconds into them.
    float DrawnAnimationLength() const;
    void ShowDrawnAnimationAt(float t);

    // What was last pushed into each drawn node.
    std::vector<VehicleTransform> shownTransforms_;
    std::vector<int32_t> shownStates_;
    std::map<int32_t, HvRoom*> lightRooms_; // light node -> the render room listing it
    std::vector<HvNode*> hiddenLights_;      // kept for its storage: the light query allocates nothing
};
