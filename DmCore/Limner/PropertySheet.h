// CPropertySheet and CPropertyPage: the class library's tabbed dialog, on the
// skinned dialog (a sheet and its pages are VoDialogs, so pages exchange data
// and handle messages as every dialog of the client does).
//
// A sheet holds its pages in the order added; it shows one tab per page
// (captioned with the page template's caption) above the pages' area and,
// below, OK, Cancel, Apply (unless PSH_NOAPPLYNOW) and Help (with PSH_HASHELP).
// The sheet is sized for its largest page. A page's window is made the first
// time its tab is shown and lives until the sheet goes, so a page never shown
// has no window. Changing tabs asks the page being left (OnKillActive; FALSE
// keeps it), then shows the new one (OnSetActive). OK asks the active page the
// same way, then calls OnOK of every page that has a window and ends the
// sheet with IDOK; Cancel calls OnCancel of each and ends it with IDCANCEL.
// Help sends ID_HELP (WM_COMMAND 0xE146) to the sheet itself. GetResult
// gives the way the sheet ended, already while its windows are destroyed, so
// that a page's OnDestroy can tell OK from Cancel.
//
// Page templates are child dialogs (WS_CHILD); the sheet's own template is
// made per run (id kSheetTemplateId, for the program's module).
#pragma once

#include <vector>

#include "Limner/VoDialog.h"

class CPropertySheet;

constexpr UINT ID_HELP = 0xE146;
constexpr UINT ID_APPLY_NOW = 0x3021;
constexpr int AFX_IDC_TAB_CONTROL = 0x3020;
constexpr int IDHELP = 9;
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_HASHELP = 0x0200;

struct PROPSHEETHEADERA {
    DWORD dwFlags = 0;
};

class CPropertyPage : public VoDialog {
public:
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    // A page of a module (a plug-in): its template, skin and texts are the module's.
    CPropertyPage(UINT templateId, UINT captionId, HINSTANCE owner);

    CPropertySheet* GetSheet() const { return m_pSheet; }
    // TRUE: the page may be shown; the default shows it.
    virtual BOOL OnSetActive();
    // TRUE: the page may be left; the default takes the controls' data.
    virtual BOOL OnKillActive();
    // A page does not end on its own: OK and Cancel belong to the sheet.
    void OnOK() override {}
    void OnCancel() override {}
    virtual void OnApply() {}

private:
    friend class CPropertySheet;
    CPropertySheet* m_pSheet = nullptr;
};

class CPropertySheet : public VoDialog {
public:
    static constexpr UINT kSheetTemplateId = 0x7F01;

    CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    // Shows the page without asking the active one; FALSE for an index out
    // of range (the active page stays).
    BOOL SetActivePage(int index);
    HWND GetTabControl() const;
    CWnd* GetParentWindow() const { return parent_; }
    const CString& GetCaption() const { return caption_; }
    // IDOK or IDCANCEL once the sheet ended that way, 0 until then.
    int GetResult() const { return result_; }

    INT_PTR DoModal() override;

    PROPSHEETHEADERA m_psh;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void EndSheet(int result);
    bool Show(int index);
    RECT PageArea() const;

    std::vector<CPropertyPage*> pages_;
    CString caption_;
    UINT startPage_ = 0;
    int active_ = -1;
    int result_ = 0;
};
