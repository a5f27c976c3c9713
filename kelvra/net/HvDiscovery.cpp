/*
 * Encodes, decodes and acts on the discovery, version and ping datagrams, and runs the endpoints
 * that exchange them. Pumping an endpoint dispatches its one connection; a received message is
 * built by the Create function registered for its id, and its Handle casts the receiver to the
 * endpoint it is meant for and calls that endpoint's On method. Handlers get the source address
 * only from a valid message sent by an address, and otherwise null, which the On methods ignore.
 * Endpoints whose port failed to open stay invalid and register nothing. The version message
 * instead reports to one check shared by the whole process.
 */
#include "net/HvDiscovery.h"

#include <cstdio>

#include "net/HvConnection.h"
#include "net/HvIPInterface.h"
#include "net/HvNetClock.h"
#include "net/HvSocketPort.h"

// ---- HvVersion

void HvVersion::SetPacked(uint32_t v)
{
    // The packed value holds major, minor and a letter index from the top byte down; the lowest
    // byte is ignored. For example 0x01020300 gives major 1, minor 2 and letter 3 + 65 = 68, 'D'.
    major = static_cast<uint8_t>(v >> 24);
    minor = static_cast<uint8_t>(v >> 16);
    letter = static_cast<int8_t>(static_cast<uint8_t>(v >> 8) + 65);
}

bool HvVersion::Write(HvCommBuffer& b) const
{
    // Three bytes in the order Read takes them; the letter travels as its character code, not as
    // the packed index.
    return b.WriteU8(major) && b.WriteU8(minor) && b.WriteU8(static_cast<uint8_t>(letter));
}

// A short buffer can leave the earlier fields already overwritten, so a caller must discard the
// record when this fails.
bool HvVersion::Read(HvCommBuffer& b) { return b.ReadU8(&major) && b.ReadU8(&minor) && b.ReadI8(&letter); }

const char* HvVersion::GetText() const
{
    // Three digits, a dot, three digits, a letter and the terminator fit.
    static char text[16];
    // Major is padded to three digits and minor to two, so 1, 2, 'D' prints as 001.02D; a minor of
    // 100 or more takes three.
    std::snprintf(text, sizeof text, "%.3u.%.2u%c", unsigned(major), unsigned(minor), letter);
    return text;
}

bool operator<(const HvVersion& a, const HvVersion& b)
{
    if (a.major != b.major) return a.major < b.major;
    if (a.minor != b.minor) return a.minor < b.minor;
    return a.letter < b.letter;
}

// ---- messages

namespace {
// Discovery messages come only from addresses: other senders are refused.
bool FromAddress(uint8_t sender, HvAddress* source)
{
    // On true the source is still the caller's to pass on to the new message. On false it has been
    // deleted here and must not be touched again.
    if (sender == HvSender::kAddress && source) return true;
    delete source;
    return false;
}
} // namespace

HvHostQueryMessage::HvHostQueryMessage(uint8_t, HvAddress* source, HvCommBuffer* buffer) : HvNetMessage(source, buffer)
{
    if (mValid && !buffer->ReadU8(&mGameId)) mValid = 0;
}

HvNetMessage* HvHostQueryMessage::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromAddress(sender, source) ? new HvHostQueryMessage(sender, source, buffer) : nullptr;
}

bool HvHostQueryMessage::Write(HvCommBuffer& b) const { return HvNetMessage::Write(b) && b.WriteU8(mGameId); }

void HvHostQueryMessage::Handle(HvNetMessageFactory* receiver)
{
    // A receiver that is not an advertiser makes the cast null, and the query is dropped without
    // effect.
    if (auto* a = dynamic_cast<HvHostAdvertiser*>(receiver))
        a->OnQuery(mGameId, mValid && mSender == HvSender::kAddress ? mSenderAddress : nullptr);
}

HvHostAnnounceMessage::HvHostAnnounceMessage(uint8_t gameId, const HvString& hostName, const HvAddress& a1,
                                             const HvAddress& a2, const HvAddress& a3)
    : HvNetMessage(kId, HvSender::kLocal), mGameId(gameId), mHostName(hostName), mAddress{a1, a2, a3}
{
}

HvHostAnnounceMessage::HvHostAnnounceMessage(uint8_t, HvAddress* source, HvCommBuffer* buffer)
    : HvNetMessage(source, buffer)
{
    if (!mValid) return;
    // The format is tested before anything after it is read, so an announcement of another layout
    // is never parsed as this one. The chain stops at the first failed read, leaving later fields
    // at their defaults and the message invalid.
    if (!buffer->ReadU16(&mFormat) || mFormat != kFormat || !buffer->ReadU8(&mGameId) ||
        !buffer->ReadString(&mHostName) || !mAddress[0].Read(*buffer) || !mAddress[1].Read(*buffer) ||
        !mAddress[2].Read(*buffer))
        mValid = 0;
}

HvNetMessage* HvHostAnnounceMessage::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromAddress(sender, source) ? new HvHostAnnounceMessage(sender, source, buffer) : nullptr;
}

bool HvHostAnnounceMessage::Write(HvCommBuffer& b) const
{
    // The field order must match the receiving constructor exactly, since nothing in the data
    // names the fields.
    return HvNetMessage::Write(b) && b.WriteU16(mFormat) && b.WriteU8(mGameId) && b.WriteString(mHostName) &&
           mAddress[0].Write(b) && mAddress[1].Write(b) && mAddress[2].Write(b);
}

void HvHostAnnounceMessage::Handle(HvNetMessageFactory* receiver)
{
    if (auto* b = dynamic_cast<HvHostBrowser*>(receiver))
        b->OnAnnounce(*this, mValid && mSender == HvSender::kAddress ? mSenderAddress : nullptr);
}

HvHostWithdrawMessage::HvHostWithdrawMessage(uint8_t, HvAddress* source, HvCommBuffer* buffer)
    : HvNetMessage(source, buffer)
{
}

HvNetMessage* HvHostWithdrawMessage::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromAddress(sender, source) ? new HvHostWithdrawMessage(sender, source, buffer) : nullptr;
}

void HvHostWithdrawMessage::Handle(HvNetMessageFactory* receiver)
{
    if (auto* b = dynamic_cast<HvHostBrowser*>(receiver))
        b->OnWithdraw(mValid && mSender == HvSender::kAddress ? mSenderAddress : nullptr);
}

HvVersionMessage::HvVersionMessage(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
    : HvNetMessage(sender, buffer)
{
    // The base is built from the sender id here, not from an address, so the source has no further
    // use and is released at once.
    delete source;
    if (mValid && !(mVersion.Read(*buffer) && mRequired.Read(*buffer))) mValid = 0;
}

HvNetMessage* HvVersionMessage::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    // The reverse of the discovery messages: a version counts only from a sender that is not a
    // bare address, so a stray datagram cannot trigger the check.
    if (sender == HvSender::kAddress) {
        delete source;
        return nullptr;
    }
    return new HvVersionMessage(sender, source, buffer);
}

bool HvVersionMessage::Write(HvCommBuffer& b) const
{
    return HvNetMessage::Write(b) && mVersion.Write(b) && mRequired.Write(b);
}

HvVersionMessage::Verdict HvVersionMessage::Compare(const HvVersion& ownVersion, const HvVersion& ownRequired,
                                                    const HvVersion& peerVersion, const HvVersion& peerRequired)
{
    // The local side is tested first, so when both sides are too old the verdict is kOwnTooOld.
    // With own version 1.5 and a peer that requires 1.6 the result is kOwnTooOld; equal versions
    // pass both tests.
    if (ownVersion < peerRequired) return kOwnTooOld;
    if (ownRequired <= peerVersion) return kPassed;
    return kPeerTooOld;
}

HvVersionMessage::Check& HvVersionMessage::Installed()
{
    // Built on first use and shared by every version message, so installing a new check replaces
    // the previous one for all of them.
    static Check check;
    return check;
}

// The check is copied, so the caller's record may go away afterwards, but whatever context points
// to must live until the check is replaced or removed.
void HvVersionMessage::SetCheck(const Check* check) { Installed() = check ? *check : Check(); }

void HvVersionMessage::Handle(HvNetMessageFactory*)
{
    const Check& check = Installed();
    if (!mValid || !check.act) return;
    check.act(mSender, Compare(check.version, check.required, mVersion, mRequired), check.context);
}

HvPingReplyMessage::HvPingReplyMessage(uint8_t gameId, const HvVersion& version, const HvVersion& required,
                                       uint32_t stamp)
    : HvNetMessage(kId, HvSender::kLocal), mGameId(gameId), mVersion(version), mRequired(required), mStamp(stamp)
{
    // A reply without a game id is not sent.
    if (gameId == 0) mValid = 0;
}

HvPingReplyMessage::HvPingReplyMessage(uint8_t, HvAddress* source, HvCommBuffer* buffer) : HvNetMessage(source, buffer)
{
    if (mValid && !(buffer->ReadU8(&mGameId) && mVersion.Read(*buffer) && mRequired.Read(*buffer) &&
                    buffer->ReadU8(&mFlag) && buffer->ReadU32(&mStamp)))
        mValid = 0;
}

HvNetMessage* HvPingReplyMessage::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromAddress(sender, source) ? new HvPingReplyMessage(sender, source, buffer) : nullptr;
}

bool HvPingReplyMessage::Write(HvCommBuffer& b) const
{
    // The flag byte goes out as 0 whatever mFlag holds; only reading a reply fills mFlag.
    return HvNetMessage::Write(b) && b.WriteU8(mGameId) && mVersion.Write(b) && mRequired.Write(b) && b.WriteU8(0) &&
           b.WriteU32(mStamp);
}

HvPingMessage::HvPingMessage(uint8_t, HvAddress* source, HvCommBuffer* buffer) : HvNetMessage(source, buffer)
{
    if (mValid && !buffer->ReadU32(&mStamp)) mValid = 0;
}

HvNetMessage* HvPingMessage::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromAddress(sender, source) ? new HvPingMessage(sender, source, buffer) : nullptr;
}

bool HvPingMessage::Write(HvCommBuffer& b) const { return HvNetMessage::Write(b) && b.WriteU32(mStamp); }

void HvPingMessage::Handle(HvNetMessageFactory* receiver)
{
    if (auto* s = dynamic_cast<HvPingServer*>(receiver))
        s->OnPing(mStamp, mValid && mSender == HvSender::kAddress ? mSenderAddress : nullptr);
}

// ---- endpoints

HvDiscoveryEndpoint::HvDiscoveryEndpoint(const HvAddress& portAddress, uint32_t tag) : HvNetMessageFactory(tag)
{
    // The connection object exists even when its port could not be opened. Derived constructors
    // therefore test mValid before they register or send anything.
    mConnection = new HvConnection(portAddress, HvSender::kAddress);
    HvSocketPort* port = mConnection->GetPort();
    if (!mConnection->IsOpen() || !port || !port->IsValid() || !port->IsOpen()) mValid = 0;
}

HvDiscoveryEndpoint::~HvDiscoveryEndpoint() { delete mConnection; }

bool HvDiscoveryEndpoint::IsOpen() const
{
    HvSocketPort* port = mConnection ? mConnection->GetPort() : nullptr;
    return mValid && mConnection->IsValid() && port && port->IsValid() && port->IsOpen();
}

void HvDiscoveryEndpoint::Pump()
{
    if (IsOpen()) Dispatch(&mConnection, 1);
}

void HvDiscoveryEndpoint::Close()
{
    if (mConnection) mConnection->Close();
}

HvPingClient::HvPingClient(const HvAddress& portAddress, Creator replyCreator, uint32_t tag)
    : HvDiscoveryEndpoint(portAddress, tag)
{
    // The default reply does nothing when handled, so an owner that wants to measure the round
    // trip passes a creator for its own reply class.
    if (mValid) Register(HvPingReplyMessage::kId, replyCreator ? replyCreator : &HvPingReplyMessage::Create);
}

void HvPingClient::SendPing(const HvAddress& address)
{
    if (!IsOpen()) return;
    // The stamp is this machine's clock. A reply that carries it back can be timed here without
    // the two hosts sharing a clock.
    HvPingMessage ping(HvNetClock::Milliseconds());
    mConnection->Send(address, &ping);
}

HvPingServer::HvPingServer(const HvAddress& portAddress, ReplyBuilder builder, void* context, uint32_t tag)
    : HvDiscoveryEndpoint(portAddress, tag), mBuilder(builder), mContext(context)
{
    if (mValid) Register(HvPingMessage::kId, &HvPingMessage::Create);
}

void HvPingServer::OnPing(uint32_t stamp, const HvAddress* source)
{
    // These tests come before MayReply so that a ping which cannot be answered uses up none of the
    // reply allowance.
    if (!IsOpen() || !mBuilder || !source) return;
    if (!MayReply(source->GetIP(), HvNetClock::Milliseconds())) return;
    // The builder hands over ownership, and may return null or an invalid message to leave the
    // ping unanswered.
    HvNetMessage* reply = mBuilder(stamp, mContext);
    if (reply && reply->IsValid()) mConnection->Send(*source, reply);
    delete reply;
}

bool HvPingServer::MayReply(uint32_t ip, uint32_t nowMs)
{
    const uint32_t second = nowMs / 1000;
    // Counts cover fixed clock seconds, not a sliding window: 5999 ms belongs to second 5 and 6000
    // ms starts second 6 with all counts at zero.
    if (second != mSecond) {
        mSecond = second;
        mRepliesThisSecond = 0;
        mRepliesByAddress.clear();
    }
    // Tested before the map is touched. Each new address adds to the total as well, so the map
    // holds at most kRepliesTotal entries in a second.
    if (mRepliesThisSecond >= kRepliesTotal) return false;
    int& n = mRepliesByAddress[ip];
    if (n >= kRepliesPerAddress) return false;
    // Only granted replies are counted. The fifth ping from one address in a second is refused and
    // takes nothing from the total left for others.
    ++n;
    ++mRepliesThisSecond;
    return true;
}

HvHostBrowser::HvHostBrowser(uint8_t gameId, const HvAddress& queryAddress, const HvAddress& portAddress,
                             bool queryNow, uint32_t tag)
    : HvDiscoveryEndpoint(portAddress, tag), mGameId(gameId), mQueryAddress(queryAddress)
{
    if (!mValid) return;
    Register(HvHostAnnounceMessage::kId, &HvHostAnnounceMessage::Create);
    Register(HvHostWithdrawMessage::kId, &HvHostWithdrawMessage::Create);
    if (queryNow) SendQuery(mQueryAddress);
}

HvHostBrowser::~HvHostBrowser() { mHosts.clear(); }

void HvHostBrowser::Close()
{
    HvDiscoveryEndpoint::Close();
    mHosts.clear();
}

void HvHostBrowser::Pump()
{
    // Dispatching comes first, so an announcement already waiting renews its host before the ages
    // are checked.
    HvDiscoveryEndpoint::Pump();
    // Hosts that went away without a withdrawal (a lost datagram, a crash).
    const int64_t now = HvNetClock::Seconds();
    for (auto it = mHosts.begin(); it != mHosts.end();) {
        // A host last seen at second 100 stays at 160 and goes at 161. A time ahead of now means
        // the clock was set back; such a record would otherwise outlive its term.
        if (now - it->second.lastSeen > kHostLifetimeSeconds || it->second.lastSeen > now) {
            it = mHosts.erase(it);
            mChanged = 1;
        } else {
            ++it;
        }
    }
}

void HvHostBrowser::SendQuery(const HvAddress& address)
{
    if (!mValid) return;
    HvHostQueryMessage query(mGameId);
    mConnection->Send(address, &query);
}

void HvHostBrowser::ClearHosts()
{
    if (!mHosts.empty()) mChanged = 1;
    mHosts.clear();
}

void HvHostBrowser::OnAnnounce(const HvHostAnnounceMessage& m, const HvAddress* source)
{
    if (!source) return;
    // Game id 0 in the browser accepts hosts of every game.
    if (mGameId != 0 && mGameId != m.mGameId) return;
    // Hosts are keyed by the address the datagram came from, not by the three addresses inside it,
    // so a later withdrawal, which carries no addresses, can find the record.
    auto it = mHosts.find(*source);
    if (it == mHosts.end()) {
        // A full table takes no new hosts: a flood cannot grow it without bound.
        if (mHosts.size() >= kMaxHosts) return;
        it = mHosts.emplace(*source, HvHostRecord{}).first;
    }
    HvHostRecord& r = it->second;
    r.gameId = m.mGameId;
    r.hostName = m.mHostName;
    for (int i = 0; i < 3; ++i) r.address[i] = m.mAddress[i];
    r.lastSeen = HvNetClock::Seconds();
    // Set by every accepted announcement, even one that repeats the same data, so it means that
    // the table may need to be read again.
    mChanged = 1;
}

void HvHostBrowser::OnWithdraw(const HvAddress* source)
{
    if (!source) return;
    auto it = mHosts.find(*source);
    if (it == mHosts.end()) return;
    mHosts.erase(it);
    mChanged = 1;
}

HvHostAdvertiser::HvHostAdvertiser(uint8_t gameId, const HvString& hostName, const HvAddress& a1,
                                   const HvAddress& a2, const HvAddress& a3, const HvAddress& announceAddress,
                                   const HvAddress& portAddress, uint32_t tag)
    : HvDiscoveryEndpoint(portAddress, tag), mGameId(gameId), mHostName(hostName), mAddress{a1, a2, a3},
      mAnnounceAddress(announceAddress)
{
    mAnnounce = new HvHostAnnounceMessage(gameId, hostName, a1, a2, a3);
    if (!mValid) return;
    // Zero in a query stands for any game, so a host cannot advertise under it.
    if (gameId == 0) {
        mValid = 0;
        return;
    }
    Register(HvHostQueryMessage::kId, &HvHostQueryMessage::Create);
    // Sent once here. No timer repeats it, so a host stays listed only while the owner calls
    // Announce or browsers query again within the record's lifetime.
    Announce();
}

// Destruction alone sends no withdrawal. Without a Close first, browsers keep the host until its
// record expires.
HvHostAdvertiser::~HvHostAdvertiser() { delete mAnnounce; }

void HvHostAdvertiser::Announce()
{
    if (IsOpen()) mConnection->Send(mAnnounceAddress, mAnnounce);
}

void HvHostAdvertiser::OnQuery(uint8_t gameId, const HvAddress* source)
{
    if (!IsOpen() || !source) return;
    // A query for game 0 is answered by any advertiser; otherwise the ids must be equal.
    if (gameId != 0 && gameId != mGameId) return;
    // Queries from outside the local networks are not answered: the reply
    // would advertise this host to (and be reflected at) anyone.
    uint32_t ip = 0;
    if (!source->Resolve(&ip) || !IsOnLocalSubnet(ip)) return;
    mConnection->Send(*source, mAnnounce);
}

void HvHostAdvertiser::Close()
{
    if (IsOpen()) {
        // Output is turned on so that the withdrawal can leave even if the owner had blocked it.
        // Input is turned off and waiting packets are dropped so that no query is answered with a
        // fresh announcement after the withdrawal.
        mConnection->SetOutputAllowed(true);
        mConnection->SetInputAllowed(false);
        mConnection->ClearPending();
        HvHostWithdrawMessage withdraw;
        mConnection->Send(mAnnounceAddress, &withdraw);
        // Send only queues, so closing at once would lose the withdrawal. Dispatching goes on
        // until both the connection's queue and the port's unsent bytes are empty, for at most
        // kCloseRounds rounds so that a stuck port cannot hang the shutdown.
        for (int round = 0; round < kCloseRounds; ++round) {
            HvSocketPort* port = mConnection->GetPort();
            if (port && (!port->IsValid() || !port->IsOpen())) break;
            const bool busy = mConnection->HasOutgoing() || !port || port->GetPendingSendBytes() > 0;
            if (!busy) break;
            Dispatch(&mConnection, 1);
        }
    }
    HvDiscoveryEndpoint::Close();
}
