// HvServer: the hosting game's transport: listens for TCP connections, gives
// each one the lowest free of 48 slots (client id = slot + 1), tells it its id
// and whether unreliable data is offered (message 14), and pumps every client
// once per frame, starting with a different client each frame. With
// unreliable data it opens one UDP connection on the listening IP and port,
// learns each client's UDP address from its hello (13), and sends unreliable
// messages as datagrams to clients whose address it knows, over TCP to others.
//
// Rules:
// - A connection accepted while all slots are in use is closed at once.
// - A hello counts only from the host of the client's TCP connection.
// - The UDP port number is the listening port's unless SetUnreliablePort
//   names another (the game keeps UDP on its join port: its TCP game port's
//   number is the host information server's UDP port). A server made
//   reliable-only (SetReliableOnly, before Listen) offers no unreliable data.
#pragma once

#include <array>

#include "foundation/HvString.h"
#include "net/HvNetPeer.h"

class HvTCPListenPort;

class HvServer : public HvNetPeer {
public:
    static constexpr uint16_t kSlots = 48;

    struct Slot {
        uint8_t inUse = 0;
        HvConnection* connection = nullptr;
        HvAddress udpAddress;
        uint8_t udpKnown = 0;
    };

    HvServer(const HvNetInterface* netInterface, uint32_t tag);
    ~HvServer() override;

    bool Listen(const HvAddress& local);
    // 0: the listening port's number.
    void SetUnreliablePort(uint16_t port) { mUnreliablePort = port; }
    void SetReliableOnly() { mReliableOnly = 1; }
    bool UnreliableEnabled() const override { return !mReliableOnly && HvNetPeer::UnreliableEnabled(); }
    // False when the TCP port could not be listened on (another program may hold it).
    bool StartListening();
    void StopListening();
    void Close() override;
    void Pump() override;
    void Flush() override;
    bool IsOpen() const override;
    void OnHello(uint8_t clientId, const HvAddress* source) override;
    HvNetPeer* MoveTo(HvNetPeer* other) override;
    bool SendToMany(const HvNetMessage* message, const HvPeerIdSet& ids) override;
    bool SendTo(const HvNetMessage* message, uint8_t clientId) override;
    bool SendUnreliableToMany(const HvNetMessage* message, const HvPeerIdSet& ids) override;
    bool SendUnreliableTo(const HvNetMessage* message, uint8_t clientId) override;
    uint8_t GetLocalId() const override { return HvSender::kServer; }
    virtual uint16_t GetMaxClients() const { return kSlots; }
    virtual void GetClientText(uint8_t clientId, HvString& text) const;
    void DisconnectClient(uint8_t clientId);
    // The transport connection of a client whose socket is connected, or null.
    HvConnection* GetClientConnection(uint8_t clientId) const;

    uint16_t GetClientCount() const { return mClientCount; }
    uint16_t GetNextStart() const { return mNextStart; }
    const Slot& GetSlot(uint16_t index) const { return mSlots[index]; }
    HvTCPListenPort* GetListenPort() const { return mListenPort; }
    HvConnection* GetUnreliable() const { return mUnreliable; }

private:
    void Accept();
    void FreeSlot(uint16_t index);
    bool IsConnectedSlot(uint8_t clientId) const;
    void PassOverSlots(uint8_t handleAll, bool moveStart);
    uint16_t SlotLimit() const;

    HvAddress mListenAddress;
    HvTCPListenPort* mListenPort = nullptr;
    HvConnection* mGroupConnection = nullptr;
    HvConnection* mUnreliable = nullptr;
    std::array<Slot, kSlots> mSlots;
    uint16_t mClientCount = 0;
    uint16_t mNextStart = 0;
    uint8_t mListening = 0;
    uint16_t mUnreliablePort = 0;
    uint8_t mReliableOnly = 0;
};
