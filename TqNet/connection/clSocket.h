// Socket utilities of the connection layer.
//
// clSocket remembers a handle, its kind and the WinSock number of the last
// failing call (0 after a success, -1 after a stream receive of zero bytes,
// which is how a closed peer shows). Sockets are IPv4; once opened they are
// non-blocking, and only a TCP connect waits, at most clConnectWaitMs.
// clUDPProtocol is a datagram socket opened once in server mode (bound to a
// known port) or client mode, never both. Addresses are IPv4 in network byte
// order. The process-wide local address, set by clGetHostAddress, stands in
// for the address 0 when binding, connecting or sending.
// A socket object belongs to one thread.
#pragma once

#include "connection/ExtAlloc.h"

#include "sock/WinSock.h"

#include <cstdint>

constexpr uint32_t clNoAddress = 0xFFFFFFFFu;
constexpr int clReservedRangeCount = 29;

struct clAddressRange {
    uint32_t network; // network byte order
    int32_t prefix;
};
extern const clAddressRange clReservedRanges[clReservedRangeCount];

// The process-wide local address (network order), 0 when none was set.
uint32_t clGetLocalAddressValue();
void clSetLocalAddressValue(uint32_t address);
// How long a TCP connect may wait for its answer (5000 ms; tests shorten it).
extern int clConnectWaitMs;

uint32_t clInetAddr(const char* dotted);
bool clIsInRange(uint32_t address, uint32_t network, int32_t prefix);
bool clIsReservedAddress(uint32_t address);
bool clResolveHost(const char* host, uint32_t& address);
void clAddressToText(uint32_t address, char* out);
bool clGetLocalAddresses(char* address, char* mask, int selection, int index);
bool clIsLocalAddress(const char* dotted);
bool clGetHostAddress(char* host);

class clSocket : public virtual ExtAlloc::OverrideAllocOperators {
public:
    enum Kind : uint8_t { None = 0, Stream = 1, Datagram = 2, LocalStream = 3 };

    clSocket() = default;
    ~clSocket();
    clSocket(const clSocket&) = delete;
    clSocket& operator=(const clSocket&) = delete;
    // Takes over another object's handle, error and kind, leaving it empty.
    void TakeOver(clSocket& other);

    bool CreateTCP();
    bool CreateUDP();
    bool CreateLocal();
    bool SetNonBlocking(bool on);
    bool SetNoDelay(bool on);
    bool SetReuseAddress(bool on);
    bool SetBroadcast(bool on);
    bool Bind(const char* host, uint16_t port);
    bool Bind(uint32_t address, uint16_t port);
    bool Listen();
    bool Accept(clSocket& out);
    bool Connect(const char* host, uint16_t port);
    bool Connect(uint32_t address, uint16_t port);
    int32_t Send(const void* bytes, uint32_t length);
    int32_t Receive(void* buffer, uint32_t size);
    // Send over count buffers in one call (at most WSA_MAXBUFS), in buffer
    // order, with the same result.
    int32_t SendV(const WSABUF* buffers, uint32_t count);
    int32_t SendTo(const void* bytes, uint32_t length, const char* host, uint16_t port);
    int32_t SendTo(const void* bytes, uint32_t length, uint32_t address, uint16_t port);
    int32_t ReceiveFrom(void* buffer, uint32_t size, char* address, uint16_t& port);
    int32_t ReceiveFrom(void* buffer, uint32_t size, uint32_t& address, uint16_t& port);
    bool GetPeerName(char* address, uint16_t& port);
    bool GetPeerName(uint32_t& address, uint16_t& port);
    bool GetSockName(char* address, uint16_t& port);
    bool GetSockName(uint32_t& address, uint16_t& port);
    bool Close();
    int32_t GetSocketError() const { return m_lastError; }
    void ClearError() { m_lastError = 0; }

    SOCKET m_handle = INVALID_SOCKET;
    int32_t m_lastError = 0;
    uint8_t m_kind = None;

private:
    bool Create(int type, uint8_t kind, int family = AF_INET);
    bool Check(int result);
    bool SetOption(int level, int name, bool on);
    bool Name(bool peer, uint32_t& address, uint16_t& port);
    bool Name(bool peer, char* address, uint16_t& port);
};

class clUDPProtocol : public virtual ExtAlloc::OverrideAllocOperators {
public:
    enum Mode : int32_t { Unopened = 0, Server = 1, Client = 2 };
    static constexpr uint32_t MaxDatagram = 1024;

    bool OpenServer(uint16_t port);
    bool OpenServer(uint16_t port, const char* host);
    bool OpenServer(uint16_t port, uint32_t address);
    bool OpenClient(const char* host, uint16_t remotePort, uint16_t localPort, bool connect);
    bool OpenClient(uint32_t address, uint16_t remotePort, uint16_t localPort, bool connect);
    bool OpenBroadcastClient(const char* host, uint16_t port);
    bool OpenBroadcastClient(uint32_t address, uint16_t port);
    bool Close();
    bool SendTo(const void* bytes, uint32_t length, const char* host, uint16_t port);
    bool SendTo(const void* bytes, uint32_t length, uint32_t address, uint16_t port);
    // A new copy of one waiting datagram (free with ExtAllocFree), none when
    // nothing waits, the receive fails or the datagram exceeds MaxDatagram.
    uint8_t* ReceiveFrom(char* address, uint16_t& port, uint32_t& length);
    uint8_t* ReceiveFrom(uint32_t& address, uint16_t& port, uint32_t& length);

    clSocket m_socket;
    int32_t m_mode = Unopened;
    int32_t m_error = 0;

private:
    bool OpenServerOn(uint16_t port, uint32_t address, bool reuse);
    bool OpenClientOn(uint32_t address, uint16_t remotePort, uint16_t localPort, bool connect, bool broadcast);
};
