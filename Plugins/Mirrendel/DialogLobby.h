// The lobby's top-level window (template 202): a skinned snappable dialog with
// its own title-bar controls (snap 221, maximise 226, minimise 250, help 251,
// close 252), the browser view and the lobby view, and the two panes made
// from templates 201 and 240 (empty dialogs until the room chat and the
// player list land). It observes the network facade while it exists.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Limner/VoControls.h"
#include "Limner/VoSnappableDialog.h"
#include "Ossary/CObserverEx.h"
#include "com/Com.h"

inline constexpr UINT IDD_LOBBY = 202;
inline constexpr UINT IDD_LOBBY_CHAT = 201;
inline constexpr UINT IDD_LOBBY_PLAYERS = 240;
inline constexpr int IDC_LOBBY_SNAP = 221;
inline constexpr int IDC_LOBBY_BROWSER = 223;
inline constexpr int IDC_LOBBY_MAXIMIZE = 226;
inline constexpr int IDC_LOBBY_MINIMIZE = 250;
inline constexpr int IDC_LOBBY_HELP = 251;
inline constexpr int IDC_LOBBY_CLOSE = 252;

// The client's windows the lobby talks to, and what it sends them.
inline constexpr const char* kButtonBarClass = "DmButtonbar v4";
inline constexpr const char* kMainWindowClass = "DmMain v4";
inline constexpr UINT WM_APP_OPEN_HELP = WM_APP + 0x0F;
inline constexpr UINT WM_APP_LOBBY_ACTIVATED = WM_APP + 0x12;
inline constexpr UINT WM_APP_SNAP_FRIENDS = WM_APP + 0x11;

class CDialogLobby : public VoSnappableDialogEx {
public:
    enum View { kLobbyView = 0, kBrowserView = 5 };

    CDialogLobby();
    ~CDialogLobby() override;

    // A switch of the lobby's command line (event 14): "sg" selects a game,
    // "js" joins a session; others are ignored. Kept in order for the room
    // window that takes them over.
    void HandleSwitch(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& HandledSwitches() const { return switches_; }
    const std::string& GameKey() const { return gameKey_; }
    const std::string& JoinTarget() const { return joinTarget_; }

    void SetView(View view);
    View CurrentView() const { return view_; }
    const CObserverEx& Observer() const { return observer_; }
    bool HiddenByHost() const { return hiddenByHost_; }
    bool IsMinimized() const;
    bool IsMaximized() const { return maximized_; }
    // Brings the window to the front without leaving it on top.
    void BringToFront();

    // Event 21: another plug-in started (running) or stopped.
    void OnPluginState(const CLSID& plugin, bool running);
    // The game whose settings the lobby's sheet shows.
    std::string GetSettingsGame() const { return gameKey_; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnClose();
    void OnHelp();
    void OnMinimize();
    void OnMaximize();

    // The facade's observer bound to this window (held rather than inherited:
    // both bases would name a window handle).
    CObserverEx observer_;
    std::unique_ptr<VoDialog> chat_, players_;
    VoButtonCheckbox snap_, maximize_;
    VoButton minimize_, help_, close_;
    std::string gameKey_, joinTarget_, webGameName_;
    std::vector<std::pair<std::string, std::string>> switches_;
    View view_ = kLobbyView;
    bool viewShown_ = false;
    bool hiddenByHost_ = false;
    bool maximized_ = false;
    CRect restored_;
    bool friendsSnapped_ = false;
    HWND friends_ = nullptr;
};
