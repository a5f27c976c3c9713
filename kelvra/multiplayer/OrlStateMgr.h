// OrlStateMgr: the game's state manager (manager id 24, "Game State"), the
// engine's HvGameStateMgr with the game's command line, options and records.
//
// The command line is read once (OrlCommandLine.h gives the switches): the
// flags go to the engine's start flags, the names are kept here, the voxel
// test values go to the simulation manager.
// The join password need not stand on the command line, where every user of
// the machine can read it: "-passwordfile <path>" reads it from the first line
// of a file, and without either switch the environment variable
// KELVRA_JOIN_PASSWORD gives it. It is never logged; the network manager
// hands it to the rules manager (group 0) and it is wiped here.
// It makes the game's constants object (with the title), the engine's game
// folders, the game's options (OrlOptions, then loaded) and the game's player
// records (OrlGameInfo for the host game, OrlPlayerInfo for the local player).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/HvString.h"
#include "foundation/HvWString.h"
#include "framework/HvGameStateMgr.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlSaveGameHeader.h"

class OrlStateMgr : public HvGameStateMgr {
public:
    static OrlStateMgr* GetInstance();
    static OrlStateMgr* Existing() { return s_instance; }

    ~OrlStateMgr() override;

    using HvGameStateMgr::Initialize;
    int32_t Initialize(const char* title, const char* commandLine) override;
    void ParseCommandLine() override;

    OrlOptions* GetOptions() const { return static_cast<OrlOptions*>(HvGameStateMgr::GetOptions()); }
    // The host text that "-client" gave; empty without.
    const HvString& GetConnectHost() const { return connectHost_; }
    bool HasJoinPassword() const { return joinPasswordSet_; }
    // The join password, once: the copy kept here is wiped.
    HvString TakeJoinPassword();
    // The mission and organisation file that "-mission" and "-toe" named, as
    // file names (the file-name type's case); empty without.
    const HvFileName& GetCmdLineMission() const { return missionName_; }
    const HvFileName& GetCmdLineTOE() const { return toeName_; }
    // The organisation the game chose for a command-line mission that named none.
    void SetCmdLineTOE(const HvFileName& name) { toeName_ = name; }
    // "-exit-at-end" with "-mission": the command line's mission ends the
    // program at its end.
    bool ExitsAtMissionEnd() const { return exitAtEnd_; }
    // The game port "-port" gave a host; 0 without (the options' join port).
    uint16_t GetCmdLinePort() const { return hostPort_; }
    HvString GetCommandLineMission() const override { return missionName_; }
    HvString GetCommandLineTOE() const override { return toeName_; }
    // The local player's record, with the options' player name and the local
    // player's index.
    OrlPlayerInfo* GetLocalPlayerInfo() { return static_cast<OrlPlayerInfo*>(HvGameStateMgr::GetLocalPlayerInfo()); }
    // The game's settings: one record, the host's, which the server's
    // assignments change on every peer and message 259 replaces on a joined
    // one; null before the records are made.
    OrlGameInfo* GetGameInfo() const { return GetHostInfo(); }
    // The host's record as this peer last got it.
    OrlGameInfo* GetHostInfo() const { return static_cast<OrlGameInfo*>(GetHostGameInfo()); }
    // The version-check switch: whether a game record of another version is read.
    void SetAcceptAnyVersion(bool on) { acceptAnyVersion_ = on; }
    bool AcceptsAnyVersion() const { return acceptAnyVersion_; }

    // Posts this peer's local game information (231: mask 15, the options'
    // game name and message of the day, joining, remote server access) to
    // the server's group, as hosting or joining begins.
    void PostLocalGameInfo(bool joining) const;
    // The state word's sub-state (byte 1) now and before, and its detail
    // (byte 0). There is no previous-state test for sub-state 25.
    bool IsCurrentSubState1() const { return GetCurrentLevel1() == 1; }
    bool IsCurrentSubState2() const { return GetCurrentLevel1() == 2; }
    bool IsCurrentSubState3() const { return GetCurrentLevel1() == 3; }
    bool IsCurrentSubState4() const { return GetCurrentLevel1() == 4; }
    bool IsCurrentSubState5() const { return GetCurrentLevel1() == 5; }
    bool IsCurrentSubState6() const { return GetCurrentLevel1() == 6; }
    bool IsCurrentSubState7() const { return GetCurrentLevel1() == 7; }
    bool IsCurrentSubState8() const { return GetCurrentLevel1() == 8; }
    bool IsCurrentSubState9() const { return GetCurrentLevel1() == 9; }
    bool IsCurrentSubState10() const { return GetCurrentLevel1() == 10; }
    bool IsCurrentSubState11() const { return GetCurrentLevel1() == 11; }
    bool IsCurrentSubState12() const { return GetCurrentLevel1() == 12; }
    bool IsCurrentSubState13() const { return GetCurrentLevel1() == 13; }
    bool IsCurrentSubState14() const { return GetCurrentLevel1() == 14; }
    bool IsCurrentSubState15() const { return GetCurrentLevel1() == 15; }
    bool IsCurrentSubState16() const { return GetCurrentLevel1() == 16; }
    bool IsCurrentSubState17() const { return GetCurrentLevel1() == 17; }
    bool IsCurrentSubState18() const { return GetCurrentLevel1() == 18; }
    bool IsCurrentSubState19() const { return GetCurrentLevel1() == 19; }
    bool IsCurrentSubState20() const { return GetCurrentLevel1() == 20; }
    bool IsCurrentSubState21() const { return GetCurrentLevel1() == 21; }
    bool IsCurrentSubState22() const { return GetCurrentLevel1() == 22; }
    bool IsCurrentSubState23() const { return GetCurrentLevel1() == 23; }
    bool IsCurrentSubState24() const { return GetCurrentLevel1() == 24; }
    bool IsCurrentSubState25() const { return GetCurrentLevel1() == 25; }
    bool IsCurrentSubState26() const { return GetCurrentLevel1() == 26; }
    bool WasPreviousSubState1() const { return GetPreviousLevel1() == 1; }
    bool WasPreviousSubState2() const { return GetPreviousLevel1() == 2; }
    bool WasPreviousSubState3() const { return GetPreviousLevel1() == 3; }
    bool WasPreviousSubState4() const { return GetPreviousLevel1() == 4; }
    bool WasPreviousSubState5() const { return GetPreviousLevel1() == 5; }
    bool WasPreviousSubState6() const { return GetPreviousLevel1() == 6; }
    bool WasPreviousSubState7() const { return GetPreviousLevel1() == 7; }
    bool WasPreviousSubState8() const { return GetPreviousLevel1() == 8; }
    bool WasPreviousSubState9() const { return GetPreviousLevel1() == 9; }
    bool WasPreviousSubState10() const { return GetPreviousLevel1() == 10; }
    bool WasPreviousSubState11() const { return GetPreviousLevel1() == 11; }
    bool WasPreviousSubState12() const { return GetPreviousLevel1() == 12; }
    bool WasPreviousSubState13() const { return GetPreviousLevel1() == 13; }
    bool WasPreviousSubState14() const { return GetPreviousLevel1() == 14; }
    bool WasPreviousSubState15() const { return GetPreviousLevel1() == 15; }
    bool WasPreviousSubState16() const { return GetPreviousLevel1() == 16; }
    bool WasPreviousSubState17() const { return GetPreviousLevel1() == 17; }
    bool WasPreviousSubState18() const { return GetPreviousLevel1() == 18; }
    bool WasPreviousSubState19() const { return GetPreviousLevel1() == 19; }
    bool WasPreviousSubState20() const { return GetPreviousLevel1() == 20; }
    bool WasPreviousSubState21() const { return GetPreviousLevel1() == 21; }
    bool WasPreviousSubState22() const { return GetPreviousLevel1() == 22; }
    bool WasPreviousSubState23() const { return GetPreviousLevel1() == 23; }
    bool WasPreviousSubState24() const { return GetPreviousLevel1() == 24; }
    bool WasPreviousSubState26() const { return GetPreviousLevel1() == 26; }
    bool IsCurrentDetail1() const { return GetCurrentLevel0() == 1; }
    bool IsCurrentDetail2() const { return GetCurrentLevel0() == 2; }
    bool IsCurrentDetail3() const { return GetCurrentLevel0() == 3; }

    // The ready check's flag: the game information's byte that message 319
    // stores (no vote to kick meanwhile); 0 before the record exists.
    uint8_t GetReadyCheckFlag() const
    {
        const OrlGameInfo* info = GetGameInfo();
        return info ? info->countdownActive : 0;
    }

    // The engine's state change, then (OrlStateMgrStates.cpp): entering main
    // state 5 resets the save count; entering main state 6 in single player,
    // with no replay playing, saves the game under the automatic save name
    // with the title 0x2600038 (a command-line mission at its load's end,
    // below); leaving a
    // multiplayer mode for single player resets the local player's record.
    void SetState(uint32_t newState) override;
    // A command-line mission enters main state 6 before its load, so its
    // checkpoint waits for the load's end: the game manager calls this then,
    // and the checkpoint is written once (nothing when none is owed).
    void WriteOwedCheckpoint();
    // An observer's entry into a mission: the mission-entry byte is set and
    // message 64 goes to the local player.
    void SignalMissionEntry();
    bool IsMissionEntered() const { return missionEntered_ != 0; }

    // Saved games. The stream: the header, the mission and game type file
    // names again, the engine's part, a campaign byte (1 and the campaign
    // state when a campaign is active and the save is not a journal's), the
    // game information, the save count and the load count.
    bool SaveGame(const HvFileName& fileName) override;
    // Notes whether the stream save is a journal's (which leaves the campaign out).
    bool SaveGame(std::ostream& out, bool forJournal) override;
    bool LoadGame(const HvFileName& fileName) override;
    void Write(std::ostream& out) const override;
    void Read(std::istream& in) override;
    // The header and the two file names, read and dropped.
    bool SkipSnapshotHeader(std::istream& in) override;
    // The header of one save file; false, with a log line when it cannot be
    // opened, and false for a file shorter than a header (the record then
    // stays as it was).
    bool LoadSaveGameHeader(const HvFileName& fileName, OrlSaveGameHeader& header) const;
    // Fills the header as the next save writes it (SaveGame does this first).
    void FillSaveGameHeader(const HvFileName& fileName);
    const OrlSaveGameHeader& GetSaveGameHeader() const { return header_; }
    void SetPendingSaveTitle(const HvWString& title) { pendingSaveTitle_ = title; }
    int32_t GetSaveCount() const { return saveCount_; }
    int32_t GetLoadCount() const { return loadCount_; }
    void ResetLoadCount() { loadCount_ = 0; }
    const HvFileName& GetLoadedMissionFile() const { return loadedMissionFile_; }
    const HvFileName& GetLoadedSecondFile() const { return loadedSecondFile_; }
    // After a load: 383 to the local player with the loaded mission file, a
    // boolean telling whether a second (game type) file was loaded, and that
    // file when it was.
    void OnGameLoaded() override;

    int32_t RegisterHandlers() override;

    // Setting assignments (OrlStateMgrAssignments.cpp): the server's answers
    // to setting requests, taken on every peer only from the server (the lead
    // of group 1); a refusal is one log line "<handler> - Only server should
    // send this". The settings go into the game-information record, the local
    // player's into its record (281 tells the screens). The plain settings are
    // one table there; the rest have their own handlers.
    void HandleSettingAssign(HvGameMessage* message);
    void HandleLocalGameInfo(HvGameMessage* message);
    void HandleGameTypeAssign(HvGameMessage* message);
    void HandleMissionNameAssign(HvGameMessage* message);
    void HandleAutoStartAssign(HvGameMessage* message);
    void HandleSetupTimeAssign(HvGameMessage* message);
    void HandleMPTeamAssignment(HvGameMessage* message);
    void HandleKitAssignment(HvGameMessage* message);
    void HandleActorAssignment(HvGameMessage* message);
    void HandlePlatoonLeaderVoteAssignment(HvGameMessage* message);
    void HandleObserverModeAssignment(HvGameMessage* message);
    void HandlePlayerReadyAssign(HvGameMessage* message);
    void HandlePlayerNameUpdate(HvGameMessage* message);
    void HandleActivateVoteToKickPlayer(HvGameMessage* message);
    void HandleDeactivateVoteToKickPlayer(HvGameMessage* message);
    void HandlePlayerIsEligible(HvGameMessage* message);
    void HandleRegisterVote(HvGameMessage* message);
    void HandleCancelKickVote(HvGameMessage* message);
    // Set when the game information changed; the multiplayer update posts 280.
    bool IsGameInfoChanged() const { return changed_; }
    void SetGameInfoChanged(bool on) { changed_ = on; }
    bool IsKickVoteOver() const { return kickVoteOver_; }

    // The multiplayer update (OrlStateMgrUpdate.cpp): launch countdown,
    // status and vote to kick, every frame in kinds 2 and 3.
    void Update() override;
    void Reset(bool arg) override;
    void OnStateChanged(HvGameMessage* message) override;
    void UpdateMultiplayer();
    // The lobby's part of a session the command line starts
    // (OrlStateMgrSession.cpp): the server's mission choice and the ready
    // requests, each sent once.
    void RunCommandLineSession();
    // Mission frames of a network game counted; at kSessionDigestTicks the
    // digest of the soldiers this peer holds is logged (OrlStateMgrSession.cpp).
    static constexpr int32_t kSessionDigestTicks = 600;
    struct SessionDigest {
        uint64_t value = 0;
        int32_t soldiers = 0;
    };
    static SessionDigest DigestSoldiers();
    // A coordinate as the digest takes it (1/64 units): the owner's value as
    // it is sent, a copy's nearest step.
    static int16_t SessionCoordinate(float v, bool owned);
    void TickSessionDigest();
    void LogSessionDigest(int32_t ticks);
    // A network game left its mission state: the result and the soldiers'
    // digest go to the log (OrlStateMgrSession.cpp).
    void LogSessionResult();
    bool IsCountdownActive() const;
    void SetLaunchPending(bool on);
    void SetCountdown(bool on);
    bool IsLaunching() const { return launching_; }
    bool IsLaunchPending() const { return launchPending_; }
    void HandleCountdown(HvGameMessage* message);
    void HandleMissionLoaded(HvGameMessage* message);
    // 280 (the game information changed) is the screens'; here it changes nothing.
    void HandleInfoChanged(HvGameMessage* message);

    // Quick save, quick load and journal time (OrlStateMgrOverrides.cpp).
    // Quick save is ignored while a campaign runs whose state forbids saves;
    // the quick-load count counts the requests with a true parameter.
    uint32_t GetQuickLoadCount() const { return quickLoadCount_; }
    // The float after the journal header and two strings; 0.0 when the file
    // cannot be opened or ends before it.
    float ReadJournalTime(const HvFileName& fileName);
    // Game message 259 on a client: the host's game information replaces the
    // copy held here (a clone filled from it); a record of another version
    // is not taken. The digest of the record taken is logged.
    void HandleHostGameInfo(HvGameMessage* message);

protected:
    int32_t CreateConstants() override;
    // The game's folder table (OrlGameDirectories), rooted at the working folder.
    int32_t CreateDirectories() override;
    int32_t CreateOptions() override;
    // The game's host information and local player records, then the engine's.
    int32_t CreatePlayerRecords() override;

private:
    OrlStateMgr();

    static inline OrlStateMgr* s_instance = nullptr;
    HvString title_;
    bool joinPasswordSet_ = false;
    std::string joinPassword_;
    HvString connectHost_;
    HvFileName missionName_{""};
    HvFileName toeName_{""};
    bool acceptAnyVersion_ = false;
    bool exitAtEnd_ = false;
    uint16_t hostPort_ = 0;

    // Assignments.
    void RegisterAssignmentHandlers();
    bool FromServer(const HvGameMessage* message, const char* handler) const;
    bool changed_ = false;
    float kickVoteStart_ = 0.0f;
    float lastKickVoteEvaluation_ = 0.0f;
    float hostInfoReceiptTime_ = 0.0f;
    float hostTimeAtReceipt_ = 0.0f;
    float setupStartTime_ = 0.0f;
    bool kickVoteOver_ = false;
    // The update.
    struct KickTally {
        int32_t yes = 0;
        int32_t no = 0;
        int32_t other = 0;
        int32_t eligible = 0;
        bool passed = false;
    };
    bool IsSetupTimeOver() const;
    bool AreAllPlayersReady() const;
    bool TickLaunchCountdown();
    void AbortLaunch(int32_t reason);
    void RequestLaunch();
    void EvaluateKickVote();
    bool TallyKickVote();
    void ReportKickVote();
    void ConcludeKickVote();
    void PeriodicPass();
    float lastPeriodic_ = 0.0f;
    bool countdownRequested_ = false;
    bool launching_ = false;
    bool launchPending_ = false;
    int16_t countdownRemaining_ = 0;
    bool firstTickPending_ = false;
    float lastTickTime_ = 0.0f;
    KickTally tally_;
    bool sessionMissionPosted_ = false;
    bool sessionReadyPosted_ = false;
    int32_t missionTicks_ = 0;
    bool digestPending_ = false; // a mission began and its digest is not logged yet
    // Overrides.
    void OnQuickSave(HvGameMessage* message) override;
    void OnQuickLoad(HvGameMessage* message) override;
    uint32_t quickLoadCount_ = 0;
    bool savingForJournal_ = false;
    OrlSaveGameHeader header_;
    HvWString pendingSaveTitle_{u""};
    int32_t saveCount_ = 0;
    uint8_t missionEntered_ = 0;
    bool checkpointOwed_ = false;
    int32_t loadCount_ = 0;
    HvFileName loadedMissionFile_{""};
    HvFileName loadedSecondFile_{""};
};
