// The widget library's controls: window objects over the standard and common
// controls of a dialog, bound by DDX_Control (or Attach). Each call is a
// message to the control, so they work from the control's thread only.
//
// VoListCtrl keeps a sort state (column, direction) and sorts its rows with
// VoSortItems: by the caller's comparison of the rows' user values when one
// is set (SetCompareCB; its answer is turned round for a descending sort), or
// by default by the texts of the sort column, compared without regard to
// case. ToggleSort is what a click on a column header does: the same column
// turns the direction round, another column sorts ascending by it.
#pragma once

#include "Limner/VoBase.h"
#include "mfc/CRect.h"
#include "mfc/CString.h"
#include "ui/CommonControls.h"

class VoControl : public CWnd, public VoBase {
public:
    VoControl() = default;
    void Attach(HWND window) { m_hWnd = window; }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendMessageA(m_hWnd, message, wParam, lParam);
    }
};

class VoButton : public VoControl {};

class VoButtonCheckbox : public VoButton {
public:
    int GetCheck() const { return Send(BM_GETCHECK) == BST_CHECKED ? 1 : 0; }
    void SetCheck(int check) { Send(BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED); }
};

class VoStatic : public VoControl {};

class VoEdit : public VoControl {
public:
    void SetLimitText(UINT limit) { Send(EM_LIMITTEXT, limit); }
    void SetSel(int start, int end) { Send(EM_SETSEL, static_cast<WPARAM>(start), end); }
    void ReplaceSel(const char* text) { Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text)); }
};

class VoComboBox : public VoControl {
public:
    int AddString(const char* text) { return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int InsertString(int index, const char* text)
    {
        return static_cast<int>(Send(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(int index) { return static_cast<int>(Send(CB_DELETESTRING, static_cast<WPARAM>(index))); }
    void ResetContent() { Send(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(Send(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(Send(CB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(Send(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    // Empty past the end.
    CString GetLBText(int index) const;
    int FindStringExact(int after, const char* text) const
    {
        return static_cast<int>(Send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
    }
    LPARAM GetItemData(int index) const { return Send(CB_GETITEMDATA, static_cast<WPARAM>(index)); }
    int SetItemData(int index, LPARAM data)
    {
        return static_cast<int>(Send(CB_SETITEMDATA, static_cast<WPARAM>(index), data));
    }
};

class VoSpinButtonCtrl : public VoControl {
public:
    void SetRange32(int low, int high) { Send(UDM_SETRANGE32, static_cast<WPARAM>(low), high); }
    int GetPos32() const { return static_cast<int>(Send(UDM_GETPOS32)); }
    int SetPos32(int pos) { return static_cast<int>(Send(UDM_SETPOS32, 0, pos)); }
    void SetBuddy(CWnd* buddy)
    {
        Send(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->GetSafeHwnd() : nullptr));
    }
};

class VoListCtrl : public VoControl {
public:
    int InsertColumn(int index, const char* heading, int width);
    BOOL DeleteColumn(int index) { return static_cast<BOOL>(Send(LVM_DELETECOLUMN, static_cast<WPARAM>(index))); }
    int GetColumnCount() const;
    void RemoveAllColumns();
    int InsertItem(int index, const char* text, LPARAM data = 0);
    BOOL SetItemText(int index, int column, const char* text);
    CString GetItemText(int index, int column) const;
    LPARAM GetItemData(int index) const;
    BOOL SetItemData(int index, LPARAM data);
    int GetItemCount() const { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }
    BOOL DeleteItem(int index) { return static_cast<BOOL>(Send(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(Send(LVM_DELETEALLITEMS)); }
    int GetNextItem(int start, UINT flags) const
    {
        return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
    }
    // Adds and removes window style bits of the control (LVS_ values); the old style.
    DWORD SetListCtrlStyle(DWORD add, DWORD remove = 0);
    // Extended styles (LVS_EX_ values): the bits of `mask` set as in `style`
    // (all bits for a mask of 0); the old styles.
    DWORD SetExtendedStyle(DWORD style, DWORD mask = 0)
    {
        return static_cast<DWORD>(Send(LVM_SETEXTENDEDLISTVIEWSTYLE, mask, static_cast<LPARAM>(style)));
    }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(Send(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    BOOL GetCheck(int index) const { return ListView_GetCheckState(m_hWnd, index); }
    void SetCheck(int index, BOOL checked = TRUE) { ListView_SetCheckState(m_hWnd, index, checked); }
    HIMAGELIST SetImageList(HIMAGELIST list, int kind)
    {
        return reinterpret_cast<HIMAGELIST>(Send(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
    }

    void SetSortOrder(int column, bool ascending)
    {
        sortColumn_ = column;
        ascending_ = ascending;
    }
    bool IsSortingAscend() const { return ascending_; }
    int GetSortCol() const { return sortColumn_; }
    void SetCompareCB(PFNLVCOMPARE compare, LPARAM data)
    {
        compare_ = compare;
        compareData_ = data;
    }
    void SetCompareCBDefault() { compare_ = nullptr; }
    void ToggleSort(int column);
    BOOL VoSortItems();

private:
    int sortColumn_ = 0;
    bool ascending_ = true;
    PFNLVCOMPARE compare_ = nullptr;
    LPARAM compareData_ = 0;
};
