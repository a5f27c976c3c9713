#include "mfc/CWnd.h"

#include <vector>

void CWnd::SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }

void CWnd::GetWindowText(CString& text) const
{
    int n = GetWindowTextLengthA(m_hWnd);
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    ::GetWindowTextA(m_hWnd, buf.data(), n + 1);
    text = buf.data();
}

BOOL CWnd::CreateHeadless(WNDPROC proc)
{
    m_hWnd = CreateHeadlessWindow(proc, "");
    return m_hWnd ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow()
{
    BOOL ok = ::DestroyWindow(m_hWnd);
    if (ok) m_hWnd = nullptr;
    return ok;
}
