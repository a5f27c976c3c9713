// clProxyLink: the persistent-data service's road to data servers behind
// proxy servers.
//
// A table of proxies, each with its own element (clProxyElem) that logs into
// its proxy by itself: router login, wait-module join, reconnect and
// wait-module login. Each proxy lists the named services it offers. Requests
// to a service travel to its proxy as relays (type 204: [subtype, sequence
// number, payload], numbers as decimal texts); the proxy's answers and relays
// go to the handler, and the link's own notices (200: no proxy lists the
// service; 201: an open service was lost) wait in its reply list.
// Connects never wait: the element finishes them in its pump.
// No lock: the client lock serialises every call.
#pragma once

#include "client/CConnectAttempt.h"
#include "client/CConnectionList.h"

#include "connection/clMessageLog.h"
#include "connection/clPointerList.h"

#include <map>

// The SDK's handler interface, called by the proxy elements.
class clProxyHandler : public virtual ExtAlloc::OverrideAllocOperators {
public:
    virtual ~clProxyHandler() = default;
    virtual void OnRouterLogin(uint16_t, uint8_t, const clDataList&) {}
    virtual void OnJoinWaitModule(uint16_t, uint8_t, const clDataList&) {}
    virtual void OnLoginWaitModule(uint16_t, uint8_t, const clDataList&) {}
    virtual void OnRelay(uint16_t proxyId, uint16_t subtype, uint32_t sequence, const clDataList& payload) = 0;
};

class clProxyMessage : public virtual ExtAlloc::OverrideAllocOperators {
public:
    clProxyMessage(uint8_t type, const clDataList& data) : m_type(type), m_data(new clDataList(data)) {}
    ~clProxyMessage() { delete m_data; }
    clProxyMessage(const clProxyMessage&) = delete;
    clProxyMessage& operator=(const clProxyMessage&) = delete;
    uint8_t m_type;
    clDataList* m_data;
};

class clProxyElem : public clConnectElem {
public:
    static constexpr int32_t KeepAlive = 30, ReceiveTimeout = 180;
    static constexpr uint8_t KindSource = 8, KindDestination = 11;
    enum State : uint8_t { Disconnected = 0, LoggingIn = 1, LoggedIn = 2 };

    clProxyElem(uint16_t proxyId, const char* address, uint16_t port, clProxyHandler* handler);
    ~clProxyElem();

    // Appends a relay to the out list; its sequence number.
    uint32_t Queue(uint32_t subtype, const clDataList& payload);
    // Starts the connect and queues the router login; false when the connect
    // cannot start.
    bool ConnectAndLogin(const char* alias, const char* version);
    bool Disconnect();
    bool Engine(int32_t budgetMs);

    char m_address[129] = {};
    uint16_t m_port = 0;
    uint8_t m_state = Disconnected;
    clProxyHandler* m_handler;
    uint32_t m_nextSequence = 1;
    clPointerList<clProxyMessage*> m_out;
    clMessageLog* m_trace = nullptr;
    uint16_t m_proxyId;

private:
    bool StartConnect(const char* address, uint16_t port);
    void Trace(const char* text);
    void Handle(const clTqMessage& message);
    void RouterLoginStep(uint8_t result, const clDataList& list);
    void JoinStep(uint8_t result, const clDataList& list);
    void WaitLoginStep(uint8_t result, const clDataList& list);
    void Send(uint8_t type, const clDataList& payload);
    CConnectAttempt m_connect;
    ExtAlloc::string m_pendingFailure; // the trace line of a connect that fails
    bool m_toWaitModule = false;
};

struct clProxyLinkRecord : public virtual ExtAlloc::OverrideAllocOperators {
    clProxyLinkRecord(uint16_t id, uint16_t type, const clDataList& data) : m_id(id), m_type(type), m_data(new clDataList(data)) {}
    ~clProxyLinkRecord() { delete m_data; }
    clProxyLinkRecord(const clProxyLinkRecord&) = delete;
    clProxyLinkRecord& operator=(const clProxyLinkRecord&) = delete;
    uint16_t m_id;
    uint16_t m_type;
    clDataList* m_data;
    // A held request's relay subtype.
    uint32_t m_subtype = 0;
};

struct clProxyService {
    uint16_t m_id = 0;
    char m_name[33] = {};
    uint16_t m_number1 = 0, m_number2 = 0;
    uint8_t m_open = 0;
    bool Is(const char* name, uint16_t n1, uint16_t n2) const;
};

struct clProxyEntry {
    char m_address[129] = {};
    uint16_t m_port = 0;
    uint8_t m_state = 0; // 0 idle, 1 joining, 2 logged in
    clProxyElem* m_elem = nullptr;
    std::map<uint16_t, clProxyService> m_services;
    uint16_t m_opening = 0;
};

class clProxyLink : public virtual ExtAlloc::OverrideAllocOperators {
public:
    clProxyLink(CConnection* router, clProxyHandler* handler, const char* alias, const char* version);
    ~clProxyLink();
    clProxyLink(const clProxyLink&) = delete;
    clProxyLink& operator=(const clProxyLink&) = delete;

    void Shutdown();
    bool AddProxy(uint16_t proxyId, const char* address, uint16_t port);
    bool RemoveProxy(uint16_t proxyId);
    void RemoveAllProxies();
    bool ConnectProxy(uint16_t proxyId);
    bool SetProxyLoggedIn(uint16_t proxyId);
    bool HasProxy(uint16_t proxyId) const;
    bool AnyProxyLoggedIn() const;
    bool AddService(uint16_t proxyId, const char* name, uint16_t n1, uint16_t n2);
    uint16_t FindProxyOfService(const char* name, uint16_t n1, uint16_t n2) const;
    uint16_t FindOpenProxyOfService(const char* name, uint16_t n1, uint16_t n2) const;
    uint16_t FindServiceId(uint16_t proxyId, const char* name, uint16_t n1, uint16_t n2) const;
    bool GetServiceName(uint16_t proxyId, uint16_t serviceId, char* out) const;
    bool IsServiceOpen(const char* name, uint16_t n1, uint16_t n2) const;
    bool MarkServiceOpen(uint16_t proxyId, uint16_t serviceId);
    bool RemoveService(uint16_t proxyId, const char* name, uint16_t n1, uint16_t n2);
    bool RemoveAllServices(uint16_t proxyId);
    bool OpenService(const char* name, uint16_t n1, uint16_t n2);
    uint32_t Send(const char* name, uint16_t n1, uint16_t n2, uint32_t subtype, const clDataList& payload);
    uint32_t SendToProxy(uint16_t proxyId, uint32_t subtype, const clDataList& payload);
    bool Broadcast(uint32_t subtype, const clDataList& payload);
    bool Engine(const char* name, uint16_t n1, uint16_t n2, int32_t budgetMs);
    bool ProxyFailed(uint16_t proxyId, int32_t reason);
    void OnAnswer(uint16_t proxyId, uint8_t result, int32_t reason);
    bool DropProxy(uint16_t proxyId);
    void DropAllProxies();
    bool DropProxyOfService(const char* name, uint16_t n1, uint16_t n2);
    CCurMessage* GetMessage();

    uint16_t m_nextServiceId = 0;
    CConnection* m_router;
    clProxyHandler* m_handler;
    clPointerList<clProxyLinkRecord*> m_replies;
    clPointerList<clProxyLinkRecord*> m_held;
    std::map<uint16_t, clProxyEntry> m_proxies;
    char m_alias[16] = {};
    char m_version[33] = {};

private:
    void Notice(uint16_t id, const char* kind, const char* name, uint16_t n1, uint16_t n2);
    void RemoveRepliesOf(uint16_t proxyId);
    clProxyEntry* Entry(uint16_t proxyId);
};
