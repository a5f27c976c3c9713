#include "client/clProxyLink.h"

#include "connection/clTrace.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint8_t kRelay = 204, kRouterLogin = 102, kJoinWaitModule = 93, kLoginWaitModule = 77;

void CopyCut(char* out, const char* text, size_t capacity) { std::snprintf(out, capacity, "%s", text ? text : ""); }

clDataList Triple(const char* name, uint16_t n1, uint16_t n2)
{
    clDataList l;
    l.AddString(name ? name : "");
    l.AddNumber(n1);
    l.AddNumber(n2);
    return l;
}
} // namespace

// ---- clProxyElem -----------------------------------------------------------------------

clProxyElem::clProxyElem(uint16_t proxyId, const char* address, uint16_t port, clProxyHandler* handler)
    : clConnectElem(clConnectFlagTCP, KeepAlive, KindSource, KindDestination, ReceiveTimeout), m_port(port),
      m_handler(handler), m_proxyId(proxyId)
{
    CopyCut(m_address, address, sizeof m_address);
}

clProxyElem::~clProxyElem() { m_connect.Cancel(); }

uint32_t clProxyElem::Queue(uint32_t subtype, const clDataList& payload)
{
    const uint32_t sequence = m_nextSequence++;
    clDataList relay;
    relay.AddNumber(uint16_t(subtype % 65536));
    relay.AddNumber(sequence);
    relay.AddList(payload);
    m_out.push_back(new clProxyMessage(kRelay, relay));
    return sequence;
}

void clProxyElem::Trace(const char* text)
{
    if (m_trace) m_trace->LogText(5, "PROXY", "PROXY", "", text);
}

void clProxyElem::Send(uint8_t type, const clDataList& payload)
{
    SendMessage(type, KindSource, KindDestination, payload);
}

bool clProxyElem::StartConnect(const char* address, uint16_t port)
{
    if (!m_connect.Begin(address, port)) return false;
    // The stream takes over once the pump finds the connect done.
    m_tcp->Close();
    m_tcp->m_connected = 0;
    return true;
}

bool clProxyElem::ConnectAndLogin(const char* alias, const char* version)
{
    char line[200];
    std::snprintf(line, sizeof line, "Connection to proxy @ %s:%d failed", m_address, int(m_port));
    if (!StartConnect(m_address, m_port)) {
        Trace(line);
        return false;
    }
    m_pendingFailure = line;
    m_toWaitModule = false;
    clDataList login;
    login.AddString(alias ? alias : "");
    login.AddString(version ? version : "");
    Send(kRouterLogin, login);
    m_state = LoggingIn;
    return true;
}

bool clProxyElem::Disconnect()
{
    clDebugTrace("Disconnecting");
    m_connect.Cancel();
    if (m_tcp && m_tcp->m_connected) clConnectElem::Disconnect();
    if (m_tcp) {
        m_tcp->Close();
        m_tcp->m_connected = 0;
    }
    m_state = Disconnected;
    return true;
}

bool clProxyElem::Engine(int32_t budgetMs)
{
    if (m_state == Disconnected) return false;
    switch (m_connect.Poll()) {
    case CConnectAttempt::Pending: return true;
    case CConnectAttempt::Failed:
        Trace(m_pendingFailure.c_str());
        Disconnect();
        return false;
    case CConnectAttempt::Done: {
        clTCPClient* client = m_connect.TakeClient();
        client->SetTimeout(m_timeout);
        delete m_tcp;
        m_tcp = client;
        if (m_toWaitModule) Trace("Connected to wait module... Logging in...");
        break;
    }
    default: break;
    }
    for (auto it = m_out.begin(); it != m_out.end() && m_state != Disconnected;) {
        if (m_state == LoggingIn && (*it)->m_type == kRelay) {
            ++it; // relays wait for the wait-module login
            continue;
        }
        Send((*it)->m_type, *(*it)->m_data);
        it = m_out.DeleteAt(it);
    }
    if (!clConnectElem::Engine()) {
        Disconnect();
        return false;
    }
    const int32_t start = clGetTimeMs();
    while (m_state != Disconnected) {
        clMessage* m = GetMessage();
        if (!m) break;
        if (m_trace) m_trace->LogMessage(5, "PROXY", "PROXY", "RCV", *m);
        if (m->m_kind == clMessageKindService) Handle(static_cast<const clTqMessage&>(*m));
        delete m;
        if (clGetTimeMs() - start >= budgetMs) break;
    }
    return true;
}

void clProxyElem::Handle(const clTqMessage& m)
{
    if (!m.m_payload) return;
    const clDataList& p = *m.m_payload;
    clDataList* list = nullptr;
    if (m.m_type == 38 || m.m_type == 39) {
        uint8_t answered = 0;
        if (!p.GetBinary(&answered, 1, 0) || !p.GetListItemAt(list, 1)) return;
        if (answered == kRouterLogin) RouterLoginStep(m.m_type, *list);
        else if (answered == kJoinWaitModule) JoinStep(m.m_type, *list);
        else if (answered == kLoginWaitModule) WaitLoginStep(m.m_type, *list);
        return;
    }
    clDataStr* text = nullptr;
    if (m.m_type == kRelay && p.GetStringItem(text, 0) && p.GetStringItem(text, 1) && p.GetListItemAt(list, 2)) {
        uint16_t subtype = 0;
        uint32_t sequence = 0;
        p.GetNumber(subtype, 0);
        p.GetNumber(sequence, 1);
        if (m_handler) m_handler->OnRelay(m_proxyId, subtype, sequence, *list);
    }
}

void clProxyElem::RouterLoginStep(uint8_t result, const clDataList& list)
{
    if (result == 38) {
        if (m_handler) m_handler->OnRouterLogin(m_proxyId, 38, list);
        Send(kJoinWaitModule, clDataList());
        return;
    }
    int32_t code = 0;
    list.GetNumber(code, 0);
    char line[64];
    std::snprintf(line, sizeof line, "TqFAIL when receiving LOGIN (%d)", code);
    Trace(line);
    clDebugTrace("%s", line);
    Disconnect();
    if (m_handler) m_handler->OnRouterLogin(m_proxyId, 39, list);
}

void clProxyElem::JoinStep(uint8_t result, const clDataList& list)
{
    if (result != 38) {
        int32_t code = 0;
        list.GetNumber(code, 0);
        char line[64];
        std::snprintf(line, sizeof line, "TqFAIL when receiving JOINWAITMODULE (%d)", code);
        Trace(line);
        clDebugTrace("%s", line);
        Disconnect();
        if (m_handler) m_handler->OnJoinWaitModule(m_proxyId, 39, list);
        return;
    }
    // The handler may look at the list; the copy keeps what the reconnect needs.
    const clDataList answer(list);
    if (m_handler) m_handler->OnJoinWaitModule(m_proxyId, 38, answer);
    Disconnect();
    char name[129], address[129];
    clDataStr* portText = nullptr;
    if (!answer.GetStringN(name, 0, sizeof name) || !answer.GetStringN(address, 1, sizeof address) ||
        !answer.GetStringItem(portText, 2))
        return;
    uint32_t port = 0;
    answer.GetNumber(port, 2);
    char line[200];
    std::snprintf(line, sizeof line, "Connection to proxy wait @ %s:%d failed", address, int(port));
    if (port == 0 || port > 0xFFFF || !StartConnect(address, uint16_t(port))) {
        Trace(line);
        m_state = Disconnected;
        return;
    }
    m_pendingFailure = line;
    m_toWaitModule = true;
    m_state = LoggingIn;
    clDataList login;
    login.AddString(name);
    Send(kLoginWaitModule, login);
}

void clProxyElem::WaitLoginStep(uint8_t result, const clDataList& list)
{
    if (result == 38) {
        if (m_handler) m_handler->OnLoginWaitModule(m_proxyId, 38, list);
        m_state = LoggedIn;
        clDebugTrace("Logged in to proxy system");
        return;
    }
    int32_t code = 0;
    list.GetNumber(code, 0);
    clDebugTrace("TqFAIL when receiving LOGINWAITMODULE (%d)", code);
    Disconnect();
    if (m_handler) m_handler->OnLoginWaitModule(m_proxyId, 39, list);
}

// ---- clProxyLink --------------------------------------------------------------------------

bool clProxyService::Is(const char* name, uint16_t n1, uint16_t n2) const
{
    return m_number1 == n1 && m_number2 == n2 && std::strncmp(m_name, name ? name : "", sizeof m_name) == 0;
}

clProxyLink::clProxyLink(CConnection* router, clProxyHandler* handler, const char* alias, const char* version)
    : m_router(router), m_handler(handler)
{
    CopyCut(m_alias, alias, sizeof m_alias);
    CopyCut(m_version, version, sizeof m_version);
}

clProxyLink::~clProxyLink() { Shutdown(); }

void clProxyLink::Shutdown()
{
    DropAllProxies();
    RemoveAllProxies();
    m_replies.DeleteAll();
    m_held.DeleteAll();
}

clProxyEntry* clProxyLink::Entry(uint16_t proxyId)
{
    auto it = m_proxies.find(proxyId);
    return it == m_proxies.end() ? nullptr : &it->second;
}

bool clProxyLink::AddProxy(uint16_t proxyId, const char* address, uint16_t port)
{
    if (m_proxies.count(proxyId)) return false;
    clProxyEntry& e = m_proxies[proxyId];
    CopyCut(e.m_address, address, sizeof e.m_address);
    e.m_port = port;
    e.m_elem = new clProxyElem(proxyId, e.m_address, port, m_handler);
    return true;
}

bool clProxyLink::RemoveProxy(uint16_t proxyId)
{
    clProxyEntry* e = Entry(proxyId);
    if (!e) return false;
    delete e->m_elem;
    m_proxies.erase(proxyId);
    return true;
}

void clProxyLink::RemoveAllProxies()
{
    for (auto& [id, e] : m_proxies) delete e.m_elem;
    m_proxies.clear();
}

bool clProxyLink::ConnectProxy(uint16_t proxyId)
{
    clProxyEntry* e = Entry(proxyId);
    return e && e->m_elem->ConnectAndLogin(m_alias, m_version);
}

bool clProxyLink::SetProxyLoggedIn(uint16_t proxyId)
{
    clProxyEntry* e = Entry(proxyId);
    if (!e) return false;
    e->m_state = 2;
    return true;
}

bool clProxyLink::HasProxy(uint16_t proxyId) const { return m_proxies.count(proxyId) != 0; }

bool clProxyLink::AnyProxyLoggedIn() const
{
    for (const auto& [id, e] : m_proxies)
        if (e.m_state == 2) return true;
    return false;
}

bool clProxyLink::AddService(uint16_t proxyId, const char* name, uint16_t n1, uint16_t n2)
{
    clProxyEntry* e = Entry(proxyId);
    if (!e) return false;
    for (const auto& [sid, s] : e->m_services)
        if (s.Is(name, n1, n2)) return false;
    clProxyService s;
    s.m_id = ++m_nextServiceId;
    CopyCut(s.m_name, name, sizeof s.m_name);
    s.m_number1 = n1;
    s.m_number2 = n2;
    e->m_services[s.m_id] = s;
    return true;
}

uint16_t clProxyLink::FindServiceId(uint16_t proxyId, const char* name, uint16_t n1, uint16_t n2) const
{
    auto it = m_proxies.find(proxyId);
    if (it == m_proxies.end()) return 0;
    for (const auto& [sid, s] : it->second.m_services)
        if (s.Is(name, n1, n2)) return sid;
    return 0;
}

uint16_t clProxyLink::FindProxyOfService(const char* name, uint16_t n1, uint16_t n2) const
{
    for (const auto& [id, e] : m_proxies)
        if (FindServiceId(id, name, n1, n2)) return id;
    return 0;
}

uint16_t clProxyLink::FindOpenProxyOfService(const char* name, uint16_t n1, uint16_t n2) const
{
    for (const auto& [id, e] : m_proxies)
        if ((e.m_state == 1 || e.m_state == 2) && FindServiceId(id, name, n1, n2)) return id;
    return 0;
}

bool clProxyLink::GetServiceName(uint16_t proxyId, uint16_t serviceId, char* out) const
{
    auto it = m_proxies.find(proxyId);
    if (it == m_proxies.end()) return false;
    auto s = it->second.m_services.find(serviceId);
    if (s == it->second.m_services.end()) return false;
    CopyCut(out, s->second.m_name, 33);
    return true;
}

bool clProxyLink::IsServiceOpen(const char* name, uint16_t n1, uint16_t n2) const
{
    const uint16_t proxy = FindProxyOfService(name, n1, n2);
    if (!proxy) return false;
    return m_proxies.at(proxy).m_services.at(FindServiceId(proxy, name, n1, n2)).m_open != 0;
}

bool clProxyLink::MarkServiceOpen(uint16_t proxyId, uint16_t serviceId)
{
    clProxyEntry* e = Entry(proxyId);
    if (!e || !e->m_services.count(serviceId)) return false;
    e->m_services[serviceId].m_open = 1;
    return true;
}

bool clProxyLink::RemoveService(uint16_t proxyId, const char* name, uint16_t n1, uint16_t n2)
{
    const uint16_t sid = FindServiceId(proxyId, name, n1, n2);
    if (!sid) return false;
    m_proxies[proxyId].m_services.erase(sid);
    return true;
}

bool clProxyLink::RemoveAllServices(uint16_t proxyId)
{
    clProxyEntry* e = Entry(proxyId);
    if (!e) return false;
    e->m_services.clear();
    return true;
}

void clProxyLink::Notice(uint16_t id, const char* kind, const char* name, uint16_t n1, uint16_t n2)
{
    clDataList l;
    l.AddString(kind);
    l.AddList(Triple(name, n1, n2));
    m_replies.push_back(new clProxyLinkRecord(id, kRelay, l));
}

bool clProxyLink::OpenService(const char* name, uint16_t n1, uint16_t n2)
{
    const uint16_t proxy = FindProxyOfService(name, n1, n2);
    if (!proxy) {
        Notice(0, "200", name, n1, n2);
        return false;
    }
    clDataList join, which;
    join.AddString("2");
    which.AddNumber(proxy);
    join.AddList(which);
    if (!m_router || !m_router->Send(kRelay, 1, join)) return false;
    clProxyEntry& e = m_proxies[proxy];
    e.m_opening = FindServiceId(proxy, name, n1, n2);
    e.m_services[e.m_opening].m_open = 1;
    e.m_state = 1;
    return true;
}

uint32_t clProxyLink::Send(const char* name, uint16_t n1, uint16_t n2, uint32_t subtype, const clDataList& payload)
{
    const uint16_t proxy = FindOpenProxyOfService(name, n1, n2);
    return proxy ? m_proxies[proxy].m_elem->Queue(subtype, payload) : 0;
}

uint32_t clProxyLink::SendToProxy(uint16_t proxyId, uint32_t subtype, const clDataList& payload)
{
    clProxyEntry* e = Entry(proxyId);
    return e && e->m_state == 2 ? e->m_elem->Queue(subtype, payload) : 0;
}

bool clProxyLink::Broadcast(uint32_t subtype, const clDataList& payload)
{
    for (auto& [id, e] : m_proxies)
        if (e.m_state == 2) e.m_elem->Queue(subtype, payload);
    return true;
}

bool clProxyLink::Engine(const char* name, uint16_t n1, uint16_t n2, int32_t budgetMs)
{
    const uint16_t proxy = FindOpenProxyOfService(name, n1, n2);
    if (!proxy) return false;
    clProxyEntry& e = m_proxies[proxy];
    if (e.m_state == 2 && e.m_elem->m_state == clProxyElem::Disconnected) {
        DropProxy(proxy);
        RemoveProxy(proxy);
        return false;
    }
    if (e.m_state == 2) {
        for (auto it = m_held.begin(); it != m_held.end();) {
            if ((*it)->m_id != proxy) {
                ++it;
                continue;
            }
            e.m_elem->Queue((*it)->m_subtype, *(*it)->m_data);
            it = m_held.DeleteAt(it);
        }
    }
    e.m_elem->Engine(budgetMs);
    return true;
}

void clProxyLink::RemoveRepliesOf(uint16_t proxyId)
{
    for (auto it = m_replies.begin(); it != m_replies.end();) {
        if ((*it)->m_id == proxyId) it = m_replies.DeleteAt(it);
        else ++it;
    }
}

bool clProxyLink::ProxyFailed(uint16_t proxyId, int32_t reason)
{
    clProxyEntry* e = Entry(proxyId);
    if (!e) return false;
    e->m_state = 0;
    RemoveRepliesOf(proxyId);
    for (auto it = m_held.begin(); it != m_held.end();) {
        if ((*it)->m_id != proxyId) {
            ++it;
            continue;
        }
        clDataList answer, inner, why;
        answer.AddString("39");
        inner.AddNumber((*it)->m_subtype);
        why.AddNumber(reason);
        inner.AddList(why);
        answer.AddList(inner);
        m_replies.push_back(new clProxyLinkRecord(proxyId, kRelay, answer));
        it = m_held.DeleteAt(it);
    }
    return true;
}

void clProxyLink::OnAnswer(uint16_t proxyId, uint8_t result, int32_t reason)
{
    if (result == 39) ProxyFailed(proxyId, reason);
}

bool clProxyLink::DropProxy(uint16_t proxyId)
{
    clProxyEntry* e = Entry(proxyId);
    if (!e || e->m_state != 2) return false;
    RemoveRepliesOf(proxyId);
    for (const auto& [sid, s] : e->m_services)
        if (s.m_open) Notice(proxyId, "201", s.m_name, s.m_number1, s.m_number2);
    e->m_elem->Disconnect();
    e->m_state = 0;
    return true;
}

void clProxyLink::DropAllProxies()
{
    for (auto& [id, e] : m_proxies) DropProxy(id);
}

bool clProxyLink::DropProxyOfService(const char* name, uint16_t n1, uint16_t n2)
{
    const uint16_t proxy = FindOpenProxyOfService(name, n1, n2);
    if (!proxy) return false;
    DropProxy(proxy);
    return RemoveProxy(proxy);
}

CCurMessage* clProxyLink::GetMessage()
{
    if (m_replies.empty()) return nullptr;
    clProxyLinkRecord* r = m_replies.front();
    auto* m = new CCurMessage(uint8_t(r->m_type), r->m_data, 0);
    m_replies.DeleteFirst();
    return m;
}
