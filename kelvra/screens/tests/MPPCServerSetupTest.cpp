// The server set-up on the sample "orl.res": showing and the OK button,
// summary-only mode, the countdown, the requests in order (after a change,
// after a loaded script), the arrow tables, the game-type and mission lists,
// the script files, and the access and kick messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "SampleRoot.h"
#include "multiplayer/OrlGameInfo.h"
#include "screens/MPPCServerSetup.h"
#include "screens/MultiText.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvPager.h"

using namespace screentest;

namespace {

// The script operations, noted in order; the folder's files are the test's.
class FakeScript : public ServerSetupScript {
public:
    // Reports success even when the file is absent and shows the miss through the base name alone:
    // "night.ass" in `files` gives "night", a missing name gives "default". The default-script
    // test depends on this difference.
    bool Load(const std::string& name) override
    {
        calls.push_back("load " + name);
        const bool there = std::find(files.begin(), files.end(), name) != files.end();
        base = there ? name.substr(0, name.rfind('.')) : "default";
        return true;
    }
    bool Save(const std::string& name) override
    {
        calls.push_back("save " + name);
        // A name is stored once however often it is saved, so overwriting "night.ass" leaves one
        // row in the load list. Saving does not touch `base`.
        if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
        return true;
    }
    void Advance(bool apply) override { calls.push_back(apply ? "advance apply" : "advance"); }
    void Build(int32_t type, int32_t repeat, const HvArray<uint16_t>& missions, int32_t start) override
    {
        // The call becomes one comparable string: type 0, repeat 1, missions 1 and 0, start 0 is
        // noted as "build 0 1 [1,0] 0".
        std::string s = "build " + std::to_string(type) + " " + std::to_string(repeat) + " [";
        for (int32_t i = 0; i < missions.Count(); ++i) s += (i ? "," : "") + std::to_string(missions[i]);
        calls.push_back(s + "] " + std::to_string(start));
    }
    void BuildFromCurrentGame(const HvArray<uint16_t>& missions, int32_t start) override
    {
        calls.push_back("build current " + std::to_string(missions.Count()) + " " + std::to_string(start));
    }
    bool IsLoaded() const override { return loaded; }
    void SetLoaded(bool on) override
    {
        // The call is noted even when the value stays the same, so a test can tell "never marked"
        // from "marked again".
        calls.push_back(on ? "loaded" : "not loaded");
        loaded = on;
    }
    std::string BaseName() const override { return base; }
    std::string Folder() const override { return "data\\save\\script"; }
    // Returns the names without their extension, in the order of `files`. Names of four characters
    // or fewer are dropped first, which keeps the unsigned `size() - 4` from wrapping. The working
    // copies temp.but and current.but end differently and so never become rows.
    std::vector<std::string> List() const override
    {
        std::vector<std::string> out;
        for (const std::string& f : files)
            if (f.size() > 4 && f.compare(f.size() - 4, 4, ".ass") == 0) out.push_back(f.substr(0, f.size() - 4));
        return out;
    }
    bool Exists(const std::string& name) const override
    {
        return std::find(files.begin(), files.end(), name) != files.end();
    }
    std::vector<std::string> calls, files;
    std::string base = "current";
    bool loaded = false;
};

// The set-up with its outside queries answered from plain public fields. A test changes a field
// and the next query sees the new value; `now` stands still until a test moves it, which makes the
// deadlines exact.
class TestSetup : public MPPCServerSetup {
public:
    // Hands out the address of the live member, not a copy, so a change to `settings` after a
    // showing is visible at the next read.
    const OrlGameInfo* Settings() const override { return &settings; }
    bool IsServer() const override { return server; }
    int32_t ServerPlayer() const override { return serverPlayer; }
    uint32_t NowMs() const override { return now; }
    uint32_t StateWord() const override { return state; }
    bool HasStartFlag(uint32_t mask) const override { return (flags & mask) != 0; }
    std::string JoinPassword() const override { return "sesame"; }
    void GatherCatalog(SetupCatalog& out) const override
    {
        // The count lets a test prove that the catalogue was not collected again. It is mutable
        // because this query is const.
        ++gathers;
        out = data;
    }
    mutable int gathers = 0;
    OrlGameInfo settings;
    SetupCatalog data;
    bool server = true;
    int32_t serverPlayer = 0;
    uint32_t now = 1000, state = 0x03020000u, flags = 0;
};

// A plain function because the factory registration takes a function pointer.
HvComponent* MakeSetup() { return new TestSetup(); }

// Sets `coop` to the same value as `team` and leaves `recon` at its default; a test that needs a
// mission in the Recon list sets that flag itself.
SetupMission Mission(const char* file, const char* name, const char* map, bool team, bool typed)
{
    SetupMission m;
    m.fileName = file;
    m.missionName = HvWString(name);
    m.mapName = HvWString(map);
    m.team = team;
    m.coop = team;
    m.gameTypes = typed;
    return m;
}

// Holds the set-up built from the sample and the script operations behind it. SetUp fills one
// consistent set of data that a test then alters before calling Show.
class ServerSetup : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        // Has to come before Load: the components are built there, and without this registration
        // the lookup below would not find a TestSetup and the assertion would stop the test.
        HvComponentFactory::Register(58, &MakeSetup);
        Load();
        setup = Find<TestSetup>("MULTI_SERVER_SETUP");
        ASSERT_NE(setup, nullptr);
        // The fixture keeps the script object and the set-up gets its address, so a test can read
        // `calls` and change `files` while the screen works with them.
        setup->script = &script;
        SetupGameType recon;
        recon.name = HvWString("Recon");
        recon.fileName = "recon.gt";
        recon.lobbyConfig = 4;
        recon.recon = true;
        setup->data.gameTypes = {recon};
        // Index 0 is Yard and index 1 is Dock. Sorted by map label the list becomes Dock, Yard,
        // which is why the expected builds show [1,0].
        setup->data.missions = {Mission("mission\\yard.mis", "Yard", "Yard map", true, true),
                                Mission("mission\\dock.mis", "Dock", "Dock map", true, false)};
        setup->data.missions[0].recon = true;
        setup->data.kitRestrictions = {"no_restrictions.kil", "rifles.kil"};
        OrlGameInfo& s = setup->settings;
        s.lobbyConfig = 4;
        s.missionIndex = 1;
        // No single game type is chosen. With one type in the catalogue this shows as entry 1, the
        // all-types entry after Recon at 0.
        s.gameTypeIndex = OrlGameSettings::kNoIndex;
        s.autoStart = 1;
        s.setupTime = 60;
        // The half second checks that the fraction survives the change to milliseconds: 65.5
        // becomes 65500.
        s.remainingSetupTime = 65.5f;
        s.afterActionTime = 30;
        s.gameTimeLimit = 900;
        s.mMaxPlayers = 16;
        s.kitRestrictionFile = HvString("rifles.kil");
    }
    HvContainer* View(const char* name)
    {
        // A missing box or a child of another kind ends in nullptr, since dynamic_cast passes null
        // through. Callers that use the result directly count on the view being in the sample.
        auto* box = dynamic_cast<HvContainer*>(setup->FindComponent("INFOBOX"));
        return box ? dynamic_cast<HvContainer*>(box->FindComponent(name)) : nullptr;
    }
    std::string Text(const char* view, const char* name) { return Narrow(ScreenTextOf(View(view), name)); }
    // A null `view` means a control on the screen itself, such as OK or the tabs. A failed
    // assertion here leaves this helper but not the calling test.
    void Click(const char* view, const char* name)
    {
        HvContainer* c = view ? View(view) : setup;
        ASSERT_NE(c, nullptr) << view;
        HvComponent* child = c->FindComponent(name);
        ASSERT_NE(child, nullptr) << name;
        // The click goes straight to the container without a hit test, so a test can also send it
        // for a control that is disabled.
        c->SendClick(child);
    }
    void Show()
    {
        // An open screen is closed first, so each call is a real new showing that reads the
        // settings again.
        if (setup->IsVisible()) Close("MULTI_SERVER_SETUP");
        Open("MULTI_SERVER_SETUP", "MULTI_PREGAME");
        // The records are cleared after opening, so whatever the showing itself sent or called is
        // not counted by the checks that follow.
        spy.posted.clear();
        spy.values.clear();
        script.calls.clear();
    }
    // Drops the values that begin with "18" or "17" and keeps the rest in order. `rfind(x, 0)` can
    // match at position 0 only: it gives 0, hence false, for a prefix and npos, hence true,
    // otherwise. "243(4)" stays, "180(1)" would go.
    std::vector<std::string> Requests()
    {
        std::vector<std::string> out;
        for (const std::string& v : spy.values)
            if (v.rfind("18", 0) && v.rfind("17", 0)) out.push_back(v);
        return out;
    }
    // "243(4)" gives "243". Without a parenthesis `find` gives npos and the whole string stays, as
    // for "301".
    static std::string Id(const std::string& post) { return post.substr(0, post.find('(')); }
    std::vector<std::string> Ids()
    {
        std::vector<std::string> out;
        for (const std::string& v : Requests()) out.push_back(Id(v));
        return out;
    }
    bool OkEnabled() { return setup->FindComponent("OK")->IsEnabled(); }
    TestSetup* setup = nullptr;
    FakeScript script;
};

// Proves that `changed` and the OK button follow edits of values, not moves between tabs.
TEST_F(ServerSetup, OkStaysOffUntilTheFirstChangeAndTabsShowOneView)
{
    Show();
    EXPECT_FALSE(OkEnabled());
    EXPECT_TRUE(View("GAMEPLAY_VIEW")->IsVisible());
    EXPECT_FALSE(View("MAP_VIEW")->IsVisible());
    // Frame 2 belongs to the full mode; the summary-only test expects frame 0 on the same box.
    EXPECT_EQ(setup->FindComponent("INFOBOX")->frameIndex, 2u);
    EXPECT_EQ(Text("SERVER_VIEW", "MAXPLAYERSTEXT"), "16");
    // 900 seconds divide into 15 minutes and 0 seconds.
    EXPECT_EQ(Text("GAMEPLAY_VIEW", "TIMETEXT"), "15:00");
    Click(nullptr, "INFOTAB1");
    EXPECT_TRUE(View("MAP_VIEW")->IsVisible());
    EXPECT_FALSE(View("GAMEPLAY_VIEW")->IsVisible());
    EXPECT_FALSE(OkEnabled()) << "a tab is no change";
    Click("SERVER_VIEW", "MAXPLAYERSRIGHT");
    EXPECT_TRUE(OkEnabled());
    EXPECT_TRUE(setup->changed);
}

// Each showing picks the tab of its mode, whatever was picked before: one
// view shown, and the tabs as a fresh showing leaves them.
TEST_F(ServerSetup, AShowingPicksTheTabOfItsMode)
{
    const char* tabs[4] = {"INFOTAB0", "INFOTAB1", "INFOTAB2", "INFOTAB3"};
    const char* views[4] = {"GAMEPLAY_VIEW", "MAP_VIEW", "SERVER_VIEW", "SUMMARY_VIEW"};
    // Tab states from the first pass, indexed by mode and then by tab. The second pass is compared
    // with them, so no state number has to be written into the test.
    std::array<std::array<uint32_t, 4>, 2> fresh{};
    for (const bool again : {false, true})
        for (const bool summary : {false, true}) {
            SCOPED_TRACE(std::string(again ? "again " : "fresh ") + (summary ? "summary" : "full"));
            // Leaves the server tab picked in a full showing and closes it, so that a showing
            // which kept the earlier choice would fail below.
            if (again) {
                Show();
                Click(nullptr, "INFOTAB2");
                ASSERT_TRUE(View("SERVER_VIEW")->IsVisible());
                Close("MULTI_SERVER_SETUP");
            }
            // Called after the close above and directly before the showing, because the mode is
            // dropped when the screen closes.
            if (summary) setup->SetSummaryOnly();
            Show();
            const int shown = summary ? 3 : 0;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(View(views[i])->IsVisible(), i == shown) << views[i];
                const uint32_t state = setup->FindComponent(tabs[i])->state;
                // In the first pass the value is stored and then compared with itself; the
                // comparison below says something only in the second pass.
                if (!again) fresh[summary][size_t(i)] = state;
                EXPECT_EQ(state, fresh[summary][size_t(i)]) << tabs[i];
            }
            Close("MULTI_SERVER_SETUP");
        }
}

// Follows the watcher's mode from its showing to its end: what is hidden or off, what can still be
// hit, and where CANCEL leads with and without the start flag.
TEST_F(ServerSetup, SummaryOnlyAnswersCancelAndTheChatLine)
{
    setup->SetSummaryOnly();
    Show();
    EXPECT_TRUE(View("SUMMARY_VIEW")->IsVisible());
    EXPECT_EQ(setup->FindComponent("INFOBOX")->frameIndex, 0u);
    EXPECT_FALSE(setup->FindComponent("INFOTAB0")->IsVisible());
    EXPECT_FALSE(setup->FindComponent("OK")->IsEnabled());
    EXPECT_FALSE(setup->FindComponent("PDA_CENTER")->IsEnabled());
    for (const char* name : {"OK", "SAVE", "INFOTAB0"}) {
        HvComponent* c = setup->FindComponent(name);
        // Two pixels in from the control's corner is a point inside it. Pick must find nothing
        // there, so a real mouse click could not reach these controls either.
        EXPECT_EQ(setup->Pick(c->screenX + 2, c->screenY + 2), nullptr) << name;
    }
    HvComponent* cancel = setup->FindComponent("CANCEL");
    // The counterpart to the loop above: the same kind of point on CANCEL does hit, so the null
    // results do not come from a screen that answers nothing at all.
    HvComponent* hit = setup->Pick(cancel->screenX + 2, cancel->screenY + 2);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->name == HvWString("CANCEL"));
    Click(nullptr, "CANCEL");
    EXPECT_TRUE(Find<HvComponent>("MULTI_PREGAME")->IsVisible());
    EXPECT_FALSE(setup->IsVisible());
    EXPECT_FALSE(setup->summaryOnly) << "the mode ends with the screen";
    EXPECT_TRUE(setup->FindComponent("PDA_CENTER")->IsEnabled());
    EXPECT_TRUE(Requests().empty()) << "the watcher gives no access back";
    // A peer started into the client-join screen goes back there.
    setup->flags = 0x20;
    // The first CANCEL ended the mode, so it has to be set again for the second showing.
    setup->SetSummaryOnly();
    Show();
    Click(nullptr, "CANCEL");
    EXPECT_TRUE(Find<HvComponent>("CLIENT_JOIN")->IsVisible());
}

// Checks the text made from milliseconds and then the deadline made from seconds. Both take values
// outside their range and must bring them back inside it.
TEST_F(ServerSetup, CountdownTextsClampAndHighlight)
{
    Show();
    HvComponent* sub2 = setup->FindComponent("SUB2");
    // Whole seconds are cut, not rounded: 65432 ms is 65 seconds, shown as 01:05. Likewise 5999 ms
    // below shows 00:05, not 00:06.
    setup->ShowCountdown(65432);
    EXPECT_EQ(Narrow(ScreenText::Get(sub2)), "01:05 Remaining");
    EXPECT_FALSE(sub2->HasFlag(HvComponent::kHighlighted));
    setup->ShowCountdown(5999);
    EXPECT_EQ(Narrow(ScreenText::Get(sub2)), "00:05 Remaining");
    EXPECT_TRUE(sub2->HasFlag(HvComponent::kHighlighted));
    setup->ShowCountdown(-4000);
    EXPECT_EQ(Narrow(ScreenText::Get(sub2)), "00:00 Remaining") << "never a negative time";
    // The deadline: now + the remaining setup time, clamped to an hour, NaN 0.
    setup->now = 1000;
    setup->StartCountdown();
    EXPECT_EQ(setup->GetDeadline(), 1000 + 65500);
    // Far more than an integer of milliseconds can hold, so the limit must be applied before the
    // conversion. The result is 1000 + 3600000.
    setup->settings.remainingSetupTime = 1e30f;
    setup->StartCountdown();
    EXPECT_EQ(setup->GetDeadline(), 1000 + 3600 * 1000);
    // Comparisons with NaN are false, so a clamp built from plain comparisons may let it through,
    // and converting it to an integer is undefined. It has to end as zero time left.
    setup->settings.remainingSetupTime = std::numeric_limits<float>::quiet_NaN();
    setup->StartCountdown();
    EXPECT_EQ(setup->GetDeadline(), 1000);
    setup->settings.remainingSetupTime = -5;
    setup->StartCountdown();
    EXPECT_EQ(setup->GetDeadline(), 1000);
}

TEST_F(ServerSetup, AcceptAfterAChangeSendsEveryRequestThenCommitsAndGivesBack)
{
    Show();
    // One step up the time table, from 900 to 1200 seconds; it marks the set-up as changed and is
    // seen again as 247(1200).
    Click("GAMEPLAY_VIEW", "TIMERIGHT");
    Click(nullptr, "OK");
    // The order is part of the check. The last two entries are the commit 317 and then 301, after
    // all the values.
    const std::vector<std::string> want = {"243", "274", "249", "251", "251", "251", "251", "276", "268",
                                           "264", "384", "270", "320", "322", "272", "237", "290", "233",
                                           "247", "260", "262", "324", "235", "288", "308", "231", "317",
                                           "301"};
    EXPECT_EQ(Ids(), want);
    const std::vector<std::string> r = Requests();
    EXPECT_EQ(r[0], "243(4)");
    EXPECT_EQ(r[1], "274(false)");
    EXPECT_EQ(r[9], "264(1)") << "difficulty is fixed in mode 4";
    // With the all-types entry selected the mission goes out with false and no game-type file.
    // With Recon selected the same request ends in "true recon.gt".
    EXPECT_EQ(r[10], "384(mission\\dock.mis false)");
    EXPECT_EQ(r[17], "233(us16)");
    EXPECT_EQ(r[18], "247(1200)");
    EXPECT_EQ(r[20], "262(f60)");
    EXPECT_EQ(r[21], "324(f30)");
    EXPECT_EQ(r[22], "235(false)") << "an empty password";
    EXPECT_EQ(r[23], "288(rifles.kil)");
    EXPECT_EQ(r[24], "308(0 1)");
    // The server takes its own commit: the script is rebuilt from the list.
    ASSERT_FALSE(script.calls.empty());
    // The last number is the position in the list, not the mission's index: the current mission is
    // 1, which stands at position 0 of [1,0].
    EXPECT_EQ(script.calls[0], "build 0 1 [1,0] 0");
}

// A showing or the echo 317 of our own commit finds the controls showing the
// settings already and leaves them (the same text object stays); a changed
// setting, a click or a value set from outside fills them anew.
TEST_F(ServerSetup, ControlsThatShowTheSettingsAreNotFilledAgain)
{
    // Fetches the text anew at each call, since a refill may replace the text object.
    const auto players = [&] { return ScreenTextOf(View("SERVER_VIEW"), "MAXPLAYERSTEXT"); };
    Show();
    // The address is kept because the characters could not show a refill: "16" written again reads
    // the same but would sit in another buffer.
    const char16_t* shown = players().GetBuffer();
    ASSERT_EQ(Narrow(players()), "16");
    Show();
    EXPECT_EQ(players().GetBuffer(), shown) << "a second showing";
    setup->Accept();
    EXPECT_EQ(players().GetBuffer(), shown) << "our own commit's echo";
    EXPECT_EQ(Ids().back(), "301");
    ASSERT_FALSE(script.calls.empty());
    EXPECT_EQ(script.calls[0], "build 0 1 [1,0] 0") << "the script is still rebuilt";
    // Changed behind the screen's back; the controls learn of it only when the commit's echo makes
    // them read the settings.
    setup->settings.mMaxPlayers = 20;
    setup->Accept();
    EXPECT_EQ(Narrow(players()), "20") << "a changed setting";
    Click("SERVER_VIEW", "MAXPLAYERSRIGHT");
    EXPECT_EQ(Narrow(players()), "21");
    setup->LoadCurrentSettings();
    EXPECT_EQ(Narrow(players()), "20") << "an edit is undone";
    // Sets the field without touching the text or the settings, so the check for "already shown"
    // must compare the fields themselves and not just the settings with their last state.
    setup->maxPlayers = 30;
    setup->LoadCurrentSettings();
    EXPECT_EQ(setup->maxPlayers, 20) << "a value set from outside";
    // "rifles.kil" moves from index 1 to index 0 while the settings still name the same file, so
    // an index kept from the old catalogue would point past the end.
    setup->data.kitRestrictions = {"rifles.kil"};
    setup->LoadCurrentSettings();
    EXPECT_EQ(setup->kitIndex, 0) << "a changed catalogue";
    EXPECT_EQ(Text("SUMMARY_VIEW", "KITRESTRICTIONTEXT"), "rifles");
}

// The echo of our own commit reads the settings again but not the catalogue;
// a commit from elsewhere reads both.
TEST_F(ServerSetup, OurOwnCommitsEchoTakesTheCatalogueAsShown)
{
    Show();
    // Read after the showing, which may gather too; the checks below count from here.
    const int gathered = setup->gathers;
    setup->settings.mMaxPlayers = 20;
    // Both the settings and the catalogue change before the accept, so one echo shows which of the
    // two is read again: 20 players appear, yet the catalogue keeps its two entries.
    setup->data.kitRestrictions = {"rifles.kil"};
    setup->Accept();
    ASSERT_EQ(Ids().back(), "301");
    EXPECT_EQ(setup->gathers, gathered) << "not gathered for our own echo";
    EXPECT_EQ(Text("SERVER_VIEW", "MAXPLAYERSTEXT"), "20") << "the settings are read again";
    ASSERT_FALSE(script.calls.empty());
    EXPECT_EQ(script.calls[0], "build 0 1 [1,0] 0") << "the script is still rebuilt";
    EXPECT_EQ(setup->catalog.kitRestrictions.size(), 2u);
    // Posted directly and not through Accept, so the set-up cannot take it for its own echo and
    // must gather again.
    Post(MPPCServerSetup::kMsgCommit);
    EXPECT_EQ(setup->gathers, gathered + 1) << "a commit from elsewhere";
    EXPECT_EQ(setup->catalog.kitRestrictions, std::vector<std::string>{"rifles.kil"});
    EXPECT_EQ(Text("SUMMARY_VIEW", "KITRESTRICTIONTEXT"), "rifles");
}

// Covers the requests whose order or presence depends on a setting. With the backup on, 249 comes
// before 274, the reverse of the order in the accept test.
TEST_F(ServerSetup, RequestsFollowBackupSetupTimeAndPassword)
{
    setup->settings.lobbyConfig = 2;
    setup->settings.aiBackup = 1;
    setup->settings.autoStart = 0;
    setup->settings.difficulty = 2;
    setup->settings.mPlayerPasswordRequired = true;
    Show();
    // Called directly, so the requests are checked without a change and without the OK button.
    setup->SendAllRequests();
    const std::vector<std::string> r = Requests();
    ASSERT_GE(r.size(), 25u);
    EXPECT_EQ(r[0], "243(2)");
    EXPECT_EQ(r[1], "249(0)");
    EXPECT_EQ(r[2], "274(true)");
    EXPECT_EQ(r[3], "251(2 1)");
    EXPECT_EQ(r[4], "251(5 2)");
    EXPECT_EQ(r[9], "264(2)") << "mode 2 sends the chosen difficulty";
    const std::vector<std::string> ids = Ids();
    // Looks the request up by its id and reads its neighbours from there. With 262 left out, 324
    // follows 260 at once and 235 comes next.
    const auto at = std::find(ids.begin(), ids.end(), "260");
    ASSERT_NE(at, ids.end());
    EXPECT_EQ(r[size_t(at - ids.begin())], "260(false)");
    EXPECT_EQ(*(at + 1), "324") << "no setup time without an automatic start";
    EXPECT_FALSE(setup->FindComponent("SUB2")->IsVisible());
    // The settings only say that a password is required; the word itself comes from JoinPassword.
    EXPECT_EQ(r[size_t(at - ids.begin()) + 2], "235(true sesame)");
}

// Puts a value at the end of its table and steps once over it, which checks the wrap without
// clicking through the whole table.
TEST_F(ServerSetup, ArrowsStepThroughTheirTablesAndWrap)
{
    Show();
    setup->maxPlayers = 36;
    Click("SERVER_VIEW", "MAXPLAYERSRIGHT");
    EXPECT_EQ(Text("SERVER_VIEW", "MAXPLAYERSTEXT"), "2");
    Click("SERVER_VIEW", "MAXPLAYERSLEFT");
    // Read from the summary, while the click was made in the server view: one step must update
    // both texts.
    EXPECT_EQ(Text("SUMMARY_VIEW", "MAXPLAYERSTEXT"), "36");
    // Respawn count: inert for types 0 and 3, 20 wraps to 1.
    setup->SetRespawnType(0);
    // Sent although the arrow is disabled, so the index is shown to stay at 0 and not just the
    // button to look inactive.
    Click("GAMEPLAY_VIEW", "RESPAWNNUMBERRIGHT");
    EXPECT_EQ(setup->respawnIndex, 0);
    EXPECT_FALSE(View("GAMEPLAY_VIEW")->FindComponent("RESPAWNNUMBERRIGHT")->IsEnabled());
    setup->SetRespawnType(3);
    EXPECT_FALSE(View("GAMEPLAY_VIEW")->FindComponent("RESPAWNNUMBERLEFT")->IsEnabled());
    setup->SetRespawnType(1);
    // The index counts from 0 and the text from 1: index 19 shows 20, and the next step goes to
    // index 0, shown as "1".
    setup->respawnIndex = 19;
    Click("GAMEPLAY_VIEW", "RESPAWNNUMBERRIGHT");
    EXPECT_EQ(Text("GAMEPLAY_VIEW", "RESPAWNNUMBERTEXT"), "1");
    setup->mapRepetitions = 10;
    Click("MAP_VIEW", "MAPREPSRIGHT");
    EXPECT_EQ(Text("MAP_VIEW", "MAPREPSTEXT"), "1");
    setup->nextMapId = MPPCServerSetup::kNextMapFirst;
    Click("MAP_VIEW", "NEXTMAPLEFT");
    // One step left from the first entry lands on offset 2, so this table has three entries.
    EXPECT_EQ(setup->nextMapId, MPPCServerSetup::kNextMapFirst + 2);
    // Minutes are not carried into hours: 3600 seconds reads "60:00". Zero is not written as a
    // time but as the text for no limit.
    setup->ShowTimeLimit(3600);
    EXPECT_EQ(Text("GAMEPLAY_VIEW", "TIMETEXT"), "60:00");
    setup->ShowTimeLimit(0);
    EXPECT_EQ(ScreenTextOf(View("SUMMARY_VIEW"), "TIMELIMITTEXT"), MultiText::Text(MPPCServerSetup::kNoTime));
}

// Each case gives settings and the table offsets they must end on: 200 players are cut to 36 and 0
// raised to 2. Without an automatic start the set-up time is ignored and offset 7 is expected,
// whatever the 45 seconds say.
TEST_F(ServerSetup, SettingsOutsideTheTablesStayInside)
{
    struct Case {
        uint32_t maxPlayers;
        float setup, after;
        bool autoStart;
        int32_t players, pre, post;
    } cases[] = {{200, 999, 999, true, 36, 6, 5}, {0, 30, 15, true, 2, 0, 0}, {16, 45, 120, false, 16, 7, 5}};
    for (const Case& c : cases) {
        setup->settings.mMaxPlayers = c.maxPlayers;
        setup->settings.setupTime = c.setup;
        setup->settings.afterActionTime = c.after;
        setup->settings.autoStart = c.autoStart;
        Show();
        EXPECT_EQ(setup->maxPlayers, c.players) << c.maxPlayers;
        // The set-up keeps text ids, so the first id of the table is subtracted to get an offset
        // that can be compared with the case.
        EXPECT_EQ(int32_t(setup->preId - MPPCServerSetup::kPreFirst), c.pre) << c.setup;
        EXPECT_EQ(int32_t(setup->postId - MPPCServerSetup::kPostFirst), c.post) << c.after;
    }
    // No kit restriction: the arrows go off and no name shows.
    setup->data.kitRestrictions.clear();
    Show();
    EXPECT_FALSE(View("GAMEPLAY_VIEW")->FindComponent("KITRESTRICTIONRIGHT")->IsEnabled());
    // With an empty catalogue there is no entry to step to; the click must leave the text empty
    // and not index the list.
    Click("GAMEPLAY_VIEW", "KITRESTRICTIONRIGHT");
    EXPECT_EQ(Text("GAMEPLAY_VIEW", "KITTEXT"), "");
}

TEST_F(ServerSetup, GameTypesAndMissionsFollowTheModeAndSortByLabel)
{
    // Mode 3: no mission is flagged "Solo", so there is no all-types entry.
    setup->settings.lobbyConfig = 3;
    Show();
    EXPECT_TRUE(setup->gameTypeList.empty());
    EXPECT_TRUE(setup->missionList.empty());
    setup->SendAllRequests();
    const std::vector<std::string> first = Ids();
    EXPECT_EQ(std::count(first.begin(), first.end(), "384"), 0) << "no mission, no lock";
    // Mode 4: Recon, then all types; two missions of one map keep index order.
    setup->settings.lobbyConfig = 4;
    // Shares the label "Yard map" with mission 0, so the sort has a tie to settle: 0 has to stay
    // before 2.
    setup->data.missions.push_back(Mission("mission\\yard2.mis", "Yard again", "Yard map", true, true));
    setup->data.missions[2].recon = true;
    Show();
    // Entry 0 is Recon's place in the catalogue. Entry 1 equals the number of game types and
    // stands for all of them, so it is no valid index into the catalogue.
    ASSERT_EQ(setup->gameTypeList, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(setup->selectedGameType, 1) << "the settings' all-types entry";
    EXPECT_EQ(setup->missionList, (std::vector<uint16_t>{1, 0, 2})) << "Dock, Yard, Yard again";
    // Steps right from the last entry and wraps to Recon. Dock has no `recon` flag and leaves the
    // list, so the selection must move to a mission that is still there.
    Click("GAMEPLAY_VIEW", "GAMETYPERIGHT");
    EXPECT_EQ(Text("GAMEPLAY_VIEW", "GAMETYPETEXT"), "Recon");
    EXPECT_EQ(setup->missionList, (std::vector<uint16_t>{0, 2})) << "same map twice, in index order";
    setup->SendAllRequests();
    const std::vector<std::string> r = Requests();
    // Searched for, not indexed, because this check concerns the content and not the place. Yard,
    // the first mission left in the list, is the one sent.
    EXPECT_NE(std::find(r.begin(), r.end(), "384(mission\\yard.mis true recon.gt)"), r.end());
}

TEST_F(ServerSetup, TheCurrentMissionIsSelectedOnItsPage)
{
    setup->data.missions.clear();
    for (int i = 0; i < 12; ++i) {
        // Gives "MA" to "ML". With empty map names the labels already sort in index order, so list
        // positions equal mission indices here.
        const std::string name = "M" + std::string(1, char('A' + i));
        setup->data.missions.push_back(Mission(("m" + std::to_string(i)).c_str(), name.c_str(), "", true, false));
    }
    setup->settings.missionIndex = 10;
    Show();
    auto* list = dynamic_cast<HvPager*>(dynamic_cast<HvContainer*>(View("MAP_VIEW")->FindComponent("MISSIONBOX"))
                                            ->FindComponent("MISSION_LIST"));
    ASSERT_NE(list, nullptr);
    // The first visible entry and the row together give the list position: 3 + 7 = 10, the current
    // mission.
    EXPECT_EQ(list->firstVisible, 3);
    EXPECT_EQ(list->selectedRow, 7);
    EXPECT_EQ(setup->selectedMission, 10);
    EXPECT_FALSE(OkEnabled()) << "the screen's own selection is no change";
    // Committing rebuilds the script from the list, starting there.
    setup->settings.mapScriptMods = {0, 2};
    Post(MPPCServerSetup::kMsgCommit);
    // Stops the test before the indexing below if fewer calls were noted.
    ASSERT_GE(script.calls.size(), 3u);
    EXPECT_EQ(script.calls[0], "build 0 2 [0,1,2,3,4,5,6,7,8,9,10,11] 10");
    EXPECT_EQ(script.calls[1], "advance");
    EXPECT_EQ(script.calls[2], "save current.but") << "from the server itself";
}

// Walks one script through its life: nothing to load, saved, overwritten after a question, loaded,
// accepted, and loaded again but cancelled. The steps build on each other, since the file saved
// early is the one loaded later.
TEST_F(ServerSetup, ScriptFilesLoadSaveAndRestore)
{
    Show();
    // LOAD with none: every row empty and off.
    Click(nullptr, "LOAD");
    auto* las = Find<HvEditDialog>("DIALOG_LAS");
    ASSERT_NE(las, nullptr);
    EXPECT_TRUE(las->IsVisible());
    auto* list = dynamic_cast<HvPager*>(las->FindComponent("AS_LIST"));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->FindComponent("ASBTN0")->IsEnabled());
    EXPECT_FALSE(las->FindComponent("LOADAS")->IsEnabled()) << "nothing to load";
    spy.values.clear();
    las->SendClick(las->FindComponent("LOADAS"));
    EXPECT_TRUE(script.calls.empty()) << "an empty list loads nothing";
    // Save: a new name writes at once; the same name asks once.
    auto* edit = Find<HvEditDialog>("DIALOG_EDIT_LCD");
    ASSERT_NE(edit, nullptr);
    // Opens the save dialog, types a name and calls SaveScriptFile, the step that checks the name
    // and either writes or asks.
    auto typeName = [&](const char* name) {
        Click(nullptr, "SAVE");
        dynamic_cast<HvTextBox*>(edit->FindComponent("EDIT"))->SetText(HvWString(name));
        setup->SaveScriptFile();
    };
    typeName("night");
    EXPECT_EQ(script.calls.back(), "save night.ass");
    script.calls.clear();
    typeName("night.txt");
    EXPECT_TRUE(script.calls.empty()) << "the question first";
    EXPECT_TRUE(Find<HvComponent>("DIALOG_YESNO_LCD")->IsVisible());
    // A second call with nothing typed in between stands for the answer YES: the name that raised
    // the question is now written.
    setup->SaveScriptFile();
    EXPECT_EQ(script.calls.back(), "save night.ass") << "YES overwrites, the extension forced";
    script.calls.clear();
    typeName("sub\\up");
    EXPECT_TRUE(script.calls.empty()) << "a path is no script name";
    // LOADAS: the script is kept in temp.but, loaded, applied, and shown.
    Click(nullptr, "LOAD");
    // Opened again so the rows are read anew; "night" is the single script, since the overwriting
    // saved the same name.
    ASSERT_EQ(list->itemCount, 1);
    EXPECT_TRUE(las->FindComponent("LOADAS")->IsEnabled());
    script.calls.clear();
    las->SendClick(las->FindComponent("LOADAS"));
    // The copy to temp.but must come before the load. Made afterwards it would hold the new
    // script, and CANCEL would have nothing to go back to.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"save temp.but", "load night.ass", "advance apply", "loaded"}));
    EXPECT_TRUE(setup->scriptBackup);
    EXPECT_FALSE(setup->changed);
    auto* box = dynamic_cast<HvContainer*>(View("MAP_VIEW")->FindComponent("MISSIONBOX"));
    EXPECT_TRUE(box->FindComponent("SCRIPT_TXT")->IsVisible());
    EXPECT_EQ(Narrow(ScreenText::Get(box->FindComponent("SCRIPT_TXT"))),
              Narrow(MultiText::Text(MPPCServerSetup::kScriptText)) + "night");
    // Accept without a change: every request, current.but, 301 and no 317.
    spy.values.clear();
    script.calls.clear();
    setup->Accept();
    const std::vector<std::string> ids = Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "317"), 0);
    EXPECT_EQ(ids.back(), "301");
    EXPECT_EQ(script.calls, (std::vector<std::string>{"save current.but"}));
    // CANCEL after a load puts temp.but back.
    Click(nullptr, "LOAD");
    las->SendClick(las->FindComponent("LOADAS"));
    script.calls.clear();
    // The reverse of the load: temp.but is read and applied, and the backup flag is dropped, so a
    // later CANCEL has no old copy to restore.
    Click(nullptr, "CANCEL");
    EXPECT_EQ(script.calls, (std::vector<std::string>{"load temp.but", "advance apply"}));
    EXPECT_FALSE(setup->scriptBackup);
}

// A file disappears between the listing and the load. The load still reports success, so the
// set-up has to judge by the base name, and "loaded" must be missing from the calls.
TEST_F(ServerSetup, DefaultScriptIsAppliedButNotMarkedLoaded)
{
    script.files = {"default.ass", "gone.ass"};
    Show();
    Click(nullptr, "LOAD");
    auto* las = Find<HvEditDialog>("DIALOG_LAS");
    auto* list = dynamic_cast<HvPager*>(las->FindComponent("AS_LIST"));
    script.files = {"default.ass"}; // "gone" vanished: the display loads the default instead
    script.calls.clear();
    // Rows follow the order of `files`, so row 1 is "gone", which was still there when the list
    // was filled.
    list->SendClick(list->FindComponent("ASBTN1"));
    las->SendClick(las->FindComponent("LOADAS"));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"save temp.but", "load gone.ass", "advance apply"}));
    EXPECT_FALSE(script.loaded);
}

TEST_F(ServerSetup, AccessAndKickMessagesComeOnlyFromTheServer)
{
    // Builds one message as the set-up expects it: the player, and for 302 a flag, followed by the
    // code only when there is one. A negative `code` therefore means false and no third parameter.
    auto send = [&](uint16_t id, int8_t player, int sender, int code) {
        HvGameMessage* m = HvGameMessage::Create(id);
        m->AddParam(HvChar::Create(player));
        if (id == 302) {
            m->AddParam(HvBool::Create(code >= 0));
            if (code >= 0) m->AddParam(HvInt::Create(code));
        }
        // Sender 0 matches `serverPlayer` and counts as the server; 5 does not.
        m->SetSender(uint8_t(sender));
        m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
        // Gives up the test's reference together with the post, so `m` must not be used after
        // this.
        spy.PostAndRelease(m);
    };
    const int8_t me = int8_t(HvGameMessage::LocalPlayer());
    const int8_t other = int8_t(me + 1);
    // Hidden: another player's 302 changes nothing.
    send(302, other, 0, -1);
    EXPECT_FALSE(setup->IsVisible());
    Show();
    // Changed after the showing, so a view can show it only if the message makes that view read
    // the settings again.
    setup->settings.arcadeMode = 1;
    send(302, other, 0, -1);
    EXPECT_EQ(View("SUMMARY_VIEW")->FindComponent("ARCADEMODE")->state, HvComponent::kSelected);
    EXPECT_NE(View("GAMEPLAY_VIEW")->FindComponent("ARCADEMODE")->state, HvComponent::kSelected)
        << "only the summary refreshes";
    // Not from the server: one log line, nothing else.
    log.Text().clear();
    send(302, me, 5, -1);
    send(307, me, 5, -1);
    EXPECT_TRUE(setup->IsVisible());
    EXPECT_NE(log.Text().find("MPPCServerSetup::HandleTakeServerAccess - Only server should send this"),
              std::string::npos);
    EXPECT_NE(log.Text().find("MPPCServerSetup::HandleKickPlayer - Only server should send this"), std::string::npos);
    // Code 4: the notice, and OK leads to the lobby; a kick first closes it.
    send(302, me, 0, 4);
    EXPECT_TRUE(Find<HvComponent>("DIALOG_INFO_LCD")->IsVisible());
    // 2 is the action that leads to the lobby; the kick replaces it with 1, so a pending OK no
    // longer carries the earlier meaning.
    EXPECT_EQ(setup->okAction, 2);
    send(307, me, 0, -1);
    EXPECT_EQ(setup->okAction, 1);
    EXPECT_TRUE(Find<HvComponent>("DIALOG_INFO_LCD")->IsVisible()) << "the kick notice";
    // Access given back: the screen closes, unaccepted edits and all.
    Click("SERVER_VIEW", "MAXPLAYERSRIGHT");
    spy.values.clear();
    send(302, me, 0, -1);
    EXPECT_FALSE(setup->IsVisible());
    EXPECT_TRUE(Find<HvComponent>("MULTI_PREGAME")->IsVisible());
    // Names just the requests that would carry or commit the edit: 233 with the player count, 317
    // and 301. Others may be sent without failing the test.
    for (const std::string& id : Ids())
        EXPECT_TRUE(id != "233" && id != "317" && id != "301") << id << ": nothing of the edit was sent";
}

// The sample security dialog's kick list: a row picks the player and KICK
// asks the server for the vote on him; the other two buttons only close.
TEST_F(ServerSetup, KickOnTheSampleDialogAsksForTheChosenPlayer)
{
    Show();
    auto* dialog = Find<HvEditDialog>("DIALOG_SECURITY");
    ASSERT_NE(dialog, nullptr);
    auto* list = dynamic_cast<HvPager*>(dialog->FindComponent("KICK_LIST"));
    ASSERT_NE(list, nullptr) << "the set-up reads the pager KICK_LIST";
    // The pager finds its rows by the name of the first one, so this and the items must be set
    // before Fill. Item 1 then belongs to row KICK_1.
    list->firstRowName = HvWString("KICK_0");
    list->SetItemCount(2);
    list->SetItem(0, HvWString("Alpha"));
    list->SetItem(1, HvWString("Bravo"));
    list->Fill();
    setup->OpenScreen("DIALOG_SECURITY", true);
    // Set by hand so that the 0 expected after a button is an effect of the click and not the
    // value it started with.
    dialog->keepOpen = 1;
    ASSERT_TRUE(dialog->IsVisible());
    HvComponent* row = list->FindComponent("KICK_1");
    ASSERT_NE(row, nullptr);
    list->SendClick(row);
    EXPECT_EQ(list->selectedRow, 1);
    for (const char* button : {"DONTKICK", "CANCELKICK"}) {
        ASSERT_NE(dialog->FindComponent(button), nullptr) << button;
        // Cleared before each click, so a vote request from an earlier step cannot be blamed on
        // this button.
        spy.posted.clear();
        dialog->SendClick(dialog->FindComponent(button));
        EXPECT_EQ(dialog->keepOpen, 0) << button;
        for (const std::string& post : spy.posted) EXPECT_NE(Id(post), "298") << button;
        // Opened again after each closing button, so that the next one, and KICK at the end, start
        // from an open dialog.
        setup->OpenScreen("DIALOG_SECURITY", true);
        dialog->keepOpen = 1;
    }
    ASSERT_NE(dialog->FindComponent("KICK"), nullptr);
    spy.posted.clear();
    dialog->SendClick(dialog->FindComponent("KICK"));
    EXPECT_EQ(dialog->keepOpen, 0);
    ASSERT_FALSE(spy.posted.empty());
    // The row picked before the two closing buttons is still the chosen one: row 1 gives "Bravo",
    // and the request is the first thing posted.
    EXPECT_EQ(spy.posted[0], "298(Bravo)");
}

} // namespace
