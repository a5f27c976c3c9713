#include "net/HvGameNetMessages.h"

#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvMessageOrigin.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvPlayerInfo.h"
#include "net/HvNetClock.h"
#include "net/HvUserConnection.h"

namespace {

// The player info classes a 3005 may carry: the engine's record and the game's.
constexpr uint16_t kPlayerInfoTypes[] = {HvPlayerInfo::kTypeId, 162};

bool FromPeer(uint8_t sender, HvAddress* source)
{
    delete source;
    return sender != HvSender::kAddress;
}

// The server's player as a client sees it.
uint8_t ServerPlayer()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules ? rules->GetGroupPlayer(1) : 0;
}

uint8_t LocalPlayer()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules ? rules->GetLocalPlayer() : 0;
}

// The shared scratch of the payloads: one buffer of 16384 bytes with one
// stream over it for writing and one for reading, used by one message at a
// time on the main thread. A payload that does not fit fails the stream.
class ScratchOut : public std::streambuf {
public:
    std::ostream& Begin()
    {
        setp(mBytes, mBytes + sizeof mBytes);
        mStream.clear();
        return mStream;
    }
    bool Good() const { return static_cast<bool>(mStream); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(pbase()); }
    uint16_t Size() const { return static_cast<uint16_t>(pptr() - pbase()); }

private:
    char mBytes[HvNetGameMessage::kScratchBytes];
    std::ostream mStream{this};
};

class ScratchIn : public std::streambuf {
public:
    std::istream& Begin(uint16_t n)
    {
        setg(mBytes, mBytes, mBytes + n);
        mStream.clear();
        return mStream;
    }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(mBytes); }

private:
    char mBytes[HvNetGameMessage::kScratchBytes];
    std::istream mStream{this};
};

ScratchOut& Out()
{
    static ScratchOut scratch;
    return scratch;
}

ScratchIn& In()
{
    static ScratchIn scratch;
    return scratch;
}

// A game message from a user the server has not admitted (state 5) is not
// taken: the handshake comes first.
bool Admitted(HvGameServer* server, uint8_t user)
{
    if (!server->GetOwner() || server->GetOwner()->IsConnected(user)) return true;
    HvLog::Line("[NETWORKING] Dropped a game message from user ", static_cast<int32_t>(user),
                ", who is not connected\n");
    return false;
}

double NowSeconds()
{
    return static_cast<double>(HvNetClock::Milliseconds()) / 1000.0;
}

// One rate-limited line per refusal; a client that keeps breaking the rules
// is disconnected (only the server disconnects: a client has one peer).
void Refuse(uint16_t id, uint8_t player, HvMessageOrigin::Verdict verdict, bool localIsServer)
{
    if (!HvMessageOrigin::NoteRefusal(id, player, verdict, NowSeconds()) || !localIsServer) return;
    HvLog::Line("[NETWORKING] Disconnecting player ", static_cast<int32_t>(player),
                ": too many game messages it may not send");
    if (HvNetworkMgr* net = HvNetworkMgr::Existing()) net->Disconnect(player, 0);
}

void LogRefused(uint16_t id, uint8_t player)
{
    Refuse(id, player, HvMessageOrigin::kWrongOrigin, false);
}

} // namespace

// ---- HvNetGameMessage -------------------------------------------------------

HvNetGameMessage::HvNetGameMessage(uint16_t id, HvGameMessage* message) : HvNetMessage(id, HvSender::kLocal)
{
    if (message) SetGameMessage(message);
}

HvNetGameMessage::HvNetGameMessage(uint8_t sender, HvCommBuffer* buffer) : HvNetMessage(sender, buffer) {}

HvNetGameMessage::HvNetGameMessage(const HvNetGameMessage& other)
    : HvNetMessage(other), HvObject(), mGameMessage(other.mGameMessage), mRecipients(other.mRecipients)
{
    if (mGameMessage) mGameMessage->AddRef();
}

HvNetGameMessage::~HvNetGameMessage()
{
    if (mGameMessage) mGameMessage->Release();
}

bool HvNetGameMessage::LocalIsServer()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && rules->IsLocalPlayerOfGroup(1);
}

void HvNetGameMessage::SetGameMessage(HvGameMessage* message)
{
    if (message) message->AddRef();
    if (mGameMessage) mGameMessage->Release();
    mGameMessage = message;
    if (!message || !LocalIsServer()) return;
    mRecipients.Clear();
    const uint64_t mask = message->GetRecipients();
    for (uint8_t p = 0; p <= kMaxListedPlayer; ++p)
        if (mask & (uint64_t{1} << p)) mRecipients.PushBack(p);
}

float HvNetGameMessage::GetTime() const { return mGameMessage ? mGameMessage->GetTimeStamp() : 0.0f; }

bool HvNetGameMessage::Write(HvCommBuffer& buffer) const
{
    if (!HvNetMessage::Write(buffer) || !mGameMessage) return false;
    ScratchOut& scratch = Out();
    std::ostream& out = scratch.Begin();
    WritePayload(out);
    WriteTrailer(out);
    return scratch.Good() && buffer.WriteBytes(scratch.Data(), scratch.Size());
}

void HvNetGameMessage::ReadBlock(HvCommBuffer& buffer)
{
    if (!mValid) return;
    ScratchIn& scratch = In();
    uint16_t n = 0;
    if (!buffer.ReadBytes(scratch.Bytes(), kScratchBytes, &n)) {
        mValid = 0;
        return;
    }
    std::istream& in = scratch.Begin(n);
    if (!ReadPayload(in)) {
        mValid = 0;
        return;
    }
    ReadTrailer(in);
}

void HvNetGameMessage::Deliver(HvGameMessage* message, uint8_t player, bool localIsServer, bool fromServer) const
{
    const HvMessageOrigin::Verdict verdict = HvMessageOrigin::Check(*message, player, localIsServer, fromServer);
    if (verdict != HvMessageOrigin::kAccepted) {
        Refuse(message->GetId(), player, verdict, localIsServer);
        return;
    }
    message->SetSender(player);
    message->SetRouted(true);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Dispatch(message, false);
}

void HvNetGameMessage::DeliverReceived(HvNetMessageFactory* receiver) const
{
    if (!mValid || !mGameMessage) return;
    if (!receiver) { // played back from a journal: recorded here, delivered as it was
        mGameMessage->SetRouted(true);
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Dispatch(mGameMessage, false);
        return;
    }
    if (auto* server = dynamic_cast<HvGameServer*>(receiver)) {
        if (Admitted(server, mSender)) Deliver(mGameMessage, mSender, true, false);
        return;
    }
    Deliver(mGameMessage, ServerPlayer(), false, mSender == HvSender::kServer);
}

namespace {

// A game message from the pool read from the stream; null (nothing kept) when
// the stream does not hold one.
HvGameMessage* ReadGameMessage(std::istream& in)
{
    HvGameMessage* m = HvGameMessage::Create(0);
    if (!m) return nullptr;
    try {
        m->Read(in);
    } catch (const HvFileException&) {
        m->Release();
        return nullptr;
    }
    if (!in) {
        m->Release();
        return nullptr;
    }
    return m;
}

} // namespace

// ---- 3002 -------------------------------------------------------------------

HvGameMessageTransfer::HvGameMessageTransfer(uint8_t sender, HvCommBuffer* buffer)
    : HvNetGameMessage(sender, buffer)
{
    if (buffer) ReadBlock(*buffer);
}

HvNetMessage* HvGameMessageTransfer::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromPeer(sender, source) ? new HvGameMessageTransfer(sender, buffer) : nullptr;
}

HvObject* HvGameMessageTransfer::CreateObject() { return new HvGameMessageTransfer(); }

void HvGameMessageTransfer::WritePayload(std::ostream& out) const
{
    if (mGameMessage) mGameMessage->Write(out);
}

bool HvGameMessageTransfer::ReadPayload(std::istream& in)
{
    HvGameMessage* m = ReadGameMessage(in);
    if (!m) return false;
    SetGameMessage(m);
    m->Release();
    return true;
}

void HvGameMessageTransfer::Read(std::istream& in)
{
    if (!ReadPayload(in)) in.setstate(std::ios::failbit);
}

void HvGameMessageTransfer::Handle(HvNetMessageFactory* receiver)
{
    DeliverReceived(receiver);
}

// ---- 3010 -------------------------------------------------------------------

HvGameMessageRelay::HvGameMessageRelay(uint8_t sender, HvCommBuffer* buffer) : HvNetGameMessage(sender, buffer)
{
    if (buffer) ReadBlock(*buffer);
}

HvNetMessage* HvGameMessageRelay::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromPeer(sender, source) ? new HvGameMessageRelay(sender, buffer) : nullptr;
}

HvObject* HvGameMessageRelay::CreateObject() { return new HvGameMessageRelay(); }

void HvGameMessageRelay::WritePayload(std::ostream& out) const
{
    if (!mGameMessage) return;
    mGameMessage->WriteRecipients(out);
    mGameMessage->Write(out);
}

void HvGameMessageRelay::WriteTrailer(std::ostream& out) const
{
    // A forwarded relay names its first sender after the game message; a
    // reader that stops at the game message loses nothing else.
    if (mOrigin != kNoOrigin) out.put(static_cast<char>(mOrigin));
}

void HvGameMessageRelay::ReadTrailer(std::istream& in)
{
    const int origin = in.get();
    mOrigin = origin == std::char_traits<char>::eof() ? kNoOrigin : static_cast<uint8_t>(origin);
}

bool HvGameMessageRelay::ReadPayload(std::istream& in)
{
    HvGameMessage* m = HvGameMessage::Create(0);
    if (!m) return false;
    if (!m->ReadRecipients(in)) {
        m->Release();
        return false;
    }
    const uint64_t mask = m->GetRecipients();
    m->Release();
    m = ReadGameMessage(in);
    if (!m) return false;
    m->SetRecipients(mask);
    SetGameMessage(m);
    m->Release();
    return true;
}

void HvGameMessageRelay::Read(std::istream& in)
{
    if (!ReadPayload(in)) in.setstate(std::ios::failbit);
}

void HvGameMessageRelay::Handle(HvNetMessageFactory* receiver)
{
    if (!mValid || !mGameMessage) return;
    HvGameMessage* m = mGameMessage;
    if (!receiver) {
        m->SetRouted(true);
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Dispatch(m, false);
        return;
    }
    auto* server = dynamic_cast<HvGameServer*>(receiver);
    const uint8_t local = LocalPlayer();
    const uint64_t bit = local < 64 ? uint64_t{1} << local : 0;
    const uint64_t mask = m->GetRecipients();
    if (!server) {
        // Only the server relays; the player named is who first sent it.
        if (mSender != HvSender::kServer) return;
        if (!HvMessageOrigin::MayForward(m->GetId()) && mOrigin != kNoOrigin) {
            LogRefused(m->GetId(), mOrigin);
            return;
        }
        const uint8_t from = mOrigin != kNoOrigin && mOrigin < 64 ? mOrigin : ServerPlayer();
        if (mask & bit) Deliver(m, from, false, mOrigin == kNoOrigin);
        return;
    }
    const uint8_t from = mSender;
    if (!Admitted(server, from)) return;
    // Checked once, before anything is done with it: delivered here and
    // forwarded only when the sender may send it.
    const HvMessageOrigin::Verdict verdict = HvMessageOrigin::Check(*m, from, true, false);
    if (verdict != HvMessageOrigin::kAccepted) {
        Refuse(m->GetId(), from, verdict, true);
        return;
    }
    const uint64_t rest = mask & ~bit;
    if (rest && !HvMessageOrigin::MayForward(m->GetId())) {
        Refuse(m->GetId(), from, HvMessageOrigin::kWrongOrigin, true);
        return;
    }
    if (mask & bit) {
        m->SetSender(from);
        m->SetRouted(true);
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Dispatch(m, false);
    }
    if (!rest) return;
    // The rest of the mask goes on through the network manager, which sends
    // it to those players as the server's own.
    m->SetRecipients(rest);
    if (HvNetworkMgr* net = HvNetworkMgr::Existing()) net->SendGameMessage(m, false);
}

// ---- handshake messages -----------------------------------------------------

HvVersionReport::HvVersionReport(uint8_t sender, HvCommBuffer* buffer) : HvNetMessage(sender, buffer)
{
    if (mValid && !(buffer->ReadU8(&mProtocol) && mVersion.Read(*buffer))) mValid = 0;
}
HvNetMessage* HvVersionReport::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromPeer(sender, source) ? new HvVersionReport(sender, buffer) : nullptr;
}
bool HvVersionReport::Write(HvCommBuffer& b) const
{
    return HvNetMessage::Write(b) && b.WriteU8(mProtocol) && mVersion.Write(b);
}
void HvVersionReport::Handle(HvNetMessageFactory* receiver)
{
    auto* port = dynamic_cast<HvGameServer*>(receiver);
    if (mValid && port && port->GetOwner()) port->GetOwner()->OnVersionReport(mSender, mProtocol, mVersion);
}

HvPlayerInfoReport::HvPlayerInfoReport(HvPlayerInfo* info) : HvNetMessage(kId, HvSender::kLocal), mInfo(info)
{
    if (mInfo) mInfo->AddRef();
}

HvPlayerInfoReport::HvPlayerInfoReport(const HvPlayerInfoReport& other) : HvNetMessage(other), mInfo(other.mInfo)
{
    if (mInfo) mInfo->AddRef();
}

HvPlayerInfoReport::HvPlayerInfoReport(uint8_t sender, HvCommBuffer* buffer) : HvNetMessage(sender, buffer)
{
    if (!mValid) return;
    mValid = 0;
    ScratchIn& scratch = In();
    uint16_t n = 0;
    if (!buffer->ReadBytes(scratch.Bytes(), HvNetGameMessage::kScratchBytes, &n) || n < 2) return;
    const uint16_t type = static_cast<uint16_t>(scratch.Bytes()[0] | (scratch.Bytes()[1] << 8));
    bool allowed = false;
    for (uint16_t t : kPlayerInfoTypes) allowed = allowed || t == type;
    HvClassUtils* classes = HvClassUtils::Existing();
    if (!allowed || !classes) return;
    std::istream& in = scratch.Begin(n);
    HvObject* object = nullptr;
    try {
        object = classes->ReadObject(in);
    } catch (const HvFileException&) {
        object = nullptr;
    }
    mInfo = dynamic_cast<HvPlayerInfo*>(object);
    if (!mInfo || !in) {
        if (object) object->Release();
        mInfo = nullptr;
        return;
    }
    mValid = 1;
}

HvPlayerInfoReport::~HvPlayerInfoReport()
{
    if (mInfo) mInfo->Release();
}

HvNetMessage* HvPlayerInfoReport::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromPeer(sender, source) ? new HvPlayerInfoReport(sender, buffer) : nullptr;
}

bool HvPlayerInfoReport::Write(HvCommBuffer& b) const
{
    HvClassUtils* classes = HvClassUtils::Existing();
    if (!HvNetMessage::Write(b) || !mInfo || !classes) return false;
    ScratchOut& scratch = Out();
    classes->WriteObject(mInfo, scratch.Begin());
    return scratch.Good() && b.WriteBytes(scratch.Data(), scratch.Size());
}

void HvPlayerInfoReport::Handle(HvNetMessageFactory* receiver)
{
    auto* port = dynamic_cast<HvGameServer*>(receiver);
    if (mValid && port && port->GetOwner()) port->GetOwner()->OnPlayerInfo(mSender, mInfo);
}

HvEntryGrant::HvEntryGrant(uint8_t sender, HvCommBuffer* buffer) : HvNetMessage(sender, buffer)
{
    if (mValid && !buffer->ReadI8(&mPlayer)) mValid = 0;
}
HvNetMessage* HvEntryGrant::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromPeer(sender, source) ? new HvEntryGrant(sender, buffer) : nullptr;
}
bool HvEntryGrant::Write(HvCommBuffer& b) const
{
    return HvNetMessage::Write(b) && b.WriteU8(static_cast<uint8_t>(mPlayer));
}
void HvEntryGrant::Handle(HvNetMessageFactory* receiver)
{
    auto* port = dynamic_cast<HvGameClient*>(receiver);
    if (mValid && port && port->GetOwner()) port->GetOwner()->OnEntryGrant(mPlayer);
}

HvDisconnectNotice::HvDisconnectNotice(uint8_t sender, HvCommBuffer* buffer) : HvNetMessage(sender, buffer)
{
    int8_t r = -1;
    if (mValid && !buffer->ReadI8(&r)) mValid = 0;
    mReason = r;
}
HvNetMessage* HvDisconnectNotice::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromPeer(sender, source) ? new HvDisconnectNotice(sender, buffer) : nullptr;
}
bool HvDisconnectNotice::Write(HvCommBuffer& b) const
{
    return HvNetMessage::Write(b) && b.WriteU8(static_cast<uint8_t>(mReason));
}
void HvDisconnectNotice::Handle(HvNetMessageFactory* receiver)
{
    if (!mValid) return;
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    if (!net) return;
    if (dynamic_cast<HvGameClient*>(receiver)) {
        // The player learns why; a full server says so.
        HvLog::Line("[NETWORKING] The server closed the connection: reason ", static_cast<int32_t>(mReason),
                    mReason == HvUserConnection::kReasonServerFull ? " (the server is full)"
                    : mReason == HvUserConnection::kReasonAddressJoining
                        ? " (too many connections from this address are still joining; try again shortly)"
                    : mReason == 4 ? " (wrong password)"
                    : mReason == 2 || mReason == 3 ? " (the versions do not match)"
                    : mReason == 5 ? " (the server does not accept players yet)"
                                   : "");
        net->Disconnect(-1, mReason);
    }
    else if (dynamic_cast<HvGameServer*>(receiver))
        net->Disconnect(mSender, mReason);
}

HvPasswordReply::HvPasswordReply(uint8_t sender, HvCommBuffer* buffer) : HvNetMessage(sender, buffer)
{
    if (mValid && !(buffer->ReadI8(&mKind) && buffer->ReadString(&mPassword))) mValid = 0;
}
HvPasswordReply::~HvPasswordReply() = default;
HvNetMessage* HvPasswordReply::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromPeer(sender, source) ? new HvPasswordReply(sender, buffer) : nullptr;
}
bool HvPasswordReply::Write(HvCommBuffer& b) const
{
    return HvNetMessage::Write(b) && b.WriteU8(static_cast<uint8_t>(mKind)) && b.WriteString(mPassword);
}
void HvPasswordReply::Handle(HvNetMessageFactory* receiver)
{
    auto* port = dynamic_cast<HvGameServer*>(receiver);
    if (mValid && port && port->GetOwner()) port->GetOwner()->OnPasswordReply(mSender, mKind, mPassword);
}

HvPasswordRequest::HvPasswordRequest(uint8_t sender, HvCommBuffer* buffer) : HvNetMessage(sender, buffer)
{
    if (mValid && !buffer->ReadI8(&mKind)) mValid = 0;
}
HvNetMessage* HvPasswordRequest::Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
{
    return FromPeer(sender, source) ? new HvPasswordRequest(sender, buffer) : nullptr;
}
bool HvPasswordRequest::Write(HvCommBuffer& b) const
{
    return HvNetMessage::Write(b) && b.WriteU8(static_cast<uint8_t>(mKind));
}
void HvPasswordRequest::Handle(HvNetMessageFactory* receiver)
{
    auto* port = dynamic_cast<HvGameClient*>(receiver);
    if (mValid && port && port->GetOwner()) port->GetOwner()->OnPasswordRequest(mKind);
}
