// HvNetPeer: the common base of the client and server transports: the table of
// operations through which the network manager sends and pumps either one
// without knowing which it holds. Owns a clone of its network interface.
// An id set is an ordered set of peer ids, walked in ascending order.
#pragma once

#include <cstdint>
#include <set>

#include "net/HvNetMessage.h"
#include "net/HvPacketStream.h"

class HvNetInterface;

using HvPeerIdSet = std::set<uint8_t>;

class HvNetPeer : public HvNetMessageFactory {
public:
    HvNetPeer(const HvNetInterface* netInterface, uint32_t tag);
    ~HvNetPeer() override;
    HvNetPeer(const HvNetPeer&) = delete;
    HvNetPeer& operator=(const HvNetPeer&) = delete;

    void Pump() override {}
    virtual void Flush() = 0;
    virtual void OnHello(uint8_t /*clientId*/, const HvAddress* /*source*/) {}
    virtual HvNetPeer* MoveTo(HvNetPeer* other) = 0;
    virtual bool SendToMany(const HvNetMessage*, const HvPeerIdSet&) { return false; }
    virtual bool SendTo(const HvNetMessage*, uint8_t) { return false; }
    virtual bool SendAlternateTo(const HvNetMessage*, uint8_t) { return false; }
    virtual bool SendUnreliableToMany(const HvNetMessage*, const HvPeerIdSet&) { return false; }
    virtual bool SendUnreliableTo(const HvNetMessage*, uint8_t) { return false; }
    virtual bool UnreliableEnabled() const;
    virtual uint8_t GetLocalId() const = 0;
    virtual void OnPeerConnected(uint8_t) {}
    virtual void OnPeerDisconnected(uint8_t) {}
    virtual void OnMoveInStart() {}
    virtual void OnMoveInEnd() {}
    virtual void OnMovedOut(HvNetPeer*) {}
    virtual void OnMoveOutStart() {}
    virtual void OnMoveOutEnd() {}

    HvConnection* NewConnection(const HvAddress& address, uint8_t senderId) const;
    bool SendAndRelease(HvNetMessage* message, uint8_t peerId);
    void CopySettingsTo(HvNetPeer* other) const;
    // Streams hold at most 65,535 bytes; a larger size is refused and the
    // settings stay as they were (cut to 16 bits it would give an invalid or
    // tiny stream).
    bool SetStreamSize(uint32_t size)
    {
        if (size > HvPacket::kMaxCapacity) return false;
        mCustomSizes = 1;
        mStreamSize = static_cast<uint16_t>(size);
        return true;
    }
    HvNetInterface* GetInterface() const { return mInterface; }

protected:
    uint32_t ReceiveSize() const;

    HvNetInterface* mInterface = nullptr;
    uint8_t mCustomSizes = 0;
    uint16_t mStreamSize = 0;
};
