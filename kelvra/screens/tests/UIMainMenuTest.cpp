// The main menu on the sample "orl.res": its version label, what each button
// posts and opens, what a show does, and that back does nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "CorvaneBuildPaths.h"
#include "ScreenServicesFake.h"
#include "ScreenTestEnv.h"
#include "foundation/HvStrMgr.h"
#include "screens/OrlScreens.h"
#include "screens/UIMainMenu.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvTextComponent.h"
#include "testsupport/TempFolder.h"

using namespace screentest;

namespace {

// Folder of the sample data, which holds both strings.res and orl.res.
const std::string kData = CORVANE_SAMPLE_DATA_DIR;

// A quick-mission screen that lists missions once its list is filled.
class FakeQuickMission : public HvContainer, public IOrlQuickMissionList {
public:
    bool HasMissions() const override { return has; }
    void FillGameTypeList() override
    {
        // Counting the calls lets a test tell a list that was filled from one that had missions
        // already. HasMissions changes through this call only when fillFinds differs from has.
        ++fills;
        has = fillFinds;
    }
    bool has = false;
    bool fillFinds = false;
    int fills = 0;
};

// A screen the menu opens, so the root has it.
HvContainer* Page(const char* name)
{
    // An empty container is enough, as the root finds its screens by name.
    auto* c = new HvContainer();
    c->name = name;
    return c;
}

// Builds the root with the sample's menu and the pages its buttons open. SetUp only prepares
// strings and services; each test calls Load itself, after setting the services it needs, and then
// Open to show the menu.
class MainMenu : public ::testing::Test {
protected:
    // The menu reads the player's settings (the registry store) in a home of the case's own.
    testsupport::TempHome userHome_{"corvane-mainmenu-home"};
    void SetUp() override
    {
        // Done before any Load, which expects the resource's "MAIN" to come out as a UIMainMenu;
        // TearDown takes the registration back.
        OrlScreens::Register();
        std::ifstream in(kData + "/strings.res", std::ios::binary);
        ASSERT_TRUE(strings.Read(in, "strings.res"));
        services.version = 0x000C0000u;
        services.dated = true;
        // A std::tm counts years from 1900 and months from 0, so 103 and 2 stand for March 2003.
        services.when.tm_year = 103;
        services.when.tm_mon = 2;
        services.when.tm_mday = 5;
        services.when.tm_hour = 9;
        services.when.tm_min = 7;
    }
    void TearDown() override { OrlScreens::Unregister(); }
    void Load(bool withQuick = true)
    {
        ASSERT_TRUE(root.LoadFromFile((kData + "/orl.res").c_str(), false)) << root.LastError();
        root.Initialize();
        // The sample's own quick-mission page steps aside for the fake.
        if (HvComponent* sample = root.FindComponent("QUICK_MISSION")) sample->name = "QUICK_MISSION_SAMPLE";
        // A page is added only where the sample has none, so a real screen from the sample keeps
        // its own behaviour when opened.
        for (const char* n : {"TRAINING", "SINGLE_SETUP", "MULTI_SETUP", "REPLAY", "OPTIONS", "CREDITS"})
            if (!root.FindComponent(n)) root.AddChild(Page(n));
        // Without the fake no component is named QUICK_MISSION, since the sample's page was
        // renamed above; quick then stays null and tests have to check it.
        if (withQuick) {
            quick = new FakeQuickMission();
            quick->name = "QUICK_MISSION";
            root.AddChild(quick);
        }
        menu = dynamic_cast<UIMainMenu*>(root.FindComponent("MAIN"));
        ASSERT_NE(menu, nullptr);
    }
    void Open()
    {
        // The parameters follow the order of the menu's own posts, such as "181(MAIN TRAINING
        // true)": the opener, the screen to open and a flag.
        HvGameMessage* m = HvGameMessage::Create(181);
        m->AddParam(HvUIStr::Create(HvWString("")));
        m->AddParam(HvUIStr::Create(HvWString("MAIN")));
        m->AddParam(HvBool::Create(false));
        root.HandleGameMessage(m);
        m->Release();
    }
    // Names of the open screens in the root's order, narrowed for comparison.
    std::vector<std::string> Stack() const
    {
        std::vector<std::string> out;
        for (const HvComponent* c : root.ScreenStack()) out.push_back(Narrow(c->name));
        return out;
    }

    // Members are destroyed in reverse order, so the root and its screens go before the services,
    // strings, log and spy they may still use. Keep root below them.
    Spy spy;
    LogCapture log;
    HvStrMgr strings;
    FakeServices services;
    HvRootContainer root;
    UIMainMenu* menu = nullptr;
    FakeQuickMission* quick = nullptr;
};

TEST_F(MainMenu, TheLabelShowsBitsOfTheVersionAndTheProgramDate)
{
    Load();
    auto* label = dynamic_cast<HvTextComponent*>(menu->FindComponent("VERSION"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Narrow(label->label), "v1.0.12.0 Corvane 3/5/2003 9:07");
}

// The date fields are the calendar's own numbers, with months from 1; the test converts them to a
// std::tm.
struct LabelCase {
    uint32_t version;
    int year, month, day, hour, minute; // 0 year: no date
    const char* text;
};

class VersionLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(VersionLabel, FormatsTheVersionBytesAndTheLocalDate)
{
    const LabelCase& c = GetParam();
    // The program time goes through the local-time conversion as the menu's
    // does: under TZ=UTC the wall clock is the UTC one.
    const char* tz = std::getenv("TZ");
    // Copied at once, as the setenv below may invalidate the pointer getenv returned.
    const std::string saved = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    std::tm utc{};
    utc.tm_year = c.year - 1900;
    utc.tm_mon = c.month - 1;
    utc.tm_mday = c.day;
    utc.tm_hour = c.hour;
    utc.tm_min = c.minute;
    // timegm reads the fields as UTC and localtime_r turns the time back under TZ=UTC, so the same
    // day and hour come out on any machine.
    const time_t when = timegm(&utc);
    std::tm local{};
    ASSERT_NE(localtime_r(&when, &local), nullptr);
    // A year of 0 passes null for the date; the text then ends with the space after the program's
    // name.
    EXPECT_EQ(Narrow(UIMainMenu::FormatVersion(c.version, "Corvane", c.year ? &local : nullptr)), c.text);
    if (tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library read the restored zone again, or later tests in the process could keep
    // UTC.
    tzset();
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionLabel,
                         ::testing::Values(LabelCase{0x000C0000u, 2003, 3, 5, 9, 7, "v1.0.12.0 Corvane 3/5/2003 9:07"},
                                           LabelCase{0x000C0000u, 2003, 11, 12, 21, 30,
                                                     "v1.0.12.0 Corvane 11/12/2003 21:30"},
                                           // Bits 8 to 15 never show.
                                           LabelCase{0x0102FF04u, 2003, 1, 1, 0, 0, "v1.1.2.4 Corvane 1/1/2003 0:00"},
                                           LabelCase{0xFFFFFFFFu, 0, 0, 0, 0, 0, "v1.255.255.255 Corvane "}));

// What one click must lead to: the messages posted, written as number and parameters, the calls on
// the services, and the names on the screen stack. Each list is compared in order.
struct ButtonCase {
    const char* button;
    std::vector<std::string> posted;
    std::vector<std::string> calls;
    std::vector<std::string> stack;
};

class MainMenuButtons : public MainMenu, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MainMenuButtons, EachButtonPostsAndOpensItsScreen)
{
    const ButtonCase& c = GetParam();
    // Matters to MULTI_PLAYER, whose 37 carries the state with bits 8 to 15 replaced: 0x03015A34
    // becomes 0x03010F34, 5A giving way to 0F while the other bits stay.
    services.state = 0x03015A34u;
    // Both buttons enabled, as a disabled button takes no click.
    services.replays = true;
    Load();
    quick->has = true;
    Open();
    // The opening posts messages and calls services too, so both lists are emptied to leave only
    // the click's own.
    spy.posted.clear();
    services.calls.clear();
    menu->SendClick(menu->FindComponent(c.button));
    EXPECT_EQ(spy.posted, c.posted);
    EXPECT_EQ(services.calls, c.calls);
    EXPECT_EQ(Stack(), c.stack);
    // Rows that leave the menu on the stack open nothing. In the others the menu must be hidden
    // and the new screen must name it as opener, which is its way back.
    if (c.stack != std::vector<std::string>{"MAIN"}) {
        EXPECT_FALSE(menu->IsVisible());
        EXPECT_EQ(root.FindComponent(c.stack.back().c_str())->opener, menu);
    }
}

const std::vector<std::string> kNone;

// Where a screen is opened by message, the 182 that closes the menu comes directly before the 181
// that opens the other. MULTI_PLAYER posts its 88 and 37 ahead of both.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuButtons,
    ::testing::Values(
        ButtonCase{"TRAINING", {"182(MAIN)", "181(MAIN TRAINING true)"}, kNone, {"TRAINING"}},
        ButtonCase{"CAMPAIGN", {"182(MAIN)", "181(MAIN SINGLE_SETUP true)"}, kNone, {"SINGLE_SETUP"}},
        // Through the deferred queue: nothing is posted.
        ButtonCase{"CUSTOM_MISSION", {}, kNone, {"QUICK_MISSION"}},
        // The multiplayer screen's show ends with 171 (false).
        ButtonCase{"MULTI_PLAYER",
                   {"88()", "37(u" + std::to_string(0x03010F34u) + ")", "182(MAIN)", "181(MAIN MULTI_SETUP true)",
                    "171(false)"},
                   {"network settings"},
                   {"MULTI_SETUP"}},
        ButtonCase{"REPLAYS", {"182(MAIN)", "181(MAIN REPLAY true)"}, kNone, {"REPLAY"}},
        // The options screen's show starts the volume preview and the menu input.
        ButtonCase{"OPTIONS", {"182(MAIN)", "181(MAIN OPTIONS true)"}, {"preview start", "menu input", "hud off"},
                   {"OPTIONS"}},
        // The roll of credits starts its music when shown.
        ButtonCase{"CREDITS", {"182(MAIN)", "181(MAIN CREDITS true)"}, {"music Credits.wav -1 fade"}, {"CREDITS"}},
        // Quit leaves the menu open; the frame loop ends the program.
        ButtonCase{"QUIT", {"151(true)"}, kNone, {"MAIN"}},
        ButtonCase{"VERSION", {}, kNone, {"MAIN"}}),
    [](const auto& info) { return std::string(info.param.button); });

TEST_F(MainMenu, TheButtonsPostToTheLocalPlayer)
{
    Load();
    Open();
    spy.recipients.clear();
    menu->SendClick(menu->FindComponent("QUIT"));
    ASSERT_EQ(spy.recipients.size(), 1u);
    // Recipients are a bit mask with one bit for each player. The 1 is widened to 64 bits before
    // the shift, as shifting a plain int by 32 or more is undefined.
    EXPECT_EQ(spy.recipients[0], uint64_t(1) << HvGameMessage::LocalPlayer());
}

TEST_F(MainMenu, BackDoesNothing)
{
    Load();
    Open();
    // Gives back a place to go, so that an empty post list shows the menu ignoring 189 rather than
    // merely having no opener.
    menu->opener = root.FindComponent("OPTIONS");
    spy.posted.clear();
    HvGameMessage* back = HvGameMessage::Create(189);
    menu->HandleGameMessage(back);
    back->Release();
    EXPECT_TRUE(spy.posted.empty());
    EXPECT_EQ(Stack(), std::vector<std::string>{"MAIN"});
    menu->opener = nullptr;
}

// The first four flags set the scene, the next two are the expected states of the REPLAYS and
// CUSTOM_MISSION buttons, and fills is how often the menu may ask for the list.
struct ShowCase {
    const char* what;
    bool replays;
    bool quick;       // the root has "QUICK_MISSION"
    bool listed;      // it lists a mission already
    bool fillFinds;   // filling its list finds one
    bool replaysOn, customOn;
    int fills;
};

class MainMenuShow : public MainMenu, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(MainMenuShow, EnablesReplaysAndCustomMissionByWhatIsThere)
{
    const ShowCase& c = GetParam();
    services.replays = c.replays;
    Load(c.quick);
    if (quick) {
        // Set after Load but before Open, since showing the menu is what looks at the list.
        quick->has = c.listed;
        quick->fillFinds = c.fillFinds;
    }
    Open();
    EXPECT_EQ(menu->FindComponent("REPLAYS")->IsEnabled(), c.replaysOn);
    EXPECT_EQ(menu->FindComponent("CUSTOM_MISSION")->IsEnabled(), c.customOn);
    if (quick) {
        EXPECT_EQ(quick->fills, c.fills);
    }
    // The same three calls in the same order are expected in every row, whatever the buttons'
    // states.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"campaign off", "sound on", "shell music"}));
}

// The list is filled only when it has nothing yet. "listed" enables the button with 0 fills;
// "filled" starts empty, fills once, finds a mission and enables it; "empty" also fills once but
// finds none, so the button stays off.
INSTANTIATE_TEST_SUITE_P(Cases, MainMenuShow,
                         ::testing::Values(ShowCase{"nothing", false, false, false, false, false, false, 0},
                                           ShowCase{"replays", true, false, false, false, true, false, 0},
                                           ShowCase{"listed", false, true, true, false, false, true, 0},
                                           ShowCase{"filled", false, true, false, true, false, true, 1},
                                           ShowCase{"empty", false, true, false, false, false, false, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(MainMenu, ShowingAShownMenuDoesNothing)
{
    Load();
    Open();
    services.calls.clear();
    // Only a change from hidden to shown may run the show's work; otherwise a repeated call would
    // ask for the shell music again.
    menu->SetVisible(true);
    EXPECT_TRUE(services.calls.empty());
}

} // namespace
