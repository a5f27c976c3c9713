// The player list on the service's messages and the recording ping
// component: its journal, tables and rows, ping cells and rounds, sorting,
// the member menu and its commands, and the profile.
#include <gtest/gtest.h>

#include "Limner/VoMenu.h"
#include "PlayerListTestSupport.h"

namespace playerlisttest {

using PlayerListTest = PlayerListFixture;

// The cases share one open window and run in table order, so each message meets whatever state the
// earlier ones left; a new case belongs where that state suits it. Only the first line written is
// compared, which leaves a handler free to write further lines after its own.
TEST_F(PlayerListTest, EveryHandledMessageWritesItsJournalLine)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct {
        CMessage* message;
        const char* line;
    } cases[] = {
        {new CMessageTqNetOutLoginSleep(), "MSGTYP_TQNET_OUT_LOGINSLEEP"},
        {new CMessageTqNetOutLoginWakeUp(), "MSGTYP_TQNET_OUT_LOGINWAKEUP"},
        {new CMessageTqNetInSessionCreateSession(39, 0, "S", 70), "MSGTYP_TQNET_IN_SESSIONCREATESESSION"},
        {new CMessageTqNetInSessionGroupInfo("S", 71, 1, 8, 0, 0, 0, "", 0, "", "KELVRA", "", "", "", ""),
         "MSGTYP_TQNET_IN_SESSIONGROUPINFO"},
        {new CMessageTqNetInSessionJoinSession(39, 0, 71), "MSGTYP_TQNET_IN_SESSIONJOINSESSION"},
        {new CMessageTqNetInSessionMasterChanged(71, "x", 3, "", ""), "MSGTYP_TQNET_IN_SESSIONMASTERCHANGED"},
        {new CMessageTqNetInSessionJoinNew("x", 71, 0, "", ""), "MSGTYP_TQNET_IN_SESSIONJOINNEW"},
        {new CMessageTqNetInSessionJoinLeave("x", 71), "MSGTYP_TQNET_IN_SESSIONJOINLEAVE"},
        {new CMessageTqNetInSessionNewSession("S", 71, 8, 0, 1, 0, "", 0, "", "KELVRA", 1, "", "", "", ""),
         "MSGTYP_TQNET_IN_SESSIONNEWSESSION"},
        {new CMessageTqNetInSessionUpdateState(71, 0), "MSGTYP_TQNET_IN_SESSIONUPDATESTATE"},
        {new CMessageTqNetInSessionRemoveSession(71), "MSGTYP_TQNET_IN_SESSIONREMOVESESSION"},
        {new CMessageTqNetInSessionUpdatePlayerPing("x", 0, 71, 5), "MSGTYP_TQNET_IN_SESSIONUPDATEPLAYERPING"},
        {RoomJoined(72, 39), "MSGTYP_TQNET_IN_JOINROOMRESULT"},
        {LobbyJoined(73, 39), "MSGTYP_TQNET_IN_JOINLOBBYRESULT"},
        {MemberLeft("x", 72), "MSGTYP_TQNET_IN_MEMBERLEAVE"},
        {MemberJoined("x", 72), "MSGTYP_TQNET_IN_MEMBERJOINED"},
        {new CMessageTqNetInCreateRoom(39, 0, "R", 72, 3), "MSGTYP_TQNET_IN_CREATEROOM"},
        {NewRoom(72, "R", 5, ""), "MSGTYP_TQNET_IN_NEWROOM"},
        {new CMessageTqNetInNewLobby(8, "L", 73, 3, 1, 0, 0, "", "", "KELVRA", "", 8, 0, 0), "MSGTYP_TQNET_IN_NEWLOBBY"},
        {new CMessageTqNetInLobbyInfo(8, "L", 73, 3, 1, 0, 0, "", "", "KELVRA", "", 8, 0, 0), "MSGTYP_TQNET_IN_LOBBYINFO"},
        {RoomInfo(72, 5, "", 0), "MSGTYP_TQNET_IN_ROOMINFO"},
        {new CMessageTqNetInGroupRemove(72, 3), "MSGTYP_TQNET_IN_GROUPREMOVE"},
        {new CMessageTqNetInMasterChanged(72, "x", 3, "", ""), "MSGTYP_TQNET_IN_MASTERCHANGED"},
        {StateChanged(72, 0), "MSGTYP_TQNET_IN_GROUPCONFIGUPDATE"},
        {ServicePing("x", 72, 5), "MSGTYP_TQNET_IN_UPDATEPLAYERPING"},
    };
    // The journal is emptied before each message, because front() has to be this message's line
    // and not one left over from the case before. The emptiness is asserted first, since front()
    // on an empty vector is undefined.
    for (const auto& c : cases) {
        JournalLines().clear();
        In(c.message);
        ASSERT_FALSE(JournalLines().empty()) << c.line;
        EXPECT_EQ(JournalLines().front(), std::string("CDialogPlayerList::") + c.line);
    }
    // Type 0 is named and does nothing; other types are dropped without a line.
    JournalLines().clear();
    // The type is passed by hand here instead of through In, so it disagrees with the message
    // object. A group removal sent as type 0 gives only the MSGTYP_NONE line, which shows that the
    // type argument picks the handler and not the object's own type.
    list_->OnObserverUpdate(0, new CMessageTqNetInGroupRemove(72, 3));
    list_->OnObserverUpdate(9999, new CMessageTqNetInGroupRemove(72, 3));
    EXPECT_EQ(JournalLines(), std::vector<std::string>{"CDialogPlayerList::MSGTYP_NONE"});
}

TEST_F(PlayerListTest, TheNotAvailableLinesGiveWayToTheColumnsAtALobbyJoin)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(list_->Available(), 0);
    ASSERT_EQ(list_->List().GetItemCount(), 7);
    EXPECT_EQ(list_->RowText(0, 0), lobbytest::Translated("DialogPlayerList.General.NotAvailable1"));
    EXPECT_FALSE(IsWindowEnabled(list_->GetSafeHwnd()));
    // The list takes result 38, the helper's default, as joined. With 39 and the same lobby id the
    // window stays disabled with its seven placeholder rows until InLobby sends the 38.
    In(LobbyJoined(5, 39));
    EXPECT_EQ(list_->Available(), 0) << "a failed join changes nothing";
    InLobby();
    EXPECT_EQ(list_->Available(), 1);
    EXPECT_EQ(list_->List().GetItemCount(), 0);
    EXPECT_EQ(list_->List().GetColumnCount(), 3);
    EXPECT_TRUE(IsWindowEnabled(list_->GetSafeHwnd()));
    EXPECT_EQ(list_->CurrentLobby(), 5);
    // The 3 is the server id that LobbyJoined always fills in; the list keeps it because a kick
    // through the lobby service has to name that server again.
    EXPECT_EQ(list_->LobbyServerId(), 3);
}

// The four joins cover the address cases: the user with an address, a main address only, the
// alternate only, and neither. Results then come in for bram alone, so his cell can be followed
// through every range.
TEST_F(PlayerListTest, LobbyMembersArePingedAtOnceAndTheirCellsFollowTheResults)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    InLobby();
    In(MemberJoined("nadia", 5, "10.0.0.2"));
    In(MemberJoined("bram", 5, "10.0.0.7"));
    In(MemberJoined("cleo", 5, "", "192.168.0.9"));
    In(MemberJoined("dov", 5, "", ""));
    EXPECT_EQ(pings_->TakeLog(periodic_), "AddHost(10.0.0.7,bram);AddHost(192.168.0.9,cleo);")
        << "not the user, the alternate address when there is no other, nobody without one";
    EXPECT_EQ(Names(), (std::vector<std::string>{"nadia", "bram", "cleo", "dov"}));
    // A star marks the user, three blanks a member without a result, and N/A one with neither
    // address. The blanks are matched exactly, since a result outside the range falls back to the
    // same text.
    EXPECT_EQ(Cell("nadia", 0), "*");
    EXPECT_EQ(Cell("bram", 0), "   ");
    EXPECT_EQ(Cell("dov", 0), "N/A");
    EXPECT_NE(std::find(JournalLines().begin(), JournalLines().end(),
                        "CDialogPlayerList::TqNetSessionJoinNew: GroupId 5, csMember nadia, IP 10.0.0.2"),
              JournalLines().end());
    // A reply of 0 is shown as 1, and 998 is the last value shown as a number. Both 999 and the
    // negative -4 count as not measured, so the cell goes back to its blanks.
    const struct {
        long ms;
        const char* text;
    } results[] = {{0, "1"}, {37, "37"}, {998, "998"}, {999, "   "}, {-4, "   "}};
    // Raise delivers the result on another thread, so the cell may only be read after Pump has let
    // the window handle it.
    for (const auto& r : results) {
        pings_->Raise(periodic_, 0, "bram", r.ms);
        driver_.Pump();
        EXPECT_EQ(Cell("bram", 0), r.text) << r.ms;
    }
    // The last result was -4, yet the table holds 32767: a value outside the range is replaced
    // before it is stored, and the journal shows the replaced number as well.
    EXPECT_EQ(list_->LobbyTable().at("bram").ping, 32767);
    EXPECT_EQ(JournalLines().back(), "CDialogPlayerList::OnPingResult(). Player: bram, Ping: 32767");
    EXPECT_TRUE(list_->ChatTable().at("bram")) << "a new member's lines are shown";
}

// Images 0 to 10 are the bars, from the shortest ping to the longest. The three after them stand
// for special rows: 11 the user, 12 not measured, 13 no address.
TEST_F(PlayerListTest, IconCellsTakeTheBarOfThePing)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    InLobby();
    In(MemberJoined("nadia", 5));
    In(MemberJoined("bram", 5));
    In(MemberJoined("dov", 5, "", ""));
    EXPECT_EQ(list_->RowImage(list_->RowOf("nadia")), 11);
    EXPECT_EQ(list_->RowImage(list_->RowOf("bram")), 12);
    EXPECT_EQ(list_->RowImage(list_->RowOf("dov")), 13);
    const struct {
        long ms;
        int image;
    } cases[] = {{0, 0}, {49, 0}, {50, 1}, {199, 3}, {200, 4}, {299, 4}, {300, 5}, {599, 7}, {600, 8}, {799, 8},
                 {800, 9}, {899, 9}, {900, 10}, {998, 10}, {999, 12}};
    // The values sit on both sides of the limits: 49 still gives image 0 and 50 gives 1, 299 gives
    // 4 and 300 gives 5. The final 999 returns to image 12, the one bram had before his first
    // reply.
    for (const auto& c : cases) {
        pings_->Raise(periodic_, 0, "bram", c.ms);
        driver_.Pump();
        EXPECT_EQ(list_->RowImage(list_->RowOf("bram")), c.image) << c.ms;
    }
}

// The joins are deliberately out of order. eve and zed share a ping of 40 and so fall back to
// their names, bob gets no reply, and cy has no address; the expected order therefore can't come
// from the order of arrival.
TEST_F(PlayerListTest, DigitsSortTheUserFirstThenNumbersThenUnmeasuredThenNoAddress)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    InLobby();
    for (const char* n : {"zed", "amy", "nadia", "bob", "cy", "eve"}) In(MemberJoined(n, 5, std::string(n) == "cy" ? "" : "10.0.0.7"));
    pings_->Raise(periodic_, 0, "zed", 40);
    pings_->Raise(periodic_, 0, "amy", 300);
    pings_->Raise(periodic_, 0, "eve", 40);
    driver_.Pump();
    list_->SortByColumn(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"nadia", "eve", "zed", "amy", "bob", "cy"}))
        << "equal pings by name; not measured, then no address, last";
    // A second click on the column turns the order round.
    NMLISTVIEW click{};
    // The header click is built by hand and sent to the dialog, which is where a list control
    // sends its notifications. SendMessageA returns after the handler has run, so the new order
    // can be read without a Pump.
    click.hdr.idFrom = IDC_PLAYER_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iSubItem = 0;
    SendMessageA(list_->GetSafeHwnd(), WM_NOTIFY, IDC_PLAYER_LIST, reinterpret_cast<LPARAM>(&click));
    // The whole order is mirrored, the special rows included: cy without an address comes first,
    // the user last, and the tied pair changes from eve, zed to zed, eve.
    EXPECT_EQ(Names(), (std::vector<std::string>{"cy", "bob", "amy", "zed", "eve", "nadia"}));
}

// The user's image is 11, higher than any bar, and still sorts first, so the order isn't simply
// that of the image numbers. zed with 40 has bar 0, amy with 300 has bar 5, and bob, not measured,
// has image 12 and comes last.
TEST_F(PlayerListTest, TheIconOrderPutsTheUserFirstAndBarsAscending)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    InLobby();
    for (const char* n : {"zed", "amy", "nadia", "bob"}) In(MemberJoined(n, 5));
    pings_->Raise(periodic_, 0, "zed", 40);
    pings_->Raise(periodic_, 0, "amy", 300);
    driver_.Pump();
    list_->SortByColumn(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"nadia", "zed", "amy", "bob"}));
}

TEST_F(PlayerListTest, ServicePingsWaitTillTheAnnouncedMembersHaveArrived)
{
    ASSERT_NO_FATAL_FAILURE(Open(true, 1));
    // A session of the session service joined directly: its information makes it the room.
    In(new CMessageTqNetInSessionJoinSession(38, 0, 40));
    // The information names room 40 in lobby 10 and announces two members. The list counts as
    // filling until both have joined, and no lobby join message is needed for CurrentLobby to
    // become 10.
    In(new CMessageTqNetInSessionGroupInfo("Evening", 40, 10, 8, 0, 2, 0, "bram", 0, "", "KELVRA", "", "", "10.0.5.1", ""));
    EXPECT_TRUE(list_->RoomView());
    EXPECT_EQ(list_->CurrentRoom(), 40);
    EXPECT_EQ(list_->CurrentLobby(), 10);
    EXPECT_TRUE(list_->Filling());
    // The log is read and thrown away here, so that the checks below see only calls made after the
    // room was entered.
    pings_->TakeLog(periodic_);
    In(new CMessageTqNetInSessionJoinNew("bram", 40, 0, "10.0.9.9", ""));
    In(new CMessageTqNetInSessionUpdatePlayerPing("bram", 55, 40, 55));
    EXPECT_EQ(list_->RoomTable().at("bram").ping, 32767) << "ignored while the member list arrives";
    // SetNotifyWhenEmpty closes a round of pings. Its absence shows that no round has run while
    // nadia, the second announced member, is still to come; her join ends the filling and brings
    // the call.
    EXPECT_EQ(pings_->TakeLog(periodic_).find("SetNotifyWhenEmpty"), std::string::npos);
    In(new CMessageTqNetInSessionJoinNew("nadia", 40, 0, "10.0.0.2", ""));
    EXPECT_FALSE(list_->Filling());
    EXPECT_NE(pings_->TakeLog(periodic_).find("SetNotifyWhenEmpty;"), std::string::npos);
    In(new CMessageTqNetInSessionUpdatePlayerPing("bram", 55, 40, 55));
    EXPECT_EQ(Cell("bram", 0), "55");
    // The service's pings pass the same upper limit as measured ones: 1200 is stored as 32767 and
    // the 55 in the cell gives way to blanks.
    In(new CMessageTqNetInSessionUpdatePlayerPing("bram", 0, 40, 1200));
    EXPECT_EQ(Cell("bram", 0), "   ");
    EXPECT_EQ(JournalLines().back(), "CDialogPlayerList::UpdatePing(ROOM). Player: bram, Ping: 32767");
}

// The length of the pause is set when the ping component reports an empty queue, which is event
// kind 3. With 45 members it is 15000 ms, and with 60 it is down to 1000 ms.
TEST_F(PlayerListTest, TheNextRoundFollowsTheNumberOfMembers)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    InLobby();
    for (int i = 0; i < 45; ++i) In(MemberJoined(("m" + std::to_string(i)).c_str(), 5));
    pings_->Raise(periodic_, 3, "");
    driver_.Pump();
    EXPECT_EQ(list_->PingInterval(), 15000);
    pings_->TakeLog(periodic_);
    // One millisecond short of the interval nothing may be pinged, and the next one starts the
    // round. The log was emptied just before, so the empty string really covers this pause.
    driver_.Advance(14999);
    EXPECT_EQ(pings_->TakeLog(periodic_), "");
    driver_.Advance(1);
    const std::string round = pings_->TakeLog(periodic_);
    EXPECT_NE(round.find("AddHost(10.0.0.7,m44);"), std::string::npos);
    // The closing call is 19 characters long with its semicolon, so this compares the very end of
    // the log: the request for the empty-queue event must follow the last host, or the event could
    // come before all are queued.
    EXPECT_EQ(round.substr(round.size() - 19), "SetNotifyWhenEmpty;");
    for (int i = 45; i < 60; ++i) In(MemberJoined(("m" + std::to_string(i)).c_str(), 5));
    // The fifteen new members alone don't show in the interval checked here; the event is raised
    // again so that the list works it out with 60 members.
    pings_->Raise(periodic_, 3, "");
    driver_.Pump();
    EXPECT_EQ(list_->PingInterval(), 1000);
}

TEST_F(PlayerListTest, InTheRoomOnlyTheMasterIsPingedAndHisPingReported)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    InLobby();
    In(RoomJoined(40));
    In(NewRoom(40, "Evening", 5, "bram", 0, "10.0.5.1"));
    EXPECT_TRUE(list_->RoomView());
    EXPECT_EQ(list_->MasterName(), "bram");
    pings_->TakeLog(periodic_);
    In(MemberJoined("bram", 40, "10.0.9.9"));
    In(MemberJoined("cleo", 40));
    EXPECT_EQ(Cell("bram", 2), lobbytest::Translated("DialogPlayerList.General.Master"));
    EXPECT_EQ(pings_->TakeLog(periodic_), "AddHost(10.0.9.9,bram);") << "the master at once; nobody else";
    pings_->Raise(periodic_, 0, "bram", 64);
    driver_.Pump();
    // sent_ is never emptied during a test, so a size of one means a single report since the
    // window was opened, and not merely one for this reply.
    ASSERT_EQ(Sent<CMessageTqNetOutUpdatePlayerGroupPing>().size(), 1u);
    EXPECT_EQ(Sent<CMessageTqNetOutUpdatePlayerGroupPing>()[0]->GetGroupId(), 40);
    EXPECT_EQ(Sent<CMessageTqNetOutUpdatePlayerGroupPing>()[0]->GetPing(), 64);
    // The round pings the master at the room's address.
    driver_.Advance(1000);
    EXPECT_EQ(pings_->TakeLog(periodic_), "AddHost(10.0.5.1,bram);SetNotifyWhenEmpty;");
    // The user as master: the round ends without asking for the next.
    In(new CMessageTqNetInMasterChanged(40, "nadia", 3, "", ""));
    In(new CMessageTqNetOutLoginWakeUp());
    driver_.Advance(1000);
    // Even SetNotifyWhenEmpty is missing from the log. Without it no empty-queue event follows,
    // and so nothing sets off another round while the user is master.
    EXPECT_EQ(pings_->TakeLog(periodic_), "");
}

TEST_F(PlayerListTest, KickGoesByTheServiceAndBlockingReachesTheChat)
{
    ASSERT_NO_FATAL_FAILURE(Open(true, 1));
    InLobby();
    In(NewRoom(40, "Evening", 5, "nadia"));
    In(RoomJoined(40));
    In(MemberJoined("bram", 40));
    // The item is static because the lambda returns its address and the message reads it after the
    // lambda has ended; a local one would be gone by then.
    list_->List().Send(LVM_SETITEMSTATE, static_cast<WPARAM>(list_->RowOf("bram")), [] {
        static LVITEMA s;
        s.stateMask = s.state = LVIS_SELECTED;
        return reinterpret_cast<LPARAM>(&s);
    }());
    SendMessageA(list_->GetSafeHwnd(), WM_COMMAND, ID_PLAYERS_KICK, 0);
    ASSERT_EQ(Sent<CMessageTqNetOutSessionPlayerKick>().size(), 1u);
    EXPECT_EQ(std::string(Sent<CMessageTqNetOutSessionPlayerKick>()[0]->GetPlayerName()), "bram");
    EXPECT_EQ(Sent<CMessageTqNetOutSessionPlayerKick>()[0]->GetGroupId(), 40);
    // The flags are changed on the open window. With 1 the kick went out as a session message with
    // the room id; with 2 the same command and the same selected row give the lobby service's
    // message, which carries server id 3.
    list_->SetConnectionFlags(2);
    SendMessageA(list_->GetSafeHwnd(), WM_COMMAND, ID_PLAYERS_KICK, 0);
    ASSERT_EQ(Sent<CMessageTqNetOutPlayerKick>().size(), 1u);
    EXPECT_EQ(Sent<CMessageTqNetOutPlayerKick>()[0]->GetLobbySrvId(), 3);
    // bram is still selected, as sending a kick doesn't remove his row. Disabling and enabling
    // change his entry in the chat table and also send his name to the chat panel, here the test's
    // parent window.
    SendMessageA(list_->GetSafeHwnd(), WM_COMMAND, ID_PLAYERS_DISABLE_CHAT, 0);
    EXPECT_FALSE(list_->ChatTable().at("bram"));
    SendMessageA(list_->GetSafeHwnd(), WM_COMMAND, ID_PLAYERS_ENABLE_CHAT, 0);
    EXPECT_EQ(Chat(), (std::vector<std::pair<UINT, std::string>>{{WM_APP_CHAT_BLOCK, "bram"}, {WM_APP_CHAT_ALLOW, "bram"}}));
}

TEST_F(PlayerListTest, CorruptWidthsResetAllThreeAndTheSortKeysAreKept)
{
    // The profile must be written before Open, because the saved widths are already judged when
    // Open returns. Only the 600 is out of range, but 40 and 70 are dropped with it.
    Profile("PLHeaderWidthPing", 40);
    Profile("PLHeaderWidthName", 600);
    Profile("PLHeaderWidthGame", 70);
    Profile("PLColumnSorted", 2);
    Profile("PLColumnSortOrderAscending", 0);
    ASSERT_NO_FATAL_FAILURE(Open());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list_->SavedWidth(i), 0) << i;
    InLobby();
    EXPECT_EQ(list_->List().Send(LVM_GETCOLUMNWIDTH, 1), 80) << "the default width";
    list_->List().Send(LVM_SETCOLUMNWIDTH, 1, 95);
    // Closing the window is what writes the profile: the width of 95 set on the control is stored,
    // and the sort column and direction come back unchanged. TearDown checks the handle and so
    // doesn't destroy it twice.
    list_->DestroyWindow();
    EXPECT_EQ(Stored("PLHeaderWidthName"), 95);
    EXPECT_EQ(Stored("PLColumnSorted"), 2);
    EXPECT_EQ(Stored("PLColumnSortOrderAscending"), 0);
}

TEST_F(PlayerListTest, HiddenBusyMembersGoAQuarterSecondAfterTheyArePainted)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    list_->SetShowBusyPlayers(false);
    InLobby();
    In(NewRoom(40, "Evening", 5, "bram"));
    In(MemberJoined("bram", 5));
    In(MemberJoined("cleo", 5));
    In(MemberJoined("bram", 40));
    // Flag 8 marks session 40 as running, which makes bram busy. He is a member of both lobby 5
    // and room 40, and his lobby row shows the room's name before it is taken away.
    In(StateChanged(40, 8));
    EXPECT_EQ(Cell("bram", 2), "Evening");
    ASSERT_EQ(list_->List().GetItemCount(), 2) << "still there when the state changes";
    driver_.Advance(249);
    EXPECT_EQ(list_->List().GetItemCount(), 2);
    driver_.Advance(1);
    EXPECT_EQ(Names(), std::vector<std::string>{"cleo"});
}

TEST_F(PlayerListTest, TheMemberMenuNeedsTheButtonBarAndFitsTheRow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    InLobby();
    In(MemberJoined("nadia", 5));
    In(MemberJoined("bram", 5));
    // Every row is written, with a state of 0 for the others, because the list allows several
    // selected rows. Setting only the wanted one would leave bram selected when nadia's turn
    // comes.
    auto select = [&](const char* name) {
        for (int i = 0; i < list_->List().GetItemCount(); ++i) {
            LVITEMA s{};
            s.stateMask = LVIS_SELECTED;
            s.state = list_->RowText(i, 1) == name ? LVIS_SELECTED : 0;
            list_->List().Send(LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&s));
        }
    };
    select("bram");
    {
        VoMenu menu(mirrendel::ResourceModule());
        EXPECT_FALSE(list_->BuildContextMenu(menu)) << "no button bar for another member's menu";
    }
    HWND bar = lobbytest::MakeClientWindow("DmButtonbar v4");
    std::vector<UINT> seen;
    LPARAM menuSent = 0;
    // The handler refers to locals of this test, so it has to be taken out again before they go
    // out of scope; that happens before the bar is destroyed, whose last messages then no longer
    // reach it.
    lobbytest::ClientWindowsProc() = [&](HWND, UINT m, WPARAM, LPARAM lp) {
        if (m == WM_APP_ADD_PLUGIN_MENU || m == WM_APP_PLUGIN_MENU_COMMAND) seen.push_back(m);
        if (m == WM_APP_ADD_PLUGIN_MENU) menuSent = lp;
    };
    {
        VoMenu menu(mirrendel::ResourceModule());
        ASSERT_TRUE(list_->BuildContextMenu(menu));
        EXPECT_EQ(menuSent, reinterpret_cast<LPARAM>(&menu)) << "the button bar gets the menu object to add to";
        const HMENU m = menu.GetSafeHmenu();
        // GetMenuState returns -1 for a command that isn't in the menu, which tells a missing
        // entry from a grayed one.
        EXPECT_EQ(GetMenuState(m, ID_PLAYERS_ENABLE_CHAT, MF_BYCOMMAND), static_cast<UINT>(-1)) << "allowed: only Disable";
        EXPECT_NE(GetMenuState(m, ID_PLAYERS_DISABLE_CHAT, MF_BYCOMMAND), static_cast<UINT>(-1));
        EXPECT_TRUE(GetMenuState(m, ID_PLAYERS_JOIN, MF_BYCOMMAND) & MF_GRAYED) << "in no room";
        EXPECT_EQ(seen, std::vector<UINT>{WM_APP_ADD_PLUGIN_MENU});
    }
    select("nadia");
    {
        VoMenu menu(mirrendel::ResourceModule());
        ASSERT_TRUE(list_->BuildContextMenu(menu));
        const HMENU m = menu.GetSafeHmenu();
        EXPECT_TRUE(GetMenuState(m, ID_PLAYERS_REFRESH_PING, MF_BYCOMMAND) & MF_GRAYED) << "the own row: all grayed";
        EXPECT_EQ(GetMenuState(m, ID_PLAYERS_DISABLE_CHAT, MF_BYCOMMAND), static_cast<UINT>(-1));
    }
    lobbytest::ClientWindowsProc() = nullptr;
    DestroyWindow(bar);
}

// The names travel in one string joined by "|", so a name with that character would be split in
// two. Of the four selected, "a|b" and "x+y" are left out and the bar gets "bram|cleo".
TEST_F(PlayerListTest, FriendsCommandsCarryOnlyNamesTheButtonBarCanSplit)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    InLobby();
    for (const char* n : {"bram", "a|b", "x+y", "cleo"}) In(MemberJoined(n, 5));
    for (int i = 0; i < list_->List().GetItemCount(); ++i) {
        LVITEMA s{};
        s.stateMask = s.state = LVIS_SELECTED;
        list_->List().Send(LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&s));
    }
    HWND bar = lobbytest::MakeClientWindow("DmButtonbar v4");
    std::vector<std::pair<WPARAM, std::string>> seen;
    lobbytest::ClientWindowsProc() = [&](HWND, UINT m, WPARAM w, LPARAM l) {
        // The text is copied while the message is being handled, since the pointer belongs to the
        // sender and need not hold after SendMessageA returns.
        if (m == WM_APP_PLUGIN_MENU_COMMAND) seen.push_back({w, reinterpret_cast<const char*>(l)});
    };
    SendMessageA(list_->GetSafeHwnd(), WM_COMMAND, 28510, 0);
    lobbytest::ClientWindowsProc() = nullptr;
    DestroyWindow(bar);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, 28510u);
    EXPECT_EQ(seen[0].second, "bram|cleo");
}

TEST_F(PlayerListTest, LeavingTheRoomGoesBackToTheLobbyView)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    InLobby();
    In(MemberJoined("nadia", 5));
    In(MemberJoined("bram", 5));
    In(NewRoom(40, "Evening", 5, "bram"));
    In(RoomJoined(40));
    In(MemberJoined("bram", 40));
    In(MemberJoined("nadia", 40));
    EXPECT_EQ(Names(), (std::vector<std::string>{"bram", "nadia"})) << "new members at the end";
    // Another member's leaving only removes his row and his chat entry. It is the user's own
    // leaving, nadia's below, that ends the room view, clears the room table and fills the list
    // again from the lobby's members, who were kept meanwhile.
    In(MemberLeft("bram", 40));
    EXPECT_EQ(Names(), std::vector<std::string>{"nadia"});
    EXPECT_EQ(list_->ChatTable().count("bram"), 0u);
    In(MemberLeft("nadia", 40));
    EXPECT_FALSE(list_->RoomView());
    EXPECT_EQ(list_->CurrentRoom(), 0);
    EXPECT_TRUE(list_->RoomTable().empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"nadia", "bram"})) << "refilled and sorted by ping: the user first";
}

} // namespace playerlisttest
