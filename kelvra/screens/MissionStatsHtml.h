// MissionStatsHtml: the one writer of the two mission statistics reports, the
// single-player one ("spmissionstats.htm", twelve columns) and the
// multiplayer one ("missionstats.htm", fifteen columns: deaths, the report
// counter and the map name follow). Both are small HTML tables meant for a
// browser; the game never reads them back.
//
// Rules:
// - Every line ends with CR LF, also the one inside the date and inside the
//   header literal, whatever the platform's text mode.
// - Numbers are formed without the process locale: counters in decimal, hit
//   rates as printf's %g with precision 6 (33.3333, 100, 0, 133.333).
// - The date is the local time in the 24-character ctime layout with the day
//   of the month as two digits ("Wed Jan 02 02:03:55 2002"), English names.
// - Every outside text (soldier and mission names, string-table texts) is
//   escaped: & < > " ' = as entities, every character outside printable ASCII
//   (controls, line breaks, anything past 0x7E) as a numeric reference, a
//   lone surrogate as &#65533;. The file stays ASCII and its lines are the
//   fixed ones, whatever the names hold.
// - The files go to the per-user state folder (the program's folder is not
//   the user's to write), the names lower-cased as the engine's file names
//   are. A file that cannot be opened gives no report; the multiplayer
//   counter rises only for a report whose file opened.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "data/ShooterData.h"
#include "foundation/HvWString.h"

struct MissionStatsSoldier {
    HvWString name;
    int64_t team = 0;
    HvWString status;
    ShooterData gunfire;
    ShooterData explosives;
    // The multiplayer report's deaths cell (the death count, plus one for a
    // soldier destroyed at the end).
    int32_t deaths = 0;
};

struct MissionStatsTable {
    // The mission's display name (single player: in the caption) or the
    // map's name (multiplayer: in every row).
    HvWString missionName;
    std::vector<MissionStatsSoldier> soldiers;
};

namespace MissionStatsHtml {

enum class Kind { SinglePlayer, Multiplayer };

constexpr const char* kSinglePlayerFile = "SPMissionStats.htm";
constexpr const char* kMultiplayerFile = "MissionStats.htm";

// The whole report. mapNumber fills the multiplayer "Map #" cells.
std::string Format(Kind kind, const MissionStatsTable& table, const std::tm& local, int32_t mapNumber = 0);

// The pieces Format is made of (also for tests and the fuzz target).
void AppendEscaped(std::string& out, const HvWString& text);
void AppendRate(std::string& out, const ShooterData& data);
void AppendDate(std::string& out, const std::tm& local);

// The host path a report of that file name goes to (the per-user state
// folder, made when missing; "" when it cannot be made).
std::string ReportPath(const char* fileName);
// Writes bytes to a new or truncated file; false, with nothing written,
// when it does not open or the write fails.
bool WriteFile(const std::string& path, const std::string& bytes);

// The single-player report now, to ReportPath(kSinglePlayerFile) (or to
// path when given); false when the file did not open.
bool WriteSinglePlayer(const MissionStatsTable& table, const std::tm& local, const std::string& path = "");
// The multiplayer report: the counter rises by one when the file opens and
// its new value is written in every row.
bool WriteMultiplayer(const MissionStatsTable& table, const std::tm& local, const std::string& path = "");
// How many multiplayer reports opened in this run; tests set it back.
int32_t GetReportCounter();
void SetReportCounter(int32_t value);

// The local time now (localtime_r).
std::tm LocalNow();

} // namespace MissionStatsHtml
