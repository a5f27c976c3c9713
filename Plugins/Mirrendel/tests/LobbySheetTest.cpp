// The lobby's settings sheet: OK alone writes, "LSStyle" 5 reads as the icon
// view, the page index comes back, "AutoSortPlayerList" as the lobby wrote
// it, and how its two tabs look.
#include <string>

#include "GoldenImage.h"
#include "LobbyTestSupport.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Mirrendel/ConfigPropertySheet.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/MirrendelModule.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"

namespace {

const std::string kSheetGolden = MIRRENDEL_GOLDEN_DIR;

// Tests share bob's stored profile: SetUp empties the keys they use, Store plants a starting
// value, Run shows the sheet and ends it with a chosen button, and Stored reads what was left
// behind.
class LobbySheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion inside the helper returns from the helper alone; this wrapper makes
        // SetUp stop as well, before app_ is used below.
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("bob", &app_, &config_));
        file_ = mirrendel::AppText(app_, &ICoAppInfo::GetCurrentUserConfigFile);
        // The profile outlives a test, so a value left by an earlier one would hide the
        // missing-key defaults. A test that relies on another key being absent needs it in this
        // list.
        for (const char* key : {"LSStyle", "ToolbarMode", "LobbyCfgPageIndex", "HideFullGames", "AutoSortPlayerList",
                                "DigitPing"}) {
            lobbytest::Bstr f(file_.c_str()), s("Profile"), k(key);
            config_->DeleteConfigKeyEx(f.b, s.b, k.b);
        }
    }
    void TearDown() override
    {
        // Both interfaces go before CoUninitialize, which may unload the libraries that their
        // Release calls run in.
        config_->Release();
        app_->Release();
        CoUninitialize();
    }
    // Gives -1 for a key that can't be read, which keeps "never written" apart from a stored 0.
    LONG Stored(const char* key)
    {
        LONG v = -1;
        if (FAILED(mirrendel::ReadConfigLong(config_, file_, "Profile", key, v))) return -1;
        return v;
    }
    void Store(const char* key, LONG v) { mirrendel::WriteConfigLong(config_, file_, "Profile", key, v); }
    bool Checked(HWND page, int id) { return SendMessageA(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // Runs the sheet; `work` sees it up and picks the button that ends it.
    INT_PTR Run(CDialogLobby* lobby, std::function<int(CConfigPropertySheet&)> work)
    {
        // DoModal doesn't return until the sheet closes, so the work is hooked up beforehand and
        // reaches the sheet through this pointer, captured by reference and filled in before
        // DoModal runs.
        CConfigPropertySheet* shown = nullptr;
        std::unique_ptr<CConfigPropertySheet> sheet;
        driver_.OnModal([&](HWND window) {
            ASSERT_NE(shown, nullptr);
            const int button = work(*shown);
            driver_.Click(driver_.Find(window, button));
        });
        sheet = std::make_unique<CConfigPropertySheet>();
        sheet->m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP; // as the lobby opens it
        shown = sheet.get();
        // A null lobby leaves the sheet without a game key, the case in which the room types box
        // stays hidden.
        if (lobby) sheet->SetGameKey(lobby->GetSettingsGame());
        sheet->AddPages();
        return sheet->DoModal();
    }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    std::string file_;
};

TEST_F(LobbySheetTest, AStrangeStyleReadsAsIconsAndOkWritesIt)
{
    Store("LSStyle", 5);
    // The box checks sit in the callback because the pages have windows only while the sheet is
    // up.
    const INT_PTR r = Run(nullptr, [&](CConfigPropertySheet& s) {
        HWND general = s.m_pageGeneral.GetSafeHwnd();
        EXPECT_TRUE(Checked(general, IDC_CFG_VIEW_ICONS));
        EXPECT_FALSE(Checked(general, IDC_CFG_VIEW_DETAILS));
        EXPECT_TRUE(Checked(general, IDC_CFG_TOOLBAR_TEXT)); // no "ToolbarMode": text and icons
        return IDOK;
    });
    EXPECT_EQ(r, IDOK);
    // The 5 was shown as icons, and OK stores what the box shows, so 5 becomes 0.
    EXPECT_EQ(Stored("LSStyle"), 0);
    EXPECT_EQ(Stored("ToolbarMode"), 0);
}

TEST_F(LobbySheetTest, CancelWritesOnlyThePageIndex)
{
    // Both keys start at 1 and both boxes are changed below, so a Cancel that saved would leave 0
    // in them.
    Store("LSStyle", 1);
    Store("HideFullGames", 1);
    const INT_PTR r = Run(nullptr, [&](CConfigPropertySheet& s) {
        HWND general = s.m_pageGeneral.GetSafeHwnd();
        EXPECT_TRUE(Checked(general, IDC_CFG_VIEW_DETAILS));
        driver_.Click(GetDlgItem(general, IDC_CFG_VIEW_ICONS));
        // A page's window is created when the page is first shown, so the switch has to come
        // before its handle is taken.
        s.SetActivePage(1);
        driver_.Pump();
        HWND advanced = s.m_pageAdvanced.GetSafeHwnd();
        EXPECT_TRUE(Checked(advanced, IDC_CFG_HIDE_FULL));
        driver_.Click(GetDlgItem(advanced, IDC_CFG_HIDE_FULL));
        return IDCANCEL;
    });
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(Stored("LSStyle"), 1);
    EXPECT_EQ(Stored("HideFullGames"), 1);
    EXPECT_EQ(Stored("DigitPing"), -1); // a missing key is not written back
    // The key was absent at the start; 1 is the page that was active at Cancel.
    EXPECT_EQ(Stored("LobbyCfgPageIndex"), 1);
}

TEST_F(LobbySheetTest, OkWritesEveryBoxAndThePageComesBack)
{
    Store("LobbyCfgPageIndex", 1);
    const INT_PTR r = Run(nullptr, [&](CConfigPropertySheet& s) {
        EXPECT_EQ(s.GetActiveIndex(), 1);
        HWND advanced = s.m_pageAdvanced.GetSafeHwnd();
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(advanced, IDC_CFG_ROOM_TYPES))); // no game: no room types
        driver_.Click(GetDlgItem(advanced, IDC_CFG_DIGIT_PING));
        return IDOK;
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(Stored("DigitPing"), 1);
    // Unlike Cancel, OK turns a missing key into a stored 0 for a box nobody touched.
    EXPECT_EQ(Stored("HideFullGames"), 0);
    EXPECT_EQ(Stored("LSStyle"), 0); // the first page came up with the sheet: it writes too
    Store("LobbyCfgPageIndex", 7); // out of range: the first page
    Run(nullptr, [&](CConfigPropertySheet& s) {
        EXPECT_EQ(s.GetActiveIndex(), 0);
        return IDCANCEL;
    });
}

TEST_F(LobbySheetTest, TheSortingDefaultIsTheLobbysOne)
{
    // The sheet alone would read a missing key as 0; the lobby writes 1 first.
    CDialogLobby lobby;
    ASSERT_EQ(lobby.Prepare(), S_OK);
    ASSERT_TRUE(lobby.Create(IDD_LOBBY, nullptr));
    EXPECT_EQ(Stored("AutoSortPlayerList"), 1);
    Run(&lobby, [&](CConfigPropertySheet& s) {
        s.SetActivePage(1);
        driver_.Pump();
        EXPECT_TRUE(Checked(s.m_pageAdvanced.GetSafeHwnd(), IDC_CFG_SORT_PLAYERS));
        // OK writes the ticked box back as 1; had the missing key been read as 0, this would store
        // 0.
        return IDOK;
    });
    EXPECT_EQ(Stored("AutoSortPlayerList"), 1);
    lobby.DestroyWindow();
}

TEST_F(LobbySheetTest, BothTabsLook)
{
    Run(nullptr, [&](CConfigPropertySheet& s) {
        EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(s.GetSafeHwnd()), kSheetGolden + "/sheet_general.png", 0));
        s.SetActivePage(1);
        driver_.Pump();
        // The pump before this lets the newly shown page paint before its picture is taken.
        EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(s.GetSafeHwnd()), kSheetGolden + "/sheet_advanced.png", 0));
        return IDCANCEL;
    });
}

} // namespace
