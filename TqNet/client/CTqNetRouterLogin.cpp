// CTqNet's router login: the router list from "Tq.ini", one attempt per
// router, and the logout.
#include "client/CTqNet.h"

#include "client/CTqNetLogin.h"

#include "Brasswick/CRegistry.h"
#include "Cenrick/ICoAppInfo.h"
#include "com/Com.h"
#include "ini/Ini.h"
#include "sync/Sync.h"
#include "time/Time.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

constexpr DWORD kCreateContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

CString Decimal(long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    return CString(text);
}

// Clears the in-progress mark of Login on every way out.
struct LoginRun {
    explicit LoginRun(std::atomic<bool>& flag) : flag(flag) {}
    ~LoginRun() { flag.store(false); }
    std::atomic<bool>& flag;
};

} // namespace

void CTqNet::GetRouterInfo(CArray<CString, CString>& addresses, CArray<long, long>& ports)
{
    ICoAppInfo* info = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, kCreateContext, IID_ICoAppInfo,
                                reinterpret_cast<void**>(&info))) ||
        !info)
        return;
    BSTR path = nullptr;
    const HRESULT hr = info->GetAppUserProfilePath(&path);
    info->Release();
    const std::string folder = com::AnsiFromBstr(path);
    SysFreeString(path);
    if (FAILED(hr) || folder.empty()) return;
    const std::string file = folder + "Core\\" + "Tq.ini";
    for (int i = 0;; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "RouterIP%d", i);
        char address[1024] = {};
        if (GetPrivateProfileStringA("Servers", key, "", address, sizeof address, file.c_str()) == 0) break;
        std::snprintf(key, sizeof key, "RouterPort%d", i);
        const long port = long(int(GetPrivateProfileIntA("Servers", key, 0, file.c_str())));
        if (port == 0) break;
        addresses.SetSize(i + 1);
        ports.SetSize(i + 1);
        addresses[i] = address;
        ports[i] = port;
    }
}

bool CTqNet::Login(const CString& user, const CString& password, CArray<ErrorInfoLogin, ErrorInfoLogin>& errors,
                   LoginProgressFn progress)
{
    errors.RemoveAll();
    ErrorInfoLogin record;
    // One login at a time: a second one would recreate the events that the
    // first one's listener waits on.
    if (m_bLoginRunning.exchange(true)) {
        record.strError = "ERROR-1";
        errors.Add(record);
        return false;
    }
    LoginRun running(m_bLoginRunning);
    // An earlier login's listener still pumps: end that login first.
    if (m_bLoggedIn.load() || IsListenerRunning(eLoginThread)) Logout();

    TqNetLoginWrapper().RegisterCallbacks();
    m_strUserName = user;
    m_strPassword = password;
    CString empty;
    if (progress) progress(0, empty);

    CArray<CString, CString> addresses;
    CArray<long, long> ports;
    GetRouterInfo(addresses, ports);
    const int routers = int(addresses.GetSize());
    if (routers == 0) {
        record.strError = "ERROR-1";
        errors.Add(record);
        return false;
    }

    std::set<int> tried;
    for (;;) {
        int i = 0;
        while (tried.count(i)) ++i;
        CString address = addresses[i];
        const long port = ports[i];
        if (progress) progress(3, address);

        CString version;
        {
            CRegistry registry(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\", false, KEY_READ);
            registry.ReadString("Version", &version);
        }

        HANDLE events[2] = {};
        const bool started = StartListener(eLoginThread, &LoginListenerThread, events[0], events[1]);
        CTqNetLogin& login = TqNetLoginWrapper();
        bool connected = started && events[0] && events[1] && login.LoginSend_Connect(address, uint16_t(port));
        if (connected) {
            login.LoginSend_LoginRouter(user, password, version, KeepIPAddressPrivate() == 0 ? 1 : 0);
        } else {
            m_lLastError.store(-1);
        }

        int outcome = 2; // time-out
        if (connected) {
            // A wait that fails counts as a time-out: the attempt is recorded
            // and the next router is tried, never the same one again.
            outcome = WaitAnswer(events, 2);
            if (outcome < 0) outcome = 2;
        }
        if (outcome == 0) {
            m_bLoggedIn.store(true);
            return true;
        }

        const long reason = m_lLastError.load();
        record.strError = CString("ERROR") + Decimal(reason);
        record.strRouterIP = address;
        record.strRouterPort = Decimal(port);
        errors.Add(record);

        bool giveUp = true;
        if (reason == 13 || reason == 20 || outcome == 2) {
            tried.insert(i);
            giveUp = int(tried.size()) >= routers;
        }
        StopListener(eLoginThread);
        if (giveUp) return false;
    }
}

void CTqNet::Logout()
{
    // The flag goes first, so that the disconnection this logout causes is
    // not reported as a lost login.
    CTqNetLogin::ClearConnected();
    if (m_bLoggedIn.load()) {
        TqNetLoginWrapper().LoginSend_Disconnect();
        Sleep(0);
    }
    m_bLoggedIn.store(false);
    StopListener(eLoginThread);
    DestroyEvents(eLoginThread);
    CoFreeUnusedLibraries();
}
