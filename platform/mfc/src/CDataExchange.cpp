/*
 * Moves values between dialog controls and variables, in the direction given by
 * m_bSaveAndValidate. The first failed validation sets m_bFail, after which the remaining
 * exchanges of that pass do nothing.
 */
#include "mfc/CDataExchange.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "ui/CommonControls.h"

namespace {

// Null for a missing control as well as after a failure, so callers skip both silently.
HWND Control(CDataExchange* dx, int id)
{
    HWND h = dx && !dx->m_bFail ? GetDlgItem(dx->m_hDialog, id) : nullptr;
    return h;
}

} // namespace

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (HWND h = Control(dx, id)) control.m_hWnd = h;
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND h = Control(dx, id);
    if (!h) return;
    CWnd w(h);
    if (dx->m_bSaveAndValidate) w.GetWindowText(value);
    else w.SetWindowText(value);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    HWND h = Control(dx, id);
    if (!h) return;
    CWnd w(h);
    if (!dx->m_bSaveAndValidate) {
        w.SetWindowText(CString(std::to_string(value)));
        return;
    }
    CString text;
    w.GetWindowText(text);
    text.Trim();
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    // "12x" stops at x and is refused; empty text would parse as 0, so it is tested separately.
    // The variable keeps its old value on failure.
    if (text.IsEmpty() || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
        dx->m_bFail = true;
        SetFocus(h);
        return;
    }
    value = static_cast<int>(parsed);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND h = Control(dx, id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) value = SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    else SendMessageA(h, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value)
{
    HWND h = Control(dx, id);
    if (!h) return;
    // No selection is -1; widening through intptr_t keeps it -1 in a 64-bit WPARAM.
    if (dx->m_bSaveAndValidate) value = static_cast<int>(SendMessageA(h, CB_GETCURSEL, 0, 0));
    else SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(value)), 0);
}
