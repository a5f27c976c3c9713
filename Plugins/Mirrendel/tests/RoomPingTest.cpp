// The room window's group pings through the recording ping component: what
// is queued and where, how results and the service's own pings are shown,
// when the next round comes, and results for groups that went meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <string>

#include "Brasswick/Utilities.h"
#include "LobbyTestSupport.h"
#include "RecordingPings.h"
#include "Mirrendel/DialogRoomSdk.h"
#include "Mirrendel/LobbyConfig.h"
#include "Ossary/Messages.h"
#include "testsupport/WindowDriver.h"

namespace roompingtest {

// Runs the room window against a recording ping component. A test calls Open once, adds sessions
// with Session, moves the driver's clock with Advance and compares the text log of calls for the
// list's object or the single one. Results go the other way: Raise queues one as the component
// would, and it reaches the window when driver_.Pump runs, so a check of the shown text needs a
// Pump after the Raise. TakeLog also empties the log, so a second call shows what came in between.
class RoomPingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pings_ = &lobbytest::RecordingPings::Get();
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("petra", &app_, &config_));
        // A window class name can be registered once per process, and the fixture is set up again
        // for each test. The static keeps the first result, so later tests don't fail on a second
        // registration.
        static const bool registered = [] {
            WNDCLASSEXA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "RoomPingLobby";
            return RegisterClassExA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        parent_ = CreateWindowExA(0, "RoomPingLobby", "", WS_POPUP | WS_VISIBLE, 0, 0, 480, 320, nullptr, nullptr,
                                  nullptr, nullptr);
        host_.Attach(parent_);
    }
    void TearDown() override
    {
        // The room's window goes while its parent and the configuration objects still exist. The
        // guards matter because TearDown also runs when an ASSERT in SetUp stopped it early, and
        // then some of these members are still null.
        if (room_ && room_->GetSafeHwnd()) room_->DestroyWindow();
        room_.reset();
        DestroyWindow(parent_);
        if (config_) config_->Release();
        if (app_) app_->Release();
        // Comes last, because the releases above still call into COM objects.
        CoUninitialize();
    }
    // The room window with its two ping objects (the list's, then the single one's).
    void Open(bool digits)
    {
        const std::string file = mirrendel::AppText(app_, &ICoAppInfo::GetCurrentUserConfigFile);
        mirrendel::WriteConfigLong(config_, file, "Profile", "DigitPing", digits ? 1 : 0);
        // The recorder is shared by the process, so its count may already include the objects of
        // earlier tests. With a count of 4 here, the list's object becomes 4 and the single one 5.
        first_ = pings_->Count();
        room_ = std::make_unique<CDialogRoomSdk>(&host_);
        room_->SetRoomTypeKeys("KELVRA");
        room_->SetRequestSink([](const CMessage&) {});
        ASSERT_TRUE(room_->Create(IDD_ROOM, &host_));
        // Guards the two indexes below: if the room made fewer objects, the tests would read the
        // log of an object that isn't there.
        ASSERT_EQ(pings_->Count(), first_ + 2);
        list_ = first_;
        single_ = first_ + 1;
        room_->SetViewMode(digits ? 1 : 0);
        room_->Connect(1);
        // Group 10 is announced, asked for and confirmed, in that order. Session() names 10 as the
        // parent of its sessions, so the group has to be the open one before any of them is
        // listed.
        In(new CMessageTqNetInSessionNewBasicGroup("Kelvra", 10, 0, 500, 0, 0, 0, "", 0, "", "KELVRA", ""));
        room_->JoinGroup(10);
        In(new CMessageTqNetInSessionJoinSession(1, 0, 10));
        driver_.Pump();
    }
    void In(CMessage* m) { room_->OnObserverUpdate(m->GetMessageType(), m); }
    // An eight-place KELVRA session with one player under group 10, named "S" and its id. The two
    // addresses are what the ping tests vary.
    void Session(int32_t id, const char* address, const char* alternate)
    {
        In(new CMessageTqNetInSessionNewSession(("S" + std::to_string(id)).c_str(), id, 8, 0, 1, 0, "", 0, "", "KELVRA", 10, "",
                                                "", address, alternate));
    }
    // Column 4 of the report view holds the ping as text: a number, three blanks for not measured,
    // or "N/A" for a session without an address.
    std::string PingText(int32_t id) { return room_->ItemText(room_->FindItem(id), 4); }
    int StateImage(int32_t id)
    {
        const LRESULT s = room_->List().Send(LVM_GETITEMSTATE, static_cast<WPARAM>(room_->FindItem(id)), LVIS_STATEIMAGEMASK);
        // A list view keeps the state image number in bits 12 to 15, so 0xD000 gives 13. The
        // number is one above the tile PingTile returns, because 0 stands for no image.
        return static_cast<int>((s & LVIS_STATEIMAGEMASK) >> 12);
    }

    testsupport::WindowDriver driver_;
    lobbytest::RecordingPings* pings_ = nullptr;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    HWND parent_ = nullptr;
    VoControl host_;
    std::unique_ptr<CDialogRoom> room_;
    int first_ = 0, list_ = 0, single_ = 0;
};

TEST_F(RoomPingTest, TheTwoPingObjectsAreSetUpAndConnected)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    // Run as administrator, the component isn't told to use the ICMP library, so that call is
    // missing from both expected logs.
    const std::string icmp = RunningAsAdministrator() ? "" : "SetUseIcmpDLL(1);";
    // The log is compared as one string, so the order of the set-up calls is checked along with
    // their values.
    EXPECT_EQ(pings_->TakeLog(list_), icmp +
                                          "SetTimeout(998);SetNumThreads(5);SetNumPackets(3);SetRandomSelection(1);"
                                          "SetMaxPingPerSecond(8);SetResolveHost(0);");
    EXPECT_EQ(pings_->TakeLog(single_), icmp + "SetResolveHost(0);SetTimeout(998);SetNumThreads(1);SetNumPackets(3);");
    EXPECT_EQ(pings_->Sinks(list_), 1);
    EXPECT_EQ(pings_->Sinks(single_), 1);
    room_->DestroyWindow();
    EXPECT_EQ(pings_->Sinks(list_), 0) << "the window's sinks leave with it";
    EXPECT_EQ(pings_->TakeLog(list_), "StopAll;Released;");
}

TEST_F(RoomPingTest, ARoundPingsEverySessionAtItsAddressOrItsAlternate)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    Session(20, "10.0.0.5", "");
    Session(21, "0.0.0.0", "192.168.1.9");
    Session(22, "", "0.0.0.0");
    // Throws the set-up calls away, so the comparisons below see nothing but the round.
    pings_->TakeLog(list_);
    // The new groups scheduled the round a second away.
    driver_.Advance(999);
    EXPECT_EQ(pings_->TakeLog(list_), "");
    driver_.Advance(1);
    EXPECT_EQ(pings_->TakeLog(list_), "AddHost(10.0.0.5,20);AddHost(192.168.1.9,21);Resume;")
        << "the root group is not pinged, nor a session without any address";
    EXPECT_EQ(PingText(22), "N/A");
    EXPECT_EQ(PingText(20), "   ");
    // Results come back from the component's own thread.
    pings_->Raise(list_, 0, "20", 0);
    // The second argument of Raise is the kind of event: 0 a result, 1 a time-out, 2 an error, 3
    // the component running empty. A result of 999 lies one above the set time-out of 998.
    pings_->Raise(list_, 0, "21", 999);
    driver_.Pump();
    EXPECT_EQ(PingText(20), "1") << "0 ms is shown as 1";
    EXPECT_EQ(PingText(21), "   ") << "999 ms counts as not measured";
    // 998 is the largest value still shown as a measurement.
    pings_->Raise(list_, 0, "21", 998);
    pings_->Raise(list_, 1, "20");
    driver_.Pump();
    EXPECT_EQ(PingText(21), "998");
    EXPECT_EQ(PingText(20), "   ") << "a time-out is not measured";
    pings_->Raise(list_, 0, "21", 40);
    // The good result of 40 and this error are both queued before the pump. The blanks show that
    // they are handled in order and that the error clears the value before it.
    pings_->Raise(list_, 2, "21", 10054);
    driver_.Pump();
    EXPECT_EQ(PingText(21), "   ") << "an error is not measured";
}

TEST_F(RoomPingTest, TheIconViewShowsTheBarsAndTheNoAddressImage)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    Session(20, "10.0.0.5", "");
    Session(21, "", "");
    driver_.Advance(1000);
    // Tile 13, no address, plus one.
    EXPECT_EQ(StateImage(21), 14);
    EXPECT_EQ(StateImage(20), 13) << "not measured yet";
    // The values lie in pairs around the changes of image: 49 and 50 give 1 and 2, 199 and 200
    // give 4 and 5, 899 and 900 give 10 and 11.
    const struct {
        long ms;
        int image;
    } cases[] = {{0, 1}, {49, 1}, {50, 2}, {199, 4}, {200, 5}, {299, 5}, {300, 6}, {899, 10}, {900, 11}, {998, 11}};
    for (const auto& c : cases) {
        pings_->Raise(list_, 0, "20", c.ms);
        driver_.Pump();
        EXPECT_EQ(StateImage(20), c.image) << c.ms << " ms";
    }
}

TEST_F(RoomPingTest, TheNextRoundComesSoonerTheMoreGroupsAreListed)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    driver_.Advance(1000);
    pings_->TakeLog(list_);
    // None listed: a minute after the component ran empty.
    pings_->Raise(list_, 3, "");
    driver_.Pump();
    // The wait runs from the component's report that it is empty, not from the start of the round,
    // so a slow round isn't overtaken by the next one.
    EXPECT_EQ(room_->PingInterval(), 60000);
    driver_.Advance(59999);
    EXPECT_EQ(pings_->TakeLog(list_), "");
    driver_.Advance(1);
    // With no session listed the round adds no host and still resumes the component.
    EXPECT_EQ(pings_->TakeLog(list_), "Resume;");
    // Sixty listed: one second.
    for (int32_t id = 100; id < 160; ++id) Session(id, "10.0.1.1", "");
    driver_.Advance(1000);
    pings_->TakeLog(list_);
    pings_->Raise(list_, 3, "");
    driver_.Pump();
    EXPECT_EQ(room_->PingInterval(), 1000);
    driver_.Advance(1000);
    // 159 is the last of the sixty ids, so finding it shows that the round got to the end of the
    // list.
    EXPECT_NE(pings_->TakeLog(list_).find("AddHost(10.0.1.1,159);"), std::string::npos);
}

TEST_F(RoomPingTest, AResultForARemovedGroupIsDroppedAndTheServicePingIsShown)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    Session(20, "10.0.0.5", "");
    Session(21, "10.0.0.6", "");
    In(new CMessageTqNetInSessionRemoveSession(20));
    pings_->Raise(list_, 0, "20", 30);
    // The info text is turned into a group id, so text that isn't a number has to be dropped
    // without touching a row.
    pings_->Raise(list_, 0, "not a number", 30);
    driver_.Pump();
    EXPECT_EQ(room_->FindItem(20), -1);
    EXPECT_EQ(room_->Groups().Lookup(20), nullptr);
    // Message 140: the service's measure, 0 shown as 1.
    In(new CMessageTqNetInSessionUpdateGroupPing(0, 21));
    EXPECT_EQ(PingText(21), "1");
    // The measure comes first and the group id second.
    In(new CMessageTqNetInSessionUpdateGroupPing(120, 21));
    EXPECT_EQ(PingText(21), "120");
    // A result still queued when the window goes is freed with it (the leak checker watches).
    pings_->Raise(list_, 0, "21", 30);
    room_->DestroyWindow();
    driver_.Pump();
}

TEST_F(RoomPingTest, RefreshPingUsesTheSingleObjectAndAStartStopsTheRounds)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    Session(20, "10.0.0.5", "");
    pings_->TakeLog(single_);
    pings_->TakeLog(list_);
    room_->List().Send(LVM_SETITEMSTATE, static_cast<WPARAM>(room_->FindItem(20)), [] {
        // The list reads the item through a pointer after the lambda has returned, so the item is
        // static rather than local.
        static LVITEMA s;
        s.stateMask = LVIS_SELECTED;
        s.state = LVIS_SELECTED;
        return reinterpret_cast<LPARAM>(&s);
    }());
    SendMessageA(room_->GetSafeHwnd(), WM_COMMAND, ID_ROOM_REFRESH_PING, 0);
    EXPECT_EQ(pings_->TakeLog(single_), "AddHost(10.0.0.5,20);");
    EXPECT_EQ(pings_->TakeLog(list_), "");
    // The master's start: the rounds stop before the game is launched.
    In(new CMessageTqNetInSessionBeginGame(38, 0, 20));
    EXPECT_EQ(pings_->TakeLog(list_), "StopAll;");
    // Adding session 20 had scheduled a round one second away. Five seconds pass it by, so an
    // empty log means that the pending round was cancelled too.
    driver_.Advance(5000);
    EXPECT_EQ(pings_->TakeLog(list_), "") << "no round after the stop";
}

TEST_F(RoomPingTest, WithoutItsSinkAPingObjectIsDropped)
{
    pings_->RefuseAdvise(true);
    ASSERT_NO_FATAL_FAILURE(Open(true));
    // The recorder is shared with the other tests, so the refusal is taken back as soon as the
    // room is open.
    pings_->RefuseAdvise(false);
    EXPECT_NE(pings_->TakeLog(list_).find("Released;"), std::string::npos);
    Session(20, "10.0.0.5", "");
    driver_.Advance(1000);
    EXPECT_EQ(pings_->TakeLog(list_), "") << "its pings are off";
}

// The real component on this machine, where its echo socket is allowed: the
// sink's result comes back for 127.0.0.1 with its info text.
TEST(RealPingComponent, AnswersForTheLoopbackAddress)
{
    const lobbytest::RecordingPings& recording = lobbytest::RecordingPings::Get();
    // Puts the real component in the recorder's place. Reregister at the end undoes this, or later
    // tests would get the real one.
    lobbytest::RegisterServer(MIRRENDEL_ECHOLT);
    CoInitialize(nullptr);
    static const bool registered = [] {
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "RealPingWindow";
        return RegisterClassExA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND window = CreateWindowExA(0, "RealPingWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    {
        mirrendel::CPinger pinger;
        ASSERT_TRUE(pinger.Create(mirrendel::CPinger::Kind::Single, window));
        ASSERT_TRUE(pinger.AddHost("127.0.0.1", "7"));
        pinger.get()->Resume();
        MSG msg{};
        bool got = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The real component answers in real time, so this loop waits on the steady clock instead
        // of the driver's, for at most ten seconds, and takes just the ping result message from
        // the queue.
        while (!got && std::chrono::steady_clock::now() < until) {
            if (PeekMessageA(&msg, window, mirrendel::WM_APP_PING_RESULT, mirrendel::WM_APP_PING_RESULT, PM_REMOVE)) got = true;
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(got) << "no result within 10 s";
        EXPECT_EQ(mirrendel::TakePingInfo(msg.lParam), "7");
        // A wParam of 32767 is the mark for not measured, so the test passes where echo sockets
        // are refused. Any other value has to be within the 998 ms time-out.
        if (msg.wParam == 32767)
            std::printf("RealPingComponent: this system refuses echo sockets; the result came back as not measured\n");
        else
            EXPECT_LE(msg.wParam, 998u);
    }
    // A queued result carries its info text in lParam, so what is left is dropped while the
    // window, and with it the queue entry, still exists.
    mirrendel::DropQueuedPingResults(window);
    DestroyWindow(window);
    recording.Reregister();
    CoUninitialize();
}

} // namespace roompingtest

namespace roompingtest {

// F5 anywhere in the room window pings the listed groups at once, through
// the message loops' walk from the key's window up; other keys go on.
TEST_F(RoomPingTest, F5PingsTheListedGroupsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    Session(20, "10.0.0.5", "");
    pings_->TakeLog(list_);
    MSG f5{room_->List().GetSafeHwnd(), WM_KEYDOWN, VK_F5, 0, 0, {}};
    // The key is addressed to the list, so the walk up to parent_ passes the room window, which
    // takes F5. The clock hasn't moved, so the logged round can't be the scheduled one.
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(parent_, &f5));
    EXPECT_EQ(pings_->TakeLog(list_), "AddHost(10.0.0.5,20);Resume;");
    MSG other{room_->List().GetSafeHwnd(), WM_KEYDOWN, 'A', 0, 0, {}};
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(parent_, &other));
    // Addressed to the lobby window itself, so the walk starts above the room and doesn't reach
    // it.
    MSG outside{parent_, WM_KEYDOWN, VK_F5, 0, 0, {}};
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(parent_, &outside)) << "not in the room window";
    EXPECT_EQ(pings_->TakeLog(list_), "");
}

} // namespace roompingtest
