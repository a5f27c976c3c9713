// HvConnection: the one object through which every transport object exchanges
// messages with the wire. It owns one socket port, stamps every received
// message with one sender id, queues encoded outgoing messages until the
// port's send stream takes them and keeps received packets until the owner
// decodes them. Input and output permissions and a source-host filter apply.
//
// Rules:
// - Send never touches the socket: the message leaves on the next Update.
// - Sender 253: every received packet keeps its source address. Sender 252:
//   output only, input off.
// - The filter compares hosts only (ports are not compared).
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>

#include "framework/HvAddress.h"
#include "net/HvCommBuffer.h"

class HvNetMessage;
class HvReceivedPacket;
class HvSocketPort;

class HvConnection {
public:
    static constexpr uint32_t kDefaultStreamSize = 4096;
    enum Error : uint32_t { kOk = 0, kNotValid = 4, kNotAllowed = 7, kWrongKind = 10, kNoPort = 12, kBadMessage = 15 };

    explicit HvConnection(uint8_t senderId);
    HvConnection(HvSocketPort* port, uint8_t senderId);
    HvConnection(const HvAddress& address, uint8_t senderId);
    HvConnection(const HvAddress& address, uint32_t receiveSize, uint32_t sendSize, uint8_t senderId);
    ~HvConnection();
    HvConnection(const HvConnection&) = delete;
    HvConnection& operator=(const HvConnection&) = delete;

    bool OpenTCP(const HvAddress& address, uint32_t receiveSize = kDefaultStreamSize,
                 uint32_t sendSize = kDefaultStreamSize);
    bool OpenUDP(const HvAddress& address, uint32_t receiveSize = kDefaultStreamSize,
                 uint32_t sendSize = kDefaultStreamSize);
    void Close();
    void Update();
    bool Send(const HvNetMessage* message);
    bool Send(const HvAddress& address, const HvNetMessage* message);
    bool Receive(HvReceivedPacket** out);
    const HvAddress& SetSenderFilter(const HvAddress& address);
    void ClearPending();

    bool IsValid() const;
    bool IsOpen() const;
    bool HasPending() const { return !mPending.empty(); }
    bool HasOutgoing() const { return !mOutgoing.empty(); }
    size_t GetOutgoingCount() const { return mOutgoing.size(); }
    uint32_t GetLastError() const { return mLastError; }
    // Messages taken from the port since the connection was made.
    uint32_t GetReceivedCount() const { return mReceivedCount; }
    HvSocketPort* GetPort() const { return mHasPort ? mPort : nullptr; }
    uint8_t GetSenderId() const { return static_cast<uint8_t>(mSenderId); }
    void SetInputAllowed(bool on) { mInputAllowed = on ? 1 : 0; }
    void SetOutputAllowed(bool on) { mOutputAllowed = on ? 1 : 0; }
    bool IsInputAllowed() const { return mInputAllowed != 0; }
    bool IsOutputAllowed() const { return mOutputAllowed != 0; }

    void WriteText(std::ostream& out) const;

private:
    bool OpenPort(const HvAddress& address, uint32_t receiveSize, uint32_t sendSize);
    void DropPort();
    void FlushOutgoing();
    bool FitsSendStream() const;
    void ReceiveIncoming();

    HvSocketPort* mPort = nullptr;
    uint8_t mHasPort = 0;
    uint32_t mLastError = 0;
    uint32_t mReceivedCount = 0;
    int8_t mSenderId = 0;
    uint8_t mInputAllowed = 1;
    uint8_t mOutputAllowed = 1;
    uint8_t mFiltering = 0;
    HvAddress mFilterAddress;
    HvCommBuffer mBuffer;
    std::deque<HvCommBuffer*> mOutgoing;
    std::deque<HvReceivedPacket*> mPending;
    std::deque<HvAddress> mDestinations;
};

std::ostream& operator<<(std::ostream& out, const HvConnection& connection);
