/*
 * Runs the client end of a session on one reliable connection, which alone decides whether the
 * client is open, plus an optional unreliable one. Connect creates the first and Pump dispatches
 * it; once OnClientId has stored an id, SendTo accepts messages and OpenUnreliable may add the
 * second. When Pump or Flush finds the reliable connection closed, Reset drops both and tells the
 * owner through a hook. MoveTo hands the whole session to another HvClient.
 */
#include "net/HvClient.h"

#include "foundation/HvLog.h"
#include "net/HvConnection.h"
#include "net/HvIPInterface.h"
#include "net/HvNetClock.h"
#include "net/HvSocketPort.h"

HvClient::HvClient(const HvNetInterface* netInterface, uint32_t tag) : HvNetPeer(netInterface, tag)
{
    if (mValid) Register(HvClientIdMessage::kId, &HvClientIdMessage::Create);
}

HvClient::~HvClient() { DropConnections(); }

void HvClient::DropConnections()
{
    delete mReliable;
    mReliable = nullptr;
    delete mUnreliable;
    mUnreliable = nullptr;
}

// With no connection or port the state reads as kNew, so callers can compare it without a null
// check.
int32_t HvClient::ReliableState() const
{
    HvSocketPort* port = mReliable ? mReliable->GetPort() : nullptr;
    return port ? port->GetState() : HvSocketPort::kNew;
}

// Connecting already counts as open, so Connect refuses a second attempt while one is under way.
// Sending also needs kConnected and a client id.
bool HvClient::IsOpen() const
{
    if (!mValid || !mReliable || !mReliable->GetPort()) return false;
    const int32_t state = ReliableState();
    return state == HvSocketPort::kConnecting || state == HvSocketPort::kConnected;
}

bool HvClient::Connect(const HvAddress& serverAddress)
{
    if (!mValid || IsOpen()) return false;
    // A failed earlier attempt can leave a connection without an open port here; it is freed
    // before its place is taken.
    delete mReliable;
    mReliable = new HvConnection(HvSender::kServer);
    if (serverAddress.GetPlatform() != mInterface->GetPlatform()) return false;
    return mReliable->OpenTCP(serverAddress, ReceiveSize(), ReceiveSize());
}

void HvClient::Disconnect()
{
    if (!IsOpen()) return;
    // Without an id the server has not accepted this client, so even an established TCP connection
    // is reported through OnConnectFailed.
    Reset(ReliableState() == HvSocketPort::kConnected && mClientId != HvSender::kAddress);
}

// The hook runs last, when the connections are gone and the id is back to kAddress, so an override
// sees a closed client.
void HvClient::Reset(bool wasAccepted)
{
    DropConnections();
    mClientId = HvSender::kAddress;
    mUnreliableOffered = 0;
    mLastHello = 0;
    mHelloTicks = 0;
    if (wasAccepted) OnPeerDisconnected(HvSender::kServer);
    else OnConnectFailed(HvSender::kServer);
}

// Clears the same state as Reset but calls no hook.
void HvClient::Close()
{
    if (!IsOpen()) return;
    DropConnections();
    mClientId = HvSender::kAddress;
    mUnreliableOffered = 0;
    mLastHello = 0;
    mHelloTicks = 0;
}

void HvClient::Flush()
{
    if (!IsOpen() || ReliableState() != HvSocketPort::kConnected) return;
    Dispatch(&mReliable, 0);
    if (ReliableState() == HvSocketPort::kClosed) Reset(mClientId != HvSender::kAddress);
}

void HvClient::Pump()
{
    if (!IsOpen()) return;
    // The state is compared across the dispatch to catch a change during this pump. Both branches
    // return after Reset, since the connections used below are gone by then.
    const int32_t before = ReliableState();
    Dispatch(&mReliable, 1);
    const int32_t after = ReliableState();
    if (after != before) {
        if (after == HvSocketPort::kClosed) {
            Reset(GetLocalId() != HvSender::kAddress);
            return;
        }
        if (after == HvSocketPort::kFailed) {
            Reset(false);
            return;
        }
    }
    if (IsOpen() && ReliableState() == HvSocketPort::kConnected && mClientId != HvSender::kAddress && mUnreliable) {
        // Counting pumps keeps clock reads rare: the clock is read on the 241st pump, about every
        // four seconds at 60 pumps a second. A hello is then due if more than 59 seconds have
        // passed.
        if (mHelloTicks < kHelloPumps) {
            ++mHelloTicks;
        } else {
            const int64_t now = HvNetClock::Seconds();
            if (now - mLastHello > kHelloSeconds) {
                HvAddress peer;
                if (mReliable->GetPort()->GetPeerAddress(&peer)) {
                    const HvAddress server = mServerUnreliablePort ? HvAddressOnPort(*mInterface->GetUDPAddressOf(peer), mServerUnreliablePort)
                                                                   : *mInterface->GetUDPAddressAndPortOf(peer);
                    HvUdpHelloMessage hello(mClientId);
                    mUnreliable->Send(server, &hello);
                }
                // Stored even when no peer address was available, so the next try waits a full
                // interval too.
                mLastHello = now;
            }
            mHelloTicks = 0;
        }
    }
    Dispatch(&mUnreliable, 1);
}

bool HvClient::SendTo(const HvNetMessage* message, uint8_t peerId)
{
    if (!IsOpen() || ReliableState() != HvSocketPort::kConnected || mClientId == HvSender::kAddress ||
        peerId != HvSender::kServer || !message)
        return false;
    // This only queues the message; a later update of the connection passes it to the port.
    return mReliable->Send(message);
}

bool HvClient::UnreliableEnabled() const { return mUnreliableOffered && HvNetPeer::UnreliableEnabled(); }

void HvClient::OnClientId(uint8_t clientId, bool offered)
{
    mUnreliableOffered = offered ? 1 : 0;
    mClientId = clientId;
    // A full counter makes the next Pump read the clock at once instead of after 240 pumps. The id
    // and the unreliable connection are set up before OnPeerConnected, so an override can already
    // send.
    mLastHello = 0;
    mHelloTicks = kHelloPumps;
    if (UnreliableEnabled()) OpenUnreliable();
    OnPeerConnected(HvSender::kServer);
}

void HvClient::OpenUnreliable()
{
    if (UnreliableEnabled()) {
        delete mUnreliable;
        mUnreliable = new HvConnection(HvSender::kServer);
    }
    if (!mUnreliable) return;
    HvSocketPort* port = mReliable ? mReliable->GetPort() : nullptr;
    bool opened = false;
    if (mReliable && mReliable->IsOpen() && port && port->IsOpen()) {
        const HvAddress local = port->GetLocalAddress();
        if (local.IsIP()) {
            const HvAddress udp = *mInterface->GetUDPAddressOf(local);
            opened = mUnreliable->OpenUDP(udp, ReceiveSize(), ReceiveSize());
        }
    }
    // Failure here does not end the session: mUnreliable returns to null and the reliable
    // connection carries on.
    if (!opened) {
        HvLog::Line("HvClient: Unable to create an unreliable data port, defaulting to reliable mode");
        delete mUnreliable;
        mUnreliable = nullptr;
        return;
    }
    HvAddress peer;
    // The port cannot be null here, because opened becomes true only after it was tested.
    if (port->GetPeerAddress(&peer)) mUnreliable->SetSenderFilter(peer);
}

// Returns the client that holds the session afterwards: this one, unchanged, if the target is not
// another valid HvClient, otherwise the target.
HvNetPeer* HvClient::MoveTo(HvNetPeer* otherPeer)
{
    auto* other = dynamic_cast<HvClient*>(otherPeer);
    if (!other || other == this || !other->IsValid()) return this;
    OnMoveOutStart();
    other->OnMoveInStart();
    CopySettingsTo(other);
    other->DropConnections();
    other->mReliable = mReliable;
    other->mUnreliable = mUnreliable;
    other->mClientId = mClientId;
    other->mUnreliableOffered = mUnreliableOffered;
    other->mLastHello = mLastHello;
    other->mHelloTicks = mHelloTicks;
    other->mServerUnreliablePort = mServerUnreliablePort;
    // Ownership has passed to the target; keeping these pointers would make both clients delete
    // the same connections.
    mReliable = mUnreliable = nullptr;
    mClientId = HvSender::kAddress;
    mUnreliableOffered = 0;
    mLastHello = 0;
    mHelloTicks = 0;
    OnMovedOut(other);
    // An already accepted session is announced again on the target, whose own hook has not yet
    // reported it.
    if (other->IsOpen() && other->ReliableState() == HvSocketPort::kConnected && other->mClientId != HvSender::kAddress)
        other->OnPeerConnected(HvSender::kServer);
    other->OnMoveInEnd();
    OnMoveOutEnd();
    return other;
}
