/*
 * Moves received messages from several connections into one queue per service and runs the service
 * handlers on them, with separate time budgets for receiving and processing. An engine checks the
 * connections, lets ReceivePending read messages that the Route methods queue or delete, and then
 * runs a loop that peeks at the head's key and calls its handler. The login and friends engines
 * read the same main connection, so either of them may fill queues that another engine empties.
 * Handlers take their messages from the queue themselves, so the loops compare the queue's length
 * before and after a call to see whether one was consumed.
 */
#include "client/CProxyClient.h"

#include "client/ListenerWake.h"
#include "connection/clConnectElem.h"
#include "connection/clSocket.h"
#include "connection/clTrace.h"

#include <cstring>

namespace {

// Returns a reference so that the constructor and destructor can set the pointer through it.
CProxyClient*& TheInstance()
{
    static CProxyClient* instance = nullptr;
    return instance;
}

// Null text gives an empty string. Capacity counts the terminator and must be at least 1, or
// capacity - 1 would wrap around. A 20-character alias copied into the 16-byte m_alias keeps its
// first 15 characters.
void CopyCut(char* out, const char* text, size_t capacity)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n >= capacity) n = capacity - 1;
    if (n) std::memcpy(out, text, n);
    out[n] = '\0';
}

// The processing budget's stopwatch: restarted before each phase.
int32_t g_stopwatchStart = 0;
// All phases share this one start time, so they must not nest: a Restart inside a handler would
// give the outer loop a fresh budget.
void Restart() { g_stopwatchStart = clGetTimeMs(); }
int32_t Elapsed() { return clGetTimeMs() - g_stopwatchStart; }

// The keys here and in IsFriendsKey must agree with the cases of HandleLogin and HandleFriends. A
// key missing here is deleted on arrival, and one missing there is queued only to be dropped by
// Process.
bool IsLoginKey(uint16_t k) { return k == 1 || k == 19 || k == 77 || k == 93 || k == 98 || k == 102 || k == 181; }
bool IsFriendsKey(uint16_t k)
{
    switch (k) {
    case 8: case 74: case 75: case 76: case 78: case 81: case 87: case 88: case 90: case 91: case 101: case 133:
    case 152: case 200:
        return true;
    default:
        return false;
    }
}

} // namespace

CProxyClient::CProxyClient()
{
    m_loginQueue = new CMsgQueue;
    m_login = new clLoginService;
    m_friends = new clFriendsService;
    m_session = new clSessionService;
    m_persistent = new clPersistentService;
    // The queue is a member object, so it is already built when its address is taken here, and it
    // outlives the handler, which the destructor's body deletes.
    m_handler = new CProxyHandler(&m_persistentQueue);
    clInitTimer();
    // The first interface in a private range; a public one is asked for later.
    if (!clGetLocalAddresses(m_localAddress, m_localNetmask, 0, 0)) m_localAddress[0] = m_localNetmask[0] = '\0';
    TheInstance() = this;
}

CProxyClient::~CProxyClient()
{
    // Only the registered instance clears the pointer, so destroying an older client leaves a
    // newer one reachable.
    if (TheInstance() == this) TheInstance() = nullptr;
    delete m_proxy;
    delete m_loginQueue;
    delete m_login;
    delete m_friends;
    delete m_session;
    delete m_matchResults;
    delete m_handler;
    delete m_persistent;
}

CProxyClient* CProxyClient::Instance() { return TheInstance(); }

bool CProxyClient::ConnectProxy(const char* host, uint16_t port)
{
    // m_proxy exists only while m_proxyConnected is set, so a second call reuses the live
    // connection object, for example to move from the router to the wait module. If that attempt
    // fails, the cleanup is left to CheckConnections.
    if (m_proxy) return m_login->Connect(host, port);
    m_proxy = new CConnection;
    m_login->Init(m_proxy, m_loginQueue);
    m_proxyConnected = m_login->Connect(host, port);
    if (!m_proxyConnected) {
        delete m_proxy;
        m_proxy = nullptr;
        // Init bound the login service to the connection just deleted, so the service is reset
        // along with it. The null pointer lets the next call start afresh.
        m_login->Reset();
    }
    return m_proxyConnected;
}

bool CProxyClient::DisconnectProxy()
{
    if (!m_proxyConnected) return false;
    // The flag and the connection object stay as they are here. CheckConnections releases them and
    // informs the services once IsConnected turns false.
    m_login->Disconnect();
    return true;
}

bool CProxyClient::LoginRouter(const char* alias, const char* password, const char* version, uint8_t ipAdrPublic)
{
    // The cut copies are kept for the session, lobby and persistent services, which receive them
    // when they are bound later. The login itself is sent with the caller's full strings.
    CopyCut(m_alias, alias, sizeof m_alias);
    CopyCut(m_version, version, sizeof m_version);
    return m_login->LoginRouter(alias, password, version, ipAdrPublic);
}

bool CProxyClient::LoginWaitModule(const char* alias)
{
    CopyCut(m_alias, alias, sizeof m_alias);
    return m_login->LoginWaitModule(alias);
}

bool CProxyClient::Sleep()
{
    const bool ok = m_login->Sleep();
    // The session call stands before && so that it runs even when the login service failed. The
    // result is true only if both succeeded.
    return m_sessionActive ? m_session->Sleep() && ok : ok;
}

bool CProxyClient::WakeUp()
{
    const bool ok = m_login->WakeUp();
    return m_sessionActive ? m_session->WakeUp() && ok : ok;
}

bool CProxyClient::ConnectFriends(int32_t status, int32_t mood)
{
    if (!m_proxyConnected || !m_proxy) return false;
    // Emptied before the new login, so that leftovers of an earlier one are not handled as its
    // answers.
    m_friendsQueue.Clear();
    m_friends->Init(m_proxy, &m_friendsQueue);
    return m_friends->Login(status, mood);
}

bool CProxyClient::InitMatchResults(uint32_t matchId)
{
    // One result set is assembled at a time. A second call fails until ClearMatchResult has
    // removed the first, so collected fields are not lost by accident.
    if (m_matchResults) return false;
    m_matchResults = new clMatchResults(matchId);
    return true;
}

bool CProxyClient::SetMatchResult(const char* alias, uint32_t field, int32_t value)
{
    if (!m_matchResults) return false;
    // A null alias becomes an empty string, because a string must not be constructed from a null
    // pointer.
    m_matchResults->SetPlayerField(ExtAlloc::string(alias ? alias : ""), field, value);
    return true;
}

bool CProxyClient::ClearMatchResult()
{
    if (!m_matchResults) return false;
    delete m_matchResults;
    m_matchResults = nullptr;
    return true;
}

bool CProxyClient::GetLocalIPAddress(char* buffer)
{
    // The lookup runs only if none has succeeded yet. A success is kept for later calls, and a
    // failure leaves the address empty so that the next call tries again.
    if (!m_localAddress[0] && !clGetLocalAddresses(m_localAddress, m_localNetmask, 2, 0)) {
        m_localAddress[0] = m_localNetmask[0] = '\0';
        return false;
    }
    // Up to 129 bytes are written, terminator included, so the caller's buffer must be as large as
    // m_localAddress.
    CopyCut(buffer, m_localAddress, sizeof m_localAddress);
    return true;
}

void CProxyClient::CheckConnections()
{
    if (m_proxyConnected && !m_proxy->IsConnected()) {
        // The login service hears of the loss while the connection object still exists; only then
        // is it deleted and are the other services told. The session and lobby flags are left
        // alone, since their engines clear them after asking the service whether it still runs.
        m_login->OnDisconnected();
        m_proxyConnected = false;
        delete m_proxy;
        m_proxy = nullptr;
        m_login->Reset();
        m_friends->Reset();
        if (m_sessionActive) m_session->AllArenasLost();
        if (m_lobbyActive) m_lobby->RouterLost();
        m_persistent->RouterLost();
    }
    // These two checks run whether or not the main connection is up, because arena and lobby
    // servers have connections of their own.
    if (m_sessionActive && !m_session->CheckArenas()) m_session->ArenasFailed();
    if (m_lobbyActive && !m_lobby->IsAlive()) m_lobby->HandleIdle();
}

// Unlike CMsgPeekKey, this leaves a relay under its outer type, so that a 204 reaches its case in
// RouteServiceMessage. A reply to request 98 gets key 98 and goes to the login queue. A reply
// without a one-byte request block gets 0, which no service claims, and is deleted.
uint16_t CProxyClient::ProxyKey(const CCurMessage& message)
{
    if (message.m_type == TqSUCCESS || message.m_type == TqFAIL) return CMsgRequestType(message, false);
    return message.m_type;
}

void CProxyClient::RouteProxyMessage(CCurMessage* message)
{
    if (message->m_type == clLobbyMsg) return RouteLobbyRouterMessage(message);
    const uint16_t key = ProxyKey(*message);
    // True means the message has been queued or deleted, so it must not be touched afterwards.
    if (RouteServiceMessage(message, key)) return;
    if (IsLoginKey(key)) m_loginQueue->Push(message);
    else if (IsFriendsKey(key)) {
        m_friendsQueue.Push(message);
        WakeTqListeners(); // another listener read it: the friends listener handles it now
    }
    else delete message; // no service of this client takes it
}

// Source 2 is the main connection, 4 the session's arenas, 8 the lobby servers and 16 the
// persistent service; any other value reads nothing. The budget is tested after a message has been
// routed, so even a budget of 0 lets one waiting message through. The active flags are tested
// again on each turn because routing can run handlers.
void CProxyClient::ReceivePending(int source, int32_t budgetMs)
{
    Restart();
    if (source == 16) {
        while (m_persistentActive) {
            CCurMessage* message = m_persistent->GetMessage();
            if (!message) break;
            // Key 0 is how PeekType reports an empty queue, so such a message would hide
            // everything queued behind it.
            if (CMsgPeekKey(*message) == 0) delete message;
            else m_persistentQueue.Push(message);
            if (Elapsed() > budgetMs) break;
        }
        return;
    }
    if (source == 4) {
        while (m_sessionActive) {
            CCurMessage* message = m_session->GetMessage();
            if (!message) break;
            RouteArenaMessage(message);
            if (Elapsed() > budgetMs) break;
        }
        return;
    }
    if (source == 8) {
        while (m_lobbyActive) {
            CCurMessage* message = m_lobby->GetMessage();
            if (!message) break;
            RouteLobbyServerMessage(message);
            if (Elapsed() > budgetMs) break;
        }
        return;
    }
    if (source != 2) return;
    while (m_proxyConnected && m_proxy) {
        CCurMessage* message = m_proxy->Receive();
        if (!message) break;
        RouteProxyMessage(message);
        if (Elapsed() > budgetMs) break;
    }
}

template <class Handle>
bool CProxyClient::Process(CMsgQueue& queue, int32_t processMs, Handle&& handle)
{
    Restart();
    // A budget of 0 handles nothing, since the time is tested before the first message as well as
    // after each one.
    if (Elapsed() >= processMs) return true;
    for (;;) {
        const uint16_t key = queue.PeekType();
        if (key == 0) return true;
        // A handler that took nothing (its service has no queue yet) must not
        // leave the head in place, or the loop would spin on it.
        const size_t before = queue.Count();
        // Take gives up ownership, so the dropped message is deleted here; deleting null is
        // harmless if nothing matched. The comparison relies on a handler not adding to its own
        // queue, as one taken and one added would look like none taken.
        if (!handle(key) || queue.Count() == before) delete queue.Take(key);
        if (Elapsed() >= processMs) return true;
    }
}

bool CProxyClient::HandleLogin(uint16_t key)
{
    switch (key) {
    case 1: m_login->HandleNewUser(); return true;
    case 19: m_login->HandlePlayerInfo(); return true;
    case 77: m_login->HandleLoginWaitModule(); return true;
    case 93: m_login->HandleJoinWaitModule(); return true;
    case 98:
        m_login->HandleModifyUser();
        // Removes the first message that still matches 98 after the handler has run. Take returns
        // null when there is none.
        delete m_loginQueue->Take(98);
        return true;
    case 102: m_login->HandleLoginRouter(); return true;
    case 181: m_login->HandleSystemPage(); return true;
    default: return false;
    }
}

bool CProxyClient::HandleFriends(uint16_t key)
{
    clFriendsService& f = *m_friends;
    switch (key) {
    case 8: f.HandleSearchPlayer(); return true;
    case 74: f.HandleUpdateFriend(); return true;
    case 75: f.HandleAddFriend(); return true;
    case 76: f.HandleDelFriend(); return true;
    case 78: f.HandleLoginFriends(); return true;
    case 81: f.HandleStatusChange(); return true;
    case 87: f.HandleGetSession(); return true;
    case 88: f.HandlePagePlayer(); return true;
    case 90: f.HandlePeerMsg(); return true;
    case 91: f.HandlePeerPlayer(); return true;
    case 101: f.HandlePager(); return true;
    case 133: f.HandleChangeFriend(); return true;
    case 152: f.HandlePlayerScores(); return true;
    case 200: f.HandleWebGame(); return true;
    default: return false;
    }
}

// The result only tells whether the main connection was up at the check, because the processing
// phase for login returns true in every case. Messages for other services read here are routed to
// those services as well.
bool CProxyClient::LoginEngine(int32_t receiveMs, int32_t processMs)
{
    CheckConnections();
    if (!m_proxyConnected) return false;
    ReceivePending(2, receiveMs);
    return ProcessLogin(processMs);
}

int CProxyClient::ServiceSocket() const { return m_proxyConnected && m_proxy ? m_proxy->Socket() : -1; }

int CProxyClient::SessionSockets(int* out, int max) const
{
    // The arena list is tested as well as the flag, so a session without one reports no sockets.
    return m_sessionActive && m_session && m_session->m_arenas ? m_session->m_arenas->Sockets(out, max) : 0;
}

int CProxyClient::LobbySockets(int* out, int max) const
{
    return m_lobbyActive && m_lobby->m_list ? m_lobby->m_list->Sockets(out, max) : 0;
}

bool CProxyClient::FriendsEngine(int32_t receiveMs, int32_t processMs)
{
    CheckConnections();
    if (!m_proxyConnected) return false;
    ReceivePending(2, receiveMs);
    return ProcessFriends(processMs);
}

bool CProxyClient::ProcessLogin(int32_t processMs)
{
    return Process(*m_loginQueue, processMs, [this](uint16_t key) { return HandleLogin(key); });
}

bool CProxyClient::ProcessFriends(int32_t processMs)
{
    return Process(m_friendsQueue, processMs, [this](uint16_t key) { return HandleFriends(key); });
}

// ---- session ----

namespace {
// Keys 94, 143, 145 and 169 are also accepted from the main connection by RouteServiceMessage and
// end in the same queue. Keys 82, 141 and 144 are accepted only there, so an arena message
// carrying one of them is deleted.
bool IsSessionKey(uint16_t k)
{
    switch (k) {
    case 17: case 26: case 27: case 28: case 31: case 33: case 34: case 40: case 48: case 51: case 60: case 94:
    case 99: case 139: case 142: case 143: case 145: case 147: case 148: case 166: case 169: case 182: case 183:
    case 202: case 205: case 211: case 212:
        return true;
    default:
        return false;
    }
}
} // namespace

bool CProxyClient::RouteServiceMessage(CCurMessage* message, uint16_t key)
{
    switch (key) {
    case 82: case 141: case 144: case 94: case 143: case 145: case 169:
        if (!m_sessionActive) {
            delete message;
            return true;
        }
        // Queued before the handler is called, because handlers find their message in the queue.
        // Keys 82, 141 and 144 are handled during the receive phase; the other four wait for
        // ProcessSession.
        m_sessionQueue.Push(message);
        if (key == 82) m_session->HandleJoinArena();
        else if (key == 141) m_session->HandleArenaNew();
        else if (key == 144) m_session->HandleArenaRemoved();
        WakeTqListeners(); // read by another listener: the session listener handles it now
        return true;
    case 204: {
        // A relay without a readable key could never be taken from the queue.
        if (!m_persistentActive || CMsgPeekKey(*message) == 0) {
            delete message;
            return true;
        }
        // Read before Push, which takes ownership and may delete the message. The lobby and arena
        // routes keep the same order.
        const uint16_t subtype = SubtypeOf(*message);
        m_persistentQueue.Push(message);
        if (subtype == 1 || subtype == 2) m_persistent->HandleRouterRelay(subtype);
        return true;
    }
    default:
        return false;
    }
}

void CProxyClient::RouteArenaMessage(CCurMessage* message)
{
    if (!m_sessionActive) {
        delete message;
        return;
    }
    const uint16_t key = ProxyKey(*message);
    // The answer to 104 counts only as a reply: a plain message of type 104 falls through to the
    // session keys, is not among them and is deleted.
    if (message->m_type == 59 || ((message->m_type == TqSUCCESS || message->m_type == TqFAIL) && key == 104)) {
        m_sessionQueue.Push(message);
        // The key alone tells the two apart here, being 59 for a ping and 104 for a login answer.
        if (key == 59) m_session->HandlePing();
        else m_session->HandleLoginArena();
        return;
    }
    if (IsSessionKey(key)) m_sessionQueue.Push(message);
    else delete message;
}

bool CProxyClient::ConnectSession(const char* loginText, uint8_t ipAdrPublic)
{
    if (!m_proxyConnected || !m_proxy) return false;
    m_sessionQueue.Clear();
    // The order matters: old messages go first, then the old state, and only then is the service
    // bound to the current connection and the login sent.
    m_session->Reset();
    m_session->Init(m_proxy, &m_sessionQueue, m_alias);
    m_sessionActive = m_session->Login(loginText, ipAdrPublic);
    // Mirrors the result into the service, which ends the session by clearing m_active;
    // SessionEngine and ProcessSession watch for that.
    m_session->m_active = m_sessionActive ? 1 : 0;
    return m_sessionActive;
}

bool CProxyClient::SessionEngine(int32_t receiveMs, int32_t processMs)
{
    if (!m_sessionActive) return false;
    CheckConnections();
    // Tested after CheckConnections, so that a loss which makes the service clear m_active ends
    // the session in this same call. The main connection is not required, so a session may
    // continue without it.
    if (!m_session->m_active) {
        m_sessionActive = false;
        m_session->Reset();
        return false;
    }
    ReceivePending(4, receiveMs);
    return ProcessSession(processMs);
}

bool CProxyClient::ProcessSession(int32_t processMs)
{
    return ProcessStopping(m_sessionQueue, processMs, [this](uint16_t key) {
        m_session->Handle(key);
        // Only key 139 can end the loop early. If m_active is cleared while another key is
        // handled, the next SessionEngine call notices it.
        if (key != 139 || m_session->m_active) return false;
        m_sessionActive = false;
        m_session->Reset();
        return true;
    });
}

// The handler's result means stop, not handled as in Process, so the queue's length alone decides
// whether the head must be dropped.
template <class Handle>
bool CProxyClient::ProcessStopping(CMsgQueue& queue, int32_t processMs, Handle&& handle)
{
    Restart();
    if (Elapsed() >= processMs) return true;
    for (;;) {
        const uint16_t key = queue.PeekType();
        if (key == 0) return true;
        const size_t before = queue.Count();
        const bool stop = handle(key);
        // A key without a handler, or a handler that took nothing, must not
        // leave the head in place.
        if (queue.Count() == before) delete queue.Take(key);
        // Comes after the drop, so that the message which stopped the service is not left at the
        // head for a later run.
        if (stop) return false;
        if (Elapsed() >= processMs) return true;
    }
}

// Looks at the payload only, whatever the message type. Item 0 holding 5 gives 5; item 0 holding
// TqSUCCESS with a nested list at item 1 that starts with 2 gives 2, and without that list 0. The
// number is read as 32 bits and cut to its low 16, so 65537 becomes 1.
uint16_t CProxyClient::SubtypeOf(const CCurMessage& message)
{
    int32_t subtype = 0;
    if (!message.m_data || !message.m_data->GetNumber(subtype, 0)) return 0;
    if (subtype == TqSUCCESS || subtype == TqFAIL) {
        clDataList* nested = nullptr;
        subtype = 0;
        if (message.m_data->GetListItemAt(nested, 1)) nested->GetNumber(subtype, 0);
    }
    return uint16_t(subtype);
}

// ---- lobby ----------------------------------------------------------------------

bool CProxyClient::ConnectLobby(const char* games, uint8_t ipAdrPublic)
{
    if (!m_proxyConnected || !m_proxy) return false;
    m_lobbyQueue.Clear();
    m_lobby->Reset();
    m_lobby->Init(m_proxy, &m_lobbyQueue, m_alias, m_localAddress, m_localNetmask);
    // Set after Reset and before the login, because LobbyEngine shuts the lobby down as soon as
    // IsRunning is false.
    m_lobby->SetRunning(true);
    m_lobbyActive = m_lobby->LobbyLogin(games, ipAdrPublic);
    return m_lobbyActive;
}

void CProxyClient::RouteLobbyRouterMessage(CCurMessage* message)
{
    // A message whose key reads as 0 would stop the engine at the queue's head.
    if (!m_lobbyActive || !message->m_data || CMsgPeekKey(*message) == 0) {
        delete message;
        return;
    }
    const uint16_t subtype = SubtypeOf(*message);
    m_lobbyQueue.Push(message);
    // Only these two subtypes are handled during the receive phase. The others stay queued for
    // ProcessLobby.
    if (subtype == clLobbyJoinNumber) m_lobby->HandleLobbySrvJoin();
    else if (subtype == 19) m_lobby->HandleLobbySrvRemoved();
    WakeTqListeners(); // read by another listener: the lobby listener handles it now
}

void CProxyClient::RouteLobbyServerMessage(CCurMessage* message)
{
    if (!message->m_data) {
        delete message;
        return;
    }
    // Tested before the key, so a login answer is handled even if its key reads as 0. It cannot
    // block the queue's head in the way other keyless messages would, provided its handler takes
    // it.
    if (SubtypeOf(*message) == clLobbyServerLogin) {
        m_lobbyQueue.Push(message);
        m_lobby->HandleLobbySrvLogin();
        return;
    }
    if (CMsgPeekKey(*message) == 0) {
        clWarnTrace("Lobby server %u: message type %d without a lobby number dropped\n", unsigned(message->m_source),
                    int(message->m_type));
        delete message;
        return;
    }
    // No listener is woken, since LobbyEngine reads this source itself and processes the queue
    // next.
    m_lobbyQueue.Push(message);
}

bool CProxyClient::LobbyEngine(int32_t receiveMs, int32_t processMs)
{
    if (!m_lobbyActive) return false;
    CheckConnections();
    // The running state is read after CheckConnections, so a stop caused by a lost connection
    // takes effect before anything is received.
    if (!m_lobby->IsRunning()) {
        m_lobbyActive = false;
        m_lobby->Reset();
        return false;
    }
    ReceivePending(8, receiveMs);
    return ProcessLobby(processMs);
}

bool CProxyClient::ProcessLobby(int32_t processMs)
{
    Restart();
    if (Elapsed() >= processMs) return true;
    for (;;) {
        // Emptiness is judged by the count, not by the key, so a head with key 0 is still seen and
        // removed.
        const size_t before = m_lobbyQueue.Count();
        if (before == 0) return true;
        const uint16_t key = m_lobbyQueue.PeekType();
        bool handled = false;
        if (key != 0) m_lobby->Dispatch(key, handled);
        // A key without handler, or a handler that took nothing, must not
        // leave the head in place.
        if (!handled || m_lobbyQueue.Count() == before) delete m_lobbyQueue.Take(key);
        // Last resort for a head that Take could not match. With key 0, for instance, Dispatch is
        // skipped and Take(0) may find nothing; TakeFirst then removes the head, so the loop still
        // advances.
        if (m_lobbyQueue.Count() == before) {
            clWarnTrace("Lobby message of key %d matches no key: dropped\n", int(key));
            delete m_lobbyQueue.TakeFirst();
        }
        // Only the server-lost key ends the loop here. A stop during any other message is found by
        // the next LobbyEngine call.
        if (key == clLobbyServerLostNumber && !m_lobby->IsRunning()) {
            m_lobbyActive = false;
            m_lobby->Reset();
            return false;
        }
        if (Elapsed() >= processMs) return true;
    }
}

bool CProxyClient::SubmitMatchResult(int32_t groupId, int32_t serverId)
{
    if (!m_matchResults) return false;
    // The results are copied into a temporary list and the collected set is kept, so it can be
    // extended or submitted again until ClearMatchResult.
    clDataList results;
    m_matchResults->ToDataList(&results);
    return m_lobby->SubmitMatchResults(groupId, serverId, results);
}

bool CProxyClient::GameReady(int32_t groupId, int32_t serverId, const void* data, uint32_t length, uint16_t port,
                             const char* address)
{
    // The local address is an empty string as long as no address lookup has succeeded.
    return m_lobby->GameReady(groupId, serverId, data, length, address ? address : m_localAddress, port);
}
// ---- persistent data ----

bool CProxyClient::StartPersistent()
{
    if (!m_proxyConnected || !m_proxy) return false;
    if (m_persistentActive) return true;
    // The alias and version come from the earlier login calls, so those have to precede this one.
    // Starting again while active changes nothing and reports success.
    m_persistent->Bind(m_proxy, &m_persistentQueue, m_handler, m_alias, m_version);
    m_persistentActive = m_persistent->Start();
    return m_persistentActive;
}

bool CProxyClient::StopPersistent()
{
    // The flag takes the result of Stop. If that is true, the engine goes on receiving until a
    // handler reports the stop in ProcessPersistent. The caller gets true either way.
    m_persistentActive = m_persistent->Stop();
    return true;
}

bool CProxyClient::PersistentEngine(int32_t receiveMs, int32_t processMs)
{
    // Runs before any check, so the link is served even while the persistent service is inactive.
    // ReceivePending then starts its own count of the same receive budget.
    m_persistent->LinkEngine(receiveMs);
    CheckConnections();
    if (!m_persistentActive) return false;
    ReceivePending(16, receiveMs);
    return ProcessPersistent(processMs);
}

bool CProxyClient::ProcessPersistent(int32_t processMs)
{
    return ProcessStopping(m_persistentQueue, processMs, [this](uint16_t key) {
        bool stopped = false;
        m_persistent->Handle(key, stopped);
        // Clearing the flag makes later PersistentEngine calls return false and
        // RouteServiceMessage delete further 204 relays.
        if (stopped) m_persistentActive = false;
        return stopped;
    });
}

uint32_t CProxyClient::ReadPrivate(const char* key, int32_t first, int32_t second)
{
    return m_persistent->ReadPrivate(key, first, second);
}
uint32_t CProxyClient::WritePrivate(const char* key, int32_t first, int32_t second, const void* data, uint32_t length)
{
    return m_persistent->WritePrivate(key, first, second, data, length);
}
uint32_t CProxyClient::ReadPublic(const char* key, int32_t first, const char* player, int32_t second)
{
    return m_persistent->ReadPublic(key, first, player, second);
}
uint32_t CProxyClient::WritePublic(const char* key, int32_t first, int32_t second, const void* data, uint32_t length)
{
    return m_persistent->WritePublic(key, first, second, data, length);
}
bool CProxyClient::SetPersistentCallbacks(clPersistentCallbacks* callbacks) { return m_persistent->SetCallbacks(callbacks); }
// Each of these registrations hands the service a setter together with the function for it, so the
// client stores no callback itself.
bool CProxyClient::SetPersistentFirst(clPersistentCB::FirstFn fn) { return m_persistent->Register(&clPersistentCB::SetFirst, fn); }
bool CProxyClient::SetPersistentSecond(clPersistentCB::SecondFn fn) { return m_persistent->Register(&clPersistentCB::SetSecond, fn); }
bool CProxyClient::SetPersistentFourth(clPersistentCB::FourthFn fn) { return m_persistent->Register(&clPersistentCB::SetFourth, fn); }
bool CProxyClient::SetPersistentThird(clPersistentCB::ThirdFn fn) { return m_persistent->Register(&clPersistentCB::SetThird, fn); }
