/*
 * Steers messages to the edit field or the container and walks a cursor back through the entered
 * lines, where 0 stands for an empty field.
 */
#include "screens/UILinePrompt.h"

#include <algorithm>

#include "framework/HvGameMessage.h"
#include "screens/InGamePanel.h"
#include "screens/ScreenText.h"

void UILinePrompt::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    if (id >= 181 && id <= 184) {
        HvContainer::HandleGameMessage(message);
        return;
    }
    if (id == 187) {
        if (edit_) edit_->HandleGameMessage(message);
        return;
    }
    if (id != 186) return;
    const int32_t code = InGamePanel::KeyCode(message);
    if (code == 38 || code == 40) {
        // May step to -1 or past the oldest line; RecallHistory clamps before indexing.
        cursor_ += code == 38 ? 1 : -1;
        RecallHistory();
        return;
    }
    OnKeyUp(code);
}

void UILinePrompt::RecallHistory()
{
    cursor_ = std::clamp(cursor_, 0, int32_t(history_.size()));
    // With three lines, cursor 1 reads index 2; cursor 0 must not index, being one past the end.
    ScreenText::Set(edit_, cursor_ == 0 ? HvWString("") : history_[history_.size() - size_t(cursor_)]);
}

bool UILinePrompt::Remember(const HvWString& line)
{
    const bool full = history_.size() >= kHistoryLines;
    if (full) history_.clear();
    history_.push_back(line);
    return full;
}
