// The session's network messages, ids 3002 to 3010 (there is no 3004): the two
// carriers of game messages (3002 unchanged, 3010 relayed by the server to
// other players) and the handshake messages of the user connection. Fields
// follow the 16-bit id in order, little-endian; a payload (game message, or a
// record in its class-utilities form) travels as one byte block of at most
// kScratchBytes bytes.
//
// Rules:
// - Sender 253 (a datagram from no known peer) builds no message.
// - A received carrier's game message is dispatched only when the origin table
//   (framework/HvMessageOrigin.h) accepts its id from that sender; a refused one
//   is logged and dropped. On the server the sender is the client's user index;
//   on a client the server's player, or, for a 3010 the server forwarded, the
//   player who first sent it (one byte after the game message in the block).
// - Only the server forwards a 3010, and only relayable ids; a client delivers
//   a 3010 locally and never sends it on.
// - 3005 reads only a player info record (type id 48 in the stream).
// - Passwords are never written to a log.
#pragma once

#include <cstdint>

#include "foundation/HvList.h"
#include "foundation/HvString.h"
#include "framework/HvObject.h"
#include "framework/IHvNetGameCarrier.h"
#include "net/HvDiscovery.h"
#include "net/HvNetMessage.h"

class HvGameMessage;
class HvPlayerInfo;

class HvNetGameMessage : public HvNetMessage, public HvObject, public IHvNetGameCarrier {
public:
    static constexpr uint32_t kScratchBytes = 16384;
    // Players named by the recipient list on the server.
    static constexpr uint8_t kMaxListedPlayer = 35;

    HvNetGameMessage(uint16_t id, HvGameMessage* message);
    HvNetGameMessage(uint8_t sender, HvCommBuffer* buffer);
    HvNetGameMessage(const HvNetGameMessage& other);
    ~HvNetGameMessage() override;

    bool Write(HvCommBuffer& buffer) const override;
    using HvObject::Write;
    using HvObject::Read;
    void SetGameMessage(HvGameMessage* message) override;
    bool SendsUnreliably() const override { return false; }
    HvGameMessage* GetGameMessage() const override { return mGameMessage; }
    float GetTime() const override;
    void DeliverLocally() override { Handle(nullptr); }
    // The players the server sends to: those of the mask 0 to 35, ascending.
    HvList<uint8_t>& GetRecipientList() { return mRecipients; }
    // True when this peer is the server (the rules manager's group 1).
    static bool LocalIsServer();

protected:
    // The payload's own stream form (the game message; 3010 adds its mask).
    virtual void WritePayload(std::ostream& out) const = 0;
    virtual bool ReadPayload(std::istream& in) = 0;
    // Bytes after the payload inside the wire block only (not in a journal).
    virtual void WriteTrailer(std::ostream&) const {}
    virtual void ReadTrailer(std::istream&) {}
    void ReadBlock(HvCommBuffer& buffer);
    // Dispatches the game message locally with the given sender, when the
    // origin table accepts it.
    void Deliver(HvGameMessage* message, uint8_t player, bool localIsServer, bool fromServer) const;
    // A received carrier's delivery: on the server from the user (once
    // admitted), on a client from the server's player; without a receiver (a
    // journal's playback) as it was recorded.
    void DeliverReceived(HvNetMessageFactory* receiver) const;

    HvGameMessage* mGameMessage = nullptr;
    HvList<uint8_t> mRecipients;
};

class HvGameMessageTransfer : public HvNetGameMessage {
public:
    static constexpr uint16_t kId = 3002;
    static constexpr uint16_t kTypeId = 39;
    explicit HvGameMessageTransfer(HvGameMessage* message = nullptr) : HvNetGameMessage(kId, message) {}
    HvGameMessageTransfer(uint8_t sender, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    static HvObject* CreateObject();
    uint16_t GetTypeId() const override { return kTypeId; }
    using HvNetGameMessage::Write;
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override { WritePayload(out); }
    HvNetMessage* Clone() const override { return new HvGameMessageTransfer(*this); }
    void Handle(HvNetMessageFactory* receiver) override;

protected:
    void WritePayload(std::ostream& out) const override;
    bool ReadPayload(std::istream& in) override;
};

class HvGameMessageRelay : public HvNetGameMessage {
public:
    static constexpr uint16_t kId = 3010;
    static constexpr uint16_t kTypeId = 40;
    // No player: the relay was not forwarded, its sender is the connection's.
    static constexpr uint8_t kNoOrigin = 255;
    explicit HvGameMessageRelay(HvGameMessage* message = nullptr, uint8_t origin = kNoOrigin)
        : HvNetGameMessage(kId, message), mOrigin(origin)
    {
    }
    HvGameMessageRelay(uint8_t sender, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    static HvObject* CreateObject();
    uint16_t GetTypeId() const override { return kTypeId; }
    using HvNetGameMessage::Write;
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override { WritePayload(out); }
    HvNetMessage* Clone() const override { return new HvGameMessageRelay(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
    uint8_t GetOrigin() const { return mOrigin; }

protected:
    void WritePayload(std::ostream& out) const override;
    bool ReadPayload(std::istream& in) override;
    void WriteTrailer(std::ostream& out) const override;
    void ReadTrailer(std::istream& in) override;
    uint8_t mOrigin = kNoOrigin;
};

class HvVersionReport : public HvNetMessage {
public:
    static constexpr uint16_t kId = 3003;
    HvVersionReport(uint8_t protocol, const HvVersion& version)
        : HvNetMessage(kId, HvSender::kLocal), mProtocol(protocol), mVersion(version)
    {
    }
    HvVersionReport(uint8_t sender, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvVersionReport(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
    uint8_t mProtocol = 0;
    HvVersion mVersion;
};

class HvPlayerInfoReport : public HvNetMessage {
public:
    static constexpr uint16_t kId = 3005;
    explicit HvPlayerInfoReport(HvPlayerInfo* info);
    HvPlayerInfoReport(uint8_t sender, HvCommBuffer* buffer);
    HvPlayerInfoReport(const HvPlayerInfoReport& other);
    ~HvPlayerInfoReport() override;
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvPlayerInfoReport(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
    HvPlayerInfo* GetInfo() const { return mInfo; }

private:
    HvPlayerInfo* mInfo = nullptr;
};

class HvEntryGrant : public HvNetMessage {
public:
    static constexpr uint16_t kId = 3006;
    explicit HvEntryGrant(int8_t player) : HvNetMessage(kId, HvSender::kLocal), mPlayer(player) {}
    HvEntryGrant(uint8_t sender, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvEntryGrant(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
    int8_t mPlayer = -6; // 250 as a signed byte
};

class HvDisconnectNotice : public HvNetMessage {
public:
    static constexpr uint16_t kId = 3007;
    explicit HvDisconnectNotice(int16_t reason) : HvNetMessage(kId, HvSender::kLocal), mReason(reason) {}
    HvDisconnectNotice(uint8_t sender, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvDisconnectNotice(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
    int16_t mReason = -1;
};

class HvPasswordReply : public HvNetMessage {
public:
    static constexpr uint16_t kId = 3008;
    HvPasswordReply(int8_t kind, const HvString& password)
        : HvNetMessage(kId, HvSender::kLocal), mKind(kind), mPassword(password)
    {
    }
    HvPasswordReply(uint8_t sender, HvCommBuffer* buffer);
    ~HvPasswordReply() override;
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvPasswordReply(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
    int8_t mKind = 0;
    HvString mPassword{""};
};

class HvPasswordRequest : public HvNetMessage {
public:
    static constexpr uint16_t kId = 3009;
    explicit HvPasswordRequest(int8_t kind) : HvNetMessage(kId, HvSender::kLocal), mKind(kind) {}
    HvPasswordRequest(uint8_t sender, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvPasswordRequest(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
    int8_t mKind = -1; // 255 as a signed byte
};
