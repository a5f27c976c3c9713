// CWnd: the class library's window object around a window handle. Only the
// handle, the window text and the placement are offered here; the handle is a platform/win
// window (headless unless a display layer draws it).
#pragma once

#include "core/Types.h"
#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "win/Win.h"

// Where a window stands when it is neither minimised nor maximised (this
// layer has neither): its rectangle (in its parent's client area for a
// child, else on the screen) and whether it is shown.
struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 0; // SW_SHOWNORMAL or SW_HIDE
    POINT ptMinPosition{-1, -1};
    POINT ptMaxPosition{-1, -1};
    RECT rcNormalPosition{};
};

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
    // False without a window, or for a placement whose length is not its size.
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);

    // A message before the loop translates and dispatches it: TRUE when this
    // window took it (a shortcut key, dialog navigation). Loops reach it
    // through WalkPreTranslateTree.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The PreTranslateMessage of each window object from the message's window
    // up through its parents to stop (included, null: the top); TRUE at the
    // first that took it.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);
    // The object of a window, as each library that makes window objects finds
    // its own (it adds its finder once); null for a window without one.
    using ObjectFinder = CWnd* (*)(HWND window);
    static void AddObjectFinder(ObjectFinder finder);
    static CWnd* FromHandlePermanent(HWND window);

    HWND m_hWnd = nullptr;
};
