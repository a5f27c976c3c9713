// What a person sees of the player list, as numbers: the not-available
// lines, the lobby and room views with ping icons and with digits (a staff
// name and a busy member in their colours), and both member menus, drawn by
// the window layer and compared with golden images.
#include <gtest/gtest.h>

#include "GoldenImage.h"
#include "PlayerListTestSupport.h"

namespace playerlistgoldentest {

using playerlisttest::MemberJoined;
using playerlisttest::NewRoom;
using playerlisttest::RoomJoined;
using playerlisttest::StateChanged;

const std::string kGolden = MIRRENDEL_GOLDEN_DIR;

class PlayerListGoldenTest : public playerlisttest::PlayerListFixture {
protected:
    // Lobby 5 with five members: the user, two measured, a staff member
    // and one in the running session 40.
    void FillLobby()
    {
        InLobby();
        In(NewRoom(40, "Evening", 5, "bram"));
        for (const char* n : {"nadia", "bram", "cleo", "obraJo", "dov"}) In(MemberJoined(n, 5, std::string(n) == "dov" ? "" : "10.0.0.7"));
        In(MemberJoined("bram", 40));
        In(StateChanged(40, 8));
        pings_->Raise(periodic_, 0, "bram", 45);
        pings_->Raise(periodic_, 0, "cleo", 420);
        pings_->Raise(periodic_, 0, "obraJo", 120);
        driver_.Pump();
        list_->SortByColumn(1);
        driver_.Pump();
    }
    bool Matches(const char* name) { return testsupport::MatchesGolden(driver_.Snapshot(list_->GetSafeHwnd()), kGolden + name, 0); }
};

TEST_F(PlayerListGoldenTest, NotAvailableAndTheLobbyViewInIconsAndDigits)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    EXPECT_TRUE(Matches("/players_not_available.png"));
    FillLobby();
    EXPECT_TRUE(Matches("/players_lobby_icons.png"));
    list_->SetDigitPing(true);
    driver_.Pump();
    EXPECT_TRUE(Matches("/players_lobby_digits.png"));
}

TEST_F(PlayerListGoldenTest, TheRoomViewWithItsMaster)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    InLobby();
    In(RoomJoined(40));
    In(NewRoom(40, "Evening", 5, "bram"));
    for (const char* n : {"bram", "nadia", "cleo"}) In(MemberJoined(n, 40));
    pings_->Raise(periodic_, 0, "bram", 64);
    driver_.Pump();
    EXPECT_TRUE(Matches("/players_room_digits.png"));
}

TEST_F(PlayerListGoldenTest, BothMemberMenus)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    FillLobby();
    HWND bar = lobbytest::MakeClientWindow("DmButtonbar v4");
    auto select = [&](const char* name) {
        LVITEMA s{};
        s.stateMask = s.state = LVIS_SELECTED;
        list_->List().Send(LVM_SETITEMSTATE, static_cast<WPARAM>(list_->RowOf(name)), reinterpret_cast<LPARAM>(&s));
    };
    int shots = 0;
    driver_.OnModal([&](HWND window) {
        ++shots;
        const char* name = shots == 1 ? "/players_lobby_menu.png" : "/players_room_menu.png";
        EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(window), kGolden + name, 0)) << name;
        driver_.Key(VK_ESCAPE);
    });
    SetCursorPos(60, 60);
    select("bram");
    list_->OnListRightClick();
    In(RoomJoined(40));
    In(NewRoom(40, "Evening", 5, "nadia"));
    In(MemberJoined("bram", 40));
    select("bram");
    list_->OnListRightClick();
    EXPECT_EQ(shots, 2);
    DestroyWindow(bar);
}

} // namespace playerlistgoldentest
