// The socket layer of the transport: non-blocking ports that carry packets.
// HvTCPPort: one reliable stream to a peer, with keepalive and dead-peer
// detection; HvUDPPort: datagrams to and from any address; HvTCPListenPort:
// accepts incoming TCP connections as new TCP ports. No port blocks or owns a
// thread: the owner calls Update once per frame.
//
// Rules:
// - States: 1 new, 2 connecting, 3 connected, 4 closed, 5 failed, 6 open.
// - Sends never raise SIGPIPE (MSG_NOSIGNAL).
// - TCP keepalive: the clock (HvNetClock::Seconds) is read every 31st update;
//   more than 10 s without sending queues a keepalive, more than 300 s without
//   sending or receiving closes the port; a framing error closes it too.
// - A UDP port binds to the given local address; every received datagram is
//   judged on its own (HvUDPReceiveStream).
#pragma once

#include <cstdint>
#include <deque>

#include "framework/HvAddress.h"
#include "net/HvPacketStream.h"
#include "sock/WinSock.h"

class HvCommBuffer;

class HvSocketPort {
public:
    enum State : int32_t { kNew = 1, kConnecting = 2, kConnected = 3, kClosed = 4, kFailed = 5, kOpen = 6 };

    virtual ~HvSocketPort();
    HvSocketPort(const HvSocketPort&) = delete;
    HvSocketPort& operator=(const HvSocketPort&) = delete;

    virtual void Update() {}
    virtual void Close() = 0;
    virtual bool Send(uint8_t type, uint16_t size, const uint8_t* data);
    virtual bool SendTo(const HvAddress& address, uint8_t type, uint16_t size, const uint8_t* data);
    virtual void DiscardPacket();
    virtual const HvAddress* GetPacketSource() = 0;
    virtual bool GetPeerAddress(HvAddress* out) const = 0;
    virtual bool IsDatagram() const = 0;
    virtual bool IsStream() const = 0;
    virtual uint32_t GetPendingSendBytes() const;
    virtual void Resume();
    virtual void Suspend();
    virtual void OnBytesSent(uint32_t n);
    virtual uint32_t OnBytesReceived(uint32_t n);
    virtual uint8_t GetMessagePacketType() const { return HvPacket::kMessageType; }

    bool ReadMessage(HvCommBuffer& buffer);
    int32_t NextPacketKind() const;
    int32_t GetState() const { return mState; }
    int32_t GetLastError() const { return mLastError; }
    bool IsValid() const { return mValid != 0; }
    bool IsOpen() const { return mValid && mOpen; }
    const HvAddress& GetLocalAddress() const { return mLocalAddress; }
    HvSendStream* GetSendStream() const { return mSendStream; }
    HvReceiveStream* GetReceiveStream() const { return mReceiveStream; }

protected:
    HvSocketPort() = default;

    uint8_t mValid = 1;
    HvAddress mLocalAddress;
    int32_t mState = kNew;
    int32_t mLastError = 0;
    HvReceiveStream* mReceiveStream = nullptr;
    HvSendStream* mSendStream = nullptr;
    uint8_t mOpen = 0;
};

class HvStreamPort : public HvSocketPort {
public:
    void Resume() override;
    void OnBytesSent(uint32_t n) override;
    uint32_t OnBytesReceived(uint32_t n) override;

protected:
    void StreamStep();
    void ResetClocks();

    uint8_t mTicks = 0;
    int64_t mLastSample = 0;
    int64_t mLastSend = 0;
    int64_t mLastReceive = 0;
};

class HvTCPPort : public HvStreamPort {
public:
    HvTCPPort(const HvAddress& peer, uint32_t receiveSize, uint32_t sendSize);
    HvTCPPort(SOCKET accepted, uint32_t receiveSize, uint32_t sendSize);
    ~HvTCPPort() override;

    void Update() override;
    void Close() override;
    bool Send(uint8_t type, uint16_t size, const uint8_t* data) override;
    const HvAddress* GetPacketSource() override { return &mPeerAddress; }
    bool GetPeerAddress(HvAddress* out) const override;
    bool IsDatagram() const override { return false; }
    bool IsStream() const override { return true; }

private:
    void ConnectStep();
    void Flush();
    void CloseSocket();

    SOCKET mSocket = INVALID_SOCKET;
    HvAddress mPeerAddress;
};

class HvDatagramPort : public HvSocketPort {
public:
    bool GetPeerAddress(HvAddress*) const override { return false; }
    bool IsDatagram() const override { return true; }
    bool IsStream() const override { return false; }
};

class HvUDPPort : public HvDatagramPort {
public:
    HvUDPPort(const HvAddress& local, uint32_t receiveSize, uint32_t sendSize);
    ~HvUDPPort() override;

    void Update() override;
    void Close() override;
    bool SendTo(const HvAddress& address, uint8_t type, uint16_t size, const uint8_t* data) override;
    void DiscardPacket() override;
    const HvAddress* GetPacketSource() override;

private:
    // One entry per datagram that completed packets, with how many of its
    // packets the receive stream still holds: a datagram may carry several.
    struct Source {
        sockaddr_in address;
        uint32_t packets;
    };
    void Flush();
    void PopPacket();
    void SkipNonMessages();

    SOCKET mSocket = INVALID_SOCKET;
    HvAddress mDestination;
    sockaddr_in mDestinationSocketAddress{};
    std::deque<Source> mSources;
    HvAddress mSource;
};

class HvListenPort {
public:
    virtual ~HvListenPort() = default;
    const HvAddress& GetLocalAddress() const { return mLocalAddress; }

protected:
    HvAddress mLocalAddress;
};

class HvTCPListenPort : public HvListenPort {
public:
    explicit HvTCPListenPort(const HvAddress& local);
    ~HvTCPListenPort() override;
    HvTCPListenPort(const HvTCPListenPort&) = delete;
    HvTCPListenPort& operator=(const HvTCPListenPort&) = delete;

    virtual void Update();
    virtual bool AcceptConnection(HvTCPPort** out, uint32_t receiveSize, uint32_t sendSize);

    bool IsValid() const { return mValid != 0; }
    bool HasPending() const { return mPending != 0; }
    int32_t GetState() const { return mState; }
    int32_t GetLastError() const { return mLastError; }

private:
    uint8_t mValid = 1;
    int32_t mState = 0;
    int32_t mLastError = 0;
    uint8_t mPending = 0;
    SOCKET mListenSocket = INVALID_SOCKET;
    SOCKET mAcceptedSocket = INVALID_SOCKET;
};

// The record a connection makes from each received message packet.
class HvReceivedPacket {
public:
    HvReceivedPacket(uint8_t sender, const HvCommBuffer& buffer);
    HvReceivedPacket(const HvAddress& source, const HvCommBuffer& buffer);
    virtual ~HvReceivedPacket();
    HvReceivedPacket(const HvReceivedPacket&) = delete;
    HvReceivedPacket& operator=(const HvReceivedPacket&) = delete;

    uint8_t mNotDecoded = 1;
    uint8_t mSender = 250;
    HvAddress* mSourceAddress = nullptr;
    HvCommBuffer* mPayload;
};
