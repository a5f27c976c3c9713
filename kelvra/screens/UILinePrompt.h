// UILinePrompt: what the chat bar and the console share: an edit field
// "EDIT" that takes the typed characters (187), key releases (186) read by
// their key code (Up and Down recall the entered lines, newest first,
// clamped at both ends; the other keys go to OnKeyUp), and the history of
// entered lines, at most 26 (a 27th empties it first). Key presses (185)
// and clicks are ignored; the navigation messages (181 to 184) go to the
// container.
#pragma once

#include <vector>

#include "ui/components/HvContainer.h"

class UILinePrompt : public HvContainer {
public:
    static constexpr size_t kHistoryLines = 26;

    void HandleGameMessage(HvGameMessage* message) override;
    void RecallHistory();

    int32_t GetCursor() const { return cursor_; }
    const std::vector<HvWString>& GetHistory() const { return history_; }

protected:
    virtual void OnKeyUp(int32_t code) = 0;
    // Appends the line, the history emptied first when full; true when it was.
    bool Remember(const HvWString& line);

    HvComponent* edit_ = nullptr;
    int32_t cursor_ = 0;
    std::vector<HvWString> history_;
};
