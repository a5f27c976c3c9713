#include "connection/clSocket.h"

#include "connection/clTrace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/un.h>

namespace {

std::atomic<uint32_t> g_localAddress{0};

uint32_t Parse(const char* text)
{
    in_addr a;
    return text && inet_pton(AF_INET, text, &a) == 1 ? a.s_addr : 0;
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address ? address : g_localAddress.load();
    sa.sin_port = htons(port);
    return sa;
}

// The first IPv4 address of a host name.
bool LookUp(const char* host, uint32_t& address)
{
    if (!host || !*host) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return false;
    address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(list);
    return true;
}

} // namespace

// Built as the service has always listed it; some blocks here are public today.
const clAddressRange clReservedRanges[clReservedRangeCount] = {
    {Parse("0.0.0.0"), 7},       {Parse("2.0.0.0"), 8},      {Parse("5.0.0.0"), 8},      {Parse("10.0.0.0"), 8},
    {Parse("23.0.0.0"), 8},      {Parse("27.0.0.0"), 8},     {Parse("31.0.0.0"), 8},     {Parse("69.0.0.0"), 8},
    {Parse("70.0.0.0"), 7},      {Parse("72.0.0.0"), 5},     {Parse("82.0.0.0"), 7},     {Parse("84.0.0.0"), 6},
    {Parse("88.0.0.0"), 5},      {Parse("96.0.0.0"), 3},     {Parse("127.0.0.0"), 8},    {Parse("128.0.0.0"), 16},
    {Parse("128.66.0.0"), 16},   {Parse("169.254.0.0"), 16}, {Parse("172.16.0.0"), 12},  {Parse("191.255.0.0"), 16},
    {Parse("192.0.0.0"), 19},    {Parse("192.0.48.0"), 20},  {Parse("192.0.64.0"), 18},  {Parse("192.0.128.0"), 17},
    {Parse("192.168.0.0"), 16},  {Parse("197.0.0.0"), 8},    {Parse("201.0.0.0"), 8},    {Parse("204.152.64.0"), 23},
    {Parse("224.0.0.0"), 3},
};

int clConnectWaitMs = 5000;

uint32_t clGetLocalAddressValue() { return g_localAddress.load(); }
void clSetLocalAddressValue(uint32_t address) { g_localAddress.store(address); }

uint32_t clInetAddr(const char* dotted) { return Parse(dotted); }

bool clIsInRange(uint32_t address, uint32_t network, int32_t prefix)
{
    if (prefix <= 0) return true;
    if (prefix > 32) prefix = 32;
    const uint32_t mask = prefix == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
    return (ntohl(address) & mask) == (ntohl(network) & mask);
}

bool clIsReservedAddress(uint32_t address)
{
    for (const clAddressRange& r : clReservedRanges)
        if (clIsInRange(address, r.network, r.prefix)) return true;
    return false;
}

bool clResolveHost(const char* host, uint32_t& address)
{
    if (LookUp(host, address)) return true;
    in_addr a;
    address = host && inet_pton(AF_INET, host, &a) == 1 ? a.s_addr : clNoAddress;
    return address != clNoAddress;
}

void clAddressToText(uint32_t address, char* out)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
    std::snprintf(out, 129, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

bool clGetLocalAddresses(char* address, char* mask, int selection, int index)
{
    clSocket s;
    if (!s.CreateUDP()) return false;
    INTERFACE_INFO list[32];
    DWORD bytes = 0;
    if (WSAIoctl(s.m_handle, SIO_GET_INTERFACE_LIST, nullptr, 0, list, sizeof list, &bytes, nullptr, nullptr) != 0)
        return false;
    int taken = 0;
    for (DWORD i = 0; i < bytes / sizeof(INTERFACE_INFO); ++i) {
        const uint32_t a = list[i].iiAddress.sin_addr.s_addr;
        if (a == 0 || a == htonl(INADDR_LOOPBACK)) continue;
        const bool reserved = clIsReservedAddress(a);
        if ((selection == 0 && !reserved) || (selection == 1 && reserved)) continue;
        if (taken++ == index) {
            clAddressToText(a, address);
            clAddressToText(list[i].iiNetmask.sin_addr.s_addr, mask);
            return true;
        }
    }
    return false;
}

bool clIsLocalAddress(const char* dotted)
{
    char address[129], mask[129];
    for (int i = 0; clGetLocalAddresses(address, mask, 2, i); ++i)
        if (std::strcmp(address, dotted) == 0) return true;
    return false;
}

bool clGetHostAddress(char* host)
{
    WSADATA data;
    if (WSAStartup(0x0002, &data) != 0) return false;
    char name[256];
    const char* lookup = host;
    if (!host || !*host) {
        if (gethostname(name, sizeof name) != 0) return false;
        name[sizeof name - 1] = '\0';
        lookup = name;
    }
    uint32_t address;
    if (!LookUp(lookup, address)) return false;
    g_localAddress.store(address);
    if (host) clAddressToText(address, host);
    return true;
}

// ---- clSocket ------------------------------------------------------------------

clSocket::~clSocket()
{
    if (m_handle != INVALID_SOCKET) closesocket(m_handle);
}

void clSocket::TakeOver(clSocket& other)
{
    if (m_handle != INVALID_SOCKET) closesocket(m_handle);
    m_handle = other.m_handle;
    m_lastError = other.m_lastError;
    m_kind = other.m_kind;
    other.m_handle = INVALID_SOCKET;
    other.m_kind = None;
}

bool clSocket::Check(int result)
{
    m_lastError = result < 0 ? WSAGetLastError() : 0;
    return result >= 0;
}

bool clSocket::Create(int type, uint8_t kind, int family)
{
    if (m_handle != INVALID_SOCKET) Close();
    m_handle = socket(family, type | SOCK_CLOEXEC, 0);
    if (!Check(m_handle)) {
        m_handle = INVALID_SOCKET;
        return false;
    }
    m_kind = kind;
    return true;
}

bool clSocket::CreateTCP() { return Create(SOCK_STREAM, Stream); }
bool clSocket::CreateUDP() { return Create(SOCK_DGRAM, Datagram); }
bool clSocket::CreateLocal() { return Create(SOCK_STREAM, LocalStream, AF_UNIX); }

bool clSocket::SetNonBlocking(bool on)
{
    u_long arg = on ? 1 : 0;
    return Check(ioctlsocket(m_handle, FIONBIO, &arg));
}

bool clSocket::SetOption(int level, int name, bool on)
{
    int v = on ? 1 : 0;
    return Check(setsockopt(m_handle, level, name, &v, sizeof v));
}

bool clSocket::SetNoDelay(bool on) { return SetOption(IPPROTO_TCP, TCP_NODELAY, on); }
bool clSocket::SetReuseAddress(bool on) { return SetOption(SOL_SOCKET, SO_REUSEADDR, on); }
bool clSocket::SetBroadcast(bool on) { return SetOption(SOL_SOCKET, SO_BROADCAST, on); }

bool clSocket::Bind(const char* host, uint16_t port)
{
    uint32_t address = 0;
    if (host && !LookUp(host, address)) {
        m_lastError = WSAHOST_NOT_FOUND;
        return false;
    }
    return Bind(address, port);
}

bool clSocket::Bind(uint32_t address, uint16_t port)
{
    if (m_kind == LocalStream) {
        m_lastError = WSAEAFNOSUPPORT; // local streams are never opened with an address
        return false;
    }
    sockaddr_in sa = MakeAddress(address, port);
    return Check(bind(m_handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
}

bool clSocket::Listen() { return Check(listen(m_handle, SOMAXCONN)); }

bool clSocket::Accept(clSocket& out)
{
    const int h = accept4(m_handle, nullptr, nullptr, SOCK_CLOEXEC);
    if (!Check(h)) return false;
    if (out.m_handle != INVALID_SOCKET) out.Close();
    out.m_handle = h;
    out.m_kind = m_kind;
    out.m_lastError = 0;
    return true;
}

bool clSocket::Connect(const char* host, uint16_t port)
{
    uint32_t address;
    if (!LookUp(host, address)) {
        m_lastError = WSAHOST_NOT_FOUND;
        return false;
    }
    return Connect(address, port);
}

bool clSocket::Connect(uint32_t address, uint16_t port)
{
    if (m_kind == LocalStream) {
        m_lastError = WSAEAFNOSUPPORT;
        return false;
    }
    sockaddr_in sa = MakeAddress(address, port);
    if (Check(connect(m_handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa))) return true;
    if (m_lastError != WSAEWOULDBLOCK) return false;
    pollfd p{m_handle, POLLOUT, 0};
    int r;
    do r = poll(&p, 1, clConnectWaitMs);
    while (r < 0 && errno == EINTR);
    if (r == 1 && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
        int pending = 0;
        socklen_t len = sizeof pending;
        if (getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &pending, &len) == 0 && pending == 0) {
            m_lastError = 0;
            return true;
        }
        m_lastError = WSAErrorFromErrno(pending);
        return false;
    }
    m_lastError = r == 0 ? WSAETIMEDOUT : WSAGetLastError();
    return false;
}

int32_t clSocket::Send(const void* bytes, uint32_t length)
{
    const ssize_t n = send(m_handle, bytes, length, MSG_NOSIGNAL);
    return Check(int(n < 0 ? -1 : 0)) ? int32_t(n) : -1;
}

int32_t clSocket::Receive(void* buffer, uint32_t size)
{
    const ssize_t n = recv(m_handle, buffer, size, 0);
    if (n > 0) {
        m_lastError = 0;
        return int32_t(n);
    }
    if (n == 0) {
        if (size == 0) return 0;
        m_lastError = -1; // the peer closed
        return -1;
    }
    m_lastError = WSAGetLastError();
    if (m_lastError == WSAEWOULDBLOCK || m_lastError == WSAEINTR) {
        m_lastError = 0;
        return 0;
    }
    return -1;
}

int32_t clSocket::SendV(const WSABUF* buffers, uint32_t count)
{
    DWORD n = 0;
    const int r = WSASend(m_handle, buffers, count, &n, 0, nullptr, nullptr);
    return Check(r == SOCKET_ERROR ? -1 : 0) ? int32_t(n) : -1;
}

int32_t clSocket::SendTo(const void* bytes, uint32_t length, const char* host, uint16_t port)
{
    uint32_t address;
    if (!LookUp(host, address)) {
        m_lastError = WSAHOST_NOT_FOUND;
        return -1;
    }
    return SendTo(bytes, length, address, port);
}

int32_t clSocket::SendTo(const void* bytes, uint32_t length, uint32_t address, uint16_t port)
{
    sockaddr_in sa = MakeAddress(address, port);
    const ssize_t n = sendto(m_handle, bytes, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return Check(int(n < 0 ? -1 : 0)) ? int32_t(n) : -1;
}

int32_t clSocket::ReceiveFrom(void* buffer, uint32_t size, uint32_t& address, uint16_t& port)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // MSG_TRUNC reports a datagram's real length, so an oversized one is refused.
    const ssize_t n = recvfrom(m_handle, buffer, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0) {
        m_lastError = WSAGetLastError();
        if (m_lastError == WSAEWOULDBLOCK || m_lastError == WSAEINTR) {
            m_lastError = 0;
            return 0;
        }
        return -1;
    }
    if (size_t(n) > size) {
        m_lastError = WSAEMSGSIZE;
        return -1;
    }
    m_lastError = 0;
    address = sa.sin_addr.s_addr;
    port = ntohs(sa.sin_port);
    return int32_t(n);
}

int32_t clSocket::ReceiveFrom(void* buffer, uint32_t size, char* address, uint16_t& port)
{
    uint32_t a = 0;
    const int32_t n = ReceiveFrom(buffer, size, a, port);
    if (n > 0 && address) clAddressToText(a, address);
    return n;
}

bool clSocket::Name(bool peer, uint32_t& address, uint16_t& port)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    auto* p = reinterpret_cast<sockaddr*>(&sa);
    if (!Check(peer ? getpeername(m_handle, p, &len) : getsockname(m_handle, p, &len))) return false;
    address = sa.sin_addr.s_addr;
    port = ntohs(sa.sin_port);
    return true;
}

bool clSocket::Name(bool peer, char* address, uint16_t& port)
{
    uint32_t a = 0;
    if (!Name(peer, a, port)) return false;
    clAddressToText(a, address);
    return true;
}

bool clSocket::GetPeerName(uint32_t& address, uint16_t& port) { return Name(true, address, port); }
bool clSocket::GetPeerName(char* address, uint16_t& port) { return Name(true, address, port); }
bool clSocket::GetSockName(uint32_t& address, uint16_t& port) { return Name(false, address, port); }
bool clSocket::GetSockName(char* address, uint16_t& port) { return Name(false, address, port); }

bool clSocket::Close()
{
    if (m_handle == INVALID_SOCKET) return true;
    const int r = closesocket(m_handle);
    m_handle = INVALID_SOCKET;
    return Check(r);
}

// ---- clUDPProtocol -------------------------------------------------------------

bool clUDPProtocol::OpenServerOn(uint16_t port, uint32_t address, bool reuse)
{
    if (m_mode == Client) return false;
    if (!m_socket.CreateUDP() || !m_socket.SetNonBlocking(true) || (reuse && !m_socket.SetReuseAddress(true))) {
        m_error = m_socket.GetSocketError();
        m_socket.Close();
        return false;
    }
    if (!m_socket.Bind(address, port)) {
        m_error = m_socket.GetSocketError();
        clDebugTrace("Udp bind error");
        m_socket.Close();
        return false;
    }
    m_mode = Server;
    return true;
}

bool clUDPProtocol::OpenServer(uint16_t port) { return OpenServerOn(port, 0, false); }
bool clUDPProtocol::OpenServer(uint16_t port, uint32_t address) { return OpenServerOn(port, address, true); }
bool clUDPProtocol::OpenServer(uint16_t port, const char* host)
{
    uint32_t address = 0;
    if (m_mode == Client || !clResolveHost(host, address)) return false;
    return OpenServerOn(port, address, true);
}

bool clUDPProtocol::OpenClientOn(uint32_t address, uint16_t remotePort, uint16_t localPort, bool connect,
                                 bool broadcast)
{
    if (m_mode == Server) return false;
    if (!m_socket.CreateUDP() || !m_socket.SetNonBlocking(true) ||
        (broadcast && (!m_socket.SetReuseAddress(true) || !m_socket.SetBroadcast(true)))) {
        m_error = m_socket.GetSocketError();
        m_socket.Close();
        return false;
    }
    if (!m_socket.Bind(uint32_t(0), broadcast ? 0 : localPort)) {
        m_error = m_socket.GetSocketError();
        clDebugTrace("Erreur bind udp");
        m_socket.Close();
        return false;
    }
    if (connect) m_socket.Connect(address, remotePort); // its result is not used
    m_socket.ClearError();
    m_mode = Client;
    return true;
}

bool clUDPProtocol::OpenClient(uint32_t address, uint16_t remotePort, uint16_t localPort, bool connect)
{
    return OpenClientOn(address, remotePort, localPort, connect, false);
}
bool clUDPProtocol::OpenClient(const char* host, uint16_t remotePort, uint16_t localPort, bool connect)
{
    uint32_t address = 0;
    if (m_mode == Server) return false;
    if (connect && !clResolveHost(host, address)) return false;
    return OpenClientOn(address, remotePort, localPort, connect, false);
}
bool clUDPProtocol::OpenBroadcastClient(uint32_t address, uint16_t port)
{
    return OpenClientOn(address, port, 0, true, true);
}
bool clUDPProtocol::OpenBroadcastClient(const char* host, uint16_t port)
{
    uint32_t address = 0;
    if (m_mode == Server || !clResolveHost(host, address)) return false;
    return OpenClientOn(address, port, 0, true, true);
}

bool clUDPProtocol::Close() { return m_socket.Close(); }

bool clUDPProtocol::SendTo(const void* bytes, uint32_t length, uint32_t address, uint16_t port)
{
    return m_socket.SendTo(bytes, length, address, port) == int32_t(length);
}
bool clUDPProtocol::SendTo(const void* bytes, uint32_t length, const char* host, uint16_t port)
{
    return m_socket.SendTo(bytes, length, host, port) == int32_t(length);
}

uint8_t* clUDPProtocol::ReceiveFrom(uint32_t& address, uint16_t& port, uint32_t& length)
{
    if (m_mode == Unopened || m_socket.m_handle == INVALID_SOCKET) return nullptr;
    uint8_t buffer[MaxDatagram];
    const int32_t n = m_socket.ReceiveFrom(buffer, sizeof buffer, address, port);
    if (n <= 0) return nullptr;
    auto* copy = static_cast<uint8_t*>(ExtAllocMalloc(uint32_t(n)));
    if (!copy) return nullptr;
    std::memcpy(copy, buffer, size_t(n));
    length = uint32_t(n);
    return copy;
}

uint8_t* clUDPProtocol::ReceiveFrom(char* address, uint16_t& port, uint32_t& length)
{
    uint32_t a = 0;
    uint8_t* d = ReceiveFrom(a, port, length);
    if (d && address) clAddressToText(a, address);
    return d;
}
