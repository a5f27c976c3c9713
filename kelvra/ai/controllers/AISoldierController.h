// AISoldierController: the AI of one simulated human, the lowest controller.
// Its fire team creates, owns, lists and updates it; once a tick it runs its
// own behaviour stack and turns the result into input for its human.
//
// The soldier never moves, turns or fires its human itself: it fills a
// control record (a SimHumanState) with the keys it wants down this tick, the
// wanted facing, field of view, item slot and bearing mode, and SendControls
// posts one input message per item that differs from the human's own record
// - the same numbered messages a player's keys produce, so an AI soldier and
// a player soldier reach their human by the same path.
//
// Control record bits (SimHumanState words): actionFlags bits 0-7 are flags
// byte 0 (forward, backward, sidestep left, sidestep right, run, shuffle,
// peek left, peek right), bit 8 is byte 1 bit 0 (toggle_stance); statusFlags
// bits 0-3 are byte 2 (use_item, change_magazine, next_selective,
// perform_action). The bearing mode travels in modeC.
//
// Stream form after the base part: see Write (AISoldierController.cpp).
// Main thread only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "ai/controllers/AIController.h"
#include "ai/controllers/AISoldierHuman.h"
#include "ai/controllers/AISoldierTeam.h"
#include "foundation/HvVector3.h"

class AIBehavior;
class AISoldierAwareness;
class AIWeaponSelector;
struct HvCoverPoint;
class HvGameMessage;
class HvObject;
class HvSimLevel;
class HvSimRoom;
class SimHumanState;
struct AIPlatoonWaypoint;

class AISoldierController : public AIController {
public:
    // Type index meaning "no current behaviour".
    static constexpr int32_t kNoBehaviour = 54;
    static constexpr int32_t kTrailSize = 7;
    static constexpr int32_t kHistorySize = 10;
    // The game constants' default throw value: the launch speed of a thrown
    // item in units per second. No game setting carries it yet; 15 throws a
    // grenade about 23 units on flat ground.
    static constexpr float kDefaultThrowValue = 15.0f;
    // A rider's view beyond the vehicle's look limit.
    static constexpr uint16_t kMsgVehicleLook = 440;

    // Control keys as bits of the record's words.
    enum Key : uint16_t {
        kForward = 1u << 0, kBackward = 1u << 1, kSidestepLeft = 1u << 2, kSidestepRight = 1u << 3,
        kRun = 1u << 4, kShuffle = 1u << 5, kPeekLeft = 1u << 6, kPeekRight = 1u << 7, kToggleStance = 1u << 8,
        kMoveKeys = kForward | kBackward | kSidestepLeft | kSidestepRight,
    };
    enum Action : uint8_t { kUseItem = 1u << 0, kChangeMagazine = 1u << 1, kNextSelective = 1u << 2,
                            kPerformAction = 1u << 3 };
    enum Suppression : int32_t { kNotSuppressed = 0, kSomewhatSuppressed = 1, kPrettySuppressed = 2,
                                 kDefinitelySuppressed = 3 };

    // Where the controller finds its human and sends its messages. The
    // default links (AISoldierDefaultLinks) reach the simulation's published
    // object manager and the published message router; tests give their own,
    // and SetLinks with an empty set goes back to those defaults for what it
    // leaves empty. findSoldier is the AI manager's to install (it needs the
    // fire teams' member lists).
    struct Links {
        // The human of an object id (kind-checked), or null.
        IAISoldierHuman* (*findHuman)(int32_t objectId) = nullptr;
        // The soldier controller of a human object id, or null.
        AISoldierController* (*findSoldier)(int32_t objectId) = nullptr;
        // The object exists and is not destroyed.
        bool (*isAlive)(int32_t objectId) = nullptr;
        // A vehicle's position and body direction; false when it is gone.
        bool (*findVehicle)(int32_t objectId, HvVector3& position, HvVector3& direction) = nullptr;
        // Input messages, addressed to the local player: takes the message
        // over (posts and releases it).
        void (*post)(HvGameMessage* message) = nullptr;
        // Role-gated posts to a group (its recipients already set): takes the
        // message over.
        void (*postGated)(HvGameMessage* message, uint8_t group) = nullptr;
        // A count that moves whenever what any human's item slots hold
        // changes (the default: the inventories' own count). Without it the
        // platoon asks every member for a launcher each time.
        uint32_t (*kitChanges)() = nullptr;
    };
    static void SetLinks(const Links& links);
    static const Links& GetLinks();

    AISoldierController();
    ~AISoldierController() override;

    // ---- AIController
    bool Read(std::istream& in, AIBehaviorReadLimits& limits) override;
    void Write(std::ostream& out) const override;
    void Update() override;
    bool IsSoldier() const override { return true; }
    int32_t GetTrailCount() const override { return trailCount; }
    HvVector3 GetTrailPoint(int32_t i) const override;
    HvSimLevel* GetTrailLevel(int32_t i) const override;
    // ForEachSub on each behaviour from the current one to the last.
    void ForEachBehaviourSub();

    // ---- the tick's parts
    void AttachHuman();
    void ResetControls();
    void SendControls();
    void SendItemSelection();
    int32_t CurrentType() const;
    AIBehavior* CurrentBehaviour() const;
    IAISoldierHuman* GetHuman() const { return human; }
    const SimHumanState& GetControls() const { return *controls; }

    // ---- movement, facing and avoidance
    void UpdatePositionCache();
    bool FacePoint(const HvVector3& point, bool gradually, const HvVector3* passedDirection = nullptr);
    bool IsFacingReached();
    void AimAt(const HvVector3& point, bool keepGradual);
    void UpdateTurning();
    // The touching vehicle's id when one is in the way, else -1.
    int32_t MoveTo(const HvVector3& point, bool performAction, const HvVector3* passedDirection = nullptr);
    void BackAwayFrom(const HvVector3& point);
    int32_t SidestepRightTo(const HvVector3& point, const HvVector3* passedDirection = nullptr);
    int32_t SidestepLeftTo(const HvVector3& point, const HvVector3* passedDirection = nullptr);
    void ReserveSpot(bool flag);
    // Holds a world cover record (by its level and index, never by pointer):
    // frees the one held before, marks this one occupied and keeps its level
    // and the position as the spot. ReleaseSpot frees it.
    void ReservePathPoint(HvSimLevel* coverLevel, int32_t coverIndex, const HvVector3& position);
    void ReleaseSpot();
    // The cover record held, or null.
    const HvCoverPoint* GetHeldCoverPoint() const;
    void RecordTrail();
    void ClearTrail();
    bool IsMovingAway() const;
    bool UpdateAvoidance();
    void AvoidVehicle(const HvVector3& position, const HvVector3& direction, float width);
    void AvoidFrag(const HvVector3& from, const HvVector3& to, float halfAngle, float rangeSquared);
    void AvoidBackblast(const HvVector3& eye, const HvVector3& back, float width);
    bool StartDetour(const HvVector3& target);
    bool AvoidSomething(const HvVector3& centre, float radius, float range, const HvVector3& target, bool sidestep);
    bool IsThreatAhead(int32_t objectId) const;
    void NoteAvoidedObject(int32_t objectId);

    // ---- stuck detection
    void UpdateStuck();

    // ---- look-around and glances
    void StartLookAround(const HvVector3& direction, float spread, float interval);
    void LookToward(const HvVector3& direction, bool fixed, bool respectSpread);
    bool GetLookPoint(HvVector3& out) const;
    bool IsLookAroundAllowed() const;
    void CheckSix();
    void Glance(const HvVector3& point, bool alarmed, bool lookOnly);
    // Riding a vehicle: message 440 (the human's id) to relation 1 of its
    // group, so the vehicle turns the rider's view.
    void SendVehicleLookMessage();
    void UpdateLookAround();

    // ---- idle motions, ambient animations and chatter
    void UpdateIdleAnimation();
    static bool AmbientAnimationToMotion(int32_t code, int32_t& motion);
    static bool AmbientAnimationNextMotion(int32_t code, int32_t& motion, int32_t previous);
    void CancelAmbientAnimation();
    void UpdateChatter();

    // ---- suppression, threat reaction and morale
    void AddNearMiss();
    void AddDistantFire();
    void AddExplosion(float strength);
    void RelieveSuppression();
    void AddFlashbang();
    void OnWounded();
    void OnTeamMateHit(bool killed);
    void OnHit();
    void OnVehicleHit();
    // The human's combat notices from the simulation's damage code (reached
    // through the AI manager's ISimHumanTeams): hit (by a friend or not),
    // killed (by a friend or not, by killerId; -1 for no killer), killed
    // victimId, destroyed vehicleId.
    void NotifyHit(bool byFriend);
    void NotifyKilled(bool byFriend, int32_t killerId);
    void NotifyKill(int32_t victimId);
    void NotifyVehicleDestroyed(int32_t vehicleId);
    void SetTarget(int32_t objectId, const HvVector3& position);
    void UpdateSuppression();
    void ReactToThreats();
    void UpdateFlee();
    void CheckLineOfFire();

    // ---- services for behaviours and teams
    bool IsAvailable() const;
    bool IsRiding() const;
    bool IsLooseHostage() const;
    bool IsSurrenderedHostage() const;
    bool IsNonCombatant() const;
    bool IsFleeing() const;
    bool IsInRoomClearingThrow() const;
    bool GetRoomClearingThrowLine(HvVector3& from, HvVector3& to) const;
    bool IsPeeking();
    void ClearBehaviours();
    void SetAlertLevel(int32_t level);
    void SetWantedStance(int32_t stance, float delay);
    void SetStartPathPoint(const AIPlatoonWaypoint* waypoint);
    void EnableScopeView() { useScopeView = true; }
    void DisableScopeView() { useScopeView = false; }
    void SelectItem(int32_t slot);
    void PressForward();
    void PressBackward();
    void PressSidestepLeft();
    void PressSidestepRight();
    void PressPeekLeft();
    void PressPeekRight();
    void KeepPeeking();
    void PressUseItem();
    void PressPerformAction();
    void TapChangeMagazine();
    void TapNextSelective();
    int32_t CountAmmo();
    int32_t CountGrenadeItems();
    int32_t CountGrenades();
    bool HasWeaponType4();
    bool HasWeaponType5();
    bool HasPrimaryWeapon();
    bool IsHoldingThrowable();
    bool IsHoldingWeaponType5();
    // Some slot holds a firearm of weapon type 5, loaded or not: a soldier
    // that does not can hold none (IsHoldingWeaponType5).
    bool CarriesWeaponType5();
    bool IsHoldingWeaponType0();
    bool IsPathToPointClear(const HvVector3& point, float radius);
    bool IsLineOfFireClear(const HvVector3& target, float spread);
    HvVector3 ComputeThrow(const HvVector3& target);
    // captiveId: the captive the human holds (-1 for none: nothing happens).
    void ReleaseHostage(int32_t captiveId);
    // Called on the rescuer (or captor) with the freed hostage's (or
    // captive's) human id: the team's rescue line and report.
    void NotifyHostageFreed(int32_t hostageId);
    // In a game type filed as "SAR" the team's rescue reaction, in any other
    // its other captive reaction.
    void NotifyCaptiveFreed(int32_t captiveId);
    // The simulation let go of the human's thrown or placed item: the current
    // room-clearing throw (FragRoom, FlashbangRoom) goes on.
    void OnPlacedCharge();
    // Opens the door for the open-door behaviour and remembers it as the one
    // being opened: true once it stands open, is destroyed or gone.
    bool OpenDoor(int32_t doorId);

    // ---- fields (see the class comment for their roles)
    uint32_t humanId = 0;
    IAISoldierHuman* human = nullptr;
    int32_t teamNumber = -1;
    std::unique_ptr<SimHumanState> controls;
    HvVector3 worldPosition;
    HvVector3 eyePosition;
    HvVector3 lastEyePosition;
    HvSimRoom* room = nullptr;
    HvSimLevel* level = nullptr;
    HvSimLevel* lastLevel = nullptr;
    HvVector3 forward;
    HvVector3 travelDirection;
    uint32_t formationSlot = 0;
    float stuckTime = 0.0f;
    bool avoiding = false;
    float idleTimer = 0.0f;
    float idlePatience = 10.0f;
    float chatterTimer = -1000.0f;
    int32_t targetId = -1;
    HvVector3 targetPosition;
    float targetTime = 0.0f;
    uint8_t keptFlag = 0;
    HvVector3 keptVector;
    HvVector3 goalPoint;
    float closestGoalApproach = 999.0f * 999.0f;
    std::unique_ptr<AISoldierAwareness> awareness;
    std::unique_ptr<AIWeaponSelector> weaponSelector;
    IAISoldierTeam* team = nullptr;
    float turnRate = 3.14159265f;
    float lookInterval = -1.0f;
    float nextLookTime = -1.0f;
    float lookSpread = 0.0f;
    HvVector3 lookDirection{1.0f, 0.0f, 0.0f};
    bool lookActive = false;
    bool lookFixed = false;
    HvVector3 glancePoint;
    int32_t glanceKind = 0;
    float lastGlanceTime = 0.0f;
    HvVector3 wantedFacing{1.0f, 0.0f, 0.0f};
    bool turnGradually = true;
    int32_t wantedStance = 0;
    float stanceToggleTime = -1.0f;
    int32_t pace = 1;
    bool spotReserved = false;
    HvVector3 spotPosition;
    HvSimLevel* spotLevel = nullptr;
    bool spotFlag = false;
    bool spotPathPoint = false;
    int32_t spotCoverIndex = -1;
    const AIPlatoonWaypoint* startWaypoint = nullptr;
    int32_t startWaypointNumber = -1;
    int32_t suppressionLevel = 0;
    int32_t morale = 0;
    float suppression = 0.0f;
    int32_t nearMissCount = 0;
    float lastNearMissTime = -1.0f;
    bool surrendered = false;
    bool noAlertChange = false;
    bool stanceLocked = false;
    bool paceLocked = false;
    bool keptFlag2 = false;
    bool directedOnly = false;
    bool keptFlag3 = true;
    int32_t currentBehaviourType = kNoBehaviour;
    bool animationPending = false;
    int32_t animationMotion = 0;
    bool holdFire = false;
    float nextFireCheckTime = -1.0f;
    bool wantNightVision = false;
    bool useScopeView = false;
    bool aiControlSeen = true;
    bool detourActive = false;
    HvVector3 detourPoint;
    float detourTime = 0.0f;
    float courage = 0.0f;
    int32_t avoidPriority = 9999;
    AISoldierController* avoidPartner = nullptr;
    HvVector3 trailPoints[kTrailSize];
    HvSimLevel* trailLevels[kTrailSize] = {};
    int32_t trailCount = 0;
    bool glanceMotionPlaying = false;
    int32_t avoidVehicleId = -1;
    bool levelIsTall = false;
    float trailDistance = 0.0f;
    float blockedTime = -1.0f;
    int32_t blockingObject = -1;
    bool walking = false;
    bool behaviourMark = false;
    float positionSampleTime = -1.0f;
    HvVector3 positionHistory[kHistorySize];
    // The last direction ComputeThrow gave this soldier (its own, not shared).
    HvVector3 throwDirection;
    bool throwDirectionSet = false;
    // Input messages posted by this soldier since it was made.
    uint32_t messagesSent = 0;
    // The point after the current location target when a route goes on
    // (cleared at the start of every tick), and when the soldier last pushed
    // a detour around a standing vehicle.
    HvVector3 nextWaypointPoint;
    bool nextWaypointSet = false;
    float lastVehicleDetourTime = -1000.0f;
    // The door OpenDoor works on (-1 none); not saved, the behaviour holds it.
    int32_t openingDoorId = -1;

private:
    void PostInput(uint16_t messageId, HvObject* value);
    void PostGated(uint16_t messageId, HvObject* value, bool toGroup);
    void SendFlag(uint16_t messageId, bool wanted, bool current);
};

// The links into the simulation and the message router (AISoldierSimLink.cpp).
AISoldierController::Links AISoldierDefaultLinks();
