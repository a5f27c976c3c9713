// CReadOnlyTextBox: the read-only multi-line text of the Credits and Version
// settings pages. Given the focus (by the mouse or the keyboard), it removes
// the selection, scrolls the caret into view and hides the caret, so the box
// never shows a cursor. It takes over the edit control's window procedure
// while it is attached (SubclassDlgItem) and gives it back when it goes.
#pragma once

#include "Limner/VoControls.h"

class CReadOnlyTextBox : public VoEdit {
public:
    CReadOnlyTextBox() = default;
    ~CReadOnlyTextBox() override;
    CReadOnlyTextBox(const CReadOnlyTextBox&) = delete;
    CReadOnlyTextBox& operator=(const CReadOnlyTextBox&) = delete;

    // Attaches to the dialog's control; false when there is none.
    bool SubclassDlgItem(int id, HWND dialog);

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();
    WNDPROC original_ = nullptr;
};
