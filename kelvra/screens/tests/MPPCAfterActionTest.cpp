// The multiplayer after-action page on the sample "orl.res": the outcome by
// game type, the elapsed time, the soldier table (percentages, empty rows,
// teams paged by tab), the server's buttons and automatic continue, the
// continue's messages and the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AfterActionFake.h"
#include "SampleRoot.h"
#include "foundation/HvFileData.h"
#include "framework/HvClassUtils.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "screens/MPPCAfterAction.h"
#include "screens/MissionStatsHtml.h"
#include "screens/MultiText.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvDialog.h"

using namespace screentest;

namespace {

// The page with its questions to the network and the rules answered from plain members. Tests set
// settings, given, fireTeams, server and score, then show the page; the layout, percentages,
// totals and buttons they check are still computed by MPPCAfterAction.
class TestAfter : public MPPCAfterAction {
public:
    const OrlGameInfo* Settings() const override { return &settings; }
    bool IsServer() const override { return server; }
    // Tied to the same flag as IsServer, so one assignment turns the page into a client's.
    bool BackAllowed() const override { return server; }
    void GatherFacts(MPAfterActionFacts& out) const override { out = given; }
    std::vector<std::vector<int32_t>> TabFireTeams(int32_t tab) const override
    {
        // Only tab 1 has fire teams; any other tab is answered with an empty list.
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
    // The maker is registered after the base set-up and before Load, because Load creates the
    // page. If type 60 still built the ordinary page, the search for a TestAfter would give null
    // and the assertion would stop the test here.
    void SetUp() override
    {
        SampleRoot::SetUp();
        HvComponentFactory::Register(60, &MakeAfter);
        Load();
        page = Find<TestAfter>("MPAFTER_ACTION");
        ASSERT_NE(page, nullptr);
        page->settings.afterActionTime = 30;
        page->given.gameType = 4;
        // Seven soldiers, ids 100 to 106, named S0 to S6, with one death each. Only S0 is also
        // marked dead, which the deaths and status columns must show.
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
        // The same record is changed and stored again, so soldier 101 keeps the 2 gun kills and 1
        // explosives kill of soldier 100. His 5 hits from 2 shots are deliberate: they test the
        // upper bound of the percentage.
        shooter.gunfire.shots = 2;
        shooter.gunfire.hits = 5;
        aa.stats[101] = shooter;
        // Three teams of 3, 2 and 2 members fill rows 0 to 6 and leave rows 7 and 8 empty.
        page->fireTeams = {{100, 101, 102}, {103, 104}, {105, 106}};
    }
    // The page takes its facts when it is opened, so a test that changes given must call this
    // again. A page still visible is closed first to make it a real opening.
    void Show()
    {
        if (page->IsVisible()) Close("MPAFTER_ACTION");
        Open("MPAFTER_ACTION");
    }
    HvContainer* Box(const char* name) { return dynamic_cast<HvContainer*>(page->FindComponent(name)); }
    std::string CellText(const char* column, int row)
    {
        HvContainer* box = Box("SOLDIER_BOX");
        // The cells of a column are consecutive children of the box, and just the top one is
        // looked up by name. Row 2 of a column whose first cell is child 10 is child 12.
        const int32_t first = box->IndexOfComponent(HvWString(column));
        return Narrow(ScreenText::Get(box->GetComponentAt(first + row)));
    }
    std::string Status(const char* name) { return Narrow(ScreenTextOf(Box("STATUS_BOX"), name)); }
    // Expected texts are fetched by id from the same string source as the page's, so the tests do
    // not depend on the sample's wording.
    static std::string T(uint32_t id) { return Narrow(MultiText::Text(id)); }
    FakeAfterAction aa;
    TestAfter* page = nullptr;
};

TEST_F(MPAfter, OutcomeByGameTypeWithItsMusic)
{
    // winner is an index into the teams, with -1 for no winner, and teamResult is stored on team
    // 1. In game type 4 a defeat takes its text from the winning team's result: 3 and 9 lead to
    // different texts. An observer gets the same text as a loser but hears the shell music.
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
        // Starts from empty facts each time, so that nothing set for one case leaks into the next.
        page->given = {};
        page->given.gameType = c.gameType;
        page->given.result = c.result;
        page->given.winner = c.winner;
        page->given.localInWinner = c.inWinner;
        page->given.observer = c.observer;
        // Two teams make winner 1 a valid index; its name is the one the defeat text must end
        // with.
        page->given.teams.resize(2);
        page->given.teams[1].name = HvString("Blue");
        page->given.teams[1].result = c.teamResult;
        services.calls.clear();
        Show();
        std::string want = T(MPPCAfterAction::kOutcomePrefix) + T(c.text);
        // This text ends in a gap for the winner's name, which the page appends.
        if (c.text == 0x026001B3u) want += "Blue";
        EXPECT_EQ(Status("WINSTATUS"), want) << c.gameType << " " << c.winner;
        EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), c.music), services.calls.end()) << c.music;
    }
}

TEST_F(MPAfter, ElapsedTimeAndTheTable)
{
    // Fractions are cut off, not rounded: 59.9 seconds read 00:59. The next value, 3725, is 1 *
    // 3600 + 2 * 60 + 5, and the hours appear only once there are some.
    page->given.elapsed = 59.9f;
    Show();
    EXPECT_EQ(Status("ELAPSEDTIME"), T(MPPCAfterAction::kElapsedPrefix) + "00:59");
    page->given.elapsed = 3725;
    Show();
    EXPECT_EQ(Status("ELAPSEDTIME"), T(MPPCAfterAction::kElapsedPrefix) + "1:02:05");
    // Far outside the range of an integer. Converting such a float directly is undefined behaviour
    // in C++, so the page has to bound the value first.
    page->given.elapsed = -1e30f;
    Show();
    EXPECT_EQ(Status("ELAPSEDTIME"), T(MPPCAfterAction::kElapsedPrefix) + "00:00");
    EXPECT_EQ(CellText("S_NAMES0", 0), "S0");
    // 1 hit from 3 shots. The row below would be 250 percent and stops at 100; the third soldier
    // has no statistics, so a division by zero shots must be avoided.
    EXPECT_EQ(CellText("S_HITPERC0", 0), "33.3");
    EXPECT_EQ(CellText("S_HITPERC0", 1), "100.0") << "more hits than shots";
    EXPECT_EQ(CellText("S_HITPERC0", 2), "0.0") << "no shots";
    // 2 kills by gunfire and 1 by explosives are added together.
    EXPECT_EQ(CellText("S_KILLS0", 0), "3");
    EXPECT_EQ(CellText("S_DEATHS0", 0), "2") << "destroyed: one death more";
    EXPECT_EQ(CellText("S_STATUS0", 0), T(MPPCAfterAction::kKilled));
    // In this game type soldiers have no score of their own; the team's 7 appears in the totals
    // instead.
    EXPECT_EQ(CellText("S_SCORE0", 0), "-");
    for (const char* column : MPPCAfterAction::kColumnNames)
        for (int row : {7, 8}) EXPECT_EQ(CellText(column, row), "") << column << row;
    // Two shooters with 3 kills each. The hit total is 6 hits from 5 shots, again held at 100.0.
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS0")), T(0x026001A0u) + "6");
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS3")), T(0x026001A3u) + "100.0");
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS4")), T(0x026001A4u) + "7");
}

// The hit-by column names the soldier who last hit each one, from his
// statistics record; HITBY switches the views and its label.
TEST_F(MPAfter, TheHitByViewNamesWhoHitEachSoldier)
{
    aa.hitBy[100] = "Rook";
    // The angle brackets must reach the cell unchanged: the text on the page is not escaped.
    aa.hitBy[101] = "<Hale>";
    Show();
    EXPECT_EQ(CellText("S_HITBY0", 0), "Rook");
    EXPECT_EQ(CellText("S_HITBY0", 1), "<Hale>");
    EXPECT_EQ(CellText("S_HITBY0", 2), "") << "no record";
    HvContainer* box = Box("SOLDIER_BOX");
    // Fetches a cell afresh by column name and row, in the way CellText does, but hands back the
    // component so its visibility can be read.
    const auto cell = [&](const char* column, int row) {
        return box->GetComponentAt(box->IndexOfComponent(HvWString(column)) + row);
    };
    // The status column and the hit-by column share the view: a fresh page shows the status, and
    // each click on HITBY swaps the two.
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
    // Twelve members in three teams. Rows 0 to 7 take the first two teams whole and row 8 takes
    // 101, the first of the third team, hence S1.
    page->fireTeams = {{100, 101, 102, 103}, {104, 105, 106, 100}, {101, 102, 103, 104}};
    Show();
    EXPECT_EQ(CellText("S_NAMES0", 8), "S1");
    // Soldiers 100 and 101 stand in the nine rows twice each, and their shots count for each row:
    // 3 + 2 + 3 + 2 = 10.
    EXPECT_EQ(page->totalShots, 3 + 2 + 3 + 2) << "twelve members, nine rows counted";
}

TEST_F(MPAfter, TwelveTeamsInTwoTabs)
{
    // Type 3 gives a row to each team, not to each soldier. Twelve teams need a second tab, since
    // a tab has nine rows.
    page->given.gameType = 3;
    for (int t = 0; t < 12; ++t) {
        MPAfterActionTeam team;
        team.hasFireTeam = true;
        // The ids wrap after seven soldiers: team 8, the last row of tab 1, has 100 + 1 = S1, and
        // team 9, the first row of tab 2, has 100 + 2 = S2.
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
    // Teams 9 to 11 start with soldiers 102 to 104, who have no statistics. The totals therefore
    // belong to the tab shown and not to the whole game.
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS0")), T(0x026001A0u) + "0");
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS3")), T(0x026001A3u) + "0.0");
    EXPECT_EQ(Narrow(ScreenTextOf(Box("SOLDIER_BOX"), "TOTALS4")), "");
}

TEST_F(MPAfter, AClientCannotContinueOrSave)
{
    page->server = false;
    // Saving is allowed here so that the disabled SAVE button can be due to the client role alone.
    page->saveAllowed = 1;
    Show();
    EXPECT_FALSE(page->FindComponent("CONTINUE")->IsEnabled());
    EXPECT_FALSE(page->FindComponent("SAVE")->IsEnabled());
    spy.posted.clear();
    // Far beyond the 30 seconds after which a server would continue.
    page->RunTimer(1000);
    EXPECT_TRUE(spy.posted.empty()) << "no automatic continue on a client";
}

TEST_F(MPAfter, AGameWithNoAfterActionTimeShowsThePageTheShortestChoice)
{
    // Zero does not mean leaving at once. The steps add up to 0.02, then 14.92, then 15.12
    // seconds, so the page must continue between the last two, at its lower bound.
    page->settings.afterActionTime = 0;
    Show();
    page->RunTimer(0.02f);
    EXPECT_FALSE(page->continued) << "the page is seen and CONTINUE can be pressed";
    page->RunTimer(14.9f);
    EXPECT_FALSE(page->continued);
    page->RunTimer(0.2f);
    EXPECT_TRUE(page->continued) << "after the set-up's shortest after-action time";
}

TEST_F(MPAfter, TheServerContinuesOnceByItselfAndTakesEveryPeerToTheLobby)
{
    page->saveAllowed = 1;
    Show();
    EXPECT_TRUE(page->FindComponent("CONTINUE")->IsEnabled());
    EXPECT_TRUE(page->FindComponent("SAVE")->IsEnabled());
    // 29 seconds fall short of the 30 set up, and one more reaches them: the limit itself is
    // enough.
    page->RunTimer(29);
    EXPECT_FALSE(page->continued);
    page->RunTimer(1);
    EXPECT_TRUE(page->continued);
    page->RunTimer(100);
    // Cleared after the timer has run, so the messages checked below come from handling the
    // automatic continue.
    spy.posted.clear();
    spy.values.clear();
    Post(MPPCAfterAction::kMsgAutoContinue);
    const std::vector<std::string>& v = spy.values;
    const auto has = [&](const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); };
    EXPECT_TRUE(has("122(false)"));
    EXPECT_TRUE(has("305(c" + std::to_string(int(HvGameMessage::LocalPlayer())) + ")"));
    EXPECT_TRUE(has("304()"));
    // The parameters are the opener, the screen to open and the remember flag, in that order.
    EXPECT_TRUE(has("181(MPAFTER_ACTION MULTI_PREGAME true)")) << "every peer opens the lobby";
    EXPECT_TRUE(Find<HvComponent>("MULTI_PREGAME")->IsVisible());
}

// SAVE keeps the replay under the typed name; an existing name asks first
// and YES replaces it.
TEST_F(MPAfter, TheReplayIsKeptUnderItsNameAndAnExistingOneIsReplacedOnYes)
{
    testsupport::TempFolder temp("mp-replay");
    // The folder is real and temporary, because the page renames and replaces actual files in it.
    const std::filesystem::path dir(temp.path);
    aa.replayFolder = dir.string();
    const auto touch = [&](const std::string& name, const char* text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the page finds the whole content on disk.
        std::ofstream(dir / name) << text;
    };
    const auto read = [&](const std::string& name) {
        std::ifstream in(dir / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Stands for the recording of the mission just played, which SAVE turns into a named replay.
    touch(aa.journal, "this mission");
    // Lower case with its extension, while "Night" is typed below: the page has to arrive at this
    // file name to notice that it is taken.
    touch("night.rpf", "an older one");
    page->saveAllowed = 1;
    Show();
    page->SendClick(page->FindComponent("SAVE"));
    auto* edit = Find<HvEditDialog>("DIALOG_EDIT_LCD");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsVisible());
    dynamic_cast<HvTextBox*>(edit->FindComponent("EDIT"))->SetText(HvWString("Night"));
    // Called directly in place of the dialog's own confirming button.
    page->SaveReplay();
    EXPECT_EQ(page->overwritePending, 1) << "the name exists: asked";
    EXPECT_TRUE(Find<HvComponent>("DIALOG_YESNO_LCD")->IsVisible());
    // Until the question is answered the older replay must be untouched.
    EXPECT_EQ(read("night.rpf"), "an older one");
    auto* yes = Find<HvContainer>("DIALOG_YESNO_LCD");
    yes->SendClick(yes->FindComponent("YES"));
    EXPECT_EQ(read("night.rpf"), "this mission");
    // The recording has been moved, not copied, so there is nothing left to save a second time and
    // the button goes dark.
    EXPECT_FALSE(std::filesystem::exists(dir / aa.journal));
    EXPECT_FALSE(page->FindComponent("SAVE")->IsEnabled()) << "kept once";
}

TEST_F(MPAfter, EveryShowWritesTheReport)
{
    // The counter is static and other tests raise it too, so the test compares differences. The
    // second Show closes and reopens the page, which makes two reports.
    const int32_t before = MissionStatsHtml::GetReportCounter();
    Show();
    Show();
    EXPECT_EQ(MissionStatsHtml::GetReportCounter(), before + 2);
}

} // namespace

namespace {

HvComponent* MakeRulesFedAfter() { return new MPPCAfterAction(); }

// The page as the game has it, reading a real state and rules manager whose
// companies arrive as the server's messages build them.
class MPAfterRules : public SampleRoot {
protected:
    // The managers are brought up in this order and put into the hosting state before Load builds
    // the page, which here asks them directly instead of a fake.
    void SetUp() override
    {
        SampleRoot::SetUp();
        HvFileData::CreateGlobal();
        classes = HvClassUtils::GetInstance();
        classes->Initialize();
        state = OrlStateMgr::GetInstance();
        state->Initialize("Kelvra", "");
        rules = OrlRulesMgr::GetInstance();
        rules->Initialize("Kelvra", 1, 0x100, 0x100);
        rules->SetLocalPlayer(0);
        rules->SetGroupPlayer(0, 1);
        state->SetState(0x07020000u); // hosting
        state->GetGameInfo()->afterActionTime = 30;
        HvComponentFactory::Register(60, &MakeRulesFedAfter);
        Load();
        page = Find<MPPCAfterAction>("MPAFTER_ACTION");
        ASSERT_NE(page, nullptr);
    }
    // Takes down the rules before the state and the class table, the reverse of the set-up, and
    // leaves the base fixture for last.
    void TearDown() override
    {
        rules->Release();
        state->Release();
        delete classes;
        HvFileData::DestroyGlobal();
        SampleRoot::TearDown();
    }
    // Plays a message from the server: it is marked as sent by player 0 and already routed, then
    // handed to the local receivers through the spy. The parameters are created by the caller and
    // added in the order given, which must match what the receivers read.
    void Deliver(uint16_t id, std::vector<HvObject*> params)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        for (HvObject* p : params) m->AddParam(p);
        m->SetSender(0);
        m->SetRouted(true);
        spy.DeliverLocal(m);
        m->Release();
    }
    // A company with one platoon and its "_Alpha" fire team of the given
    // members (object id, player; player -1 is the AI).
    void Company(const char* name, uint32_t index, std::vector<std::pair<int32_t, int8_t>> members)
    {
        // Parents come before children: company, platoon, fire team, members. The later messages
        // refer to the company by index, but this one does not carry it, so callers must number
        // their companies 0, 1, 2 in the order they add them.
        Deliver(141, {HvStr::Create(HvString(name)), HvUInt::Create(0u), HvBool::Create(false)});
        Deliver(142, {HvStr::Create(HvString("_Platoon1")), HvUInt::Create(index), HvUInt::Create(0u)});
        Deliver(143, {HvStr::Create(HvString("_Alpha")), HvUInt::Create(index), HvUInt::Create(0u), HvUInt::Create(0u)});
        for (auto [id, player] : members)
            Deliver(144, {HvInt::Create(id), HvUInt::Create(index), HvUInt::Create(0u), HvUInt::Create(0u),
                          HvUInt::Create(0u), HvBool::Create(false), HvChar::Create(player),
                          HvBool::Create(player >= 0), HvBool::Create(false)});
    }
    std::string Status(const char* name)
    {
        return Narrow(ScreenTextOf(dynamic_cast<HvContainer*>(page->FindComponent("STATUS_BOX")), name));
    }
    static std::string T(uint32_t id) { return Narrow(MultiText::Text(id)); }
    FakeAfterAction aa;
    HvClassUtils* classes = nullptr;
    OrlStateMgr* state = nullptr;
    OrlRulesMgr* rules = nullptr;
    MPPCAfterAction* page = nullptr;
};

} // namespace

// Teams (game type 3) are the rules' companies: the winner named by the
// result's detail, the local player's company deciding victory or defeat,
// each company's first member a row, its value the team's score.
TEST_F(MPAfterRules, TeamsAndOutcomeComeFromTheRulesCompanies)
{
    state->GetGameInfo()->lobbyConfig = 3;
    // Player 0 is the local player, so Red, company 0, is his side: winner 0 means victory and
    // winner 1 defeat. Member 101 is not the first of his company and gets no row, hence no
    // soldier record for him below.
    Company("Red", 0, {{100, 0}, {101, -1}});
    Company("Blue", 1, {{200, 1}});
    // Has a fire team but nobody in it. The facts must keep the team and report -1 as its first
    // member.
    Company("Green", 2, {});
    // Gives company 1 the value 40, which is expected back as Blue's score.
    Deliver(460, {HvInt::Create(1), HvUInt::Create(40u)});
    for (int32_t id : {100, 200}) {
        AfterActionSoldier s;
        s.objectId = id;
        s.hasActor = true;
        s.objectName = HvWString(id == 100 ? "red one" : "blue one");
        aa.soldiers.push_back(s);
    }
    struct Case {
        int32_t winner;
        uint32_t text;
        const char* tail;
    } cases[] = {{1, 0x026001B3u, "Blue"}, {0, 0x026001B4u, ""}, {7, MPPCAfterAction::kOutcomeNone, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winner);
        // The winner travels as the second parameter, the result's detail.
        Deliver(212, {HvInt::Create(0), HvInt::Create(c.winner), HvStr::Create(HvString(""))});
        if (page->IsVisible()) Close("MPAFTER_ACTION");
        Open("MPAFTER_ACTION");
        EXPECT_EQ(page->facts.gameType, 3);
        ASSERT_EQ(page->facts.teams.size(), 3u);
        EXPECT_STREQ(page->facts.teams[1].name.CStr(), "Blue");
        EXPECT_EQ(page->facts.teams[1].score, 40);
        EXPECT_EQ(page->facts.teams[0].firstMember, 100);
        EXPECT_TRUE(page->facts.teams[2].hasFireTeam);
        EXPECT_EQ(page->facts.teams[2].firstMember, -1) << "a fire team without members";
        EXPECT_EQ(page->facts.winner, c.winner < 3 ? c.winner : -1);
        EXPECT_EQ(Status("WINSTATUS"), T(MPPCAfterAction::kOutcomePrefix) + T(c.text) + c.tail);
        auto* box = dynamic_cast<HvContainer*>(page->FindComponent("SOLDIER_BOX"));
        const int32_t names = box->IndexOfComponent(HvWString("S_NAMES0"));
        EXPECT_EQ(Narrow(ScreenText::Get(box->GetComponentAt(names))), "red one");
        EXPECT_EQ(Narrow(ScreenText::Get(box->GetComponentAt(names + 1))), "blue one");
    }
}

// A team game (game type 4) seen from a losing peer: the defeat is named by
// how the winner won, which the rules' organisation shows (every other team
// without a member in action: eliminated), not by this peer's own lost result.
TEST_F(MPAfterRules, ATeamGamesDefeatIsNamedByHowTheWinnerWon)
{
    state->GetGameInfo()->lobbyConfig = 4;
    // Red has no members, so as long as Blue is the only other team, every opponent of the winner
    // is out of action.
    Company("Red", 0, {});
    Company("Blue", 1, {{200, 1}});
    // Sent before the cases to show that this value does not choose the text.
    Deliver(213, {HvInt::Create(2)}); // this peer's side lost
    const struct {
        const char* added; // a team that joins before the case (with a member in action)
        uint32_t text;
    } cases[] = {{nullptr, 0x026001B9u}, {"Gold", 0x026001BDu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added ? c.added : "two teams");
        // Added to the organisation the first case left behind, so the order of the cases matters.
        // Gold is company 2 and has a member in action, so Blue's win is no longer an elimination
        // and the text changes.
        if (c.added) Company(c.added, 2, {{300, 2}});
        Deliver(212, {HvInt::Create(0), HvInt::Create(1), HvStr::Create(HvString(""))});
        if (page->IsVisible()) Close("MPAFTER_ACTION");
        Open("MPAFTER_ACTION");
        ASSERT_EQ(page->facts.winner, 1);
        EXPECT_FALSE(page->facts.localInWinner);
        EXPECT_EQ(Status("WINSTATUS"), T(MPPCAfterAction::kOutcomePrefix) + T(c.text));
    }
}
