/*
 * Does the index and text calculations for the single-player lists without touching components. In
 * SPRowList the selected entry is first + selected: moves change the row until it reaches an edge,
 * then shift the window. The moves do not test the count, so callers ask NextEnabled and
 * PrevEnabled beforehand. The functions in SPLists keep no state; the random source for the team
 * draw is passed in.
 */
#include "screens/SPLists.h"

#include <cctype>
#include <cwctype>

#include "foundation/HvRandom.h"

// With 5 rows, row 4 selected and first 0, the row stays 4 and first becomes 1.
void SPRowList::Next()
{
    ++selected;
    if (selected >= rows) {
        selected = rows - 1;
        ++first;
    }
}

void SPRowList::Prev()
{
    --selected;
    if (selected < 0) {
        selected = 0;
        if (first > 0) --first;
    }
}

// Above the last row the next row must hold an entry; on the last row an entry must lie below the
// window. With 5 rows, 6 entries and row 4 selected, first 0 gives 5 < 6, so one more step is
// possible; first 1 gives 6 < 6, the end.
bool SPRowList::NextEnabled() const
{
    if (selected < rows - 1) return selected != count - 1 && selected < count - 1;
    return first + rows < count;
}

bool SPRowList::PrevEnabled() const { return first > 0 || selected > 0; }

// Entry 7 in 5 rows gives first 3 and row 4. A negative entry counts as 0; the upper end is not
// compared with count.
void SPRowList::StartAt(int32_t entry)
{
    first = 0;
    selected = entry < 0 ? 0 : entry;
    if (selected >= rows) {
        first = selected - (rows - 1);
        selected = rows - 1;
    }
}

// Meant for the loss of one entry, as the window moves back by at most one. Going from 7 to 6
// entries with 5 rows and first 2 gives first 1, so the last row stays filled.
void SPRowList::AfterDelete(int32_t newCount)
{
    count = newCount;
    if (first > 0 && first + rows > count) --first;
    if (selected >= count) selected = count - 1;
}

namespace SPLists {

std::vector<int32_t> GameTypeEntries(const std::vector<SPGameType>& types)
{
    std::vector<int32_t> out{int32_t(types.size())};
    for (size_t i = 0; i < types.size(); ++i)
        if (!types[i].hasScript && types[i].lobbyCfg == 1) out.push_back(int32_t(i));
    return out;
}

// The index in each pair refers to the unfiltered mission list, so it stays usable after filtering
// and sorting.
std::vector<std::pair<HvWString, int32_t>> FilterMissions(const std::vector<SPMission>& missions,
                                                          const std::vector<SPGameType>& types,
                                                          int32_t gameTypeEntry, const std::vector<bool>& unlocked)
{
    std::vector<std::pair<HvWString, int32_t>> out;
    // A negative entry means no filter as well, not just the entry equal to the type count.
    const bool all = gameTypeEntry < 0 || gameTypeEntry >= int32_t(types.size());
    const SPGameType* g = all ? nullptr : &types[size_t(gameTypeEntry)];
    for (size_t i = 0; i < missions.size(); ++i) {
        const SPMission& m = missions[i];
        bool take;
        if (!g)
            take = m.singlePlayer;
        else
            take = m.gameTypes && (!g->bases || m.bases) && (!g->centralArea || m.centralArea) &&
                   (!g->points || m.points) && (!g->recon || m.recon);
        if (!take) continue;
        // A mission beyond the end of unlocked counts as locked.
        if (m.requiresUnlocking && !(i < unlocked.size() && unlocked[i])) continue;
        const HvWString& name = g ? m.mapName : m.missionName;
        // Before the first name that sorts after it, so equal names keep
        // data-manager order.
        auto at = out.begin();
        while (at != out.end() && !(name < at->first)) ++at;
        out.insert(at, {name, int32_t(i)});
    }
    return out;
}

// An entry past the first page goes to the top row unless that would leave empty rows below. With
// 10 entries and 4 rows, entry 5 gives {5, 0}, but entry 8 gives {6, 2}.
std::pair<int32_t, int32_t> PageOf(int32_t entry, int32_t total, int32_t rows)
{
    if (rows <= 0 || entry < rows) return {0, entry};
    const int32_t first = total - rows < entry ? total - rows : entry;
    return {first, entry - first};
}

// With 10 entries and 4 rows the result is {6, 3}; with 3 entries it is {0, 2}.
std::pair<int32_t, int32_t> NewestPage(int32_t total, int32_t rows)
{
    if (rows < total) return {total - rows, rows - 1};
    return {0, total - 1};
}

std::vector<int32_t> PickTeam(int32_t files, int32_t soldiers, HvRandom& random)
{
    std::vector<int32_t> picks;
    if (files <= 0 || soldiers <= 0) return picks;
    if (files < soldiers) {
        // Disjoint ranges of files / soldiers would be empty: each file once.
        for (int32_t i = 0; i < files; ++i) picks.push_back(i);
        return picks;
    }
    for (int32_t i = 0; i < soldiers; ++i) picks.push_back(random.RangeInt(0, files - 1));
    bool same = false;
    for (int32_t i = 0; i < soldiers; ++i)
        for (int32_t j = i + 1; j < soldiers; ++j) same = same || picks[size_t(i)] == picks[size_t(j)];
    if (!same) return picks;
    // At least 1, because fewer files than soldiers were handled above. For 10 files and 3
    // soldiers the ranges are 0-2, 3-5 and 6-8; as they do not overlap, this draw needs no second
    // check for equals.
    const int32_t size = files / soldiers;
    for (int32_t i = 0; i < soldiers; ++i) picks[size_t(i)] = random.RangeInt(i * size, i * size + size - 1);
    return picks;
}

std::string HitStats(int32_t shots, int32_t hits)
{
    int32_t accuracy = 0;
    if (shots >= 1) {
        // Multiplied in 64 bits so that a large hit count cannot overflow. 7 shots and 3 hits give
        // "7/3/42%"; 2 shots and 3 hits would give 150 and are capped.
        accuracy = int32_t(int64_t(hits) * 100 / shots);
        if (accuracy > 100) accuracy = 100;
    }
    return std::to_string(shots) + "/" + std::to_string(hits) + "/" + std::to_string(accuracy) + "%";
}

// Keeps the low byte of each character, so text survives a trip through Narrow and Widen only up
// to 0xFF.
std::string Narrow(const HvWString& text)
{
    std::string out;
    for (uint32_t i = 0; i < text.Length(); ++i) out += char(text[i]);
    return out;
}

HvWString Widen(const std::string& text)
{
    std::u16string w;
    // Read as unsigned so that bytes from 0x80 on become U+0080 to U+00FF instead of being
    // sign-extended.
    for (unsigned char c : text) w += char16_t(c);
    return HvWString(w.c_str());
}

HvWString Upper(const HvWString& text)
{
    std::u16string w;
    for (uint32_t i = 0; i < text.Length(); ++i) w += char16_t(std::towupper(wint_t(text[i])));
    return HvWString(w.c_str());
}

bool IsCampaignName(const HvWString& name)
{
    if (name.Length() == 0) return false;
    const wint_t c0 = wint_t(name[0]);
    if (!std::iswprint(c0) || std::iswspace(c0)) return false;
    const std::string n = Narrow(name) + ".csf";
    // The extension counts towards the limit, leaving 60 characters for the name. The ".." test
    // also sees the extension's dot, so a name ending in a dot is refused.
    if (n.size() > 64 || n.find("..") != std::string::npos) return false;
    for (uint32_t i = 0; i < name.Length(); ++i) {
        const char16_t c = name[i];
        // Characters above 0xFF are refused because Narrow would cut them down to a different
        // character.
        if (c < 0x20 || c > 0xFF || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|')
            return false;
    }
    return true;
}

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    // The cast matters: tolower is undefined for negative char values other than EOF.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Both slash forms count as separators; a path that ends in one gives an empty string.
std::string FilePart(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BaseName(const std::string& path)
{
    std::string f = FilePart(path);
    const size_t dot = f.rfind('.');
    // A dot in first place is not taken as an extension: ".sav" stays whole, while "a.b.sav" gives
    // "a.b".
    if (dot != std::string::npos && dot > 0) f.resize(dot);
    return f;
}

std::string FolderPart(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace SPLists
