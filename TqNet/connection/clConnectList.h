// clConnectList: the server side of the connection layer.
//
// Reserves a TCP port and the UDP port above it, accepts connections, keeps
// one connection element per client under its instance id (ascending), gives
// each client a UDP connect id, pumps every element, routes datagrams by the
// connect id they carry and sends to one client or to all. Used by one thread.
#pragma once

#include "connection/clConnectElem.h"
#include "connection/clPointerMap.h"

#include <cstdint>

class clConnectList : public clPointerMap<int, clConnectElem*> {
public:
    enum ReserveMode { SearchPorts = 1, ExactPorts = 2 };

    clConnectList(uint8_t flags, int32_t keepAlive, uint8_t source, uint8_t destination, int32_t timeout);
    ~clConnectList() override;

    // The TCP port reserved, or -1. Mode 1 searches upwards from port (after
    // 65535 comes 1025) for a free pair and gives up once every port was
    // tried; mode 2 insists on port and port + 1.
    int ReservePorts(int port, int mode);
    int Accept();
    int EngineAll();
    bool EngineAll(int& removedId);
    bool Disconnect(int id);
    bool GetAddress(int id, char* out);
    clMessage* GetTCPMessage(int& id);
    clMessage* GetUDPMessage(int& id);
    clMessage* GetMessage(int& id, int& channel);
    bool SendMessage(int id, uint8_t type, uint8_t source, uint8_t destination, const clDataList& payload);
    bool QueueMessage(int id, const clMessage& message);
    bool SendGameMessage(int id, uint8_t type, uint16_t sender, uint8_t flags, const void* payload, uint32_t length);
    bool SendGameMessage(int id, const clGameMessage& message);
    bool IsUDPReady(int id);
    bool SendUDPConnectEvent(int id);
    bool Broadcast(const clMessage& message);
    clConnectElem* FindByConnectId(int connectId);

    clTCPServer* m_server = nullptr;
    clUDPProtocol* m_udp = nullptr;
    int32_t m_keepAlive;
    uint8_t m_source;
    uint8_t m_destination;
    int32_t m_timeout;
    ExtAlloc::map<int, int> m_connectIds; // connect id -> instance id

private:
    clConnectElem* Find(int id);
    void Remove(iterator it);
};
