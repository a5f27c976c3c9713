// The proxy client's service connections.
//
// CConnection owns one connection element to a service server, keyed by an
// id of its owner's choosing (0 for the proxy connection). Every liveness test
// also pumps the element. CConnectionList keeps connections in ascending id
// order and hands out received messages fairly: one call takes at most one
// message from each connection, then returns the oldest pending one.
// No locks: the process-wide client lock serialises all use.
#pragma once

#include "client/CMsgQueue.h"

#include "connection/clConnectElem.h"
#include "connection/clPointerList.h"

#include <cstdint>

class CConnection : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr int32_t ReceiveTimeout = 180;

    CConnection() = default;
    ~CConnection();
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    bool Connect(const char* address, uint16_t port, uint8_t destination, int32_t keepAlive, uint32_t id,
                 uint32_t userValue);
    bool Disconnect();
    bool IsConnected();
    bool Send(uint8_t type, uint8_t destination, const clDataList& payload);
    void GetLocalAddress(char* out);
    CCurMessage* Receive();
    // The TCP socket of a live connection, -1 without one.
    int Socket() const;

    clConnectElem* m_endpoint = nullptr;
    uint32_t m_id = 0;
    uint32_t m_userValue = 0;
    char m_address[132] = {};
    uint16_t m_port = 0;
};

class CConnectionList : public clPointerList<CConnection*> {
public:
    CConnectionList() = default;
    ~CConnectionList() override;

    CConnection* FindById(uint32_t id);
    bool Add(const char* address, uint16_t port, uint8_t destination, int32_t keepAlive, uint32_t id,
             uint32_t userValue);
    bool RemoveById(uint32_t id);
    bool DisconnectAll();
    uint32_t FirstDeadId();
    bool SendToId(uint32_t id, uint8_t type, uint8_t destination, const clDataList& payload);
    bool SendToAll(uint8_t type, uint8_t destination, const clDataList& payload);
    CCurMessage* Receive();
    void GetLocalAddress(char* buffer);
    // Writes the sockets of at most `max` live connections; their count.
    int Sockets(int* out, int max) const;

    clPointerList<CCurMessage*> m_pending;
    char m_localAddress[132] = {};
};
