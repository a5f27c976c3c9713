#include "PluginInfo.h"

#include <string>

#include "Brasswick/SafeFormat.h"
#include "Limner/Limner.h"
#include "registry/Registry.h"
#include "shell/ShellIcons.h"
#include "ui/Controls.h"

namespace {

constexpr DWORD kServerKinds = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// The default value of a key under HKEY_CLASSES_ROOT; false when the key
// cannot be opened (`opened` says whether it could).
bool ReadClassesDefault(const std::string& path, std::string& out, bool* opened = nullptr)
{
    HKEY key = nullptr;
    if (opened) *opened = false;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    if (opened) *opened = true;
    char buffer[1024] = {};
    DWORD size = sizeof buffer - 1, type = 0;
    const LONG r = RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return false;
    buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
    out = buffer;
    return true;
}

// A text of the program's language table used as a format with the name;
// foreign text, so through the safe formatter.
void ShowFailure(const char* key, const CString& name)
{
    VoTranslator* t = GetTranslator(nullptr);
    const std::string text = client::SafeFormat(t->Lookup(key).Str(), {name.Str()});
    MessageBoxA(nullptr, text.c_str(), t->Lookup("General.AppName"), MB_OK);
}

} // namespace

CPluginInfo::~CPluginInfo()
{
    if (m_pPlugin) m_pPlugin->Release();
    if (m_pHost) m_pHost->Release();
}

void CPluginInfo::SetHost(IHost* host)
{
    if (host) host->AddRef();
    if (m_pHost) m_pHost->Release();
    m_pHost = host;
}

void CPluginInfo::SetClassId(const char* classIdText)
{
    m_strClassId = classIdText ? classIdText : "";
    m_clsid = CLSID{};
    GuidFromString(m_strClassId, &m_clsid);
    const std::string base = "CLSID\\" + m_strClassId.Str();
    std::string progId;
    bool opened = false;
    if (ReadClassesDefault(base + "\\ProgID", progId, &opened)) {
        std::string server, name;
        if (ReadClassesDefault(base + "\\InprocServer32", server)) m_strServerFile = server;
        if (ReadClassesDefault(progId, name) && !name.empty()) m_strName = name;
    }
    if (opened) {
        HICON small = nullptr;
        if (ExtractIconExA(m_strServerFile, 0, nullptr, &small, 1) == 1) m_hSmallIcon = small;
    }
}

bool CPluginInfo::Create()
{
    if (m_bCreated || m_bLoading) return false;
    m_bLoading = true;
    IPluginLink* plugin = nullptr;
    const HRESULT hr = CoCreateInstance(m_clsid, nullptr, kServerKinds, IID_IPluginLink, reinterpret_cast<void**>(&plugin));
    if (SUCCEEDED(hr) && plugin) {
        m_pPlugin = plugin;
        m_bCreated = true;
        return true;
    }
    // Loading stays set: later attempts in this run do nothing until Stop.
    ShowFailure("Plugins.CreationFailure", m_strName);
    m_bCreated = false;
    return false;
}

bool CPluginInfo::ConnectToHost()
{
    if (!m_bCreated) return false;
    if (!m_pPlugin || !m_pHost) return true;
    IUnknown* self = nullptr;
    m_pPlugin->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self));
    const HRESULT hr = m_pPlugin->Connect(m_pHost, self, IID_IHostEvents);
    if (self) self->Release();
    if (SUCCEEDED(hr)) return true;
    ShowFailure("Plugins.FailedConnectToHost", m_strName);
    m_bCreated = false; // the object stays until Stop or the record goes
    return false;
}

HRESULT CPluginInfo::Fire(const CLSID* destination, UINT event, LONG_PTR first, LONG_PTR second)
{
    return m_pHost->Fire_Event(destination, event, reinterpret_cast<LONG_PTR*>(first),
                               reinterpret_cast<LONG_PTR*>(second));
}

bool CPluginInfo::Show(CWnd* parent)
{
    m_pParent = parent;
    if (!m_bCreated) return false;
    if (m_pPlugin && m_pHost) {
        HWND window = nullptr;
        Fire(&m_clsid, kPluginGetWindow, reinterpret_cast<LONG_PTR>(&window));
        if (!IsWindow(window)) {
            Fire(&m_clsid, kPluginParentWindow, reinterpret_cast<LONG_PTR>(parent));
            Fire(&m_clsid, kPluginParentWindowAgain, reinterpret_cast<LONG_PTR>(parent));
            Fire(&m_clsid, kPluginCreateWindow, 0);
        } else {
            Fire(&m_clsid, kPluginShowState, SW_SHOW);
        }
        if (m_bEvent20Pending) {
            Fire(&m_clsid, kPluginFollowUp, 0);
            m_bEvent20Pending = false;
        }
        Fire(&CLSID_Broadcast, kPluginStartedOrStopped, reinterpret_cast<LONG_PTR>(&m_clsid), 1);
    }
    m_bLoading = false;
    return true;
}

bool CPluginInfo::Show(HWND parent)
{
    permanentParent_.m_hWnd = parent;
    return Show(&permanentParent_);
}

void CPluginInfo::Stop()
{
    m_bLoading = false;
    if (!m_bCreated) return;
    if (m_pHost) {
        Fire(&CLSID_Broadcast, kPluginStartedOrStopped, reinterpret_cast<LONG_PTR>(&m_clsid), 0);
        Fire(&m_clsid, kPluginDestroyWindow, 0);
    }
    if (m_pPlugin) {
        m_pPlugin->Disconnect();
        m_pPlugin->Release();
        m_pPlugin = nullptr;
    }
    if (m_pHost) {
        m_pHost->Release();
        m_pHost = nullptr;
    }
    m_bCreated = false;
}

HRESULT CPluginInfo::Configure()
{
    if (!m_pHost) return E_POINTER;
    return Fire(&m_clsid, kPluginConfigure, 0);
}
