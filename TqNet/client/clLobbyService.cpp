/*
 * Sends lobby requests and turns the messages that come back into calls on m_callbacks. Requests
 * leave by three ways: Router uses the main connection, while Group and Broadcast go through
 * m_list to one lobby server or to all of them. For incoming messages Dispatch picks a handler by
 * key; the handler fetches the message into m_current, checks its envelope with CheckReply or
 * Notice and reads the fields by position. Init creates m_list and has to come before any request,
 * and Reset gives it up again. Handlers that walk a list call back entry by entry, so a false
 * result can follow callbacks already made.
 */
#include "client/clLobbyService.h"

#include "connection/clTrace.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint32_t AliasSize = 16;   // 15 characters
constexpr uint32_t NameSize = 33;    // 32 characters
constexpr uint32_t AddressSize = 129; // 128 characters
constexpr uint32_t ReasonSize = 129;
// Reported as the ping when a member's data carries none, so callbacks must not take it for a
// measured time.
constexpr uint16_t NoPing = 65535;

// These readers accept a null list and just return false, so a missing sublist can be passed
// straight on and fails at the first read. The type of out selects the GetNumber that is called.
bool Num(const clDataList* l, uint32_t i, int32_t& out) { return l && l->GetNumber(out, i); }
bool Num16(const clDataList* l, uint32_t i, uint16_t& out) { return l && l->GetNumber(out, i); }
bool Num8(const clDataList* l, uint32_t i, uint8_t& out) { return l && l->GetNumber(out, i); }
// Names and addresses must fit whole; display texts are cut.
bool Ident(const clDataList* l, uint32_t i, char* out, uint32_t size)
{
    return l && clReadIdentifier(*l, i, out, size);
}
bool Display(const clDataList* l, uint32_t i, char* out, uint32_t size) { return l && clReadDisplay(*l, i, out, size); }
const clDataList* SubList(const clDataList* l, uint32_t i)
{
    clDataList* sub = nullptr;
    // Null stands both for a null parent and for an item that is no list, which lets nested calls
    // such as SubList(SubList(l, 1), 1) go without tests in between.
    return l && l->GetListItemAt(sub, i) ? sub : nullptr;
}

// A byte block copied at its checked length into length + 1 zeroed bytes;
// an empty block gives a null pointer and 0.
struct Bytes {
    std::vector<char> buffer;
    int32_t length = 0;
    // Follows length and not the buffer, so an empty block is a null pointer. The pointer lives
    // only as long as this object and its buffer.
    const void* Data() const { return length ? buffer.data() : nullptr; }
};
// False when the item is no byte block (required) or cannot be copied.
bool ReadBytes(const clDataList* l, uint32_t i, Bytes& out, bool required)
{
    // The output is emptied first, so a reused object never keeps bytes of an earlier read when
    // this one fails or finds nothing.
    out.buffer.clear();
    out.length = 0;
    clDataBin* bin = nullptr;
    // A missing block is an error only when required: the info of a group record may be absent,
    // the data of a member may not. An empty block passes in both cases.
    if (!l || !l->GetBinaryItemAt(bin, i)) return !required;
    const size_t n = bin->size();
    if (n == 0) return true;
    // Both n + 1 and the later cast to int32_t must stay in range, so 2147483646 is the largest
    // length that gets through.
    if (n > size_t(INT32_MAX) - 1) return false;
    out.buffer.assign(n + 1, 0);
    if (!l->GetBinary(out.buffer.data(), uint32_t(n), i)) {
        out.buffer.clear();
        return false;
    }
    // Set only after the copy has worked; until then Data() gives null.
    out.length = int32_t(n);
    return true;
}

void AddText(clDataList& l, const char* text) { l.AddString(clOrEmpty(text)); }
void AddData(clDataList& l, const void* data, uint32_t length)
{
    clDataBin bin;
    // A null pointer forces the length to 0, so no caller can make the block read from null. An
    // item is added even then, which keeps the positions of the fields after it.
    bin.SetData(data, data ? length : 0);
    l.AddBinaryItem(bin);
}
// Keeps a 16-bit value positive when it goes out as a 32-bit number: 65535 stays 65535 and does
// not become -1.
int32_t Widen(uint16_t v) { return int32_t(uint32_t(v)); }

} // namespace

// An answer's result, reason and field list X; fields start at base (1 on a
// failure, whose X begins with the reason).
struct clLobbyService::Answer {
    uint8_t result = 0;
    int32_t reason = 0;
    const clDataList* x = nullptr;
    // Callers count fields from 0 whatever the result. With a failure X = [reason, groupId] base
    // is 1 and Num(0) reads item 1; with a success X = [groupId] base is 0 and it reads item 0.
    uint32_t base = 0;
    // The leading :: is needed because the member of the same name hides the free function.
    bool Num(uint32_t i, int32_t& v) const { return ::Num(x, base + i, v); }
    bool Ident(uint32_t i, char* out, uint32_t size) const { return ::Ident(x, base + i, out, size); }
};

// Holds one parsed lobby or room between ParseRecord and ReportRecord. It owns copies of all texts
// and of the info block, so it does not depend on the message after parsing. A lobby leaves the
// visitor counts at 0 and the versions and addresses empty.
struct clLobbyService::Record {
    bool lobby = false;
    uint16_t type = 0;
    char name[NameSize] = {};
    int32_t groupId = 0, server = 0, parent = 0, config = 0;
    uint16_t level = 0;
    char master[AliasSize] = {};
    char allowed[NameSize] = {};
    char game[NameSize] = {};
    Bytes info;
    int32_t eventId = 0;
    int32_t maxPlayers = 0, players = 0, maxVisitors = 0, visitors = 0;
    char gameVersion[NameSize] = {};
    char serviceVersion[NameSize] = {};
    char address[AddressSize] = {};
    char altAddress[AddressSize] = {};
};

// The list is the only thing owned here; the router connection and the queue are merely pointed to
// and are left alone.
clLobbyService::~clLobbyService() { delete m_list; }

bool clLobbyService::Init(CConnection* router, CMsgQueue* queue, const char* alias, const char* localAddress,
                          const char* localNetmask)
{
    // Router and alias are required; the queue is stored without a test.
    if (!router || !alias) return false;
    // A repeated call succeeds without taking over any of its arguments. To switch to another
    // router or alias, call Reset first, also after RouterLost, which keeps the list but clears
    // its router.
    if (m_list) return true;
    m_list = new CLobbySrvConnectionList(router);
    // Longer texts are cut to their fields: the login carries what fits.
    m_list->SetTexts(alias, localAddress, localNetmask);
    m_connection = router;
    m_queue = queue;
    return true;
}

bool clLobbyService::Reset()
{
    // Deleting a null list does nothing, so Reset can be called before Init or twice in a row.
    // Clearing the pointer is what allows the next Init to build a new list.
    delete m_list;
    m_list = nullptr;
    m_connection = nullptr;
    m_queue = nullptr;
    return true;
}

// ---- requests ------------------------------------------------------------------

bool clLobbyService::Group(int32_t groupId, int32_t serverId, int32_t number, const clDataList& fields)
{
    if (!Usable()) return false;
    // The two ids only choose the destination here. A request that must name its group on the wire
    // also has to put the id into fields, which most callers do through GroupFields.
    return m_list->SendToLobbySrv(groupId, serverId, number, clKindLobbyServer, fields);
}

bool clLobbyService::Broadcast(int32_t number, const clDataList& fields)
{
    if (!Usable()) return false;
    return m_list->SendToAll(number, clKindLobbyServer, fields);
}

bool clLobbyService::Router(int32_t number, const clDataList& fields)
{
    // Wraps the fields as [number, fields], so LobbyLogin sends [21, [games]]. Unlike Group and
    // Broadcast this does not ask Usable; it needs only the connection.
    clDataList payload;
    payload.AddNumber(number);
    payload.AddList(fields);
    return m_connection && m_connection->Send(clLobbyMsg, clKindRouter, payload);
}

bool clLobbyService::LobbyLogin(const char* games, uint8_t ipAdrPublic)
{
    // Kept in two places: this copy is passed to ConnectLobbySrv when a join is answered, the
    // other is used by the list. Both are set before the login is sent, so they are in place when
    // answers arrive.
    m_ipAdrPublic = ipAdrPublic;
    if (m_list) m_list->m_ipAdrPublic = ipAdrPublic;
    clDataList fields;
    AddText(fields, games);
    return Router(21, fields);
}

bool clLobbyService::DropLobbySrv(int32_t serverId)
{
    if (!Usable()) return false;
    m_list->LobbySrvLost(serverId);
    return true;
}

bool clLobbyService::DropAllLobbySrv()
{
    if (!Usable()) return false;
    return m_list->AllLobbySrvLost();
}

bool clLobbyService::RouterLost()
{
    // The servers are dropped while the router pointers are still set; only then are both copies
    // of the pointer cleared, so that neither this class nor the list uses the lost connection.
    // The list itself stays until Reset or the destructor.
    DropAllLobbySrv();
    m_connection = nullptr;
    if (m_list) m_list->m_router = nullptr;
    return true;
}

bool clLobbyService::IsAlive() { return Usable() && m_list->Engine(); }

CCurMessage* clLobbyService::GetMessage() { return Usable() ? m_list->GetMessage() : nullptr; }

namespace {
clDataList GroupFields(int32_t groupId)
{
    // Starts a field list with the group id as item 0, the place where the group requests expect
    // it. Further fields are appended behind it.
    clDataList f;
    f.AddNumber(groupId);
    return f;
}
} // namespace

bool clLobbyService::JoinLobby(int32_t groupId, int32_t serverId, const char* password, int32_t config)
{
    clDataList f = GroupFields(groupId);
    AddText(f, password);
    f.AddNumber(config);
    return Group(groupId, serverId, 23, f);
}

bool clLobbyService::JoinRoom(int32_t groupId, int32_t serverId, const char* password, uint8_t visitor,
                              const char* version, int32_t config)
{
    clDataList f = GroupFields(groupId);
    AddText(f, password);
    f.AddNumber(config);
    // Any nonzero value is sent as 1, so the wire carries only 0 or 1.
    f.AddNumber(int32_t(visitor ? 1 : 0));
    AddText(f, version);
    return Group(groupId, serverId, 24, f);
}

bool clLobbyService::LeaveGroup(int32_t g, int32_t s) { return Group(g, s, 8, GroupFields(g)); }

bool clLobbyService::CreateRoom(int32_t groupId, int32_t serverId, const char* a, const char* b, uint16_t n1,
                                uint16_t n2, uint16_t n3, const void* data, uint32_t length, const char* c,
                                const char* d, const char* e)
{
    clDataList f = GroupFields(groupId);
    AddText(f, a);
    AddText(f, b);
    // The field order is fixed: group, two texts, three numbers, the data block, three texts. Null
    // data still adds an empty block, so the last texts keep their places.
    f.AddNumber(Widen(n1));
    f.AddNumber(Widen(n2));
    f.AddNumber(Widen(n3));
    AddData(f, data, length);
    AddText(f, c);
    AddText(f, d);
    AddText(f, e);
    return Group(groupId, serverId, 12, f);
}

bool clLobbyService::StartMatch(int32_t g, int32_t s) { return Group(g, s, 17, GroupFields(g)); }
bool clLobbyService::MatchFinished(int32_t g, int32_t s) { return Group(g, s, 16, GroupFields(g)); }

bool clLobbyService::NewMaster(int32_t groupId, int32_t serverId, const char* alias)
{
    clDataList f = GroupFields(groupId);
    AddText(f, alias);
    return Group(groupId, serverId, 27, f);
}

bool clLobbyService::PlayerKick(int32_t groupId, int32_t serverId, const char* player, const char* reason)
{
    clDataList f = GroupFields(groupId);
    AddText(f, player);
    AddText(f, reason);
    return Group(groupId, serverId, 10, f);
}

bool clLobbyService::GetParentGroupID(int32_t g, int32_t s) { return Group(g, s, 14, GroupFields(g)); }

bool clLobbyService::UpdatePing(int32_t groupId, int32_t serverId, uint16_t ping)
{
    clDataList f = GroupFields(groupId);
    f.AddNumber(Widen(ping));
    return Group(groupId, serverId, 32, f);
}

bool clLobbyService::SubmitMatchResults(int32_t groupId, int32_t serverId, const clDataList& results)
{
    // The caller's list is sent as it is. The group id is not put in front, so it reaches the wire
    // only if results contains it.
    return Group(groupId, serverId, 30, results);
}

bool clLobbyService::UpdateGroupSettings(int32_t groupId, int32_t serverId, int8_t f1, int8_t f2, int8_t f3,
                                         int32_t n1, int32_t n2, const char* text, const void* data,
                                         uint32_t length)
{
    // Builds two bit masks: change says which settings follow, value holds the new state of the
    // three flags. A negative flag means leave alone, 0 means clear and a positive one means set.
    // With f1 = 1, f2 = 0, f3 = -1 and n1 = 8, the others unset, change is 1 + 2 + 8 = 11 and
    // value is 1.
    int32_t change = 0, value = 0;
    const int8_t flags[3] = {f1, f2, f3};
    for (int i = 0; i < 3; ++i) {
        if (flags[i] < 0) continue;
        change |= 1 << i;
        if (flags[i] > 0) value |= 1 << i;
    }
    // A negative number, a null text, or data that is null or of length 0 means no change. An
    // empty but non-null text does count as a change, so a text can be cleared while a data block
    // cannot.
    if (n1 >= 0) change |= 8;
    if (n2 >= 0) change |= 16;
    if (text) change |= 32;
    if (data && length) change |= 64;
    clDataList f = GroupFields(groupId);
    f.AddNumber(change);
    // The optional fields follow in the order of their bits, and absent ones leave no gap. For
    // change = 11 the list is group, 11, value, n1. A reader finds each field only by testing the
    // bits in this same order.
    if (change & 7) f.AddNumber(value);
    if (change & 8) f.AddNumber(n1);
    if (change & 16) f.AddNumber(n2);
    if (change & 32) AddText(f, text);
    if (change & 64) AddData(f, data, length);
    return Group(groupId, serverId, 31, f);
}

bool clLobbyService::GameStart(int32_t g, int32_t s) { return Group(g, s, 15, GroupFields(g)); }
bool clLobbyService::GameConnected(int32_t g, int32_t s) { return Group(g, s, 34, GroupFields(g)); }
bool clLobbyService::GameFinished(int32_t g, int32_t s) { return Group(g, s, 35, GroupFields(g)); }

bool clLobbyService::GameReady(int32_t groupId, int32_t serverId, const void* data, uint32_t length,
                               const char* address, uint16_t port)
{
    // The wire order is group, data, port, address, although the parameters name the address
    // before the port. GameUpdateInfo takes its parameters the other way round and sends the same
    // layout.
    clDataList f = GroupFields(groupId);
    AddData(f, data, length);
    f.AddNumber(Widen(port));
    AddText(f, address);
    return Group(groupId, serverId, 33, f);
}

bool clLobbyService::GameUpdateInfo(int32_t groupId, int32_t serverId, const void* data, uint32_t length,
                                    uint16_t port, const char* address)
{
    clDataList f = GroupFields(groupId);
    AddData(f, data, length);
    f.AddNumber(Widen(port));
    AddText(f, address);
    return Group(groupId, serverId, 41, f);
}

bool clLobbyService::PlayerBan(int32_t groupId, int32_t serverId, const char* p, const char* q)
{
    clDataList f = GroupFields(groupId);
    AddText(f, p);
    AddText(f, q);
    return Group(groupId, serverId, 36, f);
}

bool clLobbyService::PlayerUnban(int32_t groupId, int32_t serverId, const char* p)
{
    clDataList f = GroupFields(groupId);
    AddText(f, p);
    return Group(groupId, serverId, 40, f);
}

bool clLobbyService::GetPlayerBannedList(int32_t g, int32_t s) { return Group(g, s, 37, GroupFields(g)); }

bool clLobbyService::GroupNumberRequest(int32_t groupId, int32_t serverId, int32_t number)
{
    clDataList f = GroupFields(groupId);
    f.AddNumber(number);
    return Group(groupId, serverId, 9, f);
}

bool clLobbyService::PlayerGroupGet(const char* alias)
{
    // Has no group or server to address, so it goes to the router. The reply is taken apart in
    // HandlePlayerGroupGet.
    clDataList f;
    AddText(f, alias);
    return Router(106, f);
}

bool clLobbyService::BroadcastData(const void* data, uint32_t length)
{
    clDataList f;
    AddData(f, data, length);
    return Broadcast(42, f);
}

bool clLobbyService::Sleep() { return Broadcast(5, clDataList()); }
// GroupFields serves here just to make a list with the single number 6; no group is meant.
bool clLobbyService::WakeUp() { return Broadcast(6, GroupFields(6)); }

// ---- intake --------------------------------------------------------------------

bool clLobbyService::CheckReply(int32_t expected, uint8_t& result, int32_t& reason)
{
    // The expected form is [kind, [number, X]], where X on a failure starts with the reason. For
    // example [TqFAIL, [23, [5, 12]]] with expected 23 gives the reason 5. Every mismatch returns
    // false and leaves result and reason as they were.
    if (!m_current || !m_current->m_data || m_current->m_type != clLobbyMsg) return false;
    const clDataList* payload = m_current->m_data;
    int32_t kind = 0, answered = 0;
    if (!Num(payload, 0, kind) || (kind != TqSUCCESS && kind != TqFAIL)) return false;
    const clDataList* r = SubList(payload, 1);
    // A null r fails in Num, so a missing inner list needs no test of its own.
    if (!Num(r, 0, answered) || answered != expected) return false;
    if (kind == TqFAIL) {
        int32_t why = 0;
        // A failure without a readable reason is refused as a whole, so every accepted failure has
        // at least item 0 in X. Answer relies on that when it sets base to 1.
        if (!Num(SubList(r, 1), 0, why)) return false;
        reason = why;
    } else {
        reason = 0;
    }
    result = uint8_t(kind);
    return true;
}

bool clLobbyService::FetchAnswer(int32_t key, Answer& answer)
{
    FetchMessage(key);
    if (!CheckReply(key, answer.result, answer.reason)) return false;
    // X may be null on a success. Answers without fields, such as the lobby login, are still
    // accepted, while handlers that need a field fail at their first read.
    answer.x = SubList(SubList(m_current->m_data, 1), 1);
    answer.base = answer.result == TqFAIL ? 1 : 0;
    return true;
}

const clDataList* clLobbyService::Notice(int32_t key)
{
    // Looks only at m_current, so the handler must call FetchMessage first. A notice has the form
    // [key, fields]; null covers a wrong type, a wrong key and a missing field list alike.
    if (!m_current || !m_current->m_data || m_current->m_type != clLobbyMsg) return nullptr;
    int32_t number = 0;
    if (!Num(m_current->m_data, 0, number) || number != key) return nullptr;
    return SubList(m_current->m_data, 1);
}

void clLobbyService::ApplyStopRule()
{
    // Clears m_running only when no reply is waiting and no server is left. Without a list nothing
    // changes.
    if (m_list && m_list->m_replies.empty() && m_list->m_servers.empty()) m_running = 0;
}

// ---- lobby servers -------------------------------------------------------------

bool clLobbyService::HandleLobbySrvJoin()
{
    FetchMessage(clLobbyJoinNumber);
    Answer a;
    if (!m_list || !CheckReply(clLobbyJoinNumber, a.result, a.reason)) return false;
    // X is read directly and not through Answer: the server id is item 1 on a failure, behind the
    // reason, and item 0 on a success.
    const clDataList* x = SubList(SubList(m_current->m_data, 1), 1);
    int32_t serverId = 0;
    if (a.result == TqFAIL) {
        if (!Num(x, 1, serverId)) return false;
        m_list->LoginFailed(serverId, a.reason);
        return true;
    }
    if (!Num(x, 0, serverId)) return false;
    char address[AddressSize];
    int32_t port = 0;
    // The port is read as 32 bits and checked before it is narrowed, so 65537 is refused and not
    // turned into port 1. Port 0 is refused too.
    if (!Ident(x, 1, address, sizeof address) || !Num(x, 2, port) || port <= 0 || port > 0xFFFF) {
        // The held requests must not wait for a join that cannot happen.
        m_list->LoginFailed(serverId, clLobbyReason::ConnectFailed);
        return false;
    }
    m_list->ConnectLobbySrv(serverId, address, uint16_t(port), m_ipAdrPublic);
    return true;
}

bool clLobbyService::HandleLobbySrvRemoved()
{
    // Tested before the fetch, because the lost server is reported to m_list at the end.
    if (!Usable()) return false;
    FetchMessage(19);
    int32_t serverId = 0;
    if (!Num(Notice(19), 0, serverId)) return false;
    return m_list->LobbySrvLost(serverId);
}

bool clLobbyService::HandleLobbySrvLogin()
{
    FetchMessage(clLobbyServerLogin);
    if (!m_list || !m_current || !m_current->m_data) return false;
    const uint8_t type = m_current->m_type;
    // Here the message type itself is the result, unlike in the router's answers. A message of any
    // other type is passed over and counts as handled.
    if (type != TqSUCCESS && type != TqFAIL) return true;
    int32_t number = 0;
    const clDataList* l = SubList(m_current->m_data, 1);
    if (!Num(m_current->m_data, 0, number) || number != clLobbyServerLogin || !l) return false;
    int32_t serverId = 0, reason = 0;
    // A success holds [serverId], a failure [reason, serverId], so the id moves from item 0 to
    // item 1.
    if (type == TqSUCCESS ? !Num(l, 0, serverId) : (!Num(l, 0, reason) || !Num(l, 1, serverId))) return false;
    // A server answers for its own connection only.
    if (serverId != ServerOfCurrent()) {
        clWarnTrace("Lobby server %d answered the login for server %d: ignored\n", int(ServerOfCurrent()),
                    int(serverId));
        return false;
    }
    if (type == TqSUCCESS) m_list->LoginSucceeded(serverId);
    else m_list->LoginFailed(serverId, reason);
    return true;
}

bool clLobbyService::HandleLobbyLogin()
{
    Answer a;
    if (!FetchAnswer(21, a)) return false;
    m_callbacks->OnLobbyLogin(a.result, a.reason);
    return true;
}

bool clLobbyService::HandleLobbySrvLost()
{
    const bool taken = FetchMessage(clLobbyServerLostNumber) != nullptr;
    // The application hears of the loss only while m_running is set. The stop rule runs afterwards
    // in any case, since this loss may have been the last thing waited for.
    if (taken && m_running) m_callbacks->OnLobbyDisconnection(ServerOfCurrent());
    ApplyStopRule();
    return taken;
}

bool clLobbyService::HandleIdle()
{
    FetchMessage(-1);
    ApplyStopRule();
    return true;
}

// ---- groups and members --------------------------------------------------------

bool clLobbyService::ParseRecord(const clDataList& f, bool lobby, Record& r)
{
    // Asked first because the last step goes through m_list.
    if (!Usable()) return false;
    r.lobby = lobby;
    // The first fourteen items are the same for lobbies and rooms; the block at item 10 is the one
    // that may be missing. The reads stop at the first failure, so r can be partly filled when
    // false is returned and must not be reported then.
    if (!Num16(&f, 0, r.type) || !Ident(&f, 1, r.name, sizeof r.name) || !Num(&f, 2, r.groupId) ||
        !Num(&f, 3, r.server) || !Num(&f, 4, r.parent) || !Num(&f, 5, r.config) || !Num16(&f, 6, r.level) ||
        !Ident(&f, 7, r.master, sizeof r.master) || !Ident(&f, 8, r.allowed, sizeof r.allowed) ||
        !Ident(&f, 9, r.game, sizeof r.game) || !ReadBytes(&f, 10, r.info, false) || !Num(&f, 11, r.eventId) ||
        !Num(&f, 12, r.maxPlayers) || !Num(&f, 13, r.players))
        return false;
    // Only rooms have items 14 to 19. The two versions are display texts and may be cut, while the
    // addresses must fit.
    if (!lobby &&
        (!Num(&f, 14, r.maxVisitors) || !Num(&f, 15, r.visitors) ||
         !Display(&f, 16, r.gameVersion, sizeof r.gameVersion) ||
         !Display(&f, 17, r.serviceVersion, sizeof r.serviceVersion) ||
         !Ident(&f, 18, r.address, sizeof r.address) || !Ident(&f, 19, r.altAddress, sizeof r.altAddress)))
        return false;
    // Parsing also registers the group with the list, and a refusal there counts as a failed
    // parse. So a record is reported only after its group has been added.
    return m_list->AddGroup(r.groupId, r.server);
}

void clLobbyService::ReportRecord(const Record& r, bool info)
{
    // The info flag chooses between two callbacks with the same parameters: one for the group
    // asked about, the other for a newly seen group. Lobbies have no version, visitor or address
    // arguments, hence the separate calls.
    clLobbyCallbacks& cb = *m_callbacks;
    if (r.lobby) {
        (cb.*(info ? &clLobbyCallbacks::OnLobbyInfo : &clLobbyCallbacks::OnNewLobby))(
            r.type, r.name, r.groupId, r.server, r.parent, r.config, r.level, r.master, r.allowed, r.game,
            r.info.Data(), r.info.length, r.maxPlayers, r.players, r.eventId);
        return;
    }
    (cb.*(info ? &clLobbyCallbacks::OnRoomInfo : &clLobbyCallbacks::OnNewRoom))(
        r.type, r.name, r.groupId, r.server, r.parent, r.config, r.level, r.master, r.allowed, r.game,
        r.gameVersion, r.serviceVersion, r.info.Data(), r.info.length, r.maxPlayers, r.players, r.maxVisitors,
        r.visitors, r.address, r.altAddress, r.eventId);
}

bool clLobbyService::HandleGroupNew()
{
    FetchMessage(54);
    const clDataList* f = Notice(54);
    uint16_t type = 0;
    // The type is looked at in advance because it decides which layout ParseRecord must use: 0 is
    // a lobby, everything else a room. Num16 also catches a null f before it is dereferenced.
    if (!Num16(f, 0, type)) return false;
    Record r;
    if (!ParseRecord(*f, type == 0, r)) return false;
    ReportRecord(r, false);
    return true;
}

bool clLobbyService::HandleGroupInfo()
{
    FetchMessage(53);
    const clDataList* g = Notice(53);
    int32_t groupId = 0, mask = 0;
    // The mask says which parts to read, but their places are fixed: the group itself is item 2,
    // its subgroups item 3 and its members item 4, whichever bits are set.
    if (!Num(g, 0, groupId) || !Num(g, 1, mask)) return false;
    int32_t server = ServerOfCurrent();
    // Type 0 is read as a lobby first; anything else, or a failed lobby, as a room.
    auto parse = [this](const clDataList& f, Record& r) {
        uint16_t type = 0;
        const bool lobby = Num16(&f, 0, type) && type == 0;
        // The second attempt writes over what the first left in r, including the lobby flag, so a
        // record that ends up as a room is reported as one.
        return (lobby && ParseRecord(f, true, r)) || ParseRecord(f, false, r);
    };
    if (mask & 64) {
        if (const clDataList* own = SubList(g, 2)) {
            Record r;
            // A group record that does not parse is skipped without ending the notice; the ids
            // from the message then stay in use for the members.
            if (parse(*own, r)) {
                ReportRecord(r, true);
                groupId = r.groupId;
                server = r.server;
            }
        }
    }
    if (mask & 256) {
        if (const clDataList* subs = SubList(g, 3)) {
            // The walk ends at the first item that is no list. A subgroup that fails to parse is
            // passed over and the next one is still read.
            for (uint32_t i = 0; const clDataList* f = SubList(subs, i); ++i) {
                Record r;
                if (!parse(*f, r)) continue;
                ReportRecord(r, false);
                server = r.server;
            }
        }
    }
    // Must come after the two parts above, because members are reported with the groupId and
    // server those parts may have replaced.
    if (mask & 128) {
        if (const clDataList* members = SubList(g, 4)) {
            for (uint32_t i = 0; i < members->GetCount(); ++i) {
                const clDataList* m = SubList(members, i);
                char alias[NameSize], address[AddressSize], alt[AddressSize];
                uint8_t visitor = 0;
                uint16_t ping = NoPing;
                Bytes data;
                const clDataList* others = SubList(m, 5);
                if (!Ident(m, 0, alias, sizeof alias) || !Num8(m, 1, visitor) ||
                    !Ident(m, 2, address, sizeof address) || !Ident(m, 3, alt, sizeof alt) ||
                    !ReadBytes(m, 4, data, true) || !others)
                    return false;
                // Only reached once m has been read from, so it is not null here. Item 6 is
                // optional: with six items the ping stays NoPing, with seven it must be readable.
                if (m->GetCount() > 6 && !Num16(m, 6, ping)) return false;
                const int32_t v = visitor ? 1 : 0;
                m_callbacks->OnMemberJoined(alias, v, groupId, server, address, alt, ping, data.Data(),
                                            data.length, 0);
                int32_t other = 0;
                // A member can belong to further groups: item 5 lists their ids, and each one gets
                // its own callback. With groupId 10 and the list [11, 12] the same member is
                // reported three times. An empty list is fine, a missing one is not.
                for (uint32_t k = 0; Num(others, k, other); ++k)
                    m_callbacks->OnMemberJoined(alias, v, other, server, address, alt, ping, data.Data(),
                                                data.length, 0);
            }
        }
    }
    return true;
}

bool clLobbyService::HandleGroupRemove()
{
    FetchMessage(55);
    int32_t groupId = 0;
    if (!m_list || !Num(Notice(55), 0, groupId)) return false;
    // The group leaves the list before the callback runs, so the application is told about a group
    // that is already gone there.
    const int32_t server = ServerOfCurrent();
    m_list->RemoveGroup(groupId, server);
    m_callbacks->OnGroupRemove(groupId, server);
    return true;
}

bool clLobbyService::HandleMemberGroupJoin()
{
    FetchMessage(50);
    const clDataList* f = Notice(50);
    char alias[NameSize], address[AddressSize], alt[AddressSize];
    uint8_t visitor = 0;
    int32_t groupId = 0;
    Bytes data;
    if (!Ident(f, 0, alias, sizeof alias) || !Num8(f, 1, visitor) || !Num(f, 2, groupId) ||
        !Ident(f, 3, address, sizeof address) || !Ident(f, 4, alt, sizeof alt) || !ReadBytes(f, 5, data, true))
        return false;
    // The notice has no ping, so NoPing is passed. The final 1 marks a join as it happens, where
    // HandleGroupInfo passes 0 for members it lists.
    m_callbacks->OnMemberJoined(alias, visitor ? 1 : 0, groupId, ServerOfCurrent(), address, alt, NoPing,
                                data.Data(), data.length, 1);
    return true;
}

bool clLobbyService::HandleMemberGroupLeave()
{
    FetchMessage(51);
    const clDataList* f = Notice(51);
    char alias[NameSize];
    if (!Ident(f, 0, alias, sizeof alias)) return false;
    int32_t groupId = 0;
    // One notice can name several groups: [alias, 3, 4] gives two callbacks. The walk ends at the
    // first item that is no number, and an alias alone is accepted without any callback.
    for (uint32_t i = 1; Num(f, i, groupId); ++i) m_callbacks->OnMemberLeave(alias, groupId, ServerOfCurrent());
    return true;
}

bool clLobbyService::HandleGMMembersList()
{
    FetchMessage(151);
    const clDataList* f = Notice(151);
    int32_t groupId = 0;
    if (!Num(f, 0, groupId)) return false;
    // The entries start at item 1, behind the group id. A bad entry ends the walk with false, but
    // the members before it have already been reported.
    for (uint32_t i = 1; i < f->GetCount(); ++i) {
        const clDataList* e = SubList(f, i);
        char alias[NameSize];
        uint8_t visitor = 0;
        if (!Ident(e, 0, alias, sizeof alias) || !Num8(e, 1, visitor)) return false;
        m_callbacks->OnMembersList(groupId, ServerOfCurrent(), alias, visitor ? 1 : 0);
    }
    return true;
}

bool clLobbyService::HandleUpdatePing()
{
    FetchMessage(32);
    const clDataList* f = Notice(32);
    int32_t groupId = 0;
    if (!Num(f, 0, groupId)) return false;
    // Here every entry is a pair [alias, ping], and the group id at item 0 holds for all of them.
    // Entries before a bad one stay reported.
    for (uint32_t i = 1; i < f->GetCount(); ++i) {
        const clDataList* e = SubList(f, i);
        char alias[AliasSize];
        uint16_t ping = 0;
        if (!Ident(e, 0, alias, sizeof alias) || !Num16(e, 1, ping)) return false;
        m_callbacks->OnUpdatePlayerPing(groupId, ServerOfCurrent(), alias, ping);
    }
    return true;
}

bool clLobbyService::HandleMasterChange()
{
    FetchMessage(59);
    const clDataList* f = Notice(59);
    int32_t groupId = 0;
    // The two addresses start out empty because older positions in the list do not guarantee them;
    // the callback then gets "" and no leftover bytes.
    char alias[AliasSize], address[AddressSize] = {}, alt[AddressSize] = {};
    if (!Num(f, 0, groupId) || !Ident(f, 1, alias, sizeof alias)) return false;
    // The addresses may be missing; present, they must read.
    if (f->GetCount() > 2 && !Ident(f, 2, address, sizeof address)) return false;
    if (f->GetCount() > 3 && !Ident(f, 3, alt, sizeof alt)) return false;
    m_callbacks->OnMasterChanged(groupId, ServerOfCurrent(), alias, address, alt);
    return true;
}

bool clLobbyService::HandleGroupConfigUpdate()
{
    FetchMessage(57);
    const clDataList* f = Notice(57);
    int32_t groupId = 0, flags = 0;
    if (!Num(f, 0, groupId) || !Num(f, 1, flags)) return false;
    m_callbacks->OnGroupConfigUpdate(groupId, ServerOfCurrent(), flags);
    return true;
}

bool clLobbyService::HandlePlayerBannedList()
{
    FetchMessage(64);
    const clDataList* f = Notice(64);
    int32_t groupId = 0;
    if (!Num(f, 0, groupId)) return false;
    // The banned aliases are plain texts from item 1 on, not sublists. An empty ban list makes no
    // callback and still returns true.
    for (uint32_t i = 1; i < f->GetCount(); ++i) {
        char alias[AliasSize];
        if (!Ident(f, i, alias, sizeof alias)) return false;
        m_callbacks->OnPlayerBannedList(groupId, ServerOfCurrent(), alias);
    }
    return true;
}

// ---- answers -------------------------------------------------------------------

template <auto Slot>
bool clLobbyService::ResultGroup(int32_t key)
{
    Answer a;
    int32_t groupId = 0;
    // Shared by the answers whose only field is a group id. Slot is a callback member fixed at
    // compile time, so its parameters must be result, reason, group and server. The id is required
    // on a failure too.
    if (!FetchAnswer(key, a) || !a.Num(0, groupId)) return false;
    (m_callbacks->*Slot)(a.result, a.reason, groupId, ServerOfCurrent());
    return true;
}

// For answers with a group id and perhaps a text behind it. Slot must take the text between the
// reason and the group.
template <auto Slot>
bool clLobbyService::JoinAnswer(int32_t key)
{
    Answer a;
    int32_t groupId = 0;
    if (!FetchAnswer(key, a) || !a.Num(0, groupId)) return false;
    char text[ReasonSize] = {};
    // The text is read only when an item exists for it. A failure X = [reason, groupId, text] has
    // base 1 and count 3, so item 2 is read; a success X = [groupId] has count 1 and the text
    // stays empty.
    if (a.x && a.x->GetCount() > a.base + 1 && !Display(a.x, a.base + 1, text, sizeof text)) return false;
    (m_callbacks->*Slot)(a.result, a.reason, text, groupId, ServerOfCurrent());
    return true;
}

// For ban and unban, where both the group and the alias are required whatever the result, so that
// the callback can name the player even on a failure.
template <auto Slot>
bool clLobbyService::BanAnswer(int32_t key)
{
    Answer a;
    int32_t groupId = 0;
    char alias[AliasSize];
    if (!FetchAnswer(key, a) || !a.Num(0, groupId) || !a.Ident(1, alias, sizeof alias)) return false;
    (m_callbacks->*Slot)(a.result, a.reason, groupId, ServerOfCurrent(), alias);
    return true;
}

bool clLobbyService::HandleJoinLobby() { return JoinAnswer<&clLobbyCallbacks::OnJoinLobby>(23); }
bool clLobbyService::HandleJoinRoom() { return JoinAnswer<&clLobbyCallbacks::OnJoinRoom>(24); }

bool clLobbyService::HandleCreateRoom()
{
    Answer a;
    if (!FetchAnswer(12, a)) return false;
    char name[NameSize];
    int32_t groupId = 0, server = 0;
    // The layouts differ: a success holds [groupId, name, server], a failure only the name behind
    // the reason. On a failure group and server are reported as 0.
    if (a.result == TqSUCCESS) {
        if (!a.Num(0, groupId) || !a.Ident(1, name, sizeof name) || !a.Num(2, server) || !m_list) return false;
        // The new room is added to the list before the application hears of it. The result does
        // not affect the callback.
        m_list->AddGroup(groupId, server);
    } else if (!a.Ident(0, name, sizeof name)) {
        return false;
    }
    m_callbacks->OnCreateRoom(a.result, a.reason, name, groupId, server);
    return true;
}

bool clLobbyService::HandleStartMatch() { return ResultGroup<&clLobbyCallbacks::OnStartMatch>(17); }
bool clLobbyService::HandleMatchFinished() { return ResultGroup<&clLobbyCallbacks::OnMatchFinished>(16); }

bool clLobbyService::HandleMasterNew()
{
    Answer a;
    char alias[AliasSize];
    int32_t groupId = 0;
    // The alias comes before the group id here, the reverse of the ban answers. HandlePlayerKick
    // reads the same order.
    if (!FetchAnswer(27, a) || !a.Ident(0, alias, sizeof alias) || !a.Num(1, groupId)) return false;
    m_callbacks->OnMasterNew(a.result, a.reason, alias, groupId, ServerOfCurrent());
    return true;
}

bool clLobbyService::HandlePlayerKick()
{
    Answer a;
    char player[AliasSize];
    int32_t groupId = 0;
    if (!FetchAnswer(10, a) || !a.Ident(0, player, sizeof player) || !a.Num(1, groupId)) return false;
    m_callbacks->OnPlayerKick(a.result, a.reason, player, groupId, ServerOfCurrent());
    return true;
}

bool clLobbyService::HandleGetParentGroupID()
{
    Answer a;
    int32_t groupId = 0, parent = 0;
    if (!FetchAnswer(14, a) || !a.Num(0, groupId)) return false;
    // The parent is expected only on a success; a failure reports it as 0.
    if (a.result == TqSUCCESS && !a.Num(1, parent)) return false;
    m_callbacks->OnGetParentGroupID(a.result, a.reason, groupId, ServerOfCurrent(), parent);
    return true;
}

bool clLobbyService::HandleGroupLeave() { return ResultGroup<&clLobbyCallbacks::OnGroupLeave>(8); }
bool clLobbyService::HandleUpdateGroupSettings()
{
    return ResultGroup<&clLobbyCallbacks::OnUpdateGroupSettings>(31);
}

bool clLobbyService::HandleMatchResults()
{
    Answer a;
    int32_t matchId = 0;
    // The one field is handed on as a match id, and this callback takes no server, so ResultGroup
    // does not fit.
    if (!FetchAnswer(30, a) || !a.Num(0, matchId)) return false;
    m_callbacks->OnSubmitMatchResult(a.result, a.reason, matchId);
    return true;
}

bool clLobbyService::HandleGameStart() { return ResultGroup<&clLobbyCallbacks::OnGameStart>(15); }
bool clLobbyService::HandleGameReady() { return ResultGroup<&clLobbyCallbacks::OnGameReady>(33); }
bool clLobbyService::HandleGameUpdateInfo() { return ResultGroup<&clLobbyCallbacks::OnGameUpdateInfo>(41); }
bool clLobbyService::HandlePlayerBan() { return BanAnswer<&clLobbyCallbacks::OnPlayerBan>(36); }
bool clLobbyService::HandlePlayerUnban() { return BanAnswer<&clLobbyCallbacks::OnPlayerUnban>(40); }

bool clLobbyService::HandleLobbyMessage42()
{
    Answer a;
    // No field is needed beyond the result and the reason, so an answer with an empty or missing X
    // is accepted.
    if (!FetchAnswer(42, a)) return false;
    m_callbacks->OnLobbyMessage42(a.result, a.reason);
    return true;
}

// ---- notices -------------------------------------------------------------------

bool clLobbyService::HandleMatchStarted()
{
    FetchMessage(62);
    const clDataList* f = Notice(62);
    int32_t groupId = 0, number = 0;
    // Both numbers are required. If f is null the first read fails, so no separate test is needed.
    if (!Num(f, 0, groupId) || !Num(f, 1, number)) return false;
    m_callbacks->OnMatchStarted(groupId, ServerOfCurrent(), number);
    return true;
}

bool clLobbyService::HandleMatchReady()
{
    FetchMessage(65);
    int32_t groupId = 0;
    if (!Num(Notice(65), 0, groupId)) return false;
    m_callbacks->OnMatchReady(groupId, ServerOfCurrent());
    return true;
}

bool clLobbyService::HandleGameStarted()
{
    FetchMessage(56);
    const clDataList* f = Notice(56);
    int32_t groupId = 0;
    uint16_t port = 0;
    Bytes data;
    char address[AddressSize], alt[AddressSize];
    // The data block must be present but may be empty, in which case the callback gets a null
    // pointer and length 0. The port is read before the addresses but passed last.
    if (!Num(f, 0, groupId) || !ReadBytes(f, 1, data, true) || !Num16(f, 2, port) ||
        !Ident(f, 3, address, sizeof address) || !Ident(f, 4, alt, sizeof alt))
        return false;
    m_callbacks->OnGameStarted(groupId, ServerOfCurrent(), data.Data(), data.length, address, alt, port);
    return true;
}

bool clLobbyService::HandleWakeUp()
{
    FetchMessage(6);
    int32_t number = 0;
    // Checks the envelope itself because Notice returns null when there is no field list, and a
    // wake-up counts without one.
    if (!m_current || !m_current->m_data || m_current->m_type != clLobbyMsg || !Num(m_current->m_data, 0, number) ||
        number != 6)
        return false;
    m_callbacks->OnWakeUp(ServerOfCurrent());
    return true;
}

bool clLobbyService::HandleKickOut()
{
    FetchMessage(61);
    const clDataList* f = Notice(61);
    int32_t groupId = 0;
    char reason[ReasonSize];
    // The reason is read as an identifier and not as a display text, so one that does not fit its
    // buffer fails the notice and is not cut.
    if (!Num(f, 0, groupId) || !Ident(f, 1, reason, sizeof reason)) return false;
    m_callbacks->OnKickOut(groupId, ServerOfCurrent(), reason);
    return true;
}

bool clLobbyService::HandleLobbyMessage63()
{
    FetchMessage(63);
    const clDataList* f = Notice(63);
    int32_t number = 0;
    char text[ReasonSize];
    if (!Num(f, 0, number) || !Ident(f, 1, text, sizeof text)) return false;
    m_callbacks->OnLobbyMessage63(number, ServerOfCurrent(), text);
    return true;
}

bool clLobbyService::HandleLobbyMessage66()
{
    FetchMessage(66);
    const clDataList* f = Notice(66);
    char text[AliasSize];
    Bytes data;
    // The text is held to the size of an alias, and the data block must be there even if empty. No
    // server is passed to the callback.
    if (!Ident(f, 0, text, sizeof text) || !ReadBytes(f, 1, data, true)) return false;
    m_callbacks->OnLobbyMessage66(text, data.Data(), data.length);
    return true;
}

bool clLobbyService::HandlePlayerGroupGet()
{
    FetchMessage(106);
    const clDataList* f = Notice(106);
    char alias[AliasSize];
    if (!Ident(f, 0, alias, sizeof alias)) return false;
    // The walk ends at the first item that is no pair; a pair whose numbers
    // do not both read is skipped.
    for (uint32_t i = 1; const clDataList* pair = SubList(f, i); ++i) {
        int32_t first = 0, second = 0;
        // The second number goes to the callback first. For [alias, [5, 2], [7, 3]] the calls
        // carry (2, 5), then (3, 7).
        if (Num(pair, 0, first) && Num(pair, 1, second)) m_callbacks->OnPlayerGroupGet(alias, second, first);
    }
    // A last call with two zeros marks the end, so the application knows the set is complete. It
    // comes even when there were no pairs.
    m_callbacks->OnPlayerGroupGet(alias, 0, 0);
    return true;
}

bool clLobbyService::Dispatch(uint16_t key, bool& handled)
{
    // Set before the switch so that the two outcomes stay apart: false with handled true means a
    // known message could not be read, false with handled false means the key has no case here. A
    // new handler needs its case in this switch under the same number it fetches.
    handled = true;
    switch (key) {
    case 6: return HandleWakeUp();
    case 8: return HandleGroupLeave();
    case 10: return HandlePlayerKick();
    case 12: return HandleCreateRoom();
    case 14: return HandleGetParentGroupID();
    case 15: return HandleGameStart();
    case 16: return HandleMatchFinished();
    case 17: return HandleStartMatch();
    case 18: return HandleLobbySrvLost();
    case 21: return HandleLobbyLogin();
    case 23: return HandleJoinLobby();
    case 24: return HandleJoinRoom();
    case 27: return HandleMasterNew();
    case 30: return HandleMatchResults();
    case 31: return HandleUpdateGroupSettings();
    case 32: return HandleUpdatePing();
    case 33: return HandleGameReady();
    case 36: return HandlePlayerBan();
    case 40: return HandlePlayerUnban();
    case 41: return HandleGameUpdateInfo();
    case 42: return HandleLobbyMessage42();
    case 50: return HandleMemberGroupJoin();
    case 51: return HandleMemberGroupLeave();
    case 53: return HandleGroupInfo();
    case 54: return HandleGroupNew();
    case 55: return HandleGroupRemove();
    case 56: return HandleGameStarted();
    case 57: return HandleGroupConfigUpdate();
    case 59: return HandleMasterChange();
    case 61: return HandleKickOut();
    case 62: return HandleMatchStarted();
    case 63: return HandleLobbyMessage63();
    case 64: return HandlePlayerBannedList();
    case 65: return HandleMatchReady();
    case 66: return HandleLobbyMessage66();
    case 106: return HandlePlayerGroupGet();
    case 151: return HandleGMMembersList();
    default: handled = false; return false;
    }
}
