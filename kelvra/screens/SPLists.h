// SPLists: the list arithmetic of the single-player pages, apart from the
// components so that it is tested as tables: the fixed-row lists that the
// campaign, mission and replay pages drive themselves, the quick mission's
// filter and name order, the briefing's page positions, the team draw and the
// hit statistics, and the typed campaign name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/HvWString.h"
#include "screens/SPServices.h"

class HvRandom;

// A list of count entries shown in rows fixed rows from entry first; the
// selected row is 0 to rows - 1 (-1 after the last entry went, until the next
// show).
struct SPRowList {
    int32_t rows = 1;
    int32_t first = 0;
    int32_t selected = 0;
    int32_t count = 0;

    // Rows that show an entry.
    int32_t Shown() const { return count < rows ? count : rows; }
    // "NEXT": one row down; on the last row the list scrolls instead.
    void Next();
    // "PREV": one row up; on row 0 the list scrolls instead (never above 0).
    void Prev();
    bool NextEnabled() const;
    bool PrevEnabled() const;
    // Entry index into the list, or rows - 1 when it lies past the first page.
    void StartAt(int32_t entry);
    // After a delete left newCount entries.
    void AfterDelete(int32_t newCount);
};

namespace SPLists {
// The quick mission's list: (display name, mission index) in name order
// (plain wide-character comparison, equal names in data-manager order). The
// game-type entry equal to the game-type count lists every single-player
// mission by its mission name; another lists the missions with "GameTypes"
// that have each of the type's "Points", "Bases", "CentralArea" and "Recon",
// by their map names. A mission that requires unlocking is left out unless
// unlocked[i].
std::vector<std::pair<HvWString, int32_t>> FilterMissions(const std::vector<SPMission>& missions,
                                                          const std::vector<SPGameType>& types,
                                                          int32_t gameTypeEntry, const std::vector<bool>& unlocked);
// The game-type entries: the count first (no filter), then every type
// without a script whose "LobbyCfg" is 1.
std::vector<int32_t> GameTypeEntries(const std::vector<SPGameType>& types);

// The first visible item and the row of an entry in a pager of rows rows and
// total entries (the outfit list's positioning).
std::pair<int32_t, int32_t> PageOf(int32_t entry, int32_t total, int32_t rows);
// The page that shows the newest of total entries selected (the intelligence
// list): (first visible, selected row); the row is -1 with no entries.
std::pair<int32_t, int32_t> NewestPage(int32_t total, int32_t rows);

// c picks from n team-member files: each uniform over 0 to n - 1; when two
// are equal all are drawn again from the disjoint ranges of n / c. With
// fewer files than soldiers only n are drawn (0 to n - 1 in turn, one
// apiece), so no draw has an empty range; none with no files.
std::vector<int32_t> PickTeam(int32_t files, int32_t soldiers, HvRandom& random);

// "shots/hits/accuracy%", accuracy = hits x 100 / shots (integer), at most
// 100, 0 below one shot.
std::string HitStats(int32_t shots, int32_t hits);

// The typed campaign name's check: a plain file name (no separator, "..",
// drive or wildcard; at most 64 characters with its ".csf") whose first
// character is printable and not blank. Names compare case-insensitively.
bool IsCampaignName(const HvWString& name);
std::string Narrow(const HvWString& text);
HvWString Widen(const std::string& text);
HvWString Upper(const HvWString& text);
bool SameName(const std::string& a, const std::string& b);
// The part after the last backslash.
std::string FilePart(const std::string& path);
// The base name of a path (no folder, no extension).
std::string BaseName(const std::string& path);
// The folder part of a path as the path mapper's GetDirectory gives it (the
// drive dropped, up to the last backslash), less that backslash.
std::string FolderPart(const std::string& path);
} // namespace SPLists
