/*
 * Turns state words, a mission's result and its file name into the decisions and texts used around
 * a mission's end. The functions keep nothing between calls and do not call one another; the
 * caller acts on what they return. Both functions that take a mission file cut it to its base name
 * the same way.
 */
#include "game/GameMissionEnd.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <strings.h>

namespace {

constexpr uint8_t kMainMission = 6;
constexpr uint8_t kMainAfterAction = 7;

// The main state is the top byte of the word, so 0x07000012 gives 7 and changes in the lower 24
// bits are ignored.
uint8_t Main(uint32_t state) { return static_cast<uint8_t>(state >> 24); }

} // namespace

MissionEndStep StepAtMissionEnd(uint32_t now, uint32_t before, bool commandLineMission, bool exitAtEnd)
{
    if (Main(now) != kMainAfterAction || Main(before) != kMainMission) return MissionEndStep::kNone;
    return commandLineMission && exitAtEnd ? MissionEndStep::kExit : MissionEndStep::kReturnToMenu;
}

HvString MissionEndLine(bool resultSet, int32_t code, int32_t detail, const char* text)
{
    if (!resultSet) return HvString("Mission ended: no result");
    const std::string line = "Mission ended: result " + std::to_string(code) + " detail " + std::to_string(detail) +
                             " \"" + (text ? text : "") + "\"";
    return HvString(line.c_str());
}

int32_t MissionExitCode(bool resultSet, int32_t code)
{
    if (!resultSet || code < 0 || code > 125) return 0;
    return code;
}

HvString ReplayJournalName(const char* missionFile, int64_t unixSeconds)
{
    std::string base = missionFile ? missionFile : "";
    const size_t cut = base.find_last_of("\\/:");
    if (cut != std::string::npos) base.erase(0, cut + 1);
    // The folder must be gone before this cut: with "maps.old/yard" the last dot would otherwise
    // be the folder's and leave "maps".
    if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    std::string safe;
    for (char c : base)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') safe += c;
    if (safe.empty()) safe = "mission";
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "_%Y%m%d_%H%M%S.rpf", &local);
    return HvString((safe + stamp).c_str());
}

std::string PickOrganisation(const std::string& missionFile, std::vector<OrganisationCandidate> files)
{
    std::string base = missionFile;
    if (const size_t cut = base.find_last_of("\\/:"); cut != std::string::npos) base.erase(0, cut + 1);
    if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    // Sorting without regard to case makes the owner fallback independent of the order the files
    // arrive in; the list is a by-value copy, so the caller's order stays.
    std::sort(files.begin(), files.end(), [](const OrganisationCandidate& a, const OrganisationCandidate& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    // An empty base name is skipped, or it would match a file called just ".toe".
    for (const OrganisationCandidate& f : files)
        if (!base.empty() && strcasecmp(f.name.c_str(), (base + ".toe").c_str()) == 0) return f.name;
    for (const OrganisationCandidate& f : files)
        if (f.text.find("Owner=\"0\"") != std::string::npos) return f.name;
    return std::string();
}
