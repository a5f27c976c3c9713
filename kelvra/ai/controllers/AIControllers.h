// The company controller and, at their own place, the parts of the platoon
// and vehicle controllers that the company creates, runs and streams.
//
// Company record: base part, i32 platoon count and the platoons, i32 vehicle
// count and the vehicles. Platoon record: base part, i32 parent (company)
// number, i32 fire-team count and the fire teams (AIFireTeamController.h),
// i32 waypoint count and the waypoints (41 bytes each), one flag byte, i32
// waypoint assignment state.
// Vehicle record: base part (twice for an air controller), then its fields.
//
// Save versions of the AI state: version 1 wrote vehicle records without
// their kind, so an air controller's record could not be told from a ground
// one and misread everything after it. Version 2 puts a kind byte (0 ground,
// 1 air) in front of every vehicle record; version 1 records still read as
// ground controllers.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <vector>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIController.h"
#include "ai/controllers/AIPlatoonWaypoint.h"
#include "ai/controllers/AIVehicleController.h"

class AIFireTeamController;
class AISoldierController;
struct AIContact;

// Children in one record at most; larger counts are damage.
inline constexpr int32_t kAIMaxChildren = 4096;

class AIPlatoonController : public AIController {
public:
    AIPlatoonController();
    ~AIPlatoonController() override;
    bool Read(std::istream& in, AIBehaviorReadLimits& limits) override;
    using AIController::Read;
    void Write(std::ostream& out) const override;
    // Runs the fire teams in order, then shares their contacts.
    void Update() override;
    bool IsPlatoon() const override { return true; }

    AIFireTeamController* GetFireTeam(int32_t k) const;
    int32_t GetFireTeamCount() const { return int32_t(fireTeams.size()); }
    // None unless team is the current count.
    AIFireTeamController* CreateFireTeam(int32_t platoon, int32_t team, const HvString& name);
    AISoldierController* CreateSoldier(int32_t team, int32_t member, const HvString& name, uint32_t objectId);
    void AddWaypoint(int32_t number, const HvVector3& position, const HvVector3& facing, float halfAngle,
                     int32_t priority, bool kind);
    AIPlatoonWaypoint* FindWaypoint(int32_t number);
    void AssignWaypoints(bool kind, const HvVector3& point);
    AISoldierController* FindNearestLauncherHolder(AISoldierController* soldier) const;
    AISoldierController* FindNearestFreeSoldier(const HvVector3& point) const;
    int32_t CountAlive() const;
    void MakeTeamFirst(AIFireTeamController* team);
    bool ShareContacts();
    void ShareContact(const AIContact& contact, AIFireTeamController* source);
    AIFireTeamController* NearestFireTeam(const HvVector3& point) const;
    AIFireTeamController* FarthestFireTeam(const HvVector3& point) const;

    int32_t parentNumber = -1;
    std::vector<AIFireTeamController*> fireTeams;
    AIFireTeamController* nearestTeam = nullptr;
    AIFireTeamController* farthestTeam = nullptr;
    float lastShareTime = 0.0f;
    bool contactShared = false;
    std::vector<HvVector3> points;
    // A deque: soldiers hold pointers to their waypoints, which later
    // additions must not move.
    std::deque<AIPlatoonWaypoint> waypoints;
    int32_t waypointAssignmentState = 0;
    bool active = true;
    bool flag = false;

private:
    void ClearFireTeams();
    const std::vector<AISoldierController*>& LauncherCarriers() const;

    // The members whose kit holds a launcher (CarriesWeaponType5), in
    // fire-team and member order, and what they were found from: every
    // member with its human and the kits' change count. Every launcher
    // question compares those first and looks again when one moved, so the
    // answer is always that of asking every member.
    struct RosterEntry {
        const AISoldierController* member;
        const void* human;
        uint32_t humanId;
        bool operator==(const RosterEntry&) const = default;
    };
    mutable std::vector<RosterEntry> carriersRoster_;
    mutable std::vector<AISoldierController*> carriers_;
    mutable uint32_t carriersKitChanges_ = 0;
    mutable bool carriersKept_ = false;
};

class AICompanyController : public AIController {
public:
    ~AICompanyController() override;
    // version: the AI state's save version (1 or 2).
    bool Read(std::istream& in, AIBehaviorReadLimits& limits, int32_t version);
    bool Read(std::istream& in, AIBehaviorReadLimits& limits) override { return Read(in, limits, 2); }
    void Write(std::ostream& out) const override;
    void Update() override;
    void PreUpdate();
    bool IsCompany() const override { return true; }

    AIPlatoonController* GetPlatoon(int32_t j) const;
    AIVehicleController* GetVehicleController(int32_t i) const;
    int32_t GetPlatoonCount() const { return int32_t(platoons.size()); }
    int32_t GetVehicleCount() const { return int32_t(vehicles.size()); }
    AIPlatoonController* CreatePlatoon(int32_t company, int32_t platoon, const HvString& name);
    // Through the platoon; none when it is missing.
    AIFireTeamController* CreateFireTeam(int32_t platoon, int32_t team, const HvString& name);
    AISoldierController* CreateSoldier(int32_t platoon, int32_t team, int32_t member, const HvString& name,
                                       uint32_t objectId);
    AIVehicleController* CreateGroundVehicleController(int32_t company, int32_t vehicle, const HvString& name,
                                                       uint32_t objectId);
    AIVehicleController* CreateAirVehicleController(int32_t company, int32_t vehicle, const HvString& name,
                                                    uint32_t objectId);
    int32_t CountAlive() const;

    std::vector<AIPlatoonController*> platoons;
    std::vector<AIVehicleController*> vehicles;

private:
    AIVehicleController* AddVehicle(AIVehicleController* v, int32_t company, int32_t vehicle, const HvString& name,
                                    uint32_t objectId);
};
