// The in-game panels' costs, run by hand in the release build (headless):
//   cmake --preset release && cmake --build --preset release --target kelvra_screens_bench
//   ./build/release/kelvra/screens/kelvra_screens_bench --benchmark_filter='Console|Saves'
// - ConsoleRefresh10000Lines against CopyFiveShownLines: the console's five
//   lines refreshed over a scroll-back fed 10,000 lines (the engine keeps the
//   newest 512), against copying the five shown lines alone; goal 50 us and
//   3x.
// - SaveDialogShow1000Saves and SavedGamesShow1000Saves against
//   PlainSaveListFloor: the save dialog and the saved-games page shown over
//   1,000 saves, against a plain walk of the folder, the header reads and a
//   stable sort; goal 2x, and 40 ms for the page.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "foundation/HvConsole.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlSaveGameHeader.h"
#include "screens/OrlScreenServices.h"
#include "screens/OrlScreens.h"
#include "screens/SPLoadGame.h"
#include "screens/ScreenText.h"
#include "screens/UIConsole.h"
#include "screens/UISaveGame.h"
#include "ui/components/HvRootContainer.h"

namespace panelsbench {

using Clock = std::chrono::steady_clock;
// The earlier point comes first. The result is in seconds, the unit that SetIterationTime takes,
// whatever unit a benchmark is reported in.
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
namespace fs = std::filesystem;

// A message manager that publishes itself before it initializes. Enter publishes it again, because
// another benchmark may have put its own manager in place since.
struct Router : HvGameMessageMgr {
    Router() : HvGameMessageMgr(515)
    {
        Publish(this);
        Initialize();
    }
    void Enter() { Publish(this); }
};

// Both folder queries give the same folder, so a screen lists the bench's saves whichever of the
// two it asks for. There is no game behind the panels, so input and pause requests do nothing.
class Services : public OrlScreenServices {
public:
    std::string CurrentSaveFolder() const override { return folder; }
    std::string DefaultSaveFolder() const override { return folder; }
    void SetMenuInput(bool) override {}
    void PauseGame() override {}
    void ResumeGame() override {}
    std::string folder;
};

// The stage the panel benchmarks share. The router and services are declared before the root, so
// they exist before it and outlast it.
struct Panels {
    Router router;
    HvStrMgr strings;
    Services services;
    HvRootContainer root;
    bool ok = false;
    Panels()
    {
        const char* tmp = std::getenv("TMPDIR"); // the run's own, as the tests'
        // mkdtemp writes the folder's real name over the six X's in place, so the pattern has to
        // be a writable string. An unset or empty TMPDIR falls back to /tmp.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvra-bench-panels-XXXXXX";
        services.folder = mkdtemp(pattern.data());
        // The count of 1,000 is checked again in ShowOver1000 and BM_PlainSaveListFloor, so the
        // three must change together.
        for (int i = 0; i < 1000; ++i) {
            OrlSaveGameHeader h;
            h.title = HvWString(("Save number " + std::to_string(i)).c_str());
            h.description = HvWString("Yard - 00:10:00");
            h.missionFile = HvFileName("mission/yard.mis");
            char name[32];
            // Zero-padded to four digits: 7 gives save0007.sav, 12 characters and a terminator,
            // well inside the buffer.
            std::snprintf(name, sizeof name, "save%04d.sav", i);
            std::ofstream out(services.folder + "/" + name, std::ios::binary);
            h.Write(out);
            // Filler after the header makes the file longer than a header read needs.
            out << std::string(4096, 'g');
        }
        const std::string data = CORVANE_SAMPLE_DATA_DIR;
        std::ifstream in(data + "/strings.res", std::ios::binary);
        OrlScreenServices::Install(&services);
        // The screens' types have to be registered before the layout is loaded, since the load
        // makes its components from them.
        OrlScreens::Register();
        // The layout is tried only when the strings were read, and the root is initialized only
        // when both succeeded. Otherwise ok stays false and the benchmarks that open a screen skip
        // with an error.
        ok = strings.Read(in, "strings.res") && root.LoadFromFile((data + "/orl.res").c_str(), false);
        if (ok) root.Initialize();
    }
    ~Panels()
    {
        std::error_code ec;
        fs::remove_all(services.folder, ec);
    }
    // Message 181 takes three parameters in this order: an empty opener, the screen's name and a
    // false flag. Other ids take the name alone, which is why the id is tested on both sides of
    // it.
    void Navigate(uint16_t id, const char* screen)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        if (id == 181) m->AddParam(HvUIStr::Create(HvWString("")));
        m->AddParam(HvUIStr::Create(HvWString(screen)));
        if (id == 181) m->AddParam(HvBool::Create(false));
        // Handed straight to the root rather than posted through the router, so a timer around
        // Navigate covers the root's handling of it.
        root.HandleGameMessage(m);
        m->Release();
    }
};

Panels& Shared()
{
    // Built on the first call, which writes the 1,000 saves. Callers therefore fetch the stage
    // before their timed loop.
    static Panels* p = new Panels();
    // The globals the other benchmarks' stages set too (benchmarks may run
    // interleaved): set again at the start of each run.
    p->router.Enter();
    OrlScreenServices::Install(&p->services);
    return *p;
}

// Clearing first gives both console benchmarks the same scroll-back. The last line printed is
// number 9999, the one their checks look for.
void FeedConsole()
{
    HvConsole* console = HvConsole::GetInstance();
    console->ClearScrollback();
    for (int i = 0; i < 10000; ++i) console->Printf("scroll-back line %d of the bench", i);
}

void BM_ConsoleRefresh10000Lines(benchmark::State& state)
{
    Panels& p = Shared();
    if (!p.ok) return state.SkipWithError("the sample UI did not load");
    FeedConsole();
    p.Navigate(181, "CONSOLE");
    // The cast gives null both when the component is missing and when it is of another type, so
    // one test covers the two.
    auto* console = dynamic_cast<UIConsole*>(p.root.FindComponent("CONSOLE"));
    if (!console) return state.SkipWithError("no CONSOLE");
    for (auto _ : state) {
        const auto start = Clock::now();
        console->RefreshOutputLines();
        state.SetIterationTime(Seconds(start, Clock::now()));
    }
    // LINE4 is the bottom one of the five lines and holds the newest entry, with the "> " that the
    // console puts before it.
    if (ScreenText::Get(console->FindComponent("LINE4")) != HvWString("> scroll-back line 9999 of the bench"))
        state.SkipWithError("the newest line is not shown");
    p.Navigate(183, "");
}
BENCHMARK(BM_ConsoleRefresh10000Lines)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CopyFiveShownLines(benchmark::State& state)
{
    FeedConsole();
    const HvConsole* console = HvConsole::GetInstance();
    std::vector<std::string> shown(5);
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < 5; ++i) shown[size_t(4 - i)] = std::string("> ") + console->GetScrollbackLine(i);
        // Keeps the compiler from dropping copies that nothing else in the loop reads.
        benchmark::DoNotOptimize(shown.data());
        state.SetIterationTime(Seconds(start, Clock::now()));
    }
    if (shown[4] != "> scroll-back line 9999 of the bench") state.SkipWithError("the newest line was not copied");
}
BENCHMARK(BM_CopyFiveShownLines)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Times the opening of one screen over the saves. The listed callback returns how many saves the
// screen holds, and 0 for a missing component, which then fails the count check.
void ShowOver1000(benchmark::State& state, const char* screen, size_t (*listed)(HvComponent*))
{
    Panels& p = Shared();
    if (!p.ok) return state.SkipWithError("the sample UI did not load");
    for (auto _ : state) {
        // Sent before the clock starts, so that each pass opens the screen anew and the closing is
        // not timed.
        p.Navigate(183, "");
        const auto start = Clock::now();
        p.Navigate(181, screen);
        state.SetIterationTime(Seconds(start, Clock::now()));
    }
    if (listed(p.root.FindComponent(screen)) != 1000) state.SkipWithError("the 1,000 saves were not listed");
    p.Navigate(183, "");
}

void BM_SaveDialogShow1000Saves(benchmark::State& state)
{
    ShowOver1000(state, "SAVE_MENU",
                 [](HvComponent* c) { return c ? dynamic_cast<UISaveGame*>(c)->GetSaves().size() : size_t(0); });
}
BENCHMARK(BM_SaveDialogShow1000Saves)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SavedGamesShow1000Saves(benchmark::State& state)
{
    ShowOver1000(state, "SAVED_GAMES",
                 [](HvComponent* c) { return c ? dynamic_cast<SPLoadGame*>(c)->GetSaves().size() : size_t(0); });
}
BENCHMARK(BM_SavedGamesShow1000Saves)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: one walk of the folder, each header read, a stable sort by time.
void BM_PlainSaveListFloor(benchmark::State& state)
{
    // Only the folder is used here. The saves are written before the layout is loaded, so this
    // benchmark does not depend on ok.
    Panels& p = Shared();
    struct Entry {
        std::string path;
        OrlSaveGameHeader header;
        fs::file_time_type written;
    };
    std::vector<Entry> entries;
    for (auto _ : state) {
        const auto start = Clock::now();
        // clear keeps the vector's capacity, so passes after the first do not pay for its growth
        // again.
        entries.clear();
        std::error_code ec;
        // With an error code, a folder that cannot be opened gives an empty walk instead of an
        // exception, and the count after the loop reports it.
        for (const fs::directory_entry& f : fs::directory_iterator(p.services.folder, ec)) {
            Entry e{f.path().string(), {}, f.last_write_time(ec)};
            std::ifstream in(e.path, std::ios::binary);
            // A file whose header does not read is left out of the list and so shows up as a wrong
            // count.
            if (e.header.Read(in)) entries.push_back(std::move(e));
        }
        // Newest first. Files with equal write times, possible since they are written back to
        // back, keep the order of the walk.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.written > b.written; });
        state.SetIterationTime(Seconds(start, Clock::now()));
    }
    if (entries.size() != 1000) state.SkipWithError("the 1,000 headers were not read");
}
BENCHMARK(BM_PlainSaveListFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace panelsbench
