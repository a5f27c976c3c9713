// The game window's class for the display's tests, registered while it lives
// (the game registers its own at start-up).
#pragma once

#include "display/HvDisplayMgr.h"
#include "win/WindowClass.h"

namespace displaytest {

inline LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

struct WindowClass {
    WindowClass()
    {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = HvDisplayMgr::kWindowClass;
        registered = RegisterClassExA(&wc) != 0;
    }
    ~WindowClass()
    {
        if (registered) UnregisterClassA(HvDisplayMgr::kWindowClass, nullptr);
    }
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;
    bool registered = false;
};

} // namespace displaytest
