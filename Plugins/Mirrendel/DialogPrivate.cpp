/*
 * Runs a modal box that asks for a password and hands it back in m_password. Text moves between
 * that string and the edit box in DoDataExchange, which UpdateData(TRUE) sets off both on ok and
 * on the close button. Cancel empties the two sides instead. The result of the dialog, IDOK or
 * IDCANCEL, tells the caller whether the string counts.
 */
#include "Mirrendel/DialogPrivate.h"

#include <cstdio>

#include "Limner/Limner.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/MirrendelModule.h"
#include "ui/CommonControls.h"

CDialogPrivate::CDialogPrivate(CWnd* parent) : VoDialog(IDD_PRIVATE, parent, mirrendel::ResourceModule()) {}

std::string CDialogPrivate::Text(const char* key) const
{
    return GetTranslator(mirrendel::ResourceModule())->Lookup(key).Str();
}

void CDialogPrivate::DoDataExchange(CDataExchange* dx)
{
    VoDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PRIVATE_PASSWORD, m_edit);
    DDX_Control(dx, IDC_PRIVATE_PROMPT, m_prompt);
    DDX_Control(dx, IDC_PRIVATE_OK, m_ok);
    DDX_Control(dx, IDC_PRIVATE_CANCEL, m_cancel);
    DDX_Control(dx, IDC_PRIVATE_HELP, m_help);
    DDX_Control(dx, IDC_PRIVATE_CLOSE, m_close);
    // The exchange goes through a temporary: on loading it carries m_password to the box, on
    // saving it is cut, so a text of 20 characters would be kept as its first 15 whatever the box
    // let in.
    CString text(m_password.c_str());
    DDX_Text(dx, IDC_PRIVATE_PASSWORD, text);
    if (dx->m_bSaveAndValidate) m_password = text.Str().substr(0, kMaxPassword);
}

BOOL CDialogPrivate::OnInitDialog()
{
    VoDialog::OnInitDialog();
    m_edit.SetLimitText(kMaxPassword);
    m_help.SetWindowText("");
    m_close.SetWindowText("");
    m_ok.SetWindowText(Text("DialogPrivate.ButtonOk").c_str());
    m_cancel.SetWindowText(Text("DialogPrivate.ButtonCancel").c_str());
    m_prompt.SetWindowText(Text("DialogPrivate.EnterPassword").c_str());
    EnableToolTips(TRUE);
    SetFocus(m_edit.GetSafeHwnd());
    return FALSE; // the focus is set
}

std::string CDialogPrivate::TipFor(int controlId) const
{
    switch (controlId) {
    case IDC_PRIVATE_HELP: return Text("DialogPrivate.Tooltips.ButtonHelp");
    case IDC_PRIVATE_CLOSE: return Text("DialogPrivate.Tooltips.ButtonClose");
    case IDC_PRIVATE_PASSWORD: return Text("DialogPrivate.Tooltips.Password");
    default: return {};
    }
}

BOOL CDialogPrivate::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // With idFrom 0 the notification names no control, so the tool is found from the cursor: the
    // first of the three controls whose screen rectangle holds it gives the text.
    if (header && header->code == TTN_NEEDTEXTA && header->idFrom == 0) {
        POINT cursor{};
        GetCursorPos(&cursor);
        for (int id : {IDC_PRIVATE_HELP, IDC_PRIVATE_CLOSE, IDC_PRIVATE_PASSWORD}) {
            RECT r{};
            if (!GetWindowRect(GetDlgItem(m_hWnd, id), &r) || !PtInRect(&r, cursor)) continue;
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            // snprintf cuts a long translation to the size of szText and still ends it with a
            // zero.
            std::snprintf(info->szText, sizeof info->szText, "%s", TipFor(id).c_str());
            info->lpszText = info->szText;
            return TRUE;
        }
        return FALSE;
    }
    return VoDialog::OnNotify(wParam, lParam, result);
}

void CDialogPrivate::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

BOOL CDialogPrivate::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED) return VoDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_PRIVATE_OK: OnOK(); return TRUE;
    case IDC_PRIVATE_CANCEL:
        // Box and string are emptied together, so a later exchange cannot bring the typed text
        // back.
        m_edit.SetWindowText("");
        m_password.clear();
        EndDialog(IDCANCEL);
        return TRUE;
    case IDC_PRIVATE_CLOSE:
        // What was typed stays; the caller ignores it on IDCANCEL.
        UpdateData(TRUE);
        EndDialog(IDCANCEL);
        return TRUE;
    case IDC_PRIVATE_HELP:
        if (HWND main = FindWindowA(kMainWindowClass, nullptr)) {
            const std::string page = Text("DialogPrivate.HelpPage");
            // Just the pointer to page travels, so the call must be the sending kind: a posted
            // message would outlive the string.
            SendMessageA(main, WM_APP_OPEN_HELP, reinterpret_cast<WPARAM>(page.c_str()), 0);
        }
        return TRUE;
    default: return VoDialog::OnCommand(wParam, lParam);
    }
}
