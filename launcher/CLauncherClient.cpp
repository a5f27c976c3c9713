#include "launcher/CLauncherClient.h"

#include "connection/clConnectElem.h"
#include "connection/clMessage.h"

#include <climits>

namespace {
constexpr uint8_t SourcePlayer = 4, DestinationRouter = 1;
constexpr int32_t KeepAliveSeconds = 30;
constexpr int32_t ReceiveTimeoutSeconds = 180;

bool Text(const clDataList& list, uint32_t index, std::string& out, size_t width)
{
    clDataStr* s = nullptr;
    if (!list.GetStringItem(s, index) || !s) return false;
    out.assign(s->data(), std::min(s->size(), width));
    // A zero inside the item ends the text, as the fixed fields it fills do.
    const size_t z = out.find('\0');
    if (z != std::string::npos) out.resize(z);
    return true;
}

bool Number(const clDataList& list, uint32_t index, int32_t& out)
{
    std::string t;
    if (!Text(list, index, t, 64)) return false;
    out = LeadingNumber(t);
    return true;
}

std::unique_ptr<CLauncherClient> g_client;
} // namespace

int32_t LeadingNumber(const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1; // saturates
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    return static_cast<int32_t>(v);
}

bool ReadRouterAnswer(uint8_t type, const clDataList& payload, RouterAnswer& out)
{
    using namespace launcher;
    if (type != AnswerSuccess && type != AnswerFailure) return false;
    clDataBin* head = nullptr;
    if (!payload.GetBinaryItemAt(head, 0) || !head || head->size() != 1) return false;
    out = RouterAnswer{};
    out.request = static_cast<uint8_t>(head->data()[0]);
    out.success = type == AnswerSuccess;
    if (out.request != RequestLogin && out.request != RequestGroups && out.request != RequestRegister &&
        out.request != RequestUnregister)
        return false;
    clDataList* body = nullptr;
    const bool hasBody = payload.GetListItemAt(body, 1) && body;
    if (!out.success) {
        clDataBin* code = nullptr;
        if (!hasBody || !body->GetBinaryItemAt(code, 0) || !code || code->size() != 4) return false;
        const auto* b = reinterpret_cast<const uint8_t*>(code->data());
        out.error = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                         uint32_t(b[3]) << 24);
        return true;
    }
    switch (out.request) {
    case RequestLogin:
        // A login answer without its address is no answer: the main loop's
        // time-out reports it.
        return hasBody && Text(*body, 0, out.address, 128);
    case RequestRegister: {
        int32_t port = 0;
        if (!hasBody || !Text(*body, 0, out.serverAddress, 127) || !Number(*body, 1, port) ||
            !Number(*body, 2, out.sessionId) || !Text(*body, 3, out.sessionName, 32))
            return false;
        out.gamePort = static_cast<uint16_t>(port);
        return true;
    }
    case RequestUnregister:
        return true;
    case RequestGroups: {
        if (!hasBody) return false;
        for (uint32_t i = 0; i < body->GetCount(); ++i) {
            clDataList* entry = nullptr;
            RouterGroup g;
            if (!body->GetListItemAt(entry, i) || !entry || !Number(*entry, 0, g.first) ||
                !Number(*entry, 1, g.groupId) || !Text(*entry, 2, g.name, 32) || !Number(*entry, 3, g.fourth))
                return false;
            out.groups.push_back(std::move(g));
        }
        return true;
    }
    }
    return false;
}

CLauncherClient::CLauncherClient(std::string localAddress) : m_localAddress(std::move(localAddress)) {}

CLauncherClient::~CLauncherClient() = default;

bool CLauncherClient::Connect(const char* address, uint16_t port)
{
    if (!m_connection)
        m_connection = std::make_unique<clConnectElem>(clConnectFlagTCP, KeepAliveSeconds, SourcePlayer,
                                                       DestinationRouter, ReceiveTimeoutSeconds);
    else
        m_connection->Disconnect();
    m_lost = false;
    if (!address || !m_connection->Connect(address, port, 0)) {
        m_connection.reset();
        m_connected = false;
        return false;
    }
    m_connected = true;
    return true;
}

bool CLauncherClient::Send(uint8_t type, const clDataList& payload)
{
    if (!Connected()) return false;
    m_connection->SendMessage(type, SourcePlayer, DestinationRouter, payload);
    // Out at once: the answer's time-out runs from now.
    if (!m_connection->Engine()) m_lost = true;
    return true;
}

bool CLauncherClient::Login(const char* user, const char* password, const char* version)
{
    m_user = std::string(user ? user : "").substr(0, 16);
    clDataList p;
    p.AddString(m_user.c_str());
    p.AddString(password ? password : "");
    p.AddString(version ? version : "");
    return Send(launcher::RequestLogin, p);
}

bool CLauncherClient::RequestGroups(const char* game)
{
    clDataList p;
    p.AddNumber(launcher::RequestHead);
    p.AddString(game ? game : "");
    return Send(launcher::RequestGroups, p);
}

bool CLauncherClient::RegisterServer(int32_t groupId, const char* game, const char* sessionName, int32_t maxPlayers,
                                     int32_t maxVisitors, const char* sessionPassword, const char* empty,
                                     const uint8_t* block, uint32_t blockLength, const char* gameVersion,
                                     const char* serviceVersion)
{
    auto s = [](const char* t) { return t ? t : ""; };
    clDataList record;
    record.AddString(m_user.c_str());
    record.AddString(s(sessionName));
    record.AddString(s(game));
    record.AddString(s(serviceVersion));
    record.AddNumber(int32_t(0));
    record.AddNumber(maxPlayers);
    record.AddNumber(maxVisitors);
    record.AddString(s(empty));
    record.AddString(s(sessionPassword));
    record.AddNumber(groupId);
    record.AddBinary(block, block ? blockLength : 0);
    record.AddString(s(gameVersion));
    record.AddString(m_localAddress.c_str());
    clDataList p;
    p.AddNumber(launcher::RequestHead);
    p.AddNumber(groupId);
    p.AddList(record);
    return Send(launcher::RequestRegister, p);
}

bool CLauncherClient::UnregisterServer(int32_t sessionId)
{
    clDataList inner;
    inner.AddString(m_user.c_str());
    inner.AddNumber(sessionId);
    clDataList p;
    p.AddNumber(launcher::RequestHead);
    p.AddNumber(sessionId);
    p.AddList(inner);
    return Send(launcher::RequestUnregister, p);
}

void CLauncherClient::Disconnect()
{
    if (m_connection) {
        m_connection->Disconnect();
        m_connected = false;
    }
}

void CLauncherClient::Dispatch(const RouterAnswer& a)
{
    switch (a.request) {
    case launcher::RequestLogin:
        return m_cb.LoginResult(a.success, a.error, a.address.c_str());
    case launcher::RequestRegister:
        return m_cb.RegisterResult(a.success, a.error, a.sessionId, a.serverAddress.c_str(), a.gamePort,
                                   a.sessionName.c_str());
    case launcher::RequestUnregister:
        return m_cb.UnregisterResult(a.success, a.error);
    case launcher::RequestGroups:
        for (const RouterGroup& g : a.groups) m_cb.GroupEntry(a.success, a.error, g.first, g.groupId, g.name.c_str(), g.fourth);
        // The end marker carries the answer's own result.
        return m_cb.GroupEntry(a.success, a.error, -1, 0, "", 0);
    }
}

bool CLauncherClient::Engine()
{
    if (!m_connection) return false;
    if (!m_connected || m_lost || !m_connection->Engine()) {
        m_connection.reset();
        m_connected = false;
        m_lost = false;
        m_cb.Disconnection();
        return false;
    }
    while (clMessage* m = m_connection->GetMessage()) {
        RouterAnswer a;
        if (m->m_kind == clMessageKindService) {
            const auto& tq = static_cast<const clTqMessage&>(*m);
            if (tq.m_payload && ReadRouterAnswer(tq.m_type, *tq.m_payload, a)) m_queue.push_back(std::move(a));
        }
        delete m;
    }
    while (!m_queue.empty()) {
        RouterAnswer a = std::move(m_queue.front());
        m_queue.pop_front();
        Dispatch(a);
    }
    return true;
}

bool LauncherInit(const std::string& localAddress)
{
    g_client = std::make_unique<CLauncherClient>(localAddress);
    return true;
}
bool LauncherRelease()
{
    g_client.reset();
    return true;
}
CLauncherClient* LauncherClientObject() { return g_client.get(); }
bool LauncherConnect(const char* address, uint16_t port) { return g_client && g_client->Connect(address, port); }
bool LauncherLogin(const char* user, const char* password, const char* version)
{
    return g_client && g_client->Login(user, password, version);
}
bool LauncherRequestGroups(const char* game) { return g_client && g_client->RequestGroups(game); }
bool LauncherRegisterServer(int32_t groupId, const char* game, const char* sessionName, int32_t maxPlayers,
                            int32_t maxVisitors, const char* sessionPassword, const char* empty,
                            const uint8_t* block, uint32_t blockLength, const char* gameVersion,
                            const char* serviceVersion, int32_t)
{
    return g_client && g_client->RegisterServer(groupId, game, sessionName, maxPlayers, maxVisitors, sessionPassword,
                                                empty, block, blockLength, gameVersion, serviceVersion);
}
bool LauncherUnregisterServer(int32_t sessionId) { return g_client && g_client->UnregisterServer(sessionId); }
bool LauncherDisconnect()
{
    if (!g_client) return false;
    g_client->Disconnect();
    return true;
}
bool LauncherEngine() { return g_client && g_client->Engine(); }
#define LAUNCHER_SET(name, field, type) \
    bool name(type fn)                  \
    {                                   \
        if (!g_client) return false;    \
        g_client->Callbacks().field = fn; \
        return true;                    \
    }
LAUNCHER_SET(LauncherSetLoginCallback, login, CClientCB::LoginFn)
LAUNCHER_SET(LauncherSetDisconnectionCallback, disconnect, CClientCB::DisconnectFn)
LAUNCHER_SET(LauncherSetRegisterCallback, reg, CClientCB::RegisterFn)
LAUNCHER_SET(LauncherSetUnregisterCallback, unreg, CClientCB::UnregisterFn)
LAUNCHER_SET(LauncherSetGroupCallback, group, CClientCB::GroupFn)
#undef LAUNCHER_SET
