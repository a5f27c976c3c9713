// The friends presence: the service's status values, the game presence codes
// (a game's catalogue id in one of five ranges), the moods a user may take,
// the status order of a group, and what of another user's words the plug-in
// keeps (text only, cut to its length). Group names become profile keys
// through a reversible escape, as a name may hold what a key may not.
#pragma once

#include <cstdint>

#include "mfc/CString.h"

namespace cordeline {

// Status values (also the image keys of the status tiles).
enum : int32_t {
    kStatusUnknown = 0,
    kStatusOnline = 1,
    kStatusBrb = 2,
    kStatusAway = 3,
    kStatusOffline = 11,
    kStatusInvisible = 12,
    kStatusCoreOnline = 13,
    kStatusInGameImage = 1000000,
};
// Event kinds (also the notice kinds and the image keys of the event tiles).
enum : int32_t { kEventPage = 6, kEventChat = 7, kEventFile = 9, kEventSystemPage = 10, kEventOffline = 11 };
constexpr int32_t kMoodCount = 47;
constexpr int32_t kMoodObraOnly = 46;

bool IsOpenGameStatus(int64_t code);
bool IsClosedGameStatus(int64_t code);
bool IsPlayingGameStatus(int64_t code);
bool IsRange3Status(int64_t code);
bool IsRange4Status(int64_t code);
// Any code of the three game ranges.
inline bool IsGameStatus(int64_t code) { return IsOpenGameStatus(code) || IsClosedGameStatus(code) || IsPlayingGameStatus(code); }
// The game's id, 0 outside the ranges (the bounds as the service gives them).
int32_t GameIdFromStatus(int64_t code);

// Whether the user may take mood 46 (names beginning "obra", any case).
bool MayUseObraMood(const CString& user);
// The mood the user may have: 0 for one outside 0..46, or 46 for another user.
int32_t CheckedMood(int64_t mood, const CString& user);

// The order of a group by status: unknown and online first, then friends in
// games, then the other statuses by value, connected (13) ahead of offline.
int CompareFriendsByStatus(int64_t a, int64_t b);

// Another user's words as the window keeps them: control characters
// dropped, cut to `limit` bytes.
CString SafeText(const char* text, int limit);
constexpr int kNameLimit = 64;      // user names
constexpr int kGroupLimit = 15;     // group names (as the group edits allow)
constexpr int kPageLimit = 1024;    // page and system-page texts
constexpr int kGameTextLimit = 64;  // game names and join texts

// A game icon's file name as the service gives it may become a file of
// ours only when it is [A-Za-z0-9._-]+ ending ".bmp" or ".jpg" (any case)
// and names no folder.
bool IsIconFileName(const CString& name);
// Whether a game icon is fetched now: a missing copy, or one older than a
// day (not when read-only); after a failed fetch, not before ten minutes.
// Times in seconds; lastFailure 0 for none.
constexpr int64_t kIconRefreshSeconds = 24 * 3600;
constexpr int64_t kIconRetrySeconds = 10 * 60;
bool IconNeedsDownload(bool exists, bool readOnly, int64_t written, int64_t now, int64_t lastFailure);

// Group name <-> profile key: bytes outside [A-Za-z0-9_-] become %XX.
CString GroupKey(const CString& group);
// false when the key is not one GroupKey makes.
bool GroupFromKey(const CString& key, CString& group);

} // namespace cordeline
