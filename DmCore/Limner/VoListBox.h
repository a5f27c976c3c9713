// VoListBox: the widget library's list box over platform/ui's "ListBox".
// Bound to a dialog's list (Attach), it takes the list's messages first
// (the window procedure is replaced and kept): a derived list overrides
// WindowProc and hands what it does not take to the base. Owner-drawn lists
// draw through DrawItem and MeasureItem, which the owning dialog passes on.
// The three list colours are the library's: the normal background, and the
// selection's background and text.
#pragma once

#include <vector>

#include "Limner/VoControls.h"
#include "ui/ListBox.h"
#include "ui/Menu.h"

class VoListBox : public VoControl {
public:
    using VoControl::VoControl;
    VoListBox() = default;
    ~VoListBox() override;
    VoListBox(const VoListBox&) = delete;
    VoListBox& operator=(const VoListBox&) = delete;

    // Binds the object to the list and takes its messages.
    void Subclass(HWND list);

    int AddString(const char* text) { return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int DeleteString(int index) { return static_cast<int>(Send(LB_DELETESTRING, static_cast<WPARAM>(index))); }
    void ResetContent() { Send(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(Send(LB_GETCOUNT)); }
    CString GetText(int index) const;
    LPARAM GetItemData(int index) const { return Send(LB_GETITEMDATA, static_cast<WPARAM>(index)); }
    int SetItemData(int index, LPARAM data)
    {
        return static_cast<int>(Send(LB_SETITEMDATA, static_cast<WPARAM>(index), data));
    }
    int GetSelCount() const { return static_cast<int>(Send(LB_GETSELCOUNT)); }
    std::vector<int> GetSelItems() const;
    int SetSel(int index, BOOL select = TRUE)
    {
        return static_cast<int>(Send(LB_SETSEL, static_cast<WPARAM>(select), index));
    }
    int GetSel(int index) const { return static_cast<int>(Send(LB_GETSEL, static_cast<WPARAM>(index))); }
    int GetCaretIndex() const { return static_cast<int>(Send(LB_GETCARETINDEX)); }
    int GetTopIndex() const { return static_cast<int>(Send(LB_GETTOPINDEX)); }
    // The entry under a client point; `outside` when no entry holds it.
    int ItemFromPoint(POINT point, BOOL& outside) const;
    // Keeps the first shown entry within the list after it changed.
    void AdjustScrollBar();

    COLORREF GetNormalBkColor() const { return normalBk_; }
    COLORREF GetSelectionBkColor() const { return selectionBk_; }
    COLORREF GetSelectionTextColor() const { return selectionText_; }
    void SetColors(COLORREF normalBk, COLORREF selectionBk, COLORREF selectionText);

    virtual void DrawItem(DRAWITEMSTRUCT* draw) { (void)draw; }
    virtual void MeasureItem(MEASUREITEMSTRUCT* measure) { (void)measure; }

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    WNDPROC original_ = nullptr;
    COLORREF normalBk_ = GetSysColor(COLOR_WINDOW);
    COLORREF selectionBk_ = GetSysColor(COLOR_HIGHLIGHT);
    COLORREF selectionText_ = GetSysColor(COLOR_HIGHLIGHTTEXT);
};

// The text clipboard of the process (this platform has no system one): the
// last text put, as the plain text form.
namespace limner {
void SetClipboardText(const CString& text);
CString GetClipboardText();
} // namespace limner
