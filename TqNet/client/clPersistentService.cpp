#include "client/clPersistentService.h"

#include "connection/clTrace.h"

#include <cstdio>

namespace {
constexpr uint8_t kRelay = 204;

uint8_t ResultOf(const clDataList& l)
{
    int32_t r = 0;
    if (!l.GetNumber(r, 0)) return 0;
    return r == 38 || r == 39 ? uint8_t(r) : 0;
}
} // namespace

// ---- CProxyHandler ------------------------------------------------------------------------

void CProxyHandler::Answer(uint16_t proxyId, uint8_t result, uint8_t request, const clDataList& answer)
{
    if (result != 38 && result != 39) return;
    clDataList items(answer), inner, relay;
    items.AddNumber(proxyId);
    inner.AddNumber(request);
    inner.AddList(items);
    relay.AddNumber(result);
    relay.AddList(inner);
    if (m_queue) m_queue->Push(new CCurMessage(kRelay, &relay, 0));
}

void CProxyHandler::OnRouterLogin(uint16_t id, uint8_t result, const clDataList& a) { Answer(id, result, 102, a); }
void CProxyHandler::OnJoinWaitModule(uint16_t id, uint8_t result, const clDataList& a) { Answer(id, result, 93, a); }
void CProxyHandler::OnLoginWaitModule(uint16_t id, uint8_t result, const clDataList& a) { Answer(id, result, 77, a); }

void CProxyHandler::OnRelay(uint16_t proxyId, uint16_t subtype, uint32_t sequence, const clDataList& payload)
{
    const uint8_t result = ResultOf(payload);
    clDataList* answer = nullptr;
    if (!result || !payload.GetListItemAt(answer, 1)) return;
    // The queued relay is keyed by the subtype: under key 0, the empty queue's
    // answer, it would stop the persistent engine at the head for ever.
    if (subtype == 0) {
        clWarnTrace("Relayed answer of subtype 0 from proxy %u dropped\n", unsigned(proxyId));
        return;
    }
    clDataList inner, relay;
    inner.AddNumber(subtype);
    inner.AddList(*answer);
    inner.AddNumber(sequence);
    relay.AddNumber(result);
    relay.AddList(inner);
    if (m_queue) m_queue->Push(new CCurMessage(kRelay, &relay, 0));
}

// ---- clPersistentService -------------------------------------------------------------------

clPersistentService::~clPersistentService() { delete m_link; }

void clPersistentService::Bind(CConnection* connection, CMsgQueue* queue, CProxyHandler* handler, const char* alias,
                               const char* version)
{
    m_connection = connection;
    m_queue = queue;
    m_handler = handler;
    std::snprintf(m_alias, sizeof m_alias, "%s", clOrEmpty(alias));
    std::snprintf(m_version, sizeof m_version, "%s", clOrEmpty(version));
    if (!m_link) m_link = new clProxyLink(connection, handler, m_alias, m_version);
    m_link->m_router = connection;
}

void clPersistentService::RouterLost()
{
    m_connection = nullptr;
    if (m_link) m_link->m_router = nullptr;
}

bool clPersistentService::Start()
{
    if (!m_link) return false;
    if (m_link->OpenService(ServerName, 0, 0)) return true;
    clDataList ask, which;
    ask.AddString("1");
    which.AddString(ServerName);
    which.AddNumber(0);
    which.AddNumber(0);
    ask.AddList(which);
    return m_connection && m_connection->Send(kRelay, clKindRouter, ask);
}

bool clPersistentService::Stop()
{
    if (m_link && m_link->AnyProxyLoggedIn()) m_link->DropProxyOfService(ServerName, 0, 0);
    return Running();
}

bool clPersistentService::LinkEngine(int32_t budgetMs) { return m_link && m_link->Engine(ServerName, 0, 0, budgetMs); }

uint32_t clPersistentService::Request(uint32_t subtype, const char* key, int32_t first, const char* player,
                                      int32_t second, const char* scope, const void* data, uint32_t length,
                                      bool write)
{
    if (!m_link || !m_link->FindOpenProxyOfService(ServerName, 0, 0)) return 0;
    clDataList l;
    l.AddString(clOrEmpty(key));
    l.AddNumber(first);
    l.AddString(clOrEmpty(player));
    l.AddNumber(second);
    l.AddString(scope);
    if (write) {
        l.AddBinary(data, data ? length : 0);
        l.AddNumber(data ? length : 0u);
    }
    return m_link->Send(ServerName, 0, 0, subtype, l);
}

uint32_t clPersistentService::ReadPrivate(const char* key, int32_t first, int32_t second)
{
    return Request(1025, key, first, m_alias, second, "PRIVATE", nullptr, 0, false);
}
uint32_t clPersistentService::WritePrivate(const char* key, int32_t first, int32_t second, const void* data,
                                           uint32_t length)
{
    return Request(1026, key, first, m_alias, second, "PRIVATE", data, length, true);
}
uint32_t clPersistentService::ReadPublic(const char* key, int32_t first, const char* player, int32_t second)
{
    return Request(1025, key, first, player, second, "PUBLIC", nullptr, 0, false);
}
uint32_t clPersistentService::WritePublic(const char* key, int32_t first, int32_t second, const void* data,
                                          uint32_t length)
{
    return Request(1026, key, first, m_alias, second, "PUBLIC", data, length, true);
}

// ---- received ----------------------------------------------------------------------------------

bool clPersistentService::HandleRouterRelay(uint16_t subtype)
{
    FetchMessage(subtype);
    if (!m_current || m_current->m_type != kRelay || !m_link) return false;
    const clDataList* l = ItemList(1);
    uint16_t proxy = 0;
    if (!l || !l->GetNumber(proxy, subtype == 1 ? 1 : 0)) return false;
    if (subtype == 2) {
        int32_t result = 0, reason = 0;
        if (!l->GetNumber(result, 1)) return false;
        l->GetNumber(reason, 2);
        m_link->OnAnswer(proxy, uint8_t(result), reason);
        return true;
    }
    char address[129];
    uint16_t port = 0;
    clDataList* services = nullptr;
    if (!clReadIdentifier(*l, 0, address, sizeof address) || !l->GetNumber(port, 2) || port == 0 ||
        !l->GetListItemAt(services, 3))
        return false;
    m_link->AddProxy(proxy, address, port);
    for (uint32_t i = 0; i < services->GetCount(); ++i) {
        clDataList* s = nullptr;
        char name[33];
        uint16_t n1 = 0, n2 = 0;
        if (services->GetListItemAt(s, i) && clReadIdentifier(*s, 0, name, sizeof name) && s->GetNumber(n1, 1) &&
            s->GetNumber(n2, 2))
            m_link->AddService(proxy, name, n1, n2);
    }
    // Joining first: the proxy's state says the router was asked.
    if (!m_link->FindOpenProxyOfService(ServerName, 0, 0)) m_link->OpenService(ServerName, 0, 0);
    if (!m_link->ConnectProxy(proxy)) m_link->ProxyFailed(proxy, 40);
    return true;
}

bool clPersistentService::RelayedReply(uint16_t subtype, uint8_t& result, const clDataList*& answer,
                                       uint32_t& sequence)
{
    FetchMessage(subtype);
    if (!m_current || m_current->m_type != kRelay) return false;
    result = ResultOf(*m_current->m_data);
    const clDataList* inner = ItemList(1);
    uint16_t answered = 0;
    clDataList* list = nullptr;
    if (!result || !inner || !inner->GetNumber(answered, 0) || answered != subtype || !inner->GetListItemAt(list, 1))
        return false;
    answer = list;
    sequence = 0;
    inner->GetNumber(sequence, 2);
    return true;
}

bool clPersistentService::HandleLoginWaitModule()
{
    uint8_t result = 0;
    const clDataList* answer = nullptr;
    uint32_t unused = 0;
    if (!RelayedReply(77, result, answer, unused)) return false;
    uint16_t proxy = 0;
    int32_t code = 0;
    if (!answer->GetNumber(proxy, result == 38 ? 0 : 1)) return false;
    if (result == 39) answer->GetNumber(code, 0);
    if (m_link) {
        if (result == 38) m_link->SetProxyLoggedIn(proxy);
        else m_link->OnAnswer(proxy, result, code);
    }
    clDataList tell, which;
    tell.AddString(result == 38 ? "3" : "4");
    which.AddNumber(proxy);
    tell.AddList(which);
    if (m_connection) m_connection->Send(kRelay, clKindRouter, tell);
    m_callbacks->OnFirst(result, code);
    return true;
}

const clDataList* clPersistentService::LinkNotice(uint16_t kind)
{
    FetchMessage(kind);
    if (!m_current || m_current->m_type != kRelay) return nullptr;
    uint16_t first = 0;
    if (!m_current->m_data->GetNumber(first, 0) || first != kind) return nullptr;
    const clDataList* l = ItemList(1);
    char name[33];
    uint16_t n1 = 0, n2 = 0;
    if (!l || !clReadIdentifier(*l, 0, name, sizeof name) || !l->GetNumber(n1, 1) || !l->GetNumber(n2, 2))
        return nullptr;
    return l;
}

bool clPersistentService::HandleNoServer()
{
    if (!LinkNotice(200)) return false;
    m_callbacks->OnFirst(39, NoServer);
    return true;
}

bool clPersistentService::HandleServerLost()
{
    if (!LinkNotice(201)) return false;
    m_callbacks->OnSecond();
    return true;
}

bool clPersistentService::HandleRead()
{
    uint8_t result = 0;
    const clDataList* answer = nullptr;
    uint32_t sequence = 0;
    if (!RelayedReply(1025, result, answer, sequence)) return false;
    int32_t number = 0;
    if (result == 39) {
        if (!answer->GetNumber(number, 0)) return false;
        const char none = 0;
        m_callbacks->OnThird(result, int32_t(sequence), number, &none, 0);
        return true;
    }
    uint32_t length = 0;
    clDataBin* block = nullptr;
    // The declared length must be the block's own before a byte is allocated.
    if (!answer->GetNumber(length, 0) || !answer->GetBinaryItemAt(block, 1) || block->size() != length ||
        !answer->GetNumber(number, 2))
        return false;
    ExtAlloc::vector<uint8_t> data(size_t(length) + 1, 0);
    if (length && !answer->GetBinary(data.data(), length, 1)) return false;
    m_callbacks->OnThird(result, int32_t(sequence), number, data.data(), int32_t(length));
    return true;
}

bool clPersistentService::HandleWrite()
{
    uint8_t result = 0;
    const clDataList* answer = nullptr;
    uint32_t sequence = 0;
    if (!RelayedReply(1026, result, answer, sequence)) return false;
    int32_t number = 0;
    if (!answer->GetNumber(number, result == 38 ? 0 : 1)) return false;
    m_callbacks->OnFourth(result, int32_t(sequence), number);
    return true;
}

bool clPersistentService::Handle(uint16_t key, bool& stopped)
{
    stopped = false;
    switch (key) {
    case 77: return HandleLoginWaitModule();
    case 93:
    case 102: FetchMessage(key); return true;
    case 200: return HandleNoServer();
    case 201:
        stopped = HandleServerLost();
        return stopped;
    case 1025: return HandleRead();
    case 1026: return HandleWrite();
    default: return false;
    }
}
