// OrlScriptMgr: the game's mission-script manager. Created by the game manager
// with the game managers, initialised after the simulation, updated as its child.
//
// It ties the engine's script program (HvScriptMgr) to the game: the watch
// structure of every trigger type, the timers, the script's variables and areas,
// the tag binding at Start, the per-frame work and the handlers of the game
// messages that fire triggers, and the script's part of saved games (inside a
// saved game, fifth).
//
// Rules:
// - Update works only on the server's peer (the local player leads group 1),
//   while the game state's class byte (bits 24 to 31) is 6 and the world reports
//   the mission ready.
// - Notifications only queue blocks; the queue runs in the next Update.
// - The saved form writes no finished block and no queue entry of one, so a
//   block that ended while queued stays ended after a load; Read bounds every
//   count and string by the bytes left and fails the load (failbit) on a bad
//   block, leaving the script empty.
// - The world (IOrlScriptWorld) answers every question about objects, areas and
//   the force organisation; without one nothing is found.
// - Commands (0 to 143) pop exactly their arguments first; an id above 143
//   does nothing. What they do to the simulation and the AI goes through the
//   world and its AI controllers (IOrlScriptController); messages go out by
//   the role-gated post for group 1.
// - The mission's end: an ending command, the time limit or the elimination
//   check announces it; 3 seconds later 212 and 37 are posted.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/HvString.h"
#include "script/HvScriptMgr.h"
#include "script/IOrlScriptMgr.h"
#include "script/IOrlScriptWorld.h"

class HvGameMessage;

// The console's "autowin" and "autolose": end the running mission at once with
// a win (end code 1) or a loss (2) by posting messages 212 and 37 to the local
// player alone. Arguments are ignored.
void AutoWinCommand(void* context, int argc, char** argv);
void AutoLoseCommand(void* context, int argc, char** argv);

class OrlScriptMgr : public IOrlScriptMgr, public HvScriptMgr {
public:
    static constexpr int32_t kTempBase = 1000000000;
    static constexpr int32_t kFunctionCount = 100;
    static constexpr int32_t kCommandCount = 144;

    struct Timer {
        int32_t id = 0;
        float period = 0.0f;
        float due = 0.0f;
    };

    // The answer of FindArea.
    struct Area {
        int32_t kind = 0; // 0 sphere or point, 1 box
        float centre[3] = {0, 0, 0};
        float radius = 0.0f;
        float boxMin[3] = {0, 0, 0};
        float boxMax[3] = {0, 0, 0};
        int32_t level = -1;
    };

    // The single instance, made on the first call.
    static OrlScriptMgr* GetInstance();
    // The instance, or null.
    static OrlScriptMgr* Existing() { return s_instance; }

    ~OrlScriptMgr() override;

    // Primary face.
    int32_t Initialize() override;
    HvRunnable* GetRunnable() override { return this; }
    void Reset() override;
    using HvScriptMgr::Reset;
    uint32_t SetUserValue(uint32_t value) override { return HvScriptMgr::SetUserValue(value); }
    bool LoadProgram(std::istream& in) override { return HvScriptMgr::LoadProgram(in); }
    void Start() override;
    using HvManager::Start;
    void OnTimeLimitReached() override;
    void OnPositionReport(const float position[3]) override;
    void OnDoorOpened(int32_t objectId) override;
    void OnDoorClosed(int32_t objectId) override;
    void OnDynamicObjectHit(int32_t objectId) override;
    void OnManipulatableObjectEvent(int32_t objectId) override;
    void OnEvent21() override;
    void OnObjectEvent26(int32_t objectId) override;
    void OnObjectEvent27(int32_t objectId) override;
    void OnObjectEvent28(int32_t objectId) override;

    // Decodes the letters "A" to "P" (two per byte, low half first) and loads the
    // program; false when it is refused (nothing loaded).
    bool LoadCompiledScript(const char* text);
    static std::vector<uint8_t> DecodeScriptText(const char* text);

    // Engine face.
    uint32_t GetTriggerParamCount(uint32_t type) const override;
    void ActivateBlock(Block* block) override;
    void DeactivateBlock(Block* block) override;
    // The conditions' stops (11 and 12), which every condition ends in, take
    // their one word here, as the instruction loop does in place; the other
    // commands take their set-up.
    bool ExecuteCommand(uint32_t id) final
    {
        if (id == 11 || id == 12) {
            const bool word = (PopOperand() & 0xFF) != 0;
            return id == 11 ? !word : word;
        }
        return ExecuteOtherCommand(id);
    }
    uint32_t CallFunction(uint32_t id) final;
    void BeginBlock(Block* block) override;
    void EndBlock(Block* block) override;
    void OnBlockDeleted(Block* block) override;
    // Beside the functions, so that the stateless ones are inlined into the loop.
    void RunInstructions(Block* block) override;
    bool ExecuteOtherCommand(uint32_t id);

    // Runnable face.
    void Update() override;
    void Shutdown() override;
    int32_t RegisterHandlers() override;
    void OnStateChanged(HvGameMessage* message) override;

    // Streamable face: the script's part of a saved game.
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    // Timers and triggers.
    void ScheduleTimer(const Timer& timer);
    void CancelTimer(int32_t id);
    void RunPeriodicChecks();
    void AddEventValue(uint32_t value) { eventValues_.push_back(value); }

    // The mission's end.
    void CheckElimination();
    void RunEndCountdown(float dt);

    // Command 117's guard: a console line a mission may run (one command or
    // variable of the allow-list, no chained line). Every line is logged.
    static bool IsConsoleLineAllowed(const char* line);
    // Console variables a mission may set, by lower-case name.
    static std::vector<std::string>& ConsoleVariableAllowList();
    void RunConsoleLine(const char* line);

    // Variables, tags and areas.
    void BindTags();
    void BuildTextReferences();
    bool GetScriptString(int32_t id, HvString& out) const;
    // Appends a text argument to a message as two parameters: a text
    // reference's text id and an empty HvStr, or 0xFFFFFFFF and the script
    // string's text. False, with nothing appended, when there is no text.
    bool AddTextParams(HvGameMessage* message, int32_t stringId) const;
    bool FindArea(int32_t id, Area& area) const;
    bool IsObjectInArea(int32_t objectId, const Area& area) const;
    int32_t CountTeamInArea(uint32_t address, const Area& area) const;
    int32_t CountPlatoonInArea(uint32_t address, const Area& area) const;
    int32_t CountCompanyInArea(uint32_t address, const Area& area) const;

    // Temporaries of one block run.
    int32_t NewObjectVariable(int32_t objectId);
    int32_t NewUnitVariable(uint32_t address);
    int32_t NewAreaAlias(int32_t areaId);
    int32_t NewString(const HvString& text);
    void ReleaseTemporaries();

    // Message handlers.
    void OnHumanDown411(HvGameMessage* message);
    void OnMessage443(HvGameMessage* message);
    void OnHumanDown430(HvGameMessage* message);
    void OnMessage405(HvGameMessage* message);
    void OnMessage419(HvGameMessage* message);
    void OnMessage434(HvGameMessage* message);
    void OnMessage417(HvGameMessage* message);

    // State, for the commands, the functions and tests.
    std::map<int32_t, bool> boolVariables;
    std::map<int32_t, int32_t> intVariables;
    std::map<int32_t, int32_t> objectVariables;
    std::map<int32_t, uint32_t> unitVariables;
    std::map<int32_t, int32_t> areaAliases;
    std::map<int32_t, uint32_t> textReferences;
    const std::list<Timer>& Timers() const { return timers_; }
    float GetScriptTime() const { return scriptTime_; }
    float GetNextPeriodicCheck() const { return nextPeriodicCheck_; }
    int32_t GetNextBlockTimerId() const { return nextBlockTimerId_; }
    bool IsStarted() const { return started_; }
    bool IsFirstUpdateDone() const { return firstUpdateDone_; }
    const MissionScriptBlock* GetMissionRecord() const { return missionRecord_; }
    // The nine trigger handlers are registered on the router.
    bool HasTriggerHandlers() const { return triggerHandlers_; }

    uint8_t voiceUsed[3] = {0, 0, 0};
    uint8_t ending = 0;
    float endingDelay = 0.0f;
    int32_t endKind = 0;
    int32_t winningCompany = -1;
    HvString winnerName{""};
    uint8_t eliminationDone = 0;
    uint8_t announceElimination = 1;
    uint8_t automaticFailure = 1;
    // The inventory slot of the item being given (commands 58, 99, 100).
    int32_t pendingItemSlot = 0;
    // The names the opposing force's units get; the last two are followed by
    // the team index.
    static inline const char* opposingCompanyName = "_Opposing Company";
    static inline const char* opposingPlatoonName = "_Opposing Platoon";
    static inline const char* opposingTeamName = "_Opposing Team";
    static inline const char* opposingHumanName = "_Opposing Human";

private:
    OrlScriptMgr();

    using BlockList = std::list<Block*>;
    using PairList = std::list<std::pair<int32_t, Block*>>;
    // The block list of a trigger type with one, or null.
    BlockList* ListOf(uint32_t type);
    PairList* PairListOf(uint32_t type);
    void FireList(uint32_t type);
    void FireObjectVariableList(uint32_t type, int32_t objectId);
    void FirePairs(uint32_t type, int32_t objectId);
    void FireTimer(int32_t id);
    // The unit-variable blocks of a list whose address names the given unit.
    void FireUnitList(uint32_t type, int32_t company, int32_t platoon, int32_t team, int level);
    void HumanDown(int32_t human, bool rule430, uint32_t objectType, uint32_t teamType, uint32_t platoonType,
                   uint32_t companyType);
    bool TeamDown(int32_t company, int32_t platoon, int32_t team, int32_t human, bool rule430) const;
    void RegisterTriggerHandlers();
    void UnregisterTriggerHandlers();
    void ClearGameState();
    static float TimerPeriod(uint32_t bits);
    uint32_t FunctionResult(uint32_t id);

    // Commands.
    bool RunCommand(uint32_t id, const uint32_t* args);
    bool FindObjectVariable(uint32_t id, int32_t& objectId) const;
    bool FindUnitVariable(uint32_t id, uint32_t& address) const;
    template <class Fn>
    void FireKeyed(uint32_t type, int32_t key, Fn&& f);
    static void PlaceCentre(const Area& area, float p[3]);
    bool HasPlan(int32_t planId) const;
    void GiveItem(int32_t objectId, int32_t item);
    void ObjectiveResult(int32_t objective, bool completed, uint64_t mask);
    void PlayCasualtyVoice(const uint32_t* args);
    void AreaMarker(uint32_t id, const uint32_t* args);
    void Spawn(uint32_t id, const uint32_t* args);
    void SpawnActor(const uint32_t* args);
    void SpawnOpposingForce(int32_t teams);
    bool IsSoldierNear(const float p[3]) const;
    void AnnounceAutomaticEnd(uint32_t textId, int32_t kind);

    static inline OrlScriptMgr* s_instance = nullptr;

    int32_t nextBlockTimerId_ = -1;
    std::list<Timer> timers_;
    float scriptTime_ = 0.0f;
    std::vector<Block*> startBlocks_;
    std::vector<Block*> firstUpdateBlocks_;
    std::map<int32_t, Block*> timerBlocks_;
    // Watch lists of the types 2 to 16 and 20 to 41 that have a plain list.
    BlockList lists_[42];
    PairList pairs_[42];
    bool assignNewTimers_ = true;
    float nextPeriodicCheck_ = 1.0f;
    bool started_ = false;
    bool firstUpdateDone_ = false;
    const MissionScriptBlock* missionRecord_ = nullptr;
    int32_t tempVariableCounter_ = kTempBase;
    int32_t tempStringCounter_ = kTempBase;
    Block* callbackBlock_ = nullptr;
    std::list<uint32_t> eventValues_;
    bool triggerHandlers_ = false;
};
