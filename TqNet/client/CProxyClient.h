// CProxyClient: the one service-client object of the process.
//
// Owns the main connection (router, then wait module), the login and friends
// services, their queues and the match results being assembled. Requests
// reach it through the flat entry points; the engines move received messages
// from the main connection into the service queues within a receive budget,
// then let the service handle its queue within a processing budget (both in
// milliseconds of clGetTimeMs). Loss of the main connection is found by the
// connection check at the start of each engine, which tells every service.
// Used under the process-wide client lock, one thread at a time.
#pragma once

#include "client/clFriendsService.h"
#include "client/clLoginService.h"
#include "client/clPersistentService.h"
#include "client/clSessionService.h"
#include "client/clLobbyService.h"

#include "connection/clResults.h"

#include <memory>

class CProxyClient : public virtual ExtAlloc::OverrideAllocOperators {
public:
    CProxyClient();
    ~CProxyClient();
    CProxyClient(const CProxyClient&) = delete;
    CProxyClient& operator=(const CProxyClient&) = delete;

    // The instance the handler reaches, null when none lives.
    static CProxyClient* Instance();

    bool ConnectProxy(const char* host, uint16_t port);
    bool DisconnectProxy();
    bool LoginRouter(const char* alias, const char* password, const char* version, uint8_t ipAdrPublic);
    bool LoginWaitModule(const char* alias);
    bool Sleep();
    bool WakeUp();
    bool ConnectFriends(int32_t status, int32_t mood);

    bool InitMatchResults(uint32_t matchId);
    bool SetMatchResult(const char* alias, uint32_t field, int32_t value);
    bool ClearMatchResult();
    bool GetLocalIPAddress(char* buffer);

    bool LoginEngine(int32_t receiveMs, int32_t processMs);
    bool FriendsEngine(int32_t receiveMs, int32_t processMs);
    // The service connection's socket, -1 without one.
    int ServiceSocket() const;
    // The sockets the session engine reads (its arena servers') and the lobby
    // engine's (its lobby servers'), at most `max`; their count.
    int SessionSockets(int* out, int max) const;
    int LobbySockets(int* out, int max) const;

    // The processing phase alone: the queue's messages go to their handlers
    // until it is empty or the budget is used.
    bool ProcessLogin(int32_t processMs);
    bool ProcessFriends(int32_t processMs);

    void CheckConnections();
    // Source 2: the main connection; other sources are the session, lobby
    // and persistent-data services', which this client does not run.
    void ReceivePending(int source, int32_t budgetMs);
    void RouteProxyMessage(CCurMessage* message);
    // The routing key of a main-connection message: its type, or the
    // answered request of a reply.
    static uint16_t ProxyKey(const CCurMessage& message);

    char m_alias[16] = {};
    char m_version[33] = {};
    char m_localAddress[129] = {};
    char m_localNetmask[129] = {};
    bool m_proxyConnected = false;
    CConnection* m_proxy = nullptr;
    clLoginService* m_login = nullptr;
    clFriendsService* m_friends = nullptr;
    clMatchResults* m_matchResults = nullptr;
    CMsgQueue* m_loginQueue = nullptr;
    CMsgQueue m_friendsQueue;

    // ---- session ----
    // Empties the session queue, resets and binds the session service and
    // sends its login; the result is the session-active flag.
    bool ConnectSession(const char* loginText, uint8_t ipAdrPublic);
    bool SessionEngine(int32_t receiveMs, int32_t processMs);
    // The processing phase alone; false once the session has ended.
    bool ProcessSession(int32_t processMs);
    // Arena messages: pings and login answers are handled at once, session
    // keys are queued, the rest is deleted.
    void RouteArenaMessage(CCurMessage* message);
    bool m_sessionActive = false;
    clSessionService* m_session = nullptr;
    CMsgQueue m_sessionQueue;
    // ---- lobby ------------------------------------------------------------------
    // The lobby login through the main connection; the lobby engine runs
    // while it is active and the lobby service keeps running.
    bool ConnectLobby(const char* games, uint8_t ipAdrPublic);
    bool LobbyEngine(int32_t receiveMs, int32_t processMs);
    // The processing phase alone; false when the lobby stopped on the way.
    bool ProcessLobby(int32_t processMs);
    // Main-connection lobby messages: queued while the lobby is active, the
    // lobby-server join answers and removals handled at once.
    void RouteLobbyRouterMessage(CCurMessage* message);
    // Lobby-server messages: queued, the lobby-server login answer handled at once.
    void RouteLobbyServerMessage(CCurMessage* message);
    bool SubmitMatchResult(int32_t groupId, int32_t serverId);
    // A null address sends the local address.
    bool GameReady(int32_t groupId, int32_t serverId, const void* data, uint32_t length, uint16_t port,
                   const char* address);
    // The first payload item as a number, or the request number of a relayed reply.
    static uint16_t SubtypeOf(const CCurMessage& message);
    std::unique_ptr<clLobbyService> m_lobby = std::make_unique<clLobbyService>();
    CMsgQueue m_lobbyQueue;
    bool m_lobbyActive = false;
    // ---- end lobby --------------------------------------------------------------

    // ---- persistent data ----
    bool StartPersistent();
    bool StopPersistent();
    bool PersistentEngine(int32_t receiveMs, int32_t processMs);
    bool ProcessPersistent(int32_t processMs);
    uint32_t ReadPrivate(const char* key, int32_t first, int32_t second);
    uint32_t WritePrivate(const char* key, int32_t first, int32_t second, const void* data, uint32_t length);
    uint32_t ReadPublic(const char* key, int32_t first, const char* player, int32_t second);
    uint32_t WritePublic(const char* key, int32_t first, int32_t second, const void* data, uint32_t length);
    bool SetPersistentCallbacks(clPersistentCallbacks* callbacks);
    // In the order the default object's setters are called: first, second,
    // then the fourth callback's function, then the third's.
    bool SetPersistentFirst(clPersistentCB::FirstFn fn);
    bool SetPersistentSecond(clPersistentCB::SecondFn fn);
    bool SetPersistentFourth(clPersistentCB::FourthFn fn);
    bool SetPersistentThird(clPersistentCB::ThirdFn fn);
    bool m_persistentActive = false;
    clPersistentService* m_persistent = nullptr;
    CMsgQueue m_persistentQueue;
    CProxyHandler* m_handler = nullptr;

private:
    // As Process, ending with false as soon as the handler says the service stopped.
    template <class Handle>
    bool ProcessStopping(CMsgQueue& queue, int32_t processMs, Handle&& handle);
    // Session and persistent-data keys of a main-connection message; true
    // when the message was taken.
    bool RouteServiceMessage(CCurMessage* message, uint16_t key);

    // Handles the queue's messages until it is empty or the budget is used.
    template <class Handle>
    bool Process(CMsgQueue& queue, int32_t processMs, Handle&& handle);
    bool HandleLogin(uint16_t key);
    bool HandleFriends(uint16_t key);
};
