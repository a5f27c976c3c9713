// The after-action page on the sample "orl.res": the time texts, the result
// table, best times, the soldier rows and awards, the instant replay's
// return, the choices and where continue leads, the replay kept on real
// files, the campaign commit, and the report written on every show.
#include <gtest/gtest.h>

#include <optional>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

#include "AfterActionFake.h"
#include "SampleRoot.h"
#include "data/CampaignStateFile.h"
#include "multiplayer/OrlOptions.h"
#include "screens/SPAfterAction.h"
#include "screens/UIInGameMenu.h"
#include "screens/UIIntroMovies.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvPager.h"

using namespace screentest;

namespace {

namespace fs = std::filesystem;

// The page's own text for an id, so that expectations follow its text table and not a copy of the
// wording.
std::string T(uint32_t id) { return Narrow(SPAfterAction::Text(id)); }

// Loads the sample screens with a fake game behind them and a temporary home folder. A test
// changes the fakes first and then calls Show, since the page takes over their values when it is
// shown.
class AfterAction : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        fs::create_directories(home_ / "replay");
        // Copied into a string before setenv runs, because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv("CORVANE_HOME")) previousHome_ = old;
        setenv("CORVANE_HOME", home_.c_str(), 1);
        aa.replayFolder = (home_ / "replay").string();
        options.width = 800;
        options.height = 600;
        services.options = &options;
        Load();
        page = Find<SPAfterAction>("AFTER_ACTION");
        ASSERT_NE(page, nullptr);
        // Continue and Back lead to these screens. Where the sample lacks one, an empty hidden
        // container takes its place so that IsScreenOpen has something to find.
        for (const char* n : {"SINGLE_BRIEFING", "QUICK_MISSION", "CAMPAIGN_MISSION", "CREDITS"})
            if (!root.FindComponent(n)) {
                auto* c = new HvContainer();
                c->name = n;
                c->SetFlag(HvComponent::kVisible, false);
                root.AddChild(c);
            }
        // The folder part matters: unlocks and best times go by "night.mis" alone, while message
        // 384 carries the full name.
        aa.mission.fileName = "mission\\night.mis";
        aa.mission.missionName = "Night Patrol";
        aa.mission.mapName = "Yard";
        aa.AddSoldier(10, "Hale");
        aa.AddSoldier(11, "Voss");
        aa.team = {10, 11};
    }
    void TearDown() override
    {
        // Runs while CORVANE_HOME still names the temporary folder, so anything written during the
        // teardown stays in there.
        SampleRoot::TearDown();
        // The run's own CORVANE_HOME again, never none: a later case would write the user's own folders.
        if (previousHome_) setenv("CORVANE_HOME", previousHome_->c_str(), 1);
        else unsetenv("CORVANE_HOME");
    }
    // Empty means the variable was not set at all, which differs from set to an empty string;
    // TearDown unsets it in that case.
    std::optional<std::string> previousHome_;
    // Closes an open page first, so that each call is a full show. The hide this causes also
    // writes a new best time, if there is one.
    void Show()
    {
        if (root.IsScreenOpen(HvWString("AFTER_ACTION"))) Close("AFTER_ACTION");
        Open("AFTER_ACTION");
    }
    // A null box reads from the page itself, as for MISSIONNAME; otherwise the child is looked up
    // in the named box.
    std::string Text(const char* box, const char* child)
    {
        HvContainer* c = box ? page->FindComponent(box)->AsContainer() : page;
        return Narrow(ScreenTextOf(c, child));
    }
    // Rows are numbered from 0 in the component name: "ACTOR_NAME" and 0 read "ACTOR_NAME0".
    std::string Row(const char* prefix, int r)
    {
        return Text("SOLDIER_BOX", (std::string(prefix) + std::to_string(r)).c_str());
    }
    // Kinds 0 to 4 are the medals and later ones the ribbons, counted from 0 again: kind 6 is
    // "RIBBONS1", kind 8 is "RIBBONS3".
    HvComponent* Award(int r, int k)
    {
        HvContainer* box = page->FindComponent("SOLDIER_BOX")->AsContainer();
        HvContainer* display = box->FindComponent(("MEDAL_DISPLAY" + std::to_string(r)).c_str())->AsContainer();
        const std::string n = k < 5 ? "MEDALS" + std::to_string(k) : "RIBBONS" + std::to_string(k - 5);
        return display->FindComponent(n.c_str());
    }
    // Tries the page first and then SOLDIER_BOX, where STATS_TOGGLE sits. A failed ASSERT leaves
    // only this helper; the calling test runs on.
    void Click(const char* child)
    {
        HvComponent* c = page->FindComponent(child);
        if (!c) c = page->FindComponent("SOLDIER_BOX")->AsContainer()->FindComponent(child);
        ASSERT_NE(c, nullptr) << child;
        page->SendClick(c);
    }
    // A click of a dialog's button, handed to the dialog's opener.
    void Answer(const char* dialog, const char* button)
    {
        HvContainer* d = root.FindComponent(dialog)->AsContainer();
        d->SendClick(d->FindComponent(button));
    }
    // Replaces the whole text of the name dialog. Call it between the click on SAVE, which opens
    // the dialog, and the answer, which reads the text.
    void Type(const char* name)
    {
        auto* edit = dynamic_cast<HvTextBox*>(root.FindComponent("DIALOG_EDIT_LCD_SHORT")->AsContainer()->FindComponent("EDIT"));
        ASSERT_NE(edit, nullptr);
        edit->SetText(HvWString(name));
    }
    // Matches whole entries only, so the expected string must carry every argument just as the
    // fake wrote it down.
    bool Has(const std::vector<std::string>& v, const std::string& s)
    {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // page moves the file.
    static void Touch(const fs::path& p, const char* bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    // A missing file reads as an empty string. Binary mode keeps the "\r\n" that the report test
    // looks for.
    static std::string Read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    FakeAfterAction aa;
    OrlOptions options;
    SPAfterAction* page = nullptr;
    testsupport::TempFolder homeFolder_{"aar-page"};
    // Must stay below homeFolder_: members are initialised in the order they are declared, and
    // this one reads the folder's path.
    fs::path home_ = homeFolder_.path;
};

struct TimeCase {
    float seconds;
    const char* text;
};

class AfterActionTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(AfterActionTime, TruncatesAndFormats)
{
    EXPECT_EQ(Narrow(SPAfterAction::FormatTime(GetParam().seconds)), GetParam().text);
}

// Fractions are cut, so 59.9 stays at 59 seconds, and the hour appears from 3600 on. NaN and
// negative times count as zero. Huge ones stop at 10000000 seconds, which is 2777 hours, 46
// minutes and 40 seconds.
INSTANTIATE_TEST_SUITE_P(Times, AfterActionTime,
                         ::testing::Values(TimeCase{59.9f, "00:59"}, TimeCase{3599.0f, "59:59"},
                                           TimeCase{3600.0f, "1:00:00"}, TimeCase{0.0f, "00:00"},
                                           TimeCase{-3.0f, "00:00"},
                                           TimeCase{std::numeric_limits<float>::quiet_NaN(), "00:00"},
                                           TimeCase{1e30f, "2777:46:40"},
                                           TimeCase{std::numeric_limits<float>::infinity(), "2777:46:40"}));

// One result number, in or outside a campaign, with all that the page must derive from it.
struct ResultCase {
    int32_t result;
    bool campaign;
    uint32_t text;
    bool won;
    const char* track; // "" none
    bool continueEnabled;
};

// The fixture is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class AfterActionResult : public AfterAction, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(AfterActionResult, TextWonMusicAndContinue)
{
    const ResultCase& c = GetParam();
    aa.result = c.result;
    services.campaign = c.campaign;
    CampaignStateFile state;
    // The first of two missions, so that a win reads as a plain win and not as the end of the
    // campaign.
    state.missionIndex = 0;
    services.campaignState = c.campaign ? &state : nullptr;
    aa.campaignMissions = {"m1.mis", "m2.mis"};
    Show();
    EXPECT_EQ(Text("STATUS_BOX", "WINSTATUS"), T(c.text));
    EXPECT_EQ(page->IsWon(), c.won);
    // A null track counts as "", which stands for no track in the table.
    EXPECT_STREQ(page->GetTrack() ? page->GetTrack() : "", c.track);
    EXPECT_EQ(page->FindComponent("CONTINUE")->IsEnabled(), c.continueEnabled);
    HvComponent* toggle = page->FindComponent("SOLDIER_BOX")->AsContainer()->FindComponent("STATS_TOGGLE");
    EXPECT_EQ(toggle->IsVisible(), c.campaign);
    // Progress waits for a commit only when both hold; a win outside a campaign and a loss inside
    // one leave nothing pending.
    EXPECT_EQ(page->campaignProgressPending, c.campaign && c.won);
    EXPECT_EQ(Has(aa.calls, "unlock night.mis"), c.campaign && c.won);
    // Results without a track of their own fall back to the shell music.
    const std::string music = *c.track ? std::string("music ") + c.track + " 0 fade" : "shell music";
    EXPECT_TRUE(Has(services.calls, music)) << music;
}

// 1 is a win, 2 a loss and 0 no result; 7 shows that another number gets its own text and counts
// as not won. Only the loss in a campaign turns continue off.
INSTANTIATE_TEST_SUITE_P(Results, AfterActionResult,
                         ::testing::Values(ResultCase{1, false, SPAfterAction::kTextWon, true, "afteract_vic.wav", true},
                                           ResultCase{2, false, SPAfterAction::kTextLost, false, "afteract_loss.wav", true},
                                           ResultCase{0, false, SPAfterAction::kTextNoResult, false, "", true},
                                           ResultCase{7, false, SPAfterAction::kTextOtherResult, false, "", true},
                                           ResultCase{1, true, SPAfterAction::kTextWon, true, "afteract_vic.wav", true},
                                           ResultCase{2, true, SPAfterAction::kTextLost, false, "afteract_loss.wav", false}));

// A won campaign mission unlocks the outfits its record lists; the end movie
// is the mission's own (message 214), "outro.avi" only after the campaign's
// last mission, played only when its file exists; otherwise the music plays.
struct EndMovieCase {
    // Also becomes the test's name, so names must still differ once spaces and punctuation are
    // dropped.
    const char* name;
    bool campaign;
    int32_t missionIndex; // of two missions
    const char* missionMovie;
    const char* present; // the file that exists ("" none)
    const char* played;  // the movie opened ("" none)
};

class AfterActionEndMovie : public AfterAction, public ::testing::WithParamInterface<EndMovieCase> {};

TEST_P(AfterActionEndMovie, PlaysTheMissionsOrTheCampaignsEndMovie)
{
    const EndMovieCase& c = GetParam();
    services.campaign = c.campaign;
    CampaignStateFile state;
    state.missionIndex = c.missionIndex;
    services.campaignState = c.campaign ? &state : nullptr;
    aa.campaignMissions = {"m1.mis", "m2.mis"};
    aa.endMovie = c.missionMovie;
    aa.mission.unlockedOutfits = {"woods.off", "night.off"};
    // With no file listed the movie counts as missing, even though the mission names one.
    if (*c.present) services.files = {c.present};
    auto* intro = Find<UIIntroMovies>("INTRO_MOVIE");
    ASSERT_NE(intro, nullptr);
    Show();
    // The page's own flag and the open movie screen must agree, or the page would wait for an end
    // that does not come.
    EXPECT_EQ(page->IsEndMoviePlaying(), *c.played != 0) << c.name;
    EXPECT_EQ(root.IsScreenOpen(HvWString("INTRO_MOVIE")), *c.played != 0) << c.name;
    if (*c.played) {
        EXPECT_EQ(intro->GetVideo(), services.ResolveFile(c.played)) << c.name;
        EXPECT_TRUE(intro->lastVideo) << c.name;
        // Music must not start under the movie. The same entry is expected further down, after
        // OnMovieFinished.
        EXPECT_FALSE(Has(services.calls, "music afteract_vic.wav 0 fade")) << c.name;
        // The movie's end hands back to the page, which plays its music then.
        page->OnMovieFinished();
        EXPECT_FALSE(page->IsEndMoviePlaying()) << c.name;
    }
    // Holds on both paths: without a movie the music starts during Show, with one when the movie
    // hands back.
    EXPECT_TRUE(Has(services.calls, "music afteract_vic.wav 0 fade")) << c.name;
    // The outfits depend on the won campaign mission alone, whether or not a movie plays.
    EXPECT_EQ(Has(aa.calls, "outfit woods.off") && Has(aa.calls, "outfit night.off"), c.campaign) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Movies, AfterActionEndMovie,
    ::testing::Values(EndMovieCase{"the mission's own movie", true, 0, "ending.avi", "ending.avi", "ending.avi"},
                      EndMovieCase{"its file missing", true, 0, "ending.avi", "", ""},
                      EndMovieCase{"none before the last mission", true, 0, "", "outro.avi", ""},
                      EndMovieCase{"the last mission's default", true, 1, "", "outro.avi", "outro.avi"},
                      EndMovieCase{"the last mission's own", true, 1, "ending.avi", "ending.avi", "ending.avi"},
                      EndMovieCase{"outside a campaign", false, 1, "ending.avi", "ending.avi", ""}),
    [](const ::testing::TestParamInfo<EndMovieCase>& info) {
        std::string n;
        // gtest takes only letters, digits and underscores in a test name: "its file missing"
        // becomes "itsfilemissing". The cast is needed because isalnum is undefined for negative
        // char values.
        for (const char* p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
        return n;
    });

TEST_F(AfterAction, SummaryTexts)
{
    // 3725.5 is one hour (3600), two minutes (120) and 5 seconds, with the half second cut:
    // 1:02:05.
    aa.elapsed = 3725.5f;
    aa.gameType = true;
    services.difficulty = 1;
    Show();
    EXPECT_EQ(Text(nullptr, "MISSIONNAME"), "Mission: Yard");
    EXPECT_EQ(Text("INFO_BOX", "ELAPSEDTIME"), "Time: 1:02:05");
    EXPECT_EQ(Text("INFO_BOX", "GAMETYPE"), "Game type: Recon");
    EXPECT_EQ(Text("INFO_BOX", "MISSIONDIFF"), "Difficulty: Veteran");
    EXPECT_EQ(Text("INFO_BOX", "SAVECOUNT"), "Saves: 2  Loads: 1");
    // There is no record before this run, so the run itself becomes the best time and its player
    // the fastest.
    EXPECT_EQ(Text("INFO_BOX", "BESTELAPSEDTIME"), "Best time: 1:02:05");
    EXPECT_EQ(Text("INFO_BOX", "FASTESTPLAYER"), "Fastest: Rook");
}

TEST_F(AfterAction, BestTimes)
{
    // Equal to the record: kept, nothing written on hiding.
    BestTimeRecord r;
    r.player = "Ace";
    // The fake's run takes 100 seconds by default, so this is a tie, and a tie leaves the record
    // with Ace.
    r.time = 100.0f;
    aa.bestTimes["night.mis"] = r;
    Show();
    EXPECT_FALSE(page->HasNewBestTime());
    EXPECT_EQ(Text("INFO_BOX", "FASTESTPLAYER"), "Fastest: Ace");
    EXPECT_EQ(Text("INFO_BOX", "BESTELAPSEDTIME"), "Best time: 01:40");
    Close("AFTER_ACTION");
    EXPECT_FALSE(Has(aa.calls, "save best times"));

    // Faster: recorded, written when the page hides.
    aa.elapsed = 90.5f;
    Show();
    EXPECT_TRUE(Has(aa.calls, "best night.mis Rook 90"));
    EXPECT_EQ(Text("INFO_BOX", "FASTESTPLAYER"), "Fastest: Rook");
    // Show changes the record in memory only; the file is written once the page hides.
    EXPECT_FALSE(Has(aa.calls, "save best times"));
    Close("AFTER_ACTION");
    EXPECT_TRUE(Has(aa.calls, "save best times"));

    // A loss never records, even with nothing recorded.
    aa.bestTimes.clear();
    // Cleared as well because the log still holds the "save best times" of the faster run, which
    // would fail the last check.
    aa.calls.clear();
    aa.result = 2;
    aa.elapsed = 1.0f;
    Show();
    EXPECT_TRUE(aa.bestTimes.empty());
    EXPECT_EQ(Text("INFO_BOX", "BESTELAPSEDTIME"), "Best time: ");
    Close("AFTER_ACTION");
    EXPECT_FALSE(Has(aa.calls, "save best times"));

    // A won run with a broken clock keeps the clamped time, not NaN or a
    // negative one that every later run would fail to beat.
    for (const float broken : {std::numeric_limits<float>::quiet_NaN(), -5.0f, 3e9f}) {
        // Each round needs an empty table: the NaN round leaves a record of 0, which no later time
        // could beat.
        aa.bestTimes.clear();
        aa.result = 1;
        aa.elapsed = broken;
        Show();
        // Checked before the lookup below, since operator[] would insert a default record and hide
        // a missing one.
        ASSERT_EQ(aa.bestTimes.count("night.mis"), 1u) << broken;
        // NaN and -5 both fail "broken > 0" and expect 0, while 3e9 expects the upper limit of 1e7
        // seconds.
        EXPECT_FLOAT_EQ(aa.bestTimes["night.mis"].time, broken > 0 ? 1e7f : 0.0f) << broken;
        Close("AFTER_ACTION");
    }
}

TEST_F(AfterAction, ObjectiveRows)
{
    aa.objectives = {"Reach the yard", "Hold the gate"};
    Show();
    EXPECT_EQ(Text("STATUS_BOX", "OBJS0"), "Reach the yard");
    EXPECT_EQ(Text("STATUS_BOX", "OBJSTATE0"), "In progress");
    EXPECT_EQ(Text("STATUS_BOX", "OBJSTATE1"), "Complete");
    // Two objectives fill rows 0 and 1; the remaining rows must be blank and not keep the sample's
    // text.
    EXPECT_EQ(Text("STATUS_BOX", "OBJS2"), "");
    EXPECT_EQ(Text("STATUS_BOX", "OBJSTATE3"), "");
    // More than four: the first four.
    aa.objectives = {"a", "b", "c", "d", "e", "f"};
    Show();
    // Row 3 is the last one, so "d" is shown and "e" and "f" are left out.
    EXPECT_EQ(Text("STATUS_BOX", "OBJS3"), "d");
    EXPECT_EQ(Text("STATUS_BOX", "OBJSTATE2"), "Failed");
}

TEST_F(AfterAction, SoldierRows)
{
    // Each soldier has two sets of counts. Kills add up over both, 2 + 1 = 3, while shots and hits
    // come from the first alone: 40/10, which is 25%.
    aa.stats[10] = {FakeAfterAction::Counts(40, 10, 2), FakeAfterAction::Counts(3, 1, 1)};
    aa.stats[11] = {FakeAfterAction::Counts(5, 9, 0), {}};
    aa.AddSoldier(12, "Kade");
    aa.AddSoldier(13, "Lark");
    aa.soldiers[0].dead = true;
    aa.soldiers[1].incapacitated = true;
    aa.team = {10, 11, 99, 12, 13}; // 99 has no human: its row stays empty
    Show();
    EXPECT_EQ(Row("ACTOR_NAME", 0), "Hale");
    EXPECT_EQ(Row("STATUS_VALUE", 0), "Killed");
    EXPECT_EQ(Row("HITSTATS_VALUE", 0), "40/10/25%");
    EXPECT_EQ(Row("KILLSTATS_VALUE", 0), "3");
    EXPECT_EQ(Row("MISSIONCOUNT_VALUE", 0), "1");
    EXPECT_EQ(Row("STATUS_VALUE", 1), "Wounded");
    // 9 hits from 5 shots would be 180%; the page stops at 100%.
    EXPECT_EQ(Row("HITSTATS_VALUE", 1), "5/9/100%");
    // The unknown id keeps its place, so Kade does not move up into row 2.
    EXPECT_EQ(Row("ACTOR_NAME", 2), "");
    EXPECT_EQ(Row("HITSTATS_VALUE", 2), "");

    // No statistics: zeros; no unit: three empty rows.
    aa.team = {12};
    Show();
    // Without shots the share is 0%, and nothing is divided by zero.
    EXPECT_EQ(Row("HITSTATS_VALUE", 0), "0/0/0%");
    // The team shrank from five to one, so the row that held Voss before must be cleared.
    EXPECT_EQ(Row("ACTOR_NAME", 1), "");
    aa.hasUnit = false;
    Show();
    EXPECT_EQ(Row("ACTOR_NAME", 0), "");
}

TEST_F(AfterAction, CareerViewAndAwards)
{
    services.campaign = true;
    CampaignStateFile state;
    services.campaignState = &state;
    aa.campaignMissions = {"a.mis", "b.mis"};
    PersistentActor member;
    member.missionsPlayed = 4;
    member.shotsFired = 60;
    member.hits = 30;
    member.kills = 5;
    member.awardLevels[1] = 2;
    member.awardLevels[6] = 1;
    aa.soldiers[0].member = &member;
    aa.stats[10] = {FakeAfterAction::Counts(40, 10, 2), {}};
    // Entries are soldier id, kind and level. The frame is the level minus one, so level 3 shows
    // frame 2 and level 2 shows frame 1.
    aa.awards = {{10, 0, 3}, {10, 1, 1}, {10, 1, 3}, {11, 8, 2}, {10, 12, 1}};
    Show();
    // The button names the view that a click leads to, so it reads "Career" in the mission view
    // and "Mission" in the career view.
    EXPECT_EQ(Text("SOLDIER_BOX", "STATS_TOGGLE"), "Career");
    EXPECT_TRUE(Award(0, 0)->IsVisible());
    EXPECT_EQ(Award(0, 0)->frameIndex, 2u);
    EXPECT_EQ(Award(0, 1)->frameIndex, 2u); // the later entry wins
    EXPECT_FALSE(Award(0, 6)->IsVisible()); // career awards only in the career view
    EXPECT_TRUE(Award(1, 8)->IsVisible());
    EXPECT_EQ(Award(1, 8)->frameIndex, 1u);

    Click("STATS_TOGGLE");
    EXPECT_TRUE(page->IsCareerView());
    EXPECT_EQ(Text("SOLDIER_BOX", "STATS_TOGGLE"), "Mission");
    // The career view adds this mission to the member's record: 4 + 1 missions, 60 + 40 shots, 30
    // + 10 hits (40%) and 5 + 2 kills. The record itself is not changed until the commit.
    EXPECT_EQ(Row("MISSIONCOUNT_VALUE", 0), "5");
    EXPECT_EQ(Row("HITSTATS_VALUE", 0), "100/40/40%");
    EXPECT_EQ(Row("KILLSTATS_VALUE", 0), "7");
    EXPECT_TRUE(Award(0, 6)->IsVisible());
    EXPECT_EQ(Award(0, 6)->frameIndex, 0u);
    // The member holds level 2 of this kind and the mission gave level 3. Frame 2 shows that the
    // mission's award is the one drawn.
    EXPECT_EQ(Award(0, 1)->frameIndex, 2u);
}

TEST_F(AfterAction, TheInstantReplaysReturnRecordsNothingTwice)
{
    services.campaign = true;
    CampaignStateFile state;
    services.campaignState = &state;
    aa.campaignMissions = {"a.mis", "b.mis"};
    spy.deliver = false;
    // Tells the page that a replay is ready; that is what enables SAVE on the next show.
    page->OnJournalStopped(nullptr);
    spy.deliver = true;
    Show();
    EXPECT_TRUE(page->FindComponent("SAVE")->IsEnabled());
    const size_t unlocks = std::count(aa.calls.begin(), aa.calls.end(), "unlock night.mis");
    EXPECT_EQ(unlocks, 1u);
    EXPECT_TRUE(Has(aa.calls, "best night.mis Rook 100"));
    // Watching the replay, then its end opens the page again.
    Click("VIEW");
    // The play mode is how the next show recognises that it returns from the replay. Awards are
    // backed up here because playing the mission again could change them.
    EXPECT_EQ(services.playMode, SPAfterAction::kReplayModeAfterAction);
    EXPECT_TRUE(Has(aa.calls, "backup awards"));
    EXPECT_TRUE(Has(aa.calls, "replay file night_20260101_000000.rpf"));
    aa.calls.clear();
    // A faster time than the 100 seconds of the real run. If the page took the replay for a new
    // run, it would record a best time and show 00:50.
    aa.elapsed = 50.0f;
    Show();
    // The mode must be reset on return, or the next real mission end would be taken for a replay
    // too.
    EXPECT_EQ(services.playMode, 0);
    EXPECT_TRUE(Has(aa.calls, "restore awards"));
    EXPECT_FALSE(Has(aa.calls, "unlock night.mis"));
    EXPECT_FALSE(Has(aa.calls, "capture stats"));
    // Tests for the prefix "best ", so a record with any player or time would be found; "save best
    // times" does not start with it.
    EXPECT_EQ(std::count_if(aa.calls.begin(), aa.calls.end(), [](const std::string& s) { return s.rfind("best ", 0) == 0; }),
              0);
    EXPECT_EQ(Text("INFO_BOX", "ELAPSEDTIME"), "Time: 01:40");
}

TEST_F(AfterAction, TheMissionEndStopsTheJournalAndOnlySinglePlayerKeepsAReplay)
{
    HvGameMessage* end = HvGameMessage::Create(212);
    end->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    // The message is handed over with its reference, so the test must not touch it afterwards. The
    // page answers with message 51, without parameters.
    spy.PostAndRelease(end);
    EXPECT_TRUE(Has(spy.Game(), "51()"));
    EXPECT_TRUE(page->IsReplayAvailable());
    Show();
    EXPECT_TRUE(page->FindComponent("VIEW")->IsEnabled());
}

TEST_F(AfterAction, ReportWrittenOnEveryShow)
{
    // Holds each of the characters that HTML gives a meaning to, plus one outside ASCII: U+00E9 is
    // 233 and must come out as "&#233;".
    aa.soldiers[0].objectName = u"<b>&\"\u00e9";
    aa.stats[10] = {FakeAfterAction::Counts(3, 1, 0), {}};
    Show();
    const std::string report = Read(home_ / "state" / "spmissionstats.htm");
    EXPECT_NE(report.find("(Night Patrol)</CAPTION>"), std::string::npos);
    EXPECT_NE(report.find("<TD>&lt;b&gt;&amp;&quot;&#233;</TD>"), std::string::npos);
    // One hit from three shots, printed with six significant digits.
    EXPECT_NE(report.find("<TD>33.3333</TD>"), std::string::npos);
    // Deleted so that the file found later can only come from the second show.
    fs::remove(home_ / "state" / "spmissionstats.htm");
    Click("PDA_CENTER");
    Show();
    EXPECT_TRUE(fs::exists(home_ / "state" / "spmissionstats.htm"));
    // The multiplayer report of the same soldiers: a destroyed one's deaths
    // are its count plus one, and the counter runs.
    aa.soldiers[0].dead = true;
    aa.soldiers[0].deathCount = 2;
    MissionStatsHtml::SetReportCounter(2);
    WriteMissionStatsHtml();
    const std::string mp = Read(home_ / "state" / "missionstats.htm");
    EXPECT_NE(mp.find("<TD>Killed</TD>"), std::string::npos);
    // With a death count of 2 and the counter set to 2, both cells read 3.
    EXPECT_NE(mp.find("<TD>3</TD>\r\n<TD>3</TD>\r\n<TD>Night Patrol</TD>"), std::string::npos);
}

// --- choices ------------------------------------------------------------------------------------

TEST_F(AfterAction, ContinueOutsideACampaignAndRepickTeam)
{
    Show();
    // Show may post messages of its own; from here on the list holds just what the click sends.
    spy.posted.clear();
    Click("CONTINUE");
    // The whole list is compared, so order counts and an extra message fails. 50397184 is
    // 0x03010000.
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"122(false)", "37(u50397184)"}));
    EXPECT_TRUE(root.IsScreenOpen(HvWString("QUICK_MISSION")));

    aa.gameType = true;
    Show();
    Click("QUIT");
    EXPECT_TRUE(page->IsChoiceOpen());
    EXPECT_TRUE(root.IsScreenOpen(HvWString("DIALOG_AAYESNOCANCEL_LCD")));
    spy.posted.clear();
    Answer("DIALOG_AAYESNOCANCEL_LCD", "REPICKTEAM");
    // The mission is asked for again before the state changes. It goes out with true and the game
    // type's file because the run had a game type; without one the message ends in false.
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"384(mission\\night.mis true recon.gt)", "122(false)", "37(u50397184)"}));
    EXPECT_TRUE(root.IsScreenOpen(HvWString("SINGLE_BRIEFING")));
    EXPECT_FALSE(page->IsChoiceOpen());
}

TEST_F(AfterAction, ContinueInACampaign)
{
    services.campaign = true;
    CampaignStateFile state;
    state.missionIndex = 0;
    services.campaignState = &state;
    aa.campaignMissions = {"m1.mis", "m2.mis"};
    Show();
    spy.posted.clear();
    Click("CONTINUE");
    // The index has already moved when the mission is requested: from 0 to 1, so "m2.mis" goes
    // out.
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"384(m2.mis false)", "122(false)", "37(u50397184)"}));
    EXPECT_EQ(state.missionIndex, 1);
    EXPECT_TRUE(Has(services.calls, "save campaign"));
    EXPECT_TRUE(Has(aa.calls, "share state"));
    EXPECT_TRUE(root.IsScreenOpen(HvWString("SINGLE_BRIEFING")));

    // The last mission won: "CREDITS", no lock request.
    Show();
    EXPECT_TRUE(page->IsCampaignFinished());
    EXPECT_EQ(Text("STATUS_BOX", "WINSTATUS"), T(SPAfterAction::kTextCampaignWon));
    spy.posted.clear();
    Click("CONTINUE");
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"122(false)", "37(u50397184)"}));
    // There is no mission after the last one, so the commit leaves the index where it is.
    EXPECT_EQ(state.missionIndex, 1);
    EXPECT_TRUE(root.IsScreenOpen(HvWString("CREDITS")));
}

TEST_F(AfterAction, RepickTeamAfterAWonCampaignMissionDoesNotCommit)
{
    services.campaign = true;
    CampaignStateFile state;
    services.campaignState = &state;
    aa.campaignMissions = {"m1.mis", "m2.mis"};
    Show();
    Click("QUIT");
    // With progress still uncommitted the dialog uses the text for that case.
    EXPECT_EQ(Narrow(ScreenTextOf(root.FindComponent("DIALOG_AAYESNOCANCEL_LCD")->AsContainer(), "TEXT1")),
              T(SPAfterAction::kTextQuitPending));
    spy.posted.clear();
    Answer("DIALOG_AAYESNOCANCEL_LCD", "REPICKTEAM");
    // The same mission goes out again and the index stays at 0. The win remains pending, so a
    // later choice can still commit it.
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"384(mission\\night.mis false)", "122(false)", "37(u50397184)"}));
    EXPECT_EQ(state.missionIndex, 0);
    EXPECT_TRUE(page->campaignProgressPending);
    EXPECT_FALSE(Has(services.calls, "save campaign"));
}

TEST_F(AfterAction, RestartsSendStateLoadState)
{
    for (const char* button : {"RESTARTACTION", "LOADLASTSAVE"}) {
        // Set again in each round. The low bytes differ so that the check below shows that they
        // survive.
        services.state = 0x07010203u;
        Show();
        Click("QUIT");
        spy.posted.clear();
        services.calls.clear();
        Answer("DIALOG_AAYESNOCANCEL_LCD", button);
        const std::string load = std::string(button) == "RESTARTACTION" ? "60(checkpoint.sav)" : "62(true)";
        // Only the top byte changes: 0x07010203 goes to 0x05010203 (83952131), then comes the
        // load, then 0x06010203 (100729347). The load must sit between the two states.
        EXPECT_EQ(spy.Game(), (std::vector<std::string>{"37(u83952131)", load, "37(u100729347)"})) << button;
        EXPECT_TRUE(Has(services.calls, "display mode 800x600"));
        EXPECT_TRUE(root.IsScreenOpen(HvWString("LOADING")));
        EXPECT_FALSE(page->IsChoiceOpen());
        // Closed so that the second round has to open it again for its check to pass.
        Close("LOADING");
    }
}

TEST_F(AfterAction, BackSetsTheFixedStateAndNeverCommits)
{
    services.campaign = true;
    // The low bytes are odd on purpose: Back must send the plain 0x03010000 and carry none of them
    // over.
    services.state = 0x0701ABCDu;
    CampaignStateFile state;
    services.campaignState = &state;
    aa.campaignMissions = {"m1.mis", "m2.mis"};
    Show();
    spy.posted.clear();
    page->Back();
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"122(false)", "37(u50397184)"}));
    EXPECT_TRUE(root.IsScreenOpen(HvWString("CAMPAIGN_MISSION")));
    EXPECT_TRUE(page->campaignProgressPending);
    EXPECT_FALSE(Has(aa.calls, "share state"));
    // Without the server role the reset stays home.
    Show();
    // Message 122 goes out only in the server role; the state change is sent in either case.
    spy.serverRole = false;
    spy.posted.clear();
    page->Back();
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"37(u50397184)"}));
}

// --- the replay kept under a name, on real files ---------------------------------------------------

TEST_F(AfterAction, ReplaySavedUnderATypedName)
{
    const fs::path dir = home_ / "replay";
    // The page moves the file with the journal's name in the replay folder, so it has to exist
    // under just that name.
    Touch(dir / aa.journal, "journal");
    page->OnJournalStopped(nullptr);
    Show();
    Click("SAVE");
    EXPECT_TRUE(root.IsScreenOpen(HvWString("DIALOG_EDIT_LCD_SHORT")));
    Type("My Run.TXT");
    Answer("DIALOG_EDIT_LCD_SHORT", "YES");
    // The typed extension is replaced and the name put in lower case: "My Run.TXT" becomes "my
    // run.rpf". The journal is moved, not copied, so its old name is gone.
    EXPECT_TRUE(fs::exists(dir / "my run.rpf"));
    EXPECT_FALSE(fs::exists(dir / aa.journal));
    EXPECT_TRUE(page->IsReplaySaved());
    // The journal no longer exists under its first name, so it cannot be saved a second time.
    EXPECT_FALSE(page->FindComponent("SAVE")->IsEnabled());
    EXPECT_EQ(std::string(page->GetReplayFile().CStr()), "my run.rpf");
    // Watching it and coming back keeps saving off.
    Click("VIEW");
    Show();
    EXPECT_FALSE(page->FindComponent("SAVE")->IsEnabled());
    EXPECT_TRUE(Has(aa.calls, "replay file my run.rpf"));
}

TEST_F(AfterAction, AnExistingNameIsAskedAbout)
{
    const fs::path dir = home_ / "replay";
    // The two contents tell the files apart afterwards, since the names alone would not show which
    // replay was kept.
    Touch(dir / aa.journal, "new");
    Touch(dir / "old.rpf", "old");
    page->OnJournalStopped(nullptr);
    Show();
    Click("SAVE");
    Type("old");
    Answer("DIALOG_EDIT_LCD_SHORT", "YES");
    EXPECT_TRUE(page->IsOverwriteOpen());
    EXPECT_TRUE(root.IsScreenOpen(HvWString("DIALOG_YESNO_LCD")));
    // Nothing may be written before the question is answered.
    EXPECT_EQ(Read(dir / "old.rpf"), "old");
    // NO keeps both, and the page stays usable.
    Answer("DIALOG_YESNO_LCD", "NO");
    EXPECT_FALSE(page->IsOverwriteOpen());
    EXPECT_EQ(Read(dir / "old.rpf"), "old");
    EXPECT_EQ(Read(dir / aa.journal), "new");
    EXPECT_TRUE(page->FindComponent("SAVE")->IsEnabled());
    // YES replaces the old replay.
    Click("SAVE");
    Type("old");
    Answer("DIALOG_EDIT_LCD_SHORT", "YES");
    Answer("DIALOG_YESNO_LCD", "YES");
    EXPECT_EQ(Read(dir / "old.rpf"), "new");
    EXPECT_FALSE(fs::exists(dir / aa.journal));
    EXPECT_TRUE(page->IsReplaySaved());
}

TEST_F(AfterAction, EmptyNamesAndAMissingJournal)
{
    const fs::path dir = home_ / "replay";
    // The page believes in a replay, but no file was made in the folder, so the move has to fail.
    page->OnJournalStopped(nullptr);
    Show();
    Click("SAVE");
    Type("");
    Answer("DIALOG_EDIT_LCD_SHORT", "YES");
    // An empty name closes the dialog without saving and without an error text.
    EXPECT_FALSE(page->IsReplaySaved());
    EXPECT_FALSE(root.IsScreenOpen(HvWString("DIALOG_EDIT_LCD_SHORT")));
    // The journal is gone: the name dialog again, with the missing-replay text.
    Click("SAVE");
    Type("kept");
    Answer("DIALOG_EDIT_LCD_SHORT", "YES");
    EXPECT_TRUE(root.IsScreenOpen(HvWString("DIALOG_EDIT_LCD_SHORT")));
    EXPECT_EQ(Narrow(ScreenTextOf(root.FindComponent("DIALOG_EDIT_LCD_SHORT")->AsContainer(), "TEXT1")),
              T(SPAfterAction::kTextNoReplay));
    EXPECT_FALSE(fs::exists(dir / "kept.rpf"));
}

TEST(AfterActionReplayName, TypedNamesBecomeFileNames)
{
    // Letters and digits stay, while path separators, colons, dots and non-ASCII characters drop
    // out, so a name cannot lead out of the replay folder. The stem ends after 15 characters. If
    // nothing is left, the result is empty and no ".rpf" is added.
    const struct {
        const char16_t* typed;
        const char* file;
    } kCases[] = {{u"Run", "run.rpf"},           {u"run.txt", "run.rpf"},    {u"", ""},
                  {u"..", ""},                   {u"../../etc/x", "etcx.rpf"},
                  {u"a/b\\c:d", "abcd.rpf"},     {u"abcdefghijklmnopqrst", "abcdefghijklmno.rpf"},
                  {u"caf\u00e9", "caf.rpf"}};
    for (const auto& c : kCases) EXPECT_EQ(SPAfterAction::ReplayFileName(HvWString(c.typed)), c.file);
}

// --- the campaign commit ---------------------------------------------------------------------------

class Commit : public AfterAction {
protected:
    void SetUp() override
    {
        AfterAction::SetUp();
        services.campaign = true;
        services.campaignState = &state;
        aa.campaignMissions = {"m0", "m1", "m2", "m3", "m4", "m5"};
        for (int i = 0; i < 3; ++i) state.currentTeam.members[i].present = 1;
        aa.soldiers[0].member = &state.currentTeam.members[0];
        aa.soldiers[1].member = &state.currentTeam.members[1];
    }
    // The services and the soldiers point into this object, so tests must change it in place and
    // not swap it for another.
    CampaignStateFile state;
};

TEST_F(Commit, AccuracyByDifficultyAndZeroShots)
{
    const struct {
        int32_t threshold;
        uint16_t shots, hits;
        int32_t accurate;
    } kCases[] = {{60, 10, 6, 1}, {60, 10, 5, 0}, {50, 10, 5, 1}, {0, 0, 0, 1}, {50, 0, 0, 0}, {100, 4, 9, 1}};
    for (const auto& c : kCases) {
        // Assigned in place, so the soldier's pointer stays good. The new record starts out not
        // present, hence the next line.
        state.currentTeam.members[0] = PersistentActor();
        state.currentTeam.members[0].present = 1;
        aa.threshold = c.threshold;
        aa.stats[10] = {FakeAfterAction::Counts(c.shots, c.hits, 2), FakeAfterAction::Counts(5, 5, 1)};
        Show();
        page->CommitCampaignProgress();
        const PersistentActor& m = state.currentTeam.members[0];
        EXPECT_EQ(m.accurateMissions, c.accurate) << c.threshold << " " << c.shots << "/" << c.hits;
        EXPECT_EQ(m.shotsFired, c.shots);
        EXPECT_EQ(m.hits, c.hits);
        // Kills add both sets of counts, 2 + 1, while the 5 shots and 5 hits of the second set are
        // left out.
        EXPECT_EQ(m.kills, 3);
        EXPECT_EQ(m.missionsPlayed, 1);
        // The commit moved the index on by one. Without the reset the sixth round would stand on
        // the last mission.
        state.missionIndex = 0;
    }
}

TEST_F(Commit, WoundedHealedKilledKeptAwardsOfTheKilledDropped)
{
    PersistentActor& wounded = state.currentTeam.members[0];
    wounded.recordValue1 = 1;
    wounded.recordBytes[3] = 1;
    wounded.recordValue2 = 2;
    PersistentActor& killed = state.currentTeam.members[1];
    killed.recordValue1 = 2;
    killed.recordBytes[4] = 1;
    aa.soldiers[1].dead = true;
    // Covers a survivor's awards, one for the killed soldier, which must be dropped, and one for
    // id 77, which belongs to nobody in the team.
    aa.awards = {{10, 2, 1}, {11, 3, 2}, {10, 9, 1}, {77, 0, 1}};
    Show();
    page->CommitCampaignProgress();
    // The survivor's three record fields go back to 0, whereas the killed member's keep their
    // values below.
    EXPECT_EQ(wounded.recordValue1, 0);
    EXPECT_EQ(wounded.recordBytes[3], 0);
    EXPECT_EQ(wounded.recordValue2, 0);
    EXPECT_EQ(wounded.awardLevels[2], 1);
    EXPECT_EQ(killed.recordValue1, 2);
    EXPECT_EQ(killed.recordBytes[4], 1);
    EXPECT_EQ(killed.awardLevels[3], 0);
    EXPECT_EQ(killed.missionsPlayed, 1); // the killed are counted
}

TEST_F(Commit, AdvancesWithItsHistoryEntryOnce)
{
    // Mission 4 of 0 to 5 is won: the highest becomes 4 and the index 5.
    state.missionIndex = 4;
    state.highestMission = 3;
    state.currentTeam.teamName = "Alpha";
    state.currentTeam.members[0].shotsFired = 7;
    Show();
    page->CommitCampaignProgress();
    EXPECT_EQ(state.highestMission, 4);
    EXPECT_EQ(state.missionIndex, 5);
    ASSERT_EQ(state.teams.Count(), 6); // grown to the index + 1 from an empty history
    EXPECT_STREQ(state.teams[5].teamName.CStr(), "Alpha");
    // The history entry is taken after the member's counts were updated, so it already includes
    // this mission. The 7 shots from before are kept because the run has no counts of its own.
    EXPECT_EQ(state.teams[5].members[0].missionsPlayed, 1);
    EXPECT_EQ(state.teams[5].members[0].shotsFired, 7);
    EXPECT_FALSE(page->campaignProgressPending);
    // Pending clear: nothing changes, nothing is saved.
    services.calls.clear();
    page->CommitCampaignProgress();
    EXPECT_EQ(state.missionIndex, 5);
    EXPECT_EQ(state.currentTeam.members[0].missionsPlayed, 1);
    EXPECT_FALSE(Has(services.calls, "save campaign"));
}

TEST_F(Commit, IndexesOutsideTheListDoNotMove)
{
    // 5 is the last of six missions, 9 lies past the list and -7 before it. In each case the
    // commit leaves the index alone and adds no history entry.
    for (int32_t index : {5, 9, -7}) {
        state.missionIndex = index;
        Show();
        page->CommitCampaignProgress();
        EXPECT_EQ(state.missionIndex, index);
        EXPECT_EQ(state.teams.Count(), 0);
    }
}

// --- the pop-up menu -------------------------------------------------------------------------------

class PopUp : public AfterAction {
protected:
    // Opens the menu from the after-action page. Press uses the pointer set here, so this must run
    // first.
    void OpenMenu()
    {
        Open("SHELL_MENU3", "AFTER_ACTION");
        menu = Find<UIInGameMenu>("SHELL_MENU3");
        ASSERT_NE(menu, nullptr);
    }
    void Press(const char* button) { menu->SendClick(menu->FindComponent(button)); }
    UIInGameMenu* menu = nullptr;
};

TEST_F(PopUp, QuitWithoutPendingProgressLeaves)
{
    services.state = 0x07010000u;
    Show();
    OpenMenu();
    spy.posted.clear();
    Press("QUIT");
    // Outside a campaign nothing is pending, so the menu quits without a question: first the way
    // back to 0x03010000, then message 157.
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"122(false)", "37(u50397184)", "157()"}));
}

TEST_F(PopUp, QuitWithPendingProgressAsksFirst)
{
    services.state = 0x07010000u;
    services.campaign = true;
    CampaignStateFile state;
    services.campaignState = &state;
    aa.campaignMissions = {"m1.mis", "m2.mis"};
    Show();
    OpenMenu();
    spy.posted.clear();
    Press("QUIT");
    // No message may go out while the question is open, since the player can still say no.
    EXPECT_TRUE(spy.Game().empty());
    EXPECT_TRUE(root.IsScreenOpen(HvWString("DIALOG_YESNO_LCD")));
    EXPECT_FALSE(root.IsScreenOpen(HvWString("SHELL_MENU3")));
    // Set by hand so that the check after NO proves that the answer clears it.
    page->keepStatistics = true;
    Answer("DIALOG_YESNO_LCD", "NO");
    EXPECT_FALSE(page->keepStatistics);
    EXPECT_TRUE(spy.Game().empty());
    // The question closed the menu, so it has to be opened again for the second try.
    OpenMenu();
    Press("QUIT");
    Answer("DIALOG_YESNO_LCD", "YES");
    // The list was not cleared since the first QUIT, so it also proves that the NO sent nothing.
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"122(false)", "37(u50397184)", "157()"}));
}

TEST_F(PopUp, SaveCampaignCommitsOnce)
{
    services.state = 0x07010000u;
    services.campaign = true;
    CampaignStateFile state;
    services.campaignState = &state;
    aa.campaignMissions = {"m1.mis", "m2.mis", "m3.mis"};
    Show();
    OpenMenu();
    Press("SAVE_CAMPAIGN");
    EXPECT_EQ(state.missionIndex, 1);
    EXPECT_FALSE(page->campaignProgressPending);
    // The first press cleared the pending mark, so this one must not move the index to 2.
    Press("SAVE_CAMPAIGN");
    EXPECT_EQ(state.missionIndex, 1);
    // A multiplayer page does not touch the after-action page.
    services.state = 0x03020000u;
    // Set by hand, as the earlier commit cleared it; a commit in this state would clear it again.
    page->campaignProgressPending = true;
    Press("SAVE_CAMPAIGN");
    EXPECT_TRUE(page->campaignProgressPending);
}

TEST_F(PopUp, MultiplayerAndFrontEndQuitAtOnce)
{
    // Progress is pending in each round, yet no question comes: only 0x0701 in the upper half
    // makes the menu look at the after-action page.
    for (uint32_t s : {0x07020000u, 0x07030000u, 0x03010000u}) {
        services.state = s;
        page->campaignProgressPending = true;
        OpenMenu();
        spy.posted.clear();
        Press("QUIT");
        EXPECT_EQ(spy.Game(), (std::vector<std::string>{"157()"})) << std::hex << s;
    }
}

TEST_F(PopUp, KickListRows)
{
    auto* dialog = new HvContainer();
    dialog->name = "KICKS";
    auto* pager = new HvPager();
    pager->name = "KICK_LIST";
    dialog->AddChild(pager);
    // The dialog is not added to the root, so the test itself has to delete it, even when a check
    // fails.
    std::unique_ptr<HvContainer> own(dialog);
    aa.players = {{0, "server"}, {2, "ann"}, {5, "bob"}, {63, "last"}, {64, "beyond"}};
    aa.serverPlayer = 0;
    // Slots 0 to 5 are asked. Slot 0 is the server's own and is skipped, and empty slots give no
    // row, which leaves "ann" and "bob".
    aa.highest = 5;
    UIInGameMenu::FillKickList(dialog);
    EXPECT_EQ(pager->itemCount, 2);
    EXPECT_EQ(Narrow(pager->items[0]), "ann");
    EXPECT_EQ(Narrow(pager->items[1]), "bob");
    // Past the table's 64 slots nothing is asked.
    aa.highest = 1000;
    aa.playerLookups = 0;
    UIInGameMenu::FillKickList(dialog);
    // Slots 0 to 63 are asked once each, so "last" joins the list and "beyond" in slot 64 does
    // not.
    EXPECT_EQ(aa.playerLookups, 64);
    EXPECT_EQ(pager->itemCount, 3);
    // With no slot in use the list must end up empty, which also shows that each call replaces the
    // old rows.
    aa.highest = -1;
    UIInGameMenu::FillKickList(dialog);
    EXPECT_EQ(pager->itemCount, 0);
}

} // namespace
