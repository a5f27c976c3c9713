// The behaviours that move a single soldier and make it fight: walking to a
// point, engaging a threat, keeping a formation place, running for cover and
// getting unstuck. Included by AIBehaviors.h after the data records.
//
// None of them keeps a pointer to a game object or a controller across
// ticks: targets and leaders are held by object id and looked up at every
// update, so a deleted object is never used.
#pragma once

#include <memory>

class AIPathSearch;
class AIFireTeamController;
struct HvCoverPoint;

// Walks one soldier to one target position: straight while the way is clear,
// else along a path search's legs run from the sub-stack; fires on the move
// under the team's rules. Pooled ("LocationBehavior").
class LocationBehavior : public AIBehaviorOf<LocationBehavior, LocationData, 106, 1, 0> {
public:
    // The run-for-cover behaviour's type: it always walks forward.
    static constexpr int32_t kRunForCoverType = 10;
    // The cosine of 76.5 degrees: past the target along the approach.
    static constexpr float kPassedCosine = 0.233445f;
    static constexpr float kCloseEnough = 0.02f;
    static constexpr int32_t kSearchBudget = 50;
    // The least time between two detours round a standing vehicle.
    static constexpr float kVehicleDetourSeconds = 2.0f;

    LocationBehavior();
    ~LocationBehavior() override;

    void Release() override;
    void Reset() override;
    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;

    // Sets the target and its level; with a level, checks the point on it
    // (it may move to a clear standing place) and reports whether it is usable.
    bool SetTarget(const HvVector3& position, HvSimLevel* level);
    // Sets the target, finds its level and checks the point; false (logged)
    // when either fails. The target is set in every case.
    bool SetTargetPosition(const HvVector3& position);
    // Drops the route: the path search and the sub-stack's legs.
    void AbandonPath();

    // The arrival test of the move step, on the soldier's level and position.
    bool IsReached(const AISoldierController* soldier) const;
    AIPathSearch* GetPathSearch() const { return pathSearch_.get(); }

private:
    void MoveStep(AISoldierController* soldier, bool& done);
    void Steer(AISoldierController* soldier);
    void ChooseManner(AISoldierController* soldier);
    bool PathStep(AISoldierController* soldier);
    bool FireOnTheMove(AISoldierController* soldier);

    std::unique_ptr<AIPathSearch> pathSearch_;
};

// Whether one point is clear of the soldier's friends: the members of its
// fire team (the friends the AI knows of) within the cone around the line
// from the human's aim point to the point, or within the squared radius of
// the line. Used by the behaviours that fire.
bool AIIsLineClearOfFriends(AISoldierController* soldier, const HvVector3& point, float halfAngle,
                            float radiusSquared);

// The weapon skill of the soldier's human (1 without a human).
int32_t AIWeaponSkillOf(const AISoldierController* soldier);

// The fire team of a soldier, when its team is one (tests may give a plain team).
AIFireTeamController* AIFireTeamOf(const AISoldierController* soldier);

// Frees a soldier stuck at a point: one-second sidestep left, sidestep
// right, back up and walk forward, over and over, until it has left the
// point by more than its radius.
class StuckBehavior : public AIBehaviorOf<StuckBehavior, StuckData, 115, 7, 1> {
public:
    static constexpr float kManoeuvreSeconds = 1.0f;
    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
};

// Fights one target, looked up by its object id at every update. Pooled
// ("EngageThreatBehavior").
class EngageThreatBehavior : public AIBehaviorOf<EngageThreatBehavior, EngageThreatData, 112, 8, 2> {
public:
    enum Part : int32_t { kETHead = 0, kETLeftLeg = 1, kETRightLeg = 2, kETLeftArm = 3, kETRightArm = 4, kETChest = 5 };
    static constexpr float kTimeLimit = 7.0f;
    static constexpr float kClearingRoomTimeLimit = 0.75f;
    static constexpr float kAimLeadTime = 0.25f;
    static constexpr float kSingleShotInterval = 0.25f;
    static constexpr int32_t kClearRoomType = 39;
    static constexpr int32_t kLocationType = 1;

    void Release() override;
    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;

private:
    struct Tick;
    void Finish(AISoldierController* soldier, bool& done);
    bool DecideToFire(Tick& t);
    void StartAiming(Tick& t);
    void StartBurst(Tick& t);
    void ReAim(Tick& t);
    bool IsAimSettled(Tick& t);
    HvVector3 ComputeAimPoint(Tick& t);
    int32_t ChooseBodyPart(Tick& t);
};

// The cover point of the soldier's room nearest to its threat (the team's
// nearest contact, else its last contact position), or none; and the one
// nearest to the soldier's human.
const HvCoverPoint* FindCoverNearThreat(AISoldierController* soldier);
const HvCoverPoint* FindCoverNearSoldier(AISoldierController* soldier);

// Keeps a soldier at its place relative to a leader. Pooled
// ("MoveInFormationBehavior").
class MoveInFormationBehavior : public AIBehaviorOf<MoveInFormationBehavior, MoveInFormationData, 119, 3, 0> {
public:
    static constexpr float kNearSquared = 1.65f * 1.65f;
    static constexpr float kHoldSquared = 25.0f;
    static constexpr float kDetourHoldSeconds = 10.0f;

    void Release() override;
    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
    void SetLeader(const AISoldierController* leader);
    // The soldier's place: its fire team's slot (or the leader's trail
    // point) with the direction the formation faces, checked against the
    // leader's trail; false when it cannot be worked out.
    bool GetPlace(AISoldierController* soldier, AIController* leader, HvVector3& place, HvSimLevel*& placeLevel,
                  HvVector3& direction, bool& leaderRunning);
    // The place of formation slot n beside and behind a vehicle, from the
    // vehicle's box in its own frame (minimum and maximum corners), its
    // position and its forward direction, before the trail check.
    static HvVector3 VehicleSlotPlace(int32_t n, const HvVector3& boxMin, const HvVector3& boxMax,
                                      const HvVector3& position, const HvVector3& forward, float spacing);

private:
    // The place checked against the leader's trail point k.
    bool TrailCheck(AISoldierController* soldier, AIController* leader, int32_t k, HvVector3& place,
                    HvSimLevel*& placeLevel);
};

// The AI controller that drives a game object: the soldier of a human, the
// controller of a ground vehicle; none for anything else.
AIController* FindAIControllerOfObject(uint32_t objectId);

// Takes a soldier to a free cover spot hidden from a threat point.
class RunForCoverBehavior : public AIBehaviorOf<RunForCoverBehavior, RunForCoverData, 113, 10, 3> {
public:
    static constexpr float kArrivalRadius = 3.0f;

    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
    // Chooses the spot (a cover record of the level), reserves it for the
    // soldier and works out where to stand behind it.
    void SetCover(AISoldierController* soldier, const HvCoverPoint* spot, HvSimLevel* spotLevel);
    // Crouches where the soldier stands and watches the threat.
    void TakeCoverHere(AISoldierController* soldier);
};

class HvTransitionLine;

// Sends a soldier to a door in a doorway (a transition line named by the
// creator), has it open the door and aim into the opening. The door is held
// by id and looked up at every update.
class OpenSpecifiedDoorBehavior : public AIBehaviorOf<OpenSpecifiedDoorBehavior, OpenSpecifiedDoorData, 177, 29, 0> {
public:
    static constexpr float kSideOffset = 0.7f;
    static constexpr float kNearSquared = 4.0f;

    void ForEachSub() override {}
    void Reset() override;
    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
    void SetTransitionLine(HvTransitionLine* line);
    void SetDoorId(int32_t id) { doorId = id; }
    void SetCreatorValue(int32_t value) { creatorValue = value; }
    // False without a door id; true once no object has the id or the door
    // stands open; else the opened flag.
    bool IsDoorOpen() const;

    // Not saved: found again (the line) or worked out again (the points).
    HvVector3 doorPosition;
    HvVector3 standPoint;
    HvTransitionLine* transitionLine = nullptr;
};

// The part of a room throw that is not in the shared data record: the
// approach point (saved after the shared fields), the stand point (saved by
// the flashbang throw only), the one stand-point walk and the doorway's line
// (found again by name).
struct AIRoomThrowPlan {
    HvVector3 approachPoint;
    HvVector3 standPoint;
    bool walkToStandPointPending = true;
    HvTransitionLine* transitionLine = nullptr;
};

// Clears a room with a fragmentation grenade thrown through a doorway.
class FragRoomBehavior : public AIBehaviorOf<FragRoomBehavior, GrenadeRoomData, 147, 22, 0>, public AIRoomThrowPlan {
public:
    static constexpr int32_t kGrenadeKind = 3;
    static constexpr float kBackOffSeconds = 4.0f;
    static constexpr bool kSavesStandPoint = false;

    bool ReadFields(std::istream& in) override;
    void WriteFields(std::ostream& out) const override;
    void Reset() override;
    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
    void SetTransitionLine(HvTransitionLine* line);
    void OnGrenadeThrown();
};

// The flashbang twin of the fragmentation room throw.
class FlashbangRoomBehavior : public AIBehaviorOf<FlashbangRoomBehavior, GrenadeRoomData, 148, 23, 0>,
                              public AIRoomThrowPlan {
public:
    static constexpr int32_t kGrenadeKind = 4;
    static constexpr float kBackOffSeconds = 3.5f;
    static constexpr bool kSavesStandPoint = true;

    bool ReadFields(std::istream& in) override;
    void WriteFields(std::ostream& out) const override;
    void Reset() override;
    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
    void SetTransitionLine(HvTransitionLine* line);
    void OnGrenadeThrown();
};

// Fires a launcher grenade or throws a fragmentation grenade at one point,
// once, when the way is clear and no friend is near the point.
class FragLocationBehavior : public AIBehaviorOf<FragLocationBehavior, FragLocationData, 149, 24, 0> {
public:
    static constexpr float kClearRange = 10.0f;

    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
};

// Whether the soldier's team lets it throw at the point on that level: an
// autonomous fire team throws at most once in 30 s; a level and an acting
// leader are needed; no living member of the soldier's team (the friends it
// knows of) may stand within 15 units of the point.
bool AIMayThrowGrenadeAt(AISoldierController* soldier, const HvVector3& point, const HvSimLevel* level);

// Lays sweeping bursts of suppressive fire on a point (or along a
// direction) until an end time, now and then a grenade instead; side-steps
// while a friend is in the line of fire.
class SuppressBehavior : public AIBehaviorOf<SuppressBehavior, SuppressData, 146, 9, 0> {
public:
    static constexpr float kLateralSpread = 0.3f;
    static constexpr float kVerticalSpread = 0.3f;
    static constexpr float kMinimumOffset = 0.1f;
    static constexpr float kReferenceDistance = 25.0f;
    static constexpr float kLineExtension = 10.0f;
    static constexpr float kFriendRadius = 2.5f;
    static constexpr float kFireCosine = 0.866f;
    static constexpr float kDirectionReach = 50.0f;
    static constexpr float kAimLeadTime = 0.25f;

    SuppressBehavior();
    void Reset() override;
    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;

    // The grenade test: the rules, the rooms, the distance window, a 75 %
    // draw, then the team's leave.
    bool ShouldThrowGrenade(AISoldierController* soldier);
    // Squared distances from 15 to 40 units, 10 to 75 with a launcher.
    static bool IsInGrenadeWindow(float distanceSquared, bool launcher);
    void StartSweep(AISoldierController* soldier);
    // The point aimed at now and its direction from the eye.
    HvVector3 AimPoint(const HvVector3& eye, HvVector3& direction) const;
    // An offset moved away from 0 to at least the minimum magnitude (0 stays 0).
    static float AwayFromZero(float offset);

private:
    void ChooseStance(AISoldierController* soldier);
    void FireStep(AISoldierController* soldier);
    bool IsLineClear(AISoldierController* soldier);
};

// Walks a soldier to a point and places a demolition charge there; a team
// with a player calls it out and reports it.
class PlaceDemoChargeBehavior : public AIBehaviorOf<PlaceDemoChargeBehavior, PlaceDemoChargeData, 152, 21, 0> {
public:
    static constexpr int32_t kChargeKind = 5;
    static constexpr int32_t kChargeVoice = 25;
    static constexpr int32_t kChargeReport = 20;

    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;

private:
    // The one log line of a soldier without a fire team (not saved).
    bool loggedNoFireTeam_ = false;
};

// A soldier that has given up the fight: announces it once (message 430),
// then keeps surrendering with a spoken line each time its motion ends.
// Never ends by itself.
class FleeBehavior : public AIBehaviorOf<FleeBehavior, FleeData, 132, 25, 6> {
public:
    static constexpr uint16_t kMsgFled = 430;
    static constexpr int32_t kSurrenderVoice = 26;

    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
};

// A hostage: surrendered while a human of another company is near, then
// standing and waiting, then following the soldier that touched it last
// until it stands in a rescue zone, where it walks to a spot and stays.
// The touching soldier is held by its human's id, looked up at the next
// update. Never ends by itself.
class HostageBehavior : public AIBehaviorOf<HostageBehavior, HostageData, 133, 26, 0> {
public:
    static constexpr float kGuardRadiusSquared = 100.0f;
    static constexpr int32_t kHeldMotion = 456; // "2254_tsa_idle_b"
    static constexpr int32_t kHeldAnimationCode = 16;
    static constexpr uint32_t kFollowerSlot = 3;
    static constexpr uint32_t kNobody = 0xFFFFFFFFu;

    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
    // Another soldier touches this one (the avoidance calls it).
    void OnContact(AISoldierController* soldier, AISoldierController* other);
    // A living, active human of another company within the guard radius (or
    // anywhere in the building of the soldier's indoor room); posedGuardNear
    // tells whether one of them holds a motion.
    bool IsGuarded(AISoldierController* soldier, bool& posedGuardNear) const;

    // The soldier that touched the hostage last, by human id (not saved).
    uint32_t rescuerSoldierId = kNobody;

private:
    void WhileFree(AISoldierController* soldier, bool& closing);
    void WhileFollowing(AISoldierController* soldier);
};

// A captive: surrenders at once and follows the first soldier of a player's
// team (or of no fire team) that touches it, muttering now and then; when
// the following ends it waits to be picked up again. Never ends by itself.
class CaptiveBehavior : public AIBehaviorOf<CaptiveBehavior, CaptiveData, 134, 27, 0> {
public:
    static constexpr uint32_t kFollowerSlot = 3;
    static constexpr uint32_t kNobody = 0xFFFFFFFFu;
    static constexpr int32_t kSurrenderVoice = 26;
    static constexpr int32_t kLeftAloneVoice = 27;

    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
    void OnContact(AISoldierController* soldier, AISoldierController* other);
    // The muttered line for a draw of 1 to 100.
    static int32_t MutterLine(int32_t draw);

    // A player's soldier that touched the captive while it followed another,
    // by human id (not saved).
    uint32_t newLeaderId = kNobody;
};

// Hands a touching soldier to a hostage or captive: the touched soldier's
// current behaviour hears of the contact when it is one. False otherwise.
bool AIHandContactToHostage(AISoldierController* touched, AISoldierController* toucher);

// Keeps a soldier in place watching a sector (a watch point, the direction
// toward it and a half-angle): scans it, turns to the nearest known enemy in
// it, lays suppressive fire into it, adjusts the stance to its suppression or
// peeks round its cover spot, toggles the scope and can man a stationary gun.
// Done at its end time (-1: never). Pooled ("CoverAreaBehavior").
class CoverAreaBehavior : public AIBehaviorOf<CoverAreaBehavior, CoverAreaData, 120, 19, 5> {
public:
    static constexpr float kLookInterval = 3.0f;
    static constexpr float kContactMemory = 120.0f;
    static constexpr float kSuppressMemory = 10.0f;
    static constexpr float kTurnCosine = 0.999f;
    static constexpr float kNearContactSquared = 4.0f;

    void Release() override;
    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
    // Turns the sector and restarts the look-around round it.
    void SetWatchDirection(AISoldierController* soldier, const HvVector3& direction);

    void SpawnSuppress(AISoldierController* soldier);
    void AdjustStance(AISoldierController* soldier);
    void Peek(AISoldierController* soldier);
    void UseGun(AISoldierController* soldier);

private:
    void FirstUpdate(AISoldierController* soldier);
    void WatchSector(AISoldierController* soldier);
};

// A stationary gun as the cover-area behaviour sees it, by object id.
struct AIGunView {
    bool active = true;
    bool canBeMannedBy = false;
    bool behindGun = false;
    HvVector3 position;
    float aimHeight = 0.0f;
};

// The gun of that id for the soldier's human; false when no object has the
// id or it is no gun. Tests may install their own answer.
using AIGunLookup = bool (*)(int32_t gunId, AISoldierController* soldier, AIGunView& out);
void AISetGunLookup(AIGunLookup lookup);

// Advances a soldier toward a point from cover to cover: run-for-cover legs
// to free spots on the way that hide from the point, then the walk to the
// point itself, with watch pauses toward the point under fire. Done when the
// soldier has walked the probe distance, when the plan is used up, or (by
// default) when the soldier has a target.
class ProbeBehavior : public AIBehaviorOf<ProbeBehavior, ProbeData, 126, 20, 0> {
public:
    static constexpr float kLegSpacing = 3.5f;
    static constexpr float kMinimumLegDistance = kLegSpacing * 2.1f;
    static constexpr int32_t kMaxLegs = 11;
    static constexpr float kWatchPause = 2.0f;
    static constexpr float kWatchInterval = 30.0f;
    static constexpr float kWatchDistanceSquared = 25.0f;
    static constexpr float kWatchArc = 0.2617994f; // pi/12
    static constexpr float kWatchReach = 10.0f;

    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
    // The threat reaction may replace the probe with a fight.
    bool MayBeBrokenOff(const AISoldierController* soldier) const;
    // Plans the legs and the final walk on the own sub-stack.
    void BuildRoute(AISoldierController* soldier);
};
