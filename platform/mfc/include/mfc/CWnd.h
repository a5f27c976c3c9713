// CWnd: the class library's window object around a window handle. Only the
// handle and the window text are offered here; the handle is a platform/win
// window (headless unless a display layer draws it).
#pragma once

#include "core/Types.h"
#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "win/Win.h"

class CWnd : public CObject {
public:
    CWnd() = default;
    explicit CWnd(HWND window) : m_hWnd(window) {}
    ~CWnd() override = default;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    // Makes a headless window for this object (destroyed by DestroyWindow).
    BOOL CreateHeadless(WNDPROC proc = nullptr);
    BOOL DestroyWindow();

    HWND m_hWnd = nullptr;
};
