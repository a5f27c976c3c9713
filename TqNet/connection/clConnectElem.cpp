/*
 * Moves messages between two queues and a TCP stream, with a UDP path for game messages that a
 * newer one may replace. Engine drives it: it flushes and reads the stream, turns whole frames
 * into entries of m_rcv through TakeFrames and ReadInput, then writes out m_send and the waiting
 * datagrams. The send methods only queue, so their messages leave with a later pump. GetMessage
 * pops what Engine decoded, while ReadUDPMessage reads the socket itself. UDP opens up in steps:
 * connect ids cross over TCP, and IsUDPReady holds datagrams back until the peer's id and port are
 * known.
 */
#include "connection/clConnectElem.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {
// Atomic, so elements built on different threads still get distinct instance ids.
std::atomic<int32_t> g_nextInstance{1};
std::once_flag g_seeded;
} // namespace

void clSeedRandomOnce()
{
    // A second srand within the same second would restart the same sequence and repeat connect ids
    // already drawn, hence once per process.
    std::call_once(g_seeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
}

int32_t clDrawConnectId()
{
    int32_t id;
    // The remainder lies in 0 to 32767, and 0 is drawn again because IsUDPReady reads it as "no id
    // yet": 65536 gives 0 and is rejected, 65537 gives 1.
    do id = std::rand() % 32768;
    while (id == 0);
    return id;
}

clGameMessage* clDecodeDatagram(uint8_t* bytes, uint32_t length, int32_t& connectId)
{
    if (!CheckMessageHeader(bytes, length)) {
        clDebugTrace("UDPMessage Not decoded");
        return nullptr;
    }
    if (GetMessageKind(bytes) != clMessageKindGame) {
        if (GetMessageKind(bytes) > clMessageKindGame) clDebugTrace("Wrong UDPMessage Property");
        clDebugTrace("UDPMessage Not decoded");
        return nullptr;
    }
    clGameMessage* m = clGameMessage::Decode(bytes, length);
    // A payload under 4 bytes cannot hold the connect id; without this test the length would wrap
    // around when 4 is taken off below.
    if (!m || m->m_length < 4) {
        delete m;
        clDebugTrace("UDPMessage Not decoded");
        return nullptr;
    }
    const uint8_t* p = m->m_payload;
    // Bytes 42, 1, 0, 0 give 42 + 256 = 298. Each is widened to unsigned first, so the shift by 24
    // cannot overflow a signed int.
    connectId = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
    // Source and destination overlap, which memmove allows and memcpy does not. Afterwards
    // m_payload starts with the sender's own data.
    std::memmove(m->m_payload, m->m_payload + 4, m->m_length - 4);
    m->m_length -= 4;
    return m;
}

clConnectElem::clConnectElem(uint8_t flags, int32_t keepAlive, uint8_t source, uint8_t destination, int32_t timeout)
    : m_keepAlive(keepAlive), m_source(source), m_destination(destination), m_timeout(timeout),
      m_instanceId(g_nextInstance.fetch_add(1))
{
    clSeedRandomOnce();
    if (flags & clConnectFlagTCP) {
        m_tcp = new clTCPClient;
        m_tcp->SetTimeout(timeout);
    }
    // Only created here; the socket is opened by Connect.
    if (flags & clConnectFlagUDP) m_udp = new clUDPProtocol;
}

clConnectElem::clConnectElem(clTCPClient* client, clUDPProtocol* sharedUdp, int32_t keepAlive, uint8_t source,
                             uint8_t destination, int32_t timeout)
    : m_keepAlive(keepAlive), m_source(source), m_destination(destination), m_timeout(timeout), m_tcp(client),
      m_sharedUdp(sharedUdp), m_instanceId(g_nextInstance.fetch_add(1))
{
    clSeedRandomOnce();
    if (m_tcp) {
        m_tcp->SetTimeout(timeout);
        uint16_t port = 0;
        // The peer's TCP port is read but not kept, since it says nothing about its UDP port.
        // m_peerUdpPort stays 0, and so IsUDPReady false, until that port is learned.
        m_tcp->GetPeerAddressValue(m_peerAddress, port);
    }
}

clConnectElem::~clConnectElem()
{
    Disconnect();
    delete m_tcp;
    // Disconnect returns before its UDP part when the stream does not close, so the UDP side is
    // closed here as well. m_sharedUdp belongs to someone else and is left alone.
    if (m_udp) m_udp->Close();
    delete m_udp;
}

bool clConnectElem::Connect(const char* host, unsigned port, unsigned localUdpPort)
{
    // Checked before the casts to uint16_t below, which would silently turn 65537 into port 1.
    if (port == 0 || port > 65535 || localUdpPort > 65535) return false;
    uint32_t address = clNoAddress;
    if (host) clResolveHost(host, address);
    m_peerAddress = address;
    // An unresolved or null host is an error only when there is a stream to connect.
    if (m_tcp && (address == clNoAddress || !m_tcp->Connect(address, uint16_t(port)))) return false;
    if (!m_udp) return true;
    // The server's UDP port is the TCP port plus one, which must exist.
    if (port == 65535) return false;
    if (!m_udp->OpenClient(uint32_t(0), 0, uint16_t(localUdpPort), false)) return false;
    m_ownConnectId = clDrawConnectId();
    clDebugTrace("Send UDPConnectID: %d", m_ownConnectId);
    SendConnectId();
    // Pumps once so that the queued connect id can go out without waiting for the owner's first
    // pump.
    Engine();
    m_peerUdpPort = uint16_t(port + 1);
    return true;
}

void clConnectElem::SendConnectId()
{
    clDataList payload;
    payload.AddNumber(m_ownConnectId);
    SendMessage(clConnectIdType, 2, 8, payload);
}

bool clConnectElem::Disconnect()
{
    // Gives queued messages a last chance to leave. Engine does not wait, so this is one attempt
    // and no guarantee of delivery.
    Engine();
    m_framePending = false;
    if (m_tcp && !m_tcp->Close()) return false;
    if (m_udp) m_udp->Close();
    // Back to "no id": datagrams are refused until a new exchange of ids.
    m_ownConnectId = m_peerConnectId = 0;
    return true;
}

uint32_t clConnectElem::TakeFrames(uint8_t* bytes, uint32_t length, int& taken, bool& failed)
{
    uint32_t used = 0;
    // Stops at a partial header, at the pump's share, or at a full receive queue; the bytes not
    // taken stay with the caller. used never exceeds length, so the subtraction cannot wrap.
    while (length - used >= TqHEADERSIZE && taken < MaxMessagesPerPump && m_rcv.m_count < clMaxQueueElements) {
        uint8_t* frame = bytes + used;
        if (!CheckMessageHeader(frame, length - used)) {
            clDebugTrace("The Message format is not correct");
            failed = true;
            break;
        }
        const uint32_t size = GetMessageSize(frame);
        if (size > length - used) break; // not whole here
        // A whole frame ends any wait for a long one, so the deadline is disarmed and the raised
        // input bound goes back to normal.
        m_framePending = false;
        m_tcp->m_inputBound = clTCPProtocol::InputBound;
        used += size;
        ++taken;
        if (!m_rcv.Push(0, frame, size)) {
            clDebugTrace("Error decoding message");
            failed = true;
            break;
        }
    }
    return used;
}

// True means the stream is still usable, also when frames are left waiting; false means the
// connection has to be given up.
bool clConnectElem::ReadInput(int taken)
{
    clFifo& in = m_tcp->m_input;
    while (in.m_byteCount >= int32_t(TqHEADERSIZE)) {
        if (taken >= MaxMessagesPerPump) return true; // the rest waits for the next pump
        // Not an error: the frames stay in the input and are decoded once the owner has popped
        // messages.
        if (m_rcv.m_count >= clMaxQueueElements) {
            clWarnTrace("Receive queue full (%d messages): input held back\n", int(m_rcv.m_count));
            return true;
        }
        // Frames whose bytes lie back to back in the input's front block are
        // read and decoded where they lie, one after the other (decoding may
        // change them, and they are taken either way), then dropped together;
        // others are first gathered.
        uint32_t contiguous = 0;
        uint8_t* front = in.FrontBytes(contiguous);
        if (front) {
            bool failed = false;
            const uint32_t used = TakeFrames(front, contiguous, taken, failed);
            if (used) in.DropFront(used, contiguous);
            if (failed) return false;
            if (used) continue;
        }
        ++taken;
        const uint32_t peeked = std::min<uint32_t>(TqGAMEHEADERSIZE, uint32_t(in.m_byteCount));
        uint8_t copied[TqGAMEHEADERSIZE];
        // Read in place when the front block holds enough bytes, otherwise from a copy gathered
        // across blocks.
        const uint8_t* header = front && contiguous >= peeked ? front : copied;
        if (header == copied) in.Peek(peeked, copied);
        if (!CheckMessageHeader(header, peeked)) {
            clDebugTrace("The Message format is not correct");
            return false;
        }
        const uint32_t size = GetMessageSize(header);
        if (uint32_t(in.m_byteCount) < size) {
            // Reading goes on until the frame is whole, however long it is.
            m_tcp->m_inputBound = std::max<int32_t>(clTCPProtocol::InputBound, int32_t(size));
            const int64_t now = clNowMs();
            // The clock starts when the incomplete frame is first seen and is not restarted by
            // further bytes. Seen at 1000 ms, the frame may still be incomplete at 31000 ms; at
            // 31001 ms the connection is dropped.
            if (!m_framePending) {
                m_framePending = true;
                m_frameStartMs = now;
            } else if (now - m_frameStartMs > FrameDeadlineMs) {
                clWarnTrace("Frame of %u bytes not complete %lld ms after its header (%d bytes came): connection "
                            "dropped\n",
                            unsigned(size), static_cast<long long>(now - m_frameStartMs), int(in.m_byteCount));
                in.Clear();
                m_framePending = false;
                return false;
            }
            return true;
        }
        m_framePending = false;
        m_tcp->m_inputBound = clTCPProtocol::InputBound;
        // A whole frame here straddles blocks (those lying whole in the front
        // block went above): gathered first.
        m_frame.resize(size);
        if (!in.Pop(int32_t(size), m_frame.data())) {
            clDebugTrace("Error: could not read the fifo.");
            return false;
        }
        const bool decoded = m_rcv.Push(0, m_frame.data(), size);
        if (m_frame.capacity() > FrameKeepBytes) ExtAlloc::vector<uint8_t>().swap(m_frame);
        if (!decoded) {
            clDebugTrace("Error decoding message");
            return false;
        }
    }
    return true;
}

void clConnectElem::WriteOutput()
{
    // Without a stream the messages are dropped unsent.
    while (m_send.m_count > 0 && !m_send.empty()) {
        // Written from the elements' own bytes, in one call.
        const bool sent = m_send.SendFront(GatherSize, [this](WSABUF* buffers, uint32_t count, uint32_t) {
            return !m_tcp || m_tcp->SendV(buffers, count);
        });
        // The stream took no more; the rest of the queue is left for a later pump.
        if (!sent) break;
    }
}

void clConnectElem::SendPendingDatagrams()
{
    clUDPProtocol* udp = m_udp ? m_udp : m_sharedUdp;
    while (!m_pendingUdp.empty()) {
        const clGameMessage* pending = m_pendingUdp.front();
        // With no UDP side at all the waiting messages are simply removed.
        if (udp && pending) {
            // Puts the peer's id in front of the payload, in the byte order clDecodeDatagram
            // reads, because the peer accepts only datagrams carrying its own id.
            ExtAlloc::vector<uint8_t> payload(4 + size_t(pending->m_length));
            const uint32_t id = uint32_t(m_peerConnectId);
            payload[0] = uint8_t(id);
            payload[1] = uint8_t(id >> 8);
            payload[2] = uint8_t(id >> 16);
            payload[3] = uint8_t(id >> 24);
            if (pending->m_length) std::memcpy(payload.data() + 4, pending->m_payload, pending->m_length);
            clGameMessage datagram(pending->m_sender, pending->m_type, pending->m_flags, payload.data(),
                                   uint32_t(payload.size()));
            uint32_t length = 0;
            if (uint8_t* bytes = datagram.Encode(length)) {
                udp->SendTo(bytes, length, m_peerAddress, m_peerUdpPort);
                ExtAllocFree(bytes);
            }
        }
        m_pendingUdp.DeleteFirst();
    }
}

bool clConnectElem::Engine()
{
    if (m_tcp) {
        if (!m_tcp->m_connected) return false;
        if (!m_tcp->Flush()) return false;
        // Frames that arrive whole are decoded where they were received;
        // what is left (the start of a frame, frames beyond this pump's
        // share) waits in the input for ReadInput, which takes it in order.
        struct Taking {
            clConnectElem* self;
            int taken;
            bool failed;
        } taking{this, 0, false};
        // Captures nothing and gets its state through the context pointer. Its count goes on to
        // ReadInput, so both work within one share: after 4000 frames here, 96 remain there.
        const auto take = [](void* context, uint8_t* bytes, uint32_t length) {
            auto* t = static_cast<Taking*>(context);
            return t->self->TakeFrames(bytes, length, t->taken, t->failed);
        };
        if (!m_tcp->Read(take, &taking)) return false;
        if (taking.failed || !ReadInput(taking.taken)) return false;
    }
    WriteOutput();
    // The interval is in seconds and the clock in milliseconds, widened so the product cannot
    // overflow; 180 means more than 180000 ms without a write. The message is queued after
    // WriteOutput and so leaves with the next pump.
    if (m_tcp && m_keepAlive != 0 && clNowMs() - m_tcp->m_lastWriteMs > int64_t(m_keepAlive) * 1000) {
        clTqMessage alive(clStillAliveType, 0, m_source, m_destination);
        m_send.Push(0, alive);
    }
    // WriteOutput returns nothing, so a write error shows up only here.
    if (m_tcp && m_tcp->m_error != 0) return false;
    SendPendingDatagrams();
    return true;
}

bool clConnectElem::QueueMessage(const clMessage& message)
{
    m_send.Push(0, message);
    return true;
}

bool clConnectElem::SendGameMessage(uint8_t type, uint16_t sender, uint8_t flags, const void* payload,
                                    uint32_t length)
{
    clGameMessage message(sender, type, flags, payload, length);
    return SendGameMessage(message);
}

bool clConnectElem::SendGameMessage(const clGameMessage& message)
{
    // Without the overwrite flag a game message takes the ordered stream, like any service
    // message.
    if (!(message.m_flags & clFlagOverwrite)) {
        m_send.Push(int16_t(message.m_sender), message);
        return true;
    }
    // False means the message was not queued; the caller may try again later.
    if (!IsUDPReady()) return false;
    // A newer datagram of the same kind replaces one still waiting.
    for (auto it = m_pendingUdp.begin(); it != m_pendingUdp.end(); ++it) {
        const clGameMessage* p = *it;
        if (!p || p->m_type != message.m_type || p->m_sender != message.m_sender) continue;
        // Types 2 and 3 are told apart by three payload bytes, others by one. A type 2 message
        // starting 5, 1, 0 replaces a waiting one that starts the same, but not one starting 5, 2,
        // 0. An empty payload replaces nothing.
        const uint32_t compared = (message.m_type == 2 || message.m_type == 3) ? 3 : 1;
        if (p->m_length < compared || message.m_length < compared) continue;
        if (std::memcmp(p->m_payload, message.m_payload, compared) != 0) continue;
        // The loop ends at once, so the iterator is not used after the removal. The new message
        // joins at the end, not in the old one's place.
        m_pendingUdp.DeleteAt(it);
        break;
    }
    m_pendingUdp.push_back(new clGameMessage(message));
    return true;
}

// Null can also mean that a connect id was consumed here, so it does not prove the queue empty.
clMessage* clConnectElem::GetMessage()
{
    clMessage* m = m_rcv.Pop();
    if (m && m->m_kind == clMessageKindService && m->m_type == clConnectIdType) {
        int32_t id = 0;
        static_cast<clTqMessage*>(m)->m_payload->GetNumber(id, 0);
        // Has to be set before the answer below, which IsUDPReady would otherwise refuse. If the
        // peer's UDP port is still unknown, the answer is not queued and the own connect id is
        // sent instead.
        m_peerConnectId = id;
        clDebugTrace("Read UDPConnectID: %d", id);
        const uint8_t zero = 0;
        clDebugTrace("Send EVENT_UDPCONNECT");
        SendGameMessage(clEventUdpConnect, 0, clFlagOverwrite, &zero, 1);
        delete m;
        return nullptr;
    }
    return m;
}

// Takes at most one datagram per call, and only from the element's own socket, not the shared one.
// Null covers both nothing received and a datagram dropped or consumed.
clMessage* clConnectElem::ReadUDPMessage()
{
    if (!m_udp) return nullptr;
    uint32_t address = 0, length = 0;
    uint16_t port = 0;
    uint8_t* bytes = m_udp->ReceiveFrom(address, port, length);
    if (!bytes) return nullptr;
    int32_t id = 0;
    clGameMessage* m = clDecodeDatagram(bytes, length, id);
    ExtAllocFree(bytes);
    if (!m) return nullptr;
    if (id != m_ownConnectId) {
        clDebugTrace("Incorrect UDPConnectID %d", id);
        delete m;
        return nullptr;
    }
    // Replies go to the port the accepted datagram really came from, which replaces the one
    // Connect assumed.
    m_peerUdpPort = port;
    // Its work is done once the port is noted, so it is not passed on.
    if (m->m_type == clEventUdpConnect) {
        clDebugTrace("Read EVENT_UDPCONNECT");
        delete m;
        return nullptr;
    }
    return m;
}

// The stream goes first; a datagram is looked for only when GetMessage gives nothing. channel is
// left untouched when null is returned.
clMessage* clConnectElem::GetAnyMessage(int& channel)
{
    if (clMessage* m = GetMessage()) {
        channel = clChannelTCP;
        return m;
    }
    if (clMessage* m = ReadUDPMessage()) {
        channel = clChannelUDP;
        return m;
    }
    return nullptr;
}

// More than a query: while the peer's id is known but its port is not, each call queues the own
// connect id again. With no UDP side it answers true, and SendPendingDatagrams then discards the
// message.
bool clConnectElem::IsUDPReady()
{
    if (!m_udp && !m_sharedUdp) return true;
    if (m_peerConnectId == 0) return false;
    if (m_peerUdpPort != 0) return true;
    SendConnectId();
    return false;
}

bool clConnectElem::GetLocalAddress(char* out)
{
    if (!m_tcp) return false;
    uint16_t port;
    return m_tcp->GetLocalAddress(out, port);
}
