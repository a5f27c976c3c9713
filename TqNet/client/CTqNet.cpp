#include "client/CTqNet.h"

#include "client/CTqNetFriends.h"
#include "client/CTqNetLobbySession.h"
#include "client/CTqNetLogin.h"
#include "client/CTqNetSession.h"
#include "client/ProxyClient.h"
#include "client/TqNetListener.h"

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "com/Com.h"
#include "sync/Sync.h"
#include "time/Time.h"

namespace {

constexpr DWORD kCreateContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

template <class I>
I* Create(const CLSID& clsid, const IID& iid)
{
    I* object = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, kCreateContext, iid, reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

struct Bstr {
    BSTR text = nullptr;
    explicit Bstr(const char* ansi = nullptr) : text(ansi ? com::AllocBstrFromAnsi(ansi) : nullptr) {}
    ~Bstr() { SysFreeString(text); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
};

void CloseAndErase(std::map<eThreadsID, HANDLE>& map, eThreadsID id)
{
    auto it = map.find(id);
    if (it == map.end()) return;
    if (it->second) CloseHandle(it->second);
    map.erase(it);
}

HANDLE Find(const std::map<eThreadsID, HANDLE>& map, eThreadsID id)
{
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

} // namespace

CTqNet* TqNetInstance() { return CTqNet::Instance(); }

CTqNet::CTqNet()
{
    // The wrappers (and so the client lock) are made before the exit handler
    // is registered, so they outlive the facade's destruction at exit.
    TqNetLoginWrapper();
    TqNetFriendsWrapper();
    TqNetFriendsListenerWrapper();
    TqNetSessionWrapper();
    TqNetLobbyWrapper();
    ProxyCreate();
    m_aLocalPorts.fill(0);
}

CTqNet::~CTqNet()
{
    {
        CSingleLock events(&m_mtxEvents, TRUE);
        // Every listener, the lobby's too: none may pump a destroyed client.
        for (eThreadsID id : {eLoginThread, eSessionThread, eFriendsThread, eLobbyThread}) StopListener(id);
        Sleep(0);
        for (eThreadsID id : {eFriendsThread, eLoginThread, eSessionThread, eLobbyThread}) DestroyEvents(id);
        CTqNetLogin::ClearConnected();
        ProxyDestroy();
    }
}

void CTqNet::CreateEvents(eThreadsID id)
{
    DestroyEvents(id);
    CSingleLock lock(&m_mtxEvents, TRUE);
    m_mapStartEvents[id] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_mapStopEvents[id] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_mapDoneEvents[id] = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    m_mapSuccessEvents[id] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_mapFailureEvents[id] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

void CTqNet::DestroyEvents(eThreadsID id)
{
    CSingleLock lock(&m_mtxEvents, TRUE);
    CloseAndErase(m_mapStartEvents, id);
    CloseAndErase(m_mapStopEvents, id);
    CloseAndErase(m_mapDoneEvents, id);
    CloseAndErase(m_mapSuccessEvents, id);
    CloseAndErase(m_mapFailureEvents, id);
}

void CTqNet::SetupThreadParams(eThreadsID id, _ListenerThreadParam* param)
{
    *param = _ListenerThreadParam{};
    CSingleLock lock(&m_mtxEvents, TRUE);
    param->hStart = Find(m_mapStartEvents, id);
    param->hStop = Find(m_mapStopEvents, id);
    param->hDone = Find(m_mapDoneEvents, id);
    param->hSuccess = Find(m_mapSuccessEvents, id);
    param->hFailure = Find(m_mapFailureEvents, id);
    param->pszUserName = m_strUserName;
}

bool CTqNet::StartListener(eThreadsID id, AFX_THREADPROC proc, HANDLE& success, HANDLE& failure)
{
    // A listener still running would be left waiting on closed events.
    StopListener(id);
    CreateEvents(id);
    _ListenerThreadParam param;
    SetupThreadParams(id, &param);
    CSingleLock lock(&m_mtxEvents, TRUE);
    success = Find(m_mapSuccessEvents, id);
    failure = Find(m_mapFailureEvents, id);
    if (!param.hStart || !param.hStop || !param.hDone) return false;
    ResetEvent(param.hDone);
    CWinThread* thread = AfxBeginThread(proc, &param, THREAD_PRIORITY_LOWEST, 0, CREATE_SUSPENDED);
    if (!thread) {
        SetEvent(param.hDone);
        return false;
    }
    // Kept, so that stopping can wait for the thread itself to end.
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    WaitForSingleObject(param.hStart, INFINITE);
    m_threads[id] = thread;
    return true;
}

void CTqNet::StopListener(eThreadsID id)
{
    CSingleLock lock(&m_mtxEvents, TRUE);
    HANDLE stop = Find(m_mapStopEvents, id);
    if (stop) {
        SetEvent(stop);
        WakeTqListeners();
        if (HANDLE done = Find(m_mapDoneEvents, id)) WaitForSingleObject(done, INFINITE);
        Sleep(0);
    }
    auto it = m_threads.find(id);
    if (it != m_threads.end()) {
        WaitForSingleObject(it->second->m_hThread, INFINITE);
        delete it->second;
        m_threads.erase(it);
    }
}

bool CTqNet::IsListenerRunning(eThreadsID id)
{
    CSingleLock lock(&m_mtxEvents, TRUE);
    return m_threads.count(id) != 0;
}

int CTqNet::WaitAnswer(const HANDLE* events, DWORD count)
{
    const DWORD r = WaitForMultipleObjects(count, events, FALSE, m_dwAnswerWaitMs.load());
    if (r < WAIT_OBJECT_0 + count) return int(r - WAIT_OBJECT_0);
    if (r == WAIT_TIMEOUT) return int(count);
    return -1;
}

void CTqNet::ReleaseItf()
{
    DisconnectFromSession();
    DisconnectFromFriends();
    Logout();
    CoFreeUnusedLibraries();
}

bool CTqNet::ConnectToFriends(long status, long mood, CString& error)
{
    TqNetFriendsWrapper().RegisterCallbacks();
    HANDLE events[2] = {};
    if (!StartListener(eFriendsThread, &FriendsListenerThread, events[0], events[1]) || !events[0] ||
        !events[1]) {
        error = "DialogFriends.Error.FriendsLoginFailed";
        StopListener(eFriendsThread);
        return false;
    }
    TqNetFriendsWrapper().FriendsSend_Login(int(status), int(mood));
    switch (WaitAnswer(events, 2)) {
    case 0:
        m_bFriendsConnected.store(true);
        return true;
    case 1:
        error = "DialogFriends.Error.FriendsLoginFailed";
        StopListener(eFriendsThread);
        return false;
    case 2:
        error = "DialogFriends.Error.FriendsLoginTimedOut";
        StopListener(eFriendsThread);
        return false;
    default:
        return false; // the wait itself failed; the listener keeps running
    }
}

void CTqNet::DisconnectFromFriends()
{
    if (m_bFriendsConnected.load()) {
        if (m_bLoggedIn.load()) TqNetFriendsWrapper().FriendsSend_Disconnect();
        m_bFriendsConnected.store(false);
    }
    StopListener(eFriendsThread);
    DestroyEvents(eFriendsThread);
    CoFreeUnusedLibraries();
}

bool CTqNet::ConnectArena(eThreadsID id, AFX_THREADPROC proc, bool (*login)(const char*, int),
                          const char* requestedGames, CString& error, HANDLE abortEvent)
{
    HANDLE events[3] = {};
    if (!StartListener(id, proc, events[0], events[1]) || !events[0] || !events[1]) {
        error = "Error.SessionLoginFailed";
        StopListener(id);
        return false;
    }
    login(requestedGames, KeepIPAddressPrivate() == 0 ? 1 : 0);
    // Without an abort event the wait is for the two answers alone.
    events[2] = abortEvent;
    const DWORD count = abortEvent ? 3 : 2;
    const int outcome = WaitAnswer(events, count);
    if (outcome == 0) return true;
    if (outcome < 0) return false; // the wait itself failed; the listener keeps running
    error = outcome == int(count) ? "TqNet.Error.SessionLoginTimedOut" : "Error.SessionLoginFailed";
    StopListener(id);
    return false;
}

bool CTqNet::ConnectToSession(const char* requestedGames, CString& error, HANDLE abortEvent)
{
    if (m_bSessionConnected.load()) {
        TqNetSessionWrapper().SessionSend_ChangeRequestedGames(requestedGames);
        return true;
    }
    TqNetSessionWrapper().RegisterCallbacks();
    const bool ok = ConnectArena(
        eSessionThread, &SessionListenerThread,
        [](const char* games, int pub) { return TqNetSessionWrapper().SessionSend_Login(games, pub); },
        requestedGames, error, abortEvent);
    if (ok) m_bSessionConnected.store(true);
    return ok;
}

bool CTqNet::ConnectToLobbySession(const char* requestedGames, CString& error, HANDLE abortEvent)
{
    TqNetLobbyWrapper().RegisterCallbacks();
    const bool ok = ConnectArena(
        eLobbyThread, &LobbyListenerThread,
        [](const char* games, int pub) { return TqNetLobbyWrapper().LobbySend_Login(games, pub); }, requestedGames,
        error, abortEvent);
    if (ok) m_bLobbyConnected.store(true);
    return ok;
}

void CTqNet::DisconnectFromSession()
{
    if (m_bSessionConnected.load()) {
        if (m_bLoggedIn.load()) TqNetSessionWrapper().SessionSend_Disconnect();
        m_bSessionConnected.store(false);
    } else if (m_bLobbyConnected.load()) {
        if (m_bLoggedIn.load()) TqNetLobbyWrapper().LobbySend_DisconnectAll();
        m_bLobbyConnected.store(false);
    }
    StopListener(eSessionThread);
    StopListener(eLobbyThread);
    DestroyEvents(eSessionThread);
    DestroyEvents(eLobbyThread);
    Sleep(0);
    CoFreeUnusedLibraries();
}

void CTqNet::RequestFriendsList()
{
    if (m_bFriendsConnected.load()) TqNetFriendsWrapper().FriendsSend_FriendList();
}

void CTqNet::SetUserName(const CString& name) { TqNetLoginWrapper().LoginSend_LoginWaitModule(name); }

CString CTqNet::GetLocalIPAddress()
{
    char buffer[130] = {};
    {
        CTqClientSyncroObject::Hold lock(TqNetLoginWrapper());
        ProxyGetLocalIPAddress(buffer);
    }
    buffer[129] = '\0';
    return CString(buffer);
}

unsigned short CTqNet::GetLocalPort(unsigned short base)
{
    CSingleLock lock(&m_mtxLocalPorts, TRUE);
    for (size_t i = 0; i < m_aLocalPorts.size(); ++i) {
        if (m_aLocalPorts[i] == 0) {
            m_aLocalPorts[i] = 1;
            return static_cast<unsigned short>(base + i);
        }
    }
    return 0;
}

void CTqNet::ReleaseLocalPort(unsigned short base, unsigned short port)
{
    const int i = int(port) - int(base);
    if (i < 0 || i >= int(m_aLocalPorts.size())) return;
    CSingleLock lock(&m_mtxLocalPorts, TRUE);
    m_aLocalPorts[size_t(i)] = 0;
}

long CTqNet::GetMaskValue(int index) const { return index >= 0 && index <= 4 ? 1L << index : 0; }

int CTqNet::KeepIPAddressPrivate()
{
    ICoAppInfo* info = Create<ICoAppInfo>(CLSID_CoAppInfo, IID_ICoAppInfo);
    ICoExtendedConfig* config = Create<ICoExtendedConfig>(CLSID_CoExtendedConfig, IID_ICoExtendedConfig);
    LONG value = 0;
    if (info) {
        Bstr file;
        if (SUCCEEDED(info->GetCurrentUserConfigFile(&file.text)) && config && file.text &&
            SysStringLen(file.text) > 0) {
            Bstr section("Profile"), key("IPAddrPrivate");
            config->GetConfigLongEx(file.text, section.text, key.text, &value);
        }
    }
    if (config) config->Release();
    if (info) info->Release();
    return value != 0 ? 1 : 0;
}
