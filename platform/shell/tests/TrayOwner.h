// The tray tests' owner window: hidden, it hears the icons' callback message
// (WM_APP + 1) and keeps each one's (wParam, lParam) in order.
#pragma once

#include <utility>
#include <vector>

#include "win/WindowClass.h"

namespace trayowner {

inline std::vector<std::pair<WPARAM, LPARAM>>& Heard()
{
    static std::vector<std::pair<WPARAM, LPARAM>> heard;
    return heard;
}

inline HWND Make()
{
    static const bool registered = [] {
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_APP + 1) {
                Heard().push_back({wp, lp});
                return 0;
            }
            return DefWindowProcA(h, m, wp, lp);
        };
        wc.lpszClassName = "TrayTestOwner";
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExA(0, "TrayTestOwner", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

} // namespace trayowner
