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
class HvRoomGroup;
class HvSimRoom;
class HvTransitionLine;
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
    static constexpr float kDemolitionRadius = 5.0f;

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
    // The vehicle that a DefendVehicle fight stopped drives again.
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
    // The defence of the zone may post members at its cover points: they are
    // let go when the patrol ends.
    ~TeamPatrolZoneBehavior() override;
    bool IsInZone(const HvVector3& point) const;
    bool ReadFields(std::istream& in) override;
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    // One try at a point of the zone from the start point on the leader's level.
    bool TryPoint(AISoldierController* leader, const HvVector3& start, HvVector3& out) const;
    bool emptyZoneLogged = false;

private:
    AIFireTeamController* team_ = nullptr;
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
    // A gun nearer than 3.0 (squared) to the position may be manned.
    static constexpr float kGunReach2 = 9.0f;
    bool IsValidFor(AIController* controller) override;
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
};

// Sends an entry man and a second man through a doorway to path points of
// the room beyond it; done when the entry man has arrived.
class ClearRoomBehavior : public AIBehaviorOf<ClearRoomBehavior, ClearRoomData, 176, 39, 0> {
public:
    static constexpr float kSearchRadius2 = 225.0f;
    static constexpr int32_t kVoiceSent = 13;
    static constexpr int32_t kVoiceCleared = 17;
    static constexpr int32_t kRunPace = 2;

    void SetTransitionLine(HvTransitionLine* doorway);
    void SetDoorId(int32_t id) { doorId = id; }
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    // The two points of the level beyond the doorway (as seen from the
    // leader's position): the entry point with the greatest x offset from
    // the doorway centre, the second with the greatest y offset (the entry
    // point when no other qualifies). False when no point qualifies.
    static bool ChoosePoints(const HvSimLevel* level, const HvVector3& centre, HvVector3& entry, HvVector3& second);
    // The point half a normal beyond the line's first end, on the side away
    // from the given position.
    static HvVector3 RoomSidePoint(const HvTransitionLine& doorway, const HvVector3& centre, const HvVector3& from);

    // Found again from the ids and the name after a read (not saved).
    AISoldierController* entryMan = nullptr;
    AISoldierController* secondMan = nullptr;
    HvTransitionLine* line = nullptr;
    HvVector3 doorwayCentre;

private:
    bool Replan(AIFireTeamController* team, bool& done);
};

// Gets the door of a doorway opened by one AI member.
class TeamHandleOpeningDoorBehavior
    : public AIBehaviorOf<TeamHandleOpeningDoorBehavior, TeamHandleOpeningDoorData, 178, 51, 0> {
public:
    static constexpr int32_t kVoiceOpening = 14;

    void SetTransitionLine(HvTransitionLine* doorway);
    void SetDoorId(int32_t id) { doorId = id; }
    void SetOrderKind(int32_t kind) { orderKind = kind; }
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;

    // Found again from the id and the name after a read (not saved).
    AISoldierController* opener = nullptr;
    HvTransitionLine* line = nullptr;
};

// The order to throw a fragmentation (kind 3) or flashbang (kind 4) grenade
// through a doorway: a carrier throws, another member opens the door first.
class TeamDirectOrderToFragBehavior
    : public AIBehaviorOf<TeamDirectOrderToFragBehavior, TeamDirectOrderToFragData, 179, 52, 0> {
public:
    static constexpr int32_t kFrag = 3;
    static constexpr int32_t kFlashbang = 4;
    static constexpr float kWatchArc = 3.14159265f / 12.0f;

    void SetTransitionLine(HvTransitionLine* doorway);
    void SetDoorId(int32_t id) { doorId = id; }
    void SetOrderKind(int32_t kind) { orderKind = kind; }
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    // Members in order, never the acting leader nor an unavailable one.
    static AISoldierController* FindGrenadeCarrier(AIFireTeamController* team);
    static AISoldierController* FindFlashbangCarrier(AIFireTeamController* team);
    static AISoldierController* FindOtherMember(AIFireTeamController* team, const AISoldierController* excluded);

    // Found again from the ids and the name after a read (not saved).
    AISoldierController* thrower = nullptr;
    AISoldierController* doorMan = nullptr;
    HvTransitionLine* line = nullptr;

private:
    void HandOut(AIFireTeamController* team, bool& done);
};

// Takes the team into a building: first to the newest indoor contact, then
// room by room to the nearest room not yet cleared, each leg a team move.
class AttackStructureBehavior : public AIBehaviorOf<AttackStructureBehavior, AttackStructureData, 155, 40, 0> {
public:
    bool ReadFields(std::istream& in) override;
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    bool Start(AIFireTeamController* team);
    bool NextRoom(AIFireTeamController* team);
    // Depth first over adjoining rooms of the building: an adjoining room not
    // cleared first, else the search goes on through rooms not yet searched.
    HvSimRoom* FindUnclearedRoom(HvSimRoom* room);
    int32_t RoomIndex(const HvSimRoom* room) const;

    HvRoomGroup* group = nullptr;
};

// Holds the building the leader stands in: waypoints of the platoon for an
// enemy outside or inside, cover near themselves for the others, a check of
// the enemy's side every three to four seconds.
class DefendStructureBehavior : public AIBehaviorOf<DefendStructureBehavior, DefendStructureData, 156, 41, 0> {
public:
    static constexpr float kRunForCoverRadius = 5.01f;
    static constexpr float kMemberArc = 3.14159265f / 12.0f;

    bool ReadFields(std::istream& in) override;
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    bool Start(AIFireTeamController* team);
    void Deploy(AIFireTeamController* team, bool inside);
    void TurnWatches(AIFireTeamController* team);
    bool ContactInside(AIFireTeamController* team) const;
    // The soldier's nearest contact (vehicles excluded), seen through the
    // first doorway on the route when it stands on another level; false
    // without a contact.
    static bool ThreatPoint(AIFireTeamController* team, AISoldierController* soldier, HvVector3& out);

    HvRoomGroup* group = nullptr;
};

// Runs the team to a noticed point, the leader perhaps firing a grenade at it
// first; ends as soon as the team knows a threat or the move ends.
class TeamInvestigationBehavior
    : public AIBehaviorOf<TeamInvestigationBehavior, TeamInvestigationData, 122, 32, 4> {
public:
    // Squared distances between which the leader fires at the point.
    static constexpr float kThrowNear2 = 400.0f;
    static constexpr float kThrowFar2 = 900.0f;

    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
};

// Halts the team; with takeCover the members run for cover near themselves
// and watch their threats (a player's team may also probe and suppress).
class TeamHoldBehavior : public AIBehaviorOf<TeamHoldBehavior, TeamHoldData, 138, 38, 0> {
public:
    static constexpr float kCoverRadius = 10.01f;
    static constexpr float kArc = 3.14159265f / 12.0f;
    static constexpr float kProbeDistance = 2.0f;

    bool IsValidFor(AIController* controller) override;
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
};

// Every member takes cover from its nearest contact and then watches it;
// never ends by itself.
class TeamSuppressBehavior : public AIBehaviorOf<TeamSuppressBehavior, TeamSuppressData, 160, 50, 0> {
public:
    static constexpr float kCoverRadius = 30.01f;
    static constexpr float kArc = 3.14159265f / 6.0f;

    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
};

// The team's answer to a grenade: the AI members run for cover away from
// the danger point and watch a point, until the end time.
class ScatterBehavior : public AIBehaviorOf<ScatterBehavior, ScatterData, 158, 35, 0> {
public:
    static constexpr float kArc = 3.14159265f / 12.0f;

    void SetScatter(const HvVector3& danger, const HvVector3& watch, float end)
    {
        dangerPoint = danger;
        watchPoint = watch;
        endTime = end;
    }
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
};

// The AI members of a player's team as his wingmen: they follow him in
// formation, copy his stance, spread into cover sectors when he stops with
// the team gathered, and cover against whoever shoots at him. With no player
// left the team is handed a hold or a forward cover.
class TeamWingmanBehavior : public AIBehaviorOf<TeamWingmanBehavior, TeamWingmanData, 137, 37, 0> {
public:
    static constexpr float kGathered2 = 56.25f;
    static constexpr float kStill2 = 0.0025f;
    static constexpr float kHoldAfter = 3.0f;
    static constexpr float kMoved2 = 0.25f;
    static constexpr float kReactAfterStill = 0.5f;
    static constexpr float kArc = 3.14159265f / 6.0f;
    static constexpr float kAttackerBase = 5.0f;
    static constexpr float kAimCoverDistance = 10.0f;
    static constexpr float kAimViewBlocked = 5.0f;
    static constexpr float kMountSpread = 3.14159265f / 4.0f;

    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    void StartFollow(AIFireTeamController* team, AISoldierController* player);
    bool IsGathered(AIFireTeamController* team, AISoldierController* player) const;
    bool HasPlayerMoved(AISoldierController* player) const;
    // A member fired: the others cover where he aims, moving up level with
    // him when the view ahead is open and they stand behind him, off his line.
    void CoverShooterAim(AIFireTeamController* team, AISoldierController* shooter);
    // The player (an AI-less member) is shot at by the human attackerId.
    void CoverAgainstAttacker(AIFireTeamController* team, AISoldierController* player, uint32_t attackerId);
    // A grenade landed: the follow state stops at the player.
    void FreezeAtPlayer(AIFireTeamController* team);
    // The last member driven by a player and alive, or null.
    static AISoldierController* FindPlayer(AIFireTeamController* team);
};

// One member places a demolition charge at the target while the others guard
// points around it; the actor then covers a point near itself and the
// behaviour ends.
class TeamDoActionBehavior : public AIBehaviorOf<TeamDoActionBehavior, TeamDoActionData, 153, 36, 0> {
public:
    static constexpr float kArc = 3.14159265f / 4.0f;
    static constexpr float kGuardDistance = 50.0f;
    static constexpr float kActorDistance = 10.0f;
    static constexpr int32_t kChargePlaced = 4;

    bool IsValidFor(AIController* controller) override;
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
    // A point at the distance from the centre, at a random angle from 0 to
    // pi from the x axis: never on the side of lower y.
    static HvVector3 GuardPoint(const HvVector3& centre, float distance);

    // Found again from actorId after a read (not saved).
    AISoldierController* actor = nullptr;
};

// The validity test of the team cover, hold and demolition behaviours: the
// first player's soldier of the team must not be walking away from its goal.
bool AIPlayerFollowsOrder(AIController* controller);
