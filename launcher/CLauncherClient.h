// The launcher's router protocol client: one process-wide object over one
// service connection (TCP, source 4, destination 1). It sends the login (102),
// the group list (217), the registration (213) and the unregistration (214)
// and hands the answers (38 success, 39 failure) to the callback table while
// it is pumped, on the caller's thread.
#pragma once

#include "connection/clDataList.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class clConnectElem;

namespace launcher {
constexpr uint8_t RequestLogin = 102;
constexpr uint8_t RequestGroups = 217;
constexpr uint8_t RequestRegister = 213;
constexpr uint8_t RequestUnregister = 214;
constexpr uint8_t AnswerSuccess = 38;
constexpr uint8_t AnswerFailure = 39;
// The constant at the head of requests 213, 214 and 217.
constexpr int32_t RequestHead = 13;
} // namespace launcher

struct RouterGroup {
    int32_t first = 0;
    int32_t groupId = 0;
    std::string name; // at most 32 characters
    int32_t fourth = 0;
};

// One answer as read from the wire. Texts are cut to their fields.
struct RouterAnswer {
    uint8_t request = 0;
    bool success = false;
    int32_t error = 0;
    std::string address;       // 102: the caller's address (at most 128)
    std::string serverAddress; // 213 (at most 127)
    uint16_t gamePort = 0;
    int32_t sessionId = 0;
    std::string sessionName; // at most 32
    std::vector<RouterGroup> groups; // 217
};

// Reads a service message's payload; false when it is no well-formed answer
// to one of the four requests (it is then dropped: no callback).
bool ReadRouterAnswer(uint8_t type, const clDataList& payload, RouterAnswer& out);
// A number item: the value of its leading digits (an optional minus first).
int32_t LeadingNumber(const std::string& text);

class CClientCallbacks {
public:
    virtual ~CClientCallbacks() = default;
};

class CClientCB : public CClientCallbacks {
public:
    using LoginFn = void (*)(bool result, int32_t error, const char* address);
    using DisconnectFn = void (*)();
    using RegisterFn = void (*)(bool result, int32_t error, int32_t sessionId, const char* serverAddress,
                                uint16_t gamePort, const char* sessionName);
    using UnregisterFn = void (*)(bool result, int32_t error);
    using GroupFn = void (*)(bool result, int32_t error, int32_t first, int32_t groupId, const char* name,
                             int32_t fourth);
    virtual void LoginResult(bool r, int32_t e, const char* a)
    {
        if (login) login(r, e, a);
    }
    virtual void Disconnection()
    {
        if (disconnect) disconnect();
    }
    virtual void RegisterResult(bool r, int32_t e, int32_t id, const char* addr, uint16_t port, const char* name)
    {
        if (reg) reg(r, e, id, addr, port, name);
    }
    virtual void UnregisterResult(bool r, int32_t e)
    {
        if (unreg) unreg(r, e);
    }
    virtual void GroupEntry(bool r, int32_t e, int32_t first, int32_t id, const char* name, int32_t fourth)
    {
        if (group) group(r, e, first, id, name, fourth);
    }
    LoginFn login = nullptr;
    DisconnectFn disconnect = nullptr;
    RegisterFn reg = nullptr;
    UnregisterFn unreg = nullptr;
    GroupFn group = nullptr;
};

class CLauncherClient {
public:
    // localAddress: the machine's first private address, carried in 213.
    explicit CLauncherClient(std::string localAddress);
    ~CLauncherClient();
    CLauncherClient(const CLauncherClient&) = delete;
    CLauncherClient& operator=(const CLauncherClient&) = delete;

    bool Connect(const char* address, uint16_t port);
    bool Login(const char* user, const char* password, const char* version);
    bool RequestGroups(const char* game);
    bool RegisterServer(int32_t groupId, const char* game, const char* sessionName, int32_t maxPlayers,
                        int32_t maxVisitors, const char* sessionPassword, const char* empty, const uint8_t* block,
                        uint32_t blockLength, const char* gameVersion, const char* serviceVersion);
    bool UnregisterServer(int32_t sessionId);
    void Disconnect();
    // The pump: false when not connected or the connection was lost (the
    // disconnection callback ran).
    bool Engine();
    bool Connected() const { return m_connection != nullptr && m_connected; }
    CClientCB& Callbacks() { return m_cb; }

private:
    bool Send(uint8_t type, const clDataList& payload);
    void Dispatch(const RouterAnswer& a);
    std::unique_ptr<clConnectElem> m_connection;
    bool m_connected = false;
    bool m_lost = false;
    std::string m_user;
    std::string m_localAddress;
    std::deque<RouterAnswer> m_queue;
    CClientCB m_cb;
};

// The C-style interface over the one process-wide client.
bool LauncherInit(const std::string& localAddress);
bool LauncherRelease();
CLauncherClient* LauncherClientObject();
bool LauncherConnect(const char* address, uint16_t port);
bool LauncherLogin(const char* user, const char* password, const char* version);
bool LauncherRequestGroups(const char* game);
bool LauncherRegisterServer(int32_t groupId, const char* game, const char* sessionName, int32_t maxPlayers,
                            int32_t maxVisitors, const char* sessionPassword, const char* empty,
                            const uint8_t* block, uint32_t blockLength, const char* gameVersion,
                            const char* serviceVersion, int32_t reserved);
bool LauncherUnregisterServer(int32_t sessionId);
bool LauncherDisconnect();
bool LauncherEngine();
bool LauncherSetLoginCallback(CClientCB::LoginFn fn);
bool LauncherSetDisconnectionCallback(CClientCB::DisconnectFn fn);
bool LauncherSetRegisterCallback(CClientCB::RegisterFn fn);
bool LauncherSetUnregisterCallback(CClientCB::UnregisterFn fn);
bool LauncherSetGroupCallback(CClientCB::GroupFn fn);
