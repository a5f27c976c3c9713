// What a person sees of the room window, as numbers: the sessions of a
// group as large icons with their overlays and as the report view with its
// status tiles, the list's menu and the session panel, drawn by the window
// layer and compared with golden images.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GoldenImage.h"
#include "LobbyTestSupport.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Mirrendel/DialogRoomSdk.h"
#include "Mirrendel/GroupEntry.h"
#include "Ossary/Messages.h"
#include "testsupport/WindowDriver.h"
#include "ui/Menu.h"

namespace roomgoldentest {

const std::string kGolden = MIRRENDEL_GOLDEN_DIR;

// The room with Kelvra taken for installed, as on a player's machine.
class InstalledRoom : public CDialogRoomSdk {
public:
    using CDialogRoomSdk::CDialogRoomSdk;

protected:
    bool IsGameInstalled(const std::string&, const GameInfo&, bool) override { return true; }
};

class RoomGoldenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("gwen", &app_, &config_));
        static const bool registered = [] {
            WNDCLASSEXA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "RoomGoldenLobby";
            return RegisterClassExA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        parent_ = CreateWindowExA(0, "RoomGoldenLobby", "", WS_POPUP | WS_VISIBLE, 20, 20, 480, 320, nullptr, nullptr,
                                  nullptr, nullptr);
        host_.Attach(parent_);
        room_ = std::make_unique<InstalledRoom>(&host_);
        // A box would wait for a person: each one is told and answered, and
        // a test that meets one fails instead of waiting for ever.
        driver_.OnModal([this](HWND window) {
            ADD_FAILURE() << "a box: " << driver_.ModalTitles().back();
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        });
        room_->SetRoomTypeKeys("KELVRA");
        room_->SetRequestSink([](const CMessage&) {});
        ASSERT_TRUE(room_->Create(IDD_ROOM, &host_));
        MoveWindow(room_->GetSafeHwnd(), 0, 0, 480, 320, TRUE);
        ShowWindow(room_->GetSafeHwnd(), SW_SHOW);
        // The group 10 entered, with four sessions: open, private, full and
        // started but open.
        room_->Connect(1);
        In(new CMessageTqNetInSessionNewBasicGroup("Kelvra", 10, 0, 500, 0, 0, 0, "", 0, "", "KELVRA", ""));
        room_->JoinGroup(10);
        In(new CMessageTqNetInSessionJoinSession(1, 0, 10));
        const struct {
            int32_t id;
            const char* name;
            int players;
            int config;
        } sessions[] = {{20, "Duel", 2, 0},
                        {21, "Friends only", 3, static_cast<int>(mirrendel::kGroupFlagPrivate)},
                        {22, "Full house", 8, 0},
                        {23, "Drop in", 5,
                         static_cast<int>(mirrendel::kGroupFlagStarted | mirrendel::kGroupFlagOpenWhileStarted)}};
        for (const auto& s : sessions)
            In(new CMessageTqNetInSessionNewSession(s.name, s.id, 8, 0, s.players, 0, "", s.config, "", "KELVRA", 10,
                                                    "", "", "10.0.0.5", ""));
        driver_.Pump();
    }
    void TearDown() override
    {
        if (room_ && room_->GetSafeHwnd()) room_->DestroyWindow();
        room_.reset();
        DestroyWindow(parent_);
        if (config_) config_->Release();
        if (app_) app_->Release();
        CoUninitialize();
    }
    void In(CMessage* m) { room_->OnObserverUpdate(m->GetMessageType(), m); }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    HWND parent_ = nullptr;
    VoControl host_;
    std::unique_ptr<CDialogRoom> room_;
};

TEST_F(RoomGoldenTest, IconAndReportViewsOfFourSessions)
{
    ASSERT_EQ(room_->List().GetItemCount(), 4);
    room_->SetViewMode(0);
    driver_.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(room_->GetSafeHwnd()), kGolden + "/room_icons.png", 0));
    room_->SetViewMode(1);
    driver_.Pump();
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(room_->GetSafeHwnd()), kGolden + "/room_report.png", 0));
}

// The list's context menu over a selected session (join, refresh ping, the
// two views).
TEST_F(RoomGoldenTest, TheContextMenuOverASession)
{
    room_->SetViewMode(1);
    LVITEMA selected{};
    selected.stateMask = selected.state = LVIS_SELECTED;
    room_->List().Send(LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&selected));
    int shots = 0;
    driver_.OnModal([&](HWND window) {
        ++shots;
        EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(window), kGolden + "/room_context_menu.png", 0));
        EndMenu();
    });
    room_->ShowContextMenu(POINT{80, 80});
    EXPECT_EQ(shots, 1);
}

// The session panel: in a session the list gives way to the member's
// waiting text, the session's tool bar in place of the folder's.
TEST_F(RoomGoldenTest, TheSessionPanelOfAMember)
{
    room_->JoinGroup(20);
    In(new CMessageTqNetInSessionJoinSession(1, 0, 20));
    driver_.Pump();
    ASSERT_EQ(room_->CurrentSessionId(), 20);
    EXPECT_EQ(room_->StatusText(), lobbytest::Translated("DialogSession.Messages.WaitForMaster"));
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(room_->GetSafeHwnd()), kGolden + "/room_session_panel.png", 0));
}

} // namespace roomgoldentest
