// The settings sheet's Game page (for the catalogue's game "SOLO", written
// by the shared start): there only for a game with a plain key and
// an option file, filled by the configuration component, named after the
// game, and a location the component refuses keeps it open on Retry.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LobbyTestSupport.h"
#include "Mirrendel/ConfigPropertySheet.h"
#include "Mirrendel/LobbyConfig.h"
#include "core/PathMapper.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"

// Named: the tests are built together in one unit.
namespace lobbygamepage {

namespace fs = std::filesystem;

const char* const kOptions = "<products><game><basicinfo><client mode=\"CMD\" arg=\"-x\"/></basicinfo></game></products>";

class LobbyGamePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("dave", &app_, &config_));
        root_ = mirrendel::AppText(app_, &ICoAppInfo::GetAppUserProfilePath);
        const std::string file = mirrendel::AppText(app_, &ICoAppInfo::GetCurrentUserConfigFile);
        lobbytest::Bstr f(file.c_str()), s("Profile"), k("LobbyCfgPageIndex");
        config_->DeleteConfigKeyEx(f.b, s.b, k.b);
        // The folder the program finds by "Core\Xml": the tests of one process
        // share the profile, and a lobby's downloads may have made it as
        // "Core\xml" (names match without regard to case there).
        xml_ = core::ToHostPath(root_ + "Core\\Xml") + "/";
        fs::create_directories(xml_);
        core::RefreshListings(); // made behind the program's back: seen now, not once the watcher woke
    }
    void TearDown() override
    {
        fs::remove(xml_ + "SOLO.xml");
        fs::remove(xml_ + "SO.LO.xml");
        config_->Release();
        app_->Release();
        CoUninitialize();
    }
    // Runs the sheet for the game; `work` sees it up and picks the button
    // that ends it; message boxes are answered with `answer` and their texts kept.
    void Run(const std::string& game, std::function<int(CConfigPropertySheet&)> work)
    {
        CConfigPropertySheet sheet;
        sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
        driver_.OnModal([&](HWND window) {
            if (HWND text = driver_.Find(window, IDC_MESSAGE_TEXT)) {
                char buffer[256] = {};
                GetWindowTextA(text, buffer, sizeof buffer);
                boxes_.push_back(buffer);
                driver_.Click(driver_.Find(window, answer_));
                return;
            }
            driver_.Click(driver_.Find(window, work(sheet)));
        });
        sheet.SetGameKey(game);
        sheet.AddPages();
        sheet.DoModal();
    }
    // Asks the sheet to leave its page for the first, as a tab click does;
    // true when the page refused.
    bool Leave(CConfigPropertySheet& sheet)
    {
        NMHDR changing{sheet.GetTabControl(), 0, TCN_SELCHANGING};
        return SendMessageA(sheet.GetSafeHwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&changing)) != 0;
    }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    std::string root_, xml_;
    std::vector<std::string> boxes_;
    int answer_ = IDCANCEL;
};

struct PagesCase {
    const char* game;
    const char* optionFile; // written below "Core/Xml/", or null
    int pages;
};

class GamePagesTest : public LobbyGamePageTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(GamePagesTest, TheGamePageNeedsAPlainKeyAndItsOptionFile)
{
    if (GetParam().optionFile) std::ofstream(xml_ + GetParam().optionFile) << kOptions;
    core::RefreshListings();
    int pages = -1;
    Run(GetParam().game, [&](CConfigPropertySheet& s) {
        pages = s.GetPageCount();
        return IDCANCEL;
    });
    EXPECT_EQ(pages, GetParam().pages);
}

const PagesCase kPages[] = {
    {"SOLO", "SOLO.xml", 3},
    {"SOLO", nullptr, 2},
    {"", "SOLO.xml", 2},
    {"SO.LO", "SO.LO.xml", 2}, // not a plain key: no file is looked for
};

INSTANTIATE_TEST_SUITE_P(Games, GamePagesTest, ::testing::ValuesIn(kPages));

TEST_F(LobbyGamePageTest, TheComponentFillsThePageAndARefusedLocationKeepsItOnRetry)
{
    std::ofstream(xml_ + "SOLO.xml") << kOptions;
    core::RefreshListings();
    Run("SOLO", [&](CConfigPropertySheet& s) {
        TCITEMA item{};
        char text[64] = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(s.GetTabControl(), TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(text, "Solo Run");
        EXPECT_TRUE(s.SetActivePage(2));
        driver_.Pump();
        HWND page = s.m_pageGame->GetSafeHwnd();
        EXPECT_NE(GetWindow(page, GW_CHILD), nullptr); // the component's controls

        // No location for a game with its own program: the component refuses.
        answer_ = IDRETRY;
        EXPECT_TRUE(Leave(s));
        answer_ = IDCANCEL;
        EXPECT_FALSE(Leave(s));
        EXPECT_EQ(boxes_.size(), 2u);
        return IDCANCEL;
    });
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_[0], "The game's location is not valid. Choose the folder that holds the game's program.");
}

} // namespace lobbygamepage
