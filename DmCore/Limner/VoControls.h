// The widget library's controls: window objects over the standard and common
// controls of a dialog, bound by DDX_Control (or Attach). Each call is a
// message to the control, so they work from the control's thread only.
//
// VoListCtrl keeps a sort state (column, direction) and sorts its rows with
// VoSortItems: by the caller's comparison of the rows' user values when one
// is set (SetCompareCB; its answer is turned round for a descending sort), or
// by default by the texts of the sort column, compared without regard to
// case. ToggleSort is what a click on a column header does: the same column
// turns the direction round, another column sorts ascending by it. The
// callbacks of SetBeginSortCB and SetEndSortCB run before and after each
// sort, with the context they were given.
#pragma once

#include <vector>

#include "Limner/VoBase.h"
#include "mfc/CRect.h"
#include "mfc/CString.h"
#include "gdi/Gdi.h"
#include "ui/CommonControls.h"
#include "ui/RichEdit.h"
#include "ui/Toolbar.h"

class VoControl : public CWnd, public VoBase {
public:
    // A null owner is the program's module (its skin and translator).
    explicit VoControl(HINSTANCE owner = nullptr) : VoBase(owner) {}
    void Attach(HWND window) { m_hWnd = window; }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendMessageA(m_hWnd, message, wParam, lParam);
    }
};

// A button whose font can be set from a logical font (the skin's title fonts):
// the button keeps the font it made until it gets another one or goes.
class VoButton : public VoControl {
public:
    using VoControl::VoControl;
    VoButton() = default;
    ~VoButton() override;
    VoButton(const VoButton&) = delete;
    VoButton& operator=(const VoButton&) = delete;

    // False when the font cannot be made or the button has no window.
    BOOL SetLogFont(const LOGFONTA& font);
    // The font last set; false (and *font untouched) when none was.
    BOOL GetLogFont(LOGFONTA* font) const;

private:
    HFONT font_ = nullptr;
    LOGFONTA logFont_{};
};

// A radio button of a group: checking one unchecks the other buttons of the
// same group id under the same parent window. Group 0 is no group.
class VoButtonRadio : public VoButton {
public:
    VoButtonRadio();
    ~VoButtonRadio() override;
    void SetGroupId(int group) { group_ = group; }
    int GetGroupId() const { return group_; }
    int GetCheck() const { return Send(BM_GETCHECK) == BST_CHECKED ? 1 : 0; }
    void SetCheck(int check);

private:
    int group_ = 0;
};

class VoButtonCheckbox : public VoButton {
public:
    int GetCheck() const { return Send(BM_GETCHECK) == BST_CHECKED ? 1 : 0; }
    void SetCheck(int check) { Send(BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED); }
};

class VoStatic : public VoControl {};

// A link: the control's text drawn as a link (blue, underlined, on the
// face colour) with the hand cursor over it. A click still tells the parent
// (BN_CLICKED); with an address set (SetURL, "http://" or "https://" only)
// it opens that address in the desktop's browser instead.
class VoURLStatic : public VoControl {
public:
    static constexpr COLORREF kLinkColour = RGB(0x00, 0x33, 0xCC);

    VoURLStatic() = default;
    ~VoURLStatic() override;
    VoURLStatic(const VoURLStatic&) = delete;
    VoURLStatic& operator=(const VoURLStatic&) = delete;
    // Binds the object to the control and draws it from now on.
    void Subclass(HWND control);
    void SetURL(const char* address) { url_ = address ? address : ""; }
    const CString& GetURL() const { return url_; }

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    WNDPROC original_ = nullptr;
    CString url_;
    HFONT underlined_ = nullptr;
};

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
    using SortCB = void (*)(void* context);
    void SetBeginSortCB(SortCB cb, void* context)
    {
        beginSort_ = cb;
        beginContext_ = context;
    }
    void SetEndSortCB(SortCB cb, void* context)
    {
        endSort_ = cb;
        endContext_ = context;
    }
    void ToggleSort(int column);
    BOOL VoSortItems();
    // The texts of a column of the selected rows (in row order), or of all
    // rows, appended to `out`; the count appended.
    int GetSelectedStrings(std::vector<CString>& out, int column = 0) const;
    int GetAllStrings(std::vector<CString>& out, int column = 0) const;

private:
    BOOL SortRows();
    SortCB beginSort_ = nullptr, endSort_ = nullptr;
    void* beginContext_ = nullptr;
    void* endContext_ = nullptr;
    int sortColumn_ = 0;
    bool ascending_ = true;
    PFNLVCOMPARE compare_ = nullptr;
    LPARAM compareData_ = 0;
};

class VoToolbarCtrl : public VoControl {
public:
    explicit VoToolbarCtrl(HINSTANCE owner = nullptr) : VoControl(owner) {}
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Places the toolbar by its skin section (see above); false when it has none.
    BOOL ApplySkin();
    void SetButtonStructSize(int size) { Send(TB_BUTTONSTRUCTSIZE, static_cast<WPARAM>(size)); }
    // A list of texts each ended by a terminator, the list by an empty one; the first one's index.
    int AddStrings(const char* list) { return static_cast<int>(Send(TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(list))); }
    BOOL AddButtons(int count, const TBBUTTON* buttons)
    {
        return static_cast<BOOL>(Send(TB_ADDBUTTONSA, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons)));
    }
    BOOL DeleteButton(int index) { return static_cast<BOOL>(Send(TB_DELETEBUTTON, static_cast<WPARAM>(index))); }
    BOOL EnableButton(int command, BOOL enable = TRUE) { return StateCall(TB_ENABLEBUTTON, command, enable); }
    BOOL CheckButton(int command, BOOL check = TRUE) { return StateCall(TB_CHECKBUTTON, command, check); }
    BOOL PressButton(int command, BOOL press = TRUE) { return StateCall(TB_PRESSBUTTON, command, press); }
    BOOL HideButton(int command, BOOL hide = TRUE) { return StateCall(TB_HIDEBUTTON, command, hide); }
    BOOL IsButtonEnabled(int command) const { return static_cast<BOOL>(Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(command))); }
    BOOL IsButtonChecked(int command) const { return static_cast<BOOL>(Send(TB_ISBUTTONCHECKED, static_cast<WPARAM>(command))); }
    BOOL SetState(int command, UINT state) { return StateCall(TB_SETSTATE, command, static_cast<BOOL>(state)); }
    int GetState(int command) const { return static_cast<int>(Send(TB_GETSTATE, static_cast<WPARAM>(command))); }
    int GetButtonCount() const { return static_cast<int>(Send(TB_BUTTONCOUNT)); }
    int CommandToIndex(int command) const { return static_cast<int>(Send(TB_COMMANDTOINDEX, static_cast<WPARAM>(command))); }
    BOOL GetItemRect(int index, RECT* rect) const
    {
        return static_cast<BOOL>(Send(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    HIMAGELIST SetImageList(HIMAGELIST list) { return ListCall(TB_SETIMAGELIST, list); }
    HIMAGELIST SetHotImageList(HIMAGELIST list) { return ListCall(TB_SETHOTIMAGELIST, list); }
    HIMAGELIST SetDisabledImageList(HIMAGELIST list) { return ListCall(TB_SETDISABLEDIMAGELIST, list); }
    DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(Send(TB_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(style))); }
    BOOL SetButtonSize(const CSize& size)
    {
        return static_cast<BOOL>(Send(TB_SETBUTTONSIZE, 0, MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy))));
    }
    void AutoSize() { Send(TB_AUTOSIZE); }
    HWND GetToolTips() const { return reinterpret_cast<HWND>(Send(TB_GETTOOLTIPS)); }

private:
    BOOL StateCall(UINT message, int command, BOOL on)
    {
        return static_cast<BOOL>(Send(message, static_cast<WPARAM>(command), MAKELPARAM(static_cast<WORD>(on), 0)));
    }
    HIMAGELIST ListCall(UINT message, HIMAGELIST list)
    {
        return reinterpret_cast<HIMAGELIST>(Send(message, 0, reinterpret_cast<LPARAM>(list)));
    }
};

class VoRichEditCtrl : public VoControl {
public:
    BOOL AutoURLDetect(BOOL enable);
    DWORD SetEventMask(DWORD mask) { return static_cast<DWORD>(Send(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask))); }
    DWORD GetEventMask() const { return static_cast<DWORD>(Send(EM_GETEVENTMASK)); }
    void SetSel(LONG start, LONG end)
    {
        CHARRANGE range{start, end};
        Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    }
    void GetSel(LONG& start, LONG& end) const;
    void ReplaceSel(const char* text, BOOL canUndo = FALSE)
    {
        Send(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
    }
    BOOL SetSelectionCharFormat(const CHARFORMATA& format)
    {
        return static_cast<BOOL>(Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
    }
    BOOL SetDefaultCharFormat(const CHARFORMATA& format)
    {
        return static_cast<BOOL>(Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)));
    }
    DWORD GetSelectionCharFormat(CHARFORMATA& format) const
    {
        return static_cast<DWORD>(Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
    }
    DWORD GetDefaultCharFormat(CHARFORMATA& format) const
    {
        return static_cast<DWORD>(Send(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)));
    }
    // The colour before; a non-zero sysColor goes back to the window colour.
    COLORREF SetBackgroundColor(BOOL sysColor, COLORREF colour)
    {
        return static_cast<COLORREF>(Send(EM_SETBKGNDCOLOR, static_cast<WPARAM>(sysColor), static_cast<LPARAM>(colour)));
    }
    void LimitText(LONG limit) { Send(EM_EXLIMITTEXT, 0, limit); }
    int GetLineCount() const { return static_cast<int>(Send(EM_GETLINECOUNT)); }
    int GetFirstVisibleLine() const { return static_cast<int>(Send(EM_GETFIRSTVISIBLELINE)); }
    BOOL LineScroll(int lines) { return static_cast<BOOL>(Send(EM_LINESCROLL, 0, lines)); }
    CString GetTextRange(LONG first, LONG last) const;
    void SetRect(const RECT& rect) { Send(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&rect)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(Send(EM_SETREADONLY, static_cast<WPARAM>(readOnly))); }
};
