// The lobby window on the facade's login and loss messages: its flags, the
// boxes, the messages held while the user plays and the reconnection.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "LobbyTestSupport.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Limner/Limner.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/MirrendelIds.h"
#include "Mirrendel/MirrendelModule.h"
#include "Ossary/CMessage.h"
#include "client/CTqNet.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"

namespace {

// Drives a real lobby window through messages sent by the facade and reads back its connection
// flags, its current view, the count of reconnections and the texts of the boxes it raised.
// Deliver hands a message to the network instance and pumps until the window has been still for a
// while; any box that opens meanwhile is recorded and answered by the handler that SetUp installs.
// The reconnection count belongs to the class and not to one window, so it is reset before and
// after each test.
constexpr LONG kPlayingStatus = 1000001;

std::string Translated(const char* key)
{
    return static_cast<const char*>(GetTranslator(mirrendel::ResourceModule())->Lookup(key));
}

class LobbyConnectionWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A user of its own: the lobby saves its splitters in the user's file when it closes.
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("dana", &app_, &config_));
        // A count left by an earlier test would make the first loss here behave like a second one,
        // which asks before it reconnects.
        mirrendel::LobbyConnection::ResetReconnectionCountForTest();
        // Installed before the lobby exists, so that no box can open unanswered and block the
        // pump. Each box takes the next button from answers_, and IDOK once the queue is empty.
        driver_.OnModal([this](HWND box) {
            char text[512] = {};
            GetWindowTextA(driver_.Find(box, IDC_MESSAGE_TEXT), text, sizeof text);
            boxes_.push_back(text);
            int answer = IDOK;
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
            driver_.Click(driver_.Find(box, answer));
        });
        lobby_ = std::make_unique<CDialogLobby>();
        ASSERT_EQ(lobby_->Prepare(), S_OK);
        ASSERT_TRUE(lobby_->Create(IDD_LOBBY, nullptr));
        ShowWindow(lobby_->GetSafeHwnd(), SW_SHOW);
        driver_.Pump();
    }
    void TearDown() override
    {
        // Needed when a test ends while still playing, as the last one does; it has to come before
        // app_ is released.
        if (playing_) app_->RemoveGameStatus(kPlayingStatus);
        if (lobby_ && lobby_->GetSafeHwnd()) lobby_->DestroyWindow();
        lobby_.reset();
        mirrendel::LobbyConnection::ResetReconnectionCountForTest();
        // An ASSERT in SetUp can stop it before these pointers are filled, and TearDown still runs
        // then. The window and both interfaces go before CoUninitialize.
        if (config_) config_->Release();
        if (app_) app_->Release();
        CoUninitialize();
    }
    void SetPlaying(bool on)
    {
        // Keeps the set and remove calls paired, so a repeated call cannot set the status twice
        // and leave one behind.
        if (on == playing_) return;
        playing_ = on;
        if (on) app_->SetGameStatus(kPlayingStatus);
        else app_->RemoveGameStatus(kPlayingStatus);
    }
    // Sends a message through the facade and waits until the window took it.
    void Deliver(int type)
    {
        CMessage m(type);
        TqNetInstance()->AddMessage(m);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The facade posts from its dispatch thread; the lost message is
        // posted in turn, so pump a little after the first sign.
        for (int quiet = 0; quiet < 20 && std::chrono::steady_clock::now() < until;) {
            const size_t before = boxes_.size();
            const int flags = lobby_->ConnectionFlags();
            const size_t held = lobby_->Connection().DeferredCount();
            driver_.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            quiet = (before == boxes_.size() && flags == lobby_->ConnectionFlags() &&
                     held == lobby_->Connection().DeferredCount())
                        ? quiet + 1
                        : 0;
        }
    }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    std::unique_ptr<CDialogLobby> lobby_;
    std::vector<std::string> boxes_;
    std::deque<int> answers_;
    bool playing_ = false;
};

TEST_F(LobbyConnectionWindowTest, LosingOneServiceKeepsTheOtherQuiet)
{
    // 85 sets bit 1 and 155 sets bit 2, giving 3. 130 clears bit 1 only, so 2 is left and the loss
    // stays silent.
    Deliver(85);
    Deliver(155);
    EXPECT_EQ(lobby_->ConnectionFlags(), 3);
    Deliver(130);
    EXPECT_EQ(lobby_->ConnectionFlags(), 2);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(mirrendel::LobbyConnection::ReconnectionCount(), 0);
    Deliver(17); // another type: no effect
    EXPECT_EQ(lobby_->ConnectionFlags(), 2);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(LobbyConnectionWindowTest, TheFirstLossReconnectsAtOnceTheSecondAsksAndNoGoesToTheBrowser)
{
    Deliver(85);
    Deliver(130);
    EXPECT_EQ(boxes_, (std::vector<std::string>{Translated("DialogSession.SessionError.ArenaDisconnected")}));
    EXPECT_EQ(mirrendel::LobbyConnection::ReconnectionCount(), 1);
    EXPECT_EQ(lobby_->CurrentView(), CDialogLobby::kLobbyView);

    boxes_.clear();
    // The notice takes IDOK and the question takes IDNO. The count still rises to 2, so it counts
    // the loss even when the user declines, and only the view shows the refusal.
    answers_ = {IDOK, IDNO};
    Deliver(155);
    Deliver(156);
    EXPECT_EQ(boxes_, (std::vector<std::string>{Translated("DialogSession.SessionError.ArenaDisconnected"),
                                                Translated("DialogLobby.General.ReconnectArena")}));
    EXPECT_EQ(mirrendel::LobbyConnection::ReconnectionCount(), 2);
    EXPECT_EQ(lobby_->CurrentView(), CDialogLobby::kBrowserView);
}

TEST_F(LobbyConnectionWindowTest, ALossWhilePlayingWaitsForTheNextActivation)
{
    Deliver(85);
    SetPlaying(true);
    Deliver(130);
    EXPECT_EQ(lobby_->ConnectionFlags(), 1); // held back
    EXPECT_EQ(lobby_->Connection().DeferredCount(), 1u);
    EXPECT_TRUE(boxes_.empty());

    SetPlaying(false);
    SendMessageA(lobby_->GetSafeHwnd(), WM_APP_LOBBY_ACTIVATED, 0, 0);
    // Type 17 changes nothing in the window; it is sent for Deliver's pumping, which lets the
    // replayed loss and its box run to the end.
    Deliver(17);
    EXPECT_EQ(lobby_->ConnectionFlags(), 0);
    EXPECT_EQ(lobby_->Connection().DeferredCount(), 0u);
    EXPECT_EQ(boxes_, (std::vector<std::string>{Translated("DialogSession.SessionError.ArenaDisconnected")}));
    EXPECT_EQ(mirrendel::LobbyConnection::ReconnectionCount(), 1);
}

TEST_F(LobbyConnectionWindowTest, LosingBothWhilePlayingOnlyTellsAndNeverReconnects)
{
    Deliver(85);
    // The loss handled while the user plays: a replay runs it without holding.
    SetPlaying(true);
    // Posted straight to the window, because a loss sent through the facade would be held while
    // playing, as the previous test shows.
    PostMessageA(lobby_->GetSafeHwnd(), WM_APP_CONNECTION_LOST, 1, 1);
    Deliver(17);
    EXPECT_EQ(boxes_, (std::vector<std::string>{Translated("DialogLobby.General.Disconnected")}));
    EXPECT_EQ(mirrendel::LobbyConnection::ReconnectionCount(), 0);
    EXPECT_EQ(lobby_->CurrentView(), CDialogLobby::kBrowserView);
}

} // namespace
