// The room window's decisions that need no window: the text of a service
// failure, what a kick means, a session's status and its pictures, the
// list's sort comparisons, and the combo's kinds of game.
#pragma once

#include <cstdint>
#include <string>

#include "Mirrendel/GroupEntry.h"

namespace mirrendel {

// What ReportGroupError does with a failure.
enum class GroupErrorAction {
    RemoveGroup,       // session reason 30: the group is gone; "NotAvailable"
    RetryTopLevel,     // session 43, lobby 19 (with "NoHostArena"): list the top level again
    ArenaDisconnected, // session 44, lobby 20
    ShowText,          // the text of the reason
};
struct GroupError {
    GroupErrorAction action = GroupErrorAction::ShowText;
    // A text key ("DialogSession.SessionError.X"), or for a few lobby reasons
    // the untranslated format of `untranslated`.
    std::string key;
    bool untranslated = false;
    bool withGameVersion = false; // "JoinVersion": formatted with the local game version
    bool withReason = false;      // "Undetermined" and the untranslated text: formatted with the reason
};
GroupError ClassifyGroupError(bool sessionService, int32_t reason);

enum class KickKind { Arena, Master, Group };
struct Kick {
    KickKind kind = KickKind::Group;
    std::string key;  // the text key, empty when the reason itself is the text
    bool withGroupName = false;
    bool withReason = false;
};
// A kick of the session service (groupName given) or of the lobby service.
Kick ClassifyKick(bool sessionMessage, int32_t groupId, const std::string& reason);

// The session's status in order of precedence; the overlay (1 to 4) and the
// report view's tile (0 to 3) follow from it.
enum class SessionStatus { None = 0, StartedOpen = 1, Private = 2, Full = 3, Closed = 4 };
SessionStatus StatusOf(const CGroupEntry& record);
inline int OverlayOf(SessionStatus s) { return static_cast<int>(s); } // 0 none
inline int StatusTileOf(SessionStatus s) { return static_cast<int>(s) - 1; } // -1 none
const char* TipKeyOf(SessionStatus s);

// "n/m" of the players column.
bool ParsePlayers(const std::string& text, int& players, int& places);
// The comparisons of the report view's columns, before the direction is
// applied; negative when a sorts first. Cached tiles are -1 when unknown.
int ComparePlayers(const std::string& a, const std::string& b, int statusA, int statusB);
int CompareStatus(int statusA, int statusB, int playersA, int playersB);
int ComparePingTiles(int tileA, int tileB, int statusA, int statusB, int playersA, int playersB);
int ComparePingDigits(const std::string& a, const std::string& b, int statusA, int statusB, int playersA,
                      int playersB);

// The ping tile of a report row: master 11, no address 13, not measured 12,
// else the bar of the ping (0 best to 10).
int PingTile(const CGroupEntry& record);
// The bar of a measured ping, 0 (best) to 10; above 998 counts as 998.
int PingBar(int ping);

} // namespace mirrendel
