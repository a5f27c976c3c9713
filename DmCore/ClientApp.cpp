#include "ClientApp.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Brasswick/SafeFormat.h"
#include "Brasswick/SoundEvents.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoSupportedGames.h"
#include "ClientConfig.h"
#include "CommandLine.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "Limner/VoDialog.h"
#include "Ossary/OssaryModule.h"
#include "SplashScreen.h"
#include "VantorResources.h"
#include "client/CTqNet.h"
#include "core/PathMapper.h"
#include "registry/Registry.h"
#include "time/Time.h"
#include "ui/Controls.h"

namespace {

constexpr DWORD kServerKinds = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
constexpr const char* kPreferences = "Preferences";
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr int DLGWINDOWEXTRA = 30;

using Bstr = com::AnsiBstr;

CString Take(BSTR text)
{
    CString s(com::AnsiFromBstr(text));
    SysFreeString(text);
    return s;
}

bool HostFileExists(const CString& windowsPath)
{
    const std::string host = core::ToHostPath(windowsPath.Str());
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

} // namespace

DWORD CConfigDownloadThread::Run()
{
    CoInitialize(nullptr);
    ICoSupportedGames* games = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_CoSupportedGames, nullptr, kServerKinds, IID_ICoSupportedGames,
                                   reinterpret_cast<void**>(&games))) &&
        games) {
        Bstr location("");
        if (FAILED(games->DownloadConfigFile(location.b))) m_dwResult = 1;
        games->Release();
    }
    CoUninitialize();
    m_bDone = 1;
    return m_dwResult;
}

CClientApp::CClientApp(std::string programPath, std::string commandLine)
    : programPath_(std::move(programPath)), commandLine_(std::move(commandLine))
{
    m_bAutoDelete = FALSE;
}

CClientApp::~CClientApp()
{
    StopSplash();
    // A download never collected is left to end on its own.
    if (download_) download_->m_bAutoDelete = true;
    if (m_pConfig) m_pConfig->Release();
    if (m_pHost) m_pHost->Release();
}

CString CClientApp::Translate(const char* key) const { return GetTranslator(nullptr)->Lookup(key); }

void CClientApp::Fail(const char* text, UINT icon) const { MessageBoxA(nullptr, text, "Vantor", MB_OK | icon); }

void CClientApp::FailTranslated(const char* key) const
{
    DoMsgBox(Translate(key), Translate("General.AppName"), MB_ICONHAND, nullptr);
}

CString CClientApp::ReadPreference(const char* key, bool* ok) const
{
    BSTR value = nullptr;
    Bstr section(kPreferences), name(key);
    const HRESULT hr = m_pConfig->GetConfigString(section.b, name.b, &value);
    if (ok) *ok = SUCCEEDED(hr);
    return SUCCEEDED(hr) ? Take(value) : (SysFreeString(value), CString());
}

void CClientApp::WritePreference(const char* key, const char* value) const
{
    Bstr section(kPreferences), name(key), text(value);
    m_pConfig->SetConfigString(section.b, name.b, text.b);
}

// The installer's registration, made by the client at each start so that a
// client laid out by hand is found too: "Directory" and "Exe" under the
// machine key, read by the game's hand-off and by the patcher's restart.
// "Directory" is the program's folder as a host path ("/opt/vantor"), not in
// Windows form: the game maps a drive root into its own game folder, so only
// a host path names the same folder to every program that reads the store.
void CClientApp::RegisterWithGame() const
{
    const size_t slash = programPath_.find_last_of('\\');
    if (slash == std::string::npos || slash + 1 >= programPath_.size()) return;
    std::string folder = core::ToHostPath(programPath_.substr(0, slash + 1));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string exe = programPath_.substr(slash + 1);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMachineKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    const auto set = [&](const char* name, const std::string& value) {
        char old[1024] = {};
        DWORD size = sizeof old - 1, type = 0;
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS &&
            type == REG_SZ && value == old)
            return;
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    };
    set("Directory", folder);
    set("Exe", exe);
    RegCloseKey(key);
}

BOOL CClientApp::InitInstance()
{
    // 1. One instance per user; a later one hands its command line over and ends.
    instance_ = std::make_unique<shell::SingleInstance>(kInstanceName);
    if (!instance_->Acquire()) {
        instance_.reset();
        // The line with its zero must fit the 1,024-byte hand-off.
        if (commandLine_.size() < shell::SingleInstance::kMaxHandOff)
            shell::SingleInstance::HandOff(kInstanceName, std::string_view(commandLine_.c_str(), commandLine_.size() + 1));
        m_bHandedOff = true;
        return TRUE;
    }

    // 2. COM for this thread.
    comInitialised_ = SUCCEEDED(CoInitialize(nullptr));

    // 3. The window classes the main window's and the button bar's templates
    // name; both windows are skinned dialogs, served by the dialogs' procedure.
    for (const char* name : {kMainWindowClass, kButtonBarClass}) {
        WNDCLASSEXA wc;
        wc.style = CS_DBLCLKS | CS_SAVEBITS;
        wc.lpfnWndProc = VoDialog::ClassProcedure();
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = name;
        RegisterClassExA(&wc);
    }
    RegisterVantorResources();

    // 4. The program's folder is the current folder.
    const size_t slash = programPath_.find_last_of('\\');
    m_strProgramFolder = slash == std::string::npos ? std::string() : programPath_.substr(0, slash + 1);
    if (!m_strProgramFolder.IsEmpty()) SetCurrentDirectoryA(m_strProgramFolder);
    RegisterWithGame();

    // 5, 6. The configuration component.
    ICoAppInfo* app = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, kServerKinds, IID_ICoAppInfo, reinterpret_cast<void**>(&app))) ||
        !app) {
        Fail("Application configuration initialization failed!");
        return FALSE;
    }
    BSTR profile = nullptr;
    app->GetAppUserProfilePath(&profile);
    m_strProfileFolder = Take(profile);
    app->Release();
    if (FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, kServerKinds, IID_ICoExtendedConfig,
                                reinterpret_cast<void**>(&m_pConfig))) ||
        !m_pConfig) {
        m_pConfig = nullptr;
        Fail("Extended configuration initialization failed!");
        return FALSE;
    }

    // 7. The widget library; its answer is not needed.
    const HINSTANCE program = GetModuleHandleA(nullptr);
    LimnerInit(m_strProgramFolder + "dmtoolbar.xml", m_strProgramFolder + "images\\", program);
    client::InstallStatusPopupRoot();

    // 8. The language table, with English to fall back on.
    const CString changed = ReadPreference("LanguageChanged");
    if (!changed.IsEmpty()) {
        WritePreference("language", changed);
        WritePreference("LanguageChanged", "");
    }
    m_strLanguage = ReadPreference("language");
    bool loaded = false;
    if (!m_strLanguage.IsEmpty())
        loaded = LimnerStringTableInit(m_strProgramFolder + "core_" + m_strLanguage + ".xml", program) != 0;
    if (!loaded && m_strLanguage.CompareNoCase("english") != 0) {
        m_strLanguage = "english";
        loaded = LimnerStringTableInit(m_strProgramFolder + "core_english.xml", program) != 0;
        if (loaded) WritePreference("language", "english");
    }
    if (!loaded) {
        Fail("No valid string table was found!");
        return FALSE;
    }

    // 9. Resource chains and the icon folder.
    LimnerAttachToResourceChain();
    Ossary_AttachToResourceChain();
    GetImgBroker()->AddImagePath(m_strProfileFolder + "Core\\icons\\");

    // 10. The splash, on a thread of its own (ended at the latest by ExitInstance).
    bool read = false;
    const CString splash = ReadPreference("Splash", &read);
    bool show = true;
    if (read && !splash.IsEmpty()) show = std::atol(splash) != 0;
    else WritePreference("Splash", "1");
    if (show) StartSplash();

    // 11. Sockets and OLE need no start on this platform. 12. The random seed.
    std::srand(GetTickCount());

    // 13. The language in the translator, and remembered.
    VoTranslator* translator = GetTranslator(program);
    CStringList languages;
    translator->EnumLanguages(languages);
    // The table names its languages by display name ("English") and the
    // preference is the file's word ("english"): the name that matches it
    // without regard to case, else the table's first language.
    CString chosen = languages.IsEmpty() ? CString() : languages.GetHead();
    for (POSITION at = languages.GetHeadPosition(); at;) {
        const CString name = languages.GetNext(at);
        if (name.CompareNoCase(m_strLanguage) == 0) chosen = name;
    }
    translator->SetLanguage(chosen);
    WritePreference("language", m_strLanguage);

    // 14. The configuration file "Tq.ini": downloaded, or the local one.
    m_strConfigFile = m_strProfileFolder + "Core\\Tq.ini";
    HKEY key = nullptr;
    const bool machineKey = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMachineKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    auto readDword = [&](const char* name) {
        DWORD value = 0, size = sizeof value, type = 0;
        if (!machineKey || RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                               ERROR_SUCCESS ||
            type != REG_DWORD)
            return DWORD(0);
        return value;
    };
    const DWORD localIni = readDword("LocalIniFile");
    const DWORD noAutoPatch = readDword("NoAutoPatch");
    std::string connectUrl;
    bool haveUrl = false;
    if (machineKey) {
        char buffer[2048] = {};
        DWORD size = sizeof buffer - 1, type = 0;
        if (RegQueryValueExA(key, "ConnectURL", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
            connectUrl = buffer;
            haveUrl = true;
        }
        RegCloseKey(key);
    }
    if (localIni == 0) {
        if (haveUrl) {
            // A registry text is never a printf format: only %s fields, filled in order.
            const std::string address = client::SafeFormat(connectUrl, {"", kProductId});
            Bstr remote(address.c_str()), local(m_strConfigFile);
            if (FAILED(m_pConfig->DownloadWebFile(remote.b, local.b, 0))) {
                FailTranslated("General.CouldNotGetIniFile");
                return FALSE;
            }
        }
    } else if (!HostFileExists(m_strConfigFile)) {
        FailTranslated("General.CannotReadIniFile");
        return FALSE;
    }

    // 15. The update check is due unless "-nopatch" or NoAutoPatch says no.
    m_bUpdateCheckDue = commandLine_.find("-nopatch") == std::string::npos && noAutoPatch == 0;
    if (m_bUpdateCheckDue) CheckForUpdate();

    // 16. The plug-in host.
    if (FAILED(CoCreateInstance(CLSID_Host, nullptr, kServerKinds, IID_IHost, reinterpret_cast<void**>(&m_pHost))) ||
        !m_pHost) {
        m_pHost = nullptr;
        Fail("Could not create an instance of CLSID_Host", MB_ICONEXCLAMATION);
        return FALSE;
    }

    // 17. The games catalogue, in the background.
    StartConfigDownload();

    // 18. The main window: its initialisation runs the whole login cycle, so
    // this returns when the user quits; its answer is not looked at.
    if (m_pfnCreateMainWindow) m_pfnCreateMainWindow(*this);
    return TRUE;
}

void CClientApp::StartSplash()
{
    m_pSplashThread = AfxBeginThread(RUNTIME_CLASS(CSplashScreenThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_pSplashThread) return;
    m_pSplashThread->m_bAutoDelete = FALSE; // kept, so that the end of the client can wait for it
    m_pSplashThread->ResumeThread();
    m_bSplashStarted = true;
}

void CClientApp::StopSplash()
{
    if (!m_pSplashThread) return;
    // A thread still starting has no queue yet, so the quit is posted again
    // until it ends; its end takes the splash down on its own thread.
    for (int i = 0; i < 200; ++i) {
        m_pSplashThread->PostThreadMessage(WM_QUIT, 0, 0);
        if (WaitForSingleObject(m_pSplashThread->m_hThread, 50) == WAIT_OBJECT_0) {
            delete m_pSplashThread;
            m_pSplashThread = nullptr;
            return;
        }
    }
    m_pSplashThread->m_bAutoDelete = TRUE; // not ended in 10 s: it deletes itself when it does
    m_pSplashThread = nullptr;
}

int CClientApp::ExitInstance()
{
    StopSplash();
    // Out of the service: every connection closed, no listener left running.
    // (A session that never used the network has no facade to release.)
    if (CTqNet* net = CTqNet::Current()) net->ReleaseItf();
    // A catalogue download nobody waited for (the login was cancelled) is
    // collected when it ends soon; one still running is left to end alone.
    if (download_ && WaitForSingleObject(download_->m_hThread, 5000) == WAIT_OBJECT_0) {
        delete download_;
        download_ = nullptr;
    }
    StopPlayingSoundEvent();
    LimnerCleanup(GetModuleHandleA(nullptr));
    SetStatusPopupRootSource(nullptr);
    if (m_pHost) {
        m_pHost->Release();
        m_pHost = nullptr;
    }
    if (m_pConfig) {
        m_pConfig->Release();
        m_pConfig = nullptr;
    }
    if (comInitialised_) {
        CoUninitialize();
        comInitialised_ = false;
    }
    instance_.reset();
    return 0;
}

BOOL CClientApp::PreTranslateMessage(MSG* msg)
{
    if (CWinThread::PreTranslateMessage(msg)) return TRUE;
    if (!m_pHost) return FALSE;
    LONG connections = 0;
    if (FAILED(m_pHost->GetConnectionCount(&connections)) || connections == 0) return FALSE;
    return m_pHost->Fire_PTM_Event(&CLSID_Broadcast, 16, reinterpret_cast<LONG_PTR*>(msg), nullptr) == S_OK;
}

BOOL CClientApp::OnIdle(LONG)
{
    if (m_pHost) m_pHost->Fire_PTM_Event(&CLSID_Broadcast, 17, nullptr, nullptr);
    return FALSE;
}

void CClientApp::StartConfigDownload()
{
    if (download_) return;
    download_ = new CConfigDownloadThread();
    if (!download_->Start(false, false)) {
        delete download_;
        download_ = nullptr;
    }
}

bool CClientApp::IsConfigDownloadFinished()
{
    if (!download_) return true;
    if (!download_->m_bDone) return false;
    WaitConfigDownload();
    return true;
}

bool CClientApp::WaitConfigDownload()
{
    if (!download_) return true;
    WaitForSingleObject(download_->m_hThread, INFINITE);
    const DWORD result = download_->m_dwResult;
    delete download_;
    download_ = nullptr;
    if (result == 0) return true;
    FailTranslated("General.CouldNotGetIniFile");
    return false;
}

void CClientApp::DeliverHandOffs(int timeoutMs)
{
    if (!instance_) return;
    for (const std::string& line : instance_->Receive(timeoutMs)) {
        // A password needs the account it belongs to: a line that carries
        // "+pswd" without "+user" is refused.
        if (!client::HandOffLineAcceptable(line)) continue;
        HWND bar = FindWindowA(kButtonBarClass, nullptr);
        if (!bar) continue; // no button bar yet: nothing is handed over
        // The text came with its zero, or gets one here.
        std::string text = line;
        if (text.empty() || text.back() != '\0') text.push_back('\0');
        COPYDATASTRUCT data;
        data.dwData = 1;
        data.cbData = static_cast<DWORD>(text.size());
        data.lpData = text.data();
        SendMessageA(bar, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
}
