#include "Limner/VoSlidingDialog.h"

#include <algorithm>

void VoSlidingDialog::SetPanelTop(int clientTop)
{
    if (!m_hWnd) return;
    RECT window{}, client{};
    GetWindowRect(m_hWnd, &window);
    GetClientRect(m_hWnd, &client);
    fullHeight_ = window.bottom - window.top;
    // What the frame takes stays: only the client's part below the top goes.
    closedHeight_ = std::clamp(fullHeight_ - (client.bottom - std::max(0, clientTop)), 1, fullHeight_);
    open_ = true;
    step_ = 0;
}

void VoSlidingDialog::SetHeight(int height)
{
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void VoSlidingDialog::PopClose()
{
    if (!m_hWnd || fullHeight_ == 0) return;
    KillTimer(m_hWnd, kSlideTimer);
    step_ = 0;
    open_ = false;
    SetHeight(closedHeight_);
}

void VoSlidingDialog::SlideOpen()
{
    if (!m_hWnd || fullHeight_ == 0 || open_) return;
    open_ = true;
    step_ = 1;
    SetTimer(m_hWnd, kSlideTimer, kStepMs, nullptr);
}

void VoSlidingDialog::OnTimer(UINT_PTR id)
{
    if (id != kSlideTimer) return VoSnappableDialogEx::OnTimer(id);
    if (step_ == 0) {
        KillTimer(m_hWnd, kSlideTimer);
        return;
    }
    SetHeight(closedHeight_ + (fullHeight_ - closedHeight_) * step_ / kSteps);
    if (++step_ > kSteps) {
        step_ = 0;
        KillTimer(m_hWnd, kSlideTimer);
    }
}

void VoSlidingDialog::OnDestroy()
{
    KillTimer(m_hWnd, kSlideTimer);
    VoSnappableDialogEx::OnDestroy();
}
