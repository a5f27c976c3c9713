// OrlRootContainer: the game's root of the UI tree and its screen navigation.
// So far only its reaction to the game-state changes that carry a mission
// from loading to loaded (message 39):
// - kind 4 (loading): asks for kind 5 (message 37 to the local player);
// - kind 5 (loaded) in a normal game, coming from kind 4: in a multiplayer
//   game the server builds the multiplayer forces (232, server only); the
//   mission of the data manager's current mission is loaded (116, server
//   only, to the local player); the server sends its state to the other
//   players (36: level 3 and level 1 adopted).
// It is the UI manager's root of the component tree (an HvRootContainer: the
// resource file, the screen stack, the mouse and keys); its Initialize
// registers the tree's handlers and 39. Screen navigation by game events is
// not built yet. The play mode is 0 (a normal game) until the rules manager
// keeps one. Owned by the UI manager. Main thread only.
#pragma once

#include <cstdint>

#include "ui/components/HvRootContainer.h"

class OrlRootContainer : public HvRootContainer {
public:
    static constexpr uint16_t kMsgStateRequest = 37;
    static constexpr uint16_t kMsgStateChanged = 39;
    static constexpr uint16_t kMsgLoadMission = 116;
    static constexpr uint16_t kMsgCreateMPToe = 232;
    static constexpr uint8_t kKindLoading = 4;
    static constexpr uint8_t kKindLoaded = 5;
    static constexpr uint8_t kKindMissionEnd = 7;

    // Opens "MAIN" when the resource file has it, no screen is open and no
    // mission is loading or being played.
    void OpenMainMenuIfNone();
    // Closes "MAIN" while a mission is loading, played or ending (each frame).
    void CloseMainMenuInAMission();
    // Whether the game's state is a mission's: loading to its end.
    static bool InAMission();

    OrlRootContainer() = default;
    ~OrlRootContainer() override;

    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    // Message 39: HvULong new state word, HvULong previous state word.
    void OnGameStateChanged(HvGameMessage* message);

private:
    bool stateRegistered_ = false;
};
