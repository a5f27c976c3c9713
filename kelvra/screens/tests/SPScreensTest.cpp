// The single-player pages on the sample "orl.res" with their services faked:
// what a show lists, what a click chooses, what is posted, written and
// deleted, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "SPServicesFake.h"
#include "SampleRoot.h"
#include "core/PathMapper.h"
#include "foundation/HvFileData.h"
#include "screens/SPBriefing.h"
#include "screens/SPCampaignMission.h"
#include "screens/SPCampaignSelect.h"
#include "screens/SPNewCampaign.h"
#include "screens/SPQuickMission.h"
#include "screens/SPReplayList.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"
#include "ui/widgets/HvPager.h"
#include "ui/widgets/HvPicture.h"

using namespace screentest;

namespace {

std::string PageText(const HvWString& w) { return SPLists::Narrow(w); }
// The fake file map is keyed by full path, so these prefixes end in a backslash and a test appends
// the bare file name. The folder strings given to sp.currentSave and sp.currentReplay have no
// trailing backslash.
const std::string kSaves = "C:\\game\\data\\save\\game\\";
const std::string kReplays = "C:\\game\\data\\save\\replay\\";

// Base of the page tests: the sample screens are loaded in SetUp, and a test then fills sp, opens
// a page by name and drives it through clicks. What the page did is read back from sp.calls, spy
// and the screen stack.
class SinglePlayer : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        Load();
    }
    // The named child must exist and be a container, since the search result is used without a
    // check. Click, by contrast, reports a missing child by name.
    HvContainer* Box(HvContainer* in, const char* name) { return in->FindComponent(name)->AsContainer(); }
    // The assertion needs a void function and leaves only this helper when it fails: the calling
    // test is marked as failed but runs on past the click.
    void Click(HvContainer* in, const char* child)
    {
        HvComponent* c = in->FindComponent(child);
        ASSERT_NE(c, nullptr) << child;
        in->SendClick(c);
    }
    bool Enabled(HvContainer* in, const char* child) { return in->FindComponent(child)->IsEnabled(); }
    std::string Text(HvContainer* in, const char* child) { return PageText(ScreenTextOf(in, child)); }
    // Gives the screens' names in the order the root's stack holds them. Comparing with a single
    // name therefore also proves that the pages opened earlier are gone from the stack.
    std::vector<std::string> Stack() const
    {
        std::vector<std::string> out;
        for (const HvComponent* c : root.ScreenStack()) out.push_back(Narrow(c->name));
        return out;
    }

    // As a member it is constructed before SetUp runs, so it exists when the screens load. Tests
    // normally fill it before Open, because a show reads its lists from here.
    FakeSP sp;
};

// --- Quick mission ---

TEST_F(SinglePlayer, QuickMissionListsByNameAndAcceptLocksTheModMission)
{
    // The records are stored in reverse order of name, so Alpha on row 0 can only come from
    // sorting.
    sp.missions = {SPMission{}, SPMission{}};
    sp.missions[0].file = "zulu.mis";
    sp.missions[0].missionName = HvWString("Zulu");
    sp.missions[0].singlePlayer = true;
    sp.missions[0].mapShot = "zulu_shot.hvb";
    sp.missions[1].file = "alpha.mis";
    sp.missions[1].missionName = HvWString("Alpha");
    sp.missions[1].singlePlayer = true;
    sp.missions[1].mapShot = "alpha_shot.hvb";
    // Only Zulu's path inside the mod resolves. That makes it the mod mission whose folder decides
    // where saves and replays go on ACCEPT.
    sp.resolvable = {"C:\\game\\mods\\sample\\mission\\zulu.mis"};
    sp.difficulty = 2;
    auto* quick = Find<SPQuickMission>("QUICK_MISSION");
    ASSERT_NE(quick, nullptr);
    Open("QUICK_MISSION", "MAIN");
    HvContainer* box = Box(quick, "BOX");
    HvContainer* list = Box(box, "MISSION_LIST");
    EXPECT_EQ(Text(list, "MISSION_0"), "Alpha");
    EXPECT_EQ(Text(list, "MISSION_1"), "Zulu");
    // Nothing has been clicked yet: the first row in sorted order is selected by the show itself,
    // and its name and map shot are filled in with it.
    EXPECT_EQ(Text(box, "TEXT"), "Alpha");
    EXPECT_EQ(std::string(dynamic_cast<HvPicture*>(box->FindComponent("MAP_SHOTS"))->pictureFile.CStr()),
              "alpha_shot.hvb");
    // The difficulty shown on entry is the rules manager's.
    auto* diff2 = dynamic_cast<HvTextComponent*>(Box(quick, "DIFFBOX")->FindComponent("DIFF2"));
    ASSERT_TRUE(diff2 && diff2->group);
    EXPECT_EQ(diff2->group->selected, diff2);
    EXPECT_TRUE(Enabled(quick, "ACCEPT"));
    Click(list, "MISSION_1");
    Click(Box(quick, "DIFFBOX"), "DIFF1");
    // Opening the page and clicking the rows may leave records too, so both logs are emptied here
    // and what follows belongs to ACCEPT alone.
    spy.posted.clear();
    sp.calls.clear();
    Click(quick, "ACCEPT");
    // The mod's root is the part of the mission path before "mission":
    // C:\game\mods\sample\mission\zulu.mis gives C:\game\mods\sample, and save\game and
    // save\replay are put under it.
    EXPECT_EQ(sp.currentSave, "C:\\game\\mods\\sample\\save\\game");
    EXPECT_EQ(sp.currentReplay, "C:\\game\\mods\\sample\\save\\replay");
    // The message carries the resolved full path. A mission whose path does not resolve goes out
    // under its bare file name, as m15.mis does in the resume test below.
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"384(C:\\game\\mods\\sample\\mission\\zulu.mis false)"}));
    // Entry showed 2 and DIFF1 was clicked, so the rules manager must hold 1 once the mission is
    // accepted.
    EXPECT_EQ(sp.difficulty, 1);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"SINGLE_BRIEFING"}));
}

TEST_F(SinglePlayer, QuickMissionWithoutAMissionKeepsAcceptOff)
{
    auto* quick = Find<SPQuickMission>("QUICK_MISSION");
    Open("QUICK_MISSION", "MAIN");
    EXPECT_FALSE(quick->HasMissions());
    EXPECT_FALSE(Enabled(quick, "ACCEPT"));
    spy.posted.clear();
    // Calling Accept directly goes round the disabled button and proves that the method itself
    // refuses to post without a mission.
    quick->Accept();
    EXPECT_TRUE(spy.Game().empty());
}

// One set of save files and the state expected of SAVED_GAMES. An empty campaign field marks a
// plain save, an empty current keeps the fake's own save folder, and what becomes the test's name.
struct SavesCase {
    const char* what;
    std::map<std::string, std::string> files; // path: campaign field ("?" unreadable)
    std::string current;
    bool enabled;
};

class QuickMissionSaves : public SinglePlayer, public ::testing::WithParamInterface<SavesCase> {};

TEST_P(QuickMissionSaves, SavedGamesFollowsAPlainSave)
{
    const SavesCase& c = GetParam();
    sp.files = c.files;
    if (!c.current.empty()) sp.currentSave = c.current;
    Open("QUICK_MISSION", "MAIN");
    EXPECT_EQ(Enabled(Find<SPQuickMission>("QUICK_MISSION"), "SAVED_GAMES"), c.enabled);
}

// In the second case checkpoint.sav is left out for its name and c1.sav for its campaign field, so
// nothing plain remains and the button is off. The names built by the lambda must be unique and
// hold only letters, digits and underscores, or the test framework rejects them.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuickMissionSaves,
    ::testing::Values(SavesCase{"none", {}, "", false},
                      SavesCase{"checkpoint_and_campaign_only",
                                {{kSaves + "checkpoint.sav", ""}, {kSaves + "c1.sav", "C:\\x\\camp.csf"}}, "", false},
                      SavesCase{"checkpoint_case_variant", {{kSaves + "CheckPoint.SAV", ""}}, "", false},
                      SavesCase{"plain", {{kSaves + "mine.sav", ""}}, "", true},
                      SavesCase{"unreadable_counts_as_plain", {{kSaves + "bad.sav", "?"}}, "", true},
                      // A mod mission saves into its mod's folder: that one is read too.
                      SavesCase{"in_the_mod_folder",
                                {{"C:\\game\\mods\\sample\\save\\game\\m.sav", ""}},
                                "C:\\game\\mods\\sample\\save\\game", true}),
    [](const auto& info) { return std::string(info.param.what); });

// --- Campaign select and campaign mission ---

class Campaigns : public SinglePlayer {
protected:
    // Adds n campaigns titled camp0, camp1 and so on, each with a state file in the standard save
    // folder and the same campaign path. The number is also stored in sp.saved, so the function
    // sets that count anew instead of adding to it.
    void AddStates(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto s = std::make_unique<CampaignStateFile>();
            s->title = SPLists::Widen("camp" + std::to_string(i));
            s->name = HvFileName((kSaves + "camp" + std::to_string(i) + ".csf").c_str());
            s->campaignPath = HvFileName("C:\\game\\mods\\one\\mission\\campaign.xml");
            // The key is read back from the state's name, not from the string it was built from,
            // so the map entry has the same spelling that a delete by that name will use.
            sp.files[s->name.CStr()] = "";
            // The move has to come last: it leaves s empty, and the lines above still read through
            // it.
            sp.states.push_back(std::move(s));
        }
        sp.saved = n;
    }
    // A campaign mission is only a file name; its title and map shot come from the mission record
    // with the same file. Both are added here under matching names, because a campaign entry
    // without a record is shown by its file name and disabled.
    void AddMissions(int n)
    {
        for (int i = 0; i < n; ++i) {
            CampaignMission m;
            m.file = HvFileName(("m" + std::to_string(i) + ".mis").c_str());
            sp.campaign.missions.Append(m);
            SPMission record;
            record.file = "m" + std::to_string(i) + ".mis";
            record.missionName = SPLists::Widen("Mission " + std::to_string(i));
            record.mapShot = "shot" + std::to_string(i) + ".hvb";
            sp.missions.push_back(record);
        }
    }
};

// With seven campaigns in five rows, the first four NEXT clicks move the selection from row 0 to
// row 4 without scrolling. The fifth scrolls to camps 1 to 5 and the sixth to camps 2 to 6, where
// the end is reached and NEXT goes off.
TEST_F(Campaigns, SevenCampaignsScrollInFiveRows)
{
    AddStates(7);
    AddMissions(2);
    auto* select = Find<SPCampaignSelect>("SINGLE_SETUP");
    ASSERT_NE(select, nullptr);
    Open("SINGLE_SETUP", "MAIN");
    HvContainer* box = Box(select, "BOX");
    EXPECT_EQ(Text(box, "PLAYER0"), "CAMP0");
    EXPECT_EQ(Text(box, "PLAYER4"), "CAMP4");
    // Not started: mission number 1, the first mission.
    EXPECT_EQ(Text(box, "TEXT"), "T260004E1");
    // This page shows names in capitals, so the record's "Mission 0" appears as MISSION 0. The
    // campaign mission page leaves the same kind of name as it is.
    EXPECT_EQ(Text(box, "FANCY"), "MISSION 0");
    for (int i = 0; i < 4; ++i) Click(box, "NEXT");
    EXPECT_EQ(select->GetList().selected, 4);
    Click(box, "NEXT");
    EXPECT_EQ(Text(box, "PLAYER0"), "CAMP1");
    EXPECT_EQ(Text(box, "PLAYER4"), "CAMP5");
    // The selection counts rows, not campaigns: it stays at 4 while the list scrolls beneath it,
    // although the chosen campaign is now camp5.
    EXPECT_EQ(select->GetList().selected, 4);
    EXPECT_TRUE(Enabled(box, "NEXT"));
    Click(box, "NEXT");
    EXPECT_EQ(Text(box, "PLAYER4"), "CAMP6");
    EXPECT_FALSE(Enabled(box, "NEXT"));
}

TEST_F(Campaigns, DeleteRemovesTheStateFileAndOnlyItsOwnSaves)
{
    AddStates(3);
    AddMissions(1);
    const std::string own = kSaves + "camp2.csf";
    // The value stored for a save is the campaign it belongs to: a.sav is camp2's own, b.sav is
    // camp1's and c.sav belongs to none. Only the first may go.
    sp.files[kSaves + "a.sav"] = own;
    sp.files[kSaves + "b.sav"] = kSaves + "camp1.csf";
    sp.files[kSaves + "c.sav"] = "";
    // A mod's save of that campaign lies in the current save folder.
    sp.currentSave = "C:\\game\\mods\\one\\save\\game";
    sp.files["C:\\game\\mods\\one\\save\\game\\d.sav"] = own;
    auto* select = Find<SPCampaignSelect>("SINGLE_SETUP");
    Open("SINGLE_SETUP", "MAIN");
    HvContainer* box = Box(select, "BOX");
    // The last campaign is chosen on purpose: once it is deleted its row no longer exists, so the
    // selection has to move.
    Click(box, "PLAYER2");
    Click(select, "DELETE_CAMPAIGN");
    EXPECT_TRUE(root.FindComponent("DIALOG_YESNO")->IsVisible());
    // BACK while the question is open only closes the question.
    spy.posted.clear();
    select->Back();
    EXPECT_FALSE(root.FindComponent("DIALOG_YESNO")->IsVisible());
    EXPECT_TRUE(select->IsVisible());
    EXPECT_TRUE(spy.Game().empty());
    sp.calls.clear();
    // Going back discarded the first request, so DELETE_CAMPAIGN must be clicked again before YES
    // has a question to answer.
    Click(select, "DELETE_CAMPAIGN");
    Click(root.FindComponent("DIALOG_YESNO")->AsContainer(), "YES");
    // The state's own file goes by the name it was read under (the file name's lower-case form).
    EXPECT_EQ(sp.calls, (std::vector<std::string>{"delete " + kSaves + "a.sav",
                                                   "delete C:\\game\\mods\\one\\save\\game\\d.sav",
                                                   "delete c:\\game\\data\\save\\game\\camp2.csf", "reload states",
                                                   "load campaign c:\\game\\mods\\one\\mission\\campaign.xml"}))
        << "the order";
    // Neither another campaign's save nor a plain one is touched, although both lie in the same
    // folder as a.sav.
    EXPECT_TRUE(sp.files.count(kSaves + "b.sav"));
    EXPECT_TRUE(sp.files.count(kSaves + "c.sav"));
    // The selection moves to the new last campaign.
    EXPECT_EQ(select->GetList().selected, 1);
    // Two campaigns are left in rows 0 and 1. The row that showed camp2 must be blanked and
    // disabled, not left with its old text.
    EXPECT_EQ(Text(box, "PLAYER2"), "");
    EXPECT_FALSE(box->FindComponent("PLAYER2")->IsEnabled());
}

// The list has twelve rows and opens at its end: with Mission 15 on row 11, row 0 holds 15 - 11 =
// 4. The highest mission recorded is 14 and Mission 15 is still offered, so the list reaches one
// past the recorded value.
TEST_F(Campaigns, ResumeOpensTheCampaignMissionsFromThePreviousOne)
{
    AddStates(1);
    AddMissions(16);
    CampaignStateFile& s = *sp.states[0];
    s.difficulty = 2;
    s.highestMission = 14;
    s.teams.SetCapacity(16);
    auto* select = Find<SPCampaignSelect>("SINGLE_SETUP");
    Open("SINGLE_SETUP", "MAIN");
    sp.calls.clear();
    Click(select, "RESUME_CAMPAIGN");
    // Resuming makes the selected state current, turns campaign mode on and hands the state's own
    // difficulty to the rules before the mission page is shown.
    EXPECT_EQ(sp.currentState, &s);
    EXPECT_TRUE(sp.campaignMode);
    EXPECT_EQ(sp.difficulty, 2);
    auto* missions = Find<SPCampaignMission>("CAMPAIGN_MISSION");
    ASSERT_NE(missions, nullptr);
    EXPECT_TRUE(missions->IsVisible());
    HvContainer* box = Box(missions, "BOX");
    EXPECT_EQ(Text(box, "MISSION_0"), "Mission 4");
    EXPECT_EQ(Text(box, "MISSION_11"), "Mission 15");
    EXPECT_EQ(Text(box, "TEXT"), "Mission 15");
    EXPECT_FALSE(Enabled(box, "NEXT"));
    spy.posted.clear();
    Click(missions, "ACCEPT");
    // The row chosen is written back as the mission's index in the campaign, not as the row
    // number: row 11 becomes 15.
    EXPECT_EQ(s.missionIndex, 15);
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"384(m15.mis false)"}));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"SINGLE_BRIEFING"}));
}

TEST_F(Campaigns, MissionRowsAreBoundedByTheCampaignAndAnUnknownMissionIsDisabled)
{
    AddStates(1);
    AddMissions(2);
    // This entry is in the campaign but gets no mission record, so the page has no title for it
    // and falls back to the file name.
    CampaignMission unknown;
    unknown.file = HvFileName("gone.mis");
    sp.campaign.missions.Append(unknown);
    CampaignStateFile& s = *sp.states[0];
    s.highestMission = 40; // read from a file: past the list
    s.teams.SetCapacity(9);
    // The page is opened directly here, so the current state has to be set by hand; in the resume
    // test the select page's button does it.
    sp.currentState = &s;
    auto* missions = Find<SPCampaignMission>("CAMPAIGN_MISSION");
    Open("CAMPAIGN_MISSION", "SINGLE_SETUP");
    HvContainer* box = Box(missions, "BOX");
    // The recorded 40 would run far past the list. The campaign's three entries set the limit, so
    // row 3 stays disabled.
    EXPECT_EQ(missions->GetList().count, 3);
    EXPECT_TRUE(Enabled(box, "MISSION_1"));
    EXPECT_EQ(Text(box, "MISSION_2"), "gone.mis");
    EXPECT_FALSE(Enabled(box, "MISSION_2"));
    EXPECT_FALSE(Enabled(box, "MISSION_3"));
    EXPECT_NE(log.Text().find("no mission record for gone.mis"), std::string::npos);
}

// At first neither save counts: checkpoint.sav names the right campaign but is excluded as a
// checkpoint, and other.sav belongs to camp1.
TEST_F(Campaigns, SavedGamesOnlyForThisCampaignsOwnSave)
{
    AddStates(2);
    AddMissions(1);
    sp.currentState = sp.states[0].get();
    sp.states[0]->teams.SetCapacity(1);
    auto* missions = Find<SPCampaignMission>("CAMPAIGN_MISSION");
    sp.files[kSaves + "checkpoint.sav"] = kSaves + "camp0.csf";
    sp.files[kSaves + "other.sav"] = kSaves + "camp1.csf";
    Open("CAMPAIGN_MISSION", "SINGLE_SETUP");
    EXPECT_FALSE(Enabled(missions, "SAVED_GAMES"));
    // The page is closed and opened again so that a new show reads the save added in between.
    Close("CAMPAIGN_MISSION");
    // The save names camp0.csf in a different folder and still counts, so a campaign is recognised
    // by its state file's name and not by the whole path.
    sp.files[kSaves + "mine.sav"] = "D:\\elsewhere\\camp0.csf";
    Open("CAMPAIGN_MISSION", "SINGLE_SETUP");
    EXPECT_TRUE(Enabled(missions, "SAVED_GAMES"));
}

// --- New campaign ---

struct DifficultyCase {
    // The first field picks the DIFF button to click; the others are what ACCEPT must then have
    // written into the campaign state.
    int32_t difficulty;
    int32_t autoTarget;
    bool threat, heartbeat, reload;
};

class NewCampaign : public Campaigns, public ::testing::WithParamInterface<DifficultyCase> {
protected:
    // Prepares and opens the page for a case. The page fills in the current state, so an empty one
    // must be in place before ACCEPT. Of the two campaign files only the one under mods can be
    // offered, as the test without a campaign shows.
    SPNewCampaign* Show()
    {
        AddMissions(2);
        sp.campaignFiles = {"C:\\game\\data\\mission\\campaign.xml", "C:\\game\\mods\\one\\mission\\campaign.xml"};
        sp.states.push_back(std::make_unique<CampaignStateFile>());
        // The plain pointer stays good when the vector grows, because the vector moves its owning
        // pointers and not the states themselves.
        sp.currentState = sp.states.back().get();
        auto* page = Find<SPNewCampaign>("NEW_CAMPAIGN");
        Open("NEW_CAMPAIGN", "SINGLE_SETUP");
        return page;
    }
    HvTextBox6* Name(SPNewCampaign* page)
    {
        return dynamic_cast<HvTextBox6*>(Box(page, "BOX")->FindComponent("NAME"));
    }
};

TEST_P(NewCampaign, DifficultySetsTheCampaignsGameplay)
{
    const DifficultyCase& c = GetParam();
    SPNewCampaign* page = Show();
    ASSERT_NE(page, nullptr);
    std::string diff = "DIFF" + std::to_string(c.difficulty);
    Click(Box(page, "DIFFBOX"), diff.c_str());
    // Cleared after the difficulty click, so the calls compared below, from loading the campaign
    // to setting the difficulty, all belong to ACCEPT.
    sp.calls.clear();
    spy.posted.clear();
    Click(page, "ACCEPT");
    const CampaignStateFile& s = *sp.currentState;
    EXPECT_EQ(s.difficulty, c.difficulty);
    EXPECT_EQ(s.autoTarget, c.autoTarget);
    EXPECT_EQ(s.threatIndicatorEnabled != 0, c.threat);
    EXPECT_EQ(s.heartbeatAlwaysOn != 0, c.heartbeat);
    EXPECT_EQ(s.autoReloadOn != 0, c.reload);
    // The name box was not edited, so the title is the page's default text, and the state file
    // written below is named after it: T2600255.csf.
    EXPECT_EQ(PageText(s.title), "T2600255");
    EXPECT_TRUE(SPLists::SameName(s.campaignPath.CStr(), "C:\\game\\mods\\one\\mission\\campaign.xml"));
    // A new campaign begins with one team, the entry for its first mission, m0.mis.
    EXPECT_EQ(s.teams.Count(), 1);
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"384(m0.mis false)"}));
    // The new state is written before the states are reloaded.
    EXPECT_EQ(sp.calls, (std::vector<std::string>{"load campaign C:\\game\\mods\\one\\mission\\campaign.xml",
                                                   "mkdir C:\\game\\data\\save\\game", "write state C:\\game\\data\\save\\game\\T2600255.csf",
                                                   "reload states", "difficulty " + std::to_string(c.difficulty)}));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"SINGLE_BRIEFING"}));
}

// Auto target falls as the difficulty rises: 2, 1, 0. The threat indicator and the reload stay on
// for 0 and 1, while the heartbeat is on for 0 only.
INSTANTIATE_TEST_SUITE_P(Cases, NewCampaign,
                         ::testing::Values(DifficultyCase{0, 2, true, true, true},
                                           DifficultyCase{1, 1, true, false, true},
                                           DifficultyCase{2, 0, false, false, false}));

TEST_F(Campaigns, NewCampaignNameChecksAndClashes)
{
    AddMissions(1);
    sp.campaignFiles = {"C:\\game\\mods\\one\\mission\\campaign.xml"};
    sp.states.push_back(std::make_unique<CampaignStateFile>());
    sp.currentState = sp.states.back().get();
    auto* page = Find<SPNewCampaign>("NEW_CAMPAIGN");
    Open("NEW_CAMPAIGN", "SINGLE_SETUP");
    auto* name = dynamic_cast<HvTextBox6*>(Box(page, "BOX")->FindComponent("NAME"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->maxLength, 18);
    // The page is rendered after each text and before ACCEPT is read, so the button answers to the
    // new name. A leading space, an empty name, a backslash and an asterisk each turn it off.
    for (const auto& [typed, ok] : std::vector<std::pair<const char*, bool>>{
             {"Fine", true}, {" leading", false}, {"", false}, {"a\\b", false}, {"x*", false}}) {
        name->SetText(SPLists::Widen(typed));
        page->Render();
        EXPECT_EQ(Enabled(page, "ACCEPT"), ok) << typed;
    }
    // The first mod's folder is no clash; another mod's is, whatever the case.
    name->SetText(HvWString("Taken"));
    sp.files["C:\\game\\save\\game\\taken.csf"] = "";
    EXPECT_FALSE(page->NameClashes("Taken.csf"));
    sp.files["C:\\game\\mods\\two\\save\\game\\TAKEN.csf"] = "";
    EXPECT_TRUE(page->NameClashes("Taken.csf"));
    spy.posted.clear();
    // The loop ended on "x*", which left ACCEPT off. Rendering with the name Taken brings the
    // button up to date, so the click gets as far as the clash.
    page->Render();
    Click(page, "ACCEPT");
    // A clash is answered with a dialog only: nothing is posted and the page stays open, so the
    // player can type another name.
    EXPECT_TRUE(root.FindComponent("DIALOG_INFO")->IsVisible());
    EXPECT_TRUE(spy.Game().empty());
    EXPECT_TRUE(page->IsVisible());
}

TEST_F(Campaigns, NewCampaignWithoutACampaignKeepsAcceptOff)
{
    sp.campaignFiles = {"C:\\game\\data\\mission\\campaign.xml"};
    sp.states.push_back(std::make_unique<CampaignStateFile>());
    sp.currentState = sp.states.back().get();
    auto* page = Find<SPNewCampaign>("NEW_CAMPAIGN");
    Open("NEW_CAMPAIGN", "SINGLE_SETUP");
    // The one campaign file lies in the data folder, not under mods. It is logged and left out,
    // which leaves the page nothing to start.
    EXPECT_TRUE(page->GetCampaigns().empty());
    EXPECT_NE(log.Text().find("Found a campaign not under the mods directory: C:\\game\\data\\mission\\campaign.xml"),
              std::string::npos);
    page->Render();
    EXPECT_FALSE(Enabled(page, "ACCEPT"));
    spy.posted.clear();
    // As on the quick mission page, the method is called past the disabled button and has to
    // refuse by itself.
    page->Accept();
    EXPECT_TRUE(spy.Game().empty());
}

// --- Replays ---

struct ReplayCase {
    // The version doubles as the replay file's content in the fake map. An empty one is replaced
    // by "junk" in the test, which gives a file that exists but cannot be read as a replay.
    const char* what;
    std::string version; // "" an unreadable file
    bool plays;
};

class Replays : public SinglePlayer, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(Replays, PlayOnlyTheProgramsJournalVersion)
{
    const ReplayCase& c = GetParam();
    sp.files[kReplays + "first.rpf"] = c.version.empty() ? "junk" : c.version;
    // Only the top byte is expected to change: 0x03015A34 goes in and 0x04015A34 is posted when
    // the replay plays, with the low 24 bits kept.
    services.state = 0x03015A34u;
    auto* page = Find<SPReplayList>("REPLAY");
    ASSERT_NE(page, nullptr);
    Open("REPLAY", "MAIN");
    EXPECT_EQ(Text(Box(page, "BOX"), "REPLAY0"), "FIRST");
    spy.posted.clear();
    sp.calls.clear();
    Click(page, "ACCEPT");
    // The replay folder is set in all three cases, so it is checked before the outcomes part. The
    // name passed on afterwards is the bare first.rpf, which needs that folder.
    EXPECT_EQ(sp.currentReplay, "C:\\game\\data\\save\\replay");
    if (c.plays) {
        EXPECT_EQ(sp.calls, (std::vector<std::string>{"replay file first.rpf"}));
        EXPECT_EQ(services.playMode, 6);
        EXPECT_EQ(spy.Game(), (std::vector<std::string>{"37(u" + std::to_string(0x04015A34u) + ")"}));
    } else {
        // A refused replay must leave no trace in the services: the play mode keeps its starting
        // value and no message goes out. The dialog's text ends with the replay's name as the list
        // shows it.
        EXPECT_EQ(services.playMode, 0);
        EXPECT_TRUE(spy.Game().empty());
        auto* dialog = root.FindComponent("DIALOG_INFO")->AsContainer();
        EXPECT_TRUE(dialog->IsVisible());
        EXPECT_EQ(Text(dialog, "TEXT1"), "T2600243FIRST");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Replays,
                         ::testing::Values(ReplayCase{"v106", "1.06", true}, ReplayCase{"v105", "1.05", false},
                                           ReplayCase{"unreadable", "", false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(SinglePlayer, DeletingTheOnlyReplayEmptiesTheList)
{
    sp.files[kReplays + "only.rpf"] = "1.06";
    auto* page = Find<SPReplayList>("REPLAY");
    Open("REPLAY", "MAIN");
    HvContainer* box = Box(page, "BOX");
    Click(page, "DELETE");
    EXPECT_TRUE(root.FindComponent("DIALOG_YESNO_SM")->IsVisible());
    // Going back with the question open closes the question alone, so DELETE has to be clicked a
    // second time before YES.
    page->Back();
    EXPECT_FALSE(root.FindComponent("DIALOG_YESNO_SM")->IsVisible());
    EXPECT_TRUE(page->IsVisible());
    Click(page, "DELETE");
    Click(root.FindComponent("DIALOG_YESNO_SM")->AsContainer(), "YES");
    EXPECT_FALSE(sp.files.count(kReplays + "only.rpf"));
    // All twelve rows are checked, because the deleted replay's row has to be cleared along with
    // those that were empty before.
    for (int r = 0; r < 12; ++r) {
        const std::string row = "REPLAY" + std::to_string(r);
        EXPECT_FALSE(Enabled(box, row.c_str()));
        EXPECT_EQ(Text(box, row.c_str()), "");
    }
    // ACCEPT and DELETE belong to the page itself, PREV and NEXT to its box, so the two groups are
    // looked up in different containers.
    for (const char* b : {"ACCEPT", "DELETE"}) EXPECT_FALSE(Enabled(page, b)) << b;
    for (const char* b : {"PREV", "NEXT"}) EXPECT_FALSE(Enabled(box, b)) << b;
}

TEST_F(SinglePlayer, ReplaysOfBothFoldersListOnce)
{
    sp.currentReplay = "C:\\game\\mods\\one\\save\\replay";
    sp.files[kReplays + "a.rpf"] = "1.06";
    sp.files["C:\\game\\mods\\one\\save\\replay\\b.rpf"] = "1.06";
    auto* page = Find<SPReplayList>("REPLAY");
    Open("REPLAY", "MAIN");
    EXPECT_EQ(page->GetReplays().size(), 2u);
    // The current folder is now the standard one in another letter case. Compared exactly it would
    // be read twice and a.rpf listed twice; one entry shows that the two count as the same folder.
    // The replay in the mod's folder drops out, since that folder is no longer current.
    sp.currentReplay = "C:\\GAME\\data\\save\\replay";
    page->ReloadReplays();
    EXPECT_EQ(page->GetReplays().size(), 1u);
}

// --- Briefing ---

class Briefing : public Campaigns {
protected:
    // Sets up a mission with two objectives, two outfits and three team files for three soldiers.
    // A fatal failure in SetUp keeps the test body from running, so the tests can use page without
    // checking it.
    void SetUp() override
    {
        Campaigns::SetUp();
        sp.current.file = "m01.mis";
        sp.current.missionName = HvWString("Mission One");
        sp.current.mapName = HvWString("Map One");
        sp.current.briefing = HvWString("Go in.");
        sp.current.outfits = {"woods.off", "twokit.off"};
        sp.objectives = {"Reach", "Hold"};
        // Only the picture of objective 0 resolves, so objective 1 must show the fallback.
        sp.resolvable = {"C:\\game\\data\\m01_obj_0.hvb"};
        sp.teamMembers = {"C:\\game\\data\\actor\\team members\\a.atr", "C:\\game\\data\\actor\\team members\\b.atr",
                          "C:\\game\\data\\actor\\team members\\c.atr"};
        SPOutfit woods;
        woods.file = "woods.off";
        woods.name = HvWString("Woods");
        woods.description = HvWString("Green.");
        // There is one kit per soldier, in order: the first two carry the rifle only and the third
        // carries the medkit and then the rifle. The other outfit has two kits and is there to be
        // turned down.
        woods.kits = {"r.kit", "r.kit", "m.kit"};
        SPOutfit two;
        two.file = "twokit.off";
        two.name = HvWString("Two");
        two.kits = {"r.kit", "r.kit"};
        sp.outfits = {woods, two};
        // The last two numbers return in the equipment grid: 4 and 30 are shown as 120/4, the
        // product before the 4.
        SPKitItem rifle{0, "rifle.gun", HvWString("Rifle"), HvWString("Shoots."), "rifle.pob", 4, 30};
        SPKitItem kit{1, "medkit.hhi", HvWString("Medkit"), HvWString("Heals."), "medkit.pob", 2, 0};
        sp.kits["r.kit"] = {rifle};
        sp.kits["m.kit"] = {kit, rifle};
        page = Find<SPBriefing>("SINGLE_BRIEFING");
        ASSERT_NE(page, nullptr);
        // The team is drawn at random. A fixed seed makes every run draw the same one.
        page->GetRandom().Seed(7);
    }
    HvContainer* Detail(const char* view) { return Box(Box(page, "DETAILBOX"), view); }
    std::string Picture(const char* area)
    {
        return PageText(Box(page, "IMAGEBOX")->FindComponent(area)->text);
    }
    SPBriefing* page = nullptr;
};

TEST_F(Briefing, TwoObjectivesWithPicturesAndTheFallback)
{
    Open("SINGLE_BRIEFING", "QUICK_MISSION");
    EXPECT_EQ(Text(page, "SUBTITLE"), "Mission One");
    EXPECT_EQ(Text(page, "OBJ_0"), "Reach");
    EXPECT_EQ(Text(page, "OBJ_1"), "Hold");
    EXPECT_TRUE(Enabled(page, "OBJ_1"));
    EXPECT_EQ(Text(page, "OBJ_2"), "");
    EXPECT_FALSE(Enabled(page, "OBJ_2"));
    EXPECT_FALSE(Enabled(page, "OBJ_3"));
    EXPECT_EQ(Picture("BRIEFING"), "m01_briefing.hvb");
    EXPECT_EQ(page->GetTab(), SPBriefing::kBriefingTab);
    Click(page, "OBJ_0");
    EXPECT_EQ(Picture("OBJECTIVE"), "m01_obj_0.hvb");
    EXPECT_EQ(Text(Detail("OBJECTIVE_VIEW"), "HEADING"), "Reach");
    Click(page, "OBJ_1");
    EXPECT_EQ(Picture("OBJECTIVE"), "no_briefing.hvb");
    EXPECT_EQ(page->GetTab(), SPBriefing::kObjectivesTab);
    // NEXT on objective 1 wraps to 0, PREV on 0 to 1.
    Click(Detail("OBJECTIVE_VIEW"), "NEXT_OBJECTIVE");
    EXPECT_EQ(Text(Detail("OBJECTIVE_VIEW"), "HEADING"), "Reach");
    Click(Detail("OBJECTIVE_VIEW"), "PREV_OBJECTIVE");
    EXPECT_EQ(Text(Detail("OBJECTIVE_VIEW"), "HEADING"), "Hold");
    // Outside a campaign: tab 2 is the equipment and the intelligence tab is off.
    EXPECT_FALSE(Enabled(page, "DETAILTAB_INTEL"));
    Click(page, "DETAILTAB_EQUIPMENT");
    EXPECT_EQ(page->GetTab(), SPBriefing::kEquipmentTab);
    // The switch changes what the second tab opens: the same DETAILTAB_EQUIPMENT button led to the
    // equipment before it and leads to the team after it.
    Click(page, "TEAM_SWITCH");
    Click(page, "DETAILTAB_EQUIPMENT");
    EXPECT_EQ(page->GetTab(), SPBriefing::kTeamTab);
}

TEST_F(Briefing, MoreThanFourObjectivesShowFourAndNoneLeaveTheButtonsIdle)
{
    sp.objectives = {"a", "b", "c", "d", "e", "f"};
    Open("SINGLE_BRIEFING", "QUICK_MISSION");
    EXPECT_EQ(page->GetObjectiveCount(), 4);
    EXPECT_EQ(Text(page, "OBJ_3"), "d");
    Close("SINGLE_BRIEFING");
    sp.objectives.clear();
    Open("SINGLE_BRIEFING", "QUICK_MISSION");
    // With no objectives there is nothing to wrap around to. Both buttons must do nothing and
    // leave the heading empty.
    Click(Detail("OBJECTIVE_VIEW"), "NEXT_OBJECTIVE");
    Click(Detail("OBJECTIVE_VIEW"), "PREV_OBJECTIVE");
    EXPECT_EQ(Text(Detail("OBJECTIVE_VIEW"), "HEADING"), "");
    for (const char* b : {"OBJ_0", "OBJ_3"}) EXPECT_FALSE(Enabled(page, b));
}

TEST_F(Briefing, OutfitsListedOnceWithoutTheTwoKitOneAndOneDescriptionPerItem)
{
    // The outfit is already among the mission's own, so it reaches the list from two sources and
    // must still appear once.
    sp.unlockedOutfits = {"woods.off"};
    Open("SINGLE_BRIEFING", "QUICK_MISSION");
    EXPECT_EQ(page->GetOutfitFiles(), (std::vector<std::string>{"woods.off"}));
    EXPECT_NE(log.Text().find("SPBriefing::BuildOutfitList: Found outfit twokit.off that had 2 kits instead of 3."),
              std::string::npos);
    EXPECT_EQ(Text(page, "OUTFIT_NAME"), "Woods");
    const std::string text = PageText(ScreenText::Get(Detail("EQUIPMENT_VIEW")->FindComponent("TEXT")));
    // After "Green.{br}" each item adds {br}, its name, {br}, its description and {br}. The rifle
    // is in all three kits but is described once, at its first appearance. The {br} at the very
    // end makes no extra line in the box below.
    EXPECT_EQ(text, "Green.{br}{br}Rifle{br}Shoots.{br}{br}Medkit{br}Heals.{br}");
    // The box breaks its lines at the tags instead of showing them.
    auto* box = dynamic_cast<HvTextBox8*>(Detail("EQUIPMENT_VIEW")->FindComponent("TEXT"));
    ASSERT_NE(box, nullptr) << "the description's box reads the line tags";
    std::vector<std::string> lines;
    for (const HvWString& l : box->storedLines) lines.push_back(PageText(l));
    EXPECT_EQ(lines, (std::vector<std::string>{"Green.", "", "Rifle", "Shoots.", "", "Medkit", "Heals."}))
        << "a break after a break is an empty line";
    HvContainer* grid = Box(Box(page, "IMAGEBOX"), "EQUIPMENT");
    EXPECT_EQ(Text(grid, "PRIMARY_COUNT0"), "120/4");
    // The third soldier's kit lists the medkit first, which makes it his primary item and the
    // rifle his secondary.
    EXPECT_EQ(Text(grid, "PRIMARY_NAME2"), "Medkit");
    EXPECT_EQ(Text(grid, "SECONDARY_COUNT2"), "120/4");
    EXPECT_EQ(PageText(grid->FindComponent("PRIMARY_IMAGE2")->text), "medkit.hvb");
    // The first soldier's kit holds one item, so his secondary picture is hidden.
    EXPECT_FALSE(grid->FindComponent("SECONDARY_IMAGE0")->IsVisible());
}

TEST(ScreenTextTags, FieldsWithoutTheTagReaderShowABlankForEachLineTag)
{
    // Both {br} and {p} become one blank each, also at the end of the text. An unknown tag such as
    // {b} and a single brace stay as they are.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a{br}b", "a b"}, {"a{p}b{br}", "a b "}, {"{br}{br}", "  "}, {"{b}r{", "{b}r{"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(PageText(ScreenText::WithoutLineTags(HvWString(c.in))), c.out) << c.in;
    HvTextComponent label;
    // Set decides by the kind of component it is given: the label and the plain box get the text
    // with blanks, the tagged box gets it with its tags intact.
    ScreenText::Set(&label, HvWString("Reach{br}the exit"));
    EXPECT_EQ(PageText(label.label), "Reach the exit");
    HvTextBox plain;
    ScreenText::Set(&plain, HvWString("one{p}two"));
    EXPECT_EQ(PageText(plain.GetText()), "one two");
    HvTextBox8 tagged;
    ScreenText::Set(&tagged, HvWString("one{p}two"));
    EXPECT_EQ(PageText(tagged.GetText()), "one{p}two") << "the tagged box reads them itself";
}

TEST_F(Briefing, ContinueWritesTheTeamAndSendsOne37KeepingTheLowBits)
{
    services.state = 0x03ABCDEFu;
    Open("SINGLE_BRIEFING", "QUICK_MISSION");
    // Three files for three soldiers: each once.
    std::vector<std::string> files = page->GetTeamFiles();
    // The draw decides the order, so the files are sorted before they are compared with the fake's
    // list, which is already in order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, sp.teamMembers);
    HvContainer* team = Detail("TEAM_VIEW");
    EXPECT_EQ(Text(team, "HITSTATS_VALUE0"), "-/-/-");
    EXPECT_EQ(Text(team, "KILLSTATS_VALUE2"), "-");
    EXPECT_EQ(Text(team, "STATUS_VALUE1"), "T2600060");
    spy.posted.clear();
    services.calls.clear();
    sp.calls.clear();
    Click(page, "CONTINUE");
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"37(u" + std::to_string(0x04ABCDEFu) + ")"}));
    EXPECT_EQ(services.calls, (std::vector<std::string>{"push state"}));
    // The team file is written before the launch sound is played. The next test shows that a
    // failed write stops the launch.
    EXPECT_EQ(sp.calls, (std::vector<std::string>{"write team", "sound i_launch5.wav 0.25"}));
    ASSERT_EQ(sp.team.size(), 3u);
    // The first soldier alone gets owner 2; the others have -1. The kits follow the outfit's
    // order, so the third soldier has m.kit.
    EXPECT_EQ(sp.team[0].owner, 2);
    EXPECT_EQ(sp.team[1].owner, -1);
    EXPECT_EQ(sp.team[2].owner, -1);
    EXPECT_EQ(sp.team[2].kit, "m.kit");
    EXPECT_FALSE(sp.teamInCampaign);
}

TEST_F(Briefing, AFailedTeamFileOrNoSquadLaunchesNothing)
{
    sp.writeTeam = false;
    Open("SINGLE_BRIEFING", "QUICK_MISSION");
    spy.posted.clear();
    Click(page, "CONTINUE");
    EXPECT_TRUE(spy.Game().empty());
    EXPECT_NE(log.Text().find("could not write the organisation file avatar.toe"), std::string::npos);
    Close("SINGLE_BRIEFING");
    sp.writeTeam = true;
    sp.teamMembers.clear();
    Open("SINGLE_BRIEFING", "QUICK_MISSION");
    // The posted messages are not cleared after the second opening, so neither the show nor this
    // click may have sent one.
    Click(page, "CONTINUE");
    EXPECT_TRUE(spy.Game().empty());
    EXPECT_NE(log.Text().find("0 team-member files for 3 soldiers"), std::string::npos);
}

TEST_F(Briefing, CampaignIntelligenceOpensOnTheNewestOfSeven)
{
    AddStates(1);
    AddMissions(3);
    // The missions get 3, 4 and 2 entries. With the mission index at 1 the page lists those of
    // missions 0 and 1, 3 + 4 = 7, and the two of mission 2 stay out.
    for (int g = 0; g < 3; ++g)
        for (int e = 0; e < (g == 0 ? 3 : g == 1 ? 4 : 2); ++e) {
            IntelEntry entry;
            entry.bitmap = HvFileName(("intel" + std::to_string(g) + std::to_string(e) + ".hvb").c_str());
            entry.nameToken = HvString(("N" + std::to_string(g) + std::to_string(e)).c_str());
            entry.descriptionToken = HvString(("D" + std::to_string(g) + std::to_string(e)).c_str());
            sp.campaign.missions[g].intel.Append(entry);
        }
    CampaignStateFile& s = *sp.states[0];
    s.missionIndex = 1;
    sp.currentState = &s;
    sp.campaignMode = true;
    Open("SINGLE_BRIEFING", "CAMPAIGN_MISSION");
    EXPECT_EQ(Text(page, "SUBTITLE"), "Map One");
    EXPECT_EQ(page->GetIntelList().size(), 7u);
    auto* list = dynamic_cast<HvPager*>(Detail("INTEL_VIEW")->FindComponent("INTEL_LIST"));
    ASSERT_NE(list, nullptr);
    // The newest entry is index 6 of the seven. With the first visible row at 3 it lies on row 3,
    // since 3 + 3 = 6, and it is intel13, the last entry of mission 1.
    EXPECT_EQ(list->firstVisible, 3);
    EXPECT_EQ(list->selectedRow, 3);
    EXPECT_EQ(PageText(ScreenText::Get(Detail("INTEL_VIEW")->FindComponent("TEXT"))), "K:D13");
    EXPECT_EQ(Picture("INTEL"), "intel13.hvb");
    // In a campaign the objective picture is the briefing's.
    Click(page, "OBJ_1");
    EXPECT_EQ(Picture("OBJECTIVE"), "no_briefing.hvb");
    // The same click is repeated once the briefing picture resolves, so the picture is looked for
    // again on each click and not remembered.
    sp.resolvable.push_back("C:\\game\\data\\m01_briefing.hvb");
    Click(page, "OBJ_1");
    EXPECT_EQ(Picture("OBJECTIVE"), "m01_briefing.hvb");
    // Tab 2 is the team in a campaign.
    Click(page, "DETAILTAB_EQUIPMENT");
    EXPECT_EQ(page->GetTab(), SPBriefing::kTeamTab);
}

} // namespace

namespace {

// The campaign's persistent squad on the sample's three team members (their
// actor files read through the game folder).
class CampaignSquad : public Briefing {
protected:
    void SetUp() override
    {
        Briefing::SetUp();
        // The members' paths below are relative and begin with data, so the game folder must be
        // the parent of the sample data folder before a page reads an actor file.
        core::SetGameFolder(std::string(CORVANE_SAMPLE_DATA_DIR) + "/..");
        // The file access object is shared by the whole program. It is created only if none
        // exists, and the flag makes TearDown destroy only what this fixture created.
        if (!HvFileData::Get()) {
            HvFileData::CreateGlobal();
            ownsFiles_ = true;
        }
        sp.teamMembers.clear();
        for (const char* n : {"Hale", "Voss", "Marek"})
            sp.teamMembers.push_back(std::string("data\\actor\\team members\\") + n + ".atr");
        sp.resolvable = sp.teamMembers;
        AddStates(1);
        AddMissions(2);
        state = sp.states[0].get();
        // The name is changed after AddStates, so a write of this state is recognised by
        // sample.csf.
        state->name = HvFileName((kSaves + "sample.csf").c_str());
        state->missionIndex = 1;
        sp.currentState = state;
        sp.campaignMode = true;
    }
    void TearDown() override
    {
        if (ownsFiles_) HvFileData::DestroyGlobal();
        // The game folder outlives the fixture, so it is reset here, or later tests would still
        // look in the sample folder.
        core::SetGameFolder("");
        Briefing::TearDown();
    }
    // The members' actor files, in lower case ("-" for an empty place).
    static std::vector<std::string> Names(const CampaignTeam& t)
    {
        std::vector<std::string> out;
        for (const PersistentActor& m : t.members) {
            std::string n = m.present ? m.fileName.CStr() : "-";
            // The cast matters: passing a negative char to tolower is undefined.
            for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
            out.push_back(n);
        }
        return out;
    }
    CampaignStateFile* state = nullptr;
    bool ownsFiles_ = false;
};

TEST_F(CampaignSquad, AFreshEntryDrawsTheSquadAndCopiesItFromTheCurrentTeam)
{
    while (state->teams.Count() < 2) state->teams.Append(CampaignTeam());
    Open("SINGLE_BRIEFING", "CAMPAIGN_MISSION");
    const CampaignTeam& entry = state->teams[1];
    std::vector<std::string> drawn = Names(entry);
    // The two are compared before sorting, because the copy must match the current team place by
    // place, not just hold the same people.
    EXPECT_EQ(drawn, Names(state->currentTeam));
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"hale.atr", "marek.atr", "voss.atr"}));
    EXPECT_EQ(entry.usedActors.Count(), 3);
    EXPECT_EQ(Text(Detail("TEAM_VIEW"), "ACTOR_NAME0").empty(), false);
}

TEST_F(CampaignSquad, AFallenMemberMovesLastAndIsReplacedByOneNotUsedBefore)
{
    while (state->teams.Count() < 2) state->teams.Append(CampaignTeam());
    CampaignTeam& entry = state->teams[1];
    const char* names[] = {"Hale.atr", "Voss.atr", "Marek.atr"};
    for (int32_t i = 0; i < 3; ++i) {
        entry.members[i].fileName = HvFileName(names[i]);
        entry.members[i].present = 1;
    }
    // Hale fell; all three were used: a fourth file (a sample actor from
    // another folder) is the only one not used before.
    entry.members[0].recordValue1 = 2;
    for (const char* n : {"Hale.atr", "Voss.atr", "Marek.atr"}) entry.usedActors.Append(HvFileName(n));
    sp.teamMembers.push_back("data\\actor\\medic.atr");
    // The list of paths that resolve is a separate copy made in SetUp, so the medic has to be
    // carried over into it.
    sp.resolvable = sp.teamMembers;
    sp.calls.clear();
    // Opening the page does all the work. From Hale, Voss, Marek the swaps at place 0 give Voss,
    // Hale, Marek and then Marek, Hale, Voss; the swap at place 1 gives Marek, Voss, Hale. The
    // medic then takes Hale's place.
    Open("SINGLE_BRIEFING", "CAMPAIGN_MISSION");
    // The fallen at 0 is swapped in turn with every later living record
    // (Voss, then Marek: Marek comes first), and so on down the squad; the
    // fallen, last, is replaced by the new member read from his file, and
    // the state is written at once.
    EXPECT_EQ(Names(entry), (std::vector<std::string>{"marek.atr", "voss.atr", "medic.atr"}));
    // The whole record is replaced, not just the file name: the value 2 that marked Hale as fallen
    // must not pass to the new member.
    EXPECT_NE(entry.members[2].recordValue1, 2);
    EXPECT_EQ(entry.members[2].present, 1);
    EXPECT_EQ(entry.usedActors.Count(), 4);
    EXPECT_EQ(Names(state->currentTeam), Names(entry)) << "the current team is the entry's copy";
    EXPECT_NE(std::find(sp.calls.begin(), sp.calls.end(), "write state " + kSaves + "sample.csf"), sp.calls.end());
}

} // namespace
