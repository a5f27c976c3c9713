// The fire-team behaviours that move, patrol, hold and fight: the team move
// (TeamLocation), the zone patrol and defence, the team path and cover, the
// engagement and the open fight. They run on a fire team's stack (UpdateTeam)
// and order the members by putting soldier behaviours on their stacks; their
// soldier and vehicle updates keep the defaults. Data and stream forms are
// the records of AIBehaviors.h.
//
// The ground they plan on (levels, floors, straight paths, outdoor rooms,
// the mission's cover points) is asked of AITeamWorld.
#pragma once

#include <deque>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIPlatoonWaypoint.h"

class AIFireTeamController;
class AISoldierController;
struct AIContact;

class TeamLocationBehavior : public AIBehaviorOf<TeamLocationBehavior, TeamLocationData, 117, 30, 0> {
public:
    // Squared radii and the distance reset a move gives its walkers.
    static constexpr float kLeaderArrival2 = 25.0f;
    static constexpr float kFollowerSettle2 = 100.0f;
    static constexpr float kGoalApproachReset = 998001.0f;
    static constexpr float kCoverArc = 3.14159265f / 6.0f;
    static constexpr float kProbeDistance = 20.0f;
    static constexpr float kSignalDelay = 2.0f;

    // A player's soldier walking away from the ordered point cancels the move.
    bool IsValidFor(AIController* controller) override;
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;

    bool Plan(AIFireTeamController* team, AISoldierController* player, int32_t active);
    AISoldierController* ChoosePointMan(AIFireTeamController* team) const;
    void OrderFollowers(AIFireTeamController* team);
    void SendToFormationSpots(AIFireTeamController* team);
    bool HasArrived(AIFireTeamController* team) const;
    bool IsLeaderNearTarget(AIFireTeamController* team) const;
    bool AreMembersStill(AIFireTeamController* team) const;
    void SetMemberPace(AIFireTeamController* team, AISoldierController* player);
    void PostMoveReport(AIFireTeamController* team) const;

    // Invalid-move warnings written to the debug log (HvLog::Line).
    static inline bool debugLog = true;
};

class TeamEngagementBehavior : public AIBehaviorOf<TeamEngagementBehavior, TeamEngagementData, 121, 31, 2> {
public:
    static constexpr float kContactTimeout = 20.0f;

    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    bool IsDefendingZone() const;
    bool IsDefendingVehicle() const;
    // The guarded vehicle goes back to its controller (no vehicle
    // controllers yet: nothing to give back).
    void ReleaseVehicle();
    void Finish(AIFireTeamController* team);
    // The fight the engagement opens with, by the table: what it interrupted,
    // the platoon's waypoints and the rooms of the leader and of the contact.
    static AIBehavior* ChooseFight(AIFireTeamController* team, AIBehavior* interrupted, const AIContact* contact);
};

class OpenFightBehavior : public AIBehaviorOf<OpenFightBehavior, OpenFightData, 157, 44, 0> {
public:
    static constexpr float kPi = 3.141592653589793f;
    static constexpr float kCoverSearchRadius = 30.01f;

    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    // The member's nearest contact, else the doorway toward it, else the
    // team's last contact position.
    static HvVector3 ThreatPoint(AIFireTeamController* team, AISoldierController* member);
    static bool NobodyReacting(AIFireTeamController* team);
};

// The zone of a patrol or a defence: circles and boxes, and the mission's
// cover points inside it (posts of the shared platoon-waypoint type).
template <class Derived, uint16_t Id, int32_t Type>
class AIZoneBehaviorOf : public AIBehaviorOf<Derived, ZoneData, Id, Type, 0> {
public:
    void AddCircle(const HvVector3& centre, float radius) { this->circles.push_back({centre, radius}); }
    // Orders x and y so the first corner is the smaller; keeps each height.
    void AddBox(const HvVector3& a, const HvVector3& b);
    int32_t BuildCoverPoints();
    // Posts are never reallocated: soldiers point at the ones they hold.
    std::deque<AIPlatoonWaypoint> coverPoints;
};

class TeamPatrolZoneBehavior : public AIZoneBehaviorOf<TeamPatrolZoneBehavior, 123, 33> {
public:
    bool IsInZone(const HvVector3& point) const;
    bool ReadFields(std::istream& in) override;
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    // One try at a point of the zone from the start point on the leader's level.
    bool TryPoint(AISoldierController* leader, const HvVector3& start, HvVector3& out) const;
    bool emptyZoneLogged = false;
};

class TeamDefendZoneBehavior : public AIZoneBehaviorOf<TeamDefendZoneBehavior, 175, 53> {
public:
    ~TeamDefendZoneBehavior() override;
    bool IsInZone(const HvVector3& point) const;
    bool ReadFields(std::istream& in) override;
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    void PostMember(AIFireTeamController* team, AISoldierController* member);
    // Frees every post and the start path points of the members holding one.
    void FreePosts();

private:
    AIFireTeamController* team_ = nullptr;
};

class TeamPathBehavior : public AIBehaviorOf<TeamPathBehavior, TeamPathData, 127, 45, 0> {
public:
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    void Halt(AIFireTeamController* team);
};

class TeamCoverBehavior : public AIBehaviorOf<TeamCoverBehavior, TeamCoverData, 124, 34, 0> {
public:
    bool IsValidFor(AIController* controller) override;
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
};

// The validity test of the team cover, hold and demolition behaviours: the
// first player's soldier of the team must not be walking away from its goal.
bool AIPlayerFollowsOrder(AIController* controller);
