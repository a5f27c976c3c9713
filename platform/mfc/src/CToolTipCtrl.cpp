/*
 * Drives a tooltip window through messages: Create makes the window, AddTool registers an area
 * with its text, and RelayEvent passes on the messages it has to see. Until Create has succeeded,
 * the other methods do nothing or return FALSE.
 */
#include "mfc/CToolTipCtrl.h"

#include "ui/ToolTip.h"

CToolTipCtrl::~CToolTipCtrl()
{
    // The window may already have been destroyed together with its owner, hence the IsWindow
    // check.
    if (m_hWnd && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // Registration comes first because CreateWindowExA looks the class up by name.
    ui::RegisterControlClasses();
    if (!parent || !parent->GetSafeHwnd()) return FALSE;
    m_hWnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "tooltips_class32", "", WS_POPUP | style, 0, 0, 0, 0,
                             parent->GetSafeHwnd(), nullptr, nullptr, nullptr);
    return m_hWnd ? TRUE : FALSE;
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, const char* text, const RECT* rect, UINT_PTR id)
{
    if (!m_hWnd || !tool || !tool->GetSafeHwnd()) return FALSE;
    TOOLINFOA info;
    info.hwnd = tool->GetSafeHwnd();
    info.uId = id;
    // Without a rectangle the tool gets the client area as it is at this call.
    if (rect) info.rect = *rect;
    else GetClientRect(info.hwnd, &info.rect);
    info.lpszText = const_cast<LPSTR>(text ? text : "");
    return SendMessageA(m_hWnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)) ? TRUE : FALSE;
}

void CToolTipCtrl::Activate(BOOL active)
{
    if (m_hWnd) SendMessageA(m_hWnd, TTM_ACTIVATE, active, 0);
}

void CToolTipCtrl::RelayEvent(MSG* message)
{
    if (m_hWnd && message) SendMessageA(m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message));
}
