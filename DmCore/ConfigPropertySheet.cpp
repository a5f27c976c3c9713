/*
 * Builds a four-tab settings window and remembers which tab was open. The constructors add the
 * pages, which are members of the sheet; OnInitDialog then creates the configuration objects, sets
 * the texts and selects the stored tab, and OnDestroy stores the current one. Both ends depend on
 * the same page order, since only the index is kept.
 */
#include "ConfigPropertySheet.h"

#include "ClientConfig.h"
#include "DialogMain.h"
#include "Limner/Limner.h"
#include "core/DebugOutput.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"

namespace {

// Has to equal the number of AddPage calls, as it bounds both the caption loop and the stored
// index.
constexpr int kPageCount = 4;

CString Lookup(const char* key) { return GetTranslator(nullptr)->Lookup(key); }

void SetText(HWND window, const char* key)
{
    // GetDlgItem returns null for a button the sheet does not have; such a button is skipped.
    if (window) ::SetWindowTextA(window, Lookup(key).GetString());
}

} // namespace

CConfigPropertySheet::CConfigPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : CPropertySheet(captionId, parent, selectPage)
{
    AddPages();
}

CConfigPropertySheet::CConfigPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage)
{
    AddPages();
}

CConfigPropertySheet::~CConfigPropertySheet()
{
    if (m_spAppInfo) m_spAppInfo->Release();
    if (m_spExtendedConfig) m_spExtendedConfig->Release();
}

void CConfigPropertySheet::AddPages()
{
    // This order fixes the tab indices. The captions in OnInitDialog are listed in the same order
    // and the stored index refers to it, so a page that moves here has to move there too.
    AddPage(&m_pageGeneral);
    AddPage(&m_pagePlugins);
    AddPage(&m_pageCredits);
    AddPage(&m_pageVersion);
}

BOOL CConfigPropertySheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    m_spAppInfo = client::CreateAppInfo();
    if (!m_spAppInfo) {
        OutputDebugStringA("ERROR: Could not create instance of AppInfo in CConfigPropertySheet::OnInitDialog()\n");
        return FALSE;
    }
    m_spExtendedConfig = client::CreateExtendedConfig();
    if (!m_spExtendedConfig) {
        OutputDebugStringA(
            "ERROR: Could not create instance of Extended Config in CConfigPropertySheet::OnInitDialog()\n");
        // Clearing the pointer keeps the destructor from releasing it a second time and makes
        // OnDestroy skip its write.
        m_spAppInfo->Release();
        m_spAppInfo = nullptr;
        return FALSE;
    }
    // Centred on the desktop.
    RECT r;
    GetWindowRect(m_hWnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Half of the spare space goes on each side: a sheet 400 wide on a screen 1280 wide starts at
    // (1280 - 400) / 2 = 440.
    SetWindowPos(m_hWnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER);

    SetText(m_hWnd, "Config.Sheet.Title");
    SetText(GetDlgItem(m_hWnd, IDOK), "Config.Sheet.Ok");
    SetText(GetDlgItem(m_hWnd, IDCANCEL), "Config.Sheet.Cancel");
    SetText(GetDlgItem(m_hWnd, IDHELP), "Config.Sheet.Help");
    const char* tabs[kPageCount] = {"Config.General.Title", "Config.Plugins.Title", "Config.Credits.Title",
                                    "Config.Version.Title"};
    for (int i = 0; i < kPageCount; ++i) {
        const CString text = Lookup(tabs[i]);
        TCITEMA item;
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPSTR>(text.GetString());
        SendMessageA(GetTabControl(), TCM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    LONG index = -1;
    // Only 0 to 3 is accepted. A missing entry leaves index at -1, and that or a stored 4 keeps
    // the page the sheet opened with.
    if (SUCCEEDED(client::ReadLongEx(m_spExtendedConfig, client::CurrentUserConfigFile(m_spAppInfo), "Profile",
                                     "CfgPageIndex", index)) &&
        index >= 0 && index < kPageCount)
        SetActivePage(static_cast<int>(index));
    return result;
}

BOOL CConfigPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == ID_HELP) {
        if (HWND main = FindWindowA(kMainWindowClassName, nullptr))
            SendMessageA(main, WM_APP_HELP, reinterpret_cast<WPARAM>(kConfigHelpPage), 0);
        return TRUE;
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

void CConfigPropertySheet::OnDestroy()
{
    // The active index is read before the base class handles the destruction of the sheet.
    if (m_spAppInfo && m_spExtendedConfig)
        client::WriteLongEx(m_spExtendedConfig, client::CurrentUserConfigFile(m_spAppInfo), "Profile", "CfgPageIndex",
                            GetActiveIndex());
    CPropertySheet::OnDestroy();
}
