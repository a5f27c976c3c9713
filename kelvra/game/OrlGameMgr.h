// OrlGameMgr: the game's game manager, the single root of the manager tree and
// the program's service locator.
//
// GetInstance makes it on the first call (console, profiler, mods system with
// the fixed mod "origmiss", string manager) and publishes it; the program
// holds that one reference and its Release deletes it.
// Initialize (HvGameMgr) creates the managers in two groups (the game
// managers' group first makes and publishes the scene interface, which their
// destruction deletes), then initialises
// them in the fixed order class utilities, message, state, rules, file
// utilities, AI, data, UI, input, simulation, script, network; the first
// failure is logged as "OrlGameMgr::Initialize() : Could not initialize <ID>: "
// and its result returned. The children, updated in this order each frame:
// message manager, clock, input, network, simulation, network again, UI, data,
// state, AI, script, rules. With the game-counters switch of the options on,
// each child's Update is timed into its lastUpdateTime.
// The registry: one entry per manager, filled by Create*Managers and replaced by
// Set; Get answers the entry (null when none).
// Handlers: 151 stops the game (the frame loop ends after the frame), 157
// returns to the menu; a mission's end (39 into main state 7) goes on as
// GameMissionEnd.h says. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/HvProfiler.h"
#include "framework/HvGameMgr.h"

class HvConsole;
class HvDisplaySceneInterface;
class HvFileData;
class HvLog;
class HvModsSystem;
class HvStrMgr;
class OrlStateMgr;

class OrlGameMgr : public HvGameMgr {
public:
    // Registry entries, in the order of the registry's setters.
    enum Entry : int32_t {
        kAIMgr,
        kClassUtils,
        kClock,
        kDataMgr,
        kDisplayMgr,
        kEffectsMgr,
        kFileUtils,
        kGameInfoMgr,
        kObjectMgr,
        kInputMgr,
        kMessageMgr,
        kNetworkMgr,
        kSceneInterface,
        kRulesMgr,
        kScriptMgr,
        kSimulationMgr,
        kSimDataMgr,
        kSoundMgr,
        kStateMgr,
        kUIMgr,
        kUIDataMgr,
        kConstants,
        kEntryCount
    };

    static constexpr uint16_t kMsgTimings = 173;
    static constexpr uint16_t kMsgOpenScreen = 181;
    static constexpr uint16_t kMsgCloseScreens = 183;
    static constexpr uint16_t kMsgHostInfo = 231;
    static constexpr uint16_t kMsgStartBrowsing = 88;
    static constexpr uint16_t kMsgReplication = 73;
    static constexpr uint16_t kMsgSynchEnd = 363; // the server's data taken (data manager)
    static constexpr uint32_t kStateDirectStart = 0x06011A00;
    static constexpr uint32_t kStateMultiplayerSetup = 0x03010F00;
    static constexpr uint32_t kFlagJoinClient = 0x20;

    static OrlGameMgr* GetInstance();
    static OrlGameMgr* Existing() { return s_instance; }

    static uint32_t SetStateLevel3(uint32_t code, uint8_t v) { return (uint32_t(v) << 24) | (code & 0x00FFFFFFu); }
    static uint32_t SetStateLevel2(uint32_t code, uint8_t v) { return (uint32_t(v) << 16) | (code & ~0x00FF0000u); }
    static uint32_t SetStateLevel1(uint32_t code, uint8_t v) { return (uint32_t(v) << 8) | (code & ~0x0000FF00u); }

    ~OrlGameMgr() override;

    // Registry. Set replaces the entry (not the instance the class keeps) and
    // returns the new value; the constants entry has no setter.
    void* Get(Entry entry) const { return entry >= 0 && entry < kEntryCount ? entries_[entry] : nullptr; }
    void* Set(Entry entry, void* object);
    HvModsSystem* GetModsSystem() const { return mods_; }
    // The scene interface the game managers' creation made and published
    // (the world and the simulation reach it through HvSceneInterface::Get),
    // or null outside the game managers' lifetime.
    HvDisplaySceneInterface* GetSceneInterface() const { return sceneInterface_; }
    // The string manager (the program's one, whoever made it).
    HvStrMgr* GetStringMgr() const;
    HvLog* GetDebugLog() const;
    HvFileData* GetFinder() const;
    HvConsole* GetConsole() const;
    // Hands the source's pending registrations to the console.
    void MergeConsole(HvConsole* source);
    HvProfiler& GetProfiler() { return profiler_; }

    // HvGameMgr
    void GoToMainMenu() override;
    void ReportTimings() override;
    void SelectInitialState() override;
    int32_t InitializeManagers(int32_t a, uint32_t b, uint32_t c, const char* title, HINSTANCE instance,
                               HINSTANCE previousInstance, const char* commandLine, int32_t showCommand) override;
    void CreateCoreManagers(const char* title) override;
    void CreateGameManagers(int32_t gameArg) override;
    void DestroyCoreManagers() override;
    void DestroyGameManagers() override;

    void GoToMultiplayerSetup();
    // "replay FILE" on the command line: the REPLAYS page's way into play.
    void StartCommandLineReplay(OrlStateMgr& state);
    void ReturnToMenu();
    void OnReturnToMenu(HvGameMessage* message);
    void OnQuit(HvGameMessage* message);
    void OnStateChanged(HvGameMessage* message) override;
    // 73 (the objects replicate): the mission's replay journal begins.
    void OnReplicationSwitch(HvGameMessage* message);
    // The data's explosion kinds, through-wall records and back blast to the
    // simulation: once both managers are initialised and after every data
    // synchronisation (363, behind the data manager's own handler).
    void HandBlastDataToSimulation();
    void OnSynchEnd(HvGameMessage*) { HandBlastDataToSimulation(); }
    // The exit code of a game that quit after it could not open its port to host.
    static constexpr int32_t kExitCannotHost = 3;
    // The program's exit code (a mission's result with "-exit-at-end", or
    // kExitCannotHost).
    int32_t GetExitCode() const { return exitCode_; }

    // Runnable and object parts.
    void Update() override;
    void Shutdown() override;
    void Setup() override;
    int32_t PostInitialize() override;
    int32_t CreateChildren() override;
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    // The game-counters switch of the options (false without options).
    static bool StatsOn();
    // Screen navigation: queues 181 (empty text, name, false).
    static void OpenScreen(const char16_t* name);

private:
    OrlGameMgr();

    static inline OrlGameMgr* s_instance = nullptr;
    HvProfiler profiler_;
    HvModsSystem* mods_ = nullptr;
    HvStrMgr* strings_ = nullptr;
    HvDisplaySceneInterface* sceneInterface_ = nullptr; // owned
    void* entries_[kEntryCount] = {};
    bool createdCore_ = false;
    bool createdGame_ = false;
    int32_t exitCode_ = 0;
    bool recordingMission_ = false;
    int32_t endStep_ = 0; // at the next frame: 1 to the menu, 2 stop
};
