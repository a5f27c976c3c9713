// UIConsole (type 34, "CONSOLE"): the developer console. Five output lines
// "LINE0" to "LINE4" show the engine console's scroll-back ("LINE4" the
// line at the scroll offset), an edit field "EDIT" takes the line, Enter
// (on key-up) hands it to the UI manager as message 175, Page Up and Down
// scroll by five, Up and Down recall the entered lines (26 kept; the 27th
// resets the history, "Command History Reset"). While the console variable
// "gXHelp" is true the help panel "COMMANDHELP" shows and the console grows
// by 200 (it is 120 high without).
//
// Decisions:
// - The help panel's twenty rows are "HELP0" to "HELP19" inside
//   "COMMANDHELP", filled from the registered commands in name order each
//   time the help shows.
// - The background is the console's own surface (its layout colour).
// - The lines also refresh when the scroll-back grew after a submit (the UI
//   manager runs the line later), so a command's answer shows.
// Main thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "screens/UILinePrompt.h"

class UIConsole : public UILinePrompt {
public:
    static constexpr uint16_t kMsgConsoleLine = 175, kMsgConsoleKey = 174;
    static constexpr int32_t kHelpRows = 20, kHelpHeight = 200, kPlainHeight = 120;

    void Activate() override;
    void SetVisible(bool visible) override;
    void Render() override;

    void SetHelpVisible(bool shown);
    void FillCommandHelp();
    void RefreshOutputLines();
    void Close() override;

    // The console variable "gXHelp".
    static bool GetHelpFlag();
    static void SetHelpFlag(bool on);

    int32_t GetScrollOffset() const { return scroll_; }

private:
    void OnKeyUp(int32_t code) override;
    void Submit();

    HvComponent* help_ = nullptr;
    std::array<HvComponent*, 5> lines_{};
    std::array<HvComponent*, kHelpRows> helpLines_{};
    int32_t scroll_ = 0;
    int32_t shownCount_ = -1;
    std::u16string lineText_; // kept between refreshes, so a refresh allocates only for a changed line
};
