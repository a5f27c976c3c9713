/*
 * Holds what the transports share: a peer keeps its own clone of the network interface and is
 * invalid without one, which also turns unreliable data off.
 */
#include "net/HvNetPeer.h"

#include <new>

#include "net/HvConnection.h"
#include "net/HvIPInterface.h"

HvNetPeer::HvNetPeer(const HvNetInterface* netInterface, uint32_t tag) : HvNetMessageFactory(tag)
{
    if (mValid) mInterface = netInterface ? netInterface->Clone() : nullptr;
    if (!mInterface) mValid = 0;
}

HvNetPeer::~HvNetPeer() { delete mInterface; }

bool HvNetPeer::UnreliableEnabled() const { return mValid && mInterface && mInterface->AllowsUnreliable(); }

uint32_t HvNetPeer::ReceiveSize() const { return mCustomSizes ? mStreamSize : HvConnection::kDefaultStreamSize; }

HvConnection* HvNetPeer::NewConnection(const HvAddress& address, uint8_t senderId) const
{
    // Null comes back when the connection object cannot be allocated, so callers must test for it.
    return new (std::nothrow) HvConnection(address, ReceiveSize(), ReceiveSize(), senderId);
}

bool HvNetPeer::SendAndRelease(HvNetMessage* message, uint8_t peerId)
{
    if (!message) return false;
    const bool sent = SendTo(message, peerId);
    // The message is consumed whether or not it was sent; the caller must not touch it afterwards.
    delete message;
    return sent;
}

void HvNetPeer::CopySettingsTo(HvNetPeer* other) const
{
    if (!other || !other->IsValid()) return;
    other->mCustomSizes = mCustomSizes;
    other->mStreamSize = mStreamSize;
    other->mPaused = mPaused;
}
