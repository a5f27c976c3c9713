// UIMainMenu (type 44, the screen "MAIN"): the shell's main menu. The label
// "VERSION" shows "v1.<bits 24-31>.<bits 16-23>.<bits 0-7> <build> <date>"
// of the rules manager's version (bits 8-15 never show), the date being the
// program file's last-write time in local time as "month/day/year h:mm".
// Each show leaves campaign mode off, opens the sound device and starts the
// shell music, enables "REPLAYS" only when the replay folder holds a journal
// and "CUSTOM_MISSION" only when the root's "QUICK_MISSION" screen lists a
// mission (a root without one keeps it disabled). The buttons close the menu
// and open their screen (remembering the menu); "CUSTOM_MISSION" does so
// through the root's deferred queue; "MULTI_PLAYER" first takes the network
// settings, posts 88 and asks for the multiplayer state; "QUIT" posts 151
// with true and leaves the menu open. The back message does nothing here.
#pragma once

#include <ctime>

#include "screens/HvScreen.h"

// What the main menu asks of the quick-mission screen "QUICK_MISSION".
class IOrlQuickMissionList {
public:
    virtual ~IOrlQuickMissionList() = default;
    virtual bool HasMissions() const = 0;
    virtual void FillGameTypeList() = 0;
};

class UIMainMenu : public HvScreen {
public:
    static constexpr uint16_t kMsgQuit = 151;
    static constexpr uint16_t kMsgNetworkSetup = 88;
    static constexpr uint16_t kMsgStateRequest = 37;
    static constexpr const char* kBuildLabel = "Corvane";

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;

    void UpdateCustomMissionButton();

    // The label's text; no date for a null time.
    static HvWString FormatVersion(uint32_t version, const char* build, const std::tm* local);
};
