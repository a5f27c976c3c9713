// The single-player briefing's cost, run by hand in the release build:
//
//     ./build/release/kelvra/screens/kelvra_screens_bench --benchmark_filter='Briefing'
//
// - BriefingShow against BriefingDataReads: the sample "SINGLE_BRIEFING"
//   shown warm on the sample data's drill mission (objectives, the briefing
//   and objective pictures, the squad drawn from "actor\team members", the
//   outfits with their kits, the equipment grid), against the data readers
//   alone on the same files through the same services (the mission record,
//   the team-member list and the three actors, every outfit and its kits).
//   Goals: 10 ms, and at most 1.5x. Headless: no display, so the menu
//   soldiers of the 3-D view are not built (they are the display's work).
// Times are the steady clock around the measured part only (manual time).
// Each benchmark checks that its work was done and fails otherwise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "core/PathMapper.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileData.h"
#include "foundation/HvModsSystem.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "screens/OrlScreens.h"
#include "screens/SPBriefing.h"
#include "screens/SPCommon.h"
#include "screens/SPLists.h"
#include "screens/SPServices.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvRootContainer.h"

namespace {

using BriefClock = std::chrono::steady_clock;

double BriefSeconds(BriefClock::time_point from)
{
    return std::chrono::duration<double>(BriefClock::now() - from).count();
}

// The real data readers (the mission of the lock request, as the quick
// mission page leaves it); the objectives (the rules manager's in a game)
// are two of the test's.
class BriefingServices : public SPServices {
public:
    int32_t GetObjectiveCount() const override { return 2; }
    HvWString GetObjectiveName(int32_t i) const override { return HvWString(i == 0 ? "Reach the exit" : "Keep together"); }
    HvWString GetObjectiveText(int32_t) const override { return HvWString("Cross the yard."); }
    void PlaySound(const char*, float) override {}
    void StopMusic() override {}
    std::string missionFile;
};

struct BriefingStage {
    FrameworkTestEnv env;
    HvStrMgr strings;
    BriefingServices services;
    // The unlocked lists the data manager makes when they are missing go here,
    // never into the source tree's game folder.
    testsupport::TempFolder unlocked{"kelvra-bench-briefing"};
    HvRootContainer root;
    SPBriefing* briefing = nullptr;
    bool ok = false;
    std::string why;
    // The globals the other benchmarks' stages set too (benchmarks may run
    // interleaved): set again at the start of each run.
    void Enter()
    {
        core::SetGameFolder(std::string(CORVANE_SAMPLE_DATA_DIR) + "/..");
        for (const char* list : {"unlocked_missions.xml", "unlocked_outfits.xml", "best_times.xml"})
            core::MapToUserFolder(list, unlocked.path, false);
        SPServices::Install(&services);
    }
    BriefingStage()
    {
        const std::string data = CORVANE_SAMPLE_DATA_DIR;
        Enter();
        CreateModsSystem(nullptr);
        GetModsSystem()->ScanMods();
        SPServices::Install(&services);
        if (!HvFileData::Get()) HvFileData::CreateGlobal();
        OrlDataMgr::GetInstance()->Initialize();
        for (const SPMission& m : services.GetMissions())
            if (SPLists::BaseName(m.file) == "drill") services.missionFile = m.file;
        SPCommon::PostLockMission(services.missionFile, nullptr);
        std::ifstream in(data + "/strings.res", std::ios::binary);
        OrlScreens::Register();
        if (services.missionFile.empty()) {
            why = "no drill mission among " + std::to_string(services.GetMissions().size());
            return;
        }
        ok = strings.Read(in, "strings.res") && root.LoadFromFile((data + "/orl.res").c_str(), false);
        if (!ok) {
            why = "the sample UI did not load";
            return;
        }
        root.Initialize();
        HvGameMessage* open = HvGameMessage::Create(181);
        open->AddParam(HvUIStr::Create(HvWString("")));
        open->AddParam(HvUIStr::Create(HvWString("SINGLE_BRIEFING")));
        open->AddParam(HvBool::Create(false));
        root.HandleGameMessage(open);
        open->Release();
        briefing = dynamic_cast<SPBriefing*>(root.FindComponent("SINGLE_BRIEFING"));
        ok = briefing && briefing->IsVisible();
        if (!ok) why = "SINGLE_BRIEFING did not open";
    }
};

BriefingStage& Stage()
{
    static BriefingStage* stage = new BriefingStage();
    stage->Enter();
    return *stage;
}

void BM_BriefingShow(benchmark::State& state)
{
    BriefingStage& s = Stage();
    if (!s.ok) return state.SkipWithError(s.why.c_str());
    for (auto _ : state) {
        s.briefing->SetVisible(false);
        const auto start = BriefClock::now();
        s.briefing->SetVisible(true);
        state.SetIterationTime(BriefSeconds(start));
    }
    int32_t squad = 0;
    for (const std::string& f : s.briefing->GetTeamFiles()) squad += f.empty() ? 0 : 1;
    if (squad != 3 || s.briefing->GetOutfitFiles().empty() || s.briefing->GetObjectiveCount() != 2)
        state.SkipWithError("the briefing did not show its squad, outfits and objectives");
}
BENCHMARK(BM_BriefingShow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BriefingDataReads(benchmark::State& state)
{
    BriefingStage& s = Stage();
    if (!s.ok) return state.SkipWithError(s.why.c_str());
    SPServices& sp = s.services;
    int64_t items = 0, actors = 0;
    for (auto _ : state) {
        const auto start = BriefClock::now();
        SPMission mission;
        sp.GetCurrentMission(mission);
        std::vector<std::string> outfits = mission.outfits;
        for (const std::string& f : sp.GetUnlockedOutfits()) outfits.push_back(f);
        for (const std::string& f : outfits) {
            SPOutfit o;
            if (!sp.FindOutfit(SPLists::FilePart(f), o)) continue;
            for (const std::string& kit : o.kits) {
                std::vector<SPKitItem> read;
                sp.ReadKit(kit, read);
                items += int64_t(read.size());
            }
        }
        const std::vector<std::string> team = sp.GetTeamMemberFiles();
        for (size_t i = 0; i < team.size() && i < 3; ++i) {
            SPActor a;
            actors += sp.GetActorByIndex(sp.FindActorIndex(team[i]), a) ? 1 : 0;
        }
        state.SetIterationTime(BriefSeconds(start));
    }
    if (items == 0 || actors == 0) state.SkipWithError("the readers read no kit item or actor");
}
BENCHMARK(BM_BriefingDataReads)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
