// SPAfterAction (type 37, the screen "AFTER_ACTION"): the single-player
// after-action page. A fresh show (the mission just ended) fills the result,
// the four objective rows, mission name, game type, difficulty, elapsed and
// best time, saves and loads, and one row per member of the player's fire
// team (mission or career statistics, medals and ribbons); it records the
// best time (written to "best_times.xml" when the page hides), the missions
// and outfits a won campaign mission unlocks, and plays the end movie or the
// after-action music. Every show writes "spmissionstats.htm". A show on the
// return from the instant replay (play mode 27) or after "PDA_CENTER" keeps
// the texts and refreshes only the save and view buttons.
//
// The choices (SPAfterActionChoices.cpp): "CONTINUE" (Accept) leads on in a
// campaign (the next mission's briefing, "CREDITS" after the last), back to
// "QUICK_MISSION" outside one; "QUIT" opens the choice dialog (restart from
// the checkpoint, load the last save, play again with a new team); "SAVE"
// keeps the replay under a typed name, "VIEW" plays it. The campaign commit
// (SPCampaignCommit.cpp) turns a won campaign mission into progress once.
//
// Decisions:
// - The elapsed time is clamped to [0, 10^7] s before it becomes whole
//   seconds (NaN is 0), so no time overflows the integer.
// - Missions with more than four objectives show the first four; fire teams
//   of more than three members show the first three.
// - The replay is moved with a rename that never replaces
//   (renameat2 RENAME_NOREPLACE; link and unlink where the file system lacks
//   it): an existing name asks, "YES" replaces explicitly.
// - Other rename errors than the ones the page answers open the name dialog
//   again with the invalid-name text, so the player is never left without
//   an answer.
// - Campaign indexes from the state file are checked against the campaign's
//   mission list; the history grows up to the new index.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/HvString.h"
#include "screens/HvScreen.h"
#include "screens/MissionStatsHtml.h"
#include "screens/UIIntroMovies.h"

// The two reports of the mission just played, from the managers' soldiers:
// "spmissionstats.htm" (the after-action page writes it on every show) and
// "missionstats.htm" (for the multiplayer after-action page, with its run
// counter). A file that does not open gives no report.
void WriteSPMissionStatsHtml();
void WriteMissionStatsHtml();

class SPAfterAction : public HvScreen, public IOrlMovieListener {
public:
    static constexpr uint16_t kMsgStateRequest = 37, kMsgStopJournal = 51, kMsgLoadSave = 60, kMsgLoadLastSave = 62,
                              kMsgMissionReset = 122, kMsgLockMission = 384, kMsgMissionEnd = 212;
    static constexpr int32_t kReplayModeAfterAction = 27;
    static constexpr int32_t kObjectiveRows = 4, kSoldierRows = 3, kAwards = 9;
    static constexpr uint32_t kBackState = 0x03010000u;
    static constexpr float kMaxElapsed = 1.0e7f;
    static constexpr uint32_t kReplayNameMax = 15;
    static constexpr const char* kVictoryTrack = "afteract_vic.wav";
    static constexpr const char* kLossTrack = "afteract_loss.wav";
    static constexpr const char* kEndMovie = "outro.avi";
    static constexpr const char* kCheckpoint = "checkpoint.sav";

    // Text ids.
    static constexpr uint32_t kTextObjectiveState = 0x02600175, kTextWon = 0x02600251, kTextCampaignWon = 0x026001F0,
                              kTextLost = 0x02600252, kTextNoResult = 0x02600253, kTextOtherResult = 0x026001B1,
                              kTextMission = 0x026001BE, kTextMap = 0x026000EE, kTextElapsed = 0x026001B2,
                              kTextGameType = 0x026000F0, kTextDifficultyFormat = 0x0260003F,
                              kTextDifficulty = 0x026000C8, kTextBestTime = 0x026001BF, kTextFastest = 0x026001C0,
                              kTextSaves = 0x0260024E, kTextMissionView = 0x0260024F, kTextCareerView = 0x02600250,
                              kTextFit = 0x02600060, kTextIncapacitated = 0x02600061, kTextDead = 0x02600062,
                              kTextQuit = 0x0260001A, kTextQuitPending = 0x0260001B, kTextReplayName = 0x02600019,
                              kTextOverwrite = 0x02600162, kTextInvalidName = 0x02600163,
                              kTextNoReplay = 0x02600164;

    SPAfterAction();
    ~SPAfterAction() override;

    void Activate() override;
    void Update() override;
    void SetVisible(bool visible) override;
    void Accept() override;
    void Back() override;
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void OnMovieFinished() override;

    void FillMissionSummary();
    void RefreshSoldierStats();
    void FillSoldierRow(int32_t objectId, int32_t row);
    void PlayEndMovie();
    void PlayAfterActionMusic();
    void OnMissionEnd(HvGameMessage* message);
    void OnJournalStopped(HvGameMessage* message);
    void SaveReplay();
    void ViewReplay();
    void CommitCampaignProgress();
    // Writes the report of the mission's soldiers now.
    void WriteReport();

    // "%d:%02d:%02d" or "%02d:%02d" of the clamped, truncated time.
    // The elapsed time within [0, 10^7] s, NaN as 0.
    static float ClampElapsed(float seconds);
    static HvWString FormatTime(float seconds);
    // The report's table from the services' soldiers and the mission.
    static MissionStatsTable GatherReport();
    // The typed replay name made a file name: lower case, extension "rpf";
    // "" for an empty name.
    static std::string ReplayFileName(const HvWString& typed);
    // Moves from to to without replacing: 0, or the error number.
    static int MoveNoReplace(const std::string& from, const std::string& to);

    // The localised text of an id (empty without a string manager).
    static HvWString Text(uint32_t id);

    // The flags the pop-up menu and the tests read.
    bool keepStatistics = false;
    bool campaignProgressPending = true;
    bool IsWon() const { return won_; }
    bool IsCampaignFinished() const { return campaignFinished_; }
    bool IsCareerView() const { return careerView_; }
    bool IsReplayAvailable() const { return replayAvailable_; }
    bool IsReplaySaved() const { return replaySaved_; }
    bool IsChoiceOpen() const { return choiceOpen_; }
    bool IsOverwriteOpen() const { return overwriteOpen_; }
    bool HasNewBestTime() const { return newBestTime_; }
    bool IsEndMoviePlaying() const { return endMoviePlaying_; }
    const HvString& GetReplayFile() const { return replayFile_; }
    const char* GetTrack() const { return track_; }

private:
    void AddMissionToCareer();
    void ApplyMissionAwards();
    void ResetWoundedMembers();
    void AdvanceCampaign();
    void RestartMission(bool fromCheckpoint);
    void AskReplayName(uint32_t text);
    HvWString TypedReplayName() const;
    HvComponent* Root(const char* screen) const;
    void Post(HvGameMessage* m);
    void PostLock(const HvString& mission, bool withGameType, const HvString& gameType);
    void PostReset(bool relation1);
    void PostState(uint32_t state);

    HvContainer* statusBox_ = nullptr;
    HvContainer* infoBox_ = nullptr;
    HvContainer* soldierBox_ = nullptr;
    HvComponent* save_ = nullptr;
    HvComponent* view_ = nullptr;
    HvComponent* statsToggle_ = nullptr;
    HvString replayFile_;
    HvComponent* objectives_[kObjectiveRows] = {};
    HvComponent* objectiveStates_[kObjectiveRows] = {};
    HvComponent* names_[kSoldierRows] = {};
    HvComponent* states_[kSoldierRows] = {};
    HvComponent* missions_[kSoldierRows] = {};
    HvComponent* hits_[kSoldierRows] = {};
    HvComponent* kills_[kSoldierRows] = {};
    HvComponent* awards_[kSoldierRows][kAwards] = {};
    bool newBestTime_ = false;
    bool overwriteOpen_ = false;
    bool replayAvailable_ = false;
    bool replaySaved_ = false;
    bool choiceOpen_ = false;
    bool won_ = false;
    bool endMoviePlaying_ = false;
    bool campaignFinished_ = false;
    bool careerView_ = false;
    bool subscribed_ = false;
    const char* track_ = nullptr;
};
