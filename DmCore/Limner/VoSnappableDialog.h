// Snapping dialogs: windows tied to a dialog keep their place beside it when
// it moves. FixedSnap records a window's offset from the dialog's top-left
// corner; whenever the dialog moves (WM_MOVE) or UpdateSnapped is called, each
// tied window is moved to the dialog's corner plus its offset, its size kept.
// A tied window that has gone is forgotten. VoSnappableMaster is the dialog
// others snap to (a lobby window and its friends window); VoSnappableDialogEx
// is a snappable dialog that may itself be tied to a master.
#pragma once

#include <vector>

#include "Limner/VoDialog.h"

class VoSnappableDialog : public VoDialog {
public:
    using VoDialog::VoDialog;

    void FixedSnap(HWND window);
    void FixedSnap(CWnd* window) { FixedSnap(window ? window->GetSafeHwnd() : nullptr); }
    void RemoveFixedSnap(HWND window);
    void RemoveFixedSnap(CWnd* window) { RemoveFixedSnap(window ? window->GetSafeHwnd() : nullptr); }
    void UpdateSnapped();
    size_t SnappedCount() const { return snapped_.size(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Snap {
        HWND window;
        POINT offset;
    };
    std::vector<Snap> snapped_;
};

class VoSnappableMaster : public VoSnappableDialog {
public:
    using VoSnappableDialog::VoSnappableDialog;
};

class VoSnappableDialogEx : public VoSnappableDialog {
public:
    using VoSnappableDialog::VoSnappableDialog;
};
