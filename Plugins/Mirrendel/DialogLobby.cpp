#include "Mirrendel/DialogLobby.h"

#include "Limner/Limner.h"
#include "Mirrendel/MirrendelIds.h"
#include "Mirrendel/MirrendelModule.h"
#include "TqNet/client/CTqNet.h"
#include "ui/Controls.h"
#include "win/WindowTree.h"

namespace {
constexpr UINT_PTR kFrontTimer = 1;

UINT ClosedMessage()
{
    static const UINT id = RegisterWindowMessageA("{A042F56A-89B1-405f-96F9-9130FB34F7E2}");
    return id;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The window tree has no minimised or maximised states of its own: a
// minimised lobby is hidden with WS_MINIMIZE set, a maximised one fills the
// screen and keeps its earlier rectangle to come back to.
bool Minimized(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & static_cast<LONG>(WS_MINIMIZE)) != 0; }

void SetMinimized(HWND w, bool on)
{
    LONG style = GetWindowLongA(w, GWL_STYLE);
    style = on ? (style | static_cast<LONG>(WS_MINIMIZE)) : (style & ~static_cast<LONG>(WS_MINIMIZE));
    SetWindowLongA(w, GWL_STYLE, style);
    ShowWindow(w, on ? SW_HIDE : SW_SHOW);
}

CString Text(const char* key) { return GetTranslator(mirrendel::ResourceModule())->Lookup(key); }
} // namespace

CDialogLobby::CDialogLobby() : VoSnappableDialogEx(IDD_LOBBY, nullptr, mirrendel::ResourceModule()) {}

CDialogLobby::~CDialogLobby() = default;

BOOL CDialogLobby::OnInitDialog()
{
    VoSnappableDialogEx::OnInitDialog();
    // The facade is the program's: the plug-in links the one shared copy.
    observer_.AttachToSubject(TqNetInstance(), m_hWnd);
    snap_.Attach(GetDlgItem(m_hWnd, IDC_LOBBY_SNAP));
    maximize_.Attach(GetDlgItem(m_hWnd, IDC_LOBBY_MAXIMIZE));
    minimize_.Attach(GetDlgItem(m_hWnd, IDC_LOBBY_MINIMIZE));
    help_.Attach(GetDlgItem(m_hWnd, IDC_LOBBY_HELP));
    close_.Attach(GetDlgItem(m_hWnd, IDC_LOBBY_CLOSE));

    chat_ = std::make_unique<VoDialog>(IDD_LOBBY_CHAT, this, mirrendel::ResourceModule());
    players_ = std::make_unique<VoDialog>(IDD_LOBBY_PLAYERS, this, mirrendel::ResourceModule());
    chat_->Create(IDD_LOBBY_CHAT, this);
    players_->Create(IDD_LOBBY_PLAYERS, this);

    AddAnchor(IDC_LOBBY_MAXIMIZE, POINT{100, 0});
    AddAnchor(IDC_LOBBY_MINIMIZE, POINT{100, 0});
    AddAnchor(IDC_LOBBY_CLOSE, POINT{100, 0});
    AddAnchor(IDC_LOBBY_HELP, POINT{100, 0});
    AddAnchor(IDC_LOBBY_SNAP, POINT{100, 0});

    SetWindowText(Text("General.AppName"));
    for (VoControl* c : std::initializer_list<VoControl*>{&snap_, &maximize_, &minimize_, &help_, &close_})
        if (c->GetSafeHwnd()) c->SetWindowText("");
    SetTimer(m_hWnd, kFrontTimer, 100, nullptr);
    SetView(kBrowserView);
    return TRUE;
}

void CDialogLobby::OnDestroy()
{
    VoSnappableDialogEx::OnDestroy();
    if (friendsSnapped_ && IsWindow(friends_)) {
        RemoveFixedSnap(friends_);
        friendsSnapped_ = false;
        SendMessageA(friends_, WM_APP_SNAP_FRIENDS, 0, 0);
    }
    if (chat_ && chat_->GetSafeHwnd()) chat_->DestroyWindow();
    if (players_ && players_->GetSafeHwnd()) players_->DestroyWindow();
    observer_.DetachFromSubject(TqNetInstance());
}

void CDialogLobby::HandleSwitch(const std::string& name, const std::string& value)
{
    if (name == "sg") {
        gameKey_ = Upper(value);
        webGameName_ = Lower(value);
    } else if (name == "js") {
        joinTarget_ = Upper(value);
    } else {
        return;
    }
    switches_.emplace_back(name, value);
}

void CDialogLobby::SetView(View view)
{
    if (viewShown_ && view == view_) return;
    viewShown_ = true;
    view_ = view;
    const bool lobby = view == kLobbyView;
    if (chat_ && chat_->GetSafeHwnd()) ShowWindow(chat_->GetSafeHwnd(), lobby ? SW_SHOW : SW_HIDE);
    if (players_ && players_->GetSafeHwnd()) ShowWindow(players_->GetSafeHwnd(), lobby ? SW_SHOW : SW_HIDE);
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDialogLobby::OnPluginState(const CLSID&, bool) {}

BOOL CDialogLobby::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_LOBBY_CLOSE: OnClose(); return TRUE;
    case IDC_LOBBY_HELP: OnHelp(); return TRUE;
    case IDC_LOBBY_MINIMIZE: OnMinimize(); return TRUE;
    case IDC_LOBBY_MAXIMIZE: OnMaximize(); return TRUE;
    default: return VoSnappableDialogEx::OnCommand(wParam, lParam);
    }
}

void CDialogLobby::OnClose()
{
    if (HWND bar = FindWindowA(kButtonBarClass, nullptr))
        PostMessageA(bar, ClosedMessage(), reinterpret_cast<WPARAM>(&CLSID_CoMirrendel), 0);
}

void CDialogLobby::OnHelp()
{
    HWND main = FindWindowA(kMainWindowClass, nullptr);
    if (!main) return;
    const CString page = Text("DialogLobby.General.HelpPage");
    SendMessageA(main, WM_APP_OPEN_HELP, reinterpret_cast<WPARAM>(static_cast<const char*>(page)), 0);
}

bool CDialogLobby::IsMinimized() const { return Minimized(m_hWnd); }

void CDialogLobby::OnMinimize()
{
    SetMinimized(m_hWnd, true);
    if (friendsSnapped_ && friends_) PostMessageA(friends_, mirrendel::HideMessage(), 0, 0);
}

void CDialogLobby::OnMaximize()
{
    if (maximized_) {
        maximized_ = false;
        MoveWindow(m_hWnd, restored_.left, restored_.top, restored_.Width(), restored_.Height(), TRUE);
        if (friendsSnapped_ && friends_) PostMessageA(friends_, mirrendel::ShowMessage(), 0, 0);
    } else {
        GetWindowRect(m_hWnd, &restored_);
        maximized_ = true;
        MoveWindow(m_hWnd, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
    }
    if (maximize_.GetSafeHwnd()) maximize_.SetCheck(maximized_ ? 1 : 0);
}

void CDialogLobby::BringToFront()
{
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CDialogLobby::OnTimer(UINT_PTR id)
{
    if (id == kFrontTimer) {
        KillTimer(m_hWnd, kFrontTimer);
        BringToFront();
        return;
    }
    VoSnappableDialogEx::OnTimer(id);
}

LRESULT CDialogLobby::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == mirrendel::HideMessage()) {
        hiddenByHost_ = true;
        SetMinimized(m_hWnd, true);
        return 0;
    }
    if (message == mirrendel::ShowMessage()) {
        hiddenByHost_ = false;
        SetMinimized(m_hWnd, false);
        return 0;
    }
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        if (HWND main = FindWindowA(kMainWindowClass, nullptr)) PostMessageA(main, WM_APP_LOBBY_ACTIVATED, 0, 0);
    }
    return VoSnappableDialogEx::WindowProc(message, wParam, lParam);
}
