#include "client/CTqNetLogin.h"

#include "client/ProxyClient.h"
#include "client/TqNetListener.h"

#include "Ossary/Messages.h"

#include <mutex>
#include <string>

namespace {

constexpr DWORD kPeriodMs = 250;

CTqListenerEvents g_events;
std::atomic<bool> g_connected{false};

// The user name of the login in progress: written by the listener as it
// starts, read by its callbacks on the same thread.
std::mutex g_nameLock;
std::string g_userName;

std::string UserName()
{
    std::lock_guard lk(g_nameLock);
    return g_userName;
}

void Started(const _ListenerThreadParam& p)
{
    std::lock_guard lk(g_nameLock);
    g_userName = p.pszUserName ? p.pszUserName : "";
}

void Pump() { TqNetLoginWrapper().Login_Engine(); }

void Refused(int32_t reason)
{
    if (CTqNet* net = CTqNet::Current()) net->SetTqNetLastError(reason);
    g_events.Fail();
}

void LoginCallback_PlayerInfo(uint8_t result, const char* alias, const char* lastName, const char* firstName,
                              const char* country, const char* email, const char* ircNick, const char* realIp,
                              int32_t reason)
{
    if (result != 38) return;
    CMessageTqNetInPlayerInfo m(clOrEmpty(alias), clOrEmpty(lastName), clOrEmpty(firstName), clOrEmpty(country),
                                clOrEmpty(email), clOrEmpty(ircNick), reason, clOrEmpty(realIp));
    PostToObservers(m);
}

void LoginCallback_JoinWaitModule(uint8_t result, const char* address, uint16_t port, int32_t reason)
{
    if (result != 38) return Refused(reason);
    {
        CMessageTqNetInJoinWaitModule m(result, reason, clOrEmpty(address), port);
        PostToObservers(m);
    }
    // Copies first: the texts belong to the service's current message.
    const std::string where = clOrEmpty(address);
    CTqNetLogin& login = TqNetLoginWrapper();
    login.LoginSend_Disconnect();
    login.LoginSend_Connect(where.c_str(), port);
    login.LoginSend_LoginWaitModule(UserName().c_str());
}

void LoginCallback_Login(uint8_t result, int32_t reason)
{
    if (result != 38) return Refused(reason);
    {
        CMessageTqNetInLogin m(result, reason);
        PostToObservers(m);
    }
    TqNetLoginWrapper().LoginSend_JoinWaitModule();
}

void LoginCallback_LoginWaitModule(uint8_t result, int32_t reason)
{
    if (result != 38) return Refused(reason);
    {
        CMessageTqNetInLoginWaitModule m(result, reason);
        PostToObservers(m);
    }
    g_connected.store(true);
    g_events.Succeed();
}

void LoginCallback_SystemPage(int32_t subtype, const char* text)
{
    CMessageTqNetInSystemPage m(subtype, clOrEmpty(text));
    PostToObservers(m);
}

void LoginCallback_Disconnection()
{
    if (!g_connected.exchange(false)) return;
    CMessageTqNetInLoginDisconnected m;
    PostToObservers(m);
    if (CTqNet* net = CTqNet::Current()) net->SetLoggedIn(false);
}

} // namespace

CTqNetLogin& TqNetLoginWrapper()
{
    static CTqNetLogin instance;
    return instance;
}

bool CTqNetLogin::IsConnected() { return g_connected.load(); }
void CTqNetLogin::ClearConnected() { g_connected.store(false); }

bool CTqNetLogin::Login_Engine()
{
    Hold lock(*this);
    return ProxyLogin_Engine(kReceiveMs, kProcessMs);
}

int CTqNetLogin::Login_Socket()
{
    Hold lock(*this);
    return ProxyServiceSocket();
}

bool CTqNetLogin::LoginSend_Connect(const char* address, uint16_t port)
{
    Hold lock(*this);
    return ProxyLoginSend_Connect(clOrEmpty(address), port);
}

bool CTqNetLogin::LoginSend_Disconnect()
{
    Hold lock(*this);
    return ProxyLoginSend_Disconnect();
}

bool CTqNetLogin::LoginSend_LoginRouter(const char* alias, const char* password, const char* version,
                                        int ipAdrPublic)
{
    Hold lock(*this);
    return ProxyLoginSend_LoginRouter(clOrEmpty(alias), clOrEmpty(password), clOrEmpty(version),
                                      uint8_t(ipAdrPublic));
}

bool CTqNetLogin::LoginSend_LoginWaitModule(const char* alias)
{
    Hold lock(*this);
    return ProxyLoginSend_LoginWaitModule(clOrEmpty(alias));
}

bool CTqNetLogin::LoginSend_JoinWaitModule()
{
    Hold lock(*this);
    return ProxyLoginSend_JoinWaitModule();
}

bool CTqNetLogin::LoginSend_PlayerInfo(const char* alias)
{
    Hold lock(*this);
    return ProxyLoginSend_PlayerInfo(clOrEmpty(alias));
}

bool CTqNetLogin::LoginSend_Sleep()
{
    Hold lock(*this);
    return ProxyLoginSend_Sleep();
}

bool CTqNetLogin::LoginSend_WakeUp()
{
    Hold lock(*this);
    return ProxyLoginSend_WakeUp();
}

void CTqNetLogin::RegisterCallbacks()
{
    Hold lock(*this);
    ProxyLoginSet_OnPlayerInfo(&LoginCallback_PlayerInfo);
    ProxyLoginSet_OnJoinWaitModule(&LoginCallback_JoinWaitModule);
    ProxyLoginSet_OnLogin(&LoginCallback_Login);
    ProxyLoginSet_OnLoginWaitModule(&LoginCallback_LoginWaitModule);
    ProxyLoginSet_OnSystemPage(&LoginCallback_SystemPage);
    ProxyLoginSet_OnDisconnection(&LoginCallback_Disconnection);
}

namespace {
int ServiceSocket(int* out, int max)
{
    if (max < 1) return 0;
    out[0] = TqNetLoginWrapper().Login_Socket();
    return out[0] >= 0 ? 1 : 0;
}
} // namespace

// The login listener routes the main connection's bytes: it wakes on them, so
// an answer read there (a session's or lobby's first join of a server) is
// filed at once, not at the next period, also when no friends listener runs.
UINT LoginListenerThread(void* param)
{
    return RunTqListener(param, kPeriodMs, g_events, &Pump, &Started, &ServiceSocket);
}

uint64_t LoginListenerPumps() { return g_events.Pumps(); }
