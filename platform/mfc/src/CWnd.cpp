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
    // The window's own WM_DESTROY may delete this object: the handle is let go
    // first and nothing of the object is touched after a successful destroy.
    // A failed one sends no message, so the object is still there to keep it.
    const HWND window = m_hWnd;
    m_hWnd = nullptr;
    const BOOL ok = ::DestroyWindow(window);
    if (!ok) m_hWnd = window;
    return ok;
}
