// The plug-in object's host events with the friends window: creation and
// destruction, the windows handed over, the command line cut from the
// right, show codes, other plug-ins' states, the host's status, and a
// stand-in lobby window that finds the friends window through event 8 and
// docks it with WM_APP+17.
#include <memory>
#include <string>
#include <vector>

#include "FriendsPlugin/CoFriendsPlugin.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsTestSupport.h"
#include "Limner/Limner.h"
#include "core/PathMapper.h"
#include "platform/shell/tests/PrivateBus.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"

namespace plugineventstest {

using cordeline::CDialogFriends;
using cordeline::CoFriendsPlugin;

// Drives the plug-in object through numbered host events and checks it by return code, by the
// window handle event 8 writes back and by the dialog's own state. SetUp loads resources and
// strings, installs the window hook and makes the object through the class factory, but no friends
// window exists until a test fires event 6 and then event 9. The hook swaps the dialog's network,
// sounds, lobby search and switch handling for fixture state, so lobby_ and switches_ are how the
// tests steer and watch it. TearDown closes the window before the hook, the object and the host
// window go.
class PluginEventsTest : public ::testing::Test {
protected:
    PluginEventsTest() : cfg_("plugev") {}
    void SetUp() override
    {
        HINSTANCE self = cordeline::ResourceModule();
        LimnerInit(CORDELINE_SAMPLE_DIR "/FriendsList.xml", CORDELINE_SAMPLE_DIR "/images/", self);
        LimnerStringTableInit(CORDELINE_SAMPLE_DIR "/friends_english.xml", self);
        GetTranslator(self)->SetLanguage("English");
        ui::RegisterControlClasses();
        // The profile path has backslashes, so ToHostPath must convert it first; on a POSIX host
        // std::filesystem would take them as part of a name.
        std::filesystem::create_directories(core::ToHostPath((cfg_.ProfileFolder() + "Core\\q").c_str()));
        CoFriendsPlugin::SetWindowHook([this](CDialogFriends& w) {
            w.SetObserveNetwork(false);
            w.SetSender([](const CMessage&) {});
            w.SetSoundPlayer([](const char*) {});
            // The lambda reads lobby_ when the search runs, so a test may set the handle after
            // SetUp, as long as it does so before event 9.
            w.SetLobbyFinder([this] { return lobby_; });
            w.SetSwitchHandler([this](const CString& n, const CString& v) {
                switches_.push_back(std::string(n.GetString()) + "=" + v.GetString());
            });
        });
        factory_ = cordeline::MakeClassFactory();
        ASSERT_EQ(factory_->CreateInstance(nullptr, IID_IHostEvents, reinterpret_cast<void**>(&events_)), S_OK);
        host_ = CreateHeadlessWindow(nullptr, "client");
        // hostWnd_ only borrows the handle. TearDown clears it before destroying host_, so the
        // wrapper never outlives its window with a live handle.
        hostWnd_.m_hWnd = host_;
    }
    void TearDown() override
    {
        // Closes a window the test left open while the host window and the state captured by the
        // hook still exist. The result is ignored because a test may have fired event 10 itself.
        Fire(10);
        CoFriendsPlugin::SetWindowHook(nullptr);
        if (events_) events_->Release();
        hostWnd_.m_hWnd = nullptr;
        DestroyWindow(host_);
    }
    // What p1 and p2 hold depends on the event: a real pointer (6, 7, 8, 14) or a plain number
    // cast to a pointer (4, 19). Event 21 uses both, a CLSID pointer and a number.
    HRESULT Fire(UINT event, LONG_PTR* p1 = nullptr, LONG_PTR* p2 = nullptr, const CLSID& to = CLSID_CoFriendsPlugin)
    {
        return events_->OnEvent(&to, event, p1, p2);
    }
    LONG_PTR* Host() { return reinterpret_cast<LONG_PTR*>(&hostWnd_); }
    HWND MainWindow()
    {
        // Starts at 1, not null, so a null result proves that event 8 wrote it.
        HWND h = reinterpret_cast<HWND>(1);
        EXPECT_EQ(Fire(8, reinterpret_cast<LONG_PTR*>(&h)), S_OK);
        return h;
    }
    CDialogFriends* Window() const { return static_cast<CoFriendsPlugin*>(events_)->MainWindow(); }

    friendstest::Config cfg_;
    testsupport::WindowDriver driver_;
    std::unique_ptr<com::SingletonClassFactory> factory_;
    IHostEvents* events_ = nullptr;
    HWND host_ = nullptr;
    CWnd hostWnd_;
    HWND lobby_ = nullptr;
    std::vector<std::string> switches_;
};

TEST_F(PluginEventsTest, TheWindowLivesFromEventNineToTen)
{
    EXPECT_EQ(Fire(9), E_FAIL) << "no starter window yet";
    EXPECT_EQ(MainWindow(), nullptr) << "no window: 0";
    // The same event without a place for the handle fails, while the call above succeeds and
    // reports null.
    EXPECT_EQ(Fire(8), E_FAIL);
    EXPECT_EQ(Fire(6), E_FAIL) << "null";
    // Event 6 is the one event 9 depends on; other tests create the window without ever firing 7.
    EXPECT_EQ(Fire(6, Host()), S_OK);
    EXPECT_EQ(Fire(6, Host()), E_FAIL) << "kept once";
    EXPECT_EQ(Fire(7), E_FAIL);
    EXPECT_EQ(Fire(7, Host()), S_OK);
    EXPECT_EQ(Fire(7, Host()), S_OK) << "replaced";
    EXPECT_EQ(Fire(19, reinterpret_cast<LONG_PTR*>(5)), E_FAIL) << "no window to show";
    EXPECT_EQ(Fire(9), S_OK);
    HWND first = MainWindow();
    ASSERT_TRUE(IsWindow(first));
    EXPECT_EQ(Fire(9), E_FAIL) << "a second creation is refused";
    EXPECT_EQ(MainWindow(), first);
    // Event 19 carries the show code itself: 0 hides, 9 shows, and 3 is accepted without effect.
    EXPECT_EQ(Fire(19, reinterpret_cast<LONG_PTR*>(3)), S_OK) << "other codes do nothing";
    EXPECT_EQ(Fire(19, reinterpret_cast<LONG_PTR*>(0)), S_OK);
    driver_.Pump();
    EXPECT_FALSE(IsWindowVisible(first));
    EXPECT_EQ(Fire(19, reinterpret_cast<LONG_PTR*>(9)), S_OK);
    driver_.Pump();
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_EQ(Fire(10), S_OK);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_EQ(Fire(42), E_FAIL);
}

TEST_F(PluginEventsTest, EventsForOthersAreNotOursAndTheBroadcastIs)
{
    const CLSID other = cordeline::CLSID_LobbyPlugin;
    // S_FALSE means "not for this plug-in", as opposed to E_FAIL for a refused event. As event 6
    // is accepted only once, the S_OK for the broadcast below also proves that this call stored
    // nothing.
    EXPECT_EQ(Fire(6, Host(), nullptr, other), S_FALSE);
    EXPECT_EQ(Fire(6, Host(), nullptr, CLSID_Broadcast), S_OK);
    EXPECT_EQ(events_->OnEvent(nullptr, 6, Host(), nullptr), S_FALSE);
}

TEST_F(PluginEventsTest, TheCommandLineIsCutFromTheRight)
{
    Fire(6, Host());
    Fire(7, Host());
    ASSERT_EQ(Fire(9), S_OK);
    // The last '+' is cut first: " af  c " gives the name af, one blank as separator and the value
    // " c" without its trailing blank. Then "sp a b " gives sp and "a b". The text before the
    // first '+' is dropped, so the handler sees af before sp.
    char line[] = "ignored +sp a b + af  c ";
    EXPECT_EQ(Fire(14, reinterpret_cast<LONG_PTR*>(line)), S_OK);
    EXPECT_EQ(switches_, (std::vector<std::string>{"af= c", "sp=a b"}));
    EXPECT_EQ(Fire(14), S_OK) << "a null text";
}

TEST_F(PluginEventsTest, HostStatusAndPluginStatesReachTheWindow)
{
    EXPECT_EQ(Fire(4, reinterpret_cast<LONG_PTR*>(13)), S_OK) << "no window: skipped";
    Fire(6, Host());
    ASSERT_EQ(Fire(9), S_OK);
    EXPECT_EQ(Fire(4, reinterpret_cast<LONG_PTR*>(13)), S_OK);
    // The host's 13 is not taken over as it stands: the window reports 1, which is also its status
    // right after creation.
    EXPECT_EQ(Window()->CurrentStatus(), 1);
    CLSID lobby = cordeline::CLSID_LobbyPlugin;
    HWND whosOn = GetDlgItem(MainWindow(), cordeline::IDC_FRIENDS_WHOSON_L);
    // A second value of 1 says the plug-in stopped and 0 that it started. The button is disabled
    // first, so that a start wrongly handed on for the plug-in itself could show.
    EXPECT_EQ(Fire(21, reinterpret_cast<LONG_PTR*>(&lobby), reinterpret_cast<LONG_PTR*>(1)), S_OK);
    EXPECT_FALSE(IsWindowEnabled(whosOn));
    CLSID self = CLSID_CoFriendsPlugin;
    EXPECT_EQ(Fire(21, reinterpret_cast<LONG_PTR*>(&self), reinterpret_cast<LONG_PTR*>(0)), S_OK);
    EXPECT_FALSE(IsWindowEnabled(whosOn)) << "its own start is not handed on";
    EXPECT_EQ(Fire(21, reinterpret_cast<LONG_PTR*>(&lobby), reinterpret_cast<LONG_PTR*>(0)), S_OK);
    EXPECT_TRUE(IsWindowEnabled(whosOn));
}

// The window the plug-in makes reads the desktop's screen saver on the
// session bus: online turns away while it runs, and back after.
TEST_F(PluginEventsTest, TheScreenSaverOnTheSessionBusMakesTheUserAway)
{
    busfixture::PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon cannot start here";
    DBusConnection* saver = busfixture::Connect(bus.address);
    ASSERT_TRUE(saver && busfixture::OwnScreenSaverName(saver));
    const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because setenv may invalidate the text that getenv returned; afterwards the old
    // pointer is only tested for null.
    const std::string kept = before ? before : "";
    // The private address is needed only while event 9 creates the window, and is put back at once
    // so that other tests keep the real environment.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
    Fire(6, Host());
    ASSERT_EQ(Fire(9), S_OK);
    if (before) setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(Window()->CurrentStatus(), 1);
    // Each 2-second look asks again and takes the answer to the look before.
    auto lookWhile = [&](busfixture::Answer answer, int32_t status) {
        // One round lets the timer come due, pumps it, gives the bus 20 ms of real time and then
        // answers from this same thread. The answer is used at the next look, so a change needs
        // more than one round; 20 rounds limit the sleeping to about 0.4 s.
        for (int i = 0; i < 20 && Window()->CurrentStatus() != status; ++i) {
            driver_.Advance(2000);
            driver_.Pump();
            usleep(20000);
            busfixture::Serve(saver, answer);
        }
        return Window()->CurrentStatus();
    };
    EXPECT_EQ(lookWhile(busfixture::Answer::Running, 3), 3);
    EXPECT_EQ(lookWhile(busfixture::Answer::Stopped, 1), 1);
    busfixture::Drop(saver);
}

TEST_F(PluginEventsTest, AStandInLobbyFindsTheWindowAndDocksIt)
{
    lobby_ = CreateHeadlessWindow(nullptr, "lobby");
    Fire(6, Host());
    ASSERT_EQ(Fire(9), S_OK);
    EXPECT_TRUE(Window()->IsDocked()) << "the lobby was there at start-up";
    // A first parameter of 0 undocks; 1 docks and passes four limits by address. SendMessageA
    // returns after the message is handled, so the local array lives long enough; a posted message
    // would outlive it.
    SendMessageA(MainWindow(), cordeline::WM_APP_SNAP_NOTICE, 0, 0);
    EXPECT_FALSE(Window()->IsDocked());
    // The lobby asks the plug-in for the window, as the host passes it on.
    HWND friends = nullptr;
    ASSERT_EQ(Fire(8, reinterpret_cast<LONG_PTR*>(&friends)), S_OK);
    LONG limits[4] = {320, 240, 1600, 1200};
    SendMessageA(friends, cordeline::WM_APP_SNAP_NOTICE, 1, reinterpret_cast<LPARAM>(limits));
    EXPECT_TRUE(Window()->IsDocked());
    // The friends window goes first, while the lobby window it is docked to still exists.
    Fire(10);
    DestroyWindow(lobby_);
}

} // namespace plugineventstest
