#include "Limner/VoSnappableDialog.h"

#include <algorithm>

void VoSnappableDialog::FixedSnap(HWND window)
{
    if (!m_hWnd || !window || window == m_hWnd || !IsWindow(window)) return;
    RECT mine, theirs;
    GetWindowRect(m_hWnd, &mine);
    GetWindowRect(window, &theirs);
    const POINT offset{theirs.left - mine.left, theirs.top - mine.top};
    for (Snap& s : snapped_)
        if (s.window == window) {
            s.offset = offset;
            return;
        }
    snapped_.push_back({window, offset});
}

void VoSnappableDialog::RemoveFixedSnap(HWND window)
{
    std::erase_if(snapped_, [&](const Snap& s) { return s.window == window; });
}

void VoSnappableDialog::UpdateSnapped()
{
    if (!m_hWnd) return;
    std::erase_if(snapped_, [](const Snap& s) { return !IsWindow(s.window); });
    RECT mine;
    GetWindowRect(m_hWnd, &mine);
    for (const Snap& s : snapped_)
        SetWindowPos(s.window, nullptr, mine.left + s.offset.x, mine.top + s.offset.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT VoSnappableDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = VoDialog::WindowProc(message, wParam, lParam);
    if (message == WM_MOVE) UpdateSnapped();
    return r;
}
