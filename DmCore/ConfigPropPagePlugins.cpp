/*
 * Fills a settings tab from the button bar's plug-in table and writes the user's choice back to
 * the profile file. OnInitDialog creates the helper objects, borrows the table's records and adds
 * a row for each plug-in found in the menu. Every row carries its record's command id, which
 * OnConfigure and Save use to get from the row back to the record. OnCommand and OnNotify only
 * adjust the controls or open a plug-in's own dialog; storing waits until OnDestroy sees that the
 * sheet ended with OK.
 */
#include "ConfigPropPagePlugins.h"

#include "ClientConfig.h"
#include "DialogButtons.h"
#include "Limner/Limner.h"
#include "PluginList.h"
#include "com/Com.h"
#include "core/DebugOutput.h"
#include "ini/Ini.h"
#include "ui/Controls.h"

namespace {

CString Lookup(const char* key) { return GetTranslator(nullptr)->Lookup(key); }

} // namespace

CConfigPropPagePlugins::CConfigPropPagePlugins() : CPropertyPage(IDD_CONFIG_PLUGINS) {}

CConfigPropPagePlugins::~CConfigPropPagePlugins()
{
    // These pointers stay null when OnInitDialog never ran or returned early, so each is tested
    // before its release.
    if (m_spHost) m_spHost->Release();
    if (m_spAppInfo) m_spAppInfo->Release();
    if (m_spExtendedConfig) m_spExtendedConfig->Release();
    if (m_images) ImageList_Destroy(m_images);
}

void CConfigPropPagePlugins::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PLUGINS_LAUNCH_FRAME, m_launchFrame);
    DDX_Control(dx, IDC_PLUGINS_LAUNCH_ON_START, m_launchOnStart);
    DDX_Control(dx, IDC_PLUGINS_DETECTED_FRAME, m_detectedFrame);
    DDX_Control(dx, IDC_PLUGINS_LIST, m_list);
    DDX_Control(dx, IDC_PLUGINS_CONFIGURE, m_configure);
    DDX_Check(dx, IDC_PLUGINS_LAUNCH_ON_START, m_bLaunchOnStart);
}

void CConfigPropPagePlugins::ShowCheckBoxes(bool show)
{
    // The second argument is the mask of bits to change. It names the check box bit in both cases,
    // so a false show removes the boxes instead of leaving them as they were.
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | (show ? LVS_EX_CHECKBOXES : 0),
                            LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
}

BOOL CConfigPropPagePlugins::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_spAppInfo = client::CreateAppInfo();
    if (!m_spAppInfo) {
        OutputDebugStringA("ERROR: Could not create instance of AppInfo in CConfigPropPagePlugins::OnInitDialog()\n");
        return TRUE;
    }
    m_spExtendedConfig = client::CreateExtendedConfig();
    if (!m_spExtendedConfig) {
        OutputDebugStringA(
            "ERROR: Could not create instance of ExtendedConfig in CConfigPropPagePlugins::OnInitDialog()\n");
        return TRUE;
    }
    ::SetWindowTextA(m_launchOnStart.GetSafeHwnd(), Lookup("Config.Plugins.LaunchOnStart").GetString());
    ::SetWindowTextA(m_configure.GetSafeHwnd(), Lookup("Config.Plugins.ButtonConfig").GetString());
    ::SetWindowTextA(m_detectedFrame.GetSafeHwnd(), Lookup("Config.Plugins.DetectedPlugins").GetString());
    // Nothing is selected yet; OnNotify enables the button once a row gets the focus.
    EnableWindow(m_configure.GetSafeHwnd(), FALSE);

    const CString profile = client::CurrentUserConfigFile(m_spAppInfo);
    LONG launch = 0;
    // A failed read counts as off, so a profile without this entry opens with the box cleared. Any
    // stored number other than 0 counts as on.
    m_bLaunchOnStart = SUCCEEDED(client::ReadLongEx(m_spExtendedConfig, profile, "Profile", "LaunchPluginsOnStart",
                                                    launch)) && launch != 0
                           ? 1
                           : 0;
    m_launchOnStart.SetCheck(m_bLaunchOnStart);

    if (FAILED(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_ALL, IID_IHost, reinterpret_cast<void**>(&m_spHost))))
        return TRUE;

    RECT client;
    GetClientRect(m_list.GetSafeHwnd(), &client);
    m_list.InsertColumn(0, "", client.right);
    ShowCheckBoxes(m_bLaunchOnStart != 0);

    CWnd* parent = GetSheet() ? GetSheet()->GetParentWindow() : nullptr;
    auto* bar = dynamic_cast<CDialogButtons*>(parent);
    CPluginTables* tables = bar ? bar->GetPluginTables() : nullptr;
    // Only plain pointers are copied, so the table has to keep its records alive while this page
    // uses them.
    if (tables)
        for (const auto& [id, record] : tables->PluginsById()) m_plugins[id] = record.get();
    m_images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    for (const auto& [id, record] : m_plugins) {
        // tables may be null, but m_plugins is empty then and the loop body is never entered.
        if (!tables->IsPluginInMenu(record->m_strClassId)) continue;
        const int image = record->m_hSmallIcon ? ImageList_AddIcon(m_images, record->m_hSmallIcon) : -1;
        LVITEMA item;
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = m_list.GetItemCount();
        item.pszText = const_cast<LPSTR>(record->m_strName.GetString());
        item.iImage = image;
        item.lParam = static_cast<LPARAM>(id);
        // The index returned by the control is used for the check mark below, because a list that
        // sorts its rows need not put the new one at the requested place.
        const int index = static_cast<int>(
            SendMessageA(m_list.GetSafeHwnd(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        CString chosen;
        // Any non-empty text marks the plug-in as chosen; it is not compared with the class id.
        if (SUCCEEDED(client::ReadStringEx(m_spExtendedConfig, profile, "RunPlugins", record->m_strClassId, chosen)) &&
            !chosen.IsEmpty())
            m_list.SetCheck(index, TRUE);
    }
    m_list.SetImageList(m_images, LVSIL_SMALL);
    return TRUE;
}

BOOL CConfigPropPagePlugins::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_PLUGINS_CONFIGURE) {
        OnConfigure();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_PLUGINS_LAUNCH_ON_START) {
        // This changes the display only. m_bLaunchOnStart follows when Save calls UpdateData.
        ShowCheckBoxes(m_launchOnStart.GetCheck() != 0);
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CConfigPropPagePlugins::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
    if (!nm || nm->hdr.hwndFrom != m_list.GetSafeHwnd() || nm->hdr.code != LVN_ITEMCHANGED) return FALSE;
    // A row that gains the focus enables the button. Any other change disables it once no row is
    // selected: after a click beside the rows, GetNextItem returns -1.
    if ((nm->uChanged & LVIF_STATE) && (nm->uNewState & LVIS_FOCUSED) && !(nm->uOldState & LVIS_FOCUSED))
        EnableWindow(m_configure.GetSafeHwnd(), TRUE);
    else if (m_list.GetNextItem(-1, LVNI_SELECTED) < 0)
        EnableWindow(m_configure.GetSafeHwnd(), FALSE);
    *result = 0;
    return TRUE;
}

void CConfigPropPagePlugins::OnConfigure()
{
    const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0) return;
    auto found = m_plugins.find(static_cast<UINT>(m_list.GetItemData(selected)));
    if (found == m_plugins.end()) return;
    CPluginInfo* record = found->second;
    HRESULT hr = S_OK;
    // A plug-in that is not running is created just for its dialog and stopped again afterwards.
    // It gets the host before Create and ConnectToHost run. CoFreeUnusedLibraries then lets COM
    // unload libraries that are no longer in use. A running plug-in is only asked to configure
    // itself and keeps running.
    if (!record->m_bCreated) {
        record->SetHost(m_spHost);
        record->Create();
        record->ConnectToHost();
        hr = record->Configure();
        record->Stop();
        CoFreeUnusedLibraries();
    } else {
        hr = record->Configure();
    }
    if (FAILED(hr)) DoMsgBox(Lookup("Config.Plugins.NoConfig"), Lookup("General.AppName"), MB_OK | MB_ICONASTERISK, this);
}

void CConfigPropPagePlugins::OnDestroy()
{
    // Save reads the check marks from the list control, so it has to run here, while the child
    // windows still exist.
    if (GetSheet() && GetSheet()->GetResult() == IDOK && m_spAppInfo && m_spExtendedConfig) Save();
    CPropertyPage::OnDestroy();
}

void CConfigPropPagePlugins::Save()
{
    UpdateData(TRUE);
    const CString profile = client::CurrentUserConfigFile(m_spAppInfo);
    client::WriteLongEx(m_spExtendedConfig, profile, "Profile", "LaunchPluginsOnStart", m_bLaunchOnStart ? 1 : 0);
    // A null key deletes the whole section. Without this, a plug-in that was just unchecked would
    // keep its old entry and OnInitDialog would show it as checked again.
    WritePrivateProfileStringA("RunPlugins", nullptr, nullptr, profile.GetString());
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        if (!m_list.GetCheck(i)) continue;
        auto found = m_plugins.find(static_cast<UINT>(m_list.GetItemData(i)));
        if (found == m_plugins.end()) continue;
        const CString& id = found->second->m_strClassId;
        client::WriteStringEx(m_spExtendedConfig, profile, "RunPlugins", id, id);
    }
}
