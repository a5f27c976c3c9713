// OrlAIMgr: the game's artificial-intelligence manager. Created by the game
// manager with the game managers, initialised after the file utilities,
// updated as its child after the simulation and shut down with it.
//
// It owns the company controllers (index = company number, created strictly
// in number order), the five pools that behaviour stacks and the four most
// frequent behaviours come from, the registration of the behaviour creators,
// and the AI part of the saved state: a 32-bit company count, then each
// company's record.
//
// The pools exist from Initialize; a manager asked for a pool record before
// that makes them then, so that behaviours built by tools and tests before the
// game starts still come from them. The manager must outlive every AI object.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "ai/behaviours/AIBehaviorStack.h"
#include "foundation/HvMemoryPool.h"
#include "foundation/HvString.h"
#include "framework/HvManager.h"
#include "world/IOrlAIMgr.h"

class AIBehavior;
class AIBehaviorStack;
class AICompanyController;
class AIFireTeamController;
class AIPlatoonController;
class AISimHumanTeams;
class AISoldierController;
class AIVehicleController;
class HvGameMessage;
class ISimHuman;
class LocationBehavior;
struct HvCoverPoint;
class MoveInFormationBehavior;
class CoverAreaBehavior;
class EngageThreatBehavior;
class HvSimController;
class HvSimLevel;
struct HvVector3;

class OrlAIMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 20;
    // Companies in one save at most; a larger count is damage.
    static constexpr int32_t kMaxCompanies = 64;

    // The gates Update checks, in this order, before it touches anything: the
    // network's mode-1 flag, the state group 6 test and the simulation's
    // objects-active test; then the awareness tables are made sure of. Those
    // answers belong to the network, state, simulation and awareness
    // managers; the game layer installs them here (GameAIForces). A gate
    // left empty passes.
    struct Gates {
        bool (*mode1Active)() = nullptr;
        bool (*inStateGroup6)() = nullptr;
        bool (*objectsActive)() = nullptr;
        void (*ensureAwareness)() = nullptr;
    };

    // The single instance, made on the first call.
    static OrlAIMgr* GetInstance();
    // The instance, or null.
    static OrlAIMgr* Existing() { return s_instance; }

    ~OrlAIMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    HvRunnable* GetRunnable() override { return this; }
    const char* GetName() const override { return "AI"; }
    int32_t RegisterHandlers() override;
    // Registers the seven order messages.
    int32_t PostInitialize() override;
    // 0 on success: the manager set-up, then the pools; then the soldiers'
    // questions and combat notices (ISimHumanTeams) are answered here until
    // the manager is destroyed.
    int32_t Initialize() override;
    // The third create hook: the behaviour creators with the class utilities.
    int32_t CreatePools() override;
    static int32_t RegisterBehaviourCreators();

    void Update() override;
    // Runnable reset: empties the companies and enables the AI again.
    void Reset(bool arg) override;

    // ---- companies
    // None unless number is the current count.
    AICompanyController* CreateCompany(int32_t number, const HvString& name);
    AICompanyController* GetCompany(int32_t number) const;
    int32_t GetCompanyCount() const { return int32_t(companies_.size()); }
    void ClearCompanies();

    // The creations below a company, through its controller; none when a
    // parent is missing or a number is not the next free one.
    AIPlatoonController* CreatePlatoon(int32_t company, int32_t platoon, const HvString& name);
    AIFireTeamController* CreateFireTeam(int32_t company, int32_t platoon, int32_t team, const HvString& name);
    AISoldierController* CreateSoldier(int32_t company, int32_t platoon, int32_t team, int32_t member,
                                       const HvString& name, uint32_t objectId);
    AIVehicleController* CreateGroundVehicleController(int32_t company, int32_t vehicle, const HvString& name,
                                                       uint32_t objectId);
    AIVehicleController* CreateAirVehicleController(int32_t company, int32_t vehicle, const HvString& name,
                                                    uint32_t objectId);

    AIPlatoonController* GetPlatoon(int32_t company, int32_t platoon) const;
    AIFireTeamController* GetFireTeam(int32_t company, int32_t platoon, int32_t team) const;
    AISoldierController* GetSoldierAt(int32_t company, int32_t platoon, int32_t team, int32_t member) const;
    // The soldier controller of a human game object, by the numbers the
    // human reports; none for an object that is not a human.
    AISoldierController* GetSoldierController(uint32_t humanObjectId) const;
    AISoldierController* GetSoldierControllerOfHuman(ISimHuman* human) const;
    // The controller of a vehicle game object: the first of the vehicle's
    // company whose vehicle id is the object's; none for an object that is
    // not a vehicle.
    AIVehicleController* GetVehicleController(uint32_t vehicleObjectId) const;
    // Vehicle controller j of company i when it drives a ground vehicle.
    AIVehicleController* GetGroundVehicleController(int32_t company, int32_t vehicle) const;

    // ---- the fire-team orders (417, 418, 464, 419, 420, 434, 461)
    // They act only on the peer that runs the simulation (the server, or a
    // game without a network), only on a player-commandable fire team, and
    // only from the player who owns one of its members' humans: the sender
    // the network layer tags, or the local player for a message made here.
    // Values outside a rule's range and non-finite positions or angles are
    // dropped.
    static constexpr uint16_t kMsgMovementRule = 417;
    static constexpr uint16_t kMsgCombatRule = 418;
    static constexpr uint16_t kMsgFormationRule = 464;
    static constexpr uint16_t kMsgMoveTeam = 419;
    static constexpr uint16_t kMsgCancelMove = 420;
    static constexpr uint16_t kMsgCoverDirection = 434;
    static constexpr uint16_t kMsgClearRoom = 461;
    void HandleMovementRule(HvGameMessage* m);
    void HandleCombatRule(HvGameMessage* m);
    void HandleFormationRule(HvGameMessage* m);
    void HandleMoveTeam(HvGameMessage* m);
    void HandleCancelMove(HvGameMessage* m);
    void HandleCoverDirection(HvGameMessage* m);
    void HandleClearRoom(HvGameMessage* m);
    // The move of 419: to a location of the mission (a negative id: the one
    // within 2 units of the position) that has a path, along that path, its
    // point sequences appended as team paths; else straight to the position.
    void MoveTeam(AIFireTeamController* team, const HvVector3& position, int32_t locationId);
    // The addressed fire team when the message may order it, else none.
    AIFireTeamController* OrderedTeam(HvGameMessage* m, int32_t minParams) const;

    bool IsAIEnabled() const { return aiEnabled_; }
    void SetAIEnabled(bool on) { aiEnabled_ = on; }
    void ToggleAI() { aiEnabled_ = !aiEnabled_; }
    void SetGates(const Gates& gates) { gates_ = gates; }
    // Debug display: 0 none, 1 AI information, 2 rules of engagement.
    int32_t GetDebugDisplayMode() const { return debugDisplayMode_; }
    void SetDebugDisplayMode(int32_t mode) { debugDisplayMode_ = mode; }
    bool IsAIInfoShown() const { return debugDisplayMode_ == 1; }
    bool IsAIROEShown() const { return debugDisplayMode_ == 2; }

    // Synchronous path test (the console's testpath): true when a search from
    // start to goal completes with budgets of 50.
    // ---- the world's obstacle maps (answered through the game's IOrlAIMgr).
    // The controller that commands a human is its fire team; the one that
    // drives it is its soldier controller.
    AIFireTeamController* FireTeamOfObject(HvSimController* object) const;
    AISoldierController* SoldierOfObject(HvSimController* object) const;
    // The fire team's move order, as message 419 gives it (reported).
    bool OrderMove(HvSimController* human, const HvVector3& point, HvSimLevel* level);
    // The fire team's moves cancelled, the last first, as message 420 does,
    // until none is left.
    bool ClearOrders(HvSimController* human);
    // The soldier's behaviour stack, depth first; location behaviours are
    // the waypoints of kind 1, their target and level.
    void CollectPlan(HvSimController* human, HvArray<IOrlAIMgr::PlanWaypoint>& out);
    bool FindPath(const HvVector3& a, HvSimLevel* fromLevel, const HvVector3& b, int32_t limit,
                  HvArray<HvVector3> routes[3]);

    static bool RunPathSearch(HvSimLevel* startLevel, const HvVector3& start, const HvVector3& goal);

    // A free cover spot within the radius of `from` that shields from the
    // threat point (none: any spot), and its level (AICoverPoint.cpp).
    // Spots beside ground vehicles come first: an intact vehicle's for its
    // own company, a wreck's for everybody, and with wrecksOnly set only a
    // wreck's; then the world's own cover.
    bool FindCover(const HvVector3& from, HvSimLevel* level, const HvVector3* threat, HvSimLevel*& outLevel,
                   const HvCoverPoint*& outSpot, float radius, int32_t companyNumber, bool wrecksOnly) const;

    // ---- the saved AI state
    // Read replaces the companies by those of the stream; a damaged record
    // fails the stream (failbit) and leaves no companies.
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    // ---- pools
    AIBehaviorStack* AllocStack();
    void FreeStack(AIBehaviorStack* stack);
    LocationBehavior* AllocLocationBehavior();
    MoveInFormationBehavior* AllocMoveInFormationBehavior();
    CoverAreaBehavior* AllocCoverAreaBehavior();
    EngageThreatBehavior* AllocEngageThreatBehavior();
    void FreeLocationBehavior(LocationBehavior* b);
    void FreeMoveInFormationBehavior(MoveInFormationBehavior* b);
    void FreeCoverAreaBehavior(CoverAreaBehavior* b);
    void FreeEngageThreatBehavior(EngageThreatBehavior* b);
    bool HasPools() const { return stackPool_ != nullptr; }
    HvMemoryPool<AIBehaviorStack>* StackPool();
    HvMemoryPool<LocationBehavior>* LocationPool();

private:
    OrlAIMgr();
    void CreatePoolsNow();

    static inline OrlAIMgr* s_instance = nullptr;

    // Destroyed in reverse order: the behaviour pools give their records'
    // sub-stacks back to the stack pool, which goes last.
    std::unique_ptr<HvMemoryPool<AIBehaviorStack>> stackPool_;
    std::unique_ptr<HvMemoryPool<LocationBehavior>> locationPool_;
    std::unique_ptr<HvMemoryPool<MoveInFormationBehavior>> moveInFormationPool_;
    std::unique_ptr<HvMemoryPool<CoverAreaBehavior>> coverAreaPool_;
    std::unique_ptr<HvMemoryPool<EngageThreatBehavior>> engageThreatPool_;
    std::vector<AICompanyController*> companies_;
    std::unique_ptr<AISimHumanTeams> humanTeams_;
    bool aiEnabled_ = true;
    int32_t debugDisplayMode_ = 0;
    Gates gates_;
};
