/*
 * Takes TCP clients into a fixed slot table and moves their messages in both directions. Listen
 * records the address and opens the UDP side, then StartListening opens the TCP port; Pump accepts
 * what is pending, dispatches the occupied slots and finally the UDP connection. Handlers run
 * inside Dispatch and may disconnect a client or close the server, so slots and IsOpen are tested
 * again after it. mClientCount has to follow the inUse flags, because IsOpen relies on it once
 * listening has stopped.
 */
#include "net/HvServer.h"

#include <new>
#include <sstream>

#include "net/HvConnection.h"
#include "net/HvIPInterface.h"
#include "net/HvSocketPort.h"

HvServer::HvServer(const HvNetInterface* netInterface, uint32_t tag) : HvNetPeer(netInterface, tag)
{
    // SetReliableOnly can only be called after construction, so the hello type is registered even
    // for a server that later becomes reliable-only; OnHello then ignores the message.
    if (mValid && mInterface->AllowsUnreliable()) Register(HvUdpHelloMessage::kId, &HvUdpHelloMessage::Create);
}

HvServer::~HvServer()
{
    delete mListenPort;
    delete mGroupConnection;
    delete mUnreliable;
    for (uint16_t i = 0; i < kSlots; ++i) FreeSlot(i);
}

// GetMaxClients is virtual, so an override may exceed the table: 64 gives 48 here, while 8 stays
// 8.
uint16_t HvServer::SlotLimit() const { return GetMaxClients() < kSlots ? GetMaxClients() : kSlots; }

// Takes a slot index, not a client id, and leaves mClientCount and the hooks to the caller.
// Freeing an empty slot does nothing harmful, as deleting null is allowed.
void HvServer::FreeSlot(uint16_t i)
{
    Slot& s = mSlots[i];
    s.inUse = 0;
    delete s.connection;
    s.connection = nullptr;
    s.udpAddress.Clear();
    s.udpKnown = 0;
}

bool HvServer::Listen(const HvAddress& local)
{
    if (!mValid || mListening || local.GetPlatform() != mInterface->GetPlatform()) return false;
    mListenAddress = local;
    if (UnreliableEnabled()) {
        const HvAddress udp = mUnreliablePort ? HvAddressOnPort(*mInterface->GetUDPAddressOf(local), mUnreliablePort)
                                              : *mInterface->GetUDPAddressAndPortOf(local);
        // The UDP side opens first: if it fails, mListening stays 0 and StartListening refuses to
        // run.
        mUnreliable = NewConnection(udp, HvSender::kAddress);
        if (!mUnreliable || !mUnreliable->IsOpen()) {
            delete mUnreliable;
            mUnreliable = nullptr;
            return false;
        }
    }
    mListening = 1;
    return true;
}

bool HvServer::StartListening()
{
    if (!mValid || !mListening) return false;
    if (mListenPort) return true;
    mListenPort = mInterface->CreateListenPort(mListenAddress);
    // A port object can exist although its bind or listen failed. Dropping it lets a later call
    // try again.
    if (mListenPort && !mListenPort->IsValid()) {
        delete mListenPort;
        mListenPort = nullptr;
    }
    return mListenPort != nullptr;
}

// Leaves mListening and the address alone, so StartListening can reopen the same port. Connected
// clients stay.
void HvServer::StopListening()
{
    delete mListenPort;
    mListenPort = nullptr;
}

// Clients are dropped without OnPeerDisconnected. The UDP port number and the reliable-only choice
// survive for the next Listen.
void HvServer::Close()
{
    if (!mValid) return;
    StopListening();
    mListenAddress.Clear();
    mListening = 0;
    delete mGroupConnection;
    mGroupConnection = nullptr;
    delete mUnreliable;
    mUnreliable = nullptr;
    for (uint16_t i = 0; i < kSlots; ++i)
        if (mSlots[i].inUse) FreeSlot(i);
    mClientCount = 0;
    mNextStart = 0;
}

// A server that stopped listening still counts as open while it has clients, so they go on being
// pumped.
bool HvServer::IsOpen() const { return mValid && ((mListening && mListenPort) || mClientCount > 0); }

void HvServer::Accept()
{
    HvTCPPort* port = nullptr;
    if (!mListenPort->AcceptConnection(&port, ReceiveSize(), ReceiveSize())) return;
    const uint16_t limit = SlotLimit();
    uint16_t slot = limit;
    for (uint16_t i = 0; i < limit; ++i) {
        if (!mSlots[i].inUse) {
            slot = i;
            break;
        }
    }
    if (slot == limit) {
        port->Close();
        delete port;
        return;
    }
    // With 48 slots the ids run from 1 to 48: slot 0 becomes client 1.
    const uint8_t id = static_cast<uint8_t>(slot + 1);
    auto* connection = new (std::nothrow) HvConnection(port, id);
    if (!connection) {
        port->Close();
        delete port;
        return;
    }
    if (!connection->IsOpen()) {
        delete connection;
        return;
    }
    Slot& s = mSlots[slot];
    s.inUse = 1;
    s.connection = connection;
    s.udpAddress.Clear();
    s.udpKnown = 0;
    // Queued before the hook runs, so the client gets its id ahead of anything OnPeerConnected
    // sends.
    HvClientIdMessage idMessage(id, UnreliableEnabled());
    connection->Send(&idMessage);
    ++mClientCount;
    OnPeerConnected(id);
}

// Visits the occupied slots once, in a ring from mNextStart. With slots 2, 5 and 9 in use and a
// start of 5, the order is 5, 9, 2 and the next start is 9. A lone client keeps the start on its
// own slot.
void HvServer::PassOverSlots(uint8_t handleAll, bool moveStart)
{
    uint16_t nextStart = mNextStart;
    bool startFound = false;
    for (uint16_t step = 0; step < kSlots && IsOpen(); ++step) {
        const uint16_t i = static_cast<uint16_t>((mNextStart + step) % kSlots);
        Slot& s = mSlots[i];
        if (!s.inUse) continue;
        if (step > 0 && !startFound) {
            nextStart = i;
            startFound = true;
        }
        Dispatch(&s.connection, handleAll);
        if (!s.inUse) continue; // a handler disconnected it
        HvSocketPort* port = s.connection ? s.connection->GetPort() : nullptr;
        if (!s.connection || !port || port->GetState() == HvSocketPort::kClosed) {
            const uint8_t id = static_cast<uint8_t>(i + 1);
            // The hook runs while the slot is still filled and counted; only then is it freed.
            OnPeerDisconnected(id);
            --mClientCount;
            FreeSlot(i);
        }
    }
    if (moveStart && IsOpen()) mNextStart = nextStart;
}

void HvServer::Pump()
{
    if (!IsOpen()) return;
    if (mListening && mListenPort) {
        mListenPort->Update();
        // Accept gives up the pending connection whatever happens, so this ends.
        while (mListenPort && mListenPort->IsValid() && mListenPort->HasPending()) Accept();
    }
    // Accepting comes first, so a new client is already served in this pass.
    PassOverSlots(1, true);
    if (IsOpen() && UnreliableEnabled()) Dispatch(&mUnreliable, 1);
}

void HvServer::Flush()
{
    if (!IsOpen()) return;
    // Does not move the start, so extra flushes between frames leave the rotation as it was.
    // Closed connections are still cleared out here.
    PassOverSlots(0, false);
    if (IsOpen() && UnreliableEnabled()) Dispatch(&mUnreliable, 0);
}

void HvServer::OnHello(uint8_t clientId, const HvAddress* source)
{
    if (!IsOpen() || !source || !IsConnectedSlot(clientId) || !UnreliableEnabled() ||
        source->GetPlatform() != mInterface->GetPlatform())
        return;
    Slot& s = mSlots[clientId - 1];
    HvAddress peer;
    if (!s.connection->GetPort()->GetPeerAddress(&peer)) return;
    if (!HvAddress::SameHost(peer, *source)) return;
    // The TCP address only confirms the host; the port comes from the hello's source, as the
    // client's UDP port differs from its TCP one. A later hello replaces the address.
    s.udpAddress = *source;
    s.udpKnown = 1;
}

bool HvServer::IsConnectedSlot(uint8_t clientId) const
{
    if (clientId < 1 || clientId > SlotLimit()) return false;
    const Slot& s = mSlots[clientId - 1];
    HvSocketPort* port = s.connection ? s.connection->GetPort() : nullptr;
    return s.inUse && port && port->GetState() == HvSocketPort::kConnected;
}

HvConnection* HvServer::GetClientConnection(uint8_t clientId) const
{
    return IsConnectedSlot(clientId) ? mSlots[clientId - 1].connection : nullptr;
}

// Stops at the first id that fails: ids before it have been sent the message, those after it have
// not.
bool HvServer::SendToMany(const HvNetMessage* message, const HvPeerIdSet& ids)
{
    if (!IsOpen() || !message) return false;
    for (uint8_t id : ids)
        if (!SendTo(message, id)) return false;
    return true;
}

bool HvServer::SendTo(const HvNetMessage* message, uint8_t clientId)
{
    if (!message) return false;
    if (IsOpen() && IsConnectedSlot(clientId)) return mSlots[clientId - 1].connection->Send(message);
    // kNoPeer counts as success, so such an id in a set does not stop the loop; an unconnected
    // client gives false.
    return clientId == HvSender::kNoPeer;
}

bool HvServer::SendUnreliableToMany(const HvNetMessage* message, const HvPeerIdSet& ids)
{
    if (!IsOpen() || !message) return false;
    for (uint8_t id : ids)
        if (!SendUnreliableTo(message, id)) return false;
    return true;
}

bool HvServer::SendUnreliableTo(const HvNetMessage* message, uint8_t clientId)
{
    if (!message) return false;
    if (IsOpen() && IsConnectedSlot(clientId)) {
        Slot& s = mSlots[clientId - 1];
        if (UnreliableEnabled() && s.udpKnown && mUnreliable) return mUnreliable->Send(s.udpAddress, message);
        return s.connection->Send(message);
    }
    return clientId == HvSender::kNoPeer;
}

void HvServer::GetClientText(uint8_t clientId, HvString& text) const
{
    if (!IsConnectedSlot(clientId)) {
        text = "Non-Client ID";
        return;
    }
    std::ostringstream out;
    mSlots[clientId - 1].connection->WriteText(out);
    text = out.str().c_str();
}

void HvServer::DisconnectClient(uint8_t clientId)
{
    // Id 0 would index before the table, so the range is tested before any slot is touched.
    if (clientId < 1 || clientId > SlotLimit()) return;
    if (IsOpen() && IsConnectedSlot(clientId)) {
        mSlots[clientId - 1].connection->Close();
        OnPeerDisconnected(clientId);
        --mClientCount;
        FreeSlot(clientId - 1);
        return;
    }
    if (mSlots[clientId - 1].inUse) {
        // A slot whose connection is no longer connected: freed without the hook
        // here; keep the count right.
        --mClientCount;
    }
    FreeSlot(clientId - 1);
}

// Hands the listening port, UDP connection and clients to another server and returns it. Returns
// this, with nothing changed, if the target is null, not an HvServer, this server itself or
// invalid.
HvNetPeer* HvServer::MoveTo(HvNetPeer* otherPeer)
{
    auto* other = dynamic_cast<HvServer*>(otherPeer);
    if (!other || other == this || !other->IsValid()) return this;
    OnMoveOutStart();
    other->OnMoveInStart();
    CopySettingsTo(other);
    // The target drops its own clients and ports first; otherwise the assignments below would
    // overwrite pointers it still owns.
    other->Close();
    other->mListenAddress = mListenAddress;
    other->mListenPort = mListenPort;
    other->mListening = mListening;
    mListenAddress.Clear();
    mListenPort = nullptr;
    mListening = 0;
    other->mGroupConnection = mGroupConnection;
    other->mUnreliable = mUnreliable;
    other->mUnreliablePort = mUnreliablePort;
    other->mReliableOnly = mReliableOnly;
    mGroupConnection = mUnreliable = nullptr;
    OnMovedOut(other);
    other->mClientCount = 0;
    other->mNextStart = mNextStart;
    for (uint16_t i = 0; i < kSlots; ++i) {
        Slot& from = mSlots[i];
        Slot& to = other->mSlots[i];
        to.inUse = from.inUse;
        to.connection = from.connection;
        to.udpAddress = from.udpAddress;
        to.udpKnown = from.udpKnown;
        // The source slot is emptied before the hook runs, so no connection is ever held by both
        // servers at that point.
        from.inUse = 0;
        from.connection = nullptr;
        from.udpAddress.Clear();
        from.udpKnown = 0;
        if (to.inUse) {
            ++other->mClientCount;
            other->OnPeerConnected(static_cast<uint8_t>(i + 1));
        }
    }
    mClientCount = 0;
    other->OnMoveInEnd();
    OnMoveOutEnd();
    return other;
}
