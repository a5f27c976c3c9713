// The settings sheet through the window driver: the remembered page, what
// Cancel and OK write, the bounds of days and the transfer port, the
// transparency preview, Clear beside a look-alike user, and goldens.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "FriendsPlugin/DialogConfigSheet.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsTestSupport.h"
#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "core/PathMapper.h"
#include "testsupport/WindowDriver.h"

namespace configsheettest {

// The fixture's SetUp runs this before a test makes a sheet. The skin and the string table are
// loaded for the same module handle, and English is then chosen on that handle's translator,
// because the title test compares the sheet's caption with English text.
void LoadSkin()
{
    // Every time: another test (start-up) may have loaded other files.
    HINSTANCE self = cordeline::ResourceModule();
    LimnerInit(CORDELINE_SAMPLE_DIR "/FriendsList.xml", CORDELINE_SAMPLE_DIR "/images/", self);
    LimnerStringTableInit(CORDELINE_SAMPLE_DIR "/friends_english.xml", self);
    GetTranslator(self)->SetLanguage("English");
}

// A friends window that can be see-through.
class SeeThrough : public VoDialog {
public:
    SeeThrough() : VoDialog(0) {}
    BOOL SupportsTransparency() const override { return TRUE; }
    void SetTransparency(int level) override
    {
        // The level is noted before the base class acts on it, so the list holds each requested
        // level in order while the window's real transparency state still changes.
        levels.push_back(level);
        VoDialog::SetTransparency(level);
    }
    std::vector<int> levels;
};

// Tests drive a modal sheet from inside: Run installs a callback, DoModal blocks, and the
// callback's `work` presses buttons until the sheet ends. Texts of message boxes met on the way
// collect in boxes_. What must survive the sheet is copied out to locals of the test, since the
// controls are gone once Run returns.
class ConfigSheetTest : public ::testing::Test {
protected:
    ConfigSheetTest() : cfg_(NextUser()) {}
    static std::string NextUser()
    {
        // The counter lives as long as the program, so fixtures get "cfg1", "cfg2" and so on, and
        // no two tests in one run share a user name.
        static int n = 0;
        return "cfg" + std::to_string(++n);
    }
    void SetUp() override { LoadSkin(); }
    // Runs the sheet; `work` is given the sheet's window and must end it
    // (message boxes on the way are answered with `boxAnswer`).
    INT_PTR Run(CDialogConfigSheet& sheet, const std::function<void(HWND)>& work, int boxAnswer = IDOK)
    {
        HWND sheetWindow = nullptr;
        // DoModal does not return until the sheet ends, so the callback has to be in place first.
        // The locals it refers to stay alive for that whole call.
        driver_.OnModal([&, boxAnswer](HWND window) {
            if (!sheetWindow) {
                // This must be set before `work` runs. A button pressed in `work` may open a
                // message box, which enters this callback again, and with sheetWindow still null
                // the box would be taken for the sheet.
                sheetWindow = window;
                work(window);
                return;
            }
            boxes_.push_back(ui::AnswerMessageBox(window, boxAnswer));
        });
        return sheet.DoModal();
    }
    // The control is looked up under the window given, so a page's own control needs the page's
    // handle, while OK and Cancel need the sheet's.
    void Press(HWND sheet, int id) { driver_.Click(driver_.Find(sheet, id)); }
    void SetEdit(HWND page, int id, const char* text) { SetWindowTextA(GetDlgItem(page, id), text); }
    std::string EditText(HWND page, int id)
    {
        // The zeroed buffer makes an unread or empty control give an empty string. Text beyond 63
        // characters would be cut, which is ample for the numbers read here.
        char text[64] = {};
        GetWindowTextA(GetDlgItem(page, id), text, sizeof text);
        return text;
    }

    friendstest::Config cfg_;
    testsupport::WindowDriver driver_;
    std::vector<std::string> boxes_;
};

TEST_F(ConfigSheetTest, TheRememberedPageOpensWhenItIsOne)
{
    // Pages run from 0 to 3. The stored 7 and -1 name no page and open page 0, while 2 and 3 open
    // as stored.
    const std::pair<LONG, int> cases[] = {{7, 0}, {2, 2}, {-1, 0}, {3, 3}};
    for (const auto& [stored, shown] : cases) {
        cfg_.WriteLong("CfgPageIndex", stored);
        // The caption passed here must not be the one seen: the title read below has to be the
        // string table's.
        CDialogConfigSheet sheet("Hardcoded caption!");
        int active = -1;
        char title[64] = {};
        Run(sheet, [&](HWND window) {
            active = sheet.GetActiveIndex();
            GetWindowTextA(window, title, sizeof title);
            Press(window, IDCANCEL);
        });
        EXPECT_EQ(active, shown) << stored;
        EXPECT_STREQ(title, "Friends list settings");
    }
}

TEST_F(ConfigSheetTest, CancelRecordsThePageButWritesNoKeys)
{
    cfg_.WriteLong("CfgPageIndex", 0);
    cfg_.WriteLong("FileTransferPort", 42000);
    cfg_.WriteLong("LeftContextMenu", 0);
    CDialogConfigSheet sheet("Hardcoded caption!");
    EXPECT_EQ(Run(sheet,
                  [&](HWND window) {
                      Press(sheet.m_general.GetSafeHwnd(), IDC_CFG_MENU_LEFT);
                      // Page 3 is made active before its edit is filled, and this change of page
                      // is also what the remembered index of 3 below comes from.
                      sheet.SetActivePage(3);
                      SetEdit(sheet.m_network.GetSafeHwnd(), IDC_CFG_PORT, "43000");
                      Press(window, IDCANCEL);
                  }),
              IDCANCEL);
    // The page index moves from 0 to 3 although the sheet was cancelled, while the typed 43000 and
    // the pressed menu box leave their keys as they were.
    EXPECT_EQ(cfg_.ReadLong("CfgPageIndex"), 3);
    EXPECT_EQ(cfg_.ReadLong("FileTransferPort"), 42000);
    EXPECT_EQ(cfg_.ReadLong("LeftContextMenu"), 0);
}

TEST_F(ConfigSheetTest, OkWritesTheShownPagesKeysOnly)
{
    cfg_.WriteLong("CfgPageIndex", 0);
    // With the key removed, ReadLong answers -12345, so the last check can tell "never written"
    // from a written 0 or 1.
    cfg_.DeleteLong("AlwaysOnTop");
    CDialogConfigSheet sheet("Hardcoded caption!");
    EXPECT_EQ(Run(sheet,
                  [&](HWND window) {
                      HWND general = sheet.m_general.GetSafeHwnd();
                      EXPECT_FALSE(IsWindowVisible(GetDlgItem(general, IDC_CFG_SOUNDS))); // the control panel stays shut
                      Press(general, IDC_CFG_MENU_LEFT);
                      Press(general, IDC_CFG_MODE_ADVANCED);
                      Press(general, IDC_CFG_NOT_CONFIRM);
                      Press(window, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(cfg_.ReadLong("LeftContextMenu"), 1);
    // The key has the opposite sense to the button: choosing the advanced mode is stored as
    // SimpleMode 0.
    EXPECT_EQ(cfg_.ReadLong("SimpleMode"), 0);
    EXPECT_EQ(cfg_.ReadLong("Not-Confirm-Events"), 1);
    EXPECT_EQ(cfg_.ReadLong("AlwaysOnTop"), -12345); // the Display page was never shown
}

TEST_F(ConfigSheetTest, DaysAreHeldBetweenOneAnd365AndTheFlagsAreWrittenWhenMissing)
{
    // A stored 0 is shown as 1 and 1000 as 365, while 30 is inside the range and shown unchanged.
    const std::pair<LONG, const char*> cases[] = {{0, "1"}, {1000, "365"}, {30, "30"}};
    for (const auto& [stored, shown] : cases) {
        cfg_.WriteLong("CfgPageIndex", 2);
        cfg_.WriteLong("HistoryDays", stored);
        cfg_.DeleteLong("SaveChat");
        cfg_.DeleteLong("HistoryPage");
        // With HistoryEvents at 0 the days edit is disabled, which the `enabled` check below looks
        // for.
        cfg_.WriteLong("HistoryEvents", 0);
        CDialogConfigSheet sheet("Hardcoded caption!");
        std::string text;
        bool enabled = true;
        Run(sheet, [&](HWND window) {
            text = EditText(sheet.m_history.GetSafeHwnd(), IDC_CFG_DAYS);
            enabled = IsWindowEnabled(GetDlgItem(sheet.m_history.GetSafeHwnd(), IDC_CFG_DAYS));
            Press(window, IDCANCEL);
        });
        EXPECT_EQ(text, shown);
        EXPECT_FALSE(enabled); // "keep all" leaves the days off
        // Both keys were deleted and the sheet was cancelled, so these values come from opening
        // the History page and not from OK.
        EXPECT_EQ(cfg_.ReadLong("SaveChat"), 0);
        EXPECT_EQ(cfg_.ReadLong("HistoryPage"), 1);
    }
}

// One value typed into one edit of one page, followed by OK. `key` is the setting watched, and
// `written` is what it must hold if the value is accepted. Refused rows do not use `written`,
// since their key must keep its earlier value.
struct BoundCase {
    const char* name;
    int page;
    int edit;
    const char* text;
    bool accepted;
    const char* key;
    LONG written;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one ConfigSheetTest already has.
class ConfigBoundsTest : public ConfigSheetTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(ConfigBoundsTest, AValueOutsideKeepsTheSheetOpen)
{
    const BoundCase& c = GetParam();
    cfg_.WriteLong("CfgPageIndex", c.page);
    // The days rows need this, as the days edit is disabled while HistoryEvents is 0.
    cfg_.WriteLong("HistoryEvents", 1);
    // 77 equals none of the table's `written` values, so a key left alone cannot be mistaken for
    // one that was stored.
    cfg_.WriteLong(c.key, 77);
    CDialogConfigSheet sheet("Hardcoded caption!");
    bool stayed = false;
    const INT_PTR result = Run(sheet, [&](HWND window) {
        CPropertyPage* page = sheet.GetPage(c.page);
        SetEdit(page->GetSafeHwnd(), c.edit, c.text);
        Press(window, IDOK);
        // A refused OK leaves the window standing with no result yet. Cancel is pressed only then,
        // both to end DoModal and to avoid pressing a button of a sheet that has already closed.
        stayed = IsWindow(window) && sheet.GetResult() == 0;
        if (stayed) Press(window, IDCANCEL);
    });
    EXPECT_EQ(stayed, !c.accepted);
    EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
    // A refusal shows exactly one message box, which Run's callback answers with IDOK. An accepted
    // value shows none.
    EXPECT_EQ(boxes_.size(), c.accepted ? 0u : 1u);
    EXPECT_EQ(cfg_.ReadLong(c.key), c.accepted ? c.written : 77);
}

// The rows sit on both sides of each limit: ports 1024 to 65436 are taken, 1023 and 65437 are not.
// For DaysZero, "0" and OK bring one box, the sheet stays, Cancel ends it and HistoryDays still
// reads 77. A typed 0 is thus refused, whereas a stored 0 is raised to 1 when the page opens.
const BoundCase kBounds[] = {
    {"PortBelow", 3, IDC_CFG_PORT, "1023", false, "FileTransferPort", 0},
    {"PortLowest", 3, IDC_CFG_PORT, "1024", true, "FileTransferPort", 1024},
    {"PortHighest", 3, IDC_CFG_PORT, "65436", true, "FileTransferPort", 65436},
    {"PortAbove", 3, IDC_CFG_PORT, "65437", false, "FileTransferPort", 0},
    {"PortNotANumber", 3, IDC_CFG_PORT, "41x00", false, "FileTransferPort", 0},
    {"DaysZero", 2, IDC_CFG_DAYS, "0", false, "HistoryDays", 0},
    {"DaysMost", 2, IDC_CFG_DAYS, "365", true, "HistoryDays", 365},
    {"DaysAbove", 2, IDC_CFG_DAYS, "366", false, "HistoryDays", 0},
};
// The row's name becomes the end of the test's name, so it must be unique and hold only characters
// that GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigBoundsTest, ::testing::ValuesIn(kBounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigSheetTest, ThePortDefaultsToTheTransfersOwn)
{
    cfg_.WriteLong("CfgPageIndex", 3);
    cfg_.DeleteLong("FileTransferPort");
    CDialogConfigSheet sheet("Hardcoded caption!");
    std::string text;
    Run(sheet, [&](HWND window) {
        text = EditText(sheet.m_network.GetSafeHwnd(), IDC_CFG_PORT);
        Press(window, IDCANCEL);
    });
    EXPECT_EQ(text, "41500");
}

TEST_F(ConfigSheetTest, TheSliderPreviewsAndALevelOfZeroEndsTransparency)
{
    SeeThrough friends;
    friends.CreateHeadless();
    // With 0 stored, the arrow key asks for level 1 and Cancel for 0, giving {1, 0}, and
    // transparency is off afterwards. With 40 stored the list is {41, 0} and transparency stays
    // on. In both rounds it is on while the sheet is open.
    for (const LONG level : {0L, 40L}) {
        cfg_.WriteLong("CfgPageIndex", 1);
        cfg_.WriteLong("TransparencyLevel", level);
        // Both rounds share one friends window, so the first round's levels must go before the
        // second is compared.
        friends.levels.clear();
        CDialogConfigSheet sheet("Hardcoded caption!");
        sheet.SetFriendsWindow(&friends);
        bool enabledWhileOpen = false;
        Run(sheet, [&](HWND window) {
            enabledWhileOpen = friends.IsTransparencyEnabled();
            HWND slider = GetDlgItem(sheet.m_display.GetSafeHwnd(), IDC_CFG_TRANSPARENCY);
            // Key names no window, so the slider needs the focus to receive the arrow.
            SetFocus(slider);
            driver_.Key(0x27); // one step right: previewed
            Press(window, IDCANCEL);
        });
        EXPECT_TRUE(enabledWhileOpen);
        EXPECT_EQ(friends.levels, (std::vector<int>{static_cast<int>(level) + 1, 0}));
        EXPECT_EQ(friends.IsTransparencyEnabled() != FALSE, level != 0) << level;
    }
    friends.DestroyWindow();
}

TEST_F(ConfigSheetTest, ClearRemovesOnlyThisUsersFilesAndFollowsNoLink)
{
    // The profile folder is spelled with backslashes, while std::filesystem and symlink need the
    // host's form of the path.
    const std::string folder = core::ToHostPath((cfg_.ProfileFolder() + "Core\\q").c_str());
    std::filesystem::create_directories(folder);
    BSTR b = nullptr;
    // The file names must begin with the exact current user, so it is asked for here. The BSTR
    // belongs to the caller and is freed after its text has been copied.
    cfg_.app->GetCurrentUser(&b);
    const std::string user = com::AnsiFromBstr(b);
    SysFreeString(b);
    testsupport::TempFolder outside("cordeline-outside");
    friendstest::WriteAll(outside.path + "/precious.his", "keep");
    // For a user cfg9 these are "cfg9%bob.his", "cfg9%a%2Fb.his" and "cfg9%.his". A percent escape
    // in the second part, or nothing there at all, still leaves the file this user's.
    const std::string mine[] = {user + "%bob.his", user + "%a%2Fb.his", user + "%.his"};
    // "cfg92%bob.his" belongs to a user whose name merely starts the same. In "cfg9%25x%bob.his"
    // the %25 is an escaped percent sign, so its user is "cfg9%x", although the name begins with
    // "cfg9%". The last two have this user's prefix but another extension.
    const std::string others[] = {user + "2%bob.his", user + "%25x%bob.his", user + "%bob.q", user + "%bob.tmp"};
    for (const auto& n : mine) friendstest::WriteAll(folder + "/" + n, "x");
    for (const auto& n : others) friendstest::WriteAll(folder + "/" + n, "x");
    // The link's name fits this user's pattern, so only its being a link can spare it. ASSERT is
    // used because the later checks would prove nothing without the link.
    ASSERT_EQ(symlink((outside.path + "/precious.his").c_str(), (folder + "/" + user + "%link.his").c_str()), 0);

    cfg_.WriteLong("CfgPageIndex", 2);
    CDialogConfigSheet sheet("Hardcoded caption!");
    Run(
        sheet,
        [&](HWND window) {
            Press(sheet.m_history.GetSafeHwnd(), IDC_CFG_CLEAR);
            Press(window, IDCANCEL);
        },
        IDYES);
    // Run answered the question with IDYES, and it must have been the only box.
    EXPECT_EQ(boxes_, std::vector<std::string>{"Delete every recorded event?"});
    for (const auto& n : mine) EXPECT_FALSE(std::filesystem::exists(folder + "/" + n)) << n;
    for (const auto& n : others) EXPECT_TRUE(std::filesystem::exists(folder + "/" + n)) << n;
    // is_symlink looks at the link itself, whereas exists would follow it to the target.
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + user + "%link.his"));
    EXPECT_EQ(friendstest::ReadAll(outside.path + "/precious.his"), "keep");
}

TEST_F(ConfigSheetTest, GoldensOfTheFourPages)
{
    const char* names[] = {"config-general", "config-display", "config-history", "config-network"};
    for (int page = 0; page < 4; ++page) {
        // Values that the pages display are fixed before each sheet opens, so that the pictures do
        // not depend on defaults. The page number also picks the golden's name.
        cfg_.WriteLong("CfgPageIndex", page);
        cfg_.WriteLong("HistoryDays", 7);
        cfg_.WriteLong("HistoryEvents", 1);
        cfg_.WriteLong("FileTransferPort", 41500);
        cfg_.WriteLong("TransparencyLevel", 20);
        CDialogConfigSheet sheet("Hardcoded caption!");
        Run(sheet, [&](HWND window) {
            // EXPECT and not ASSERT: an ASSERT that failed would return from the lambda before
            // Cancel is pressed, and DoModal would go on waiting.
            EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(window),
                                                   std::string(CORDELINE_GOLDEN_DIR) + "/" + names[page] + ".png", 0));
            Press(window, IDCANCEL);
        });
    }
}

} // namespace configsheettest
