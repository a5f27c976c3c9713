#include "ConfigPropPageCredits.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Brasswick/ModuleVersionInfo.h"
#include "Brasswick/SafeFormat.h"
#include "Brasswick/Utilities.h"
#include "CModuleVersionList.h"
#include "ClientConfig.h"
#include "com/Com.h"
#include "core/FileVersion.h"
#include "Limner/Limner.h"

namespace {

CString Lookup(const char* key) { return GetTranslator(nullptr)->Lookup(key); }

CString Replace(CString text, const char* from, const char* to)
{
    std::string s = text.GetString();
    const size_t n = std::strlen(from);
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + std::strlen(to)))
        s.replace(at, n, to);
    return CString(s.c_str());
}

void Copy(char (&field)[255], const char* text)
{
    std::strncpy(field, text, sizeof field - 1);
    field[sizeof field - 1] = '\0';
}

} // namespace

namespace client {

CString ClientProductVersion()
{
    ICoAppInfo* app = CreateAppInfo();
    if (!app) return CString();
    BSTR exe = nullptr;
    const HRESULT hr = app->GetAppExeName(&exe);
    app->Release();
    const std::string path = SUCCEEDED(hr) ? com::AnsiFromBstr(exe) : std::string();
    SysFreeString(exe);
    return FileProductVersion(path.c_str());
}

CString FileProductVersion(const char* path)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) return CString();
    std::vector<uint8_t> block(size);
    void* value = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(path, handle, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\ProductVersion", &value, &length) || !value)
        return CString();
    return CString(static_cast<const char*>(value));
}

} // namespace client

CConfigPropPageCredits::CConfigPropPageCredits() : CPropertyPage(IDD_CONFIG_CREDITS) {}

CConfigPropPageCredits::~CConfigPropPageCredits()
{
    if (m_headerFont) DeleteObject(m_headerFont);
}

BOOL CConfigPropPageCredits::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    const CString version = Replace(client::ClientProductVersion(), ", ", ".");
    const std::string header = client::SafeFormat(Lookup("Config.Credits.VersionHeader").GetString(),
                                                  {version.GetString()});
    if (HWND control = GetDlgItem(m_hWnd, IDC_CREDITS_HEADER); control && IsWindow(control)) {
        HDC dc = GetDC(control);
        if (m_headerFont) DeleteObject(m_headerFont);
        m_headerFont = CreateFontA(CreateFontSize(dc, 9), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 1 /* default charset */,
                                   7 /* TrueType */, 0 /* default clipping */, 4 /* antialiased */,
                                   0 /* default pitch and family */, "Arial");
        ReleaseDC(control, dc);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_headerFont), FALSE);
        ::SetWindowTextA(control, header.c_str());
    }
    if (HWND control = GetDlgItem(m_hWnd, IDC_CREDITS_BODY_TITLE); control && IsWindow(control))
        ::SetWindowTextA(control, Lookup("Config.Credits.VersionBodyTitle").GetString());
    const std::string body = client::SafeFormat(Lookup("Config.Credits.VersionBody").GetString(), {version.GetString()});
    if (m_text.SubclassDlgItem(IDC_READONLY_TEXT, m_hWnd)) ::SetWindowTextA(m_text.GetSafeHwnd(), body.c_str());
    return TRUE;
}

CConfigPropPageVersion::CConfigPropPageVersion() : CPropertyPage(IDD_CONFIG_VERSION) {}

BOOL CConfigPropPageVersion::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CString text;
    CModuleVersionList report;
    text += "\r\n";
    const struct {
        const char* key;
        const char* value;
    } files[] = {{"Config.Version.TqIni", "TqCLIENT1.0"},    {"Config.Version.GamesIni", "1.0"},
                 {"Config.Version.Patcher", "1.0"},         {"Config.Version.GamesConfiguration", "1.0"},
                 {"Config.Version.GamesIcons", "1.0"},      {"Config.Version.MOTD", "1.0"},
                 {"Config.Version.Skins", "1.0"}};
    for (size_t i = 0; i < std::size(files); ++i) {
        text += Lookup(files[i].key);
        text += files[i].value;
        if (i + 1 < std::size(files)) text += "\r\n";
    }
    auto* own = static_cast<ModuleVersionInfo*>(std::calloc(1, sizeof(ModuleVersionInfo)));
    if (!own) return FALSE;
    own->dwSize = sizeof(ModuleVersionInfo);
    Copy(own->szFileName, "Vantor.exe");
    Copy(own->szInternalName, "Vantor.exe");
    Copy(own->szProductName, "Vantor.exe");
    Copy(own->szComment, "No comment");
    Copy(own->szDescription, "No description");
    Copy(own->szFileVersion, "1.0.0.7");
    Copy(own->szProductVersion, "4.3.0.9");
    Copy(own->szCompanyName, "Oberane Inc.");
    Copy(own->szLegalCopyright, client::kLegalNotice);
    own->iValue1 = 3;
    own->dwBuildCounter = 1;
    report.AddVersionRecord(*own);
    std::free(own);
    // The game-configuration class of the configuration component.
    static const CLSID kGameConfig = {0x9AB49752, 0x747A, 0x11D5, {0x97, 0xA4, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
    const struct {
        const char* file;
        const char* progId;
        const CLSID* clsid;
    } modules[] = {{"Markwell.dll", nullptr, nullptr},
                   {"Brasswick.dll", nullptr, nullptr},
                   {"Limner.dll", nullptr, nullptr},
                   {"Pictrel.dll", nullptr, nullptr},
                   {"Polyvar.dll", nullptr, nullptr},
                   {"Revisk.dll", "Revisk.Finder.1", nullptr},
                   {"DmPlugin.dll", "DmPlugin.Plugin.1", nullptr},
                   {"Echolt.dll", "Echolt.Ping.1", nullptr},
                   {"Ossary.dll", nullptr, nullptr},
                   {"Hearthen.dll", "Hearthen.Host.1", nullptr},
                   {"Mirrendel.dll", "Mirrendel.CoMirrendel.1", nullptr},
                   {"Cordeline.dll", "Cordeline.CoFriendsPlugin.1", nullptr},
                   {"Cenrick.dll", nullptr, &kGameConfig},
                   {"Wirrow.dll", nullptr, nullptr},
                   {"Chattock.dll", "Chattock.CoIrc.1", nullptr}};
    for (const auto& m : modules) report.AddModule(m.file, m.progId, m.clsid);
    CString records;
    report.BuildReport(records);
    text += "\r\n\r\n";
    text += records;
    if (m_text.SubclassDlgItem(IDC_READONLY_TEXT, m_hWnd)) ::SetWindowTextA(m_text.GetSafeHwnd(), text.GetString());
    return TRUE;
}
