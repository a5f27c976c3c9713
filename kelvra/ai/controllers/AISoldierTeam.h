// IAISoldierTeam: what a soldier controller reads of and tells its fire team.
// AIFireTeamController derives from it and answers for itself; a team that
// has not answered an operation yet answers as a plain team that is not
// autonomous, under Hold and Recon, with no threat, no leader, no chatter and
// no members, and hears reports without acting on them.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class AIBehaviorStack;
class AISoldierController;
struct AIAwarenessContact;

class IAISoldierTeam {
public:
    // Rules of engagement.
    enum MovementRule : int32_t { kHold = 0, kAdvance = 1, kAdvanceAtAllCosts = 2 };
    enum CombatRule : int32_t { kRecon = 0, kAssault = 1, kSuppress = 2 };
    // Hit and kill reports.
    enum class Report : int32_t { kHit, kWounded, kTeamMateHit, kTeamMateKilled, kVehicleHit };

    virtual ~IAISoldierTeam() = default;

    // ---- state
    // The team carries no player (it runs on its own).
    virtual bool IsAutonomous() const { return false; }
    virtual int32_t GetMovementRule() const { return kHold; }
    virtual int32_t GetCombatRule() const { return kRecon; }
    virtual int32_t GetThreatLevel() const { return 0; }
    virtual bool GetChatterFlag() const { return false; }
    virtual bool GetHoldOnContactArmed() const { return false; }
    virtual bool AllowsInvestigation() const { return true; }
    // The team's own flag the weapon selector reads (reload only when empty
    // when it is clear and the game is not on the easiest difficulty).
    virtual bool GetReloadFlag() const { return true; }
    virtual void SetEngagementAllowed(bool) {}
    virtual AISoldierController* GetActingLeader() const { return nullptr; }
    virtual int32_t GetMemberCount() const { return 0; }
    virtual AISoldierController* GetMember(int32_t) const { return nullptr; }
    virtual int32_t CountActiveMembers() const { return 0; }
    // The team's own behaviour stack (its current behaviour's type decides the
    // soldier's bearing and the weapon selector's quiet-first rule).
    virtual AIBehaviorStack* GetTeamBehaviours() const { return nullptr; }

    // ---- reports from a member
    virtual void PlayVoice(int32_t /*code*/, int32_t /*humanId*/) {}
    virtual void Alert(int32_t /*level*/) {}
    virtual void OnMemberReport(AISoldierController* /*member*/, Report /*what*/) {}
    // The member was killed by killerId (not a friend); the member killed
    // the object victimId; the member destroyed the vehicle vehicleId.
    virtual void OnKillerReported(AISoldierController* /*member*/, int32_t /*killerId*/) {}
    virtual void OnMemberKill(AISoldierController* /*member*/, int32_t /*victimId*/) {}
    virtual void OnMemberDestroyedVehicle(AISoldierController* /*member*/, int32_t /*vehicleId*/) {}
    // A member's perception (AISoldierAwareness says which pass calls which).
    virtual void OnHostileSighted(AISoldierController* /*member*/, uint32_t /*objectId*/,
                                  const AIAwarenessContact& /*record*/) {}
    virtual void OnVehicleSighted(AISoldierController* /*member*/, uint32_t /*objectId*/) {}
    virtual void OnMemberShotAt(AISoldierController* /*member*/, uint32_t /*shooterId*/, bool /*flag*/) {}
    virtual void OnGrenadeThrownAt(AISoldierController* /*member*/, uint32_t /*grenadeId*/,
                                   const HvVector3& /*point*/) {}
    virtual void OnNoiseHeard(AISoldierController* /*member*/, const AIAwarenessContact& /*record*/) {}
    virtual void OnNoiseAtPosition(AISoldierController* /*member*/, const AIAwarenessContact& /*record*/) {}
    virtual void OnDistantNoise(AISoldierController* /*member*/, const AIAwarenessContact& /*record*/) {}
    virtual void OnHostageFreed(AISoldierController* /*member*/, int32_t /*rescuerId*/) {}
    virtual void OnCaptiveFreedOther(AISoldierController* /*member*/, int32_t /*rescuerId*/) {}

    // ---- lookups the team makes for its members
    // The team mate (of this team or the platoon) whose launcher backblast
    // concerns the asking soldier, or none.
    virtual AISoldierController* FindBackblastShooter(AISoldierController* /*asking*/) const { return nullptr; }
    // Another team by company, platoon and team number (through the AI
    // manager), or none.
    virtual IAISoldierTeam* FindTeam(int32_t /*company*/, int32_t /*platoon*/, int32_t /*team*/) const
    {
        return nullptr;
    }

protected:
    IAISoldierTeam() = default;
};
