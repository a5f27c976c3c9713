/*
 * Moves the edges shared by the lobby's rectangles, so that what one neighbour gains the other
 * gives up. Each move first checks its step against the limits, refuses it or cuts it short, and
 * only then writes the rectangles, so a refused move leaves them as they were.
 */
#include "Mirrendel/LobbySplitters.h"

namespace mirrendel {

bool LobbySplitters::MoveVertical(int dx)
{
    if (dx == 0) return false;
    const int w = players_.right - players_.left;
    if (dx < 0) {
        if (w > l_.playerMaxWidth) return false;
        // The step is cut to what the limit still allows: with a width of 180, a maximum of 200
        // and dx -50, dx becomes -20.
        if (w - dx > l_.playerMaxWidth) dx = w - l_.playerMaxWidth;
    } else {
        if (w < l_.playerMinWidth) return false;
        if (w - dx < l_.playerMinWidth) dx = w - l_.playerMinWidth;
    }
    if (dx == 0) return false;
    if (hasRoom_) {
        if ((room_.right - room_.left) + dx < l_.roomMinWidth) return false;
        room_.right += dx;
    }
    chat_.right += dx;
    players_.left += dx;
    return true;
}

bool LobbySplitters::MoveHorizontal(int d, bool relative, int dialogHeight)
{
    if (d == 0) return false;
    const int areaHeight = dialogHeight - l_.bottomMargin - l_.roomTop;
    const int chatHeight = chat_.bottom - chat_.top;
    const int roomHeight = areaHeight - chatHeight;
    if (!hasRoom_) {
        FillWithChat(dialogHeight);
        return true;
    }
    // An absolute y becomes a step from the chat panel's present top, so both kinds pass the same
    // limits below.
    if (!relative) d -= chat_.top;
    if (d >= 0) {
        if (chatHeight < l_.chatMinHeight) return false;
        if (chatHeight - d < l_.chatMinHeight) d = chatHeight - l_.chatMinHeight;
    } else if (roomHeight != 0) {
        if (roomHeight < l_.roomMinHeight) return false;
        if (roomHeight + d < l_.roomMinHeight) d = l_.roomMinHeight - roomHeight;
    } else {
        d = l_.roomMinHeight;
    }
    room_.top = l_.roomTop;
    room_.bottom = l_.roomTop + roomHeight + d;
    chat_.top = room_.bottom;
    chat_.bottom = dialogHeight - l_.bottomMargin;
    return true;
}

void LobbySplitters::FillWithChat(int dialogHeight)
{
    chat_.top = l_.roomTop;
    chat_.bottom = dialogHeight - l_.bottomMargin;
}

} // namespace mirrendel
