// The behaviours the mission scripts hand out for one named object or one
// step of a plan: destroying a named target (a fire team's, a soldier's and
// a vehicle's), escorting and riding a vehicle, the plan's state changes and
// restarts, and the fights for a guarded zone or vehicle that the team
// engagement chooses. Included by AIBehaviors.h after the data records.
//
// None of them keeps a pointer to a simulated object, a vehicle controller
// or another behaviour across ticks: objects are looked up by name or id in
// AINamedWorld, the guarded zone or escort as the behaviour behind the
// engagement, at every update. Names from missions are only compared and
// looked up, and written to the debug log as text.
#pragma once

#include <deque>

#include "ai/controllers/AIPlatoonWaypoint.h"

// ---- destroying a named target

// Hands every member with a loaded weapon of type 5 a HumanDestroyTarget and
// waits until the target is destroyed or disabled.
class DestroyTargetBehavior : public AIBehaviorOf<DestroyTargetBehavior, DestroyTargetData, 169, 11, 2> {
public:
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
};

// One soldier aims at the target with a weapon of type 5 and fires while its
// aim is steady, until the target is destroyed or leaves the world.
class HumanDestroyTargetBehavior
    : public AIBehaviorOf<HumanDestroyTargetBehavior, HumanDestroyTargetData, 170, 12, 2> {
public:
    static constexpr float kAimDelayBase = 0.25f;
    static constexpr float kAimDelayPerUnit = 0.02f;
    static constexpr float kFiringInterval = 0.25f;
    static constexpr float kAimDelayRandom = 0.25f;
    static constexpr float kSteadyAim = 0.1f;
    // Weapon selector kinds: a firearm of weapon type 5, and the default.
    static constexpr int32_t kKindWeaponType5 = 6;
    static constexpr int32_t kKindDefault = 1;

    void SetTargetName(const HvString& name) { targetName = name; }
    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
    void ComputeAimDelay(AISoldierController* soldier);
    bool ReadyToFire(AISoldierController* soldier);

    // Drawn again every tick; not saved.
    float aimDelay = 0.0f;
};

// Aims the vehicle's turret at the target with a lobbed throw and fires its
// thrown-item weapon after each full aiming cycle.
class VehicleDestroyTargetBehavior
    : public AIBehaviorOf<VehicleDestroyTargetBehavior, VehicleDestroyTargetData, 171, 13, 2> {
public:
    enum State : int32_t { kStartAiming = 0, kAim = 1, kFire = 2 };
    static constexpr float kTolerance = 3.14159265358979f / 90.0f;
    static constexpr float kReloadTime = 7.5f;
    static constexpr float kExtraReloadMin = 2.0f;
    static constexpr float kExtraReloadMax = 5.0f;

    VehicleDestroyTargetBehavior();
    void UpdateVehicle(AIVehicleController* vehicle, bool& done, AIBehavior*& pushed) override;

    // Not saved: a behaviour read back draws a new one.
    float extraReload = 0.0f;

private:
    void ComputeAim(AIVehicleController* c, IAIVehicle* v);
    void StartAiming(AIVehicleController* c, IAIVehicle* v, float now);
    void Aim(AIVehicleController* c, IAIVehicle* v, float now);
    void Fire(AIVehicleController* c, IAIVehicle* v);
};

// ---- escorting and riding

// The members follow the named vehicle beside and behind it; when it cannot
// be found, is no vehicle, is destroyed or vanishes, they scatter into cover
// and the escort ends.
class EscortVehicleBehavior : public AIBehaviorOf<EscortVehicleBehavior, EscortVehicleData, 116, 2, 0> {
public:
    static constexpr float kCoverArc = 3.14159265358979f / 4.0f;
    static constexpr float kCoverSearchRadius = 30.0f;
    static constexpr float kGoalApproachReset = 998001.0f;

    bool ReadFields(std::istream& in) override;
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    void Disperse(AIFireTeamController* team);

    // The vehicle found by name, by game-object id (-1 until found); looked
    // up again every tick. Not saved.
    int32_t vehicleObjectId = -1;
};

// Boards the soldier onto the named vehicle (message 449) and keeps it
// aboard until the vehicle is disabled and standing, or the team unloads.
class RideBehavior : public AIBehaviorOf<RideBehavior, RideData, 159, 28, 0> {
public:
    enum Phase : int32_t { kBoard = 0, kAboard = 1, kFinished = 2 };
    static constexpr uint16_t kMsgBoard = 449;
    static constexpr float kStoppedSpeed2 = 0.01f;

    RideBehavior();
    bool ReadFields(std::istream& in) override;
    void UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*& pushed) override;
    // Gets the soldier out of the vehicle held (message 450).
    void Dismount(AISoldierController* soldier);
    void SetVehicle(const HvString& name, bool driver)
    {
        vehicleName = name;
        asDriver = driver;
    }

    // The vehicle by game-object id (-1 for none yet); looked up every tick.
    int32_t vehicleObjectId = -1;
};

// ---- plan steps

// Changes one team or member setting (kinds 1 to 13), then ends.
class TeamStateChangeBehavior : public AIBehaviorOf<TeamStateChangeBehavior, TeamStateChangeData, 135, 48, 0> {
public:
    bool IsAdvanceAtAllCosts() const { return kind == 2 && value == 2; }
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
};

// Sets the vehicle's cruise speed (kind 1), then ends.
class VehicleStateChangeBehavior
    : public AIBehaviorOf<VehicleStateChangeBehavior, VehicleStateChangeData, 139, 16, 0> {
public:
    void UpdateVehicle(AIVehicleController* vehicle, bool& done, AIBehavior*& pushed) override;
};

// Rebuilds the stack from the mission's plan `planNumber`. The behaviour
// empties the stack of all but itself, has the plan builder append the plan
// and then ends itself, so it is never deleted while it runs.
class TeamRestartPlanBehavior : public AIBehaviorOf<TeamRestartPlanBehavior, RestartPlanData, 136, 49, 0> {
public:
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
};

class VehicleRestartPlanBehavior
    : public AIBehaviorOf<VehicleRestartPlanBehavior, RestartPlanData, 168, 17, 0> {
public:
    void UpdateVehicle(AIVehicleController* vehicle, bool& done, AIBehavior*& pushed) override;
};

// Ends every behaviour of the stack but the running one at its head.
void AIEndAllButCurrent(AIBehaviorStack* stack);

// ---- fights for what the team guards

// Fights for the zone of the patrol or defence behind the engagement: posts
// members at cover points that see their threats and, every three to six
// seconds, moves the member farthest from its threat forward.
class DefendZoneBehavior : public AIBehaviorOf<DefendZoneBehavior, DefendData, 163, 42, 0> {
public:
    static constexpr float kFirstReviewMin = 6.0f;
    static constexpr float kFirstReviewMax = 12.0f;
    static constexpr float kReviewMin = 3.0f;
    static constexpr float kReviewMax = 6.0f;
    static constexpr float kFirstChance = 0.75f;
    static constexpr float kCourage = 0.666f;
    static constexpr float kForward2 = 4.0f;
    static constexpr float kNearThreat2 = 1.0f;
    static constexpr int32_t kSupporters = 2;
    static constexpr float kWatchDistance = 3.0f;
    static constexpr float kFallback = 10.0f;
    static constexpr float kMemberArc = 3.14159265358979f / 12.0f;

    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    // The zone's cover points: those of the behaviour behind the engagement
    // on the team's stack when it is a patrol or defence of a zone, else null.
    static std::deque<AIPlatoonWaypoint>* FindZonePosts(AIFireTeamController* team);
    void Deploy(AIFireTeamController* team, std::deque<AIPlatoonWaypoint>& posts);
    void Reassign(AIFireTeamController* team, std::deque<AIPlatoonWaypoint>& posts);
    static AIPlatoonWaypoint* FindPostFacing(std::deque<AIPlatoonWaypoint>& posts, AISoldierController* m,
                                             const HvVector3& threat);
    static AIPlatoonWaypoint* FindPostToward(std::deque<AIPlatoonWaypoint>& posts, AISoldierController* m,
                                             const HvVector3& threat);
    static void Post(AISoldierController* m, AIPlatoonWaypoint& w);

    // The suppression chance of the current deployment (not saved).
    float chance = kFirstChance;
};

// Fights beside the escorted vehicle: stops its AI controller, sends every
// member to cover facing its threat, and gives the vehicle back at the end.
class DefendVehicleBehavior : public AIBehaviorOf<DefendVehicleBehavior, DefendData, 164, 43, 0> {
public:
    static constexpr float kPeriodMin = 1.0f;
    static constexpr float kPeriodMax = 2.0f;
    static constexpr float kFirstChance = 0.5f;
    static constexpr float kArc = 3.14159265358979f / 4.0f;
    static constexpr float kFallback = 10.0f;

    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    void Deploy(AIFireTeamController* team);
    // Resumes the vehicle's controller when it still exists.
    void ReleaseVehicle();

    // The guarded vehicle by game-object id (-1 until found); its controller
    // is looked up every tick. Not saved.
    int32_t vehicleObjectId = -1;
    float chance = kFirstChance;
};

// The common step of both fights: cover toward p with the arc, running for
// cover first, and perhaps suppressing p (halving the chance when it does).
void AIFightFromHere(AISoldierController* m, const HvVector3& p, float arc, float& chance);

// Run-for-cover search radius and suppression spread and time of both fights.
inline constexpr float kAIDefendCoverRadius = 30.01f;
inline constexpr float kAIDefendSpread = 3.14159265358979f / 6.0f;
inline constexpr float kAIDefendSuppressMin = 3.0f;
inline constexpr float kAIDefendSuppressMax = 7.0f;
