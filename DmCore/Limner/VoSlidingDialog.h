// A snappable dialog with a lower panel that is closed at once (PopClose:
// the window ends where the panel begins) and slides open (SlideOpen: the
// window grows back to its full height in kSteps steps, one every kStepMs
// on the window clock). The friend search window keeps its results there.
#pragma once

#include "Limner/VoSnappableDialog.h"

class VoSlidingDialog : public VoSnappableDialogEx {
public:
    static constexpr UINT kStepMs = 15;
    static constexpr int kSteps = 8;
    using VoSnappableDialogEx::VoSnappableDialogEx;

    // The panel begins at this client row; the window's height now is its full height.
    void SetPanelTop(int clientTop);
    void PopClose();
    void SlideOpen();
    bool IsPanelOpen() const { return open_ && step_ == 0; }
    bool IsSliding() const { return step_ > 0; }
    int FullHeight() const { return fullHeight_; }
    int ClosedHeight() const { return closedHeight_; }

protected:
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    static constexpr UINT_PTR kSlideTimer = 0x5D1D;
    void SetHeight(int height);
    int fullHeight_ = 0, closedHeight_ = 0, step_ = 0;
    bool open_ = true;
};
