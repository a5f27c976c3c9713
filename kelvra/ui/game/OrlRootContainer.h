// OrlRootContainer: the game's root of the UI tree and its screen navigation.
// It is the UI manager's root of the component tree (an HvRootContainer: the
// resource file, the screen stack, the mouse and keys) and opens and closes
// the named screens on the game's events:
// - 39 the state changed (front end, loading, loaded, playing, after action);
// - 466 the menu control, 467 command mode, 174 the console, 169 and 195 the
//   chat bar, 146 back to the main menu, 98 a multiplayer screen request;
// - 505 the action information pop-up, 66 and 67 the quick save and load
//   results, 479 to 488 the chat macros, 504 a fire team's radio phrase;
// - 186 and 194 are handed to the topmost visible screen; the window's keys
//   too, but for the typing screens under the pop-up (KeyTarget).
// Every key handler ignores a message whose boolean is true. Screens are found
// by name among the root's children and opened and closed only through the
// navigation messages 181 and 182 (posted to the local player, so handled at
// once unless delivery is deferred) and 183.
// What the layers above keep (play mode, chat bar, loading screen) comes
// through IOrlRootHooks. Owned by the UI manager. Main thread only.
#pragma once

#include <cstdint>

#include "ui/components/HvRootContainer.h"

class IOrlRootHooks;

class OrlRootContainer : public HvRootContainer {
public:
    static constexpr uint16_t kMsgStateRequest = 37;
    static constexpr uint16_t kMsgStateChanged = 39;
    static constexpr uint16_t kMsgRecordGame = 47;
    static constexpr uint16_t kMsgReplayLoaded = 52;
    static constexpr uint16_t kMsgQuickSaved = 66;
    static constexpr uint16_t kMsgQuickLoaded = 67;
    static constexpr uint16_t kMsgChatLine = 89;
    static constexpr uint16_t kMsgRadioLine = 90;
    static constexpr uint16_t kMsgMultiplayerScreen = 98;
    static constexpr uint16_t kMsgLoadMission = 116;
    static constexpr uint16_t kMsgReturnToMain = 146;
    static constexpr uint16_t kMsgChatKey = 169;
    static constexpr uint16_t kMsgConsoleShown = 171;
    static constexpr uint16_t kMsgConsoleKey = 174;
    static constexpr uint16_t kMsgFocusMove = 184;
    static constexpr uint16_t kMsgUICommand = 186;
    static constexpr uint16_t kMsgBack = 189;
    static constexpr uint16_t kMsgForTopScreen = 194;
    static constexpr uint16_t kMsgTeamChatKey = 195;
    static constexpr uint16_t kMsgCreateMPToe = 232;
    static constexpr uint16_t kMsgMenuKey = 466;
    static constexpr uint16_t kMsgCommandModeKey = 467;
    static constexpr uint16_t kMsgChatMacroFirst = 479;
    static constexpr uint16_t kMsgChatMacroLast = 488;
    static constexpr uint16_t kMsgRadioPhrase = 504;
    static constexpr uint16_t kMsgActionInfo = 505;
    static constexpr uint16_t kMsgMenuOpened = 506;
    static constexpr uint8_t kKindFrontEnd = 3;
    static constexpr uint8_t kKindLoading = 4;
    static constexpr uint8_t kKindLoaded = 5;
    static constexpr uint8_t kKindPlaying = 6;
    static constexpr uint8_t kKindMissionEnd = 7;
    static constexpr uint32_t kStartMission = 0x1;
    static constexpr uint32_t kStartClientJoin = 0x20;
    static constexpr int32_t kPhraseCount = 22;
    static constexpr uint32_t kPhraseText = 0x02600072;
    // The longest time-out the pop-up takes: seconds x 1000 stays in 32 bits.
    static constexpr float kMaxInfoSeconds = 3600.0f;

    OrlRootContainer() = default;
    ~OrlRootContainer() override;

    // The hooks of the layers above (not owned; null for none).
    static void InstallHooks(IOrlRootHooks* hooks);
    static IOrlRootHooks* GetHooks();

    // Opens "MAIN" when the resource file has it, no screen is open and no
    // mission is loading or being played, and gives its first button the
    // keyboard focus. That menu stands in only until the game asks for a
    // screen itself: the game's own first request (181 with no opener and
    // no remembered opener, as the game manager's start-up posts it) closes
    // it, so that a command-line start ("-client": "CONNECTING") shows its
    // screen alone.
    void OpenMainMenuIfNone();
    // Whether "MAIN" is open only as that stand-in.
    bool IsMainMenuStandIn() const { return mainStandIn_; }
    // Whether the game's state is a mission's: loading to its end.
    static bool InAMission();

    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    // 98, 174, 186 and 194 here; every other id the root container's own.
    void HandleGameMessage(HvGameMessage* message) override;
    // Closes the action information pop-up once its time-out has passed.
    void Update() override;
    // The top visible screen, except that the console or the chat bar keeps
    // the keys while the action information pop-up shows over it.
    HvComponent* KeyTarget() const override;

    void OnGameStateChanged(HvGameMessage* message);
    void OnMenuKey(HvGameMessage* message);
    void OnCommandModeKey(HvGameMessage* message);
    void OnActionInfo(HvGameMessage* message);
    void OnChatKey(HvGameMessage* message);
    void OnQuickSaveResult(HvGameMessage* message);
    void OnQuickLoadResult(HvGameMessage* message);
    void OnReturnToMainMenu(HvGameMessage* message);
    void OnChatMacroKey(HvGameMessage* message);
    void OnRadioPhrase(HvGameMessage* message);

    // Closes the screen when it is on the stack, else opens it over the top
    // screen, which becomes its opener. Nothing for no screen.
    void Toggle(HvComponent* screen);
    void Toggle(const char* name) { Toggle(FindComponent(name)); }
    // The game clock's millisecond at which "ACTION_INFO" closes (0: none).
    uint32_t GetInfoTimeout() const { return infoTimeout_; }

private:
    HvComponent* Bottom() const;
    HvComponent* Top() const;
    // The topmost visible child (last in draw order), or null.
    HvComponent* TopVisible() const;
    void GiveFirstFocus(HvComponent* screen);

    bool ownRegistered_ = false;
    bool mainStandIn_ = false;
    uint32_t infoTimeout_ = 0;
};
