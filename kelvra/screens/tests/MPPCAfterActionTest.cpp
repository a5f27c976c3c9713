// The multiplayer after-action page on the sample "orl.res": the outcome by
// game type, the elapsed time, the soldier table (percentages, empty rows,
// teams paged by tab), the server's buttons and automatic continue, the
// continue's messages and the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AfterActionFake.h"
#include "SampleRoot.h"
#include "multiplayer/OrlGameInfo.h"
#include "screens/MPPCAfterAction.h"
#include "screens/MissionStatsHtml.h"
#include "screens/MultiText.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvDialog.h"

using namespace screentest;

namespace {

class TestAfter : public MPPCAfterAction {
public:
    const OrlGameInfo* Settings() const override { return &settings; }
    bool IsServer() const override { return server; }
    bool BackAllowed() const override { return server; }
    void GatherFacts(MPAfterActionFacts& out) const override { out = given; }
    std::vector<std::vector<int32_t>> TabFireTeams(int32_t tab) const override
    {
        return tab == 1 ? fireTeams : std::vector<std::vector<int32_t>>{};
    }
    int32_t TeamScore(int32_t) const override { return score; }
    OrlGameInfo settings;
    MPAfterActionFacts given;
    std::vector<std::vector<int32_t>> fireTeams;
    bool server = true;
    int32_t score = 7;
};

HvComponent* MakeAfter() { return new TestAfter(); }

class MPAfter : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        HvComponentFactory::Register(60, &MakeAfter);
        Load();
        page = Find<TestAfter>("MPAFTER_ACTION");
        ASSERT_NE(page, nullptr);
        page->settings.afterActionTime = 30;
        page->given.gameType = 4;
        for (int i = 0; i < 7; ++i) {
            AfterActionSoldier s;
            s.objectId = 100 + i;
            s.hasActor = true;
            s.objectName = HvWString(("S" + std::to_string(i)).c_str());
            s.dead = i == 0;
            s.deathCount = 1;
            aa.soldiers.push_back(s);
        }
        FakeAfterAction::Stats shooter;
        shooter.gunfire.shots = 3;
        shooter.gunfire.hits = 1;
        shooter.gunfire.kills = 2;
        shooter.explosives.kills = 1;
        aa.stats[100] = shooter;
        shooter.gunfire.shots = 2;
        shooter.gunfire.hits = 5;
        aa.stats[101] = shooter;
        page->fireTeams = {{100, 101, 102}, {103, 104}, {105, 106}};
    }
    void Show()
    {
        if (page->IsVisible()) Close("MPAFTER_ACTION");
        Open("MPAFTER_ACTION");
    }
    HvContainer* Box(const char* name) { return dynamic_cast<HvContainer*>(page->FindComponent(name)); }
    std::string CellText(const char* column, int row)
    {
        HvContainer* box = Box("SOLDIER_BOX");
        const int32_t first = box->IndexOfComponent(HvWString(column));
        return Narrow(ScreenText::Get(box->GetComponentAt(first + row)));
    }
    std::string Status(const char* name) { return Narrow(ScreenTextOf(Box("STATUS_BOX"), name)); }
    static std::string T(uint32_t id) { return Narrow(MultiText::Text(id)); }
    FakeAfterAction aa;
    TestAfter* page = nullptr;
};

TEST_F(MPAfter, OutcomeByGameTypeWithItsMusic)
{
    struct Case {
        int32_t gameType, result, winner;
        bool inWinner, observer;
        int32_t teamResult;
        uint32_t text;
        const char* music;
    } cases[] = {
        {3, 0, 0, true, false, 0, 0x026001B4u, "music afteract_vic.wav 0 fade"},
        {3, 0, 1, false, false, 0, 0x026001B3u, "music afteract_loss.wav 0 fade"},
        {3, 0, 1, false, true, 0, 0x026001B3u, "shell music"},
        {2, 1, -1, false, false, 0, 0x026001B6u, "music afteract_vic.wav 0 fade"},
        {2, 2, -1, false, false, 0, 0x026001B7u, "music afteract_loss.wav 0 fade"},
        {4, 0, 0, true, false, 0, 0x026001B8u, "music afteract_vic.wav 0 fade"},
        {4, 0, 1, false, false, 3, 0x026001BBu, "music afteract_loss.wav 0 fade"},
        {4, 0, 1, false, false, 9, 0x026001BDu, "music afteract_loss.wav 0 fade"},
        {4, 0, -1, false, false, 0, 0x026001B0u, "shell music"},
    };
    for (const Case& c : cases) {
        page->given = {};
        page->given.gameType = c.gameType;
        page->given.result = c.result;
        page->given.winner = c.winner;
        page->given.localInWinner = c.inWinner;
        page->given.observer = c.observer;
        page->given.teams.resize(2);
        page->given.teams[1].name = HvString("Blue");
        page->given.teams[1].result = c.teamResult;
        services.calls.clear();
        Show();
        std::string want = T(MPPCAfterAction::kOutcomePrefix) + T(c.text);
        if (c.text == 0x026001B3u) want += "Blue";
        EXPECT_EQ(Status("WINSTATUS"), want) << c.gameType << " " << c.winner;
        EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), c.music), services.calls.end()) << c.music;
    }
}

TEST_F(MPAfter, ElapsedTimeAndTheTable)
{
    page->given.elapsed = 59.9f;
    Show();
    EXPECT_EQ(Status("ELAPSEDTIME"), T(MPPCAfterAction::kElapsedPrefix) + "00:59");
    page->given.elapsed = 3725;
    Show();
    EXPECT_EQ(Status("ELAPSEDTIME"), T(MPPCAfterAction::kElapsedPrefix) + "1:02:05");
    page->given.elapsed = -1e30f;
    Show();
    EXPECT_EQ(Status("ELAPSEDTIME"), T(MPPCAfterAction::kElapsedPrefix) + "00:00");
    EXPECT_EQ(CellText("S_NAMES0", 0), "S0");
    EXPECT_EQ(CellText("S_HITPERC0", 0), "33.3");
    EXPECT_EQ(CellText("S_HITPERC0", 1), "100.0") << "more hits than shots";
    EXPECT_EQ(CellText("S_HITPERC0", 2), "0.0") << "no shots";
    EXPECT_EQ(CellText("S_KILLS0", 0), "3");
    EXPECT_EQ(CellText("S_DEATHS0", 0), "2") << "destroyed: one death more";
    EXPECT_EQ(CellText("S_STATUS0", 0), T(MPPCAfterAction::kKilled));
    EXPECT_EQ(CellText("S_SCORE0", 0), "-");
    for (const char* column : MPPCAfterAction::kColumnNames)
        for (int row : {7, 8}) EXPECT_EQ(CellText(column, row), "") << column << row;
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS0")), T(0x026001A0u) + "6");
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS3")), T(0x026001A3u) + "100.0");
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS4")), T(0x026001A4u) + "7");
}

// The hit-by column names the soldier who last hit each one, from his
// statistics record; HITBY switches the views and its label.
TEST_F(MPAfter, TheHitByViewNamesWhoHitEachSoldier)
{
    aa.hitBy[100] = "Rook";
    aa.hitBy[101] = "<Hale>";
    Show();
    EXPECT_EQ(CellText("S_HITBY0", 0), "Rook");
    EXPECT_EQ(CellText("S_HITBY0", 1), "<Hale>");
    EXPECT_EQ(CellText("S_HITBY0", 2), "") << "no record";
    HvContainer* box = Box("SOLDIER_BOX");
    const auto cell = [&](const char* column, int row) {
        return box->GetComponentAt(box->IndexOfComponent(HvWString(column)) + row);
    };
    EXPECT_FALSE(cell("S_HITBY0", 0)->IsVisible());
    EXPECT_TRUE(cell("S_STATUS0", 0)->IsVisible());
    page->SendClick(page->FindComponent("HITBY"));
    EXPECT_TRUE(cell("S_HITBY0", 0)->IsVisible());
    EXPECT_FALSE(cell("S_STATUS0", 0)->IsVisible());
    page->SendClick(page->FindComponent("HITBY"));
    EXPECT_FALSE(cell("S_HITBY0", 0)->IsVisible());
}

TEST_F(MPAfter, MoreThanNineMembersStopAtNine)
{
    page->fireTeams = {{100, 101, 102, 103}, {104, 105, 106, 100}, {101, 102, 103, 104}};
    Show();
    EXPECT_EQ(CellText("S_NAMES0", 8), "S1");
    EXPECT_EQ(page->totalShots, 3 + 2 + 3 + 2) << "twelve members, nine rows counted";
}

TEST_F(MPAfter, TwelveTeamsInTwoTabs)
{
    page->given.gameType = 3;
    for (int t = 0; t < 12; ++t) {
        MPAfterActionTeam team;
        team.hasFireTeam = true;
        team.firstMember = 100 + t % 7;
        page->given.teams.push_back(team);
    }
    Show();
    EXPECT_EQ(CellText("S_NAMES0", 8), "S1");
    EXPECT_EQ(CellText("S_SCORE0", 0), "7");
    page->SendClick(page->FindComponent("TAB2"));
    EXPECT_EQ(page->currentTab, 2);
    EXPECT_EQ(CellText("S_NAMES0", 0), "S2") << "team 9";
    EXPECT_EQ(CellText("S_NAMES0", 2), "S4") << "team 11";
    EXPECT_EQ(CellText("S_NAMES0", 3), "");
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS0")), T(0x026001A0u) + "0");
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS3")), T(0x026001A3u) + "0.0");
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS4")), "");
}

TEST_F(MPAfter, AClientCannotContinueOrSave)
{
    page->server = false;
    page->saveAllowed = 1;
    Show();
    EXPECT_FALSE(page->FindComponent("CONTINUE")->IsEnabled());
    EXPECT_FALSE(page->FindComponent("SAVE")->IsEnabled());
    spy.posted.clear();
    page->RunTimer(1000);
    EXPECT_TRUE(spy.posted.empty()) << "no automatic continue on a client";
}

TEST_F(MPAfter, TheServerContinuesOnceByItselfAndTakesEveryPeerToTheLobby)
{
    page->saveAllowed = 1;
    Show();
    EXPECT_TRUE(page->FindComponent("CONTINUE")->IsEnabled());
    EXPECT_TRUE(page->FindComponent("SAVE")->IsEnabled());
    page->RunTimer(29);
    EXPECT_FALSE(page->continued);
    page->RunTimer(1);
    EXPECT_TRUE(page->continued);
    page->RunTimer(100);
    spy.posted.clear();
    spy.values.clear();
    Post(MPPCAfterAction::kMsgAutoContinue);
    const std::vector<std::string>& v = spy.values;
    const auto has = [&](const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); };
    EXPECT_TRUE(has("122(false)"));
    EXPECT_TRUE(has("305(c" + std::to_string(int(HvGameMessage::LocalPlayer())) + ")"));
    EXPECT_TRUE(has("304()"));
    EXPECT_TRUE(has("181(MPAFTER_ACTION MULTI_PREGAME true)")) << "every peer opens the lobby";
    EXPECT_TRUE(Find<HvComponent>("MULTI_PREGAME")->IsVisible());
}

// SAVE keeps the replay under the typed name; an existing name asks first
// and YES replaces it.
TEST_F(MPAfter, TheReplayIsKeptUnderItsNameAndAnExistingOneIsReplacedOnYes)
{
    testsupport::TempFolder temp("mp-replay");
    const std::filesystem::path dir(temp.path);
    aa.replayFolder = dir.string();
    const auto touch = [&](const std::string& name, const char* text) {
        std::ofstream(dir / name) << text;
    };
    const auto read = [&](const std::string& name) {
        std::ifstream in(dir / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    touch(aa.journal, "this mission");
    touch("night.rpf", "an older one");
    page->saveAllowed = 1;
    Show();
    page->SendClick(page->FindComponent("SAVE"));
    auto* edit = Find<HvEditDialog>("DIALOG_EDIT_LCD");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsVisible());
    dynamic_cast<HvTextBox*>(edit->FindComponent("EDIT"))->SetText(HvWString("Night"));
    page->SaveReplay();
    EXPECT_EQ(page->overwritePending, 1) << "the name exists: asked";
    EXPECT_TRUE(Find<HvComponent>("DIALOG_YESNO_LCD")->IsVisible());
    EXPECT_EQ(read("night.rpf"), "an older one");
    auto* yes = Find<HvContainer>("DIALOG_YESNO_LCD");
    yes->SendClick(yes->FindComponent("YES"));
    EXPECT_EQ(read("night.rpf"), "this mission");
    EXPECT_FALSE(std::filesystem::exists(dir / aa.journal));
    EXPECT_FALSE(page->FindComponent("SAVE")->IsEnabled()) << "kept once";
}

TEST_F(MPAfter, EveryShowWritesTheReport)
{
    const int32_t before = MissionStatsHtml::GetReportCounter();
    Show();
    Show();
    EXPECT_EQ(MissionStatsHtml::GetReportCounter(), before + 2);
}

} // namespace
