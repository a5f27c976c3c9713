// The server set-up and the multiplayer after-action page as a person sees
// them: the game-play, map and server views and the summary of a watching
// peer; the after-action table of one tab with the tabs in their companies'
// colours.
#include <gtest/gtest.h>

#include "AfterActionFake.h"
#include "ScreenGolden.h"
#include "ScreenServicesFake.h"
#include "multiplayer/OrlGameInfo.h"
#include "screens/MPPCAfterAction.h"
#include "screens/MPPCServerSetup.h"
#include "ui/components/HvComponentFactory.h"

using namespace screentest;

namespace {


// Draws the set-up and after-action pages with fixed data and compares them with golden pictures.
// Subclasses of the real pages override the methods that fetch game state, and each is registered
// under its page's component id in the shot's before hook. That hook runs after the screens' own
// types are registered and before the resource file is read, so loading the file builds the
// subclass. The fill hook then brings the page to the wanted view before the frame is drawn.
class GoldenSetup : public MPPCServerSetup {
public:
    GoldenSetup()
    {
        // The script is a member of the page itself, already constructed when this body runs, so
        // its address can be taken here.
        script = &none;
        s.mGameName = HvString("Yard night");
        s.lobbyConfig = 4;
        // Counted from 0 in the mission list built below, 1 is "Yard".
        s.missionIndex = 1;
        s.autoStart = 1;
        s.setupTime = 90;
        s.remainingSetupTime = 75;
        s.afterActionTime = 45;
        s.gameTimeLimit = 1800;
        s.mMaxPlayers = 12;
        s.respawnType = 1;
        s.respawnCount = 3;
        s.arcadeMode = 1;
        s.kitRestrictionFile = HvString("no_restrictions.kil");
        s.platoonCompanies = {5, 1, 2, 5, 5};
        SetupGameType sweep;
        sweep.name = HvWString("Sweep");
        // Equal to the lobbyConfig in the settings above, so the settings and the only game type
        // on offer agree.
        sweep.lobbyConfig = 4;
        data.gameTypes = {sweep};
        const char* names[] = {"Outpost", "Yard", "Dock", "Ridge"};
        for (const char* n : names) {
            SetupMission m;
            m.fileName = n;
            m.missionName = HvWString(n);
            m.mapName = HvWString(n);
            m.team = m.gameTypes = true;
            data.missions.push_back(m);
        }
        // The same name as kitRestrictionFile in the settings, so the chosen file is among those
        // offered.
        data.kitRestrictions = {"no_restrictions.kil"};
    }
    const OrlGameInfo* Settings() const override { return &s; }
    bool IsServer() const override { return true; }
    // The clock stands at 0, so the time a run takes cannot change what the countdown shows.
    uint32_t NowMs() const override { return 0; }
    void GatherCatalog(SetupCatalog& out) const override { out = data; }
    OrlGameInfo s;
    SetupCatalog data;
    DetachedSetupScript none;
};

void SetupShot(const char* golden, int tab, bool summaryOnly)
{
    FakeServices services;
    GoldenShot shot;
    shot.screen = u"MULTI_SERVER_SETUP";
    shot.golden = golden;
    shot.before = [] { HvComponentFactory::Register(58, [] () -> HvComponent* { return new GoldenSetup(); }); };
    shot.fill = [tab, summaryOnly](HvRootContainer&, HvContainer& top) {
        // A cast to a reference throws std::bad_cast if the opened page is not the subclass, so a
        // registration that did not take effect fails the test instead of drawing the real page.
        auto& setup = dynamic_cast<GoldenSetup&>(top);
        if (summaryOnly) {
            // The page is already open by now, so it is hidden while its mode changes and then
            // shown again as a summary.
            setup.SetVisible(false);
            setup.SetSummaryOnly();
            setup.SetVisible(true);
        } else {
            // Goes through the tab's click, as a user would: tab 2 looks up "INFOTAB2".
            setup.SendClick(setup.FindComponent(("INFOTAB" + std::to_string(tab)).c_str()));
        }
        // Runs for both branches, so all the views carry the countdown. 75000 is the 75 of
        // remainingSetupTime times 1000, counted against a clock of 0.
        setup.ShowCountdown(75000);
    };
    DrawGolden(shot);
}

TEST(SetupGolden, TheGamePlayView) { SetupShot("setup_gameplay.png", 0, false); }
TEST(SetupGolden, TheMapView) { SetupShot("setup_map.png", 1, false); }
TEST(SetupGolden, TheServerView) { SetupShot("setup_server.png", 2, false); }
TEST(SetupGolden, TheSummaryViewOfTheHost) { SetupShot("setup_summary_host.png", 3, false); }
// The 3 has no effect here, as summaryOnly skips the tab click. IsServer still answers true, so
// this picture differs from the host's by the summary mode alone.
TEST(SetupGolden, TheSummaryOfAWatcher) { SetupShot("setup_summary.png", 3, true); }

// The after-action page with a finished two-team game: the first team won and the local player is
// in it. Both teams score 42, because TeamScore ignores which one is asked for.
class GoldenAfter : public MPPCAfterAction {
public:
    GoldenAfter()
    {
        s.platoonCompanies = {5, 1, 2, 3, 4};
        s.afterActionTime = 45;
        given.gameType = 4;
        given.elapsed = 754;
        given.winner = 0;
        given.localInWinner = true;
        given.teams.resize(2);
    }
    const OrlGameInfo* Settings() const override { return &s; }
    bool IsServer() const override { return true; }
    bool BackAllowed() const override { return true; }
    void GatherFacts(MPAfterActionFacts& out) const override { out = given; }
    // The same two fire teams for each tab. The numbers are the object ids the test gives its
    // soldiers, 1 to 5, and must change along with them.
    std::vector<std::vector<int32_t>> TabFireTeams(int32_t) const override { return {{1, 2, 3}, {4, 5}}; }
    int32_t TeamScore(int32_t) const override { return 42; }
    OrlGameInfo s;
    MPAfterActionFacts given;
};

TEST(SetupGolden, TheAfterActionTableWithCompanyTabs)
{
    FakeServices services;
    FakeAfterAction aa;
    const char* names[] = {"Ann", "Bob", "Cid", "Dan", "Eve"};
    for (int i = 0; i < 5; ++i) {
        AfterActionSoldier s;
        s.objectId = i + 1;
        s.hasActor = true;
        s.objectName = HvWString(names[i]);
        // The soldiers differ so that the table shows several states: Cid (2) is dead, Dan (3)
        // incapacitated, and Bob and Dan have one death each.
        s.dead = i == 2;
        s.incapacitated = i == 3;
        s.deathCount = i % 2;
        aa.soldiers.push_back(s);
        FakeAfterAction::Stats st;
        // Each row gets its own figures, so swapped rows or columns would show: Ann has 10 shots
        // and 3 hits, Eve 38 shots, 11 hits and 4 kills.
        st.gunfire.shots = uint16_t(10 + i * 7);
        st.gunfire.hits = uint16_t(3 + i * 2);
        st.gunfire.kills = uint16_t(i);
        st.explosives.kills = uint16_t(i % 2);
        // Keyed by the soldier's objectId, i + 1, not by the loop index.
        aa.stats[i + 1] = st;
    }
    GoldenShot shot;
    shot.screen = u"MPAFTER_ACTION";
    shot.golden = "mp_after_action.png";
    // No fill hook follows, so the page is drawn as it opens, with no tab clicked.
    shot.before = [] { HvComponentFactory::Register(60, [] () -> HvComponent* { return new GoldenAfter(); }); };
    DrawGolden(shot);
}

} // namespace
