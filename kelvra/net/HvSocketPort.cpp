/*
 * Moves packets between non-blocking sockets and stream buffers. Sending appends a packet to the
 * send stream and Flush hands the bytes to the socket; receiving writes straight into the receive
 * stream, from which ReadMessage takes the oldest message. TCP ports also run StreamStep on each
 * Update for keepalives and timeouts, while UDP ports keep a list of datagram sources in step with
 * the received packets. The listening port holds one accepted socket until AcceptConnection turns
 * it into a TCP port. Progress happens inside Update, so an owner has to keep calling it.
 */
#include "net/HvSocketPort.h"

#include <cerrno>
#include <new>

#include "foundation/HvLog.h"
#include "net/HvCommBuffer.h"
#include "net/HvNetClock.h"

namespace {
void LogError(const char* text, int error) { HvLog::Line(text, error); }

// Connect, accept, send and receive are polled from Update; on a blocking socket one of them could
// stall the whole caller.
bool SetNonBlocking(SOCKET s)
{
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}
} // namespace

// ---- HvSocketPort

HvSocketPort::~HvSocketPort()
{
    delete mReceiveStream;
    delete mSendStream;
}

// Fallback for port types that do not override it: nothing is sent and the call fails.
bool HvSocketPort::Send(uint8_t, uint16_t, const uint8_t*)
{
    mLastError = 7;
    return false;
}

bool HvSocketPort::SendTo(const HvAddress&, uint8_t, uint16_t, const uint8_t*)
{
    mLastError = 7;
    return false;
}

void HvSocketPort::DiscardPacket()
{
    if (mReceiveStream && mReceiveStream->GetCount()) mReceiveStream->Pop();
}

uint32_t HvSocketPort::GetPendingSendBytes() const { return mSendStream ? mSendStream->GetPendingBytes() : 0; }

void HvSocketPort::Resume()
{
    if (mValid) mOpen = 1;
}

// Only mOpen changes; the socket, the streams and mState stay, so Resume can carry on.
void HvSocketPort::Suspend()
{
    if (mValid) mOpen = 0;
}

void HvSocketPort::OnBytesSent(uint32_t n)
{
    if (mSendStream) mSendStream->Consume(n);
}

uint32_t HvSocketPort::OnBytesReceived(uint32_t n) { return mReceiveStream ? mReceiveStream->AddReceived(n) : 0; }

// Takes the oldest packet if it is a message with a length field. On failure the packet stays
// where it is and buffer is untouched.
bool HvSocketPort::ReadMessage(HvCommBuffer& buffer)
{
    uint32_t size = 0;
    const uint8_t* packet =
        (IsOpen() && NextPacketKind() == HvPacket::kKindMessage) ? mReceiveStream->FirstPacket(&size) : nullptr;
    // Three bytes are needed before the flags and the length can be read.
    if (!packet || size < 3 || !(packet[0] & HvPacket::kHasLength)) {
        mLastError = 2;
        return false;
    }
    // The length is stored low byte first: 0x2C then 0x01 gives 300. The data starts at byte 3.
    const uint16_t length = static_cast<uint16_t>(packet[1] | (packet[2] << 8));
    buffer.SetData(length, packet + 3, packet[0] & HvPacket::kTyped);
    // Popped only after SetData, because packet points to data held by the receive stream.
    DiscardPacket();
    mLastError = 0;
    return true;
}

int32_t HvSocketPort::NextPacketKind() const
{
    return mReceiveStream ? mReceiveStream->FirstPacketKind() : HvPacket::kKindNone;
}

// ---- HvStreamPort

void HvStreamPort::ResetClocks()
{
    // All times start equal, so neither direction looks idle yet.
    mTicks = 0;
    mLastSample = mLastSend = mLastReceive = HvNetClock::Seconds();
}

void HvStreamPort::Resume()
{
    if (!mValid) return;
    mOpen = 1;
    // Time spent suspended must not count as silence.
    ResetClocks();
}

void HvStreamPort::OnBytesSent(uint32_t n)
{
    HvSocketPort::OnBytesSent(n);
    // Uses the last sampled time instead of reading the clock. StreamStep compares against the
    // same sample, so the differences stay consistent.
    mLastSend = mLastSample;
}

uint32_t HvStreamPort::OnBytesReceived(uint32_t n)
{
    const uint32_t added = HvSocketPort::OnBytesReceived(n);
    mLastReceive = mLastSample;
    return added;
}

// Upkeep for an open stream: samples the clock, closes on silence or broken framing, sends a
// keepalive when idle, and removes received keepalives from the front so that messages can be
// read.
void HvStreamPort::StreamStep()
{
    if (!IsOpen()) return;
    bool jumped = false;
    // mTicks climbs from 0 to 30 over thirty calls, so the clock is read on every 31st.
    if (mTicks >= 30) {
        const int64_t now = HvNetClock::Seconds();
        // A gap above 10 seconds means the process stalled or the clock was changed; a backward
        // step means the latter. Both idle times restart: with a last sample of 1000 and a time of
        // 1400, the connection would otherwise be closed for 400 seconds of silence nobody caused.
        if (now - mLastSample > 10 || mLastSample > now) {
            mLastSend = mLastReceive = now;
            jumped = true;
        }
        mLastSample = now;
        mTicks = 0;
    } else {
        ++mTicks;
    }
    // Exactly 300 seconds of silence is still allowed, 301 closes. The send side is kept fresh by
    // keepalives, so it runs out only when bytes stop leaving. A connection attempt that never
    // completes ends here too.
    if (mLastSample - mLastSend > 300 || mLastSample - mLastReceive > 300) {
        Close();
        return;
    }
    // Once packet boundaries are lost in a byte stream, nothing after them can be read reliably.
    if (mReceiveStream->HasFramingError()) {
        Close();
        return;
    }
    // Skipped while data waits to go out, since sending that data renews mLastSend anyway. After a
    // clock jump the keepalive goes at once.
    if ((jumped || mLastSample - mLastSend > 10) && mSendStream->IsEmpty() &&
        (mState == kConnected || mState == kOpen) && mSendStream->CanAccept(HvPacket::kKeepalive, 0)) {
        Send(HvPacket::kKeepalive, 0, nullptr);
    }
    while (mReceiveStream->FirstPacketKind() == HvPacket::kKindKeepalive) mReceiveStream->Pop();
}

// ---- HvTCPPort

HvTCPPort::HvTCPPort(const HvAddress& peer, uint32_t receiveSize, uint32_t sendSize) : mPeerAddress(peer)
{
    // Outgoing connection. A constructor cannot return failure, so each failed step clears mValid
    // and the owner must check it.
    mReceiveStream = new HvTCPReceiveStream(receiveSize);
    mSendStream = new HvTCPSendStream(sendSize);
    if (peer.GetKind() != HvAddress::kTcpIp || peer.GetPort() == 0 || !mReceiveStream->IsValid() ||
        !mSendStream->IsValid()) {
        mValid = 0;
        return;
    }
    mSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (mSocket == INVALID_SOCKET) {
        LogError("Farrow: TCP/IP socket() call fails with error ", WSAGetLastError());
        mValid = 0;
        return;
    }
    // Turns off Nagle's algorithm, which would hold small packets back to merge them.
    int one = 1;
    if (setsockopt(mSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
        LogError("Farrow: TCP/IP setsockopt() error ", WSAGetLastError());
        CloseSocket();
        mValid = 0;
        return;
    }
    // Done before connecting, so that connect returns at once and the attempt is finished over
    // later Updates.
    if (!SetNonBlocking(mSocket)) {
        LogError("Farrow: TCP/IP ioctlsocket() error ", WSAGetLastError());
        CloseSocket();
        mValid = 0;
        return;
    }
    // A zeroed address means any local interface and a port chosen by the system.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (bind(mSocket, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        LogError("Farrow: TCP/IP bind() error ", WSAGetLastError());
        CloseSocket();
        mValid = 0;
        return;
    }
    // Set before ConnectStep, which may succeed or fail immediately; setting these afterwards
    // would overwrite its result.
    mState = kConnecting;
    mOpen = 1;
    ResetClocks();
    ConnectStep();
}

// Takes ownership of the accepted socket: it is closed here on failure, so the caller must not
// close it again.
HvTCPPort::HvTCPPort(SOCKET accepted, uint32_t receiveSize, uint32_t sendSize)
{
    mReceiveStream = new HvTCPReceiveStream(receiveSize);
    mSendStream = new HvTCPSendStream(sendSize);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // getpeername also fails when the other side has already gone.
    if (accepted == INVALID_SOCKET || !mReceiveStream->IsValid() || !mSendStream->IsValid() ||
        getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
        if (accepted != INVALID_SOCKET) closesocket(accepted);
        mValid = 0;
        return;
    }
    mSocket = accepted;
    int one = 1;
    setsockopt(mSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SetNonBlocking(mSocket);
    mLocalAddress.SetFromSocket(HvAddress::kTcpIp, mSocket);
    mPeerAddress.SetFromSocketAddress(HvAddress::kTcpIp, peer);
    mState = kConnected;
    mOpen = 1;
    ResetClocks();
}

HvTCPPort::~HvTCPPort()
{
    if (mValid && mOpen) CloseSocket();
    CloseSocket();
}

// Clearing mSocket makes repeated calls harmless; Close and the destructor can both reach this.
void HvTCPPort::CloseSocket()
{
    if (mSocket != INVALID_SOCKET) closesocket(mSocket);
    mSocket = INVALID_SOCKET;
}

// Runs from the constructor and again from each Update while connecting. Calling connect again on
// the same socket is how the attempt is polled.
void HvTCPPort::ConnectStep()
{
    sockaddr_in sa{};
    if (!mPeerAddress.ToSocketAddressCached(&sa)) {
        Suspend();
        CloseSocket();
        mState = kFailed;
        return;
    }
    int err = 0;
    if (connect(mSocket, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        err = WSAGetLastError();
        // A non-blocking connect reports EINPROGRESS first (the WinSock
        // WOULDBLOCK) and then EALREADY; its outcome is in SO_ERROR.
        if (err == WSAEINPROGRESS || err == WSAEWOULDBLOCK || err == WSAEALREADY || err == WSAEINVAL) {
            int soError = 0;
            socklen_t len = sizeof soError;
            // A zero soError means the attempt is still under way: the state stays kConnecting and
            // the next Update asks again.
            if (getsockopt(mSocket, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError != 0) {
                Suspend();
                CloseSocket();
                mState = kFailed;
            }
            return;
        }
        // WSAEISCONN is success: an earlier attempt has completed since the last call.
        if (err != WSAEISCONN) {
            Suspend();
            CloseSocket();
            mState = kFailed;
            return;
        }
    }
    // Read only now, because the system settles the local address when the connection is made.
    mLocalAddress.SetFromSocket(HvAddress::kTcpIp, mSocket);
    mState = kConnected;
}

void HvTCPPort::Flush()
{
    const uint32_t pending = mSendStream->GetPendingBytes();
    if (!pending) return;
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a process-ending
    // SIGPIPE.
    const ssize_t n = send(mSocket, mSendStream->GetSendPointer(), pending, MSG_NOSIGNAL);
    if (n < 0) {
        // A full socket buffer is normal, and the bytes wait for the next Flush. Other errors end
        // the connection.
        if (WSAGetLastError() != WSAEWOULDBLOCK) Close();
        return;
    }
    // The socket may take fewer bytes than offered: if it takes 600 of 1000, only those 600 are
    // consumed.
    if (n > 0) OnBytesSent(static_cast<uint32_t>(n));
}

void HvTCPPort::Update()
{
    if (IsOpen()) {
        if (mState == kConnecting) {
            ConnectStep();
        } else if (mState == kConnected) {
            Flush();
            // Flush may have closed the port, hence the second IsOpen. The space test matters too:
            // recv with a length of zero returns 0, which would be taken for the peer closing.
            if (IsOpen() && mReceiveStream->GetFreeSpace() > 0) {
                const ssize_t n = recv(mSocket, mReceiveStream->GetWritePointer(), mReceiveStream->GetFreeSpace(), 0);
                if ((n < 0 && WSAGetLastError() != WSAEWOULDBLOCK) || n == 0) {
                    Close();
                } else if (n > 0) {
                    OnBytesReceived(static_cast<uint32_t>(n));
                }
            }
        }
    }
    StreamStep();
}

// Unsent and unread data are thrown away. HvServer frees a client's slot when it sees kClosed.
void HvTCPPort::Close()
{
    if (!mValid) return;
    if (mOpen) Suspend();
    mReceiveStream->Reset();
    mSendStream->Reset();
    CloseSocket();
    mState = kClosed;
}

// Only queues the packet; the bytes leave at a later Flush, so true does not mean delivered. Error
// 11 covers both a port that is not ready and a stream without room.
bool HvTCPPort::Send(uint8_t type, uint16_t size, const uint8_t* data)
{
    if (IsOpen() && (mState == kConnected || mState == kOpen) && mSendStream->CanAccept(type, size)) {
        if (!mSendStream->Append(type, data, size)) {
            mLastError = 14;
            return false;
        }
        mLastError = 0;
        return true;
    }
    mLastError = 11;
    return false;
}

bool HvTCPPort::GetPeerAddress(HvAddress* out) const
{
    if (!out || !mValid) return false;
    *out = mPeerAddress;
    return true;
}

// ---- HvUDPPort

HvUDPPort::HvUDPPort(const HvAddress& local, uint32_t receiveSize, uint32_t sendSize)
{
    // UDP has no connection to wait for, so the port starts in kOpen.
    mState = kOpen;
    mReceiveStream = new HvUDPReceiveStream(receiveSize);
    mSendStream = new HvUDPSendStream(sendSize);
    if (!mReceiveStream->IsValid() || !mSendStream->IsValid() || local.GetKind() != HvAddress::kUdp) {
        mValid = 0;
        return;
    }
    mSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (mSocket == INVALID_SOCKET) {
        LogError("Farrow: UDP socket() call fails with error ", WSAGetLastError());
        mValid = 0;
        return;
    }
    // Without SO_BROADCAST the system refuses datagrams to broadcast addresses.
    int one = 1;
    if (setsockopt(mSocket, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
        LogError("Farrow: UDP setsockopt() error ", WSAGetLastError());
        closesocket(mSocket);
        mSocket = INVALID_SOCKET;
        mValid = 0;
        return;
    }
    if (!SetNonBlocking(mSocket)) {
        LogError("Farrow: UDP ioctlsocket() ", WSAGetLastError());
        closesocket(mSocket);
        mSocket = INVALID_SOCKET;
        mValid = 0;
        return;
    }
    sockaddr_in sa{};
    if (!local.ToSocketAddress(&sa)) {
        HvLog::Line("Farrow: UDP illegal local address");
        closesocket(mSocket);
        mSocket = INVALID_SOCKET;
        mValid = 0;
        return;
    }
    if (bind(mSocket, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        HvLog::Line("Farrow: UDP bind() error ", WSAGetLastError(), " binding to ", local);
        closesocket(mSocket);
        mSocket = INVALID_SOCKET;
        mValid = 0;
        return;
    }
    // Read back from the socket, so a port chosen by the system shows up here.
    mLocalAddress.SetFromSocket(HvAddress::kUdp, mSocket);
    mOpen = 1;
}

HvUDPPort::~HvUDPPort()
{
    if (mSocket != INVALID_SOCKET) closesocket(mSocket);
}

void HvUDPPort::Flush()
{
    const uint32_t pending = mSendStream->GetPendingBytes();
    if (!pending) return;
    const ssize_t n = sendto(mSocket, mSendStream->GetSendPointer(), pending, MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(&mDestinationSocketAddress), sizeof mDestinationSocketAddress);
    if (n < 0) {
        // Unlike TCP, a failed send drops the data and keeps the port: one unreachable destination
        // must not end traffic with the others.
        if (WSAGetLastError() != WSAEWOULDBLOCK) mSendStream->Reset();
        return;
    }
    if (static_cast<uint32_t>(n) == pending) {
        OnBytesSent(pending);
    } else {
        mSendStream->Reset();
    }
}

void HvUDPPort::Update()
{
    if (!IsOpen()) return;
    Flush();
    // Datagrams from the loopback address are taken like any other: a game
    // hosted and joined on one machine, and the tests, talk over 127.0.0.1.
    // Bounded: the socket's queue can refill while we read.
    for (int round = 0; round < 256 && mReceiveStream->GetFreeSpace() > 0; ++round) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(mSocket, mReceiveStream->GetWritePointer(), mReceiveStream->GetFreeSpace(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) break;
        const uint32_t added = OnBytesReceived(static_cast<uint32_t>(n));
        // One datagram can carry several packets, so each source is stored with its packet count.
        if (added > 0) mSources.push_back({from, added});
    }
    SkipNonMessages();
}

// Keeps mSources in step with the stream. If one datagram brought 3 packets and the next brought
// 1, the first three pops use up the first source and the fourth uses the second.
void HvUDPPort::PopPacket()
{
    mReceiveStream->Pop();
    if (!mSources.empty() && --mSources.front().packets == 0) mSources.pop_front();
    // A packet that could not be measured empties the stream: its sources go too.
    if (mReceiveStream->GetCount() == 0) mSources.clear();
}

// Only message packets reach the owner, which reads while the oldest packet is
// one; a keepalive (or a packet of no kind) in front would stop all reading.
void HvUDPPort::SkipNonMessages()
{
    while (mReceiveStream->GetCount() && NextPacketKind() != HvPacket::kKindMessage) PopPacket();
}

void HvUDPPort::Close()
{
    if (!mValid) return;
    if (mOpen) Suspend();
    mReceiveStream->Reset();
    mSendStream->Reset();
    mSources.clear();
    if (mSocket != INVALID_SOCKET) closesocket(mSocket);
    mSocket = INVALID_SOCKET;
    mState = kClosed;
}

// Sends at once instead of waiting for Update. Returns true even if Flush had to drop the
// datagram, as delivery is not promised.
bool HvUDPPort::SendTo(const HvAddress& address, uint8_t type, uint16_t size, const uint8_t* data)
{
    if (!IsOpen() || (mState != kConnected && mState != kOpen) || !mSendStream->CanAccept(type, size)) {
        mLastError = 11;
        return false;
    }
    if (address.GetKind() != HvAddress::kUdp || address.GetPort() == 0) {
        mLastError = 10;
        return false;
    }
    sockaddr_in sa{};
    if (!address.ToSocketAddress(&sa)) {
        mLastError = 9;
        return false;
    }
    // Flush reads the destination from these members, so they are set before it runs.
    mDestination = address;
    mDestinationSocketAddress = sa;
    if (!mSendStream->Append(type, data, size)) {
        mLastError = 14;
        return false;
    }
    Flush();
    mLastError = 0;
    return true;
}

// Leaves either a message or nothing at the front, which the reading owner depends on.
void HvUDPPort::DiscardPacket()
{
    if (!IsOpen() || NextPacketKind() != HvPacket::kKindMessage) return;
    PopPacket();
    SkipNonMessages();
}

// Ask before the packet is discarded, since discarding moves on to the next source. The result
// points to a member that a later call overwrites; with no message waiting it still holds the
// previous source.
const HvAddress* HvUDPPort::GetPacketSource()
{
    if (IsOpen() && NextPacketKind() == HvPacket::kKindMessage && !mSources.empty())
        mSource.SetFromSocketAddress(HvAddress::kUdp, mSources.front().address);
    return &mSource;
}

// ---- HvTCPListenPort

HvTCPListenPort::HvTCPListenPort(const HvAddress& local)
{
    if (local.GetKind() != HvAddress::kTcpIp) {
        mValid = 0;
        return;
    }
    mListenSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (mListenSocket == INVALID_SOCKET) {
        LogError("Farrow: TCP/IP listening port socket() call fails with error ", WSAGetLastError());
        mValid = 0;
        return;
    }
    // Clearing the socket after closing it keeps the destructor from closing it a second time.
    auto fail = [this] {
        closesocket(mListenSocket);
        mListenSocket = INVALID_SOCKET;
        mValid = 0;
    };
    if (!SetNonBlocking(mListenSocket)) {
        LogError("Farrow: TCP/IP listening port ioctlsocket() ", WSAGetLastError());
        fail();
        return;
    }
    sockaddr_in sa{};
    if (!local.ToSocketAddress(&sa)) {
        HvLog::Line("Farrow: TCP/IP listening port illegal local address");
        fail();
        return;
    }
    // A port whose last connections wait out their close (TIME_WAIT) can be
    // listened on again at once, as on the original platform; two listeners on
    // one port are still refused.
    const int reuse = 1;
    setsockopt(mListenSocket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    if (bind(mListenSocket, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        LogError("Farrow: TCP/IP listening port bind() error ", WSAGetLastError());
        fail();
        return;
    }
    // Up to about five connections can wait in the system's queue until Update accepts them.
    if (listen(mListenSocket, 5) != 0) {
        LogError("Farrow: TCP/IP listening port listen() error ", WSAGetLastError());
        fail();
        return;
    }
    mLocalAddress.SetFromSocket(HvAddress::kTcpIp, mListenSocket);
    mState = 6;
}

HvTCPListenPort::~HvTCPListenPort()
{
    if (mListenSocket != INVALID_SOCKET) closesocket(mListenSocket);
    // An accepted socket that nobody has claimed still belongs to this port.
    if (mPending && mAcceptedSocket != INVALID_SOCKET) closesocket(mAcceptedSocket);
}

void HvTCPListenPort::Update()
{
    // There is room for one accepted socket, so no other is taken until AcceptConnection has
    // emptied it.
    if (!mValid || mPending) return;
    const SOCKET s = accept(mListenSocket, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    mAcceptedSocket = s;
    mPending = 1;
}

// On success the caller owns the new port; on failure *out is left unchanged.
bool HvTCPListenPort::AcceptConnection(HvTCPPort** out, uint32_t receiveSize, uint32_t sendSize)
{
    if (!out) {
        mLastError = 15;
        return false;
    }
    if (!mValid || !mPending) {
        mLastError = 13;
        return false;
    }
    // The accepted socket is given up whatever happens, so a connection that
    // cannot become a port is not retried forever.
    const SOCKET s = mAcceptedSocket;
    mAcceptedSocket = INVALID_SOCKET;
    mPending = 0;
    auto* port = new (std::nothrow) HvTCPPort(s, receiveSize, sendSize);
    // Here no port took over the socket, so it is closed directly. An invalid port has already
    // closed it, so below only the object is deleted.
    if (!port) {
        closesocket(s);
        mLastError = 8;
        return false;
    }
    if (!port->IsValid()) {
        delete port;
        mLastError = 12;
        return false;
    }
    *out = port;
    mLastError = 0;
    return true;
}

// ---- HvReceivedPacket

HvReceivedPacket::HvReceivedPacket(uint8_t sender, const HvCommBuffer& buffer)
    : mSender(sender), mPayload(new HvCommBuffer(buffer))
{
}

// Copies the source because GetPacketSource hands out a member that changes with later packets.
// The destructor deletes both copies.
HvReceivedPacket::HvReceivedPacket(const HvAddress& source, const HvCommBuffer& buffer)
    : mSender(253), mSourceAddress(new HvAddress(source)), mPayload(new HvCommBuffer(buffer))
{
}

HvReceivedPacket::~HvReceivedPacket()
{
    delete mSourceAddress;
    delete mPayload;
}
