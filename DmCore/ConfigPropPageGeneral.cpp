#include "ConfigPropPageGeneral.h"

#include <strings.h>

#include "ClientApp.h"
#include "ClientConfig.h"
#include "DialogMain.h"
#include "Limner/Limner.h"
#include "client/CTqNet.h"
#include "com/Com.h"
#include "registry/Registry.h"
#include "ui/Controls.h"

namespace {

constexpr size_t kLanguageLimit = 255;

CString Lookup(const char* key) { return GetTranslator(nullptr)->Lookup(key); }

bool IsAccountSwitch(const std::string& a) { return strcasecmp(a.c_str(), "+user") == 0 || strcasecmp(a.c_str(), "+pswd") == 0; }

// An argument that starts a switch of its own of the account kind, with its
// value in the same argument ("+pswd secret", "+user=bob").
bool StartsAccountSwitch(const std::string& a)
{
    return a.size() > 5 && (strncasecmp(a.c_str(), "+user", 5) == 0 || strncasecmp(a.c_str(), "+pswd", 5) == 0) &&
           (a[5] == ' ' || a[5] == '=' || a[5] == '\t');
}

CString Bstr(HRESULT (ICoAppInfo::*get)(BSTR*), ICoAppInfo* app)
{
    BSTR value = nullptr;
    CString out;
    if (app && SUCCEEDED((app->*get)(&value))) out = com::AnsiFromBstr(value).c_str();
    SysFreeString(value);
    return out;
}

} // namespace

namespace client {

std::string CommandLineForAutostart(const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (StartsAccountSwitch(a)) continue;
        if (IsAccountSwitch(a)) {
            // Its value is the next argument unless that is a switch itself.
            if (i + 1 < arguments.size() && !arguments[i + 1].empty() && arguments[i + 1][0] != '+' &&
                arguments[i + 1][0] != '-')
                ++i;
            continue;
        }
        if (!line.empty()) line += ' ';
        line += a;
    }
    return line;
}

} // namespace client

CConfigPropPageGeneral::CConfigPropPageGeneral() : CPropertyPage(IDD_CONFIG_GENERAL) {}

CConfigPropPageGeneral::~CConfigPropPageGeneral()
{
    if (m_spAppInfo) m_spAppInfo->Release();
    if (m_spExtendedConfig) m_spExtendedConfig->Release();
}

void CConfigPropPageGeneral::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_GENERAL_NETWORK_FRAME, m_networkFrame);
    DDX_Control(dx, IDC_GENERAL_AUTO_RECONNECT, m_autoReconnect);
    DDX_Control(dx, IDC_GENERAL_AUTO_CONNECT, m_autoConnect);
    DDX_Control(dx, IDC_GENERAL_SPLASH, m_splash);
    DDX_Control(dx, IDC_GENERAL_LANGUAGE_LABEL, m_languageLabel);
    DDX_Control(dx, IDC_GENERAL_LANGUAGE, m_language);
    DDX_Control(dx, IDC_GENERAL_START_WITH_WINDOWS, m_startWithWindows);
    DDX_Control(dx, IDC_GENERAL_EXTERNAL_IP, m_externalIp);
    DDX_Control(dx, IDC_GENERAL_INTERNAL_IP, m_internalIp);
    DDX_Check(dx, IDC_GENERAL_START_WITH_WINDOWS, m_bStartWithWindows);
    // The language is the selected entry's text, at most 255 characters.
    if (dx->m_bSaveAndValidate) {
        const int at = m_language.GetCurSel();
        const CString text = at >= 0 ? m_language.GetLBText(at) : CString();
        if (static_cast<size_t>(text.GetLength()) > kLanguageLimit) {
            dx->m_bFail = true;
            SetFocus(m_language.GetSafeHwnd());
        } else {
            m_strLanguage = text;
        }
    } else if (!m_strLanguage.IsEmpty()) {
        for (int i = 0; i < m_language.GetCount(); ++i) {
            const CString entry = m_language.GetLBText(i);
            if (strncasecmp(entry.GetString(), m_strLanguage.GetString(), m_strLanguage.GetLength()) == 0) {
                m_language.SetCurSel(i);
                break;
            }
        }
    }
    DDX_Check(dx, IDC_GENERAL_SPLASH, m_bSplash);
    DDX_Check(dx, IDC_GENERAL_AUTO_RECONNECT, m_bAutoReconnect);
    DDX_Check(dx, IDC_GENERAL_AUTO_CONNECT, m_bAutoConnect);
}

BOOL CConfigPropPageGeneral::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_spAppInfo = client::CreateAppInfo();
    m_spExtendedConfig = client::CreateExtendedConfig();
    if (!m_spAppInfo || !m_spExtendedConfig) return FALSE;

    const struct {
        int id;
        const char* key;
    } texts[] = {{IDC_GENERAL_START_WITH_WINDOWS, "Config.General.Startup"},
                 {IDC_GENERAL_LANGUAGE_LABEL, "Config.General.Language"},
                 {IDC_GENERAL_SPLASH, "Config.General.Splash"},
                 {IDC_GENERAL_AUTO_RECONNECT, "Config.General.AutoReconnect"},
                 {IDC_GENERAL_AUTO_CONNECT, "Config.General.AutoConnect"},
                 {IDC_GENERAL_NETWORK_FRAME, "Config.General.NetworkGroup"},
                 {IDC_GENERAL_EXTERNAL_IP, "Config.General.IpAddressExt"},
                 {IDC_GENERAL_INTERNAL_IP, "Config.General.IpAddressInt"}};
    for (const auto& t : texts)
        if (HWND control = GetDlgItem(m_hWnd, t.id)) ::SetWindowTextA(control, Lookup(t.key).GetString());

    VoTranslator* translator = GetTranslator(nullptr);
    CStringList languages;
    translator->EnumLanguages(languages);

    RECT client;
    GetClientRect(m_language.GetSafeHwnd(), &client);
    SetWindowPos(m_language.GetSafeHwnd(), nullptr, 0, 0, client.right, client.bottom + 60,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    LONG useExternal = 1;
    const bool external = SUCCEEDED(client::ReadLong(m_spExtendedConfig, "Preferences", "UseExtIp", useExternal)) &&
                          useExternal != 0;
    CheckRadioButton(m_hWnd, IDC_GENERAL_EXTERNAL_IP, IDC_GENERAL_INTERNAL_IP,
                     external ? IDC_GENERAL_EXTERNAL_IP : IDC_GENERAL_INTERNAL_IP);

    CString language;
    client::ReadString(m_spExtendedConfig, "Preferences", "language", language);
    if (!language.IsEmpty()) {
        language = translator->GetLanguage();
        client::WriteString(m_spExtendedConfig, "Preferences", "language", language.GetString());
    }
    for (POSITION p = languages.GetHeadPosition(); p;) m_language.AddString(languages.GetNext(p).GetString());
    m_nLanguageIndex = -1;
    for (int i = 0; i < m_language.GetCount(); ++i) {
        const CString entry = m_language.GetLBText(i);
        if (strncasecmp(entry.GetString(), language.GetString(), language.GetLength()) == 0) {
            m_nLanguageIndex = i;
            break;
        }
    }
    if (m_nLanguageIndex >= 0) m_language.SetCurSel(m_nLanguageIndex);

    const CString profile = client::CurrentUserConfigFile(m_spAppInfo);
    UpdateData(TRUE);
    LONG value = 0;
    if (SUCCEEDED(client::ReadLong(m_spExtendedConfig, "Preferences", "Splash", value))) m_bSplash = value ? 1 : 0;
    if (SUCCEEDED(client::ReadLongEx(m_spExtendedConfig, profile, "Profile", "AutoConnect", value)))
        m_bAutoConnect = value ? 1 : 0;
    if (SUCCEEDED(client::ReadLongEx(m_spExtendedConfig, profile, "Profile", "AutoReconnect", value)))
        m_bAutoReconnect = value ? 1 : 0;
    m_bStartWithWindows = 0;
    HKEY run = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &run) == ERROR_SUCCESS) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(run, kRunValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) m_bStartWithWindows = 1;
        RegCloseKey(run);
    }
    UpdateData(FALSE);
    return TRUE;
}

void CConfigPropPageGeneral::OnDestroy()
{
    UpdateData(TRUE);
    UpdateData(FALSE);
    if (GetSheet() && GetSheet()->GetResult() == IDOK) Apply();
    CPropertyPage::OnDestroy();
}

void CConfigPropPageGeneral::Apply()
{
    UpdateData(TRUE);
    UpdateData(FALSE);
    const CString profile = m_spAppInfo ? client::CurrentUserConfigFile(m_spAppInfo) : CString();
    const bool external = IsDlgButtonChecked(m_hWnd, IDC_GENERAL_EXTERNAL_IP) == BST_CHECKED;
    if (m_spExtendedConfig) client::WriteLong(m_spExtendedConfig, "Preferences", "UseExtIp", external ? 1 : 0);
    if (m_spAppInfo) {
        CString address;
        if (external) {
            // The address the service reported, kept by the main window in the application.
            auto* main = dynamic_cast<CDialogMain*>(VoDialog::FromHandle(FindWindowA(kMainWindowClassName, nullptr)));
            if (main && main->GetApp()) address = main->GetApp()->m_strExternalAddress;
        } else {
            address = TqNetInstance()->GetLocalIPAddress();
        }
        BSTR text = com::AllocBstrFromAnsi(address.GetString());
        m_spAppInfo->SetCurrentRealIP(text);
        SysFreeString(text);
    }
    if (m_spExtendedConfig) {
        client::WriteLongEx(m_spExtendedConfig, profile, "Profile", "AutoConnect", m_bAutoConnect);
        client::WriteLongEx(m_spExtendedConfig, profile, "Profile", "AutoReconnect", m_bAutoReconnect);
    }
    if (strcasecmp(m_strLanguage.GetString(), GetTranslator(nullptr)->GetLanguage().GetString()) != 0) {
        DoMsgBox(Lookup("Config.General.LanguageChangeRestart"), Lookup("General.AppName"), MB_OK | MB_ICONEXCLAMATION,
                 this);
        if (m_spExtendedConfig)
            client::WriteString(m_spExtendedConfig, "Preferences", "LanguageChanged", m_strLanguage.GetString());
    }
    if (m_spExtendedConfig) client::WriteLong(m_spExtendedConfig, "Preferences", "Splash", m_bSplash);
    if (!m_spAppInfo) return;

    const CString folder = Bstr(&ICoAppInfo::GetAppRootPath, m_spAppInfo);
    const CString exe = Bstr(&ICoAppInfo::GetAppExeName, m_spAppInfo);
    const CString fileName = exe.GetLength() >= folder.GetLength() ? exe.Mid(folder.GetLength()) : exe;
    std::vector<std::string> arguments;
    auto* main = dynamic_cast<CDialogMain*>(VoDialog::FromHandle(FindWindowA(kMainWindowClassName, nullptr)));
    if (main && main->GetApp()) arguments = main->GetApp()->Arguments();
    const std::string appPaths = std::string(kAppPathsKey) + fileName.GetString();
    if (m_bStartWithWindows) {
        const std::string entry = std::string(exe.GetString()) + " " + client::CommandLineForAutostart(arguments);
        HKEY run = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_WRITE, nullptr, &run, nullptr) ==
            ERROR_SUCCESS) {
            RegSetValueExA(run, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.c_str()),
                           static_cast<DWORD>(entry.size() + 1));
            RegCloseKey(run);
        }
        HKEY paths = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, appPaths.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &paths, nullptr) ==
            ERROR_SUCCESS) {
            RegSetValueExA(paths, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(exe.GetString()),
                           static_cast<DWORD>(exe.GetLength() + 1));
            RegSetValueExA(paths, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.GetString()),
                           static_cast<DWORD>(folder.GetLength() + 1));
            RegCloseKey(paths);
        }
    } else {
        HKEY run = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_WRITE, &run) == ERROR_SUCCESS) {
            RegDeleteValueA(run, kRunValue);
            RegCloseKey(run);
        }
        RegDeleteKeyA(HKEY_CURRENT_USER, appPaths.c_str());
    }
}
