// The server set-up's and the multiplayer after-action page's costs, run by
// hand in the release build:
//
//     ./build/release/kelvra/screens/kelvra_screens_bench --benchmark_filter='Setup|MPAfter'
//
// - SetupShowAndAccept against SetupRequestsAlone: the set-up opened on the
//   sample "MULTI_SERVER_SETUP" (every control filled from the settings, the
//   lists built over 40 missions), accepted (every request, 317, 301) and
//   closed, against making and posting the same 27 requests alone through
//   the same message manager. Goal: at most 1.5x.
// - MPAfterShow64Soldiers: the after-action page shown with 64 soldiers
//   (nine in the table, all 64 in the report written to a temporary
//   folder). Goal: 3 ms.
// Times are the steady clock around the measured part only (manual time).
// Each benchmark checks that its work was done and fails otherwise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "ScreenMessages.h"
#include "framework/HvGameMessageMgr.h"
#include "multiplayer/OrlGameInfo.h"
#include "screens/AfterActionServices.h"
#include "screens/MPPCAfterAction.h"
#include "screens/MPPCServerSetup.h"
#include "screens/MissionStatsHtml.h"
#include "screens/OrlScreens.h"
#include "screens/ScreenText.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvRootContainer.h"

namespace {

using SetupClock = std::chrono::steady_clock;

// Reads the clock itself, so it has to be called as soon as the measured part ends, before any
// check.
double SetupSeconds(SetupClock::time_point from)
{
    return std::chrono::duration<double>(SetupClock::now() - from).count();
}

// A message manager that counts what is posted (and delivers it as the real one).
class CountingRouter : public HvGameMessageMgr {
public:
    CountingRouter() : HvGameMessageMgr(515)
    {
        // The manager in place is remembered before Publish replaces it, and the destructor puts
        // it back. Routers that overlap must therefore be destroyed in the reverse order of their
        // making.
        was_ = Existing();
        Publish(this);
        Initialize();
    }
    ~CountingRouter() override { Publish(was_); }
    void Post(HvGameMessage* m, bool flush) override
    {
        // Counted before delivery, so messages posted while this one is being delivered are added
        // after it.
        ++posted;
        HvGameMessageMgr::Post(m, flush);
    }
    // Never reset: a benchmark takes the difference across one pass.
    int64_t posted = 0;

private:
    HvGameMessageMgr* was_;
};


// The set-up screen fed from fixed settings and a fixed catalogue in place of a running server, so
// that each pass does the same work.
class BenchSetup : public MPPCServerSetup {
public:
    BenchSetup()
    {
        // Points at the object's own member, so a copy of this object would still refer to the
        // first one's script.
        script = &quiet;
        s.lobbyConfig = 4;
        // The catalogue's entry 17 is mission17.mis, the file named in BM_SetupRequestsAlone. The
        // 4, 900 and 60 set here also appear in that benchmark's requests, so a change to one side
        // needs the same change to the other.
        s.missionIndex = 17;
        s.autoStart = 1;
        s.setupTime = 60;
        s.gameTimeLimit = 900;
        // File names count up while the shown names count down from 100: i = 17 gives
        // mission17.mis with "Mission 83", and i = 39 gives "Mission 61".
        for (int i = 0; i < 40; ++i) {
            SetupMission m;
            m.fileName = "mission" + std::to_string(i) + ".mis";
            m.missionName = HvWString(("Mission " + std::to_string(100 - i)).c_str());
            m.team = true;
            data.missions.push_back(m);
        }
        data.kitRestrictions = {"no_restrictions.kil"};
    }
    const OrlGameInfo* Settings() const override { return &s; }
    bool IsServer() const override { return true; }
    void GatherCatalog(SetupCatalog& out) const override { out = data; }
    OrlGameInfo s;
    SetupCatalog data;
    DetachedSetupScript quiet;
};

HvComponent* MakeBenchSetup() { return new BenchSetup(); }

// The router is declared before the root, so it is published before the tree is made and withdrawn
// only after the tree is gone.
struct SetupTree {
    SetupTree()
    {
        OrlScreens::Register();
        // Registered after the screens' own types and before the load, so that the sample's
        // component of type 58 is made as a BenchSetup. The cast in BM_SetupShowAndAccept relies
        // on this.
        HvComponentFactory::Register(58, &MakeBenchSetup);
        ok = root.LoadFromFile((std::string(CORVANE_SAMPLE_DATA_DIR) + "/orl.res").c_str(), false);
        root.Initialize();
    }
    // The screens' types are gone after this, so a later benchmark that loads a tree has to
    // register them again.
    ~SetupTree() { OrlScreens::Unregister(); }
    CountingRouter router;
    HvRootContainer root;
    bool ok = false;
};

void BM_SetupShowAndAccept(benchmark::State& state)
{
    SetupTree tree;
    auto* setup = dynamic_cast<BenchSetup*>(tree.root.FindComponent("MULTI_SERVER_SETUP"));
    if (!tree.ok || !setup) {
        state.SkipWithError("no MULTI_SERVER_SETUP in the sample layout");
        return;
    }
    for (auto _ : state) {
        // Taken on each pass, since the total also holds what earlier passes and the tree's
        // loading posted.
        const int64_t before = tree.router.posted;
        const auto t = SetupClock::now();
        SendScreenMessage(tree.root, 181, HvWString("MULTI_SERVER_SETUP"));
        setup->Accept();
        SendScreenMessage(tree.root, 182, HvWString("MULTI_SERVER_SETUP"));
        state.SetIterationTime(SetupSeconds(t));
        // At least 27 rather than exactly 27, because the span also covers opening and closing the
        // screen, which may post messages of their own. The list must hold the catalogue's 40
        // missions.
        if (tree.router.posted - before < 27 || setup->missionList.size() != 40) {
            state.SkipWithError("the requests were not all sent");
            return;
        }
    }
}
BENCHMARK(BM_SetupShowAndAccept)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Builds one request with its parameters in the order given and sends it the way a screen does.
// The count in BM_SetupRequestsAlone confirms that it reaches the published router.
void PostRequest(uint16_t id, std::initializer_list<HvObject*> params)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    for (HvObject* p : params) m->AddParam(p);
    HvScreen::PostToServer(m);
}

void BM_SetupRequestsAlone(benchmark::State& state)
{
    CountingRouter router;
    for (auto _ : state) {
        const int64_t before = router.posted;
        const auto t = SetupClock::now();
        PostRequest(243, {HvInt::Create(4)});
        PostRequest(274, {HvBool::Create(false)});
        PostRequest(249, {HvInt::Create(0)});
        // One request for each of four teams. The 27 are made up of 3 before this loop, 4 here, 2
        // from the next line, 2 up to 384, 5 from the loop over true flags, and 11 single ones
        // from 290 to 301.
        for (int team = 1; team <= 4; ++team) PostRequest(251, {HvInt::Create(5), HvInt::Create(team)});
        for (uint16_t id : {276, 268}) PostRequest(id, {HvBool::Create(false)});
        PostRequest(264, {HvInt::Create(1)});
        PostRequest(384, {HvStr::Create(HvString("mission17.mis")), HvBool::Create(false)});
        for (uint16_t id : {270, 320, 322, 272, 237}) PostRequest(id, {HvBool::Create(true)});
        PostRequest(290, {HvInt::Create(1)});
        PostRequest(233, {HvUShort::Create(16)});
        PostRequest(247, {HvInt::Create(900)});
        PostRequest(260, {HvBool::Create(true)});
        PostRequest(262, {HvFloat::Create(60.0f)});
        PostRequest(324, {HvFloat::Create(15.0f)});
        PostRequest(235, {HvBool::Create(false)});
        PostRequest(288, {HvStr::Create(HvString("no_restrictions.kil"))});
        PostRequest(308, {HvInt::Create(0), HvInt::Create(1)});
        PostRequest(317, {});
        PostRequest(301, {});
        state.SetIterationTime(SetupSeconds(t));
        // Exactly 27 here, since nothing but the requests above runs between the two readings.
        // Adding or removing a request means changing this number.
        if (router.posted - before != 27) {
            state.SkipWithError("not every request was posted");
            return;
        }
    }
}
BENCHMARK(BM_SetupRequestsAlone)->UseManualTime()->Unit(benchmark::kMicrosecond);

// 64 soldiers with statistics, the report written to a temporary folder.
class BenchAfterServices : public AfterActionServices {
public:
    BenchAfterServices()
    {
        // objectId equals the position in the vector, which FindSoldier relies on. The teams get
        // 16 soldiers each, and every fifth soldier from 0 to 60 is dead, 13 in all.
        for (int i = 0; i < 64; ++i) {
            AfterActionSoldier s;
            s.objectId = i;
            s.hasActor = true;
            s.objectName = HvWString(("Soldier " + std::to_string(i)).c_str());
            s.team = i % 4;
            s.dead = i % 5 == 0;
            soldiers.push_back(s);
        }
        Install(this);
    }
    // Withdraws the services so that no pointer to a destroyed object stays installed.
    ~BenchAfterServices() override { Install(nullptr); }
    std::vector<AfterActionSoldier> ListSoldiers() const override { return soldiers; }
    bool FindSoldier(int32_t id, AfterActionSoldier& out) const override
    {
        // Ids from 0 to 63 are found. For others, such as -1 or 64, out is left as it was.
        if (id < 0 || id >= int32_t(soldiers.size())) return false;
        out = soldiers[size_t(id)];
        return true;
    }
    bool GetMissionStats(int32_t id, ShooterData& g, ShooterData& e) const override
    {
        // Shots run from 10 to 73 and hits from 0 to 6, so hits stay below shots. Soldier 20 gets
        // 30 shots, 6 hits and no kill. As no soldier has zero shots, the benchmark can take a
        // zero total as a failure.
        g.shots = uint16_t(10 + id);
        g.hits = uint16_t(id % 7);
        e.kills = uint16_t(id % 2);
        return true;
    }
    AfterActionMission GetCurrentMission() const override
    {
        AfterActionMission m;
        m.mapName = HvWString("Training Yard");
        return m;
    }
    std::vector<AfterActionSoldier> soldiers;
};

class BenchAfter : public MPPCAfterAction {
public:
    const OrlGameInfo* Settings() const override { return &s; }
    bool IsServer() const override { return true; }
    bool BackAllowed() const override { return true; }
    void GatherFacts(MPAfterActionFacts& out) const override
    {
        // Clears whatever the caller left in the struct before the two facts are set.
        out = {};
        out.gameType = 4;
        out.elapsed = 600;
    }
    std::vector<std::vector<int32_t>> TabFireTeams(int32_t) const override
    {
        // The same three teams of four for any tab. The ids 0 to 11 all exist in
        // BenchAfterServices.
        return {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}};
    }
    int32_t TeamScore(int32_t) const override { return 10; }
    OrlGameInfo s;
};

HvComponent* MakeBenchAfter() { return new BenchAfter(); }

void BM_MPAfterShow64Soldiers(benchmark::State& state)
{
    // Declared first, so the temporary home is in place before the page can write a report and is
    // removed after the page and services are gone.
    testsupport::TempHome home;
    BenchAfterServices services;
    OrlScreens::Register();
    // Replaces the maker for type 60 before the load, so that the cast to BenchAfter below
    // succeeds.
    HvComponentFactory::Register(60, &MakeBenchAfter);
    {
        // The inner block destroys the tree while the services are still installed and the
        // screens' types still registered.
        HvRootContainer root;
        const bool ok = root.LoadFromFile((std::string(CORVANE_SAMPLE_DATA_DIR) + "/orl.res").c_str(), false);
        root.Initialize();
        auto* page = dynamic_cast<BenchAfter*>(root.FindComponent("MPAFTER_ACTION"));
        if (!ok || !page) {
            state.SkipWithError("no MPAFTER_ACTION in the sample layout");
        } else {
            for (auto _ : state) {
                // Read before the page opens: one pass must raise the counter by exactly one, so a
                // missing report and a second one both fail.
                const int32_t reports = MissionStatsHtml::GetReportCounter();
                const auto t = SetupClock::now();
                SendScreenMessage(root, 181, HvWString("MPAFTER_ACTION"));
                state.SetIterationTime(SetupSeconds(t));
                // Closed after the time is taken, so only the showing is measured and the next
                // pass opens the page anew.
                SendScreenMessage(root, 182, HvWString("MPAFTER_ACTION"));
                if (MissionStatsHtml::GetReportCounter() != reports + 1 || page->totalShots == 0) {
                    state.SkipWithError("the page or its report was not made");
                    // Leaves the loop rather than the function, so that the types are still
                    // unregistered below.
                    break;
                }
            }
        }
    }
    OrlScreens::Unregister();
}
BENCHMARK(BM_MPAfterShow64Soldiers)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
