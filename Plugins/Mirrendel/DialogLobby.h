// The lobby's top-level window (template 202): a skinned snappable dialog with
// its own title-bar controls (snap 221, maximise 226, minimise 250, help 251,
// close 252), the browser toolbar 216 and the options toolbar 217, the
// browser view (child 223) and the lobby view with the room chat panel
// (template 201) and the player list (template 240); while a room window is
// open it stands above the chat panel. It observes the network facade while
// it exists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Cenrick/ICoSupportedGames.h"
#include "Limner/VoControls.h"
#include "Mirrendel/LobbyConnect.h"
#include "Mirrendel/LobbyConnection.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/LobbySplitters.h"
#include "Limner/VoSnappableDialog.h"
#include "Ossary/CObserverEx.h"
#include "com/Com.h"

class CLobbyBrowser;
class CDialogRoom;
class CDialogChat;
class CDialogPlayerList;
namespace mirrendel {
class CLobbyConnectWorker;
}

inline constexpr UINT IDD_LOBBY = 202;
inline constexpr UINT IDD_LOBBY_CHAT = 201;
inline constexpr UINT IDD_LOBBY_PLAYERS = 240;
inline constexpr int IDC_LOBBY_TOOLBAR = 216;
inline constexpr int IDC_LOBBY_OPTIONS = 217;
inline constexpr int IDC_LOBBY_SNAP = 221;
inline constexpr int IDC_LOBBY_BROWSER = 223;
inline constexpr int IDC_LOBBY_MAXIMIZE = 226;
inline constexpr int IDC_LOBBY_MINIMIZE = 250;
inline constexpr int IDC_LOBBY_HELP = 251;
inline constexpr int IDC_LOBBY_CLOSE = 252;

// The browser toolbar's commands, in button order, and the options button.
inline constexpr UINT ID_BROWSER_BACK = 32838;
inline constexpr UINT ID_BROWSER_FORWARD = 32839;
inline constexpr UINT ID_BROWSER_REFRESH = 32840;
inline constexpr UINT ID_BROWSER_STOP = 32841;
inline constexpr UINT ID_BROWSER_HOME = 32842;
inline constexpr UINT ID_BROWSER_FRIENDS = 32843;
inline constexpr UINT ID_BROWSER_WHOSON = 32844;
inline constexpr UINT ID_BROWSER_HELP = 32845;
inline constexpr UINT ID_BROWSER_OPTIONS = 32846;
inline constexpr UINT ID_BROWSER_LAST = 32857;

// Menus (resources of the plug-in) and their commands.
inline constexpr UINT IDR_LOBBY_OPTIONS_MENU = 3003;
inline constexpr UINT IDR_LOBBY_SYSTEM_MENU = 245;
inline constexpr UINT ID_OPTIONS_TITLE = 22800;
inline constexpr UINT ID_OPTIONS_CONFIG_LOBBY = 22775;
inline constexpr UINT ID_OPTIONS_CONFIG_CORE = 22776;
inline constexpr UINT ID_OPTIONS_LOG_OFF = 22777;
inline constexpr UINT ID_OPTIONS_EXIT = 22778;
inline constexpr UINT ID_SYSTEM_RESTORE = 22793;
inline constexpr UINT ID_SYSTEM_MOVE = 22794;
inline constexpr UINT ID_SYSTEM_SIZE = 22795;
inline constexpr UINT ID_SYSTEM_MINIMIZE = 22796;
inline constexpr UINT ID_SYSTEM_MAXIMIZE = 22797;
inline constexpr UINT ID_SYSTEM_CLOSE = 22798;
// The button bar's commands the options menu sends.
inline constexpr UINT ID_BAR_CONFIGURE = 2921;
inline constexpr UINT ID_BAR_LOG_OFF = 2925;
inline constexpr UINT ID_BAR_EXIT = 2926;
// System commands.
inline constexpr UINT kScSize = 0xF000, kScMove = 0xF010, kScMinimize = 0xF020, kScMaximize = 0xF030,
                      kScClose = 0xF060, kScRestore = 0xF120;

// The friends plug-in's class {3FB50047-738F-11D4-A39E-0001023B4289}.
inline constexpr CLSID CLSID_FriendsPlugin = {0x3FB50047, 0x738F, 0x11D4, {0xA3, 0x9E, 0x00, 0x01, 0x02, 0x3B, 0x42, 0x89}};

// The lobby settings of section "Profile" of the user's file.
// The layout numbers of the lobby's skin section (dialog 202), in pixels;
// colours as the skin gives them (0xRRGGBB).
struct LobbyLayout {
    POINT playersPos{-1, -1};
    SIZE playersSize{-1, -1};
    SIZE playersMinMax{-1, -1}; // cx the minimum width, cy the maximum
    SIZE chatMinMin{-1, -1};    // cx the room's minimum height, cy the chat's
    int roomMinWidth = 0;
    POINT chatPos{-1, -1};
    SIZE chatSize{-1, -1};
    POINT initialSize{-1, -1};
    POINT titlePos{-1, -1};
    unsigned long titleActive = 0, titleInactive = 0;
    unsigned long splitter = 0, splitterLight = 0, splitterDark = 0;
    int splitterWidth = 0;
    POINT browserPos{-1, -1};
    SIZE browserSizeDiff{-1, -1};
    int titleBarHeight = 0;
    bool browserFocusTiles = false;
    mirrendel::SplitterLimits Limits() const;
};

struct LobbySettings {
    LONG noChatSleep = 0;
    LONG hideBusyPlayers = 0;
    LONG digitPing = 0;
    LONG autoSortPlayerList = 1;
    LONG showTack = 0;
    LONG tackState = 1;
    LONG toolbarMode = 0;
};

class VoMenu;
class CMessage;
struct IHost;

// The client's windows the lobby talks to, and what it sends them.
inline constexpr const char* kButtonBarClass = "DmButtonbar v4";
inline constexpr const char* kMainWindowClass = "DmMain v4";
inline constexpr UINT WM_APP_OPEN_ADDRESS = WM_APP + 0x0C;
inline constexpr UINT WM_APP_OPEN_HELP = WM_APP + 0x0F;
inline constexpr UINT WM_APP_RUN_COMMAND = WM_APP + 0x10;
inline constexpr UINT WM_APP_SNAP_FRIENDS = WM_APP + 0x11;
inline constexpr UINT WM_APP_FIT_SCREEN = WM_APP + 0x12C; // the display-change fit, after a minimised spell
inline constexpr UINT WM_APP_LOBBY_ACTIVATED = WM_APP + 0x12;
// Both services lost: wParam 1 from the disconnection, lParam 1 while the user plays.
inline constexpr UINT WM_APP_CONNECTION_LOST = WM_APP + 0x65;

class CDialogLobby;
// Event 0 and the options menu: the settings sheet, modal; with OK the lobby
// (when there is one) applies the settings again. The sheet's result.
INT_PTR RunSettingsSheet(CDialogLobby* lobby);

class CDialogLobby : public VoSnappableDialogEx {
public:
    enum View { kLobbyView = 0, kBrowserView = 5 };

    CDialogLobby();
    ~CDialogLobby() override;

    // Makes the three configuration objects and reads the root folder, the
    // games-data address and the registry switches. A failure is the code of
    // the object that could not be made; the window cannot work without them.
    HRESULT Prepare();

    // A switch of the lobby's command line (event 14): "sg" selects a game,
    // "js" joins a session; others are ignored.
    void HandleSwitch(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& HandledSwitches() const { return switches_; }
    const std::string& GameKey() const { return gameKey_; }
    const std::string& JoinTarget() const { return joinTarget_; }
    const std::string& WebGameName() const { return webGameName_; }

    void SetView(View view);
    View CurrentView() const { return view_; }
    bool HiddenByHost() const { return hiddenByHost_; }
    bool IsMinimized() const;
    bool IsMaximized() const { return maximized_; }
    // Brings the window to the front without leaving it on top.
    void CentreOnScreen();
    void BringToFront();

    // The browser (20.107).
    void NavigatePlayNow();
    void OnBrowserCommand(UINT command);
    void OnCommandStateChange(int command, bool enable);
    const std::string& HomeAddress() const { return homeAddress_; }
    CLobbyBrowser* Browser() const { return browser_.get(); }
    VoToolbarCtrl& Toolbar() { return toolbar_; }
    VoToolbarCtrl& OptionsToolbar() { return options_; }
    bool BackForwardHelpPending() const { return backForwardHelp_; }
    // The normal (0), hot (1) and disabled (2) icons of both toolbars.
    HIMAGELIST ToolbarImages(int kind) const { return kind >= 0 && kind < 3 ? images_[kind] : nullptr; }
    // Whether a room window stands open (tests without one set it).
    void SetRoomWindowOpen(bool open) { roomOpen_ = open; }

    // Joining (20.103): "js" resolves the game, opens its room window,
    // connects the services and hands the room the session to join.
    HRESULT JoinGame(const std::string& value);
    HRESULT OpenGame();
    void DownloadGameFiles(const GameInfo& info);
    void CloseRoomWindow(bool keepPlayerLink);
    HRESULT ConnectServices(bool report);
    CDialogRoom* RoomWindow() const { return room_.get(); }
    long SessionToJoin() const { return sessionToJoin_; }
    const std::vector<std::string>& ChildGames() const { return childGames_; }
    // The room window of a game type (0, 1 and 3 have one); tests make their own.
    using RoomFactory = std::function<std::unique_ptr<CDialogRoom>(LONG gameType, CDialogLobby* lobby)>;
    void SetRoomFactory(RoomFactory factory) { roomFactory_ = std::move(factory); }
    // The connect workers' call; the facade's by default.
    void SetConnectCall(mirrendel::LobbyConnectCall call) { connectCall_ = std::move(call); }
    // How long ConnectServices waits for the first worker: the facade's
    // answer time-out and a second more, the popup painting meanwhile.
    void SetConnectWaitMs(DWORD ms) { connectWaitMs_ = ms; }
    // The opened game's display name, the title of the lobby view.
    void SetGameDisplayName(const std::string& name) { gameDisplayName_ = name; }

    bool SkinDownloadsOff() const { return noSkinDownload_; }
    bool SkinChangeOff() const { return noSkinChange_; }
    const std::string& RootFolder() const { return rootFolder_; }
    const std::string& GamesDataAddress() const { return gamesDataAddress_; }
    const CObserverEx& Observer() const { return observer_; }
    CDialogChat* ChatPanel() const { return chat_.get(); }
    CDialogPlayerList* PlayerList() const { return players_.get(); }

    // A message of the network facade; the caller frees it. While the user
    // plays every message is held back and replayed at the next activation.
    void OnObserverUpdate(int type, CMessage* message);
    int ConnectionFlags() const { return connection_.Flags(); }
    const mirrendel::LobbyConnection& Connection() const { return connection_; }

    // Event 21: another plug-in started (running) or stopped.
    void OnPluginState(const CLSID& plugin, bool running);

    // Settings and menus (20.108).
    void ApplySettings();
    void SaveTackState();
    const LobbySettings& Settings() const { return settings_; }
    // Loads the menus with their texts and grayed items; false without the resource.
    bool BuildOptionsMenu(VoMenu& menu);
    bool BuildSystemMenu(VoMenu& menu);
    void ShowOptionsMenu();
    void ShowSystemMenu(POINT client);
    void OnMenuCommand(UINT command);

    // Snapping the friends window (20.108). The host is the one the plug-in
    // is connected to (the link object keeps it); without it a new host.
    void SetHost(IHost* host);
    HWND FindFriendsWindow();
    void ApplySnap();
    // Moves the lobby to x = 0 when it and the friends window beside it are
    // wider than the screen's width.
    void FitFriendsOnScreen(int screenWidth);
    bool FitPending() const { return pendingFit_; }
    void InitSnapControl();
    void OnSnapMessage(WPARAM wParam);
    bool FriendsSnapped() const { return friendsSnapped_; }
    HWND FriendsWindow() const { return friends_; }
    VoButtonCheckbox& SnapControl() { return snap_; }
    VoButtonCheckbox& MaximizeControl() { return maximize_; }
    // Skin and layout (20.105). ApplySkin(true) puts the default skin back;
    // with false the game's own skin is used when its folder exists.
    void ApplySkin(bool useDefault);
    void RefreshSkinParts();
    void LoadLayout(bool placeChildren);
    const LobbyLayout& Layout() const { return layout_; }
    bool GameSkinInUse() const { return gameSkin_; }
    const std::string& SkinFolderInUse() const { return skinFolder_; }
    // Positive: the player list narrows. False when refused.
    bool MoveVerticalSplitter(int dx);
    RECT VerticalSplitterRect() const;
    // Positive: the chat panel gets lower; not relative, d is the splitter's
    // y. False when refused, hidden or without a chat panel.
    bool MoveHorizontalSplitter(int d, bool relative);
    // The band at the chat panel's top edge; empty without a room window.
    RECT HorizontalSplitterRect() const;
    bool Dragging() const { return dragging_ || draggingHorizontal_; }
    // The splitters in the user's file (section "Profile"): SaveSplitters at
    // close and before a room window of another game type; LoadSplitters at
    // initialisation, answering the saved vertical amount.
    void SaveSplitters();
    LONG LoadSplitters();
    // The room window shows its game panel (else its folder list), taller by
    // `extraHeight` (WM_APP+0x66): the horizontal splitter goes to that
    // view's place.
    void OnRoomView(bool gamePanel, int extraHeight);

    // The game whose settings the lobby's sheet shows.
    std::string GetSettingsGame() const { return gameKey_; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnSetCursor(HWND window, UINT hitTest, UINT message) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateToolbars();
    // The toolbars' normal, hot and disabled icons from the skin's "IconsBrowser.bmp".
    void LoadToolbarImages();
    void CreateBrowser();
    void BackForwardHelp();
    std::string TqIni() const { return rootFolder_ + "Core\\Tq.ini"; }
    void OnClose();
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnHelp();
    void OnMinimize();
    void OnMaximize();
    void ShowPinForSize();
    void PaintTitleAndSplitter();
    // The friends window at the lobby's right edge, its height, fixed there.
    void PlaceFriendsAtTheEdge(HWND friends);
    void InvalidateTitle();
    bool SplitterMouse(UINT message, LPARAM lParam);
    // The panes' rectangles and the skin's limits; PlacePanes moves the panes
    // to what a move made of them, each with its anchor.
    mirrendel::LobbySplitters CurrentSplitters() const;
    void PlacePanes(const mirrendel::LobbySplitters& splitters);
    // The title band: the system menu (top-left square, right click) and the
    // double click that maximises or restores.
    bool TitleBandMouse(UINT message, LPARAM lParam);
    // The title band answers as the caption, so the window is dragged by it.
    LRESULT OnNcHitTest(POINT screenPoint) override;
    // Maximised, the lobby keeps the place it came from as its normal one.
    BOOL GetPlacement(WINDOWPLACEMENT* placement) const override;
    void RestoreMaximized() override;
    bool UserPlaying() const;
    void OnConnected(bool session);
    void OnDisconnected(bool session);
    void ReplayDeferred();
    void OnConnectionLost(bool reconnect, bool userPlaying);
    // Opens the game again after a reconnection.
    void ReopenGame() { OpenGame(); }
    HRESULT ResolveGameChain(bool& supported);

    mirrendel::LobbyConnection connection_;

    ICoAppInfo* appInfo_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    ICoSupportedGames* games_ = nullptr;
    std::string rootFolder_, gamesDataAddress_, userName_, homeAddress_;
    bool noSkinDownload_ = false, noSkinChange_ = false;

    // The facade's observer bound to this window (held rather than inherited:
    // both bases would name a window handle).
    CObserverEx observer_;
    std::unique_ptr<CDialogChat> chat_;
    std::unique_ptr<CDialogPlayerList> players_;
    std::unique_ptr<CLobbyBrowser> browser_;
    VoToolbarCtrl toolbar_, options_;
    VoButtonCheckbox snap_, maximize_;
    VoButton minimize_, help_, close_;
    std::string gameKey_, joinTarget_, webGameName_, gameDisplayName_;
    std::vector<std::pair<std::string, std::string>> switches_;
    View view_ = kLobbyView;
    bool viewShown_ = false;
    bool cannotBack_ = true, cannotForward_ = true;
    bool backForwardHelp_ = false;
    bool roomOpen_ = false;
    std::unique_ptr<CDialogRoom> room_;
    RoomFactory roomFactory_;
    mirrendel::LobbyConnectCall connectCall_;
    std::unique_ptr<mirrendel::CLobbyConnectWorker> workerA_, workerB_;
    DWORD connectWaitMs_ = 31000;
    long sessionToJoin_ = 0;
    LONG gameType_ = -1;
    bool gameChanged_ = false;
    std::vector<std::string> childGames_;
    bool hiddenByHost_ = false;
    bool maximized_ = false;
    CRect restored_;
    bool friendsSnapped_ = false;
    HWND friends_ = nullptr;
    bool pendingFit_ = false; // a display change came while minimised
    IHost* host_ = nullptr;
    LobbySettings settings_;
    LobbyLayout layout_;
    HFONT titleFont_ = nullptr;
    HIMAGELIST images_[3] = {};
    bool gameSkin_ = false;
    std::string skinFolder_;
    bool dragging_ = false, draggingHorizontal_ = false;
    int dragX_ = 0, dragY_ = 0;
    mirrendel::SplitterPositions splitterPositions_;
    bool gamePanelShown_ = false; // the room window's game panel, else its folder list
    int roomMinExtra_ = 0;        // added to the skin's minimum room height by the game panel
};
