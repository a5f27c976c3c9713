// UIChatBar (type 35, "CHATBAR"): the one-line chat prompt of a multiplayer
// game. Enter (on key-up) sends the line as message 89, Escape abandons it,
// Up and Down recall the lines sent before (a history of 26 lines; the 27th
// empties it first). The game root opens and closes it on the chat keys and
// sets its team mode through the root hooks.
//
// Decisions:
// - A line is cut to the chat box's 125 characters and loses its control
//   characters before it is sent or kept.
// - Enter's release acts only after its press reached the shown bar: the
//   team-chat key is Enter too, and the bar it opens on its release would
//   otherwise take that same release as a send of the empty line and close.
// Main thread only.
#pragma once

#include "screens/UILinePrompt.h"

class UIChatBar : public UILinePrompt {
public:
    static constexpr uint16_t kMsgChat = 89, kMsgChatKey = 169, kMsgTeamChatKey = 195;
    static constexpr uint32_t kTeamPrompt = 0x260020Au, kAllPrompt = 0x260020Bu;
    static constexpr uint32_t kMaxLine = 125;

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    virtual void SetTeamMode(bool team) { teamMode_ = team; }

    void Close() override;
    // The line as it is sent: control characters dropped, cut to kMaxLine.
    static HvWString CleanLine(const HvWString& line);

    bool GetTeamMode() const { return teamMode_; }

private:
    void OnKeyUp(int32_t code) override;
    void Send();

    bool teamMode_ = false;
    bool enterDown_ = false;
};
