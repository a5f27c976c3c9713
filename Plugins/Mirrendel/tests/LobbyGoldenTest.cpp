// What a person sees of the lobby, as numbers: the browser and lobby views
// and both menus, drawn by the window layer and compared with golden images.
#include <string>

#include "GoldenImage.h"
#include "LobbyTestSupport.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Limner/VoMenu.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/LobbyBrowser.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/MirrendelModule.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "ui/Menu.h"

namespace {

// Opens the lobby at a fixed place and size with fixed settings, takes snapshots of it through the
// window driver and compares them with stored pictures. The settings are written before the lobby
// is prepared, so that nothing another test left for the same user changes the picture. The views
// are drawn directly, while the menus are caught by the modal handler as they open.
const std::string kGolden = MIRRENDEL_GOLDEN_DIR;

class LobbyGoldenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("bob", &app_, &config_));
        const std::string root = mirrendel::AppText(app_, &ICoAppInfo::GetAppUserProfilePath);
        lobbytest::Bstr f((root + "Core\\Tq.ini").c_str()), s("DynamicContent"), k("PlayNowURL"),
            v("https://play.example/%s/now?x=1");
        config_->SetConfigStringEx(f.b, s.b, k.b, v.b);
        // Another test of the same user may have moved the splitter: the skin's place.
        mirrendel::SaveSplitterPositions(config_, mirrendel::AppText(app_, &ICoAppInfo::GetCurrentUserConfigFile), {});
        lobby_ = std::make_unique<CDialogLobby>();
        ASSERT_EQ(lobby_->Prepare(), S_OK);
        ASSERT_TRUE(lobby_->Create(IDD_LOBBY, nullptr));
        // The stored pictures depend on this size; changing it means making them again.
        MoveWindow(lobby_->GetSafeHwnd(), 40, 30, 600, 450, TRUE);
        ShowWindow(lobby_->GetSafeHwnd(), SW_SHOW);
        lobby_->HandleSwitch("sg", "Kelvra");
        driver_.Pump();
    }
    void TearDown() override
    {
        if (lobby_ && lobby_->GetSafeHwnd()) lobby_->DestroyWindow();
        lobby_.reset();
        config_->Release();
        app_->Release();
        CoUninitialize();
    }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    std::unique_ptr<CDialogLobby> lobby_;
};

TEST_F(LobbyGoldenTest, BrowserAndLobbyViews)
{
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(lobby_->GetSafeHwnd()), kGolden + "/lobby_browser.png", 0));
    lobby_->SetView(CDialogLobby::kLobbyView);
    // Lets the change of view be painted before the snapshot is taken.
    driver_.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(lobby_->GetSafeHwnd()), kGolden + "/lobby_view.png", 0));
}

TEST_F(LobbyGoldenTest, BothMenus)
{
    int shots = 0;
    driver_.OnModal([&](HWND window) {
        ++shots;
        // The handler serves both menus, and their order of opening picks the picture: the options
        // menu has to be shown first.
        const char* name = shots == 1 ? "/lobby_options_menu.png" : "/lobby_system_menu.png";
        EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(window), kGolden + name, 0)) << name;
        // Closes the menu, so that the call that showed it returns and the next one can open.
        driver_.Key(VK_ESCAPE);
    });
    lobby_->ShowOptionsMenu();
    lobby_->ShowSystemMenu(POINT{5, 20});
    // The comparisons run only inside the handler, so without this check a menu that never opened
    // would pass unnoticed.
    EXPECT_EQ(shots, 2);
}

} // namespace
