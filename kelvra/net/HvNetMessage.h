// HvNetMessage: everything that crosses the game's network: a 16-bit id and the
// message's fields, written untyped into an HvCommBuffer and carried as the
// payload of one message packet. HvNetMessageFactory: the base of every
// receiving object: its own table from id to creator, decoding of received
// packets and dispatch of the messages to their Handle.
//
// Sender ids: 1..48 clients, 250 unknown, 252 output-only (never handled),
// 253 an address (the message keeps its source address), 254 built locally,
// 255 the server as its clients see it; 0 no peer.
//
// Rules:
// - A creator owns the source address it is given: it keeps it in the message
//   or deletes it.
// - Dispatch re-reads the owner's connection pointer every round: a handler
//   may close or replace the connection.
#pragma once

#include <cstdint>
#include <map>

#include "framework/HvAddress.h"
#include "net/HvCommBuffer.h"

class HvConnection;
class HvNetMessageFactory;
class HvReceivedPacket;

namespace HvSender {
constexpr uint8_t kNoPeer = 0;
constexpr uint8_t kUnknown = 250;
constexpr uint8_t kOutputOnly = 252;
constexpr uint8_t kAddress = 253;
constexpr uint8_t kLocal = 254;
constexpr uint8_t kServer = 255;
} // namespace HvSender

class HvNetMessage {
public:
    HvNetMessage(uint16_t id, uint8_t sender);
    HvNetMessage(uint8_t sender, HvCommBuffer* buffer);
    HvNetMessage(HvAddress* address, HvCommBuffer* buffer);
    HvNetMessage(const HvNetMessage& other);
    HvNetMessage& operator=(const HvNetMessage&) = delete;
    virtual ~HvNetMessage();

    virtual bool Write(HvCommBuffer& buffer) const;
    virtual HvNetMessage* Clone() const = 0;
    virtual void Handle(HvNetMessageFactory* receiver) = 0;

    bool IsValid() const { return mValid != 0; }
    uint16_t GetId() const { return mId; }
    uint8_t GetSender() const { return mSender; }
    const HvAddress* GetSenderAddress() const { return mSenderAddress; }

protected:
    uint8_t mValid = 0;
    uint16_t mId = 0;
    uint8_t mSender = HvSender::kUnknown;
    HvAddress* mSenderAddress = nullptr;
};

class HvNetMessageFactory {
public:
    using Creator = HvNetMessage* (*)(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);

    explicit HvNetMessageFactory(uint32_t tag);
    virtual ~HvNetMessageFactory() = default;
    virtual void Close() = 0;
    virtual void Pump() = 0;
    virtual bool IsOpen() const = 0;

    // Adds the id; an id already there keeps its first creator.
    void Register(uint16_t id, Creator creator);
    bool IsRegistered(uint16_t id) const { return mCreators.count(id) != 0; }
    HvNetMessage* Decode(HvReceivedPacket& record);
    void Dispatch(HvConnection** connection, uint8_t handleAll);

    bool IsValid() const { return mValid != 0; }
    uint32_t GetTag() const { return mTag; }
    void SetPaused(bool paused) { mPaused = paused ? 1 : 0; }
    bool IsPaused() const { return mPaused != 0; }

protected:
    uint8_t mValid = 1;
    uint32_t mTag = 0;
    std::map<uint16_t, Creator> mCreators;
    uint8_t mPaused = 0;
};

// Id 14, server to client: the client's id and whether unreliable data is offered.
class HvClientIdMessage : public HvNetMessage {
public:
    static constexpr uint16_t kId = 14;
    HvClientIdMessage(uint8_t clientId, bool unreliable);
    HvClientIdMessage(uint8_t sender, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);

    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvClientIdMessage(*this); }
    void Handle(HvNetMessageFactory* receiver) override;

    int8_t mClientId = 0;
    uint8_t mUnreliable = 0;
};

// Id 13, client to server as a datagram: tells the server the client's UDP address.
class HvUdpHelloMessage : public HvNetMessage {
public:
    static constexpr uint16_t kId = 13;
    explicit HvUdpHelloMessage(uint8_t clientId);
    HvUdpHelloMessage(HvAddress* address, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);

    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvUdpHelloMessage(*this); }
    void Handle(HvNetMessageFactory* receiver) override;

    int8_t mClientId = 0;
};
