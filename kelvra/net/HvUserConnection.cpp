/*
 * Takes users through joining and leaving a game with a state machine, one state on the client and
 * one per user on the host. The ports, HvGameClient and HvGameServer, turn network events into
 * calls on their owning connection; its SetState checks the change against the old state, then
 * sends the next handshake message or posts a game message. Start must come before SetTransport,
 * because Open refuses a port until the connection is started. Update then runs once per frame: it
 * frees retired ports, pumps the current one and checks the timeouts. Ports are marked for
 * deletion during a call and deleted at the next Update, since the call may come from the port
 * itself.
 */
#include "net/HvUserConnection.h"

#include "foundation/HvLog.h"
#include "framework/HvClock.h"
#include "framework/HvGameInfo.h"
#include "framework/HvGameInfoMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "net/HvConnection.h"
#include "framework/HvPlayerInfo.h"
#include "framework/HvTypedValue.h"
#include "net/HvGameNetMessages.h"
#include "net/HvSocketPort.h"

namespace {

// Longest stay in one state, in the time of Now(): 90 for the password state, 5 for a leaving
// user, 30 for the other pending states. SetState stamps the time on a change, so a new state
// starts a new count. The comparisons are strict: exactly 30.0 has not yet timed out.
constexpr float kPendingLimit = 30.0f;
constexpr float kPasswordLimit = 90.0f;
constexpr float kLeavingLimit = 5.0f;

// A fragment for the middle of LogIllegal's line: the old state's number goes before it and the
// user index after it, so the number printed behind "port" is a user.
const char* StateText(int16_t state)
{
    switch (state) {
    case 1: return " to kUserConnectState_PendingVersion on port ";
    case 2: return " to kUserConnectState_PendingInfo on port ";
    case 3: return " to kUserConnectState_PendingPassword on port ";
    case 4: return " to kUserConnectState_PendingEntry on port ";
    case 5: return " to kUserConnectState_Connected on port ";
    default: return " to another state on port ";
    }
}

// A state change made without a value therefore reads as reason 0 or index 0.
int32_t ValueAsInt(HvObject* value) { return value ? value->AsInt() : 0; }

HvGameRulesMgr* Rules() { return HvGameRulesMgr::Existing(); }

uint64_t AllPlayers() { return HvGameMessage::PlayerMask(0, 1); }

} // namespace

// ---- base -------------------------------------------------------------------

HvUserConnection::HvUserConnection(const char* host, bool flag, const Settings& settings)
    : mInterface(host, flag ? 0 : 1), mHostText(host ? host : ""), mSettings(settings)
{
}

HvUserConnection::~HvUserConnection()
{
    delete mRetiring;
    delete mPort;
}

// While there is no clock the time is 0, so a state both entered and checked then has an elapsed
// time of 0 and does not time out.
float HvUserConnection::Now()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->realTime : 0.0f;
}

// Takes over one reference to each value: the caller does not release them, and must AddRef an
// object it shares first, as OnUserEntered does with a player info. Null values are not added as
// parameters.
void HvUserConnection::Post(uint16_t id, uint64_t recipients, HvObject* a, HvObject* b, HvObject* c, HvObject* d,
                            HvObject* e)
{
    HvObject* values[] = {a, b, c, d, e};
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) {
        // The message would have taken these references; with no message they must be dropped here
        // or the values leak.
        for (HvObject* v : values)
            if (v) v->Release();
        return;
    }
    for (HvObject* v : values)
        if (v) m->AddParam(v);
    m->SetRecipients(recipients);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

void HvUserConnection::PostToLocal(uint16_t id, HvObject* a, HvObject* b)
{
    const uint8_t local = HvGameMessage::LocalPlayer();
    // Player 3 gives the mask 8. An index of 64 or more has no bit in the mask, and shifting by it
    // is undefined in C++, so the mask is then 0.
    Post(id, local < 64 ? uint64_t{1} << local : 0, a, b);
}

// Changes made in this file go through here, also from inside SetState, so that the network
// manager handles them while this is its current connection. The value stays the caller's, unlike
// in Post: callers release it after the call.
void HvUserConnection::ChangeState(int32_t user, int16_t state, HvObject* value)
{
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    if (net && net->GetUserConnection() == this)
        net->SetState(user, state, value);
    else
        SetState(user, state, value);
}

void HvUserConnection::LogIllegal(int32_t oldState, int16_t state, int32_t user)
{
    HvLog::Line("[NETWORKING] Illegal connection state change from ", oldState, StateText(state), user, "\n");
}

void HvUserConnection::Start()
{
    RegisterTransports();
    mStarted = 1;
    mPumpToggle = 1;
}

// Reset marks the port for deletion but does not free it. One more Update does that, which is why
// Update handles retired ports before it looks at mStopping.
void HvUserConnection::Shutdown()
{
    mStopping = 1;
    Reset();
}

bool HvUserConnection::IsConnecting(int32_t user) const
{
    const int16_t s = GetState(user);
    return s >= kUserConnectState_PendingVersion && s <= kUserConnectState_PendingEntry;
}

bool HvUserConnection::IsDisconnecting(int32_t user) const
{
    const int16_t s = GetState(user);
    return s == kUserConnectState_Disconnecting || s == kUserConnectState_Aborting;
}

bool HvUserConnection::AddTransport(const Transport& entry)
{
    // The table is fixed at 32 entries; the game adds at most three.
    if (mTransportCount >= kMaxTransports) return false;
    mTransports[mTransportCount++] = entry;
    return true;
}

// The code is kept before the port is tried, so asking for the same code again does nothing, even
// if the first attempt failed.
void HvUserConnection::SetTransport(uint32_t code)
{
    if (code == mTransportCode) return;
    mTransportCode = code;
    // Bits 16 to 23 hold the role and bits 8 to 15 the kind; the lowest byte is not read. 0x030100
    // gives role 3 and kind 1, the client's TCP/IP entry.
    const uint8_t role = static_cast<uint8_t>(code >> 16);
    const uint8_t kind = static_cast<uint8_t>(code >> 8);
    // Searched from the end, so an entry added later replaces an earlier one with the same role
    // and kind.
    for (int i = mTransportCount - 1; i >= 0; --i)
        if (mTransports[i].role == role && mTransports[i].kind == kind) {
            SelectTransport(mTransports[i]);
            return;
        }
}

bool HvUserConnection::SelectTransport(const Transport& entry)
{
    HvNetPeer* port = entry.creator ? entry.creator(*this, mInterface) : nullptr;
    bool ok = false;
    // The first port is opened; a later one takes over from the current port, and the move counts
    // as done if MoveTo returns the new port. On failure the new port is deleted and a current
    // port stays in use.
    if (port) ok = mPort ? mPort->MoveTo(port) == port : Open(port);
    if (!ok) {
        delete port;
        if (entry.failureMessage) PostToLocal(entry.failureMessage);
        return false;
    }
    // Open may already have made the port current.
    if (mPort != port) {
        // There is one place for a replaced port, so one still waiting there is deleted first. The
        // port replaced now lives until the next Update.
        delete mRetiring;
        mRetiring = mPort;
        mPort = port;
    }
    if (entry.successMessage) PostToLocal(entry.successMessage);
    return true;
}

void HvUserConnection::Flush()
{
    if (mStarted && !mStopping && mPort) mPort->Flush();
}

// Sets a mark and deletes nothing: SetState calls this on a disconnect reported by
// HvGameClient::OnPeerDisconnected, and deleting the port there would destroy the object whose
// method is still running.
void HvUserConnection::Retire()
{
    mRetireCurrent = 1;
}

void HvUserConnection::Update()
{
    delete mRetiring;
    mRetiring = nullptr;
    if (mRetireCurrent) {
        mRetireCurrent = 0;
        delete mPort;
        mPort = nullptr;
    }
    if (!IsActive() || (mStarted && mStopping) || !mPort) return;
    // The transports have one pump each; it runs every frame.
    mPort->Pump();
    mPumpToggle = mPumpToggle ? 0 : 1;
    // Tested again because Pump can deliver events that end or stop the connection.
    if (IsActive() && !(mStarted && mStopping)) CheckTimeouts();
}

// ---- ports ------------------------------------------------------------------

HvGameClient::HvGameClient(HvClientUserConnection* owner, const HvNetInterface* ip) : HvClient(ip, 0), mOwner(owner)
{
    if (!IsValid()) return;
    SetStreamSize(kBufferBytes);
    // Register ties a message id to the function that creates the message. The client lists what a
    // host sends it, and the server below lists the replies; transfer and relay go both ways. A
    // new message has to be registered on the side that receives it.
    Register(HvGameMessageTransfer::kId, &HvGameMessageTransfer::Create);
    Register(HvGameMessageRelay::kId, &HvGameMessageRelay::Create);
    Register(HvVersionMessage::kId, &HvVersionMessage::Create);
    Register(HvPasswordRequest::kId, &HvPasswordRequest::Create);
    Register(HvDisconnectNotice::kId, &HvDisconnectNotice::Create);
    Register(HvEntryGrant::kId, &HvEntryGrant::Create);
}

void HvGameClient::OnPeerConnected(uint8_t)
{
    if (mOwner && mOwner->GetState(-1) == kUserConnectState_Unconnected)
        mOwner->ChangeState(-1, kUserConnectState_PendingVersion);
}

void HvGameClient::OnPeerDisconnected(uint8_t)
{
    if (!mOwner) return;
    // This number becomes mReason and goes out with message 92 or 93: 1 for a lost connection, 0
    // in OnConnectFailed for one that was not made.
    HvInt* v = HvInt::Create(1);
    mOwner->ChangeState(-1, kUserConnectState_Disconnected, v);
    if (v) v->Release();
}

void HvGameClient::OnConnectFailed(uint8_t)
{
    if (!mOwner) return;
    HvInt* v = HvInt::Create(0);
    mOwner->ChangeState(-1, kUserConnectState_Disconnected, v);
    if (v) v->Release();
}

HvGameServer::HvGameServer(HvServerUserConnection* owner, const HvNetInterface* ip) : HvServer(ip, 0), mOwner(owner)
{
    if (!IsValid()) return;
    SetStreamSize(kBufferBytes);
    Register(HvGameMessageTransfer::kId, &HvGameMessageTransfer::Create);
    Register(HvGameMessageRelay::kId, &HvGameMessageRelay::Create);
    Register(HvVersionReport::kId, &HvVersionReport::Create);
    Register(HvPasswordReply::kId, &HvPasswordReply::Create);
    Register(HvPlayerInfoReport::kId, &HvPlayerInfoReport::Create);
}

void HvGameClient::Pump()
{
    HvClient::Pump();
    const HvConnection* udp = GetUnreliable();
    // mDatagramsSeen keeps this to one log line per port, written after the first pump that finds
    // received datagrams.
    if (!mDatagramsSeen && udp && udp->GetReceivedCount() > 0) {
        mDatagramsSeen = 1;
        HvLog::Line("HvGameClient: the server's unreliable data arrives over UDP");
    }
}

void HvGameServer::OnHello(uint8_t clientId, const HvAddress* source)
{
    // Read before the base class handles the hello, so that the comparison afterwards finds the
    // first one and logs it once. Client ids start at 1 and slots at 0: user 1 is slot 0, and id 0
    // must be kept out or it would index slot -1.
    const bool known = clientId >= 1 && clientId <= kSlots && GetSlot(clientId - 1).udpKnown;
    HvServer::OnHello(clientId, source);
    if (!known && clientId >= 1 && clientId <= kSlots && GetSlot(clientId - 1).udpKnown)
        HvLog::Line("HvGameServer: user ", static_cast<int>(clientId), " takes unreliable data over UDP");
}

void HvGameServer::OnPeerConnected(uint8_t id)
{
    // The owner's state arrays end at kMaxUser, so a higher id is closed at once and not reported.
    // OnPeerDisconnected skips the same ids, because the owner has not heard of them.
    if (id > HvUserConnection::kMaxUser) {
        DisconnectClient(id);
        return;
    }
    if (mOwner) mOwner->OnNewUser(id);
}

void HvGameServer::OnPeerDisconnected(uint8_t id)
{
    if (mOwner && id <= HvUserConnection::kMaxUser) mOwner->OnUserClosed(id);
}

void HvGameServer::GetUserText(int32_t user, HvString& text) const
{
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    if (mOwner && mOwner->IsConnected(user)) {
        const HvPlayerInfo* info = net ? net->GetUserInfo(user) : nullptr;
        text.Assign(info ? info->username.GetBuffer() : "");
    } else if (mOwner && mOwner->IsConnecting(user)) {
        text.Assign("[CONNECTING]");
    } else {
        text.Assign("[DISCONNECTING/UNCONNECTED]");
    }
}

// Announces a user who has just reached the connected state. All players get message 139 and then
// 137 with the player info; a remote newcomer is also sent the same pair for the users already
// active, so that it learns who is there. For the host's own player the local index is set before
// anything is posted.
void HvGameServer::OnUserEntered(int32_t user, HvPlayerInfo* info, bool local)
{
    HvGameRulesMgr* rules = Rules();
    if (local && rules) rules->SetLocalPlayer(static_cast<uint8_t>(user));
    const int16_t localFlag = local ? 1 : 0;
    HvUserConnection::Post(139, AllPlayers(), HvChar::Create(static_cast<int8_t>(user)), HvShort::Create(localFlag));
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    if (net && !local) {
        const uint64_t to = uint64_t{1} << user;
        for (int32_t i = net->GetHighestUserIndex(); i >= 0; --i) {
            // The newcomer is left out here because the posts to all players cover it.
            if (i == user || !net->IsUserActive(i)) continue;
            HvUserConnection::Post(139, to, HvChar::Create(static_cast<int8_t>(i)), HvShort::Create(localFlag));
            HvPlayerInfo* other = net->GetUserInfo(i);
            // Post uses up one reference, and the network manager keeps using this info.
            if (other) other->AddRef();
            HvUserConnection::Post(137, to, HvChar::Create(static_cast<int8_t>(i)), HvUChar::Create(2),
                                   HvUChar::Create(3), other, HvInt::Create(net->GetUserValue(i)));
        }
    }
    if (info) info->AddRef();
    HvUserConnection::Post(137, AllPlayers(), HvChar::Create(static_cast<int8_t>(user)), HvUChar::Create(2),
                           HvUChar::Create(local ? 2 : 3), info, HvInt::Create(0));
    HvUserConnection::Post(137, HvGameMessage::PlayerMask(3, 2), HvChar::Create(static_cast<int8_t>(user)),
                           HvUChar::Create(3), HvUChar::Create(local ? 2 : 3));
}

// ---- client -----------------------------------------------------------------

namespace {

// The cast is unchecked. It holds because HvClientUserConnection registers this creator for
// itself; the server's creator below relies on the same rule.
HvNetPeer* CreateClientPort(HvUserConnection& owner, const HvIPInterface& ip)
{
    return new HvGameClient(static_cast<HvClientUserConnection*>(&owner), &ip);
}

HvNetPeer* CreateServerPort(HvUserConnection& owner, const HvIPInterface& ip)
{
    return new HvGameServer(static_cast<HvServerUserConnection*>(&owner), &ip);
}

// The version check takes a plain function and a context pointer; the context is the connection
// that set the check in its constructor.
void ClientVersionCheck(uint8_t sender, HvVersionMessage::Verdict verdict, void* context)
{
    static_cast<HvClientUserConnection*>(context)->OnVersionCheck(sender, verdict);
}

} // namespace

HvClientUserConnection::HvClientUserConnection(const char* host, bool flag, const Settings& settings)
    : HvUserConnection(host, flag, settings)
{
    HvVersionMessage::Check check;
    check.version = settings.version;
    check.required = settings.required;
    check.act = &ClientVersionCheck;
    check.context = this;
    HvVersionMessage::SetCheck(&check);
}

// The check's context points to this object, so it must be cleared before the object goes, or a
// later version message would call into freed memory.
HvClientUserConnection::~HvClientUserConnection() { HvVersionMessage::SetCheck(nullptr); }

void HvClientUserConnection::RegisterTransports()
{
    // TCP/IP (kind 1) for the client role (3); the game adds its own kinds.
    AddTransport({3, 1, &CreateClientPort, 0, 0});
}

// Takes over the message and deletes it whether or not it was sent, so callers pass a new one and
// must not touch it afterwards.
bool HvClientUserConnection::Send(HvNetMessage* message)
{
    bool sent = false;
    if (!mStopping && mPort) sent = mPort->SendTo(message, HvSender::kServer);
    delete message;
    return sent;
}

bool HvClientUserConnection::Open(HvNetPeer* port)
{
    // Player 1 is provisional: the Connected state sets the index the host granted.
    if (HvGameRulesMgr* rules = Rules()) rules->SetLocalPlayer(1);
    auto* client = dynamic_cast<HvGameClient*>(port);
    if (!mStarted || mState != 0 || mPort || !client) return false;
    if (mSettings.hostAddress.GetPlatform() != mInterface.GetPlatform()) return false;
    mPort = port; // current before connecting: the connection reports at once
    client->SetServerUnreliablePort(mSettings.udpPort);
    if (!client->Connect(mSettings.hostAddress)) {
        // SelectTransport deletes the port when Open fails, so mPort must not keep pointing to it.
        mPort = nullptr;
        return false;
    }
    mReady = 1;
    return true;
}

// Writes the state directly and not through SetState, so a reset posts no messages and sends
// nothing.
void HvClientUserConnection::Reset()
{
    Retire();
    mReason = -1;
    mState = 0;
    mStateTime = 0.0f;
}

// A connected client goes to Disconnecting, one still joining (states 1 to 4) to Aborting. In
// other states nothing happens, so a second call while leaving does not replace the first reason.
void HvClientUserConnection::Disconnect(int32_t user, int16_t reason)
{
    HvInt* v = HvInt::Create(reason);
    if (mState == kUserConnectState_Connected)
        ChangeState(user, kUserConnectState_Disconnecting, v);
    else if (IsConnecting(user))
        ChangeState(user, kUserConnectState_Aborting, v);
    if (v) v->Release();
}

// The client's way in is 0, 1, 2, 4, 5. A password request leads from 4 to 3, and SendPassword
// back to 4. The host asks for the password from its state 2 instead, so the two sides' numbers do
// not match at each step.
void HvClientUserConnection::SetState(int32_t user, int16_t state, HvObject* value)
{
    const int16_t old = mState;
    mState = state;
    mStateTime = Now();
    auto illegal = [&] {
        LogIllegal(old, state, user);
        // Disconnect chooses by the current state, so the old one must be back first. If Connected
        // comes in state 2, mState is 5 for a moment; restored to 2 it leads to Aborting, while 5
        // would lead to Disconnecting.
        mState = old;
        Disconnect(user, 0);
    };
    switch (state) {
    case kUserConnectState_Unconnected:
        mReady = 0;
        mReason = 1;
        break;
    case kUserConnectState_PendingVersion:
        if (old != 0) return illegal();
        PostToLocal(139, HvChar::Create(0), HvShort::Create(1));
        break;
    case kUserConnectState_PendingInfo:
        if (old != 1) return illegal();
        Send(new HvVersionReport(mSettings.protocol, mSettings.version));
        // State 2 lasts for this one call: with the report sent, the client waits in 4 for either
        // a password request or the entry grant.
        ChangeState(user, kUserConnectState_PendingEntry);
        break;
    case kUserConnectState_PendingPassword:
        if (old != 4) return illegal();
        PostToLocal(99, HvChar::Create(static_cast<int8_t>(ValueAsInt(value))));
        break;
    case kUserConnectState_PendingEntry:
        if (old != 2 && old != 3) return illegal();
        break;
    case kUserConnectState_Connected: {
        if (old != 4) return illegal();
        const int32_t index = ValueAsInt(value);
        if (HvGameRulesMgr* rules = Rules()) rules->SetLocalPlayer(static_cast<uint8_t>(index));
        PostToLocal(139, HvChar::Create(static_cast<int8_t>(index)), HvShort::Create(1));
        HvGameStateMgr* states = HvGameStateMgr::Existing();
        HvPlayerInfo* info = states ? states->GetLocalPlayerInfo() : nullptr;
        // The host keeps the user in its state 4 until this report arrives, and announces the
        // player with the info it carries.
        if (info) Send(new HvPlayerInfoReport(info));
        break;
    }
    case kUserConnectState_Disconnecting:
    case kUserConnectState_Aborting:
        mReason = static_cast<int16_t>(ValueAsInt(value));
        if (auto* client = dynamic_cast<HvGameClient*>(mPort)) client->Disconnect();
        break;
    case kUserConnectState_Disconnected:
        mReason = static_cast<int16_t>(ValueAsInt(value));
        // Message 92 means the client had not got in, 93 that it had. Leaving from state 4 or from
        // 7 (aborting) posts 92; from 5 or 6 it posts 93.
        PostToLocal(old < 5 || old == 7 ? 92 : 93, HvShort::Create(mReason));
        Retire();
        ChangeState(user, kUserConnectState_Unconnected);
        break;
    default:
        return illegal();
    }
}

void HvClientUserConnection::SendCarrier(HvObject* carrier, uint64_t, bool)
{
    // A client sends only to the server, and only reliably.
    auto* m = dynamic_cast<HvNetMessage*>(carrier);
    // Unlike Send, this leaves the carrier to the caller.
    if (m && !mStopping && mPort) mPort->SendTo(m, HvSender::kServer);
}

void HvClientUserConnection::SendPassword(int8_t kind, const HvString& password)
{
    Send(new HvPasswordReply(kind, password));
    ChangeState(-1, kUserConnectState_PendingEntry);
}

void HvClientUserConnection::OnVersionCheck(uint8_t, HvVersionMessage::Verdict verdict)
{
    if (verdict == HvVersionMessage::kPassed)
        ChangeState(-1, kUserConnectState_PendingInfo);
    else
        Disconnect(-1, static_cast<int16_t>(verdict));
}

void HvClientUserConnection::OnPasswordRequest(int8_t kind)
{
    HvInt* v = HvInt::Create(kind);
    ChangeState(-1, kUserConnectState_PendingPassword, v);
    if (v) v->Release();
}

void HvClientUserConnection::OnEntryGrant(int8_t player)
{
    // The index comes over the network and is about to become the local player. Without the check,
    // -1 would turn into 255 in the cast to uint8_t.
    if (player < 0 || player > kMaxUser) {
        HvLog::Line("[NETWORKING] Entry with player index ", static_cast<int32_t>(player), " refused\n");
        Disconnect(-1, 0);
        return;
    }
    HvInt* v = HvInt::Create(player);
    ChangeState(-1, kUserConnectState_Connected, v);
    if (v) v->Release();
}

void HvClientUserConnection::CheckTimeouts()
{
    // Time since the last state change. States 0, 5 and 8 have no limit; the default branch covers
    // 1, 2 and 4. The client has a single state, so -1 is passed as the user.
    const float elapsed = Now() - mStateTime;
    switch (mState) {
    case 0:
    case 5:
    case 8: return;
    case 3:
        if (elapsed > kPasswordLimit) {
            HvLog::Line("[NETWORKING] Timed out waiting for password validation\n");
            Disconnect(-1, 0);
        }
        return;
    case 6:
    case 7:
        if (elapsed > kLeavingLimit) {
            HvLog::Line("[NETWORKING] Timed out during disconnection\n");
            Disconnect(-1, 0);
        }
        return;
    default:
        if (elapsed > kPendingLimit) {
            HvLog::Line("[NETWORKING] Timed out in connection state ", static_cast<int32_t>(mState), "\n");
            Disconnect(-1, 0);
        }
    }
}

// ---- server -----------------------------------------------------------------

HvServerUserConnection::HvServerUserConnection(const char* host, bool flag, const Settings& settings)
    : HvUserConnection(host, flag, settings)
{
}

HvServerUserConnection::~HvServerUserConnection() = default;

// Role 2 with kind 1, so the transport code 0x020100 selects it.
void HvServerUserConnection::RegisterTransports() { AddTransport({2, 1, &CreateServerPort, 0, 0}); }

float HvServerUserConnection::GetStateTime(int32_t user) const
{
    return user >= 0 && user <= kMaxUser ? mStateTimes[user] : 0.0f;
}

// An index outside 0 to kMaxUser reads as state 0, so IsConnecting and IsDisconnecting are false
// for it and the array is not overrun.
int16_t HvServerUserConnection::GetState(int32_t user) const
{
    return user >= 0 && user <= kMaxUser ? mStates[user] : 0;
}

// Deletes the message in either case, like the client's Send. User 0 is the host's own player and
// has no connection, so nothing is sent to it.
bool HvServerUserConnection::SendTo(HvNetMessage* message, int32_t user)
{
    bool sent = false;
    if (!mStopping && mPort && user > 0 && user <= kMaxUser) sent = mPort->SendTo(message, static_cast<uint8_t>(user));
    delete message;
    return sent;
}

bool HvServerUserConnection::Open(HvNetPeer* port)
{
    auto* server = dynamic_cast<HvGameServer*>(port);
    if (!mStarted || mPort || !server) return false;
    // The host the machine was made for; "0.0.0.0" listens on every interface.
    HvAddress listen(HvAddress::kTcpIp, mHostText.Length() ? mHostText.GetBuffer() : "0.0.0.0", mSettings.gamePort);
    server->SetUnreliablePort(mSettings.udpPort);
    if (!server->Listen(listen)) {
        // A UDP port another program holds must not stop the hosting: every
        // client then takes its unreliable data over TCP.
        if (!server->UnreliableEnabled()) return false;
        HvLog::Line("HvServerUserConnection: no unreliable data port, every client takes its data over TCP");
        server->SetReliableOnly();
        if (!server->Listen(listen)) return false;
    }
    if (!server->StartListening()) {
        // Nobody can join. A multiplayer host (network mode 2) is told by
        // its screens (HvNetworkMgr); a single-player mission plays on, as it
        // did, for it needs no port of its own.
        HvLog::Line("HvServerUserConnection: cannot listen on TCP port ", int32_t(mSettings.gamePort));
        if (HvNetworkMgr* net = HvNetworkMgr::Existing(); net && net->GetNetworkMode() == 2)
            net->NoteHostingFailure(mSettings.gamePort);
    }
    // Until this is set, a remote user who reaches the connected state is turned away with reason
    // 5.
    mAccepting = 1;
    // Must come before the ChangeState below: entering user 0 looks up the server port to announce
    // the host's player.
    mPort = port;
    if (HvGameInfoMgr* info = HvGameInfoMgr::Existing()) info->StartHosting();
    ChangeState(0, kUserConnectState_Connected);
    return true;
}

void HvServerUserConnection::Stop()
{
    if (HvGameInfoMgr* info = HvGameInfoMgr::Existing()) info->StopHosting();
    // Listening ends first, so that no new connection comes in while Shutdown clears the users.
    if (auto* server = GetServerPort(); server && server->IsValid()) server->StopListening();
    Shutdown();
}

void HvServerUserConnection::Reset()
{
    for (int32_t user = kMaxUser; user >= 0; --user) {
        if (mStates[user] == 0) continue;
        if (HvNetworkMgr* net = HvNetworkMgr::Existing(); net && net->GetUserConnection() == this)
            net->Disconnect(user, 6);
        else
            Disconnect(user, 6);
        // Disconnect takes a user no further than state 6 or 7, and does nothing for user 0, so
        // the state is cleared by hand. The loop runs downwards, so the host's own player goes
        // last.
        mStates[user] = 0;
    }
    for (float& t : mStateTimes) t = 0.0f;
    for (uint8_t& c : mClosing) c = 0;
    Retire();
}

void HvServerUserConnection::Disconnect(int32_t user, int16_t reason)
{
    if (user < 1 || user > kMaxUser) return;
    HvInt* v = HvInt::Create(reason);
    if (mStates[user] == kUserConnectState_Connected)
        ChangeState(user, kUserConnectState_Disconnecting, v);
    else if (IsConnecting(user))
        ChangeState(user, kUserConnectState_Aborting, v);
    if (v) v->Release();
}

void HvServerUserConnection::SetState(int32_t user, int16_t state, HvObject* value)
{
    if (user < 0 || user > kMaxUser) {
        HvLog::Line("[NETWORKING] State change for user ", user, " refused: no such user\n");
        return;
    }
    const int16_t old = mStates[user];
    // A repeated state is ignored before the time is stamped, so asking again for Aborting neither
    // sends a second notice nor restarts the clock.
    if (old == state) return;
    mStates[user] = state;
    mStateTimes[user] = Now();
    auto illegal = [&] {
        LogIllegal(old, state, user);
        // As on the client, the old state is restored first, because Disconnect picks
        // Disconnecting or Aborting by it.
        mStates[user] = old;
        Disconnect(user, 0);
    };
    switch (state) {
    case kUserConnectState_Unconnected: break;
    case kUserConnectState_PendingVersion:
        if (old != 0) return illegal();
        SendTo(new HvVersionMessage(mSettings.version, mSettings.required), user);
        // State 1 lasts for this one call: the version message is out, and the host waits in 2 for
        // the client's version report.
        ChangeState(user, kUserConnectState_PendingInfo);
        break;
    case kUserConnectState_PendingInfo:
        if (old != 1) return illegal();
        break;
    case kUserConnectState_PendingPassword:
        if (old != 2) return illegal();
        SendTo(new HvPasswordRequest(0), user);
        break;
    case kUserConnectState_PendingEntry:
        if (old != 2 && old != 3) return illegal();
        // The grant carries the user's own index, which becomes the client's local player. The
        // host now waits for the player info.
        SendTo(new HvEntryGrant(static_cast<int8_t>(user)), user);
        break;
    case kUserConnectState_Connected: {
        // The host's own player goes straight from 0 to 5; a remote user must come from 4.
        if (user != 0 && old != 4) return illegal();
        auto* port = GetServerPort();
        if (user == 0) {
            HvGameStateMgr* states = HvGameStateMgr::Existing();
            if (port) port->OnUserEntered(0, states ? states->GetLocalPlayerInfo() : nullptr, true);
        } else if (mAccepting) {
            if (port) port->OnUserEntered(user, dynamic_cast<HvPlayerInfo*>(value), false);
        } else {
            // Back to 4, so that Disconnect chooses Aborting. From 5 the user would go to
            // Disconnecting (6), and its close would post a departure (140) for a player whose
            // arrival was not announced.
            mStates[user] = old;
            Disconnect(user, 5);
        }
        break;
    }
    case kUserConnectState_Disconnecting:
    case kUserConnectState_Aborting:
        // A leaving user is heard no more: only the notice still goes out.
        if (HvGameServer* port = GetServerPort())
            if (HvConnection* c = port->GetClientConnection(user); c && c->IsOpen()) {
                c->SetOutputAllowed(true);
                c->SetInputAllowed(false);
                c->ClearPending();
            }
        // Queued after ClearPending, so that the notice is not cleared along with the user's other
        // pending data. Without a value the reason is 0.
        SendTo(new HvDisconnectNotice(static_cast<int16_t>(ValueAsInt(value))), user);
        break;
    case kUserConnectState_Disconnected:
        // States 5 and 6 mean that the user had entered and was announced, so the others are told
        // that it left. A user who was still joining goes without message 140.
        if (old == 5 || old == 6) {
            Post(140, AllPlayers(), HvChar::Create(static_cast<int8_t>(user)), HvShort::Create(0));
            if (HvNetworkMgr* net = HvNetworkMgr::Existing()) net->UserLeft(user);
        }
        ForgetUser(user);
        ChangeState(user, kUserConnectState_Unconnected);
        break;
    default:
        return illegal();
    }
}

void HvServerUserConnection::SendCarrier(HvObject* carrier, uint64_t recipients, bool reliable)
{
    auto* m = dynamic_cast<HvNetMessage*>(carrier);
    if (!m || mStopping || !mPort) return;
    HvPeerIdSet ids;
    // One bit per user, starting from user 1, since the host needs no packet. With recipients 13
    // (users 0, 2 and 3) and user 3 still joining, only user 2 is sent the message. The carrier
    // stays the caller's.
    for (uint8_t user = 1; user <= kMaxUser; ++user)
        if ((recipients & (uint64_t{1} << user)) && mStates[user] == kUserConnectState_Connected) ids.insert(user);
    if (ids.empty()) return;
    if (reliable)
        mPort->SendToMany(m, ids);
    else
        mPort->SendUnreliableToMany(m, ids);
}

// An aborting user counts too, as its connection is still held. There is no range check: the index
// must be 0 to kMaxUser.
bool HvServerUserConnection::Unfinished(int32_t user) const
{
    const int16_t s = mStates[user];
    return (s >= kUserConnectState_PendingVersion && s <= kUserConnectState_PendingEntry) ||
           s == kUserConnectState_Aborting;
}

bool HvServerUserConnection::PeerAddress(int32_t user, HvAddress& out) const
{
    HvGameServer* port = GetServerPort();
    HvConnection* c = port ? port->GetClientConnection(static_cast<uint8_t>(user)) : nullptr;
    HvSocketPort* socket = c ? c->GetPort() : nullptr;
    return socket && socket->GetPeerAddress(&out);
}

// The user's state stays 0, so it does not count as unfinished for later arrivals. Only mClosing
// marks it, and CheckAdmission closes the connection once the notice is out.
void HvServerUserConnection::Refuse(uint8_t user, int16_t reason, const char* why)
{
    HvLog::Line("[NETWORKING] Refused user ", static_cast<int32_t>(user), ": ", why);
    SendTo(new HvDisconnectNotice(reason), user);
    mClosing[user] = 1;
    mClosingSince[user] = Now();
}

void HvServerUserConnection::OnNewUser(uint8_t user)
{
    if (user > kMaxUser) return;
    if (mStates[user] != 0) return;
    if (user != 0) {
        HvAddress from;
        const bool known = PeerAddress(user, from);
        int total = 0, same = 0;
        for (int32_t u = 1; u <= kMaxUser; ++u) {
            if (u == user || !Unfinished(u)) continue;
            ++total;
            HvAddress other;
            // Compares the IP without the port. If either address is unknown, the pair counts
            // towards the total only.
            if (known && PeerAddress(u, other) && other.GetIP() == from.GetIP()) ++same;
        }
        // The newcomer is not in the count, so with a limit of N it is let in beside N - 1 others
        // and refused beside N.
        if (total >= kUnfinishedTotal) return Refuse(user, kReasonServerFull, "too many connections are still joining");
        if (same >= kUnfinishedPerAddress)
            return Refuse(user, kReasonAddressJoining, "too many connections from its address are still joining");
        // Clears a mark left in this slot by an earlier refusal, which would make CheckAdmission
        // close the new connection.
        mClosing[user] = 0;
        mJoinTimes[user] = Now();
    }
    ChangeState(user, kUserConnectState_PendingVersion);
}

void HvServerUserConnection::OnUserClosed(uint8_t user)
{
    if (user > kMaxUser) return;
    // The connection is gone; a mark left here could close the next user of this slot.
    mClosing[user] = 0;
    HvInt* v = HvInt::Create(1);
    ChangeState(user, kUserConnectState_Disconnected, v);
    if (v) v->Release();
}

// Lets a handshake message through only in the state that waits for it. One that comes out of turn
// ends the user's join with reason 0, and the caller must then stop.
bool HvServerUserConnection::Expect(uint8_t user, int16_t state, const char* what)
{
    if (user < 1 || user > kMaxUser) return false;
    if (mStates[user] == state) return true;
    HvLog::Line("[NETWORKING] ", what, " from user ", static_cast<int32_t>(user), " in connection state ",
                static_cast<int32_t>(mStates[user]), " refused\n");
    Disconnect(user, 0);
    return false;
}

void HvServerUserConnection::OnVersionReport(uint8_t user, uint8_t protocol, const HvVersion& version)
{
    if (!Expect(user, kUserConnectState_PendingInfo, "Version report")) return;
    // The protocol has to match exactly, while the version may be newer than the required one.
    if (protocol != mSettings.protocol || version < mSettings.required) {
        Disconnect(user, 2);
        return;
    }
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    const HvGameInfo* game = states ? states->GetHostGameInfo() : nullptr;
    const int64_t users = net ? net->CountUsers() : 0;
    // Counts the newcomer in: with a maximum of 8 and 7 users counted, 8 > 8 is false and it may
    // go on; with 8 counted, 9 > 8 refuses it with reason 12. Without game info there is no limit
    // here.
    if (game && users + 1 > static_cast<int64_t>(game->mMaxPlayers)) {
        Disconnect(user, 12);
        return;
    }
    HvGameRulesMgr* rules = Rules();
    ChangeState(user, rules && rules->IsPasswordRequired(0) ? kUserConnectState_PendingPassword
                                                           : kUserConnectState_PendingEntry);
}

void HvServerUserConnection::OnPasswordReply(uint8_t user, int8_t kind, const HvString& password)
{
    if (!Expect(user, kUserConnectState_PendingPassword, "Password reply")) return;
    HvGameRulesMgr* rules = Rules();
    // A kind without a slot holds no password to equal.
    if (kind >= 0 && kind < HvGameRulesMgr::kPasswordSlots && rules &&
        rules->PasswordEquals(static_cast<uint8_t>(kind), password)) {
        ChangeState(user, kUserConnectState_PendingEntry);
        return;
    }
    // There is no second try: one wrong password ends the join.
    Disconnect(user, 4);
}

void HvServerUserConnection::OnPlayerInfo(uint8_t user, HvPlayerInfo* info)
{
    // User 0 is the host's own player and has no player info to report. A repeated report from a
    // connected user changes nothing, because SetState ignores a change to the same state.
    if (user < 1 || user > kMaxUser) return;
    // Outside state 4 this is SetState's illegal change (logged, reason 0).
    ChangeState(user, kUserConnectState_Connected, info);
}

void HvServerUserConnection::CheckTimeouts()
{
    const float now = Now();
    for (int32_t user = 1; user <= kMaxUser; ++user) {
        const int16_t s = mStates[user];
        const float elapsed = now - mStateTimes[user];
        switch (s) {
        case 0:
        case 5:
        case 8: break;
        case 3:
            if (elapsed > kPasswordLimit) {
                HvLog::Line("[NETWORKING] Timed out in connection state ", 3, "\n");
                Disconnect(user, 0);
            }
            break;
        case 6:
            if (elapsed > kLeavingLimit) {
                HvLog::Line("[NETWORKING] ", user, " timed out during disconnection\n");
                // Disconnect has no effect in state 6, so the connection is closed directly.
                if (auto* port = GetServerPort()) port->DisconnectClient(static_cast<uint8_t>(user));
            }
            break;
        case 7:
            // Disconnect does nothing in 7: the line only. An aborting user
            // that never closes goes at the admission deadline below.
            if (elapsed > kPendingLimit) {
                HvLog::Line("[NETWORKING] Timed out in connection state ", 7, "\n");
                Disconnect(user, 0);
            }
            break;
        default:
            if (elapsed > kPendingLimit) {
                HvLog::Line("[NETWORKING] Timed out in connection state ", static_cast<int32_t>(s), "\n");
                Disconnect(user, 0);
            }
        }
        // Also reached for users in state 0, because a refused user stays in that state until its
        // connection is closed.
        CheckAdmission(user, now);
    }
}

void HvServerUserConnection::CheckAdmission(int32_t user, float now)
{
    auto* port = GetServerPort();
    if (!port) return;
    if (mClosing[user]) {
        // The refusal's notice has gone out (or had a second to).
        HvConnection* c = port->GetClientConnection(static_cast<uint8_t>(user));
        // Closes as soon as nothing is left to send, the connection is already gone, or one second
        // has passed, so a peer that stops reading cannot hold the slot.
        if (!c || !c->HasOutgoing() || now - mClosingSince[user] > 1.0f) {
            mClosing[user] = 0;
            port->DisconnectClient(static_cast<uint8_t>(user));
        }
        return;
    }
    // State 3 is left out because the 90 s password limit in CheckTimeouts covers it.
    if (!Unfinished(user) || mStates[user] == kUserConnectState_PendingPassword) return;
    // An aborting user's notice gets a second to go out before the close.
    if (mStates[user] == kUserConnectState_Aborting && now - mStateTimes[user] <= 1.0f) return;
    // Measured from mJoinTimes, which is set once when the user arrives. Moving on to the next
    // state renews the limits in CheckTimeouts but not this one.
    if (now - mJoinTimes[user] > kHandshakeLimit) {
        HvLog::Line("[NETWORKING] User ", user, " did not finish joining within ", kHandshakeLimit,
                    " s: connection closed");
        port->DisconnectClient(static_cast<uint8_t>(user));
    }
}
