// The two splitters of the lobby view: the vertical one left of the player
// list and the horizontal one above the chat panel (only while a room window
// exists), with their limits from the skin, as rectangles in the dialog's
// client space. The window moves its children to the rectangles; this class
// holds the rules, so that they can be checked without a window.
#pragma once

#include "win/WindowTree.h"

namespace mirrendel {

struct SplitterLimits {
    int playerMinWidth = 0, playerMaxWidth = 0; // "private.playerlist.sizeminmax"
    int roomMinHeight = 0, chatMinHeight = 0;   // "private.chat.sizeminmin"
    int roomMinWidth = 0;                       // "private.room.minwidth"
    int roomTop = 0;                            // "private.chat.position" y
    int bottomMargin = 0;                       // "layout.initialsize" y - chat height - chat y
};

class LobbySplitters {
public:
    LobbySplitters(const SplitterLimits& limits, RECT players, RECT chat) : l_(limits), players_(players), chat_(chat) {}

    void SetRoom(bool exists, RECT room = {})
    {
        hasRoom_ = exists;
        room_ = room;
    }
    // Positive: the player list narrows. False when refused.
    bool MoveVertical(int dx);
    // Positive: the chat panel gets lower. Not relative: d is the splitter's y.
    bool MoveHorizontal(int d, bool relative, int dialogHeight);
    // Without a room window the chat panel takes the whole area.
    void FillWithChat(int dialogHeight);

    const RECT& Players() const { return players_; }
    const RECT& Chat() const { return chat_; }
    const RECT& Room() const { return room_; }
    bool HasRoom() const { return hasRoom_; }

private:
    SplitterLimits l_;
    RECT players_, chat_, room_{};
    bool hasRoom_ = false;
};

} // namespace mirrendel
