// HvGameStateMgr: the engine's game-state manager.
//
// It owns the current game state (a 32-bit code of four 8-bit levels, level 3 in
// the top byte) with the previous state and a stack of saved states, and the
// protocol by which a state change is asked for (message 37) and announced
// (38 at once, 39 at the next flush). It creates and owns the options, the game
// folders and the player records (the host game information and the local
// player's record, which the game's subclass creates, and the engine's player
// record; it holds one reference to each); it writes and reads saved games and the
// snapshot that opens every replay journal, and owns the journal streams.
//
// Rules:
// - A request for the current state is logged and dropped.
// - Level 3 changing empties the state stack.
// - A state broadcast (36) is taken only from the server's player and never on
//   the server itself. Save and load requests (59 to 62) that came from a peer
//   are ignored; the file names of 59 and 60 must stay inside the current save
//   folder (no drive, no leading separator, no ".." component); 60 may also
//   name a file directly in the current or the default save folder by its
//   full path.
// - A save is written to a temporary file beside the target and renamed over it
//   only when every byte reached the disk, so a failed save never destroys the
//   previous file; the failure is reported (false, message 66 with false).
// - A load that fails after the managers began reading asks the game to go
//   back to the menu (message 157) rather than leaving half-read managers
//   running.
// - Save files and journals are binary little-endian; the engine block starts
//   with the float version 1.06; versions below 1.0 are refused.
// - The command line keeps at most 254 characters (longer ones are cut).
//
// The game manager (SetGameManager) carries the stream forms of all other
// managers and is reset, started and unpaused around a load; the UI runnable
// (SetUserInterface) is updated once before and once after message 39 is
// queued. Both are optional. The constants object belongs to the game manager.
// Main thread only.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "framework/HvManager.h"

class HvConstants;
class HvGameDirectories;
class HvGameInfo;
class HvGameMessage;
class HvOptions;
class HvPlayerInfo;


class HvGameStateMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 24;
    static constexpr float kSaveVersion = 1.06f;
    static constexpr float kMinSaveVersion = 1.0f;
    static constexpr uint32_t kCommandLineSize = 255;
    static constexpr const char* kQuickSaveName = "quick_save.sav";
    static constexpr const char* kNoSaveName = "none.sav";
    static constexpr const char* kDefaultJournalName = "defaultReplay.rpf";
    // The state stack grows by whole steps, not by one element and a copy.
    static constexpr int32_t kStateStackStep = 16;

    // Start-up switches (SetFlags / HasFlags).
    static constexpr uint32_t kFlagMission = 0x1;
    static constexpr uint32_t kFlagToe = 0x2;
    static constexpr uint32_t kFlagReplay = 0x4;
    static constexpr uint32_t kFlagVoxelTest = 0x8;
    static constexpr uint32_t kFlagStencil = 0x10;
    static constexpr uint32_t kFlagServer = 0x80;
    static constexpr uint32_t kFlagClient = 0x100;
    static constexpr uint32_t kFlagBuildBinary = 0x800;

    // Game messages.
    static constexpr uint16_t kMsgTrackedA = 23;
    static constexpr uint16_t kMsgTrackedB = 24;
    static constexpr uint16_t kMsgStateBroadcast = 36;
    static constexpr uint16_t kMsgStateRequest = 37;
    static constexpr uint16_t kMsgTogglePlayback = 46;
    static constexpr uint16_t kMsgBeginRecording = 47;
    static constexpr uint16_t kMsgRecordingMayBegin = 50;
    static constexpr uint16_t kMsgRecordingEnds = 51;
    static constexpr uint16_t kMsgBeginPlayback = 52;
    static constexpr uint16_t kMsgPlaybackMayBegin = 55;
    static constexpr uint16_t kMsgSave = 59;
    static constexpr uint16_t kMsgLoad = 60;
    static constexpr uint16_t kMsgQuickSave = 61;
    static constexpr uint16_t kMsgQuickLoad = 62;
    static constexpr uint16_t kMsgToggleRecording = 63;
    static constexpr uint16_t kMsgPlaybackOn = 64;
    static constexpr uint16_t kMsgPlaybackOff = 65;
    static constexpr uint16_t kMsgQuickSaveDone = 66;
    static constexpr uint16_t kMsgQuickLoadDone = 67;
    static constexpr uint16_t kMsgQuickLoadBegins = 68;
    static constexpr uint16_t kMsgEnvironmentFile = 117;
    static constexpr uint16_t kMsgMapFile = 120;
    static constexpr uint16_t kMsgReturnToMenu = 157;

    // The published state manager (the game's subclass publishes itself), or null.
    static HvGameStateMgr* Existing() { return s_instance; }
    static void Publish(HvGameStateMgr* manager) { s_instance = manager; }

    static uint8_t Level3(uint32_t state) { return static_cast<uint8_t>(state >> 24); }
    static uint8_t Level2(uint32_t state) { return static_cast<uint8_t>(state >> 16); }
    static uint8_t Level1(uint32_t state) { return static_cast<uint8_t>(state >> 8); }
    static uint8_t Level0(uint32_t state) { return static_cast<uint8_t>(state); }

    HvGameStateMgr();
    ~HvGameStateMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Game State"; }
    // The engine block of a saved game, then the game manager's stream form.
    // Read throws HvFileException (after a log line) for a version below 1.0 or
    // a short stream.
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    // Runnable face.
    void Update() override;
    void Shutdown() override;
    void Reset(bool arg) override;
    void Setup() override;
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;

    using HvManager::Initialize;
    virtual int32_t Initialize(const char* title, const char* commandLine);
    HvManager* AsManager() { return this; }
    HvConstants* GetConstants() const { return constants_; }
    HvOptions* GetOptions() const { return options_.get(); }
    HvGameDirectories* GetDirectories() const { return directories_.get(); }
    virtual void ParseCommandLine();
    bool HasFlags(uint32_t mask) const { return (flags_ & mask) != 0; }
    void SetFlags(uint32_t mask, bool on) { flags_ = on ? (flags_ | mask) : (flags_ & ~mask); }
    // The mission and organisation file the command line named (flags 0x1 and
    // 0x2); the game's state manager parses them, the engine's knows none.
    virtual HvString GetCommandLineMission() const { return HvString(); }
    virtual HvString GetCommandLineTOE() const { return HvString(); }
    const char* GetCommandLine() const { return commandLine_; }
    // Keeps a start's command line (cut to 254 characters) for the next
    // ParseCommandLine, as Initialize keeps its own.
    void StoreCommandLine(const char* commandLine);
    void SetCommandLineGiven(bool on) { commandLineGiven_ = on; }
    bool IsCommandLineGiven() const { return commandLineGiven_; }
    void SetCommandLineHandled(bool on) { commandLineHandled_ = on; }
    bool IsCommandLineHandled() const { return commandLineHandled_; }

    // State queries.
    uint32_t GetPreviousState() const { return previousState_; }
    uint32_t GetCurrentState() const { return currentState_; }
    bool StateChanged() const { return StatesDiffer(previousState_, currentState_); }
    virtual bool StatesDiffer(uint32_t a, uint32_t b) const { return a != b; }
    virtual bool LevelsDiffer(uint8_t a, uint8_t b) const { return a != b; }
    uint8_t GetPreviousLevel3() const { return Level3(previousState_); }
    uint8_t GetCurrentLevel3() const { return Level3(currentState_); }
    bool Level3Changed() const { return LevelsDiffer(GetPreviousLevel3(), GetCurrentLevel3()); }
    bool Level3Is(uint32_t state, uint8_t v) const { return Level3(state) == v; }
    bool IsLevel3_1() const { return GetCurrentLevel3() == 1; }
    bool IsLevel3_3() const { return GetCurrentLevel3() == 3; }
    bool IsLevel3_4() const { return GetCurrentLevel3() == 4; }
    bool IsLevel3_5() const { return GetCurrentLevel3() == 5; }
    bool IsLevel3_6() const { return GetCurrentLevel3() == 6; }
    bool IsLevel3_7() const { return GetCurrentLevel3() == 7; }
    bool IsLevel3_8() const { return GetCurrentLevel3() == 8; }
    uint8_t GetPreviousLevel2() const { return Level2(previousState_); }
    uint8_t GetCurrentLevel2() const { return Level2(currentState_); }
    bool Level2Changed() const { return LevelsDiffer(GetPreviousLevel2(), GetCurrentLevel2()); }
    bool Level2Is(uint32_t state, uint8_t v) const { return Level2(state) == v; }
    bool IsLevel2_1() const { return GetCurrentLevel2() == 1; }
    bool IsLevel2_2() const { return GetCurrentLevel2() == 2; }
    bool IsLevel2_3() const { return GetCurrentLevel2() == 3; }
    bool IsLevel2_2or3() const { return IsLevel2_2() || IsLevel2_3(); }
    bool IsPlaybackActive() const { return playbackActive_; }
    bool IsReservedFlagSet() const { return false; }
    uint8_t GetPreviousLevel1() const { return Level1(previousState_); }
    uint8_t GetCurrentLevel1() const { return Level1(currentState_); }
    bool Level1Changed() const { return LevelsDiffer(GetPreviousLevel1(), GetCurrentLevel1()); }
    bool Level1Is(uint32_t state, uint8_t v) const { return Level1(state) == v; }
    uint8_t GetPreviousLevel0() const { return Level0(previousState_); }
    uint8_t GetCurrentLevel0() const { return Level0(currentState_); }
    bool Level0Changed() const { return LevelsDiffer(GetPreviousLevel0(), GetCurrentLevel0()); }
    bool Level0Is(uint32_t state, uint8_t v) const { return Level0(state) == v; }

    // State stack.
    void ClearStateStack();
    // The index of the pushed entry (that of the top when the current state is
    // already there: it is not pushed twice), or -1 when the stack cannot grow.
    int32_t PushState();
    // The top, removed; the current state (nothing removed) when empty.
    uint32_t PopState();
    // depth 1 is the top; 0 when empty or out of range.
    uint32_t PeekState(int32_t depth) const;
    int32_t GetStateStackCount() const { return stateStack_.Count(); }

    // Sends message 36 (current state and the four adopt switches, levels 3 to 0)
    // to the ordinary members of the group, when the local player is the
    // group's player.
    void BroadcastState(uint8_t group, bool adopt3, bool adopt2, bool adopt1, bool adopt0);

    int32_t GetTrackedObjectA() const { return trackedObjectA_; }
    int32_t GetTrackedObjectB() const { return trackedObjectB_; }

    // Journals.
    void SetJournalInputName(const HvFileName& name) { journalInputName_ = name; }
    const HvFileName& GetJournalInputName() const { return journalInputName_; }
    bool OpenJournalInputStream();
    std::istream* GetJournalInputStream() const { return journalInput_.get(); }
    void CloseJournalInputStream();
    void SetJournalOutputName(const HvFileName& name) { journalOutputName_ = name; }
    const HvFileName& GetJournalOutputName() const { return journalOutputName_; }
    const HvFileName& GetThirdJournalName() const { return thirdJournalName_; }
    bool OpenJournalOutputStream();
    std::ofstream* GetJournalOutputStream() { return &journalOutput_; }
    void CloseJournalOutputStream();
    // The version that opens the journal's snapshot; 0 when it cannot be read.
    virtual float PeekJournalVersion(const HvFileName& fileName);
    // Reads past what the game's subclass writes before the engine block of a
    // save or journal snapshot, changing nothing; false when it cannot.
    virtual bool SkipSnapshotHeader(std::istream& in);

    // Saved games.
    float GetLoadedSaveVersion() const { return loadedSaveVersion_; }
    float GetSaveVersion() const { return kSaveVersion; }
    bool IsLoading() const { return loading_; }
    bool IsLoadingFromJournal() const { return loadingFromJournal_; }
    virtual bool LoadGame(const HvFileName& fileName);
    virtual bool LoadGameFromStream(std::istream& in, bool fromJournal);
    bool IsSaving() const { return saving_; }
    virtual bool SaveGame(const HvFileName& fileName);
    virtual bool SaveGame(std::ostream& out, bool forJournal);
    const HvFileName& GetCurrentSaveName() const { return currentSaveName_; }
    const HvFileName& GetMapFile() const { return mapFile_; }
    const HvFileName& GetEnvironmentFile() const { return environmentFile_; }
    void ClearMapFile() { mapFile_ = HvFileName(); }

    // True when the name can be used by a save or load request: relative, no
    // ".." component, not empty.
    static bool IsSafeSaveName(const HvString& name);
    // True when the path (either form) names a file directly inside the
    // current or the default save folder, that folder given back in its own
    // form (a load request may name one of either: the saved games list shows
    // both).
    bool IsInSaveFolder(const HvString& path, HvString* folder = nullptr) const;

    // The running game's information record; null until the game's subclass
    // created it.
    HvGameInfo* GetHostGameInfo() const { return hostGameInfo_; }
    // The local player's record, after copying the options' player name into
    // it and setting its index to the local player; null without a record.
    HvPlayerInfo* GetLocalPlayerInfo();
    HvPlayerInfo* GetPlayerRecord() const { return playerRecord_; }
    bool HasHandlers() const { return true; }
    bool QuickSaveAllowed() const { return !IsLevel2_2or3(); }
    void StartPlayback();
    void StopPlayback();
    bool IsQuickSaveLocked() const { return quickSaveLocked_; }
    void SetQuickSaveLocked(bool on) { quickSaveLocked_ = on; }

    // Collaborators (not owned).
    void SetGameManager(HvManager* gameManager) { gameManager_ = gameManager; }
    void SetUserInterface(HvRunnable* ui) { ui_ = ui; }

    // Creation hooks: 0 on success.
    virtual int32_t CreateConstants();
    virtual int32_t CreateDirectories();
    virtual int32_t CreateOptions();
    // Engine step: creates the player record when there is none. The game's
    // subclass first creates the host game information and the local player's
    // record (SetHostGameInfo, SetLocalPlayerInfo).
    virtual int32_t CreatePlayerRecords();
    virtual void OnGameLoaded();
    // Default texts, then the names of the network manager's users (at most 36).
    virtual void ResetHostGameInfo();
    virtual void SetState(uint32_t newState);

    // Message handlers.
    virtual void OnStateBroadcast(HvGameMessage* message);
    void OnTrackedObjectA(HvGameMessage* message);
    void OnTrackedObjectB(HvGameMessage* message);
    virtual void ProcessMessage(HvGameMessage* message);
    virtual void OnQuickSave(HvGameMessage* message);
    virtual void OnQuickLoad(HvGameMessage* message);
    void OnTogglePlayback(HvGameMessage* message);
    void OnBeginRecording(HvGameMessage* message);
    void OnBeginPlayback(HvGameMessage* message);
    void OnSaveRequest(HvGameMessage* message);
    void OnLoadRequest(HvGameMessage* message);
    void OnToggleRecording(HvGameMessage* message);
    void OnEnvironmentFile(HvGameMessage* message);
    void OnMapFile(HvGameMessage* message);

protected:
    // Posts a message to the local player, taking over the reference.
    static void PostLocal(HvGameMessage* message);
    static bool IsServer();

    // Take over the caller's reference; a record held before is released.
    void SetHostGameInfo(HvGameInfo* info);
    void SetLocalPlayerInfo(HvPlayerInfo* info);

    HvConstants* constants_ = nullptr;
    std::unique_ptr<HvOptions> options_;
    std::unique_ptr<HvGameDirectories> directories_;

private:
    bool WriteSaveFile(const HvString& path);

    static inline HvGameStateMgr* s_instance = nullptr;

    uint32_t flags_ = 0;
    char commandLine_[kCommandLineSize] = {};
    bool commandLineGiven_ = false;
    bool commandLineHandled_ = false;
    uint32_t previousState_ = 1;
    uint32_t currentState_ = 1;
    HvArray<uint32_t> stateStack_{kStateStackStep};
    bool playbackActive_ = false;
    bool quickSaveLocked_ = false;
    int32_t trackedObjectA_ = -1;
    int32_t trackedObjectB_ = -1;
    HvFileName journalInputName_{kDefaultJournalName};
    std::unique_ptr<std::ifstream> journalInput_;
    HvFileName journalOutputName_{kDefaultJournalName};
    std::ofstream journalOutput_;
    HvFileName thirdJournalName_{kDefaultJournalName};
    bool savingForJournal_ = false;
    bool loadingFromJournal_ = false;
    HvFileName currentSaveName_{kNoSaveName};
    float loadedSaveVersion_ = 0.0f;
    HvFileName mapFile_;
    HvFileName environmentFile_;
    HvGameInfo* hostGameInfo_ = nullptr;
    HvPlayerInfo* localPlayerInfo_ = nullptr;
    HvPlayerInfo* playerRecord_ = nullptr;
    bool saving_ = false;
    bool loading_ = false;
    // Set once a load has touched the managers, so a failure goes back to the menu.
    bool managersTouched_ = false;

    HvManager* gameManager_ = nullptr;
    HvRunnable* ui_ = nullptr;
};
