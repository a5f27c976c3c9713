#include "connection/clTCPProtocol.h"

#include "connection/clTrace.h"

#include <algorithm>
#include <cstdio>

clTCPProtocol::clTCPProtocol() : m_lastWriteMs(clNowMs()), m_lastReadMs(m_lastWriteMs) {}

clTCPProtocol::~clTCPProtocol() = default;

bool clTCPProtocol::SetTimeout(int32_t seconds)
{
    m_timeout = seconds;
    return true;
}

int32_t clTCPProtocol::SendRaw(const void* bytes, uint32_t length)
{
    const int32_t n = m_socket.Send(bytes, length);
    if (n < 0) m_error = m_socket.GetSocketError();
    return n;
}

int32_t clTCPProtocol::ReceiveRaw(void* buffer, uint32_t size)
{
    const int32_t n = m_socket.Receive(buffer, size);
    if (n < 0) m_error = m_socket.GetSocketError();
    return n;
}

namespace {
// The bytes of one receive or one flush on their way between socket and FIFO,
// with room behind a receive for the carried start of a frame in front. One
// buffer per thread, kept: a server with many connections keeps one, and a
// flush does not ask the heap for 64 KiB on every pump (a large request makes
// the heap merge its small free chunks first, which a burst of messages
// leaves by the thousand).
ExtAlloc::vector<char>& Scratch()
{
    static_assert(clTCPProtocol::ReadChunk == clTCPProtocol::FlushChunk);
    static_assert(clTCPProtocol::MaxReceivesPerRead * clTCPProtocol::SliceSize <= clTCPProtocol::ReadChunk,
                  "one read's bytes fit behind the carried ones");
    constexpr size_t kBytes = clTCPProtocol::ReadChunk + clTCPProtocol::CarryBytes;
    thread_local ExtAlloc::vector<char> scratch;
    if (scratch.size() < kBytes) scratch.resize(kBytes);
    return scratch;
}
} // namespace

bool clTCPProtocol::Read() { return Read(nullptr, nullptr); }

bool clTCPProtocol::Read(Taker take, void* context)
{
    // One receive per ReadChunk instead of per SliceSize: the bytes reach the
    // input in the same order and the reading stops on the same terms (a
    // receive that does not fill what it asked for, the per-call budget of
    // MaxReceivesPerRead slices, the input bound), with 64 times fewer calls.
    // With a taker the bytes gather in the buffer behind what the input held,
    // and count towards the bound as they would there.
    ExtAlloc::vector<char>& scratch = Scratch();
    const bool gather = take && uint32_t(m_input.m_byteCount) <= CarryBytes;
    uint32_t held = 0;
    if (gather && m_input.m_byteCount > 0) {
        held = uint32_t(m_input.m_byteCount);
        m_input.Pop(int32_t(held), scratch.data());
    }
    uint32_t budget = MaxReceivesPerRead * SliceSize;
    while (budget > 0) {
        const int64_t waiting = int64_t(m_input.m_byteCount) + held;
        if (waiting >= m_inputBound) {
            m_lastReadMs = clNowMs(); // held back, not silent
            break;
        }
        // Never past the bound by more than one slice would have gone.
        const uint32_t room = uint32_t(m_inputBound - waiting);
        const uint32_t want = std::min({ReadChunk, budget, std::max(room, SliceSize)});
        char* into = scratch.data() + held;
        const int32_t n = m_socket.Receive(into, want);
        if (n > 0) {
            if (gather) held += uint32_t(n);
            else m_input.Push(into, uint32_t(n));
            m_lastReadMs = clNowMs();
            budget -= uint32_t(n);
        }
        if (n != int32_t(want)) break;
    }
    const int64_t now = clNowMs();
    if (m_timeout > 0 && now - m_lastReadMs > int64_t(m_timeout) * 1000) {
        m_error = clErrorTimeout;
        clDebugTrace("Timeout: %lld : %lld ", static_cast<long long>(now / 1000),
                     static_cast<long long>(m_lastReadMs / 1000));
    }
    if (m_socket.GetSocketError() != 0) m_error = m_socket.GetSocketError();
    uint32_t used = 0;
    if (held > 0 && m_error == 0)
        used = std::min(held, take(context, reinterpret_cast<uint8_t*>(scratch.data()), held));
    if (used < held) m_input.Push(scratch.data() + used, held - used);
    return m_error == 0;
}

bool clTCPProtocol::Flush()
{
    if (m_output.m_byteCount == 0) return m_error == 0;
    ExtAlloc::vector<char>& buffer = Scratch();
    while (m_output.m_byteCount > 0) {
        const uint32_t n = std::min<uint32_t>(uint32_t(buffer.size()), uint32_t(m_output.m_byteCount));
        m_output.Peek(n, buffer.data());
        const int32_t written = m_socket.Send(buffer.data(), n);
        if (written <= 0) {
            // A full socket is not an error: the bytes wait for the next flush.
            if (written < 0 && m_socket.GetSocketError() != WSAEWOULDBLOCK) m_error = m_socket.GetSocketError();
            break;
        }
        m_output.Pop(written, buffer.data());
        m_lastWriteMs = clNowMs();
    }
    return m_error == 0;
}

bool clTCPProtocol::Send(const void* bytes, uint32_t length)
{
    if (length == 0) return false;
    if (m_output.m_byteCount > 0) return m_output.Push(bytes, length);
    const char* p = static_cast<const char*>(bytes);
    uint32_t sent = 0;
    while (sent < length) {
        // The whole rest in one call: the stack cuts it into segments itself.
        const int32_t n = m_socket.Send(p + sent, length - sent);
        if (n <= 0) {
            if (n < 0 && m_socket.GetSocketError() != WSAEWOULDBLOCK) m_error = m_socket.GetSocketError();
            break;
        }
        sent += uint32_t(n);
        m_lastWriteMs = clNowMs();
    }
    if (sent == 0) return false;
    if (sent < length) m_output.Push(p + sent, length - sent);
    return true;
}

bool clTCPProtocol::SendV(WSABUF* buffers, uint32_t count)
{
    uint64_t length = 0;
    for (uint32_t i = 0; i < count; ++i) length += buffers[i].len;
    if (length == 0) return false;
    // Bytes of an earlier write still wait: nothing more is taken, so a peer
    // that stalls makes the caller keep its queue rather than have all of it
    // copied here. The output then holds at most what one call left.
    if (m_output.m_byteCount > 0) return false;
    uint32_t first = 0;
    {
        uint64_t sent = 0;
        while (sent < length) {
            while (buffers[first].len == 0) ++first;
            const int32_t n = m_socket.SendV(buffers + first, std::min<uint32_t>(count - first, WSA_MAXBUFS));
            if (n <= 0) {
                if (n < 0 && m_socket.GetSocketError() != WSAEWOULDBLOCK) m_error = m_socket.GetSocketError();
                break;
            }
            sent += uint32_t(n);
            m_lastWriteMs = clNowMs();
            // Past the buffers written whole, into the one written in part.
            uint32_t k = uint32_t(n);
            while (k > 0 && k >= buffers[first].len) k -= buffers[first++].len;
            if (k > 0) {
                buffers[first].buf += k;
                buffers[first].len -= k;
            }
        }
        if (sent == 0) return false;
    }
    // What the socket did not take waits, in order.
    for (uint32_t i = first; i < count; ++i)
        if (buffers[i].len) m_output.Push(buffers[i].buf, buffers[i].len);
    return true;
}

bool clTCPProtocol::Close()
{
    m_connected = 0;
    m_output.Clear();
    // What a closed stream left unread belongs to no later connection.
    m_input.Clear();
    m_inputBound = InputBound;
    if (!m_socket.Close()) {
        m_error = m_socket.GetSocketError();
        return false;
    }
    return true;
}

bool clTCPProtocol::GetLocalAddress(char* address, uint16_t& port)
{
    m_socket.GetSockName(address, port);
    return true;
}
bool clTCPProtocol::GetLocalAddressValue(uint32_t& address, uint16_t& port)
{
    m_socket.GetSockName(address, port);
    return true;
}
bool clTCPProtocol::GetPeerAddress(char* address, uint16_t& port)
{
    m_socket.GetPeerName(address, port);
    return true;
}
bool clTCPProtocol::GetPeerAddressValue(uint32_t& address, uint16_t& port)
{
    m_socket.GetPeerName(address, port);
    return true;
}

void clTCPProtocol::PrintState() const { std::printf("Connection=%d\n", m_connected); }

// ---- client --------------------------------------------------------------------

clTCPClient::clTCPClient(clSocket& accepted) { m_socket.TakeOver(accepted); }

clTCPClient::~clTCPClient() { Close(); }

bool clTCPClient::Connect(uint32_t address, uint16_t port)
{
    if (!m_socket.CreateTCP() || !m_socket.SetNonBlocking(true) || !m_socket.Connect(address, port) ||
        !m_socket.SetNoDelay(true)) {
        m_error = m_socket.GetSocketError();
        m_socket.Close();
        return false;
    }
    m_error = 0;
    m_lastWriteMs = m_lastReadMs = clNowMs();
    m_connected = 1;
    return true;
}

bool clTCPClient::Connect(const char* host, uint16_t port)
{
    uint32_t address;
    if (!host || !clResolveHost(host, address)) {
        m_error = WSAHOST_NOT_FOUND;
        m_output.Clear();
        m_connected = 0;
        return false;
    }
    if (Connect(address, port)) return true;
    m_output.Clear();
    m_connected = 0;
    return false;
}

// ---- server --------------------------------------------------------------------

clTCPServer::~clTCPServer() { Close(); }

bool clTCPServer::Listen(uint16_t port)
{
    if (m_socket.CreateTCP() && m_socket.SetNonBlocking(true) && m_socket.SetNoDelay(true) &&
        m_socket.SetReuseAddress(true) && m_socket.Bind(uint32_t(0), port) && m_socket.Listen()) {
        m_connected = 1;
        return true;
    }
    m_error = m_socket.GetSocketError();
    Close();
    return false;
}

clTCPClient* clTCPServer::Accept()
{
    clSocket accepted;
    if (!m_socket.Accept(accepted)) {
        m_error = m_socket.GetSocketError();
        return nullptr;
    }
    auto* client = new clTCPClient(accepted);
    if (!client->m_socket.SetNonBlocking(true) || !client->m_socket.SetNoDelay(true)) {
        m_error = client->m_socket.GetSocketError();
        delete client;
        return nullptr;
    }
    client->m_timeout = m_timeout;
    client->m_connected = 1;
    return client;
}
