// OrlScreens: the front-end screens' entry to the UI. Register puts the screen
// classes into the UI's component factory under their types (44 the main
// menu, 45 the intro movies, 46 training, 36 the credits, 33 the loading
// screen, 38 the options, 42 the key-capture dialog, 54 and 55 the
// key-map dialogs, 37 the after-action page, 43 the shell pop-up menu; the
// in-game panels 34 the console, 35 the chat bar, 39 the action menu, 40 the
// orders panel, 41 the save dialog; 47 the saved games; 48 the replay list,
// 49 the campaign select, 50 the new campaign, 51 the campaign mission, 52 the
// quick mission, 53 the single-player briefing; 57 the multiplayer main
// screen, 61 the connect dialog, 56 the pre-game lobby, 32 the player list
// pager, 59 the client-join screen, 58 the server set-up, 60 the
// multiplayer after-action page) and installs the root hooks the game root
// reaches them through;
// the game calls it once before the UI manager reads "orl.res". A type
// without a registered class stays a plain container. Unregister takes the types and the hooks back (tests).
#pragma once

#include <cstdint>

namespace OrlScreens {
constexpr int32_t kPlayerListType = 32;
constexpr int32_t kLoadingType = 33;
constexpr int32_t kCreditsType = 36;
constexpr int32_t kOptionsType = 38;
constexpr int32_t kKeyCaptureType = 42;
constexpr int32_t kKeyMapSaveType = 54;
constexpr int32_t kKeyMapLoadType = 55;
constexpr int32_t kMainMenuType = 44;
constexpr int32_t kIntroMoviesType = 45;
constexpr int32_t kTrainingType = 46;
constexpr int32_t kAfterActionType = 37;
constexpr int32_t kInGameMenuType = 43;
constexpr int32_t kConsoleType = 34;
constexpr int32_t kChatBarType = 35;
constexpr int32_t kActionMenuType = 39;
constexpr int32_t kCommandModeType = 40;
constexpr int32_t kSaveGameType = 41;
constexpr int32_t kLoadGameType = 47;
constexpr int32_t kPregameType = 56;
constexpr int32_t kMultiSetupType = 57;
constexpr int32_t kClientJoinType = 59;
constexpr int32_t kConnectType = 61;
constexpr int32_t kReplayListType = 48;
constexpr int32_t kCampaignSelectType = 49;
constexpr int32_t kNewCampaignType = 50;
constexpr int32_t kCampaignMissionType = 51;
constexpr int32_t kQuickMissionType = 52;
constexpr int32_t kBriefingType = 53;
constexpr int32_t kServerSetupType = 58;
constexpr int32_t kMPAfterActionType = 60;

void Register();
void Unregister();
} // namespace OrlScreens
