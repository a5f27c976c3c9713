// The transport's own vocabulary below the game's messages: the version record
// and messages 1001 (host query), 1002 (host announcement), 1003 (withdrawal),
// 1008 (version), 1012 (ping reply), 1013 (ping), with the four endpoints that
// find games on the local network and measure the round trip to a host:
// HvHostAdvertiser and HvPingServer on a hosting machine, HvHostBrowser and
// HvPingClient on a joining one. Every endpoint connection carries sender 253,
// so each received message keeps its source address and answers go back there.
//
// Rules:
// - The advertiser answers a query only from a local subnet (or loopback).
// - The browser's host table holds at most kMaxHosts records; a record not
//   announced again within kHostLifetimeSeconds is dropped by Pump.
// - A 1002 is valid only with format 2; addresses in it are numeric only.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/HvString.h"
#include "framework/HvAddress.h"
#include "net/HvNetMessage.h"

class HvVersion {
public:
    HvVersion() = default;
    explicit HvVersion(uint32_t packed) { SetPacked(packed); }
    virtual ~HvVersion() = default;
    void SetPacked(uint32_t packed);
    bool Write(HvCommBuffer& buffer) const;
    bool Read(HvCommBuffer& buffer);
    // "%.3u.%.2u%c" in one shared buffer: the next call overwrites it.
    const char* GetText() const;

    uint8_t major = 0;
    uint8_t minor = 0;
    int8_t letter = 0;
};

// Versions order by major, then minor (unsigned), then letter (signed).
bool operator<(const HvVersion& a, const HvVersion& b);
inline bool operator<=(const HvVersion& a, const HvVersion& b) { return !(b < a); }

class HvHostQueryMessage : public HvNetMessage {
public:
    static constexpr uint16_t kId = 1001;
    explicit HvHostQueryMessage(uint8_t gameId) : HvNetMessage(kId, HvSender::kLocal), mGameId(gameId) {}
    HvHostQueryMessage(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvHostQueryMessage(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
    uint8_t mGameId = 0;
};

class HvHostAnnounceMessage : public HvNetMessage {
public:
    static constexpr uint16_t kId = 1002;
    static constexpr uint16_t kFormat = 2;
    HvHostAnnounceMessage(uint8_t gameId, const HvString& hostName, const HvAddress& a1, const HvAddress& a2,
                          const HvAddress& a3);
    HvHostAnnounceMessage(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvHostAnnounceMessage(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
    uint16_t mFormat = kFormat;
    uint8_t mGameId = 0;
    HvString mHostName;
    HvAddress mAddress[3];
};

class HvHostWithdrawMessage : public HvNetMessage {
public:
    static constexpr uint16_t kId = 1003;
    HvHostWithdrawMessage() : HvNetMessage(kId, HvSender::kLocal) {}
    HvHostWithdrawMessage(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    HvNetMessage* Clone() const override { return new HvHostWithdrawMessage(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
};

// Id 1008: the server's version and required version. The receiving client
// compares them with its own two records: when the server requires more than
// the client's version it refuses the server with reason 2; when the server's
// version is below the client's required one, with reason 3; otherwise the
// version step has passed. The network manager, which holds the records and
// the connection, installs the step that acts on the verdict (SetCheck);
// without one a 1008 changes nothing.
class HvVersionMessage : public HvNetMessage {
public:
    static constexpr uint16_t kId = 1008;
    enum Verdict : int32_t { kPassed = 0, kOwnTooOld = 2, kPeerTooOld = 3 };
    struct Check {
        HvVersion version;  // the local version
        HvVersion required; // the version the local side requires of its peer
        // Called with the message's sender and the verdict.
        void (*act)(uint8_t sender, Verdict verdict, void* context) = nullptr;
        void* context = nullptr;
    };
    static Verdict Compare(const HvVersion& ownVersion, const HvVersion& ownRequired, const HvVersion& peerVersion,
                           const HvVersion& peerRequired);
    // Null removes the check.
    static void SetCheck(const Check* check);

    HvVersionMessage(const HvVersion& version, const HvVersion& required)
        : HvNetMessage(kId, HvSender::kLocal), mVersion(version), mRequired(required)
    {
    }
    HvVersionMessage(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvVersionMessage(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
    HvVersion mVersion;
    HvVersion mRequired;

private:
    static Check& Installed();
};

class HvPingReplyMessage : public HvNetMessage {
public:
    static constexpr uint16_t kId = 1012;
    HvPingReplyMessage(uint8_t gameId, const HvVersion& version, const HvVersion& required, uint32_t stamp);
    HvPingReplyMessage(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvPingReplyMessage(*this); }
    // The owner's reply class acts on it; the transport's own reply does nothing.
    void Handle(HvNetMessageFactory*) override {}
    uint8_t mGameId = 0;
    HvVersion mVersion;
    HvVersion mRequired;
    uint8_t mFlag = 0;
    uint32_t mStamp = 0;
};

class HvPingMessage : public HvNetMessage {
public:
    static constexpr uint16_t kId = 1013;
    explicit HvPingMessage(uint32_t stamp) : HvNetMessage(kId, HvSender::kLocal), mStamp(stamp) {}
    HvPingMessage(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer);
    bool Write(HvCommBuffer& buffer) const override;
    HvNetMessage* Clone() const override { return new HvPingMessage(*this); }
    void Handle(HvNetMessageFactory* receiver) override;
    uint32_t mStamp = 0;
};

// Shared by the four endpoints: one datagram connection with sender 253.
class HvDiscoveryEndpoint : public HvNetMessageFactory {
public:
    ~HvDiscoveryEndpoint() override;
    void Close() override;
    void Pump() override;
    bool IsOpen() const override;
    HvConnection* GetConnection() const { return mConnection; }

protected:
    HvDiscoveryEndpoint(const HvAddress& portAddress, uint32_t tag);
    HvConnection* mConnection = nullptr;
};

class HvPingClient : public HvDiscoveryEndpoint {
public:
    HvPingClient(const HvAddress& portAddress, Creator replyCreator, uint32_t tag = 0);
    void SendPing(const HvAddress& address);
};

class HvPingServer : public HvDiscoveryEndpoint {
public:
    // Builds the reply for a ping's time stamp (the caller deletes it after sending).
    using ReplyBuilder = HvNetMessage* (*)(uint32_t stamp, void* context);
    HvPingServer(const HvAddress& portAddress, ReplyBuilder builder, void* context = nullptr, uint32_t tag = 0);
    void OnPing(uint32_t stamp, const HvAddress* source);

    // A ping is one small unauthenticated datagram and its reply many times
    // larger, so replies are rate-limited: at most kRepliesPerAddress a second
    // to one address and kRepliesTotal a second in all (a browser pings each
    // host once or twice a second). The rest go unanswered.
    static constexpr int kRepliesPerAddress = 4;
    static constexpr int kRepliesTotal = 64;
    bool MayReply(uint32_t ip, uint32_t nowMs);

private:
    ReplyBuilder mBuilder;
    void* mContext;
    uint32_t mSecond = 0;
    int mRepliesThisSecond = 0;
    std::map<uint32_t, int> mRepliesByAddress;
};

struct HvHostRecord {
    uint8_t gameId = 0;
    HvString hostName{""};
    HvAddress address[3];
    int64_t lastSeen = 0;
};

class HvHostBrowser : public HvDiscoveryEndpoint {
public:
    static constexpr size_t kMaxHosts = 256;
    static constexpr int64_t kHostLifetimeSeconds = 60;
    using HostTable = std::map<HvAddress, HvHostRecord>;

    HvHostBrowser(uint8_t gameId, const HvAddress& queryAddress, const HvAddress& portAddress, bool queryNow,
                  uint32_t tag = 0);
    ~HvHostBrowser() override;
    void Close() override;
    void Pump() override;
    void SendQuery(const HvAddress& address);
    void SendQuery() { SendQuery(mQueryAddress); }
    void ClearHosts();
    void OnAnnounce(const HvHostAnnounceMessage& message, const HvAddress* source);
    void OnWithdraw(const HvAddress* source);

    const HostTable& GetHosts() const { return mHosts; }
    bool HasChanged() const { return mChanged != 0; }
    void ClearChanged() { mChanged = 0; }

private:
    uint8_t mGameId;
    HostTable mHosts;
    uint8_t mChanged = 0;
    HvAddress mQueryAddress;
};

class HvHostAdvertiser : public HvDiscoveryEndpoint {
public:
    static constexpr int kCloseRounds = 100;
    HvHostAdvertiser(uint8_t gameId, const HvString& hostName, const HvAddress& a1, const HvAddress& a2,
                     const HvAddress& a3, const HvAddress& announceAddress, const HvAddress& portAddress,
                     uint32_t tag = 0);
    ~HvHostAdvertiser() override;
    void Close() override;
    void OnQuery(uint8_t gameId, const HvAddress* source);
    void Announce();

private:
    uint8_t mGameId;
    HvString mHostName;
    HvAddress mAddress[3];
    HvAddress mAnnounceAddress;
    HvHostAnnounceMessage* mAnnounce = nullptr;
};
