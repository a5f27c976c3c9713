/*
 * Runs the dialog that collects a new session's settings and refuses bad ones before it closes
 * with OK. VoInit notes the heights the skin's tiles give, and OnInitDialog uses them or measures
 * the template instead. While the dialog is up, OnCommand sends edits to Filter, the private box
 * to OnPrivate and a new game mode to OnGameMode. Values pass between members and controls through
 * DoDataExchange, so a member is current only after UpdateData(TRUE). OnOK runs the checks, and
 * the caller reads the getters after IDOK.
 */
#include "Mirrendel/DialogCreateSession.h"

#include <cstdio>
#include <cstring>

#include "Brasswick/SafeFormat.h"
#include "Limner/CXMLControl.h"
#include "Limner/Limner.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/MirrendelModule.h"
#include "ui/CommonControls.h"

namespace mirrendel {

// Accepts plain ASCII letters and digits plus the listed signs, whatever the locale. A byte above
// 0x7F is in neither set, so accented letters are refused.
bool AllowedInSessionText(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the zero that ends its list, so without the first test '\0' would count as
    // allowed.
    return c != '\0' && std::strchr(" '\"@-_()[]{}=+<>#~*%$&!.,:;/^", c) != nullptr;
}

} // namespace mirrendel

namespace {

// Sent before the text shows (Win32's EN_UPDATE); this platform's edit
// sends EN_CHANGE only, so both run the filter (twice costs nothing).
constexpr WORD kEditUpdate = 0x0400;

int Height(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

// The result is in the dialog's client coordinates, so the tops of two controls can be subtracted
// to get the distance between their rows.
int Top(HWND dialog, int id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT p{r.left, r.top};
    ScreenToClient(dialog, &p);
    return p.y;
}

// MoveWindow wants a child's place in its parent's client area while GetWindowRect gives screen
// coordinates, hence the conversion. Width and height are kept.
void MoveDown(HWND dialog, int id, int by)
{
    HWND c = GetDlgItem(dialog, id);
    RECT r{};
    GetWindowRect(c, &r);
    POINT p{r.left, r.top};
    ScreenToClient(dialog, &p);
    MoveWindow(c, p.x, p.y + by, r.right - r.left, r.bottom - r.top, TRUE);
}

} // namespace

CDialogCreateSession::CDialogCreateSession(CWnd* parent)
    : VoDialog(IDD_CREATE_SESSION, parent, mirrendel::ResourceModule())
{
}

std::string CDialogCreateSession::Text(const char* key) const
{
    return GetTranslator(mirrendel::ResourceModule())->Lookup(key).Str();
}

// A skin that lacks this dialog or one of its tiles is no failure: the method still returns TRUE,
// the m_skin fields keep their -1, and OnInitDialog falls back to the template's own sizes.
BOOL CDialogCreateSession::VoInit()
{
    if (!VoDialog::VoInit()) return FALSE;
    // The tiles give the two heights when the skin has them all.
    std::lock_guard lk(limner::SkinMutex());
    // The type and the control are chosen first and the sizes read afterwards belong to that
    // choice. The lock taken above is held until the return, across the whole sequence.
    CXMLControl* skin = GetXMLParser(mirrendel::ResourceModule());
    skin->SetCtrlType(CXMLControl::kDialog);
    if (!skin->InitControl(static_cast<int>(IDD_CREATE_SESSION))) return TRUE;
    const int top = skin->GetCtrlSize("tiling.top").cy, center = skin->GetCtrlSize("tiling.center").cy,
              bottom = skin->GetCtrlSize("tiling.bottom").cy, password = skin->GetCtrlSize("tiling.password").cy;
    // One missing tile discards all four, so that the two heights come from the same source.
    if (top < 0 || center < 0 || bottom < 0 || password < 0) return TRUE;
    // The password tile takes the place of the bottom tile. With top 40, center 120, bottom 50 and
    // password 80, the dialog is 210 high without the password row and 240 with it.
    m_skinWithout = top + center + bottom;
    m_skinWith = top + center + password;
    // The list of games must be set before this point, or the extra row of the game mode is not
    // looked up.
    if (m_games.size() > 1) {
        const int mods = skin->GetCtrlSize("tiling.mods").cy;
        // The mods tile is a taller center tile, so the row's own height is the difference: mods
        // 150 and center 120 give 30. A negative difference counts as no value in OnInitDialog.
        if (mods >= 0) m_skinMods = mods - center;
    }
    return TRUE;
}

// Runs in both directions: UpdateData(FALSE) writes the members to the controls, UpdateData(TRUE)
// reads them back. The name and password pass through CString copies because the members are
// std::string.
void CDialogCreateSession::DoDataExchange(CDataExchange* dx)
{
    VoDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CREATE_NAME, m_editName);
    DDX_Control(dx, IDC_CREATE_PLAYERS, m_editPlayers);
    DDX_Control(dx, IDC_CREATE_PRIVATE, m_private);
    DDX_Control(dx, IDC_CREATE_PASSWORD, m_editPassword);
    DDX_Control(dx, IDC_CREATE_SPIN, m_spin);
    DDX_Control(dx, IDC_CREATE_OK, m_ok);
    DDX_Control(dx, IDC_CREATE_CANCEL, m_cancel);
    DDX_Control(dx, IDC_CREATE_HELP, m_help);
    DDX_Control(dx, IDC_CREATE_CLOSE, m_close);
    DDX_Control(dx, IDC_CREATE_NAME_LABEL, m_labelName);
    DDX_Control(dx, IDC_CREATE_PLAYERS_LABEL, m_labelPlayers);
    DDX_Control(dx, IDC_CREATE_PRIVATE_LABEL, m_labelPrivate);
    DDX_Control(dx, IDC_CREATE_PASSWORD_LABEL, m_labelPassword);
    DDX_Control(dx, IDC_CREATE_MODE_LABEL, m_labelMode);
    DDX_Control(dx, IDC_CREATE_MODE, m_mode);
    CString name(m_name.c_str()), password(m_password.c_str());
    DDX_Text(dx, IDC_CREATE_NAME, name);
    DDX_Text(dx, IDC_CREATE_PASSWORD, password);
    DDX_Text(dx, IDC_CREATE_PLAYERS, m_players);
    if (dx->m_bSaveAndValidate) {
        // The limit set on the edits holds what is typed; this cut holds the members to 30 and 15
        // characters whatever the controls contain.
        m_name = name.Str().substr(0, kMaxName);
        m_password = password.Str().substr(0, kMaxPassword);
    }
}

// The base class comes first, since its exchange attaches the control members used below. The
// player range has to be known before the spin control is set, and the rows must be in place
// before the first SetHeight.
BOOL CDialogCreateSession::OnInitDialog()
{
    VoDialog::OnInitDialog();
    m_editName.SetLimitText(kMaxName);
    m_editPassword.SetLimitText(kMaxPassword);
    for (const GameInfo* g : m_games) {
        if (!g) continue;
        // The index comes from AddString and not from the loop, because null entries are skipped
        // and the two can differ.
        const int at = m_mode.AddString(g->prettyName);
        if (std::string(static_cast<const char*>(g->keyName)) == m_gameKey) {
            m_minPlayers = g->minPlayers;
            m_maxPlayers = g->maxPlayers;
            m_mode.SetCurSel(at);
        }
    }
    // Both optional rows start hidden: the password row waits for OnPrivate, the mode row for the
    // count of games further down.
    for (CWnd* w : {static_cast<CWnd*>(&m_editPassword), static_cast<CWnd*>(&m_labelPassword),
                    static_cast<CWnd*>(&m_labelMode), static_cast<CWnd*>(&m_mode)})
        ShowWindow(w->GetSafeHwnd(), SW_HIDE);
    m_labelName.SetWindowText(Text("DialogCreateSession.SessionName").c_str());
    m_labelPlayers.SetWindowText(Text("DialogCreateSession.NbPlayers").c_str());
    m_labelPrivate.SetWindowText(Text("DialogCreateSession.Private").c_str());
    m_labelPassword.SetWindowText(Text("DialogCreateSession.Password").c_str());
    m_labelMode.SetWindowText(Text("DialogCreateSession.GameMode").c_str());
    m_ok.SetWindowText(Text("DialogCreateSession.ButtonOk").c_str());
    m_cancel.SetWindowText(Text("DialogCreateSession.ButtonCancel").c_str());
    m_close.SetWindowText("");
    m_help.SetWindowText("");
    m_spin.SetBuddy(&m_editPlayers);
    m_spin.SetRange32(m_minPlayers, m_maxPlayers);
    m_spin.SetPos32(m_maxPlayers);
    // The count starts at the game's maximum. It must be set before UpdateData(FALSE), which
    // writes it into the edit.
    m_players = m_maxPlayers;
    UpdateData(FALSE);
    // Anchored to the middle of the bottom edge, the two buttons follow it when SetHeight adds or
    // removes the password row.
    AddAnchor(m_ok.GetSafeHwnd(), POINT{50, 100}, POINT{50, 100});
    AddAnchor(m_cancel.GetSafeHwnd(), POINT{50, 100}, POINT{50, 100});
    EnableToolTips(TRUE);
    // Without tiles: the template holds the password row; one row less
    // without it, one row more for the game mode.
    const int pitch = Top(m_hWnd, IDC_CREATE_PASSWORD) - Top(m_hWnd, IDC_CREATE_PRIVATE);
    // Without tiles, a template 260 high with rows 28 apart gives 260 with the password and 232
    // without it; a game mode row raises these to 288 and 260.
    m_heightWith = m_skinWith >= 0 ? m_skinWith : Height(m_hWnd);
    m_heightWithout = m_skinWithout >= 0 ? m_skinWithout : m_heightWith - pitch;
    m_modsHeight = m_skinMods >= 0 ? m_skinMods : pitch;
    // One game leaves nothing to choose. With more, the mode row takes the password row's place
    // and the password row moves down by one row.
    if (m_mode.GetCount() > 1) {
        ShowWindow(m_labelMode.GetSafeHwnd(), SW_SHOW);
        ShowWindow(m_mode.GetSafeHwnd(), SW_SHOW);
        MoveDown(m_hWnd, IDC_CREATE_PASSWORD_LABEL, m_modsHeight);
        MoveDown(m_hWnd, IDC_CREATE_PASSWORD, m_modsHeight);
        m_heightWith += m_modsHeight;
        m_heightWithout += m_modsHeight;
    } else {
        m_modsHeight = 0;
    }
    SetHeight(m_heightWithout);
    return TRUE;
}

// The height is that of the whole window, frame included, as Height measures it. Position and
// width stay.
void CDialogCreateSession::SetHeight(int height)
{
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string CDialogCreateSession::TipFor(int controlId) const
{
    switch (controlId) {
    case IDC_CREATE_HELP: return Text("DialogCreateSession.Tooltips.ButtonHelp");
    case IDC_CREATE_CLOSE: return Text("DialogCreateSession.Tooltips.ButtonClose");
    case IDC_CREATE_PRIVATE: return Text("DialogCreateSession.Tooltips.ButtonPrivate");
    case IDC_CREATE_PLAYERS:
        // The limits are filled into the translated text at the time of the call, so the tip
        // follows a change of game mode.
        return client::SafeFormat(Text("DialogCreateSession.Tooltips.NbOfPlayers"), {m_minPlayers, m_maxPlayers});
    case IDC_CREATE_NAME: return Text("DialogCreateSession.Tooltips.SessionName");
    case IDC_CREATE_PASSWORD: return Text("DialogCreateSession.Tooltips.Password");
    default: return {};
    }
}

BOOL CDialogCreateSession::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // A zero idFrom does not tell which control is meant, so the loop looks for the one under the
    // cursor.
    if (header && header->code == TTN_NEEDTEXTA && header->idFrom == 0) {
        POINT cursor{};
        GetCursorPos(&cursor);
        for (int id : {IDC_CREATE_HELP, IDC_CREATE_CLOSE, IDC_CREATE_PRIVATE, IDC_CREATE_PLAYERS, IDC_CREATE_NAME,
                       IDC_CREATE_PASSWORD}) {
            HWND c = GetDlgItem(m_hWnd, id);
            RECT r{};
            // Hidden controls are passed over; the password's tip therefore appears only while its
            // row is shown.
            if (!IsWindowVisible(c) || !GetWindowRect(c, &r) || !PtInRect(&r, cursor)) continue;
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            // Longer tips are cut to the notification's own buffer. The text must lie there
            // because the string from TipFor is gone after this statement.
            std::snprintf(info->szText, sizeof info->szText, "%s", TipFor(id).c_str());
            info->lpszText = info->szText;
            return TRUE;
        }
        return FALSE;
    }
    return VoDialog::OnNotify(wParam, lParam, result);
}

// Removes refused characters after the fact, whether typed or pasted, and puts the caret back
// where the user had it.
void CDialogCreateSession::Filter(VoEdit& edit)
{
    // Setting the text below makes the edit report a change, which leads back here through
    // OnCommand; the flag ends that inner call.
    if (m_filtering) return;
    char buffer[64] = {};
    ::GetWindowTextA(edit.GetSafeHwnd(), buffer, sizeof buffer);
    const std::string text = buffer;
    DWORD start = 0;
    SendMessageA(edit.GetSafeHwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    std::string kept;
    DWORD caret = start;
    for (size_t i = 0; i < text.size(); ++i) {
        if (mirrendel::AllowedInSessionText(text[i])) {
            kept += text[i];
            continue;
        }
        ++m_refusals; // the beep: the character is refused
        // Only characters removed before the caret shift it. In "a|b" with the caret at 2, the bar
        // at index 1 is dropped and the caret goes to 1, between a and b.
        if (i < start && caret > 0) --caret;
    }
    // Text that needs no change is not written back, so the caret and selection stay untouched
    // during normal typing.
    if (kept == text) return;
    m_filtering = true;
    edit.SetWindowText(kept.c_str());
    edit.SetSel(static_cast<int>(caret), static_cast<int>(caret));
    m_filtering = false;
}

void CDialogCreateSession::OnPrivate()
{
    const bool on = m_private.GetCheck() != 0;
    SetHeight(on ? m_heightWith : m_heightWithout);
    ShowWindow(m_labelPassword.GetSafeHwnd(), on ? SW_SHOW : SW_HIDE);
    ShowWindow(m_editPassword.GetSafeHwnd(), on ? SW_SHOW : SW_HIDE);
    // Focus goes to the password edit when it appears and back to the box when it goes, so that it
    // does not stay in a hidden control.
    SetFocus(on ? m_editPassword.GetSafeHwnd() : m_private.GetSafeHwnd());
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

// The list holds display names only, so the choice is matched by prettyName; of two games with the
// same name the first one is taken.
void CDialogCreateSession::OnGameMode()
{
    const int at = m_mode.GetCurSel();
    if (at < 0) return;
    const CString chosen = m_mode.GetLBText(at);
    for (const GameInfo* g : m_games) {
        if (!g || std::string(static_cast<const char*>(g->prettyName)) != chosen.Str()) continue;
        m_gameKey = static_cast<const char*>(g->keyName);
        m_minPlayers = g->minPlayers;
        m_maxPlayers = g->maxPlayers;
        m_spin.SetRange32(m_minPlayers, m_maxPlayers);
        // Reading before writing keeps what the user has typed, which the older members would
        // otherwise overwrite. The player count is not adjusted here; OnOK checks it against the
        // new range.
        UpdateData(TRUE);
        UpdateData(FALSE);
        return;
    }
}

// The dialog stays open, and the field at fault gets the focus once the message box is gone.
// Returning void lets OnOK leave with it in one statement.
void CDialogCreateSession::Refuse(const std::string& text, CWnd& focus)
{
    DoMsgBox(text.c_str(), Text("General.AppName").c_str(), MB_ICONHAND, this);
    SetFocus(focus.GetSafeHwnd());
}

void CDialogCreateSession::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (m_name.empty()) return Refuse(Text("DialogSession.CreateSession.NameBlank"), m_editName);
    // front and back need a text that is not empty, which the check above ensures.
    if (m_name.front() == ' ' || m_name.back() == ' ')
        return Refuse(Text("DialogSession.CreateSession.NameInvalid"), m_editName);
    if (m_players < m_minPlayers || m_players > m_maxPlayers)
        return Refuse(client::SafeFormat(Text("DialogSession.CreateSession.NbPlayersIncorrect"),
                                         {m_minPlayers, m_maxPlayers}),
                      m_editPlayers);
    const std::string typed = m_password;
    // Emptying the edit of a session that is not private makes the second exchange below leave
    // m_password empty.
    if (!m_private.GetCheck()) m_editPassword.SetWindowText("");
    if (!typed.empty() && (typed.front() == ' ' || typed.back() == ' '))
        return Refuse(Text("DialogSession.CreateSession.PasswordInvalid"), m_editPassword);
    UpdateData(TRUE);
    EndDialog(IDOK);
}

BOOL CDialogCreateSession::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // Refuse and the other steps rely on the name and password being filtered already, so each
    // change of these two edits is handled at once.
    if ((code == kEditUpdate || code == EN_CHANGE) && (id == IDC_CREATE_NAME || id == IDC_CREATE_PASSWORD)) {
        Filter(id == IDC_CREATE_NAME ? m_editName : m_editPassword);
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == IDC_CREATE_MODE) {
        OnGameMode();
        return TRUE;
    }
    if (code != BN_CLICKED) return VoDialog::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_CREATE_PRIVATE: OnPrivate(); return TRUE;
    case IDC_CREATE_OK: OnOK(); return TRUE;
    case IDC_CREATE_CANCEL:
    case IDC_CREATE_CLOSE: OnCancel(); return TRUE;
    case IDC_CREATE_HELP:
        if (HWND main = FindWindowA(kMainWindowClass, nullptr)) {
            const std::string page = Text("DialogCreateSession.HelpPage");
            // Sent and not posted: the page's text is a local string that must live until the main
            // window has read it.
            SendMessageA(main, WM_APP_OPEN_HELP, reinterpret_cast<WPARAM>(page.c_str()), 0);
        }
        return TRUE;
    default: return VoDialog::OnCommand(wParam, lParam);
    }
}
