// MPPCPregame (type 56, the screen "MULTI_PREGAME"): the pre-game lobby.
// Every peer waits here between the server's set-up and the mission: the
// game information ("INF_TEXT0" to "INF_TEXT3", "MAP_SHOTS"), the roster of
// the selected platoon (nine slot rows after "PLAYERS0": row fire team x 3 +
// position - 4), readiness ("READY", "READYTXT"), the auto-start count-down
// ("SUB2") and, on the server, "CONTINUE" (launch, 319). Every choice is a
// request to the server's rules manager (253 a place, 284 observer, 292
// ready, 315 the name); the lobby redraws on 280 and every 2 s.
//
// A peer started with the server switch (flag 0x80) runs the dedicated start
// once per program: the settings script, 305, its application, "default.ass"
// and 317 when no mission is locked, then 304.
//
// Player records and settings come from the server: a record whose fire
// team or position is outside 1 to 3 takes no row; every count and index is
// bounded before use.
//
// Server access: "EDIT_SERVER" asks the server for it (299; a client types
// the access password first, a host with another holder takes it over), and
// the server's 300 for this player opens "MULTI_SERVER_SETUP"; "SERVER_INFO"
// opens it read-only.
//
// Decisions:
// - The auto-start deadline is the server-setup screen's (StartCountdown,
//   restarted by every RefreshAll, 280); without that screen the lobby's own
//   with the same clamp.
// - The soldier and kit choice answers the server's 297 and follows its 256
//   and 258. The soldier page shows the kit's items (name, ammunition, the
//   first two pictures; an item whose record does not read is left out and
//   the later ones move up) and the menu soldier "UI_Soldier" in the 3-D
//   view (close framing), holding the kit's first item.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/HvWString.h"
#include "screens/HvScreen.h"

class ActorFile;
class UIHuman;
class KitRestriction;
class MPPCServerSetup;
class HvPager;
class OrlGameInfo;

// One player record as the lobby reads it.
struct LobbyPlayer {
    int32_t id = -1;
    // The network manager's index of the record (-1: the same as id).
    int32_t slot = -1;
    std::string name;
    int32_t platoon = 0, fireTeam = 0, position = 0;
    bool assigned = false, observer = false, ready = false;
    // May vote on a kick vote; the vote given (2: none yet).
    bool eligible = false;
    int32_t vote = 2;
};

class MPPCPregame : public HvScreen {
public:
    static constexpr int32_t kSlotRows = 9;
    static constexpr int32_t kMaxPlayers = 64;
    static constexpr uint32_t kNameLength = 15;
    static constexpr float kRefreshSeconds = 2.0f;
    static constexpr int32_t kHighlightMs = 6000;

    MPPCPregame();
    ~MPPCPregame() override;

    int32_t Initialize() override;
    void Activate() override;
    void Render() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Back() override;

    void RefreshAll();
    void FillGameInformation();
    void FillPlatoon(int32_t platoon);
    void UpdateReadyCount();
    void PeriodicRefresh();
    // The ready count, the player list re-paged and filled, the ghost rows.
    void RefreshPlayerList();
    // The six rows after "GHOST0" beside the player list's page: frame 0
    // for an observer (one who holds no place) and 1 for a player, colour id
    // 44 when ready and 45 when not; players without a record, and the
    // server's own while the server does not play, take no row.
    void ShowGhostRows();
    static constexpr int32_t kGhostRows = 6;
    static constexpr uint32_t kGhostReadyColour = 44, kGhostNotReadyColour = 45;
    // The game could not open its TCP port: the player is told, naming it;
    // his OK (CannotHostRead) ends a command-line host, else goes back.
    void ShowCannotHost(uint16_t port);
    void CannotHostRead();
    static constexpr uint16_t kMsgQuit = 151;
    // The count-down label at a time left (ms, clamped at 0).
    void ShowCountdown(int64_t remainingMs);
    // The frame's timers (tests call it with the clock set).
    void RunTimers(float frameSeconds, uint32_t nowMs);

    // The row a fire team and position fill, -1 outside 1 to 3.
    static int32_t SlotRow(int32_t fireTeam, int32_t position);
    // The name entry's text: at most 15 characters, control characters dropped.
    static HvWString CleanName(const HvWString& text);

    // The players and settings the lobby shows (the network and state
    // managers'; a test's own). The players are gathered once a refresh
    // (RefreshPlayers), and each drawing step reads that copy.
    // Into the last copy, whose room and texts it reuses.
    virtual void GatherPlayers(std::vector<LobbyPlayer>& out) const;
    void RefreshPlayers() { GatherPlayers(players_); }
    const std::vector<LobbyPlayer>& Players() const { return players_; }
    virtual const OrlGameInfo* Settings() const;
    virtual int32_t LocalPlayer() const;
    virtual bool IsServer() const;
    // The server's player index while the settings say the server does not
    // play, else -1.
    virtual int32_t SkippedPlayer() const;
    // The data manager's mission count and a mission's map shot.
    virtual int32_t MissionCount() const;
    virtual std::string MissionShot(int32_t index) const;
    // The map picture's file for the settings' mission ("" for none: an
    // index of 0xFFFF or past the count).
    std::string MapPicture() const;

    void UpdateEditServerButton();
    void EditServer();
    // The answer to the password entry (1) or the take-over question (2).
    void AnswerYes();
    // The server's take-over of the access (the lobby's and the join
    // screen's): the question naming the holder in the dialog, and on YES the
    // access taken from the holder and asked for (299).
    static void AskToTakeOver(HvContainer& screen, HvContainer* root, const char* dialog, uint8_t holder);
    static void TakeOver(const OrlGameInfo* settings);
    MPPCServerSetup* Setup() const;
    bool ServerMode() const;

    int32_t selectedPlatoon = 1;
    int32_t pendingAction = 0;
    bool launching = false;
    int64_t shownCountdown = -1;
    uint32_t deadlineMs = 0;
    float refreshTimer = 0;
    // The player list's first visible item at the last frame.
    int32_t lastListPosition = 0;
    std::array<bool, kSlotRows> freeRow{};

    static void ResetDedicatedStart();

    // ---- the soldier and kit page
    static constexpr uint16_t kMsgAskSoldier = 297, kMsgSoldierRequest = 257, kMsgKitRequest = 255,
                              kMsgKitAssigned = 256, kMsgSoldierAssigned = 258;
    static constexpr uint32_t kTextKitNumber = 0x02600071u;
    // The local player's kit class (1 to 4) from his platoon's company:
    // company 2 is class 1, 1 is 2, 3 and 4 themselves, anything else 1, as
    // is a missing record or one without a place.
    int32_t GetKitClass() const;
    // LEFTSOLDIER / RIGHTSOLDIER and LEFTKIT / RIGHTKIT: wrap within the
    // class's soldiers and the soldier's kits, stored in the options.
    void PreviousSoldier();
    void NextSoldier();
    void PreviousKit();
    void NextKit();
    // The soldier file of the chosen entry (the class's first for index -1)
    // and the file part of its chosen kit (kit 0 when the kit index is -1 or
    // past the entry's kits); "" without a restriction or entry.
    HvString ChosenSoldierFile() const;
    HvString ChosenKitFile() const;
    // Indices the restriction no longer holds come back within it.
    void NormaliseChoice();
    // 297: 257 with the soldier, then 255 with the kit, once the data is
    // synchronised and unless the local player observes; nothing without a
    // soldier to name, no 255 without a kit.
    void SendSoldierChoice();
    // 256 and 258 for the local player: the indices of the assigned kit and
    // soldier (0 when none matches).
    void HandleKitAssignment(HvGameMessage* message);
    void HandleActorAssignment(HvGameMessage* message);
    // "SOLDIERNUMBER": the chosen soldier's name, when he is one of the
    // class's multiplayer soldiers; "KITNUMBER": text 0x02600071 and the kit
    // index + 1.
    void ShowKit();
    // The chosen soldier into the menu soldier, then ShowKit and his frame.
    void RefreshSoldier();
    void UpdateChildren() override;
    UIHuman* GetMenuSoldier() const { return menuSoldier_; }
    static constexpr const char* kMenuSoldierName = "UI_Soldier";

    // ---- kick votes
    static constexpr uint16_t kMsgKickRequest = 298, kMsgVote = 313, kMsgEndVote = 318, kMsgKicked = 307,
                              kMsgVoteStarted = 310, kMsgVoteEnded = 311;
    // A vote runs: an eligible player who has not voted may vote; else no
    // vote may be asked for while launching, and one only when none runs.
    bool CanRequestKick() const;
    // "REQUEST_KICK": its text (a vote runs or not) and enabled state.
    void UpdateKickButton();
    // CONTINUE on the server: the start, or while a vote runs first the
    // question whether to end it (pending action 4; YES sends 318).
    void PromptStart();
    void HandleKickMessage(HvGameMessage* message);
    bool votePromptOpen = false;
    static constexpr uint16_t kMsgSyncStarted = 361;
    // 361: the data is about to be synchronised; the menu soldier gives back
    // his models (his files may change).
    void HandleSyncStarted();
    // ROSTERTAB0 / ROSTERTAB1: the roster page (the chat entry takes the
    // keyboard) or the soldier page.
    void ShowRosterPage(bool roster);
    // The chat box's entry emptied and clicked, so typing goes to the chat.
    void FocusChat();
    // The kit restriction the settings name (the data manager's; a test's own).
    virtual const KitRestriction* Kits() const;
    virtual bool IsDataSynchronised() const;
    // The data manager's record of the chosen soldier when it lists him among
    // the multiplayer soldiers of his class, else null.
    virtual const ActorFile* SelectedSoldier() const;
    // The choice into the options, and back when the page is shown.
    virtual void StoreChoice();
    virtual void LoadChoice();
    int32_t soldierIndex = -1, kitIndex = -1;

private:
    void OnMessage(HvGameMessage* message);
    void OnAccess(HvGameMessage* message);
    void RunDedicatedStart();
    HvComponent* Row(int32_t r) const;
    // A gathered record's index, and the highest index gathered (-1: none).
    static int32_t SlotOf(const LobbyPlayer& p);
    int32_t HighestSlot() const;
    HvComponent* InView(const char* view, const char* name) const;
    const struct KitRestrictionEntry* ChosenEntry() const;
    int32_t ClassSoldierCount() const;
    // A dialog the screens share, a child of the root (null when missing).
    HvContainer* SharedDialog(const char* name) const;

    std::vector<LobbyPlayer> players_;
    HvContainer* rosterView_ = nullptr;
    HvContainer* infoView_ = nullptr;
    HvContainer* briefingView_ = nullptr;
    HvComponent* countdown_ = nullptr;
    // Found once on activation: the slot rows, the info lines, readiness.
    std::array<HvComponent*, kSlotRows> rows_{};
    std::array<HvComponent*, kGhostRows> ghosts_{};
    std::array<HvComponent*, 4> infoTexts_{};
    std::array<HvComponent*, 2> readyButtons_{}, readyTexts_{};
    HvComponent* observe_ = nullptr;
    HvComponent* continue_ = nullptr;
    HvComponent* mapShots_ = nullptr;
    HvComponent* highlight_ = nullptr;
    HvContainer* soldierView_ = nullptr;
    HvContainer* chatBox_ = nullptr;
    HvPager* unassignedList_ = nullptr;
    mutable MPPCServerSetup* setup_ = nullptr;
    mutable HvContainer* setupRoot_ = nullptr;
    mutable uint64_t setupGeneration_ = 0;
    bool registered_ = false;
    UIHuman* menuSoldier_ = nullptr;
};
