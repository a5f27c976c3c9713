/*
 * Moves game messages between the message manager and the user connection, and keeps the user
 * table, chat relay, replay journal and synch points. Much of it is driven by messages:
 * RegisterHandlers binds ids to methods, and several methods act by posting a message that comes
 * back to another handler here. SendGameMessage builds a carrier from the message's net code and
 * offers it first to the journal, then to the connection. A connection is released in two steps, a
 * mark and a later shutdown. Update completes that release, runs playback, the recorder and the
 * connection, and settles synch points last.
 */
#include "framework/HvNetworkMgr.h"

#include <iterator>

#include "core/Text.h"
#include "foundation/HvLog.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvMessageOrigin.h"
#include "framework/HvNetMessageRecorder.h"
#include "framework/HvPlayerInfo.h"
#include "framework/HvTypedValue.h"
#include "framework/IHvNetGameCarrier.h"
#include "framework/IHvUserConnection.h"

namespace {

HvGameRulesMgr* Rules() { return HvGameRulesMgr::Existing(); }

// A peer without a rules manager counts as the server.
bool LocalIsServer()
{
    HvGameRulesMgr* rules = Rules();
    return !rules || rules->IsLocalPlayerOfGroup(1);
}

// Player 3 gives 8. An index below 0 or above 63 gives 0, so an unset player such as -1 matches no
// mask and no invalid shift is made.
uint64_t Bit(int32_t player) { return player >= 0 && player < 64 ? uint64_t{1} << player : 0; }

// The small types are read with their own signedness, so an HvChar of -1 stays -1 and the caller's
// range check can refuse it. A missing parameter reads as 0.
int32_t IntParam(const HvGameMessage* m, int32_t n)
{
    const HvObject* v = m->GetParam(n);
    if (!v) return 0;
    switch (v->GetTypeId()) {
    case HvChar::kTypeId: return v->AsChar();
    case HvUChar::kTypeId: return v->AsUChar();
    case HvShort::kTypeId: return v->AsShort();
    case HvUShort::kTypeId: return v->AsUShort();
    default: return static_cast<int32_t>(m->GetParamU32(n));
    }
}

// A message from a peer that only the server may send: the router's origin
// check let it through only from the server. A local one is always taken.
void Post(uint16_t id, uint64_t recipients, HvObject* a = nullptr, HvObject* b = nullptr, HvObject* c = nullptr)
{
    // The values belong to this call: they pass into the message, or are released when no message
    // could be made. Callers can therefore create them in the argument list and forget them.
    HvGameMessage* m = HvGameMessage::Create(id);
    HvObject* values[] = {a, b, c};
    for (HvObject* v : values)
        if (v && m) m->AddParam(v);
        else if (v) v->Release();
    if (!m) return;
    m->SetRecipients(recipients);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

void PostToLocal(uint16_t id, HvObject* a = nullptr, HvObject* b = nullptr, HvObject* c = nullptr)
{
    Post(id, Bit(HvGameMessage::LocalPlayer()), a, b, c);
}

float Now()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

} // namespace

HvNetworkMgr::HvNetworkMgr()
{
    for (uint16_t& t : mUserTags) t = kNoTag;
}

HvNetworkMgr::~HvNetworkMgr()
{
    // Reset ends the journal work but does not touch the connection. ReleaseUserConnection only
    // marks it, so the FinishRelease after it does the shutdown; no later Update would.
    Reset();
    FinishRelease();
    ReleaseUserConnection();
    FinishRelease();
    if (mJournalCarrier) mJournalCarrier->Release();
    if (s_instance == this) s_instance = nullptr;
}

int32_t HvNetworkMgr::InitializeNetwork()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // One entry for each id from 0 to the highest, hence the + 1: a highest id of 515 needs 516
    // entries. The table gets its size before codes are registered because SetNetCode ignores an
    // id past its end.
    mNetCodes.assign(static_cast<size_t>(router ? router->GetMaxMessageId() : 0) + 1, kTransferCode);
    RegisterSessionKinds();
    RegisterNetCodes();
    Reset();
    mRecording = mPlaying = 0;
    mRecorderId = mPlayerId = -1;
    // Must follow Reset, which sets every tag to kNoTag.
    mUserTags[0] = 1;
    return 0;
}

HvString HvNetworkMgr::GetSelectedHostText() const
{
    char text[16];
    const char* dotted = selectedGameAddress.GetDottedIP(text);
    return HvString(dotted ? dotted : "");
}

void HvNetworkMgr::SetPorts(uint16_t a, uint16_t b, uint16_t c)
{
    mPorts[0] = a;
    mPorts[1] = b;
    mPorts[2] = c;
}

// ---- users ------------------------------------------------------------------

int32_t HvNetworkMgr::GetHighestUserIndex() const
{
    // Searches from the top down. The -1 for an empty table makes a loop up to and including this
    // index run zero times, as SynchStep relies on.
    for (int32_t i = kMaxUsers - 1; i >= 0; --i)
        if (mUsers[i].IsValid()) return i;
    return -1;
}

HvPlayerInfo* HvNetworkMgr::GetUserInfo(int32_t index) const
{
    return index >= 0 && index < kMaxUsers ? mUsers[index].GetInfo() : nullptr;
}

int32_t HvNetworkMgr::CountUsers() const
{
    int32_t n = 0;
    for (const HvUserRecord& u : mUsers) n += u.IsValid();
    return n;
}

bool HvNetworkMgr::IsUserActive(int32_t index) const { return index >= 0 && index < kMaxUsers && mUsers[index].IsValid(); }

bool HvNetworkMgr::HasUser(int32_t id) const { return FindUserInfo(id) != nullptr; }

// Looks for the systemID in the user's info, not for the slot index that GetUserInfo takes.
HvPlayerInfo* HvNetworkMgr::FindUserInfo(int32_t id) const
{
    for (const HvUserRecord& u : mUsers)
        if (u.IsValid() && u.GetInfo()->systemID == id) return u.GetInfo();
    return nullptr;
}

int32_t HvNetworkMgr::GetUserValue(int32_t index) const
{
    return index >= 0 && index < kMaxUsers ? mUsers[index].secondValue : 0;
}

const HvUserRecord* HvNetworkMgr::GetUser(int32_t index) const
{
    return index >= 0 && index < kMaxUsers ? &mUsers[index] : nullptr;
}

void HvNetworkMgr::ClearUsers()
{
    for (HvUserRecord& u : mUsers) u.Reset();
}

void HvNetworkMgr::UserLeft(int32_t index)
{
    // A slot tagged kNoTag has nobody to leave, so nothing is posted for it. The slot itself is
    // cleared when the 140 reaches OnUserMessage, not here.
    if (index < 0 || index >= kMaxUsers || mUserTags[index] == kNoTag) return;
    Post(140, HvGameMessage::PlayerMask(0, 1), HvChar::Create(static_cast<int8_t>(index)),
         HvShort::Create(static_cast<int16_t>(mUserTags[index])));
}

// ---- the user connection ----------------------------------------------------

void HvNetworkMgr::SetUserConnection(IHvUserConnection* connection)
{
    // An owned connection is shut down and deleted at once before another takes its place. A
    // connection set through this method is not owned: a release shuts it down but does not delete
    // it. Passing the current one keeps it running and gives up ownership.
    if (mOwnsConnection && mUserConnection && mUserConnection != connection) {
        ReleaseUserConnection();
        FinishRelease();
    }
    mUserConnection = connection;
    mOwnsConnection = 0;
}

bool HvNetworkMgr::IsConnected(int32_t user) const { return mUserConnection && mUserConnection->IsConnected(user); }
bool HvNetworkMgr::IsConnecting(int32_t user) const { return mUserConnection && mUserConnection->IsConnecting(user); }
bool HvNetworkMgr::IsDisconnecting(int32_t user) const
{
    return mUserConnection && mUserConnection->IsDisconnecting(user);
}
float HvNetworkMgr::GetStateTime(int32_t user) const
{
    return mUserConnection ? mUserConnection->GetStateTime(user) : 0.0f;
}
int16_t HvNetworkMgr::GetState(int32_t user) const { return mUserConnection ? mUserConnection->GetState(user) : 0; }
void HvNetworkMgr::SetState(int32_t user, int16_t state, HvObject* value)
{
    if (mUserConnection) mUserConnection->SetState(user, state, value);
}
void HvNetworkMgr::Disconnect(int32_t user, int16_t reason)
{
    if (mUserConnection) mUserConnection->Disconnect(user, reason);
}

void HvNetworkMgr::FinishRelease()
{
    if (!mReleasePending) return;
    // Cleared before Shutdown, so a nested call from there would return at once.
    mReleasePending = 0;
    if (!mUserConnection) return;
    mUserConnection->Shutdown();
    if (mOwnsConnection) delete mUserConnection;
    mUserConnection = nullptr;
    mOwnsConnection = 0;
}

// First half of a release. A release already waiting is completed first; otherwise the connection
// gets one more Update and stays in mUserConnection until FinishRelease runs, in the next Update
// or earlier if the mode changes to a new session.
void HvNetworkMgr::ReleaseUserConnection()
{
    FinishRelease();
    if (!mUserConnection) return;
    mUserConnection->Update();
    mReleasePending = 1;
}

void HvNetworkMgr::Flush()
{
    if (mUserConnection && !mUserConnection->IsStopping()) mUserConnection->Flush();
}

// ---- codes and session kinds ------------------------------------------------

void HvNetworkMgr::SetNetCode(uint16_t id, uint16_t code)
{
    if (id < mNetCodes.size()) mNetCodes[id] = code;
}

// An id beyond the table travels in the generic transfer carrier.
uint16_t HvNetworkMgr::GetNetCode(uint16_t id) const { return id < mNetCodes.size() ? mNetCodes[id] : kTransferCode; }

bool HvNetworkMgr::AddSessionKind(int8_t key, SessionCreator creator, uint16_t successId, uint16_t failureId)
{
    const int32_t at = FindSessionKind(key);
    // A known key is replaced in its own slot, so registering it again uses no space and works
    // even when the table is full.
    if (at >= 0) {
        mSessionKinds[at] = {key, creator, successId, failureId};
        return true;
    }
    if (mSessionKindCount >= kMaxSessionKinds) return false; // the table holds 8
    mSessionKinds[mSessionKindCount++] = {key, creator, successId, failureId};
    return true;
}

int32_t HvNetworkMgr::FindSessionKind(int8_t key) const
{
    for (int32_t i = mSessionKindCount - 1; i >= 0; --i)
        if (mSessionKinds[i].key == key) return i;
    return -1;
}

void HvNetworkMgr::SetNetworkMode(uint8_t mode)
{
    if (mode == mNetworkMode) return;
    mNetworkMode = mode;
    mHostingFailurePort = 0;
    mHostingFailureNew = 0;
    // Any switch lets the current connection go first; a direct
    // switch between two sessions would leak it.
    if (mUserConnection) ReleaseUserConnection();
    // Mode 1 has no session to create. The users go now, while the old connection is shut down by
    // a later FinishRelease.
    if (mode == 1) {
        ClearUsers();
        return;
    }
    const int32_t at = FindSessionKind(static_cast<int8_t>(mode));
    // A mode without a registered creator is still stored as the current mode, but no new
    // connection is made.
    if (at < 0 || !mSessionKinds[at].creator) return;
    // The old connection must be gone before the new one is stored: a release still pending would
    // shut down the new connection at the next Update.
    FinishRelease();
    mUserConnection = mSessionKinds[at].creator("", 0);
    mOwnsConnection = mUserConnection ? 1 : 0;
    if (mUserConnection) mUserConnection->Start();
}

void HvNetworkMgr::SetTransport(uint32_t code)
{
    if (mUserConnection) mUserConnection->SetTransport(code);
}

// The mode is in the upper half of parameter 0: 0x00030001 >> 16 gives mode 3. OnStateChanged
// hands the whole value to the transport.
void HvNetworkMgr::OnStateChanging(HvGameMessage* m) { SetNetworkMode(static_cast<uint8_t>(m->GetParamU32(0) >> 16)); }
void HvNetworkMgr::OnStateChanged(HvGameMessage* m) { SetTransport(m->GetParamU32(0)); }
void HvNetworkMgr::OnGameCleared(HvGameMessage*) { Reset(); }

// Ends recording and playback without posting a 140 for their users, unlike StopRecording and
// StopPlayback, and leaves the user connection in place.
void HvNetworkMgr::Reset()
{
    if (mRecorder) {
        // Stop comes before the delete because it is what closes the journal stream; the recorder
        // has no destructor that would do so.
        mRecorder->Stop();
        delete mRecorder;
        mRecorder = nullptr;
    }
    mRecording = 0;
    if (mJournalPlayer) {
        mJournalPlayer->Stop();
        delete mJournalPlayer;
        mJournalPlayer = nullptr;
    }
    mPlaying = 0;
    ClearUsers();
    for (uint16_t& t : mUserTags) t = kNoTag;
    ClearSynch();
    selectedHostName.Assign("");
    selectedGameAddress = selectedTcpAddress = selectedInfoAddress = HvAddress(HvAddress::kTcpIp, "localhost", 0);
    mLocalUserId = -1;
}

// ---- sending ----------------------------------------------------------------

bool HvNetworkMgr::ShouldRecord(const HvGameMessage* m) const
{
    // These ids stay out of the journal. Among them, 137 to 140 change the user table in
    // OnUserMessage, so replaying them would alter the users of the peer that plays the journal.
    switch (m->GetId()) {
    case 22: case 23: case 24: case 137: case 138: case 139: case 140: case 151: case 157: return false;
    default: return true;
    }
}

void HvNetworkMgr::SendGameMessage(HvGameMessage* m, bool flush)
{
    if (!m || (!mRecording && !mUserConnection)) return;
    const bool server = LocalIsServer();
    // Recipients are a bit mask, so 1 means player 0 alone. A client's message for mask 1 uses its
    // own code, while one for mask 6, players 1 and 2, takes the relay code. The server uses the
    // message's own code in both cases.
    const uint16_t code = !server && m->GetRecipients() != 1 ? kRelayCode : GetNetCode(m->GetId());
    HvClassUtils* classes = HvClassUtils::Existing();
    if (!mUserConnection && code != kTransferCode && code != kRelayCode && code < std::size(mCarrierCodes)) {
        // Only the journal takes it, in its generic carrier: the code's own
        // carrier would be made and dropped for every message. A code that
        // makes no carrier is not journalled, as when it is made.
        int8_t& known = mCarrierCodes[code];
        if (known == 0) {
            HvObject* probe = classes ? classes->Create(code) : nullptr;
            known = dynamic_cast<IHvNetGameCarrier*>(probe) ? 1 : -1;
            if (probe) probe->Release();
        }
        if (known < 0) return;
        if (mRecorder && ShouldRecord(m)) {
            RecordInJournal(nullptr, code, m);
            m->RemoveRecipient(kRecorderPlayer);
        }
        return;
    }
    HvObject* object = classes ? classes->Create(code) : nullptr;
    auto* carrier = dynamic_cast<IHvNetGameCarrier*>(object);
    if (!carrier) {
        if (object) object->Release();
        return;
    }
    carrier->SetGameMessage(m);
    if (mRecording && mRecorder && ShouldRecord(m)) {
        RecordInJournal(object, code, m);
        // The recorder's bit is spent once the message is in the journal. A message meant for the
        // recorder alone then has no recipients left and skips the connection.
        m->RemoveRecipient(kRecorderPlayer);
    }
    if (mUserConnection && m->GetRecipients() != 0 && !mUserConnection->IsStopping()) {
        // A client's carrier goes to mask 1 and reliably, whatever recipients the message names.
        // The server sends to the named recipients and lets the carrier choose unreliable
        // delivery. The flush argument has an effect only on the server.
        if (!server) {
            if (HvMessageOrigin::ClientMaySend(m->GetId()))
                mUserConnection->SendCarrier(object, 1, true);
            else
                HvMessageOrigin::NoteUnsent(m->GetId());
        } else {
            mUserConnection->SendCarrier(object, m->GetRecipients(), !carrier->SendsUnreliably());
            if (flush) Flush();
        }
    }
    object->Release();
}

// The journal holds the generic carriers only (39, or 40 for a relay), each
// with the whole game message: a compact carrier of the game's replicated
// family rounds positions to its wire widths, and a replay of rounded states
// would not reach the recorded game.
void HvNetworkMgr::RecordInJournal(HvObject* carrier, uint16_t code, HvGameMessage* m)
{
    // The carrier may be null only for other codes than these two; SendGameMessage passes null
    // just on the path that has excluded both.
    if (code == kTransferCode || code == kRelayCode) {
        mRecorder->Record(carrier);
        return;
    }
    // One transfer carrier is made at first need and used again for later records; the destructor
    // releases it.
    if (!mJournalCarrier) {
        HvClassUtils* classes = HvClassUtils::Existing();
        mJournalCarrier = classes ? classes->Create(kTransferCode) : nullptr;
    }
    auto* as = dynamic_cast<IHvNetGameCarrier*>(mJournalCarrier);
    if (!as) return;
    as->SetGameMessage(m);
    mRecorder->Record(mJournalCarrier);
    as->SetGameMessage(nullptr); // the message is not kept past its record
}

// ---- handlers ---------------------------------------------------------------

int32_t HvNetworkMgr::RegisterHandlers()
{
    const int32_t r = RegisterManagerHooks();
    // A failing hook registration stops here with its code and adds no handlers. A missing message
    // manager is not an error and gives 0.
    if (r != 0) return r;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return 0;
    auto add = [&](uint16_t id, void (HvNetworkMgr::*member)(HvGameMessage*)) {
        router->RegisterProcessor(id, new HvGameMessageHandler<HvNetworkMgr>(this, member), 0, true);
    };
    for (uint16_t id : {50, 51}) add(id, &HvNetworkMgr::OnRecording);
    for (uint16_t id : {55, 56, 57, 58}) add(id, &HvNetworkMgr::OnPlayback);
    for (uint16_t id : {80, 81, 98, 137, 138, 139, 140}) add(id, &HvNetworkMgr::OnUserMessage);
    for (uint16_t id : {94, 95, 96}) add(id, &HvNetworkMgr::HandleMasterSynch);
    add(89, &HvNetworkMgr::SendChat);
    add(91, &HvNetworkMgr::RelayChat);
    return 0;
}

void HvNetworkMgr::OnRecording(HvGameMessage* m)
{
    if (m->GetId() == 50)
        StartRecording();
    else
        StopRecording();
}

void HvNetworkMgr::OnPlayback(HvGameMessage* m)
{
    // The journal player posts 57 at the end of the journal, so a finished playback is stopped
    // through this handler. 56 changes nothing here.
    if (m->GetId() == 55) StartPlayback();
    else if (m->GetId() != 56) StopPlayback();
}

namespace {

// A chat line: sender (char), routing byte (char), text (narrow or wide, as
// the interface writes it), routing byte (char).
bool IsChatLine(const HvGameMessage* m)
{
    // The count is tested first because the type tests below use the parameters without a null
    // check. Parameters beyond the fourth are tolerated, and ChatCopy leaves them out.
    if (m->GetParamCount() < 4) return false;
    for (int32_t i : {0, 1, 3})
        if (m->GetParam(i)->GetTypeId() != HvChar::kTypeId) return false;
    const uint16_t text = m->GetParam(2)->GetTypeId();
    return text == HvStr::kTypeId || text == HvUIStr::kTypeId;
}

// The same line under another id; the values are shared, not copied.
HvGameMessage* ChatCopy(const HvGameMessage* m, uint16_t id, uint64_t recipients)
{
    HvGameMessage* copy = HvGameMessage::Create(id);
    if (!copy) return nullptr;
    for (int32_t i = 0; i < 4; ++i) {
        HvObject* v = m->GetParam(i);
        // AddParam takes over a reference, so a shared value needs one more for the copy;
        // otherwise both messages would release the same one.
        v->AddRef();
        copy->AddParam(v);
    }
    copy->SetRecipients(recipients);
    return copy;
}

void DropChat(const HvGameMessage* m)
{
    HvLog::Line("HvNetworkMgr: a chat line (", static_cast<int32_t>(m->GetId()), ") of the wrong form, dropped");
}

// The line as the log holds it: UTF-8, with control characters as '?' so a
// speaker cannot start a log line of his own.
std::string ChatLogText(const HvObject* text)
{
    std::string out = text->GetTypeId() == HvUIStr::kTypeId
                          ? core::Utf16ToUtf8(text->AsUIStr() ? text->AsUIStr() : u"")
                          : core::Cp1252ToUtf8(text->AsStr() ? text->AsStr() : "");
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

} // namespace

void HvNetworkMgr::SendChat(HvGameMessage* m)
{
    HvGameRulesMgr* rules = Rules();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!rules || !router) return;
    if (!IsChatLine(m)) return DropChat(m);
    // The typed line, 89, goes on as 91, the id that RelayChat handles. The audience is not worked
    // out here.
    if (HvGameMessage* line = ChatCopy(m, 91, rules->GetPlayerMask(3, 2))) {
        router->Post(line, false);
        line->Release();
    }
}

// The relay decides who hears a line: only the holder of group 3 (the
// server) asks the rules, and a sender outside the line's audience (a team it
// is not on) is not relayed. The origin table has the server refuse a line
// that names another player as its sender.
void HvNetworkMgr::RelayChat(HvGameMessage* m)
{
    HvGameRulesMgr* rules = Rules();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!rules || !router) return;
    if (!IsChatLine(m)) return DropChat(m);
    const int8_t sender = m->GetParam(0)->AsChar();
    // A peer outside group 3 skips this block: the line it received has been through the relay, so
    // it only logs and shows it.
    if (rules->IsLocalPlayerOfGroup(3)) {
        uint64_t recipients =
            rules->GetChatRecipientMask(sender, m->GetParam(1)->AsChar(), m->GetParam(3)->AsChar());
        // With sender 2, local player 0 and mask 7, the sender's bit 4 is present and is then
        // removed, leaving 3. The local player hears the line, its bit goes too, and the relay is
        // sent to mask 2, player 1. A sender outside 0 to 63 has no bit and is dropped here.
        if (!(recipients & Bit(sender))) return;
        recipients &= ~Bit(sender);
        const int32_t local = rules->GetLocalPlayer();
        // Must be read before the local bit is cleared below. The local player gets the line
        // through the 90 at the end, not through the relay.
        const bool localHears = (recipients & Bit(local)) != 0 && local != sender;
        recipients &= ~Bit(local);
        if (recipients != 0)
            if (HvGameMessage* relay = ChatCopy(m, 91, recipients)) {
                router->PostIfLocalRole(3, relay, false);
                relay->Release();
            }
        // When the relaying player is not in the audience, the line is neither logged nor shown on
        // this peer.
        if (!localHears) return;
    }
    HvLog::Line("HvNetworkMgr: chat from player ", static_cast<int32_t>(sender), ": ", ChatLogText(m->GetParam(2)).c_str());
    if (HvGameMessage* shown = ChatCopy(m, 90, Bit(HvGameMessage::LocalPlayer()))) {
        router->Post(shown, false);
        shown->Release();
    }
}

void HvNetworkMgr::OnUserMessage(HvGameMessage* m)
{
    const int32_t index = IntParam(m, 0);
    // The one range check for the cases below, which use the index on the user and tag arrays
    // directly.
    if (index < 0 || index >= kMaxUsers) {
        HvLog::Line("HvNetworkMgr: game message ", static_cast<int32_t>(m->GetId()), " names user ", index,
                    ", dropped\n");
        return;
    }
    switch (m->GetId()) {
    case 80: break;
    case 81: UserLeft(index); break;
    case 98: mUsers[index].secondValue = IntParam(m, 1); break;
    case 137:
        // Only the value 2 fills a user record. The recorder and playback users are announced with
        // 1, so they get a tag from 139 but no record here.
        if (IntParam(m, 1) == 2) {
            mUsers[index].userIndex = static_cast<uint8_t>(index);
            // A parameter 3 of another type reaches SetInfo as null.
            mUsers[index].SetInfo(dynamic_cast<HvPlayerInfo*>(m->GetParam(3)));
            mUsers[index].secondValue = IntParam(m, 4);
        }
        break;
    case 138:
        if (IntParam(m, 1) == 2) mUsers[index].Reset();
        break;
    case 139: mUserTags[index] = static_cast<uint16_t>(IntParam(m, 1)); break;
    case 140: {
        mUserTags[index] = kNoTag;
        mUsers[index].Reset();
        // A user who has left will not answer, so he is taken out of every synch point; otherwise
        // each would wait until its deadline.
        for (SynchRecord& r : mSynch) r.waiting &= ~Bit(index);
        if (index == HvGameMessage::LocalPlayer() && mUserConnection) mUserConnection->Disconnect(index, 1);
        break;
    }
    default: break;
    }
}

// ---- recording --------------------------------------------------------------

void HvNetworkMgr::StartRecording()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    // A second start while a recorder exists changes nothing, and neither does a start without a
    // state manager.
    if (mRecorder || !state) return;
    mRecording = 1;
    mRecorderId = kRecorderPlayer;
    mRecorder = new HvNetMessageRecorder(state->GetJournalOutputStream());
    mRecorder->Start();
    // The 139 gives the recorder's slot a tag. Without one, the UserLeft in StopRecording would
    // post nothing. StartPlayback does the same for its user.
    PostToLocal(139, HvChar::Create(kRecorderPlayer), HvShort::Create(2));
    PostToLocal(137, HvChar::Create(kRecorderPlayer), HvUChar::Create(1), HvUChar::Create(3));
}

void HvNetworkMgr::StopRecording()
{
    // Stop closes the journal before the departure is posted. That 140 would not be recorded in
    // any case, since ShouldRecord leaves it out.
    if (mRecorder) mRecorder->Stop();
    UserLeft(kRecorderPlayer);
    mRecorderId = -1;
    mRecording = 0;
    delete mRecorder;
    mRecorder = nullptr;
}

void HvNetworkMgr::StartPlayback()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    if (mJournalPlayer || !state) return;
    mPlaying = 1;
    mPlayerId = kPlaybackPlayer;
    mJournalPlayer = new HvNetMessagePlayer(state->GetJournalInputStream());
    mJournalPlayer->Start();
    // Named in the log so that a replay started from a screen can be told from one refused.
    HvLog::Line("HvNetworkMgr: playing back the replay journal ", state->GetJournalInputName());
    PostToLocal(139, HvChar::Create(kPlaybackPlayer), HvShort::Create(2));
    PostToLocal(137, HvChar::Create(kPlaybackPlayer), HvUChar::Create(1), HvUChar::Create(3));
}

// The count lives in the player and reads 0 once StopPlayback has deleted it, so it must be
// fetched before that.
int32_t HvNetworkMgr::GetPlaybackDelivered() const { return mJournalPlayer ? mJournalPlayer->GetDelivered() : 0; }

void HvNetworkMgr::StopPlayback()
{
    UserLeft(kPlaybackPlayer);
    mPlayerId = -1;
    mPlaying = 0;
    if (mJournalPlayer) mJournalPlayer->Stop();
    delete mJournalPlayer;
    mJournalPlayer = nullptr;
    // Puts the local player into group 1, the group LocalIsServer asks about. This runs even if no
    // playback was under way.
    if (HvGameRulesMgr* rules = Rules()) rules->SetGroupPlayer(rules->GetLocalPlayer(), 1);
}

// ---- synch points -----------------------------------------------------------

void HvNetworkMgr::ClearSynch()
{
    for (SynchRecord& r : mSynch) r = SynchRecord();
    mSynchPending = 0;
}

// Drops the open synch points without a 97 to report them. They are settled by SynchStep, which
// Update calls, not by this method.
void HvNetworkMgr::Tick() { ClearSynch(); }

// Handles three steps of one exchange: 94 opens a point for a group, 95 asks a peer to report, and
// 96 is the report. SynchStep closes the point with 97.
void HvNetworkMgr::HandleMasterSynch(HvGameMessage* m)
{
    // The mask keeps the group between 0 and 255, so a sent -1 becomes 255 and the upper limit is
    // the only one to test.
    const int32_t group = static_cast<int32_t>(m->GetParamU32(0) & 0xFF);
    if (group >= kSynchGroups) {
        HvLog::Line("HandleMasterSynch() synch group ", group, " refused\n");
        return;
    }
    const uint32_t value = m->GetParamU32(1);
    SynchRecord& r = mSynch[group];
    const uint8_t g = static_cast<uint8_t>(group);
    switch (m->GetId()) {
    case 94: {
        const uint8_t relation = static_cast<uint8_t>(m->GetParamU32(1) & 0xFF);
        if (relation >= HvGameRulesMgr::kRelationCount) {
            HvLog::Line("HandleMasterSynch() relation ", static_cast<int32_t>(relation), " refused\n");
            return;
        }
        // The recorder has no peer that could answer, so waiting for its bit would hold a point
        // until the deadline.
        r.waiting = HvGameMessage::PlayerMask(g, relation) & ~Bit(kRecorderPlayer);
        r.value = m->GetParamU32(2);
        const HvObject* limit = m->GetParam(3);
        // Without a limit the deadline is the present time, so the next SynchStep closes the point
        // and drops whoever is still awaited.
        r.deadline = Now() + (limit ? limit->AsFloat() : 0.0f);
        r.active = 1;
        mSynchPending = 1;
        const HvObject* request = m->GetParam(4);
        if (request && request->AsBool()) {
            HvGameMessage* ask = HvGameMessage::Create(95);
            if (!ask) return;
            ask->AddParam(HvInt::Create(group));
            ask->AddParam(HvULong::Create(r.value));
            ask->SetRecipients(r.waiting);
            if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(g, ask, false);
            ask->Release();
        }
        break;
    }
    case 95:
        // The value is sent back unchanged, since case 96 uses it to match the answer to the
        // point.
        Post(96, HvGameMessage::PlayerMask(g, 2), HvInt::Create(group), HvULong::Create(value));
        break;
    case 96: {
        // An answer to an earlier point of the same group is ignored: if the group is now at value
        // 8, a late 7 clears nobody.
        if (value != r.value) return;
        const uint8_t sender = m->GetSender();
        // Only an open point counts answers. One that arrives after the close, with the value
        // still matching, is just logged.
        if (r.active) {
            r.waiting &= ~Bit(sender);
        } else if (HvLog* log = HvLog::Get()) {
            *log << "HandleMasterSynch() WARNING Got late synch reply from slave: " << static_cast<int32_t>(sender);
            log->Flush();
        }
        break;
    }
    default: break;
    }
}

void HvNetworkMgr::SynchStep()
{
    if (!mSynchPending) return;
    // Cleared first and set again below if a point is still waiting, so updates with no open point
    // end at the first test.
    mSynchPending = 0;
    const float now = Now();
    for (uint8_t g = 0; g < kSynchGroups; ++g) {
        SynchRecord& r = mSynch[g];
        if (!r.active) continue;
        // A point closes when nobody is awaited or when the time is up. With a deadline of 30 it
        // still waits at 29.9 and closes at 30, even if answers are outstanding.
        if (r.waiting && now < r.deadline) {
            mSynchPending = 1;
            continue;
        }
        r.active = 0;
        // Each active user still awaited gets an 81, which OnUserMessage turns into UserLeft:
        // missing the deadline costs a player his place.
        if (r.waiting) {
            for (int32_t i = 0; i <= GetHighestUserIndex(); ++i) {
                const HvUserRecord& u = mUsers[i];
                if (!IsUserActive(i) || !(r.waiting & Bit(u.userIndex))) continue;
                HvGameMessage* drop = HvGameMessage::Create(81);
                if (!drop) continue;
                drop->AddParam(HvChar::Create(static_cast<int8_t>(u.userIndex)));
                drop->SetRecipients(Bit(HvGameMessage::LocalPlayer()));
                if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Enqueue(drop);
                drop->Release();
            }
        }
        HvGameMessage* outcome = HvGameMessage::Create(97);
        if (!outcome) continue;
        outcome->AddParam(HvInt::Create(g));
        outcome->AddParam(HvULong::Create(r.value));
        // Tells the receivers who was still awaited at the close; 0 means nobody was.
        outcome->AddParam(HvInt64::Create(static_cast<int64_t>(r.waiting)));
        outcome->SetRecipients(HvGameMessage::PlayerMask(g, 2));
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(outcome, false);
        outcome->Release();
    }
}

void HvNetworkMgr::Update()
{
    // Comes first so that a connection marked for release since the last update is gone before the
    // connection's Update below.
    FinishRelease();
    if (mPlaying && mJournalPlayer) mJournalPlayer->Update();
    if (mRecording && mRecorder) mRecorder->Tick();
    if (mUserConnection) mUserConnection->Update();
    HvManager::Update(); // the game-info manager, a child
    // Runs after the connection's Update, so that an answer taken in there can count before the
    // deadlines are tested.
    SynchStep();
}
