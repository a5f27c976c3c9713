#include "Limner/PropertySheet.h"

#include <algorithm>

#include "Limner/Limner.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

namespace {

constexpr int kMargin = 7;           // pixels around the tabs and the buttons
constexpr int kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6;
constexpr int kTabStrip = 20 + 4;    // the tabs above the area, as TCM_ADJUSTRECT gives it
constexpr int kAreaFrame = 4;        // the area's frame on the other sides

// A page template's size in pixels; 0 by 0 when it is unknown.
SIZE PageSize(const CPropertyPage& page, HINSTANCE owner)
{
    HINSTANCE module = nullptr;
    ui::DialogTemplate t;
    if (!limner::FindTemplate(owner, static_cast<WORD>(page.GetTemplateId()), &module) ||
        !ui::FindDialogTemplate(module, static_cast<WORD>(page.GetTemplateId()), &t))
        return SIZE{0, 0};
    RECT r{0, 0, t.cx, t.cy};
    ui::MapDialogRect(&r);
    return SIZE{r.right, r.bottom};
}

CString TemplateCaption(const CPropertyPage& page, HINSTANCE owner)
{
    HINSTANCE module = nullptr;
    ui::DialogTemplate t;
    if (!limner::FindTemplate(owner, static_cast<WORD>(page.GetTemplateId()), &module) ||
        !ui::FindDialogTemplate(module, static_cast<WORD>(page.GetTemplateId()), &t))
        return CString();
    return CString(t.caption.c_str());
}

} // namespace

CPropertyPage::CPropertyPage(UINT templateId, UINT) : VoDialog(templateId) {}

CPropertyPage::CPropertyPage(UINT templateId, UINT, HINSTANCE owner) : VoDialog(templateId, nullptr, owner) {}

BOOL CPropertyPage::OnSetActive() { return TRUE; }

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

CPropertySheet::CPropertySheet(UINT, CWnd* parent, UINT selectPage)
    : VoDialog(kSheetTemplateId, parent), startPage_(selectPage)
{
}

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : VoDialog(kSheetTemplateId, parent), caption_(caption ? caption : ""), startPage_(selectPage)
{
}

// The pages are usually members of a derived sheet, gone by now: not touched.
CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page) return;
    page->m_pSheet = this;
    pages_.push_back(page);
    if (m_hWnd) { // added to a sheet already shown: a tab of its own
        const CString text = TemplateCaption(*page, owner_);
        TCITEMA it;
        it.mask = TCIF_TEXT;
        it.pszText = const_cast<LPSTR>(text.GetString());
        SendMessageA(GetTabControl(), TCM_INSERTITEMA, pages_.size() - 1, reinterpret_cast<LPARAM>(&it));
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < pages_.size() ? pages_[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetActiveIndex() const { return m_hWnd ? active_ : static_cast<int>(startPage_); }

HWND CPropertySheet::GetTabControl() const { return m_hWnd ? GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL) : nullptr; }

INT_PTR CPropertySheet::DoModal()
{
    // The sheet's template: the tabs and the buttons, placed in OnInitDialog
    // once the pages' sizes are known.
    ui::DialogTemplate t;
    t.id = kSheetTemplateId;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 100;
    t.cy = 100;
    t.caption = caption_.GetString();
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    t.items.push_back({"SysTabControl32", "", AFX_IDC_TAB_CONTROL, kChild, 0, 0, 10, 10});
    t.items.push_back({"Button", "OK", IDOK, kChild | BS_DEFPUSHBUTTON, 0, 0, 10, 10});
    t.items.push_back({"Button", "Cancel", IDCANCEL, kChild, 0, 0, 10, 10});
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) t.items.push_back({"Button", "&Apply", ID_APPLY_NOW, kChild, 0, 0, 10, 10});
    if (m_psh.dwFlags & PSH_HASHELP) t.items.push_back({"Button", "Help", IDHELP, kChild, 0, 0, 10, 10});
    ui::RegisterDialogTemplate(nullptr, t);
    result_ = 0;
    active_ = -1;
    const INT_PTR r = VoDialog::DoModal();
    if (result_ == 0 && r >= 0) result_ = static_cast<int>(r);
    return r;
}

RECT CPropertySheet::PageArea() const
{
    RECT r{};
    HWND tabs = GetTabControl();
    if (!tabs) return r;
    // Both rectangles from GetWindowRect, so they are in one coordinate
    // space: ScreenToClient would add the display window's position, which
    // misplaced the pages whenever a display was running. The sheet has no
    // frame, so its window and client origins are one.
    RECT sheet{};
    GetWindowRect(tabs, &r);
    GetWindowRect(m_hWnd, &sheet);
    OffsetRect(&r, -sheet.left, -sheet.top);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
}

BOOL CPropertySheet::OnInitDialog()
{
    VoDialog::OnInitDialog();
    SIZE page{0, 0};
    for (CPropertyPage* p : pages_) {
        const SIZE s = PageSize(*p, owner_);
        page.cx = std::max(page.cx, s.cx);
        page.cy = std::max(page.cy, s.cy);
    }
    const int tabWidth = page.cx + 2 * kAreaFrame, tabHeight = page.cy + kTabStrip + kAreaFrame;
    const int buttonsTop = kMargin + tabHeight + kMargin;
    const int width = kMargin + tabWidth + kMargin, height = buttonsTop + kButtonHeight + kMargin;
    SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    MoveWindow(GetTabControl(), kMargin, kMargin, tabWidth, tabHeight, FALSE);
    // The buttons stand at the right, in the order OK, Cancel, Apply, Help.
    int x = width - kMargin;
    for (int id : {IDHELP, static_cast<int>(ID_APPLY_NOW), IDCANCEL, IDOK}) {
        HWND b = GetDlgItem(m_hWnd, id);
        if (!b) continue;
        x -= kButtonWidth;
        MoveWindow(b, x, buttonsTop, kButtonWidth, kButtonHeight, FALSE);
        x -= kButtonGap;
    }
    for (size_t i = 0; i < pages_.size(); ++i) {
        const CString text = TemplateCaption(*pages_[i], owner_);
        TCITEMA it;
        it.mask = TCIF_TEXT;
        it.pszText = const_cast<LPSTR>(text.GetString());
        SendMessageA(GetTabControl(), TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&it));
    }
    const int start = startPage_ < pages_.size() ? static_cast<int>(startPage_) : 0;
    if (!pages_.empty()) SetActivePage(start);
    return TRUE;
}

bool CPropertySheet::Show(int index)
{
    CPropertyPage* page = GetPage(index);
    if (!page) return false;
    if (!page->GetSafeHwnd()) {
        page->m_pSheet = this;
        if (!page->Create(page->GetTemplateId(), this)) return false;
        // Above the tab control, which lies under the whole page area, so
        // that the page's controls get the clicks.
        const RECT area = PageArea();
        SetWindowPos(page->GetSafeHwnd(), HWND_TOP, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_NOACTIVATE);
    }
    if (!page->OnSetActive()) return false;
    if (CPropertyPage* old = GetPage(active_); old && old != page && old->GetSafeHwnd())
        ShowWindow(old->GetSafeHwnd(), SW_HIDE);
    active_ = index;
    SendMessageA(GetTabControl(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowWindow(page->GetSafeHwnd(), SW_SHOW);
    InvalidateRect(page->GetSafeHwnd(), nullptr, TRUE);
    return true;
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (!GetPage(index)) return FALSE;
    if (!m_hWnd) {
        startPage_ = static_cast<UINT>(index);
        return TRUE;
    }
    return Show(index) ? TRUE : FALSE;
}

BOOL CPropertySheet::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr || hdr->hwndFrom != GetTabControl()) return FALSE;
    if (hdr->code == TCN_SELCHANGING) {
        CPropertyPage* page = GetActivePage();
        *result = page && page->GetSafeHwnd() && !page->OnKillActive() ? TRUE : FALSE;
        return TRUE;
    }
    if (hdr->code == TCN_SELCHANGE) {
        const int wanted = static_cast<int>(SendMessageA(GetTabControl(), TCM_GETCURSEL, 0, 0));
        if (!Show(wanted)) SendMessageA(GetTabControl(), TCM_SETCURSEL, static_cast<WPARAM>(active_), 0);
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDHELP: SendMessageA(m_hWnd, WM_COMMAND, ID_HELP, 0); return TRUE;
        case ID_APPLY_NOW: {
            CPropertyPage* page = GetActivePage();
            if (page && page->GetSafeHwnd() && !page->OnKillActive()) return TRUE;
            for (CPropertyPage* p : pages_)
                if (p->GetSafeHwnd()) p->OnApply();
            return TRUE;
        }
        default: break;
        }
    }
    return VoDialog::OnCommand(wParam, lParam);
}

void CPropertySheet::OnOK()
{
    CPropertyPage* page = GetActivePage();
    if (page && page->GetSafeHwnd() && !page->OnKillActive()) return;
    for (CPropertyPage* p : pages_)
        if (p->GetSafeHwnd()) p->OnOK();
    EndSheet(IDOK);
}

void CPropertySheet::OnCancel()
{
    for (CPropertyPage* p : pages_)
        if (p->GetSafeHwnd()) p->OnCancel();
    EndSheet(IDCANCEL);
}

void CPropertySheet::EndSheet(int result)
{
    result_ = result;
    EndDialog(result);
}
