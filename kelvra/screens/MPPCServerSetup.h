// MPPCServerSetup (type 58, the screen "MULTI_SERVER_SETUP"): the server
// set-up. The peer holding the server access edits the game mode, the game
// type, the mission and its rotation and every game option; every other peer
// sees a read-only summary ("SUMMARY_VIEW", summary-only mode). The screen
// changes nothing itself: Accept sends the rules manager's requests
// (SendAllRequests, one per option, in a fixed order) and gives the access
// back (301); the dedicated-server script of the display manager is rebuilt,
// advanced, loaded from and saved to the script folder (".ass" files,
// "temp.but" before a load, "current.but" for the server to run).
//
// Four views in "INFOBOX" ("GAMEPLAY_VIEW", "MAP_VIEW", "SERVER_VIEW",
// "SUMMARY_VIEW") chosen by the tabs "INFOTAB0" to "INFOTAB3"; arrow pairs
// step a value through a fixed table and wrap; toggles keep their value in
// their visual state (selected is on).
//
// Decisions:
// - The auto-start countdown is clamped at 0, and StartCountdown takes the
//   remaining setup time clamped to [0, 3600] s (NaN 0) before it becomes
//   milliseconds.
// - The maximum players of the settings are clamped to 2 to 36 when loaded.
// - Without kit restrictions the kit arrows are disabled and no name shows.
// - A setup time above 300 s or an after-action time above 120 s shows the
//   last table entry.
// - An empty game-type or mission list leaves nothing selected: no mission
//   lock (384) is sent and no server script is made; "LOADAS" and "KICK" with
//   an empty list send nothing.
// - Typed script names must be plain file names (OrlUIConsole's check);
//   ".ass" is forced (the document writes its files 0600).
// - 302 and 307 from any peer but the server are logged and change nothing.
// - The rows the screen fills itself (a pager's fill clicks its selected row)
//   do not count as a change: only the player's clicks enable "OK".
// - LoadCurrentSettings leaves the controls as they are when they still show
//   its last fill: the same settings, catalogue and tree, and no edit, click
//   or outside fill since (each showing and the echo 317 of our own commit
//   would write every control again with what it already shows). The
//   countdown's deadline is taken anew every time.
// - The echo 317 of our own commit, delivered while Accept posts it (the
//   server's own), takes the catalogue as the showing gathered it: the
//   requests just sent change settings, not the data manager's records; the
//   settings are read again.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "foundation/HvWString.h"
#include "screens/HvScreen.h"

class HvPager;
class OrlGameInfo;

// What the lists are built from: the data manager's game types, missions and
// kit restrictions (the tests' own).
struct SetupGameType {
    HvWString name;
    std::string fileName;
    int32_t lobbyConfig = 0;
    bool points = false, bases = false, centralArea = false, recon = false, ownContent = false;
    bool operator==(const SetupGameType&) const = default;
};
struct SetupMission {
    std::string fileName; // the record's name, as 384 carries it
    HvWString missionName, mapName;
    bool gameTypes = false, coop = false, solo = false, team = false;
    bool points = false, bases = false, centralArea = false, recon = false;
    bool operator==(const SetupMission&) const = default;
};
struct SetupCatalog {
    std::vector<SetupGameType> gameTypes;
    std::vector<SetupMission> missions;
    std::vector<std::string> kitRestrictions; // file names
    bool operator==(const SetupCatalog&) const = default;
};

// The display manager's dedicated-server script as the screen drives it.
class ServerSetupScript {
public:
    virtual ~ServerSetupScript() = default;
    virtual bool Load(const std::string& name);
    virtual bool Save(const std::string& name);
    virtual void Advance(bool apply);
    virtual void Build(int32_t nextMapType, int32_t repeat, const HvArray<uint16_t>& missions, int32_t start);
    virtual void BuildFromCurrentGame(const HvArray<uint16_t>& missions, int32_t start);
    virtual bool IsLoaded() const;
    virtual void SetLoaded(bool loaded);
    // The loaded file's name without folder and extension.
    virtual std::string BaseName() const;
    // The script folder (a game path; "" without one).
    virtual std::string Folder() const;
    // The base names of the folder's ".ass" files, in listing order.
    virtual std::vector<std::string> List() const;
    virtual bool Exists(const std::string& name) const;
};

// A script for a set-up without the display manager's document (headless
// runs, tests): nothing is loaded, saved, built or sent.
class DetachedSetupScript : public ServerSetupScript {
public:
    bool Load(const std::string&) override { return true; }
    bool Save(const std::string&) override { return true; }
    void Advance(bool) override {}
    void Build(int32_t, int32_t, const HvArray<uint16_t>&, int32_t) override {}
    void BuildFromCurrentGame(const HvArray<uint16_t>&, int32_t) override {}
    bool IsLoaded() const override { return false; }
    void SetLoaded(bool) override {}
    std::string BaseName() const override { return ""; }
    std::vector<std::string> List() const override { return {}; }
    bool Exists(const std::string&) const override { return false; }
};

class MPPCServerSetup : public HvScreen {
public:
    static constexpr uint16_t kMsgRedraw = 280, kMsgPlayers = 281, kMsgTakeAccess = 302, kMsgReleaseAccess = 301,
                              kMsgSettingsChanged = 306, kMsgKicked = 307, kMsgCommit = 317, kMsgKickVote = 298,
                              kMsgTyped = 187;
    static constexpr int32_t kMinPlayers = 2, kMaxPlayers = 36, kRespawnCounts = 20, kIffCount = 3;
    static constexpr int32_t kMaxCountdownSeconds = 3600;
    static constexpr uint32_t kModeBase = 0x0260012Bu, kModeFirst = 0x0260012Du, kModeLast = 0x0260012Fu;
    static constexpr uint32_t kDifficultyFirst = 0x026000C8u, kDifficultyLast = 0x026000CAu;
    static constexpr uint32_t kRespawnBase = 0x0260013Bu, kNoTime = 0x0260013Bu, kNoCount = 0x02600001u;
    static constexpr uint32_t kPreFirst = 0x02600116u, kPreLast = 0x0260011Du, kPostFirst = 0x0260011Eu,
                              kPostLast = 0x02600123u;
    static constexpr uint32_t kNextMapFirst = 0x02600107u, kNextMapLast = 0x02600109u;
    static constexpr uint32_t kIffBase = 0x02600219u, kAllTypes = 0x026001A5u, kScriptText = 0x02600217u,
                              kScriptText2 = 0x02600218u, kTitle = 0x026000EAu, kSummaryTitle = 0x026000EBu,
                              kSaveName = 0x026001ADu, kOverwrite = 0x02600204u, kAccessTaken = 0x026001EFu,
                              kKickedText = 0x026001EEu;
    static constexpr int32_t kTimeLimits[9] = {0, 300, 600, 900, 1200, 1500, 1800, 2700, 3600};
    static constexpr int32_t kSetupTimes[8] = {30, 45, 60, 90, 120, 180, 300, 0};
    static constexpr int32_t kAfterActionTimes[6] = {15, 30, 45, 60, 90, 120};

    MPPCServerSetup();
    ~MPPCServerSetup() override;

    int32_t Initialize() override;
    HvComponent* Pick(int32_t px, int32_t py) override;
    void Activate() override;
    void ShowScreen() override;
    void Render() override;
    void SetVisible(bool visible) override;
    void Accept() override;
    void Back() override;
    void HandleGameMessage(HvGameMessage* message) override;

    void SetSummaryOnly() { summaryOnly = true; }
    // Deadline := now + the settings' remaining setup time (clamped).
    void StartCountdown();
    int32_t GetDeadline() const { return deadlineMs; }
    void ShowCountdown(int32_t remainingMs);
    void MarkChanged();

    void LoadCurrentSettings();
    void ApplyLobbyConfig(int32_t mode);
    void SetRespawnType(int32_t type);
    void CycleTeamCompany(int32_t team);
    void ShowKitRestriction(int32_t index);
    void ShowTimeLimit(int32_t seconds);
    void SendAllRequests();
    void ShowAssignedSettings();
    int32_t GetLobbyConfig() const;
    void BuildGameTypeList();
    void BuildMissionList();
    void OpenScriptList();
    void LoadScriptFile();
    void SaveScriptFile();
    void HandleTakeServerAccess(HvGameMessage* message);
    void HandleKickPlayer(HvGameMessage* message);
    void CloseAccessInfo();

    // The table positions the settings pick (each within its table).
    static int32_t SetupTimeIndex(bool autoStart, float seconds);
    static int32_t AfterActionIndex(float seconds);
    static int32_t TimeLimitIndex(float seconds);
    static int32_t ClampPlayers(uint32_t count);
    static std::string MinutesSeconds(int32_t seconds);

    // What the screen reads (the managers'; a test's own).
    virtual const OrlGameInfo* Settings() const;
    virtual bool IsServer() const;
    virtual int32_t ServerPlayer() const;
    virtual uint32_t NowMs() const;
    virtual uint32_t StateWord() const;
    virtual bool HasStartFlag(uint32_t mask) const;
    virtual std::string JoinPassword() const;
    virtual void GatherCatalog(SetupCatalog& out) const;
    ServerSetupScript* script = nullptr; // null: the display manager's

    // The edited values.
    int32_t mapRepetitions = 1;
    uint16_t maxPlayers = 16;
    int32_t lastShownMs = 0;
    int32_t deadlineMs = 0;
    int32_t respawnIndex = 0, iffIndex = 0, kitIndex = 0, timeIndex = 0;
    uint32_t modeId = kModeLast, difficultyId = kDifficultyFirst + 1, preId = kPreLast, postId = kPostFirst,
             nextMapId = kNextMapFirst;
    int32_t respawnType = 0;
    std::array<int32_t, 4> companies{2, 4, 5, 5};
    std::vector<int32_t> gameTypeList; // game-type indices; the count stands for all types
    std::vector<uint16_t> missionList;
    int32_t selectedGameType = 0, selectedMission = 0;
    bool summaryOnly = false, scriptBackup = false, overwritePending = false, changed = false, suppress = false;
    int32_t okAction = 1;
    SetupCatalog catalog;

private:
    // The controls by name, once per built tree.
    void FindControls();
    // LoadCurrentSettings, the catalogue gathered again or taken as it is.
    void FillFromSettings(bool gather);
    void OnMessage(HvGameMessage* message);
    void OnClick(HvComponent* child, const HvWString& name);
    bool OnOption(const HvWString& name, HvComponent* child);
    bool OnList(const HvWString& name, HvComponent* child);
    bool OnScriptOrKick(const HvWString& name, HvComponent* child);
    // The game-type list alone (BuildGameTypeList without the missions).
    void FillGameTypeList();
    void ShowView(int32_t index);
    void ShowScriptTexts(bool shown);
    void ShowModeText();
    void ShowGameType();
    void ShowMaxPlayers();
    void ShowIff();
    void ShowMapReps();
    void SelectCurrentMission();
    void SelectMissionRow(int32_t row);
    void FillMissionPager();
    void PostMissionLock();
    void PostScriptMode();
    void RebuildScript(bool fromCurrent);
    void SetToggle(const char* name, bool on, const char* view);
    void SetText(const char* view, const char* name, const HvWString& text);
    void SetTextId(const char* view, const char* name, uint32_t id);
    void SetEnabled(const char* view, const char* name, bool on);
    bool ToggleOn(const char* view, const char* name, bool needEnabled) const;
    void Mirror(const char* view, HvComponent* clicked);
    void ShowSquare(int32_t team);
    HvComponent* In(const char* view, const char* name) const;
    HvComponent* Dialog(const char* name) const;
    HvPager* ScriptPager() const;
    HvPager* KickPager() const;
    ServerSetupScript& Script();
    const SetupMission* SelectedMission() const;
    bool AllTypesSelected() const;
    std::string TypedScriptName() const;

    HvContainer* infoBox_ = nullptr;
    std::array<HvContainer*, 4> views_{};
    HvComponent* password_ = nullptr;
    HvComponent* serverName_ = nullptr;
    HvComponent* countdown_ = nullptr;
    HvPager* missions_ = nullptr;
    HvComponent* scriptText_ = nullptr;
    HvComponent* scriptText2_ = nullptr;
    std::array<HvComponent*, 4> squares_{};
    HvComponent* chatEdit_ = nullptr;
    bool registered_ = false;
    // Set while a showing activates the screen: SetVisible picks the tab then.
    bool showing_ = false;
    // Set while Accept posts the commit 317.
    bool committing_ = false;
    ServerSetupScript displayScript_;
    // What the last fill showed (every input of LoadCurrentSettings and the
    // mission pager's state it left); none once anything else wrote a
    // control.
    struct FillKey {
        const OrlGameInfo* settings = nullptr;
        uint64_t tree = 0;
        uint32_t lobbyConfig = 0, nextMap = 0, repeats = 0, respawnType = 0, respawnCount = 0, maxPlayers = 0,
                 difficulty = 0;
        uint16_t gameType = 0, mission = 0;
        float setupTime = 0, afterActionTime = 0, timeLimit = 0;
        bool autoStart = false, passwordRequired = false, observers = false, arcade = false, autoTarget = false,
             heartbeat = false, threat = false, aiBackup = false, randomTeams = false, randomZones = false;
        int32_t iff = 0;
        std::array<uint32_t, 5> companies{};
        HvString gameName, password, kit;
        int32_t firstVisible = 0, selectedRow = 0, itemCount = 0;
        // The edited values as the fill left them (they are public).
        struct Edited {
            uint32_t modeId = 0, difficultyId = 0, preId = 0, postId = 0, nextMapId = 0;
            int32_t mapRepetitions = 0, respawnIndex = 0, iffIndex = 0, kitIndex = 0, timeIndex = 0,
                    respawnType = 0, selectedGameType = 0, selectedMission = 0;
            uint16_t maxPlayers = 0;
            std::array<int32_t, 4> companies{};
            size_t gameTypes = 0, missions = 0;
            bool operator==(const Edited&) const = default;
        } edited;
        bool operator==(const FillKey&) const = default;
    };
    FillKey CurrentFillKey(const OrlGameInfo& s) const;
    void ShowKit(int32_t index);
    std::optional<FillKey> shown_;
    SetupCatalog gathered_;
};
