/*
 * Queues messages between the caller and one owned socket port, stream or datagram. Send
 * serialises into the shared mBuffer and queues a copy; Update moves queued copies into the port,
 * lets the port work, then turns arrived packets into HvReceivedPacket objects that Receive hands
 * out. Nothing moves between port and queues unless Update is called. Close discards whatever is
 * still queued in either direction.
 */
#include "net/HvConnection.h"

#include <ostream>

#include "foundation/HvLog.h"
#include "net/HvNetMessage.h"
#include "net/HvSocketPort.h"

// The id is held as a signed byte, so 255 is stored as -1. It must be cast back to uint8_t before
// it is compared with an HvSender value, as ReceiveIncoming does.
HvConnection::HvConnection(uint8_t senderId) : mSenderId(static_cast<int8_t>(senderId))
{
    if (senderId == HvSender::kOutputOnly) mInputAllowed = 0;
}

// Takes ownership of the port, which DropPort later deletes. A null port gives a connection that
// is valid but not open.
HvConnection::HvConnection(HvSocketPort* port, uint8_t senderId) : HvConnection(senderId)
{
    mPort = port;
    mHasPort = port ? 1 : 0;
}

HvConnection::HvConnection(const HvAddress& address, uint8_t senderId)
    : HvConnection(address, kDefaultStreamSize, kDefaultStreamSize, senderId)
{
}

HvConnection::HvConnection(const HvAddress& address, uint32_t receiveSize, uint32_t sendSize, uint8_t senderId)
    : HvConnection(senderId)
{
    // The result is dropped and mLastError is not set on this path, so the caller has to ask
    // IsOpen whether the port opened.
    OpenPort(address, receiveSize, sendSize);
}

HvConnection::~HvConnection()
{
    if (IsValid()) Close();
    // Close returns early on an invalid connection, so the port and both queues are released here
    // as well. After a successful Close these steps find nothing left.
    DropPort();
    for (HvCommBuffer* b : mOutgoing) delete b;
    for (HvReceivedPacket* r : mPending) delete r;
}

// A connection without a port counts as valid, which is what lets OpenTCP and OpenUDP start from a
// fresh or closed one.
bool HvConnection::IsValid() const { return mBuffer.IsValid() && (!mHasPort || (mPort && mPort->IsValid())); }

bool HvConnection::IsOpen() const { return IsValid() && mHasPort && mPort->IsValid() && mPort->IsOpen(); }

void HvConnection::DropPort()
{
    delete mPort;
    mPort = nullptr;
    mHasPort = 0;
}

// The old port goes first, so any failure after that leaves no port at all. The new one is stored
// only once it is valid and open.
bool HvConnection::OpenPort(const HvAddress& address, uint32_t receiveSize, uint32_t sendSize)
{
    if (!IsValid()) return false;
    DropPort();
    HvSocketPort* port = nullptr;
    if (address.GetKind() == HvAddress::kTcpIp) port = new HvTCPPort(address, receiveSize, sendSize);
    else if (address.GetKind() == HvAddress::kUdp) port = new HvUDPPort(address, receiveSize, sendSize);
    if (!port) return false;
    if (!port->IsValid() || !port->IsOpen()) {
        delete port;
        return false;
    }
    mPort = port;
    mHasPort = 1;
    return true;
}

bool HvConnection::OpenTCP(const HvAddress& address, uint32_t receiveSize, uint32_t sendSize)
{
    if (!IsValid()) return false;
    // The kind is checked before Close, so an address of the wrong kind leaves a running
    // connection and its queues untouched. If opening the port fails later, they are already gone.
    if (address.GetKind() != HvAddress::kTcpIp) {
        mLastError = kWrongKind;
        return false;
    }
    Close();
    if (!OpenPort(address, receiveSize, sendSize)) {
        mLastError = kNoPort;
        return false;
    }
    mLastError = kOk;
    return true;
}

bool HvConnection::OpenUDP(const HvAddress& address, uint32_t receiveSize, uint32_t sendSize)
{
    if (!IsValid()) return false;
    if (address.GetKind() != HvAddress::kUdp) {
        mLastError = kWrongKind;
        return false;
    }
    Close();
    if (!OpenPort(address, receiveSize, sendSize)) {
        mLastError = kNoPort;
        return false;
    }
    mLastError = kOk;
    return true;
}

// Unsent messages and packets not yet received are lost here. The sender filter and the input and
// output permissions stay in force for the next port.
void HvConnection::Close()
{
    if (!IsValid()) return;
    if (mHasPort) {
        mPort->Close();
        DropPort();
    }
    for (HvCommBuffer* b : mOutgoing) delete b;
    mOutgoing.clear();
    mDestinations.clear();
    ClearPending();
}

void HvConnection::ClearPending()
{
    for (HvReceivedPacket* r : mPending) delete r;
    mPending.clear();
}

void HvConnection::Update()
{
    if (!IsOpen()) return;
    // Flushing before the port's own update gives this round's messages to the port first. The
    // port may close during its update, so IsOpen is asked again before reading.
    FlushOutgoing();
    mPort->Update();
    if (IsOpen()) ReceiveIncoming();
}

bool HvConnection::Send(const HvNetMessage* message)
{
    if (!IsValid()) return mLastError = kNotValid, false;
    if (!mOutputAllowed) return mLastError = kNotAllowed, false;
    if (!message) return mLastError = kBadMessage, false;
    if (!mHasPort) return mLastError = kNotValid, false;
    // A datagram port needs a destination for each message, so only the overload with an address
    // serves it.
    if (mPort->IsDatagram()) return mLastError = kNotAllowed, false;
    if (!message->Write(mBuffer)) {
        HvLog::Line("HvConnection::Send: Unable to convert message to HvCommBuffer");
        return mLastError = kBadMessage, false;
    }
    if (!FitsSendStream()) return mLastError = kBadMessage, false;
    // The queue needs its own copy because the next Send or received packet overwrites mBuffer. On
    // a stream, messages may be queued while still connecting; they wait in FlushOutgoing.
    mOutgoing.push_back(new HvCommBuffer(mBuffer));
    mLastError = kOk;
    return true;
}

bool HvConnection::Send(const HvAddress& address, const HvNetMessage* message)
{
    if (!IsValid()) return mLastError = kNotValid, false;
    if (!mOutputAllowed) return mLastError = kNotAllowed, false;
    if (!message) return mLastError = kBadMessage, false;
    if (!mHasPort) return mLastError = kNotValid, false;
    if (mPort->IsStream()) return mLastError = kNotAllowed, false;
    if (!message->Write(mBuffer)) {
        HvLog::Line("HvConnection::Send: Unable to convert message to HvCommBuffer");
        return mLastError = kBadMessage, false;
    }
    if (!FitsSendStream()) return mLastError = kBadMessage, false;
    mOutgoing.push_back(new HvCommBuffer(mBuffer));
    // mDestinations runs parallel to mOutgoing on a datagram port: each message pushes one entry
    // on both, and FlushOutgoing pops both together. An entry on only one of them would shift
    // every later message to the wrong address.
    mDestinations.push_back(address);
    mLastError = kOk;
    return true;
}

// A message larger than the port's send stream could never leave, and queued
// it would hold back every later one: refused at once instead.
bool HvConnection::FitsSendStream() const
{
    const HvSendStream* stream = mPort->GetSendStream();
    return stream && stream->CanEverAccept(mPort->GetMessagePacketType(), mBuffer.GetLength());
}

void HvConnection::FlushOutgoing()
{
    if (!mOutputAllowed) return;
    while (!mOutgoing.empty() && mHasPort) {
        HvCommBuffer* b = mOutgoing.front();
        const uint16_t size = b->GetLength();
        const uint8_t type = mPort->GetMessagePacketType();
        if (!mPort->IsValid() || !mPort->IsOpen()) return;
        const int32_t state = mPort->GetState();
        // A stream must have finished connecting, while a datagram port only has to be open. Until
        // then the queue stays as it is.
        if (mPort->IsStream() ? state != HvSocketPort::kConnected : state != HvSocketPort::kOpen) return;
        // Stops at the first message that does not fit for now, even if a smaller one waits behind
        // it, so the sending order is kept.
        if (!mPort->GetSendStream()->CanAccept(type, size)) return;
        mOutgoing.pop_front();
        if (mPort->IsDatagram()) {
            mPort->SendTo(mDestinations.front(), type, size, b->GetData());
            mDestinations.pop_front();
        } else {
            mPort->Send(type, size, b->GetData());
        }
        // Freed only after the port has been given the bytes, since GetData points into this
        // buffer.
        delete b;
    }
}

void HvConnection::ReceiveIncoming()
{
    // Bounded by what the receive stream holds: each round pops one packet.
    const bool keepSource = static_cast<uint8_t>(mSenderId) == HvSender::kAddress;
    while (mHasPort && mPort->IsValid() && mPort->IsOpen() && mPort->NextPacketKind() == 6) {
        // Unwanted packets are still taken off the port; left there, the same packet would be
        // found again in every round and the loop would not end.
        if (!mInputAllowed) {
            mPort->DiscardPacket();
            continue;
        }
        // The source is needed only for the filter and for sender 253.
        HvAddress source;
        if (mFiltering || keepSource) {
            // Each datagram can have a different sender, so its source is read per packet. A
            // stream has a single peer.
            if (mPort->IsDatagram()) source = *mPort->GetPacketSource();
            else mPort->GetPeerAddress(&source);
        }
        if (mFiltering && !HvAddress::SameHost(source, mFilterAddress)) {
            mPort->DiscardPacket();
            continue;
        }
        if (!mPort->ReadMessage(mBuffer)) {
            // Cannot happen for a message packet; never spin on it.
            mPort->DiscardPacket();
            continue;
        }
        // A connection created with sender id 253 labels each packet with its source address;
        // others use their fixed id.
        if (keepSource) mPending.push_back(new HvReceivedPacket(source, mBuffer));
        else mPending.push_back(new HvReceivedPacket(static_cast<uint8_t>(mSenderId), mBuffer));
        ++mReceivedCount;
    }
}

// Hands over the oldest packet, which the caller then owns and must delete; the destructor frees
// only those still pending. On false, out is not written.
bool HvConnection::Receive(HvReceivedPacket** out)
{
    if (!IsValid() || mPending.empty() || !out) return false;
    *out = mPending.front();
    mPending.pop_front();
    return true;
}

// Applies to packets read from now on; those already pending stay. The returned reference is to
// the member, so it follows later changes of the filter.
const HvAddress& HvConnection::SetSenderFilter(const HvAddress& address)
{
    mFiltering = 1;
    mFilterAddress = address;
    return mFilterAddress;
}

void HvConnection::WriteText(std::ostream& out) const
{
    if (!IsValid()) {
        out << "Uninitialized HvConnection Object";
        return;
    }
    // Prints the signed form of the id, so 255 appears as -1.
    out << "HvConnection (" << static_cast<int>(mSenderId) << ")";
    HvAddress peer;
    if (mHasPort && mPort->IsValid() && mPort->IsOpen() && !mPort->IsDatagram() && mPort->GetPeerAddress(&peer)) {
        out << (mPort->GetState() == HvSocketPort::kConnecting ? ", Connecting to " : ", Connected to ") << peer
            << std::endl;
    }
    if (!mOutputAllowed) out << ", [No Output Allowed]";
    if (!mInputAllowed) out << ", [No Input Allowed]";
    if (mFiltering) out << ", Filtering to only allow messages from " << mFilterAddress;
    if (!mPending.empty()) out << ", (At least one message pending)";
}

std::ostream& operator<<(std::ostream& out, const HvConnection& connection)
{
    connection.WriteText(out);
    return out;
}
