// AIFireTeamController: one fire team of a platoon. It owns up to six soldier
// controllers, runs their tick, keeps the team's rules of engagement (an
// ordered and a current copy), its formation and cover sectors, its threat
// contacts and threat level, its pending investigation, and speaks for its
// members (voice lines 431, team reports 504).
//
// Game objects are asked about through AITeamWorld by id.
//
// Stream form, after the controller base: u8 started, u32 setupId; six u32
// rules (movement, combat, formation, then the three ordered ones); u32
// threatLevel, f32 calmDownTime, u8 holdOnContactArmed; u32 contact count and
// per contact u32 id, 3 f32 position, f32 time, u8 second hand, u8 confirmed;
// f32 lastContactTime, 3 f32 lastContactPosition, u8 autonomous, u32
// aliveCount, u32 woundedCount; u32 member count and the members; u8
// reactionsOff, u32 formationType, u8 keptFlag; u32 acting leader's id (-1
// none); u8 engagementAllowed, u8 investigationAllowed, u8 pending and, when
// 1, 3 f32 point, f32 noiseTime, u8 bold; f32 lastGrenadeTime, f32
// lastAlarmVoiceTime, f32 lastVoiceTime, u8 followUpEngagement, u32 serial.
//
// On Read the rules, the formation type and every member's formation slot are
// range-checked (they index tables of three, two, five and six entries), a
// team of more than six members is refused, and so are counts the stream
// cannot hold.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "ai/controllers/AIController.h"
#include "ai/controllers/AISoldierTeam.h"
#include "foundation/HvVector3.h"

class AIBehavior;
class AISoldierController;
class AIPlatoonController;
class AITeamWorld;
class TeamCoverBehavior;
class HvRoomGroup;
class HvSimLevel;
struct AIAwarenessContact;
struct AIBehaviorReadLimits;

enum AIMovementROE : int32_t { kMovementROEHold = 0, kMovementROEAdvance = 1, kMovementROEAdvanceAtAllCosts = 2 };
enum AICombatROE : int32_t { kCombatROERecon = 0, kCombatROEAssault = 1, kCombatROESuppress = 2 };
enum AIFormationROE : int32_t { kFormationROEClosed = 0, kFormationROESpread = 1 };

struct AIContact {
    uint32_t objectId = 0;
    HvVector3 position;
    HvSimLevel* level = nullptr;
    float reportTime = 0.0f;
    bool secondHand = false;
    bool confirmed = false;
};

class AIFireTeamController : public AIController, public IAISoldierTeam {
public:
    static constexpr int32_t kMaxMembers = 6;
    static constexpr int32_t kFormationTypes = 5;

    // Game messages.
    static constexpr uint16_t kMsgMovementRule = 417;
    static constexpr uint16_t kMsgCombatRule = 418;
    static constexpr uint16_t kMsgFormationRule = 464;
    static constexpr uint16_t kMsgClearWaypoints = 433;
    static constexpr uint16_t kMsgVoice = 431;
    static constexpr uint16_t kMsgTeamReport = 504;

    AIFireTeamController();
    ~AIFireTeamController() override;

    bool Read(std::istream& in, AIBehaviorReadLimits& limits) override;
    using AIController::Read;
    void Write(std::ostream& out) const override;
    void Update() override;
    bool IsFireTeam() const override { return true; }

    // ---- what the members read of their team
    bool IsAutonomous() const override { return autonomous; }
    int32_t GetMovementRule() const override { return movementROE; }
    int32_t GetCombatRule() const override { return combatROE; }
    int32_t GetThreatLevel() const override { return threatLevel; }
    bool GetChatterFlag() const override { return chatterFlag; }
    bool GetHoldOnContactArmed() const override { return holdOnContactArmed; }
    bool AllowsInvestigation() const override { return investigationAllowed; }
    void SetEngagementAllowed(bool on) override { engagementAllowed = on; }
    AISoldierController* GetActingLeader() const override { return actingLeader; }
    AIBehaviorStack* GetTeamBehaviours() const override { return behaviours; }
    // A member's positional line (no delay).
    void PlayVoice(int32_t code, int32_t humanId) override { PlayVoice(code, humanId, 0.0f); }
    // The enemy who killed a member becomes a confirmed contact.
    void OnKillerReported(AISoldierController*, int32_t killerId) override { AddContact(uint32_t(killerId), true); }
    IAISoldierTeam* FindTeam(int32_t company, int32_t platoon, int32_t team) const override;
    // The platoon's nearest available launcher holder.
    AISoldierController* FindBackblastShooter(AISoldierController* asking) const override;
    void OnHostageFreed(AISoldierController* member, int32_t) override { OnHostageRescued(member, nullptr); }
    void OnCaptiveFreedOther(AISoldierController* member, int32_t) override { OnCaptiveTaken(member, nullptr); }
    // A member wounded (hit false) or hit by fire (hit true); the reports
    // carry no shooter or vehicle, so the hit and vehicle-hit reactions that
    // need one are not made from them.
    void OnMemberReport(AISoldierController* member, Report what) override;

    // ---- members
    AISoldierController* AddMember(int32_t teamNumber, int32_t index, const HvString& name, uint32_t humanId);
    AISoldierController* GetMember(int32_t i) const override;
    int32_t GetMemberCount() const override { return int32_t(members.size()); }
    int32_t FirstAvailableMember() const { return NextAvailableMember(-1); }
    int32_t NextAvailableMember(int32_t i) const;
    AISoldierController* FindPlayerMember() const;
    bool AnyMemberSuppressed() const;
    bool AreMembersIdle() const;
    int32_t CountActiveMembers() const override;
    AISoldierController* FindNearestMember(const HvVector3& point) const;
    AISoldierController* FindFarthestMember(const HvVector3& point) const;
    TeamCoverBehavior* FindLastTeamCover() const;
    bool AreMembersSettled() const;
    AISoldierController* FindNearestArmedMember(const HvVector3& point, int32_t minimum) const;
    AISoldierController* FindGrenadier() const;
    AISoldierController* FindFirstAIMember() const;
    AISoldierController* FindAutomaticWeaponMember() const;
    bool IsGuardingVehicle() const;
    // ForEachSub on each behaviour of the team stack.
    void ForEachBehaviourSub();
    // Whether a game object of a member's human is owned by the player.
    bool IsOwnedByPlayer(uint8_t player) const;

    // ---- orders and rules of engagement
    void SetMovementROE(int32_t value);
    void SetCombatROE(int32_t value);
    void SetFormationROE(int32_t value);
    void ApplyOrderedFormationRule();
    void ApplyOrderedMovementRule(AISoldierController* playerMember);
    void ApplyOrderedCombatRule();
    void SetMovementRule(int32_t value);
    void SetCombatRule(int32_t value) { combatROE = value; }
    void MoveTo(const HvVector3& point, bool report);
    void CancelLastMove();
    void CoverDirection(const HvVector3& direction, float spread);
    void OrderClearRoom(bool flag, int32_t doorId, int32_t kind);
    void SendClearWaypoints();

    // ---- formation and cover sectors
    void SetFormation(int32_t type);
    void ApplyFormationRule();
    void SetLeader(AISoldierController* soldier);
    void LayOutFormation();
    void AssignFormationSlots(const HvVector3& origin, const HvVector3& target);
    void AssignCoverSectors(bool flag);
    void AssignForwardCover();

    // ---- contacts, threat level and investigation
    AIContact* AddContact(uint32_t objectId, bool confirmed);
    bool ShareContact(const AIContact& record);
    void UpdateContacts();
    AIContact* FindContact(uint32_t objectId);
    AIContact* GetLatestContact();
    AIContact* FindNearestContact(const HvVector3& point, bool includeVehicles);
    AIContact* FirstConfirmedContact(bool includeVehicles);
    AIContact* FindNearestContactInView(const HvVector3& position, const HvVector3& direction, float maxAngle,
                                        float minTime);
    // The record with the latest report whose level's room is indoors, and
    // the first whose level's room lies in the building.
    AIContact* FindNewestIndoorContact();
    AIContact* FindContactInGroup(const HvRoomGroup* group);
    // A member's perception, with the member's awareness record (its source
    // object, position and first stamp are read): a source worth checking;
    // a noise at the record's place; a noise far away.
    void OnNoiseHeard(AISoldierController* soldier, const AIAwarenessContact& record) override;
    void OnNoiseAtPosition(AISoldierController* soldier, const AIAwarenessContact& record) override;
    void OnDistantNoise(AISoldierController* soldier, const AIAwarenessContact& record) override;
    // Whether a member may throw a grenade or place a charge at the point.
    bool MayThrowGrenadeAt(const HvVector3& point, const HvSimLevel* level, const AISoldierController* thrower);
    void SetThreatLevel(int32_t level, bool immediate);
    void RequestInvestigation(const HvVector3& point, uint32_t objectId, bool bold);
    bool GetInvestigationPoint(HvVector3& out) const;
    void MarkGrenadeTime(AISoldierController*);

    // ---- voices, reports, member events
    bool SayVoice(int32_t voice, int32_t speakerId, float delay);
    void PlayVoice(int32_t voice, int32_t speakerId, float delay);
    void PostTeamReport(int32_t code);
    void UpdateMemberCounts(int32_t& dead, int32_t& alive, int32_t& wounded);
    void OnCaptiveTaken(AISoldierController* soldier, void* other);
    void OnHostageRescued(AISoldierController* soldier, void* other);
    void OnMemberHit(AISoldierController* soldier, uint32_t shooterId);
    void OnMemberHitByVehicle(AISoldierController* soldier, uint32_t vehicleId);
    void OnGrenadeThrownAt(AISoldierController* soldier, uint32_t grenadeId, const HvVector3& point) override;
    void OnPointOfInterest(AISoldierController* soldier, const HvVector3& point);
    void OnVehicleSighted(AISoldierController* soldier, uint32_t objectId) override;
    void OnMemberShotAt(AISoldierController* soldier, uint32_t shooterId, bool flag) override;
    void OnHostileSighted(AISoldierController* soldier, uint32_t objectId, const AIAwarenessContact& record) override;
    void OnMemberWounded(AISoldierController* soldier, bool killed, bool hit);
    void OnMemberFired(AISoldierController* soldier);

    // The current behaviour of the team stack, or null.
    AIBehavior* Current() const;
    bool CurrentIs(int32_t typeIndex) const;

    uint32_t setupId = 0xFFFFFFFFu;
    // The owning platoon (not owned; set by the platoon).
    AIPlatoonController* platoon = nullptr;
    std::vector<AISoldierController*> members;
    int32_t movementROE = kMovementROEAdvance;
    int32_t combatROE = kCombatROEAssault;
    int32_t orderedMovementROE = kMovementROEAdvance;
    int32_t orderedCombatROE = kCombatROEAssault;
    int32_t orderedFormationROE = kFormationROEClosed;
    int32_t formationROE = kFormationROEClosed;
    bool followUpEngagement = true;
    int32_t threatLevel = 0;
    std::vector<AIContact> contacts;
    float lastContactTime = 0.0f;
    HvVector3 lastContactPosition;
    bool holdOnContactArmed = true;
    float calmDownTime = -1.0f;
    HvVector3 slotPositions[kMaxMembers];
    HvVector3 heading{1.0f, 0.0f, 0.0f};
    int32_t formationType = 4;
    bool keptFlag = false;
    float sectorAngles[kMaxMembers];
    bool investigationPending = false;
    HvVector3 investigationPoint{9999.9f, 9999.9f, 9999.9f};
    float noiseTime = 0.0f;
    bool investigationAllowed = false;
    bool boldInvestigation = false;
    bool engagementAllowed = true;
    HvVector3 lastLeaderPosition;
    int32_t aliveCount = 0;
    int32_t woundedCount = 0;
    bool reactionsOff = false;
    bool autonomous = true;
    bool chatterFlag = false;
    bool started = false;
    float ruleChangeTimer = 0.0f;
    AISoldierController* actingLeader = nullptr;
    uint32_t actingLeaderId = 0xFFFFFFFFu;
    float lastGrenadeTime = -30.0f;
    float lastAlarmVoiceTime = 0.0f;
    float lastVoiceTime = 0.0f;
    int32_t serial = 0;
    int32_t hitsTaken = 0;
    bool sustainedFireVoiceArmed = true;
    float sustainedFireCheckTime = -100.0f;
    bool silencedFireNoticed = false;

    // The process-wide serial counter (constructions so far).
    static int32_t& SerialCounter();

private:
    void HandSignal(int32_t signal);
    void PostRule(uint16_t id, int32_t value);
    bool TickRuleTimer();
    void ClearMembers();
    AISoldierController* FindSoldierOfHuman(uint32_t id) const;
};
