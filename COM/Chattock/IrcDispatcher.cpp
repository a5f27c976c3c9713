#include "Chattock/IrcDispatcher.h"

#include <memory>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "time/Time.h"

namespace {

CIrcLibGuard g_guard;

struct ProcessLocks {
    CRITICAL_SECTION table, library;
    ProcessLocks()
    {
        InitializeCriticalSection(&table);
        InitializeCriticalSection(&library);
    }
    ~ProcessLocks()
    {
        DeleteCriticalSection(&table);
        DeleteCriticalSection(&library);
    }
};
ProcessLocks& Locks()
{
    static ProcessLocks locks;
    return locks;
}

class CsLock {
public:
    explicit CsLock(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
    ~CsLock() { LeaveCriticalSection(cs_); }
    CsLock(const CsLock&) = delete;
    CsLock& operator=(const CsLock&) = delete;

private:
    CRITICAL_SECTION* cs_;
};

// One engine call under the guard.
template <typename F>
auto Lib(F f)
{
    g_guard.Lock();
    struct Unlock {
        ~Unlock() { g_guard.Unlock(); }
    } unlock;
    return f(irc::ircInstance());
}

std::mutex g_shareLock;
CIrcDispatcher* g_shared = nullptr;
int g_shareCount = 0;

// The worker threads: created running at the lowest priority, each deletes
// its object after its run.
class CIrcThread {
public:
    virtual ~CIrcThread()
    {
        if (thread_) CloseHandle(thread_);
    }
    bool Start()
    {
        thread_ = CreateThread(nullptr, stackSize_, &CIrcThread::Entry, this, CREATE_SUSPENDED, &threadId_);
        if (!thread_) return false;
        SetThreadPriority(thread_, THREAD_PRIORITY_LOWEST);
        ResumeThread(thread_);
        return true;
    }

protected:
    virtual void Run() = 0;

private:
    static DWORD Entry(void* p)
    {
        auto* self = static_cast<CIrcThread*>(p);
        self->Run();
        DWORD code = self->exitCode_;
        if (self->autoDelete_) delete self;
        return code;
    }
    HANDLE thread_ = nullptr;
    SIZE_T stackSize_ = 0;
    bool autoDelete_ = true;
    DWORD threadId_ = 0;
    DWORD exitCode_ = 0;
};

enum ThreadKind { kConnectThread, kWelcomeThread, kNetworkThread, kLostThread };

class CIrcWorker final : public CIrcThread {
public:
    CIrcWorker(CIrcDispatcher* d, int kind, HWND w, bool p, std::atomic<int>* count)
        : d_(d), kind_(kind), window_(w), private_(p), count_(count)
    {
    }

protected:
    void Run() override
    {
        switch (kind_) {
        case kConnectThread: d_->RunConnect(window_, private_); break;
        case kWelcomeThread: d_->RunWelcome(); break;
        case kNetworkThread: d_->RunNetwork(); break;
        default: d_->RunLost(); break;
        }
        --*count_; // last: the dispatcher may go once no thread runs
    }

private:
    CIrcDispatcher* d_;
    int kind_;
    HWND window_;
    bool private_;
    std::atomic<int>* count_;
};

} // namespace

CIrcDispatcher* CIrcDispatcher::Acquire()
{
    std::lock_guard lk(g_shareLock);
    if (!g_shared) g_shared = new CIrcDispatcher;
    ++g_shareCount;
    return g_shared;
}

void CIrcDispatcher::Release()
{
    // Deleted under the share lock: an Acquire racing the release waits and
    // makes a fresh engine only after the old one is gone.
    std::lock_guard lk(g_shareLock);
    if (!g_shared || --g_shareCount > 0) return;
    delete g_shared;
    g_shared = nullptr;
}

CRITICAL_SECTION* CIrcDispatcher::TableLockForTests() { return &Locks().table; }

int CIrcDispatcher::ConnectedWindowsForTests()
{
    CsLock t(&Locks().table);
    return connected_;
}

CIrcDispatcher::CIrcDispatcher()
{
    InitializeCriticalSection(&dispatcherLock_);
    {
        CsLock l(&Locks().library);
        g_guard.Lock();
        irc::ircInit("");
        g_guard.Unlock();
        HookEngine();
    }
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    done_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    font_ = Lib([](irc::clChattockLib* e) { return e->FontProperties(); });
    ReadConfiguration();
}

CIrcDispatcher::~CIrcDispatcher()
{
    {
        CsLock t(&Locks().table);
        closing_ = true;
        connected_ = 0;
    }
    DisconnectFromIrc(nullptr);
    // A connect thread that was already past its check may have started a
    // network thread after the disconnect: keep asking it to stop.
    while (threads_ > 0) {
        SetEvent(stop_);
        Sleep(10);
    }
    CloseHandle(stop_);
    CloseHandle(done_);
    {
        CsLock l(&Locks().library);
        g_guard.Lock();
        irc::ircRelease();
        g_guard.Unlock();
    }
    DeleteCriticalSection(&dispatcherLock_);
}

void CIrcDispatcher::HookEngine()
{
    Lib([this](irc::clChattockLib* e) {
        auto& cb = e->Events();
        cb.context = this;
        static constexpr auto addFn = &CIrcDispatcher::AddPending;
        cb.error = [](void* c, const char* text) { addFn(c, Pending{kError, "", "", text, 0, {}}); };
        cb.welcome = [](void* c) { addFn(c, Pending{kWelcome, "", "", "", 0, {}}); };
        cb.groupMessage = [](void* c, const char* nick, const char* name, int32_t g, const char* text,
                             const irc::Font& f) { addFn(c, Pending{kPublic, nick, name, text, g, f}); };
        cb.privateMessage = [](void* c, const char* nick, const char* name, const char* text, const irc::Font& f) {
            addFn(c, Pending{kPrivate, nick, name, text, -1, f});
        };
        cb.join = [](void* c, const char* nick, int32_t g) { addFn(c, Pending{kJoined, nick, "", "", g, {}}); };
        cb.leave = [](void* c, const char* nick, int32_t g, const char*) {
            addFn(c, Pending{kLeft, nick, "", "", g, {}});
        };
        return 0;
    });
}

void CIrcDispatcher::AddPending(void* context, Pending p)
{
    auto* d = static_cast<CIrcDispatcher*>(context);
    std::lock_guard lk(d->pendingLock_);
    d->pending_.push_back(std::move(p));
}

bool CIrcDispatcher::ReadConfiguration()
{
    {
        CsLock l(&Locks().library);
        g_guard.Lock();
        irc::ircInit("");
        g_guard.Unlock();
        HookEngine();
    }
    ICoAppInfo* app = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                reinterpret_cast<void**>(&app))) ||
        !app)
        return false;
    auto text = [](auto get) {
        BSTR b = nullptr;
        std::string s = SUCCEEDED(get(&b)) ? com::AnsiFromBstr(b) : std::string();
        SysFreeString(b);
        return s;
    };
    std::string profile = text([&](BSTR* b) { return app->GetAppUserProfilePath(b); });
    std::string user = text([&](BSTR* b) { return app->GetCurrentUser(b); });
    std::string nick = text([&](BSTR* b) { return app->GetCurrentIRCNick(b); });
    app->Release();
    if (profile.empty() || user.empty() || nick.empty()) return false;

    ICoExtendedConfig* config = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_INPROC_SERVER, IID_ICoExtendedConfig,
                                reinterpret_cast<void**>(&config))) ||
        !config)
        return false;
    BSTR file = com::AllocBstrFromAnsi((profile + "Core\\" + "Tq.ini").c_str());
    BSTR section = com::AllocBstrFromAnsi("Servers");
    BSTR keyIp = com::AllocBstrFromAnsi("IRCIP0");
    BSTR keyPort = com::AllocBstrFromAnsi("IRCPort0");
    std::string server = text([&](BSTR* b) { return config->GetConfigStringEx(file, section, keyIp, b); });
    LONG port = 0;
    HRESULT hrPort = server.empty() ? E_FAIL : config->GetConfigLongEx(file, section, keyPort, &port);
    config->Release();
    SysFreeString(file);
    SysFreeString(section);
    SysFreeString(keyIp);
    SysFreeString(keyPort);
    if (server.empty() || FAILED(hrPort) || port == 0) return false;

    CsLock t(&Locks().table);
    user_ = user;
    nick_ = nick;
    server_ = server;
    port_ = port;
    configured_ = true;
    return true;
}

bool CIrcDispatcher::Configured()
{
    CsLock t(&Locks().table);
    return configured_;
}

HRESULT CIrcDispatcher::ConnectToIrc(HWND hWnd, bool isPrivate)
{
    if (!Configured() && !ReadConfiguration()) return E_FAIL;
    CsLock d(&dispatcherLock_);
    {
        CsLock t(&Locks().table);
        if (!loggedIn_ && connected_ > 0) connected_ = 0; // still opening, or lost: open anew
        else if (connections_.count(hWnd)) return E_FAIL;
    }
    StartThread(kConnectThread, hWnd, isPrivate);
    return S_OK;
}

void CIrcDispatcher::StartThread(int kind, HWND hWnd, bool isPrivate)
{
    ++threads_;
    auto* t = new CIrcWorker(this, kind, hWnd, isPrivate, &threads_);
    if (!t->Start()) {
        delete t;
        --threads_;
    }
}

void CIrcDispatcher::RunConnect(HWND hWnd, bool isPrivate)
{
    int count;
    std::string server, nick, user;
    uint16_t port;
    {
        CsLock t(&Locks().table);
        if (closing_) return;
        connections_.emplace(hWnd, isPrivate ? 1 : 0);
        current_ = hWnd;
        count = ++connected_;
        server = server_;
        nick = nick_;
        user = user_;
        port = static_cast<uint16_t>(port_ & 0xFFFF);
    }
    if (count > 1) {
        StartThread(kWelcomeThread); // the open connection is shared
        return;
    }
    if (count != 1) return;
    // Restart the network thread: a previous one finishes first.
    SetEvent(stop_);
    WaitForSingleObject(done_, INFINITE);
    SwitchToThread();
    ResetEvent(stop_);
    ResetEvent(done_);
    bool ok;
    {
        // The network thread starts inside the library lock, so its first
        // pump comes after the connection attempt.
        CsLock l(&Locks().library);
        StartThread(kNetworkThread);
        ok = Lib([&](irc::clChattockLib* e) { return e->Connect(server, port); });
    }
    if (ok) {
        if (nick.empty() || user.empty()) ok = false;
        else {
            CsLock l(&Locks().library);
            ok = Lib([&](irc::clChattockLib* e) { return e->Login(nick, "VantorIRC", user); });
            if (ok) Lib([&](irc::clChattockLib* e) {
                e->SetUserName(user);
                return 0;
            });
        }
    }
    if (!ok) {
        CsLock t(&Locks().table);
        SetEvent(stop_);
        connections_.erase(hWnd);
        if (connected_ > 0) --connected_;
    }
}

void CIrcDispatcher::RunWelcome()
{
    Sleep(250);
    CsLock t(&Locks().table);
    auto it = tables_[kWelcome].find(current_);
    if (it != tables_[kWelcome].end() && IsWindow(current_)) PostMessageA(current_, it->second, 0, 0);
}

void CIrcDispatcher::RunNetwork()
{
    for (;;) {
        bool last = WaitForSingleObject(stop_, 250) == WAIT_OBJECT_0;
        bool ok;
        {
            CsLock l(&Locks().library);
            ok = Lib([](irc::clChattockLib* e) { return e->Pump(); });
        }
        std::vector<Pending> events;
        {
            std::lock_guard lk(pendingLock_);
            events.swap(pending_);
        }
        if (!events.empty()) Deliver(events);
        if (!ok && WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0) {
            last = true;
            StartThread(kLostThread);
            SwitchToThread();
        }
        if (last) break;
    }
    SetEvent(done_);
}

void CIrcDispatcher::Deliver(std::vector<Pending>& events)
{
    // Never wait for the table lock while a stop is pending: the one who
    // stops may hold it while it waits for this thread. Events of a
    // connection being closed are dropped.
    for (;;) {
        if (TryEnterCriticalSection(&Locks().table)) break;
        if (WaitForSingleObject(stop_, 2) == WAIT_OBJECT_0) return;
    }
    for (const Pending& e : events) PostPending(e);
    LeaveCriticalSection(&Locks().table);
}

void CIrcDispatcher::PostPending(const Pending& e)
{
    if (e.kind == kWelcome) {
        loggedIn_ = true;
        StartThread(kWelcomeThread);
        return;
    }
    if (e.kind == kError) {
        PostError(e.text, 0);
        return;
    }
    for (const auto& [window, message] : tables_[e.kind]) {
        if (!IsWindow(window)) continue;
        WPARAM w = 0;
        LPARAM l = 0;
        if (e.kind == kPublic || e.kind == kPrivate) {
            auto* m = new IrcChatMessage;
            m->group = e.kind == kPublic ? e.group : -1;
            m->senderNick = e.nick;
            m->senderName = e.name;
            m->text = e.text;
            m->fontColor = e.font.colour;
            m->fontSize = e.font.size;
            m->fontStyle = e.font.style;
            m->fontSet = e.font.set;
            m->fontFamily = e.font.family;
            w = reinterpret_cast<WPARAM>(m);
        } else {
            char* nick = new char[e.nick.size() + 1];
            e.nick.copy(nick, e.nick.size());
            nick[e.nick.size()] = '\0';
            w = reinterpret_cast<WPARAM>(nick);
            l = static_cast<LPARAM>(e.group);
        }
        if (!PostMessageA(window, message, w, l)) {
            if (e.kind == kPublic || e.kind == kPrivate) delete reinterpret_cast<IrcChatMessage*>(w);
            else delete[] reinterpret_cast<char*>(w);
        }
    }
}

void CIrcDispatcher::PostError(const std::string& text, int32_t lost)
{
    for (const auto& [window, message] : tables_[kError]) {
        if (!IsWindow(window)) continue;
        auto* n = new IrcErrorNotice{text, lost};
        if (!PostMessageA(window, message, reinterpret_cast<WPARAM>(n), 0)) delete n;
    }
}

void CIrcDispatcher::QuitAndDisconnect()
{
    CsLock l(&Locks().library);
    Lib([](irc::clChattockLib* e) {
        e->Quit("");
        return 0;
    });
    Lib([](irc::clChattockLib* e) {
        e->Disconnect();
        return 0;
    });
}

void CIrcDispatcher::RunLost()
{
    WaitForSingleObject(done_, INFINITE);
    Sleep(50);
    CsLock t(&Locks().table);
    loggedIn_ = false;
    QuitAndDisconnect();
    PostError("", 1);
}

HRESULT CIrcDispatcher::DisconnectFromIrc(HWND hWnd)
{
    if (!Configured()) return E_FAIL;
    {
        CsLock t(&Locks().table);
        if (connected_ > 0) --connected_;
        if (connected_ == 0) {
            loggedIn_ = false;
            QuitAndDisconnect(); // the library lock is released before the wait
            SetEvent(stop_);
            WaitForSingleObject(done_, INFINITE);
            SwitchToThread();
        }
    }
    if (hWnd) {
        CsLock t(&Locks().table);
        for (auto& table : tables_) table.erase(hWnd);
        connections_.erase(hWnd);
    }
    return S_OK;
}

bool CIrcDispatcher::Connected(HWND hWnd, bool* isPrivate)
{
    CsLock t(&Locks().table);
    auto it = connections_.find(hWnd);
    if (!loggedIn_ || it == connections_.end()) return false;
    *isPrivate = it->second == 1;
    return true;
}

HRESULT CIrcDispatcher::Say(HWND hWnd, int32_t id, const std::string& text)
{
    bool isPrivate;
    if (!Connected(hWnd, &isPrivate) || text.size() > 512) return E_FAIL;
    CsLock l(&Locks().library);
    bool ok = Lib([&](irc::clChattockLib* e) { return isPrivate ? e->SayPrivate(id, text) : e->SayGroup(id, text); });
    return ok ? S_OK : E_FAIL;
}

HRESULT CIrcDispatcher::Join(HWND hWnd, int32_t id, const std::string& gamesOrPassword, const std::string& allowed)
{
    bool isPrivate;
    if (!Connected(hWnd, &isPrivate)) return E_FAIL;
    CsLock l(&Locks().library);
    bool ok = Lib([&](irc::clChattockLib* e) {
        return isPrivate ? e->JoinPrivate(id, gamesOrPassword) : e->JoinGroup(id, gamesOrPassword, allowed);
    });
    return ok ? S_OK : E_FAIL;
}

HRESULT CIrcDispatcher::Leave(HWND hWnd, int32_t id)
{
    bool isPrivate;
    if (!Connected(hWnd, &isPrivate)) return E_FAIL;
    CsLock l(&Locks().library);
    bool ok = Lib([&](irc::clChattockLib* e) { return isPrivate ? e->LeavePrivate(id) : e->LeaveGroup(id, ""); });
    return ok ? S_OK : E_FAIL;
}

void CIrcDispatcher::Register(Table table, HWND hWnd, UINT message)
{
    CsLock t(&Locks().table);
    tables_[table].emplace(hWnd, message);
}

void CIrcDispatcher::SetFont(const irc::Font& font)
{
    Lib([&](irc::clChattockLib* e) {
        e->FontProperties() = font;
        return 0;
    });
    {
        std::lock_guard lk(pendingLock_);
        font_ = font;
    }
    CsLock t(&Locks().table);
    for (const auto& [window, message] : tables_[kFontChanged])
        if (IsWindow(window)) PostMessageA(window, message, 0, 0);
}

irc::Font CIrcDispatcher::GetFont()
{
    std::lock_guard lk(pendingLock_);
    return font_;
}

std::string CIrcDispatcher::UserName()
{
    return Lib([](irc::clChattockLib* e) { return e->UserName(); });
}
