// The after-action page's costs, run by hand in the release build:
//
//     ./build/release/kelvra/screens/kelvra_screens_bench --benchmark_filter=AfterAction
//
// - AfterActionShow64Soldiers: the page on the sample "orl.res" opened (181)
//   after a mission of 64 soldiers: objectives, summary, best time, the team's
//   rows and awards, and "spmissionstats.htm" written. Goal: at most 5 ms.
// - AfterActionReport64 against AfterActionReportPlainStreams: the report of
//   64 soldiers written by the page's writer, against the same bytes written
//   cell by cell through std::ofstream (its fastest ordinary use: one stream,
//   operator<< for numbers and rates, the texts escaped beforehand). Goal: at
//   most 1.3 times the streams.
// Times are the steady clock around the measured part only (manual time).
// Each benchmark checks that its work was done and fails otherwise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "ScreenMessages.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "screens/AfterActionServices.h"
#include "screens/MissionStatsHtml.h"
#include "screens/OrlScreenServices.h"
#include "screens/OrlScreens.h"
#include "screens/SPAfterAction.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvRootContainer.h"

namespace {

using Clock = std::chrono::steady_clock;
// The names, the bounds check in FindSoldier and the size of the table follow this count, but the
// check after the show loop looks for soldier 63 by name. A different count needs that text
// changed too.
constexpr int kSoldiers = 64;

// A mission of 64 soldiers, all with statistics, three in the player's team.
class BenchAfterAction : public AfterActionServices {
public:
    // Each soldier's objectId equals its index in the vector, and FindSoldier relies on that to
    // look one up without a search.
    BenchAfterAction()
    {
        for (int i = 0; i < kSoldiers; ++i) {
            AfterActionSoldier s;
            s.objectId = i;
            s.hasActor = true;
            s.displayName = HvWString(("Soldier " + std::to_string(i)).c_str());
            // The angle brackets and the ampersand are there to be escaped: soldier 63 is named
            // "soldier_<63>&" and has to reach the report as "soldier_&lt;63&gt;&amp;".
            s.objectName = HvWString(("soldier_<" + std::to_string(i) + ">&").c_str());
            s.team = i % 2;
            // Every fifth soldier is dead, starting with 0, so the local team of 0, 1 and 2 has
            // one dead member and two living ones.
            s.dead = i % 5 == 0;
            soldiers.push_back(s);
        }
    }
    int32_t GetMissionResult() const override { return 1; }
    float GetElapsedTime() const override { return 754.5f; }
    int32_t GetObjectiveCount() const override { return 3; }
    HvWString GetObjectiveText(int32_t) const override { return HvWString("Hold the gate"); }
    std::vector<AfterActionAward> GetAwards() const override { return {{0, 1, 2}, {1, 6, 1}, {2, 3, 3}}; }
    bool GetLocalTeam(std::vector<int32_t>& members) const override
    {
        members = {0, 1, 2};
        return true;
    }
    AfterActionMission GetCurrentMission() const override
    {
        AfterActionMission m;
        m.fileName = "mission\\night.mis";
        m.missionName = "Night Patrol";
        return m;
    }
    // The figures depend on the id alone, so every run and both report writers see the same ones.
    // Id 63 gives 93 shots, 12 hits and 0 kills by gunfire, and 3 shots and 0 hits by explosives.
    // Ids divisible by four have no explosive shots, so the hit rate is also asked for with a
    // count of zero. Fields not set here, such as friendlyKills, keep the caller's values.
    bool GetMissionStats(int32_t id, ShooterData& g, ShooterData& e) const override
    {
        g.shots = uint16_t(30 + id);
        g.hits = uint16_t(id % 17);
        g.kills = uint16_t(id % 3);
        e.shots = uint16_t(id % 4);
        e.hits = uint16_t(id % 3);
        return true;
    }
    std::vector<AfterActionSoldier> ListSoldiers() const override { return soldiers; }
    bool FindSoldier(int32_t id, AfterActionSoldier& out) const override
    {
        // Tested before the cast, since a negative id would turn into a huge index. On false, out
        // is left as it was.
        if (id < 0 || id >= kSoldiers) return false;
        out = soldiers[size_t(id)];
        return true;
    }
    std::vector<AfterActionSoldier> soldiers;
};

class QuietServices : public OrlScreenServices {
public:
    void PlayMusic(const char*, int32_t, bool) override {}
    void PlayShellMusic() override {}
};

// Binary mode keeps the "\r\n" line ends for the byte comparisons. A file that does not open gives
// an empty string, which then fails the caller's check.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_AfterActionShow64Soldiers(benchmark::State& state)
{
    testsupport::TempHome home;
    HvStrMgr strings;
    std::ifstream in(std::string(CORVANE_SAMPLE_DATA_DIR) + "/strings.res", std::ios::binary);
    if (!strings.Read(in, "strings.res")) return state.SkipWithError("no strings");
    QuietServices services;
    BenchAfterAction aa;
    // The installed pointers refer to locals of this function, so they have to be taken back
    // before it ends.
    OrlScreenServices::Install(&services);
    AfterActionServices::Install(&aa);
    OrlScreens::Register();
    {
        // The tree lives in its own block so that it is destroyed while the services and the
        // registered screens are still in place.
        HvRootContainer root;
        if (!root.LoadFromFile((std::string(CORVANE_SAMPLE_DATA_DIR) + "/orl.res").c_str(), false))
            return state.SkipWithError("no orl.res");
        root.Initialize();
        const std::string report = MissionStatsHtml::ReportPath(MissionStatsHtml::kSinglePlayerFile);
        for (auto _ : state) {
            const auto t0 = Clock::now();
            SendScreenMessage(root, 181, HvWString("AFTER_ACTION"));
            const auto t1 = Clock::now();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            // Closing comes after the second clock reading, so it is not counted, and the next 181
            // opens a hidden page again.
            SendScreenMessage(root, 182, HvWString("AFTER_ACTION"));
        }
        const std::string bytes = Read(report);
        // The last soldier's name in its escaped form shows that the rows were written to the end
        // and that the escaping took place. Only the file of the last iteration is read.
        if (bytes.find("soldier_&lt;63&gt;&amp;") == std::string::npos) state.SkipWithError("the report lacks a soldier");
    }
    OrlScreens::Unregister();
    AfterActionServices::Install(nullptr);
    OrlScreenServices::Install(nullptr);
}
BENCHMARK(BM_AfterActionShow64Soldiers)->UseManualTime()->Unit(benchmark::kMillisecond);

// Builds the report's input directly, without the screen, from the same soldiers and figures. Both
// report benchmarks use it, so they write the same table.
MissionStatsTable BenchTable()
{
    BenchAfterAction aa;
    MissionStatsTable table;
    table.missionName = "Night Patrol";
    for (const AfterActionSoldier& s : aa.soldiers) {
        MissionStatsSoldier row;
        row.name = s.objectName;
        row.team = s.team;
        row.status = s.dead ? "Killed" : "Fit";
        aa.GetMissionStats(s.objectId, row.gunfire, row.explosives);
        table.soldiers.push_back(row);
    }
    return table;
}

// A constant time keeps the caption identical between the file written and the text it is compared
// with. tm_mon stays zero, which is January, and tm_year counts from 1900, so 102 means 2002.
std::tm FixedTime()
{
    std::tm t{};
    t.tm_wday = 3;
    t.tm_mday = 2;
    t.tm_year = 102;
    return t;
}

void BM_AfterActionReport64(benchmark::State& state)
{
    testsupport::TempHome home;
    const MissionStatsTable table = BenchTable();
    const std::string path = MissionStatsHtml::ReportPath("ours.htm");
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool ok = MissionStatsHtml::WriteSinglePlayer(table, FixedTime(), path);
        const auto t1 = Clock::now();
        if (!ok) return state.SkipWithError("the report did not open");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // The whole file is compared with the formatted text, outside the timing, so a short or
    // altered write fails the run.
    if (Read(path) != MissionStatsHtml::Format(MissionStatsHtml::Kind::SinglePlayer, table, FixedTime()))
        state.SkipWithError("the report differs");
}
BENCHMARK(BM_AfterActionReport64)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AfterActionReportPlainStreams(benchmark::State& state)
{
    testsupport::TempHome home;
    const MissionStatsTable table = BenchTable();
    // The peer gets its texts escaped and narrowed beforehand: only the
    // stream's own work is timed.
    std::vector<std::string> names, states;
    for (const MissionStatsSoldier& s : table.soldiers) {
        // AppendEscaped adds to the string it is given, so each text starts from a new empty one.
        names.emplace_back();
        MissionStatsHtml::AppendEscaped(names.back(), s.name);
        states.emplace_back();
        MissionStatsHtml::AppendEscaped(states.back(), s.status);
    }
    std::string date;
    MissionStatsHtml::AppendDate(date, FixedTime());
    const std::string path = MissionStatsHtml::ReportPath("peer.htm");
    const char* eol = "\r\n";
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            // The stream's block ends before the second clock reading, so the destructor's flush
            // and close are timed. Without it, the bytes still in the buffer would be missing from
            // the measurement.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            // The markup is spelled out by hand, mission name included, and must match
            // MissionStatsHtml::Format byte for byte. A change to the report's layout has to be
            // repeated here.
            out << "<HTML>" << eol << "<BODY BGCOLOR=\"#BBBBBB\">" << eol
                << "<TABLE COLSPEC=\"L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20\" BORDER=4 CELLSPACING=2>"
                << eol << "<CAPTION ALIGN=top>Mission Stats (" << date << ") (Night Patrol)</CAPTION>" << eol << "<TR>"
                << eol
                << "<TD>Name</TD><TD>Team</TD><TD>Status</TD><TD>Shot Kills</TD><TD>Exp Kills</TD><TD>Gunshots</TD>"
                   "<TD>Exp Shots</TD><TD>Shot Hits</TD><TD>Exp Hits</TD><TD>Shot Hit %</TD><TD>Exp Hit %</TD>"
                   "<TD>Friendly Kills</TD>"
                << eol;
            for (size_t i = 0; i < table.soldiers.size(); ++i) {
                const MissionStatsSoldier& s = table.soldiers[i];
                // Takes strings, counts and rates alike and prints them in the stream's default
                // format, which has to give the same digits as the page's writer.
                const auto cell = [&](const auto& v) { out << "<TD>" << v << "</TD>" << eol; };
                out << "<TR>" << eol << eol;
                cell(names[i]);
                cell(s.team);
                cell(states[i]);
                cell(s.gunfire.kills);
                cell(s.explosives.kills);
                cell(s.gunfire.shots);
                cell(s.explosives.shots);
                cell(s.gunfire.hits);
                cell(s.explosives.hits);
                cell(s.gunfire.HitPercentage());
                cell(s.explosives.HitPercentage());
                // Gunfire and explosives share this last cell, which makes twelve cells to match
                // the twelve headings.
                cell(s.gunfire.friendlyKills + s.explosives.friendlyKills);
                out << eol << "</TR>" << eol;
            }
            out << "</TABLE>" << eol << "</BODY>" << eol << "</HTML>" << eol;
        }
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // The two timings can be compared only if both sides produce the same bytes, so any difference
    // fails this benchmark.
    if (Read(path) != MissionStatsHtml::Format(MissionStatsHtml::Kind::SinglePlayer, table, FixedTime()))
        state.SkipWithError("the streams wrote other bytes");
}
BENCHMARK(BM_AfterActionReportPlainStreams)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
