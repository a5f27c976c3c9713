// The lobby window and its skin: the layout numbers placing the panes, the
// vertical splitter dragged with the mouse within its limits and kept for
// the next lobby, the title and splitter band it paints, and switching
// between the default skin and a game's own while the window is open.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "GoldenImage.h"
#include "LobbyTestSupport.h"
#include "Mirrendel/LobbySkin.h"
#include "Limner/Limner.h"
#include "Mirrendel/DialogChat.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/DialogPlayerList.h"
#include "Mirrendel/DialogRoom.h"
#include "Mirrendel/LobbyBrowser.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/MirrendelModule.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/Toolbar.h"
#include "win/WindowClass.h"

// Named: the tests are built together in one unit.
namespace lobbyskinwindow {

namespace fs = std::filesystem;
using lobbytest::Bstr;
const std::string kGolden = MIRRENDEL_GOLDEN_DIR;

// The default skin's numbers (tools/make_sample_skin.py).
constexpr int kPlayersLeft = 442, kPlayersWidth = 158, kSplitter = 6, kMinWidth = 100, kMaxWidth = 260;

using mirrendel::ChildRect;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void SetNoSkinChange(const DWORD* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (value) RegSetValueExA(key, "NoSkinChange", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
    else RegDeleteValueA(key, "NoSkinChange");
    RegCloseKey(key);
}

class LobbySkinWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("carol", &app_, &config_));
        root_ = mirrendel::AppText(app_, &ICoAppInfo::GetAppUserProfilePath);
        userFile_ = mirrendel::AppText(app_, &ICoAppInfo::GetCurrentUserConfigFile);
        // The tests share one home: the page shown is set here.
        Bstr f((root_ + "Core\\Tq.ini").c_str()), s("DynamicContent"), k("PlayNowURL"), v("https://play.example/%s/now");
        config_->SetConfigStringEx(f.b, s.b, k.b, v.b);
        for (const char* key : {"VSplitterPos", "HSplitterPos_Game", "HSplitterPos_Folder"}) {
            Bstr f(userFile_.c_str()), s("Profile"), k(key);
            config_->DeleteConfigKeyEx(f.b, s.b, k.b);
        }
    }
    void TearDown() override
    {
        Close();
        SetNoSkinChange(nullptr);
        fs::remove_all(root_ + "Plugins/skins/KELVRA");
        config_->Release();
        app_->Release();
        CoUninitialize();
    }
    CDialogLobby& Open()
    {
        lobby_ = std::make_unique<CDialogLobby>();
        EXPECT_EQ(lobby_->Prepare(), S_OK);
        EXPECT_TRUE(lobby_->Create(IDD_LOBBY, nullptr));
        MoveWindow(lobby_->GetSafeHwnd(), 40, 30, 600, 488, TRUE);
        ShowWindow(lobby_->GetSafeHwnd(), SW_SHOW);
        driver_.Pump();
        return *lobby_;
    }
    void Close()
    {
        if (lobby_ && lobby_->GetSafeHwnd()) lobby_->DestroyWindow();
        lobby_.reset();
    }
    // The panes are the lobby's child dialogs, told apart by their place.
    HWND Pane(UINT which)
    {
        const HWND top = lobby_->GetSafeHwnd();
        for (HWND c = GetWindow(top, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            const RECT r = ChildRect(top, c);
            if (r.top != 54) continue;
            if (which == IDD_LOBBY_PLAYERS && r.right == 600 && r.left > 300) return c;
            if (which == IDD_LOBBY_CHAT && r.left == 0 && r.right < 600) return c;
        }
        return nullptr;
    }
    // Presses in the middle of the splitter band, moves by dx, releases.
    void Drag(int dx)
    {
        const HWND top = lobby_->GetSafeHwnd();
        const RECT band = lobby_->VerticalSplitterRect();
        const int x = (band.left + band.right) / 2, y = 200;
        win::InjectMouse(top, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        driver_.Pump();
        win::InjectMouse(top, WM_MOUSEMOVE, x + dx, y, MK_LBUTTON);
        driver_.Pump();
        win::InjectMouse(top, WM_LBUTTONUP, x + dx, y);
        driver_.Pump();
    }
    void WriteGameSkin()
    {
        const std::string skin = root_ + "Plugins/skins/KELVRA/";
        fs::create_directories(skin + "images");
        std::string controls = ReadFile(std::string(MIRRENDEL_SKIN_DIR) + "/LobbyControls.xml");
        const size_t at = controls.find("283040");
        ASSERT_NE(at, std::string::npos);
        controls.replace(at, 6, "402818");
        std::ofstream(skin + "LobbyControls.xml", std::ios::binary) << controls;
        std::ofstream(skin + "lobby_english.xml", std::ios::binary)
            << ReadFile(std::string(MIRRENDEL_SKIN_DIR) + "/lobby_english.xml");
    }
    CDialogLobby& OpenWithRoom()
    {
        // Another test may have left a skin of the game: the default one is measured here.
        const DWORD keep = 1;
        SetNoSkinChange(&keep);
        CDialogLobby& lobby = Open();
        lobby.SetConnectCall([](int, const std::string&, std::string&, HANDLE) { return true; });
        lobby.HandleSwitch("js", "kelvra|12");
        EXPECT_NE(lobby.RoomWindow(), nullptr);
        lobby.SetView(CDialogLobby::kLobbyView);
        driver_.Pump();
        return lobby;
    }
    RECT RoomRect() { return ChildRect(lobby_->GetSafeHwnd(), lobby_->RoomWindow()->GetSafeHwnd()); }
    // 0xRRGGBBAA.
    uint32_t PixelAt(uint32_t x, uint32_t y) { return driver_.Snapshot(lobby_->GetSafeHwnd()).Rgba(x, y); }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    std::string root_, userFile_;
    std::unique_ptr<CDialogLobby> lobby_;
};

TEST_F(LobbySkinWindowTest, TheSkinsNumbersPlaceThePanesAndTheBrowser)
{
    CDialogLobby& lobby = Open();
    lobby.SetView(CDialogLobby::kLobbyView);
    const HWND top = lobby.GetSafeHwnd();
    ASSERT_NE(Pane(IDD_LOBBY_PLAYERS), nullptr);
    ASSERT_NE(Pane(IDD_LOBBY_CHAT), nullptr);
    const RECT players = ChildRect(top, Pane(IDD_LOBBY_PLAYERS));
    const RECT chat = ChildRect(top, Pane(IDD_LOBBY_CHAT));
    EXPECT_EQ(players.left, kPlayersLeft);
    EXPECT_EQ(players.right - players.left, kPlayersWidth);
    EXPECT_EQ(chat.right, 436);
    EXPECT_EQ(chat.bottom, 488);
    const RECT band = lobby.VerticalSplitterRect();
    EXPECT_EQ(band.left, kPlayersLeft - kSplitter);
    EXPECT_EQ(band.right, kPlayersLeft);
    EXPECT_EQ(lobby.Layout().titleBarHeight, 24);

    lobby.SetView(CDialogLobby::kBrowserView);
    const RECT browser = ChildRect(top, lobby.Browser()->GetSafeHwnd());
    EXPECT_EQ(browser.left, 0);
    EXPECT_EQ(browser.top, 54);
    EXPECT_EQ(browser.right, 600);
    EXPECT_EQ(browser.bottom, 488);
}

TEST_F(LobbySkinWindowTest, TheToolbarsTakeTheirIconsFromTheSkin)
{
    CDialogLobby& lobby = Open();
    for (int kind = 0; kind < 3; ++kind) {
        ASSERT_NE(lobby.ToolbarImages(kind), nullptr) << kind;
        EXPECT_EQ(ImageList_GetImageCount(lobby.ToolbarImages(kind)), 9) << kind;
    }
    // A skin switch loads them again, not on top of the old ones.
    lobby.ApplySkin(true);
    EXPECT_EQ(ImageList_GetImageCount(lobby.ToolbarImages(0)), 9);
}

struct DragCase {
    int dx;           // the mouse's move, positive to the right
    int playersWidth; // afterwards
};

class SplitterDragTest : public LobbySkinWindowTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(SplitterDragTest, TheMouseMovesTheVerticalSplitterWithinItsLimits)
{
    CDialogLobby& lobby = Open();
    lobby.SetView(CDialogLobby::kLobbyView);
    Drag(GetParam().dx);
    EXPECT_FALSE(lobby.Dragging());
    const HWND top = lobby.GetSafeHwnd();
    const RECT players = ChildRect(top, Pane(IDD_LOBBY_PLAYERS));
    const RECT chat = ChildRect(top, Pane(IDD_LOBBY_CHAT));
    EXPECT_EQ(players.right, 600);
    EXPECT_EQ(players.right - players.left, GetParam().playersWidth);
    // The chat panel follows: the band stays between them.
    EXPECT_EQ(chat.right, players.left - kSplitter);
}

const DragCase kDrags[] = {
    {-30, kPlayersWidth + 30}, {45, kPlayersWidth - 45}, {-400, kMaxWidth}, {400, kMinWidth}, {0, kPlayersWidth},
};

INSTANTIATE_TEST_SUITE_P(Moves, SplitterDragTest, ::testing::ValuesIn(kDrags));

TEST_F(LobbySkinWindowTest, APressOutsideTheBandOrInTheBrowserViewDragsNothing)
{
    CDialogLobby& lobby = Open();
    const HWND top = lobby.GetSafeHwnd();
    lobby.SetView(CDialogLobby::kLobbyView);
    win::InjectMouse(top, WM_LBUTTONDOWN, kPlayersLeft - kSplitter - 2, 200, MK_LBUTTON);
    driver_.Pump();
    EXPECT_FALSE(lobby.Dragging());
    win::InjectMouse(top, WM_LBUTTONUP, kPlayersLeft - kSplitter - 2, 200);
    lobby.SetView(CDialogLobby::kBrowserView);
    win::InjectMouse(top, WM_LBUTTONDOWN, kPlayersLeft - 3, 200, MK_LBUTTON);
    driver_.Pump();
    EXPECT_FALSE(lobby.Dragging());
    win::InjectMouse(top, WM_LBUTTONUP, kPlayersLeft - 3, 200);
    driver_.Pump();
}

struct TitleBandCase {
    UINT message;
    int x, y;
    bool menu;      // the lobby's system menu opens
    bool maximized; // afterwards
};

class TitleBandTest : public LobbySkinWindowTest, public ::testing::WithParamInterface<TitleBandCase> {};

TEST_P(TitleBandTest, ClicksInTheTitleBand)
{
    CDialogLobby& lobby = Open();
    int menus = 0;
    driver_.OnModal([&](HWND) {
        ++menus;
        driver_.Key(VK_ESCAPE);
    });
    const TitleBandCase& c = GetParam();
    win::InjectMouse(lobby.GetSafeHwnd(), c.message, c.x, c.y, c.message == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON);
    driver_.Pump();
    if (c.message == WM_LBUTTONDOWN) win::InjectMouse(lobby.GetSafeHwnd(), WM_LBUTTONUP, c.x, c.y);
    driver_.Pump();
    EXPECT_EQ(menus, c.menu ? 1 : 0);
    EXPECT_EQ(lobby.IsMaximized(), c.maximized);
    EXPECT_EQ(lobby.MaximizeControl().GetCheck(), c.maximized ? 1 : 0);
}

// The band is 24 high; the minimise button starts at 510.
const TitleBandCase kTitleBand[] = {
    {WM_LBUTTONDOWN, 10, 10, true, false},   {WM_LBUTTONDOWN, 30, 10, false, false},
    {WM_LBUTTONDOWN, 10, 25, false, false},  {WM_RBUTTONDOWN, 200, 10, true, false},
    {WM_RBUTTONDOWN, 200, 100, false, false}, {WM_LBUTTONDBLCLK, 200, 10, false, true},
    {WM_LBUTTONDBLCLK, 200, 30, false, false}, {WM_LBUTTONDBLCLK, 512, 10, false, false},
};

INSTANTIATE_TEST_SUITE_P(Clicks, TitleBandTest, ::testing::ValuesIn(kTitleBand));

TEST_F(LobbySkinWindowTest, ASecondDoubleClickRestores)
{
    CDialogLobby& lobby = Open();
    RECT before{};
    GetWindowRect(lobby.GetSafeHwnd(), &before);
    for (int i = 0; i < 2; ++i) {
        win::InjectMouse(lobby.GetSafeHwnd(), WM_LBUTTONDBLCLK, 200, 10, MK_LBUTTON);
        driver_.Pump();
    }
    RECT after{};
    GetWindowRect(lobby.GetSafeHwnd(), &after);
    EXPECT_FALSE(lobby.IsMaximized());
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

// The title band is the lobby's caption: a press there and a move drag the
// window (the moves reach none of its handlers); below the band, or
// maximised, nothing moves.
TEST_F(LobbySkinWindowTest, TheTitleBandDragsTheWindow)
{
    CDialogLobby& lobby = Open();
    HWND top = lobby.GetSafeHwnd();
    auto drag = [&](int x, int y, int dx, int dy) {
        RECT before{};
        GetWindowRect(top, &before);
        win::InjectMouse(top, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        driver_.Pump();
        // Each move arrives where the window stands by then, as the display's do.
        for (int step = 1; step <= 4; ++step) {
            POINT at{before.left + x + dx * step / 4, before.top + y + dy * step / 4};
            ScreenToClient(top, &at);
            win::InjectMouse(top, WM_MOUSEMOVE, at.x, at.y, MK_LBUTTON);
            driver_.Pump();
        }
        POINT at{before.left + x + dx, before.top + y + dy};
        ScreenToClient(top, &at);
        win::InjectMouse(top, WM_LBUTTONUP, at.x, at.y);
        driver_.Pump();
        RECT after{};
        GetWindowRect(top, &after);
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        return POINT{after.left - before.left, after.top - before.top};
    };
    POINT moved = drag(200, 10, 60, 50);
    EXPECT_EQ(moved.x, 60);
    EXPECT_EQ(moved.y, 50);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(lobby.IsMaximized());
    moved = drag(200, 40, 60, 50);
    EXPECT_EQ(moved.x, 0) << "below the band";
    EXPECT_EQ(moved.y, 0);
    win::InjectMouse(top, WM_LBUTTONDBLCLK, 200, 10, MK_LBUTTON);
    driver_.Pump();
    ASSERT_TRUE(lobby.IsMaximized());
    moved = drag(200, 10, 60, 50);
    EXPECT_EQ(moved.x, 0) << "maximised";
    EXPECT_EQ(moved.y, 0);
}

// Over the vertical splitter the mouse shows cursor 30980 of the resource
// chain (the widget library's, as tools/make_cursors.py writes it): a 32 x 32
// picture with its hot spot in the middle; elsewhere the arrow.
TEST_F(LobbySkinWindowTest, TheSplitterShowsItsCursorFromTheResourceChain)
{
    testsupport::TempFolder fresh;
    const std::string limner = std::string(MIRRENDEL_SOURCE_DIR) + "/../../DmCore/Limner";
    const std::string command = "python3 '" + limner + "/tools/make_cursors.py' '" + fresh.path + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"30980.cur", "30981.cur"})
        EXPECT_EQ(ReadFile(fresh.path + "/" + name), ReadFile(limner + "/resources/cursors/" + name)) << name;

    CDialogLobby& lobby = Open();
    lobby.SetView(CDialogLobby::kLobbyView);
    const HCURSOR splitter = LoadCursorA(nullptr, MAKEINTRESOURCEA(30980));
    int w = 0, h = 0;
    const uint32_t* pixels = win::IconPixels(splitter, &w, &h);
    ASSERT_NE(pixels, nullptr) << "a picture, not a token";
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    POINT hot{};
    ASSERT_TRUE(win::CursorHotSpot(splitter, &hot));
    EXPECT_EQ(hot.x, 15);
    EXPECT_EQ(hot.y, 15);
    EXPECT_EQ(pixels[15 * 32 + 15], 0xFF000000u) << "ink under the hot spot";
    EXPECT_EQ(pixels[0], 0u) << "clear corners";
    ASSERT_NE(win::IconPixels(LoadCursorA(nullptr, MAKEINTRESOURCEA(30981)), nullptr, nullptr), nullptr);

    const HWND top = lobby.GetSafeHwnd();
    const RECT band = lobby.VerticalSplitterRect();
    struct Case {
        POINT at;
        HCURSOR shown;
    } cases[] = {
        {{(band.left + band.right) / 2, 200}, splitter},
        {{band.left - 30, 200}, LoadCursorA(nullptr, IDC_ARROW)},
        {{(band.left + band.right) / 2, 200}, splitter},
    };
    for (const Case& c : cases) {
        POINT screen = c.at;
        ClientToScreen(top, &screen);
        SetCursorPos(screen.x, screen.y);
        POINT read{};
        GetCursorPos(&read);
        ASSERT_EQ(read.x, screen.x);
        ASSERT_EQ(read.y, screen.y);
        win::InjectMouse(top, WM_MOUSEMOVE, c.at.x, c.at.y);
        driver_.Pump();
        EXPECT_EQ(GetCursor(), c.shown) << c.at.x;
    }
}

// With a room window the chat panel's top edge is the horizontal splitter:
// a press on it (seen by the lobby as its child's press) drags it between
// the room's minimum height (80) and the chat's (120) in the 434 pixels below
// y 54; its place is kept per room view for the next room window.
struct HorizontalCase {
    int dy;
    int chatTop; // afterwards; a new room window starts at the folder list's 240
};

class HorizontalSplitterWindowTest : public LobbySkinWindowTest, public ::testing::WithParamInterface<HorizontalCase> {};

TEST_P(HorizontalSplitterWindowTest, TheChatPanelsTopEdgeDragsWithinTheMinimumHeights)
{
    CDialogLobby& lobby = OpenWithRoom();
    ASSERT_NE(lobby.RoomWindow(), nullptr);
    const HWND top = lobby.GetSafeHwnd();
    RECT band = lobby.HorizontalSplitterRect();
    ASSERT_EQ(band.top, 240);
    EXPECT_EQ(band.bottom - band.top, kSplitter);
    EXPECT_EQ(RoomRect().top, 54);
    EXPECT_EQ(RoomRect().bottom, 240);

    // The cursor over the band is the horizontal splitter's.
    const int x = 100, y = band.top + 2;
    POINT screen{x, y};
    ClientToScreen(top, &screen);
    SetCursorPos(screen.x, screen.y);
    win::InjectMouse(top, WM_MOUSEMOVE, x, y);
    driver_.Pump();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, MAKEINTRESOURCEA(30981)));

    win::InjectMouse(top, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    driver_.Pump();
    EXPECT_TRUE(lobby.Dragging());
    win::InjectMouse(top, WM_MOUSEMOVE, x, y + GetParam().dy, MK_LBUTTON);
    driver_.Pump();
    win::InjectMouse(top, WM_LBUTTONUP, x, y + GetParam().dy);
    driver_.Pump();
    EXPECT_FALSE(lobby.Dragging());
    band = lobby.HorizontalSplitterRect();
    EXPECT_EQ(band.top, GetParam().chatTop);
    EXPECT_EQ(RoomRect().top, 54);
    EXPECT_EQ(RoomRect().bottom, GetParam().chatTop) << "the room ends where the chat begins";

    // Kept for the next room window, which starts at the folder list's place.
    Close();
    EXPECT_EQ(mirrendel::LoadSplitterPositions(config_, userFile_).folderList, GetParam().chatTop);
    EXPECT_EQ(mirrendel::LoadSplitterPositions(config_, userFile_).gamePanel, 240);
    OpenWithRoom();
    EXPECT_EQ(lobby_->HorizontalSplitterRect().top, GetParam().chatTop);
}

const HorizontalCase kHorizontalDrags[] = {
    {50, 290}, {-60, 180}, {400, 488 - 120}, {-400, 54 + 80}, {0, 240},
};

INSTANTIATE_TEST_SUITE_P(Drags, HorizontalSplitterWindowTest, ::testing::ValuesIn(kHorizontalDrags));

// The room window's two views keep a splitter place each: switching moves
// the splitter to the new view's place and remembers the old one's; the
// game panel's extra height raises both its place and the room's minimum.
TEST_F(LobbySkinWindowTest, EachRoomViewKeepsItsSplitterPlace)
{
    CDialogLobby& lobby = OpenWithRoom();
    ASSERT_NE(lobby.RoomWindow(), nullptr);
    const HWND top = lobby.GetSafeHwnd();
    ASSERT_TRUE(lobby.MoveHorizontalSplitter(290, false));
    struct Step {
        WPARAM view;   // 1 the game panel
        LPARAM extra;
        int chatTop;
    } steps[] = {{1, 0, 240}, {1, 0, 240}, {0, 0, 290}, {1, 30, 270}};
    for (const Step& s : steps) {
        SendMessageA(top, WM_APP + 0x66, s.view, s.extra);
        EXPECT_EQ(lobby.HorizontalSplitterRect().top, s.chatTop) << s.view << "," << s.extra;
        EXPECT_EQ(RoomRect().bottom, s.chatTop);
        // The player list and the chat panel follow the view.
        ASSERT_NE(lobby.PlayerList(), nullptr);
        ASSERT_NE(lobby.ChatPanel(), nullptr);
        EXPECT_EQ(lobby.PlayerList()->RoomView(), s.view == 1);
        EXPECT_EQ(lobby.ChatPanel()->RoomViewShown(), s.view == 1);
    }
    // The room's minimum is 80 + 30 now: the splitter stops at 54 + 110.
    EXPECT_TRUE(lobby.MoveHorizontalSplitter(-400, true));
    EXPECT_EQ(lobby.HorizontalSplitterRect().top, 54 + 110);
    Close();
    const mirrendel::SplitterPositions kept = mirrendel::LoadSplitterPositions(config_, userFile_);
    EXPECT_EQ(kept.gamePanel, 54 + 110);
    EXPECT_EQ(kept.folderList, 290);
}

// With a room window the vertical splitter moves the room's right edge
// along with the chat panel's.
TEST_F(LobbySkinWindowTest, TheVerticalSplitterMovesTheRoomWindowToo)
{
    CDialogLobby& lobby = OpenWithRoom();
    ASSERT_NE(lobby.RoomWindow(), nullptr);
    ASSERT_TRUE(lobby.MoveVerticalSplitter(-30));
    const RECT players = ChildRect(lobby.GetSafeHwnd(), Pane(IDD_LOBBY_PLAYERS));
    EXPECT_EQ(players.right - players.left, kPlayersWidth + 30);
    EXPECT_EQ(RoomRect().left, 0);
    EXPECT_EQ(RoomRect().right, players.left - kSplitter);
    EXPECT_EQ(RoomRect().bottom, lobby.HorizontalSplitterRect().top);
    EXPECT_EQ(lobby.HorizontalSplitterRect().right, players.left - kSplitter);
}

// Made lower than the chat's minimum, the lobby raises the horizontal
// splitter by the shortage; the room keeps the rest.
TEST_F(LobbySkinWindowTest, ALowerWindowRaisesTheHorizontalSplitter)
{
    CDialogLobby& lobby = OpenWithRoom();
    ASSERT_NE(lobby.RoomWindow(), nullptr);
    ASSERT_EQ(lobby.HorizontalSplitterRect().top, 240);
    MoveWindow(lobby.GetSafeHwnd(), 40, 30, 600, 288, TRUE); // the chat would be 48 high
    driver_.Pump();
    EXPECT_EQ(lobby.HorizontalSplitterRect().top, 288 - 120);
    EXPECT_EQ(RoomRect().bottom, 288 - 120);
    EXPECT_EQ(RoomRect().top, 54);
}

// Without a room window there is no horizontal splitter: a press at the chat
// panel's top edge drags nothing and the panel keeps the whole area.
TEST_F(LobbySkinWindowTest, WithoutARoomWindowTheChatHasNoHorizontalSplitter)
{
    CDialogLobby& lobby = Open();
    lobby.SetView(CDialogLobby::kLobbyView);
    const RECT none = lobby.HorizontalSplitterRect();
    EXPECT_TRUE(IsRectEmpty(&none));
    const HWND top = lobby.GetSafeHwnd();
    win::InjectMouse(top, WM_LBUTTONDOWN, 100, 56, MK_LBUTTON);
    driver_.Pump();
    EXPECT_FALSE(lobby.Dragging());
    win::InjectMouse(top, WM_LBUTTONUP, 100, 56);
    EXPECT_TRUE(lobby.MoveHorizontalSplitter(30, true)) << "the chat takes the whole area";
    const RECT chat = ChildRect(top, Pane(IDD_LOBBY_CHAT));
    EXPECT_EQ(chat.top, 54);
    EXPECT_EQ(chat.bottom, 488);
    EXPECT_FALSE(lobby.MoveHorizontalSplitter(0, true));
}

TEST_F(LobbySkinWindowTest, TheSplitterIsKeptForTheNextLobby)
{
    Open().SetView(CDialogLobby::kLobbyView);
    Drag(-30);
    Close();
    EXPECT_EQ(mirrendel::LoadSplitterPositions(config_, userFile_).vertical, -30);
    CDialogLobby& again = Open();
    again.SetView(CDialogLobby::kLobbyView);
    const RECT players = ChildRect(again.GetSafeHwnd(), Pane(IDD_LOBBY_PLAYERS));
    EXPECT_EQ(players.right - players.left, kPlayersWidth + 30);
}

TEST_F(LobbySkinWindowTest, TitleAndSplitterBandAsSeen)
{
    CDialogLobby& lobby = Open();
    lobby.SetGameDisplayName("Kelvra: Capture the Flag");
    lobby.SetRoomWindowOpen(true);
    lobby.SetView(CDialogLobby::kLobbyView);
    Drag(-20);
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(lobby.GetSafeHwnd()), kGolden + "/lobby_view_room.png", 0));
}

TEST_F(LobbySkinWindowTest, AGamesOwnSkinComesAndGoesWhileTheWindowIsOpen)
{
    WriteGameSkin();
    CDialogLobby& lobby = Open();
    lobby.HandleSwitch("sg", "Kelvra");
    EXPECT_EQ(PixelAt(300, 10), 0x283040FFu);
    lobby.ApplySkin(false);
    driver_.Pump();
    EXPECT_EQ(PixelAt(300, 10), 0x402818FFu);
    EXPECT_TRUE(lobby.GameSkinInUse());
    EXPECT_EQ(lobby.SkinFolderInUse(), root_ + "Plugins\\skins\\KELVRA\\");
    // The game's skin draws its own title: none of the lobby's.
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(lobby.GetSafeHwnd()), kGolden + "/lobby_game_skin.png", 0));

    lobby.ApplySkin(true);
    driver_.Pump();
    EXPECT_FALSE(lobby.GameSkinInUse());
    EXPECT_EQ(lobby.SkinFolderInUse(), mirrendel::SkinFolder());
    EXPECT_EQ(PixelAt(300, 10), 0x283040FFu);
}

TEST_F(LobbySkinWindowTest, NoSkinChangeKeepsTheLook)
{
    WriteGameSkin();
    const DWORD on = 1;
    SetNoSkinChange(&on);
    CDialogLobby& lobby = Open();
    lobby.HandleSwitch("sg", "Kelvra");
    lobby.ApplySkin(false);
    driver_.Pump();
    EXPECT_FALSE(lobby.GameSkinInUse());
    EXPECT_EQ(lobby.SkinFolderInUse(), "");
    EXPECT_EQ(PixelAt(300, 10), 0x283040FFu);
}

} // namespace lobbyskinwindow
