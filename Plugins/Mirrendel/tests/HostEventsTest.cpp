// The lobby plug-in object as the host sees it, made through the component
// registry from the plug-in library: host events by destination and number,
// the pre-translation events, the version record and the link object.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "LobbyTestSupport.h"
#include "Brasswick/ModuleVersionInfo.h"
#include "DmCore/IPluginLink.h"
#include "Hearthen/IHost.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoSupportedGames.h"
#include "Mirrendel/MirrendelIds.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"

namespace {

// {6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4AEE}: some other plug-in.
constexpr CLSID kOther = {0x6F1B3E0A, 0x1C2D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0xEE}};

// Fixture that makes the lobby object through COM and holds only its event interface. Tests act on
// it by sending numbered events and see the effect through event 8, which hands out the window, or
// through the window itself. Event 9 makes the window and event 10 destroys it. Work that the
// object posts to its window happens only when driver_ pumps the queue.
class HostEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The classes must be in the registry before CoCreateInstance can find them.
        lobbytest::RegisterAll();
        CoInitialize(nullptr);
        ASSERT_EQ(CoCreateInstance(CLSID_CoMirrendel, nullptr, CLSCTX_INPROC_SERVER, IID_IHostEvents,
                                   reinterpret_cast<void**>(&sink_)),
                  S_OK);
    }
    void TearDown() override
    {
        // Alive during the release, so that a pause on the window layer's clock can run out there
        // as well.
        lobbytest::ClockMover clock;
        // TearDown also runs when SetUp failed, and then sink_ may be null. The release has to
        // come before CoUninitialize.
        if (sink_) sink_->Release();
        CoUninitialize();
    }
    HRESULT Event(const CLSID* destination, UINT event, LONG_PTR* p1 = nullptr, LONG_PTR* p2 = nullptr)
    {
        return sink_->OnEvent(destination, event, p1, p2);
    }
    // Starts from 1, not null, so a null result proves that the object wrote it. An event that
    // left the variable alone would not pass as "no window". Without a window the event still
    // answers S_OK.
    HWND Window()
    {
        HWND w = reinterpret_cast<HWND>(1);
        EXPECT_EQ(Event(&CLSID_CoMirrendel, 8, reinterpret_cast<LONG_PTR*>(&w)), S_OK);
        return w;
    }

    testsupport::WindowDriver driver_;
    // The fixture owns this one reference and gives it back in TearDown.
    IHostEvents* sink_ = nullptr;
};

enum class Dest { Lobby, Broadcast, Other, None };

// param is the value itself, carried in the pointer argument and not an address: the 3 of "show
// state maximise" arrives as a pointer with the value 3.
struct EventCase {
    const char* name;
    bool withWindow;
    Dest dest;
    UINT event;
    LONG_PTR param;
    HRESULT expected;
};

class HostEventTableTest : public HostEventsTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(HostEventTableTest, AnswersByDestinationAndNumber)
{
    const EventCase& c = GetParam();
    // Made before the handle is noted below, so that before holds the state the event under test
    // meets.
    if (c.withWindow) {
        ASSERT_EQ(Event(&CLSID_CoMirrendel, 9), S_OK);
    }
    const CLSID* dest = c.dest == Dest::Lobby       ? &CLSID_CoMirrendel
                        : c.dest == Dest::Broadcast ? &CLSID_Broadcast
                        : c.dest == Dest::Other     ? &kOther
                                                    : nullptr;
    const HWND before = Window();
    // Needed by the destroy rows, since event 10 waits on the window layer's clock.
    lobbytest::ClockMover clock;
    EXPECT_EQ(Event(dest, c.event, reinterpret_cast<LONG_PTR*>(c.param)), c.expected) << c.name;
    // An event for somebody else changes nothing.
    if (c.expected == S_FALSE) {
        // Covers both directions: a foreign create must leave the window null, and a foreign
        // destroy must leave the same handle.
        EXPECT_EQ(Window(), before) << c.name;
    }
}

// S_FALSE means the event was not for the lobby: another destination or none. A broadcast counts
// as its own. Own events that cannot be carried out answer E_FAIL, as do unknown numbers, even
// when broadcast. Without a window, show state 19 fails while 14, 20 and 21 still answer S_OK.
// Event 8 with param 0 has no place to write the handle and fails.
const EventCase kEvents[] = {
    {"other plug-in, create", false, Dest::Other, 9, 0, S_FALSE},
    {"other plug-in, destroy", true, Dest::Other, 10, 0, S_FALSE},
    {"no destination", true, Dest::None, 10, 0, S_FALSE},
    {"broadcast create", false, Dest::Broadcast, 9, 0, S_OK},
    {"create twice", true, Dest::Lobby, 9, 0, E_FAIL},
    {"destroy without window", false, Dest::Lobby, 10, 0, E_FAIL},
    {"destroy", true, Dest::Lobby, 10, 0, S_OK},
    {"parent window", false, Dest::Lobby, 6, 0, S_OK},
    {"parent window again", false, Dest::Lobby, 7, 0, E_FAIL},
    {"handle without a place", true, Dest::Lobby, 8, 0, E_FAIL},
    {"command line without window", false, Dest::Lobby, 14, 0, S_OK},
    {"show state without window", false, Dest::Lobby, 19, 5, E_FAIL},
    {"show state maximise", true, Dest::Lobby, 19, 3, S_OK},
    {"show state hide", true, Dest::Lobby, 19, 6, S_OK},
    {"follow-up without window", false, Dest::Lobby, 20, 0, S_OK},
    {"follow-up", true, Dest::Lobby, 20, 0, S_OK},
    {"plug-in state without window", false, Dest::Lobby, 21, 0, S_OK},
    {"unknown 3", true, Dest::Lobby, 3, 0, E_FAIL},
    {"unknown 99", false, Dest::Broadcast, 99, 0, E_FAIL},
};

INSTANTIATE_TEST_SUITE_P(Events, HostEventTableTest, ::testing::ValuesIn(kEvents));

TEST_F(HostEventsTest, TheWindowLivesBetweenEventsNineAndTen)
{
    EXPECT_EQ(Window(), nullptr);
    ASSERT_EQ(Event(&CLSID_CoMirrendel, 9), S_OK);
    const HWND w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindowVisible(w));
    // Enter and Escape never close it.
    driver_.Key(VK_RETURN);
    driver_.Key(VK_ESCAPE);
    EXPECT_TRUE(IsWindow(w));
    // The host's show codes reach it as the registered hide and show messages.
    LONG_PTR hide = 0, show = 9;
    // The show code travels as the pointer's value: 0 hides, 9 shows.
    EXPECT_EQ(Event(&CLSID_CoMirrendel, 19, reinterpret_cast<LONG_PTR*>(hide)), S_OK);
    // The hide message is only queued by the event, so the window's state is read after pumping.
    driver_.Pump();
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(Event(&CLSID_CoMirrendel, 19, reinterpret_cast<LONG_PTR*>(show)), S_OK);
    driver_.Pump();
    EXPECT_TRUE(IsWindowVisible(w));

    // Event 10 returns only after its pause on the window layer's clock.
    const DWORD start = win::ClockNow();
    {
        // In its own block, so the mover is gone again before the clock is read.
        lobbytest::ClockMover clock;
        EXPECT_EQ(Event(&CLSID_CoMirrendel, 10), S_OK);
    }
    // Unsigned subtraction stays right even if the tick count wraps between the two readings.
    EXPECT_GE(win::ClockNow() - start, 250u);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(Window(), nullptr);
    // And a new one can be made.
    ASSERT_EQ(Event(&CLSID_Broadcast, 9), S_OK);
    EXPECT_NE(Window(), nullptr);
}

// The host closes the lobby (event 10) with a nudge each way for the windows
// snapped to it; starting and closing it many times keeps the window exactly
// where it was, in the store and on the screen, also where the user moved it.
TEST_F(HostEventsTest, ClosingAndOpeningManyTimesKeepsTheLobbysPlaceExactly)
{
    // The registry path of the user profile, asked from the app info object so that the test reads
    // the key under the path that object reports.
    std::string root;
    {
        ICoAppInfo* app = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                   reinterpret_cast<void**>(&app)),
                  S_OK);
        BSTR text = nullptr;
        app->GetAppUserProfilePath(&text);
        // A null string is turned into an empty one; SysFreeString accepts null.
        root = text ? com::AnsiFromBstr(text) : std::string();
        SysFreeString(text);
        app->Release();
    }
    auto stored = [&] {
        HKEY key = nullptr;
        char text[96] = {};
        // One byte less than the buffer, which is zeroed, so the text ends in a null even if the
        // stored value has none.
        DWORD size = sizeof text - 1, type = 0;
        // A missing key gives an empty string, which then fails the comparison with a real place.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, root.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegQueryValueExA(key, "DPLobbyWndPlacement", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
            RegCloseKey(key);
        }
        return std::string(text);
    };
    // Writes a rectangle in the form of the stored value: a 300 by 200 window at 61, 47 gives
    // "61,47,361,247". A change of the stored form has to be followed here.
    auto text = [](const RECT& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    auto open = [&] {
        EXPECT_EQ(Event(&CLSID_CoMirrendel, 9), S_OK);
        // Pumped before measuring, so that messages queued by the opening have been handled.
        driver_.Pump();
        RECT r{};
        GetWindowRect(Window(), &r);
        return r;
    };
    auto close = [&] {
        lobbytest::ClockMover clock;
        EXPECT_EQ(Event(&CLSID_CoMirrendel, 10), S_OK);
        driver_.Pump();
    };
    // Both passes share one store: the second opens where the first left the window and then moves
    // it.
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "where the user moved it" : "where it opened");
        RECT first = open();
        if (moved) {
            const int w = first.right - first.left, h = first.bottom - first.top;
            // Only the position changes; width and height stay as opened.
            first = RECT{61, 47, 61 + w, 47 + h};
            MoveWindow(Window(), first.left, first.top, w, h, TRUE);
            driver_.Pump();
        }
        close();
        // Closing is what writes the place, so the store is read after close().
        EXPECT_EQ(stored(), text(first));
        // Each round is compared with the first place, not with the round before, so a drift of
        // one pixel per start cannot slip through.
        for (int start = 1; start <= 5; ++start) {
            EXPECT_EQ(text(open()), text(first)) << "start " << start;
            close();
            EXPECT_EQ(stored(), text(first)) << "start " << start;
        }
    }
}

TEST_F(HostEventsTest, PreTranslationAnswersOnlyForItsOwnEvents)
{
    MSG msg{};
    // Event 16 carries a message; a zeroed one names no window, and a null pointer in the next
    // call must be tolerated too.
    EXPECT_EQ(sink_->OnPTMEvent(16, reinterpret_cast<LONG_PTR*>(&msg)), S_FALSE); // no window of its own
    EXPECT_EQ(sink_->OnPTMEvent(16, nullptr), S_FALSE);
    EXPECT_EQ(sink_->OnPTMEvent(17, nullptr), S_FALSE);
    EXPECT_EQ(sink_->OnPTMEvent(18, reinterpret_cast<LONG_PTR*>(&msg)), S_FALSE);
}

TEST_F(HostEventsTest, TheLinkIsTheContainedObjectsAndConnectsTheLobbysSink)
{
    IPluginLink* link = nullptr;
    ASSERT_EQ(sink_->QueryInterface(IID_IPluginLink, reinterpret_cast<void**>(&link)), S_OK);
    // The link's identity is the lobby object's.
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(sink_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    // COM's identity rule: asking any interface of one object for IUnknown gives the same pointer.
    // Equality shows that the link is part of the lobby object and not a separate one.
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    IUnknown* lobbyIface = nullptr;
    // Queries on the link reach the lobby's own interfaces, not just those of the contained
    // object.
    EXPECT_EQ(link->QueryInterface(IID_ICoMirrendel, reinterpret_cast<void**>(&lobbyIface)), S_OK);
    if (lobbyIface) lobbyIface->Release();

    IHost* host = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost, reinterpret_cast<void**>(&host)),
              S_OK);
    ASSERT_EQ(link->Connect(host, sink_, IID_IHostEvents), S_OK);
    // The second Connect is refused and the first connection stays, as the events fired next still
    // arrive.
    EXPECT_EQ(link->Connect(host, sink_, IID_IHostEvents), CONNECT_E_ADVISELIMIT); // one connection at a time
    // The host's events reach the lobby now.
    EXPECT_EQ(host->Fire_Event(&CLSID_CoMirrendel, 9, nullptr, nullptr), S_OK);
    // Starts as null, so a handle in it must have come through the host.
    HWND w = nullptr;
    EXPECT_EQ(host->Fire_Event(&CLSID_CoMirrendel, 8, reinterpret_cast<LONG_PTR*>(&w), nullptr), S_OK);
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(link->Disconnect(), S_OK);
    // Nobody listens any more: the host's answer is not the lobby's.
    w = nullptr;
    // The result is not checked, as it is the host's own. The lobby window still exists, since
    // event 10 was never sent, so w staying null is due to the disconnect alone.
    host->Fire_Event(&CLSID_CoMirrendel, 8, reinterpret_cast<LONG_PTR*>(&w), nullptr);
    EXPECT_EQ(w, nullptr);
    link->Release();
    host->Release();
}

TEST(DmPluginTest, AggregationHandsOutOnlyTheInnerUnknown)
{
    lobbytest::RegisterAll();
    CoInitialize(nullptr);
    // Lives on the stack, so its counts are fixed numbers and Release frees nothing.
    struct Outer final : IUnknown {
        HRESULT QueryInterface(REFIID, void** out) override
        {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
    } outer;
    // Under an outer object COM allows only IUnknown to be asked for at creation, so asking for
    // the link directly is refused.
    IPluginLink* link = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DmPlugin, &outer, CLSCTX_INPROC_SERVER, IID_IPluginLink,
                               reinterpret_cast<void**>(&link)),
              CLASS_E_NOAGGREGATION);
    IUnknown* inner = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DmPlugin, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              S_OK);
    // The inner unknown answers by itself and does not pass the query to the outer, which would
    // say E_NOINTERFACE.
    ASSERT_EQ(inner->QueryInterface(IID_IPluginLink, reinterpret_cast<void**>(&link)), S_OK);
    // The outer object answers nothing: its sink cannot be found.
    IHost* host = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost, reinterpret_cast<void**>(&host)),
              S_OK);
    // With no sink given, the link asks the outer object for one. A null host is a different
    // error, checked first by its own call below.
    EXPECT_EQ(link->Connect(host, nullptr, IID_IHostEvents), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(link->Connect(nullptr, nullptr, IID_IHostEvents), E_POINTER);
    link->Release();
    // Zero shows that the inner count holds no leftover reference. The link's references were
    // counted on the outer object, as aggregation requires.
    EXPECT_EQ(inner->Release(), 0u);
    host->Release();
    CoUninitialize();
}

TEST(MirrendelVersionTest, TheRecordNamesThePlugInAndListsItsLibraries)
{
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so the two functions are
    // looked up on this handle.
    void* lib = dlopen(MIRRENDEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    auto get = reinterpret_cast<HRESULT (*)(ModuleVersionInfo**)>(dlsym(lib, "DllGetVersionInfo"));
    auto release = reinterpret_cast<void (*)(ModuleVersionInfo*)>(dlsym(lib, "DllReleaseVersionInfo"));
    ASSERT_TRUE(get && release);
    EXPECT_EQ(get(nullptr), E_POINTER);
    ModuleVersionInfo* info = nullptr;
    ASSERT_EQ(get(&info), S_OK);
    EXPECT_EQ(info->dwSize, sizeof(ModuleVersionInfo)); // 2,320 bytes where pointers are 4
    EXPECT_STREQ(info->szFileName, "Mirrendel.dll");
    EXPECT_STREQ(info->szProductName, "Mirrendel.dll");
    EXPECT_STREQ(info->szFileVersion, "1.0.0.11");
    EXPECT_STREQ(info->szProductVersion, "4.3.0.9");
    EXPECT_STREQ(info->szCompanyName, "Oberane Inc.");
    EXPECT_EQ(info->iValue1, 2);
    EXPECT_EQ(info->dwBuildCounter, 1u);
    ASSERT_NE(info->pszExtendedInfo, nullptr);
    const std::string text = info->pszExtendedInfo;
    // rfind with position 0 can match only at the start, so this checks the beginning of the text.
    EXPECT_EQ(text.rfind("\r\n\r\n--- Begin Module Version Output ---\r\n\r\n", 0), 0u) << text;
    // The libraries must all be present and in this order, hence the comparison of positions and
    // not just the searches.
    const size_t a = text.find("libtqclinkc  -> version: 1023"), b = text.find("libtqgamestarter  -> version: 1023"),
                 c = text.find("libtqutility  -> version: 1022");
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos && a < b && b < c) << text;
    // The record goes back through the library's own function, and before dlclose, after which
    // that function may no longer be called.
    release(info);
    dlclose(lib);
}

} // namespace

namespace {

TEST_F(HostEventsTest, AMissingConfigurationObjectFailsTheWindowWithAMessage)
{
    std::vector<std::string> boxes;
    // Set before the event, because a modal box holds up the call until it is answered. The
    // handler notes the text and presses OK; without it event 9 would not return.
    driver_.OnModal([&](HWND box) {
        char text[256] = {};
        GetWindowTextA(driver_.Find(box, IDC_MESSAGE_TEXT), text, sizeof text);
        boxes.push_back(text);
        driver_.Click(driver_.Find(box, IDOK));
    });
    const std::string key = "CLSID\\" + GuidToString(CLSID_CoSupportedGames);
    // Without this key CoCreateInstance cannot find the class, which is the missing component of
    // this test.
    ASSERT_TRUE(com::DeleteKeyTree(HKEY_CLASSES_ROOT, key));
    const HRESULT hr = Event(&CLSID_CoMirrendel, 9);
    // Registered again before anything is checked, so a failed check cannot leave later tests
    // without the component.
    lobbytest::RegisterServer(MIRRENDEL_CENRICK);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(Window(), nullptr);
    // Exactly one message, and an ASSERT because boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "A component of the lobby is missing. Please reinstall the client.");
    // Nothing of it stays: with the component back the window is made.
    EXPECT_EQ(Event(&CLSID_CoMirrendel, 9), S_OK);
    EXPECT_NE(Window(), nullptr);
}

} // namespace
