// MPPCAfterAction (type 60, the screen "MPAFTER_ACTION"): the multiplayer
// after-action page. Each show fills the outcome line ("WINSTATUS", with the
// victory or defeat music), the elapsed time ("ELAPSEDTIME"), the four tabs
// coloured by their platoon's company, a table of nine soldier rows and ten
// columns ("S_NAMES0" ... "S_SCORE0" in "SOLDIER_BOX"), five totals and the
// report "MissionStats.htm" (WriteMissionStatsHtml). "CONTINUE" (the server
// only) takes every peer back to the lobby and moves the server's script on
// to its next mission; the server continues by itself once the settings'
// after-action time has passed. "SAVE" keeps the replay under a typed name
// (SPAfterAction's name rule and rename: an existing name asks, YES
// replaces), "QUIT" leaves the multiplayer game, "BACK" toggles the return
// flag, "HITBY" switches the status and hit-by views.
//
// Decisions:
// - A tab whose three fire teams hold more than nine members shows the first
//   nine.
// - The elapsed time is clamped to [0, 10^7] s (NaN 0) before conversion.
// - The automatic continue runs on the server only, once a show.
// - Teams (game type 3) are the rules manager's companies; a team's score is
//   its company value.
// - A tab whose platoon has no company (5) keeps the layout's colours.
// - The journal's stop (212 -> 51) follows the after-action services'
//   recording flag, the network manager keeping no flag of its own for it.
// - The hit-by column stays empty: the statistics keep no hitter's name.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/HvWString.h"
#include "screens/HvScreen.h"

class OrlGameInfo;

// What the page reads of the rules manager.
struct MPAfterActionTeam {
    HvString name{""};
    int32_t score = 0;
    int32_t result = 0;
    // The first member of the first platoon's first fire team (-1: none;
    // hasFireTeam false: the team has no such fire team).
    bool hasFireTeam = false;
    int32_t firstMember = -1;
};
struct MPAfterActionFacts {
    int32_t gameType = 0;
    float elapsed = 0;
    int32_t result = 0;
    int32_t winner = -1;
    bool localInWinner = false;
    bool observer = false;
    std::vector<MPAfterActionTeam> teams;
};

class MPPCAfterAction : public HvScreen {
public:
    static constexpr uint16_t kMsgMissionEnd = 212, kMsgJournalStopped = 51, kMsgUser = 137, kMsgUserTag = 138,
                              kMsgAutoContinue = 508;
    static constexpr int32_t kRows = 9, kColumns = 10, kTotals = 5, kTabs = 4;
    static constexpr float kMaxElapsed = 1.0e7f;
    static constexpr uint32_t kOutcomePrefix = 0x026001B1u, kOutcomeNone = 0x026001B0u,
                              kElapsedPrefix = 0x026001B2u, kFit = 0x02600060u, kWounded = 0x02600061u,
                              kKilled = 0x02600062u, kTotalsFirst = 0x026001A0u, kScoreShown = 0x026001C2u,
                              kHitByOff = 0x02600215u, kHitByOn = 0x02600216u, kReplayName = 0x02600019u;
    static constexpr const char* kColumnNames[kColumns] = {"S_NAMES0", "S_HITBY0",  "S_DEATHS0", "S_FRIEND0",
                                                           "S_STATUS0", "S_KILLS0", "S_SHOTS0",  "S_HITS0",
                                                           "S_HITPERC0", "S_SCORE0"};
    enum Column { kName, kHitBy, kDeaths, kFriend, kStatus, kKills, kShots, kHits, kPercent, kScore };

    MPPCAfterAction();
    ~MPPCAfterAction() override;

    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void Activate() override;
    void SetVisible(bool visible) override;
    void Render() override;
    void Accept() override;
    void Back() override;
    void HandleGameMessage(HvGameMessage* message) override;

    void UpdateBackButton();
    void ColourTabs();
    void WinStatus();
    void FillSoldierTable();
    void FillRow(int32_t objectId, int32_t row);
    void ShowHitByView(bool hitBy);
    void SaveReplay();
    // The continue timer's step (Render's; tests call it).
    void RunTimer(float seconds);
    // The server set-up's shortest after-action time (seconds).
    static constexpr float kShortestAfterActionTime = 15.0f;

    // A hit rate of hits over shots, capped at 100, 0 without shots.
    static float Percent(int32_t hits, int32_t shots);
    static HvWString PercentText(float value);

    // What the page reads (the managers'; a test's own).
    virtual const OrlGameInfo* Settings() const;
    virtual bool IsServer() const;
    virtual bool BackAllowed() const;
    virtual void GatherFacts(MPAfterActionFacts& out) const;
    // The member ids of the tab's fire teams ("_Alpha", "_Bravo", "_Charlie").
    virtual std::vector<std::vector<int32_t>> TabFireTeams(int32_t tab) const;
    virtual int32_t TeamScore(int32_t objectId) const;

    int32_t currentTab = 1;
    int32_t totalHits = 0, totalKills = 0, totalShots = 0, teamScore = 0;
    uint8_t overwritePending = 0;
    uint8_t saveAllowed = 0;
    float continueTimer = 0;
    bool continued = false;
    MPAfterActionFacts facts;

    // The registered notices (212, 51, 137, 138, 508).
    void OnMessage(HvGameMessage* message);

private:
    HvComponent* Cell(int32_t column, int32_t row) const;
    HvComponent* Root(const char* screen) const;
    void PostServer(HvGameMessage* m, uint8_t relation);
    std::string ReplayFolder() const;

    HvContainer* statusBox_ = nullptr;
    HvContainer* soldierBox_ = nullptr;
    HvComponent* save_ = nullptr;
    std::array<std::array<HvComponent*, kRows>, kColumns> cells_{};
    std::array<HvComponent*, kTotals> totals_{};
    bool registered_ = false;
};
