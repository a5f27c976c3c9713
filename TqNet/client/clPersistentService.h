// clPersistentService: per-player records on the persistent-data server
// "persistantdata", private to the player or public, reached through the
// proxy link; results go to a clPersistentCB object. Nothing in the system
// starts it: it is offered as the proxy client carries it.
//
// CProxyHandler turns the link's answers into type-204 messages of the
// persistent queue: [result, [request type, [answer items, proxy id]]] for
// the three login steps, [result, [subtype, answer list, sequence]] for a
// relayed reply. Numbers travel as decimal texts.
//
// The forms below are the server's business and are decided here, in one place:
// - router relay 1: ["1", [address, proxy id, port, [[service, n1, n2], ...]]]
//   names the proxy that carries "persistantdata"; the link adds it with its
//   services and connects. Router relay 2: ["2", [proxy id, 38 or 39, reason]]
//   accepts or refuses the join.
// - a read answer (1025): [length, data block of exactly that length, number];
//   its failure [error]. A write answer (1026): [number]; its failure
//   [error, number]. The request number is the relay's sequence number.
// A declared length that differs from its block drops the answer before
// anything is allocated.
#pragma once

#include "client/clProxyLink.h"
#include "client/clServiceBase.h"

class CProxyHandler : public clProxyHandler {
public:
    explicit CProxyHandler(CMsgQueue* queue) : m_queue(queue) {}
    void OnRouterLogin(uint16_t proxyId, uint8_t result, const clDataList& answer) override;
    void OnJoinWaitModule(uint16_t proxyId, uint8_t result, const clDataList& answer) override;
    void OnLoginWaitModule(uint16_t proxyId, uint8_t result, const clDataList& answer) override;
    void OnRelay(uint16_t proxyId, uint16_t subtype, uint32_t sequence, const clDataList& payload) override;

    CMsgQueue* m_queue;

private:
    void Answer(uint16_t proxyId, uint8_t result, uint8_t request, const clDataList& answer);
};

class clPersistentService : public clServiceBase<clPersistentCallbacks, clPersistentCB> {
public:
    static constexpr const char* ServerName = "persistantdata";
    // The first callback's code for a server no proxy offers.
    static constexpr int32_t NoServer = 55;

    clPersistentService() = default;
    ~clPersistentService();

    // Binds the service, creating the link on first use.
    void Bind(CConnection* connection, CMsgQueue* queue, CProxyHandler* handler, const char* alias,
              const char* version);
    bool Start();
    // Closes the server's proxy when connected; the link's state after it.
    bool Stop();
    bool Running() const { return m_link && m_link->AnyProxyLoggedIn(); }
    // The main connection is gone: nothing may reach it any more.
    void RouterLost();

    uint32_t ReadPrivate(const char* key, int32_t first, int32_t second);
    uint32_t WritePrivate(const char* key, int32_t first, int32_t second, const void* data, uint32_t length);
    uint32_t ReadPublic(const char* key, int32_t first, const char* player, int32_t second);
    uint32_t WritePublic(const char* key, int32_t first, int32_t second, const void* data, uint32_t length);

    // The link's engine step for the server.
    bool LinkEngine(int32_t budgetMs);
    CCurMessage* GetMessage() { return m_link ? m_link->GetMessage() : nullptr; }

    // Router relays 1 and 2, run as soon as they arrive.
    bool HandleRouterRelay(uint16_t subtype);
    bool HandleLoginWaitModule();
    bool HandleNoServer();
    // True when the server was lost: the service then stops.
    bool HandleServerLost();
    bool HandleRead();
    bool HandleWrite();
    // Runs the handler of a key; false for a key it has none for. stopped
    // is set when the key ended the service.
    bool Handle(uint16_t key, bool& stopped);

    clProxyLink* m_link = nullptr;
    CProxyHandler* m_handler = nullptr;
    char m_alias[16] = {};
    char m_version[33] = {};

private:
    uint32_t Request(uint32_t subtype, const char* key, int32_t first, const char* player, int32_t second,
                     const char* scope, const void* data, uint32_t length, bool write);
    // The relayed reply to subtype: result, answer list and sequence number.
    bool RelayedReply(uint16_t subtype, uint8_t& result, const clDataList*& answer, uint32_t& sequence);
    const clDataList* LinkNotice(uint16_t kind);
};
