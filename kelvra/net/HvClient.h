// HvClient: the joining game's transport: a reliable TCP connection to the
// server, the client id from the server's message 14 and, when offered and
// allowed, an unreliable UDP connection announced to the server by a hello
// datagram (13) at once and then at least a minute apart. Hooks tell the owner
// when the server accepted it (OnPeerConnected 255), when the connection ended
// (OnPeerDisconnected 255) and when connecting failed (OnConnectFailed 255).
// The client sends only to the server (255) and only reliably. The hello goes
// to the server's host on its TCP port's number unless SetServerUnreliablePort
// names the port the server takes datagrams on.
#pragma once

#include "net/HvNetPeer.h"

class HvClient : public HvNetPeer {
public:
    static constexpr uint16_t kHelloPumps = 240;
    static constexpr int64_t kHelloSeconds = 59;

    HvClient(const HvNetInterface* netInterface, uint32_t tag);
    ~HvClient() override;

    bool Connect(const HvAddress& serverAddress);
    void Disconnect();
    void Reset(bool wasAccepted);
    void Close() override;
    void Pump() override;
    bool IsOpen() const override;
    void Flush() override;
    HvNetPeer* MoveTo(HvNetPeer* other) override;
    bool SendTo(const HvNetMessage* message, uint8_t peerId) override;
    bool UnreliableEnabled() const override;
    uint8_t GetLocalId() const override { return mClientId; }
    virtual void OnConnectFailed(uint8_t) {}

    void OnClientId(uint8_t clientId, bool offered);
    // 0: the number of the server's TCP port.
    void SetServerUnreliablePort(uint16_t port) { mServerUnreliablePort = port; }
    HvConnection* GetReliable() const { return mReliable; }
    HvConnection* GetUnreliable() const { return mUnreliable; }

private:
    void OpenUnreliable();
    int32_t ReliableState() const;
    void DropConnections();

    HvConnection* mReliable = nullptr;
    uint8_t mClientId = HvSender::kAddress;
    HvConnection* mUnreliable = nullptr;
    uint8_t mUnreliableOffered = 0;
    int64_t mLastHello = 0;
    uint16_t mHelloTicks = 0;
    uint16_t mServerUnreliablePort = 0;
};
